/*
 * Draws a legend inside the plot canvas, as a plot item of its own. updateLegend() receives the
 * entries of one plot item and keeps a layout item for each, reachable both through the grid
 * layout and through a map keyed by plot item. The layout asks those items for their sizes, and
 * they pass the question back to the legend, which measures icon, title and margins. draw() then
 * places the grid by alignment and border distance and paints the entries one by one. Setters that
 * affect an entry's size also invalidate the layout; the others just ask for a repaint.
 */
#include "plot/items/kuvplotlegenditem.h"

#include "painting/kuvpainter.h"
#include "plot/widgets/kuvplotdyngridlayout.h"
#include "plot/scales/kuvplotmath.h"
#include "plot/scales/kuvplotpainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zarvik {

namespace {

bool sameImage(const CkuvImage &a, const CkuvImage &b)
{
    if (a == b)
        return true;
    if (a.isNull() || b.isNull() || a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return false;
    // Icons are drawn afresh for every request: equal pixels are the same icon.
    CkuvImage &ma = const_cast<CkuvImage &>(a);
    CkuvImage &mb = const_cast<CkuvImage &>(b);
    // Cairo may still hold back drawing; flushing completes it, so that the rows read below are up
    // to date. The const_casts are there for this call and no pixel is changed.
    cairo_surface_flush(ma.surface());
    cairo_surface_flush(mb.surface());
    // Rows are compared one at a time and only over their pixels, so padding at the end of a row
    // cannot make equal icons differ. The count assumes four bytes per pixel: an icon 8 wide
    // compares 32 bytes per row.
    const int bytes = a.width() * 4;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.scanLine(y), b.scanLine(y), size_t(bytes)) != 0)
            return false;
    return true;
}

bool sameValue(const CkuvVariant &a, const CkuvVariant &b)
{
    // Equal types are required before the casts below, which read both sides as the type found in
    // a.
    if (a.userType() != b.userType())
        return false;
    if (a.userType() == CkuvPlotLegendData::textTypeId())
        return *static_cast<const CkuvPlotText *>(a.constData()) == *static_cast<const CkuvPlotText *>(b.constData());
    if (a.userType() == CkuvPlotLegendData::imageTypeId())
        return sameImage(*static_cast<const CkuvImage *>(a.constData()), *static_cast<const CkuvImage *>(b.constData()));
    return a == b;
}

// Same size, and the same keys with the same values in order.
bool sameValues(const CkuvMap<int, CkuvVariant> &a, const CkuvMap<int, CkuvVariant> &b)
{
    // The loop tests only the end of a, so equal sizes are what keeps j from running past the end
    // of b.
    if (a.size() != b.size())
        return false;
    auto i = a.constBegin();
    auto j = b.constBegin();
    for (; i != a.constEnd(); ++i, ++j)
        if (i.key() != j.key() || !sameValue(i.value(), j.value()))
            return false;
    return true;
}

// Stores value when it differs; true when it did.
template <typename T>
bool assignChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// Both pointers are borrowed: the destructor frees neither, and the size queries call through
// m_legendItem, so the legend must outlive its layout items.
CkuvPlotLegendLayoutItem::CkuvPlotLegendLayoutItem(const CkuvPlotLegendItem *legendItem,
                                                   const CkuvPlotItem *plotItem)
    : m_legendItem(legendItem), m_plotItem(plotItem), m_rect(0, 0, 0, 0)
{
}

CkuvPlotLegendLayoutItem::~CkuvPlotLegendLayoutItem() {}

CkuvFlags<KUV::Orientation> CkuvPlotLegendLayoutItem::expandingDirections() const
{
    return KUV::Horizontal;
}

bool CkuvPlotLegendLayoutItem::hasHeightForWidth() const
{
    // Only a title can wrap, so an entry with just an icon has a height that does not depend on
    // the width.
    return !m_data.title().isEmpty();
}

int CkuvPlotLegendLayoutItem::heightForWidth(int width) const
{
    return m_legendItem->heightForWidth(m_data, width);
}

