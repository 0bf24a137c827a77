// List view: list-mode flow and wrapping, icon mode with the grid and the
// BSP engine, hidden rows, model changes, hit tests, keys, selection by
// mouse and rubber band, and painting (pixels and a PNG of icon mode).

#include "kernel/tests/kuvtestsupport.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/tests/views/kuvviewtest.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvitemdelegate.h"
#include "window/views/kuvlistview.h"
#include "window/views/kuvlistview_p.h"
#include "window/views/kuvtableview.h"
#include "window/views/kuvtreeview.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {

struct ListViewTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    std::unique_ptr<CkuvCommonItemModel> model{gridModel(30, 1)};
    CkuvListView *view = nullptr;

    void SetUp() override
    {
        host.resize(320, 260);
        view = new CkuvListView(&host);
        view->setGeometry(0, 0, 300, 240);
        view->setFrameStyle(0);
        view->setModel(model.get());
        host.show();
        deliverPosted();
    }
    CkuvListViewPrivate *d() { return view->d_func(); }
    CkuvModelIndex idx(int r) { return model->index(r, 0); }
    void layout()
    {
        view->doItemsLayout();
        deliverPosted();
    }
};

TEST_F(ListViewTest, ListModeFlowHitTestsAndScrolling)
{
    layout();
    const CkuvRect r0 = view->rectForIndex(idx(0)), r1 = view->rectForIndex(idx(1));
    EXPECT_EQ(r1.top(), r0.bottom() + 1);
    const int h = r0.height();
    EXPECT_EQ(view->indexAt(CkuvPoint(250, h + 1)), idx(1));
    EXPECT_EQ(view->visualRect(idx(1)).width(), view->viewport()->width());
    view->setRowHidden(1, true);
    layout();
    EXPECT_EQ(view->indexAt(CkuvPoint(5, h + 1)), idx(2));
    EXPECT_FALSE(view->visualRect(idx(1)).isValid());
    // Per-item scrolling: the bar counts rows.
    view->verticalScrollBar()->setValue(5);
    EXPECT_EQ(view->indexAt(CkuvPoint(5, 1)), idx(5));
    // The bar value survives a model that shrank below it.
    model->removeRows(3, 27);
    view->indexAt(CkuvPoint(5, 1));
    view->visualRect(idx(0));
    layout();
    EXPECT_LE(view->verticalScrollBar()->value(), 2);
    EXPECT_EQ(d()->rects.size(), 3u);
}

TEST_F(ListViewTest, WrappingFlowsIntoSegments)
{
    view->setFlow(CkuvListView::TopToBottom);
    view->setWrapping(true);
    view->setGridSize(CkuvSize(80, 30));
    layout();
    const int perColumn = view->viewport()->height() / 30;
    EXPECT_EQ(view->rectForIndex(idx(perColumn)).topLeft(), CkuvPoint(80, 0));
    EXPECT_EQ(view->indexAt(CkuvPoint(85, 35)), idx(perColumn + 1));
    // Keys: down runs along a column, right jumps to the next one.
    view->setCurrentIndex(idx(0));
    key(view, KUV::KeyDown);
    EXPECT_EQ(view->currentIndex(), idx(1));
    key(view, KUV::KeyRight);
    EXPECT_EQ(view->currentIndex(), idx(perColumn + 1));
    key(view, KUV::KeyLeft);
    EXPECT_EQ(view->currentIndex(), idx(1));
}

TEST_F(ListViewTest, IconModeCentresItemsInTheirCellsAndFindsThemByTree)
{
    view->setViewMode(CkuvListView::IconMode);
    view->setGridSize(CkuvSize(64, 64));
    layout();
    // Items narrower than the cell are centred along the flow, wider ones cut.
    const CkuvRect r0 = view->rectForIndex(idx(0));
    EXPECT_LE(r0.width(), 64);
    EXPECT_EQ(r0.left(), (64 - r0.width()) / 2);
    const int perRow = view->viewport()->width() / 64;
    EXPECT_EQ(view->rectForIndex(idx(perRow)).top(), 64);
    EXPECT_EQ(view->indexAt(CkuvPoint(r0.center().x() + 64, r0.center().y() + 64)), idx(perRow + 1));
    EXPECT_FALSE(view->indexAt(CkuvPoint(1, 63)).isValid());
    // On a grid the spacing adds nothing: the cells set the pitch.
    view->setSpacing(10);
    layout();
    EXPECT_EQ(view->rectForIndex(idx(0)), r0);
    EXPECT_EQ(view->rectForIndex(idx(1)).left(), 64 + (64 - view->rectForIndex(idx(1)).width()) / 2);
    EXPECT_EQ(view->rectForIndex(idx(perRow)).top(), 64);
    // Many queries in a row keep finding every item once.
    for (int i = 0; i < 70000; ++i)
        d()->intersectingSet(CkuvRect(0, 0, 1, 1));
    EXPECT_EQ(d()->intersectingSet(CkuvRect(0, 0, 64 * perRow, 64)).size(), size_t(perRow));
    // Arrow keys move by geometry.
    view->setCurrentIndex(idx(0));
    key(view, KUV::KeyDown);
    EXPECT_EQ(view->currentIndex(), idx(perRow));
    key(view, KUV::KeyRight);
    EXPECT_EQ(view->currentIndex(), idx(perRow + 1));
    key(view, KUV::KeyUp);
    EXPECT_EQ(view->currentIndex(), idx(1));
    key(view, KUV::KeyLeft);
    EXPECT_EQ(view->currentIndex(), idx(0));
    // A moved item is found at its new place and keeps it over relayouts.
    view->setPositionForIndex(CkuvPoint(200, 150), idx(2));
    EXPECT_EQ(view->indexAt(CkuvPoint(205, 155)), idx(2));
    const CkuvRect moved = view->rectForIndex(idx(2));
    EXPECT_EQ(d()->itemsRect(CkuvModelIndexList() << idx(0) << idx(2)), r0.united(moved));
    d()->updateContentsSize();
    CkuvRect all;
    for (int row = 0; row < 30; ++row)
        all = row ? all.united(view->rectForIndex(idx(row))) : view->rectForIndex(idx(row));
    EXPECT_EQ(view->contentsSize(), CkuvSize(all.right() + 1, all.bottom() + 1));
    layout();
    EXPECT_EQ(view->rectForIndex(idx(2)).topLeft(), CkuvPoint(200, 150));
}

TEST_F(ListViewTest, EmptyModelsAndZeroSizesAreSafe)
{
    model->clear();
    view->setViewMode(CkuvListView::IconMode);
    layout();
    EXPECT_FALSE(view->indexAt(CkuvPoint(5, 5)).isValid());
    EXPECT_TRUE(d()->intersectingSet(CkuvRect(0, 0, 100, 100)).empty());
    key(view, KUV::KeyDown);
    EXPECT_FALSE(view->currentIndex().isValid());
}

TEST_F(ListViewTest, SelectionByClicksRubberBandAndKeys)
{
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    layout();
    const int h = view->rectForIndex(idx(0)).height();
    click(view, CkuvPoint(10, 2 * h + 2));
    click(view, CkuvPoint(10, 5 * h + 2), Shift);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 4);
    click(view, CkuvPoint(10, 3 * h + 2), Control);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 3);
    // Dragging from one item to another selects the run between.
    mouse(view->viewport(), 2, CkuvPoint(10, 1), 1);
    mouse(view->viewport(), 5, CkuvPoint(10, 3 * h + 1), 1);
    mouse(view->viewport(), 3, CkuvPoint(10, 3 * h + 1), 0);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 4);
    key(view, KUV::KeyEnd);
    EXPECT_EQ(view->currentIndex(), idx(29));
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 1);
}

