// The import worker: one roster import on a thread of its own, its parameters and the lock that
// makes imports run one after another.
#pragma once

#include "vcl/SyncObjs.h"
#include "win32/MainThread.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// The import parameters: worksheet rows and columns counted from 1 (column 1 = A).
struct Tcellbiao {
    std::int32_t TitleRow = 0;
    std::int32_t NameCol = 0;
    std::int32_t SexCol = 0;
    std::int32_t IdCol = 0;
    std::int32_t ClassCol = 0;
    std::int32_t SchoolCodeCol = 0;
    std::int32_t StartRow = 0;
    QString SheetName; // the first worksheet is read when none has this name
};

// Where the rows of an import go (`ImportMode`).
enum : int {
    ImportToRoster = 0,  // "导入": the main window's roster grid, through the hand-over
    ImportToPreview = 1, // "测试": the import form's preview grid
};

// The parameters of the last start button pressed.
extern Tcellbiao cellbiao;
// Makes imports run one after another, in the order they were started. Created and freed by
// the import form.
extern vcl::TCriticalSection *ImportCriticalSection;

// One import run on a thread of its own. It starts when constructed and frees itself when its
// run has ended; nobody keeps a reference to it. It never touches a window itself: every step
// on a window runs on the user-interface thread while the worker waits.
class TMyThread {
public:
    TMyThread(const Tcellbiao &params, const QString &workbookFile, int importMode);
    ~TMyThread();
    TMyThread(const TMyThread &) = delete;
    TMyThread &operator=(const TMyThread &) = delete;

    const QString WorkbookFile;
    const Tcellbiao ImportParams;
    const int ImportMode;

    // Imports started and not yet ended (waiting ones included).
    static int ActiveCount();
    // Program exit: every import stops (a waiting one gives up its turn, a running one stops at
    // its next step, without touching a window again) and every thread is joined.
    static void StopAll();
    // Processes events until every import has ended or timeoutMs has passed; true when all
    // ended (tests, benchmarks).
    static bool WaitForAll(int timeoutMs);

private:
    void Execute();
    void ImportWorkbook(const QString &path, int mode, const Tcellbiao &params);
    void Run(const QString &path, int mode, const Tcellbiao &params);
    // Runs fn on the user-interface thread and waits; unwinds the run when the program stops it.
    void OnUiThread(const std::function<void()> &fn);
    void CheckStopped() const;
    static void ReapFinished();

    vcl::TCriticalSection *lock_;
    vcl::TCriticalSection::Ticket ticket_ = 0;
    win32::CallCancel cancel_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
