#pragma once
// A scroll bar: step arrows, page areas, first/last areas and a handle; a
// held part repeats its action.

#include "window/widgets/inputs/kuvabstractslider.h"

namespace Zarvik {

class CkuvScrollBarPrivate;
struct CkuvStyleOptionSlider;

class KUV_EXPORT CkuvScrollBar : public CkuvAbstractSlider {
public:
    KUV_DECLARE_PRIVATE(CkuvScrollBar)

    explicit CkuvScrollBar(CkuvWidget *parent = nullptr);
    explicit CkuvScrollBar(KUV::Orientation orientation, CkuvWidget *parent = nullptr);
    ~CkuvScrollBar() override;

    CkuvSize sizeHint() const override;
    bool event(CkuvEvent *e) override;

    // The style option the scroll bar draws and measures with.
    void initStyleOption(CkuvStyleOptionSlider *option) const;

protected:
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void hideEvent(CkuvHideEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    void sliderChange(SliderChange change) override;
};

} // namespace Zarvik
