/*
 * Watches the parent's events through an event filter and turns vertical drags and two zoom keys
 * into calls of rescale(), which a subclass implements. A press of the chosen button starts a
 * drag, each move with a vertical part then gives one zoom step, and a release ends it. The drag
 * state lives in the private data, together with the parent's mouse tracking setting, which is
 * changed for the drag and put back afterwards.
 */
#include "plot/interaction/kuvplotmagnifier.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

typedef CkuvFlags<KUV::KeyboardModifier> Modifiers;

struct CkuvPlotMagnifier::PrivateData {
    // Starts false so that the constructor's setEnabled(true) counts as a change and installs the
    // filter.
    bool enabled = false;
    double mouseFactor = 0.95;
    int mouseButton = 2;
    Modifiers mouseButtonModifiers;
    double keyFactor = 0.9;
    int zoomInKey = 0x2B;
    Modifiers zoomInKeyModifiers;
    int zoomOutKey = 0x2D;
    Modifiers zoomOutKeyModifiers;
    bool mousePressed = false;
    bool hadMouseTracking = false;
    CkuvPoint mousePos;
};

CkuvPlotMagnifier::CkuvPlotMagnifier(CkuvWidget *parent) : CkuvObject(parent), d_data(new PrivateData)
{
    storeherits("CkuvPlotMagnifier");
    setEnabled(true);
}

CkuvPlotMagnifier::~CkuvPlotMagnifier() { delete d_data; }

void CkuvPlotMagnifier::setEnabled(bool on)
{
    // Without this return, enabling twice would ask the parent to install the same filter again.
    if (on == d_data->enabled)
        return;
    d_data->enabled = on;
    if (CkuvObject *p = parent()) {
        if (on)
            p->installEventFilter(this);
        else
            p->removeEventFilter(this);
    }
}

bool CkuvPlotMagnifier::isEnabled() const { return d_data->enabled; }
void CkuvPlotMagnifier::setMouseFactor(double factor) { d_data->mouseFactor = factor; }
double CkuvPlotMagnifier::mouseFactor() const { return d_data->mouseFactor; }
void CkuvPlotMagnifier::setKeyFactor(double factor) { d_data->keyFactor = factor; }
double CkuvPlotMagnifier::keyFactor() const { return d_data->keyFactor; }

void CkuvPlotMagnifier::setMouseButton(KUV::MouseButton button, int modifiers)
{
    d_data->mouseButton = button;
    d_data->mouseButtonModifiers = Modifiers(CkuvFlag(modifiers));
}

void CkuvPlotMagnifier::getMouseButton(int &button, Modifiers &modifiers) const
{
    button = d_data->mouseButton;
    modifiers = d_data->mouseButtonModifiers;
}

// Reads through the flags overload, which the type of the second argument selects, and lets the
// flags convert to their bits. The key getters below work the same way.
void CkuvPlotMagnifier::getMouseButton(int &button, int &modifiers) const
{
    Modifiers m;
    getMouseButton(button, m);
    modifiers = m;
}

void CkuvPlotMagnifier::setZoomInKey(int key, int modifiers)
{
    d_data->zoomInKey = key;
    d_data->zoomInKeyModifiers = Modifiers(CkuvFlag(modifiers));
}

void CkuvPlotMagnifier::getZoomInKey(int &key, Modifiers &modifiers) const
{
    key = d_data->zoomInKey;
    modifiers = d_data->zoomInKeyModifiers;
}

void CkuvPlotMagnifier::getZoomInKey(int &key, int &modifiers) const
{
    Modifiers m;
    getZoomInKey(key, m);
    modifiers = m;
}

void CkuvPlotMagnifier::setZoomOutKey(int key, int modifiers)
{
    d_data->zoomOutKey = key;
    d_data->zoomOutKeyModifiers = Modifiers(CkuvFlag(modifiers));
}

void CkuvPlotMagnifier::getZoomOutKey(int &key, Modifiers &modifiers) const
{
    key = d_data->zoomOutKey;
    modifiers = d_data->zoomOutKeyModifiers;
}

