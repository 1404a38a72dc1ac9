// The record sheet "学籍信息登记表" (TQR).
#pragma once

#include "report/ReportForm.h"

#include <QDate>
#include <QImage>
#include <QLocale>
#include <QStringList>

#include <array>
#include <cstddef>

// The record sheet "学籍信息登记表": one A4 page per student with the student's 71 values, the
// photo, the print date and the fixed ruled form around them. Only QSj, q1 … q71 and QRImage1
// change; everything else is fixed when the template is built.
class TQR : public report::ReportForm {
public:
    static constexpr int kValueCount = 71;

    TQR();

    report::Label &QSj();
    report::Label &q(int number); // data label number 1 … 71
    report::Image &QRImage1();

    // The grid column whose value data label q(number) shows: number - 1, except that the
    // distance (column 47) stands under item 49's heading and the transport (column 48) under
    // item 48's.
    static int ValueColumn(int number);

private:
    std::size_t qsj_ = 0;
    std::size_t image_ = 0;
    std::array<std::size_t, kValueCount> q_{};
};

// The one template of the program, created hidden at start by the program block.
extern TQR *QR;

// The date in the locale's short date format; the C locale gives "yyyy/M/d".
QString ShortDateText(const QDate &date, const QLocale &locale = QLocale::system());

// Fills the sheet for one student: QSj := "打印时间：" + the short date, q(i) :=
// values[ValueColumn(i)] unchanged (missing values are empty), and the photo (a null image
// leaves the box empty).
void FillRecordSheet(TQR &sheet, const QStringList &values, const QImage &photo, const QDate &date,
                     const QLocale &locale = QLocale::system());

// The page of one student's sheet, built from a fresh template.
report::Page BuildRecordSheet(const QStringList &values, const QImage &photo, const QDate &date,
                              const QLocale &locale = QLocale::system());
