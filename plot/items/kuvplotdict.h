#pragma once
#include "plot/items/kuvplotitem.h"

namespace Zarvik {

// The items of a plot, sorted by ascending z; equal z keep their insertion order. The plot
// widget derives from it and overrides the four hooks that attached items call; a bare
// dictionary only keeps the list.
class KUV_EXPORT CkuvPlotDict {
public:
    CkuvPlotDict();
    virtual ~CkuvPlotDict();

    void setAutoDelete(bool on);
    bool autoDelete() const;

    const CkuvPlotItemList &itemList() const;
    // rtti 0: every item; otherwise the items of that kind, in dictionary order.
    CkuvPlotItemList itemList(int rtti) const;
    void detachItems(int rtti = 0, bool autoDelete = true);

    // Called by CkuvPlotItem::attach: on inserts the item, off removes it.
    virtual void attachItem(CkuvPlotItem *item, bool on);
    // Called by CkuvPlotItem::itemChanged of an attached item.
    virtual void autoRefresh();
    // Called by CkuvPlotItem::legendChanged of an attached item that shows in the legend.
    virtual void updateLegend(const CkuvPlotItem *item);
    // The plot widget this dictionary is part of; null for a bare dictionary.
    virtual CkuvPlot *ownerPlot() const;
    // The scale map of an axis in canvas coordinates; a default map for a bare dictionary.
    virtual CkuvPlotScaleMap canvasMap(int axisId) const;

protected:
    void insertItem(CkuvPlotItem *item);
    void removeItem(CkuvPlotItem *item);

private:
    CkuvPlotDict(const CkuvPlotDict &) = delete;
    CkuvPlotDict &operator=(const CkuvPlotDict &) = delete;

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
