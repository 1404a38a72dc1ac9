#include "IniFile.h"

#include "Exception.h"
#include "win32/Gb18030.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <climits>

namespace vcl {

namespace {

// One line of the file as stored: its bytes without the line end, and the line end itself
// ("\r\n", "\n", or nothing for a last line that has none).
struct Line {
    QByteArray text;
    QByteArray end;
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;  // section or key name
    QString value; // key value, trimmed and unquoted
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

Parsed Parse(const QByteArray &bytes)
{
    Parsed p;
    // Line ends, "=", blanks and quotes never occur inside a multi-byte GB18030 character, but
    // "[" and "]" can, so names are looked for in the decoded text.
    const QString decoded = win32::DecodeGb18030(bytes);
    const QStringView text = TrimBlanks(decoded);
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        p.kind = Kind::Section;
        p.name = TrimBlanks(close < 0 ? text.mid(1) : text.mid(1, close - 1)).toString();
        return p;
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return p;
    p.kind = Kind::Key;
    p.name = TrimBlanks(text.left(eq)).toString();
    QStringView value = TrimBlanks(text.mid(eq + 1));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    p.value = value.toString();
    return p;
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

enum class Load { Ok, Missing, Failed };

Load ReadLines(const QString &path, QList<Line> &lines)
{
    lines.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return Load::Missing;
    if (info.isDir())
        return Load::Failed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Load::Failed;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Load::Failed;
    qsizetype start = 0;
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
            line.end = data.mid(end, nl + 1 - end);
            start = nl + 1;
        }
        lines.append(std::move(line));
    }
    return Load::Ok;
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
    section = TrimBlanks(section);
    const QString keyName = key ? TrimBlanks(*key).toString() : QString();
    Place place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = Parse(lines[i].text);
        if (p.kind == Kind::Section) {
            if (place.section >= 0)
                break;
            if (SameName(p.name, section)) {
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
        if (key && p.kind == Kind::Key && place.key < 0 && SameName(p.name, keyName)) {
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

TIniFile::TIniFile(const QString &path) : path_(path) {}

const QString &TIniFile::FileName() const
{
    return path_;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    QList<Line> lines;
    if (ReadLines(path_, lines) != Load::Ok)
        return def;
    const Place place = Find(lines, section, &key, false);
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

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const Exception failed(QStringLiteral("Unable to write to ") + path_);
    const QString sectionName = TrimBlanks(section).toString();
    const QString keyName = TrimBlanks(key).toString();
    if (sectionName.isEmpty() || HasLineBreakOrNul(sectionName) || sectionName.contains(u']')
        || keyName.isEmpty() || HasLineBreakOrNul(keyName) || keyName.contains(u'=')
        || keyName.startsWith(u'[') || HasLineBreakOrNul(value))
        throw failed;

    QList<Line> lines;
    if (ReadLines(path_, lines) == Load::Failed)
        throw failed;

    static const QByteArray crlf("\r\n");
    const QByteArray encodedValue = win32::EncodeGb18030(value);
    const Place place = Find(lines, sectionName, &keyName, true);
    if (place.key >= 0) {
        // Keep the key as the file spells it.
        Line &line = lines[place.key];
        line.text = TrimBlanks(line.text.left(line.text.indexOf('='))) + '=' + encodedValue;
        line.end = crlf;
    } else {
        const Line keyLine{win32::EncodeGb18030(keyName) + '=' + encodedValue, crlf};
        qsizetype at;
        if (place.section >= 0) {
            at = place.lastFilled + 1;
            lines.insert(at, keyLine);
        } else {
            lines.append(Line{'[' + win32::EncodeGb18030(sectionName) + ']', crlf});
            lines.append(keyLine);
            at = lines.size() - 2;
        }
        if (at > 0 && lines[at - 1].end.isEmpty())
            lines[at - 1].end = crlf;
    }

    QByteArray data;
    for (const Line &line : lines)
        data += line.text + line.end;

    // Unbuffered, so that a short write (a full disk) shows in write()'s result: a buffered
    // QSaveFile can commit a file cut short.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(data) != data.size()
        || !file.commit())
        throw failed;
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &section) const
{
    QList<Line> lines;
    if (ReadLines(path_, lines) != Load::Ok)
        return false;
    return Find(lines, section, nullptr, false).section >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    QList<Line> lines;
    if (ReadLines(path_, lines) != Load::Ok)
        return false;
    return Find(lines, section, &key, false).key >= 0;
}

} // namespace vcl
