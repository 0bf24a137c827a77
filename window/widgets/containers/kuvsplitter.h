/*
 * Gives callers the splitter, whose operations name panes by index, and the handle widget that
 * takes the mouse events between panes. The handle's moveSplitter and closestLegalPosition take
 * just a position, while the splitter's versions also need an index, so a handle has to find its
 * own index to pass a call on. Both classes keep their fields in private classes, defined in the
 * private header, so layout data can change without altering this one.
 */
#pragma once
// Panes in one row or column with a draggable handle between neighbours.
// Handles move boundaries within the panes' limits; a collapsible pane
// snaps to length 0 when pulled far enough past its minimum.

#include "kernel/kuvany.hpp"
#include "kernel/kuvlist.h"
#include "kernel/kuvvector.h"
#include "window/widgets/display/kuvframe.h"
#include "window/widgets/core/kuvorientation.h"

namespace Zarvik {

class CkuvSplitterHandle;
class CkuvSplitterHandlePrivate;
class CkuvSplitterPrivate;

class KUV_EXPORT CkuvSplitter : public CkuvFrame {
public:
    KUV_DECLARE_PRIVATE(CkuvSplitter)

    explicit CkuvSplitter(CkuvWidget *parent = nullptr);
    explicit CkuvSplitter(KUV::Orientation orientation, CkuvWidget *parent = nullptr);
    ~CkuvSplitter() override;

    void addWidget(CkuvWidget *widget);
    void insertWidget(int index, CkuvWidget *widget);
    int count() const;
    CkuvWidget *widget(int index) const;
    CkuvSplitterHandle *handle(int index) const;
    int indexOf(CkuvWidget *widget) const;

    KUV::Orientation orientation() const;
    void setOrientation(KUV::Orientation orientation);
    bool opaqueResize() const;
    void setOpaqueResize(bool on = true);
    bool childrenCollapsible() const;
    void setChildrenCollapsible(bool on);
    void setCollapsible(int index, bool on);
    bool isCollapsible(int index) const;
    int handleWidth() const;
    void setHandleWidth(int width);
    void setStretchFactor(int index, int stretch);

    CkuvList<int> sizes() const;
    void setSizes(const CkuvList<int> &list);
    CkuvVector<CkuvAny> saveState() const;
    bool restoreState(const CkuvVector<CkuvAny> &state);
    void refresh();
    void setRubberBand(int position);
    // Writes its two results through the pointers; the private getRange also yields farMin and
    // farMax.
    void getRange(int index, int *min, int *max) const;
    int closestLegalPosition(int pos, int index);
    void moveSplitter(int pos, int index);

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    // Virtual so that a subclass can supply its own kind of handle. A call made while the
    // splitter's own constructor runs still gets this version, since the subclass part does not
    // exist yet.
    virtual CkuvSplitterHandle *createHandle();
    void childEvent(CkuvChildEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;

private:
    // Friendship lets the handle use the splitter's private and protected members; it does not
    // extend to classes derived from the handle.
    friend class CkuvSplitterHandle;
};

class KUV_EXPORT CkuvSplitterHandle : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvSplitterHandle)

    CkuvSplitterHandle(KUV::Orientation orientation, CkuvSplitter *parent);
    ~CkuvSplitterHandle() override;

    KUV::Orientation orientation() const;
    void setOrientation(KUV::Orientation orientation);
    bool opaqueResize() const;
    CkuvSplitter *splitter() const;
    void moveSplitter(int pos);
    int closestLegalPosition(int pos);

    CkuvSize sizeHint() const override;
    bool event(CkuvEvent *e) override;

protected:
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
};

} // namespace Zarvik