TEST_F(ListViewTest, PaintsIconModeWithASelection)
{
    for (int r = 0; r < 30; ++r) {
        CkuvImage image(32, 32, KUV::FormatArgb32);
        image.fill(CkuvRgba(40 + r * 6, 120, 200 - r * 5));
        model->item(r)->setData(CkuvVariant(CkuvIcon(image)), KUV::DecorationRole);
        model->item(r)->setText("Item " + std::to_string(r));
    }
    view->setViewMode(CkuvListView::IconMode);
    view->setGridSize(CkuvSize(72, 64));
    view->setCurrentIndex(idx(5));
    deliverPosted();
    ws.savePng("listview-icons.png");
    const CkuvPoint vp = view->viewport()->mapTo(&host, CkuvPoint(0, 0));
    const CkuvRect r = view->visualRect(idx(0));
    // The icon sits above the text, centred.
    EXPECT_EQ(ws.logicalPixel(vp.x() + r.center().x(), vp.y() + r.top() + 12), rgb(0xff2878c8u));
    const kuint32 highlight =
        rgb(CkuvApplication::palette().brush(CkuvPalette::Active, CkuvPalette::Highlight).color().rgba());
    const CkuvRect s = view->visualRect(idx(5));
    bool found = false;
    for (int y = s.top(); y <= s.bottom() && !found; ++y)
        found = ws.logicalPixel(vp.x() + s.left() + 2, vp.y() + y) == highlight;
    EXPECT_TRUE(found);
}

// Batched layout: each batch-timer event places batchSize more rows, queries
// in between see the rows placed so far, and the finished layout equals one
// pass, in list mode, wrapped list mode and icon mode (with a moved icon).
TEST_F(ListViewTest, BatchedLayoutProgressesPerTimerEventAndMatchesOnePass)
{
    struct Case {
        CkuvListView::ViewMode mode;
        bool wrap;
        CkuvSize grid;
    };
    const Case cases[] = {{CkuvListView::ListMode, false, CkuvSize(-1, -1)},
                          {CkuvListView::ListMode, true, CkuvSize(-1, -1)},
                          {CkuvListView::IconMode, true, CkuvSize(64, 40)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode) * 10 + int(c.wrap));
        view->setLayoutMode(CkuvListView::SinglePass);
        view->setViewMode(c.mode);
        view->setWrapping(c.wrap);
        view->setGridSize(c.grid);
        view->setRowHidden(3, true);
        layout();
        if (c.mode == CkuvListView::IconMode)
            view->setPositionForIndex(CkuvPoint(150, 200), idx(24));
        layout();
        std::vector<CkuvRect> onePass;
        for (int r = 0; r < 30; ++r)
            onePass.push_back(view->rectForIndex(idx(r)));
        const CkuvSize contents = view->contentsSize();
        const int range = view->verticalScrollBar()->maximum();

        view->setLayoutMode(CkuvListView::Batched);
        view->setBatchSize(12);
        view->doItemsLayout();
        ASSERT_TRUE(d()->batchLayoutTimer.isActive());
        EXPECT_FALSE(view->rectForIndex(idx(0)).isValid());
        auto tick = [&] {
            CkuvTimerEvent e(d()->batchLayoutTimer.timerId());
            CkuvApplicationPlus::sendEvent(view, &e);
        };
        tick();
        EXPECT_EQ(view->rectForIndex(idx(11)), onePass[11]);
        EXPECT_FALSE(view->rectForIndex(idx(12)).isValid());
        EXPECT_EQ(view->indexAt(onePass[5].center()), idx(5));
        EXPECT_FALSE(view->indexAt(onePass[20].center()).isValid());
        tick();
        EXPECT_EQ(view->rectForIndex(idx(23)), onePass[23]);
        EXPECT_TRUE(d()->batchLayoutTimer.isActive());
        tick();
        EXPECT_FALSE(d()->batchLayoutTimer.isActive());
        for (int r = 0; r < 30; ++r)
            EXPECT_EQ(view->rectForIndex(idx(r)), onePass[r]) << r;
        EXPECT_EQ(view->contentsSize(), contents);
        EXPECT_EQ(view->verticalScrollBar()->maximum(), range);
        EXPECT_EQ(view->indexAt(onePass[20].center()), idx(20));
        view->setRowHidden(3, false);
    }
}

TEST_F(ListViewTest, BatchedLayoutRunsOnTheEventLoopAndRestartsOnModelChanges)
{
    view->setLayoutMode(CkuvListView::Batched);
    view->setBatchSize(7);
    layout();
    // The real zero-interval timer drives the batches.
    for (int i = 0; i < 200 && d()->batchLayoutTimer.isActive(); ++i)
        CkuvApplicationPlus::processEvents();
    ASSERT_FALSE(d()->batchLayoutTimer.isActive());
    EXPECT_EQ(d()->rects.size(), 30u);
    // Rows removed in the middle of a batched layout: it starts over on
    // the rows left, never past the model's end.
    view->doItemsLayout();
    CkuvTimerEvent e(d()->batchLayoutTimer.timerId());
    CkuvApplicationPlus::sendEvent(view, &e);
    model->removeRows(2, 20);
    for (int i = 0; i < 10 && d()->batchLayoutTimer.isActive(); ++i) {
        CkuvTimerEvent t(d()->batchLayoutTimer.timerId());
        CkuvApplicationPlus::sendEvent(view, &t);
    }
    EXPECT_FALSE(d()->batchLayoutTimer.isActive());
    EXPECT_EQ(d()->rects.size(), 10u);
    EXPECT_EQ(view->indexAt(CkuvPoint(5, view->rectForIndex(idx(9)).center().y())), idx(9));
}

TEST_F(ListViewTest, NonPositiveBatchSizesAreRefused)
{
    for (int bad : {0, -4}) {
        StdoutCapture out;
        view->setBatchSize(bad);
        EXPECT_EQ(out.text(), "Invalid batchSize (" + std::to_string(bad) + ")\n");
        EXPECT_EQ(view->batchSize(), 100);
    }
}

} // namespace

// Named properties of the views as a form loader reaches them: the declared
// type decides the conversion, writes go through the setters, and a raw write
// without a value is refused instead of read through a null pointer.

// Items of one size, so that positions are easy to tell.
struct FixedItems : CkuvItemDelegate {
    CkuvSize size;
    explicit FixedItems(CkuvSize s) : size(s) {}
    CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &) const override { return size; }
};

// A subclass brings its own private part; the view is set up as any other.
struct NotedListPrivate : CkuvListViewPrivate {
    int note = 7;
};
struct NotedList : CkuvListView {
    explicit NotedList(CkuvWidget *parent) : CkuvListView(new NotedListPrivate, parent) {}
    int note() { return static_cast<NotedListPrivate *>(d_func())->note; }
};

TEST_F(ListViewTest, ASubclassBringsItsOwnPrivatePart)
{
    NotedList *own = new NotedList(&host);
    EXPECT_EQ(own->note(), 7);
    EXPECT_TRUE(own->inherits("CkuvListView"));
    EXPECT_EQ(own->selectionMode(), CkuvAbstractItemView::SingleSelection);
    own->setGeometry(0, 0, 100, 100);
    own->setModel(model.get());
    EXPECT_EQ(own->rectForIndex(idx(1)).top(), own->rectForIndex(idx(0)).bottom() + 1);
}

