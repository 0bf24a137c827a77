/*
 * Draws a bar chart in which a sample is a position plus a set of values, one per bar. Drawing
 * runs from drawSeries over drawSample to the grouped or the stacked variant, which work out a
 * rectangle for each bar in canvas coordinates and pass it to drawBar. There the bar's symbol is
 * chosen, and the legend icon uses the same step. A bar's index in its set is also its key in the
 * symbol map and its place in the list of titles.
 */
#include "plot/items/kuvplotmultibarchart.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitemhelp_p.h"

#include <algorithm>

namespace Zarvik {

struct CkuvPlotMultiBarChart::PrivateData {
    ChartStyle style = Grouped;
    CkuvList<CkuvPlotText> barTitles;
    // Owns its symbols. A missing key means no symbol; setSymbol never stores null.
    CkuvMap<int, CkuvPlotColumnSymbol *> symbolMap;
};

CkuvPlotMultiBarChart::CkuvPlotMultiBarChart(const CkuvPlotText &title)
    : CkuvPlotAbstractBarChart(title), d_data(nullptr)
{
    init();
}

CkuvPlotMultiBarChart::CkuvPlotMultiBarChart(const std::string &title)
    : CkuvPlotAbstractBarChart(kuvPlotTitle(title)), d_data(nullptr)
{
    init();
}

void CkuvPlotMultiBarChart::init()
{
    d_data = new PrivateData;
    // Gives the chart an empty series from the start, since drawSeries reads data() without a null
    // check.
    setData(new CkuvPlotSetSeriesData());
}

CkuvPlotMultiBarChart::~CkuvPlotMultiBarChart()
{
    // Has to come before the delete, because PrivateData does not free the symbols itself.
    resetSymbolMap();
    delete d_data;
}

int CkuvPlotMultiBarChart::rtti() const { return Rtti_PlotMultiBarChart; }

void CkuvPlotMultiBarChart::setSamples(const CkuvVector<CkuvPlotSetSample> &samples)
{
    setData(new CkuvPlotSetSeriesData(samples));
}

// The index of a set becomes its position, so three sets stand at 0, 1 and 2.
void CkuvPlotMultiBarChart::setSamples(const CkuvVector<CkuvVector<double>> &sets)
{
    CkuvVector<CkuvPlotSetSample> samples;
    samples.reserve(sets.size());
    for (int i = 0; i < sets.size(); ++i)
        samples.append(CkuvPlotSetSample(i, sets.at(i)));
    setSamples(samples);
}

void CkuvPlotMultiBarChart::setSamples(CkuvPlotSeriesData<CkuvPlotSetSample> *series) { setData(series); }

void CkuvPlotMultiBarChart::setStyle(ChartStyle style)
{
    kuvPlotChange(this, d_data->style, style);
}

CkuvPlotMultiBarChart::ChartStyle CkuvPlotMultiBarChart::style() const { return d_data->style; }

void CkuvPlotMultiBarChart::setBarTitles(const CkuvList<CkuvPlotText> &titles)
{
    d_data->barTitles = titles;
    itemChanged();
}

CkuvList<CkuvPlotText> CkuvPlotMultiBarChart::barTitles() const { return d_data->barTitles; }

// Takes ownership of the symbol and deletes the one it replaces. Null removes the entry, and a
// negative index is ignored, in which case the symbol stays with the caller.
void CkuvPlotMultiBarChart::setSymbol(int barIndex, CkuvPlotColumnSymbol *symbol)
{
    if (barIndex < 0)
        return;
    CkuvMap<int, CkuvPlotColumnSymbol *> &map = d_data->symbolMap;
    if (!map.contains(barIndex)) {
        if (!symbol)
            return;
        map.insert(barIndex, symbol);
    } else {
        CkuvPlotColumnSymbol *old = map.value(barIndex);
        // Setting the same symbol again must stop here, or it would be deleted and then stored.
        if (old == symbol)
            return;
        delete old;
        if (symbol)
            map.insert(barIndex, symbol);
        else
            map.remove(barIndex);
    }
    legendChanged();
    itemChanged();
}

const CkuvPlotColumnSymbol *CkuvPlotMultiBarChart::symbol(int barIndex) const
{
    return d_data->symbolMap.value(barIndex, nullptr);
}

// Changes made through this pointer bypass the notifications in setSymbol.
CkuvPlotColumnSymbol *CkuvPlotMultiBarChart::symbol(int barIndex) { return d_data->symbolMap.value(barIndex, nullptr); }

void CkuvPlotMultiBarChart::resetSymbolMap()
{
    for (auto it = d_data->symbolMap.begin(); it != d_data->symbolMap.end(); ++it)
        delete it.value();
    d_data->symbolMap.clear();
}

CkuvRectF CkuvPlotMultiBarChart::boundingRect() const
{
    const int n = int(dataSize());
    if (n == 0)
        return CkuvPlotSeriesItem::boundingRect();
    const double base = baseline();
    if (d_data->style != Stacked)
        return withBaseline(CkuvPlotSeriesItem::boundingRect());

    // A stack reaches as far as the sum of its set, so the extent is computed here. The range
    // starts at the baseline, which therefore is always part of it. With baseline 0, {1, 2, 3} at
    // 0 and {4, 1} at 1 give sums 6 and 5, so x runs from 0 to 1 and y from 0 to 6.
    double xMin = 0, xMax = 0, yMin = base, yMax = base;
    for (int i = 0; i < n; ++i) {
        const CkuvPlotSetSample s = sample(i);
        if (i == 0) {
            xMin = xMax = s.value;
        } else {
            xMin = std::min(xMin, s.value);
            xMax = std::max(xMax, s.value);
        }
        double sum = base;
        for (int k = 0; k < s.set.size(); ++k)
            sum += s.set.at(k);
        yMin = std::min(yMin, sum);
        yMax = std::max(yMax, sum);
    }
    CkuvRectF rect(xMin, yMin, xMax - xMin, yMax - yMin);
    // The rectangle is built with positions along x; a horizontal chart has them along y, so the
    // axes are swapped.
    if (orientation() == Horizontal)
        rect = CkuvRectF(rect.y(), rect.x(), rect.height(), rect.width());
    return rect;
}

void CkuvPlotMultiBarChart::drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                       const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect, int from,
                                       int to) const
{
    // A negative end means the last sample. An empty series gives -1 here and is caught by the
    // range check below.
    if (to < 0)
        to = int(dataSize()) - 1;
    if (from < 0)
        from = 0;
    if (to < from || !painter)
        return;
    // Taken from the data and not from boundingRect(), which swaps the axes for a horizontal
    // chart, while the sample width needs the extent along the positions.
    const CkuvRectF br = data()->boundingRect();
    const CkuvPlotInterval interval(br.left(), br.right());
    // One save for the whole run keeps whatever the symbols set on the painter away from the
    // caller.
    painter->save();
    for (int i = from; i <= to; ++i)
        drawSample(painter, xMap, yMap, canvasRect, interval, i, sample(i));
    painter->restore();
}

