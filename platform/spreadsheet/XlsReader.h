// The .xls reader: BIFF5 and BIFF8 workbooks in a compound document.
#pragma once

#include "Workbook.h"

namespace spreadsheet::detail {

// Reads a .xls workbook in one pass over its workbook stream, which is read from the file in
// pieces: every record is checked as it is decoded. Formula cells give the result the file
// stores with them.
Workbook ReadXls(const QString &path, const ReadLimits &limits, const StopRequested &stop);

} // namespace spreadsheet::detail
