/*
 * Turns the mouse, key and resize events of a parent widget into a selection of points and shows
 * it through two overlays laid on that widget, a rubber band and a text label. eventFilter()
 * passes an event to its handler, the handler to transition(), and the state machine answers with
 * commands that begin(), append(), move(), remove() and end() carry out on the stored points.
 * Those methods report by signal and call updateDisplay(), which makes, refreshes or deletes the
 * overlays. The overlays keep no selection state: they call back into the picker for their mask
 * and drawing.
 */
#include "plot/interaction/kuvpicker.h"
#include "kernel/kuvintproperty_p.h"
#include "kernel/kuvpointer.h"
#include "painting/kuvpainter.h"
#include "plot/interaction/kuvplotpickermachine.h"
#include "plot/interaction/kuvplotwidgetoverlay.h"
#include "plot/scales/kuvplotpainter.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvwidget.h"

#include <cmath>
#include <cstdio>

namespace Zarvik {

namespace {
// Gap in pixels between the tracker position and its label, and between the label and the edges of
// the pick area.
const int TrackerMargin = 5;
CkuvString text(const char *format, double a, double b = 0)
{
    // The longest text made here is two ints and ", ", at most 24 characters, so nothing is cut. A
    // format with one number leaves b unread.
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b);
    return CkuvString::fromUtf8(buf);
}
// Nearest integer, an exact half towards positive infinity.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }
} // namespace

// Draws with the picker's current state on every repaint. It holds a plain pointer to the picker,
// so it must not outlive it; the picker's destructor deletes it.
class CkuvPickerRubberband : public CkuvPlotWidgetOverlay {
public:
    CkuvPickerRubberband(CkuvPicker *picker, CkuvWidget *parent) : CkuvPlotWidgetOverlay(parent), m_picker(picker) {}
    CkuvRegion maskHint() const override { return m_picker->rubberBandMask(); }
    void drawOverlay(CkuvPainter *painter) const override
    {
        painter->setPen(m_picker->rubberBandPen());
        m_picker->drawRubberBand(painter);
    }

private:
    CkuvPicker *m_picker;
};

// The mask and the drawing both measure the label with this widget's own font(), which
// updateDisplay() sets to the tracker font. If the two used different fonts, the mask could cut
// the text.
class CkuvPickerTracker : public CkuvPlotWidgetOverlay {
public:
    CkuvPickerTracker(CkuvPicker *picker, CkuvWidget *parent) : CkuvPlotWidgetOverlay(parent), m_picker(picker) {}
    CkuvRegion maskHint() const override { return CkuvRegion(m_picker->trackerRect(font())); }
    void drawOverlay(CkuvPainter *painter) const override
    {
        painter->setPen(m_picker->trackerPen());
        painter->setFont(font());
        m_picker->drawTracker(painter);
    }

private:
    CkuvPicker *m_picker;
};

// The state machine is owned here. The overlays are created with the parent widget as their
// parent, but the picker deletes them itself when there is nothing to show.
struct CkuvPicker::PrivateData {
    bool enabled = false;
    CkuvPlotPickerMachine *stateMachine = nullptr;
    int resizeMode = Stretch;
    int rubberBand = NoRubberBand;
    // The default pens draw nothing: the feedback shows once its pens are set.
    CkuvPen rubberBandPen;
    int trackerMode = AlwaysOff;
    CkuvPen trackerPen;
    CkuvFont trackerFont;
    CkuvPolygon pickedPoints;
    bool isActive = false;
    // A negative coordinate means there is no position, and trackerRect() then gives an empty
    // rectangle, which hides the label.
    CkuvPoint trackerPosition = CkuvPoint(-1, -1);
    // Last position from a mouse event or a key move, in parent coordinates. It stays negative
    // until the first one, and startPointer() then looks elsewhere.
    CkuvPoint pointer = CkuvPoint(-1, -1);
    // The parent's tracking attribute as found by init() or by the latest switch on;
    // setMouseTracking(false) writes it back.
    bool mouseTracking = false;
    // The last parent resize handled, as (old size, new size): the overlays follow the parent
    // with resizes of the same sizes, and those reach the parent's filters too.
    CkuvSize resizedFrom = CkuvSize(-1, -1), resizedTo = CkuvSize(-1, -1);
    bool updatingDisplay = false;
    CkuvPointer<CkuvPlotWidgetOverlay> rubberBandOverlay;
    CkuvPointer<CkuvPlotWidgetOverlay> trackerOverlay;
};

CkuvPicker::CkuvPicker(CkuvWidget *parent) : CkuvObject(parent), d_data(nullptr) { init(parent, NoRubberBand, AlwaysOff); }

