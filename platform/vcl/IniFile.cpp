// The INI settings file: lines parsed and kept byte for byte, each write a whole new file.
#include "IniFile.h"

#include "base/Exception.h"
#include "base/FileReplace.h"
#include "base/Gb18030.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;   // section or key name
    QString folded; // the name case-folded, for comparisons without case
    QString value;  // key value, trimmed and unquoted
};

// One line of the file as stored: its bytes without the line end, and the line end itself
// ("\r\n", "\n", or nothing for a last line that has none); what it holds, for lines read.
struct Line {
    QByteArray text;
    QByteArray end;
    Parsed parsed;
};

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\v' || u == '\f';
}

QStringView TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QByteArray TrimBlanks(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// What a line holds, from its decoded text. Line ends, "=", blanks and quotes never occur inside a
// multi-byte GB18030 character, but "[" and "]" can, so names are looked for in the decoded text.
Parsed Parse(QStringView decoded)
{
    Parsed p;
    const QStringView text = TrimBlanks(decoded);
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        p.kind = Kind::Section;
        p.name = TrimBlanks(close < 0 ? text.mid(1) : text.mid(1, close - 1)).toString();
        p.folded = p.name.toCaseFolded();
        return p;
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return p;
    p.kind = Kind::Key;
    p.name = TrimBlanks(text.left(eq)).toString();
    p.folded = p.name.toCaseFolded();
    QStringView value = text.mid(eq + 1);
    // A value ends at a NUL, as a C string does.
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value = value.left(nul);
    value = TrimBlanks(value);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    p.value = value.toString();
    return p;
}

void SplitLines(const QByteArray &data, QList<Line> &lines)
{
    // The whole text is decoded at once. A line end is no byte of a multi-byte character (a cut
    // one decodes to a substitute of its own), so the decoded lines match the stored ones.
    const QString decoded = win32::DecodeGb18030(data);
    const bool aligned = decoded.count(u'\n') == data.count('\n');
    qsizetype decodedStart = 0;
    qsizetype start = 0;
    lines.reserve(data.count('\n') + 1);
    while (start < data.size()) {
        qsizetype nl = data.indexOf('\n', start);
        Line line;
        if (nl < 0) {
            line.text = data.mid(start);
            start = data.size();
        } else {
            qsizetype end = nl;
            if (end > start && data[end - 1] == '\r')
                --end;
            line.text = data.mid(start, end - start);
            static const QByteArray crlf("\r\n"), lf("\n");
            line.end = end < nl ? crlf : lf; // shared, not one copy a line
            start = nl + 1;
        }
        if (aligned) {
            qsizetype decodedEnd = decoded.indexOf(u'\n', decodedStart);
            if (decodedEnd < 0)
                decodedEnd = decoded.size();
            line.parsed = Parse(QStringView(decoded).mid(decodedStart, decodedEnd - decodedStart));
            decodedStart = decodedEnd + 1;
        } else {
            line.parsed = Parse(win32::DecodeGb18030(line.text));
        }
        lines.append(std::move(line));
    }
}

// Where a section and a key sit in the file: the first section of that name, the first key of
// that name in it, and the last line of the section that is not blank.
struct Place {
    qsizetype section = -1;
    qsizetype key = -1;
    qsizetype lastFilled = -1;
    QString value;
};

Place Find(const QList<Line> &lines, QStringView section, const QString *key, bool toEnd)
{
    const QString sectionName = TrimBlanks(section).toString().toCaseFolded();
    const QString keyName = key ? TrimBlanks(*key).toString().toCaseFolded() : QString();
    Place place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed &p = lines[i].parsed;
        if (p.kind == Kind::Section) {
            if (place.section >= 0)
                break;
            if (p.folded == sectionName) {
                place.section = place.lastFilled = i;
                if (!key && !toEnd)
                    break;
            }
            continue;
        }
        if (place.section < 0)
            continue;
        if (!TrimBlanks(lines[i].text).isEmpty())
            place.lastFilled = i;
        if (key && p.kind == Kind::Key && place.key < 0 && p.folded == keyName) {
            place.key = i;
            place.value = p.value;
            if (!toEnd)
                break;
        }
    }
    return place;
}

