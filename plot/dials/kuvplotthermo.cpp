/*
 * Draws a value as the level of liquid in a pipe beside a linear scale, with an optional alarm
 * colour or colour map. The geometry starts from pipeRect(); layoutThermo() lines the scale draw
 * up with the pipe, and the draw's map then turns values into pixels for the fill, the alarm and
 * the coloured lines. A change of size or place therefore has to go through layoutThermo(), while
 * a new value, origin or alarm level needs only a repaint. Painting goes from the scale to the
 * pipe's panel and then to the liquid.
 */
#include "plot/dials/kuvplotthermo.h"

#include "kernel/kuvintproperty_p.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvregion.h"
#include "kernel/tools/kuvsizepolicy.h"
#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotcolormap.h"
#include "plot/scales/kuvplotmath.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvdrawhelper.h"
#include "window/styles/kuvpalette.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {
const KUV::Orientation Horizontal = KUV::Horizontal, Vertical = KUV::Vertical;

// The smaller end, the ticks strictly between the ends (minor, medium, major), the larger end.
CkuvList<double> plotTickList(const CkuvPlotScaleDiv &div)
{
    const double lo = std::min(div.lowerBound(), div.upperBound());
    const double hi = std::max(div.lowerBound(), div.upperBound());
    CkuvList<double> values;
    values.append(lo);
    for (int type = CkuvPlotScaleDiv::MinorTick; type <= CkuvPlotScaleDiv::MajorTick; ++type)
        for (double v : div.ticks(type))
            if (v > lo && v < hi)
                values.append(v);
    values.append(hi);
    return values;
}

// right() and bottom() are the last pixels inside, so the size needs the + 1: a rectangle from 10
// to 70 is 61 wide. The caller has to switch the pen off, or an outline would be added.
void fillInclusive(CkuvPainter *painter, const CkuvRect &r, const CkuvBrush &brush)
{
    painter->setBrush(brush);
    painter->drawRect(CkuvRectF(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1));
}
} // namespace

struct CkuvPlotThermo::PrivateData {
    KUV::Orientation orientation = Vertical;
    ScalePosition scalePosition = TrailingScale;
    int spacing = 3;
    int borderWidth = 2;
    int pipeWidth = 10;
    // Border flags kept as an int; layoutThermo() moves an excluded end one pixel out of the pipe.
    int rangeFlags = 0;
    double alarmLevel = 0.0;
    bool alarmEnabled = false;
    OriginMode originMode = OriginMinimum;
    double origin = 0.0;
    // Owned. While set, it is used instead of both the fill brush and the alarm brush.
    CkuvPlotColorMap *colorMap = nullptr;
    double value = 0.0;
};

CkuvPlotThermo::CkuvPlotThermo(CkuvWidget *parent) : CkuvPlotAbstractScale(parent), d_data(new PrivateData)
{
    m_className = "CkuvPlotThermo";
    storeherits("CkuvPlotThermo");
    setSizePolicy(CkuvSizePolicy::fromWord(0x30));
    // With the mark cleared the policy counts as a default and not as the user's choice, so
    // setOrientation() may transpose it.
    setAttribute(KUV::WA_WState_OwnSizePolicy, false);
    layoutThermo(true);
}

CkuvPlotThermo::~CkuvPlotThermo()
{
    delete d_data->colorMap;
    delete d_data;
}

