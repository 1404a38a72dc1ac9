// Drawing a page with QPainter: installed faces, label layout, shapes, images; PDF files.
#pragma once

#include "report/Page.h"

#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;

namespace report {

// The installed face that stands in for a design family: a Song face for "宋体", a Kai face
// for "楷体_GB2312", ...
QString InstalledFamily(const QString &designFamily);
QFont MakeFont(const Font &font);

// How a label's text is set: the share of the font's size it is drawn at, its lines, and the
// top left corner of each line's em box (design pixels, relative to the band).
struct LabelLayout {
    double scale = 1.0;
    QStringList lines; // the text's characters in order, split between the lines
    std::vector<QPointF> tops;
    std::vector<double> widths; // of each line as drawn
    bool cut = false;           // not even two lines at kMinFitScale held it: the last ends in "…"
};

// A clipped label: one line at the font's size. A fitted one wider than its bounds: one line
// at the largest size down to kMinFitScale of the font's that fits the room's width, keeping
// the line's middle; then two lines at the largest size down to kMinFitScale that hold the text
// within the room, in its middle; only a text that even those cannot hold is cut, visibly.
LabelLayout LayOutLabel(const Label &label);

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
