#pragma once
// The layout of a main window: a central widget with four dock areas
// around it. It decides which area owns each corner square, computes the
// size hints and places everything.

#include "kernel/kuvvector.h"
#include "window/widgets/containers/kuvdockarea.h"
#include "window/widgets/layouts/kuvlayout.h"

#include <climits>

namespace Zarvik {

class CkuvDockWidget;
class CkuvDockWidgetLayout;
class CkuvMainWindow;
class CkuvTextStream;
struct CkuvLayoutStruct;

namespace CkuvInternal {
// Dragging: a preview that moves no widget. Rebuild: a dock layout's list is
// being rebuilt (state reading, extend, split, the pass after a drop).
enum RelayoutType { RelayoutNormal = 0, RelayoutDragging = 1, RelayoutRebuild = 2 };
}

// One slot of the layout: an area (left, right, top, bottom) or the centre.
struct KUV_EXPORT CkuvMainWindowLayoutInfo {
    CkuvLayoutItem *item = nullptr;
    CkuvLayoutItem *sep = nullptr;
    CkuvSize size = CkuvSize(-1, -1);
    bool placeholder = false;
};

// A dock widget's stand-in during a drag preview: it keeps its own
// rectangle and never moves the widget.
class KUV_EXPORT CkuvMainWindowLayoutItem : public CkuvWidgetItem {
public:
    CkuvMainWindowLayoutItem(CkuvWidget *w, const CkuvRect &r) : CkuvWidgetItem(w), m_rect(r) {}
    void setGeometry(const CkuvRect &r) override { m_rect = r; }
    CkuvRect geometry() const override { return m_rect; }
    CkuvSize sizeHint() const override { return m_rect.size(); }
    bool isEmpty() const override { return false; }

private:
    CkuvRect m_rect;
};

class KUV_EXPORT CkuvMainWindowLayout : public CkuvLayout {
public:
    enum POSITION { Left = 0, Right = 1, Top = 2, Bottom = 3, Center = 4, NPOSITIONS = 5 };

    explicit CkuvMainWindowLayout(CkuvMainWindow *window);
    ~CkuvMainWindowLayout() override;

    CkuvWidget *centralWidget() const;
    void setCentralWidget(CkuvWidget *widget);
    KUV::DockWidgetArea corner(KUV::Corner corner) const { return corners[corner & 3]; }
    void setCorner(KUV::Corner corner, KUV::DockWidgetArea area) { corners[corner & 3] = area; }
    void relayout(CkuvInternal::RelayoutType type);

    void invalidate() override;
    void addItem(CkuvLayoutItem *item) override;
    CkuvSize sizeHint() const override;
    CkuvSize minimumSize() const override;
    void setGeometry(const CkuvRect &r) override;
    CkuvLayoutItem *itemAt(int index) const override;
    CkuvLayoutItem *takeAt(int index) override;
    int count() const override;

    void addDockWidget(KUV::DockWidgetArea area, CkuvDockWidget *dock, KUV::Orientation orientation);
    void splitDockWidget(CkuvDockWidget *after, CkuvDockWidget *dock, KUV::Orientation orientation);
    // Takes the dock widget's item out of the tree; deleted unless a
    // snapshot still refers to it. Layouts left empty go too.
    void removeRecursive(CkuvDockWidget *dock);
    KUV::DockWidgetArea dockWidgetArea(CkuvDockWidget *dock) const;
    CkuvDockWidgetLayout *layoutForArea(KUV::DockWidgetArea area);
    // The area a dock widget dragged to globalPoint would go to; 0 to float.
    int locateDockWidget(CkuvDockWidget *dock, const CkuvPoint &globalPoint) const;
    CkuvRect placeDockWidget(CkuvDockWidget *dock, const CkuvRect &r, const CkuvPoint &globalPoint);
    void dropDockWidget(CkuvDockWidget *dock, const CkuvRect &r, const CkuvPoint &globalPoint);
    // Resizes a whole area by delta against the centre, then the opposite
    // area; non-zero when the area's size changed.
    int constrain(CkuvDockWidgetLayout *dockLayout, int delta);
    // The same, giving the move of the area's inner edge (signed as the
    // pointer moved).
    int constrainedDelta(CkuvDockWidgetLayout *dockLayout, int delta);

    void saveState(CkuvTextStream &stream) const;
    // A state that does not read completely, or breaks a bound, is refused
    // and changes nothing.
    bool restoreState(CkuvTextStream &stream);

    void saveLayoutInfo();
    void resetLayoutInfo();
    void discardLayoutInfo();
    void beginConstrain() {}
    void endConstrain() {}

    // Area value of a position and position of an area value (an unknown
    // area counts as the left one).
    static KUV::DockWidgetArea areaOf(int position) { return KUV::DockWidgetArea(1 << position); }
    static int positionOf(int area);

    CkuvVector<CkuvMainWindowLayoutInfo> layout_info;
    CkuvVector<CkuvMainWindowLayoutInfo> *save_layout_info = nullptr;

private:
    int separatorExtent() const;
    void initLayoutStruct(CkuvLayoutStruct &s, int pos, int ext) const;
    void fixMinMax(CkuvLayoutStruct *chain, int pos) const;
    CkuvSize areaHints(bool minimum) const;

    mutable CkuvSize szHint = CkuvSize(-1, -1);
    mutable CkuvSize minSize = CkuvSize(-1, -1);
    CkuvInternal::RelayoutType relayout_type = CkuvInternal::RelayoutNormal;
    KUV::DockWidgetArea corners[4] = {KUV::TopDockWidgetArea, KUV::TopDockWidgetArea, KUV::BottomDockWidgetArea,
                                      KUV::BottomDockWidgetArea};
};

} // namespace Zarvik
