/*
 * Translates mouse, key, enter and leave events into short lists of selection commands; one
 * integer state per machine is all that is kept between events. State 0 means that no selection is
 * running: a machine that needs several events leaves it when it returns Begin and goes back to it
 * when it returns End. The helpers at the top test an event's type before its button or key
 * pattern, and the rectangle and line drags share one function. Nothing is selected here, so the
 * caller has to carry out the commands in list order. A null event gives an empty list.
 */
#include "plot/interaction/kuvplotpickermachine.h"
#include "plot/interaction/kuvploteventpattern.h"
#include "window/kuvwindowevents.h"

namespace Zarvik {

namespace {

typedef CkuvPlotPickerMachine M;
typedef CkuvPlotEventPattern P;

// These casts check nothing, so the event's type has to be tested before either of them is used.
const CkuvMouseEvent *mouse(const CkuvEvent *e) { return static_cast<const CkuvMouseEvent *>(e); }
const CkuvKeyEvent *key(const CkuvEvent *e) { return static_cast<const CkuvKeyEvent *>(e); }

bool isPress(const CkuvEvent *e) { return e->type() == CkuvEvent::MouseButtonPress; }
bool isRelease(const CkuvEvent *e) { return e->type() == CkuvEvent::MouseButtonRelease; }
bool isMoveOrWheel(const CkuvEvent *e) { return e->type() == CkuvEvent::MouseMove || e->type() == CkuvEvent::Wheel; }
bool isKeyPress(const CkuvEvent *e) { return e->type() == CkuvEvent::KeyPress; }

bool pressMatches(const P &p, const CkuvEvent *e, P::MousePatternCode code) { return isPress(e) && p.mouseMatch(code, mouse(e)); }
// A held key sends auto-repeated presses, which match only when repeatsCount is true. The shared
// two-point drag passes true; the other callers pass false, so for them a held key counts once.
bool keyMatches(const P &p, const CkuvEvent *e, P::KeyPatternCode code, bool repeatsCount)
{
    return isKeyPress(e) && p.keyMatch(code, key(e)) && (repeatsCount || !key(e)->isAutoRepeat());
}

CkuvList<M::Command> commands(std::initializer_list<M::Command> list)
{
    CkuvList<M::Command> out;
    for (M::Command c : list)
        out.append(c);
    return out;
}

// The drag-rect and drag-line machines differ only in the state they are active in.
CkuvList<M::Command> dragTwoPoints(M &m, const P &p, const CkuvEvent *e, int activeState)
{
    if (m.state() == 0) {
        if (pressMatches(p, e, P::MousePick1) || keyMatches(p, e, P::KeyConfirm, true)) {
            m.setState(activeState);
            // Both points are appended at the start, so a release without any move still ends a
            // selection of two points.
            return commands({M::Begin, M::Append, M::Append});
        }
    } else if (m.state() == activeState) {
        if (isMoveOrWheel(e))
            return commands({M::Move});
        // The release is not compared with the pick pattern: whichever button is let go ends the
        // drag.
        if (isRelease(e) || keyMatches(p, e, P::KeyConfirm, true)) {
            m.setState(0);
            return commands({M::End});
        }
    }
    return CkuvList<M::Command>();
}

} // namespace

CkuvPlotPickerMachine::CkuvPlotPickerMachine(SelectionType type) : m_selectionType(type) {}
CkuvPlotPickerMachine::~CkuvPlotPickerMachine() {}
void CkuvPlotPickerMachine::reset() { m_state = 0; }
int CkuvPlotPickerMachine::state() const { return m_state; }
void CkuvPlotPickerMachine::setState(int state) { m_state = state; }
CkuvPlotPickerMachine::SelectionType CkuvPlotPickerMachine::selectionType() const { return m_selectionType; }

CkuvPlotPickerTrackerMachine::CkuvPlotPickerTrackerMachine() : CkuvPlotPickerMachine(NoPick) {}

// Tracking needs no button or key, so the pattern is ignored, and whichever of enter or move comes
// first starts it. Enter, move, leave gives Begin and Append, then Move, then Remove and End.
CkuvList<M::Command> CkuvPlotPickerTrackerMachine::transition(const P &, const CkuvEvent *e)
{
    if (!e)
        return CkuvList<Command>();
    if (e->type() == CkuvEvent::MouseMove || e->type() == CkuvEvent::Enter) {
        if (state() == 0) {
            setState(1);
            return commands({Begin, Append});
        }
        return commands({Move});
    }
    if (e->type() == CkuvEvent::Leave) {
        setState(0);
        return commands({Remove, End});
    }
    return CkuvList<Command>();
}

CkuvPlotPickerClickPointMachine::CkuvPlotPickerClickPointMachine() : CkuvPlotPickerMachine(PointPick) {}

// The whole selection fits into one event, so the state stays 0 and nothing is left to finish on
// release.
CkuvList<M::Command> CkuvPlotPickerClickPointMachine::transition(const P &p, const CkuvEvent *e)
{
    if (e && (pressMatches(p, e, P::MousePick1) || keyMatches(p, e, P::KeyConfirm, false)))
        return commands({Begin, Append, End});
    return CkuvList<Command>();
}

CkuvPlotPickerDragPointMachine::CkuvPlotPickerDragPointMachine() : CkuvPlotPickerMachine(PointPick) {}

// Unlike the two-point drags, the press appends a single point, and the Move commands carry it
// along until the release.
CkuvList<M::Command> CkuvPlotPickerDragPointMachine::transition(const P &p, const CkuvEvent *e)
{
    if (!e)
        return CkuvList<Command>();
    if (state() == 0) {
        if (pressMatches(p, e, P::MousePick1) || keyMatches(p, e, P::KeyConfirm, false)) {
            setState(1);
            return commands({Begin, Append});
        }
    } else {
        if (isMoveOrWheel(e))
            return commands({Move});
        if (isRelease(e) || keyMatches(p, e, P::KeyConfirm, false)) {
            setState(0);
            return commands({End});
        }
    }
    return CkuvList<Command>();
}

CkuvPlotPickerClickRectMachine::CkuvPlotPickerClickRectMachine() : CkuvPlotPickerMachine(RectPick) {}

// The pick press starts the rectangle (0 to 1), its release appends the second point (1 to 2) and
// the next pick press ends it (2 to 0). With the confirm key, three separate presses walk the same
// states.
CkuvList<M::Command> CkuvPlotPickerClickRectMachine::transition(const P &p, const CkuvEvent *e)
{
    if (!e)
        return CkuvList<Command>();
    const bool pick = pressMatches(p, e, P::MousePick1);
    const bool keyPick = keyMatches(p, e, P::KeyConfirm, false);
    switch (state()) {
    case 0:
        if (pick || keyPick) {
            setState(1);
            return commands({Begin, Append});
        }
        break;
    case 1:
        // Here the release must match the pick pattern; letting go of another button keeps state
        // 1.
        if ((isRelease(e) && p.mouseMatch(P::MousePick1, mouse(e))) || keyPick) {
            setState(2);
            return commands({Append});
        }
        if (isMoveOrWheel(e))
            return commands({Move});
        break;
    case 2:
        if (pick || keyPick) {
            setState(0);
            return commands({End});
        }
        if (isMoveOrWheel(e))
            return commands({Move});
        break;
    }
    return CkuvList<Command>();
}

CkuvPlotPickerDragRectMachine::CkuvPlotPickerDragRectMachine() : CkuvPlotPickerMachine(RectPick) {}

CkuvList<M::Command> CkuvPlotPickerDragRectMachine::transition(const P &p, const CkuvEvent *e)
{
    // The active state is 2 here but 1 in the line machine, so state() cannot be compared across
    // the two.
    return e ? dragTwoPoints(*this, p, e, 2) : CkuvList<Command>();
}

CkuvPlotPickerDragLineMachine::CkuvPlotPickerDragLineMachine() : CkuvPlotPickerMachine(PolygonPick) {}

CkuvList<M::Command> CkuvPlotPickerDragLineMachine::transition(const P &p, const CkuvEvent *e)
{
    return e ? dragTwoPoints(*this, p, e, 1) : CkuvList<Command>();
}

CkuvPlotPickerPolygonMachine::CkuvPlotPickerPolygonMachine() : CkuvPlotPickerMachine(PolygonPick) {}

// The first pick appends two points and each later one appends one more, so three picks make 2 + 1
// + 1 = 4 appends. Ending the polygon adds no point.
CkuvList<M::Command> CkuvPlotPickerPolygonMachine::transition(const P &p, const CkuvEvent *e)
{
    CkuvList<Command> out;
    if (!e)
        return out;
    if (isPress(e)) {
        if (p.mouseMatch(P::MousePick1, mouse(e))) {
            if (state() == 0) {
                out = commands({Begin, Append, Append});
                setState(1);
            } else {
                out.append(Append);
            }
        }
        // The state test keeps a second-pattern press from sending End when no polygon was begun.
        if (p.mouseMatch(P::MousePick2, mouse(e)) && state() == 1) {
            out.append(End);
            setState(0);
        }
    } else if (isMoveOrWheel(e)) {
        if (state() == 1)
            out.append(Move);
    } else if (isKeyPress(e) && !key(e)->isAutoRepeat()) {
        // The keys mirror the two mouse patterns. Auto-repeats are filtered out above, or a held
        // confirm key would keep adding corners.
        if (p.keyMatch(P::KeyConfirm, key(e))) {
            if (state() == 0) {
                out = commands({Begin, Append, Append});
                setState(1);
            } else {
                out.append(Append);
            }
        } else if (p.keyMatch(P::KeyConfirmAlt, key(e)) && state() == 1) {
            out.append(End);
            setState(0);
        }
    }
    return out;
}

} // namespace Zarvik
