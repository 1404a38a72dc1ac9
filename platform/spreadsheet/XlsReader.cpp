#include "XlsReader.h"

#include "CompoundFile.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <freexl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace spreadsheet::detail {

namespace {

// BIFF record types this reader looks at.
enum : std::uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kDimension = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

constexpr int kMaxRecordSize = 8224;

[[noreturn]] void Fail(ReadErrorKind kind, const QString &message)
{
    throw WorkbookError(kind, message);
}

[[noreturn]] void Damaged()
{
    Fail(ReadErrorKind::ReadError, QStringLiteral("文件已损坏或不完整"));
}

[[noreturn]] void OutOfLimits()
{
    Fail(ReadErrorKind::ReadError,
         QStringLiteral("文件已损坏:有单元格超出工作表的范围"));
}

[[noreturn]] void TooLarge()
{
    Fail(ReadErrorKind::TooLarge, QStringLiteral("工作簿太大,无法读取"));
}

const char *ErrorLiteral(unsigned code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#N/A";
    }
}

// What the structural check learns about one sheet of the BOUNDSHEET list.
struct SheetScan {
    std::uint32_t bofOffset = 0;
    int type = 0; // 0 worksheet, 1 macro sheet, 2 chart, 6 module
    bool hasDimension = false;
    int maxRow = -1;
    int maxColumn = -1;
    std::vector<std::pair<int, int>> formulas;
    struct BoolErr {
        int row;
        int column;
        bool error;
        unsigned value;
    };
    std::vector<BoolErr> boolErrs;
};

// Length in bytes of an XLUnicodeString body (flags byte first) with cch characters, or -1 when it
// does not fit in the bytes available.
int UnicodeStringBytes(const char *flagsByte, int available, int cch)
{
    if (available < 1)
        return -1;
    const auto flags = static_cast<unsigned char>(*flagsByte);
    int bytes = 1 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
    bytes += cch * ((flags & 0x01) ? 2 : 1);
    return bytes <= available ? bytes : -1;
}

