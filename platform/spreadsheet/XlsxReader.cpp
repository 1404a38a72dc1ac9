// The .xlsx reader: the parts of the zip package streamed through expat.
#include "XlsxReader.h"

#include "CompoundFile.h"
#include "base/SystemError.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTime>

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <cmath>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace spreadsheet::detail {

namespace {


[[noreturn]] void Fail(ReadErrorKind kind, const QString &message)
{
    throw WorkbookError(kind, message);
}

[[noreturn]] void Damaged(const QString &part = QString())
{
    Fail(ReadErrorKind::ReadError,
         part.isEmpty() ? QStringLiteral("文件已损坏或不完整")
                        : QStringLiteral("文件已损坏或不完整(%1)").arg(part));
}

[[noreturn]] void NotAWorkbook()
{
    Fail(ReadErrorKind::NotAWorkbook, QStringLiteral("The file is not an Excel workbook"));
}

[[noreturn]] void TooLarge()
{
    ThrowTooLarge();
}

[[noreturn]] void OutOfLimits()
{
    Fail(ReadErrorKind::ReadError,
         QStringLiteral("文件已损坏:有单元格超出工作表的范围"));
}

// More relationships, number formats or cell formats than these are no workbook's (a spreadsheet
// application writes at most some hundred number formats and 64,000 cell formats).
constexpr std::size_t kMaxRelationships = 65536;
constexpr int kMaxNumberFormats = 65536;
constexpr std::size_t kMaxCellFormats = 1 << 20;

// A cell holds at most 32,767 characters; its text in the file, escapes included, fits in this.
constexpr std::size_t kMaxTextBytes = 256 * 1024;
// The parser keeps a tag, or any other piece of markup, whole until it ends: one that runs on
// longer than this is no workbook's.
constexpr std::int64_t kMaxMarkupBytes = 4 << 20;

// The work of reading a package, in bytes of plain text that take as long to read: the bytes
// inflated, and for each element, attribute and piece of text the parser reports, and each cell or
// text kept, about as much as its handling costs. A package may take at most the larger of a
// fixed amount of work and an amount for each byte of the file (a roster takes about 50): a file
// that unpacks to far more markup than a workbook of its size holds is refused within a time in
// proportion to its size.
constexpr std::int64_t kElementWork = 40;
constexpr std::int64_t kAttributeWork = 32;
constexpr std::int64_t kTextWork = 12;
constexpr std::int64_t kCellWork = 32; // a cell or text kept, besides its markup
constexpr std::int64_t kWorkFloor = 256LL << 20;
constexpr std::int64_t kWorkPerFileByte = 80;

[[noreturn]] void ZipBomb()
{
    Fail(ReadErrorKind::TooLarge,
         QStringLiteral("文件解压后远大于文件本身(疑为压缩炸弹),无法读取."));
}

// Appends a piece of a cell's text; a text longer than any cell holds is too large.
void AddTextPiece(std::string &text, const char *s, int len)
{
    if (text.size() + static_cast<std::size_t>(len) > kMaxTextBytes)
        TooLarge();
    text.append(s, static_cast<std::size_t>(len));
}

// Element names without their prefix ("x:row" -> "row"); the parts use fixed namespaces.
std::string_view LocalName(const XML_Char *name)
{
    // One pass over the name: this runs for every element of every part.
    const char *local = name;
    const char *p = name;
    for (bool prefixed = false; *p; ++p) {
        if (*p == ':' && !prefixed) {
            prefixed = true;
            local = p + 1;
        }
    }
    return std::string_view(local, static_cast<std::size_t>(p - local));
}

// Attribute by name; prefixed selects a prefixed attribute ("r:id") by its local name.
const char *Attr(const XML_Char **atts, const char *name, bool prefixed = false)
{
    for (int i = 0; atts[i]; i += 2) {
        const char *n = atts[i];
        if (prefixed) {
            const char *colon = std::strchr(n, ':');
            if (colon && std::strcmp(colon + 1, name) == 0 && std::strncmp(n, "xmlns", 5) != 0)
                return atts[i + 1];
        } else if (std::strcmp(n, name) == 0) {
            return atts[i + 1];
        }
    }
    return nullptr;
}

// Text of <t> elements: "_xHHHH_" stands for the character HHHH.
QString DecodeText(const std::string &utf8)
{
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x')
            && s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(static_cast<char16_t>(code)));
                i += 6;
                continue;
            }
        }
        out.append(s[i]);
    }
    return out;
}

bool ParseInt(std::string_view text, long long *value)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double *value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '+'))
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(*value);
}

