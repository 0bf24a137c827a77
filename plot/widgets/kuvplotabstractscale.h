/*
 * Declares a base class for widgets built around a scale, where bounds, division and position
 * mapping are all read from one scale draw. Anyone may change the bounds, tick limits or engine,
 * but swapping the scale draw and reacting to changes are kept for subclasses.
 */
#pragma once
#include "plot/scales/kuvplotinterval.h"
#include "plot/scales/kuvplotscalediv.h"
#include "plot/scales/kuvplotscalemap.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvPlotAbstractScaleDraw;
class CkuvPlotScaleEngine;

// A widget showing one scale: owns a scale engine and a scale draw and rebuilds the division
// whenever the bounds or the step settings change; subclasses hear of it through scaleChange.
class KUV_EXPORT CkuvPlotAbstractScale : public CkuvWidget {
public:
    explicit CkuvPlotAbstractScale(CkuvWidget *parent = nullptr);
    ~CkuvPlotAbstractScale() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    void setScale(double lower, double upper);
    void setScale(const CkuvPlotInterval &interval);
    void setScale(const CkuvPlotScaleDiv &scaleDiv);
    void setLowerBound(double value);
    void setUpperBound(double value);
    double lowerBound() const;
    double upperBound() const;
    // Ordered regardless of direction, unlike lowerBound and upperBound, which may run downwards.
    double minimum() const;
    double maximum() const;

    void setScaleMaxMajor(int ticks);
    int scaleMaxMajor() const;
    void setScaleMaxMinor(int ticks);
    int scaleMaxMinor() const;
    void setScaleStepSize(double stepSize);
    double scaleStepSize() const;

    // Takes ownership and deletes the previous engine; null is ignored.
    void setScaleEngine(CkuvPlotScaleEngine *engine);
    const CkuvPlotScaleEngine *scaleEngine() const;
    CkuvPlotScaleEngine *scaleEngine();

    const CkuvPlotAbstractScaleDraw *abstractScaleDraw() const;
    CkuvPlotAbstractScaleDraw *abstractScaleDraw();

    const CkuvPlotScaleDiv &scaleDiv() const;
    const CkuvPlotScaleMap &scaleMap() const;
    int transform(double value) const;
    double invTransform(int position) const;
    bool isInverted() const;

protected:
    // Called once the new division is in place, and not called when the division comes out equal
    // to the old one.
    virtual void scaleChange();
    void rescale(double lower, double upper, double stepSize);
    // Takes ownership, and copies the current division into the new object before deleting the old
    // one.
    void setAbstractScaleDraw(CkuvPlotAbstractScaleDraw *scaleDraw);
    void updateScaleDraw();

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