CkuvPicker::CkuvPicker(RubberBand rubberBand, DisplayMode trackerMode, CkuvWidget *parent) : CkuvObject(parent), d_data(nullptr)
{
    storeherits("CkuvPicker");
    init(parent, rubberBand, trackerMode);
}

CkuvPicker::~CkuvPicker()
{
    // Needs d_data and the parent, so it runs before anything is deleted. The overlays go before
    // d_data because they reach it through the picker.
    setMouseTracking(false);
    delete d_data->stateMachine;
    delete d_data->rubberBandOverlay.data();
    delete d_data->trackerOverlay.data();
    delete d_data;
}

// Without a parent the picker stays disabled and no filter is installed. d_data must exist before
// setEnabled() and setTrackerMode(), which both use it.
void CkuvPicker::init(CkuvWidget *parent, RubberBand rubberBand, DisplayMode trackerMode)
{
    d_data = new PrivateData;
    d_data->rubberBand = rubberBand;
    if (parent) {
        // A focus policy the parent has already chosen is kept.
        if (parent->focusPolicy() == 0)
            parent->setFocusPolicy(15);
        d_data->trackerFont = parent->font();
        // Must be read before setTrackerMode() below: for mode ActiveOnly that call switches
        // tracking "off", which writes this saved value back to the parent. Unread, it would be
        // false and would clear tracking that the parent had on.
        d_data->mouseTracking = parent->testAttribute(KUV::WA_MouseTracking);
        setEnabled(true);
    }
    setTrackerMode(trackerMode);
}

// Null when there is no parent or the parent is not a widget; callers check for it before they
// touch the widget.
CkuvWidget *CkuvPicker::parentWidget()
{
    CkuvObject *p = parent();
    return p && p->isWidget() ? static_cast<CkuvWidget *>(p) : nullptr;
}

const CkuvWidget *CkuvPicker::parentWidget() const
{
    CkuvObject *p = parent();
    return p && p->isWidget() ? static_cast<const CkuvWidget *>(p) : nullptr;
}

// Takes ownership of the machine. Null is allowed: transition() then does nothing, and the drawing
// treats the selection as NoPick.
void CkuvPicker::setStateMachine(CkuvPlotPickerMachine *machine)
{
    // Setting the same machine again must stop here, or the delete below would destroy the one
    // being kept.
    if (machine == d_data->stateMachine)
        return;
    // Ends a running selection while the old machine still exists, since ending it refreshes the
    // display, which may ask the machine for its selection type.
    reset();
    delete d_data->stateMachine;
    d_data->stateMachine = machine;
    if (machine)
        machine->reset();
}

const CkuvPlotPickerMachine *CkuvPicker::stateMachine() const { return d_data->stateMachine; }
CkuvPlotPickerMachine *CkuvPicker::stateMachine() { return d_data->stateMachine; }

// The filter sits on the parent just while the picker is on. Turning it off removes the overlays
// through updateDisplay(), but an active selection and its points stay as they are.
void CkuvPicker::setEnabled(bool on)
{
    if (on == d_data->enabled)
        return;
    d_data->enabled = on;
    if (CkuvWidget *w = parentWidget()) {
        if (on) {
            // Resizes missed while off may have brought the parent back to the last size.
            d_data->resizedFrom = d_data->resizedTo = CkuvSize(-1, -1);
            w->installEventFilter(this);
        } else {
            w->removeEventFilter(this);
        }
    }
    updateDisplay();
}

bool CkuvPicker::isEnabled() const { return d_data->enabled; }
void CkuvPicker::setRubberBand(RubberBand rubberBand) { d_data->rubberBand = rubberBand; }
CkuvPicker::RubberBand CkuvPicker::rubberBand() const { return RubberBand(d_data->rubberBand); }
void CkuvPicker::setResizeMode(ResizeMode mode) { d_data->resizeMode = mode; }
CkuvPicker::ResizeMode CkuvPicker::resizeMode() const { return ResizeMode(d_data->resizeMode); }

void CkuvPicker::setTrackerMode(DisplayMode mode)
{
    if (mode != d_data->trackerMode) {
        d_data->trackerMode = mode;
        // AlwaysOn needs move events with no button held, so the label can follow the pointer. A
        // change to another mode puts the saved attribute back.
        setMouseTracking(mode == AlwaysOn);
    }
}

CkuvPicker::DisplayMode CkuvPicker::trackerMode() const { return DisplayMode(d_data->trackerMode); }

void CkuvPicker::setTrackerFont(const CkuvFont &font)
{
    if (!(font == d_data->trackerFont)) {
        d_data->trackerFont = font;
        updateDisplay();
    }
}

CkuvFont CkuvPicker::trackerFont() const { return d_data->trackerFont; }

