#pragma once
// A groove with a draggable handle and optional tick marks, drawn and
// hit-tested by the style.

#include "window/widgets/inputs/kuvabstractslider.h"

namespace Zarvik {

class CkuvSliderPrivate;
struct CkuvStyleOptionSlider;

class KUV_EXPORT CkuvSlider : public CkuvAbstractSlider {
public:
    KUV_DECLARE_PRIVATE(CkuvSlider)

    enum TickPosition { NoTicks = 0, TicksAbove = 1, TicksLeft = TicksAbove, TicksBelow = 2, TicksRight = TicksBelow, TicksBothSides = 3 };

    explicit CkuvSlider(CkuvWidget *parent = nullptr);
    explicit CkuvSlider(KUV::Orientation orientation, CkuvWidget *parent = nullptr);
    ~CkuvSlider() override;

    TickPosition tickPosition() const;
    void setTickPosition(TickPosition position);
    int tickInterval() const;
    void setTickInterval(int interval);

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    // The style option the slider draws and measures with.
    void initStyleOption(CkuvStyleOptionSlider *option) const;

protected:
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
};

} // namespace Zarvik
