// The application: forms in creation order, the message loop, the error box, the program folder.
#include "Application.h"

#include "Ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vcl {

namespace {
TApplication g_application;
QString g_programFolder;
} // namespace

TApplication *Application = &g_application;

int TApplication::Run()
{
    terminated_ = false;
    int rc = 0;
    if (MainForm) {
        MainForm->ShowForm();
        if (!terminated_)
            rc = QApplication::exec();
    }
    DestroyForms();
    return rc;
}

void TApplication::Terminate()
{
    terminated_ = true;
    QCoreApplication::quit();
}

void TApplication::DestroyForms()
{
    while (!forms_.empty()) {
        Created c = forms_.back();
        forms_.pop_back();
        c.form->BeforeDestruction();
        delete c.form;
        c.clear();
    }
    MainForm = nullptr;
}

void TApplication::ShowException(const std::exception &e)
{
    QString text;
    if (auto *ve = dynamic_cast<const Exception *>(&e))
        text = ve->Message();
    else
        text = QString::fromLocal8Bit(e.what());
    // As the platform's box has it: a text whose last character sorts after the full stop
    // gets one ("没有可用的打印机" ends "机.", "... (1)" stays as it is).
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    try {
        Ui().ErrorBox(text);
    } catch (...) {
        // An error box that fails has nowhere to report to.
    }
}

bool InstallQtTranslations()
{
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

QString ProgramFolder()
{
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString &folder)
{
    g_programFolder = folder;
}

} // namespace vcl
