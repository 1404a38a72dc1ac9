// The workbook model both programs read rosters into, and the entry to the two file readers.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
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
//  Empty    a blank cell, or a formula whose result is empty or not stored in the file
// formula is true when the value is the result of a formula (the result the file stores).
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

// Texts of the cells of one workbook, each stored once: a text that many cells show (the
// workbook's shared strings) is one entry that all of them refer to by its index.
using TextTable = std::deque<QString>;

// A worksheet: its name and its cells, stored sparsely and compactly (the cells in one array,
// sorted by row and column, and where each row that holds cells starts in it; a text is an index
// into the workbook's text table): 16 bytes a cell and 8 a row. Cells are usually added in
// reading order, which is the fast path.
class Sheet {
public:
    explicit Sheet(QString name = QString(), std::shared_ptr<TextTable> texts = nullptr);

    const QString &Name() const { return name_; }

    // Last used row / column as the file records its used area (never less than the last stored
    // cell); -1 for an empty sheet.
    int LastRow() const { return lastRow_; }
    int LastColumn() const { return lastColumn_; }

    // The cell at (row, column), or nothing when none is stored there.
    std::optional<Cell> Find(int row, int column) const;
    // The cell at (row, column); an empty cell when none is stored.
    Cell At(int row, int column) const;
    // The text of a cell that holds a text constant (no formula); a null text for any other cell.
    QString ConstantText(int row, int column) const;

    std::size_t CellCount() const { return cellCount_; }

    // Building (tests). True when the cell is new, false when it replaced one or the index is
    // negative.
    bool Set(int row, int column, const Cell &cell);
    // Building (readers): cells in any order, a cell given again replacing the earlier one; in
    // reading order they go straight into place. Finish() must follow before the sheet is read.
    void Append(int row, int column, const Cell &cell);
    // A text constant, or a formula's text, that is already in the text table.
    void AppendText(int row, int column, std::uint32_t textIndex, bool formula = false);
    // The same for a text that the workbook's shared strings hold, read after the cells: the
    // cell keeps the string's index until ResolveSharedTexts(), which must follow Finish().
    void AppendSharedText(int row, int column, std::uint32_t sharedIndex, bool formula = false);
    // Gives each cell of AppendSharedText() the text-table index that `where` returns for its
    // shared-string index (`where` may throw).
    void ResolveSharedTexts(const std::function<std::uint32_t(std::uint32_t)> &where);
    // A sort of many waiting cells asks `stop` now and then and ends with WorkbookError(Stopped)
    // when it answers true.
    void Finish(const std::function<bool()> &stop = std::function<bool()>());
    // Widens the used area to at least (lastRow, lastColumn); -1 leaves that side unchanged.
    void ExtendUsedArea(int lastRow, int lastColumn);

    TextTable &Texts() { return *texts_; }

private:
    // 16 bytes a cell. Dates keep their format's date class, and get their text when read.
    struct Slot {
        std::uint16_t column;
        CellKind kind;
        std::uint8_t flags; // bit 0 formula, bits 1-2 date class, bit 3 shared index unresolved
        std::uint32_t text; // Text and Error: index in the text table
        double number;
    };
    struct RowStart {
        int row;
        std::uint32_t first; // index of the row's first cell in cells_
    };
    struct Placed {
        int row;
        std::uint32_t order; // of arrival: of two cells for one place the later stays
        Slot slot;
    };

    static constexpr std::uint8_t kSharedUnresolved = 8;

    const Slot *FindSlot(int row, int column) const;
    // The cells of rows_[index].
    std::size_t RowEnd(std::size_t index) const;
    Cell ToCell(const Slot &slot) const;
    Slot ToSlot(int column, const Cell &cell);
    bool Put(int row, const Slot &slot);
    void Place(int row, const Slot &slot);

    QString name_;
    std::shared_ptr<TextTable> texts_;
    // Blocks, not one array: growing never copies the whole, and Finish() frees as it goes.
    std::vector<RowStart> rows_;
    std::deque<Slot> cells_;
    std::deque<Placed> pending_; // appended out of order, put in place by Finish()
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

    // The texts all sheets of the workbook share.
    TextTable &Texts() { return *texts_; }

private:
    FileFormat format_ = FileFormat::Xls;
    std::shared_ptr<TextTable> texts_ = std::make_shared<TextTable>();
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
    Stopped,      // the caller asked the read to stop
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

// Limits against hostile files. The defaults fit a roster of the most students the programs
// take (100,000 of 72 columns) with room to spare.
struct ReadLimits {
    std::int64_t maxFileBytes = 200LL << 20;  // the file itself
    std::int64_t maxEntryBytes = 400LL << 20; // one unpacked zip entry (streamed, not kept)
    std::int64_t maxTotalBytes = 500LL << 20; // all unpacked zip entries read
    std::int64_t maxCells = 8000000;          // stored cells, and shared texts, in the workbook
    // Memory of the texts an .xlsx workbook keeps (the shared strings its cells use, inline and
    // formula texts), at two bytes a character and 48 a text. Cells take 16 bytes each besides.
    std::int64_t maxTextBytes = 128LL << 20;
    int maxDepth = 64;                        // nesting of XML elements
    int maxSheets = 1024;
};

// Asked now and then while a file is read; when it answers true the read ends with
// WorkbookError(Stopped).
using StopRequested = std::function<bool()>;

// Which reader to use.
enum class FormatHint {
    ByContent, // compound document -> .xls, zip -> .xlsx
    Xls,
    Xlsx,
};

// Reads the whole workbook. Throws WorkbookError; never crashes on bad input.
Workbook ReadWorkbookFile(const QString &path, FormatHint hint = FormatHint::ByContent,
                          const ReadLimits &limits = ReadLimits(),
                          const StopRequested &stop = StopRequested());

namespace detail {
[[noreturn]] void ThrowStopped();
// The limit error, with its text.
[[noreturn]] void ThrowTooLarge();
} // namespace detail

// True for names ending in .xlsx, .xlsm or .zip (any case): the reader facade reads those as
// Office Open XML and everything else as .xls.
bool IsOpenXmlFileName(const QString &path);

} // namespace spreadsheet