// Answers the properties of this class by name and hands other names to the base class. Writes go
// through the public setters, so limits, layout and repaints apply as they do for direct calls.
bool CkuvPlotThermo::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        struct IntProp {
            const char *name, *type;
            int (CkuvPlotThermo::*get)() const;
            std::function<void(CkuvPlotThermo *, int)> set;
        } const ints[] = {
            {"spacing", "int", &CkuvPlotThermo::spacing, [](CkuvPlotThermo *t, int v) { t->setSpacing(v); }},
            {"borderWidth", "int", &CkuvPlotThermo::borderWidth,
             [](CkuvPlotThermo *t, int v) { t->setBorderWidth(v); }},
            {"pipeWidth", "int", &CkuvPlotThermo::pipeWidth, [](CkuvPlotThermo *t, int v) { t->setPipeWidth(v); }},
        };
        for (const IntProp &p : ints)
            if (kuv_strcmp(name, p.name)) {
                auto get = p.get;
                auto set = p.set;
                return kuvAnswerProperty<int>(call, argv, p.type, [this, get] { return (this->*get)(); },
                                              [this, set](int v) { set(this, v); });
            }
        if (kuv_strcmp(name, "orientation"))
            return kuvAnswerProperty<int>(call, argv, "KUV::Orientation", [this] { return int(orientation()); },
                                          [this](int v) { setOrientation(KUV::Orientation(v & 3)); });
        if (kuv_strcmp(name, "scalePosition"))
            return kuvAnswerProperty<int>(call, argv, "ScalePosition", [this] { return int(scalePosition()); },
                                          [this](int v) { setScalePosition(ScalePosition(v)); });
        if (kuv_strcmp(name, "originMode"))
            return kuvAnswerProperty<int>(call, argv, "OriginMode", [this] { return int(originMode()); },
                                          [this](int v) { setOriginMode(OriginMode(v)); });
        if (kuv_strcmp(name, "alarmEnabled"))
            return kuvAnswerProperty<bool>(call, argv, "bool", [this] { return alarmEnabled(); },
                                           [this](bool v) { setAlarmEnabled(v); });
        if (kuv_strcmp(name, "alarmLevel"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return alarmLevel(); },
                                             [this](double v) { setAlarmLevel(v); });
        if (kuv_strcmp(name, "origin"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return origin(); },
                                             [this](double v) { setOrigin(v); });
        if (kuv_strcmp(name, "value"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return value(); },
                                             [this](double v) { setValue(v); });
    }
    return CkuvPlotAbstractScale::kuv_metacall(call, name, argv);
}

void CkuvPlotThermo::setOrientation(KUV::Orientation orientation)
{
    if (orientation == d_data->orientation)
        return;
    d_data->orientation = orientation;
    if (!testAttribute(KUV::WA_WState_OwnSizePolicy)) {
        CkuvSizePolicy sp = sizePolicy();
        sp.transpose();
        setSizePolicy(sp);
        // Setting the policy must not make it count as the user's own, or the next change of
        // orientation would no longer transpose it.
        setAttribute(KUV::WA_WState_OwnSizePolicy, false);
    }
    layoutThermo(true);
}

KUV::Orientation CkuvPlotThermo::orientation() const { return d_data->orientation; }

void CkuvPlotThermo::setScalePosition(ScalePosition position)
{
    if (position == d_data->scalePosition)
        return;
    d_data->scalePosition = position;
    // Before the widget is polished only the position is stored; layoutThermo() reads it when it
    // next runs.
    if (testAttribute(KUV::WA_WState_Polished))
        layoutThermo(true);
}

CkuvPlotThermo::ScalePosition CkuvPlotThermo::scalePosition() const { return d_data->scalePosition; }

void CkuvPlotThermo::setSpacing(int spacing)
{
    spacing = std::max(spacing, 0);
    if (spacing == d_data->spacing)
        return;
    d_data->spacing = spacing;
    layoutThermo(true);
}

int CkuvPlotThermo::spacing() const { return d_data->spacing; }

void CkuvPlotThermo::setBorderWidth(int width)
{
    width = std::max(width, 0);
    if (width == d_data->borderWidth)
        return;
    d_data->borderWidth = width;
    layoutThermo(true);
}

int CkuvPlotThermo::borderWidth() const { return d_data->borderWidth; }

// Ignores a width of 0 or less, whereas a negative spacing or border width becomes 0.
void CkuvPlotThermo::setPipeWidth(int width)
{
    if (width <= 0)
        return;
    d_data->pipeWidth = width;
    layoutThermo(true);
}

int CkuvPlotThermo::pipeWidth() const { return d_data->pipeWidth; }

void CkuvPlotThermo::setRangeFlags(int flags)
{
    if (flags == d_data->rangeFlags)
        return;
    d_data->rangeFlags = flags;
    update();
}

CkuvPlotInterval::BorderFlags CkuvPlotThermo::rangeFlags() const
{
    return CkuvPlotInterval::BorderFlags(CkuvFlag(d_data->rangeFlags));
}