// Walks every record of the workbook stream: checks sizes and indices of the records the decoder
// uses, refuses encrypted files, and adds up the cell area the decoder will reserve.
std::vector<SheetScan> ScanWorkbookStream(const QByteArray &stream, const ReadLimits &limits)
{
    const char *d = stream.constData();
    const int n = stream.size();
    if (n < 8 || U16(d) != kBof)
        Fail(ReadErrorKind::NotAWorkbook, QStringLiteral("The file is not an Excel workbook"));
    const std::uint16_t version = U16(d + 4);
    if (version != 0x0600 && version != 0x0500)
        Fail(ReadErrorKind::NotAWorkbook,
             QStringLiteral("工作簿格式太旧,无法读取"));
    const bool biff8 = version == 0x0600;

    std::vector<SheetScan> sheets;
    std::map<std::uint32_t, std::size_t> sheetByOffset;
    bool globals = true;
    int depth = 0;
    SheetScan *current = nullptr;
    std::int64_t grid = 0;

    auto finishSheet = [&]() {
        if (current && !current->hasDimension && current->maxRow >= 0)
            grid += static_cast<std::int64_t>(current->maxRow + 1) * (current->maxColumn + 1);
        if (grid > limits.maxXlsGridCells)
            TooLarge();
    };
    auto cellAt = [&](const char *rec, int len, int minLen) -> std::pair<int, int> {
        if (len < minLen)
            Damaged();
        const int row = U16(rec);
        const int column = U16(rec + 2);
        if (column >= kXlsMaxColumns)
            OutOfLimits();
        if (current) {
            current->maxRow = std::max(current->maxRow, row);
            current->maxColumn = std::max(current->maxColumn, column);
        }
        return {row, column};
    };

    int pos = 0;
    while (pos + 4 <= n) {
        const std::uint16_t type = U16(d + pos);
        const int len = U16(d + pos + 2);
        const std::uint32_t offset = static_cast<std::uint32_t>(pos);
        if (type == 0 && len == 0)
            break; // padding after the last record
        if (len > kMaxRecordSize || pos + 4 + len > n)
            Damaged();
        const char *rec = d + pos + 4;
        pos += 4 + len;

        if (type == kBof) {
            if (len < 4)
                Damaged();
            ++depth;
            if (!globals && depth == 1) {
                auto it = sheetByOffset.find(offset);
                current = it != sheetByOffset.end() ? &sheets[it->second] : nullptr;
            }
            continue;
        }
        if (type == kEof) {
            if (depth == 1) {
                if (globals)
                    globals = false;
                else
                    finishSheet();
                current = nullptr;
            }
            depth = std::max(0, depth - 1);
            continue;
        }
        if (depth != 1)
            continue; // embedded chart substreams and stray bytes

        if (globals) {
            switch (type) {
            case kFilePass:
                Fail(ReadErrorKind::Encrypted, QStringLiteral("File is encrypted. Password required."));
            case kBoundSheet: {
                if (len < (biff8 ? 8 : 7))
                    Damaged();
                const int cch = static_cast<unsigned char>(rec[6]);
                if (biff8 ? UnicodeStringBytes(rec + 7, len - 7, cch) < 0 : 7 + cch > len)
                    Damaged();
                if (static_cast<int>(sheets.size()) >= limits.maxSheets)
                    TooLarge();
                SheetScan sheet;
                sheet.bofOffset = U32(rec);
                sheet.type = static_cast<unsigned char>(rec[5]);
                sheetByOffset[sheet.bofOffset] = sheets.size();
                sheets.push_back(std::move(sheet));
                break;
            }
            case kFormat:
                if (biff8 ? (len < 5 || UnicodeStringBytes(rec + 4, len - 4, U16(rec + 2)) < 0)
                          : (len < 3 || 3 + static_cast<unsigned char>(rec[2]) > len))
                    Damaged();
                break;
            case kXf:
            case kCodePage:
            case kDateMode:
                if (len < 2 || (type == kXf && len < 4))
                    Damaged();
                break;
            case kSst:
                if (len < 8)
                    Damaged();
                break;
            default:
                break;
            }
            continue;
        }

        switch (type) {
        case kDimension: {
            if (len < (biff8 ? 14 : 10))
                Damaged();
            const std::uint32_t rows = biff8 ? U32(rec + 4) : U16(rec + 2);
            const std::uint32_t columns = biff8 ? U16(rec + 10) : U16(rec + 6);
            if (rows > static_cast<std::uint32_t>(kXlsMaxRows)
                || columns > static_cast<std::uint32_t>(kXlsMaxColumns))
                OutOfLimits();
            grid += static_cast<std::int64_t>(rows) * columns;
            if (grid > limits.maxXlsGridCells)
                TooLarge();
            if (current)
                current->hasDimension = true;
            break;
        }
        case kNumber:
            cellAt(rec, len, 14);
            break;
        case kRk:
        case kLabelSst:
            cellAt(rec, len, 10);
            break;
        case kBlank:
            cellAt(rec, len, 6);
            break;
        case kLabel: {
            cellAt(rec, len, biff8 ? 9 : 8);
            const int cch = U16(rec + 6);
            if (biff8 ? UnicodeStringBytes(rec + 8, len - 8, cch) < 0 : 8 + cch > len)
                Damaged();
            break;
        }
        case kMulRk:
        case kMulBlank: {
            const int each = type == kMulRk ? 6 : 2;
            const auto [row, first] = cellAt(rec, len, 6 + each);
            const int count = (len - 6) / each;
            if (first + count - 1 >= kXlsMaxColumns)
                OutOfLimits();
            if (current)
                current->maxColumn = std::max(current->maxColumn, first + count - 1);
            (void)row;
            break;
        }
        case kBoolErr: {
            const auto [row, column] = cellAt(rec, len, 8);
            if (current) {
                current->boolErrs.push_back({row, column, rec[7] != 0,
                                             static_cast<unsigned char>(rec[6])});
            }
            break;
        }
        case kFormula: {
            const auto [row, column] = cellAt(rec, len, 20);
            if (current)
                current->formulas.emplace_back(row, column);
            break;
        }
        default:
            break;
        }
    }
    finishSheet();
    return sheets;
}