// A new view, and the view modes keeping what the program set itself.
TEST_F(ListViewTest, DefaultsAndTheRecordOfSetProperties)
{
    CkuvListView fresh;
    EXPECT_EQ(fresh.selectionMode(), CkuvAbstractItemView::SingleSelection);
    EXPECT_EQ(fresh.viewMode(), CkuvListView::ListMode);
    EXPECT_EQ(fresh.flow(), CkuvListView::TopToBottom);
    EXPECT_FALSE(fresh.isWrapping());
    EXPECT_EQ(fresh.movement(), CkuvListView::Static);
    EXPECT_EQ(fresh.resizeMode(), CkuvListView::Fixed);
    EXPECT_FALSE(fresh.isSelectionRectVisible());

    view->setViewMode(CkuvListView::IconMode);
    EXPECT_TRUE(view->isWrapping());
    EXPECT_EQ(view->flow(), CkuvListView::LeftToRight);
    EXPECT_EQ(view->movement(), CkuvListView::Free);
    view->setFlow(CkuvListView::TopToBottom);
    view->setViewMode(CkuvListView::ListMode);
    view->setViewMode(CkuvListView::IconMode);
    EXPECT_EQ(view->flow(), CkuvListView::TopToBottom);
    view->clearPropertyFlags();
    view->setViewMode(CkuvListView::ListMode);
    view->setViewMode(CkuvListView::IconMode);
    EXPECT_EQ(view->flow(), CkuvListView::LeftToRight);
    // Setting the value it already has still counts as set.
    view->setViewMode(CkuvListView::ListMode);
    view->setWrapping(false);
    view->setMovement(CkuvListView::Static);
    view->setResizeMode(CkuvListView::Adjust);
    view->setSpacing(4);
    view->setViewMode(CkuvListView::IconMode);
    EXPECT_FALSE(view->isWrapping());
    EXPECT_EQ(view->movement(), CkuvListView::Static);
    EXPECT_EQ(view->resizeMode(), CkuvListView::Adjust);
    EXPECT_EQ(view->spacing(), 4);

    // The rubber band: by name, and list mode drops it unless it was set.
    ASSERT_TRUE(view->setProperty("selectionRectVisible", CkuvVariant(true)));
    EXPECT_TRUE(view->isSelectionRectVisible());
    view->setViewMode(CkuvListView::ListMode);
    EXPECT_TRUE(view->isSelectionRectVisible());
    view->clearPropertyFlags();
    view->setViewMode(CkuvListView::IconMode);
    view->setViewMode(CkuvListView::ListMode);
    EXPECT_FALSE(view->property("selectionRectVisible").toBool());

    // Asking for the mode in force applies its defaults again.
    view->setViewMode(CkuvListView::IconMode);
    view->setFlow(CkuvListView::TopToBottom);
    view->clearPropertyFlags();
    view->setViewMode(CkuvListView::IconMode);
    EXPECT_EQ(view->flow(), CkuvListView::LeftToRight);

    view->resizeContents(500, 700);
    EXPECT_EQ(view->contentsSize(), CkuvSize(500, 700));
}

// A band dragged from beside the items selects what it meets, follows
// the pointer, grows while the view scrolls, and goes on release.
TEST_F(ListViewTest, RubberBandSelectsWhatItMeets)
{
    for (int r = 0; r < 30; ++r)
        model->item(r)->setText("Item " + std::to_string(r));
    view->setViewMode(CkuvListView::IconMode);
    view->setGridSize(CkuvSize(72, 64));
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    view->setSelectionRectVisible(true);
    layout();
    const int perRow = view->viewport()->width() / 72;
    ASSERT_GE(perRow, 3);
    CkuvWidget *vp = view->viewport();
    // From the empty left edge of the first cell to the middle of the
    // second row's second item.
    const CkuvPoint start(1, 2);
    ASSERT_FALSE(view->indexAt(start).isValid());
    const CkuvPoint end = view->visualRect(idx(perRow + 1)).center();
    mouse(vp, 2, start, 1);
    EXPECT_EQ(view->state(), CkuvAbstractItemView::DragSelectingState);
    mouse(vp, 5, CkuvPoint(40, 30), 1);
    mouse(vp, 5, end, 1);
    EXPECT_EQ(d()->elasticBand, CkuvRect(start, end).normalized());
    const CkuvItemSelectionModel *sm = view->selectionModel();
    for (int r : {0, 1, perRow, perRow + 1})
        EXPECT_TRUE(sm->isSelected(idx(r))) << r;
    EXPECT_EQ(sm->selectedIndexes().size(), 4);
    deliverPosted();
    ws.savePng("listview-rubberband.png");
    const CkuvPoint at = vp->mapTo(&host, CkuvPoint(0, 0));
    const kuint32 highlight =
        rgb(CkuvApplication::palette().brush(CkuvPalette::Active, CkuvPalette::Highlight).color().rgba());
    auto lit = [&](int row) {
        const CkuvRect r = view->visualRect(idx(row));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); x += 2)
                if (ws.logicalPixel(at.x() + x, at.y() + y) == highlight)
                    return true;
        return false;
    };
    EXPECT_TRUE(lit(0) && lit(1) && lit(perRow) && lit(perRow + 1));
    EXPECT_FALSE(lit(2) || lit(perRow + 2) || lit(2 * perRow));

    // Scrolling while the button is held: the far corner stays under the
    // pointer, so the band reaches one row further down.
    view->verticalScrollBar()->setValue(64);
    EXPECT_EQ(d()->elasticBand.bottom(), end.y() + 64);
    EXPECT_TRUE(sm->isSelected(idx(2 * perRow + 1)));
    EXPECT_EQ(sm->selectedIndexes().size(), 6);
    mouse(vp, 3, end, 0);
    EXPECT_FALSE(d()->elasticBand.isValid());
    EXPECT_EQ(view->state(), CkuvAbstractItemView::NoState);
    EXPECT_EQ(sm->selectedIndexes().size(), 6);
}

// Arrow keys go to the nearest enabled item in their direction; without a
// current item the first shown, enabled one is taken.
TEST_F(ListViewTest, ArrowKeysSkipDisabledItems)
{
    model->item(0)->setEnabled(false);
    model->item(3)->setEnabled(false);
    view->setRowHidden(1, true);
    layout();
    view->setFocus();
    key(view, KUV::KeyDown);
    EXPECT_EQ(view->currentIndex(), idx(2));
    key(view, KUV::KeyDown);
    EXPECT_EQ(view->currentIndex(), idx(4));
    key(view, KUV::KeyUp);
    EXPECT_EQ(view->currentIndex(), idx(2));
    key(view, KUV::KeyUp); // nothing enabled above: stays
    EXPECT_EQ(view->currentIndex(), idx(2));
    EXPECT_EQ(view->visualIndex(idx(2)), 2);
    EXPECT_EQ(view->visualIndex(idx(1)), -1);

    // Wrapped columns: right goes to the item at the same height in the
    // next column, past a disabled one to the column after.
    view->setWrapping(true);
    view->setGridSize(CkuvSize(80, 30));
    layout();
    const int perColumn = view->viewport()->height() / 30;
    ASSERT_LT(3 * perColumn, 30);
    view->setCurrentIndex(idx(2));
    key(view, KUV::KeyRight);
    EXPECT_EQ(view->currentIndex(), idx(perColumn + 2));
    model->item(perColumn + 2)->setEnabled(false);
    view->setCurrentIndex(idx(2));
    key(view, KUV::KeyRight);
    EXPECT_EQ(view->currentIndex(), idx(2 * perColumn + 2));
    key(view, KUV::KeyLeft);
    EXPECT_EQ(view->currentIndex(), idx(2));
}

// Per-item scrolling counts rows along the flow and segments across it,
// in either flow.
TEST_F(ListViewTest, ItemUnitScrollingForEveryFlow)
{
    FixedItems items(CkuvSize(60, 20));
    view->setItemDelegate(&items);
    view->resize(300, 50);
    model->removeRows(10, 20);
    layout();
    // Top to bottom: ten rows of 20 in 50 pixels.
    CkuvScrollBar *v = view->verticalScrollBar(), *h = view->horizontalScrollBar();
    EXPECT_EQ(v->pageStep(), 2);
    EXPECT_EQ(v->maximum(), 8);
    v->setValue(4);
    EXPECT_EQ(view->indexAt(CkuvPoint(5, 1)), idx(4));
    view->scrollTo(idx(9), CkuvAbstractItemView::PositionAtBottom);
    EXPECT_EQ(v->value(), 8);

    // Left to right: the horizontal bar counts rows.
    view->resize(150, 50);
    view->setFlow(CkuvListView::LeftToRight);
    layout();
    EXPECT_EQ(h->maximum(), 10 - h->pageStep());
    EXPECT_EQ(h->pageStep(), 2);
    h->setValue(3);
    EXPECT_EQ(view->indexAt(CkuvPoint(1, 5)), idx(3));
    // An item right of the view comes in at the right edge, one left of it
    // at the left edge.
    h->setValue(0);
    view->scrollTo(idx(7));
    EXPECT_EQ(h->value(), 6);
    h->setValue(8);
    view->scrollTo(idx(2), CkuvAbstractItemView::PositionAtTop);
    EXPECT_EQ(h->value(), 2);

    // Wrapped, either flow: the bar across the flow counts segments (the
    // positions include the end of the last one).
    for (int flow : {int(CkuvListView::LeftToRight), int(CkuvListView::TopToBottom)}) {
        SCOPED_TRACE(flow);
        view->setFlow(CkuvListView::Flow(flow));
        view->setWrapping(true);
        layout();
        h->setValue(0);
        v->setValue(0);
        CkuvScrollBar *across = flow == CkuvListView::LeftToRight ? v : h;
        const int segments = int(d()->segmentStartRows.size());
        ASSERT_GE(segments, 3);
        const int per = d()->segmentStartRows[1];
        EXPECT_EQ(across->maximum(), segments + 1 - across->pageStep());
        across->setValue(2);
        EXPECT_EQ(view->indexAt(CkuvPoint(1, 1)), idx(2 * per));
        // Vertically the hint puts the segment at the top; horizontally an
        // item right of the view comes in at the right edge.
        across->setValue(0);
        view->scrollTo(idx(2 * per), CkuvAbstractItemView::PositionAtTop);
        EXPECT_EQ(across->value(), flow == CkuvListView::LeftToRight ? 2 : 1);
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(idx(2 * per))));
    }

    // In pixels a single step is an item's extent plus the spacing.
    view->setWrapping(false);
    view->setSpacing(3);
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    layout();
    EXPECT_EQ(v->singleStep(), 23);
    view->setItemDelegate(nullptr);
}

