// The item views' common base: wiring, selection by mouse and keys, editing.

#include "window/views/kuvabstractitemview.h"
#include "window/views/kuvabstractitemview_p.h"

#include "kernel/kuvconnection.h"
#include "window/kuvwindowevents.h"
#include "window/views/kuvabstractitemmodel_p.h"
#include "window/views/kuvitemdelegate.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <cstring>

namespace Zarvik {

// Connects a model, a selection model and item delegates to a scrolling widget. Model and
// selection signals arrive through connections whose ids are kept for a matching disconnect, and
// they lead to layout, repainting and editor upkeep. Mouse and key events find an index, ask
// selectionCommand() what to do with it, move the current item, and then select through
// setSelection() in viewport coordinates. Editors are listed with persistent indexes, so commits,
// geometry and removal follow the item and not a row number. Layout requests only set a flag, and
// the work is done before the next paint, press or key needs the geometry.
typedef const CkuvModelIndex &I;

// The rest before an auto-scroll step, milliseconds.
static const int AutoScrollDelay = 50;

// The model pointer starts at the shared empty model and returns to it whenever there is no real
// one, so the code here calls d->model without a null check. Keep it non-null; model() turns the
// empty model back into null for callers.
CkuvAbstractItemViewPrivate::CkuvAbstractItemViewPrivate() : model(CkuvAbstractItemModelPrivate::staticEmptyModel()) {}

CkuvAbstractItemViewPrivate::~CkuvAbstractItemViewPrivate() {}

// Both view constructors call this once, after the scroll area base has been built, because it
// uses the viewport and the two bars. A second call would connect the bars again, and each bar
// signal would then run its handler twice.
void CkuvAbstractItemViewPrivate::init()
{
    timeLine = new CkuvTimeLine(1000, mm_func());
    KUV_M(CkuvAbstractItemView);
    m->storeherits("CkuvAbstractItemView");
    itemDelegate = new CkuvItemDelegate(m);
    // Marks the delegate made here as the view's own, so setItemDelegate() may delete it when it
    // is replaced. Delegates handed in by callers are never deleted by the view.
    ownDelegate = true;
    viewportWidget->setFocusPolicy(0);
    m->setFocusPolicy(15);
    // The bars announce their actions with the action as its own type.
    typedef CkuvAbstractSlider::SliderAction A;
    CkuvConnection::connection(verticalBar, "actionTriggered(CkuvAbstractSlider::SliderAction)", m,
                               std::function<void(A)>([m](A a) { m->verticalScrollbarAction(int(a)); }));
    CkuvConnection::connection(horizontalBar, "actionTriggered(CkuvAbstractSlider::SliderAction)", m,
                               std::function<void(A)>([m](A a) { m->horizontalScrollbarAction(int(a)); }));
    CkuvConnection::connection(verticalBar, "valueChanged(int)", m,
                               [m](int v) { m->verticalScrollbarValueChanged(v); });
    CkuvConnection::connection(horizontalBar, "valueChanged(int)", m,
                               [m](int v) { m->horizontalScrollbarValueChanged(v); });
}

// Runs a requested layout, or does nothing if none is pending. The flag is cleared before the
// call, so a nested call made during the layout returns at once instead of starting it again. In
// CollapsingState the request stays pending for a later call.
void CkuvAbstractItemViewPrivate::executePostedLayout()
{
    if (delayedLayout && state != CkuvAbstractItemView::CollapsingState) {
        delayedLayout = false;
        mm_func()->doItemsLayout();
    }
}

// Several requests before the next paint cost one layout, since they only set the same flag. The
// viewport update brings the paint event on which viewportEvent() carries the layout out.
void CkuvAbstractItemViewPrivate::doDelayedItemsLayout()
{
    delayedLayout = true;
    viewportWidget->update();
}

// Tests only that the index is well formed, with a row, a column and a model. The item's flags are
// not consulted here.
bool CkuvAbstractItemViewPrivate::selectionAllowed(const CkuvModelIndex &index) const
{
    return index.row() >= 0 && index.column() >= 0 && index.model();
}

// A single cell needs just its own rectangle, while a range goes through the selection region,
// where the view can return a shape other than one rectangle. The result is in viewport
// coordinates, and dataChanged() clips it to the viewport.
CkuvRegion CkuvAbstractItemViewPrivate::changedRegion(const CkuvModelIndex &topLeft,
                                                     const CkuvModelIndex &bottomRight) const
{
    KUV_M(const CkuvAbstractItemView);
    if (topLeft == bottomRight)
        return CkuvRegion(m->visualRect(topLeft));
    return m->visualRegionForSelection(CkuvItemSelection(topLeft, bottomRight));
}

// Add this to a viewport point to get a contents point, and subtract it to go back. With a
// vertical offset of 100, viewport y 50 is contents y 150.
CkuvPoint CkuvAbstractItemViewPrivate::contentsOffset() const
{
    const CkuvAbstractItemView *m = mm_func();
    return CkuvPoint(m->horizontalOffset(), m->verticalOffset());
}

// A row delegate wins over a column delegate, and both win over the general one. With one set for
// row 2 and another for column 1, cell (2, 1) uses that of row 2. An entry whose delegate has been
// deleted reads null and falls through to the next choice. The result can itself be null, so
// callers test it.
CkuvAbstractItemDelegate *CkuvAbstractItemViewPrivate::delegateForIndex(const CkuvModelIndex &index) const
{
    auto r = rowDelegates.find(index.row());
    if (r != rowDelegates.end() && r->second.data())
        return r->second.data();
    auto c = columnDelegates.find(index.column());
    if (c != columnDelegates.end() && c->second.data())
        return c->second.data();
    return itemDelegate.data();
}

// Runs after the rows are gone. rowsAboutToBeRemoved() has closed the editors on the removed rows
// themselves; this finds those deeper in the removed branches by their persistent indexes, which
// have become invalid.
void CkuvAbstractItemViewPrivate::rowsRemoved(const CkuvModelIndex &, int, int)
{
    KUV_M(CkuvAbstractItemView);
    // Editors whose items went away close, kept ones too.
    std::vector<CkuvWidget *> orphans;
    for (const EditorEntry &e : editors)
        if (e.widget.data() && !e.index.isValid())
            orphans.push_back(e.widget.data());
    // The widgets are collected first because releaseEditor() erases entries from the list that
    // the loop above walks.
    for (CkuvWidget *w : orphans)
        releaseEditor(w);
    m->updateGeometries();
    viewportWidget->update();
}

// The order is part of the code: a position here is also the position of the connection id in
// modelIds. Entries 0 to 4 carry an index and two ints, entry 5 two indexes, and entries 6 to 8
// nothing. disconnectModel() relies on these groups for its argument types.
static const char *const modelSignals[] = {
    "rowsInserted(const CkuvModelIndex&,int,int)",   "rowsAboutToBeRemoved(const CkuvModelIndex&,int,int)",
    "rowsRemoved(const CkuvModelIndex&,int,int)",    "columnsInserted(const CkuvModelIndex&,int,int)",
    "columnsRemoved(const CkuvModelIndex&,int,int)", "dataChanged(const CkuvModelIndex&,const CkuvModelIndex&)",
    "modelAboutToBeReset()",                         "modelReset()",
    "layoutChanged()"};

void CkuvAbstractItemViewPrivate::connectModel()
{
    KUV_M(CkuvAbstractItemView);
    // The empty model is shared by the whole process and has nothing to report, so it is not
    // connected and modelIds stays empty.
    if (model == CkuvAbstractItemModelPrivate::staticEmptyModel())
        return;
    modelIds.clear();
    modelIds.push_back(CkuvConnection::connection(model, modelSignals[0], m,
                                                  [m](I p, int s, int e) { m->rowsInserted(p, s, e); }));
    modelIds.push_back(CkuvConnection::connection(model, modelSignals[1], m,
                                                  [m](I p, int s, int e) { m->rowsAboutToBeRemoved(p, s, e); }));
    modelIds.push_back(
        CkuvConnection::connection(model, modelSignals[2], m, [this](I p, int s, int e) { rowsRemoved(p, s, e); }));
    modelIds.push_back(
        CkuvConnection::connection(model, modelSignals[3], m, [this](I, int, int) { columnsChanged(); }));
    modelIds.push_back(
        CkuvConnection::connection(model, modelSignals[4], m, [this](I, int, int) { columnsChanged(); }));
    modelIds.push_back(
        CkuvConnection::connection(model, modelSignals[5], m, [m](I a, I b) { m->dataChanged(a, b); }));
    modelIds.push_back(CkuvConnection::connection(model, modelSignals[6], m, [this]() { modelAboutToBeReset(); }));
    modelIds.push_back(CkuvConnection::connection(model, modelSignals[7], m, [m]() { m->reset(); }));
    modelIds.push_back(CkuvConnection::connection(model, modelSignals[8], m, [this]() { modelLayoutChanged(); }));
    // A model deleted before the view leaves the empty model in its place.
    modelIds.push_back(CkuvConnection::connection(model, "destroyed(CkuvObject*)", m, [this, m](CkuvObject *) {
        // The sender is going away, so its ids are dropped without disconnecting. The pointer must
        // be switched to the empty model before the reset, because the reset and the layout after
        // it may ask d->model for data.
        modelIds.clear();
        model = CkuvAbstractItemModelPrivate::staticEmptyModel();
        modelAboutToBeReset();
        m->reset();
    }));
}

// Must run while d->model still points at the model that was connected, so setModel() calls it
// before storing the new one.
void CkuvAbstractItemViewPrivate::disconnectModel()
{
    KUV_M(CkuvAbstractItemView);
    // A full set is ten ids: the nine listed signals and the destroyed signal. With any other
    // number there is no complete wiring to undo.
    if (model == CkuvAbstractItemModelPrivate::staticEmptyModel() || modelIds.size() != 10)
        return;
    // The template arguments repeat the signal's parameter types, so each group of signals needs
    // its own call. A signal added to the table has to keep to these ranges, and the ids count
    // above has to grow with it.
    for (int i = 0; i < 5; ++i)
        CkuvConnection::disconnection<void, I, int, int>(model, modelSignals[i], m, modelIds[i]);
    CkuvConnection::disconnection<void, I, I>(model, modelSignals[5], m, modelIds[5]);
    for (int i = 6; i < 9; ++i)
        CkuvConnection::disconnection<void>(model, modelSignals[i], m, modelIds[i]);
    CkuvConnection::disconnection<void, CkuvObject *>(model, "destroyed(CkuvObject*)", m, modelIds[9]);
    modelIds.clear();
}

static const char *const selectionSignals[] = {
    "selectionChanged(const CkuvItemSelection&,const CkuvItemSelection&)",
    "currentChanged(const CkuvModelIndex&,const CkuvModelIndex&)"};

// Without a selection model nothing is connected. Old ids are cleared first, which also drops
// those left behind by a selection model that was deleted while connected.
void CkuvAbstractItemViewPrivate::connectSelectionModel()
{
    KUV_M(CkuvAbstractItemView);
    CkuvItemSelectionModel *s = selectionModel.data();
    if (!s)
        return;
    typedef const CkuvItemSelection &S;
    selectionIds.clear();
    selectionIds.push_back(
        CkuvConnection::connection(s, selectionSignals[0], m, [m](S a, S b) { m->selectionChanged(a, b); }));
    selectionIds.push_back(
        CkuvConnection::connection(s, selectionSignals[1], m, [m](I a, I b) { m->currentChanged(a, b); }));
}

// If the selection model was deleted, its guarded pointer reads null and there is no sender left
// to disconnect from.
void CkuvAbstractItemViewPrivate::disconnectSelectionModel()
{
    KUV_M(CkuvAbstractItemView);
    CkuvItemSelectionModel *s = selectionModel.data();
    if (!s || selectionIds.size() != 2)
        return;
    typedef const CkuvItemSelection &S;
    CkuvConnection::disconnection<void, S, S>(s, selectionSignals[0], m, selectionIds[0]);
    CkuvConnection::disconnection<void, I, I>(s, selectionSignals[1], m, selectionIds[1]);
    selectionIds.clear();
}

CkuvWidget *CkuvAbstractItemViewPrivate::editorForIndex(const CkuvModelIndex &index) const
{
    // An entry whose item was removed also yields an invalid index. Without this test, an invalid
    // argument could match such an entry and return an editor that belongs to no item.
    if (!index.isValid())
        return nullptr;
    for (const EditorEntry &e : editors)
        if (e.widget.data() && e.index.index() == index)
            return e.widget.data();
    return nullptr;
}

// Returns an invalid index for an unknown widget, for null, and for an editor whose item is gone.
// Callers take all three as nothing to do.
CkuvModelIndex CkuvAbstractItemViewPrivate::indexOfEditor(const CkuvWidget *w) const
{
    for (const EditorEntry &e : editors)
        if (w && e.widget.data() == w)
            return e.index.index();
    return CkuvModelIndex();
}

CkuvStyleOptionViewItemV4 CkuvAbstractItemViewPrivate::viewOptionsV4() const
{
    return mm_func()->viewOptions();
}

// Creates, registers, fills, places and then shows an editor, in that order, so that it appears
// with its data and in its cell. It returns null when there is no delegate or the delegate makes
// no widget. It neither sets the edited item nor gives focus; edit() does that, which lets
// openPersistentEditor() share this method.
CkuvWidget *CkuvAbstractItemViewPrivate::openEditor(const CkuvModelIndex &index)
{
    KUV_M(CkuvAbstractItemView);
    CkuvAbstractItemDelegate *delegate = delegateForIndex(index);
    if (!delegate)
        return nullptr;
    CkuvStyleOptionViewItemV4 option = viewOptionsV4();
    option.rect = m->visualRect(index);
    option.index = index;
    CkuvWidget *w = delegate->createEditor(viewportWidget, option, index);
    if (!w)
        return nullptr;
    // An editor deleted by someone else is forgotten as it goes.
    const long long id = CkuvConnection::connection(w, "destroyed(CkuvObject*)", m,
                                                    [m](CkuvObject *o) { m->editorDestroyed(o); });
    // The id of the destroyed connection is stored with the entry, so forgetEditor() and the
    // view's destructor can cut exactly that connection.
    editors.push_back(EditorEntry{index, w, id});
    delegate->setEditorData(w, index);
    delegate->updateEditorGeometry(w, option, index);
    // Each delegate is wired once, however many editors it makes.
    bool wired = false;
    for (const CkuvPointer<CkuvAbstractItemDelegate> &p : wiredDelegates)
        wired = wired || p.data() == delegate;
    // A second connection to the same delegate would make one commitData signal write to the model
    // twice. The list holds guarded pointers, so a deleted delegate no longer matches.
    if (!wired) {
        wiredDelegates.push_back(delegate);
        typedef CkuvAbstractItemDelegate::EndEditHint H;
        CkuvConnection::connection(delegate, "closeEditor(CkuvWidget*,CkuvAbstractItemDelegate::EndEditHint)", m,
                                   [m](CkuvWidget *e, H h) { m->closeEditor(e, int(h)); });
        CkuvConnection::connection(delegate, "commitData(CkuvWidget*)", m, [m](CkuvWidget *e) { m->commitData(e); });
    }
    w->show();
    return w;
}

// Takes the editor out of every place that refers to it: the editor list, the kept editors and the
// current editing. It is called for widgets being released and for widgets already being
// destroyed, so it takes a plain object and compares addresses.
void CkuvAbstractItemViewPrivate::forgetEditor(CkuvObject *w)
{
    KUV_M(CkuvAbstractItemView);
    for (size_t i = 0; i < editors.size(); ++i) {
        if (static_cast<CkuvObject *>(editors[i].widget.data()) != w)
            continue;
        CkuvConnection::disconnection<void, CkuvObject *>(w, "destroyed(CkuvObject*)", m, editors[i].destroyedId);
        editors.erase(editors.begin() + long(i));
        break;
    }
    // A destroyed editor's guards already read null: those entries go too.
    editors.erase(std::remove_if(editors.begin(), editors.end(), [](const EditorEntry &e) { return !e.widget.data(); }),
                  editors.end());
    // Counts down so that removing an entry does not shift those still to be checked.
    for (int i = persistent.size() - 1; i >= 0; --i)
        if (static_cast<CkuvObject *>(persistent.at(i)) == w)
            persistent.removeAt(i);
    // A null guard counts as well, since an editor that is being destroyed may already have
    // cleared it. The state is reset only if it is EditingState, so a drag selection in progress
    // goes on.
    if (static_cast<CkuvObject *>(editor.data()) == w || !editor.data()) {
        editor = nullptr;
        editorIndex = CkuvPersistentModelIndex();
        if (state == CkuvAbstractItemView::EditingState)
            state = CkuvAbstractItemView::NoState;
    }
}

// Forgetting comes first and cuts the destroyed connection, so the later deletion does not call
// back into the view. The deletion is deferred because this can run from a signal raised on behalf
// of the editor itself.
void CkuvAbstractItemViewPrivate::releaseEditor(CkuvWidget *w)
{
    if (!w)
        return;
    forgetEditor(w);
    w->hide();
    w->deleteLater();
}

// Works from a copy of the widget list, since each release erases entries. Nothing is committed,
// so text typed but not yet written to the model is lost.
void CkuvAbstractItemViewPrivate::releaseAllEditors()
{
    std::vector<CkuvWidget *> open;
    for (const EditorEntry &e : editors)
        if (e.widget.data())
            open.push_back(e.widget.data());
    for (CkuvWidget *w : open)
        releaseEditor(w);
    editors.clear();
    persistent.clear();
}

// Ends the current editing, if there is any. With commit set, the data is written before the
// editor is released, because commitData() finds the item through the editor's entry and releasing
// removes that entry.
void CkuvAbstractItemViewPrivate::endEditing(bool commit)
{
    KUV_M(CkuvAbstractItemView);
    CkuvWidget *w = editor.data();
    if (!w)
        return;
    if (commit)
        m->commitData(w);
    if (persistent.contains(w)) {
        // A kept editor stays open; only the editing ends.
        editor = nullptr;
        editorIndex = CkuvPersistentModelIndex();
        if (state == CkuvAbstractItemView::EditingState)
            state = CkuvAbstractItemView::NoState;
    } else {
        releaseEditor(w);
    }
}

// Gives -1, 0 or 1 for each axis. With a viewport 200 wide and a margin of 16, x below 16 gives
// -1, x from 184 on gives 1, and anything between gives 0. Points outside the viewport count as
// past the edge, so a drag beyond it keeps scrolling.
CkuvPoint CkuvAbstractItemViewPrivate::autoScrollDirection(const CkuvPoint &pos) const
{
    if (!autoScroll)
        return CkuvPoint(0, 0);
    const int w = viewportWidget->width(), h = viewportWidget->height();
    const int m = autoScrollMargin;
    return CkuvPoint(pos.x() < m ? -1 : pos.x() >= w - m ? 1 : 0, pos.y() < m ? -1 : pos.y() >= h - m ? 1 : 0);
}

// Selects the rectangle between the pressed point and the pointer. The pressed point is stored in
// contents coordinates, so its corner stays on the same contents while scrolling. Pressed at y 50
// with offset 100, it is stored as 150; after scrolling to offset 120 the corner lies at viewport
// y 30.
void CkuvAbstractItemViewPrivate::updateDragSelection()
{
    KUV_M(CkuvAbstractItemView);
    if (!selectionModel.data() || dragCommand == CkuvItemSelectionModel::NoUpdate)
        return;
    const CkuvPoint off = contentsOffset();
    const CkuvItemSelectionModel::SelectionFlags command{CkuvFlag(dragCommand)};
    m->setSelection(CkuvRect(pressedPosition - off, dragPosition).normalized(), command);
}

CkuvRect CkuvAbstractItemViewPrivate::pressRect(const CkuvModelIndex &index, const CkuvPoint &) const
{
    return mm_func()->visualRect(index);
}

// Applies a selection command either to one item or to the range from the anchor to it. The range
// needs Shift in pressedModifiers, so the event handlers must store the modifiers before calling
// this. The anchor must also be valid and share the index's model and parent, because a rectangle
// between two branches would not describe a range of siblings.
void CkuvAbstractItemViewPrivate::selectByCommand(const CkuvModelIndex &index, int commandBits, const CkuvPoint *pos)
{
    KUV_M(CkuvAbstractItemView);
    const CkuvItemSelectionModel::SelectionFlags command{CkuvFlag(commandBits)};
    CkuvItemSelectionModel *s = selectionModel.data();
    if (!s || !index.isValid())
        return;
    const bool extend = (command & CkuvItemSelectionModel::Select) && anchor.isValid() &&
                        anchor.model() == index.model() && anchor.parent() == index.parent() &&
                        (pressedModifiers & KUV::ShiftModifier) &&
                        (selectionMode == CkuvAbstractItemView::ExtendedSelection ||
                         selectionMode == CkuvAbstractItemView::ContiguousSelection);
    if (extend) {
        // The rectangle from the anchor to the index in contents space, as
        // the view's own setSelection understands it.
        const CkuvPoint off = contentsOffset();
        const CkuvRect a = m->visualRect(anchor.index()).translated(off.x(), off.y());
        const CkuvRect b = m->visualRect(index).translated(off.x(), off.y());
        // If either item has no rectangle, the range cannot be drawn, and the code below selects
        // the index alone.
        if (a.isValid() && b.isValid()) {
            m->setSelection(a.united(b).translated(-off.x(), -off.y()), command);
            return;
        }
    }
    if (selectionAllowed(index))
        m->setSelection(pos ? pressRect(index, *pos) : m->visualRect(index), command);
}

// ---- the view -------------------------------------------------------------

CkuvAbstractItemView::CkuvAbstractItemView(CkuvWidget *parent)
    : CkuvAbstractScrollArea(new CkuvAbstractItemViewPrivate, parent)
{
    d_func()->init();
}

// For derived views that bring a larger private object. The wiring runs while only this base is
// constructed, so virtual calls made directly in init() do not reach the derived view yet, whereas
// the connected handlers do later.
CkuvAbstractItemView::CkuvAbstractItemView(CkuvAbstractItemViewPrivate *dd, CkuvWidget *parent)
    : CkuvAbstractScrollArea(dd, parent)
{
    dd->init();
}

// The editors' destroyed signals are disconnected first, because those widgets are deleted by the
// base after this object's own part is gone and would otherwise call into it. The model and the
// selection model may live on, so their connections are removed as well.
CkuvAbstractItemView::~CkuvAbstractItemView()
{
    KUV_D(CkuvAbstractItemView);
    d->scrollTimer.stop();
    d->updateTimer.stop();
    // Editors are the viewport's children and outlive this body: they are
    // no longer watched.
    for (const CkuvAbstractItemViewPrivate::EditorEntry &e : d->editors)
        if (e.widget.data())
            CkuvConnection::disconnection<void, CkuvObject *>(e.widget.data(), "destroyed(CkuvObject*)", this,
                                                             e.destroyedId);
    d->editors.clear();
    d->persistent.clear();
    d->disconnectSelectionModel();
    d->disconnectModel();
}

// Null means the shared empty model, and setting the same model again changes nothing. Editors are
// released and signals cut while the old model is still in place. Only then are the pointer, the
// persistent indexes and the selection model replaced, and the final reset() requests a layout.
void CkuvAbstractItemView::setModel(CkuvAbstractItemModel *model)
{
    KUV_D(CkuvAbstractItemView);
    if (!model)
        model = CkuvAbstractItemModelPrivate::staticEmptyModel();
    if (model == d->model)
        return;
    d->releaseAllEditors();
    d->disconnectModel();
    d->model = model;
    d->connectModel();
    d->root = CkuvPersistentModelIndex();
    d->pressedIndex = CkuvPersistentModelIndex();
    d->anchor = CkuvPersistentModelIndex();
    CkuvItemSelectionModel *old = d->selectionModel.data();
    CkuvItemSelectionModel *s = new CkuvItemSelectionModel(model == CkuvAbstractItemModelPrivate::staticEmptyModel()
                                                               ? nullptr : model, this);
    // Has to come after d->model is set, since setSelectionModel() refuses a selection model whose
    // model differs from the view's.
    setSelectionModel(s);
    // Only a selection model parented to this view is deleted. One supplied by a caller under
    // another parent stays with its owner, perhaps in use by a second view.
    if (old && old->parent() == this)
        old->deleteLater();
    reset();
}

CkuvAbstractItemModel *CkuvAbstractItemView::model() const
{
    KUV_D(const CkuvAbstractItemView);
    return d->model == CkuvAbstractItemModelPrivate::staticEmptyModel() ? nullptr : d->model;
}

// Null is ignored, so a view cannot be left without a selection model through this call. One that
// works on a different model is refused, while one with no model at all is accepted, as setModel()
// needs for the empty model.
void CkuvAbstractItemView::setSelectionModel(CkuvItemSelectionModel *selectionModel)
{
    KUV_D(CkuvAbstractItemView);
    if (!selectionModel || selectionModel == d->selectionModel.data())
        return;
    if (selectionModel->model() && selectionModel->model() != model()) {
        kuvDebug("CkuvAbstractItemView::setSelectionModel: the selection model works on another model");
        return;
    }
    d->disconnectSelectionModel();
    d->selectionModel = selectionModel;
    d->connectSelectionModel();
}

CkuvItemSelectionModel *CkuvAbstractItemView::selectionModel() const
{
    return d_func()->selectionModel.data();
}

void CkuvAbstractItemView::setItemDelegate(CkuvAbstractItemDelegate *delegate)
{
    KUV_D(CkuvAbstractItemView);
    // Deletes the old delegate only if init() made it. Passing that same delegate back keeps it,
    // but the view then stops treating it as its own.
    if (d->ownDelegate && d->itemDelegate.data() && d->itemDelegate.data() != delegate)
        delete d->itemDelegate.data();
    d->ownDelegate = false;
    d->itemDelegate = delegate;
    viewport()->update();
}

CkuvAbstractItemDelegate *CkuvAbstractItemView::itemDelegate() const
{
    return d_func()->itemDelegate.data();
}

// Null removes the entry for the row. The key is the plain row number, so the delegate stays with
// that position when rows are inserted or removed above it.
void CkuvAbstractItemView::setItemDelegateForRow(int row, CkuvAbstractItemDelegate *delegate)
{
    KUV_D(CkuvAbstractItemView);
    if (delegate)
        d->rowDelegates[row] = delegate;
    else
        d->rowDelegates.erase(row);
    viewport()->update();
}

void CkuvAbstractItemView::setItemDelegateForColumn(int column, CkuvAbstractItemDelegate *delegate)
{
    KUV_D(CkuvAbstractItemView);
    if (delegate)
        d->columnDelegates[column] = delegate;
    else
        d->columnDelegates.erase(column);
    viewport()->update();
}

CkuvAbstractItemDelegate *CkuvAbstractItemView::itemDelegate(const CkuvModelIndex &index) const
{
    return d_func()->delegateForIndex(index);
}

CkuvModelIndex CkuvAbstractItemView::currentIndex() const
{
    KUV_D(const CkuvAbstractItemView);
    return d->selectionModel.data() ? d->selectionModel->currentIndex() : CkuvModelIndex();
}

// An index of another model is ignored. The command is computed without an event, so the new
// current item is also selected in the single, extended and contiguous modes, while in
// MultiSelection and NoSelection the selection is left alone. An invalid index gives NoUpdate in
// each mode.
void CkuvAbstractItemView::setCurrentIndex(const CkuvModelIndex &index)
{
    KUV_D(CkuvAbstractItemView);
    if (!d->selectionModel.data() || (index.isValid() && index.model() != d->model))
        return;
    const int command = selectionCommand(index, nullptr);
    d->selectionModel->setCurrentIndex(index, command);
    if (index.isValid() && !(command & CkuvItemSelectionModel::Current))
        d->anchor = index;
    d->anchor = index;
}

CkuvModelIndex CkuvAbstractItemView::rootIndex() const
{
    return d_func()->root.index();
}

// An invalid index is accepted and stands for the top level of the model. The root is held as a
// persistent index, so it follows its item when rows move.
void CkuvAbstractItemView::setRootIndex(const CkuvModelIndex &index)
{
    KUV_D(CkuvAbstractItemView);
    if (index.isValid() && index.model() != d->model) {
        kuvDebug("CkuvAbstractItemView::setRootIndex: the index belongs to another model");
        return;
    }
    d->root = index;
    d->doDelayedItemsLayout();
}

CkuvAbstractItemView::SelectionMode CkuvAbstractItemView::selectionMode() const
{
    return SelectionMode(d_func()->selectionMode);
}
// Affects later input only; what is selected already is not trimmed to fit the new mode.
void CkuvAbstractItemView::setSelectionMode(SelectionMode mode)
{
    d_func()->selectionMode = mode;
}
CkuvAbstractItemView::SelectionBehavior CkuvAbstractItemView::selectionBehavior() const
{
    return SelectionBehavior(d_func()->selectionBehavior);
}
void CkuvAbstractItemView::setSelectionBehavior(SelectionBehavior behavior)
{
    d_func()->selectionBehavior = behavior;
}
CkuvAbstractItemView::EditTriggers CkuvAbstractItemView::editTriggers() const
{
    return EditTriggers(CkuvFlag(d_func()->editTriggers));
}
void CkuvAbstractItemView::setEditTriggers(int triggers)
{
    d_func()->editTriggers = triggers;
}
bool CkuvAbstractItemView::hasAutoScroll() const
{
    return d_func()->autoScroll;
}
// Also governs currentChanged(), which scrolls to the new current item only while this is on.
void CkuvAbstractItemView::setAutoScroll(bool on)
{
    d_func()->autoScroll = on;
}
int CkuvAbstractItemView::autoScrollMargin() const
{
    return d_func()->autoScrollMargin;
}
void CkuvAbstractItemView::setAutoScrollMargin(int margin)
{
    d_func()->autoScrollMargin = margin;
}
bool CkuvAbstractItemView::tabKeyNavigation() const
{
    return d_func()->tabKeyNavigation;
}
void CkuvAbstractItemView::setTabKeyNavigation(bool on)
{
    d_func()->tabKeyNavigation = on;
}
bool CkuvAbstractItemView::alternatingRowColors() const
{
    return d_func()->alternatingColors;
}
void CkuvAbstractItemView::setAlternatingRowColors(bool on)
{
    d_func()->alternatingColors = on;
    viewport()->update();
}
CkuvSize CkuvAbstractItemView::iconSize() const
{
    return d_func()->iconSize;
}
void CkuvAbstractItemView::setIconSize(const CkuvSize &size)
{
    KUV_D(CkuvAbstractItemView);
    if (size == d->iconSize)
        return;
    d->iconSize = size;
    d->doDelayedItemsLayout();
}
int CkuvAbstractItemView::textElideMode() const
{
    return d_func()->textElideMode;
}
void CkuvAbstractItemView::setTextElideMode(int mode)
{
    d_func()->textElideMode = mode;
    viewport()->update();
}
CkuvAbstractItemView::ScrollMode CkuvAbstractItemView::verticalScrollMode() const
{
    return ScrollMode(d_func()->verticalScrollMode);
}
// The mode changes what one unit of the bar means, so the geometry is worked out again at once and
// not left to a delayed layout.
void CkuvAbstractItemView::setVerticalScrollMode(ScrollMode mode)
{
    KUV_D(CkuvAbstractItemView);
    if (mode == d->verticalScrollMode)
        return;
    d->verticalScrollMode = mode;
    updateGeometries();
}
CkuvAbstractItemView::ScrollMode CkuvAbstractItemView::horizontalScrollMode() const
{
    return ScrollMode(d_func()->horizontalScrollMode);
}
void CkuvAbstractItemView::setHorizontalScrollMode(ScrollMode mode)
{
    KUV_D(CkuvAbstractItemView);
    if (mode == d->horizontalScrollMode)
        return;
    d->horizontalScrollMode = mode;
    updateGeometries();
}

CkuvAbstractItemView::State CkuvAbstractItemView::state() const
{
    return d_func()->state;
}

void CkuvAbstractItemView::setState(State state)
{
    d_func()->state = state;
}

void CkuvAbstractItemView::scheduleDelayedItemsLayout()
{
    d_func()->doDelayedItemsLayout();
}

void CkuvAbstractItemView::executeDelayedItemsLayout()
{
    d_func()->executePostedLayout();
}

void CkuvAbstractItemView::setDirtyRegion(const CkuvRegion &region)
{
    // Collected and repainted at once on the next pass of the event loop.
    KUV_D(CkuvAbstractItemView);
    d->updateRegion += region;
    if (!d->updateTimer.isActive())
        d->updateTimer.start(0, this);
}

CkuvWidget *CkuvAbstractItemView::indexWidget(const CkuvModelIndex &index) const
{
    return d_func()->editorForIndex(index);
}

void CkuvAbstractItemView::edit(const CkuvModelIndex &index)
{
    edit(index, AllEditTriggers, nullptr);
}

// Opens an editor that stays when editing ends. Neither the edit triggers nor the item's editable
// flag is checked here, unlike in edit(). An editor already open on the item is reused and merely
// marked as kept.
void CkuvAbstractItemView::openPersistentEditor(const CkuvModelIndex &index)
{
    KUV_D(CkuvAbstractItemView);
    if (!d->isIndexValid(index))
        return;
    CkuvWidget *w = d->editorForIndex(index);
    if (!w)
        w = d->openEditor(index);
    if (w && !d->persistent.contains(w))
        d->persistent.append(w);
}

// Closes kept editors only, so an ordinary one opened by edit() is left alone. The contents are
// not committed first.
void CkuvAbstractItemView::closePersistentEditor(const CkuvModelIndex &index)
{
    KUV_D(CkuvAbstractItemView);
    CkuvWidget *w = d->editorForIndex(index);
    if (w && d->persistent.contains(w))
        d->releaseEditor(w);
}

// Starts editing and returns whether the item is now being edited. AllEditTriggers gets past the
// view's trigger setting, but the item must still be flagged editable. Asking for the item already
// in edit returns true and leaves its editor untouched. Any other running edit is committed and
// ended first, so at most one item is edited at a time.
bool CkuvAbstractItemView::edit(const CkuvModelIndex &index, int trigger, CkuvEvent *)
{
    KUV_D(CkuvAbstractItemView);
    if (!d->isIndexValid(index) || (!(trigger & d->editTriggers) && trigger != AllEditTriggers))
        return false;
    if (!(d->model->flags(index) & KUV::ItemIsEditable))
        return false;
    if (d->editor.data() && d->editorIndex.index() == index)
        return true;
    d->endEditing(true);
    if (!d->editorForIndex(index) && !d->delegateForIndex(index))
        return false;
    // The edited item is the current one.
    if (d->selectionModel.data() && currentIndex() != index)
        d->selectionModel->setCurrentIndex(index, CkuvItemSelectionModel::NoUpdate);
    // A kept editor on the item is edited in place.
    CkuvWidget *w = d->editorForIndex(index);
    // The lookup has to follow the change of the current item. That change can reach
    // currentChanged(), which calls edit() again if the CurrentChanged trigger is set, and the
    // nested call may already have opened the editor.
    if (!w)
        w = d->openEditor(index);
    if (!w)
        return false;
    d->editor = w;
    d->editorIndex = index;
    w->setFocus();
    d->state = EditingState;
    return true;
}

// Editors the view does not know, or whose item is gone, are ignored. Nothing is committed here: a
// delegate that wants the data written sends commitData before it asks for the close. A kept
// editor stays open.
void CkuvAbstractItemView::closeEditor(CkuvWidget *editor, int hint)
{
    KUV_D(CkuvAbstractItemView);
    if (!editor || !d->indexOfEditor(editor).isValid())
        return;
    if (editor == d->editor.data())
        d->endEditing(false);
    else if (!d->persistent.contains(editor))
        d->releaseEditor(editor);
    // Focus returns to the view before the hint is handled. In the opposite order it would be
    // taken away from the editor that edit() opens for the next item.
    setFocus();
    if (hint == CkuvAbstractItemDelegate::SubmitModelCache) {
        d->model->submit();
    } else if (hint == CkuvAbstractItemDelegate::RevertModelCache) {
        d->model->revert();
    } else if (hint == CkuvAbstractItemDelegate::EditNextItem || hint == CkuvAbstractItemDelegate::EditPreviousItem) {
        // Tab moves the editing on to the next (or previous) item.
        const CursorAction action = hint == CkuvAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious;
        const CkuvModelIndex next = moveCursor(action, KUV::NoModifier);
        if (next.isValid() && d->selectionModel.data()) {
            d->selectionModel->setCurrentIndex(next, selectionCommand(next, nullptr));
            edit(next, AllEditTriggers, nullptr);
        }
    }
    viewport()->update();
}

void CkuvAbstractItemView::commitData(CkuvWidget *editor)
{
    KUV_D(CkuvAbstractItemView);
    const CkuvModelIndex index = d->indexOfEditor(editor);
    if (!editor || !index.isValid())
        return;
    if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(index))
        delegate->setModelData(editor, d->model, index);
}

