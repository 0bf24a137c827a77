#pragma once
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvrect.h"
#include "plot/widgets/kuvplotabstractslider.h"
#include "window/styles/kuvpalette.h"

namespace Zarvik {

class CkuvPainter;
class CkuvPlotDialNeedle;
class CkuvPlotRoundScaleDraw;

// A round control: a round frame, a scale on an arc and a needle at the value. In mode 0 the
// needle turns over a fixed scale, in mode 1 the scale turns under a fixed needle.
// Dial angles run clockwise from 3 o'clock (90 is 6 o'clock); the scale draw's angles run
// clockwise from 12 o'clock, so a dial angle a is the scale angle a - 270.
// The fixed part of the picture is kept in an image until something it shows changes.
class KUV_EXPORT CkuvPlotDial : public CkuvPlotAbstractSlider {
public:
    enum Shadow { Plain = 0x10, Raised = 0x20, Sunken = 0x30 };
    enum Mode { RotateNeedle = 0, RotateScale = 1 };

    explicit CkuvPlotDial(CkuvWidget *parent = nullptr);
    ~CkuvPlotDial() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    void setFrameShadow(Shadow shadow);
    Shadow frameShadow() const;
    void setLineWidth(int width);
    int lineWidth() const;
    void setMode(Mode mode);
    Mode mode() const;
    virtual void setOrigin(double origin);
    double origin() const;
    void setScaleArc(double minArc, double maxArc);
    void setMinScaleArc(double minArc);
    double minScaleArc() const;
    void setMaxScaleArc(double maxArc);
    double maxScaleArc() const;

    void setNeedle(CkuvPlotDialNeedle *needle);
    const CkuvPlotDialNeedle *needle() const;
    CkuvPlotDialNeedle *needle();

    void setScaleDraw(CkuvPlotRoundScaleDraw *scaleDraw);
    const CkuvPlotRoundScaleDraw *scaleDraw() const;
    CkuvPlotRoundScaleDraw *scaleDraw();

    CkuvRect boundingRect() const;
    CkuvRect innerRect() const;
    virtual CkuvRect scaleInnerRect() const;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;

    void invalidateCache();

protected:
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    void scaleChange() override;
    bool isScrollPosition(const CkuvPoint &pos) const override;
    double scrolledTo(const CkuvPoint &pos) const override;
    void sliderChange() override;

    virtual void drawFrame(CkuvPainter *painter);
    virtual void drawContents(CkuvPainter *painter) const;
    virtual void drawFocusIndicator(CkuvPainter *painter) const;
    virtual void drawScale(CkuvPainter *painter, const CkuvPointF &center, double radius) const;
    virtual void drawScaleContents(CkuvPainter *painter, const CkuvPointF &center, double radius) const;
    virtual void drawNeedle(CkuvPainter *painter, const CkuvPointF &center, double radius, double direction,
                            CkuvPalette::ColorGroup group) const;

    void setAngleRange(double angle, double span);
    // Disabled when the widget is, active with the focus, inactive otherwise.
    CkuvPalette::ColorGroup needleColorGroup() const;

private:
    void paintNeedle(CkuvPainter *painter) const;
    double valueAngle() const;
    double pointerAngle(const CkuvPoint &pos) const;

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