bool HasLineBreakOrNul(const QString &s)
{
    for (QChar c : s)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return true;
    return false;
}

// Decimal with an optional sign, or hexadecimal after "0x"; false for anything else or overflow.
bool ParseInteger(const QString &text, int &out)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * base + digit;
        if (value > limit)
            return false;
    }
    out = static_cast<int>(negative ? -value : value);
    return true;
}

} // namespace

// Missing: nothing at the path. Damaged: something that is no settings file (not a regular file,
// a link to nothing); it reads as missing and the next write replaces it. TooLarge: a regular
// file over kMaxFileSize; it reads as missing and is never written. Failed: a regular file that
// cannot be read.
enum class TIniFile::State { Ok, Missing, Damaged, TooLarge, Failed };

// The file as read at one moment, and what identifies that version of it.
struct TIniFile::Image {
    State state = State::Missing;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    QList<Line> lines;

    bool SameVersion(const struct stat &st) const
    {
        return st.st_dev == device && st.st_ino == inode && st.st_size == size
               && st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec
               && st.st_ctim.tv_sec == changed.tv_sec && st.st_ctim.tv_nsec == changed.tv_nsec;
    }
};

std::shared_ptr<const TIniFile::Image> TIniFile::Read() const
{
    auto image = std::make_shared<Image>();
    const QByteArray name = QFile::encodeName(path_);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        image->state = errno == ENOENT || errno == ENOTDIR ? State::Missing : State::Failed;
        return image;
    }
    // Only a regular file is opened (a device may act on an open); the check is repeated on
    // what was opened, without blocking, in case the name changed in between.
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        image->state = State::Damaged;
        return image;
    }
    if (st.st_size > kMaxFileSize) {
        image->state = State::TooLarge;
        return image;
    }
    if (last_ && last_->SameVersion(st))
        return last_;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        image->state = State::Failed;
        return image;
    }
    QByteArray data;
    if (::fstat(fd, &st) != 0) {
        image->state = State::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        image->state = State::Damaged;
    } else if (st.st_size > kMaxFileSize) {
        image->state = State::TooLarge;
    } else {
        image->state = State::Ok;
        // One byte more than allowed tells a file that grew past the limit.
        data.resize(qsizetype(st.st_size) + 1);
        qsizetype got = 0;
        for (;;) {
            if (got == data.size()) {
                if (data.size() > kMaxFileSize) {
                    image->state = State::TooLarge;
                    break;
                }
                data.resize(std::min<qsizetype>(data.size() * 2 + 1, kMaxFileSize + 1));
            }
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                image->state = State::Failed;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        data.truncate(got);
    }
    ::close(fd);
    if (image->state != State::Ok)
        return image;
    image->device = st.st_dev;
    image->inode = st.st_ino;
    image->size = st.st_size;
    image->modified = st.st_mtim;
    image->changed = st.st_ctim;
    SplitLines(data, image->lines);
    last_ = image;
    return image;
}

TIniFile::TIniFile(const QString &path) : path_(path) {}

