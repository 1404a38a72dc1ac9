// The workbook model and the entry to the two file readers.
#include "Workbook.h"

#include "XlsReader.h"
#include "XlsxReader.h"

#include <QFile>

#include <algorithm>

namespace spreadsheet {

// ---------------------------------------------------------------------------------------------
// Addresses

QString ColumnLetters(int column)
{
    // Negative columns have no letters and give an empty string.
    if (column < 0)
        return QString();
    QString letters;
    // Letters form a base-26 numeral with digits 1..26 and no zero: column 27 gives n = 28, rest 1
    // ('B'), then n = 1, rest 0 ('A'), so "AB".
    int n = column + 1;
    while (n > 0) {
        const int rest = (n - 1) % 26;
        letters.prepend(QChar('A' + rest));
        n = (n - 1) / 26;
    }
    return letters;
}

int ColumnIndex(const QString &letters)
{
    // Four or more letters are refused outright, which also keeps n small.
    if (letters.isEmpty() || letters.size() > 3)
        return -1;
    int n = 0;
    for (QChar ch : letters) {
        const char16_t u = ch.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            return -1;
        // Letters are read without regard to case: "ab" gives 1 * 26 + 2 = 28, returned as the
        // zero-based 27, or -1 when past kXlsxMaxColumns.
        n = n * 26 + (u - 'A' + 1);
    }
    return n <= kXlsxMaxColumns ? n - 1 : -1;
}

QString CellAddress(int row, int column)
{
    // Both parts go in zero-based and come out one-based: row 4, column 27 gives "AB5".
    return ColumnLetters(column) + QString::number(row + 1);
}

bool ParseCellAddress(const QString &address, int *row, int *column)
{
    // Accepts the "A1" form with an optional '$' before the letters and before the digits; row and
    // column are written only on success.
    int i = 0;
    const int n = address.size();
    if (i < n && address[i] == QLatin1Char('$'))
        ++i;
    const int lettersStart = i;
    // Only ASCII letters join the column part. Anything after them must be an optional '$' and
    // digits, or the parse fails.
    while (i < n && address[i].isLetter() && address[i].unicode() < 128)
        ++i;
    const int col = ColumnIndex(address.mid(lettersStart, i - lettersStart));
    if (col < 0)
        return false;
    if (i < n && address[i] == QLatin1Char('$'))
        ++i;
    // The row needs at least one digit and no leading zero, so "A0", "A05" and a bare "A" are
    // refused.
    if (i >= n || address[i] == QLatin1Char('0'))
        return false;
    long long r = 0;
    for (; i < n; ++i) {
        const char16_t u = address[i].unicode();
        if (u < '0' || u > '9')
            return false;
        r = r * 10 + (u - '0');
        // Checking after each digit keeps r from overflowing on long digit strings and refuses
        // rows past kXlsxMaxRows; "$AB$5" gives row 4, column 27.
        if (r > kXlsxMaxRows)
            return false;
    }
    *row = static_cast<int>(r - 1);
    *column = col;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sheet

Sheet::Sheet(QString name, std::shared_ptr<TextTable> texts)
    : name_(std::move(name)), texts_(texts ? std::move(texts) : std::make_shared<TextTable>())
{
}

std::size_t Sheet::RowEnd(std::size_t index) const
{
    // Cells are stored row after row in one sequence. rows_ holds each row's number and the index
    // of its first cell, so a row ends where the next begins, or at the end of cells_.
    return index + 1 < rows_.size() ? rows_[index + 1].first : cells_.size();
}

const Sheet::Slot *Sheet::FindSlot(int row, int column) const
{
    // Two binary searches: the row among the row starts, then the column among that row's cells,
    // both kept sorted.
    auto r = std::lower_bound(rows_.begin(), rows_.end(), row,
                              [](const RowStart &x, int value) { return x.row < value; });
    if (r == rows_.end() || r->row != row)
        return nullptr;
    const auto begin = cells_.begin() + r->first;
    const auto end = cells_.begin() + static_cast<std::ptrdiff_t>(RowEnd(static_cast<std::size_t>(r - rows_.begin())));
    auto c = std::lower_bound(begin, end, column,
                              [](const Slot &x, int value) { return x.column < value; });
    return c != end && c->column == column ? &*c : nullptr;
}

Cell Sheet::ToCell(const Slot &slot) const
{
    Cell cell;
    cell.kind = slot.kind;
    // Bit 0 of flags marks a formula. Bits 1 and 2 carry the date class set by ToSlot; the date
    // text is rebuilt from them and the number, not stored.
    cell.formula = (slot.flags & 1) != 0;
    cell.number = slot.number;
    switch (slot.kind) {
    case CellKind::Text:
    case CellKind::Error:
        // Text and error values hold an index into the text table that the workbook's sheets
        // share.
        cell.text = (*texts_)[slot.text];
        break;
    case CellKind::Date:
        cell.text = detail::SerialToDateText(slot.number, (slot.flags >> 1) & 3);
        break;
    case CellKind::Boolean:
        cell.text = slot.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    case CellKind::Number:
    case CellKind::Empty:
        break;
    }
    return cell;
}

Sheet::Slot Sheet::ToSlot(int column, const Cell &cell)
{
    Slot slot{static_cast<std::uint16_t>(column), cell.kind,
              static_cast<std::uint8_t>(cell.formula ? 1 : 0), 0, cell.number};
    if (cell.kind == CellKind::Text || cell.kind == CellKind::Error) {
        // Each text set this way adds a new entry to the shared table, even when the same text is
        // already there.
        slot.text = static_cast<std::uint32_t>(texts_->size());
        texts_->push_back(cell.text);
    } else if (cell.kind == CellKind::Date) {
        // The date class the text shows: a date, a date and time, or a time.
        const int cls = cell.text.size() == 10 ? 1 : cell.text.size() == 19 ? 2 : 3;
        slot.flags |= static_cast<std::uint8_t>(cls << 1);
    }
    return slot;
}

std::optional<Cell> Sheet::Find(int row, int column) const
{
    const Slot *slot = FindSlot(row, column);
    if (!slot)
        return std::nullopt;
    return ToCell(*slot);
}

Cell Sheet::At(int row, int column) const
{
    const Slot *slot = FindSlot(row, column);
    return slot ? ToCell(*slot) : Cell();
}

QString Sheet::ConstantText(int row, int column) const
{
    const Slot *slot = FindSlot(row, column);
    if (!slot || slot->kind != CellKind::Text || (slot->flags & 1))
        return QString();
    return (*texts_)[slot->text];
}

bool Sheet::Set(int row, int column, const Cell &cell)
{
    // The column must fit the 16-bit slot field; a refused cell returns false, like a replaced
    // one.
    if (row < 0 || column < 0 || column > 0xFFFF)
        return false;
    return Put(row, ToSlot(column, cell));
}

bool Sheet::Put(int row, const Slot &slot)
{
    ExtendUsedArea(row, slot.column);
    // Cells that arrive in row and column order are appended without a search.
    if (rows_.empty() || rows_.back().row < row) {
        rows_.push_back(RowStart{row, static_cast<std::uint32_t>(cells_.size())});
        cells_.push_back(slot);
        ++cellCount_;
        return true;
    }
    // A row start is only ever pushed together with a cell, so cells_.back() exists whenever rows_
    // is not empty.
    if (rows_.back().row == row && cells_.back().column < slot.column) {
        cells_.push_back(slot);
        ++cellCount_;
        return true;
    }
    // Out of order (building by hand): in place, at the cost of moving what follows.
    auto r = std::lower_bound(rows_.begin(), rows_.end(), row,
                              [](const RowStart &x, int value) { return x.row < value; });
    std::size_t at;
    if (r == rows_.end() || r->row != row) {
        // A new row's cells start where the next higher row's cells begin, or at the end when it
        // is the highest row.
        at = r == rows_.end() ? cells_.size() : r->first;
        r = rows_.insert(r, RowStart{row, static_cast<std::uint32_t>(at)});
    } else {
        const auto begin = cells_.begin() + r->first;
        const auto end = cells_.begin() + static_cast<std::ptrdiff_t>(RowEnd(static_cast<std::size_t>(r - rows_.begin())));
        const auto c = std::lower_bound(begin, end, slot.column,
                                        [](const Slot &x, int value) { return x.column < value; });
        // A cell already at that place is overwritten and the count stays; false tells the caller
        // nothing was added.
        if (c != end && c->column == slot.column) {
            *c = slot;
            return false;
        }
        at = static_cast<std::size_t>(c - cells_.begin());
    }
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(at), slot);
    // Every later row's first index moves up by one for the inserted cell.
    for (auto next = r + 1; next != rows_.end(); ++next)
        ++next->first;
    ++cellCount_;
    return true;
}

void Sheet::Append(int row, int column, const Cell &cell)
{
    // Out-of-range places are dropped silently, unlike Set, which reports them.
    if (row < 0 || column < 0 || column > 0xFFFF)
        return;
    Place(row, ToSlot(column, cell));
}

void Sheet::AppendText(int row, int column, std::uint32_t textIndex, bool formula)
{
    if (row < 0 || column < 0 || column > 0xFFFF)
        return;
    // The text index is taken as given and nothing is added to the text table, so it must already
    // name an entry.
    Place(row, Slot{static_cast<std::uint16_t>(column), CellKind::Text,
                    static_cast<std::uint8_t>(formula ? 1 : 0), textIndex, 0.0});
}

void Sheet::AppendSharedText(int row, int column, std::uint32_t sharedIndex, bool formula)
{
    if (row < 0 || column < 0 || column > 0xFFFF)
        return;
    // The index points into another list of texts and is marked kSharedUnresolved until
    // ResolveSharedTexts turns it into a text-table index.
    Place(row, Slot{static_cast<std::uint16_t>(column), CellKind::Text,
                    static_cast<std::uint8_t>((formula ? 1 : 0) | kSharedUnresolved), sharedIndex, 0.0});
}

void Sheet::ResolveSharedTexts(const std::function<std::uint32_t(std::uint32_t)> &where)
{
    // Only cells in cells_ are mapped, not those still waiting in pending_, so Finish must run
    // first for them to be covered.
    for (Slot &slot : cells_) {
        if (slot.flags & kSharedUnresolved) {
            slot.text = where(slot.text);
            slot.flags &= static_cast<std::uint8_t>(~kSharedUnresolved);
        }
    }
}

void Sheet::Place(int row, const Slot &slot)
{
    // Once any cell waits, every later cell waits too, so the order numbers record the full
    // sequence of cells given after that point.
    const bool inOrder = pending_.empty()
        && (rows_.empty() || rows_.back().row < row
            || (rows_.back().row == row && cells_.back().column < slot.column));
    if (inOrder) {
        Put(row, slot);
        return;
    }
    // Put in place one by one, cells that come in reverse would each take time in proportion to
    // the cells already stored: they wait, and are sorted in at once.
    pending_.push_back(Placed{row, static_cast<std::uint32_t>(pending_.size()), slot});
    ExtendUsedArea(row, slot.column);
}

void Sheet::Finish(const std::function<bool()> &stop)
{
    if (pending_.empty())
        return;
    // Sorted where they are; of the cells given for one place the last one given stays, and a
    // waiting cell was given after every cell already in place. A stopped sort leaves the cells
    // in some order; the sheet is not read after a stopped read.
    std::uint32_t compared = 0;
    std::sort(pending_.begin(), pending_.end(), [&](const Placed &a, const Placed &b) {
        // The stop callback is asked once every 2^20 comparisons here and 2^20 merge steps below,
        // which keeps its cost small on large sheets.
        if ((++compared & 0xFFFFF) == 0 && stop && stop())
            detail::ThrowStopped();
        if (a.row != b.row)
            return a.row < b.row;
        if (a.slot.column != b.slot.column)
            return a.slot.column < b.slot.column;
        return a.order < b.order;
    });
    // Both runs are taken from their fronts, so that their memory goes as the new run grows.
    std::vector<RowStart> rows;
    std::deque<Slot> cells;
    auto add = [&](int row, const Slot &slot) {
        if (rows.empty() || rows.back().row != row)
            rows.push_back(RowStart{row, static_cast<std::uint32_t>(cells.size())});
        cells.push_back(slot);
    };
    std::size_t r = 0;    // row of the next placed cell
    std::size_t done = 0; // placed cells taken
    std::uint32_t merged = 0;
    // Merges two sorted runs. Say cells_ holds (row 2, column 0), then (1, 3) and (2, 0) are
    // given. (1, 3) is taken first since 1 < 2, then the placed (2, 0) gives way to the waiting
    // one: two cells remain.
    while (!cells_.empty() || !pending_.empty()) {
        if ((++merged & 0xFFFFF) == 0 && stop && stop())
            detail::ThrowStopped();
        // done counts cells taken from cells_. Advancing r while the next row begins at or before
        // done keeps rows_[r] the row of cells_.front().
        while (r + 1 < rows_.size() && rows_[r + 1].first <= done)
            ++r;
        // Waiting cells for one place are sorted by order, so the earlier is dropped and only the
        // last given survives.
        if (pending_.size() > 1 && pending_[1].row == pending_[0].row
            && pending_[1].slot.column == pending_[0].slot.column) {
            pending_.pop_front(); // given again later
            continue;
        }
        // The placed cell goes first when its row is lower, or when its row is the same and its
        // column lower.
        const bool placedFirst = !cells_.empty()
            && (pending_.empty() || rows_[r].row < pending_.front().row
                || (rows_[r].row == pending_.front().row
                    && cells_.front().column < pending_.front().slot.column));
        if (placedFirst) {
            add(rows_[r].row, cells_.front());
            cells_.pop_front();
            ++done;
            continue;
        }
        // At an equal place the waiting cell wins, since it was given later; the placed one is
        // dropped.
        if (!cells_.empty() && rows_[r].row == pending_.front().row
            && cells_.front().column == pending_.front().slot.column) {
            cells_.pop_front(); // replaced by the waiting cell
            ++done;
        }
        add(pending_.front().row, pending_.front().slot);
        pending_.pop_front();
    }
    // A new deque releases what the emptied one still held. The count is recomputed because
    // replacements and duplicates were dropped.
    pending_ = std::deque<Placed>();
    rows_ = std::move(rows);
    cells_ = std::move(cells);
    cellCount_ = cells_.size();
}

void Sheet::ExtendUsedArea(int lastRow, int lastColumn)
{
    // The used area only grows: a replaced cell or a dropped duplicate never shrinks it.
    lastRow_ = std::max(lastRow_, lastRow);
    lastColumn_ = std::max(lastColumn_, lastColumn);
}

// ---------------------------------------------------------------------------------------------
// Workbook

int Workbook::IndexOf(const QString &name) const
{
    // Exact, case-sensitive match. The first sheet of that name wins, and -1 means none.
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        if (sheets_[i].Name() == name)
            return static_cast<int>(i);
    }
    return -1;
}

