#pragma once
// A speedometer on the plot dial: a 270-degree scale that turns under a
// fixed arrow needle, with a label drawn at the bottom of the scale.

#include "kernel/text/kuvstring.h"
#include "plot/dials/kuvplotdial.h"

namespace Zarvik {

class KUV_EXPORT SpeedDial : public CkuvPlotDial {
public:
    explicit SpeedDial(CkuvWidget *parent = nullptr);
    ~SpeedDial() override;

    void setLabel(const CkuvString &label);
    CkuvString label() const;

protected:
    void drawScaleContents(CkuvPainter *painter, const CkuvPointF &center, double radius) const override;

private:
    CkuvString m_label;
};

} // namespace Zarvik