int CkuvPlotLegendLayoutItem::minimumHeightForWidth(int width) const
{
    return m_legendItem->heightForWidth(m_data, width);
}

CkuvSize CkuvPlotLegendLayoutItem::maximumSize() const
{
    return CkuvSize(KuvLayoutMax, KuvLayoutMax);
}

CkuvSize CkuvPlotLegendLayoutItem::minimumSize() const
{
    return m_legendItem->minimumSize(m_data);
}

CkuvSize CkuvPlotLegendLayoutItem::sizeHint() const
{
    return minimumSize();
}

struct CkuvPlotLegendItem::PrivateData {
    CkuvFont font;
    CkuvPen textPen;
    int itemMargin = 4;
    int itemSpacing = 4;
    double borderRadius = 0.0;
    CkuvPen borderPen = CkuvPen(KUV::NoLine);
    CkuvBrush backgroundBrush = CkuvBrush(KUV::NoBrush);
    int backgroundMode = LegendBackground;
    int borderDistance = 10;
    int alignment = KUV::AlignRight | KUV::AlignBottom;
    // Finds the layout items of a plot item. The same pointers sit in the layout, so an item must
    // leave both places when it is deleted.
    CkuvMap<const CkuvPlotItem *, CkuvList<CkuvPlotLegendLayoutItem *>> map;
    CkuvPlotDynGridLayout *layout = nullptr;
};

CkuvPlotLegendItem::CkuvPlotLegendItem()
    : CkuvPlotItem(CkuvPlotText(CkuvString::fromAscii("Legend"), CkuvPlotText::AutoText)), d_data(new PrivateData)
{
    // The layout must exist before any setter or query that reaches it, since none of them tests
    // for null.
    d_data->layout = new CkuvPlotDynGridLayout();
    d_data->layout->setMaxColumns(2);
    d_data->layout->setSpacing(0);
    d_data->layout->setMargin(0);
    setItemInterest(WatchLegends, true);
    setZ(100.0);
}

CkuvPlotLegendItem::~CkuvPlotLegendItem()
{
    // The entries are deleted through the layout, so this has to run while both the layout and
    // d_data still exist.
    clearLegend();
    delete d_data->layout;
    delete d_data;
}

int CkuvPlotLegendItem::rtti() const
{
    return Rtti_PlotLegend;
}

void CkuvPlotLegendItem::setAlignment(CkuvFlags<KUV::AlignmentFlag> alignment)
{
    if (assignChanged(d_data->alignment, int(alignment)))
        itemChanged();
}

CkuvFlags<KUV::AlignmentFlag> CkuvPlotLegendItem::alignment() const
{
    return CkuvFlag(d_data->alignment);
}

void CkuvPlotLegendItem::setMaxColumns(unsigned int columns)
{
    if (columns != d_data->layout->maxColumns()) {
        d_data->layout->setMaxColumns(columns);
        itemChanged();
    }
}

unsigned int CkuvPlotLegendItem::maxColumns() const
{
    return d_data->layout->maxColumns();
}

void CkuvPlotLegendItem::setMargin(int) {}

int CkuvPlotLegendItem::margin() const
{
    return 0;
}

void CkuvPlotLegendItem::setSpacing(int spacing)
{
    // Clamping before the comparison means that -3 with a current spacing of 0 counts as no change
    // and causes no repaint.
    spacing = std::max(spacing, 0);
    if (spacing != d_data->layout->spacing()) {
        d_data->layout->setSpacing(spacing);
        itemChanged();
    }
}

int CkuvPlotLegendItem::spacing() const
{
    return d_data->layout->spacing();
}

void CkuvPlotLegendItem::setItemMargin(int margin)
{
    if (assignChanged(d_data->itemMargin, std::max(margin, 0))) {
        // The margin is part of every entry's size, so sizes the layout has already worked out no
        // longer hold. The item spacing and the font need the same step.
        d_data->layout->invalidate();
        itemChanged();
    }
}