void CkuvPicker::setTrackerPen(const CkuvPen &pen)
{
    if (!(pen == d_data->trackerPen)) {
        d_data->trackerPen = pen;
        updateDisplay();
    }
}

CkuvPen CkuvPicker::trackerPen() const { return d_data->trackerPen; }

// The pen also decides whether the band is shown at all: a change to or from NoLine during a
// selection makes updateDisplay() delete or create the overlay.
void CkuvPicker::setRubberBandPen(const CkuvPen &pen)
{
    if (!(pen == d_data->rubberBandPen)) {
        d_data->rubberBandPen = pen;
        updateDisplay();
    }
}

CkuvPen CkuvPicker::rubberBandPen() const { return d_data->rubberBandPen; }
CkuvPoint CkuvPicker::trackerPosition() const { return d_data->trackerPosition; }
bool CkuvPicker::isActive() const { return d_data->isActive; }
const CkuvPolygon &CkuvPicker::pickedPoints() const { return d_data->pickedPoints; }
CkuvPolygon CkuvPicker::selection() const { return adjustedPoints(d_data->pickedPoints); }
// selection(), drawRubberBand() and rubberBandMask() go through this, so the band on screen
// matches what selection() returns. The "selected" signal carries the stored points instead.
CkuvPolygon CkuvPicker::adjustedPoints(const CkuvPolygon &points) const { return points; }
// end() hands over the stored points by non-const reference, so a change made to them here would
// also reach the "selected" signal.
bool CkuvPicker::accept(CkuvPolygon &) const { return true; }
CkuvPoint CkuvPicker::pointerPosition() const { return d_data->pointer; }
CkuvPlotWidgetOverlay *CkuvPicker::rubberBandOverlay() const { return d_data->rubberBandOverlay; }
CkuvPlotWidgetOverlay *CkuvPicker::trackerOverlay() const { return d_data->trackerOverlay; }

void CkuvPicker::setMouseTracking(bool on)
{
    CkuvWidget *w = parentWidget();
    if (!w)
        return;
    // Every switch on saves what it finds: while tracker mode 1 holds tracking on, a selection
    // saves "on" and leaves it on when it ends.
    if (on) {
        d_data->mouseTracking = w->testAttribute(KUV::WA_MouseTracking);
        w->setAttribute(KUV::WA_MouseTracking, true);
    } else {
        // This can run with no switch on before it, as from the destructor; it then writes back
        // the value init() read.
        w->setAttribute(KUV::WA_MouseTracking, d_data->mouseTracking);
    }
}

// In the parent's own coordinates, and empty without a parent. It limits the tracker position and
// key moves and sets the length of the rubber band's lines, but mouse points outside it are still
// picked.
CkuvPath CkuvPicker::pickArea() const
{
    CkuvPath path;
    if (const CkuvWidget *w = parentWidget())
        path.addRect(CkuvRectF(w->contentsRect()));
    return path;
}

// Returns false in every case, so the parent still gets the events the picker has acted on.
bool CkuvPicker::eventFilter(CkuvObject *object, CkuvEvent *event)
{
    if (!event || object != parent() || !parentWidget())
        return false;
    switch (event->type()) {
    case CkuvEvent::MouseButtonPress: widgetMousePressEvent(static_cast<CkuvMouseEvent *>(event)); break;
    case CkuvEvent::MouseButtonRelease: widgetMouseReleaseEvent(static_cast<CkuvMouseEvent *>(event)); break;
    case CkuvEvent::MouseButtonDblClick: widgetMouseDoubleClickEvent(static_cast<CkuvMouseEvent *>(event)); break;
    case CkuvEvent::MouseMove: widgetMouseMoveEvent(static_cast<CkuvMouseEvent *>(event)); break;
    case CkuvEvent::KeyPress: widgetKeyPressEvent(static_cast<CkuvKeyEvent *>(event)); break;
    case CkuvEvent::KeyRelease: widgetKeyReleaseEvent(static_cast<CkuvKeyEvent *>(event)); break;
    case CkuvEvent::Enter: widgetEnterEvent(event); break;
    case CkuvEvent::Leave: widgetLeaveEvent(event); break;
    case CkuvEvent::Resize: {
        const CkuvResizeEvent *re = static_cast<CkuvResizeEvent *>(event);
        // The parent's filters also see its children's events (the overlays among them): only
        // the first resize to the parent's new size is the parent's own.
        if (re->size() != parentWidget()->size() ||
            (re->oldSize() == d_data->resizedFrom && re->size() == d_data->resizedTo))
            break;
        // Stored before the overlays are resized, so that their resize events, coming back here
        // with the same sizes, are dropped. Otherwise the points would stretch again: when the
        // width doubles, x = 50 would become 100 and then 200.
        d_data->resizedFrom = re->oldSize();
        d_data->resizedTo = re->size();
        // The overlays filter the parent too; resize them here all the same in case they
        // were made after this filter ran.
        if (d_data->rubberBandOverlay)
            d_data->rubberBandOverlay->resize(re->size());
        if (d_data->trackerOverlay)
            d_data->trackerOverlay->resize(re->size());
        // Stretches before updateDisplay(), so the overlays are redrawn from the new points.
        if (d_data->resizeMode == Stretch)
            stretchSelection(re->oldSize(), re->size());
        updateDisplay();
        break;
    }
    default: break;
    }
    return false;
}

