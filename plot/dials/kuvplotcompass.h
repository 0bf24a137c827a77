#pragma once
#include "kernel/kuvmap.h"
#include "kernel/text/kuvstring.h"
#include "plot/dials/kuvplotdial.h"
#include "plot/scales/kuvplotroundscaledraw.h"

namespace Zarvik {

class CkuvPlotCompassRose;

// A round scale of labels only, taken from a map of scale values to texts.
class KUV_EXPORT CkuvPlotCompassScaleDraw : public CkuvPlotRoundScaleDraw {
public:
    CkuvPlotCompassScaleDraw();
    explicit CkuvPlotCompassScaleDraw(const CkuvMap<double, CkuvString> &labels);
    ~CkuvPlotCompassScaleDraw() override;

    void setLabelMap(const CkuvMap<double, CkuvString> &labels);
    CkuvMap<double, CkuvString> labelMap() const;
    CkuvPlotText label(double value) const override;

private:
    CkuvMap<double, CkuvString> d_labels;
};

// A dial set up as a compass: 0 to 360 with north at the top, wrapping, one step per degree,
// the digit keys of a numeric keypad pointing the needle, and an optional rose inside the scale.
class KUV_EXPORT CkuvPlotCompass : public CkuvPlotDial {
public:
    explicit CkuvPlotCompass(CkuvWidget *parent = nullptr);
    ~CkuvPlotCompass() override;

    void setRose(CkuvPlotCompassRose *rose);
    const CkuvPlotCompassRose *rose() const;
    CkuvPlotCompassRose *rose();

protected:
    void keyPressEvent(CkuvKeyEvent *e) override;
    void drawScaleContents(CkuvPainter *painter, const CkuvPointF &center, double radius) const override;
    virtual void drawRose(CkuvPainter *painter, const CkuvPointF &center, double radius, double north,
                          CkuvPalette::ColorGroup group) const;

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
