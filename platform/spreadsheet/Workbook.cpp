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
    if (column < 0)
        return QString();
    QString letters;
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
    if (letters.isEmpty() || letters.size() > 3)
        return -1;
    int n = 0;
    for (QChar ch : letters) {
        const char16_t u = ch.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            return -1;
        n = n * 26 + (u - 'A' + 1);
    }
    return n <= kXlsxMaxColumns ? n - 1 : -1;
}

QString CellAddress(int row, int column)
{
    return ColumnLetters(column) + QString::number(row + 1);
}

bool ParseCellAddress(const QString &address, int *row, int *column)
{
    int i = 0;
    const int n = address.size();
    if (i < n && address[i] == QLatin1Char('$'))
        ++i;
    const int lettersStart = i;
    while (i < n && address[i].isLetter() && address[i].unicode() < 128)
        ++i;
    const int col = ColumnIndex(address.mid(lettersStart, i - lettersStart));
    if (col < 0)
        return false;
    if (i < n && address[i] == QLatin1Char('$'))
        ++i;
    if (i >= n || address[i] == QLatin1Char('0'))
        return false;
    long long r = 0;
    for (; i < n; ++i) {
        const char16_t u = address[i].unicode();
        if (u < '0' || u > '9')
            return false;
        r = r * 10 + (u - '0');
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

const Sheet::Slot *Sheet::FindSlot(int row, int column) const
{
    auto r = std::lower_bound(rows_.begin(), rows_.end(), row,
                              [](const Row &x, int value) { return x.row < value; });
    if (r == rows_.end() || r->row != row)
        return nullptr;
    auto c = std::lower_bound(r->cells.begin(), r->cells.end(), column,
                              [](const Slot &x, int value) { return x.column < value; });
    return c != r->cells.end() && c->column == column ? &*c : nullptr;
}

Cell Sheet::ToCell(const Slot &slot) const
{
    Cell cell;
    cell.kind = slot.kind;
    cell.formula = (slot.flags & 1) != 0;
    cell.number = slot.number;
    switch (slot.kind) {
    case CellKind::Text:
    case CellKind::Error:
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
    if (row < 0 || column < 0 || column > 0xFFFF)
        return false;
    return Put(row, ToSlot(column, cell));
}

bool Sheet::Put(int row, const Slot &slot)
{
    auto rit = rows_.end();
    if (rows_.empty() || rows_.back().row < row) {
        const std::size_t expected = rows_.empty() ? 0 : rows_.back().cells.size();
        rows_.push_back(Row{row, {}});
        rit = rows_.end() - 1;
        rit->cells.reserve(expected); // rows tend to be alike
    } else {
        rit = std::lower_bound(rows_.begin(), rows_.end(), row,
                               [](const Row &r, int value) { return r.row < value; });
        if (rit == rows_.end() || rit->row != row)
            rit = rows_.insert(rit, Row{row, {}});
    }
    std::vector<Slot> &cells = rit->cells;
    bool added = true;
    if (cells.empty() || cells.back().column < slot.column) {
        cells.push_back(slot);
    } else {
        auto cit = std::lower_bound(cells.begin(), cells.end(), slot.column,
                                    [](const Slot &e, int value) { return e.column < value; });
        if (cit != cells.end() && cit->column == slot.column) {
            *cit = slot;
            added = false;
        } else {
            cells.insert(cit, slot);
        }
    }
    if (added)
        ++cellCount_;
    ExtendUsedArea(row, slot.column);
    return added;
}

void Sheet::Append(int row, int column, const Cell &cell)
{
    if (row < 0 || column < 0 || column > 0xFFFF)
        return;
    Place(row, ToSlot(column, cell));
}

void Sheet::AppendText(int row, int column, std::uint32_t textIndex, bool formula)
{
    if (row < 0 || column < 0 || column > 0xFFFF)
        return;
    Place(row, Slot{static_cast<std::uint16_t>(column), CellKind::Text,
                    static_cast<std::uint8_t>(formula ? 1 : 0), textIndex, 0.0});
}

void Sheet::AppendSharedText(int row, int column, std::uint32_t sharedIndex, bool formula)
{
    if (row < 0 || column < 0 || column > 0xFFFF)
        return;
    Place(row, Slot{static_cast<std::uint16_t>(column), CellKind::Text,
                    static_cast<std::uint8_t>((formula ? 1 : 0) | kSharedUnresolved), sharedIndex, 0.0});
}

void Sheet::ResolveSharedTexts(const std::function<std::uint32_t(std::uint32_t)> &where)
{
    for (Row &r : rows_) {
        for (Slot &slot : r.cells) {
            if (slot.flags & kSharedUnresolved) {
                slot.text = where(slot.text);
                slot.flags &= static_cast<std::uint8_t>(~kSharedUnresolved);
            }
        }
    }
}

void Sheet::Place(int row, const Slot &slot)
{
    const bool inOrder = pending_.empty()
        && (rows_.empty() || rows_.back().row < row
            || (rows_.back().row == row && rows_.back().cells.back().column < slot.column));
    if (inOrder) {
        Put(row, slot);
        return;
    }
    // Put in place one by one, cells that come in reverse would each take time in proportion to
    // the cells already stored: they wait, and are sorted in at once.
    pending_.push_back(Placed{row, slot});
    ExtendUsedArea(row, slot.column);
}

void Sheet::Finish()
{
    if (pending_.empty())
        return;
    std::vector<Placed> all;
    all.reserve(cellCount_ + pending_.size());
    for (const Row &r : rows_) {
        for (const Slot &slot : r.cells)
            all.push_back(Placed{r.row, slot});
    }
    rows_ = std::vector<Row>();
    all.insert(all.end(), pending_.begin(), pending_.end());
    pending_ = std::vector<Placed>();
    // Stable: of the cells given for one place, the last one given stays.
    std::stable_sort(all.begin(), all.end(), [](const Placed &a, const Placed &b) {
        return a.row != b.row ? a.row < b.row : a.slot.column < b.slot.column;
    });
    cellCount_ = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i + 1 < all.size() && all[i + 1].row == all[i].row
            && all[i + 1].slot.column == all[i].slot.column)
            continue;
        Put(all[i].row, all[i].slot);
    }
}

void Sheet::ExtendUsedArea(int lastRow, int lastColumn)
{
    lastRow_ = std::max(lastRow_, lastRow);
    lastColumn_ = std::max(lastColumn_, lastColumn);
}

// ---------------------------------------------------------------------------------------------
// Workbook

int Workbook::IndexOf(const QString &name) const
{
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        if (sheets_[i].Name() == name)
            return static_cast<int>(i);
    }
    return -1;
}

Sheet &Workbook::AddSheet(const QString &name)
{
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
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".xlsm"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

namespace {

QByteArray ReadHead(const QString &path, int bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(bytes);
}

} // namespace

namespace detail {

void ThrowStopped()
{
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
        hint = head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06") ? FormatHint::Xlsx
                                                                              : FormatHint::Xls;
    }
    if (hint == FormatHint::Xlsx)
        return detail::ReadXlsx(path, limits, stop);
    return detail::ReadXls(path, limits, stop);
}

} // namespace spreadsheet