// "B3" -> row 2, column 1, without allocating; false beyond XFD1048576 or for anything else.
bool ParseAddress(const char *p, int *row, int *column)
{
    int c = 0;
    int letters = 0;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
        if (++letters > 3)
            return false;
        c = c * 26 + ((*p | 0x20) - 'a' + 1);
    }
    if (letters == 0 || c > kXlsxMaxColumns || *p < '1' || *p > '9')
        return false;
    long r = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > kXlsxMaxRows)
            return false;
    }
    if (*p)
        return false;
    *row = static_cast<int>(r - 1);
    *column = c - 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Zip package and streamed XML parts

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void Start(std::string_view name, const XML_Char **atts) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(const char *s, int len) { (void)s, (void)len; }

    // The work of what the handler keeps, besides the markup (see kElementWork).
    std::int64_t work = 0;
};

class Package {
public:
    Package(const QString &path, const ReadLimits &limits, const StopRequested &stop)
        : limits_(limits), stop_(stop)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Fail(ReadErrorKind::NotAWorkbook,
                 QStringLiteral("无法打开文件\"%1\".%2").arg(path, win32::FileErrorText(file)));
        }
        if (file.size() > limits.maxFileBytes)
            TooLarge();
        workAllowed_ = std::max(kWorkFloor, kWorkPerFileByte * static_cast<std::int64_t>(file.size()));
        const QByteArray head = file.read(8);
        if (CompoundFile::HasSignature(head)) {
            // An encrypted package is a compound document; so is an .xls under another name. Its
            // tables are read from the file, not the whole file into memory.
            const FileSource source(file.handle(), static_cast<std::uint64_t>(file.size()));
            const CompoundFile compound(source);
            if (compound.HasStream(QStringLiteral("EncryptionInfo"))
                || compound.HasStream(QStringLiteral("EncryptedPackage"))) {
                Fail(ReadErrorKind::Encrypted,
                     QStringLiteral("File is encrypted. Password required."));
            }
            NotAWorkbook();
        }
        file.close();
        int error = 0;
        zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!zip_) {
            if (error == ZIP_ER_NOENT || error == ZIP_ER_OPEN)
                Fail(ReadErrorKind::NotAWorkbook, QStringLiteral("无法打开文件\"%1\"").arg(path));
            if (error == ZIP_ER_NOZIP && !head.startsWith("PK"))
                NotAWorkbook();
            Damaged();
        }
    }
    ~Package()
    {
        if (zip_)
            zip_discard(zip_);
    }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    bool Has(const QString &name) const { return Locate(name) >= 0; }

    // Streams one part through the handler; false when the part does not exist.
    bool Parse(const QString &name, XmlHandler &handler)
    {
        const zip_int64_t index = Locate(name);
        if (index < 0)
            return false;
        // The size the entry claims is checked first, and the bytes actually inflated are counted
        // against it: an entry that unpacks to more than it claims is damaged, at once.
        zip_stat_t st;
        zip_stat_init(&st);
        std::int64_t claimed = -1;
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) == 0
            && (st.valid & ZIP_STAT_SIZE)) {
            if (st.size > static_cast<zip_uint64_t>(limits_.maxEntryBytes))
                TooLarge();
            claimed = static_cast<std::int64_t>(st.size);
        }
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> file(
            zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0), zip_fclose);
        if (!file) {
            const int code = zip_error_code_zip(zip_get_error(zip_));
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                Fail(ReadErrorKind::Encrypted, QStringLiteral("File is encrypted. Password required."));
            Damaged(name);
        }

        Parser parser(handler, limits_.maxDepth);
        std::vector<char> buffer(1 << 16);
        std::int64_t entryBytes = 0;
        for (;;) {
            if (stop_ && stop_())
                ThrowStopped();
            // The parser scans a piece of markup that is still open again from its start at each
            // feed: each feed gives as many bytes as are open, so that the scans of one long tag
            // add up to a few times its length, not to its length squared; near the markup limit
            // the feeds are small again, so that the limit is seen before the tag can close.
            const std::int64_t open = parser.Open();
            const std::size_t want = static_cast<std::size_t>(
                std::max<std::int64_t>(1 << 16, std::min(open, kMaxMarkupBytes - open)));
            if (buffer.size() < want)
                buffer.resize(want);
            zip_int64_t n = 0;
            while (static_cast<std::size_t>(n) < want) {
                const zip_int64_t got = zip_fread(file.get(), buffer.data() + n, want - static_cast<std::size_t>(n));
                if (got < 0)
                    Damaged(name);
                if (got == 0)
                    break;
                n += got;
            }
            entryBytes += n;
            totalBytes_ += n;
            if (claimed >= 0 && entryBytes > claimed)
                Damaged(QStringLiteral("%1:解压后比记录的大小多").arg(name));
            if (entryBytes > limits_.maxEntryBytes || totalBytes_ > limits_.maxTotalBytes)
                TooLarge();
            const std::int64_t markupWork = parser.Work();
            parser.Feed(buffer.data(), static_cast<int>(n), n == 0, name);
            work_ += n + parser.Work() - markupWork;
            if (work_ > workAllowed_)
                ZipBomb();
            if (n == 0)
                break;
        }
        return true;
    }

