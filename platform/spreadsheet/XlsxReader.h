#pragma once

// The .xlsx reader, and the date formats both readers share.

#include "Workbook.h"

namespace spreadsheet::detail {

// Reads an Office Open XML workbook (.xlsx, .xlsm) from its zip package, streaming each part.
Workbook ReadXlsx(const QString &path, const ReadLimits &limits, const StopRequested &stop);

// Kind of date a number format shows: 0 none, 1 date, 2 date and time, 3 time.
int DateFormatClass(int builtinId, const QString &formatCode);

// Text of a 1900-system serial day for a date class (1, 2 or 3): "YYYY-MM-DD",
// "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS"; "" when the serial is no valid date.
QString SerialToDateText(double serial, int dateClass);

} // namespace spreadsheet::detail