int CkuvPlotLegendItem::itemMargin() const
{
    return d_data->itemMargin;
}

void CkuvPlotLegendItem::setItemSpacing(int spacing)
{
    if (assignChanged(d_data->itemSpacing, std::max(spacing, 0))) {
        d_data->layout->invalidate();
        itemChanged();
    }
}

int CkuvPlotLegendItem::itemSpacing() const
{
    return d_data->itemSpacing;
}

void CkuvPlotLegendItem::setFont(const CkuvFont &font)
{
    if (assignChanged(d_data->font, font)) {
        d_data->layout->invalidate();
        itemChanged();
    }
}

CkuvFont CkuvPlotLegendItem::font() const
{
    return d_data->font;
}

void CkuvPlotLegendItem::setBorderDistance(int distance)
{
    // All negative distances are stored as -1, so going from -1 to -5 is no change.
    if (assignChanged(d_data->borderDistance, distance < 0 ? -1 : distance))
        itemChanged();
}

int CkuvPlotLegendItem::borderDistance() const
{
    return d_data->borderDistance;
}

void CkuvPlotLegendItem::setBorderRadius(double radius)
{
    if (assignChanged(d_data->borderRadius, std::max(radius, 0.0)))
        itemChanged();
}

double CkuvPlotLegendItem::borderRadius() const
{
    return d_data->borderRadius;
}

void CkuvPlotLegendItem::setBorderPen(const CkuvPen &pen)
{
    if (assignChanged(d_data->borderPen, pen))
        itemChanged();
}

CkuvPen CkuvPlotLegendItem::borderPen() const
{
    return d_data->borderPen;
}

void CkuvPlotLegendItem::setBackgroundBrush(const CkuvBrush &brush)
{
    if (assignChanged(d_data->backgroundBrush, brush))
        itemChanged();
}

CkuvBrush CkuvPlotLegendItem::backgroundBrush() const
{
    return d_data->backgroundBrush;
}

void CkuvPlotLegendItem::setBackgroundMode(int mode)
{
    if (assignChanged(d_data->backgroundMode, mode))
        itemChanged();
}

int CkuvPlotLegendItem::backgroundMode() const
{
    return d_data->backgroundMode;
}

void CkuvPlotLegendItem::setTextPen(const CkuvPen &pen)
{
    if (assignChanged(d_data->textPen, pen))
        itemChanged();
}

CkuvPen CkuvPlotLegendItem::textPen() const
{
    return d_data->textPen;
}

void CkuvPlotLegendItem::draw(CkuvPainter *painter, const CkuvPlotScaleMap &, const CkuvPlotScaleMap &,
                              const CkuvRectF &canvasRect) const
{
    CkuvPlotDynGridLayout *layout = d_data->layout;
    // The position is worked out afresh at each draw, because it depends on the canvas. It also
    // sets the rectangles that legendGeometries() returns, which therefore date from the last
    // draw.
    layout->setGeometry(geometry(canvasRect));
    if (layout->geometry().isEmpty())
        return;
    if (d_data->backgroundMode == LegendBackground)
        drawBackground(painter, CkuvRectF(layout->geometry()));
    for (int i = 0; i < layout->count(); ++i) {
        // The cast relies on updateLegend() being the one place that fills this layout, and it
        // adds only this type.
        const auto *item = static_cast<const CkuvPlotLegendLayoutItem *>(layout->itemAt(i));
        if (d_data->backgroundMode == ItemBackground)
            drawBackground(painter, CkuvRectF(item->geometry()));
        // drawLegendData() narrows the clip to its entry. Without the restore the next entry would
        // be clipped to the overlap with this one and would mostly disappear.
        painter->save();
        drawLegendData(painter, item->plotItem(), item->data(), CkuvRectF(item->geometry()));
        painter->restore();
    }
}

void CkuvPlotLegendItem::drawBackground(CkuvPainter *painter, const CkuvRectF &rect) const
{
    painter->save();
    painter->setPen(d_data->borderPen);
    painter->setBrush(d_data->backgroundBrush);
    const double r = d_data->borderRadius;
    painter->drawRoundedRect(rect, r, r, KUV::AbsoluteSize);
    painter->restore();
}