// Slot of the destroyed signal that openEditor() connects for each editor.
void CkuvAbstractItemView::editorDestroyed(CkuvObject *editor)
{
    KUV_D(CkuvAbstractItemView);
    // The editor is already past its widget part: it is only compared, never used.
    d->forgetEditor(editor);
}

void CkuvAbstractItemView::updateEditorData()
{
    KUV_D(CkuvAbstractItemView);
    // Iterates over a copy because a delegate call can close editors and change the list. The
    // guarded widget pointers in the copy still read null for those deleted in the meantime.
    const std::vector<CkuvAbstractItemViewPrivate::EditorEntry> open = d->editors;
    for (const CkuvAbstractItemViewPrivate::EditorEntry &e : open) {
        const CkuvModelIndex index = e.index.index();
        if (!e.widget.data() || !index.isValid())
            continue;
        if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(index))
            delegate->setEditorData(e.widget.data(), index);
    }
}

// Moves each open editor onto its item and shows it, or hides it when the item is hidden or has no
// valid rectangle. A hidden editor keeps its entry and its contents, and reappears when its item
// does.
void CkuvAbstractItemView::updateEditorGeometries()
{
    KUV_D(CkuvAbstractItemView);
    if (d->editors.empty())
        return;
    CkuvStyleOptionViewItemV4 option = viewOptions();
    const std::vector<CkuvAbstractItemViewPrivate::EditorEntry> open = d->editors;
    for (const CkuvAbstractItemViewPrivate::EditorEntry &e : open) {
        CkuvWidget *w = e.widget.data();
        const CkuvModelIndex index = e.index.index();
        if (!w || !index.isValid())
            continue;
        option.rect = visualRect(index);
        option.index = index;
        CkuvAbstractItemDelegate *delegate = d->delegateForIndex(index);
        if (delegate && option.rect.isValid() && !isIndexHidden(index)) {
            delegate->updateEditorGeometry(w, option, index);
            w->show();
        } else {
            w->hide();
        }
    }
}

