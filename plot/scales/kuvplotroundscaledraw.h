#pragma once
#include "kernel/tools/kuvpoint.h"
#include "plot/scales/kuvplotabstractscaledraw.h"

namespace Zarvik {

// A scale on a circle arc. Angles run clockwise from 12 o'clock; the map turns values into angles.
class KUV_EXPORT CkuvPlotRoundScaleDraw : public CkuvPlotAbstractScaleDraw {
public:
    CkuvPlotRoundScaleDraw();
    ~CkuvPlotRoundScaleDraw() override;

    void setRadius(double radius);
    double radius() const;
    void moveCenter(const CkuvPointF &center);
    void moveCenter(double x, double y) { moveCenter(CkuvPointF(x, y)); }
    CkuvPointF center() const;
    void setAngleRange(double angle1, double angle2);

    double extent(const CkuvFont &font) const override;

protected:
    void drawTick(CkuvPainter *painter, double value, double length) const override;
    void drawBackbone(CkuvPainter *painter) const override;
    void drawLabel(CkuvPainter *painter, double value) const override;

private:
    bool angleInRange(double angle) const;

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
