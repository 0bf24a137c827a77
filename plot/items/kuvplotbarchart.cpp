/*
 * Draws one bar per sample and builds the matching legend entries. drawSeries() settles the index
 * range, drawSample() turns a sample into a pixel rectangle with a growth direction, and drawBar()
 * picks the symbol that paints it. Legend icons skip the first two steps and call drawBar()
 * directly, so a bar and its icon share the same choice of symbol. The legend mode decides whether
 * entries stand for the chart or for its bars.
 */
#include "plot/items/kuvplotbarchart.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"

namespace Zarvik {

struct CkuvPlotBarChart::PrivateData {
    // Owned. While it is null, drawBar() falls back to a plain box.
    CkuvPlotColumnSymbol *symbol = nullptr;
    LegendMode legendMode = ChartTitleLegend;
    ~PrivateData() { delete symbol; }
};

CkuvPlotBarChart::CkuvPlotBarChart(const CkuvPlotText &title) : CkuvPlotAbstractBarChart(title), d_data(nullptr)
{
    init();
}

CkuvPlotBarChart::CkuvPlotBarChart(const std::string &title)
    : CkuvPlotAbstractBarChart(kuvPlotTitle(title)), d_data(nullptr)
{
    init();
}

// Shared by both constructors. The chart starts with an empty series, so data() has an object
// behind it before the first setSamples().
void CkuvPlotBarChart::init()
{
    d_data = new PrivateData;
    setData(new CkuvPlotPointSeriesData());
}

CkuvPlotBarChart::~CkuvPlotBarChart() { delete d_data; }

int CkuvPlotBarChart::rtti() const { return Rtti_PlotBarChart; }

void CkuvPlotBarChart::setSamples(const CkuvVector<CkuvPointF> &samples)
{
    setData(new CkuvPlotPointSeriesData(samples));
}

void CkuvPlotBarChart::setSamples(const CkuvVector<double> &values)
{
    CkuvVector<CkuvPointF> points;
    points.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        points.append(CkuvPointF(i, values.at(i)));
    setSamples(points);
}

void CkuvPlotBarChart::setSamples(CkuvPlotSeriesData<CkuvPointF> *series) { setData(series); }

void CkuvPlotBarChart::setSymbol(CkuvPlotColumnSymbol *symbol)
{
    // If kuvPlotReplaceOwned() returns false, neither notification is sent.
    if (!kuvPlotReplaceOwned(d_data->symbol, symbol))
        return;
    // The legend is notified too, because its icons are painted with this symbol.
    legendChanged();
    itemChanged();
}

const CkuvPlotColumnSymbol *CkuvPlotBarChart::symbol() const { return d_data->symbol; }

void CkuvPlotBarChart::setLegendMode(LegendMode mode)
{
    if (mode != d_data->legendMode) {
        d_data->legendMode = mode;
        // The mode is read only by legendData() and legendIcon(), so the bars on the canvas need
        // no itemChanged().
        legendChanged();
    }
}

CkuvPlotBarChart::LegendMode CkuvPlotBarChart::legendMode() const { return d_data->legendMode; }

CkuvRectF CkuvPlotBarChart::boundingRect() const
{
    // An empty series keeps the base rectangle as it is, neither stretched to the baseline nor
    // transposed.
    if (dataSize() == 0)
        return CkuvPlotSeriesItem::boundingRect();
    return withBaseline(CkuvPlotSeriesItem::boundingRect());
}

void CkuvPlotBarChart::drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                  const CkuvRectF &canvasRect, int from, int to) const
{
    // A negative to means up to the last sample. For an empty series it becomes -1, and the range
    // test below returns. A non-negative to is not capped, so it must be a valid index.
    if (to < 0)
        to = int(dataSize()) - 1;
    if (from < 0)
        from = 0;
    if (from > to || !painter)
        return;
    // Taken from the series and not from this chart's boundingRect(), which is stretched to the
    // baseline and swaps its axes for horizontal bars; the interval needs the plain x range of the
    // samples.
    const CkuvRectF br = data()->boundingRect();
    const CkuvPlotInterval interval(br.left(), br.right());
    painter->save();
    for (int i = from; i <= to; ++i)
        drawSample(painter, xMap, yMap, canvasRect, interval, i, sample(i));
    painter->restore();
}

