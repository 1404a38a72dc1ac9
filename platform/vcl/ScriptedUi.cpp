// The tests' stand-in for boxes and dialogs: each one recorded, scripted answers given.
#include "ScriptedUi.h"

namespace vcl {

// Makes itself the current responder and remembers the one before. Each destructor restores its
// own predecessor, so nested instances unwind correctly only when destroyed in reverse order.
ScriptedUi::ScriptedUi() : previous_(CurrentUi())
{
    SetUi(this);
}

ScriptedUi::~ScriptedUi()
{
    SetUi(previous_);
}

QStringList ScriptedUi::Texts(const QString &kind) const
{
    QStringList out;
    // An empty kind takes every record. The texts come in the order the boxes were shown.
    for (const Record &r : records)
        if (kind.isEmpty() || r.kind == kind)
            out << r.text;
    return out;
}

void ScriptedUi::Add(const Record &r)
{
    records.append(r);
    // Runs after the record is appended, so the callback already sees it in records.
    if (onRecord)
        onRecord(r);
}

int ScriptedUi::NextAnswer(int fallback)
{
    // With the queue empty, the default given by the caller is the answer.
    if (answers.empty())
        return fallback;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedUi::ShowMessage(const QString &text)
{
    Add({QStringLiteral("message"), text, QString(), 0});
}

int ScriptedUi::MessageBox(const QString &text, const QString &caption, int flags)
{
    Add({QStringLiteral("box"), text, caption, flags});
    // The low four bits of flags select the button set. With no scripted answer, a plain OK box
    // gives mrOk and any other set gives mrYes.
    return NextAnswer((flags & 0x0F) == MB_OK ? mrOk : mrYes);
}

int ScriptedUi::MessageDlg(const QString &text, const QList<int> &buttons)
{
    Add({QStringLiteral("dlg"), text, QString(), 0});
    // With no script, the first button offered is the answer, or mrOk when none is offered.
    return NextAnswer(buttons.isEmpty() ? mrOk : buttons.first());
}

void ScriptedUi::ErrorBox(const QString &text)
{
    Add({QStringLiteral("error"), text, QString(), 0});
}

QString ScriptedUi::BrowseForFolder(const QString &title, const QString &initialFolder, bool topmost)
{
    // Stored before Add, so an onRecord callback can already read them.
    lastInitialFolder = initialFolder;
    lastTopmost = topmost;
    Add({QStringLiteral("folder"), title, QString(), 0});
    // An empty queue acts like a cancelled dialog and gives "".
    if (folders.empty())
        return QString();
    QString f = folders.front();
    folders.pop_front();
    return f;
}

QStringList ScriptedUi::FileDialog(const FileDialogRequest &request)
{
    lastFileRequest = request;
    // The filter is stored in caption and the save flag in flags (1 save, 0 open).
    Add({QStringLiteral("file"), request.title, request.filter, request.save ? 1 : 0});
    // An empty list is what FileDialog returns for a cancel; TOpenDialog::Execute then reports
    // false.
    if (files.empty())
        return {};
    QStringList f = files.front();
    files.pop_front();
    return f;
}

} // namespace vcl
