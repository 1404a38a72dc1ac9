#pragma once

#include "Workbook.h"

namespace spreadsheet::detail {

// Reads a .xls workbook (BIFF5/BIFF8 in a compound document) through FreeXL, after checking the
// file's structure and sizes so that FreeXL only ever sees files it can handle.
Workbook ReadXls(const QString &path, const ReadLimits &limits);

// Converts a date text "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" to a 1900-system serial
// day; false when the text is none of these.
bool DateTextToSerial(const QString &text, double *serial);

} // namespace spreadsheet::detail
