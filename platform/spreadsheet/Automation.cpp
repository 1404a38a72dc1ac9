// The in-process stand-in for the spreadsheet application driven by automation.
#include "Automation.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace spreadsheet {

namespace {

// Switches shared by the whole process and atomic, so they may be set from any thread; Create
// reads the first and each new application copies the second.
std::atomic<bool> g_createFails{false};
// A negative count means the application never stops answering.
std::atomic<int> g_stopAnsweringAfter{-1};

[[noreturn]] void Raise(AutomationErrorKind kind, const QString &message)
{
    throw AutomationError(kind, message);
}

QString NumberText(double v)
{
    // Zero, negative zero included, prints as "0".
    if (v == 0)
        return QStringLiteral("0");
    // Whole numbers below 1e15 print without a decimal point (42.0 gives "42"); others print with
    // 15 significant digits (0.1 gives "0.1", 1e20 gives "1E+20").
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
        return QString::number(static_cast<long long>(v));
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", v);
    return QString::fromLatin1(buffer);
}

} // namespace

AutomationError::AutomationError(AutomationErrorKind kind, QString message)
    : kind_(kind), message_(std::move(message)), utf8_(message_.toUtf8())
{
}

QString AutomationCellText(const Cell &cell)
{
    switch (cell.kind) {
    case CellKind::Text:
    case CellKind::Date:
        return cell.text;
    case CellKind::Number:
        return NumberText(cell.number);
    case CellKind::Boolean:
        // A Boolean cell is true when its number is non-zero.
        return cell.number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case CellKind::Error:
    // Error and empty cells both give an empty string.
    case CellKind::Empty:
        break;
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Application

std::unique_ptr<ExcelApplication> ExcelApplication::Create(const QString &progId)
{
    // The simulated failure and any name other than "Excel.Application" (any case) raise the same
    // error.
    if (g_createFails.load())
        Raise(AutomationErrorKind::NotCreated, QStringLiteral("Invalid class string"));
    if (progId.compare(QLatin1String("Excel.Application"), Qt::CaseInsensitive) != 0)
        Raise(AutomationErrorKind::NotCreated, QStringLiteral("Invalid class string"));
    return std::unique_ptr<ExcelApplication>(new ExcelApplication());
}

ExcelApplication::ExcelApplication()
    : WorkBooks(this), worksheets(this), callsLeft_(g_stopAnsweringAfter.load())
{
}

ExcelApplication::~ExcelApplication() = default;

void ExcelApplication::SimulateCreateFailure(bool fail)
{
    g_createFails.store(fail);
}

void ExcelApplication::SimulateStopAnsweringAfter(int calls)
{
    g_stopAnsweringAfter.store(calls);
}

void ExcelApplication::ResetSimulation()
{
    g_createFails.store(false);
    g_stopAnsweringAfter.store(-1);
}

void ExcelApplication::Enter()
{
    // Every automation call passes here under the lock; a budget of 2 lets two calls through and
    // fails the third; a negative budget is never used up.
    if (quit_ || callsLeft_ == 0) {
        Raise(AutomationErrorKind::NotAnswering,
              QStringLiteral("The remote procedure call failed"));
    }
    if (callsLeft_ > 0)
        --callsLeft_;
}

const Workbook &ExcelApplication::Active() const
{
    // The most recently opened workbook is the active one; callers hold the mutex.
    if (open_.empty())
        Raise(AutomationErrorKind::BadIndex, QStringLiteral("No workbook is open"));
    return *open_.back();
}

const Sheet &ExcelApplication::SheetAt(int index) const
{
    const Workbook &book = Active();
    // Sheet indexes are 1-based, as in automation; they are converted for the workbook.
    if (index < 1 || index > book.SheetCount())
        Raise(AutomationErrorKind::BadIndex, QStringLiteral("Invalid index"));
    return book.SheetAt(index - 1);
}

void ExcelApplication::quit()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Quit is itself a call, so a second Quit fails as not answering.
    Enter();
    open_.clear();
    quit_ = true;
}

// ---------------------------------------------------------------------------------------------
// Workbooks

void ExcelWorkbooks::Open(const QString &path)
{
    std::lock_guard<std::mutex> lock(app_->mutex_);
    app_->Enter();
    try {
        // The workbook is added only when reading succeeds; the lock is held for the whole read.
        app_->open_.push_back(
            std::make_shared<const Workbook>(
                ReadWorkbookFile(path, FormatHint::ByContent, ReadLimits(), app_->stop_)));
    } catch (const WorkbookError &e) {
        // Read errors and stops keep their own kinds; any other workbook error becomes an open
        // failure.
        Raise(e.Kind() == ReadErrorKind::ReadError ? AutomationErrorKind::ReadFailed
              : e.Kind() == ReadErrorKind::Stopped ? AutomationErrorKind::Stopped
                                                   : AutomationErrorKind::OpenFailed,
              e.Message());
    }
}

void ExcelWorkbooks::Close()
{
    std::lock_guard<std::mutex> lock(app_->mutex_);
    app_->Enter();
    // Closes every open workbook, not only the active one.
    app_->open_.clear();
}

int ExcelWorkbooks::Count() const
{
    std::lock_guard<std::mutex> lock(app_->mutex_);
    app_->Enter();
    return static_cast<int>(app_->open_.size());
}

// ---------------------------------------------------------------------------------------------
// Worksheets

int ExcelWorksheets::count() const
{
    std::lock_guard<std::mutex> lock(app_->mutex_);
    app_->Enter();
    return app_->Active().SheetCount();
}

ExcelWorksheet ExcelWorksheets::operator()(int index) const
{
    std::lock_guard<std::mutex> lock(app_->mutex_);
    app_->Enter();
    // Called only to check the index; the worksheet keeps just the index and looks its sheet up
    // again at every call.
    app_->SheetAt(index);
    return ExcelWorksheet(app_, index);
}

ExcelWorksheet ExcelWorksheets::operator()(const QString &name) const
{
    std::lock_guard<std::mutex> lock(app_->mutex_);
    app_->Enter();
    // The name's 0-based position becomes the 1-based index a worksheet keeps.
    const int index = app_->Active().IndexOf(name);
    if (index < 0)
        Raise(AutomationErrorKind::BadIndex, QStringLiteral("Invalid index"));
    return ExcelWorksheet(app_, index + 1);
}

QString ExcelWorksheet::name() const
{
    std::lock_guard<std::mutex> lock(app_->mutex_);
    app_->Enter();
    return app_->SheetAt(sheet_).Name();
}

ExcelRange ExcelWorksheet::Usedrange() const
{
    // No lock and no Enter: taking the used range neither counts as a call nor fails.
    return ExcelRange(app_, sheet_);
}

int ExcelRows::count() const
{
    std::lock_guard<std::mutex> lock(app_->mutex_);
    app_->Enter();
    const Sheet &sheet = app_->SheetAt(sheet_);
    // An empty sheet still counts one row; otherwise the 0-based last row plus one, so a last row
    // of 9 gives 10.
    return sheet.LastRow() < 0 ? 1 : sheet.LastRow() + 1;
}

QString ExcelWorksheet::Cells(int row, int column) const
{
    std::lock_guard<std::mutex> lock(app_->mutex_);
    app_->Enter();
    const Sheet &sheet = app_->SheetAt(sheet_);
    const Workbook &book = app_->Active();
    // Addresses are 1-based and checked against the workbook's limits, not against the sheet's
    // used cells.
    if (row < 1 || column < 1 || row > book.MaxRows() || column > book.MaxColumns()) {
        Raise(AutomationErrorKind::BadAddress,
              QStringLiteral("Cells(%1, %2) is not a valid cell address").arg(row).arg(column));
    }
    return AutomationCellText(sheet.At(row - 1, column - 1));
}

} // namespace spreadsheet