void CkuvPlotThermo::setOriginMode(OriginMode mode)
{
    if (mode == d_data->originMode)
        return;
    d_data->originMode = mode;
    update();
}

CkuvPlotThermo::OriginMode CkuvPlotThermo::originMode() const { return d_data->originMode; }

void CkuvPlotThermo::setOrigin(double origin)
{
    if (origin == d_data->origin)
        return;
    d_data->origin = origin;
    update();
}

double CkuvPlotThermo::origin() const { return d_data->origin; }

void CkuvPlotThermo::setAlarmEnabled(bool on)
{
    d_data->alarmEnabled = on;
    update();
}

bool CkuvPlotThermo::alarmEnabled() const { return d_data->alarmEnabled; }

// Setting a level also switches the alarm on; setAlarmEnabled(false) has to come afterwards to
// keep it off.
void CkuvPlotThermo::setAlarmLevel(double level)
{
    d_data->alarmLevel = level;
    d_data->alarmEnabled = true;
    update();
}

double CkuvPlotThermo::alarmLevel() const { return d_data->alarmLevel; }

// Takes ownership and deletes the map held before. The test for the same pointer is needed, as the
// map would otherwise be deleted and then kept. Null goes back to the brushes.
void CkuvPlotThermo::setColorMap(CkuvPlotColorMap *colorMap)
{
    if (colorMap == d_data->colorMap)
        return;
    delete d_data->colorMap;
    d_data->colorMap = colorMap;
}

const CkuvPlotColorMap *CkuvPlotThermo::colorMap() const { return d_data->colorMap; }

// The brush is stored in the palette's ButtonText role for all groups and drawLiquid() reads it
// from there, so a new palette on the widget can change the fill as well.
void CkuvPlotThermo::setFillBrush(const CkuvBrush &brush)
{
    CkuvPalette pal = palette();
    pal.setBrush(CkuvPalette::All, CkuvPalette::ButtonText, brush);
    setPalette(pal);
}

CkuvBrush CkuvPlotThermo::fillBrush() const { return palette().brush(CkuvPalette::Current, CkuvPalette::ButtonText); }

void CkuvPlotThermo::setAlarmBrush(const CkuvBrush &brush)
{
    CkuvPalette pal = palette();
    pal.setBrush(CkuvPalette::All, CkuvPalette::Highlight, brush);
    setPalette(pal);
}

CkuvBrush CkuvPlotThermo::alarmBrush() const { return palette().brush(CkuvPalette::Current, CkuvPalette::Highlight); }

void CkuvPlotThermo::setScaleDraw(CkuvPlotScaleDraw *scaleDraw)
{
    setAbstractScaleDraw(scaleDraw);
    layoutThermo(true);
}

const CkuvPlotScaleDraw *CkuvPlotThermo::scaleDraw() const
{
    return static_cast<const CkuvPlotScaleDraw *>(abstractScaleDraw());
}

CkuvPlotScaleDraw *CkuvPlotThermo::scaleDraw() { return static_cast<CkuvPlotScaleDraw *>(abstractScaleDraw()); }

void CkuvPlotThermo::setValue(double value)
{
    if (value == d_data->value)
        return;
    d_data->value = value;
    update();
}

double CkuvPlotThermo::value() const { return d_data->value; }

// The pipe sits on the side away from the scale, its length inside the contents rectangle.
CkuvRect CkuvPlotThermo::pipeRect() const
{
    const CkuvRect cr = contentsRect();
    const int bw = d_data->borderWidth, pw = d_data->pipeWidth;
    int d = 0;
    if (d_data->scalePosition != NoScale) {
        int d1 = 0, d2 = 0;
        scaleDraw()->getBorderDistHint(font(), d1, d2);
        // The larger hint is used at both ends, so the pipe stays centred along its length while
        // the scale's end labels get their room. With hints of 8 and 12 and a border of 2, m is
        // 14, and contents from 0 to 199 give a pipe from 14 to 185.
        d = std::max(d1, d2);
    }
    const int m = d + bw;
    // Across the pipe, a pipe at the bottom (or right) follows the contents rectangle; one at
    // the top (or left) is counted from the widget's own edge, margins or not.
    if (d_data->orientation == Horizontal) {
        const int top = d_data->scalePosition == TrailingScale ? cr.bottom() + 1 - bw - pw : bw;
        return CkuvRect::fromCoords(cr.left() + m, top, cr.right() - m, top + pw - 1);
    }
    // With contents ending at 49, a border of 2 and a pipe width of 10, left is 50 - 2 - 10 = 38:
    // the pipe covers 38 to 47 and the border 48 and 49.
    const int left = d_data->scalePosition == LeadingScale ? bw : cr.right() + 1 - bw - pw;
    return CkuvRect::fromCoords(left, cr.top() + m, left + pw - 1, cr.bottom() - m);
}

