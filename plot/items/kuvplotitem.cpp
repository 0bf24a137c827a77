/*
 * Holds the state shared by everything drawn on a plot and reports changes to the dictionary the
 * item is attached to. Setters compare or check the new value, store it, and then call
 * itemChanged() for a repaint or legendChanged() for the legend entry; both do nothing while the
 * item is detached. Attaching and changing z go through the dictionary's attachItem(), which must
 * see the item leave before it enters again. The legend entry is assembled on request from the
 * title and the icon a subclass may supply.
 */
#include "plot/items/kuvplotitem.h"

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotdict.h"
#include "plot/widgets/kuvplot.h"

#include <cmath>

namespace Zarvik {

struct CkuvPlotItem::PrivateData {
    CkuvPlotDict *plot = nullptr;
    bool visible = true;
    int attributes = 0;
    int interests = 0;
    int renderHints = 0;
    unsigned int renderThreadCount = 1;
    double z = 0.0;
    // The defaults are the bottom x axis and the left y axis. The setters refuse ids of the wrong
    // kind, so these two fields stay within 2 to 3 and 0 to 1.
    int xAxis = 2;
    int yAxis = 0;
    CkuvPlotText title;
    CkuvSize legendIconSize = CkuvSize(8, 8);
};

namespace {
// Every bit of f is in s, and f is not 0 unless s is 0 too.
bool bitTest(int s, int f)
{
    // The second part handles f = 0, for which the mask test alone would hold for every s:
    // bitTest(4, 0) is false, bitTest(0, 0) is true.
    return (s & f) == f && (f != 0 || s == 0);
}

// Sets or clears f in s; false when the test already gave on.
bool changeBits(int &s, int f, bool on)
{
    if (bitTest(s, f) == on)
        return false;
    if (on)
        s |= f;
    else
        s &= ~f;
    return true;
}
} // namespace

CkuvPlotItem::CkuvPlotItem(const CkuvPlotText &title) : d_data(new PrivateData)
{
    d_data->title = title;
}

CkuvPlotItem::~CkuvPlotItem()
{
    // Detaching has to come first, because it reads d_data and takes this item out of the
    // dictionary. The subclass part is already destroyed here, so a virtual call made on the item
    // meanwhile reaches this class's version.
    attach(nullptr);
    delete d_data;
}

void CkuvPlotItem::attach(CkuvPlot *plot)
{
    // The cast selects the dictionary overload; without it the call would choose this same
    // function and recurse without end.
    attach(static_cast<CkuvPlotDict *>(plot));
}

void CkuvPlotItem::attach(CkuvPlotDict *plot)
{
    if (plot == d_data->plot)
        return;
    // The old dictionary is told while d_data->plot still points to it, and the new one after the
    // pointer has moved, so dict() names the dictionary being called in both cases.
    if (d_data->plot)
        d_data->plot->attachItem(this, false);
    d_data->plot = plot;
    if (plot)
        plot->attachItem(this, true);
}

CkuvPlot *CkuvPlotItem::plot() const
{
    return d_data->plot ? d_data->plot->ownerPlot() : nullptr;
}

CkuvPlotDict *CkuvPlotItem::dict() const
{
    return d_data->plot;
}

int CkuvPlotItem::rtti() const
{
    return Rtti_PlotItem;
}

void CkuvPlotItem::setTitle(const CkuvPlotText &title)
{
    if (d_data->title != title) {
        d_data->title = title;
        legendChanged();
    }
}

void CkuvPlotItem::setTitle(const CkuvString &title)
{
    setTitle(CkuvPlotText(title, CkuvPlotText::AutoText));
}

const CkuvPlotText &CkuvPlotItem::title() const
{
    return d_data->title;
}

void CkuvPlotItem::setItemAttribute(ItemAttribute attribute, bool on)
{
    if (!changeBits(d_data->attributes, attribute, on))
        return;
    if (attribute == ShowInLegend)
        legendChanged();
    itemChanged();
}

bool CkuvPlotItem::testItemAttribute(ItemAttribute attribute) const
{
    return bitTest(d_data->attributes, attribute);
}

void CkuvPlotItem::setItemInterest(ItemInterest interest, bool on)
{
    if (changeBits(d_data->interests, interest, on))
        itemChanged();
}

bool CkuvPlotItem::testItemInterest(ItemInterest interest) const
{
    return bitTest(d_data->interests, interest);
}

void CkuvPlotItem::setRenderHint(RenderHint hint, bool on)
{
    if (changeBits(d_data->renderHints, hint, on))
        itemChanged();
}

bool CkuvPlotItem::testRenderHint(RenderHint hint) const
{
    return bitTest(d_data->renderHints, hint);
}

void CkuvPlotItem::setRenderThreadCount(unsigned int count)
{
    // Stored as given, zero included, and without a notification: a new count does not cause a
    // repaint by itself.
    d_data->renderThreadCount = count;
}

unsigned int CkuvPlotItem::renderThreadCount() const
{
    return d_data->renderThreadCount;
}

void CkuvPlotItem::setLegendIconSize(const CkuvSize &size)
{
    if (size.width() != d_data->legendIconSize.width() || size.height() != d_data->legendIconSize.height()) {
        d_data->legendIconSize = size;
        legendChanged();
    }
}

CkuvSize CkuvPlotItem::legendIconSize() const
{
    return d_data->legendIconSize;
}

void CkuvPlotItem::setZ(double z)
{
    if (d_data->z == z)
        return;
    // Out of the dictionary under the old z, back in under the new one: the list stays sorted.
    CkuvPlotDict *plot = d_data->plot;
    // attachItem() is called directly instead of attach(), so d_data->plot stays set and dict()
    // keeps its answer while the item is briefly out of the list.
    if (plot)
        plot->attachItem(this, false);
    d_data->z = z;
    if (plot)
        plot->attachItem(this, true);
    itemChanged();
}

double CkuvPlotItem::z() const
{
    return d_data->z;
}

void CkuvPlotItem::setVisible(bool on)
{
    if (on != d_data->visible) {
        d_data->visible = on;
        itemChanged();
    }
}

bool CkuvPlotItem::isVisible() const
{
    return d_data->visible;
}

void CkuvPlotItem::setAxes(int xAxis, int yAxis)
{
    // Each id is checked on its own: setAxes(3, 5) moves the x axis to 3 and keeps the old y axis.
    // The notification follows in either case.
    if (isXAxis(xAxis))
        d_data->xAxis = xAxis;
    if (isYAxis(yAxis))
        d_data->yAxis = yAxis;
    itemChanged();
}

void CkuvPlotItem::setXAxis(int axis)
{
    if (isXAxis(axis)) {
        d_data->xAxis = axis;
        itemChanged();
    }
}

void CkuvPlotItem::setYAxis(int axis)
{
    if (isYAxis(axis)) {
        d_data->yAxis = axis;
        itemChanged();
    }
}

int CkuvPlotItem::xAxis() const
{
    return d_data->xAxis;
}

int CkuvPlotItem::yAxis() const
{
    return d_data->yAxis;
}

void CkuvPlotItem::itemChanged()
{
    if (d_data->plot)
        d_data->plot->autoRefresh();
}

void CkuvPlotItem::legendChanged()
{
    if (testItemAttribute(ShowInLegend) && d_data->plot)
        d_data->plot->updateLegend(this);
}

CkuvRectF CkuvPlotItem::boundingRect() const
{
    return CkuvRectF(1.0, 1.0, -2.0, -2.0);
}

void CkuvPlotItem::getCanvasMarginHint(const CkuvPlotScaleMap &, const CkuvPlotScaleMap &, const CkuvRectF &,
                                       double &left, double &top, double &right, double &bottom) const
{
    left = top = right = bottom = 0.0;
}

void CkuvPlotItem::updateScaleDiv(const CkuvPlotScaleDiv &, const CkuvPlotScaleDiv &) {}

void CkuvPlotItem::updateLegend(const CkuvPlotItem *, const CkuvList<CkuvPlotLegendData> &) {}

CkuvList<CkuvPlotLegendData> CkuvPlotItem::legendData() const
{
    CkuvPlotLegendData data;
    CkuvPlotText label = d_data->title;
    // Only the lowest render flag is kept for the legend. The change is made on a local text, so
    // the item's own title keeps its flags.
    label.setRenderFlags(label.renderFlags() & 1);
    data.setValue(CkuvPlotLegendData::TitleRole, CkuvPlotLegendData::fromText(label));

    const CkuvSize sz = legendIconSize();
    const CkuvImage icon = legendIcon(0, CkuvSizeF(sz.width(), sz.height()));
    // A null icon leaves the role out altogether, so hasRole(IconRole) is false. That is the
    // normal case for a subclass that does not override legendIcon().
    if (!icon.isNull())
        data.setValue(CkuvPlotLegendData::IconRole, CkuvPlotLegendData::fromImage(icon));

    CkuvList<CkuvPlotLegendData> list;
    list.append(data);
    return list;
}

CkuvImage CkuvPlotItem::legendIcon(int, const CkuvSizeF &) const
{
    return CkuvImage();
}

CkuvImage CkuvPlotItem::defaultIcon(const CkuvBrush &brush, const CkuvSizeF &size) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return CkuvImage();
    const int w = int(size.width()), h = int(size.height());
    // A size such as 0.5 by 8 passes the first test but is cut to a width of 0, so the whole pixel
    // counts are tested again.
    if (w <= 0 || h <= 0)
        return CkuvImage();
    CkuvImage icon(w, h, KUV::FormatArgb32);
    // Clearing to transparent first keeps whatever the brush does not cover see-through.
    icon.fill(CkuvRgba(0, 0, 0, 0));
    CkuvPainter painter(&icon);
    painter.setBrush(brush);
    painter.drawRect(0, 0, size.width(), size.height());
    return icon;
}

CkuvRectF CkuvPlotItem::scaleRect(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap) const
{
    return CkuvRectF(xMap.s1(), yMap.s1(), std::fabs(xMap.sDist()), std::fabs(yMap.sDist()));
}

CkuvRectF CkuvPlotItem::paintRect(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap) const
{
    return CkuvRectF(xMap.p1(), yMap.p1(), std::fabs(xMap.pDist()), std::fabs(yMap.pDist()));
}

} // namespace Zarvik