private:
    zip_int64_t Locate(const QString &name) const
    {
        return zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    class Parser {
    public:
        Parser(XmlHandler &handler, int maxDepth) : handler_(handler), maxDepth_(maxDepth)
        {
            parser_ = XML_ParserCreate(nullptr);
            if (!parser_)
                throw std::bad_alloc();
            XML_SetUserData(parser_, this);
            XML_SetElementHandler(parser_, &Parser::OnStart, &Parser::OnEnd);
            XML_SetCharacterDataHandler(parser_, &Parser::OnText);
            XML_SetStartDoctypeDeclHandler(parser_, &Parser::OnDoctype);
            XML_SetEntityDeclHandler(parser_, &Parser::OnEntity);
        }
        ~Parser() { XML_ParserFree(parser_); }
        Parser(const Parser &) = delete;
        Parser &operator=(const Parser &) = delete;

        // Bytes fed since the parser last reported something: the markup it keeps open.
        std::int64_t Open() const { return fed_ - fedAtEvent_; }
        // The work of the elements, attributes and pieces of text reported so far, and of what
        // the handler kept of them.
        std::int64_t Work() const { return work_ + handler_.work; }

        void Feed(const char *data, int len, bool final, const QString &part)
        {
            fed_ += len;
            if (XML_Parse(parser_, data, len, final ? 1 : 0) != XML_STATUS_OK) {
                if (error_)
                    std::rethrow_exception(error_);
                Damaged(part);
            }
            if (fed_ - fedAtEvent_ > kMaxMarkupBytes)
                Damaged(QStringLiteral("%1:标记过长").arg(part));
        }

    private:
        template <typename F> static void Guard(void *self, F &&f)
        {
            auto *p = static_cast<Parser *>(self);
            p->fedAtEvent_ = p->fed_;
            if (p->error_)
                return;
            try {
                f(p);
            } catch (...) {
                p->error_ = std::current_exception();
                XML_StopParser(p->parser_, XML_FALSE);
            }
        }
        static void OnStart(void *self, const XML_Char *name, const XML_Char **atts)
        {
            Guard(self, [&](Parser *p) {
                // Each open element costs the parser memory: a part nested deeper than any
                // workbook nests is damaged, at once.
                if (++p->depth_ > p->maxDepth_)
                    Damaged(QStringLiteral("元素嵌套太深"));
                p->work_ += kElementWork;
                for (const XML_Char **a = atts; *a; a += 2)
                    p->work_ += kAttributeWork;
                p->handler_.Start(LocalName(name), atts);
            });
        }
        static void OnEnd(void *self, const XML_Char *name)
        {
            Guard(self, [&](Parser *p) {
                --p->depth_;
                p->handler_.End(LocalName(name));
            });
        }
        static void OnText(void *self, const XML_Char *s, int len)
        {
            Guard(self, [&](Parser *p) {
                p->work_ += kTextWork;
                p->handler_.Text(s, len);
            });
        }
        static void OnDoctype(void *self, const XML_Char *, const XML_Char *, const XML_Char *, int)
        {
            Guard(self, [](Parser *) { Damaged(QStringLiteral("文档类型声明")); });
        }
        static void OnEntity(void *self, const XML_Char *, int, const XML_Char *, int,
                             const XML_Char *, const XML_Char *, const XML_Char *, const XML_Char *)
        {
            Guard(self, [](Parser *) { Damaged(QStringLiteral("实体声明")); });
        }

        XmlHandler &handler_;
        int maxDepth_;
        int depth_ = 0;
        std::int64_t fed_ = 0;        // bytes given to the parser
        std::int64_t fedAtEvent_ = 0; // the same when it last reported something
        std::int64_t work_ = 0;       // see kElementWork
        XML_Parser parser_ = nullptr;
        std::exception_ptr error_;
    };

    const ReadLimits &limits_;
    const StopRequested &stop_;
    zip_t *zip_ = nullptr;
    std::int64_t totalBytes_ = 0;
    std::int64_t work_ = 0;        // of all parts read, see kElementWork
    std::int64_t workAllowed_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Parts

QString FolderOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString ResolveTarget(const QString &folder, const QString &target)
{
    QString joined = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
    QStringList out;
    for (const QString &segment : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(segment);
    }
    return out.join(QLatin1Char('/'));
}

QString RelsPathOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1)
        + QStringLiteral(".rels");
}

struct Relationship {
    QString type;
    QString target;
};

