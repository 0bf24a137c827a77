#pragma once
// The base of widgets that show a larger content through a viewport: a
// framed widget with a viewport and two scroll bars laid out by their
// policies. Bar movements become scrollContentsBy calls; the viewport's
// mouse, paint and resize events reach the scroll area's own handlers.

#include "window/widgets/display/kuvframe.h"
#include "window/widgets/core/kuvorientation.h"

namespace KUV {
enum ScrollBarPolicy { ScrollBarAsNeeded = 0, ScrollBarAlwaysOff = 1, ScrollBarAlwaysOn = 2 };
}

namespace Zarvik {

class CkuvAbstractScrollAreaPrivate;
class CkuvScrollBar;

class KUV_EXPORT CkuvAbstractScrollArea : public CkuvFrame {
public:
    KUV_DECLARE_PRIVATE(CkuvAbstractScrollArea)

    explicit CkuvAbstractScrollArea(CkuvWidget *parent = nullptr);
    ~CkuvAbstractScrollArea() override;

    CkuvWidget *viewport() const;
    CkuvScrollBar *horizontalScrollBar() const;
    CkuvScrollBar *verticalScrollBar() const;
    KUV::ScrollBarPolicy horizontalScrollBarPolicy() const;
    void setHorizontalScrollBarPolicy(KUV::ScrollBarPolicy policy);
    KUV::ScrollBarPolicy verticalScrollBarPolicy() const;
    void setVerticalScrollBarPolicy(KUV::ScrollBarPolicy policy);
    void setViewportMargins(int left, int top, int right, int bottom);
    CkuvSize maximumViewportSize() const;

    CkuvSize minimumSizeHint() const override;
    CkuvSize sizeHint() const override;
    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    virtual bool viewportEvent(CkuvEvent *e);
    virtual void scrollContentsBy(int dx, int dy);

protected:
    CkuvAbstractScrollArea(CkuvAbstractScrollAreaPrivate *dd, CkuvWidget *parent);

    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseDoubleClickEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;

private:
    friend class CkuvAbstractScrollAreaHelper;
};

} // namespace Zarvik
