/*
 * Shows a plot axis: the scale itself, an optional colour bar beside it and a title. Most setters
 * store their value and call layoutScale(), which places the scale draw inside the contents
 * rectangle and derives the title offset that drawTitle() relies on later. Size hints are worked
 * out separately from the same margins, spacing and extents, so a change to the layout sums has to
 * be matched in dimForLength(). The private data owns the scale draw and the colour map.
 */
#include "plot/widgets/kuvplotscalewidget.h"

#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotcolormap.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/scales/kuvplotscaleengine.h"
#include "window/styles/kuvpalette.h"
#include "window/kuvwindowevents.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {
const int TitleFlags = 0x1404; // centred, with the text drawing flags 0x400 and 0x1000
const int AlignTop = 0x20, AlignBottom = 0x40, AlignVCenter = 0x80;
} // namespace

// Index 0 of the distance arrays is the start of the scale (left or top) and index 1 its end.
struct CkuvPlotScaleWidget::PrivateData {
    CkuvPlotScaleDraw *scaleDraw = nullptr;
    int borderDist[2] = {0, 0};
    int minBorderDist[2] = {0, 0};
    int margin = 4;
    // Derived by layoutScale(): the distance from the scale's side of the widget to where the
    // title area begins.
    int titleOffset = 0;
    int spacing = 2;
    CkuvPlotText title;
    int layoutFlags = 0;
    struct ColorBar {
        bool isEnabled = false;
        int width = 10;
        // Runs backwards until setColorMap() supplies a range; a bar with an invalid interval
        // takes no room and is not drawn.
        CkuvPlotInterval interval = CkuvPlotInterval(0.0, -1.0);
        CkuvPlotColorMap *colorMap = nullptr;
    } colorBar;

    ~PrivateData()
    {
        delete scaleDraw;
        delete colorBar.colorMap;
    }
};

CkuvPlotScaleWidget::CkuvPlotScaleWidget(CkuvWidget *parent) : CkuvWidget(parent, 0)
{
    initScale(CkuvPlotScaleDraw::LeftScale);
}

CkuvPlotScaleWidget::CkuvPlotScaleWidget(CkuvPlotScaleDraw::Alignment alignment, CkuvWidget *parent)
    : CkuvWidget(parent, 0)
{
    initScale(alignment);
}

CkuvPlotScaleWidget::~CkuvPlotScaleWidget() { delete d_data; }

// Shared by both constructors. It does not call layoutScale(), so the length of 10 is provisional
// until the first resize or setter lays the scale out.
void CkuvPlotScaleWidget::initScale(CkuvPlotScaleDraw::Alignment alignment)
{
    m_className = "CkuvPlotScaleWidget";
    storeherits("CkuvPlotScaleWidget");
    d_data = new PrivateData;
    // Makes the title of a right-hand axis run from top to bottom, while a left-hand one runs from
    // bottom to top.
    if (alignment == CkuvPlotScaleDraw::RightScale)
        d_data->layoutFlags |= TitleInverted;
    d_data->scaleDraw = new CkuvPlotScaleDraw;
    d_data->scaleDraw->setAlignment(alignment);
    d_data->scaleDraw->setLength(10);
    d_data->scaleDraw->setPenWidth(1);
    d_data->scaleDraw->setScaleDiv(CkuvPlotLinearScaleEngine(10).divideScale(0.0, 100.0, 10, 5, 0.0));
    d_data->colorBar.colorMap = new CkuvPlotLinearColorMap;
    d_data->title.setRenderFlags(TitleFlags);
    d_data->title.setFont(font());
    applySizePolicy(alignment);
}

void CkuvPlotScaleWidget::applySizePolicy(CkuvPlotScaleDraw::Alignment alignment)
{
    const bool vertical = alignment == CkuvPlotScaleDraw::LeftScale || alignment == CkuvPlotScaleDraw::RightScale;
    setSizePolicy(CkuvSizePolicy::fromWord(vertical ? 0x30 : 0x03));
    // Clearing the attribute marks this policy as a default, so setAlignment() may replace it
    // later but leaves a policy chosen by the caller alone.
    setAttribute(KUV::WA_WState_OwnSizePolicy, false);
}