class RelsHandler : public XmlHandler {
public:
    explicit RelsHandler(QString folder) : folder_(std::move(folder)) {}
    void Start(std::string_view name, const XML_Char **atts) override
    {
        if (name != "Relationship")
            return;
        if (++count_ > kMaxRelationships)
            TooLarge();
        const char *id = Attr(atts, "Id");
        const char *type = Attr(atts, "Type");
        const char *target = Attr(atts, "Target");
        const char *mode = Attr(atts, "TargetMode");
        if (!id || !target || (mode && std::string_view(mode) == "External"))
            return;
        rels.insert(QString::fromUtf8(id),
                    Relationship{QString::fromUtf8(type ? type : ""),
                                 ResolveTarget(folder_, QString::fromUtf8(target))});
    }
    void End(std::string_view) override {}

    QString TargetOfType(QLatin1String typeSuffix) const
    {
        for (const Relationship &r : rels) {
            if (r.type.endsWith(typeSuffix))
                return r.target;
        }
        return QString();
    }

    QHash<QString, Relationship> rels;

private:
    QString folder_;
    std::size_t count_ = 0;
};

class WorkbookHandler : public XmlHandler {
public:
    struct SheetRef {
        QString name;
        QString relId;
    };
    explicit WorkbookHandler(int maxSheets) : maxSheets_(maxSheets) {}

    void Start(std::string_view name, const XML_Char **atts) override
    {
        if (name == "sheet") {
            if (static_cast<int>(sheets.size()) >= maxSheets_)
                TooLarge();
            const char *sheetName = Attr(atts, "name");
            const char *id = Attr(atts, "id", true);
            if (!sheetName || !id)
                Damaged(QStringLiteral("工作簿"));
            sheets.push_back({QString::fromUtf8(sheetName), QString::fromUtf8(id)});
        } else if (name == "workbookPr") {
            const char *v = Attr(atts, "date1904");
            date1904 = v && (std::string_view(v) == "1" || std::string_view(v) == "true");
        }
    }
    void End(std::string_view) override {}

    std::vector<SheetRef> sheets;
    bool date1904 = false;

private:
    int maxSheets_;
};

// Memory that the texts a workbook keeps may take, against ReadLimits::maxTextBytes.
class TextBudget {
public:
    explicit TextBudget(std::int64_t limit) : limit_(limit) {}
    void Take(qsizetype chars)
    {
        used_ += 48 + 2 * static_cast<std::int64_t>(chars);
        if (used_ > limit_)
            TooLarge();
    }

private:
    std::int64_t limit_;
    std::int64_t used_ = 0;
};

// Which shared strings the cells use. The cells are read before the strings, so that only the
// strings some cell shows are kept: a table of texts no cell uses costs no memory.
class SharedStringUse {
public:
    void Mark(std::uint32_t index)
    {
        const std::size_t word = index / 64;
        if (word >= bits_.size())
            bits_.resize(word + 1, 0);
        bits_[word] |= std::uint64_t(1) << (index % 64);
    }
    bool Used(std::size_t index) const
    {
        const std::size_t word = index / 64;
        return word < bits_.size() && ((bits_[word] >> (index % 64)) & 1);
    }
    // After the strings: how many used strings come before each group of 64.
    void CountRanks()
    {
        ranks_.resize(bits_.size());
        std::uint32_t before = 0;
        for (std::size_t i = 0; i < bits_.size(); ++i) {
            ranks_[i] = before;
            before += static_cast<std::uint32_t>(__builtin_popcountll(bits_[i]));
        }
    }
    // Place of a used string among the strings kept.
    std::uint32_t Rank(std::uint32_t index) const
    {
        const std::size_t word = index / 64;
        const std::uint64_t below = bits_[word] & ((std::uint64_t(1) << (index % 64)) - 1);
        return ranks_[word] + static_cast<std::uint32_t>(__builtin_popcountll(below));
    }

private:
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint32_t> ranks_;
};

class SharedStringsHandler : public XmlHandler {
public:
    // Empty items cost a few bytes in the file: no more than `limit` of them. The texts that the
    // cells use go straight into the workbook's table, after what it holds.
    SharedStringsHandler(TextTable &strings, std::int64_t limit, const SharedStringUse &use,
                         TextBudget &budget)
        : strings(strings), base_(strings.size()), limit_(limit), use_(use), budget_(budget)
    {
    }

    void Start(std::string_view name, const XML_Char **) override
    {
        if (name == "si") {
            text_.clear();
            inItem_ = true;
            keep_ = use_.Used(count_);
        } else if (name == "rPh") {
            ++phonetic_;
        } else if (name == "t") {
            inText_ = inItem_ && keep_ && phonetic_ == 0;
        }
    }
    void End(std::string_view name) override
    {
        if (name == "si") {
            if (static_cast<std::int64_t>(count_) >= limit_)
                TooLarge();
            if (keep_) {
                work += kCellWork;
                strings.push_back(DecodeText(text_));
                budget_.Take(strings.back().size());
            }
            ++count_;
            inItem_ = false;
        } else if (name == "rPh") {
            --phonetic_;
        } else if (name == "t") {
            inText_ = false;
        }
    }
    void Text(const char *s, int len) override
    {
        if (inText_)
            AddTextPiece(text_, s, len);
    }