CkuvRect CkuvPlotLegendItem::geometry(const CkuvRectF &canvasRect) const
{
    // The legend takes the layout's preferred size in full, even if the canvas is smaller.
    CkuvRect rect(CkuvPoint(0, 0), d_data->layout->sizeHint());
    const int a = d_data->alignment;
    const int dist = d_data->borderDistance;
    int x, y;
    // Centre is tested before right, and left is what remains; the border distance has no effect
    // when centred. For right alignment with a canvas edge at 200, a distance of 10 and a width of
    // 50, x is 190 - 50 + 1 = 141, so the last pixel column is 190. Rounding down here and up on
    // the left keeps the full distance when the edge is fractional. The vertical case works the
    // same way.
    if (a & KUV::AlignHCenter)
        x = plotRound(canvasRect.center().x()) - (rect.width() - 1) / 2;
    else if (a & KUV::AlignRight)
        x = int(std::floor(canvasRect.right() - dist)) - rect.width() + 1;
    else
        x = int(std::ceil(canvasRect.left() + dist));
    if (a & KUV::AlignVCenter)
        y = plotRound(canvasRect.center().y()) - (rect.height() - 1) / 2;
    else if (a & KUV::AlignBottom)
        y = int(std::floor(canvasRect.bottom() - dist)) - rect.height() + 1;
    else
        y = int(std::ceil(canvasRect.top() + dist));
    return CkuvRect(x, y, rect.width(), rect.height());
}

void CkuvPlotLegendItem::updateLegend(const CkuvPlotItem *plotItem, const CkuvList<CkuvPlotLegendData> &data)
{
    if (!plotItem)
        return;
    CkuvList<CkuvPlotLegendLayoutItem *> layoutItems = d_data->map.value(plotItem);
    bool changed = false;
    // A different number of entries rebuilds all layout items of this plot item; an equal number
    // reuses them and keeps their places in the grid. An empty list for a known item thus removes
    // its entries, and for an unknown one does nothing.
    if (data.size() != layoutItems.size()) {
        changed = true;
        for (CkuvPlotLegendLayoutItem *item : layoutItems) {
            // The layout has to let go of the item before it is deleted, or it would keep a
            // dangling pointer.
            d_data->layout->removeItem(item);
            delete item;
        }
        layoutItems.clear();
        d_data->map.remove(plotItem);
        if (!data.isEmpty()) {
            for (int i = 0; i < data.size(); ++i) {
                auto *item = new CkuvPlotLegendLayoutItem(this, plotItem);
                d_data->layout->addItem(item);
                layoutItems.append(item);
            }
            d_data->map.insert(plotItem, layoutItems);
        }
    }
    for (int i = 0; i < data.size(); ++i) {
        CkuvPlotLegendLayoutItem *item = layoutItems.at(i);
        // New layout items start without values, so this loop fills them as well as updating
        // reused ones. Equal data is skipped, and if nothing differs there is neither a new layout
        // nor a repaint.
        if (!sameValues(item->data().values(), data.at(i).values())) {
            item->setData(data.at(i));
            changed = true;
        }
    }
    if (changed) {
        d_data->layout->invalidate();
        itemChanged();
    }
}

void CkuvPlotLegendItem::clearLegend()
{
    d_data->map.clear();
    // The map holds plain pointers, so clearing it frees nothing; the items are deleted here as
    // the layout gives them up. Going from the back keeps the remaining indices valid.
    for (int i = d_data->layout->count() - 1; i >= 0; --i)
        delete d_data->layout->takeAt(i);
    itemChanged();
}

CkuvList<const CkuvPlotItem *> CkuvPlotLegendItem::plotItems() const
{
    return d_data->map.keys();
}