Sheet &Workbook::AddSheet(const QString &name)
{
    // Every sheet added shares the workbook's text table.
    sheets_.emplace_back(name, texts_);
    return sheets_.back();
}

// ---------------------------------------------------------------------------------------------
// Reading

WorkbookError::WorkbookError(ReadErrorKind kind, QString message)
    : kind_(kind), message_(std::move(message)), utf8_(message_.toUtf8())
{
}

bool IsOpenXmlFileName(const QString &path)
{
    // Decided by suffix alone, without regard to case; the file's content is not looked at.
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".xlsm"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

namespace {

QByteArray ReadHead(const QString &path, int bytes)
{
    QFile file(path);
    // An unreadable file gives an empty head, which ReadWorkbookFile sends to the .xls reader.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(bytes);
}

} // namespace

namespace detail {

void ThrowStopped()
{
    // Sheet::Finish calls this, so a stop during its sort or merge surfaces as
    // ReadErrorKind::Stopped.
    throw WorkbookError(ReadErrorKind::Stopped, QStringLiteral("读取已中止."));
}

void ThrowTooLarge()
{
    throw WorkbookError(ReadErrorKind::TooLarge,
                        QStringLiteral("工作簿过大,无法读取(一次最多导入100000名学生)."));
}

} // namespace detail

Workbook ReadWorkbookFile(const QString &path, FormatHint hint, const ReadLimits &limits,
                          const StopRequested &stop)
{
    if (hint == FormatHint::ByContent) {
        const QByteArray head = ReadHead(path, 8);
        // The two prefixes are the zip archive's local-file and empty-archive signatures. Anything
        // else, including a file that could not be read, goes to the .xls reader.
        hint = head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06") ? FormatHint::Xlsx
                                                                              : FormatHint::Xls;
    }
    // An explicit hint is used as given, without looking at the content.
    if (hint == FormatHint::Xlsx)
        return detail::ReadXlsx(path, limits, stop);
    return detail::ReadXls(path, limits, stop);
}

} // namespace spreadsheet