// Takes ownership of the new draw and deletes the old one; null or the current draw is ignored.
// Alignment, scale division and transformation are carried over, but label rotation and label
// alignment are not.
void CkuvPlotScaleWidget::setScaleDraw(CkuvPlotScaleDraw *sd)
{
    if (!sd || sd == d_data->scaleDraw)
        return;
    const CkuvPlotScaleDraw *old = d_data->scaleDraw;
    sd->setAlignment(old->alignment());
    sd->setScaleDiv(old->scaleDiv());
    const CkuvPlotTransform *t = old->scaleMap().transformation();
    // Copied while the old draw still exists, so the new draw does not share a transformation with
    // the one deleted below.
    sd->setTransformation(t ? t->copy() : nullptr);
    delete d_data->scaleDraw;
    d_data->scaleDraw = sd;
    layoutScale(true);
}

const CkuvPlotScaleDraw *CkuvPlotScaleWidget::scaleDraw() const { return d_data->scaleDraw; }
CkuvPlotScaleDraw *CkuvPlotScaleWidget::scaleDraw() { return d_data->scaleDraw; }

void CkuvPlotScaleWidget::setAlignment(CkuvPlotScaleDraw::Alignment alignment)
{
    if (d_data->scaleDraw)
        d_data->scaleDraw->setAlignment(alignment);
    if (!testAttribute(KUV::WA_WState_OwnSizePolicy))
        applySizePolicy(alignment);
    layoutScale(true);
}

CkuvPlotScaleDraw::Alignment CkuvPlotScaleWidget::alignment() const
{
    return d_data->scaleDraw ? d_data->scaleDraw->alignment() : CkuvPlotScaleDraw::LeftScale;
}

// These distances act as lower limits in layoutScale(): the scale's own hint wins where it is
// larger.
void CkuvPlotScaleWidget::setBorderDist(int start, int end)
{
    if (start != d_data->borderDist[0] || end != d_data->borderDist[1]) {
        d_data->borderDist[0] = start;
        d_data->borderDist[1] = end;
        layoutScale(true);
    }
}

int CkuvPlotScaleWidget::startBorderDist() const { return d_data->borderDist[0]; }
int CkuvPlotScaleWidget::endBorderDist() const { return d_data->borderDist[1]; }

// Room the outermost labels need past the ends of the scale, raised to the configured minimum. The
// values of setBorderDist() are not included; callers combine them as they need.
void CkuvPlotScaleWidget::getBorderDistHint(int &start, int &end) const
{
    d_data->scaleDraw->getBorderDistHint(font(), start, end);
    start = std::max(start, d_data->minBorderDist[0]);
    end = std::max(end, d_data->minBorderDist[1]);
}

// Only stores the limits; they count from the next layout or size hint on.
void CkuvPlotScaleWidget::setMinBorderDist(int start, int end)
{
    d_data->minBorderDist[0] = start;
    d_data->minBorderDist[1] = end;
}

void CkuvPlotScaleWidget::getMinBorderDist(int &start, int &end) const
{
    start = d_data->minBorderDist[0];
    end = d_data->minBorderDist[1];
}

void CkuvPlotScaleWidget::setMargin(int margin)
{
    margin = std::max(margin, 0);
    if (margin != d_data->margin) {
        d_data->margin = margin;
        layoutScale(true);
    }
}

int CkuvPlotScaleWidget::margin() const { return d_data->margin; }

void CkuvPlotScaleWidget::setSpacing(int spacing)
{
    spacing = std::max(spacing, 0);
    if (spacing != d_data->spacing) {
        d_data->spacing = spacing;
        layoutScale(true);
    }
}

int CkuvPlotScaleWidget::spacing() const { return d_data->spacing; }

void CkuvPlotScaleWidget::setLabelAlignment(CkuvFlags<KUV::AlignmentFlag> flags)
{
    d_data->scaleDraw->setLabelAlignment(flags);
    layoutScale(true);
}

void CkuvPlotScaleWidget::setLabelRotation(double degrees)
{
    d_data->scaleDraw->setLabelRotation(degrees);
    layoutScale(true);
}

void CkuvPlotScaleWidget::setTransformation(CkuvPlotTransform *transform)
{
    d_data->scaleDraw->setTransformation(transform);
    layoutScale(true);
}

void CkuvPlotScaleWidget::setScaleDiv(const CkuvPlotScaleDiv &scaleDiv)
{
    if (scaleDiv == d_data->scaleDraw->scaleDiv())
        return;
    d_data->scaleDraw->setScaleDiv(scaleDiv);
    layoutScale(true);
    // Sent after the layout, so slots find the scale already placed for the new division.
    transmit<void>("scaleDivChanged()");
}

