#pragma once
// A widget with a border round its contents: a box, a shaded or window-like
// panel, the style's panel, or a separator line. The border is kept out of
// the contents area through the contents margins.

#include "kernel/kuvflags.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvFramePrivate;
class CkuvPainter;

class KUV_EXPORT CkuvFrame : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvFrame)

    enum Shape {
        Frameless = 0,
        BoxFrame = 1,
        ShadePanel = 2,
        WinPanel = 3,
        HLine = 4,
        VLine = 5,
        StylePanel = 6
    };
    enum Shadow { FlatShadow = 0x10, RaisedShadow = 0x20, SunkenShadow = 0x30 };
    enum { ShapeMask = 0x000f, ShadowMask = 0x00f0 };

    explicit CkuvFrame(CkuvWidget *parent = nullptr, int flags = 0);
    CkuvFrame(CkuvWidget *parent, CkuvFlags<KUV::WindowType> flags) : CkuvFrame(parent, int(flags)) {}
    ~CkuvFrame() override;

    int frameStyle() const;
    void setFrameStyle(int style);
    int frameShape() const;
    void setFrameShape(Shape shape);
    int frameShadow() const;
    void setFrameShadow(Shadow shadow);
    int lineWidth() const;
    void setLineWidth(int width);
    int midLineWidth() const;
    void setMidLineWidth(int width);
    int frameWidth() const;
    CkuvRect frameRect() const;
    void setFrameRect(const CkuvRect &r);

    CkuvSize sizeHint() const override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    static bool kuv_static_metacall(CkuvFrame *object, CkuvMetaProperty::Call call, const char *name, void **argv);

    void drawFrame(CkuvPainter *painter);

protected:
    CkuvFrame(CkuvFramePrivate *dd, CkuvWidget *parent, int flags);
    CkuvFrame(CkuvFramePrivate *dd, CkuvWidget *parent, CkuvFlags<KUV::WindowType> flags)
        : CkuvFrame(dd, parent, int(flags))
    {
    }
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
};

} // namespace Zarvik
