// Drawing a page with QPainter: installed faces, label layout, shapes, images; PDF files.
#include "report/Render.h"

#include "base/Exception.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>

namespace report {

namespace {

// Share of the em height above the baseline: the top of a CJK em box.
constexpr double kEmAscent = 0.88;
// Distance between the tops of two lines of a fitted label, in em heights.
constexpr double kLinePitch = 1.1;
// The PDF resolution; pages are painted at 1200 / 96 = 12.5 device pixels per design pixel.
constexpr int kPdfDpi = 1200;

QString SingleLine(const QString &text)
{
    QString line = text;
    // Each character is replaced one for one, so the line keeps the text's length; LayOutLabel
    // relies on this when it cuts the text after the first line's character count.
    for (QChar &c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return line;
}

void PaintShape(QPainter &p, const Shape &s, QPointF origin)
{
    const QRectF r = QRectF(s.bounds).translated(origin);
    const double pw = s.penWidth;
    QPen pen(Qt::black, pw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    switch (s.kind) {
    case Shape::Rectangle:
        // The white interior lies inside the outline and is filled only when something is left: a
        // 10×10 box with pen 2 fills 6×6 at offset (2, 2).
        if (r.width() > 2 * pw && r.height() > 2 * pw)
            p.fillRect(r.adjusted(pw, pw, -pw, -pw), Qt::white);
        if (pw > 0 && r.width() >= pw && r.height() >= pw) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // The outline's path is inset by half the pen, since the stroke is centred on it; so
            // the whole pen stays within bounds.
            p.drawRect(r.adjusted(pw / 2, pw / 2, -pw / 2, -pw / 2));
        }
        break;
    case Shape::HorizontalLine: {
        // The line lies half the height and half the pen below the top: height 10 and pen 2 give
        // top + 6.
        const double y = r.top() + s.bounds.height() / 2 + pw / 2;
        p.setPen(pen);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        break;
    }
    case Shape::VerticalLine: {
        const double x = r.left() + s.bounds.width() / 2 + pw / 2;
        p.setPen(pen);
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        break;
    }
    }
}

void PaintImage(QPainter &p, const Image &image, QPointF origin)
{
    // A null picture or empty box draws nothing; otherwise the picture is stretched to the box.
    if (image.picture.isNull() || image.bounds.isEmpty())
        return;
    p.drawImage(QRectF(image.bounds).translated(origin), image.picture);
}

void PaintLabel(QPainter &p, const Label &label, QPointF origin)
{
    const LabelLayout layout = LayOutLabel(label);
    if (layout.lines.isEmpty())
        return;
    const QFont font = MakeFont(label.font);
    // A size of zero or less counts as 1, as in MakeFont, so the baseline matches the font used.
    const double em = label.font.pixelSize > 0 ? label.font.pixelSize : 1;
    const double lineHeight = QFontMetricsF(font).height() * layout.scale;
    QRectF clip(label.bounds);
    // A fitted label may draw into its room, so the clip takes in both rectangles.
    if (label.overflow == Overflow::Fit && !label.room.isEmpty())
        clip |= QRectF(label.room);

    p.save();
    // Intersected with any clip the caller set; restore removes it again.
    p.setClipRect(clip.translated(origin), Qt::IntersectClip);
    if (label.opaque)
        for (qsizetype i = 0; i < layout.lines.size(); ++i)
            p.fillRect(QRectF(layout.tops[i] + origin, QSizeF(layout.widths[i], lineHeight)), Qt::white);
    p.setFont(font);
    p.setPen(Qt::black);
    for (qsizetype i = 0; i < layout.lines.size(); ++i) {
        p.save();
        p.translate(layout.tops[i] + origin);
        p.scale(layout.scale, layout.scale);
        // The baseline is kEmAscent em below the line's top before scaling: 11.44 pixels for a
        // 13-pixel font.
        p.drawText(QPointF(0, kEmAscent * em), layout.lines[i]);
        p.restore();
    }
    p.restore();
}

// The text broken into lines of at most `width`, between words or, where a word is wider,
// anywhere; at most `most` + 1 lines are made.
QStringList Wrap(const QString &text, const QFont &font, double width, int most)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
        // Layout stops once one line more than `most` exists, so callers tell an overflow by
        // counting: with most 2, a third line means the text does not fit.
        if (lines.size() > most)
            break;
    }
    layout.endLayout();
    return lines;
}

QPageLayout LayoutFor(const Page &page)
{
    const QSizeF paper = page.paperMm;
    QPageSize size(paper, QPageSize::Millimeter);
    if (qAbs(paper.width() - 210.0) < 0.01 && qAbs(paper.height() - 297.0) < 0.01)
        size = QPageSize(QPageSize::A4);
    // Zero margins put the page's corner at the paper's corner; the A4 test is the one
    // SetUpPrinter uses.
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

QString InstalledFamily(const QString &designFamily)
{
    // Song (Ming) faces for the serif design faces, a Kai face for the regular-script ones.
    if (designFamily == QStringLiteral("宋体") || designFamily == QStringLiteral("新宋体"))
        return QStringLiteral("Noto Serif CJK SC");
    if (designFamily.startsWith(QStringLiteral("楷体")))
        return QStringLiteral("AR PL UKai CN");
    if (designFamily.startsWith(QStringLiteral("黑体")))
        return QStringLiteral("Noto Sans CJK SC");
    return designFamily;
}

QFont MakeFont(const Font &font)
{
    QFont f(InstalledFamily(font.family));
    f.setPixelSize(font.pixelSize > 0 ? font.pixelSize : 1);
    f.setBold(font.bold);
    // No hinting leaves glyph advances unsnapped, so widths measured at the font's size scale in
    // proportion with the painter.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

LabelLayout LayOutLabel(const Label &label)
{
    LabelLayout out;
    const QString text = SingleLine(label.text);
    // No text or no box gives no lines, and PaintLabel draws nothing.
    if (text.isEmpty() || label.bounds.isEmpty())
        return out;
    const QFont font = MakeFont(label.font);
    const QFontMetricsF metrics(font);
    const double em = label.font.pixelSize > 0 ? label.font.pixelSize : 1;
    const QRectF bounds(label.bounds);
    const QRectF room = label.room.isEmpty() ? bounds : QRectF(label.room);

    // Lines of the given widths at the given scale, their em boxes stacked from `top`.
    const auto set = [&](double scale, const QStringList &lines, double top, const QRectF &across) {
        out.scale = scale;
        out.lines = lines;
        // Line i starts i × 1.1 em × scale below `top`: at 13 pixels and scale 0.8 the second line
        // starts 11.44 pixels lower.
        for (int i = 0; i < lines.size(); ++i) {
            const double width = metrics.horizontalAdvance(lines[i]) * scale;
            double x = across.left();
            if (label.align == Align::Right)
                x = across.right() - width;
            else if (label.align == Align::Center)
                x = across.left() + (across.width() - width) / 2;
            out.tops.emplace_back(x, top + i * kLinePitch * em * scale);
            out.widths.push_back(width);
        }
    };

    const double width = metrics.horizontalAdvance(text);
    // A clipped label stays one line at full size at the top of its bounds, however wide, and
    // painting cuts it.
    if (label.overflow == Overflow::Clip || width <= bounds.width()) {
        set(1.0, {text}, bounds.top(), bounds);
        return out;
    }

    // The width a fitted text may take: from the label's place to the room's far side.
    QRectF across = room;
    // A left-aligned text may grow from its own left edge to the room's right side, a
    // right-aligned one from the room's left to its own right edge, a centred one across the whole
    // room.
    if (label.align == Align::Left)
        across.setLeft(bounds.left());
    else if (label.align == Align::Right)
        across.setRight(bounds.right());
    const double middle = bounds.top() + em / 2;

    // One line, smaller, on the middle of the design line.
    const double oneLine = std::min(1.0, across.width() / width);
    if (oneLine >= kMinFitScale) {
        set(oneLine, {text}, middle - em * oneLine / 2, across);
        return out;
    }

    // Two lines in the middle of the room, at the largest scale that holds the text.
    const double blockHeight = em * (1 + kLinePitch);
    const double tallest = std::min(1.0, room.height() / blockHeight);
    // A room too low for two lines at 0.6 lowers the floor: em 20 and a 30-pixel room give about
    // 0.71 as the largest and 0.6 as the floor, a 20-pixel room gives 0.48 for both.
    const double smallest = std::min(kMinFitScale, tallest);
    // Wrapping at across / scale measures the lines at the font's size: at scale 0.5 a 150-pixel
    // room holds 300 unscaled pixels.
    const auto lines = [&](double scale) { return Wrap(text, font, across.width() / scale, 2); };
    QStringList fitted;
    double scale = smallest;
    // A bisection between a scale that holds the text in two lines and one that may not; when the
    // largest holds it, no search runs, and otherwise 10 halvings or a 0.002 gap end it.
    if (lines(smallest).size() <= 2) {
        double low = smallest, high = tallest; // low holds the text, high may not
        if (lines(high).size() <= 2)
            low = high;
        for (int i = 0; i < 10 && high - low > 0.002; ++i) {
            const double mid = (low + high) / 2;
            (lines(mid).size() <= 2 ? low : high) = mid;
        }
        scale = low;
        fitted = lines(scale);
    } else {
        // Not even that holds it: the second line ends in an ellipsis, so the cut shows.
        fitted = lines(smallest).mid(0, 2);
        // The second line is the rest of the text after the first line's characters, shortened
        // with an ellipsis to the width at the floor scale.
        fitted[1] = metrics.elidedText(text.mid(fitted[0].size()), Qt::ElideRight, across.width() / scale);
        out.cut = true;
    }
    // The two-line block sits in the room's vertical middle, whether or not the search was made.
    const double top = room.center().y() - blockHeight * scale / 2;
    set(scale, fitted, top, across);
    return out;
}

void Paint(const Page &page, QPainter &painter, double scale)
{
    painter.save();
    painter.scale(scale, scale);
    // Three passes over all bands: every label lies above every image and every image above every
    // shape, whatever band they belong to.
    for (std::size_t i = 0; i < page.bands.size(); ++i)
        for (const Shape &s : page.bands[i].shapes)
            PaintShape(painter, s, page.BandOrigin(i));
    for (std::size_t i = 0; i < page.bands.size(); ++i)
        for (const Image &image : page.bands[i].images)
            PaintImage(painter, image, page.BandOrigin(i));
    for (std::size_t i = 0; i < page.bands.size(); ++i)
        for (const Label &label : page.bands[i].labels)
            PaintLabel(painter, label, page.BandOrigin(i));
    painter.restore();
}

QImage RenderToImage(const Page &page, double dpi)
{
    // A4 at 96 dpi is 793.7 × 1122.5 design pixels, which round to a 794 × 1123 image.
    const QSizeF paper = page.PaperPixels() * (dpi / kDesignDpi);
    QImage image(qRound(paper.width()), qRound(paper.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Dots per metre: 96 dpi gives 3780.
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    Paint(page, painter, dpi / kDesignDpi);
    painter.end();
    return image;
}

void SavePdf(const Page &page, const QString &path)
{
    PdfDocument doc(path, page.title);
    doc.AddPage(page);
    doc.Finish();
}

// The save file holds the output until commit, the writer draws into it, and the painter is begun
// at the first page; `pages` counts the pages painted.
struct PdfDocument::Impl {
    QSaveFile file;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    int pages = 0;
    bool finished = false;
};

PdfDocument::PdfDocument(const QString &path, const QString &title) : d_(std::make_unique<Impl>())
{
    d_->file.setFileName(path);
    if (!d_->file.open(QIODevice::WriteOnly))
        throw vcl::Exception(QStringLiteral("无法保存文件：") + path);
    d_->writer = std::make_unique<QPdfWriter>(&d_->file);
    d_->writer->setTitle(title);
    // Set before any page, so every page uses the same device scale.
    d_->writer->setResolution(kPdfDpi);
}

PdfDocument::~PdfDocument()
{
    // The painter is ended before anything else, then an unfinished file is discarded and the
    // target path keeps its old contents.
    if (d_->painter.isActive())
        d_->painter.end();
    if (!d_->finished)
        d_->file.cancelWriting();
}

void PdfDocument::AddPage(const Page &page)
{
    // A finished document takes no more pages.
    if (d_->finished)
        throw vcl::Exception(QStringLiteral("无法保存文件：") + d_->file.fileName());
    // Set before the page starts, so each page may have its own paper size.
    d_->writer->setPageLayout(LayoutFor(page));
    if (d_->pages == 0) {
        // Beginning the painter opens the first page; later pages start with newPage.
        if (!d_->painter.begin(d_->writer.get()))
            throw vcl::Exception(QStringLiteral("无法保存文件：") + d_->file.fileName());
    } else if (!d_->writer->newPage()) {
        throw vcl::Exception(QStringLiteral("无法保存文件：") + d_->file.fileName());
    }
    Paint(page, d_->painter, d_->writer->resolution() / kDesignDpi);
    ++d_->pages;
}

void PdfDocument::Finish()
{
    if (d_->finished)
        return;
    // A document without pages is never committed.
    if (d_->pages == 0)
        throw vcl::Exception(QStringLiteral("无法保存文件：") + d_->file.fileName());
    // Ending the painter completes the PDF before the file is committed.
    d_->painter.end();
    if (!d_->file.commit())
        throw vcl::Exception(QStringLiteral("无法保存文件：") + d_->file.fileName());
    // Set only after a successful commit, so a failed one still leaves the file to the
    // destructor's discard.
    d_->finished = true;
}

int PdfDocument::PageCount() const { return d_->pages; }

} // namespace report