void CkuvPlotScaleWidget::setTitle(const CkuvPlotText &title)
{
    CkuvPlotText t = title;
    // drawTitle() picks the vertical alignment by the side of the axis. Stripping these flags
    // before the comparison also means that titles differing in nothing else cause no new layout.
    t.setRenderFlags(t.renderFlags() & ~(AlignTop | AlignBottom));
    if (t != d_data->title) {
        d_data->title = t;
        layoutScale(true);
    }
}

// Titles are UTF-8, so non-ASCII axis names survive.
void CkuvPlotScaleWidget::setTitle(const std::string &title)
{
    if (title == d_data->title.text().toStdString())
        return;
    // Replaces just the text, so font and render flags set earlier on the title stay in force.
    d_data->title.setText(CkuvString::fromUtf8(title.c_str()), CkuvPlotText::AutoText);
    layoutScale(true);
}

CkuvPlotText CkuvPlotScaleWidget::title() const { return d_data->title; }

// Stores the flag without a layout or repaint; drawTitle() reads it at the next paint.
void CkuvPlotScaleWidget::setLayoutFlag(int flag, bool on)
{
    if (on)
        d_data->layoutFlags |= flag;
    else
        d_data->layoutFlags &= ~flag;
}

bool CkuvPlotScaleWidget::testLayoutFlag(int flag) const { return d_data->layoutFlags & flag; }

void CkuvPlotScaleWidget::setColorBarEnabled(bool on)
{
    if (on != d_data->colorBar.isEnabled) {
        d_data->colorBar.isEnabled = on;
        layoutScale(true);
    }
}

bool CkuvPlotScaleWidget::isColorBarEnabled() const { return d_data->colorBar.isEnabled; }

void CkuvPlotScaleWidget::setColorBarWidth(int width)
{
    if (width != d_data->colorBar.width) {
        d_data->colorBar.width = width;
        // A hidden bar takes no room, so its width can change without a new layout.
        if (d_data->colorBar.isEnabled)
            layoutScale(true);
    }
}

int CkuvPlotScaleWidget::colorBarWidth() const { return d_data->colorBar.width; }

// Takes ownership of the map and deletes the previous one. Passing the current map again is
// allowed and changes just the interval. With a null map drawColorBar() paints nothing.
void CkuvPlotScaleWidget::setColorMap(const CkuvPlotInterval &interval, CkuvPlotColorMap *colorMap)
{
    d_data->colorBar.interval = interval;
    if (colorMap != d_data->colorBar.colorMap) {
        delete d_data->colorBar.colorMap;
        d_data->colorBar.colorMap = colorMap;
    }
    if (d_data->colorBar.isEnabled)
        layoutScale(true);
}

CkuvPlotInterval CkuvPlotScaleWidget::colorBarInterval() const { return d_data->colorBar.interval; }

const CkuvPlotColorMap *CkuvPlotScaleWidget::colorMap() const { return d_data->colorBar.colorMap; }

// Room the colour bar takes across the scale; none while its interval is invalid.
int CkuvPlotScaleWidget::colorBarSpace() const
{
    const PrivateData::ColorBar &cb = d_data->colorBar;
    return cb.isEnabled && cb.interval.isValid() ? cb.width + d_data->spacing : 0;
}

// Places the scale's base line and sets its length. For a left scale in contents 60 wide at x 0,
// with margin 4 and a colour bar of 10 plus spacing 2, the line is at 59 - 4 - 12 = 43. Contents
// 200 high with border distances 10 and 15 give a length of 175. Pass false when the size hint has
// not changed.
void CkuvPlotScaleWidget::layoutScale(bool update)
{
    int bd0 = 0, bd1 = 0;
    getBorderDistHint(bd0, bd1);
    bd0 = std::max(bd0, d_data->borderDist[0]);
    bd1 = std::max(bd1, d_data->borderDist[1]);
    const CkuvRect cr = contentsRect();
    const double left = cr.x(), top = cr.y(), w = cr.width(), h = cr.height();
    // Coordinates of the last pixel inside the contents, hence the - 1.
    const double right = left + w - 1, bottom = top + h - 1;
    const int cbw = colorBarSpace();
    CkuvPlotScaleDraw *sd = d_data->scaleDraw;
    double x, y, length;
    // Orientation 2 is vertical, 1 is horizontal.
    if (sd->orientation() == 2) {
        y = top + bd0;
        length = h - (bd0 + bd1);
        x = sd->alignment() == CkuvPlotScaleDraw::LeftScale ? right - d_data->margin - cbw
                                                             : left + d_data->margin + cbw;
    } else {
        x = left + bd0;
        length = w - (bd0 + bd1);
        y = sd->alignment() == CkuvPlotScaleDraw::BottomScale ? top + d_data->margin + cbw
                                                               : bottom - d_data->margin - cbw;
    }
    sd->move(x, y);
    sd->setLength(length);
    // With margin 4, spacing 2, bar room 12 and an extent of 30.2 the title starts at 4 + 2 + 12 +
    // 31 = 49. Rounding up keeps it off the labels.
    d_data->titleOffset =
        d_data->margin + d_data->spacing + cbw + int(std::ceil(sd->extent(font())));
    if (update) {
        updateGeometry();
        // The parameter hides the method of the same name, so this-> is required.
        this->update();
    }
}

