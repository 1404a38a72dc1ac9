// The import worker: reads a roster workbook through the spreadsheet application and hands the
// rows to the roster grid or to the preview grid.
#include "ImportWorker.h"
#include "ImportForm.h"

#include "RosterTransfer.h"
#include "MainWindow.h"
#include "ImportProgressWindow.h"

#include "spreadsheet/Automation.h"
#include "win32/SharedBlock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

using namespace vcl;
using spreadsheet::AutomationError;
using spreadsheet::AutomationErrorKind;

namespace {

// Unwinds a run that the program's exit stopped.
struct Stopped {};

// The most students one import takes; a longer roster is refused before any row is delivered.
constexpr int kMaxStudents = 100000;

// Ends a run that refuses its workbook, with the reason.
struct Refused {
    QString reason;
};

// The workers; touched on the user-interface thread only.
std::vector<TMyThread *> &Workers()
{
    static std::vector<TMyThread *> workers;
    return workers;
}

// What went wrong in a run.
struct Failure {
    bool failed = false;
    bool noApplication = false; // the application was never created or stopped answering
    QString reason;
};

Failure FromAutomation(const AutomationError &e, int row, int column)
{
    Failure f;
    f.failed = true;
    switch (e.Kind()) {
    case AutomationErrorKind::NotCreated:
    case AutomationErrorKind::NotAnswering:
        f.noApplication = true;
        break;
    case AutomationErrorKind::OpenFailed:
        f.reason = QStringLiteral("文件不存在、不是excel工作簿、已加密或过大,无法打开.");
        break;
    case AutomationErrorKind::ReadFailed:
        f.reason = QStringLiteral("工作簿已损坏或不完整,无法读取.");
        break;
    case AutomationErrorKind::BadIndex:
        f.reason = QStringLiteral("工作簿中没有可读取的工作表.");
        break;
    case AutomationErrorKind::BadAddress:
        f.reason = QStringLiteral("单元格地址无效(第%1行,第%2列):行号和列号必须大于0且不超过表格的上限.")
                       .arg(row)
                       .arg(column);
        break;
    case AutomationErrorKind::Stopped:
        f.reason = QStringLiteral("读取已中止.");
        break;
    }
    return f;
}

QString FailureText(const Failure &f, const QString &path)
{
    if (f.noApplication) {
        return QStringLiteral("导入失败！你可能没装Microsoft excel或版本不兼容！")
            + QLatin1Char('\r')
            + QStringLiteral("请重新安装Microsoft Excel 2003以上版本,请单击进度条退出进程。");
    }
    return QStringLiteral("导入失败！文件:") + path + QLatin1Char('\r') + f.reason + QLatin1Char('\r')
        + QStringLiteral("请单击进度条退出进程。");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Thread

TMyThread::TMyThread(const Tcellbiao &params, const QString &workbookFile, int importMode)
    : WorkbookFile(workbookFile), ImportParams(params), ImportMode(importMode),
      lock_(ImportCriticalSection)
{
    ReapFinished();
    // The place in the queue is taken now: imports run in the order they were started.
    if (lock_)
        ticket_ = lock_->TakeTicket();
    Workers().push_back(this);
    try {
        thread_ = std::thread([this] { Execute(); });
    } catch (const std::system_error &) {
        // No thread: the import never runs and its place is given up.
        if (lock_)
            lock_->GiveUp(ticket_);
        finished_ = true;
    }
}

TMyThread::~TMyThread()
{
    if (thread_.joinable())
        thread_.join();
}

void TMyThread::Execute()
{
    // Nothing to initialise for the spreadsheet application in this process.
    ImportWorkbook(WorkbookFile, ImportMode, ImportParams);
    finished_ = true;
    // Freed on the user-interface thread once it has ended.
    win32::PostToMainThread([] { ReapFinished(); });
}

void TMyThread::ReapFinished()
{
    auto &workers = Workers();
    for (auto it = workers.begin(); it != workers.end();) {
        if ((*it)->finished_) {
            delete *it;
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

int TMyThread::ActiveCount()
{
    const auto &workers = Workers();
    return static_cast<int>(std::count_if(workers.begin(), workers.end(),
                                          [](const TMyThread *w) { return !w->finished_; }));
}

void TMyThread::StopAll()
{
    auto &workers = Workers();
    for (TMyThread *w : workers)
        w->cancel_.Cancel();
    if (ImportCriticalSection)
        ImportCriticalSection->WakeWaiters();
    for (TMyThread *w : workers)
        delete w;
    workers.clear();
}

bool TMyThread::WaitForAll(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // A steady tick, so that waiting for events never outlasts the deadline by much.
    QTimer tick;
    tick.start(5);
    while (ActiveCount() > 0) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    ReapFinished();
    return true;
}

void TMyThread::OnUiThread(const std::function<void()> &fn)
{
    if (!win32::SendToMainThread(fn, &cancel_))
        throw Stopped();
}

void TMyThread::CheckStopped() const
{
    if (cancel_.Cancelled())
        throw Stopped();
}

// ---------------------------------------------------------------------------------------------
// The run

void TMyThread::ImportWorkbook(const QString &path, int mode, const Tcellbiao &params)
{
    if (lock_ && !lock_->Acquire(ticket_, [this] { return cancel_.Cancelled(); }))
        return;
    struct Unlock {
        TCriticalSection *lock;
        ~Unlock()
        {
            if (lock)
                lock->Release();
        }
    } unlock{lock_};
    try {
        Run(path, mode, params);
    } catch (const Stopped &) {
        // The program is ending: nothing more happens on any window.
    } catch (...) {
        // Nothing leaves the run.
    }
}

void TMyThread::Run(const QString &path, int mode, const Tcellbiao &p)
{
    auto label = [this](const QString &text) {
        OnUiThread([&] {
            if (Form5)
                Form5->Label1->SetCaption(text);
        });
    };
    int barShown = -1;
    auto bar = [&](int position) {
        // A step that leaves the bar where it is shows nothing and is skipped.
        if (position == barShown)
            return;
        barShown = position;
        OnUiThread([&] {
            if (Form5)
                Form5->ProgressBar1->SetPosition(position);
        });
    };
    auto send = [this](const char *command) {
        const QString text = QString::fromLatin1(command);
        OnUiThread([&] {
            if (Form1)
                Form1->WMRosterTransfer(text);
        });
    };

    label(QStringLiteral("正在创建导入环境......"));

    // The hand-over block; released on every path when the run ends.
    std::shared_ptr<win32::NamedBlock> mapping = win32::NamedBlock::CreateOrOpen(RosterBlockName(), kRosterBlockSize);
    win32::BlockView view = win32::BlockView::Map(mapping, kRosterBlockSize);
    if (view)
        send("OpenFileMapping");
    auto deliver = [&](int row, const QStringList &texts) {
        if (!view)
            return;
        WriteRosterRow(view.Data(), row, texts);
        send("ReadMapping");
    };

    label(QStringLiteral("正在链接Microsoft Office Excel......"));
    bar(5);

    std::unique_ptr<spreadsheet::ExcelApplication> app;
    Failure failure;
    int cellRow = 0, cellColumn = 0;
    try {
        app = spreadsheet::ExcelApplication::Create(QStringLiteral("Excel.Application"));
        // The program's exit stops the read of a large workbook too, not only the rows.
        app->StopReadsWhen([this] { return cancel_.Cancelled(); });
        bar(10);
        app->WorkBooks.Open(path);

        const int n = app->worksheets.count();
        int index = 1;
        for (int i = 1; i <= n; ++i) {
            if (app->worksheets(i).name() == p.SheetName) {
                index = i;
                break;
            }
        }
        const spreadsheet::ExcelWorksheet sheet = app->worksheets(index);
        auto cell = [&](int row, int column) {
            cellRow = row;
            cellColumn = column;
            return sheet.Cells(row, column);
        };

        const int total = sheet.Usedrange().Rows().count();
        bar(20);
        label(QStringLiteral("正在计算表格长度........"));

        // Counting ends at the first row, from the first student row, whose name and school
        // code are both empty: the same test that ends the reading. A roster of more students
        // than one import takes is refused here, before anything reaches a grid.
        int last = total + 1;
        for (int r = std::max(1, p.StartRow); r <= total; ++r) {
            CheckStopped();
            const QString name = cell(r, p.NameCol);
            const QString code = cell(r, p.SchoolCodeCol);
            bar(static_cast<int>(static_cast<double>(r) / total * 100 * 0.2) + 20);
            if (name.isEmpty() && code.isEmpty()) {
                last = r;
                break;
            }
            if (static_cast<long long>(r) - p.StartRow + 1 > kMaxStudents) {
                throw Refused{QStringLiteral("名单中的学生超过%1名,无法导入:一次最多导入%1名学生.")
                                  .arg(kMaxStudents)};
            }
        }

        label(QStringLiteral("正在导入数据........."));

        const QString nameTitle = cell(p.TitleRow, p.NameCol);
        const QString sexTitle = cell(p.TitleRow, p.SexCol);
        const QString idTitle = cell(p.TitleRow, p.IdCol);
        const QString classTitle = cell(p.TitleRow, p.ClassCol);
        const QString codeTitle = cell(p.TitleRow, p.SchoolCodeCol);
        const QStringList titles{nameTitle, sexTitle, idTitle, classTitle, QStringLiteral("照否"), codeTitle};
        if (mode == ImportToRoster) {
            deliver(0, titles);
        } else {
            OnUiThread([&] {
                if (!excelopen)
                    return;
                for (int c = 1; c <= 6; ++c)
                    excelopen->StringGrid1->SetCell(c, 0, titles[c - 1]);
            });
        }

        // The row after the used range, where a full roster ends, is empty without being read:
        // a sheet filled to its last row has no row after it.
        const int end = std::min(last, total);
        for (int r = p.StartRow; r <= end; ++r) {
            CheckStopped();
            const QString code = cell(r, p.SchoolCodeCol);
            const QString name = cell(r, p.NameCol);
            const QString sex = cell(r, p.SexCol);
            const QString id = cell(r, p.IdCol);
            const QString klass = cell(r, p.ClassCol);
            if (name.isEmpty() && code.isEmpty())
                break;
            const QStringList texts{name, sex, id, klass, QStringLiteral("否"), code};
            if (mode == ImportToRoster) {
                deliver(r - p.StartRow + 1, texts);
            } else {
                OnUiThread([&] {
                    if (!excelopen)
                        return;
                    TStringGrid *grid = excelopen->StringGrid1;
                    grid->SetRowCount(r);
                    grid->SetCell(0, r - 1, QString::number(r - 1));
                    for (int c = 1; c <= 6; ++c)
                        grid->SetCell(c, r - 1, texts[c - 1]);
                });
            }
            bar(static_cast<int>(static_cast<double>(r) / last * 100 * 0.6) + 40);
        }
    } catch (const AutomationError &e) {
        CheckStopped();
        failure = FromAutomation(e, cellRow, cellColumn);
    } catch (const Refused &refused) {
        failure.failed = true;
        failure.reason = refused.reason;
    } catch (const std::bad_alloc &) {
        failure.failed = true;
        failure.reason = QStringLiteral("内存不足,无法读取该工作簿.");
    } catch (const std::exception &e) {
        failure.failed = true;
        failure.reason = QStringLiteral("读取时出错:") + QString::fromLocal8Bit(e.what());
    }

    // Clean-up. A step that fails ends it: without an application to close, the windows stay
    // open and the hand-over stays as it is.
    try {
        if (!app)
            throw AutomationError(AutomationErrorKind::NotCreated, QString());
        app->WorkBooks.Close();
        app->quit();
        // A failed run's bar stays where the run stood, for the failure text to show.
        if (!failure.failed)
            bar(100);
        OnUiThread([&] {
            if (Form5)
                Form5->Close();
        });
        if (mode == ImportToRoster) {
            OnUiThread([&] {
                if (excelopen)
                    excelopen->Close();
            });
        }
        send("CloseMapping");
    } catch (const AutomationError &e) {
        if (!failure.failed)
            failure = FromAutomation(e, cellRow, cellColumn);
    }
    view.Reset();
    mapping.reset();
    app.reset();

    // Every failure ends with its text in the progress window, shown until it is clicked.
    if (failure.failed) {
        const QString text = FailureText(failure, path);
        OnUiThread([&] {
            if (Form5)
                Form5->ShowFailure(text);
        });
    }
}
