// Writers of .xlsx and .xls workbooks for the tests: packages, BIFF8 records, compound documents.
#pragma once

// Workbooks written by the tests themselves: large or hostile files that are not committed.

#include <QByteArray>
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One worksheet of an .xlsx package: its name and the content of its <sheetData> element.
struct XlsxSheet {
    std::string name;
    std::string sheetData;
};

// An .xlsx package of the sheets, with a shared-string table holding `sharedStrings` (the content
// of <sst>) when that is not empty. Parts are stored uncompressed when `store` is set (quick to
// write), deflated otherwise (small on disk). False when the file could not be written.
bool WriteXlsx(const QString &path, const std::vector<XlsxSheet> &sheets,
               const std::string &sharedStrings = std::string(), bool store = false);

// A zip package of the named parts (name -> bytes), stored uncompressed when `store` is set,
// deflated otherwise. False when the file could not be written.
bool WriteZipParts(const QString &path, const std::map<std::string, std::string> &parts, bool store = false);

// An inline-string cell: <c r="B3" t="inlineStr"><is><t>text</t></is></c>.
std::string InlineCell(const std::string &address, const std::string &text);

// BIFF8 records of a workbook stream.
QByteArray BiffRecord(int type, const QByteArray &data);
QByteArray BiffBof(int type);                    // 0x0005 globals, 0x0010 worksheet
QByteArray BiffBoundSheet(const QString &name);  // its position is set by XlsWorkbookStream
QByteArray BiffLabel(int row, int column, const QString &text);
QByteArray BiffNumber(int row, int column, double value);
QByteArray BiffEof();

// A BIFF8 workbook stream: globals (the given records, then one sheet entry per sheet) and the
// sheets' records, each sheet between its BOF and EOF.
QByteArray XlsWorkbookStream(const QByteArray &globals,
                             const std::vector<std::pair<QString, QByteArray>> &sheets);

// A compound document holding the stream as "Workbook" (512-byte sectors, up to about 7 MB).
bool WriteXls(const QString &path, const QByteArray &workbookStream);

} // namespace testsupport
