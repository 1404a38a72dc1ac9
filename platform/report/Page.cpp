// A page description for the report engine: band positions and named items.
#include "report/Page.h"

#include <cmath>

namespace report {

// The design box is scaled by kPictureDpi / kDesignDpi = 3.125 and rounded up, so a 96×48 box
// needs 300×150 pixels and a 97-pixel side needs 304 (303.125 rounded up).
QSize PictureSize(const Image &image)
{
    const double factor = kPictureDpi / kDesignDpi;
    return QSize(int(std::ceil(image.bounds.width() * factor)), int(std::ceil(image.bounds.height() * factor)));
}

QPointF Page::BandOrigin(std::size_t band) const
{
    // The y starts at the top margin and adds the heights of the bands before this one; an index
    // past the end adds every band. Example: top margin 25.4 mm gives 96, and bands of 100 and 50
    // put band 2 at y = 246.
    double y = MmToPixels(marginsMm.top());
    for (std::size_t i = 0; i < band && i < bands.size(); ++i)
        y += bands[i].height;
    return {MmToPixels(marginsMm.left()), y};
}

QSizeF Page::PaperPixels() const
{
    return {MmToPixels(paperMm.width()), MmToPixels(paperMm.height())};
}

namespace {

template <typename P, typename Item, typename Member>
Item *FindNamed(P &page, const QString &name, Member member)
{
    // Bands are searched in order, then items within a band, so with duplicate names the first one
    // wins; nullptr when no item matches.
    for (auto &band : page.bands)
        for (auto &item : band.*member)
            if (item.name == name)
                return &item;
    return nullptr;
}

} // namespace

Label *Page::FindLabel(const QString &name) { return FindNamed<Page, Label>(*this, name, &Band::labels); }
const Label *Page::FindLabel(const QString &name) const
{
    return FindNamed<const Page, const Label>(*this, name, &Band::labels);
}
Image *Page::FindImage(const QString &name) { return FindNamed<Page, Image>(*this, name, &Band::images); }
const Image *Page::FindImage(const QString &name) const
{
    return FindNamed<const Page, const Image>(*this, name, &Band::images);
}

} // namespace report