void CkuvPlotMultiBarChart::drawSample(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                       const CkuvPlotScaleMap &yMap, const CkuvRectF &canvasRect,
                                       const CkuvPlotInterval &boundingInterval, int index,
                                       const CkuvPlotSetSample &sample) const
{
    // Also protects drawGroupedBars, which divides by the size of the set.
    if (sample.set.isEmpty())
        return;
    const double length = intervalLength(boundingInterval);
    // The width is measured along the position axis, which is y for a horizontal chart.
    const double w = orientation() == Horizontal ? sampleWidth(yMap, canvasRect.height(), length, sample.value)
                                                 : sampleWidth(xMap, canvasRect.width(), length, sample.value);
    if (d_data->style == Stacked)
        drawStackedBars(painter, xMap, yMap, index, w, sample);
    else
        drawGroupedBars(painter, xMap, yMap, index, w, sample);
}

// Splits the sample width evenly and sets the bars side by side, centred on the position. With
// width 30, three bars and a position at 100, p0 is 85 and the bars cover 85 to 95, 95 to 105 and
// 105 to 115.
void CkuvPlotMultiBarChart::drawGroupedBars(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                            const CkuvPlotScaleMap &yMap, int index, double sampleWidth,
                                            const CkuvPlotSetSample &sample) const
{
    const int n = sample.set.size();
    const double b = sampleWidth / n;
    const bool horizontal = orientation() == Horizontal;
    const CkuvPlotScaleMap &posMap = horizontal ? yMap : xMap;
    const CkuvPlotScaleMap &valMap = horizontal ? xMap : yMap;
    const double base = valMap.transform(baseline());
    const double p0 = posMap.transform(sample.value) - sampleWidth / 2;
    for (int i = 0; i < n; ++i) {
        const double v = valMap.transform(sample.set.at(i));
        const CkuvPlotInterval across = CkuvPlotInterval(p0 + i * b, p0 + i * b + b).normalized();
        // Neighbours share an edge; from the second bar on the lower border is excluded, so that
        // edge belongs to one bar only.
        const CkuvPlotInterval::BorderFlags flags = i == 0 ? CkuvPlotInterval::IncludeBorders
                                                           : CkuvPlotInterval::ExcludeMinimum;
        CkuvPlotColumnRect rect;
        if (horizontal) {
            rect.hInterval = CkuvPlotInterval(base, v).normalized();
            rect.vInterval = CkuvPlotInterval(across.minValue(), across.maxValue(), flags);
            rect.direction = base < v ? CkuvPlotColumnRect::GrowsRight : CkuvPlotColumnRect::GrowsLeft;
        } else {
            rect.hInterval = CkuvPlotInterval(across.minValue(), across.maxValue(), flags);
            rect.vInterval = CkuvPlotInterval(base, v).normalized();
            // Compared in canvas coordinates, where y grows downwards: a bar whose end has the
            // larger y grows down, whatever the sign of its value.
            rect.direction = base < v ? CkuvPlotColumnRect::GrowsDown : CkuvPlotColumnRect::GrowsUp;
        }
        drawBar(painter, index, i, rect);
    }
}

