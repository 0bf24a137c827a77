/*
 * Keeps the settings common to all scales and fixes the sequence in which a scale is painted.
 * Subclasses supply drawLabel, drawTick and drawBackbone; draw prepares pen, font and colours and
 * calls them in that order for the enabled components. setScaleDiv keeps the division, the map's
 * scale interval and the label cache in step. tickLabel hands out label texts that have already
 * been measured, creating each on first use.
 */
#include "plot/scales/kuvplotabstractscaledraw.h"
#include "kernel/text/kuvlocale.h"
#include "painting/kuvpainter.h"

#include <algorithm>
#include <map>

namespace Zarvik {

struct CkuvPlotAbstractScaleDraw::PrivateData {
    // Bit mask of ScaleComponent values, with everything enabled at first.
    int components = Backbone | Ticks | Labels;
    CkuvPlotScaleMap map;
    CkuvPlotScaleDiv scaleDiv;
    double spacing = 4.0;
    // Indexed by tick type; the public accessors check the index before using it.
    double tickLength[CkuvPlotScaleDiv::NTickTypes] = {4.0, 6.0, 8.0};
    int penWidth = 1;
    double minExtent = 0.0;
    // Keyed by tick value alone, not by font. After a font change, or when an overridden label()
    // would return something else for the same value, invalidateCache must be called or the old
    // texts stay.
    std::map<double, CkuvPlotText> labelCache;
};

CkuvPlotAbstractScaleDraw::CkuvPlotAbstractScaleDraw() : d_data(new PrivateData) {}
CkuvPlotAbstractScaleDraw::~CkuvPlotAbstractScaleDraw() { delete d_data; }

void CkuvPlotAbstractScaleDraw::enableComponent(ScaleComponent component, bool on)
{
    if (on)
        d_data->components |= component;
    else
        d_data->components &= ~component;
}

bool CkuvPlotAbstractScaleDraw::hasComponent(ScaleComponent component) const
{
    return (d_data->components & component) != 0;
}

void CkuvPlotAbstractScaleDraw::setScaleDiv(const CkuvPlotScaleDiv &scaleDiv)
{
    d_data->scaleDiv = scaleDiv;
    // The map must cover the same range as the division, otherwise ticks would be placed according
    // to the previous range.
    d_data->map.setScaleInterval(scaleDiv.lowerBound(), scaleDiv.upperBound());
    d_data->labelCache.clear();
}

const CkuvPlotScaleDiv &CkuvPlotAbstractScaleDraw::scaleDiv() const { return d_data->scaleDiv; }
void CkuvPlotAbstractScaleDraw::setTransformation(CkuvPlotTransform *t) { d_data->map.setTransformation(t); }
const CkuvPlotScaleMap &CkuvPlotAbstractScaleDraw::scaleMap() const { return d_data->map; }
CkuvPlotScaleMap &CkuvPlotAbstractScaleDraw::scaleMap() { return d_data->map; }

void CkuvPlotAbstractScaleDraw::setPenWidth(int width) { d_data->penWidth = std::max(width, 0); }
int CkuvPlotAbstractScaleDraw::penWidth() const { return d_data->penWidth; }
void CkuvPlotAbstractScaleDraw::setSpacing(double spacing) { d_data->spacing = std::max(spacing, 0.0); }
double CkuvPlotAbstractScaleDraw::spacing() const { return d_data->spacing; }
void CkuvPlotAbstractScaleDraw::setMinimumExtent(double e) { d_data->minExtent = std::max(e, 0.0); }
double CkuvPlotAbstractScaleDraw::minimumExtent() const { return d_data->minExtent; }

// An unknown tick type is ignored, and lengths are limited to 0 to 1000: -3 becomes 0 and 5000
// becomes 1000.
void CkuvPlotAbstractScaleDraw::setTickLength(int tickType, double length)
{
    if (tickType < 0 || tickType >= CkuvPlotScaleDiv::NTickTypes)
        return;
    d_data->tickLength[tickType] = std::min(std::max(length, 0.0), 1000.0);
}

double CkuvPlotAbstractScaleDraw::tickLength(int tickType) const
{
    if (tickType < 0 || tickType >= CkuvPlotScaleDiv::NTickTypes)
        return 0.0;
    return d_data->tickLength[tickType];
}

// Looks at the configured lengths only, not at whether ticks are enabled or whether the division
// has ticks of that type.
double CkuvPlotAbstractScaleDraw::maxTickLength() const
{
    double length = 0.0;
    for (double l : d_data->tickLength)
        length = std::max(length, l);
    return length;
}

CkuvPlotText CkuvPlotAbstractScaleDraw::label(double value) const
{
    // Six significant digits hide rounding noise, so 0.1 + 0.2 reads as 0.3, while 1234567 turns
    // into exponent form with its last digit lost.
    return CkuvPlotText(CkuvLocale().toString(value, 'g', 6), CkuvPlotText::AutoText);
}

// The returned reference points into the cache. Adding further labels leaves it valid, since map
// nodes do not move, but setScaleDiv and invalidateCache destroy it.
const CkuvPlotText &CkuvPlotAbstractScaleDraw::tickLabel(const CkuvFont &font, double value) const
{
    auto it = d_data->labelCache.find(value);
    if (it != d_data->labelCache.end())
        return it->second;
    CkuvPlotText lbl = label(value);
    // Flags and layout are set before measuring because the size cached by textSize depends on
    // them.
    lbl.setRenderFlags(0);
    lbl.setLayoutAttribute(CkuvPlotText::MinimumLayout);
    (void)lbl.textSize(font); // fills the size cache
    return d_data->labelCache.emplace(value, lbl).first->second;
}

void CkuvPlotAbstractScaleDraw::invalidateCache() { d_data->labelCache.clear(); }

void CkuvPlotAbstractScaleDraw::draw(CkuvPainter *painter, const CkuvPalette &palette) const
{
    const CkuvRgba textColor = palette.brush(CkuvPalette::Current, CkuvPalette::Text).color();
    const CkuvRgba foregroundColor = palette.brush(CkuvPalette::Current, CkuvPalette::WindowText).color();
    painter->save();
    CkuvPen pen = painter->pen();
    // A caller's pen without a line would make ticks and backbone invisible, so it is made solid.
    if (pen.penType() == KUV::NoLine)
        pen.setPenType(KUV::SolidLine);
    pen.setWidth(d_data->penWidth);
    painter->setPen(pen);

    const CkuvPlotScaleDiv &sd = d_data->scaleDiv;
    if (hasComponent(Labels)) {
        painter->save();
        painter->setPen(CkuvPen(textColor));
        // Text takes its colour from the painter's font.
        CkuvFont font = painter->font();
        font.setColor(textColor);
        painter->setFont(font);
        // Labels go to major ticks only. A division may list ticks outside its bounds, and those
        // are skipped: with bounds 0 to 10 a tick at 12 gets no label.
        for (double v : sd.ticks(CkuvPlotScaleDiv::MajorTick))
            if (sd.contains(v))
                drawLabel(painter, v);
        painter->restore();
    }
    if (hasComponent(Ticks)) {
        // Each component has its own save and restore, so the label pen and font do not carry over
        // into the ticks.
        painter->save();
        CkuvPen tickPen = painter->pen();
        tickPen.setColor(foregroundColor);
        painter->setPen(tickPen);
        for (int type = 0; type < CkuvPlotScaleDiv::NTickTypes; ++type) {
            const double length = d_data->tickLength[type];
            // Length 0 switches off one tick type without touching the division.
            if (length <= 0.0)
                continue;
            for (double v : sd.ticks(type))
                if (sd.contains(v))
                    drawTick(painter, v, length);
        }
        painter->restore();
    }
    if (hasComponent(Backbone)) {
        painter->save();
        CkuvPen bonePen = painter->pen();
        bonePen.setColor(foregroundColor);
        painter->setPen(bonePen);
        // Keeps a backbone drawn as a closed or curved shape from being filled.
        painter->setBrush(CkuvBrush(KUV::NoBrush));
        drawBackbone(painter);
        painter->restore();
    }
    painter->restore();
}

} // namespace Zarvik
