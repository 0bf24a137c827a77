/*
 * Leaves the geometry to the derived view and keeps the handling of events, selection and editing
 * in common. Mouse, key, focus and timer events arrive in the protected handlers, which can ask
 * the derived view for places through pure virtual members such as indexAt(), visualRect() and
 * moveCursor(). Changes of the model, the selection and the scroll bars have virtual hooks of
 * their own, so a derived view can adjust its geometry at each of these points. The state behind
 * all of this, open editors and the pending layout included, lives in CkuvAbstractItemViewPrivate.
 */
#pragma once
// The common base of the item views (header, tree, table and list views):
// model and selection model wiring, the delegates, the current index and
// selection driven by mouse and keys, editing through the delegates, and a
// deferred item layout that runs before anything reads the geometry.
// GUI thread only.

#include "window/styles/kuvstyleoption.h"
#include "window/views/kuvabstractitemmodel.h"
#include "window/views/kuvitemselectionmodel.h"
#include "window/widgets/containers/kuvabstractscrollarea.h"

namespace Zarvik {

// Just pointers to these two classes appear in the declarations below, so users of this header
// need not include the delegates' header.
class CkuvAbstractItemDelegate;
class CkuvAbstractItemViewPrivate;

// Still abstract: a concrete view has to implement the nine pure virtual members declared here,
// three public and six protected, before it can be created.
class KUV_EXPORT CkuvAbstractItemView : public CkuvAbstractScrollArea {
public:
    KUV_DECLARE_PRIVATE(CkuvAbstractItemView)

    enum State { NoState = 0, DraggingState = 1, DragSelectingState = 2, EditingState = 3, ExpandingState = 4,
                 // One state at a time, not bits to combine: DragSelectingState (2) is not a mix
                 // of other values. A new view starts in NoState.
                 CollapsingState = 5, AnimatingState = 6 };
    enum ScrollMode { ScrollPerItem = 0, ScrollPerPixel = 1 };
    enum ScrollHint { EnsureVisible = 0, PositionAtTop = 1, PositionAtBottom = 2, PositionAtCenter = 3 };
    enum CursorAction { MoveUp = 0, MoveDown = 1, MoveLeft = 2, MoveRight = 3, MoveHome = 4, MoveEnd = 5,
                        MovePageUp = 6, MovePageDown = 7, MoveNext = 8, MovePrevious = 9 };
    enum SelectionMode { NoSelection = 0, SingleSelection = 1, MultiSelection = 2, ExtendedSelection = 3,
                         ContiguousSelection = 4 };
    enum SelectionBehavior { SelectItems = 0, SelectRows = 1, SelectColumns = 2 };
    // Each trigger is a bit of its own, so they combine by OR: 1 | 2 | 4 | 8 | 0x10 gives 0x1f,
    // AllEditTriggers. A new view starts with DoubleClicked | EditKeyPressed, 2 | 8 = 10.
    enum EditTrigger { NoEditTriggers = 0, CurrentChanged = 1, DoubleClicked = 2, SelectedClicked = 4,
                       EditKeyPressed = 8, AnyKeyPressed = 0x10, AllEditTriggers = 0x1f };
    KUV_DECLARE_FLAGS(EditTriggers, EditTrigger)

    explicit CkuvAbstractItemView(CkuvWidget *parent = nullptr);
    ~CkuvAbstractItemView() override;

    virtual void setModel(CkuvAbstractItemModel *model);
    CkuvAbstractItemModel *model() const;
    virtual void setSelectionModel(CkuvItemSelectionModel *selectionModel);
    CkuvItemSelectionModel *selectionModel() const;

    void setItemDelegate(CkuvAbstractItemDelegate *delegate);
    CkuvAbstractItemDelegate *itemDelegate() const;
    // Row and column delegates are kept in two separate maps keyed by section number, next to the
    // view's general delegate; itemDelegate(index) is the question that takes a cell's place into
    // account.
    void setItemDelegateForRow(int row, CkuvAbstractItemDelegate *delegate);
    void setItemDelegateForColumn(int column, CkuvAbstractItemDelegate *delegate);
    CkuvAbstractItemDelegate *itemDelegate(const CkuvModelIndex &index) const;

    CkuvModelIndex currentIndex() const;
    void setCurrentIndex(const CkuvModelIndex &index);
    CkuvModelIndex rootIndex() const;

    SelectionMode selectionMode() const;
    void setSelectionMode(SelectionMode mode);
    SelectionBehavior selectionBehavior() const;
    void setSelectionBehavior(SelectionBehavior behavior);
    EditTriggers editTriggers() const;
    // Takes the OR of EditTrigger bits as a plain int: CurrentChanged | EditKeyPressed is passed
    // as 9, and 0 stands for no triggers.
    void setEditTriggers(int triggers);
    bool hasAutoScroll() const;
    // Auto-scrolling starts switched on with a margin of 16. It serves drag-selecting, where a
    // pointer inside the margin moves the contents by a direction of -1, 0 or 1 per axis.
    void setAutoScroll(bool on);
    int autoScrollMargin() const;
    void setAutoScrollMargin(int margin);
    bool tabKeyNavigation() const;
    void setTabKeyNavigation(bool on);
    bool alternatingRowColors() const;
    void setAlternatingRowColors(bool on);
    CkuvSize iconSize() const;
    void setIconSize(const CkuvSize &size);
    int textElideMode() const;
    void setTextElideMode(int mode);
    ScrollMode verticalScrollMode() const;
    void setVerticalScrollMode(ScrollMode mode);
    ScrollMode horizontalScrollMode() const;
    void setHorizontalScrollMode(ScrollMode mode);

