#pragma once
#include "window/widgets/layouts/kuvlayoutitem.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvrect.h"
#include "plot/scales/kuvplotinterval.h"
#include "plot/widgets/kuvplotabstractscale.h"

namespace Zarvik {

class CkuvPainter;
class CkuvPlotColorMap;
class CkuvPlotScaleDraw;

// A display-only level indicator: a pipe in a sunken frame filled with liquid from an origin
// to the value, an optional alarm zone beyond the alarm level, or colours from a colour map,
// and a linear scale beside it. The liquid is the palette's button-text brush, the alarm zone
// its highlight brush.
class KUV_EXPORT CkuvPlotThermo : public CkuvPlotAbstractScale {
public:
    enum ScalePosition { NoScale = 0, LeadingScale = 1, TrailingScale = 2 };
    enum OriginMode { OriginMinimum = 0, OriginMaximum = 1, OriginCustom = 2 };

    explicit CkuvPlotThermo(CkuvWidget *parent = nullptr);
    ~CkuvPlotThermo() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    void setOrientation(KUV::Orientation orientation);
    KUV::Orientation orientation() const;
    void setScalePosition(ScalePosition position);
    ScalePosition scalePosition() const;
    void setSpacing(int spacing);
    int spacing() const;
    void setBorderWidth(int width);
    int borderWidth() const;
    void setPipeWidth(int width);
    int pipeWidth() const;
    // CkuvPlotInterval::BorderFlag bits: 1 excludes the minimum, 2 the maximum.
    void setRangeFlags(int flags);
    CkuvPlotInterval::BorderFlags rangeFlags() const;
    void setOriginMode(OriginMode mode);
    OriginMode originMode() const;
    void setOrigin(double origin);
    double origin() const;
    void setAlarmEnabled(bool on);
    bool alarmEnabled() const;
    void setAlarmLevel(double level);
    double alarmLevel() const;
    void setColorMap(CkuvPlotColorMap *colorMap);
    const CkuvPlotColorMap *colorMap() const;
    void setFillBrush(const CkuvBrush &brush);
    CkuvBrush fillBrush() const;
    void setAlarmBrush(const CkuvBrush &brush);
    CkuvBrush alarmBrush() const;

    void setScaleDraw(CkuvPlotScaleDraw *scaleDraw);
    const CkuvPlotScaleDraw *scaleDraw() const;
    CkuvPlotScaleDraw *scaleDraw();

    virtual void setValue(double value);
    double value() const;

    CkuvRect pipeRect() const;
    CkuvRect fillRect(const CkuvRect &pipeRect) const;
    CkuvRect alarmRect(const CkuvRect &liquid) const;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;

protected:
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
    void scaleChange() override;
    virtual void drawLiquid(CkuvPainter *painter, const CkuvRect &pipeRect) const;
    void layoutThermo(bool update);

private:
    void drawColoredLiquid(CkuvPainter *painter, const CkuvRect &pipeRect, const CkuvRect &liquid) const;

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
