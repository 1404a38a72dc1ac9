#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace spreadsheet {

// ---------------------------------------------------------------------------------------------
// Cells

enum class CellKind : std::uint8_t { Empty, Text, Number, Date, Boolean, Error };

// One stored cell. Rows and columns are 0-based everywhere in this header.
//  Text     text = the string as stored (untrimmed)
//  Number   number = the value
//  Date     number = serial day in the 1900 system (1 = 1900-01-01), text = "YYYY-MM-DD",
//           "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" by the cell's format
//  Boolean  number = 1 or 0, text = "TRUE" or "FALSE"
//  Error    text = the error literal ("#N/A", "#DIV/0!", ...)
//  Empty    a formula whose result the reader cannot give, or a blank cell
// formula is true when the value is the result of a formula.
struct Cell {
    CellKind kind = CellKind::Empty;
    bool formula = false;
    double number = 0.0;
    QString text;
};

// ---------------------------------------------------------------------------------------------
// Addresses

// Largest sheets of the two file formats.
constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;
constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxColumns = 16384;

// 0 -> "A", 25 -> "Z", 26 -> "AA"; "" for a negative index.
QString ColumnLetters(int column);
// "A" -> 0, "bt" -> 71 (case-insensitive); -1 when not letters or beyond "XFD".
int ColumnIndex(const QString &letters);
// "A1" style for a 0-based cell: (0, 0) -> "A1".
QString CellAddress(int row, int column);
// "B3" -> row 2, column 1; also accepts "$B$3". False for anything else or beyond XFD1048576.
bool ParseCellAddress(const QString &address, int *row, int *column);

// ---------------------------------------------------------------------------------------------
// Sheets and workbooks

// A worksheet: its name and its cells, stored sparsely (rows that hold cells, each with its cells
// sorted by column). Cells are usually added in reading order, which is the fast path.
class Sheet {
public:
    explicit Sheet(QString name = QString()) : name_(std::move(name)) {}

    const QString &Name() const { return name_; }

    // Last used row / column as the file records its used area (never less than the last stored
    // cell); -1 for an empty sheet.
    int LastRow() const { return lastRow_; }
    int LastColumn() const { return lastColumn_; }

    // The cell at (row, column), or nullptr when none is stored there.
    const Cell *Find(int row, int column) const;
    // The cell at (row, column); an empty cell when none is stored.
    const Cell &At(int row, int column) const;

    std::size_t CellCount() const { return cellCount_; }

    // Building (readers and tests). True when the cell is new, false when it replaced one or
    // the index is negative.
    bool Set(int row, int column, Cell cell);
    // Widens the used area to at least (lastRow, lastColumn); -1 leaves that side unchanged.
    void ExtendUsedArea(int lastRow, int lastColumn);

private:
    struct Entry {
        int column;
        Cell cell;
    };
    struct Row {
        int row;
        std::vector<Entry> cells;
    };
    const Row *FindRow(int row) const;

    QString name_;
    std::vector<Row> rows_;
    std::size_t cellCount_ = 0;
    int lastRow_ = -1;
    int lastColumn_ = -1;
};

enum class FileFormat { Xls, Xlsx };

class Workbook {
public:
    Workbook() = default;
    explicit Workbook(FileFormat format) : format_(format) {}

    FileFormat Format() const { return format_; }
    int MaxRows() const { return format_ == FileFormat::Xls ? kXlsMaxRows : kXlsxMaxRows; }
    int MaxColumns() const { return format_ == FileFormat::Xls ? kXlsMaxColumns : kXlsxMaxColumns; }

    // Worksheets in the workbook's order (chart and macro sheets are not worksheets).
    int SheetCount() const { return static_cast<int>(sheets_.size()); }
    const Sheet &SheetAt(int index) const { return sheets_.at(static_cast<std::size_t>(index)); }
    Sheet &SheetAt(int index) { return sheets_.at(static_cast<std::size_t>(index)); }
    // Index of the first sheet with exactly this name (case-sensitive), or -1.
    int IndexOf(const QString &name) const;

    Sheet &AddSheet(const QString &name);

private:
    FileFormat format_ = FileFormat::Xls;
    std::vector<Sheet> sheets_;
};

// ---------------------------------------------------------------------------------------------
// Reading

// Why a file could not be read.
enum class ReadErrorKind {
    NotAWorkbook, // missing file, not a compound document or zip, no workbook inside
    Encrypted,    // password protected
    ReadError,    // damaged or truncated
    TooLarge,     // over one of the limits below
};

class WorkbookError : public std::exception {
public:
    WorkbookError(ReadErrorKind kind, QString message);
    ReadErrorKind Kind() const noexcept { return kind_; }
    const QString &Message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    ReadErrorKind kind_;
    QString message_;
    QByteArray utf8_;
};

// Limits against hostile files. The defaults fit any real roster many times over.
struct ReadLimits {
    std::int64_t maxFileBytes = 200LL << 20;       // the file itself
    std::int64_t maxEntryBytes = 200LL << 20;      // one unpacked zip entry
    std::int64_t maxTotalBytes = 200LL << 20;      // all unpacked zip entries read
    std::int64_t maxCells = 4000000;               // stored cells in the workbook
    std::int64_t maxXlsGridCells = 65536LL * 256;  // cells the .xls decoder reserves, all sheets
    int maxSheets = 1024;
};

// Which reader to use.
enum class FormatHint {
    ByContent, // compound document -> .xls, zip -> .xlsx
    Xls,
    Xlsx,
};

// Reads the whole workbook. Throws WorkbookError; never crashes on bad input.
Workbook ReadWorkbookFile(const QString &path, FormatHint hint = FormatHint::ByContent,
                          const ReadLimits &limits = ReadLimits());

// True for names ending in .xlsx, .xlsm or .zip (any case): the reader facade reads those as
// Office Open XML and everything else as .xls.
bool IsOpenXmlFileName(const QString &path);

} // namespace spreadsheet