int CkuvPlotScaleWidget::titleHeightForWidth(int width) const
{
    return int(std::ceil(d_data->title.heightForWidth(width, font())));
}

// Size across the scale when it is the given length. The title wraps to that length, so a shorter
// scale can need more depth.
int CkuvPlotScaleWidget::dimForLength(int length, const CkuvFont &font) const
{
    int dim = d_data->margin + int(std::ceil(d_data->scaleDraw->extent(font))) + 1;
    if (!d_data->title.isEmpty())
        dim += titleHeightForWidth(length) + d_data->spacing;
    const PrivateData::ColorBar &cb = d_data->colorBar;
    if (cb.isEnabled && cb.interval.isValid())
        dim += cb.width + d_data->spacing;
    return dim;
}

CkuvSize CkuvPlotScaleWidget::minimumSizeHint() const
{
    const CkuvFont f = font();
    int m0 = 0, m1 = 0;
    getBorderDistHint(m0, m1);
    // Only the part of a border distance that exceeds the hint is added: distance 12 with hint 8
    // adds 4.
    int length = std::max(0, d_data->borderDist[0] - m0) + std::max(0, d_data->borderDist[1] - m1) +
                 d_data->scaleDraw->minLength(f);
    int dim = dimForLength(length, f);
    // Keeps the scale at least as long as it is deep. With length 40 and depth 60 the length
    // becomes 60, and the depth is computed again because the title now has more width to wrap in.
    if (length < dim) {
        length = dim;
        dim = dimForLength(length, f);
    }
    CkuvSize size(length + 2, dim);
    // Up to here the sums treat the scale as horizontal; a vertical one swaps the sides before the
    // contents margins are added, as those belong to fixed sides.
    if (d_data->scaleDraw->orientation() == 2)
        size.transpose();
    int l = 0, t = 0, r = 0, b = 0;
    getContentsMargins(&l, &t, &r, &b);
    return CkuvSize(size.width() + l + r, size.height() + t + b);
}

CkuvSize CkuvPlotScaleWidget::sizeHint() const { return minimumSizeHint(); }

// Puts the bar between the margin and the base line. For a bottom scale in a 200 by 50 rectangle
// at 0, 0 with border distances 10 and 15, margin 4 and bar width 10, the result is x 10, y 4,
// width 176, height 10. layoutScale() then has the line at y 16, which leaves the spacing of 2.
CkuvRectF CkuvPlotScaleWidget::colorBarRect(const CkuvRectF &rect) const
{
    double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const int *bd = d_data->borderDist;
    const double cbw = d_data->colorBar.width, margin = d_data->margin;
    if (d_data->scaleDraw->orientation() == 1) {
        x += bd[0];
        w = w - bd[0] - bd[1] + 1;
    } else {
        y += bd[0];
        h = h - bd[0] - bd[1] + 1;
    }
    const double bottom = y + h, right = x + w;
    switch (d_data->scaleDraw->alignment()) {
    case CkuvPlotScaleDraw::BottomScale:
        y += margin;
        h = cbw;
        break;
    case CkuvPlotScaleDraw::TopScale:
        y = bottom - margin - cbw;
        h = cbw;
        break;
    case CkuvPlotScaleDraw::LeftScale:
        x = right - margin - cbw;
        w = cbw;
        break;
    case CkuvPlotScaleDraw::RightScale:
        x += margin;
        w = cbw;
        break;
    }
    return CkuvRectF(x, y, w, h);
}

void CkuvPlotScaleWidget::drawColorBar(CkuvPainter *painter, const CkuvRectF &rect) const
{
    const PrivateData::ColorBar &cb = d_data->colorBar;
    if (!cb.interval.isValid() || !cb.colorMap)
        return;
    CkuvPlotPainter::drawColorBar(painter, *cb.colorMap, cb.interval.normalized(), d_data->scaleDraw->scaleMap(),
                                  KUV::Orientation(d_data->scaleDraw->orientation()), rect);
}

