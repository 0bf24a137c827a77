#pragma once
#include "kernel/kuvobject.h"
#include "kernel/tools/kuvpoint.h"
#include "window/kuvwindowevents.h"

namespace Zarvik {

class CkuvKeyEvent;
class CkuvMouseEvent;
class CkuvWidget;

// Turns drags and key presses on its parent widget into zoom factors for the pure virtual
// rescale(): below 1 zooms in, above 1 zooms out.
class KUV_EXPORT CkuvPlotMagnifier : public CkuvObject {
public:
    explicit CkuvPlotMagnifier(CkuvWidget *parent);
    ~CkuvPlotMagnifier() override;

    void setEnabled(bool on);
    bool isEnabled() const;
    void setMouseFactor(double factor);
    double mouseFactor() const;
    void setKeyFactor(double factor);
    double keyFactor() const;
    // Modifiers are kept for the caller; events are matched on button or key alone. They
    // read back as keyboard-modifier flags or, for a caller that keeps them in an int, as bits.
    void setMouseButton(KUV::MouseButton button, int modifiers = 0);
    void getMouseButton(int &button, CkuvFlags<KUV::KeyboardModifier> &modifiers) const;
    void getMouseButton(int &button, int &modifiers) const;
    void setZoomInKey(int key, int modifiers = 0);
    void getZoomInKey(int &key, CkuvFlags<KUV::KeyboardModifier> &modifiers) const;
    void getZoomInKey(int &key, int &modifiers) const;
    void setZoomOutKey(int key, int modifiers = 0);
    void getZoomOutKey(int &key, CkuvFlags<KUV::KeyboardModifier> &modifiers) const;
    void getZoomOutKey(int &key, int &modifiers) const;

    CkuvWidget *parentWidget();
    const CkuvWidget *parentWidget() const;

    bool eventFilter(CkuvObject *object, CkuvEvent *event) override;

protected:
    virtual void rescale(double factor) = 0;
    virtual void widgetMousePressEvent(CkuvMouseEvent *event);
    virtual void widgetMouseReleaseEvent(CkuvMouseEvent *event);
    virtual void widgetMouseMoveEvent(CkuvMouseEvent *event);
    virtual void widgetKeyPressEvent(CkuvKeyEvent *event);
    virtual void widgetKeyReleaseEvent(CkuvKeyEvent *event);

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