// Places the scale draw along the pipe so that its map runs between the pipe's end pixels. This is
// done for NoScale too, because the liquid and the alarm use the same map. update tells whether to
// ask for a new size hint and a repaint as well.
void CkuvPlotThermo::layoutThermo(bool update)
{
    const CkuvRect pr = pipeRect();
    const int d = d_data->spacing + d_data->borderWidth;
    const bool ascending = lowerBound() <= upperBound();
    const bool exclMin = d_data->rangeFlags & CkuvPlotInterval::ExcludeMinimum;
    const bool exclMax = d_data->rangeFlags & CkuvPlotInterval::ExcludeMaximum;
    CkuvPlotScaleDraw *sd = scaleDraw();
    int from, to;
    if (d_data->orientation == Horizontal) {
        // An excluded bound is moved one pixel out of the pipe, so the fill's pixel at that bound
        // is cut off by the clip in drawLiquid(). For a pipe from 14 to 185 on an ascending scale,
        // excluding the minimum makes from 13.
        from = pr.left();
        to = pr.right();
        // The minimum lies left when the bounds ascend.
        if (exclMin)
            ascending ? --from : ++to;
        if (exclMax)
            ascending ? ++to : --from;
        double y;
        if (d_data->scalePosition == TrailingScale) {
            sd->setAlignment(CkuvPlotScaleDraw::TopScale);
            y = pr.top() - d;
        } else {
            sd->setAlignment(CkuvPlotScaleDraw::BottomScale);
            y = pr.bottom() + d;
        }
        sd->move(from, y);
    } else {
        from = pr.top();
        to = pr.bottom();
        // The minimum lies at the bottom when the bounds ascend.
        if (exclMin)
            ascending ? ++to : --from;
        if (exclMax)
            ascending ? --from : ++to;
        double x;
        if (d_data->scalePosition == LeadingScale) {
            sd->setAlignment(CkuvPlotScaleDraw::RightScale);
            x = pr.right() + d;
        } else {
            sd->setAlignment(CkuvPlotScaleDraw::LeftScale);
            x = pr.left() - d;
        }
        sd->move(x, from);
    }
    // The distance between the first and the last pixel, not their count: 14 to 185 gives 171, and
    // 14 + 171 lands on 185 again. A widget too small for its pipe gets 0 instead of a negative
    // length.
    sd->setLength(std::max(to - from, 0));
    if (update) {
        updateGeometry();
        // The parameter hides the method of the same name, hence this->.
        this->update();
    }
}

// Works in terms of an upright pipe and swaps the sides for a horizontal one; border and margins
// come after the swap because they belong to the final width and height. With NoScale and the
// default sizes an upright pipe needs 10 + 4 = 14 by 200 + 4 = 204, plus margins.
CkuvSize CkuvPlotThermo::minimumSizeHint() const
{
    int length, breadth;
    if (d_data->scalePosition != NoScale) {
        length = scaleDraw()->minLength(font());
        breadth = d_data->pipeWidth + int(std::ceil(scaleDraw()->extent(font()))) + d_data->spacing;
    } else {
        length = 200;
        breadth = d_data->pipeWidth;
    }
    int w = breadth, h = length;
    if (d_data->orientation == Horizontal)
        std::swap(w, h);
    w += 2 * d_data->borderWidth;
    h += 2 * d_data->borderWidth;
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    return CkuvSize(w + left + right, h + top + bottom);
}

CkuvSize CkuvPlotThermo::sizeHint() const { return minimumSizeHint(); }