void CkuvAbstractItemView::verticalScrollbarAction(int) {}

void CkuvAbstractItemView::horizontalScrollbarAction(int) {}

// The contents moved under the editors: they follow their items.
void CkuvAbstractItemView::verticalScrollbarValueChanged(int)
{
    updateEditorGeometries();
}

void CkuvAbstractItemView::horizontalScrollbarValueChanged(int)
{
    updateEditorGeometries();
}

void CkuvAbstractItemView::clearSelection()
{
    if (CkuvItemSelectionModel *s = selectionModel())
        s->clearSelection();
}

// Looks for the next item under the root whose text begins with the string, ignoring case, in the
// current column. The search starts below the current row and wraps. With 5 rows and row 3 current
// it tries 4, 0, 1, 2, 3, so repeating a letter steps through the matches and the current row is
// tried last.
void CkuvAbstractItemView::keyboardSearch(const std::string &search)
{
    KUV_D(CkuvAbstractItemView);
    if (search.empty() || !d->selectionModel.data())
        return;
    const CkuvModelIndex root = rootIndex();
    const int rows = d->model->rowCount(root);
    const int start = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    for (int k = 0; k < rows; ++k) {
        const CkuvModelIndex idx = d->model->index((start + k) % rows, column, root);
        const std::string text = d->model->data(idx, KUV::DisplayRole).toStdString();
        if (text.size() >= search.size() && strncasecmp(text.c_str(), search.c_str(), search.size()) == 0 &&
            !isIndexHidden(idx)) {
            setCurrentIndex(idx);
            scrollTo(idx);
            return;
        }
    }
}

