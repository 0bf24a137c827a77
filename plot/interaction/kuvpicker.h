#pragma once
#include "kernel/kuvobject.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvregion.h"
#include "plot/interaction/kuvploteventpattern.h"
#include "plot/scales/kuvplottext.h"

namespace Zarvik {

class CkuvEvent;
class CkuvKeyEvent;
class CkuvMouseEvent;
class CkuvPainter;
class CkuvPlotPickerMachine;
class CkuvPlotWidgetOverlay;
class CkuvWidget;

// Selects points, lines, rectangles or polygons on its parent widget with mouse, touch or keys.
// It filters the parent's events, lets an exchangeable state machine turn them into selection
// commands, keeps the picked points and shows a rubber band and a tracker text on overlays.
// Signals: "activated(bool)", "selected(const CkuvPolygon& )", "appended(const CkuvPoint&)",
// "moved(const CkuvPoint&)", "removed(const CkuvPoint&)", "changed(const CkuvPolygon&)".
//
// The arrow keys move the picker's own pointer position (the window system has no pointer
// warp); every key move is then handled as a pointer move to that position, so a selection can
// be made with the keyboard alone.
class KUV_EXPORT CkuvPicker : public CkuvObject, public CkuvPlotEventPattern {
public:
    // Any int is a value of these (a subclass may add its own).
    enum RubberBand : int { NoRubberBand = 0, HLineRubberBand, VLineRubberBand, CrossRubberBand, RectRubberBand,
                      EllipseRubberBand, PolygonRubberBand, UserRubberBand = 100 };
    enum DisplayMode : int { AlwaysOff = 0, AlwaysOn = 1, ActiveOnly = 2 };
    enum ResizeMode : int { Stretch = 0, KeepSize = 1 };

    explicit CkuvPicker(CkuvWidget *parent);
    CkuvPicker(RubberBand rubberBand, DisplayMode trackerMode, CkuvWidget *parent);
    ~CkuvPicker() override;

    bool eventFilter(CkuvObject *object, CkuvEvent *event) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    void setStateMachine(CkuvPlotPickerMachine *machine);
    const CkuvPlotPickerMachine *stateMachine() const;
    CkuvPlotPickerMachine *stateMachine();

    CkuvWidget *parentWidget();
    const CkuvWidget *parentWidget() const;

    void setEnabled(bool on);
    bool isEnabled() const;
    void setRubberBand(RubberBand rubberBand);
    RubberBand rubberBand() const;
    void setResizeMode(ResizeMode mode);
    ResizeMode resizeMode() const;
    void setTrackerMode(DisplayMode mode);
    DisplayMode trackerMode() const;
    void setTrackerFont(const CkuvFont &font);
    CkuvFont trackerFont() const;
    void setTrackerPen(const CkuvPen &pen);
    CkuvPen trackerPen() const;
    void setRubberBandPen(const CkuvPen &pen);
    CkuvPen rubberBandPen() const;

    CkuvPoint trackerPosition() const;
    bool isActive() const;
    const CkuvPolygon &pickedPoints() const;
    CkuvPolygon selection() const;
    // The pointer position the picker works with: the last pointer event's, moved by the keys.
    CkuvPoint pointerPosition() const;
    CkuvPlotWidgetOverlay *rubberBandOverlay() const;
    CkuvPlotWidgetOverlay *trackerOverlay() const;

    virtual CkuvPath pickArea() const;
    virtual void drawRubberBand(CkuvPainter *painter) const;
    virtual void drawTracker(CkuvPainter *painter) const;
    virtual CkuvRegion rubberBandMask() const;
    virtual CkuvPlotText trackerText(const CkuvPoint &pos) const;
    virtual CkuvRect trackerRect(const CkuvFont &font) const;
    virtual CkuvPolygon adjustedPoints(const CkuvPolygon &points) const;

protected:
    virtual void transition(const CkuvEvent *event);
    virtual void begin();
    virtual void append(const CkuvPoint &point);
    virtual void move(const CkuvPoint &point);
    virtual void remove();
    virtual bool end(bool ok = true);
    virtual bool accept(CkuvPolygon &points) const;
    virtual void reset();
    virtual void widgetMousePressEvent(CkuvMouseEvent *event);
    virtual void widgetMouseReleaseEvent(CkuvMouseEvent *event);
    virtual void widgetMouseDoubleClickEvent(CkuvMouseEvent *event);
    virtual void widgetMouseMoveEvent(CkuvMouseEvent *event);
    virtual void widgetKeyPressEvent(CkuvKeyEvent *event);
    virtual void widgetKeyReleaseEvent(CkuvKeyEvent *event);
    virtual void widgetEnterEvent(CkuvEvent *event);
    virtual void widgetLeaveEvent(CkuvEvent *event);
    virtual void stretchSelection(const CkuvSize &oldSize, const CkuvSize &newSize);
    virtual void updateDisplay();

    void setMouseTracking(bool on);

private:
    friend class CkuvPickerRubberband;
    friend class CkuvPickerTracker;
    void init(CkuvWidget *parent, RubberBand rubberBand, DisplayMode trackerMode);
    CkuvPoint startPointer() const;

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
