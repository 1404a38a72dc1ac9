// The tests' stand-in for boxes and dialogs: each one recorded, scripted answers given.
#pragma once

#include "Ui.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace vcl {

// A responder for tests: records every box and dialog and gives scripted answers.
class ScriptedUi : public UserInterface {
public:
    struct Record {
        QString kind;     // "message", "box", "dlg", "error", "folder", "file"
        QString text;     // the box's text, or the dialog's title
        QString caption;  // the box's caption
        int flags = 0;
    };

    ScriptedUi();
    ~ScriptedUi() override;

    QList<Record> records;
    // Answers, used in order; when they run out: mrYes for questions, "" for dialogs.
    std::deque<int> answers;
    std::deque<QString> folders;
    std::deque<QStringList> files;
    // Runs after each record (e.g. to check state while a box is "open").
    std::function<void(const Record &)> onRecord;
    // The last folder and file dialog requests.
    QString lastInitialFolder;
    bool lastTopmost = false;
    FileDialogRequest lastFileRequest;

    QStringList Texts(const QString &kind = QString()) const;
    void Clear() { records.clear(); }

    void ShowMessage(const QString &text) override;
    int MessageBox(const QString &text, const QString &caption, int flags) override;
    int MessageDlg(const QString &text, const QList<int> &buttons) override;
    void ErrorBox(const QString &text) override;
    QString BrowseForFolder(const QString &title, const QString &initialFolder, bool topmost) override;
    QStringList FileDialog(const FileDialogRequest &request) override;

private:
    void Add(const Record &r);
    int NextAnswer(int fallback);
    UserInterface *previous_;
};

} // namespace vcl