// Right to left: the items stand at the right and the horizontal offset
// counts from the bar's maximum.
TEST_F(ListViewTest, RightToLeftMirrorsItemsAndOffsets)
{
    FixedItems items(CkuvSize(60, 20));
    view->setItemDelegate(&items);
    view->setLayoutDirection(1);
    view->setViewMode(CkuvListView::IconMode);
    view->setWrapping(false);
    view->setHorizontalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    layout();
    const int w = view->contentsSize().width();
    ASSERT_GT(w, view->viewport()->width());
    CkuvScrollBar *h = view->horizontalScrollBar();
    h->setValue(0);
    EXPECT_EQ(view->visualRect(idx(0)).right(), view->viewport()->width() - 1);
    EXPECT_EQ(view->indexAt(CkuvPoint(view->viewport()->width() - 5, 5)), idx(0));
    h->setValue(120);
    EXPECT_EQ(view->indexAt(CkuvPoint(view->viewport()->width() - 5, 5)), idx(2));
    EXPECT_EQ(view->visualRect(idx(2)).right(), view->viewport()->width() - 1);
    view->setItemDelegate(nullptr);
}


// 60,000 items of 40,000 pixels: positions add up past the int range; the
// rows that an int still reaches are placed and found.
TEST_F(ListViewTest, HugeItemsSumInSixtyFourBits)
{
    struct Rows : CkuvAbstractTableModel {
        int rowCount(const CkuvModelIndex &p = CkuvModelIndex()) const override { return p.isValid() ? 0 : 60000; }
        int columnCount(const CkuvModelIndex &p = CkuvModelIndex()) const override { return p.isValid() ? 0 : 1; }
        CkuvVariant data(const CkuvModelIndex &, int role) const override
        {
            return role == KUV::DisplayRole ? CkuvVariant(std::string("x")) : CkuvVariant();
        }
    } rows;
    FixedItems tall(CkuvSize(60, 40000));
    view->setItemDelegate(&tall);
    view->setModel(&rows);
    layout();
    EXPECT_EQ(view->contentsSize().height(), INT_MAX);
    EXPECT_EQ(view->rectForIndex(rows.index(50000, 0)).top(), 2000000000);
    EXPECT_GE(view->rectForIndex(rows.index(59999, 0)).top(), 0);
    view->verticalScrollBar()->setValue(50000);
    EXPECT_EQ(view->indexAt(CkuvPoint(5, 5)), rows.index(50000, 0));
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    layout();
    EXPECT_EQ(view->verticalScrollBar()->maximum(), INT_MAX - view->viewport()->height());
    view->setModel(model.get());
    view->setItemDelegate(nullptr);
}

// List mode starts spacing in from the corner and steps the item's extent
// plus twice the spacing; a wrapped item opens its segment at the spacing.
// Without wrapping a row spans the view, less the spacing at both ends.
TEST_F(ListViewTest, ListModeSpacingInsetsTheFlow)
{
    model->removeRows(3, 27);
    FixedItems items(CkuvSize(30, 20));
    view->setItemDelegate(&items);
    view->resize(100, 100);
    view->setFlow(CkuvListView::LeftToRight);
    view->setWrapping(true);
    view->setSpacing(5);
    layout();
    ASSERT_EQ(view->viewport()->width(), 100);
    EXPECT_EQ(view->rectForIndex(idx(0)).topLeft(), CkuvPoint(5, 5));
    EXPECT_EQ(view->rectForIndex(idx(1)).topLeft(), CkuvPoint(45, 5));
    EXPECT_EQ(view->rectForIndex(idx(2)).topLeft(), CkuvPoint(5, 30));

    view->setWrapping(false);
    view->setFlow(CkuvListView::TopToBottom);
    view->resize(100, 50);
    layout();
    const int wide = std::max(view->contentsSize().width(), view->viewport()->width());
    const CkuvRect row = view->visualRect(idx(0));
    EXPECT_EQ(row.left(), 5);
    EXPECT_EQ(row.right(), wide - 5 - 1);
    EXPECT_EQ(view->rectForIndex(idx(1)).top(), 5 + 20 + 10);
    // The first row scrolled to the top keeps the spacing above it.
    view->verticalScrollBar()->setValue(1);
    EXPECT_EQ(view->visualRect(idx(1)).top(), 5);
    view->setItemDelegate(nullptr);
}

// A resize lays the items out again only for word wrap in list mode or the
// Adjust resize mode, along the flow, after a pause.
TEST_F(ListViewTest, ResizeRelaysOnlyWhenAskedAlongTheFlow)
{
    model->removeRows(12, 18);
    FixedItems items(CkuvSize(30, 20));
    view->setItemDelegate(&items);
    view->resize(100, 240);
    view->setFlow(CkuvListView::LeftToRight);
    view->setWrapping(true);
    layout();
    layout(); // once more in the width the scroll bar left
    const CkuvRect third = view->rectForIndex(idx(3));
    EXPECT_EQ(third.topLeft(), CkuvPoint(0, 20));
    // Fixed: the wrapped rows stay where they were.
    view->resize(200, 240);
    deliverPosted();
    EXPECT_FALSE(d()->resizeLayoutTimer.isActive());
    EXPECT_EQ(view->rectForIndex(idx(3)), third);
    // Adjust: a change across the flow starts nothing, one along it the timer.
    view->setResizeMode(CkuvListView::Adjust);
    view->resize(200, 200);
    EXPECT_FALSE(d()->resizeLayoutTimer.isActive());
    view->resize(160, 200);
    ASSERT_TRUE(d()->resizeLayoutTimer.isActive());
    EXPECT_FALSE(d()->delayedLayout);
    CkuvTimerEvent fired(d()->resizeLayoutTimer.timerId());
    CkuvApplicationPlus::sendEvent(view, &fired);
    EXPECT_FALSE(d()->resizeLayoutTimer.isActive());
    EXPECT_EQ(view->rectForIndex(idx(3)).topLeft(), CkuvPoint(90, 0));
    // Word wrap asks for it in list mode whatever the resize mode.
    view->setResizeMode(CkuvListView::Fixed);
    view->setWordWrap(true);
    layout();
    view->resize(100, 200);
    EXPECT_TRUE(d()->resizeLayoutTimer.isActive());
    view->setItemDelegate(nullptr);
}

