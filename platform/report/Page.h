// A page description for the report engine: band positions and named items.
#pragma once

#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <vector>

// A page description for the report engine: bands stacked from the top margin, each holding
// shapes, labels and images. Positions and sizes are pixels at 96 per inch, relative to the
// top left corner of their band.
namespace report {

constexpr double kDesignDpi = 96.0;

enum class Align { Left, Center, Right };

struct Font {
    QString family;     // design family name; the renderer maps it to an installed face
    int pixelSize = 13; // em height
    bool bold = false;

    bool operator==(const Font &o) const
    {
        return family == o.family && pixelSize == o.pixelSize && bold == o.bold;
    }
};

// What becomes of a text wider than its label's bounds.
enum class Overflow {
    Clip, // cut at the bounds
    Fit,  // kept whole: smaller, then on two lines within the room (see report::LayOutLabel)
};

// Smallest size, as a share of the font's size, to which a fitted text is reduced.
constexpr double kMinFitScale = 0.6;

// One line of text. Its em box starts at the top left corner of bounds (moved to the right
// for other alignments); a text wider than bounds is clipped or fitted. Line breaks and other
// control characters print as blanks.
struct Label {
    QString name;
    QString text;
    Font font;
    QRect bounds;
    Align align = Align::Left;
    bool opaque = true; // the text's own box is painted white first
    Overflow overflow = Overflow::Clip;
    QRect room;         // Fit: the box a smaller or two-line text may fill (bounds when empty)

    bool operator==(const Label &o) const
    {
        return name == o.name && text == o.text && font == o.font && bounds == o.bounds
            && align == o.align && opaque == o.opaque && overflow == o.overflow && room == o.room;
    }
};

// A rectangle with a white interior and a black outline of penWidth pixels drawn inside
// bounds, or a line through the middle of bounds (horizontal or vertical).
struct Shape {
    enum Kind { Rectangle, HorizontalLine, VerticalLine };
    Kind kind = Rectangle;
    QRect bounds;
    int penWidth = 1;

    bool operator==(const Shape &o) const
    {
        return kind == o.kind && bounds == o.bounds && penWidth == o.penWidth;
    }
};

// A picture stretched to fill its bounds, its proportions not kept. A null picture leaves the
// box empty.
struct Image {
    QString name;
    QRect bounds;
    QImage picture;
};

struct Band {
    QString name;
    int width = 0;
    int height = 0;
    std::vector<Shape> shapes;
    std::vector<Label> labels;
    std::vector<Image> images;
};

struct Page {
    QString title;                    // also the print job's name
    QSizeF paperMm{210.0, 297.0};     // A4 portrait
    QMarginsF marginsMm;              // left, top, right, bottom
    std::vector<Band> bands;          // the first starts at the top margin, each next one below

    // Top left corner of a band, in pixels from the paper's corner.
    QPointF BandOrigin(std::size_t band) const;
    QSizeF PaperPixels() const;

    Label *FindLabel(const QString &name);
    const Label *FindLabel(const QString &name) const;
    Image *FindImage(const QString &name);
    const Image *FindImage(const QString &name) const;
};

inline double MmToPixels(double mm) { return mm * kDesignDpi / 25.4; }

// Resolution pictures are prepared for: a photo decoded for print needs no more pixels than
// its box holds at this resolution.
constexpr double kPictureDpi = 300.0;

// The pixel size a picture needs to fill the image's box at kPictureDpi.
QSize PictureSize(const Image &image);

} // namespace report