CkuvList<CkuvRect> CkuvPlotLegendItem::legendGeometries(const CkuvPlotItem *plotItem) const
{
    CkuvList<CkuvRect> rects;
    for (const CkuvPlotLegendLayoutItem *item : d_data->map.value(plotItem))
        rects.append(item->geometry());
    return rects;
}

CkuvSize CkuvPlotLegendItem::minimumSize(const CkuvPlotLegendData &data) const
{
    const int m = d_data->itemMargin;
    // The margins alone are the size of an entry without values: 8 by 8 with the default margin of
    // 4. With an 8 by 8 icon and a title of 40.2 by 14.5, w becomes 8 + 41 + 4 = 53 and h becomes
    // 15, which gives 61 by 23.
    CkuvSize size(2 * m, 2 * m);
    if (!data.isValid())
        return size;
    int w = 0, h = 0;
    const CkuvImage icon = data.icon();
    if (!icon.isNull()) {
        w = icon.width();
        h = icon.height();
    }
    const CkuvPlotText title = data.title();
    if (!title.isEmpty()) {
        const CkuvSizeF sz = title.textSize(d_data->font);
        // Rounding up leaves room for the last fraction of a pixel, which would otherwise be
        // clipped.
        w += int(std::ceil(sz.width()));
        h = std::max(h, int(std::ceil(sz.height())));
    }
    if (!icon.isNull() && icon.width() > 0 && !title.isEmpty())
        w += d_data->itemSpacing;
    return CkuvSize(size.width() + w, size.height() + h);
}

int CkuvPlotLegendItem::heightForWidth(const CkuvPlotLegendData &data, int width) const
{
    width -= 2 * d_data->itemMargin;
    const CkuvImage icon = data.icon();
    const CkuvPlotText title = data.title();
    if (title.isEmpty())
        return icon.isNull() ? 0 : icon.height();
    // What is left is the width the title may wrap in. It mirrors minimumSize(): a width of 61
    // loses 8 for the margins and 12 for icon and spacing, leaving the 41 that the title asked for
    // there. A change to one calculation needs the same change in the other.
    if (!icon.isNull() && icon.width() >= 1)
        width -= icon.width() + d_data->itemSpacing;
    const int h = int(title.heightForWidth(width, d_data->font)) + 2 * d_data->itemMargin;
    return std::max(icon.isNull() ? 0 : icon.height(), h);
}

void CkuvPlotLegendItem::drawLegendData(CkuvPainter *painter, const CkuvPlotItem *, const CkuvPlotLegendData &data,
                                        const CkuvRectF &rect) const
{
    const int m = d_data->itemMargin;
    const CkuvRect whole(plotRound(rect.x()), plotRound(rect.y()), plotRound(rect.width()), plotRound(rect.height()));
    const CkuvRect r(whole.x() + m, whole.y() + m, whole.width() - 2 * m, whole.height() - 2 * m);
    // Intersecting keeps the clip set by the caller in force, so an entry cannot paint outside the
    // canvas clip. The clip is not undone here; draw() does that.
    painter->setClipRect(r, KUV::IntersectClip);

    int titleOffset = 0;
    const CkuvImage icon = data.icon();
    if (!icon.isNull()) {
        // The icon sits at the left edge of the inner rectangle and is centred vertically. With a
        // left edge of 14 and a width of 7, cx is 17 and the image starts at 17 - 3 = 14.
        const int cx = int(r.left() + icon.width() / 2.0);
        const int cy = int(rect.center().y());
        painter->drawImage(cx - icon.width() / 2, cy - icon.height() / 2, icon);
        titleOffset += icon.width() + d_data->itemSpacing;
    }
    const CkuvPlotText title = data.title();
    if (!title.isEmpty()) {
        painter->setPen(d_data->textPen);
        painter->setFont(d_data->font);
        // The title gets the rest of the row after the icon and its spacing, or the whole row when
        // there is no icon and the offset is still 0.
        title.draw(painter, CkuvRectF(r.x() + titleOffset, r.y(), r.width() - titleOffset, r.height()));
    }
}

} // namespace Zarvik