// Icons wrap against the width left beside a vertical scroll bar (all of it
// when that bar is always off). They keep their places when a row is hidden
// in the Fixed resize mode; Adjust closes the gap.
TEST_F(ListViewTest, IconModeWrapWidthAndHiddenRows)
{
    model->removeRows(3, 27);
    FixedItems items(CkuvSize(45, 40));
    view->setItemDelegate(&items);
    view->setViewMode(CkuvListView::IconMode);
    view->resize(100, 240);
    layout();
    ASSERT_EQ(view->viewport()->width(), 100);
    EXPECT_EQ(view->rectForIndex(idx(1)).topLeft(), CkuvPoint(0, 40));
    view->setVerticalScrollBarPolicy(KUV::ScrollBarAlwaysOff);
    layout();
    EXPECT_EQ(view->rectForIndex(idx(1)).topLeft(), CkuvPoint(45, 0));
    EXPECT_EQ(view->rectForIndex(idx(2)).topLeft(), CkuvPoint(0, 40));

    view->resize(300, 240);
    layout();
    const CkuvRect last = view->rectForIndex(idx(2)), gap = view->rectForIndex(idx(1));
    EXPECT_EQ(last.topLeft(), CkuvPoint(90, 0));
    view->setRowHidden(1, true);
    deliverPosted();
    EXPECT_FALSE(view->rectForIndex(idx(1)).isValid());
    EXPECT_EQ(view->rectForIndex(idx(2)), last);
    EXPECT_FALSE(view->indexAt(gap.center()).isValid());
    view->setRowHidden(1, false);
    deliverPosted();
    EXPECT_EQ(view->indexAt(gap.center()), idx(1));
    view->setResizeMode(CkuvListView::Adjust);
    view->setRowHidden(1, true);
    deliverPosted();
    EXPECT_EQ(view->rectForIndex(idx(2)).topLeft(), gap.topLeft());
    // A row hidden while the icons were laid out has no place of its own:
    // showing it lays them out even in the Fixed mode.
    view->setResizeMode(CkuvListView::Fixed);
    view->setRowHidden(1, false);
    deliverPosted();
    EXPECT_EQ(view->rectForIndex(idx(1)), gap);
    view->setItemDelegate(nullptr);
}

// The row panels are the style's. A style that fills the alternate ones
// shows the colours running over the rows shown: with row 2 hidden rows 0,
// 1, 3 and 4 are plain, alternate, plain, alternate. The common style's
// panel is empty, and the view adds no colour of its own.
struct AlternatePanelStyle : CkuvCommonStyle {
    void drawPrimitive(PrimitiveElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                       const CkuvWidget *widget = nullptr) const override
    {
        auto item = kuvstyleoption_cast<const CkuvStyleOptionViewItemV2 *>(option);
        if (int(element) == 19 && item && (item->features & 2)) {
            painter->setPen(CkuvPen(KUV::NoLine));
            painter->setBrush(option->palette.brush(CkuvPalette::Current, CkuvPalette::AlternateBase));
            painter->drawRect(option->rect.x(), option->rect.y(), option->rect.width(), option->rect.height());
        }
        CkuvCommonStyle::drawPrimitive(element, option, painter, widget);
    }
};

TEST_F(ListViewTest, AlternationSkipsHiddenRows)
{
    view->setAlternatingRowColors(true);
    view->setRowHidden(2, true);
    const CkuvRgba alternateColour = view->palette().brush(CkuvPalette::Active, CkuvPalette::AlternateBase).color();
    const kuint32 alternate = rgb(alternateColour.rgba());
    const CkuvPoint at = view->viewport()->mapTo(&host, CkuvPoint(0, 0));
    const int x = view->viewport()->width() - 3;
    AlternatePanelStyle panels;
    CkuvCommonStyle common;
    for (CkuvCommonStyle *style : {static_cast<CkuvCommonStyle *>(&panels), &common}) {
        view->setStyle(style);
        layout();
        view->viewport()->update();
        deliverPosted();
        ws.savePng(style == &common ? "listview-alternate-common.png" : "listview-alternate.png");
        for (int row : {0, 1, 3, 4}) {
            const CkuvRect r = view->visualRect(idx(row));
            EXPECT_EQ(ws.logicalPixel(at.x() + x, at.y() + r.center().y()) == alternate,
                      style == &panels && (row == 1 || row == 4))
                << row;
        }
    }
    view->setStyle(nullptr);
}

// The item options follow the mode; a hidden row hides only its cell in the
// model column under the root.
TEST_F(ListViewTest, OptionsAndHiddenCellsFollowTheView)
{
    struct Open : CkuvListView {
        using CkuvListView::isIndexHidden;
        using CkuvListView::viewOptions;
        using CkuvListView::visualRegionForSelection;
    } open;
    std::unique_ptr<CkuvCommonItemModel> grid(gridModel(3, 2));
    open.setModel(grid.get());
    CkuvStyleOptionViewItemV4 o = open.viewOptions();
    EXPECT_EQ(o.decorationPosition, 0);
    EXPECT_EQ(o.decorationSize, CkuvSize(16, 16));
    open.setViewMode(CkuvListView::IconMode);
    o = open.viewOptions();
    EXPECT_EQ(o.decorationPosition, 2);
    EXPECT_EQ(o.displayAlignment, 0x84);
    EXPECT_FALSE(o.showDecorationSelected);
    EXPECT_EQ(o.decorationSize, CkuvSize(32, 32));
    EXPECT_FALSE(open.iconSize().isValid());
    open.setRowHidden(1, true);
    EXPECT_TRUE(open.isIndexHidden(grid->index(1, 0)));
    EXPECT_FALSE(open.isIndexHidden(grid->index(1, 1)));

    // Unwrapped list rows: one rectangle over a range, gaps included.
    open.setViewMode(CkuvListView::ListMode);
    open.setRowHidden(1, false);
    open.setSpacing(5);
    open.resize(200, 200);
    open.doItemsLayout();
    const CkuvRect r0 = open.visualRect(grid->index(0, 0)), r2 = open.visualRect(grid->index(2, 0));
    const CkuvRegion region = open.visualRegionForSelection(
        CkuvItemSelection(grid->index(0, 0), grid->index(2, 0)));
    EXPECT_TRUE(region.contains(CkuvPoint(r0.center().x(), r0.bottom() + 3)));
    EXPECT_EQ(region.boundingRect(), CkuvRect(r0.topLeft(), r2.bottomRight()));
}

// Uniform item sizes are the last row's size, asked once per layout.
TEST_F(ListViewTest, UniformSizesComeFromTheLastRow)
{
    struct ByRow : CkuvItemDelegate {
        mutable int asked = 0;
        CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &index) const override
        {
            ++asked;
            return CkuvSize(40, 10 + index.row());
        }
    } byRow;
    view->setItemDelegate(&byRow);
    view->setUniformItemSizes(true);
    layout();
    byRow.asked = 0;
    layout();
    EXPECT_EQ(byRow.asked, 1);
    EXPECT_EQ(view->rectForIndex(idx(0)).height(), 10 + 29);
    EXPECT_EQ(view->rectForIndex(idx(1)).top(), 10 + 29);
    view->setItemDelegate(nullptr);
}

// Wrapped top-to-bottom columns: every item is as wide as its column.
TEST_F(ListViewTest, WrappedColumnsGiveTheirItemsTheirWidth)
{
    struct Widths : CkuvItemDelegate {
        CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &index) const override
        {
            return CkuvSize(index.row() == 1 ? 60 : 40, 20);
        }
    } widths;
    model->removeRows(4, 26);
    view->setItemDelegate(&widths);
    view->resize(300, 50);
    view->setWrapping(true);
    layout();
    EXPECT_EQ(view->rectForIndex(idx(2)).topLeft(), CkuvPoint(60, 0));
    EXPECT_EQ(view->rectForIndex(idx(0)).width(), 60);
    EXPECT_EQ(view->indexAt(CkuvPoint(50, 5)), idx(0));
    EXPECT_EQ(view->rectForIndex(idx(3)).right(), view->contentsSize().width() - 1);
    view->setItemDelegate(nullptr);
}

// Items whose size the model gives in the user role (width x height).
struct DataSizedItems : CkuvItemDelegate {
    CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &index) const override
    {
        const int w = index.data(KUV::UserRole).toInt(), h = index.data(KUV::UserRole + 1).toInt();
        return CkuvSize(w > 0 ? w : 40, h > 0 ? h : 20);
    }
};

