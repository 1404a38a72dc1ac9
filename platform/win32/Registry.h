// Registry keys of the current user with string values, each key kept in a small JSON file.
#pragma once

#include <QString>

namespace win32 {

// One key below HKEY_CURRENT_USER (a path such as "software\\Info") with string values, kept in a
// small JSON file of the user's: <folder>/registry-<key path in lower case, "\" as "-">.json, where
// <folder> is the one the program set with SetRegistryFolder (else the user's configuration
// folder + "/" + the application's name).
// The file is UTF-8, mode 0600, and every write replaces it through a temporary file renamed over
// it. Value names compare without case. A store that is not a JSON object (or is over 1 MiB) reads
// as empty; the first write after that keeps the damaged file aside as "<file>.corrupt".
// The folder of the stores, for every key made after the call; empty goes back to the default.
void SetRegistryFolder(const QString &folder);

class RegistryKey {
public:
    explicit RegistryKey(const QString &keyPath);

    const QString &FileName() const;

    // Creates the key, empty, when it does not exist yet; throws vcl::Exception
    // "Failed to create key <last part of the key path>" when it cannot.
    void CreateKey();

    bool ValueExists(const QString &name) const;

    // A missing value gives "". A text is taken up to its first NUL character. A value that is
    // not a text throws vcl::Exception "Invalid data type for '<name>'".
    QString ReadString(const QString &name) const;

    // Creates the key when needed (see CreateKey) and stores the value; every other value stays
    // as it was. Throws vcl::Exception "Failed to set data for '<name>'" when it cannot be stored.
    void WriteString(const QString &name, const QString &value);

private:
    QString keyName_;
    QString folder_;
    QString path_;
};

} // namespace win32