void CkuvPicker::widgetMousePressEvent(CkuvMouseEvent *event)
{
    // Set before the transition because begin(), when run by it, may take the tracker position
    // from startPointer(), which reads this.
    d_data->pointer = event->pos();
    transition(event);
}

void CkuvPicker::widgetMouseReleaseEvent(CkuvMouseEvent *event)
{
    d_data->pointer = event->pos();
    transition(event);
}

void CkuvPicker::widgetMouseDoubleClickEvent(CkuvMouseEvent *event)
{
    d_data->pointer = event->pos();
    transition(event);
}

void CkuvPicker::widgetMouseMoveEvent(CkuvMouseEvent *event)
{
    d_data->pointer = event->pos();
    // Outside the pick area the label is hidden, while the pointer and the selection go on
    // following the mouse.
    if (pickArea().contains(CkuvPointF(event->pos())))
        d_data->trackerPosition = event->pos();
    else
        d_data->trackerPosition = CkuvPoint(-1, -1);
    // During a selection the refresh is left to the commands run by transition(), so the band is
    // drawn after its point has moved.
    if (!isActive())
        updateDisplay();
    transition(event);
}

void CkuvPicker::widgetEnterEvent(CkuvEvent *event) { transition(event); }

void CkuvPicker::widgetLeaveEvent(CkuvEvent *event)
{
    // Runs before the position is cleared: a begin() in the transition could set the position
    // again, and the label would stay after the pointer has left.
    transition(event);
    d_data->trackerPosition = CkuvPoint(-1, -1);
    if (!isActive())
        updateDisplay();
}

void CkuvPicker::widgetKeyReleaseEvent(CkuvKeyEvent *event) { transition(event); }

// Where key moves start when no pointer event has been seen: the screen pointer when it is over
// the pick area, else the middle of the area.
CkuvPoint CkuvPicker::startPointer() const
{
    const CkuvWidget *w = parentWidget();
    const CkuvRect area = pickArea().boundingRect().toRect();
    // A known pointer wins even when it lies outside the pick area; widgetKeyPressEvent() clamps
    // the result of its move.
    if (d_data->pointer.x() >= 0 && d_data->pointer.y() >= 0)
        return d_data->pointer;
    const CkuvPoint screen = w ? w->mapFromGlobal(CkuvCursor::pos()) : CkuvPoint();
    if (area.contains(screen))
        return screen;
    return area.center();
}

// Move and cancel keys are not passed to the state machine as keys. A move key reaches it as a
// mouse move instead, and the cancel key resets it.
void CkuvPicker::widgetKeyPressEvent(CkuvKeyEvent *event)
{
    // A held key repeats, and each repeat covers 5 pixels instead of 1.
    const int offset = event->isAutoRepeat() ? 5 : 1;
    int dx = 0, dy = 0;
    if (keyMatch(KeyMoveLeft, event))
        dx = -offset;
    else if (keyMatch(KeyMoveRight, event))
        dx = offset;
    else if (keyMatch(KeyMoveUp, event))
        dy = -offset;
    else if (keyMatch(KeyMoveDown, event))
        dy = offset;
    else if (keyMatch(KeyCancel, event))
        reset();
    else
        transition(event);
    if (dx == 0 && dy == 0)
        return;
    const CkuvRect area = pickArea().boundingRect().toRect();
    // An empty area has no valid limits for the clamp below.
    if (area.isEmpty())
        return;
    CkuvPoint pos = startPointer();
    // Keeps the position inside the area: with a right edge of 99, a repeated right key at x = 98
    // gives 103, which becomes 99.
    pos = CkuvPoint(std::max(area.left(), std::min(pos.x() + dx, area.right())),
                    std::max(area.top(), std::min(pos.y() + dy, area.bottom())));
    // What a pointer warp would have caused: a move to the new position.
    const CkuvWidget *w = parentWidget();
    CkuvMouseEvent move(CkuvEvent::MouseMove, pos, w->mapToGlobal(pos), 0, 0, 0);
    // Stores the position as the pointer, so the next key press carries on from here although the
    // screen pointer has not moved.
    widgetMouseMoveEvent(&move);
}

