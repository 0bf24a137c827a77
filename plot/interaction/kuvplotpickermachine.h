#pragma once
#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"

namespace Zarvik {

class CkuvEvent;
class CkuvPlotEventPattern;

// Turns one input event into the selection commands a picker executes, by the kind of selection
// it makes and its state. Events it has no rule for give no commands and keep the state.
class KUV_EXPORT CkuvPlotPickerMachine {
public:
    enum SelectionType { NoPick = -1, PointPick = 0, RectPick = 1, PolygonPick = 2 };
    enum Command { Begin = 0, Append = 1, Move = 2, Remove = 3, End = 4 };

    explicit CkuvPlotPickerMachine(SelectionType type);
    virtual ~CkuvPlotPickerMachine();

    virtual CkuvList<Command> transition(const CkuvPlotEventPattern &pattern, const CkuvEvent *event) = 0;
    void reset();
    int state() const;
    void setState(int state);
    SelectionType selectionType() const;

private:
    SelectionType m_selectionType;
    int m_state = 0;
};

// Begin and append on entering or moving, move while inside, remove and end on leaving.
class KUV_EXPORT CkuvPlotPickerTrackerMachine : public CkuvPlotPickerMachine {
public:
    CkuvPlotPickerTrackerMachine();
    CkuvList<Command> transition(const CkuvPlotEventPattern &, const CkuvEvent *) override;
};

// One click selects one point.
class KUV_EXPORT CkuvPlotPickerClickPointMachine : public CkuvPlotPickerMachine {
public:
    CkuvPlotPickerClickPointMachine();
    CkuvList<Command> transition(const CkuvPlotEventPattern &, const CkuvEvent *) override;
};

// Press, drag, release selects the point where the button was released.
class KUV_EXPORT CkuvPlotPickerDragPointMachine : public CkuvPlotPickerMachine {
public:
    CkuvPlotPickerDragPointMachine();
    CkuvList<Command> transition(const CkuvPlotEventPattern &, const CkuvEvent *) override;
};

// Click for the first corner, click again for the second.
class KUV_EXPORT CkuvPlotPickerClickRectMachine : public CkuvPlotPickerMachine {
public:
    CkuvPlotPickerClickRectMachine();
    CkuvList<Command> transition(const CkuvPlotEventPattern &, const CkuvEvent *) override;
};

// Press, drag, release selects the rectangle between press and release.
class KUV_EXPORT CkuvPlotPickerDragRectMachine : public CkuvPlotPickerMachine {
public:
    CkuvPlotPickerDragRectMachine();
    CkuvList<Command> transition(const CkuvPlotEventPattern &, const CkuvEvent *) override;
};

// Press, drag, release selects a line of two points.
class KUV_EXPORT CkuvPlotPickerDragLineMachine : public CkuvPlotPickerMachine {
public:
    CkuvPlotPickerDragLineMachine();
    CkuvList<Command> transition(const CkuvPlotEventPattern &, const CkuvEvent *) override;
};

// Each pick adds a corner; the second pick pattern ends the polygon.
class KUV_EXPORT CkuvPlotPickerPolygonMachine : public CkuvPlotPickerMachine {
public:
    CkuvPlotPickerPolygonMachine();
    CkuvList<Command> transition(const CkuvPlotEventPattern &, const CkuvEvent *) override;
};

} // namespace Zarvik
