/*
 * Keeps a plot's items in a list sorted by z and finds positions in it by binary search. Items
 * enter and leave through attachItem; detachItems walks the list and relies on that same path, and
 * the destructor uses it to empty the dictionary. The remaining hooks do nothing or return neutral
 * values.
 */
#include "plot/items/kuvplotdict.h"

namespace Zarvik {

struct CkuvPlotDict::PrivateData {
    CkuvPlotItemList items;
    bool autoDelete = true;
};

CkuvPlotDict::CkuvPlotDict() : d_data(new PrivateData) {}

// Virtual calls made from here reach this class's own attachItem, since a deriving part of the
// object is already destroyed.
CkuvPlotDict::~CkuvPlotDict()
{
    detachItems(0, d_data->autoDelete);
    delete d_data;
}

void CkuvPlotDict::setAutoDelete(bool on)
{
    d_data->autoDelete = on;
}

bool CkuvPlotDict::autoDelete() const
{
    return d_data->autoDelete;
}

const CkuvPlotItemList &CkuvPlotDict::itemList() const
{
    return d_data->items;
}

CkuvPlotItemList CkuvPlotDict::itemList(int rtti) const
{
    if (rtti == CkuvPlotItem::Rtti_PlotItem)
        return d_data->items;
    CkuvPlotItemList list;
    for (CkuvPlotItem *item : d_data->items)
        if (item->rtti() == rtti)
            list.append(item);
    return list;
}

// The argument alone decides about deletion; the stored flag counts in the destructor. Each item
// is detached before it is deleted.
void CkuvPlotDict::detachItems(int rtti, bool autoDelete)
{
    // A copy: each detach takes the item out of the list being walked.
    const CkuvPlotItemList items = d_data->items;
    for (CkuvPlotItem *item : items) {
        if (rtti != CkuvPlotItem::Rtti_PlotItem && item->rtti() != rtti)
            continue;
        item->attach(nullptr);
        if (autoDelete)
            delete item;
    }
}

void CkuvPlotDict::attachItem(CkuvPlotItem *item, bool on)
{
    if (on)
        insertItem(item);
    else
        removeItem(item);
}

void CkuvPlotDict::autoRefresh() {}

void CkuvPlotDict::updateLegend(const CkuvPlotItem *) {}

CkuvPlot *CkuvPlotDict::ownerPlot() const
{
    return nullptr;
}

CkuvPlotScaleMap CkuvPlotDict::canvasMap(int) const
{
    return CkuvPlotScaleMap();
}

namespace {
// The first position whose z is above z (upper) or not below it (lower).
int zBound(const CkuvPlotItemList &items, double z, bool upper)
{
    // For z values 10, 20, 20, 30 and z 20, upper gives 3 and lower gives 1. If no item qualifies,
    // the result is size().
    int lo = 0, hi = items.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const double mz = items.at(mid)->z();
        if (upper ? mz > z : mz >= z)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
} // namespace

void CkuvPlotDict::insertItem(CkuvPlotItem *item)
{
    if (!item)
        return;
    // After every item of the same z.
    d_data->items.insert(zBound(d_data->items, item->z(), true), item);
}

// The search starts at the first item with this item's current z, so an item has to be removed
// before its z is raised. An item that is not found leaves the list unchanged.
void CkuvPlotDict::removeItem(CkuvPlotItem *item)
{
    if (!item)
        return;
    CkuvPlotItemList &items = d_data->items;
    for (int i = zBound(items, item->z(), false); i < items.size(); ++i)
        if (items.at(i) == item) {
            items.removeAt(i);
            return;
        }
}

} // namespace Zarvik
