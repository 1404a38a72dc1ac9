// The workbook reader component of the sheet printer.
#include "Reader.h"

#include "base/Exception.h"

namespace spreadsheet {

WorkbookReader::WorkbookReader() : sheets_(&book_)
{
    SetPlaceholder();
}

void WorkbookReader::SetPlaceholder()
{
    book_ = Workbook(FileFormat::Xls);
    book_.AddSheet(QStringLiteral("Sheet1"));
}

void WorkbookReader::ReadWorkbook()
{
    // The last workbook's cells go first: two rosters are never held at once. A read that fails
    // leaves the placeholder.
    SetPlaceholder();
    try {
        book_ = ReadWorkbookFile(Filename,
                                 IsOpenXmlFileName(Filename) ? FormatHint::Xlsx : FormatHint::Xls);
    } catch (const WorkbookError &e) {
        if (e.Kind() == ReadErrorKind::Encrypted)
            throw vcl::Exception(QStringLiteral("File is encrypted. Password required."));
        throw vcl::Exception(e.Message());
    } catch (const std::bad_alloc &) {
        throw vcl::Exception(QStringLiteral("内存不足,无法读取该工作簿."));
    }
}

const Sheet &WorkbookReader::SheetList::operator[](int index) const
{
    if (index < 0 || index >= book_->SheetCount())
        throw vcl::Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return book_->SheetAt(index);
}

int WorkbookReader::LastUsedRow(const Sheet &sheet)
{
    return sheet.LastRow() < 0 ? 0 : sheet.LastRow();
}

QString WorkbookReader::StringCellText(const Sheet &sheet, int column, int row)
{
    return sheet.ConstantText(row, column);
}

} // namespace spreadsheet
