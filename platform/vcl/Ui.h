// The boxes and dialogs of the programs behind one replaceable interface, and file-dialog filters.
#pragma once

#include <QString>
#include <QStringList>

namespace vcl {

// Answers of the question boxes.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                   mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10 };

// Buttons and icon of a system message box.
enum MessageBoxFlags {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    // The second button (No, Cancel) is the default one: Return gives it.
    MB_DEFBUTTON2 = 0x100,
};

struct FileDialogRequest {
    QString title;
    QString filter;        // "name|*.a;*.b|name|*.c"
    int filterIndex = 1;   // 1-based
    QString initialDir;
    QString fileName;
    bool multiSelect = false;
    bool save = false;
};

// Every modal box and dialog of the programs goes through this interface, so tests can replace it
// with a scripted responder. Texts use "\r" as a line break, as the programs write them.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Simple message box: the text, an OK button, no icon, the application's title as caption.
    virtual void ShowMessage(const QString &text) = 0;
    // System message box with a caption and MessageBoxFlags; returns a ModalResult.
    virtual int MessageBox(const QString &text, const QString &caption, int flags) = 0;
    // Question box with the given buttons (mrYes, mrNo, mrAll, mrNoToAll, mrYesToAll, mrCancel...).
    virtual int MessageDlg(const QString &text, const QList<int> &buttons) = 0;
    // The default error box: application title, stop icon, OK, the exception's text.
    virtual void ErrorBox(const QString &text) = 0;
    // Folder dialog: an existing folder's absolute path, or "" on cancel.
    virtual QString BrowseForFolder(const QString &title, const QString &initialFolder, bool topmost) = 0;
    // File dialogs: the chosen paths (empty list on cancel).
    virtual QStringList FileDialog(const FileDialogRequest &request) = 0;
};

UserInterface &Ui();
// Replaces the interface (tests); nullptr restores the Qt one. The caller keeps ownership.
void SetUi(UserInterface *ui);
// The replacement in force, or nullptr for the Qt one.
UserInterface *CurrentUi();

// A filter "name|*.a;*.b|name2|*.c" in Qt's form "name (*.[aA] *.[bB]);;name2 (*.[cC])": every
// letter of a pattern matches either case, since file names compare without case and a desktop's
// own file dialog may match patterns by case.
QString QtFileFilter(const QString &filter);
// A pattern whose letters match either case: "*.Jpg" gives "*.[jJ][pP][gG]".
QString CaseFreePattern(const QString &pattern);

// Convenience wrappers over Ui().
void ShowMessage(const QString &text);

} // namespace vcl
