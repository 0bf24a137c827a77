/*
 * Links a plot item to a sample store whose type it does not know. Drawing is passed to
 * drawSeries() for the full range of samples, and the bounding rectangle comes from the store's
 * dataRect(). In the other direction, scale changes go to the store as its area of interest, and
 * dataChanged() reports new data through itemChanged().
 */
#include "plot/items/kuvplotseriesitem.h"

namespace Zarvik {

struct CkuvPlotSeriesItem::PrivateData {
    KUV::Orientation orientation = CkuvPlotSeriesItem::Vertical;
};

CkuvPlotSeriesItem::CkuvPlotSeriesItem(const CkuvPlotText &title) : CkuvPlotItem(title), d_data(new PrivateData)
{
    setItemInterest(WatchScales, true);
}

CkuvPlotSeriesItem::CkuvPlotSeriesItem(const CkuvString &title)
    : CkuvPlotSeriesItem(CkuvPlotText(title, CkuvPlotText::AutoText))
{
}

CkuvPlotSeriesItem::~CkuvPlotSeriesItem()
{
    delete d_data;
}

void CkuvPlotSeriesItem::setOrientation(KUV::Orientation orientation)
{
    if (orientation != d_data->orientation) {
        d_data->orientation = orientation;
        legendChanged();
        itemChanged();
    }
}

KUV::Orientation CkuvPlotSeriesItem::orientation() const
{
    return d_data->orientation;
}

void CkuvPlotSeriesItem::draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                              const CkuvRectF &canvasRect) const
{
    drawSeries(painter, xMap, yMap, canvasRect, 0, -1);
}

CkuvRectF CkuvPlotSeriesItem::boundingRect() const
{
    return dataRect();
}

void CkuvPlotSeriesItem::updateScaleDiv(const CkuvPlotScaleDiv &xDiv, const CkuvPlotScaleDiv &yDiv)
{
    // An x scale from 10 to 30 and a y scale from 0 to 5 become the rectangle (10, 0, 20, 5), in
    // scale values, not pixels.
    setRectOfInterest(CkuvRectF(xDiv.lowerBound(), yDiv.lowerBound(), xDiv.range(), yDiv.range()));
}

void CkuvPlotSeriesItem::dataChanged()
{
    itemChanged();
}

} // namespace Zarvik