// The tallest hint among the row's cells under the root, or -1 if there are no columns or no
// delegates.
int CkuvAbstractItemView::sizeHintForRow(int row) const
{
    KUV_D(const CkuvAbstractItemView);
    int h = -1;
    const CkuvModelIndex root = rootIndex();
    const int columns = d->model->columnCount(root);
    CkuvStyleOptionViewItemV4 option = viewOptions();
    for (int c = 0; c < columns; ++c) {
        const CkuvModelIndex idx = d->model->index(row, c, root);
        if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(idx))
            h = std::max(h, delegate->sizeHint(option, idx).height());
    }
    return h;
}

// The widest hint among the measured cells, or -1 if there are none. Rows after the first 1000 do
// not count, so a wider cell further down can exceed the hint.
int CkuvAbstractItemView::sizeHintForColumn(int column) const
{
    KUV_D(const CkuvAbstractItemView);
    int w = -1;
    const CkuvModelIndex root = rootIndex();
    // Only a bounded number of rows is measured: the hint must stay cheap on
    // large models.
    const int rows = std::min(d->model->rowCount(root), 1000);
    CkuvStyleOptionViewItemV4 option = viewOptions();
    for (int r = 0; r < rows; ++r) {
        const CkuvModelIndex idx = d->model->index(r, column, root);
        if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(idx))
            w = std::max(w, delegate->sizeHint(option, idx).width());
    }
    return w;
}