    CkuvWidget *indexWidget(const CkuvModelIndex &index) const;
    void edit(const CkuvModelIndex &index);
    // An editor that stays open while editing moves on, until closed here.
    void openPersistentEditor(const CkuvModelIndex &index);
    void closePersistentEditor(const CkuvModelIndex &index);
    void clearSelection();

    virtual void keyboardSearch(const std::string &search);
    // Has no default, as the base class knows no item positions. Together with indexAt() it forms
    // a pair that an override should keep consistent: one goes from index to rectangle, the other
    // from point to index.
    virtual CkuvRect visualRect(const CkuvModelIndex &index) const = 0;
    virtual void scrollTo(const CkuvModelIndex &index, ScrollHint hint = EnsureVisible) = 0;
    virtual CkuvModelIndex indexAt(const CkuvPoint &point) const = 0;
    virtual int sizeHintForRow(int row) const;
    virtual int sizeHintForColumn(int column) const;
    virtual void reset();
    virtual void setRootIndex(const CkuvModelIndex &index);
    // Virtual so that a derived view can do its own layout here; scheduleDelayedItemsLayout() and
    // executeDelayedItemsLayout() are the protected means to put a layout off or bring it forward.
    virtual void doItemsLayout();
    virtual void selectAll();
    virtual void dataChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight);
    virtual void rowsInserted(const CkuvModelIndex &parent, int start, int end);
    virtual void rowsAboutToBeRemoved(const CkuvModelIndex &parent, int start, int end);
    virtual void selectionChanged(const CkuvItemSelection &selected, const CkuvItemSelection &deselected);
    virtual void currentChanged(const CkuvModelIndex &current, const CkuvModelIndex &previous);
    // Every open editor reads its item's value again.
    virtual void updateEditorData();
    // Every open editor moves onto its item's rectangle; an editor whose
    // item is hidden or out of sight is hidden with it.
    virtual void updateEditorGeometries();
    virtual void updateGeometries();
    // A scroll bar's action (CkuvAbstractSlider::SliderAction), before the
    // bar takes its new value.
    virtual void verticalScrollbarAction(int action);
    virtual void horizontalScrollbarAction(int action);
    // A scroll bar's new value, after the contents scrolled.
    virtual void verticalScrollbarValueChanged(int value);
    virtual void horizontalScrollbarValueChanged(int value);
    virtual void closeEditor(CkuvWidget *editor, int hint);
    virtual void commitData(CkuvWidget *editor);
    // An editor went away without the view closing it.
    virtual void editorDestroyed(CkuvObject *editor);

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    static int kuv_static_metacall(CkuvObject *object, CkuvMetaProperty::Call call, const char *name, void **argv);

    State state() const;

protected:
    // For derived views whose private part extends CkuvAbstractItemViewPrivate: they pass their
    // own object, so that a single private part serves the whole class chain.
    CkuvAbstractItemView(CkuvAbstractItemViewPrivate *dd, CkuvWidget *parent);

    virtual CkuvModelIndex moveCursor(CursorAction cursorAction, CkuvFlags<KUV::KeyboardModifier> modifiers) = 0;
    virtual int horizontalOffset() const = 0;
    virtual int verticalOffset() const = 0;
    virtual bool isIndexHidden(const CkuvModelIndex &index) const = 0;
    virtual void setSelection(const CkuvRect &rect, CkuvFlags<CkuvItemSelectionModel::SelectionFlag> command) = 0;
    virtual CkuvRegion visualRegionForSelection(const CkuvItemSelection &selection) const = 0;
    virtual CkuvModelIndexList selectedIndexes() const;
    // Shares its name with the public edit(index). A derived class that declares just one of the
    // two hides the other, unless it adds a using-declaration.
    virtual bool edit(const CkuvModelIndex &index, int trigger, CkuvEvent *event);
    // The event defaults to null, so an override must be able to choose a command from the index
    // alone.
    virtual int selectionCommand(const CkuvModelIndex &index, const CkuvEvent *event = nullptr) const;
    virtual CkuvStyleOptionViewItemV4 viewOptions() const;

    void setState(State state);
    void scheduleDelayedItemsLayout();
    // A pending layout is run at once instead of waiting for its turn, which code needs before it
    // reads positions; during a collapse the private part holds it back.
    void executeDelayedItemsLayout();
    void setDirtyRegion(const CkuvRegion &region);

    bool event(CkuvEvent *e) override;
    void timerEvent(CkuvTimerEvent *e) override;
    bool viewportEvent(CkuvEvent *e) override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseDoubleClickEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    void focusInEvent(CkuvFocusEvent *e) override;
    void focusOutEvent(CkuvFocusEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void swipeEvent(CkuvSwipeEvent *e) override;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvAbstractItemView::EditTriggers)

} // namespace Zarvik
