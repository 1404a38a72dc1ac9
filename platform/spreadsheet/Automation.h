// The in-process stand-in for the spreadsheet application driven by automation.
#pragma once

#include "Workbook.h"

#include <QString>

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace spreadsheet {

// The in-process stand-in for the spreadsheet application driven by automation
// ("Excel.Application"). It answers the calls of the roster import with the workbook model:
//
//   auto app = ExcelApplication::Create(QStringLiteral("Excel.Application"));
//   app->WorkBooks.Open(path);
//   int n = app->worksheets.count();
//   QString name = app->worksheets(i).name();                 // i = 1..n
//   int total = app->worksheets(i).Usedrange().Rows().count();
//   QString text = app->worksheets(i).Cells(row, column);      // 1-based
//   app->WorkBooks.Close();
//   app->quit();
//
// One instance per thread that uses it; an instance serialises its own calls.

enum class AutomationErrorKind {
    NotCreated,   // the application could not be created
    NotAnswering, // the application stopped answering (every later call fails too)
    OpenFailed,   // Open: missing file, not a workbook, encrypted, too large
    ReadFailed,   // Open: the workbook is damaged or truncated
    BadIndex,     // worksheets(i) with no such sheet, or no workbook open
    BadAddress,   // Cells(r, c) outside 1..the format's last row / column
    Stopped,      // Open: the caller asked the read to stop
};

class AutomationError : public std::exception {
public:
    AutomationError(AutomationErrorKind kind, QString message);
    AutomationErrorKind Kind() const noexcept { return kind_; }
    const QString &Message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    AutomationErrorKind kind_;
    QString message_;
    QByteArray utf8_;
};

// Text of a cell value as the automation interface hands it over (value, not display text):
// text as stored; integral numbers below 1e15 in plain digits, other numbers with up to 15
// significant digits ("2.5", "1.10101199001011E+17"); dates "YYYY-MM-DD" (with " HH:MM:SS" when
// the format shows a time, "HH:MM:SS" for a time alone); "True"/"False"; "" for empty cells and
// error values.
QString AutomationCellText(const Cell &cell);

class ExcelApplication;

class ExcelRows {
public:
    int count() const;

private:
    friend class ExcelRange;
    ExcelRows(ExcelApplication *app, int sheet) : app_(app), sheet_(sheet) {}
    ExcelApplication *app_;
    int sheet_;
};

class ExcelRange {
public:
    ExcelRows Rows() const { return ExcelRows(app_, sheet_); }

private:
    friend class ExcelWorksheet;
    ExcelRange(ExcelApplication *app, int sheet) : app_(app), sheet_(sheet) {}
    ExcelApplication *app_;
    int sheet_;
};

class ExcelWorksheet {
public:
    QString name() const;
    // The used range: from row 1 to the sheet's last used row (at least one row).
    ExcelRange Usedrange() const;
    // Text of the cell in 1-based row and column.
    QString Cells(int row, int column) const;

private:
    friend class ExcelWorksheets;
    ExcelWorksheet(ExcelApplication *app, int sheet) : app_(app), sheet_(sheet) {}
    ExcelApplication *app_;
    int sheet_; // 1-based
};

class ExcelWorksheets {
public:
    int count() const;
    // Worksheet by 1-based index, or by name (exact, case-sensitive).
    ExcelWorksheet operator()(int index) const;
    ExcelWorksheet operator()(const QString &name) const;

private:
    friend class ExcelApplication;
    explicit ExcelWorksheets(ExcelApplication *app) : app_(app) {}
    ExcelApplication *app_;
};

class ExcelWorkbooks {
public:
    // Opens a workbook; it becomes the active one, whose sheets `worksheets` are.
    void Open(const QString &path);
    // Closes every open workbook (none open is fine).
    void Close();
    int Count() const;

private:
    friend class ExcelApplication;
    explicit ExcelWorkbooks(ExcelApplication *app) : app_(app) {}
    ExcelApplication *app_;
};

class ExcelApplication {
public:
    // Creates the application for a programmatic identifier; only "Excel.Application" exists.
    static std::unique_ptr<ExcelApplication> Create(const QString &progId);

    ExcelApplication(const ExcelApplication &) = delete;
    ExcelApplication &operator=(const ExcelApplication &) = delete;
    ~ExcelApplication();

    ExcelWorkbooks WorkBooks;
    ExcelWorksheets worksheets;
    // Ends the application: workbooks are closed and every later call fails with NotAnswering.
    void quit();
    // Asked now and then while Open reads a workbook, from the reading thread: when it answers
    // true, Open gives up with Stopped. Set before Open.
    void StopReadsWhen(StopRequested stop) { stop_ = std::move(stop); }

    // Test switches, for instances created after the call. Creation fails while the first is
    // set; the second makes each new instance stop answering after that many calls (-1: never).
    static void SimulateCreateFailure(bool fail);
    static void SimulateStopAnsweringAfter(int calls);
    static void ResetSimulation();

private:
    friend class ExcelWorkbooks;
    friend class ExcelWorksheets;
    friend class ExcelWorksheet;
    friend class ExcelRows;

    ExcelApplication();
    // Counts a call; throws NotAnswering when the application no longer answers.
    void Enter();
    const Workbook &Active() const;
    const Sheet &SheetAt(int index) const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const Workbook>> open_;
    int callsLeft_ = -1;
    bool quit_ = false;
    StopRequested stop_;
};

} // namespace spreadsheet