// From the origin to the value; nothing while the value stands on the origin.
CkuvRect CkuvPlotThermo::fillRect(const CkuvRect &pipeRect) const
{
    double originValue;
    switch (d_data->originMode) {
    case OriginMinimum: originValue = std::min(lowerBound(), upperBound()); break;
    case OriginMaximum: originValue = std::max(lowerBound(), upperBound()); break;
    default: originValue = d_data->origin; break;
    }
    const CkuvPlotScaleMap &map = scaleDraw()->scaleMap();
    const int a = plotRound(map.transform(d_data->value)), b = plotRound(map.transform(originValue));
    const int from = std::min(a, b), to = std::max(a, b);
    // Compared as pixels, so a value that rounds to the origin's pixel draws nothing. Otherwise
    // both ends belong to the fill: pixels 60 and 100 give 41 pixels.
    if (from == to)
        return CkuvRect();
    if (d_data->orientation == Horizontal)
        return CkuvRect::fromCoords(from, pipeRect.top(), to, pipeRect.bottom()).normalized();
    return CkuvRect::fromCoords(pipeRect.left(), from, pipeRect.right(), to).normalized();
}

// The part of the liquid beyond the alarm level, towards the larger values; the level's own pixel
// stays with the normal fill. With liquid from 10 to 90 and the level at 70, a horizontal
// ascending pipe gives 71 to 90. If the liquid ends at 50 the result runs from 71 to 50. It must
// stay unnormalized, as drawLiquid() tells by isValid() that the level was not reached.
CkuvRect CkuvPlotThermo::alarmRect(const CkuvRect &liquid) const
{
    if (!d_data->alarmEnabled)
        return CkuvRect(0, 0, -1, -1);
    const bool inverted = upperBound() < lowerBound();
    // Whether the liquid grows from its origin towards larger values. If not, the value is the
    // liquid's low end, and the alarm may not start before it.
    bool increasing;
    if (d_data->originMode == OriginCustom)
        increasing = d_data->value > d_data->origin;
    else
        increasing = d_data->originMode == OriginMinimum;
    const CkuvPlotScaleMap &map = scaleDraw()->scaleMap();
    const int a = plotRound(map.transform(d_data->alarmLevel));
    const int v = plotRound(map.transform(d_data->value));
    if (d_data->orientation == Horizontal) {
        if (inverted)
            return CkuvRect::fromCoords(liquid.left(), liquid.top(), std::min(a - 1, increasing ? liquid.right() : v),
                                        liquid.bottom());
        return CkuvRect::fromCoords(std::max(a + 1, increasing ? liquid.left() : v), liquid.top(), liquid.right(),
                                    liquid.bottom());
    }
    if (inverted)
        return CkuvRect::fromCoords(liquid.left(), std::max(a + 1, increasing ? liquid.top() : v), liquid.right(),
                                    liquid.bottom());
    // Upright and ascending, larger values lie higher, so the alarm takes the top: liquid from 40
    // to 200 with the level at 70 gives 40 to 69.
    return CkuvRect::fromCoords(liquid.left(), liquid.top(), liquid.right(),
                                std::min(a - 1, increasing ? liquid.bottom() : v));
}

// The size hint does not depend on the widget's size, so a resize only has to move the scale.
void CkuvPlotThermo::resizeEvent(CkuvResizeEvent *) { layoutThermo(false); }

void CkuvPlotThermo::scaleChange() { layoutThermo(true); }

void CkuvPlotThermo::changeEvent(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::FontChange || e->type() == CkuvEvent::StyleChange)
        layoutThermo(true);
    CkuvPlotAbstractScale::changeEvent(e);
}

void CkuvPlotThermo::paintEvent(CkuvPaintEvent *e)
{
    CkuvPainter painter(this);
    painter.setClipRegion(e->region());
    const CkuvRect pr = pipeRect();
    const CkuvPalette pal = palette();
    if (d_data->scalePosition != NoScale && !pr.contains(e->rect(), false))
        scaleDraw()->draw(&painter, pal);
    const int bw = d_data->borderWidth;
    const CkuvBrush base = pal.brush(CkuvPalette::Current, CkuvPalette::Base);
    // The panel also fills the pipe with the base brush, so it has to come before the liquid. pr
    // is only the inside, which is why it is grown by the border first.
    kuvDrawShadePanel(&painter, pr.adjusted(-bw, -bw, bw, bw), pal, true, bw, &base);
    drawLiquid(&painter, pr);
}