// Drops everything that refers to items: editors without committing them, the root, the pressed
// item, the anchor and the selection. It serves both a model's own reset and the switch to another
// model, so nothing here may rely on old indexes still being valid.
void CkuvAbstractItemView::reset()
{
    KUV_D(CkuvAbstractItemView);
    d->releaseAllEditors();
    d->state = NoState;
    d->root = CkuvPersistentModelIndex();
    d->pressedIndex = CkuvPersistentModelIndex();
    d->anchor = CkuvPersistentModelIndex();
    if (d->selectionModel.data())
        d->selectionModel->reset();
    d->doDelayedItemsLayout();
}

void CkuvAbstractItemView::doItemsLayout()
{
    KUV_D(CkuvAbstractItemView);
    // Cleared here too, because this can be called directly while a request is pending, and the
    // next paint would otherwise repeat the layout.
    d->delayedLayout = false;
    updateGeometries();
    d->viewportWidget->update();
}

// Does nothing in the modes that cannot hold several items. It selects one range under the root:
// with 3 rows and 2 columns, from (0, 0) to (2, 1). Items deeper in the tree are not part of it.
void CkuvAbstractItemView::selectAll()
{
    KUV_D(CkuvAbstractItemView);
    if (!d->selectionModel.data() || d->selectionMode == SingleSelection || d->selectionMode == NoSelection)
        return;
    const CkuvModelIndex root = rootIndex();
    const int rows = d->model->rowCount(root), columns = d->model->columnCount(root);
    if (rows <= 0 || columns <= 0)
        return;
    d->selectionModel->select(CkuvItemSelection(d->model->index(0, 0, root), d->model->index(rows - 1, columns - 1, root)),
                              CkuvItemSelectionModel::ClearAndSelect);
}