// Runs the machine's commands in their order, all with the same position. Begin, Append, Append
// therefore stores two equal points, and a later Move drags the second. Begin has to come first,
// as the other commands do nothing while no selection is active.
void CkuvPicker::transition(const CkuvEvent *event)
{
    if (!d_data->stateMachine || !event)
        return;
    const CkuvList<CkuvPlotPickerMachine::Command> commands = d_data->stateMachine->transition(*this, event);
    CkuvPoint pos;
    const int t = event->type();
    // Depends on the mouse event types lying together in the enum, from press to move: an event in
    // this range is cast to a mouse event. Others, such as keys, use the last known pointer.
    if (t >= CkuvEvent::MouseButtonPress && t <= CkuvEvent::MouseMove)
        pos = static_cast<const CkuvMouseEvent *>(event)->pos();
    else
        pos = startPointer();
    for (CkuvPlotPickerMachine::Command c : commands) {
        switch (c) {
        case CkuvPlotPickerMachine::Begin: begin(); break;
        case CkuvPlotPickerMachine::Append: append(pos); break;
        case CkuvPlotPickerMachine::Move: move(pos); break;
        case CkuvPlotPickerMachine::Remove: remove(); break;
        case CkuvPlotPickerMachine::End: end(true); break;
        }
    }
}

// Does nothing when a selection is already active, so its points are not lost.
void CkuvPicker::begin()
{
    if (d_data->isActive)
        return;
    // The points of the last accepted selection are kept until here, so they can still be read
    // after end().
    d_data->pickedPoints.clear();
    d_data->isActive = true;
    transmit<void, bool>(true, "activated(bool)");
    // A selection started by key may come before any mouse move, and the label would then have no
    // place to show.
    if (d_data->trackerMode != AlwaysOff && (d_data->trackerPosition.x() < 0 || d_data->trackerPosition.y() < 0))
        d_data->trackerPosition = startPointer();
    updateDisplay();
    setMouseTracking(true);
}

// Equal points in a row are kept. The display is refreshed before the signal, so a listener sees
// the overlays up to date.
void CkuvPicker::append(const CkuvPoint &point)
{
    if (!d_data->isActive)
        return;
    d_data->pickedPoints.append(point);
    updateDisplay();
    transmit<void, const CkuvPoint &>(point, "appended(const CkuvPoint&)");
}

// Drags the last point and leaves the earlier ones fixed. An unchanged position sends no signal.
void CkuvPicker::move(const CkuvPoint &point)
{
    if (!d_data->isActive || d_data->pickedPoints.isEmpty())
        return;
    CkuvPoint &last = d_data->pickedPoints[d_data->pickedPoints.size() - 1];
    if (last == point)
        return;
    last = point;
    updateDisplay();
    transmit<void, const CkuvPoint &>(point, "moved(const CkuvPoint&)");
}

void CkuvPicker::remove()
{
    if (!d_data->isActive || d_data->pickedPoints.isEmpty())
        return;
    // Copied first, because the signal reports the point after it has left the polygon.
    const CkuvPoint dropped = d_data->pickedPoints.last();
    d_data->pickedPoints.resize(d_data->pickedPoints.size() - 1);
    updateDisplay();
    transmit<void, const CkuvPoint &>(dropped, "removed(const CkuvPoint&)");
}

// Returns true when the selection was accepted. The order of signals is fixed: "activated(bool)"
// with false goes out before accept() is asked, and "selected" follows if it agrees. A refused or
// cancelled selection loses its points; an accepted one keeps them, and later resizes still
// stretch them.
bool CkuvPicker::end(bool ok)
{
    if (!d_data->isActive)
        return false;
    setMouseTracking(false);
    d_data->isActive = false;
    transmit<void, bool>(false, "activated(bool)");
    // Cleared so that the next begin() takes a fresh position from startPointer().
    if (d_data->trackerMode == ActiveOnly)
        d_data->trackerPosition = CkuvPoint(-1, -1);
    if (ok)
        ok = accept(d_data->pickedPoints);
    if (ok)
        transmit<void, const CkuvPolygon &>(d_data->pickedPoints, "selected(const CkuvPolygon& )");
    else
        d_data->pickedPoints.clear();
    updateDisplay();
    return ok;
}

// Cancels: the machine goes back to its start first, then a running selection ends without
// "selected" being sent.
void CkuvPicker::reset()
{
    if (d_data->stateMachine)
        d_data->stateMachine->reset();
    if (d_data->isActive)
        end(false);
}

