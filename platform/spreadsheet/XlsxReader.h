// The .xlsx reader, and the date formats both readers share.
#pragma once

#include "Workbook.h"

#include <QHash>
#include <QStringView>

#include <cstdint>

namespace spreadsheet::detail {

// Reads an Office Open XML workbook (.xlsx, .xlsm) from its zip package, streaming each part.
Workbook ReadXlsx(const QString &path, const ReadLimits &limits, const StopRequested &stop);

// Kind of date a number format shows: 0 none, 1 date, 2 date and time, 3 time. Ids below 164 are
// the built-in formats, whatever the code. Time in proportion to the code's length; a long code
// asks `stop` now and then.
int DateFormatClass(int builtinId, QStringView formatCode, const StopRequested &stop = StopRequested());

// The date classes of one workbook's number formats: each format is classified once, when the
// file defines it, and cell formats look their class up by format id. Only the classes are kept.
class NumberFormats {
public:
    explicit NumberFormats(const StopRequested &stop) : stop_(stop) {}
    // A later definition of an id replaces the earlier one.
    void Define(int id, QStringView code);
    int ClassOf(int id) const;

private:
    const StopRequested &stop_;
    QHash<int, std::uint8_t> classes_;
};

// Text of a 1900-system serial day for a date class (1, 2 or 3): "YYYY-MM-DD",
// "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS"; "" when the serial is no valid date.
QString SerialToDateText(double serial, int dateClass);

} // namespace spreadsheet::detail