// For one cell, only the editor on that cell is refilled. For a range, the open editors are
// refilled whether they lie inside it or not.
void CkuvAbstractItemView::dataChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight)
{
    KUV_D(CkuvAbstractItemView);
    if (topLeft == bottomRight) {
        if (CkuvWidget *w = d->editorForIndex(topLeft))
            if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(topLeft))
                delegate->setEditorData(w, topLeft);
    } else {
        updateEditorData();
    }
    // Only the changed cells are painted again; a view whose rows move or
    // change height repaints what they cover itself, and a pending layout
    // repaints everything.
    if (d->delayedLayout)
        return;
    d->viewportWidget->update(d->changedRegion(topLeft, bottomRight) & d->viewportWidget->rect());
}

void CkuvAbstractItemView::rowsInserted(const CkuvModelIndex &, int, int)
{
    updateGeometries();
    d_func()->viewportWidget->update();
}

// Runs while the items still exist, so rows and parents can be compared. Both ends of the range
// are included. Only editors on direct children of the parent match; rowsRemoved() in the private
// part handles deeper ones. The editors close without writing their data.
void CkuvAbstractItemView::rowsAboutToBeRemoved(const CkuvModelIndex &parent, int start, int end)
{
    KUV_D(CkuvAbstractItemView);
    std::vector<CkuvWidget *> leaving;
    for (const CkuvAbstractItemViewPrivate::EditorEntry &e : d->editors) {
        const CkuvModelIndex i = e.index.index();
        if (e.widget.data() && i.parent() == parent && i.row() >= start && i.row() <= end)
            leaving.push_back(e.widget.data());
    }
    for (CkuvWidget *w : leaving)
        d->releaseEditor(w);
}

void CkuvAbstractItemView::selectionChanged(const CkuvItemSelection &selected, const CkuvItemSelection &deselected)
{
    viewport()->update(visualRegionForSelection(selected) + visualRegionForSelection(deselected));
}

// An editor on the item being left is committed before anything else. The previous item's
// rectangle is repainted before scrollTo() can move the contents, while the rectangle still
// matches what is on the screen.
void CkuvAbstractItemView::currentChanged(const CkuvModelIndex &current, const CkuvModelIndex &previous)
{
    KUV_D(CkuvAbstractItemView);
    if (d->editor.data() && previous.isValid() && d->editorIndex.index() == previous)
        d->endEditing(true);
    if (previous.isValid())
        viewport()->update(visualRect(previous));
    if (current.isValid()) {
        viewport()->update(visualRect(current));
        if (d->autoScroll)
            scrollTo(current);
        if (d->editTriggers & CurrentChanged)
            edit(current, CurrentChanged, nullptr);
    }
}

// The base only puts the editors back in place and does not touch the ranges of the scroll bars.
void CkuvAbstractItemView::updateGeometries()
{
    updateEditorGeometries();
}

// Leaves out hidden items, so the result can be shorter than the selection model's own list.
CkuvModelIndexList CkuvAbstractItemView::selectedIndexes() const
{
    KUV_D(const CkuvAbstractItemView);
    CkuvModelIndexList out;
    if (!d->selectionModel.data())
        return out;
    const CkuvModelIndexList all = d->selectionModel->selectedIndexes();
    for (const CkuvModelIndex &i : all)
        if (!isIndexHidden(i))
            out.append(i);
    return out;
}

// Turns the mode, the behavior and the event into the flags for a selection change, without
// changing anything itself. A null event has type 0 and no modifiers, which is how calls from code
// are answered. The row or column flag is added to the command, so Ctrl and a click with
// SelectRows in ExtendedSelection gives Toggle together with Rows.
int CkuvAbstractItemView::selectionCommand(const CkuvModelIndex &index, const CkuvEvent *event) const
{
    KUV_D(const CkuvAbstractItemView);
    int rows = d->selectionBehavior == SelectRows ? CkuvItemSelectionModel::Rows
               : d->selectionBehavior == SelectColumns ? CkuvItemSelectionModel::Columns : 0;
    int modifiers = 0;
    int type = event ? int(event->type()) : 0;
    // The type decides which cast is valid. Other events keep modifiers at 0.
    if (event && (type == CkuvEvent::MouseButtonPress || type == CkuvEvent::MouseMove ||
                  type == CkuvEvent::MouseButtonRelease))
        modifiers = static_cast<const CkuvMouseEvent *>(event)->modifiers();
    else if (event && type == CkuvEvent::KeyPress)
        modifiers = static_cast<const CkuvKeyEvent *>(event)->modifiers();
    switch (d->selectionMode) {
    case NoSelection: return CkuvItemSelectionModel::NoUpdate;
    case SingleSelection:
        if (!index.isValid())
            return CkuvItemSelectionModel::NoUpdate;
        return CkuvItemSelectionModel::ClearAndSelect | rows;
    case MultiSelection:
        // In this mode only a mouse press or the space bar toggles an item. Other keys and mouse
        // moves leave the selection as it is.
        if (type == CkuvEvent::MouseButtonPress || (type == CkuvEvent::KeyPress &&
                                                   static_cast<const CkuvKeyEvent *>(event)->key() == KUV::KeySpace))
            return CkuvItemSelectionModel::Toggle | rows;
        return CkuvItemSelectionModel::NoUpdate;
    default:
        break;
    }
    if (!index.isValid())
        return CkuvItemSelectionModel::NoUpdate;
    if (type == CkuvEvent::KeyPress && (modifiers & KUV::ControlModifier) && !(modifiers & KUV::ShiftModifier))
        return CkuvItemSelectionModel::NoUpdate; // moving the current item only
    // A drag replaces the selection on each move. mouseMoveEvent() takes the clearing out again if
    // the drag began with Ctrl.
    if (type == CkuvEvent::MouseMove)
        return CkuvItemSelectionModel::ClearAndSelect | rows;
    // Ctrl toggles the item, and Ctrl with Shift adds a range to what is selected.
    // ContiguousSelection does not get here, since toggling single items could leave gaps, so Ctrl
    // and a click there selects afresh. Shift alone also ends in ClearAndSelect; selectByCommand()
    // then widens it to the range from the anchor.
    if ((modifiers & KUV::ControlModifier) && d->selectionMode == ExtendedSelection)
        return (modifiers & KUV::ShiftModifier ? CkuvItemSelectionModel::Select : CkuvItemSelectionModel::Toggle) |
               rows;
    return CkuvItemSelectionModel::ClearAndSelect | rows;
}

CkuvStyleOptionViewItemV4 CkuvAbstractItemView::viewOptions() const
{
    KUV_D(const CkuvAbstractItemView);
    CkuvStyleOptionViewItemV4 option;
    option.init(this);
    // The options are initialised from the view, so its focus state would otherwise be passed on
    // with the options for each item.
    option.state &= ~CkuvStyleOption::StateHasFocus;
    option.font = font();
    option.textElideMode = KUV::TextElideMode(d->textElideMode);
    // An icon size that was not set, or is invalid, falls back to 16 by 16.
    option.decorationSize = d->iconSize.isValid() ? d->iconSize : CkuvSize(16, 16);
    option.displayAlignment = KUV::AlignLeft | KUV::AlignVCenter;
    option.decorationAlignment = KUV::AlignCenter;
    option.widget = this;
    return option;
}

bool CkuvAbstractItemView::event(CkuvEvent *e)
{
    // The pending layout runs first, so that updateGeometries() works from the new positions.
    if (int(e->type()) == CkuvEvent::Show || int(e->type()) == CkuvEvent::LayoutRequest) {
        d_func()->executePostedLayout();
        updateGeometries();
    }
    return CkuvAbstractScrollArea::event(e);
}

void CkuvAbstractItemView::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvAbstractItemView);
    if (d->updateTimer.isActive() && e->timerId() == d->updateTimer.timerId()) {
        // Stopped on its first tick, so one start repaints one collected region. The next
        // setDirtyRegion() starts it again.
        d->updateTimer.stop();
        d->viewportWidget->update(d->updateRegion);
        d->updateRegion = CkuvRegion();
    } else if (d->scrollTimer.isActive() && e->timerId() == d->scrollTimer.timerId()) {
        // The timer is stopped at each tick and started again only if a bar really moved. With
        // value 100 and a single step of 20 the bar goes to 120 and the timer runs on; at the end
        // of the range the value stays the same and the scrolling stops.
        d->scrollTimer.stop();
        const CkuvPoint dir = d->autoScrollDirection(d->dragPosition);
        if (d->state == DragSelectingState && dir != CkuvPoint(0, 0)) {
            // One step a tick; the selection follows the pointer's rectangle.
            const int h = d->horizontalBar->value(), v = d->verticalBar->value();
            if (dir.x())
                d->horizontalBar->setValue(h + dir.x() * d->horizontalBar->singleStep());
            if (dir.y())
                d->verticalBar->setValue(v + dir.y() * d->verticalBar->singleStep());
            // Must follow the change of the bars, because the rectangle is computed from the new
            // offset. This extends the selection even when the pointer rests.
            d->updateDragSelection();
            if (h != d->horizontalBar->value() || v != d->verticalBar->value())
                d->scrollTimer.start(AutoScrollDelay, this);
        }
    }
    CkuvAbstractScrollArea::timerEvent(e);
}