void CkuvPlotBarChart::drawSample(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                  const CkuvRectF &canvasRect, const CkuvPlotInterval &boundingInterval, int index,
                                  const CkuvPointF &sample) const
{
    // In both orientations sample.x() is the position of the bar and sample.y() its value; only
    // the maps they go through change places.
    const double length = intervalLength(boundingInterval);
    CkuvPlotColumnRect rect;
    if (orientation() == Horizontal) {
        const double h = sampleWidth(yMap, canvasRect.height(), length, sample.y());
        const double x1 = xMap.transform(baseline()), x2 = xMap.transform(sample.y());
        const double y = yMap.transform(sample.x());
        rect.hInterval = CkuvPlotInterval(x1, x2).normalized();
        rect.vInterval = CkuvPlotInterval(y - h / 2, y + h / 2);
        // The direction comes from the unsorted ends, since normalized() loses which of them was
        // the baseline. A bar of zero length counts as growing left.
        rect.direction = x1 < x2 ? CkuvPlotColumnRect::GrowsRight : CkuvPlotColumnRect::GrowsLeft;
    } else {
        const double w = sampleWidth(xMap, canvasRect.width(), length, sample.y());
        const double x = xMap.transform(sample.x());
        const double y1 = yMap.transform(baseline()), y2 = yMap.transform(sample.y());
        rect.hInterval = CkuvPlotInterval(x - w / 2, x + w / 2);
        rect.vInterval = CkuvPlotInterval(y1, y2).normalized();
        // Pixel y runs downwards: a baseline at 300 and a value at 200 give the interval 200 to
        // 300 and GrowsUp, as does a value equal to the baseline.
        rect.direction = y2 > y1 ? CkuvPlotColumnRect::GrowsDown : CkuvPlotColumnRect::GrowsUp;
    }
    drawBar(painter, index, sample, rect);
}

void CkuvPlotBarChart::drawBar(CkuvPainter *painter, int sampleIndex, const CkuvPointF &sample,
                               const CkuvPlotColumnRect &rect) const
{
    // Legend icons pass -1: no sample to ask about.
    if (CkuvPlotColumnSymbol *special = sampleIndex >= 0 ? specialSymbol(sampleIndex, sample) : nullptr) {
        special->draw(painter, rect);
        delete special;
        return;
    }
    if (d_data->symbol) {
        d_data->symbol->draw(painter, rect);
        return;
    }
    // Last choice, reached when there is neither a special symbol nor one set on the chart.
    CkuvPlotColumnSymbol plain(CkuvPlotColumnSymbol::BoxStyle);
    plain.setLineWidth(1);
    plain.setFrameStyle(CkuvPlotColumnSymbol::PlainFrame);
    plain.draw(painter, rect);
}

CkuvPlotColumnSymbol *CkuvPlotBarChart::specialSymbol(int, const CkuvPointF &) const { return nullptr; }

// Unless a subclass overrides this, BarTitlesLegend produces entries with empty titles.
CkuvPlotText CkuvPlotBarChart::barTitle(int) const { return CkuvPlotText(); }

CkuvList<CkuvPlotLegendData> CkuvPlotBarChart::legendData() const
{
    if (d_data->legendMode != BarTitlesLegend)
        return CkuvPlotItem::legendData();
    return barLegendData(int(dataSize()), [this](int i) { return barTitle(i); });
}

CkuvImage CkuvPlotBarChart::legendIcon(int index, const CkuvSizeF &size) const
{
    // Outside BarTitlesLegend the icon stands for the whole chart, and -1 keeps drawBar() from
    // asking specialSymbol(). In that mode specialSymbol() gets the real index but the sample (0,
    // 0), so an override can tell bars apart here only by index.
    const int bar = d_data->legendMode == BarTitlesLegend ? index : -1;
    return barLegendIcon(size, [this, bar](CkuvPainter *painter, const CkuvPlotColumnRect &rect) {
        drawBar(painter, bar, CkuvPointF(0, 0), rect);
    });
}

} // namespace Zarvik
