// The item views' common base: kept editors beside the one being edited,
// the scroll-bar hooks, auto-scroll while drag-selecting, focus and Tab.

#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/views/kuvviewtest.h"
#include "window/views/kuvabstractitemview_p.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvitemdelegate.h"
#include "window/views/kuvlistview.h"
#include "window/views/kuvlistview_p.h"
#include "window/views/kuvtableview.h"
#include "window/views/kuvtreeview.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {

// Records the base's hooks as the bars call them.
struct HookedList : CkuvListView {
    using CkuvListView::CkuvListView;
    std::vector<std::pair<char, int>> calls; // 'a' action, 'v' value
    void verticalScrollbarAction(int action) override
    {
        calls.emplace_back('a', action);
        CkuvListView::verticalScrollbarAction(action);
    }
    void verticalScrollbarValueChanged(int value) override
    {
        calls.emplace_back('v', value);
        CkuvListView::verticalScrollbarValueChanged(value);
    }
    CkuvAbstractItemViewPrivate *priv() { return static_cast<CkuvAbstractItemViewPrivate *>(d_func()); }
};

// Notes the items painted with the focus.
struct FocusNotes : CkuvItemDelegate {
    mutable std::vector<int> focused;
    void paint(CkuvPainter *p, const CkuvStyleOptionViewItem &option, const CkuvModelIndex &index) const override
    {
        if (option.state & CkuvStyleOption::StateHasFocus)
            focused.push_back(index.row());
        CkuvItemDelegate::paint(p, option, index);
    }
};

// Overrides the cursor and selection hooks with the flag types and notes
// what the view's own handlers pass them.
template <typename View>
struct NotingView : View {
    using View::View;
    std::vector<std::pair<int, int>> moves; // action, modifiers
    std::vector<int> commands;
    CkuvModelIndex moveCursor(CkuvAbstractItemView::CursorAction cursorAction,
                              CkuvFlags<KUV::KeyboardModifier> modifiers) override
    {
        moves.emplace_back(cursorAction, int(modifiers));
        return View::moveCursor(cursorAction, modifiers);
    }
    void setSelection(const CkuvRect &rect, CkuvFlags<CkuvItemSelectionModel::SelectionFlag> command) override
    {
        commands.push_back(command);
        View::setSelection(rect, command);
    }
};

struct ItemViewTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    std::unique_ptr<CkuvCommonItemModel> model{gridModel(30, 1)};
    HookedList *view = nullptr;

    void SetUp() override
    {
        host.resize(320, 260);
        view = new HookedList(&host);
        view->setGeometry(0, 0, 300, 240);
        view->setFrameStyle(0);
        view->setModel(model.get());
        host.show();
        deliverPosted();
    }
    CkuvModelIndex idx(int r) { return model->index(r, 0); }
};

// Kept editors stay open while the editing moves from item to item, follow
// their items, read the model again and close with their items.
TEST_F(ItemViewTest, KeptEditorsLiveBesideTheEditedOne)
{
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    view->openPersistentEditor(idx(0));
    view->openPersistentEditor(idx(2));
    CkuvWidget *kept0 = view->indexWidget(idx(0)), *kept2 = view->indexWidget(idx(2));
    ASSERT_TRUE(kept0 && kept2);
    EXPECT_NE(kept0, kept2);
    EXPECT_EQ(view->priv()->persistent.size(), 2);

    // Editing elsewhere and moving on closes only the edited editor.
    view->edit(idx(1));
    EXPECT_TRUE(view->indexWidget(idx(1)));
    EXPECT_EQ(view->state(), CkuvAbstractItemView::EditingState);
    view->setCurrentIndex(idx(4));
    deliverPosted();
    EXPECT_FALSE(view->indexWidget(idx(1)));
    EXPECT_EQ(view->indexWidget(idx(0)), kept0);
    EXPECT_EQ(view->indexWidget(idx(2)), kept2);
    // Editing a kept editor's item edits in place, and ending it keeps it.
    view->edit(idx(2));
    EXPECT_EQ(view->indexWidget(idx(2)), kept2);
    view->closeEditor(kept2, CkuvAbstractItemDelegate::NoHint);
    deliverPosted();
    EXPECT_EQ(view->indexWidget(idx(2)), kept2);
    EXPECT_EQ(view->state(), CkuvAbstractItemView::NoState);

    // They read the model again, and follow their items when the view scrolls.
    model->blockSignals(true);
    model->item(2)->setText("changed");
    model->blockSignals(false);
    view->updateEditorData();
    EXPECT_EQ(kept2->property("text").toStdString(), "changed");
    view->verticalScrollBar()->setValue(7);
    EXPECT_EQ(kept2->geometry().top(), view->visualRect(idx(2)).top());
    view->setRowHidden(2, true);
    view->doItemsLayout();
    EXPECT_FALSE(kept2->isVisible());

    // Deleted from outside, an editor is forgotten; one on a removed row closes.
    delete kept0;
    EXPECT_FALSE(view->indexWidget(idx(0)));
    EXPECT_EQ(view->priv()->persistent.size(), 1);
    view->openPersistentEditor(idx(5));
    model->removeRows(5, 1);
    deliverPosted();
    EXPECT_FALSE(view->indexWidget(idx(5)));
    view->closePersistentEditor(idx(2));
    deliverPosted();
    EXPECT_FALSE(view->indexWidget(idx(2)));
    EXPECT_TRUE(view->priv()->editors.empty());
    EXPECT_TRUE(view->priv()->persistent.isEmpty());
}

