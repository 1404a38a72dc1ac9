#pragma once

#include "report/Page.h"

#include <QFont>
#include <QString>

#include <memory>

class QPainter;

namespace report {

// The installed face that stands in for a design family ("宋体", "楷体_GB2312", ...).
QString InstalledFamily(const QString &designFamily);
QFont MakeFont(const Font &font);

// Paints the page with the painter's origin at the paper's top left corner; scale is device
// pixels per design pixel. Shapes first, then images, then labels.
void Paint(const Page &page, QPainter &painter, double scale);

// The whole paper as a white image at the given resolution.
QImage RenderToImage(const Page &page, double dpi = kDesignDpi);

// Writes the page as a one-page PDF file; the file is replaced only when complete.
// Throws vcl::Exception when the file cannot be written.
void SavePdf(const Page &page, const QString &path);

// A PDF file written page by page: each page is painted and let go, so a long run keeps no
// pages in memory. The file appears only when Finish() succeeds; a document destroyed before
// that leaves nothing behind.
class PdfDocument {
public:
    PdfDocument(const QString &path, const QString &title);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    void AddPage(const Page &page);
    void Finish();
    int PageCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace report
