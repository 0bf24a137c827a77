#pragma once

#include "kernel/animation/kuvtimeline.h"
#include "kernel/kuvbasictimer.h"
#include "kernel/kuvpointer.h"
#include "window/views/kuvabstractitemdelegate.h"
#include "window/views/kuvabstractitemview.h"
#include "window/widgets/containers/kuvabstractscrollarea_p.h"

#include <algorithm>
#include <map>
#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvAbstractItemViewPrivate : public CkuvAbstractScrollAreaPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractItemView)

    CkuvAbstractItemViewPrivate();
    ~CkuvAbstractItemViewPrivate() override;

    void init();
    // Runs a pending item layout now, unless a collapse is under way.
    void executePostedLayout();
    void doDelayedItemsLayout();
    virtual bool selectionAllowed(const CkuvModelIndex &index) const;
    virtual CkuvPoint contentsOffset() const;
    CkuvAbstractItemDelegate *delegateForIndex(const CkuvModelIndex &index) const;
    virtual void rowsRemoved(const CkuvModelIndex &parent, int start, int end);
    // The viewport area of the cells a data change names: the cell's own
    // rectangle, or a range's region as a selection of it would cover.
    virtual CkuvRegion changedRegion(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight) const;
    virtual void columnsChanged() {}
    virtual void modelLayoutChanged() {}
    virtual void modelAboutToBeReset() {}
    // Geometry sums run in 64 bits; where they meet an int answer they are
    // clamped to the int range.
    static int clampToInt(long long v)
    {
        return v > 2147483647LL ? 2147483647 : v < -2147483647LL - 1 ? int(-2147483647LL - 1) : int(v);
    }
    // A viewport coordinate or a section's size stays within 2^30 pixels, so
    // that a coordinate plus a size (a rectangle's far edge) fits an int.
    static const int MaximumExtent = 1 << 30;
    static int clampCoordinate(long long v) { return int(std::max<long long>(-MaximumExtent, std::min<long long>(v, MaximumExtent))); }
    bool isIndexValid(const CkuvModelIndex &index) const
    {
        return index.row() >= 0 && index.column() >= 0 && index.model() == model;
    }
    void connectModel();
    void disconnectModel();
    void connectSelectionModel();
    void disconnectSelectionModel();
    // The editor open on index, or null.
    CkuvWidget *editorForIndex(const CkuvModelIndex &index) const;
    // The index the editor edits; invalid for a widget that is no editor.
    CkuvModelIndex indexOfEditor(const CkuvWidget *editor) const;
    CkuvStyleOptionViewItemV4 viewOptionsV4() const;
    CkuvWidget *openEditor(const CkuvModelIndex &index);
    // Closes and deletes an editor, kept or not.
    void releaseEditor(CkuvWidget *editor);
    void releaseAllEditors();
    // Forgets an editor: no longer listed, no longer watched.
    void forgetEditor(CkuvObject *editor);
    // Ends the editing under way, committing first when asked: a kept
    // editor stays open, any other one closes.
    void endEditing(bool commit);
    // Whether the pointer (viewport coordinates) lies in the auto-scroll
    // margin, and which way the contents would move: -1, 0 or 1 per axis.
    CkuvPoint autoScrollDirection(const CkuvPoint &pos) const;
    // While drag-selecting: selects the rectangle from the pressed point to
    // the pointer's last place, with the drag's command.
    void updateDragSelection();
    // Selects from the anchor to index, or index alone, as command says.
    // A press at pos (viewport coordinates) gives it; the rectangle then
    // comes from pressRect.
    void selectByCommand(const CkuvModelIndex &index, int command, const CkuvPoint *pos = nullptr);
    // The viewport rectangle a press at pos on index selects: the item's.
    virtual CkuvRect pressRect(const CkuvModelIndex &index, const CkuvPoint &pos) const;

    CkuvAbstractItemModel *model = nullptr;
    CkuvPointer<CkuvItemSelectionModel> selectionModel;
    CkuvPointer<CkuvAbstractItemDelegate> itemDelegate;
    bool ownDelegate = false;
    std::map<int, CkuvPointer<CkuvAbstractItemDelegate>> rowDelegates;
    std::map<int, CkuvPointer<CkuvAbstractItemDelegate>> columnDelegates;
    CkuvPersistentModelIndex root;
    CkuvAbstractItemView::State state = CkuvAbstractItemView::NoState;
    int editTriggers = CkuvAbstractItemView::DoubleClicked | CkuvAbstractItemView::EditKeyPressed;
    int selectionMode = CkuvAbstractItemView::ExtendedSelection;
    int selectionBehavior = CkuvAbstractItemView::SelectItems;
    bool autoScroll = true;
    int autoScrollMargin = 16;
    bool tabKeyNavigation = false;
    bool alternatingColors = false;
    bool wrapItemText = false;
    CkuvSize iconSize{-1, -1};
    int textElideMode = 2;
    int verticalScrollMode = CkuvAbstractItemView::ScrollPerItem;
    int horizontalScrollMode = CkuvAbstractItemView::ScrollPerItem;
    CkuvPersistentModelIndex pressedIndex;
    CkuvPersistentModelIndex anchor;
    CkuvPoint pressedPosition{-1, -1}; // contents coordinates
    CkuvPoint dragPosition{-1, -1}; // the pointer's last place while drag-selecting, viewport coordinates
    int dragCommand = 0;
    int pressedModifiers = 0;
    CkuvRegion updateRegion; // flushed onto the viewport by updateTimer
    CkuvBasicTimer scrollTimer; // delayed auto-scroll while drag-selecting; scrolling stops it
    CkuvPoint scrollDelayOffset;
    bool delayedLayout = false;
    CkuvTimeLine *timeLine = nullptr; // expand/collapse animations, a child of the view
    CkuvBasicTimer updateTimer;
    // Every open editor with the index it edits, and the one being edited
    // now (null when none is); editors in persistent stay open while the
    // editing moves on, until closePersistentEditor.
    struct EditorEntry {
        CkuvPersistentModelIndex index;
        CkuvPointer<CkuvWidget> widget;
        long long destroyedId;
    };
    std::vector<EditorEntry> editors;
    CkuvList<CkuvWidget *> persistent;
    CkuvPointer<CkuvWidget> editor;
    CkuvPersistentModelIndex editorIndex;
    // A swipe (a touch drag) scrolls the contents with the finger.
    bool swiping = false;
    CkuvPoint swipeStart;
    int swipeValues[2] = {0, 0};
    std::vector<CkuvPointer<CkuvAbstractItemDelegate>> wiredDelegates;
    std::vector<long long> modelIds;
    std::vector<long long> selectionIds;
};

} // namespace Zarvik
