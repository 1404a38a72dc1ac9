#include "Ui.h"

#include "Application.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace vcl {

namespace {

QString Displayed(QString text)
{
    // The programs break lines with CR; Qt breaks on LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QWidget *BoxParent()
{
    QWidget *w = QApplication::activeWindow();
    if (!w && Application->MainForm)
        w = Application->MainForm->Widget();
    return w;
}

int RunBox(QMessageBox &box)
{
    // Boxes stay above the windows that stay on top.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
    return 0;
}

QString QtFilter(const QString &filter, QString *selected, int index)
{
    const QString out = QtFileFilter(filter);
    const QStringList names = out.split(QStringLiteral(";;"));
    if (selected && index >= 1 && index <= names.size() && !out.isEmpty())
        *selected = names[index - 1];
    return out;
}

class QtUserInterface : public UserInterface {
public:
    void ShowMessage(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, Application->Title, Displayed(text), QMessageBox::Ok, BoxParent());
        RunBox(box);
    }

    int MessageBox(const QString &text, const QString &caption, int flags) override
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (flags & 0xF0) {
        case MB_ICONERROR: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONWARNING: icon = QMessageBox::Warning; break;
        case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
        default: break;
        }
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        switch (flags & 0x0F) {
        case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
        default: break;
        }
        QMessageBox box(icon, caption, Displayed(text), buttons, BoxParent());
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        switch (box.exec()) {
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        case QMessageBox::Cancel: return mrCancel;
        default: return mrOk;
        }
    }

    int MessageDlg(const QString &text, const QList<int> &buttons) override
    {
        QMessageBox box(QMessageBox::Question, Application->Title, Displayed(text), QMessageBox::NoButton, BoxParent());
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        QMap<QAbstractButton *, int> map;
        for (int b : buttons) {
            QString label;
            QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
            switch (b) {
            case mrYes: label = QStringLiteral("&Yes"); role = QMessageBox::YesRole; break;
            case mrNo: label = QStringLiteral("&No"); role = QMessageBox::NoRole; break;
            case mrAll: label = QStringLiteral("&All"); break;
            case mrNoToAll: label = QStringLiteral("N&o to All"); role = QMessageBox::NoRole; break;
            case mrYesToAll: label = QStringLiteral("Yes to &All"); role = QMessageBox::YesRole; break;
            case mrCancel: label = QStringLiteral("Cancel"); role = QMessageBox::RejectRole; break;
            default: label = QStringLiteral("OK"); break;
            }
            map.insert(box.addButton(label, role), b);
        }
        box.exec();
        return map.value(box.clickedButton(), mrCancel);
    }

    void ErrorBox(const QString &text) override
    {
        QMessageBox box(QMessageBox::Critical, Application->Title, Displayed(text), QMessageBox::Ok, BoxParent());
        RunBox(box);
    }

    QString BrowseForFolder(const QString &title, const QString &initialFolder, bool topmost) override
    {
        QFileDialog dlg(nullptr, title, initialFolder);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        if (topmost)
            dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        const QString path = dlg.selectedFiles().first();
        QFileInfo fi(path);
        return fi.isDir() ? fi.absoluteFilePath() : QString();
    }

    QStringList FileDialog(const FileDialogRequest &r) override
    {
        QString selected;
        const QString filter = QtFilter(r.filter, &selected, r.filterIndex);
        QFileDialog dlg(BoxParent(), r.title, r.initialDir, filter);
        if (!selected.isEmpty())
            dlg.selectNameFilter(selected);
        dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(r.save ? QFileDialog::AnyFile
                               : (r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
        if (!r.fileName.isEmpty())
            dlg.selectFile(r.fileName);
        if (dlg.exec() != QDialog::Accepted)
            return {};
        return dlg.selectedFiles();
    }
};

QtUserInterface g_qtUi;
UserInterface *g_ui = nullptr;

} // namespace

QString QtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns << p;
            // File names compare without case; Qt's dialogs match patterns by case here.
            if (p.toUpper() != p && !patterns.contains(p.toUpper()))
                patterns << p.toUpper();
        }
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

UserInterface &Ui()
{
    return g_ui ? *g_ui : static_cast<UserInterface &>(g_qtUi);
}

void SetUi(UserInterface *ui)
{
    g_ui = ui;
}

UserInterface *CurrentUi()
{
    return g_ui;
}

void ShowMessage(const QString &text)
{
    Ui().ShowMessage(text);
}

} // namespace vcl
