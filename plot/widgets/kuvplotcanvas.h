#pragma once
#include "kernel/tools/kuvpath.h"
#include "window/widgets/display/kuvframe.h"

namespace Zarvik {

class CkuvImage;
class CkuvPlot;

// The area of a plot on which its items are drawn: fills the background (with rounded corners
// when a border radius is set), lets the plot draw its items clipped to it, draws the border.
class KUV_EXPORT CkuvPlotCanvas : public CkuvFrame {
public:
    enum PaintAttribute { BackingStore = 1, Opaque = 2, HackStyledBackground = 4, ImmediatePaint = 8 };
    enum FocusIndicator { NoFocusIndicator = 0, CanvasFocusIndicator = 1, ItemFocusIndicator = 2 };

    explicit CkuvPlotCanvas(CkuvPlot *plot = nullptr);
    ~CkuvPlotCanvas() override;

    CkuvPlot *plot();
    const CkuvPlot *plot() const;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    bool event(CkuvEvent *e) override;

    void setPaintAttribute(int attribute, bool on = true);
    bool testPaintAttribute(int attribute) const;
    const CkuvImage *backingStore() const;
    void invalidateBackingStore();

    void setFocusIndicator(int indicator);
    int focusIndicator() const;
    void setBorderRadius(double radius);
    double borderRadius() const;

    // One rounded rectangle inset by half the frame width; only meaningful with a border radius.
    CkuvPath borderPath(const CkuvRect &rect) const;
    void replot();

    virtual void drawFocusIndicator(CkuvPainter *painter);
    virtual void drawBorder(CkuvPainter *painter);

protected:
    void paintEvent(CkuvPaintEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
    void drawCanvas(CkuvPainter *painter, bool withBackground);

private:
    void fillRoundedCorners(CkuvPainter *painter);
    CkuvBrush backgroundBrush() const;

    struct PrivateData;
    PrivateData *d_data = nullptr;
};

} // namespace Zarvik
