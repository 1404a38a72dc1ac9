// The workbook reader component of the sheet printer: a workbook file, its sheets, their cells.
#pragma once

#include "Workbook.h"

#include <QString>

namespace spreadsheet {

// The workbook reader component of the sheet printer: set Filename, ReadWorkbook, then take a
// sheet from Sheets and read its cells. Errors are vcl::Exception with the reader's text.
class WorkbookReader {
public:
    WorkbookReader();
    WorkbookReader(const WorkbookReader &) = delete;
    WorkbookReader &operator=(const WorkbookReader &) = delete;

    // The file to read.
    QString Filename;

    // Reads the whole file named by Filename and replaces the worksheets with the workbook's.
    // ".xlsx", ".xlsm" and ".zip" (any case) are read as Office Open XML, anything else as .xls.
    // Texts: "File is encrypted. Password required.", "The file is not an Excel workbook", or the
    // reader's own text for other failures. After a failure the list holds the placeholder again.
    void ReadWorkbook();

    class SheetList {
    public:
        int Count() const { return book_->SheetCount(); }
        // Zero-based; throws "List index out of bounds (%d)" for an index outside the list.
        const Sheet &operator[](int index) const;

    private:
        friend class WorkbookReader;
        explicit SheetList(const Workbook *book) : book_(book) {}
        const Workbook *book_;
    };
    // The worksheets; until a workbook is read, one empty placeholder named "Sheet1".
    const SheetList &Sheets() const { return sheets_; }

    // Zero-based index of the sheet's last used row as the file records it; 0 for an empty sheet.
    static int LastUsedRow(const Sheet &sheet);
    // The cell's text when it holds a text constant; "" for everything else (empty, numbers,
    // dates, booleans, errors, every formula, missing cells, negative indexes). Never throws.
    static QString StringCellText(const Sheet &sheet, int column, int row);

private:
    void SetPlaceholder();

    Workbook book_;
    SheetList sheets_;
};

} // namespace spreadsheet
