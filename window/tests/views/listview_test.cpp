// List view: list-mode flow and wrapping, icon mode with the grid and the
// BSP engine, hidden rows, model changes, hit tests, keys, selection by
// mouse and rubber band, and painting (pixels and a PNG of icon mode).

#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/views/kuvviewtest.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvitemdelegate.h"
#include "window/views/kuvlistview.h"
#include "window/views/kuvlistview_p.h"
#include "window/views/kuvtableview.h"
#include "window/views/kuvtreeview.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <gtest/gtest.h>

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
        EXPECT_NE(out.text().find("Invalid batchSize (" + std::to_string(bad) + ")\n"), std::string::npos);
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