void CkuvPicker::stretchSelection(const CkuvSize &oldSize, const CkuvSize &newSize)
{
    // An old size of zero has no ratio and would divide by zero.
    if (oldSize.width() <= 0 || oldSize.height() <= 0)
        return;
    const double xRatio = double(newSize.width()) / double(oldSize.width());
    const double yRatio = double(newSize.height()) / double(oldSize.height());
    for (int i = 0; i < d_data->pickedPoints.size(); ++i) {
        CkuvPoint &p = d_data->pickedPoints[i];
        // Going from width 200 to 300, x = 25 becomes 37.5 and is rounded to 38.
        p = CkuvPoint(roundHalfUp(p.x() * xRatio), roundHalfUp(p.y() * yRatio));
        transmit<void, const CkuvPolygon &>(d_data->pickedPoints, "changed(const CkuvPolygon&)");
    }
}

// Shows widget pixels, limited to the coordinate the band marks: at (12, 34) a horizontal line
// gives "34", a vertical one "12", and other bands "12, 34".
CkuvPlotText CkuvPicker::trackerText(const CkuvPoint &pos) const
{
    switch (d_data->rubberBand) {
    case HLineRubberBand: return CkuvPlotText(text("%.0f", pos.y()));
    case VLineRubberBand: return CkuvPlotText(text("%.0f", pos.x()));
    default: return CkuvPlotText(text("%.0f, %.0f", pos.x(), pos.y()));
    }
}

// An empty result means there is no label to show, and updateDisplay() then removes the overlay.
// Example: a 40 by 10 label at (90, 50) in an area from 0 to 99 starts at x = 95, y = 35; its
// right end, 135, passes the limit of 95, so x becomes 55.
CkuvRect CkuvPicker::trackerRect(const CkuvFont &font) const
{
    if (d_data->trackerMode == AlwaysOff || (d_data->trackerMode == ActiveOnly && !d_data->isActive))
        return CkuvRect();
    const CkuvPoint pos = d_data->trackerPosition;
    if (pos.x() < 0 || pos.y() < 0)
        return CkuvRect();
    const CkuvPlotText label = trackerText(pos);
    if (label.isEmpty())
        return CkuvRect();
    const CkuvSizeF textSize = label.textSize(font);
    // Rounded up, so a fractional text size does not lose its last pixel.
    const int w = int(std::ceil(textSize.width())), h = int(std::ceil(textSize.height()));
    bool left = false, bottom = false;
    const CkuvPolygon &points = d_data->pickedPoints;
    if (d_data->isActive && points.size() > 1 && d_data->rubberBand != NoRubberBand) {
        // The label normally sits right of and above the position. With a band it moves to the
        // side facing away from the previous point, so that it stays clear of the shape being
        // dragged.
        const CkuvPoint &before = points[points.size() - 2];
        left = pos.x() < before.x();
        bottom = pos.y() > before.y();
    }
    int x = left ? pos.x() - (w + TrackerMargin) : pos.x() + TrackerMargin;
    int y = bottom ? pos.y() + TrackerMargin : pos.y() - (h + TrackerMargin);
    const CkuvRect area = pickArea().boundingRect().toRect();
    if (x + w > area.right() - TrackerMargin + 1)
        x = area.right() - TrackerMargin + 1 - w;
    if (y + h > area.bottom() - TrackerMargin + 1)
        y = area.bottom() - TrackerMargin + 1 - h;
    // Applied last, so in an area too small for the label its left and top edges win and the start
    // of the text stays visible.
    x = std::max(x, area.left() + TrackerMargin);
    y = std::max(y, area.top() + TrackerMargin);
    return CkuvRect(x, y, w, h);
}

void CkuvPicker::drawTracker(CkuvPainter *painter) const
{
    const CkuvRect r = trackerRect(painter->font());
    if (r.isEmpty())
        return;
    const CkuvPlotText label = trackerText(d_data->trackerPosition);
    if (!label.isEmpty())
        label.draw(painter, CkuvRectF(r));
}

