// INI settings files in GB18030: names without case, trimmed values, whole-file writes.
#pragma once

#include <QString>

#include <memory>

namespace vcl {

// A settings file in the Windows profile (INI) form: "[section]" lines, each followed by
// "key=value" lines. The text is GB18030 without a byte-order mark; lines end in CRLF when written,
// CRLF or LF are read.
//
// Reading: section and key names compare without case, the first match wins; a value ends at a
// NUL; keys and values are trimmed of blanks and one pair of surrounding quotes is stripped from a
// value. A missing file, section or key gives the default. Every call looks at the file again; a
// version this object has read already (same inode, size and times) is not read twice.
// Only a regular file (or a link to one) of at most kMaxFileSize bytes is read, without blocking.
// Anything else at the path is damaged: it reads as a missing file. A regular file over the limit
// is never written (a write throws "无法写入设置文件<path>:文件超过1MB的上限."), nor is a write made that
// would take the file past the limit; for everything else that is damaged, the first write
// replaces the name itself with a new file (a link's target is not written).
//
// Writing: each call rewrites the file at once, through a temporary file in the same folder that
// is renamed over the target, so a failed write leaves the old file as it was. An existing key is
// replaced in place, a missing key goes to the end of its section, a missing section to the end
// of the file; every other line keeps its bytes. A failed write throws vcl::Exception
// "Unable to write to <path>"; so does a name or value that the form cannot hold (a line break,
// a NUL, "=" in a key, "]" in a section name, an empty name).
class TIniFile {
public:
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    explicit TIniFile(const QString &path);

    const QString &FileName() const;

    // A key that is present with an empty value gives "".
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal with an optional sign, or hexadecimal after "0x"/"0X"; an empty value, any other
    // text or a number outside the int range gives the default.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // Read as an integer with the default 1 or 0; any value but 0 is true.
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    // Written as "1" or "0".
    void WriteBool(const QString &section, const QString &key, bool value);

    // Several keys in one rewrite: the file is read when the batch is made, every key given is
    // applied to that text, and Commit() writes the result once. A key that the form cannot hold
    // commits the keys given before it and throws, as single writes would have left the file.
    class Batch {
    public:
        explicit Batch(TIniFile &file);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

        void WriteString(const QString &section, const QString &key, const QString &value);
        void WriteInteger(const QString &section, const QString &key, int value);
        void WriteBool(const QString &section, const QString &key, bool value);
        // Writes the file when a key was given; throws as a single write does.
        void Commit();

    private:
        struct Pending;
        TIniFile &file_;
        std::unique_ptr<Pending> pending_;
    };

    // True when something is at the path that is no settings file this class reads (see above).
    bool Damaged() const;
    // True when the path holds a regular file over kMaxFileSize bytes.
    bool TooLarge() const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

private:
    enum class State;
    struct Image;
    std::shared_ptr<const Image> Read() const;
    void Store(const Image &image, const QByteArray &data);

    QString path_;
    // The file as this object last read it, used again while the file is the same version.
    mutable std::shared_ptr<const Image> last_;
};

} // namespace vcl