// Changed data gives changed icons their new sizes in place, the other
// items keeping their places until the next layout; a list keeps its flow
// as it was laid out.
TEST_F(ListViewTest, ChangedItemsTakeTheirNewSizesInPlace)
{
    DataSizedItems items;
    view->setItemDelegate(&items);
    model->removeRows(6, 24);
    layout();
    // List mode: row 0 would grow from 20 to 30 pixels high; it keeps its
    // place and size until the list is laid out again.
    model->item(0)->setData(CkuvVariant(30), KUV::UserRole + 1);
    EXPECT_EQ(view->rectForIndex(idx(0)), CkuvRect(0, 0, 40, 20));
    EXPECT_EQ(view->rectForIndex(idx(1)), CkuvRect(0, 20, 40, 20));
    deliverPosted();
    EXPECT_EQ(view->rectForIndex(idx(1)).top(), 20);
    layout();
    EXPECT_EQ(view->rectForIndex(idx(0)), CkuvRect(0, 0, 40, 30));
    EXPECT_EQ(view->rectForIndex(idx(1)).top(), 30);
    // A change in another column than the shown one changes nothing.
    model->setColumnCount(2);
    layout();
    const CkuvRect row2 = view->rectForIndex(idx(2));
    model->setData(model->index(2, 1), CkuvVariant(50), KUV::UserRole + 1);
    EXPECT_EQ(view->rectForIndex(idx(2)), row2);

    // Icon mode: row 1 grows to 90 pixels wide where it stands, row 2 stays
    // where it was, and the tree finds row 1 over its new extent.
    view->setViewMode(CkuvListView::IconMode);
    view->setSpacing(0);
    layout();
    const CkuvRect r1 = view->rectForIndex(idx(1)), r2 = view->rectForIndex(idx(2));
    ASSERT_EQ(r2.left(), r1.right() + 1);
    model->item(1)->setData(CkuvVariant(90), KUV::UserRole);
    EXPECT_EQ(view->rectForIndex(idx(1)), CkuvRect(r1.topLeft(), CkuvSize(90, r1.height())));
    EXPECT_EQ(view->rectForIndex(idx(2)), r2);
    const std::vector<int> under = d()->intersectingSet(CkuvRect(r1.left() + 85, r1.top(), 1, 1));
    EXPECT_NE(std::find(under.begin(), under.end(), 1), under.end());
    // A hidden icon stays without a place.
    view->setRowHidden(3, true);
    model->item(3)->setData(CkuvVariant(70), KUV::UserRole);
    EXPECT_FALSE(view->rectForIndex(idx(3)).isValid());
    view->setItemDelegate(nullptr);
}

// A data change paints the changed item again: its row in list mode, and
// nothing for a row below the viewport. An icon that shrinks in place also
// paints its former place, which the background takes back.
TEST_F(ListViewTest, DataChangesRepaintTheChangedItems)
{
    PaintSpy spy;
    view->viewport()->installEventFilter(&spy);
    layout();
    spy.settle();
    ASSERT_GT(view->visualRect(idx(29)).top(), view->viewport()->height());
    model->item(2)->setText("changed");
    deliverPosted();
    ASSERT_EQ(spy.regions.size(), 1u);
    EXPECT_EQ(spy.regions[0], CkuvRegion(view->visualRect(idx(2))));
    spy.regions.clear();
    model->item(29)->setText("far");
    deliverPosted();
    EXPECT_TRUE(spy.regions.empty());

    DataSizedItems items;
    view->setItemDelegate(&items);
    model->item(1)->setData(CkuvVariant(90), KUV::UserRole);
    model->item(1)->setData(CkuvVariant(CkuvRgba(255, 0, 0)), KUV::BackgroundRole);
    view->setViewMode(CkuvListView::IconMode);
    view->setSpacing(0);
    layout();
    spy.settle();
    const CkuvRect wide = view->visualRect(idx(1));
    ASSERT_EQ(wide.width(), 90);
    model->item(1)->setData(CkuvVariant(40), KUV::UserRole);
    deliverPosted();
    ws.savePng("listview-shrunk-icon.png");
    EXPECT_EQ(view->visualRect(idx(1)), CkuvRect(wide.topLeft(), CkuvSize(40, wide.height())));
    ASSERT_EQ(spy.regions.size(), 1u);
    EXPECT_EQ(spy.regions[0], CkuvRegion(wide));
    const CkuvPoint vp = view->viewport()->mapTo(&host, CkuvPoint(0, 0));
    const int y = vp.y() + wide.center().y();
    EXPECT_EQ(ws.logicalPixel(vp.x() + wide.left() + 20, y), 0xffff0000u);
    EXPECT_NE(ws.logicalPixel(vp.x() + wide.left() + 70, y), 0xffff0000u);
    view->setItemDelegate(nullptr);
}

// A bar move scrolls the viewport by the pixels it stands for: a row or a
// segment's extent in item units, the value's change in pixel units. What
// lies on the viewport (here a plain child) moves with the contents.
TEST_F(ListViewTest, ScrollingMovesTheViewportByThePixelsOfTheStep)
{
    FixedItems items(CkuvSize(60, 20));
    view->setItemDelegate(&items);
    view->resize(300, 50);
    model->removeRows(10, 20);
    layout();
    CkuvWidget marker(view->viewport());
    marker.setGeometry(100, 40, 5, 5);
    CkuvScrollBar *v = view->verticalScrollBar(), *h = view->horizontalScrollBar();
    struct Step {
        int value, y;
    };
    // Rows of 20 pixels: one row is 20 pixels, three rows back 60.
    for (const Step &s : {Step{1, 20}, Step{3, -20}, Step{0, 40}}) {
        v->setValue(s.value);
        EXPECT_EQ(marker.y(), s.y) << s.value;
    }
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    layout();
    v->setValue(7);
    EXPECT_EQ(marker.y(), 33);
    v->setValue(0);

    // Wrapped top-to-bottom flow: the horizontal bar counts columns of 60.
    view->resize(150, 50);
    view->setWrapping(true);
    layout();
    ASSERT_GE(h->maximum(), 2);
    h->setValue(2);
    EXPECT_EQ(marker.pos(), CkuvPoint(-20, 40));
    h->setValue(0);

    // Right to left in pixels: a larger value shows contents further left,
    // which move right on screen.
    view->setWrapping(false);
    view->setLayoutDirection(1);
    view->setHorizontalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    items.size = CkuvSize(600, 20);
    layout();
    ASSERT_GE(h->maximum(), 10);
    const int x = marker.x();
    h->setValue(10);
    EXPECT_EQ(marker.x(), x + 10);
    view->setItemDelegate(nullptr);
}

// While a band is dragged in icon mode the view scrolls under the pointer:
// the band keeps its place on screen, moving in the contents the way the
// bar went, down or up.
TEST_F(ListViewTest, ScrollingMovesTheRubberBandWithTheBar)
{
    view->setViewMode(CkuvListView::IconMode);
    view->setGridSize(CkuvSize(72, 64));
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    view->setSelectionRectVisible(true);
    layout();
    CkuvWidget *vp = view->viewport();
    CkuvScrollBar *v = view->verticalScrollBar();
    ASSERT_GE(v->maximum(), 100);
    v->setValue(40);
    mouse(vp, 2, CkuvPoint(1, 2), 1);
    ASSERT_EQ(view->state(), CkuvAbstractItemView::DragSelectingState);
    mouse(vp, 5, CkuvPoint(100, 90), 1);
    const CkuvRect band(CkuvPoint(1, 42), CkuvPoint(100, 130));
    ASSERT_EQ(d()->elasticBand, band);
    v->setValue(70);
    EXPECT_EQ(d()->elasticBand, band.translated(0, 30));
    v->setValue(20);
    EXPECT_EQ(d()->elasticBand, band.translated(0, -20));
    mouse(vp, 3, CkuvPoint(100, 90), 0);
    EXPECT_FALSE(d()->elasticBand.isValid());
}

