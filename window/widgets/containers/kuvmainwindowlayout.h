#pragma once
// The layout of a main window: a central widget with four dock areas
// around it. It decides which area owns each corner square, computes the
// size hints and places everything.

#include "kernel/kuvvector.h"
#include "window/widgets/containers/kuvdockarea.h"
#include "window/widgets/layouts/kuvlayout.h"

#include <climits>

namespace Zarvik {

class CkuvMainWindow;
struct CkuvLayoutStruct;

namespace CkuvInternal {
enum RelayoutType { RelayoutNormal = 0, RelayoutDragging = 1 };
}

// One slot of the layout: an area (left, right, top, bottom) or the centre.
struct KUV_EXPORT CkuvMainWindowLayoutInfo {
    CkuvLayoutItem *item = nullptr;
    CkuvLayoutItem *sep = nullptr;
    CkuvSize size = CkuvSize(-1, -1);
    bool placeholder = false;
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