    TextTable &strings;
    std::size_t Base() const { return base_; }
    // Items in the table, kept or not.
    std::size_t Count() const { return count_; }

private:
    std::size_t base_;
    std::int64_t limit_;
    const SharedStringUse &use_;
    TextBudget &budget_;
    std::size_t count_ = 0;
    std::string text_;
    bool inItem_ = false;
    bool inText_ = false;
    bool keep_ = false;
    int phonetic_ = 0;
};

class StylesHandler : public XmlHandler {
public:
    explicit StylesHandler(const StopRequested &stop) : formats_(stop) {}

    void Start(std::string_view name, const XML_Char **atts) override
    {
        if (name == "numFmt") {
            const char *id = Attr(atts, "numFmtId");
            const char *code = Attr(atts, "formatCode");
            long long n = 0;
            if (++numberFormats_ > kMaxNumberFormats)
                TooLarge();
            if (id && code && ParseInt(id, &n) && n >= 0 && n <= INT_MAX)
                formats_.Define(static_cast<int>(n), QString::fromUtf8(code));
        } else if (name == "cellXfs") {
            inCellXfs_ = true;
        } else if (name == "xf" && inCellXfs_) {
            if (xfFormats_.size() >= kMaxCellFormats)
                TooLarge();
            const char *id = Attr(atts, "numFmtId");
            long long n = 0;
            xfFormats_.push_back(id && ParseInt(id, &n) && n >= 0 && n <= INT_MAX ? static_cast<int>(n) : 0);
        }
    }
    void End(std::string_view name) override
    {
        if (name == "cellXfs")
            inCellXfs_ = false;
    }

    // Date class of each cell format (index = the cell's s attribute).
    std::vector<int> DateClasses() const
    {
        std::vector<int> classes;
        classes.reserve(xfFormats_.size());
        for (int id : xfFormats_)
            classes.push_back(formats_.ClassOf(id));
        return classes;
    }

private:
    NumberFormats formats_;
    std::vector<int> xfFormats_;
    int numberFormats_ = 0;
    bool inCellXfs_ = false;
};

class SheetHandler : public XmlHandler {
public:
    // Shared strings are marked in `use` and put in later (Sheet::ResolveSharedTexts).
    SheetHandler(Sheet &sheet, SharedStringUse &use, TextBudget &budget,
                 const std::vector<int> &dateClasses, bool date1904, std::int64_t &cells,
                 const ReadLimits &limits, const StopRequested &stop)
        : sheet_(sheet), use_(use), budget_(budget), dateClasses_(dateClasses), date1904_(date1904),
          cells_(cells), limits_(limits), stop_(stop)
    {
    }

    void Start(std::string_view name, const XML_Char **atts) override
    {
        if (inCell_) {
            if (name == "v") {
                inValue_ = true;
            } else if (name == "f") {
                formula_ = true;
            } else if (name == "is") {
                inInline_ = true;
            } else if (name == "rPh") {
                ++phonetic_;
            } else if (name == "t" && inInline_) {
                inText_ = phonetic_ == 0;
            }
            return;
        }
        if (name == "c") {
            StartCell(atts);
        } else if (name == "row") {
            const char *r = Attr(atts, "r");
            long long n = 0;
            if (r) {
                if (!ParseInt(r, &n) || n < 1)
                    Damaged(QStringLiteral("行号"));
                if (n > kXlsxMaxRows)
                    OutOfLimits();
                row_ = static_cast<int>(n - 1);
            } else {
                ++row_;
                if (row_ >= kXlsxMaxRows)
                    OutOfLimits();
            }
            column_ = -1;
        } else if (name == "dimension") {
            const char *ref = Attr(atts, "ref");
            if (ref) {
                const QString s = QString::fromUtf8(ref);
                const QString last = s.mid(s.indexOf(QLatin1Char(':')) + 1);
                int r = 0;
                int c = 0;
                if (!ParseCellAddress(last, &r, &c))
                    OutOfLimits();
                sheet_.ExtendUsedArea(r, c);
            }
        }
    }

    void End(std::string_view name) override
    {
        if (!inCell_)
            return;
        if (name == "c") {
            EndCell();
        } else if (name == "v") {
            inValue_ = false;
        } else if (name == "is") {
            inInline_ = false;
        } else if (name == "rPh") {
            --phonetic_;
        } else if (name == "t") {
            inText_ = false;
        }
    }