const QString &TIniFile::FileName() const
{
    return path_;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const auto image = Read();
    if (image->state != State::Ok)
        return def;
    const Place place = Find(image->lines, section, &key, false);
    return place.key >= 0 ? place.value : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    int value;
    return ParseInteger(ReadString(section, key, QString()), value) ? value : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

namespace {

Exception WriteFailure(const QString &path)
{
    return Exception(QStringLiteral("Unable to write to ") + path);
}

Exception TooLargeFailure(const QString &path)
{
    return Exception(QStringLiteral("无法写入设置文件") + path + QStringLiteral(":文件超过1MB的上限."));
}

// Puts one key into the lines, or throws when the form cannot hold it.
void ApplyKey(QList<Line> &lines, const QString &path, const QString &section, const QString &key,
              const QString &value)
{
    const QString sectionName = TrimBlanks(section).toString();
    const QString keyName = TrimBlanks(key).toString();
    if (sectionName.isEmpty() || HasLineBreakOrNul(sectionName) || sectionName.contains(u']')
        || keyName.isEmpty() || HasLineBreakOrNul(keyName) || keyName.contains(u'=')
        || keyName.startsWith(u'[') || HasLineBreakOrNul(value))
        throw WriteFailure(path);

    static const QByteArray crlf("\r\n");
    const QByteArray encodedValue = win32::EncodeGb18030(value);
    const Place place = Find(lines, sectionName, &keyName, true);
    if (place.key >= 0) {
        // Keep the key as the file spells it.
        Line &line = lines[place.key];
        line.text = TrimBlanks(line.text.left(line.text.indexOf('='))) + '=' + encodedValue;
        line.end = crlf;
        line.parsed.value = value;
        return;
    }
    Line keyLine{win32::EncodeGb18030(keyName) + '=' + encodedValue, crlf, {}};
    keyLine.parsed.kind = Kind::Key;
    keyLine.parsed.name = keyName;
    keyLine.parsed.folded = keyName.toCaseFolded();
    keyLine.parsed.value = value;
    qsizetype at;
    if (place.section >= 0) {
        at = place.lastFilled + 1;
        lines.insert(at, keyLine);
    } else {
        Line sectionLine{'[' + win32::EncodeGb18030(sectionName) + ']', crlf, {}};
        sectionLine.parsed.kind = Kind::Section;
        sectionLine.parsed.name = sectionName;
        sectionLine.parsed.folded = sectionName.toCaseFolded();
        lines.append(sectionLine);
        lines.append(keyLine);
        at = lines.size() - 2;
    }
    if (at > 0 && lines[at - 1].end.isEmpty())
        lines[at - 1].end = crlf;
}

QByteArray Join(const QList<Line> &lines)
{
    QByteArray data;
    for (const Line &line : lines)
        data += line.text + line.end;
    return data;
}

} // namespace

void TIniFile::Store(const Image &image, const QByteArray &data)
{
    last_.reset();
    if (image.state == State::TooLarge || data.size() > kMaxFileSize)
        throw TooLargeFailure(path_);
    if (image.state == State::Damaged) {
        // The name itself gets the new file: a pipe or a link to a device is never written to.
        QString reason;
        if (!win32::ReplaceFileAtName(path_, data, reason))
            throw WriteFailure(path_);
        return;
    }
    // Unbuffered, so that a short write (a full disk) shows in write()'s result: a buffered
    // QSaveFile can commit a file cut short.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(data) != data.size()
        || !file.commit())
        throw WriteFailure(path_);
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Batch batch(*this);
    batch.WriteString(section, key, value);
    batch.Commit();
}

// The file as read when the batch was made, and its lines with the keys given so far.
struct TIniFile::Batch::Pending {
    std::shared_ptr<const Image> image;
    QList<Line> lines;
    bool changed = false;
};

TIniFile::Batch::Batch(TIniFile &file) : file_(file), pending_(std::make_unique<Pending>())
{
    pending_->image = file_.Read();
    pending_->lines = pending_->image->lines;
}

TIniFile::Batch::~Batch() = default;

void TIniFile::Batch::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (pending_->image->state == State::Failed)
        throw WriteFailure(file_.path_);
    try {
        ApplyKey(pending_->lines, file_.path_, section, key, value);
    } catch (const Exception &) {
        Commit();
        throw;
    }
    pending_->changed = true;
}

void TIniFile::Batch::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::Batch::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::Batch::Commit()
{
    if (!pending_->changed)
        return;
    pending_->changed = false;
    file_.Store(*pending_->image, Join(pending_->lines));
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::Damaged() const
{
    const State state = Read()->state;
    return state == State::Damaged || state == State::TooLarge;
}

bool TIniFile::TooLarge() const
{
    return Read()->state == State::TooLarge;
}

bool TIniFile::SectionExists(const QString &section) const
{
    const auto image = Read();
    return image->state == State::Ok && Find(image->lines, section, nullptr, false).section >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const auto image = Read();
    return image->state == State::Ok && Find(image->lines, section, &key, false).key >= 0;
}

} // namespace vcl
