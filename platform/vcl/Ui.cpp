// The boxes and dialogs of the programs over Qt's, the replaceable interface and file filters.
#include "Ui.h"

#include "Application.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace vcl {

namespace {

// "\r\n" is replaced before lone "\r" so that a CR LF pair gives one line break, not two:
// "a\r\nb\rc" becomes "a\nb\nc".
QString Displayed(QString text)
{
    // The programs break lines with CR; Qt breaks on LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Opens a box or dialog above the window it belongs to and gives it the keyboard, also when a
// window manager has not yet finished raising the windows shown just before it.
int Run(QDialog &dialog)
{
    // The zero-delay timer fires only once exec() below has started the dialog's event loop and
    // shown it, so raise and activate act on a visible window. With the dialog as context, the
    // timer is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
    // The result is whatever exec() gives: QDialog::Accepted or Rejected for a dialog, the
    // standard button pressed for a QMessageBox.
    return dialog.exec();
}

int RunBox(QMessageBox &box)
{
    // Boxes stay above the windows that stay on top.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return Run(box);
}

// Converts the filter and, when selected is given, stores the name of the 1-based filter at index.
// For "Pictures|*.jpg|All|*" with index 2, the names are "Pictures (*.[jJ][pP][gG])" and "All
// (*)", and selected becomes "All (*)". An index outside 1..count leaves selected as it was. The
// isEmpty check matters because splitting "" yields one empty name, which index 1 would otherwise
// pick.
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
        QMessageBox box(QMessageBox::NoIcon, Application->Title, Displayed(text), QMessageBox::Ok, DialogOwner());
        RunBox(box);
    }

    int MessageBox(const QString &text, const QString &caption, int flags) override
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The mask 0xF0 keeps only the icon bits, so MB_DEFBUTTON2 (0x100) never affects the
        // choice. For flags 0x134, the icon is Warning, the buttons are Yes and No, and No is the
        // default.
        switch (flags & 0xF0) {
        case MB_ICONERROR: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONWARNING: icon = QMessageBox::Warning; break;
        case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
        default: break;
        }
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        // The mask 0x0F keeps only the button bits. MB_OK and any unlisted value give a lone OK
        // button.
        switch (flags & 0x0F) {
        case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
        default: break;
        }
        QMessageBox box(icon, caption, Displayed(text), buttons, DialogOwner());
        // MB_DEFBUTTON2 only matters for boxes with two or three buttons. With a lone OK, it is
        // ignored.
        if (flags & MB_DEFBUTTON2) {
            switch (flags & 0x0F) {
            case MB_OKCANCEL: box.setDefaultButton(QMessageBox::Cancel); break;
            case MB_YESNOCANCEL:
            case MB_YESNO: box.setDefaultButton(QMessageBox::No); break;
            default: break;
            }
        }
        // OK and any return value not listed here come back as mrOk.
        switch (RunBox(box)) {
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        case QMessageBox::Cancel: return mrCancel;
        default: return mrOk;
        }
    }

    int MessageDlg(const QString &text, const QList<int> &buttons) override
    {
        QMessageBox box(QMessageBox::Question, Application->Title, Displayed(text), QMessageBox::NoButton, DialogOwner());
        // Links each created button to the ModalResult it stands for, so the clicked button
        // returns the caller's own value. If the box closes without any button being clicked,
        // clickedButton() is null, which is not in the map, so the result is mrCancel.
        QMap<QAbstractButton *, int> map;
        for (int b : buttons) {
            QString label;
            QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
            switch (b) {
            case mrYes: label = QStringLiteral("是(&Y)"); role = QMessageBox::YesRole; break;
            case mrNo: label = QStringLiteral("否(&N)"); role = QMessageBox::NoRole; break;
            case mrAll: label = QStringLiteral("全部(&A)"); break;
            case mrNoToAll: label = QStringLiteral("全部否(&O)"); role = QMessageBox::NoRole; break;
            case mrYesToAll: label = QStringLiteral("全部是(&A)"); role = QMessageBox::YesRole; break;
            case mrCancel: label = QStringLiteral("取消"); role = QMessageBox::RejectRole; break;
            // mrOk and every value not listed above get an accept-role button with this label.
            default: label = QStringLiteral("确定"); break;
            }
            map.insert(box.addButton(label, role), b);
        }
        RunBox(box);
        return map.value(box.clickedButton(), mrCancel);
    }

    void ErrorBox(const QString &text) override
    {
        QMessageBox box(QMessageBox::Critical, Application->Title, Displayed(text), QMessageBox::Ok, DialogOwner());
        RunBox(box);
    }

    QString BrowseForFolder(const QString &title, const QString &initialFolder, bool topmost) override
    {
        QFileDialog dlg(DialogOwner(), title, initialFolder);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        if (topmost)
            dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Both a cancelled dialog and an accepted one with no selection give "".
        if (Run(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        const QString path = dlg.selectedFiles().first();
        QFileInfo fi(path);
        // The chosen path is checked again as an existing folder and made absolute. A typed path
        // that is not a folder gives "".
        return fi.isDir() ? fi.absoluteFilePath() : QString();
    }

    QStringList FileDialog(const FileDialogRequest &r) override
    {
        QString selected;
        // The filter name is worked out before the dialog is built, so that it can be preselected
        // with selectNameFilter below.
        const QString filter = QtFilter(r.filter, &selected, r.filterIndex);
        QFileDialog dlg(DialogOwner(), r.title, r.initialDir, filter);
        if (!selected.isEmpty())
            dlg.selectNameFilter(selected);
        // The filters show by their names, as the programs give them.
        dlg.setOption(QFileDialog::HideNameFilterDetails, true);
        dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // A save dialog accepts any name, including a new one. Open dialogs accept only existing
        // files, one or several depending on multiSelect.
        dlg.setFileMode(r.save ? QFileDialog::AnyFile
                               : (r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
        if (!r.fileName.isEmpty())
            dlg.selectFile(r.fileName);
        // A cancelled dialog gives an empty list, as the interface promises.
        if (Run(dlg) != QDialog::Accepted)
            return {};
        return dlg.selectedFiles();
    }
};

// g_qtUi is the fallback for whenever no replacement is set. g_ui is not owned here.
QtUserInterface g_qtUi;
UserInterface *g_ui = nullptr;

} // namespace

QString CaseFreePattern(const QString &pattern)
{
    // File names compare without case; a desktop's own file dialog may match patterns by case.
    QString out;
    for (const QChar c : pattern) {
        // Only ASCII letters with two cases get a bracket pair. Digits, wildcards, existing
        // brackets and non-ASCII letters pass through unchanged.
        if (c.toLower() != c.toUpper() && c.unicode() < 128)
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

QString QtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in name/pattern pairs, so a trailing name without patterns is dropped.
    // "Images|*.jpg;*.png|All|*" gives "Images (*.[jJ][pP][gG] *.[pP][nN][gG]);;All (*)". An empty
    // filter splits into a single part and gives "".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << CaseFreePattern(p);
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

UserInterface &Ui()
{
    // With no replacement set, the built-in Qt interface answers.
    return g_ui ? *g_ui : static_cast<UserInterface &>(g_qtUi);
}

void SetUi(UserInterface *ui)
{
    // Only the pointer is stored, so the object must outlive its time as the current interface.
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
