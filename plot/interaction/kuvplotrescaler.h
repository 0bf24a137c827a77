#pragma once
#include "kernel/kuvobject.h"
#include "kernel/tools/kuvsize.h"
#include "plot/scales/kuvplotinterval.h"

namespace Zarvik {

class CkuvPlot;
class CkuvResizeEvent;
class CkuvWidget;

// Keeps a plot's scales in step with its canvas size: on a resize the reference axis grows or
// shrinks by the policy, and every axis with an aspect ratio follows so that one of its units
// keeps that ratio to one unit of the reference axis.
class KUV_EXPORT CkuvPlotRescaler : public CkuvObject {
public:
    enum RescalePolicy { RescaleFixed = 0, RescaleExpanding = 1, RescaleFitting = 2 };
    enum ExpandingDirection { ExpandUpward = 0, ExpandDownward = 1, ExpandBothWays = 2 };

    CkuvPlotRescaler(CkuvWidget *canvas, int referenceAxis = 2, RescalePolicy policy = RescaleExpanding);
    ~CkuvPlotRescaler() override;

    void setEnabled(bool on);
    bool isEnabled() const;
    void setRescalePolicy(RescalePolicy policy);
    RescalePolicy rescalePolicy() const;
    void setReferenceAxis(int axis);
    int referenceAxis() const;
    void setExpandingDirection(ExpandingDirection direction);
    void setExpandingDirection(int axis, ExpandingDirection direction);
    ExpandingDirection expandingDirection(int axis) const;
    void setAspectRatio(double ratio);
    void setAspectRatio(int axis, double ratio);
    double aspectRatio(int axis) const;
    void setIntervalHint(int axis, const CkuvPlotInterval &interval);
    CkuvPlotInterval intervalHint(int axis) const;

    CkuvWidget *canvas();
    const CkuvWidget *canvas() const;
    CkuvPlot *plot();
    const CkuvPlot *plot() const;

    bool eventFilter(CkuvObject *object, CkuvEvent *event) override;
    void rescale() const;

    int orientation(int axis) const;
    CkuvPlotInterval interval(int axis) const;
    double pixelDist(int axis, const CkuvSize &size) const;
    static CkuvPlotInterval expandInterval(const CkuvPlotInterval &interval, double width, ExpandingDirection direction);

protected:
    virtual void canvasResizeEvent(CkuvResizeEvent *event);
    virtual void rescale(const CkuvSize &oldSize, const CkuvSize &newSize) const;
    virtual CkuvPlotInterval expandScale(int axis, const CkuvSize &oldSize, const CkuvSize &newSize) const;
    virtual CkuvPlotInterval syncScale(int axis, const CkuvPlotInterval &reference, const CkuvSize &size) const;
    virtual void updateScales(CkuvPlotInterval intervals[4]) const;

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