struct FreeXlHandle {
    const void *handle = nullptr;
    ~FreeXlHandle()
    {
        if (handle)
            freexl_close(handle);
    }
};

// An anonymous in-memory file with the given bytes, reachable through /proc while it lives.
class MemoryFile {
public:
    explicit MemoryFile(const QByteArray &data)
    {
        fd_ = memfd_create("workbook", MFD_CLOEXEC);
        if (fd_ < 0)
            return;
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(fd_, data.constData() + done,
                                      static_cast<std::size_t>(data.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
        path_ = "/proc/self/fd/" + QByteArray::number(fd_);
        if (::access(path_.constData(), R_OK) != 0)
            path_.clear();
    }
    ~MemoryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    // Empty when the copy could not be made.
    const QByteArray &Path() const { return path_; }

private:
    int fd_ = -1;
    QByteArray path_;
};

Cell CellFromFreeXl(const FreeXL_CellValue &value)
{
    Cell cell;
    switch (value.type) {
    case FREEXL_CELL_INT:
        cell.kind = CellKind::Number;
        cell.number = value.value.int_value;
        break;
    case FREEXL_CELL_DOUBLE:
        cell.kind = CellKind::Number;
        cell.number = value.value.double_value;
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        cell.kind = CellKind::Text;
        cell.text = QString::fromUtf8(value.value.text_value);
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        cell.text = QString::fromUtf8(value.value.text_value);
        if (DateTextToSerial(cell.text, &cell.number))
            cell.kind = CellKind::Date;
        else
            cell.text.clear();
        break;
    default:
        break;
    }
    return cell;
}

QString FreeXlMessage(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足,无法读取工作簿");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("The file is not an Excel workbook");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("工作簿中有无法解码的文字");
    default:
        return QStringLiteral("文件已损坏或不完整(代码%1)").arg(code);
    }
}

} // namespace

bool DateTextToSerial(const QString &text, double *serial)
{
    QDate date;
    QTime time(0, 0);
    bool hasDate = false;
    if (text.size() == 10) {
        date = QDate::fromString(text, Qt::ISODate);
        hasDate = true;
    } else if (text.size() == 19) {
        date = QDate::fromString(text.left(10), Qt::ISODate);
        time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
        hasDate = true;
    } else if (text.size() == 8) {
        time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    } else {
        return false;
    }
    if ((hasDate && !date.isValid()) || !time.isValid())
        return false;
    double days = 0;
    if (hasDate) {
        days = static_cast<double>(QDate(1899, 12, 30).daysTo(date));
        if (days < 61)
            days -= 1; // the 1900 system counts a 29 February 1900
    }
    *serial = days + time.msecsSinceStartOfDay() / 86400000.0;
    return true;
}

