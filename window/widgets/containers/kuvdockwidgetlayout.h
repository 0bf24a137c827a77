#pragma once
// The dock widgets of one dock area in a row or a column, with a draggable
// separator between neighbours. An entry may be a nested layout of the other
// orientation, so an area holds a tree of rows and columns. GUI thread only.

#include "kernel/kuvlist.h"
#include "window/widgets/containers/kuvdockarea.h"
#include "window/widgets/containers/kuvmainwindowlayout.h"
#include "window/widgets/layouts/kuvlayout.h"

#include <utility>

namespace Zarvik {

class CkuvDockWidget;
class CkuvDockWidgetSeparator;
class CkuvTextStream;
struct CkuvDockStateBlock;

// One entry: a dock widget's item, a nested layout, or a separator.
struct KUV_EXPORT CkuvDockWidgetLayoutInfo {
    CkuvLayoutItem *item = nullptr;
    int start = -1;
    int cur_size = -1;
    int minimum = 1;
    int maximum = -1;
    bool is_sep = false;
    bool keep_size = false;
};

class KUV_EXPORT CkuvDockWidgetLayout : public CkuvLayout {
public:
    CkuvDockWidgetLayout(KUV::DockWidgetArea area, KUV::Orientation orientation);
    ~CkuvDockWidgetLayout() override;

    KUV::DockWidgetArea area() const { return m_area; }
    KUV::Orientation orientation() const { return m_orientation; }
    void setOrientation(KUV::Orientation orientation);

    // Inserts before the position-th non-separator entry (appends when out
    // of range) with a separator beside it; returns the new entry, valid
    // until the list changes again.
    CkuvDockWidgetLayoutInfo &insert(int position, CkuvLayoutItem *item);

    void addItem(CkuvLayoutItem *item) override;
    int count() const override;
    CkuvLayoutItem *itemAt(int index) const override;
    CkuvLayoutItem *takeAt(int index) override;
    bool isEmpty() const override;
    CkuvSize sizeHint() const override;
    CkuvSize minimumSize() const override;
    void invalidate() override;
    void setGeometry(const CkuvRect &r) override;
    void relayout(CkuvInternal::RelayoutType type);

    // (list index, area) of the entry under p, p relative to the layout.
    std::pair<int, int> locate(const CkuvPoint &p) const;
    CkuvRect place(CkuvDockWidget *dock, const CkuvRect &r, const CkuvPoint &globalPoint);
    void drop(CkuvDockWidget *dock, const CkuvRect &r, const CkuvPoint &globalPoint);
    void extend(CkuvDockWidget *dock, KUV::Orientation orientation);
    void split(CkuvDockWidget *after, CkuvDockWidget *dock, KUV::DockWidgetArea area);
    // Moves the separator by delta as far as its neighbours allow; returns
    // the move as a point along the orientation.
    CkuvPoint constrain(CkuvDockWidgetSeparator *separator, int delta);
    bool hasSeparator(const CkuvDockWidgetSeparator *separator) const;

    void saveLayoutInfo();
    void resetLayoutInfo();
    void discardLayoutInfo();
    bool hasSnapshot() const { return save_layout_info != nullptr; }
    void maybeDelete();
    void dump() const;

    void saveState(CkuvTextStream &stream) const;
    // Reads one block; a block that does not read completely changes
    // nothing and gives false.
    bool restoreState(CkuvTextStream &stream);
    // Builds the entries of a checked block; docks are the candidates that
    // names are looked up in, and a dock taken once is not taken again.
    void applyState(const CkuvDockStateBlock &block, CkuvList<CkuvDockWidget *> &docks);

    bool event(CkuvEvent *e) override;

    CkuvList<CkuvDockWidgetLayoutInfo> layout_info;
    CkuvList<CkuvDockWidgetLayoutInfo> *save_layout_info = nullptr;

private:
    int separatorExtent() const;
    CkuvDockWidgetLayoutInfo separatorEntry();
    int listIndexOfItem(int position) const;
    CkuvRect entryRect(const CkuvDockWidgetLayoutInfo &info) const;
    CkuvSize hints(bool minimum) const;
    void deleteSeparator(CkuvDockWidgetLayoutInfo &info);

    KUV::DockWidgetArea m_area;
    KUV::Orientation m_orientation;
    mutable CkuvSize minSize = CkuvSize(-1, -1);
    mutable CkuvSize szHint = CkuvSize(-1, -1);
    CkuvInternal::RelayoutType relayout_type = CkuvInternal::RelayoutNormal;
};

// The half of r that a drop into area would take (area may move to another
// allowed one); an empty rectangle when nothing fits.
KUV_EXPORT CkuvRect trySplit(KUV::Orientation orientation, int &area, int allowed, const CkuvRect &r, const CkuvPoint &p,
                             int ext);
// Which splits of r fit the two sizes side by side or stacked.
KUV_EXPORT int getAllowedAreas(const CkuvRect &r, const CkuvSize &a, const CkuvSize &b, int ext);
// Finds a dock widget's entry in a tree of dock layouts, depth first;
// layout becomes the one that holds it and index its list index (-1 when
// it is nowhere).
KUV_EXPORT void locateDockWidget(CkuvDockWidget *dock, CkuvDockWidgetLayout *&layout, int &index);

} // namespace Zarvik
