#pragma once
#include "plot/items/kuvplotitem.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace Zarvik {

// A band between two values across the whole canvas: horizontal (an interval of y) or
// vertical (an interval of x), filled and edged.
class KUV_EXPORT CkuvPlotZoneItem : public CkuvPlotItem {
public:
    CkuvPlotZoneItem();
    ~CkuvPlotZoneItem() override;

    int rtti() const override;

    void setOrientation(KUV::Orientation orientation);
    KUV::Orientation orientation() const;
    void setInterval(const CkuvPlotInterval &interval);
    void setInterval(double min, double max);
    const CkuvPlotInterval &interval() const;
    void setPen(const CkuvPen &pen);
    void setPen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    const CkuvPen &pen() const;
    void setBrush(const CkuvBrush &brush);
    const CkuvBrush &brush() const;

    CkuvRectF boundingRect() const override;
    void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
              const CkuvRectF &canvasRect) const override;

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