// Hidden rows are kept in the order they were hidden and follow rows
// inserted and removed before them; each view mode has its own engine, and
// the last query's indexes stay in the intersection vector.
TEST_F(ListViewTest, HiddenRowsEnginesAndItems)
{
    EXPECT_NE(d()->staticListView, nullptr);
    EXPECT_EQ(d()->dynamicListView, nullptr);
    view->setRowHidden(5, true);
    view->setRowHidden(1, true);
    ASSERT_EQ(d()->hiddenRows.size(), 2);
    EXPECT_EQ(d()->hiddenRows[0], 5);
    EXPECT_EQ(d()->hiddenRows[1], 1);
    view->setRowHidden(1, false);
    model->insertRows(2, 2);
    EXPECT_TRUE(view->isRowHidden(7));
    EXPECT_FALSE(view->isRowHidden(5));
    struct Case {
        int start, count, hiddenAfter; // -1: forgotten
    };
    for (const Case &c : {Case{6, 3, -1}, Case{3, 2, 5}}) {
        view->setRowHidden(7, true);
        for (int r = 0; r < 30; ++r)
            if (r != 7)
                view->setRowHidden(r, false);
        model->removeRows(c.start, c.count);
        ASSERT_EQ(d()->hiddenRows.size(), c.hiddenAfter < 0 ? 0 : 1) << c.start;
        if (c.hiddenAfter >= 0) {
            EXPECT_EQ(d()->hiddenRows[0], c.hiddenAfter);
        }
        model->insertRows(c.start, c.count);
    }
    layout();
    // A hidden row has no item; a shown one answers its rectangle and row.
    EXPECT_EQ(d()->indexToListViewItem(idx(7)).indexHint, -1);
    const CkuvListViewItem item = d()->indexToListViewItem(idx(2));
    EXPECT_EQ(item.rect(), view->rectForIndex(idx(2)));
    EXPECT_EQ(d()->itemIndex(item), 2);
    const std::vector<int> rows = d()->intersectingSet(CkuvRect(0, 0, 10, 3 * item.h));
    ASSERT_EQ(d()->intersectVector.size(), int(rows.size()));
    EXPECT_EQ(d()->intersectVector[0], idx(rows[0]));

    view->setViewMode(CkuvListView::IconMode);
    EXPECT_EQ(d()->staticListView, nullptr);
    ASSERT_NE(d()->dynamicListView, nullptr);
    layout();
    // An icon known under an older row is found again by its place.
    CkuvListViewItem icon = d()->indexToListViewItem(idx(4));
    EXPECT_EQ(d()->itemIndex(icon), 4);
    icon.indexHint = 6;
    EXPECT_EQ(d()->itemIndex(icon), 4);
}

// The selection and region operations as the base reaches them.
struct OpenList : CkuvListView {
    using CkuvListView::CkuvListView;
    using CkuvListView::setSelection;
    using CkuvListView::visualRegionForSelection;
};

// Items 50 x 20, or as wide and high as their first two user roles say.
struct RoleSizedItems : CkuvItemDelegate {
    CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &index) const override
    {
        const int w = index.data(KUV::UserRole).toInt(), h = index.data(KUV::UserRole + 1).toInt();
        return CkuvSize(w > 0 ? w : 50, h > 0 ? h : 20);
    }
};

