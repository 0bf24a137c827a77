/*
 * Keeps the splitter's working data: one layout struct for a pane and its handle, gathered in a
 * list, plus settings for the whole splitter. The small inline helpers turn widths and heights
 * into lengths along or across the splitting direction, so code that moves and sizes panes can be
 * written once for both orientations. The handle's private class holds its own orientation beside
 * a pointer to its splitter, so a change of direction has to reach both.
 */
#pragma once

#include "window/widgets/display/kuvframe_p.h"
#include "window/widgets/containers/kuvsplitter.h"

#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvSplitterLayoutStruct {
public:
    ~CkuvSplitterLayoutStruct();
    int getWidgetSize(KUV::Orientation orientation);
    int getHandleSize(KUV::Orientation orientation) const;

    CkuvRect rect;
    int sizer = -1;
    bool collapsed = false;
    // 0 may not collapse, 1 may collapse, 2 follows the splitter's default.
    kuint8 collapsible = 2;
    CkuvWidget *widget = nullptr;
    CkuvSplitterHandle *handle = nullptr;
};

class KUV_EXPORT CkuvSplitterPrivate : public CkuvFramePrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvSplitter)

    ~CkuvSplitterPrivate() override;

    void init();
    CkuvSplitterLayoutStruct *insertWidget(int index, CkuvWidget *w);
    CkuvSplitterLayoutStruct *findWidget(CkuvWidget *w) const;
    void recalc(bool update);
    void updateHandles();
    void doResize();
    void storeSizes();
    bool collapsible(const CkuvSplitterLayoutStruct *s) const;
    void getRange(int index, int *farMin, int *min, int *max, int *farMax) const;
    int findWidgetJustBeforeOrJustAfter(int index, int direction, int &collapsibleSize) const;
    void addContribution(int index, int *min, int *max, bool mayCollapse) const;
    int adjustPos(int pos, int index, int *farMin, int *min, int *max, int *farMax) const;
    void setGeo(CkuvSplitterLayoutStruct *s, int pos, int size, bool allowCollapse);
    // positions and lengths come as bare pointers without a count, so the caller must provide room
    // for each index that may be written.
    void doMove(bool backward, int pos, int index, int delta, bool mayCollapse, int *positions, int *lengths);
    void setOrientationChange(KUV::Orientation o);

    // For a size of 300 by 20, a horizontal splitter gets 300 from along and 20 from across; a
    // vertical one gets them swapped.
    int along(const CkuvSize &s) const { return orientation == KUV::Horizontal ? s.width() : s.height(); }
    int across(const CkuvSize &s) const { return orientation == KUV::Horizontal ? s.height() : s.width(); }
    int along(const CkuvRect &r) const { return orientation == KUV::Horizontal ? r.width() : r.height(); }
    int leading(const CkuvRect &r) const { return orientation == KUV::Horizontal ? r.left() : r.top(); }
    int trailing(const CkuvRect &r) const { return orientation == KUV::Horizontal ? r.right() : r.bottom(); }
    int paneMinimum(CkuvWidget *w) const;
    int paneMaximum(CkuvWidget *w) const { return along(w->maximumSize()); }
    bool rightToLeft() const;

    // Plain pointers: erasing an entry does not free its struct, and a struct keeps its address
    // when the vector grows.
    std::vector<CkuvSplitterLayoutStruct *> list;
    KUV::Orientation orientation = KUV::Horizontal;
    bool opaque = true;
    bool firstShow = true;
    bool childrenCollapsible = true;
    int handleWidth = 0;
    bool blockChildAdd = false;
};

class KUV_EXPORT CkuvSplitterHandlePrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvSplitterHandle)

    KUV::Orientation orientation = KUV::Horizontal;
    CkuvSplitter *splitter = nullptr;
};

} // namespace Zarvik
