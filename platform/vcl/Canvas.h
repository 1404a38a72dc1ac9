// Colours in the $BBGGRR notation of the window layer, pens, brushes and a canvas that draws
// outlines with them.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

namespace vcl {

// A colour as $BBGGRR: red in the low byte.
using TColor = quint32;
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;

QColor ToQColor(TColor color);
TColor FromQColor(const QColor &color);

enum TPenMode { pmCopy, pmXor };
enum TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenMode Mode = pmCopy;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

class TCanvas {
public:
    virtual ~TCanvas() = default;
    TPen Pen;
    TBrush Brush;
    // Outlines the rectangle from (x1, y1) to (x2, y2), right and bottom edges outside, with the
    // pen, and fills it with the brush unless the brush is clear.
    void Rectangle(int x1, int y1, int x2, int y2);
    // The area the canvas draws on.
    virtual QRect ClipRect() const = 0;

    // Draws a rectangle as Rectangle does, on any painter.
    static void PaintRectangle(QPainter &painter, const QRect &rect, const TPen &pen, const TBrush &brush);

protected:
    virtual void DrawRectangle(const QRect &rect) = 0;
};

// A canvas over a picture of its own.
class TImageCanvas : public TCanvas {
public:
    explicit TImageCanvas(QImage *image) : image_(image) {}
    QRect ClipRect() const override { return image_ ? image_->rect() : QRect(); }

protected:
    void DrawRectangle(const QRect &rect) override;

private:
    QImage *image_;
};

} // namespace vcl