// Places the bars end to end from the baseline, each starting where the last drawn one ended. The
// first non-zero value sets the direction of the whole stack.
void CkuvPlotMultiBarChart::drawStackedBars(CkuvPainter *painter, const CkuvPlotScaleMap &xMap,
                                            const CkuvPlotScaleMap &yMap, int index, double sampleWidth,
                                            const CkuvPlotSetSample &sample) const
{
    const bool horizontal = orientation() == Horizontal;
    const CkuvPlotScaleMap &posMap = horizontal ? yMap : xMap;
    const CkuvPlotScaleMap &valMap = horizontal ? xMap : yMap;
    const double p0 = posMap.transform(sample.value) - sampleWidth / 2;
    const CkuvPlotInterval across = CkuvPlotInterval(p0, p0 + sampleWidth).normalized();

    bool positive = true; // all zero counts as positive
    for (int i = 0; i < sample.set.size(); ++i)
        if (sample.set.at(i) != 0.0) {
            positive = sample.set.at(i) > 0.0;
            break;
        }
    // True when the stack runs towards larger canvas coordinates. Positive values on an inverted
    // map, or negative ones on a map that is not inverted, run towards smaller ones.
    const bool sense = valMap.isInverted() != positive;

    CkuvPlotColumnRect rect;
    if (horizontal) {
        rect.vInterval = across;
        rect.direction = sense ? CkuvPlotColumnRect::GrowsRight : CkuvPlotColumnRect::GrowsLeft;
    } else {
        rect.hInterval = across;
        rect.direction = sense ? CkuvPlotColumnRect::GrowsDown : CkuvPlotColumnRect::GrowsUp;
    }

    double sum = baseline();
    bool first = true;
    for (int i = 0; i < sample.set.size(); ++i) {
        const double v = sample.set.at(i);
        if (v == 0.0)
            continue;
        const double p1 = valMap.transform(sum), p2 = valMap.transform(sum + v);
        // A bar running against the stack is left out before the sum changes. With baseline 0, {3,
        // -1, 2} is drawn as 0 to 3 and 3 to 5.
        if ((p2 > p1) != sense)
            continue;
        const CkuvPlotInterval range = CkuvPlotInterval(p1, p2).normalized();
        // The edge shared with the previous bar is excluded: the minimum when the stack runs to
        // larger coordinates, the maximum otherwise. If bars run from 100 to 80 and from 80 to 50,
        // the second range is 50 to 80 and gives up 80.
        const CkuvPlotInterval::BorderFlags flags =
            first ? CkuvPlotInterval::IncludeBorders
                  : (sense ? CkuvPlotInterval::ExcludeMinimum : CkuvPlotInterval::ExcludeMaximum);
        const CkuvPlotInterval valueInterval(range.minValue(), range.maxValue(), flags);
        if (horizontal)
            rect.hInterval = valueInterval;
        else
            rect.vInterval = valueInterval;
        drawBar(painter, index, i, rect);
        // Cleared only after a bar was drawn, so leading zeros do not cost the first visible bar
        // its border.
        first = false;
        sum += v;
    }
}

// Looks for a symbol in three steps: a special one for this very bar, the stored one for the bar
// index, then a plain framed box. A negative sample index skips the first step.
void CkuvPlotMultiBarChart::drawBar(CkuvPainter *painter, int sampleIndex, int barIndex,
                                    const CkuvPlotColumnRect &rect) const
{
    if (sampleIndex >= 0) {
        if (CkuvPlotColumnSymbol *special = specialSymbol(sampleIndex, barIndex)) {
            special->draw(painter, rect);
            // The special symbol is used once and deleted here, so an override of specialSymbol
            // has to return a new object on each call, not a stored one.
            delete special;
            return;
        }
    }
    if (const CkuvPlotColumnSymbol *stored = symbol(barIndex)) {
        stored->draw(painter, rect);
        return;
    }
    CkuvPlotColumnSymbol plain(CkuvPlotColumnSymbol::BoxStyle);
    plain.setLineWidth(1);
    plain.setFrameStyle(CkuvPlotColumnSymbol::PlainFrame);
    plain.draw(painter, rect);
}

// Null lets drawBar go on to the stored symbol.
CkuvPlotColumnSymbol *CkuvPlotMultiBarChart::specialSymbol(int, int) const { return nullptr; }

CkuvList<CkuvPlotLegendData> CkuvPlotMultiBarChart::legendData() const
{
    // The count is that of the titles, not of the bars in the samples.
    return barLegendData(d_data->barTitles.size(), [this](int i) { return d_data->barTitles.at(i); });
}

CkuvImage CkuvPlotMultiBarChart::legendIcon(int barIndex, const CkuvSizeF &size) const
{
    return barLegendIcon(size, [this, barIndex](CkuvPainter *painter, const CkuvPlotColumnRect &rect) {
        // An icon stands for a bar in general and not for one sample, hence the -1.
        drawBar(painter, -1, barIndex, rect);
    });
}

} // namespace Zarvik
