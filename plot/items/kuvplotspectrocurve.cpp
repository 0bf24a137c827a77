/*
 * Draws a series of 3D points as single dots whose colour comes from z. The series lives in the
 * inherited store, the colour settings in the private data. drawSeries settles the index range and
 * hands it to the virtual drawDots, which maps a point to pixels, drops it if clipping excludes
 * it, and picks its colour from the map over the colour range. Without a colour map or with an
 * invalid range, nothing is drawn.
 */
#include "plot/items/kuvplotspectrocurve.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"
#include "plot/scales/kuvplotcolormap.h"

namespace Zarvik {

struct CkuvPlotSpectroCurve::PrivateData {
    CkuvPlotColorMap *colorMap = new CkuvPlotLinearColorMap(CkuvPlotColorMap::RgbFormat);
    CkuvPlotInterval colorRange = CkuvPlotInterval(0.0, 1000.0);
    // Filled and emptied within one drawDots call, which is const; hence mutable.
    mutable CkuvVector<kuint32> colorTable;
    double penWidth = 0.0;
    int paintAttributes = ClipDots;
    ~PrivateData() { delete colorMap; }
};

CkuvPlotSpectroCurve::CkuvPlotSpectroCurve(const CkuvPlotText &title) : CkuvPlotSeriesItem(title), d_data(nullptr)
{
    init();
}

CkuvPlotSpectroCurve::CkuvPlotSpectroCurve(const std::string &title)
    : CkuvPlotSeriesItem(kuvPlotTitle(title)), d_data(nullptr)
{
    init();
}

// Runs for both constructors and installs an empty series, so data() is not null before the first
// setSamples.
void CkuvPlotSpectroCurve::init()
{
    setItemAttribute(ShowInLegend, true);
    setItemAttribute(AutoScaled, true);
    d_data = new PrivateData;
    setData(new CkuvPlotPoint3DSeriesData());
    setZ(20.0);
}

CkuvPlotSpectroCurve::~CkuvPlotSpectroCurve() { delete d_data; }

int CkuvPlotSpectroCurve::rtti() const { return Rtti_PlotSpectroCurve; }

void CkuvPlotSpectroCurve::setSamples(const CkuvVector<CkuvPlotPoint3D> &samples)
{
    setData(new CkuvPlotPoint3DSeriesData(samples));
}

// Takes ownership through setData; the series set before is deleted.
void CkuvPlotSpectroCurve::setSamples(CkuvPlotSeriesData<CkuvPlotPoint3D> *series) { setData(series); }

void CkuvPlotSpectroCurve::setPaintAttribute(PaintAttribute attribute, bool on)
{
    if (on)
        d_data->paintAttributes |= attribute;
    else
        d_data->paintAttributes &= ~attribute;
}

bool CkuvPlotSpectroCurve::testPaintAttribute(PaintAttribute attribute) const
{
    return (d_data->paintAttributes & attribute) != 0;
}

// Passing the current map again keeps it and still notifies, so a map altered in place can be
// announced this way. With a null map drawDots draws nothing.
void CkuvPlotSpectroCurve::setColorMap(CkuvPlotColorMap *colorMap)
{
    if (colorMap != d_data->colorMap) {
        delete d_data->colorMap;
        d_data->colorMap = colorMap;
    }
    legendChanged();
    itemChanged();
}

const CkuvPlotColorMap *CkuvPlotSpectroCurve::colorMap() const { return d_data->colorMap; }

void CkuvPlotSpectroCurve::setColorRange(const CkuvPlotInterval &range)
{
    kuvPlotChange(this, d_data->colorRange, range);
}

CkuvPlotInterval CkuvPlotSpectroCurve::colorRange() const { return d_data->colorRange; }

void CkuvPlotSpectroCurve::setPenWidth(double width)
{
    if (width < 0.0)
        width = 0.0;
    kuvPlotChange(this, d_data->penWidth, width);
}

double CkuvPlotSpectroCurve::penWidth() const { return d_data->penWidth; }

void CkuvPlotSpectroCurve::drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                      const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect, int from,
                                      int to) const
{
    if (!painter || dataSize() == 0)
        return;
    // A negative end means the last sample and a negative start the first: with 5 samples, (-1,
    // -1) becomes 0 to 4. A non-negative end is used as given, so it must stay below dataSize().
    if (to < 0)
        to = int(dataSize()) - 1;
    if (from < 0)
        from = 0;
    if (from <= to)
        drawDots(painter, xMap, yMap, canvasRect, from, to);
}

void CkuvPlotSpectroCurve::drawDots(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                    const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect, int from,
                                    int to) const
{
    const CkuvPlotInterval &range = d_data->colorRange;
    const CkuvPlotColorMap *map = d_data->colorMap;
    if (!range.isValid() || !map)
        return;
    const bool round = kuvPlotAligning(painter);
    const bool indexed = map->format() == CkuvPlotColorMap::IndexedFormat;
    // One lookup table serves the whole call; other formats compute the colour from z per dot.
    if (indexed)
        d_data->colorTable = map->colorTable(range);
    const bool clip = testPaintAttribute(ClipDots);
    // The painter strokes nothing with a pen of width 0: such dots take a pen of width 1.
    const double width = d_data->penWidth > 0.0 ? d_data->penWidth : 1.0;
    for (int i = from; i <= to; ++i) {
        const CkuvPlotPoint3D s = sample(i);
        double px = xMap.transform(s.x()), py = yMap.transform(s.y());
        if (round) {
            px = kuvPlotRoundAway(px);
            py = kuvPlotRoundAway(py);
        }
        // Tested after rounding, so the position checked is the one drawn. The dot's centre
        // decides, whatever the pen width.
        if (clip && !canvasRect.contains(CkuvPointF(px, py)))
            continue;
        const kuint32 c = indexed ? d_data->colorTable.at(map->colorIndex(range, s.z())) : map->rgb(range, s.z());
        painter->setPen(kuvPlotPen(kuvPlotArgb(c), width, KUV::SolidLine));
        CkuvPlotPainter::drawPoint(painter, CkuvPointF(px, py));
    }
    d_data->colorTable.clear();
}

} // namespace Zarvik