// The tests here and in rubberBandMask() choose the same shapes from the same points; change them
// together, or a shape may be drawn where the mask hides it.
void CkuvPicker::drawRubberBand(CkuvPainter *painter) const
{
    if (!d_data->isActive || d_data->rubberBand == NoRubberBand || d_data->rubberBandPen.penType() == KUV::NoLine)
        return;
    const CkuvPolygon points = adjustedPoints(d_data->pickedPoints);
    const int type = d_data->stateMachine ? d_data->stateMachine->selectionType() : CkuvPlotPickerMachine::NoPick;
    if (type == CkuvPlotPickerMachine::NoPick || type == CkuvPlotPickerMachine::PointPick) {
        if (points.isEmpty())
            return;
        // Line bands follow the first point and span the whole pick area.
        const CkuvPoint p = points[0];
        const CkuvRect a = pickArea().boundingRect().toRect();
        if (d_data->rubberBand == VLineRubberBand || d_data->rubberBand == CrossRubberBand)
            CkuvPlotPainter::drawLine(painter, p.x(), a.top(), p.x(), a.bottom());
        if (d_data->rubberBand == HLineRubberBand || d_data->rubberBand == CrossRubberBand)
            CkuvPlotPainter::drawLine(painter, a.left(), p.y(), a.right(), p.y());
    } else if (type == CkuvPlotPickerMachine::RectPick) {
        if (points.size() < 2)
            return;
        // Normalized because the drag may run up or to the left, which leaves the last point
        // before the first.
        const CkuvRect r = CkuvRect(points.first(), points.last()).normalized();
        if (d_data->rubberBand == RectRubberBand)
            CkuvPlotPainter::drawRect(painter, CkuvRectF(r));
        else if (d_data->rubberBand == EllipseRubberBand)
            CkuvPlotPainter::drawEllipse(painter, CkuvRectF(r));
    } else if (type == CkuvPlotPickerMachine::PolygonPick && d_data->rubberBand == PolygonRubberBand) {
        if (points.isEmpty())
            return;
        // The first point is repeated at the end to draw the closing edge.
        CkuvPolygon closed = points;
        closed.append(points[0]);
        painter->save();
        painter->setBrush(CkuvBrush());
        CkuvPlotPainter::drawPolyline(painter, closed);
        painter->restore();
    }
}

CkuvRegion CkuvPicker::rubberBandMask() const
{
    CkuvRegion mask;
    if (!d_data->isActive || d_data->rubberBand == NoRubberBand || d_data->rubberBandPen.penType() == KUV::NoLine)
        return mask;
    const CkuvPolygon points = adjustedPoints(d_data->pickedPoints);
    const int pw = int(d_data->rubberBandPen.width());
    // A pen of width 0 still marks one pixel. With width 3, half is 1, so a vertical line at x =
    // 50 covers 49 to 51.
    const int pw1 = std::max(pw, 1), half = pw / 2;
    const int type = d_data->stateMachine ? d_data->stateMachine->selectionType() : CkuvPlotPickerMachine::NoPick;
    if (type == CkuvPlotPickerMachine::NoPick || type == CkuvPlotPickerMachine::PointPick) {
        if (points.isEmpty())
            return mask;
        const CkuvPoint p = points[0];
        const CkuvRect a = pickArea().boundingRect().toRect();
        if (d_data->rubberBand == VLineRubberBand || d_data->rubberBand == CrossRubberBand)
            mask += CkuvRect(p.x() - half, a.top(), pw1, a.height());
        if (d_data->rubberBand == HLineRubberBand || d_data->rubberBand == CrossRubberBand)
            mask += CkuvRect(a.left(), p.y() - half, a.width(), pw1);
    } else if (type == CkuvPlotPickerMachine::RectPick) {
        if (points.size() < 2)
            return mask;
        const CkuvRect r = CkuvRect(points.first(), points.last()).normalized();
        if (d_data->rubberBand == RectRubberBand) {
            // The outline's far edge lies one pixel past right(). For left 10 and right 29 with a
            // pen of 1, x1 is 10 and x2 is 31, so the side strips cover x = 10 and x = 30. With a
            // pen of 3 they cover 9 to 11 and 29 to 31.
            const int x1 = r.left() - half, x2 = r.right() + 1 + half + (pw1 % 2);
            const int y1 = r.top() - half, y2 = r.bottom() + 1 + half + (pw1 % 2);
            // Four strips rather than one rectangle, so the inside of the band stays out of the
            // mask.
            mask += CkuvRect(x1, y1, x2 - x1, pw1);
            mask += CkuvRect(x1, y1, pw1, y2 - y1);
            mask += CkuvRect(x1, y2 - pw1, x2 - x1, pw1);
            mask += CkuvRect(x2 - pw1, y1, pw1, y2 - y1);
        } else if (d_data->rubberBand == EllipseRubberBand) {
            mask += CkuvRect(points.first(), points.last()).adjusted(-pw, -pw, pw, pw);
        }
    } else if (type == CkuvPlotPickerMachine::PolygonPick && pw <= 1 && !points.isEmpty()) {
        mask += points.boundingRect().adjusted(-2 * pw, -2 * pw, 2 * pw, 2 * pw);
    }
    return mask;
}