struct ListGeometryTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    std::unique_ptr<CkuvCommonItemModel> model{gridModel(12, 1)};
    OpenList *view = nullptr;
    std::unique_ptr<FixedItems> items{new FixedItems(CkuvSize(30, 20))};

    void SetUp() override
    {
        host.resize(320, 260);
        view = new OpenList(&host);
        view->setFrameStyle(0);
        view->setItemDelegate(items.get());
        view->setModel(model.get());
        host.show();
        deliverPosted();
    }
    CkuvModelIndex idx(int r) { return model->index(r, 0); }
    std::vector<int> selectedRows()
    {
        std::vector<int> out;
        for (const CkuvModelIndex &i : view->selectionModel()->selectedIndexes())
            out.push_back(i.row());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// List rows on a grid keep their own size at their place in the flow.
TEST_F(ListGeometryTest, GridRowsKeepTheirOwnSize)
{
    view->setGeometry(0, 0, 200, 200);
    view->setGridSize(CkuvSize(64, 64));
    EXPECT_EQ(view->rectForIndex(idx(1)), CkuvRect(0, 64, 30, 20));
    EXPECT_EQ(view->visualRect(idx(1)).height(), 20);
}

// Properties and hidden rows are kept as given.
TEST_F(ListGeometryTest, SpacingAndHiddenRowsAsGiven)
{
    view->setSpacing(-5);
    EXPECT_EQ(view->spacing(), -5);
    std::unique_ptr<CkuvCommonItemModel> five(gridModel(5, 1));
    view->setModel(five.get());
    view->setRowHidden(10, true);
    EXPECT_TRUE(view->isRowHidden(10));
    view->setModel(model.get());
}

// The hit test answers the first item found, and only under the point; a
// click selects the item found last (the one on top); a 1 x 1 selection in
// the spacing after a row takes that row.
TEST_F(ListGeometryTest, HitsPressesAndPointSelections)
{
    view->setGeometry(0, 0, 200, 200);
    view->setSpacing(5);
    deliverPosted();
    EXPECT_FALSE(view->indexAt(CkuvPoint(2, 10)).isValid());
    EXPECT_EQ(view->indexAt(CkuvPoint(10, 10)), idx(0));
    view->setSelection(CkuvRect(10, 27, 1, 1), CkuvItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(selectedRows(), (std::vector<int>{0}));

    view->setSpacing(0);
    view->setViewMode(CkuvListView::IconMode);
    view->setMovement(CkuvListView::Free);
    deliverPosted();
    view->setPositionForIndex(CkuvPoint(0, 0), idx(1));
    EXPECT_EQ(view->indexAt(CkuvPoint(5, 5)), idx(0));
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    view->clearSelection();
    click(view, CkuvPoint(5, 5));
    EXPECT_EQ(selectedRows(), (std::vector<int>{1}));
}

// Extending a selection across wrapped columns takes every row between the
// two ends along the flow.
TEST_F(ListGeometryTest, ExtendingAcrossWrappedColumnsFollowsTheFlow)
{
    view->setGeometry(0, 0, 300, 90);
    view->setWrapping(true);
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    deliverPosted();
    ASSERT_EQ(view->rectForIndex(idx(4)), CkuvRect(30, 0, 30, 20));
    view->setSelection(CkuvRect(CkuvPoint(5, 25), CkuvPoint(35, 45)), CkuvItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// The region of a selection reaches past the viewport.
TEST_F(ListGeometryTest, SelectionRegionIsNotClippedToTheViewport)
{
    view->setGeometry(0, 0, 100, 50);
    deliverPosted();
    CkuvItemSelection sel;
    sel.append(CkuvItemSelectionRange(idx(0), idx(9)));
    EXPECT_EQ(view->visualRegionForSelection(sel).boundingRect().height(), 200);
}

// Wrapped rows: the region is each row's own rectangle in the shown
// column, however many rows the range holds and whichever columns it spans.
TEST_F(ListGeometryTest, WrappedSelectionRegionIsTheRowsRectangles)
{
    model->setRowCount(300);
    model->setColumnCount(2);
    view->setGeometry(0, 0, 100, 50);
    view->setWrapping(true);
    deliverPosted();
    CkuvItemSelection many;
    many.append(CkuvItemSelectionRange(idx(0), idx(299)));
    CkuvRegion expected;
    for (int row = 0; row < 300; ++row)
        expected += view->visualRect(idx(row));
    EXPECT_EQ(view->visualRegionForSelection(many).boundingRect(), expected.boundingRect());
    EXPECT_GT(expected.boundingRect().width(), 100);

    CkuvItemSelection otherColumn;
    otherColumn.append(CkuvItemSelectionRange(model->index(3, 1), model->index(3, 1)));
    EXPECT_EQ(view->visualRegionForSelection(otherColumn).boundingRect(), view->visualRect(idx(3)));
}

// Rows inserted or removed start the layout over: icons placed by hand
// go back into the flow.
TEST_F(ListGeometryTest, RowChangesStartTheLayoutOver)
{
    RoleSizedItems sized;
    std::unique_ptr<CkuvCommonItemModel> six(gridModel(6, 1));
    six->setData(six->index(4, 0), CkuvVariant(80), KUV::UserRole);
    six->setData(six->index(4, 0), CkuvVariant(40), KUV::UserRole + 1);
    view->setGeometry(0, 0, 300, 200);
    view->setItemDelegate(&sized);
    view->setModel(six.get());
    view->setViewMode(CkuvListView::IconMode);
    deliverPosted();
    view->setPositionForIndex(CkuvPoint(200, 150), six->index(3, 0));
    ASSERT_EQ(view->rectForIndex(six->index(3, 0)), CkuvRect(200, 150, 50, 20));
    six->insertRows(0, 1);
    EXPECT_EQ(view->rectForIndex(six->index(4, 0)), CkuvRect(200, 0, 50, 20));
    view->setItemDelegate(items.get());
    view->setModel(model.get());
}

// A change of movement lays the items out again: free items are not held
// to the viewport's width.
TEST_F(ListGeometryTest, MovementLaysOutAgain)
{
    FixedItems wide(CkuvSize(150, 20));
    view->setItemDelegate(&wide);
    view->setGeometry(0, 0, 100, 100);
    view->setHorizontalScrollBarPolicy(KUV::ScrollBarAlwaysOff);
    deliverPosted();
    view->setMovement(CkuvListView::Free);
    deliverPosted();
    EXPECT_EQ(view->visualRect(idx(0)).width(), 150);
    view->setItemDelegate(items.get());

    // The layout setters lay out again also with the value in force.
    for (int k = 0; k < 3; ++k) {
        view->resizeContents(999, 999);
        if (k == 0)
            view->setFlow(view->flow());
        else if (k == 1)
            view->setWrapping(view->isWrapping());
        else
            view->setMovement(view->movement());
        view->rectForIndex(idx(0));
        EXPECT_NE(view->contentsSize(), CkuvSize(999, 999)) << k;
    }
}

// Rows inserted empty the layout until it runs again: the hit test and every
// query of a selection run it first, before the event loop does.
TEST_F(ListGeometryTest, QueriesRunThePostedLayoutFirst)
{
    view->setGeometry(0, 0, 200, 300);
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    deliverPosted();
    model->insertRows(0, 1);
    EXPECT_EQ(view->indexAt(CkuvPoint(5, 5)), idx(0));
    model->insertRows(0, 1);
    view->setSelection(CkuvRect(5, 5, 1, 1), CkuvItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(selectedRows(), (std::vector<int>{0}));
    // Extending from corner to corner, and dragging a band.
    for (const bool drag : {false, true}) {
        model->insertRows(0, 1);
        view->d_func()->state = drag ? CkuvAbstractItemView::DragSelectingState : CkuvAbstractItemView::NoState;
        view->setSelection(CkuvRect(CkuvPoint(5, 5), CkuvPoint(5, 45)), CkuvItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(selectedRows(), (std::vector<int>{0, 1, 2})) << drag;
    }
    view->d_func()->state = CkuvAbstractItemView::NoState;
}

// Asking for the hidden state a row already has lays the items out again,
// as the other setters do with the value in force.
TEST_F(ListGeometryTest, RowHiddenAsItIsStillLaysOutAgain)
{
    view->setGeometry(0, 0, 200, 300);
    for (const bool icon : {false, true}) {
        if (icon) {
            view->setViewMode(CkuvListView::IconMode);
            view->setResizeMode(CkuvListView::Adjust);
        }
        view->setRowHidden(5, true);
        view->rectForIndex(idx(0));
        const CkuvSize laidOut = view->contentsSize();
        for (const bool hide : {false, true}) {
            view->resizeContents(999, 999);
            view->setRowHidden(hide ? 5 : 3, hide);
            view->rectForIndex(idx(0));
            EXPECT_EQ(view->contentsSize(), laidOut) << icon << hide;
        }
    }
}

// Any movement but Static is kept as given and puts an item where asked,
// also on a grid.
TEST_F(ListGeometryTest, AnyMovementButStaticPlacesItemsWhereAsked)
{
    view->setGeometry(0, 0, 300, 200);
    view->setViewMode(CkuvListView::IconMode);
    view->setGridSize(CkuvSize(64, 64));
    for (const int movement : {2, 1}) {
        view->setMovement(CkuvListView::Movement(movement));
        EXPECT_EQ(int(view->movement()), movement);
        deliverPosted();
        const CkuvModelIndex i = idx(movement);
        view->setPositionForIndex(CkuvPoint(70, 10), i);
        EXPECT_EQ(view->rectForIndex(i).topLeft(), CkuvPoint(70, 10)) << movement;
    }
}

TEST(ViewProperties, ReadWriteAndTypeByName)
{
    WindowSystem ws;
    CkuvWidget host;
    CkuvListView *list = new CkuvListView(&host);
    CkuvTableView *table = new CkuvTableView(&host);
    CkuvTreeView *tree = new CkuvTreeView(&host);
    CkuvHeaderView *header = table->horizontalHeader();

    ASSERT_TRUE(list->setProperty("spacing", CkuvVariant(7)));
    EXPECT_EQ(list->spacing(), 7);
    EXPECT_EQ(list->property("spacing").toInt(), 7);
    ASSERT_TRUE(list->setProperty("flow", CkuvVariant(int(CkuvListView::TopToBottom))));
    EXPECT_EQ(list->flow(), CkuvListView::TopToBottom);
    ASSERT_TRUE(list->setProperty("isWrapping", CkuvVariant(true)));
    EXPECT_TRUE(list->isWrapping());
    ASSERT_TRUE(list->setProperty("gridSize", CkuvVariant(CkuvSize(40, 20))));
    EXPECT_EQ(list->gridSize(), CkuvSize(40, 20));
    EXPECT_EQ(list->property("gridSize").toSize(), CkuvSize(40, 20));

    ASSERT_TRUE(table->setProperty("showGrid", CkuvVariant(false)));
    EXPECT_FALSE(table->showGrid());
    EXPECT_EQ(table->property("showGrid").toInt(), 0);
    ASSERT_TRUE(table->setProperty("gridStyle", CkuvVariant(3)));
    EXPECT_EQ(table->gridStyle(), 3);

    ASSERT_TRUE(tree->setProperty("indentation", CkuvVariant(11)));
    EXPECT_EQ(tree->indentation(), 11);
    EXPECT_EQ(tree->property("indentation").toInt(), 11);
    ASSERT_TRUE(tree->setProperty("rootIsDecorated", CkuvVariant(false)));
    EXPECT_FALSE(tree->rootIsDecorated());

    ASSERT_TRUE(header->setProperty("stretchLastSection", CkuvVariant(true)));
    EXPECT_TRUE(header->stretchLastSection());
    ASSERT_TRUE(header->setProperty("defaultAlignment", CkuvVariant(0x81)));
    EXPECT_EQ(header->defaultAlignment(), 0x81);

    const std::pair<CkuvObject *, const char *> known[] = {
        {list, "spacing"}, {table, "showGrid"}, {tree, "indentation"}, {header, "stretchLastSection"}};
    for (const auto &k : known) {
        EXPECT_FALSE(k.first->property("noSuchProperty").isValid()) << k.second;
        void *none[] = {nullptr};
        EXPECT_FALSE(k.first->property(k.second, none)) << k.second;
    }
    list->setProperty("gridSize", static_cast<void *>(nullptr));
    table->setProperty("gridStyle", static_cast<void *>(nullptr));
    tree->setProperty("indentation", static_cast<void *>(nullptr));
    header->setProperty("defaultAlignment", static_cast<void *>(nullptr));
    EXPECT_EQ(list->gridSize(), CkuvSize(40, 20));
    EXPECT_EQ(table->gridStyle(), 3);
    EXPECT_EQ(tree->indentation(), 11);
    EXPECT_EQ(header->defaultAlignment(), 0x81);
}

// Without a column there is no item to measure: both modes lay out nothing
// (the delegate is never asked about an invalid index) and find nothing.
TEST_F(ListViewTest, AModelWithoutColumnsLaysOutNothing)
{
    for (const CkuvListView::ViewMode mode : {CkuvListView::ListMode, CkuvListView::IconMode}) {
        std::unique_ptr<CkuvCommonItemModel> m{gridModel(10, 2)};
        view->setModel(m.get());
        view->setViewMode(mode);
        layout();
        EXPECT_TRUE(view->indexAt(CkuvPoint(5, 5)).isValid()) << mode;
        m->removeColumns(0, 2);
        layout();
        view->viewport()->repaint();
        deliverPosted();
        EXPECT_FALSE(view->indexAt(CkuvPoint(5, 5)).isValid()) << mode;
        view->setModel(model.get());
    }
}
