#pragma once
#include "kernel/tools/kuvregion.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvPainter;

// A transparent child that lies exactly over its parent and paints on top of it (a rubber band,
// a tracker text) without repainting the parent; masked to a region the subclass names or to
// the pixels it paints.
class KUV_EXPORT CkuvPlotWidgetOverlay : public CkuvWidget {
public:
    enum MaskMode { MaskNone = 0, MaskFromHint = 1, MaskFromAlpha = 2 };
    enum RenderMode { RenderDefault = 0, RenderFromBuffer = 1, RenderDirect = 2 };

    explicit CkuvPlotWidgetOverlay(CkuvWidget *widget);
    ~CkuvPlotWidgetOverlay() override;

    void setMaskMode(MaskMode mode);
    MaskMode maskMode() const;
    void setRenderMode(RenderMode mode);
    RenderMode renderMode() const;

    void updateOverlay();
    // The mask last set; empty when the whole overlay shows.
    const CkuvRegion &currentMask() const;
    bool hasPixelBuffer() const;

    bool eventFilter(CkuvObject *object, CkuvEvent *event) override;

    virtual CkuvRegion maskHint() const;
    virtual void drawOverlay(CkuvPainter *painter) const = 0;

protected:
    void paintEvent(CkuvPaintEvent *event) override;
    void resizeEvent(CkuvResizeEvent *event) override;

private:
    void updateMask();
    void draw(CkuvPainter *painter) const;
    void freeBuffer();

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