    void Text(const char *s, int len) override
    {
        if (inValue_)
            AddTextPiece(value_, s, len);
        else if (inText_)
            AddTextPiece(inline_, s, len);
    }

    // Puts the cells of the part in order of row and column; a cell given twice keeps the later
    // value.
    void Finish()
    {
        const std::size_t before = sheet_.CellCount();
        sheet_.Finish(stop_);
        cells_ -= static_cast<std::int64_t>(appended_ - (sheet_.CellCount() - before));
    }

private:
    void StartCell(const XML_Char **atts)
    {
        const char *r = Attr(atts, "r");
        if (r) {
            int row = 0;
            int column = 0;
            if (!ParseAddress(r, &row, &column))
                OutOfLimits();
            row_ = row;
            column_ = column;
        } else {
            if (row_ < 0)
                row_ = 0;
            if (++column_ >= kXlsxMaxColumns)
                OutOfLimits();
        }
        const char *t = Attr(atts, "t");
        type_ = !t                                  ? Type::Number
            : std::strcmp(t, "s") == 0              ? Type::Shared
            : std::strcmp(t, "inlineStr") == 0      ? Type::Inline
            : std::strcmp(t, "str") == 0            ? Type::FormulaText
            : std::strcmp(t, "b") == 0              ? Type::Boolean
            : std::strcmp(t, "e") == 0              ? Type::Error
            : std::strcmp(t, "d") == 0              ? Type::Date
                                                    : Type::Number;
        const char *s = Attr(atts, "s");
        long long style = 0;
        style_ = s && ParseInt(s, &style) && style >= 0 ? static_cast<std::size_t>(style) : 0;
        inCell_ = true;
        formula_ = inValue_ = inInline_ = inText_ = false;
        phonetic_ = 0;
        value_.clear();
        inline_.clear();
    }

    void EndCell()
    {
        inCell_ = false;
        Cell cell;
        cell.formula = formula_;
        if (type_ == Type::Shared) {
            long long index = 0;
            if (!value_.empty()) {
                if (!ParseInt(value_, &index) || index < 0)
                    Damaged(QStringLiteral("共享字符串索引"));
                // The table may hold no more items than the limit of cells.
                if (index >= limits_.maxCells || index > 0xFFFFFFFELL)
                    TooLarge();
                Count();
                use_.Mark(static_cast<std::uint32_t>(index));
                sheet_.AppendSharedText(row_, column_, static_cast<std::uint32_t>(index), formula_);
                return;
            }
        } else if (type_ == Type::Inline) {
            Count();
            sheet_.AppendText(row_, column_, InlineText(), formula_);
            return;
        } else if (type_ == Type::FormulaText) {
            cell.kind = CellKind::Text;
            cell.text = DecodeText(value_);
        } else if (type_ == Type::Boolean) {
            if (!value_.empty()) {
                const bool on = value_ == "1" || value_ == "true";
                cell.kind = CellKind::Boolean;
                cell.number = on ? 1 : 0;
                cell.text = on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            }
        } else if (type_ == Type::Error) {
            if (!value_.empty()) {
                cell.kind = CellKind::Error;
                cell.text = QString::fromUtf8(value_.data(), static_cast<qsizetype>(value_.size()));
            }
        } else if (type_ == Type::Date) {
            const QDateTime when = QDateTime::fromString(QString::fromUtf8(value_.c_str()), Qt::ISODate);
            if (when.isValid()) {
                const QDate date = when.date();
                double serial = static_cast<double>(QDate(1899, 12, 30).daysTo(date));
                if (serial < 61)
                    serial -= 1;
                serial += when.time().msecsSinceStartOfDay() / 86400000.0;
                const int cls = when.time().msecsSinceStartOfDay() ? 2 : 1;
                cell.text = SerialToDateText(serial, cls);
                if (!cell.text.isEmpty()) {
                    cell.kind = CellKind::Date;
                    cell.number = serial;
                }
            }
        } else if (!value_.empty()) {
            double number = 0;
            if (!ParseDouble(value_, &number))
                Damaged(QStringLiteral("数字"));
            cell.kind = CellKind::Number;
            cell.number = number;
            const int cls = style_ < dateClasses_.size() ? dateClasses_[style_] : 0;
            if (cls) {
                const double serial = date1904_ ? number + 1462 : number;
                const QString text = SerialToDateText(serial, cls);
                if (!text.isEmpty()) {
                    cell.kind = CellKind::Date;
                    cell.number = serial;
                    cell.text = text;
                }
            }
        }
        if (cell.kind == CellKind::Empty && !cell.formula) {
            sheet_.ExtendUsedArea(row_, column_); // a formatted blank cell is used, as in .xls
            return;
        }
        Count();
        if (cell.kind == CellKind::Text || cell.kind == CellKind::Error)
            budget_.Take(cell.text.size());
        sheet_.Append(row_, column_, cell);
    }