Workbook ReadXls(const QString &path, const ReadLimits &limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(ReadErrorKind::NotAWorkbook,
             QStringLiteral("无法打开文件\"%1\".%2").arg(path, file.errorString()));
    }
    if (file.size() > limits.maxFileBytes)
        TooLarge();
    const QByteArray data = file.readAll();
    file.close();
    if (!CompoundFile::HasSignature(data)) {
        Fail(ReadErrorKind::NotAWorkbook,
             QStringLiteral("文件不是Excel工作簿(不是复合文档)"));
    }

    std::vector<SheetScan> scans;
    {
        const CompoundFile compound(data);
        if (compound.HasStream(QStringLiteral("EncryptionInfo"))
            || compound.HasStream(QStringLiteral("EncryptedPackage"))) {
            Fail(ReadErrorKind::Encrypted, QStringLiteral("File is encrypted. Password required."));
        }
        QByteArray stream = compound.ReadStream(QStringLiteral("Workbook"));
        if (stream.isEmpty())
            stream = compound.ReadStream(QStringLiteral("Book"));
        if (stream.isEmpty())
            Fail(ReadErrorKind::NotAWorkbook, QStringLiteral("The file is not an Excel workbook"));
        scans = ScanWorkbookStream(stream, limits);
    }

    // The decoder opens a path; give it the checked bytes, not the file again, which may have
    // changed since.
    FreeXlHandle xl;
    MemoryFile copy(data);
    const int opened = freexl_open(
        copy.Path().isEmpty() ? QFile::encodeName(path).constData() : copy.Path().constData(),
        &xl.handle);
    if (opened != FREEXL_OK || !xl.handle) {
        // The decoder gives no handle for an encrypted file, but the scan has refused those
        // already: here it gave up on damaged records (a string table of millions, say).
        if (opened == FREEXL_OK)
            Damaged();
        Fail(opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? ReadErrorKind::NotAWorkbook
                                                      : ReadErrorKind::ReadError,
             FreeXlMessage(opened));
    }
    unsigned int info = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info == FREEXL_BIFF_OBFUSCATED)
        Fail(ReadErrorKind::Encrypted, QStringLiteral("File is encrypted. Password required."));
    unsigned int sheetCount = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK
        || sheetCount != scans.size())
        Damaged();

    Workbook workbook(FileFormat::Xls);
    std::int64_t cells = 0;
    std::unordered_map<const char *, QString> sharedTexts;
    for (unsigned int i = 0; i < sheetCount; ++i) {
        const SheetScan &scan = scans[i];
        if (scan.type != 0)
            continue; // chart, macro and module sheets are no worksheets
        const char *utf8Name = nullptr;
        if (freexl_get_worksheet_name(xl.handle, static_cast<unsigned short>(i), &utf8Name)
                != FREEXL_OK
            || freexl_select_active_worksheet(xl.handle, static_cast<unsigned short>(i))
                != FREEXL_OK)
            Damaged();
        Sheet &sheet = workbook.AddSheet(QString::fromUtf8(utf8Name ? utf8Name : ""));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(xl.handle, &rows, &columns) != FREEXL_OK)
            Damaged();
        if (rows > static_cast<unsigned>(kXlsMaxRows) || columns > kXlsMaxColumns)
            OutOfLimits();
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(xl.handle, r, c, &value) != FREEXL_OK
                    || value.type == FREEXL_CELL_NULL)
                    continue;
                Cell cell;
                if (value.type == FREEXL_CELL_SST_TEXT && value.value.text_value) {
                    // Shared strings come back as pointers into one table: convert each once and
                    // let the cells share the text.
                    QString &shared = sharedTexts[value.value.text_value];
                    if (shared.isNull())
                        shared = QString::fromUtf8(value.value.text_value);
                    cell.kind = CellKind::Text;
                    cell.text = shared;
                } else {
                    cell = CellFromFreeXl(value);
                }
                if (cell.kind == CellKind::Empty)
                    continue;
                if (sheet.Set(static_cast<int>(r), c, std::move(cell)) && ++cells > limits.maxCells)
                    TooLarge();
            }
        }
        sheet.ExtendUsedArea(static_cast<int>(rows) - 1, static_cast<int>(columns) - 1);

        // The decoder gives booleans and error values alike as integers; the records tell them
        // apart.
        auto inside = [&](int row, int column) {
            return static_cast<unsigned>(row) < rows && static_cast<unsigned>(column) < columns;
        };
        for (const SheetScan::BoolErr &be : scan.boolErrs) {
            if (!inside(be.row, be.column))
                continue;
            Cell cell;
            if (be.error) {
                cell.kind = CellKind::Error;
                cell.text = QString::fromLatin1(ErrorLiteral(be.value));
            } else {
                cell.kind = CellKind::Boolean;
                cell.number = be.value ? 1 : 0;
                cell.text = be.value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            }
            if (sheet.Set(be.row, be.column, std::move(cell)) && ++cells > limits.maxCells)
                TooLarge();
        }
        // Formula results are not decoded: such cells read as empty, marked as formulas.
        for (const auto &[row, column] : scan.formulas) {
            if (!inside(row, column))
                continue;
            Cell cell;
            cell.formula = true;
            if (sheet.Set(row, column, std::move(cell)) && ++cells > limits.maxCells)
                TooLarge();
        }
    }
    return workbook;
}

} // namespace spreadsheet::detail