// Moves the origin to a corner of the title area and, for vertical scales, turns the painter so
// that the title can be drawn in a plain box. There the box swaps sides: a 60 by 200 rectangle
// with offset 36 gives a box 200 wide and 24 high.
void CkuvPlotScaleWidget::drawTitle(CkuvPainter *painter, CkuvPlotScaleDraw::Alignment align,
                                    const CkuvRectF &rect) const
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const double off = d_data->titleOffset;
    int flags = d_data->title.renderFlags() & ~(AlignTop | AlignBottom | AlignVCenter);
    const bool inverted = testLayoutFlag(TitleInverted);
    CkuvPointF origin;
    double angle = 0.0;
    CkuvRectF box;
    switch (align) {
    case CkuvPlotScaleDraw::LeftScale:
        flags |= AlignTop;
        // The start corner and the angle belong together: text at 90 starts at the bottom edge and
        // runs up, text at -90 starts at the top edge and runs down.
        origin = inverted ? CkuvPointF(x + w - off, y) : CkuvPointF(x, y + h);
        angle = inverted ? -90.0 : 90.0;
        box = CkuvRectF(0, 0, h, w - off);
        break;
    case CkuvPlotScaleDraw::RightScale:
        flags |= AlignTop;
        origin = inverted ? CkuvPointF(x + w, y) : CkuvPointF(x + off, y + h);
        angle = inverted ? -90.0 : 90.0;
        box = CkuvRectF(0, 0, h, w - off);
        break;
    case CkuvPlotScaleDraw::BottomScale:
        flags |= AlignBottom;
        origin = CkuvPointF(x, y + off);
        box = CkuvRectF(0, 0, w, h - off);
        break;
    default:
        flags |= AlignTop;
        origin = CkuvPointF(x, y);
        box = CkuvRectF(0, 0, w, h - off);
        break;
    }
    painter->save();
    CkuvFont titleFont = font();
    titleFont.setColor(palette().brush(CkuvPalette::Current, CkuvPalette::Text).color());
    painter->setFont(titleFont);
    painter->translate(origin.x(), origin.y());
    if (angle != 0.0)
        painter->rotate(angle);
    // The flags for this side go on a copy, so the stored title stays free of them when the
    // alignment changes.
    CkuvPlotText title = d_data->title;
    title.setRenderFlags(flags);
    title.draw(painter, box, angle != 0.0);
    painter->restore();
}

// Needs a current layout, as the scale position and the title offset come from the last
// layoutScale(). The parts are painted between save() and restore(), so pen, font or rotation of
// one does not leak into the next.
void CkuvPlotScaleWidget::draw(CkuvPainter *painter) const
{
    const CkuvPalette pal = palette();
    painter->save();
    d_data->scaleDraw->draw(painter, pal);
    painter->restore();
    const PrivateData::ColorBar &cb = d_data->colorBar;
    if (cb.isEnabled && cb.width > 0 && cb.interval.isValid()) {
        painter->save();
        const CkuvRect cr = contentsRect();
        drawColorBar(painter, colorBarRect(CkuvRectF(cr.x(), cr.y(), cr.width(), cr.height())));
        painter->restore();
    }
    // The title is confined to the span between the border distances, so it is centred on that
    // part and not on the whole widget.
    CkuvRect r = contentsRect();
    if (d_data->scaleDraw->orientation() == 1) {
        r.setLeft(r.left() + d_data->borderDist[0]);
        r.setRight(r.right() - d_data->borderDist[1]);
    } else {
        r.setTop(r.top() + d_data->borderDist[0]);
        r.setBottom(r.bottom() - d_data->borderDist[1]);
    }
    if (!d_data->title.isEmpty()) {
        painter->save();
        drawTitle(painter, d_data->scaleDraw->alignment(), CkuvRectF(r.x(), r.y(), r.width(), r.height()));
        painter->restore();
    }
}

void CkuvPlotScaleWidget::paintEvent(CkuvPaintEvent *e)
{
    CkuvPainter painter(this);
    painter.setClipRegion(e->region(), KUV::ReplaceClip);
    painter.setPen(CkuvPen(palette().brush(CkuvPalette::Current, CkuvPalette::Dark).color()));
    draw(&painter);
}

// The size is already settled here, so the scale is placed again without updateGeometry(), which
// would ask the parent layout for another round.
void CkuvPlotScaleWidget::resizeEvent(CkuvResizeEvent *) { layoutScale(false); }

void CkuvPlotScaleWidget::scaleChange() { layoutScale(true); }

} // namespace Zarvik