    void Count()
    {
        if (++cells_ > limits_.maxCells)
            TooLarge();
        ++appended_;
        work += kCellWork;
    }

    // The text-table index of the inline text just read. Writers that keep no shared strings
    // give each cell its own copy of a text: a short text met again recently is stored once.
    std::uint32_t InlineText()
    {
        TextTable &texts = sheet_.Texts();
        const bool cached = inline_.size() <= kCachedTextBytes;
        RecentText *slot = nullptr;
        if (cached) {
            slot = &recent_[std::hash<std::string>()(inline_) % recent_.size()];
            if (slot->index != kNoText && slot->utf8 == inline_)
                return slot->index;
        }
        const auto index = static_cast<std::uint32_t>(texts.size());
        texts.push_back(DecodeText(inline_));
        budget_.Take(texts.back().size());
        if (slot) {
            slot->utf8 = inline_;
            slot->index = index;
        }
        return index;
    }

    Sheet &sheet_;
    SharedStringUse &use_;
    TextBudget &budget_;
    const std::vector<int> &dateClasses_;
    bool date1904_;
    std::int64_t &cells_;
    const ReadLimits &limits_;
    const StopRequested &stop_;

    int row_ = -1;
    int column_ = -1;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
    bool inText_ = false;
    bool formula_ = false;
    int phonetic_ = 0;
    enum class Type { Number, Shared, Inline, FormulaText, Boolean, Error, Date };
    Type type_ = Type::Number;
    std::size_t style_ = 0;
    std::string value_;
    std::string inline_;
    std::size_t appended_ = 0;

    static constexpr std::size_t kCachedTextBytes = 48;
    static constexpr std::uint32_t kNoText = 0xFFFFFFFFu;
    struct RecentText {
        std::string utf8;
        std::uint32_t index = kNoText;
    };
    std::vector<RecentText> recent_ = std::vector<RecentText>(4096);
};

} // namespace

// ---------------------------------------------------------------------------------------------

namespace {

char16_t LowerAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 'A' && u <= 'Z' ? char16_t(u | 0x20) : u;
}

// True when the code holds the lower-case ASCII word at i, in any case.
bool WordAt(QStringView code, qsizetype i, const char *word)
{
    for (; *word; ++word, ++i) {
        if (i >= code.size() || LowerAscii(code[i]) != char16_t(*word))
            return false;
    }
    return true;
}

bool IsDateToken(char16_t c)
{
    return c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's';
}

int BuiltinDateClass(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54)
        || id == 57 || id == 58)
        return 1;
    if (id == 22)
        return 2;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55
        || id == 56)
        return 3;
    return 0;
}

} // namespace

int DateFormatClass(int builtinId, QStringView code, const StopRequested &stop)
{
    if (builtinId < 164 || code.isEmpty())
        return BuiltinDateClass(builtinId);

    // Custom code: look at the first section with quoted text, escapes and colours removed. One
    // pass, every character looked at a bounded number of times.
    bool date = false;
    bool time = false;
    char16_t last = 0; // the last date or time letter seen
    qsizetype nextStopCheck = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (stop && i >= nextStopCheck) {
            if (stop())
                ThrowStopped();
            nextStopCheck = i + 4096;
        }
        const char16_t ch = LowerAscii(code[i]);
        switch (ch) {
        case ';':
            return date && time ? 2 : date ? 1 : time ? 3 : 0;
        case '"': {
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0)
                return date && time ? 2 : date ? 1 : time ? 3 : 0;
            i = end;
            break;
        }
        case '\\':
        case '_':
        case '*':
            ++i;
            break;
        case '[': {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                return date && time ? 2 : date ? 1 : time ? 3 : 0;
            // Elapsed time: [h], [mm], [ss].
            const QStringView inside = code.mid(i + 1, end - i - 1);
            const char16_t first = inside.isEmpty() ? 0 : LowerAscii(inside[0]);
            bool same = IsDateToken(first) && first != 'y' && first != 'd';
            for (qsizetype k = 1; same && k < inside.size(); ++k)
                same = LowerAscii(inside[k]) == first;
            if (same) {
                time = true;
                last = first;
            }
            i = end;
            break;
        }
        case 'a':
            if (WordAt(code, i, "am/pm")) {
                time = true;
                i += 4;
            } else if (WordAt(code, i, "a/p")) {
                time = true;
                i += 2;
            }
            break;
        case 'g':
            if (WordAt(code, i, "general"))
                i += 6;
            break;
        case 'y':
        case 'd':
            date = true;
            last = ch;
            break;
        case 'h':
        case 's':
            time = true;
            last = ch;
            break;
        case 'm': {
            // Minutes after hours or before seconds, else months. The look ahead stops at the
            // next letter, which the loop then reaches: each character is passed at most twice.
            qsizetype j = i;
            while (j < code.size() && LowerAscii(code[j]) == 'm')
                ++j;
            qsizetype k = j;
            while (k < code.size() && !code[k].isLetter())
                ++k;
            const bool minutes = last == 'h' || (k < code.size() && LowerAscii(code[k]) == 's');
            (minutes ? time : date) = true;
            last = 'm';
            i = j - 1;
            break;
        }
        default:
            break;
        }
    }
    return date && time ? 2 : date ? 1 : time ? 3 : 0;
}