void CkuvAbstractItemView::focusInEvent(CkuvFocusEvent *e)
{
    CkuvAbstractScrollArea::focusInEvent(e);
    // The current item shows the focus.
    const CkuvModelIndex current = currentIndex();
    if (current.isValid())
        viewport()->update(visualRect(current));
}

void CkuvAbstractItemView::focusOutEvent(CkuvFocusEvent *e)
{
    CkuvAbstractScrollArea::focusOutEvent(e);
    const CkuvModelIndex current = currentIndex();
    if (current.isValid())
        viewport()->update(visualRect(current));
}

// moveCursor() only probes here; the current item is moved later by keyPressEvent(). At the last
// item, where the probe gives the current or an invalid index, the focus moves on, so Tab does not
// get stuck in the view.
bool CkuvAbstractItemView::focusNextPrevChild(bool next)
{
    KUV_D(CkuvAbstractItemView);
    // With tab navigation Tab walks the items while there is one to go to;
    // the key then reaches keyPressEvent instead of moving the focus. An
    // open editor leaves Tab to the focus chain.
    if (d->tabKeyNavigation && isEnabled() && isVisible() && d->state != EditingState) {
        const CkuvModelIndex to = moveCursor(next ? MoveNext : MovePrevious, KUV::NoModifier);
        if (to.isValid() && to != currentIndex())
            return false;
    }
    return CkuvAbstractScrollArea::focusNextPrevChild(next);
}

// A pending layout has to run before the paint event goes on, or the items would be painted at
// their old places. Swipe events are given to the widget's own event handling and skip that of the
// scroll area.
bool CkuvAbstractItemView::viewportEvent(CkuvEvent *e)
{
    KUV_D(CkuvAbstractItemView);
    const int t = int(e->type());
    if (t == CkuvEvent::Paint)
        d->executePostedLayout();
    if (t == CkuvEvent::SwipeBegin || t == CkuvEvent::SwipeUpdate || t == CkuvEvent::SwipeEnd)
        return CkuvWidget::event(e);
    return CkuvAbstractScrollArea::viewportEvent(e);
}

void CkuvAbstractItemView::mousePressEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvAbstractItemView);
    // indexAt() must work on up-to-date positions, or the press could hit the wrong item.
    d->executePostedLayout();
    const CkuvModelIndex index = indexAt(e->pos());
    d->pressedModifiers = e->modifiers();
    d->pressedPosition = e->pos() + d->contentsOffset();
    if (!index.isValid()) {
        // A press on empty space clears the selection, except in SingleSelection or with Shift or
        // Ctrl held, where it may be meant to extend what is there.
        if (d->selectionMode != SingleSelection && !(e->modifiers() & (KUV::ShiftModifier | KUV::ControlModifier)))
            clearSelection();
        d->pressedIndex = CkuvPersistentModelIndex();
        // A press beside the items may start a rubber band.
        if (d->selectionMode == ExtendedSelection || d->selectionMode == ContiguousSelection)
            d->state = DragSelectingState;
        return;
    }
    d->pressedIndex = index;
    if (d->editor.data() && d->editorIndex.index() != index)
        d->endEditing(true);
    const int command = selectionCommand(index, e);
    if (!d->selectionModel.data())
        return;
    const bool extend = (e->modifiers() & KUV::ShiftModifier) && d->anchor.isValid();
    // Moves the current item without selecting, because selectByCommand() does the selecting
    // through the view's geometry and knows about the anchor.
    d->selectionModel->setCurrentIndex(index, CkuvItemSelectionModel::NoUpdate);
    const CkuvPoint at = e->pos();
    if (command != CkuvItemSelectionModel::NoUpdate)
        d->selectByCommand(index, command, &at);
    // The anchor is replaced only after the selection has used it, and it stays put on a Shift
    // press. After a click on row 2, Shift and a click on row 5 selects rows 2 to 5, and Shift and
    // a click on row 3 then selects rows 2 to 3.
    if (!extend)
        d->anchor = index;
    if (d->selectionMode == ExtendedSelection || d->selectionMode == ContiguousSelection)
        d->state = DragSelectingState;
    e->accept();
}

void CkuvAbstractItemView::mouseMoveEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvAbstractItemView);
    if (d->state != DragSelectingState || !(e->buttons() & 1) || !d->selectionModel.data())
        return;
    // Dragging selects what the rectangle from the pressed point to the
    // pointer touches; the item under the pointer becomes the current one.
    const CkuvModelIndex index = indexAt(e->pos());
    if (index.isValid() && index != currentIndex())
        d->selectionModel->setCurrentIndex(index, CkuvItemSelectionModel::NoUpdate);
    // selectionCommand() answers NoUpdate for an invalid index in most modes, so a drag over empty
    // space needs some item to stand in. The choice goes from the item under the pointer to the
    // pressed one, the current one and finally the first cell. In an empty model even that is
    // invalid and nothing gets selected.
    const CkuvModelIndex anyItem = index.isValid() ? index : d->pressedIndex.isValid() ? d->pressedIndex.index()
                                                                                      : currentIndex();
    int command = selectionCommand(anyItem.isValid() ? anyItem : d->model->index(0, 0, rootIndex()), e);
    // A drag begun with Ctrl adds to the selection: ClearAndSelect loses its Clear part and keeps
    // Select. The modifiers of the press count, so letting go of Ctrl during the drag makes no
    // difference.
    if (command != CkuvItemSelectionModel::NoUpdate && (d->pressedModifiers & KUV::ControlModifier))
        command = (command & ~CkuvItemSelectionModel::Clear) | CkuvItemSelectionModel::Select;
    // The position and the command are kept because the scroll timer repeats this selection when
    // no mouse event arrives.
    d->dragPosition = e->pos();
    d->dragCommand = command;
    d->updateDragSelection();
    // Near an edge the contents scroll on after a short rest.
    if (d->autoScrollDirection(e->pos()) == CkuvPoint(0, 0))
        d->scrollTimer.stop();
    else if (!d->scrollTimer.isActive())
        d->scrollTimer.start(AutoScrollDelay, this);
}

// It is a click only if press and release meet the same item. The pressed item is held as a
// persistent index, so the comparison still works if rows were inserted in between.
void CkuvAbstractItemView::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvAbstractItemView);
    const CkuvModelIndex index = indexAt(e->pos());
    const bool click = index.isValid() && index == d->pressedIndex.index();
    d->scrollTimer.stop();
    if (d->state == DragSelectingState)
        d->state = NoState;
    if (click) {
        transmit<void, I>(index, "clicked(const CkuvModelIndex&)");
        if (d->editTriggers & SelectedClicked && d->selectionModel.data() && d->selectionModel->isSelected(index) &&
            !(d->pressedModifiers & (KUV::ShiftModifier | KUV::ControlModifier)))
            edit(index, SelectedClicked, e);
    }
    d->pressedIndex = CkuvPersistentModelIndex();
}

// The activated signal is sent only when the double click did not start editing, so one gesture
// does not do both.
void CkuvAbstractItemView::mouseDoubleClickEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvAbstractItemView);
    const CkuvModelIndex index = indexAt(e->pos());
    if (!index.isValid())
        return;
    transmit<void, I>(index, "doubleClicked(const CkuvModelIndex&)");
    if (!edit(index, DoubleClicked, e))
        transmit<void, I>(index, "activated(const CkuvModelIndex&)");
    (void)d;
}

