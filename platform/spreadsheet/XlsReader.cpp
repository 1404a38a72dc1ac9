// The .xls reader: one pass over the workbook stream of a compound document, a record at a time.
#include "XlsReader.h"

#include "CompoundFile.h"
#include "XlsxReader.h"
#include "base/SystemError.h"

#include <QFile>
#include <QHash>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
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
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kDimension = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

constexpr int kMaxRecordSize = 8224;
// Sheet substreams by their BOF type.
constexpr std::uint16_t kWorksheetBof = 0x0010;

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

const char *ErrorLiteral(unsigned code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    default: return "#N/A";
    }
}

double RkValue(std::uint32_t rk)
{
    double value;
    if (rk & 0x02) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

double DoubleAt(const char *p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(p[i]);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// 16-bit characters, little-endian, as stored.
QString FromUtf16Le(const char *p, int chars)
{
    QString s(chars, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    for (int i = 0; i < chars; ++i)
        out[i] = static_cast<char16_t>(U16(p + 2 * i));
    return s;
}

// Texts of BIFF5 workbooks: bytes in the workbook's code page; code page 936 when the workbook
// names none (the rosters these programs read are written in it).
class CodePageDecoder {
public:
    ~CodePageDecoder() { Close(); }

    // False when iconv has no decoder for the code page; the decoder keeps the one it had.
    bool SetCodePage(int codePage)
    {
        if (codePage == codePage_)
            return true;
        const iconv_t cd = iconv_open("UTF-16LE", IconvName(codePage).constData());
        if (cd == reinterpret_cast<iconv_t>(-1))
            return false;
        Close();
        cd_ = cd;
        codePage_ = codePage;
        return true;
    }

    QString Decode(const char *p, int n)
    {
        bool ascii = true;
        for (int i = 0; i < n && ascii; ++i)
            ascii = static_cast<unsigned char>(p[i]) < 0x80;
        if (ascii)
            return QString::fromLatin1(p, n);
        if (!Open())
            return QString::fromLatin1(p, n);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        QString out;
        out.reserve(n);
        char buffer[512];
        char *in = const_cast<char *>(p);
        std::size_t inLeft = static_cast<std::size_t>(n);
        while (inLeft > 0) {
            char *dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
            const int err = errno;
            out.append(FromUtf16Le(buffer, static_cast<int>((dst - buffer) / 2)));
            if (rc == static_cast<std::size_t>(-1) && err != E2BIG) {
                out.append(QChar(0xFFFD)); // a byte the code page has no character for
                ++in;
                --inLeft;
            }
        }
        return out;
    }

private:
    static QByteArray IconvName(int codePage)
    {
        switch (codePage) {
        case 367: return "ASCII";
        case 0x8000: return "MACINTOSH";
        case 0x8001: return "CP1252";
        case 936: return "GB18030"; // the same bytes, and lossless for the rest
        default: return "CP" + QByteArray::number(codePage);
        }
    }

    bool Open()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            return true;
        if (failed_)
            return false;
        cd_ = iconv_open("UTF-16LE", IconvName(codePage_).constData());
        failed_ = cd_ == reinterpret_cast<iconv_t>(-1);
        return !failed_;
    }
    void Close()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
        cd_ = reinterpret_cast<iconv_t>(-1);
        failed_ = false;
    }

    int codePage_ = 936;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
    bool failed_ = false;
};

// The records of the workbook stream, read from the file a piece at a time.
class RecordReader {
public:
    RecordReader(CompoundFile::StreamReader &stream, const StopRequested &stop)
        : stream_(stream), stop_(stop), buffer_(kBufferSize)
    {
    }

    // The next record; false at the end of the stream or at the padding after the last record.
    bool Next()
    {
        if (!Fill(4))
            return false;
        type = U16(buffer_.data() + pos_);
        length = U16(buffer_.data() + pos_ + 2);
        if (type == 0 && length == 0)
            return false;
        if (length > kMaxRecordSize || !Fill(4 + length))
            Damaged();
        offset = consumed_ + pos_;
        data = buffer_.data() + pos_ + 4;
        pos_ += 4 + static_cast<std::size_t>(length);
        return true;
    }

    std::uint16_t type = 0;
    int length = 0;
    const char *data = nullptr;
    std::uint64_t offset = 0; // of the record's header in the stream

private:
    static constexpr std::size_t kBufferSize = 1 << 16;

    // True when n bytes from the current position are in the buffer (reading more if needed);
    // false when the stream ends first.
    bool Fill(std::size_t n)
    {
        if (end_ - pos_ >= n)
            return true;
        if (stop_ && stop_())
            ThrowStopped();
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        consumed_ += pos_;
        end_ -= pos_;
        pos_ = 0;
        while (end_ < n) {
            const std::size_t got = stream_.Read(buffer_.data() + end_, buffer_.size() - end_);
            if (got == 0)
                return false;
            end_ += got;
        }
        return true;
    }

    CompoundFile::StreamReader &stream_;
    const StopRequested &stop_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t consumed_ = 0; // stream bytes before the buffer's start
};

// Unicode strings (BIFF8) that may run on into CONTINUE records: the string table, and the text
// result of a formula. Where the characters of a string go on in the next record, that record
// starts with a new flags byte (the characters may change width there); everything else runs on
// as it is.
class StringParser {
public:
    // Takes strings until `out` holds `count`; more than `limit` is too large.
    StringParser(TextTable &out, std::size_t count, std::size_t limit)
        : out_(out), count_(count), limit_(limit)
    {
    }

    void Feed(const char *p, int n, bool continuation)
    {
        if (continuation && phase_ == Phase::Chars && charsLeft_ > 0 && n > 0) {
            wide_ = (*p & 0x01) != 0;
            ++p;
            --n;
        }
        while (n > 0 && out_.size() < count_) {
            switch (phase_) {
            case Phase::Header: {
                const int take = std::min(n, HeaderSize() - have_);
                std::memcpy(header_ + have_, p, static_cast<std::size_t>(take));
                have_ += take;
                p += take;
                n -= take;
                if (have_ == HeaderSize())
                    StartString();
                break;
            }
            case Phase::Chars: {
                const int width = wide_ ? 2 : 1;
                const int chars = std::min(charsLeft_, n / width);
                if (chars == 0)
                    Damaged(); // half a character at the end of a record
                QString piece = wide_ ? FromUtf16Le(p, chars) : QString::fromLatin1(p, chars);
                if (text_.isNull())
                    text_ = std::move(piece);
                else
                    text_.append(piece);
                charsLeft_ -= chars;
                p += chars * width;
                n -= chars * width;
                if (charsLeft_ == 0)
                    EndChars();
                break;
            }
            case Phase::Skip: {
                const int take = static_cast<int>(std::min<std::uint64_t>(skip_, static_cast<std::uint64_t>(n)));
                skip_ -= static_cast<std::uint64_t>(take);
                p += take;
                n -= take;
                if (skip_ == 0)
                    EndString();
                break;
            }
            }
        }
    }

private:
    enum class Phase { Header, Chars, Skip };

    // Characters (2), flags (1), then the run count (2) and extension size (4) when flagged.
    int HeaderSize() const
    {
        if (have_ < 3)
            return 3;
        const auto flags = static_cast<unsigned char>(header_[2]);
        return 3 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
    }

    void StartString()
    {
        const auto flags = static_cast<unsigned char>(header_[2]);
        charsLeft_ = U16(header_);
        wide_ = (flags & 0x01) != 0;
        int at = 3;
        skip_ = 0;
        if (flags & 0x08) {
            skip_ += 4ull * U16(header_ + at);
            at += 2;
        }
        if (flags & 0x04)
            skip_ += U32(header_ + at);
        text_ = QString();
        have_ = 0;
        phase_ = Phase::Chars;
        if (charsLeft_ == 0) {
            text_ = QStringLiteral("");
            EndChars();
        }
    }

    void EndChars()
    {
        phase_ = Phase::Skip;
        if (skip_ == 0)
            EndString();
    }

    void EndString()
    {
        if (out_.size() >= limit_)
            ThrowTooLarge();
        out_.push_back(std::move(text_));
        text_ = QString();
        phase_ = Phase::Header;
    }

    TextTable &out_;
    std::size_t count_;
    std::size_t limit_;
    Phase phase_ = Phase::Header;
    char header_[9] = {};
    int have_ = 0;
    int charsLeft_ = 0;
    bool wide_ = false;
    std::uint64_t skip_ = 0;
    QString text_;
};

struct BoundSheet {
    std::uint32_t offset;
    int type; // 0 worksheet, 1 macro sheet, 2 chart, 6 module
    QString name;
    int sheet = -1; // index in the workbook, for worksheets
    bool seen = false;
};

class XlsParser {
public:
    XlsParser(const ReadLimits &limits, const StopRequested &stop)
        : limits_(limits), stop_(stop), formats_(stop)
    {
    }

    Workbook Parse(RecordReader &records)
    {
        if (!records.Next() || records.type != kBof || records.length < 4)
            Fail(ReadErrorKind::NotAWorkbook, QStringLiteral("The file is not an Excel workbook"));
        const std::uint16_t version = U16(records.data);
        if (version != 0x0600 && version != 0x0500)
            Fail(ReadErrorKind::NotAWorkbook,
                 QStringLiteral("工作簿格式太旧,无法读取"));
        biff8_ = version == 0x0600;
        depth_ = 1;

        while (records.Next()) {
            const std::uint16_t type = records.type;
            if (type != kContinue && type != kString)
                EndContinued();
            if (type == kBof) {
                if (records.length < 4)
                    Damaged();
                if (++depth_ == 1 && !globals_)
                    StartSheet(records.offset, U16(records.data + 2));
                continue;
            }
            if (type == kEof) {
                if (depth_ == 1) {
                    if (globals_)
                        EndGlobals();
                    EndSheet();
                }
                depth_ = std::max(0, depth_ - 1);
                continue;
            }
            if (depth_ != 1)
                continue; // embedded charts and whatever lies between substreams
            if (globals_)
                GlobalsRecord(type, records.data, records.length);
            else if (sheet_)
                SheetRecord(type, records.data, records.length);
        }
        if (globals_)
            Damaged(); // the stream ends before its first part does
        EndSheet();
        return std::move(book_);
    }

private:
    // ---- Texts

    // XLUnicodeString at p: characters (16-bit count when wideCount, else 8-bit), flags, the
    // characters; BIFF5: count and code-page bytes. Returns the bytes used, or -1 when the string
    // does not fit in the n bytes.
    int ReadString(const char *p, int n, bool wideCount, QString *out)
    {
        const int countBytes = wideCount ? 2 : 1;
        if (n < countBytes)
            return -1;
        const int cch = wideCount ? U16(p) : static_cast<unsigned char>(*p);
        if (!biff8_) {
            if (countBytes + cch > n)
                return -1;
            *out = decoder_.Decode(p + countBytes, cch);
            return countBytes + cch;
        }
        if (n < countBytes + 1)
            return -1;
        const auto flags = static_cast<unsigned char>(p[countBytes]);
        int at = countBytes + 1 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
        const int bytes = cch * ((flags & 0x01) ? 2 : 1);
        if (at + bytes > n)
            return -1;
        *out = (flags & 0x01) ? FromUtf16Le(p + at, cch) : QString::fromLatin1(p + at, cch);
        return at + bytes;
    }

    // ---- Globals

    void GlobalsRecord(std::uint16_t type, const char *rec, int len)
    {
        switch (type) {
        case kFilePass:
            Fail(ReadErrorKind::Encrypted, QStringLiteral("File is encrypted. Password required."));
        case kCodePage: {
            if (len < 2)
                Damaged();
            // Only BIFF5 texts are bytes in the code page. 1200 (UTF-16) names no code page for
            // bytes: such a file is read as one that names none.
            const int codePage = U16(rec);
            if (!biff8_ && codePage != 1200 && !decoder_.SetCodePage(codePage)) {
                Fail(ReadErrorKind::ReadError,
                     QStringLiteral("工作簿的文字使用代码页%1,本程序无法识别该代码页,不能读取.")
                         .arg(codePage));
            }
            break;
        }
        case kDateMode:
            if (len < 2)
                Damaged();
            date1904_ = U16(rec) != 0;
            break;
        case kBoundSheet: {
            if (len < 7)
                Damaged();
            if (static_cast<int>(bounds_.size()) >= limits_.maxSheets)
                ThrowTooLarge();
            BoundSheet bound{U32(rec), static_cast<unsigned char>(rec[5]), QString()};
            if (ReadString(rec + 6, len - 6, false, &bound.name) < 0)
                Damaged();
            bounds_.push_back(std::move(bound));
            break;
        }
        case kFormat: {
            if (len < 3)
                Damaged();
            QString code;
            if (ReadString(rec + 2, len - 2, biff8_, &code) < 0)
                Damaged();
            formats_.Define(U16(rec), code);
            break;
        }
        case kXf:
            if (len < 4)
                Damaged();
            xfFormats_.push_back(U16(rec + 2));
            break;
        case kSst:
            if (len < 8)
                Damaged();
            // The table's texts go straight into the workbook's, each converted once.
            sstBase_ = book_.Texts().size();
            strings_ = std::make_unique<StringParser>(book_.Texts(), sstBase_ + U32(rec + 4),
                                                      sstBase_ + static_cast<std::size_t>(limits_.maxCells));
            continued_ = strings_.get();
            strings_->Feed(rec + 8, len - 8, false);
            break;
        case kContinue:
            if (continued_ == strings_.get() && strings_)
                strings_->Feed(rec, len, true);
            break;
        default:
            break;
        }
    }

    void EndGlobals()
    {
        globals_ = false;
        strings_.reset();
        continued_ = nullptr;
        dateClasses_.reserve(xfFormats_.size());
        for (std::size_t i = 0; i < xfFormats_.size(); ++i) {
            if (stop_ && i % 65536 == 65535 && stop_())
                ThrowStopped();
            dateClasses_.push_back(static_cast<std::uint8_t>(formats_.ClassOf(xfFormats_[i])));
        }
        for (std::size_t i = 0; i < bounds_.size(); ++i) {
            BoundSheet &bound = bounds_[i];
            if (bound.type == 0) {
                bound.sheet = book_.SheetCount();
                book_.AddSheet(bound.name);
            }
            byOffset_[bound.offset].bounds.push_back(i);
        }
    }

    // ---- Sheets

    void StartSheet(std::uint64_t offset, std::uint16_t bofType)
    {
        EndSheet();
        // The sheet list gives where each sheet starts; a sheet met elsewhere is taken as the
        // next worksheet not yet read.
        // Looked up, not searched: a stream of many small substreams costs no time per sheet.
        BoundSheet *bound = nullptr;
        const auto at = byOffset_.find(offset);
        if (at != byOffset_.end()) {
            OffsetList &list = at->second;
            while (list.next < list.bounds.size() && bounds_[list.bounds[list.next]].seen)
                ++list.next;
            if (list.next < list.bounds.size())
                bound = &bounds_[list.bounds[list.next++]];
        }
        if (!bound && bofType == kWorksheetBof) {
            while (nextWorksheet_ < bounds_.size()
                   && (bounds_[nextWorksheet_].type != 0 || bounds_[nextWorksheet_].seen))
                ++nextWorksheet_;
            if (nextWorksheet_ < bounds_.size())
                bound = &bounds_[nextWorksheet_];
        }
        if (!bound)
            return;
        bound->seen = true;
        if (bound->sheet >= 0)
            sheet_ = &book_.SheetAt(bound->sheet);
    }

    void EndSheet()
    {
        if (!sheet_)
            return;
        EndContinued();
        FlushFormula();
        sheet_->Finish(stop_);
        sheet_ = nullptr;
    }

    void Count(int column)
    {
        if (column >= kXlsMaxColumns)
            OutOfLimits();
        if (++cells_ > limits_.maxCells)
            ThrowTooLarge();
    }

    void Put(int row, int column, const Cell &cell)
    {
        Count(column);
        sheet_->Append(row, column, cell);
    }

    // A number with the cell's format: a date where the format shows one.
    Cell NumberCell(double value, int xf) const
    {
        Cell cell;
        cell.kind = CellKind::Number;
        cell.number = value;
        const int cls = xf >= 0 && static_cast<std::size_t>(xf) < dateClasses_.size() ? dateClasses_[static_cast<std::size_t>(xf)] : 0;
        if (cls) {
            const double serial = date1904_ ? value + 1462 : value;
            QString text = SerialToDateText(serial, cls);
            if (!text.isEmpty()) {
                cell.kind = CellKind::Date;
                cell.number = serial;
                cell.text = std::move(text);
            }
        }
        return cell;
    }

    static Cell BoolOrError(bool error, unsigned value)
    {
        Cell cell;
        if (error) {
            cell.kind = CellKind::Error;
            cell.text = QString::fromLatin1(ErrorLiteral(value));
        } else {
            cell.kind = CellKind::Boolean;
            cell.number = value ? 1 : 0;
            cell.text = value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        }
        return cell;
    }

    void Used(int row, int column)
    {
        if (column >= kXlsMaxColumns)
            OutOfLimits();
        sheet_->ExtendUsedArea(row, column);
    }

    void SheetRecord(std::uint16_t type, const char *rec, int len)
    {
        if (type == kString) {
            TakeFormulaText(rec, len);
            return;
        }
        if (type == kContinue) {
            if (continued_ && continued_ == formulaText_.get())
                formulaText_->Feed(rec, len, true);
            return;
        }
        if (type == kFormula || type == kNumber || type == kRk || type == kMulRk || type == kLabel
            || type == kLabelSst || type == kBoolErr || type == kRString)
            FlushFormula();
        switch (type) {
        case kDimension: {
            if (len < (biff8_ ? 14 : 10))
                Damaged();
            const std::uint32_t rows = biff8_ ? U32(rec + 4) : U16(rec + 2);
            const std::uint32_t columns = biff8_ ? U16(rec + 10) : U16(rec + 6);
            if (rows > static_cast<std::uint32_t>(kXlsMaxRows)
                || columns > static_cast<std::uint32_t>(kXlsMaxColumns))
                OutOfLimits();
            if (rows > 0 && columns > 0)
                sheet_->ExtendUsedArea(static_cast<int>(rows) - 1, static_cast<int>(columns) - 1);
            break;
        }
        case kNumber:
            if (len < 14)
                Damaged();
            Put(U16(rec), U16(rec + 2), NumberCell(DoubleAt(rec + 6), U16(rec + 4)));
            break;
        case kRk:
            if (len < 10)
                Damaged();
            Put(U16(rec), U16(rec + 2), NumberCell(RkValue(U32(rec + 6)), U16(rec + 4)));
            break;
        case kMulRk: {
            if (len < 12)
                Damaged();
            const int row = U16(rec);
            const int first = U16(rec + 2);
            const int count = (len - 6) / 6;
            for (int i = 0; i < count; ++i) {
                const char *item = rec + 4 + 6 * i;
                Put(row, first + i, NumberCell(RkValue(U32(item + 2)), U16(item)));
            }
            break;
        }
        case kLabelSst: {
            if (len < 10)
                Damaged();
            const std::uint32_t index = U32(rec + 6);
            if (index >= book_.Texts().size() - sstBase_)
                Damaged();
            const int column = U16(rec + 2);
            Count(column);
            sheet_->AppendText(U16(rec), column, static_cast<std::uint32_t>(sstBase_ + index));
            break;
        }
        case kLabel:
        case kRString: {
            if (len < 8)
                Damaged();
            Cell cell;
            cell.kind = CellKind::Text;
            if (ReadString(rec + 6, len - 6, true, &cell.text) < 0)
                Damaged();
            Put(U16(rec), U16(rec + 2), std::move(cell));
            break;
        }
        case kBoolErr:
            if (len < 8)
                Damaged();
            Put(U16(rec), U16(rec + 2), BoolOrError(rec[7] != 0, static_cast<unsigned char>(rec[6])));
            break;
        case kFormula:
            TakeFormula(rec, len);
            break;
        case kBlank:
            if (len < 6)
                Damaged();
            Used(U16(rec), U16(rec + 2));
            break;
        case kMulBlank: {
            if (len < 8)
                Damaged();
            const int count = (len - 6) / 2;
            Used(U16(rec), U16(rec + 2) + count - 1);
            break;
        }
        default:
            break;
        }
    }

    // The result a FORMULA record stores: a number, or (bytes 6 and 7 at 0xFFFF) a text that
    // follows in a STRING record, a boolean, an error or an empty text.
    void TakeFormula(const char *rec, int len)
    {
        if (len < 20)
            Damaged();
        const int row = U16(rec);
        const int column = U16(rec + 2);
        const char *result = rec + 6;
        Cell cell;
        if (U16(result + 6) != 0xFFFF) {
            cell = NumberCell(DoubleAt(result), U16(rec + 4));
        } else {
            switch (static_cast<unsigned char>(result[0])) {
            case 0: // text: the STRING record after this one
                pendingFormula_ = true;
                pendingRow_ = row;
                pendingColumn_ = column;
                return;
            case 1:
                cell = BoolOrError(false, static_cast<unsigned char>(result[2]));
                break;
            case 2:
                cell = BoolOrError(true, static_cast<unsigned char>(result[2]));
                break;
            default: // an empty text
                break;
            }
        }
        cell.formula = true;
        Put(row, column, std::move(cell));
    }

    void TakeFormulaText(const char *rec, int len)
    {
        if (!pendingFormula_)
            return;
        pendingFormula_ = false;
        if (!biff8_) {
            QString text;
            if (ReadString(rec, len, true, &text) < 0)
                Damaged();
            PutFormulaText(std::move(text));
            return;
        }
        // A long text goes on in CONTINUE records.
        formulaTexts_.clear();
        formulaText_ = std::make_unique<StringParser>(formulaTexts_, 1, 1);
        continued_ = formulaText_.get();
        formulaText_->Feed(rec, len, false);
    }

    void PutFormulaText(QString text)
    {
        Cell cell;
        cell.kind = CellKind::Text;
        cell.formula = true;
        cell.text = std::move(text);
        Put(pendingRow_, pendingColumn_, std::move(cell));
    }

    // A record that is no CONTINUE ends the text that ran on.
    void EndContinued()
    {
        if (continued_ && continued_ == formulaText_.get()) {
            if (!formulaTexts_.empty())
                PutFormulaText(std::move(formulaTexts_.front()));
            else
                Damaged(); // the text ended before its characters did
            formulaTexts_.clear();
            formulaText_.reset();
        }
        continued_ = nullptr;
    }

    // A formula whose text result did not come before the next cell: its result is empty.
    void FlushFormula()
    {
        if (!pendingFormula_)
            return;
        pendingFormula_ = false;
        Cell cell;
        cell.formula = true;
        Put(pendingRow_, pendingColumn_, std::move(cell));
    }

    const ReadLimits &limits_;
    const StopRequested &stop_;
    Workbook book_{FileFormat::Xls};
    bool biff8_ = true;
    bool globals_ = true;
    int depth_ = 0;
    bool date1904_ = false;
    CodePageDecoder decoder_;
    std::vector<BoundSheet> bounds_;
    // The sheets that each start offset names, in the workbook's order, and the next not yet met.
    struct OffsetList {
        std::vector<std::size_t> bounds;
        std::size_t next = 0;
    };
    std::unordered_map<std::uint64_t, OffsetList> byOffset_;
    std::size_t nextWorksheet_ = 0; // no worksheet before it is left to read
    NumberFormats formats_;
    std::vector<int> xfFormats_;
    std::vector<std::uint8_t> dateClasses_;
    // Where the string table starts in the workbook's texts.
    std::size_t sstBase_ = 0;
    std::unique_ptr<StringParser> strings_;
    StringParser *continued_ = nullptr; // what CONTINUE records go on with
    Sheet *sheet_ = nullptr;
    std::int64_t cells_ = 0;
    bool pendingFormula_ = false;
    int pendingRow_ = 0;
    int pendingColumn_ = 0;
    TextTable formulaTexts_;
    std::unique_ptr<StringParser> formulaText_;
};

} // namespace