void NumberFormats::Define(int id, QStringView code)
{
    if (id < 164)
        return; // built-in formats keep their own meaning
    classes_.insert(id, static_cast<std::uint8_t>(DateFormatClass(id, code, stop_)));
}

int NumberFormats::ClassOf(int id) const
{
    const auto it = classes_.constFind(id);
    return it != classes_.constEnd() ? *it : BuiltinDateClass(id);
}

QString SerialToDateText(double serial, int dateClass)
{
    if (!(serial >= 0) || serial >= 2958466.0 || dateClass < 1 || dateClass > 3)
        return QString();
    double whole = std::floor(serial);
    long long seconds = std::llround((serial - whole) * 86400.0);
    if (seconds >= 86400) {
        whole += 1;
        seconds -= 86400;
    }
    const auto days = static_cast<qint64>(whole);
    QString dateText;
    if (days == 60)
        dateText = QStringLiteral("1900-02-29");
    else if (days < 60)
        dateText = QDate(1899, 12, 31).addDays(days).toString(Qt::ISODate);
    else
        dateText = QDate(1899, 12, 30).addDays(days).toString(Qt::ISODate);
    const QString timeText =
        QTime(0, 0).addSecs(static_cast<int>(seconds)).toString(QStringLiteral("HH:mm:ss"));
    if (dateClass == 1)
        return dateText;
    if (dateClass == 3)
        return timeText;
    return dateText + QLatin1Char(' ') + timeText;
}

Workbook ReadXlsx(const QString &path, const ReadLimits &limits, const StopRequested &stop)
{
    Package package(path, limits, stop);

    QString workbookPart;
    {
        RelsHandler rootRels{QString()};
        if (package.Parse(QStringLiteral("_rels/.rels"), rootRels))
            workbookPart = rootRels.TargetOfType(QLatin1String("/officeDocument"));
    }
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");

    WorkbookHandler book(limits.maxSheets);
    if (!package.Parse(workbookPart, book))
        NotAWorkbook();
    RelsHandler rels(FolderOf(workbookPart));
    if (!package.Parse(RelsPathOf(workbookPart), rels))
        Damaged(QStringLiteral("工作簿关系"));

    Workbook workbook(FileFormat::Xlsx);
    StylesHandler styles(stop);
    const QString stylesPart = rels.TargetOfType(QLatin1String("/styles"));
    if (!stylesPart.isEmpty())
        package.Parse(stylesPart, styles);
    const std::vector<int> dateClasses = styles.DateClasses();

    // The cells first, then the shared strings that they use.
    SharedStringUse use;
    TextBudget budget(limits.maxTextBytes);
    std::int64_t cells = 0;
    for (const WorkbookHandler::SheetRef &ref : book.sheets) {
        auto it = rels.rels.constFind(ref.relId);
        if (it == rels.rels.constEnd())
            Damaged(QStringLiteral("工作表%1").arg(ref.name));
        if (!it->type.endsWith(QLatin1String("/worksheet")))
            continue; // chart, dialog and macro sheets are no worksheets
        Sheet &sheet = workbook.AddSheet(ref.name);
        SheetHandler handler(sheet, use, budget, dateClasses, book.date1904, cells, limits, stop);
        if (!package.Parse(it->target, handler))
            Damaged(QStringLiteral("工作表%1").arg(ref.name));
        handler.Finish();
    }

    SharedStringsHandler strings(workbook.Texts(), limits.maxCells, use, budget);
    const QString stringsPart = rels.TargetOfType(QLatin1String("/sharedStrings"));
    if (!stringsPart.isEmpty() && !package.Parse(stringsPart, strings))
        Damaged(QStringLiteral("共享字符串"));
    use.CountRanks();
    const std::size_t base = strings.Base();
    const std::size_t count = strings.Count();
    for (int i = 0; i < workbook.SheetCount(); ++i) {
        if (stop && stop())
            ThrowStopped();
        workbook.SheetAt(i).ResolveSharedTexts([&](std::uint32_t index) {
            if (index >= count)
                Damaged(QStringLiteral("共享字符串索引"));
            return static_cast<std::uint32_t>(base + use.Rank(index));
        });
    }
    return workbook;
}

} // namespace spreadsheet::detail