// Brings both overlays in line with the current state, so it can be called after any change. An
// overlay exists just while it has something to show.
void CkuvPicker::updateDisplay()
{
    // Showing an overlay sends events that reach this filter again.
    if (d_data->updatingDisplay)
        return;
    d_data->updatingDisplay = true;
    CkuvWidget *w = parentWidget();
    const bool widgetOk = w && w->isVisible() && d_data->enabled;
    const bool showRubberBand = widgetOk && d_data->isActive && d_data->rubberBand != NoRubberBand &&
                                d_data->rubberBandPen.penType() != KUV::NoLine;
    const bool trackerOn = d_data->trackerMode == AlwaysOn || (d_data->trackerMode == ActiveOnly && d_data->isActive);
    // The default font is enough to learn whether there is a label at all; the overlay measures
    // again with the tracker font.
    const bool showTracker = widgetOk && trackerOn && d_data->trackerPen.penType() != KUV::NoLine &&
                             !trackerRect(CkuvFont()).isEmpty();
    if (showRubberBand) {
        if (!d_data->rubberBandOverlay) {
            CkuvPlotWidgetOverlay *o = new CkuvPickerRubberband(this, w);
            d_data->rubberBandOverlay = o;
            o->setName("PickerRubberBand");
            o->resize(w->size());
            o->show();
        }
        // Strips can describe lines and a rectangle, but not a curve or slanted edges, so these
        // two bands use the other mask mode.
        const bool alpha = d_data->rubberBand == EllipseRubberBand || d_data->rubberBand == PolygonRubberBand;
        d_data->rubberBandOverlay->setMaskMode(alpha ? CkuvPlotWidgetOverlay::MaskFromAlpha
                                                     : CkuvPlotWidgetOverlay::MaskFromHint);
        d_data->rubberBandOverlay->updateOverlay();
    } else {
        delete d_data->rubberBandOverlay.data();
        d_data->rubberBandOverlay = nullptr;
    }
    if (showTracker) {
        if (!d_data->trackerOverlay) {
            CkuvPlotWidgetOverlay *o = new CkuvPickerTracker(this, w);
            d_data->trackerOverlay = o;
            o->setName("PickerTracker");
            o->resize(w->size());
            o->show();
        }
        // Must come before updateOverlay(), as the overlay's mask and drawing both read this font.
        d_data->trackerOverlay->setFont(d_data->trackerFont);
        d_data->trackerOverlay->updateOverlay();
    } else {
        delete d_data->trackerOverlay.data();
        d_data->trackerOverlay = nullptr;
    }
    d_data->updatingDisplay = false;
}

// Answers reads and writes of the picker's properties by name and leaves other names to
// CkuvObject. Writes go through the public setters, so their side effects, such as installing the
// filter, happen here too.
bool CkuvPicker::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        typedef std::function<int()> GetInt;
        typedef std::function<void(const int &)> SetInt;
        // kuv_strcmp() is used as true on a match, unlike the C function strcmp().
        if (kuv_strcmp(name, "isEnabled"))
            return kuvAnswerProperty<bool>(call, argv, "bool", [this] { return isEnabled(); },
                                           [this](const bool &on) { setEnabled(on); });
        // Enum properties travel as int, with the enum's name given as the type.
        if (kuv_strcmp(name, "resizeMode"))
            return kuvAnswerProperty<int>(call, argv, "ResizeMode", GetInt([this] { return int(resizeMode()); }),
                                          SetInt([this](int v) { setResizeMode(ResizeMode(v)); }));
        if (kuv_strcmp(name, "trackerMode"))
            return kuvAnswerProperty<int>(call, argv, "DisplayMode", GetInt([this] { return int(trackerMode()); }),
                                          SetInt([this](int v) { setTrackerMode(DisplayMode(v)); }));
        if (kuv_strcmp(name, "rubberBand"))
            return kuvAnswerProperty<int>(call, argv, "RubberBand", GetInt([this] { return int(rubberBand()); }),
                                          SetInt([this](int v) { setRubberBand(RubberBand(v)); }));
        if (kuv_strcmp(name, "trackerPen"))
            return kuvAnswerProperty<CkuvPen>(call, argv, "CkuvPen", [this] { return trackerPen(); },
                                              [this](const CkuvPen &p) { setTrackerPen(p); });
        if (kuv_strcmp(name, "rubberBandPen"))
            return kuvAnswerProperty<CkuvPen>(call, argv, "CkuvPen", [this] { return rubberBandPen(); },
                                              [this](const CkuvPen &p) { setRubberBandPen(p); });
        if (kuv_strcmp(name, "trackerFont"))
            return kuvAnswerProperty<CkuvFont>(call, argv, "CkuvFont", [this] { return trackerFont(); },
                                               [this](const CkuvFont &f) { setTrackerFont(f); });
    }
    return CkuvObject::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