// Keys that move the cursor get a target from moveCursor() and share the selection code at the
// end. The others finish inside the switch. With tab navigation off, Tab leaves the target invalid
// and is passed on to the parent.
void CkuvAbstractItemView::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvAbstractItemView);
    d->executePostedLayout();
    CkuvModelIndex newCurrent;
    const CkuvFlags<KUV::KeyboardModifier> mods(CkuvFlag(e->modifiers()));
    switch (e->key()) {
    case KUV::KeyDown: newCurrent = moveCursor(MoveDown, mods); break;
    case KUV::KeyUp: newCurrent = moveCursor(MoveUp, mods); break;
    case KUV::KeyLeft: newCurrent = moveCursor(MoveLeft, mods); break;
    case KUV::KeyRight: newCurrent = moveCursor(MoveRight, mods); break;
    case KUV::KeyHome: newCurrent = moveCursor(MoveHome, mods); break;
    case KUV::KeyEnd: newCurrent = moveCursor(MoveEnd, mods); break;
    case KUV::KeyPageUp: newCurrent = moveCursor(MovePageUp, mods); break;
    case KUV::KeyPageDown: newCurrent = moveCursor(MovePageDown, mods); break;
    case KUV::KeyTab:
        if (d->tabKeyNavigation)
            newCurrent = moveCursor(MoveNext, mods);
        break;
    case KUV::KeyBacktab:
        if (d->tabKeyNavigation)
            newCurrent = moveCursor(MovePrevious, mods);
        break;
    case KUV::KeyReturn:
    case KUV::KeyEnter:
        if (currentIndex().isValid())
            transmit<void, I>(currentIndex(), "activated(const CkuvModelIndex&)");
        return;
    case KUV::KeySpace:
        if (currentIndex().isValid() && d->selectionModel.data()) {
            // selectByCommand() reads Shift from here and not from the event, so Shift with the
            // space bar extends from the anchor.
            d->pressedModifiers = mods;
            d->selectByCommand(currentIndex(), selectionCommand(currentIndex(), e));
        }
        return;
    default:
        // Printable characters without Ctrl first try to start editing, if that trigger is set,
        // and otherwise search for an item. Everything else is ignored, so a parent can use it.
        if (e->character() >= 0x20 && !(mods & KUV::ControlModifier)) {
            if (d->editTriggers & AnyKeyPressed && edit(currentIndex(), AnyKeyPressed, e))
                return;
            keyboardSearch(std::string(1, char(e->character())));
        } else {
            e->ignore();
        }
        return;
    }
    if (!newCurrent.isValid() || !d->selectionModel.data()) {
        // Nowhere to go (an edge of the view): the key is left to the parent.
        e->ignore();
        return;
    }
    if (newCurrent == currentIndex())
        return;
    d->pressedModifiers = mods;
    const int command = selectionCommand(newCurrent, e);
    // The current item is moved before selecting because this may scroll the view, and
    // selectByCommand() then reads the item rectangles after the scroll.
    d->selectionModel->setCurrentIndex(newCurrent, CkuvItemSelectionModel::NoUpdate);
    if (command != CkuvItemSelectionModel::NoUpdate)
        d->selectByCommand(newCurrent, command);
    // Without Shift the anchor follows the cursor. With Shift it stays: from an anchor at row 2,
    // two presses of the down key select rows 2 to 3 and then 2 to 4.
    if (!(mods & KUV::ShiftModifier) || !d->anchor.isValid())
        d->anchor = newCurrent;
    e->accept();
}

void CkuvAbstractItemView::swipeEvent(CkuvSwipeEvent *e)
{
    KUV_D(CkuvAbstractItemView);
    const int t = int(e->type());
    if (t == CkuvEvent::SwipeBegin) {
        // A drag that selects (extended selection) does not scroll.
        d->swiping = d->state != DragSelectingState;
        // The start point and both bar values are stored once. Each update then computes the bars
        // from the total distance since the start, so rounding to whole items does not add up over
        // many small moves.
        d->swipeStart = e->pos();
        d->swipeValues[0] = d->horizontalBar->value();
        d->swipeValues[1] = d->verticalBar->value();
        return;
    }
    if (t == CkuvEvent::SwipeEnd) {
        d->swiping = false;
        return;
    }
    if (!d->swiping || d->state == DragSelectingState)
        return;
    const CkuvPoint delta = e->pos() - d->swipeStart;
    // Per item, the bar moves by whole items of the average visible size.
    auto steps = [](CkuvScrollBar *bar, int pixels, int extent, int mode) {
        if (mode == ScrollPerPixel)
            return pixels;
        // The inner limit avoids dividing by a page step of 0, and the outer one keeps the unit
        // from becoming 0 when the page step exceeds the extent.
        const int unit = std::max(1, extent / std::max(1, bar->pageStep()));
        // Rounds to the nearest whole item in both directions. With an extent of 300 and a page
        // step of 10 the unit is 30: 50 pixels give 65 / 30 = 2, -50 give -2, and 14 give 29 / 30
        // = 0.
        return (pixels + (pixels < 0 ? -unit : unit) / 2) / unit;
    };
    // The distance is subtracted, so the contents move along with the pointer: a swipe downwards
    // lowers the vertical value.
    d->horizontalBar->setValue(
        d->swipeValues[0] - steps(d->horizontalBar, delta.x(), d->viewportWidget->width(), d->horizontalScrollMode));
    d->verticalBar->setValue(
        d->swipeValues[1] - steps(d->verticalBar, delta.y(), d->viewportWidget->height(), d->verticalScrollMode));
}

void CkuvAbstractItemView::resizeEvent(CkuvResizeEvent *e)
{
    CkuvAbstractScrollArea::resizeEvent(e);
    updateGeometries();
}

// Names handled by this class are answered first, and the rest go up to the base class.
bool CkuvAbstractItemView::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (kuv_static_metacall(this, call, name, argv))
        return true;
    return CkuvAbstractScrollArea::kuv_metacall(call, name, argv);
}

// Gives access to the properties by name and returns 1 if the name is known here, else 0. Call 0
// reads into argv[0], call 1 writes from it, and call 3 stores the type name as a std::string. The
// caller must make argv[0] point to the matching type, because it is cast without a check.
int CkuvAbstractItemView::kuv_static_metacall(CkuvObject *object, CkuvMetaProperty::Call call, const char *name,
                                             void **argv)
{
    CkuvAbstractItemView *v = dynamic_cast<CkuvAbstractItemView *>(object);
    if (!v || !name || !argv)
        return 0;
    struct Entry {
        const char *name;
        const char *type;
        int kind; // 0 bool, 1 int, 2 size
        std::function<int()> get;
        std::function<void(int)> set;
    };
    const std::string n = name;
    const int c = int(call);
    auto answer = [&](const char *type, int kind, const std::function<int()> &get,
                      const std::function<void(int)> &set) -> int {
        // Getters and setters work in int for each kind. Kind 0 is converted here, since the
        // caller's storage is a bool and writing an int there would overrun it.
        if (c == 0) {
            if (kind == 0)
                *static_cast<bool *>(argv[0]) = get() != 0;
            else
                *static_cast<int *>(argv[0]) = get();
        } else if (c == 1) {
            set(kind == 0 ? int(*static_cast<bool *>(argv[0])) : *static_cast<int *>(argv[0]));
        } else if (c == 3) {
            *static_cast<std::string *>(argv[0]) = type;
        }
        return 1;
    };
    if (n == "autoScroll")
        return answer("bool", 0, [v] { return int(v->hasAutoScroll()); }, [v](int x) { v->setAutoScroll(x); });
    if (n == "autoScrollMargin")
        return answer("int", 1, [v] { return v->autoScrollMargin(); }, [v](int x) { v->setAutoScrollMargin(x); });
    if (n == "editTriggers")
        return answer("EditTriggers", 1, [v] { return v->editTriggers(); }, [v](int x) { v->setEditTriggers(x); });
    if (n == "tabKeyNavigation")
        return answer("bool", 0, [v] { return int(v->tabKeyNavigation()); },
                      [v](int x) { v->setTabKeyNavigation(x); });
    if (n == "alternatingRowColors")
        return answer("bool", 0, [v] { return int(v->alternatingRowColors()); },
                      [v](int x) { v->setAlternatingRowColors(x); });
    if (n == "selectionMode")
        return answer("SelectionMode", 1, [v] { return int(v->selectionMode()); },
                      [v](int x) { v->setSelectionMode(SelectionMode(x)); });
    if (n == "selectionBehavior")
        return answer("SelectionBehavior", 1, [v] { return int(v->selectionBehavior()); },
                      [v](int x) { v->setSelectionBehavior(SelectionBehavior(x)); });
    if (n == "textElideMode")
        return answer("KUV::TextElideMode", 1, [v] { return v->textElideMode(); },
                      [v](int x) { v->setTextElideMode(x); });
    if (n == "verticalScrollMode")
        return answer("ScrollMode", 1, [v] { return int(v->verticalScrollMode()); },
                      [v](int x) { v->setVerticalScrollMode(ScrollMode(x)); });
    if (n == "horizontalScrollMode")
        return answer("ScrollMode", 1, [v] { return int(v->horizontalScrollMode()); },
                      [v](int x) { v->setHorizontalScrollMode(ScrollMode(x)); });
    // Handled apart from the others because a size does not fit the int-based getter and setter.
    if (n == "iconSize") {
        if (c == 0)
            *static_cast<CkuvSize *>(argv[0]) = v->iconSize();
        else if (c == 1)
            v->setIconSize(*static_cast<CkuvSize *>(argv[0]));
        else if (c == 3)
            *static_cast<std::string *>(argv[0]) = "CkuvSize";
        return 1;
    }
    return 0;
}

} // namespace Zarvik