void CkuvPlotThermo::drawLiquid(CkuvPainter *painter, const CkuvRect &pipeRect) const
{
    painter->save();
    // Cuts off liquid beyond the pipe, as from a value outside the scale or an excluded bound.
    // Intersecting keeps the clip paintEvent() has set.
    painter->setClipRect(pipeRect, KUV::IntersectClip);
    painter->setPen(CkuvPen(KUV::NoLine));
    const CkuvPalette pal = palette();
    CkuvRect liquid = fillRect(pipeRect);
    if (d_data->colorMap) {
        drawColoredLiquid(painter, pipeRect, liquid);
    } else if (liquid.isValid()) {
        if (d_data->alarmEnabled) {
            const CkuvRect alarm = alarmRect(liquid);
            if (alarm.isValid()) {
                fillInclusive(painter, alarm, pal.brush(CkuvPalette::Current, CkuvPalette::Highlight));
                // The alarm takes one end of the liquid, so the rest is a single rectangle: 10 to
                // 90 less 71 to 90 leaves 10 to 70. If the alarm covers everything, the rest is
                // empty and the next test skips it.
                liquid = (CkuvRegion(liquid) - alarm).boundingRect();
            }
        }
        if (liquid.isValid())
            fillInclusive(painter, liquid, pal.brush(CkuvPalette::Current, CkuvPalette::ButtonText));
    }
    painter->restore();
}

// Paints the liquid as one-pixel lines across the pipe, coloured by the value at each place.
// Colours are looked up over the whole scale and not over the liquid, so a place keeps its colour
// when the level changes.
void CkuvPlotThermo::drawColoredLiquid(CkuvPainter *painter, const CkuvRect &pipeRect, const CkuvRect &liquid) const
{
    if (!liquid.isValid())
        return;
    const CkuvPlotScaleMap &map = scaleDraw()->scaleMap();
    const CkuvPlotInterval interval = scaleDiv().interval().normalized();
    CkuvList<double> values = plotTickList(scaleDraw()->scaleDiv());
    // The walk below paints every position once only when the values run one way.
    std::sort(values.begin(), values.end());
    if (map.isInverted())
        std::reverse(values.begin(), values.end());
    const bool horizontal = d_data->orientation == Horizontal;
    // Lines from the liquid's start up to, not onto, its far edge.
    const int start = horizontal ? liquid.left() : liquid.top();
    const int end = horizontal ? liquid.right() : liquid.bottom();
    const CkuvPlotColorMap &cm = *d_data->colorMap;
    // Fetched once for all lines. A map in RGB format is asked for each colour directly and leaves
    // the table empty.
    const CkuvVector<kuint32> table =
        cm.format() == CkuvPlotColorMap::RgbFormat ? CkuvVector<kuint32>() : cm.colorTable(interval);
    auto line = [&](int p, double v) {
        // The positions come from the whole scale, so those outside the liquid are dropped here.
        if (p < start || p >= end)
            return;
        kuint32 rgb;
        if (cm.format() == CkuvPlotColorMap::RgbFormat) {
            rgb = cm.rgb(interval, v);
        } else {
            const int i = cm.colorIndex(interval, v);
            rgb = i < table.size() ? table.at(i) : 0u;
        }
        painter->setPen(CkuvPen(CkuvRgba::fromRgba(rgb), 1.0));
        if (horizontal)
            painter->drawLine(p, pipeRect.top(), p, pipeRect.bottom());
        else
            painter->drawLine(pipeRect.left(), p, pipeRect.right(), p);
    };
    // The list is not empty here, as plotTickList() adds both ends of the scale even when there
    // are no ticks.
    int previous = plotRound(map.transform(values.first()));
    line(previous, values.first());
    for (int i = 1; i < values.size(); ++i) {
        const int pos = plotRound(map.transform(values.at(i)));
        const int step = pos > previous ? 1 : -1;
        for (int p = previous + step; p != pos; p += step)
            line(p, map.invTransform(p));
        // At a tick the exact value picks the colour, not one worked back from the rounded pixel.
        line(pos, values.at(i));
        previous = pos;
    }
}

} // namespace Zarvik