// The bars call the view's hooks: the action before the new value.
TEST_F(ItemViewTest, ScrollBarsCallTheHooks)
{
    view->doItemsLayout();
    view->calls.clear();
    view->verticalScrollBar()->triggerAction(CkuvAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(view->calls.size(), 2u);
    EXPECT_EQ(view->calls[0], std::make_pair('a', int(CkuvAbstractSlider::SliderSingleStepAdd)));
    EXPECT_EQ(view->calls[1], std::make_pair('v', view->verticalScrollBar()->value()));
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
}

// Dragging to an edge scrolls on, a step per tick, and the selection grows
// with it; leaving the edge or releasing stops it.
TEST_F(ItemViewTest, DragSelectingAtAnEdgeScrolls)
{
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    view->doItemsLayout();
    CkuvWidget *vp = view->viewport();
    const int bottom = vp->height() - 2;
    mouse(vp, 2, CkuvPoint(100, 2), 1);
    mouse(vp, 5, CkuvPoint(100, bottom), 1);
    CkuvBasicTimer &timer = view->priv()->scrollTimer;
    ASSERT_TRUE(timer.isActive());
    const int selectedBefore = view->selectionModel()->selectedIndexes().size();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(timer.isActive());
        CkuvTimerEvent tick(timer.timerId());
        CkuvApplicationPlus::sendEvent(view, &tick);
    }
    EXPECT_EQ(view->verticalScrollBar()->value(), 3 * view->verticalScrollBar()->singleStep());
    EXPECT_GT(view->selectionModel()->selectedIndexes().size(), selectedBefore);
    mouse(vp, 5, CkuvPoint(100, vp->height() / 2), 1);
    EXPECT_FALSE(timer.isActive());
    mouse(vp, 5, CkuvPoint(100, bottom), 1);
    EXPECT_TRUE(timer.isActive());
    mouse(vp, 3, CkuvPoint(100, bottom), 0);
    EXPECT_FALSE(timer.isActive());
    // Without auto-scroll nothing starts.
    view->setAutoScroll(false);
    mouse(vp, 2, CkuvPoint(100, 2), 1);
    mouse(vp, 5, CkuvPoint(100, bottom), 1);
    EXPECT_FALSE(timer.isActive());
    mouse(vp, 3, CkuvPoint(100, bottom), 0);
}

// Taking and losing the focus repaints the current item with and without it;
// with tab navigation Tab walks the items before it leaves the view.
TEST_F(ItemViewTest, FocusShowsOnTheCurrentItemAndTabWalksTheItems)
{
    FocusNotes notes;
    view->setItemDelegate(&notes);
    CkuvLineEdit *other = new CkuvLineEdit(&host);
    other->setGeometry(0, 242, 100, 16);
    other->show();
    CkuvApplication::setActiveWindow(&host);
    view->setCurrentIndex(idx(1));
    other->setFocus();
    deliverPosted();
    notes.focused.clear();
    view->setFocus();
    deliverPosted();
    EXPECT_EQ(notes.focused, std::vector<int>{1});

    view->setTabKeyNavigation(true);
    key(view, KUV::KeyTab);
    EXPECT_EQ(view->currentIndex(), idx(2));
    EXPECT_TRUE(view->hasFocus());
    // At the last item Tab moves the focus on.
    view->setCurrentIndex(idx(29));
    key(view, KUV::KeyTab);
    EXPECT_TRUE(other->hasFocus());
    view->setTabKeyNavigation(false);
    view->setFocus();
    view->setCurrentIndex(idx(3));
    key(view, KUV::KeyTab);
    EXPECT_EQ(view->currentIndex(), idx(3));
    EXPECT_TRUE(other->hasFocus());
    view->setItemDelegate(nullptr);
}

// A subclass that overrides the hooks with the flag types gets the keys'
// modifiers and the selection commands of the view it derives from.
template <typename View>
void shiftDownReachesTheHooks(NotingView<View> *v, CkuvAbstractItemModel *m)
{
    v->setGeometry(0, 0, 300, 240);
    v->setModel(m);
    v->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    v->show();
    deliverPosted();
    v->setCurrentIndex(m->index(1, 0));
    v->moves.clear();
    v->commands.clear();
    key(v, KUV::KeyDown, Shift);
    EXPECT_EQ(v->moves, (std::vector<std::pair<int, int>>{{CkuvAbstractItemView::MoveDown, Shift}}));
    EXPECT_EQ(v->currentIndex(), m->index(2, 0));
    ASSERT_FALSE(v->commands.empty());
    EXPECT_TRUE(v->commands.back() & CkuvItemSelectionModel::Select) << v->commands.back();
}

TEST_F(ItemViewTest, OverridesWithFlagTypesReceiveTheKeysAndCommands)
{
    {
        SCOPED_TRACE("list");
        shiftDownReachesTheHooks(new NotingView<CkuvListView>(&host), model.get());
    }
    {
        SCOPED_TRACE("tree");
        shiftDownReachesTheHooks(new NotingView<CkuvTreeView>(&host), model.get());
    }
    {
        SCOPED_TRACE("table");
        shiftDownReachesTheHooks(new NotingView<CkuvTableView>(&host), model.get());
    }
    // The header answers no index, so nothing is selected through it.
    NotingView<CkuvHeaderView> *header = new NotingView<CkuvHeaderView>(KUV::Horizontal, &host);
    header->setModel(model.get());
    key(header, KUV::KeyDown, Control);
    EXPECT_EQ(header->moves, (std::vector<std::pair<int, int>>{{CkuvAbstractItemView::MoveDown, Control}}));
    EXPECT_TRUE(header->commands.empty());
}

} // namespace
