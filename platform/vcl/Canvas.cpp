// Colours, pens, brushes and outline drawing of the window layer.
#include "Canvas.h"

#include <QPainter>

namespace vcl {

QColor ToQColor(TColor color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor FromQColor(const QColor &color)
{
    return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    DrawRectangle(QRect(QPoint(x1, y1), QPoint(x2, y2)));
}

void TCanvas::PaintRectangle(QPainter &painter, const QRect &rect, const TPen &pen, const TBrush &brush)
{
    // rect holds the two corners as given: the outline runs up to one pixel short of the second.
    const QRect r(rect.topLeft(), QPoint(rect.right() - 1, rect.bottom() - 1));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (pen.Mode == pmXor)
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (brush.Style == bsSolid)
        painter.fillRect(r, ToQColor(brush.Color));
    QPen p(ToQColor(pen.Color));
    p.setWidth(std::max(1, pen.Width));
    p.setJoinStyle(Qt::MiterJoin);
    painter.setPen(p);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    painter.restore();
}

void TImageCanvas::DrawRectangle(const QRect &rect)
{
    if (!image_ || image_->isNull())
        return;
    QPainter painter(image_);
    PaintRectangle(painter, rect, Pen, Brush);
}

} // namespace vcl