void CkuvPlotMagnifier::getZoomOutKey(int &key, int &modifiers) const
{
    Modifiers m;
    getZoomOutKey(key, m);
    modifiers = m;
}

CkuvWidget *CkuvPlotMagnifier::parentWidget()
{
    CkuvObject *p = parent();
    // The type is tested by class name before the cast; a null parent or one that is not a widget
    // gives null, and then no drag can start.
    return p && (p->className() == "CkuvWidget" || p->inherits("CkuvWidget")) ? static_cast<CkuvWidget *>(p) : nullptr;
}

const CkuvWidget *CkuvPlotMagnifier::parentWidget() const { return const_cast<CkuvPlotMagnifier *>(this)->parentWidget(); }

bool CkuvPlotMagnifier::eventFilter(CkuvObject *object, CkuvEvent *event)
{
    if (object && object == parent() && event) {
        switch (event->type()) {
        case CkuvEvent::MouseButtonPress: widgetMousePressEvent(static_cast<CkuvMouseEvent *>(event)); break;
        case CkuvEvent::MouseButtonRelease: widgetMouseReleaseEvent(static_cast<CkuvMouseEvent *>(event)); break;
        case CkuvEvent::MouseMove: widgetMouseMoveEvent(static_cast<CkuvMouseEvent *>(event)); break;
        case CkuvEvent::KeyPress: widgetKeyPressEvent(static_cast<CkuvKeyEvent *>(event)); break;
        case CkuvEvent::KeyRelease: widgetKeyReleaseEvent(static_cast<CkuvKeyEvent *>(event)); break;
        default: break;
        }
    }
    // The handlers return nothing, so the base class alone decides whether the event goes on to
    // the parent; zooming does not consume it.
    return CkuvObject::eventFilter(object, event);
}

void CkuvPlotMagnifier::widgetMousePressEvent(CkuvMouseEvent *event)
{
    CkuvWidget *w = parentWidget();
    if (!w || event->button() != d_data->mouseButton)
        return;
    // The old setting must be read before tracking is forced on, or the release would have nothing
    // but true to restore.
    d_data->hadMouseTracking = w->testAttribute(KUV::WA_MouseTracking);
    w->setAttribute(KUV::WA_MouseTracking, true);
    d_data->mousePos = event->pos();
    d_data->mousePressed = true;
}

void CkuvPlotMagnifier::widgetMouseReleaseEvent(CkuvMouseEvent *)
{
    CkuvWidget *w = parentWidget();
    if (!d_data->mousePressed || !w)
        return;
    d_data->mousePressed = false;
    w->setAttribute(KUV::WA_MouseTracking, d_data->hadMouseTracking);
}

// The direction of the move selects the factor; its length does not matter. With the default 0.95,
// a press at y 100 and a move to 103 gives dy 3 and rescale(0.95); a move back to 101 gives dy -2
// and 1 / 0.95, about 1.053.
void CkuvPlotMagnifier::widgetMouseMoveEvent(CkuvMouseEvent *event)
{
    if (!d_data->mousePressed)
        return;
    const int dy = event->pos().y() - d_data->mousePos.y();
    if (dy != 0) {
        double f = d_data->mouseFactor;
        if (dy < 0 && f != 0.0)
            f = 1.0 / f;
        rescale(f);
    }
    // Also done after a purely horizontal move, so that dy is always measured from the previous
    // event and not from the press.
    d_data->mousePos = event->pos();
}

void CkuvPlotMagnifier::widgetKeyPressEvent(CkuvKeyEvent *event)
{
    // The two keys use reciprocal factors, so one press of each cancels out: with the default, 0.9
    // and then 1 / 0.9, about 1.11. The test for zero guards the division.
    if (event->key() == d_data->zoomInKey)
        rescale(d_data->keyFactor);
    else if (event->key() == d_data->zoomOutKey && d_data->keyFactor != 0.0)
        rescale(1.0 / d_data->keyFactor);
}

// Does nothing here; a subclass may override it to react to key releases.
void CkuvPlotMagnifier::widgetKeyReleaseEvent(CkuvKeyEvent *) {}

} // namespace Zarvik
