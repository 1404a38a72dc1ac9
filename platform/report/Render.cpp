#include "report/Render.h"

#include "vcl/Exception.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace report {

namespace {

// Share of the em height above the baseline: the top of a CJK em box.
constexpr double kEmAscent = 0.88;
constexpr int kPdfDpi = 1200;

QString SingleLine(const QString &text)
{
    QString line = text;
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
        if (r.width() > 2 * pw && r.height() > 2 * pw)
            p.fillRect(r.adjusted(pw, pw, -pw, -pw), Qt::white);
        if (pw > 0 && r.width() >= pw && r.height() >= pw) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(pw / 2, pw / 2, -pw / 2, -pw / 2));
        }
        break;
    case Shape::HorizontalLine: {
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
    if (image.picture.isNull() || image.bounds.isEmpty())
        return;
    p.drawImage(QRectF(image.bounds).translated(origin), image.picture);
}

void PaintLabel(QPainter &p, const Label &label, QPointF origin)
{
    if (label.text.isEmpty() || label.bounds.isEmpty())
        return;
    const QString text = SingleLine(label.text);
    const QFont font = MakeFont(label.font);
    const QRectF box = QRectF(label.bounds).translated(origin);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double x = box.left();
    if (label.align == Align::Right)
        x = box.right() - width;
    else if (label.align == Align::Center)
        x = box.left() + (box.width() - width) / 2;

    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    if (label.opaque)
        p.fillRect(QRectF(x, box.top(), width, metrics.height()), Qt::white);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(x, box.top() + kEmAscent * label.font.pixelSize), text);
    p.restore();
}

QPageLayout LayoutFor(const Page &page)
{
    const QSizeF paper = page.paperMm;
    QPageSize size(paper, QPageSize::Millimeter);
    if (qAbs(paper.width() - 210.0) < 0.01 && qAbs(paper.height() - 297.0) < 0.01)
        size = QPageSize(QPageSize::A4);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

QString InstalledFamily(const QString &designFamily)
{
    // A Song face for the serif design faces, the sans face for the regular-script one, so
    // that values stand apart from the printed headings as on the original form.
    if (designFamily == QStringLiteral("宋体") || designFamily == QStringLiteral("新宋体"))
        return QStringLiteral("Noto Serif CJK SC");
    if (designFamily.startsWith(QStringLiteral("楷体")) || designFamily.startsWith(QStringLiteral("黑体")))
        return QStringLiteral("Noto Sans CJK SC");
    return designFamily;
}

QFont MakeFont(const Font &font)
{
    QFont f(InstalledFamily(font.family));
    f.setPixelSize(font.pixelSize > 0 ? font.pixelSize : 1);
    f.setBold(font.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void Paint(const Page &page, QPainter &painter, double scale)
{
    painter.save();
    painter.scale(scale, scale);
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
    const QSizeF paper = page.PaperPixels() * (dpi / kDesignDpi);
    QImage image(qRound(paper.width()), qRound(paper.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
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
    d_->writer->setResolution(kPdfDpi);
}

PdfDocument::~PdfDocument()
{
    if (d_->painter.isActive())
        d_->painter.end();
    if (!d_->finished)
        d_->file.cancelWriting();
}

void PdfDocument::AddPage(const Page &page)
{
    if (d_->finished)
        throw vcl::Exception(QStringLiteral("无法保存文件：") + d_->file.fileName());
    d_->writer->setPageLayout(LayoutFor(page));
    if (d_->pages == 0) {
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
    if (d_->pages == 0)
        throw vcl::Exception(QStringLiteral("无法保存文件：") + d_->file.fileName());
    d_->painter.end();
    if (!d_->file.commit())
        throw vcl::Exception(QStringLiteral("无法保存文件：") + d_->file.fileName());
    d_->finished = true;
}

int PdfDocument::PageCount() const { return d_->pages; }

} // namespace report