Workbook ReadXls(const QString &path, const ReadLimits &limits, const StopRequested &stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(ReadErrorKind::NotAWorkbook,
             QStringLiteral("无法打开文件\"%1\".%2").arg(path, win32::FileErrorText(file)));
    }
    if (file.size() > limits.maxFileBytes)
        ThrowTooLarge();
    if (!CompoundFile::HasSignature(file.read(8))) {
        Fail(ReadErrorKind::NotAWorkbook,
             QStringLiteral("文件不是Excel工作簿(不是复合文档)"));
    }
    const FileSource source(file.handle(), static_cast<std::uint64_t>(file.size()));
    const CompoundFile compound(source);
    if (compound.HasStream(QStringLiteral("EncryptionInfo"))
        || compound.HasStream(QStringLiteral("EncryptedPackage"))) {
        Fail(ReadErrorKind::Encrypted, QStringLiteral("File is encrypted. Password required."));
    }
    std::unique_ptr<CompoundFile::StreamReader> stream = compound.OpenStream(QStringLiteral("Workbook"));
    if (!stream)
        stream = compound.OpenStream(QStringLiteral("Book"));
    if (!stream)
        Fail(ReadErrorKind::NotAWorkbook, QStringLiteral("The file is not an Excel workbook"));
    RecordReader records(*stream, stop);
    XlsParser parser(limits, stop);
    return parser.Parse(records);
}

} // namespace spreadsheet::detail
