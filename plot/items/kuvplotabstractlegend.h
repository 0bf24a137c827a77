#pragma once
#include "kernel/kuvlist.h"
#include "kernel/variant/kuvvariant.h"
#include "plot/items/kuvplotlegenddata.h"
#include "window/widgets/display/kuvframe.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace Zarvik {

class CkuvPainter;

// The interface of every legend widget the plot, its layout and its renderer talk to.
class KUV_EXPORT CkuvPlotAbstractLegend : public CkuvFrame {
public:
    explicit CkuvPlotAbstractLegend(CkuvWidget *parent = nullptr);
    ~CkuvPlotAbstractLegend() override;

    virtual void renderLegend(CkuvPainter *painter, const CkuvRectF &rect, bool fillBackground) const = 0;
    virtual bool isEmpty() const = 0;
    // Flags of KUV::Orientation.
    virtual int scrollExtent(KUV::Orientation orientation) const;
    virtual void updateLegend(const CkuvVariant &itemInfo, const CkuvList<CkuvPlotLegendData> &data) = 0;
};

} // namespace Zarvik
