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

namespace {
const Cell kEmptyCell;
}

const Sheet::Row *Sheet::FindRow(int row) const
{
    auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                               [](const Row &r, int value) { return r.row < value; });
    return it != rows_.end() && it->row == row ? &*it : nullptr;
}

const Cell *Sheet::Find(int row, int column) const
{
    const Row *r = FindRow(row);
    if (!r)
        return nullptr;
    auto it = std::lower_bound(r->cells.begin(), r->cells.end(), column,
                               [](const Entry &e, int value) { return e.column < value; });
    return it != r->cells.end() && it->column == column ? &it->cell : nullptr;
}

const Cell &Sheet::At(int row, int column) const
{
    const Cell *cell = Find(row, column);
    return cell ? *cell : kEmptyCell;
}

bool Sheet::Set(int row, int column, Cell cell)
{
    if (row < 0 || column < 0)
        return false;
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
    std::vector<Entry> &cells = rit->cells;
    bool added = true;
    if (cells.empty() || cells.back().column < column) {
        cells.push_back(Entry{column, std::move(cell)});
    } else {
        auto cit = std::lower_bound(cells.begin(), cells.end(), column,
                                    [](const Entry &e, int value) { return e.column < value; });
        if (cit != cells.end() && cit->column == column) {
            cit->cell = std::move(cell);
            added = false;
        } else {
            cells.insert(cit, Entry{column, std::move(cell)});
        }
    }
    if (added)
        ++cellCount_;
    ExtendUsedArea(row, column);
    return added;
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
    sheets_.emplace_back(name);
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

Workbook ReadWorkbookFile(const QString &path, FormatHint hint, const ReadLimits &limits)
{
    if (hint == FormatHint::ByContent) {
        const QByteArray head = ReadHead(path, 8);
        hint = head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06") ? FormatHint::Xlsx
                                                                              : FormatHint::Xls;
    }
    if (hint == FormatHint::Xlsx)
        return detail::ReadXlsx(path, limits);
    return detail::ReadXls(path, limits);
}

} // namespace spreadsheet
