// Tree view: the flat list and expansion, hidden and spanned rows, model
// changes spliced into the list, hit tests and geometry, keys, mouse
// selection and the branch indicator, and painting (pixels and a PNG).

#include "kernel/kuvelapsedtimer.h"
#include "kernel/tests/kuvlooptest.h"
#include "window/tests/views/kuvviewtest.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvitemdelegate.h"
#include "window/views/kuvtableview.h"
#include "window/views/kuvtreeview.h"
#include "window/views/kuvtreeview_p.h"
#include "window/kuvscreen.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {

// A (A0, A1 (A1a, A1b), A2), B, C, D, E; two columns.
CkuvCommonItemModel *treeModel()
{
    CkuvCommonItemModel *m = new CkuvCommonItemModel(0, 2);
    for (const char *name : {"A", "B", "C", "D", "E"}) {
        CkuvCommonItem *item = new CkuvCommonItem(name);
        m->appendRow(CkuvList<CkuvCommonItem *>{item, new CkuvCommonItem(std::string(name) + "!")});
    }
    CkuvCommonItem *a = m->item(0);
    for (const char *name : {"A0", "A1", "A2"})
        a->appendRow(CkuvList<CkuvCommonItem *>{new CkuvCommonItem(name), new CkuvCommonItem("x")});
    CkuvCommonItem *a1 = a->child(1);
    for (const char *name : {"A1a", "A1b"})
        a1->appendRow(CkuvList<CkuvCommonItem *>{new CkuvCommonItem(name), new CkuvCommonItem("y")});
    m->setHorizontalHeaderLabels(CkuvStringList() << "Name" << "Value");
    return m;
}

struct TreeViewTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    std::unique_ptr<CkuvCommonItemModel> model{treeModel()};
    CkuvTreeView *view = nullptr;

    void SetUp() override
    {
        host.resize(320, 240);
        view = new CkuvTreeView(&host);
        view->setGeometry(0, 0, 300, 220);
        view->setModel(model.get());
        host.show();
        deliverPosted();
    }
    CkuvTreeViewPrivate *d() { return view->d_func(); }
    std::vector<std::string> rows()
    {
        view->doItemsLayout();
        std::vector<std::string> out;
        for (const CkuvTreeViewItem &e : d()->viewItems)
            out.push_back(e.index.data().toStdString());
        return out;
    }
    std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        for (const CkuvTreeViewItem &e : d()->viewItems)
            out.push_back(e.index.data().toStdString());
        return out;
    }
    CkuvModelIndex idx(int r, const CkuvModelIndex &p = CkuvModelIndex()) { return model->index(r, 0, p); }
};

// A colour of the application's active palette as the screen shows it.
static kuint32 activeRgb(CkuvPalette::ColorRole role)
{
    return rgb(CkuvApplication::palette().brush(CkuvPalette::Active, role).color().rgba());
}

TEST_F(TreeViewTest, ExpansionSplicesSubtreesAndKeepsTotals)
{
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    std::vector<std::string> expanded, collapsed;
    CkuvConnection::connection(view, "expanded(const CkuvModelIndex&)", &host,
                               [&](const CkuvModelIndex &i) { expanded.push_back(i.data().toStdString()); });
    CkuvConnection::connection(view, "collapsed(const CkuvModelIndex&)", &host,
                               [&](const CkuvModelIndex &i) { collapsed.push_back(i.data().toStdString()); });
    // A row under a collapsed parent is remembered, once.
    view->expand(idx(1, idx(0)));
    view->expand(idx(1, idx(0)));
    EXPECT_EQ(expanded, (std::vector<std::string>{"A1"}));
    view->expand(idx(0));
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "A0", "A1", "A1a", "A1b", "A2", "B", "C", "D", "E"}));
    EXPECT_EQ(d()->viewItems[0].total, 5);
    EXPECT_EQ(d()->viewItems[2].total, 2);
    EXPECT_EQ(d()->viewItems[3].level, 2);
    // Collapsing the parent removes the block; the child stays expanded in memory.
    view->collapse(idx(0));
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(collapsed, (std::vector<std::string>{"A"}));
    EXPECT_TRUE(view->isExpanded(idx(1, idx(0))));
    view->expand(idx(0));
    EXPECT_EQ(listed().size(), 10u);

    view->expandToDepth(0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "A0", "A1", "A2", "B", "C", "D", "E"}));
    view->collapseAll();
    EXPECT_EQ(listed().size(), 5u);
    expanded.clear();
    view->expandAll();
    EXPECT_TRUE(expanded.empty());
    EXPECT_EQ(listed().size(), 10u);
    // Every row, leaves included, is marked and remembered by its first column.
    for (const CkuvTreeViewItem &e : d()->viewItems)
        EXPECT_TRUE(e.expanded);
    EXPECT_TRUE(view->isExpanded(model->index(0, 1, idx(1, idx(0)))));
    // A rebuild brings the expanded state back, leaves included.
    EXPECT_EQ(rows().size(), 10u);
    for (const CkuvTreeViewItem &e : d()->viewItems)
        EXPECT_TRUE(e.expanded) << e.index.data().toStdString();
}

// A leaf in the expanded set is marked expanded again by a rebuild: a
// second expand is no change, a collapse is one.
TEST_F(TreeViewTest, ExpandedLeavesStayExpandedAcrossRebuilds)
{
    int expanded = 0, collapsed = 0;
    CkuvConnection::connection(view, "expanded(const CkuvModelIndex&)", &host, [&](const CkuvModelIndex &) { ++expanded; });
    CkuvConnection::connection(view, "collapsed(const CkuvModelIndex&)", &host,
                               [&](const CkuvModelIndex &) { ++collapsed; });
    const CkuvModelIndex leaf = idx(0, idx(0));
    view->expand(idx(0));
    view->expand(leaf);
    EXPECT_EQ(expanded, 2);
    view->doItemsLayout();
    const int item = d()->viewIndex(leaf);
    ASSERT_GE(item, 0);
    EXPECT_TRUE(d()->viewItems[item].expanded);
    EXPECT_EQ(d()->viewItems[item].total, 0);
    view->expand(leaf);
    EXPECT_EQ(expanded, 2);
    view->doItemsLayout();
    view->collapse(leaf);
    EXPECT_EQ(collapsed, 1);
    EXPECT_FALSE(view->isExpanded(leaf));
    EXPECT_TRUE(view->isExpanded(idx(0)));
}

TEST_F(TreeViewTest, HiddenAndSpannedRows)
{
    view->setRowHidden(1, CkuvModelIndex(), true);
    view->setRowHidden(3, CkuvModelIndex(), true);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", "C", "E"}));
    view->setRowHidden(1, idx(0), true);
    view->expand(idx(0));
    // Two visible children: the total counts only those.
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "A0", "A2", "C", "E"}));
    EXPECT_EQ(d()->viewItems[0].total, 2);
    EXPECT_TRUE(view->isRowHidden(1, idx(0)));
    view->setRowHidden(3, CkuvModelIndex(), false);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", "A0", "A2", "C", "D", "E"}));

    view->setFirstColumnSpanned(3, CkuvModelIndex(), true);
    deliverPosted();
    const CkuvRect r = view->visualRect(idx(3));
    EXPECT_EQ(r.width(), view->header()->length());
    // Any point of a spanned row gives its first column.
    EXPECT_EQ(view->indexAt(CkuvPoint(250, r.center().y())), idx(3));
}

TEST_F(TreeViewTest, ModelChangesAreSplicedIntoTheList)
{
    view->expandAll();
    CkuvCommonItem *a = model->item(0);
    a->insertRow(1, CkuvList<CkuvCommonItem *>{new CkuvCommonItem("new"), new CkuvCommonItem("n")});
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "A0", "new", "A1", "A1a", "A1b", "A2", "B", "C", "D", "E"}));
    EXPECT_EQ(d()->viewItems[0].total, 6);
    // The shifted siblings carry their new rows.
    EXPECT_EQ(d()->viewItems[3].index.row(), 2);
    EXPECT_EQ(d()->viewIndex(idx(2, idx(0))), 3);
    // Removing a block with a subtree cuts it out in one piece.
    a->removeRows(1, 2);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "A0", "A2", "B", "C", "D", "E"}));
    EXPECT_EQ(d()->viewItems[0].total, 2);
    EXPECT_EQ(d()->viewItems[2].index, idx(1, idx(0)));
    model->removeRows(1, 3);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "A0", "A2", "E"}));
    EXPECT_EQ(d()->viewItems[3].index, idx(1));
    // The list matches a rebuild from scratch.
    const std::vector<std::string> incremental = listed();
    EXPECT_EQ(rows(), incremental);
    model->clear();
    EXPECT_TRUE(d()->viewItems.empty());
}

TEST_F(TreeViewTest, SortingFollowsTheHeader)
{
    view->expand(idx(0));
    view->setSortingEnabled(true);
    view->sortByColumn(0, KUV::DescendingOrder);
    EXPECT_EQ(rows(), (std::vector<std::string>{"E", "D", "C", "B", "A", "A2", "A1", "A0"}));
    EXPECT_EQ(view->header()->sortIndicatorOrder(), KUV::DescendingOrder);
    // Only the indicator sorts the tree: a click on a section leaves the
    // indicator and the order as they are.
    CkuvHeaderView *h = view->header();
    for (int x : {20, h->sectionViewportPosition(1) + 20}) {
        mouse(h->viewport(), 2, CkuvPoint(x, 5), 1);
        mouse(h->viewport(), 3, CkuvPoint(x, 5), 0);
    }
    EXPECT_EQ(h->sortIndicatorSection(), 0);
    EXPECT_EQ(h->sortIndicatorOrder(), KUV::DescendingOrder);
    EXPECT_EQ(rows(), (std::vector<std::string>{"E", "D", "C", "B", "A", "A2", "A1", "A0"}));
    // The indicator still does: the expanded row stays open.
    h->setSortIndicator(0, KUV::AscendingOrder);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", "A0", "A1", "A2", "B", "C", "D", "E"}));
}

TEST_F(TreeViewTest, CoordinatesAndHitTests)
{
    view->setUniformRowHeights(true);
    view->expandAll();
    deliverPosted();
    const int h = d()->defaultItemHeight;
    ASSERT_GT(h, 0);
    EXPECT_EQ(view->visualRect(idx(0, idx(1, idx(0)))).top(), 3 * h);
    EXPECT_EQ(view->visualRect(idx(0, idx(1, idx(0)))).left(), 3 * view->indentation());
    EXPECT_EQ(view->indexAt(CkuvPoint(60, 3 * h + 1)), idx(0, idx(1, idx(0))));
    EXPECT_EQ(view->indexAt(CkuvPoint(150, 3 * h + 1)), model->index(0, 1, idx(1, idx(0))));
    EXPECT_FALSE(view->indexAt(CkuvPoint(60, 20 * h)).isValid());
    // Per-item scrolling at value 3: the row above the top is item 2.
    view->viewport()->resize(view->viewport()->width(), 4 * h);
    view->updateGeometries();
    view->verticalScrollBar()->setValue(3);
    EXPECT_EQ(d()->itemAtCoordinate(-1), 2);
    EXPECT_EQ(d()->itemAtCoordinate(-100 * h), -1);
    EXPECT_EQ(d()->pageUp(1), 0);
    EXPECT_EQ(d()->coordinateForItem(5), 2 * h);
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    d()->verticalBar->setValue(h + 3);
    int off = 0;
    EXPECT_EQ(d()->firstVisibleItem(&off), 1);
    EXPECT_EQ(off, -3);
}

TEST_F(TreeViewTest, RectsAndNeighboursOfRows)
{
    view->setFirstColumnSpanned(3, CkuvModelIndex(), true);
    const CkuvRect d3 = view->visualRect(idx(3));
    // A spanning row answers with its first column anywhere across it,
    // past the last section as well.
    EXPECT_EQ(view->indexAt(CkuvPoint(view->header()->length() + 5, d3.center().y())), idx(3));
    // ... and its rectangle is the header's whole length, indentation and all.
    EXPECT_EQ(d3.left(), 0);
    EXPECT_EQ(d3.width(), view->header()->length());
    // The indentation narrows the first column only while it stands first.
    const CkuvRect b = view->visualRect(idx(1));
    EXPECT_EQ(b.left(), view->indentation());
    EXPECT_EQ(b.width(), view->columnWidth(0) - view->indentation());
    view->header()->moveSection(0, 1);
    const CkuvRect moved = view->visualRect(idx(1));
    EXPECT_EQ(moved.left(), view->columnViewportPosition(0));
    EXPECT_EQ(moved.width(), view->columnWidth(0));
    view->header()->moveSection(1, 0);
    // Right to left the cell is narrowed on its far side: its start edge stays.
    view->setLayoutDirection(1);
    view->updateGeometries();
    const CkuvRect rtl = view->visualRect(idx(1));
    EXPECT_EQ(rtl.left(), view->columnViewportPosition(0));
    EXPECT_EQ(rtl.width(), view->columnWidth(0) - view->indentation());
    view->setLayoutDirection(0);

    // A row under a collapsed parent has no row above and the first row below.
    const CkuvModelIndex a1 = idx(1, idx(0));
    EXPECT_FALSE(view->indexAbove(a1).isValid());
    EXPECT_EQ(view->indexBelow(a1), idx(0));
    EXPECT_EQ(view->indexBelow(model->index(1, 1)), idx(2));
    EXPECT_EQ(view->indexAbove(idx(1)), idx(0));
    EXPECT_FALSE(view->indexAbove(idx(0)).isValid());
    EXPECT_FALSE(view->indexBelow(idx(4)).isValid());
    EXPECT_FALSE(view->indexBelow(CkuvModelIndex()).isValid());
}

TEST_F(TreeViewTest, SelectionRegionAndHiddenAncestors)
{
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    view->expandAll();
    CkuvItemSelectionModel *sm = view->selectionModel();
    sm->select(idx(0, idx(1, idx(0))), CkuvItemSelectionModel::Select);
    sm->select(idx(2), CkuvItemSelectionModel::Select);
    // A cell whose grandparent row is hidden is not reported.
    EXPECT_EQ(view->selectedIndexes().size(), 2);
    view->setRowHidden(0, CkuvModelIndex(), true);
    const CkuvModelIndexList shown = view->selectedIndexes();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0), idx(2));
    view->setRowHidden(0, CkuvModelIndex(), false);
    view->doItemsLayout();

    // A selection covers its cells, not the viewport.
    const CkuvRect c = view->visualRect(idx(2));
    CkuvItemSelection sel(idx(2), idx(2));
    const CkuvRegion r = view->visualRegionForSelection(sel);
    EXPECT_EQ(r.boundingRect(), CkuvRect(view->columnViewportPosition(0), c.top(), c.right() - view->columnViewportPosition(0) + 1, c.height()));
    // A hidden first column: the range starts at the next one shown.
    view->hideColumn(0);
    const CkuvRegion both = view->visualRegionForSelection(CkuvItemSelection(idx(2), model->index(2, 1)));
    EXPECT_EQ(both.boundingRect().left(), view->columnViewportPosition(1));
    EXPECT_EQ(both.boundingRect().top(), c.top());
    EXPECT_TRUE(view->visualRegionForSelection(CkuvItemSelection()).isEmpty());
}

TEST_F(TreeViewTest, ScrollToOpensAncestorsAndPlacesTheRow)
{
    std::unique_ptr<CkuvCommonItemModel> grid(gridModel(40, 2));
    grid->item(20)->appendRow(new CkuvCommonItem("child"));
    grid->item(20)->child(0)->appendRow(new CkuvCommonItem("grandchild"));
    view->setModel(grid.get());
    view->setUniformRowHeights(true);
    view->doItemsLayout();
    const int h = d()->defaultItemHeight;
    ASSERT_GT(h, 0);
    CkuvScrollBar *v = view->verticalScrollBar();
    CkuvScrollBar *hb = view->horizontalScrollBar();
    view->setColumnWidth(0, 500);
    view->updateGeometries();
    const int viewportHeight = view->viewport()->height();
    // Per item: a row already on the page moves neither bar.
    hb->setValue(1);
    view->scrollTo(grid->index(2, 1));
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(hb->value(), 1);
    view->scrollTo(grid->index(20, 0), CkuvAbstractItemView::PositionAtBottom);
    EXPECT_EQ(v->value(), 21 - viewportHeight / h);
    // A grandchild under collapsed rows opens them first.
    const CkuvModelIndex grandchild = grid->item(20)->child(0)->child(0)->index();
    view->scrollTo(grandchild, CkuvAbstractItemView::PositionAtTop);
    EXPECT_TRUE(view->isExpanded(grid->index(20, 0)));
    EXPECT_TRUE(view->isExpanded(grandchild.parent()));
    EXPECT_EQ(v->value(), 22);

    // Per pixel the last line of the cell ends one pixel below the viewport.
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    view->updateGeometries();
    v->setValue(0);
    view->scrollTo(grid->index(30, 0), CkuvAbstractItemView::PositionAtBottom);
    EXPECT_EQ(v->value(), 33 * h - 1 - view->viewport()->height()); // two rows opened above
    // A visible cell only waits for a repaint.
    view->setColumnWidth(0, 100);
    const int before = v->value();
    const CkuvModelIndex shown = view->indexAt(CkuvPoint(5, viewportHeight / 2));
    view->scrollTo(shown);
    EXPECT_EQ(v->value(), before);
    EXPECT_TRUE(d()->updateRegion.contains(view->visualRect(shown).center()));
    CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, 20);
    EXPECT_TRUE(d()->updateRegion.isEmpty());
    view->setModel(model.get());
}

TEST_F(TreeViewTest, HiddenRowsWaitForTheLayoutAndSpansRunIt)
{
    view->expand(idx(0));
    view->doItemsLayout();
    // Stored sorted and once; the list changes at the next layout.
    view->setRowHidden(3, CkuvModelIndex(), true);
    view->setRowHidden(1, CkuvModelIndex(), true);
    view->setRowHidden(1, CkuvModelIndex(), true);
    view->setRowHidden(1, idx(0), true);
    ASSERT_EQ(d()->hiddenIndexes.size(), 3u);
    for (size_t k = 1; k < d()->hiddenIndexes.size(); ++k)
        EXPECT_TRUE(d()->hiddenIndexes[k - 1].index() < d()->hiddenIndexes[k].index());
    EXPECT_EQ(listed().size(), 8u);
    EXPECT_TRUE(d()->delayedLayout);
    EXPECT_TRUE(view->isRowHidden(1, idx(0)));
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", "A0", "A2", "C", "E"}));
    view->setRowHidden(2, CkuvModelIndex(), false); // not hidden: only a layout
    EXPECT_EQ(d()->hiddenIndexes.size(), 3u);
    EXPECT_TRUE(d()->delayedLayout);
    // A span runs the pending layout and marks the row at once.
    view->setFirstColumnSpanned(2, CkuvModelIndex(), true);
    EXPECT_FALSE(d()->delayedLayout);
    EXPECT_TRUE(d()->viewItems[3].spanning);
    view->setFirstColumnSpanned(2, CkuvModelIndex(), true);
    EXPECT_EQ(d()->spanningIndexes.size(), 1u);
    // Asking whether a row is expanded runs a pending layout too.
    view->setRowHidden(2, CkuvModelIndex(), true);
    EXPECT_TRUE(d()->delayedLayout);
    EXPECT_TRUE(view->isExpanded(idx(0)));
    EXPECT_FALSE(d()->delayedLayout);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "A0", "A2", "E"}));
}

TEST_F(TreeViewTest, OnlyTheFirstColumnsRemovalRebuildsTheList)
{
    view->expand(idx(0));
    view->doItemsLayout();
    model->removeColumns(1, 1);
    EXPECT_EQ(listed().size(), 8u);
    EXPECT_FALSE(d()->delayedLayout);
    model->insertColumns(1, 1);
    EXPECT_EQ(listed().size(), 8u);
    model->removeColumns(0, 1);
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(d()->delayedLayout);
    EXPECT_EQ(rows().size(), 5u); // A's children went with its first column
}

// The header leaves the model's layout changes to the view's layout.
TEST_F(TreeViewTest, HeaderWaitsForTheViewsLayout)
{
    struct Widening : CkuvCommonItemModel {
        Widening() : CkuvCommonItemModel(3, 2) {}
        int extra = 0;
        int columnCount(const CkuvModelIndex &parent = CkuvModelIndex()) const override
        {
            return CkuvCommonItemModel::columnCount(parent) + extra;
        }
        void widen()
        {
            extra = 1;
            transmit<void>("layoutChanged()");
        }
    } widening;
    view->setModel(&widening);
    view->doItemsLayout();
    EXPECT_EQ(view->header()->count(), 2);
    widening.widen();
    EXPECT_EQ(view->header()->count(), 2);
    EXPECT_TRUE(d()->delayedLayout);
    view->setModel(model.get());
}

TEST_F(TreeViewTest, ColumnAndRowSizeHints)
{
    std::unique_ptr<CkuvCommonItemModel> grid(gridModel(40, 2));
    grid->item(39)->setText(std::string(60, 'w'));
    view->setModel(grid.get());
    view->doItemsLayout();
    // The widest cell counts even far below the viewport.
    const int wide = view->sizeHintForColumn(0);
    EXPECT_GT(wide, view->sizeHintForColumn(1) + 100);
    view->setHeaderHidden(true);
    view->resizeColumnToContents(0);
    EXPECT_EQ(view->columnWidth(0), wide);
    view->setHeaderHidden(false);

    std::unique_ptr<CkuvCommonItemModel> other(gridModel(1, 1));
    EXPECT_EQ(view->indexRowSizeHint(other->index(0, 0)), 0);
    EXPECT_GT(view->indexRowSizeHint(grid->index(0, 0)), 0);
    view->hideColumn(0);
    view->hideColumn(1);
    EXPECT_EQ(view->indexRowSizeHint(grid->index(0, 0)), -1);
    view->showColumn(0);
    view->showColumn(1);
    view->setModel(model.get());
}

// Row heights are not cut to 16 bits: a very tall row keeps its height and
// the rows below it their places.
TEST_F(TreeViewTest, TallRowsKeepTheirHeight)
{
    struct Tall : CkuvItemDelegate {
        CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &) const override
        {
            return CkuvSize(50, 40000);
        }
    } tall;
    view->setItemDelegateForRow(1, &tall);
    view->doItemsLayout();
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    deliverPosted();
    EXPECT_EQ(view->visualRect(idx(1)).height(), 40000);
    const int top = view->visualRect(idx(2)).top();
    EXPECT_EQ(top, view->visualRect(idx(1)).top() + 40000);
    EXPECT_EQ(view->indexAt(CkuvPoint(50, top + 1)), idx(2));
    // A row's first pixel line is its own, not the row above's: the
    // rectangle's top-left finds the row it belongs to.
    EXPECT_EQ(view->indexAt(CkuvPoint(50, top)), idx(2));
    EXPECT_EQ(view->indexAt(CkuvPoint(50, top - 1)), idx(1));
}

// With column 0 hidden the rows are listed by their first shown column: the
// keys walk that column and never land on a hidden cell.
TEST_F(TreeViewTest, RowsLiveInTheFirstShownColumn)
{
    std::unique_ptr<CkuvCommonItemModel> grid(gridModel(4, 3));
    view->setModel(grid.get());
    view->hideColumn(0);
    view->doItemsLayout();
    EXPECT_EQ(d()->viewItems.front().index, grid->index(0, 1));
    EXPECT_EQ(d()->viewIndex(grid->index(2, 0)), 2); // any column finds the row
    view->setFocus();
    key(view, KUV::KeyDown);
    EXPECT_EQ(view->currentIndex(), grid->index(0, 1));
    key(view, KUV::KeyDown);
    EXPECT_EQ(view->currentIndex(), grid->index(1, 1));
    view->setModel(model.get());
}

// Hiding the first column after the layout moves the rows to the column
// that stands first now: the cursor walks the shown cells.
TEST_F(TreeViewTest, HidingTheFirstColumnLaysTheRowsOutAgain)
{
    std::unique_ptr<CkuvCommonItemModel> grid(gridModel(4, 3));
    view->setModel(grid.get());
    deliverPosted();
    ASSERT_EQ(d()->viewItems.front().index, grid->index(0, 0));
    view->setColumnHidden(0, true);
    view->setCurrentIndex(grid->index(0, 1));
    view->setFocus();
    key(view, KUV::KeyDown);
    EXPECT_EQ(view->currentIndex(), grid->index(1, 1));
    view->setModel(model.get());
}

// An editor kept open on a cell asks for its size hint, within its minimum
// and maximum size, in the column's width and the row's height.
TEST_F(TreeViewTest, PersistentEditorsWidenColumnsAndHeightenRows)
{
    std::unique_ptr<CkuvCommonItemModel> grid(gridModel(3, 2));
    view->setModel(grid.get());
    grid->item(0, 1)->setEditable(true);
    const int plainWidth = view->sizeHintForColumn(1), plainHeight = d()->indexRowSizeHint(grid->index(0, 0));
    view->openPersistentEditor(grid->index(0, 1));
    CkuvWidget *editor = view->indexWidget(grid->index(0, 1));
    ASSERT_NE(editor, nullptr);
    editor->setMinimumSize(250, 60);
    EXPECT_LT(plainWidth, 250);
    EXPECT_LT(plainHeight, 60);
    EXPECT_EQ(view->sizeHintForColumn(1), 250);
    EXPECT_EQ(d()->indexRowSizeHint(grid->index(0, 0)), 60);
    EXPECT_EQ(d()->indexRowSizeHint(grid->index(1, 0)), plainHeight);
    editor->setMinimumSize(0, 0);
    editor->setMaximumSize(10, 2);
    EXPECT_EQ(view->sizeHintForColumn(1), plainWidth); // the cell's own hint is larger
    view->closePersistentEditor(grid->index(0, 1));
    view->setModel(model.get());
}

// A style whose arrow keys move into the children and back to the parent.
struct IntoChildrenStyle : CkuvCommonStyle {
    int styleHint(StyleHint hint, const CkuvStyleOption *opt = nullptr, const CkuvWidget *widget = nullptr,
                  CkuvStyleHintReturn *ret = nullptr) const override
    {
        return int(hint) == 67 ? 1 : CkuvCommonStyle::styleHint(hint, opt, widget, ret);
    }
};

TEST_F(TreeViewTest, KeysWalkAndOpenTheTree)
{
    view->setFocus();
    CkuvWidget *t = view;
    // Without a current row every key lands on the first row shown.
    view->setRowHidden(0, CkuvModelIndex(), true);
    key(t, KUV::KeyEnd);
    EXPECT_EQ(view->currentIndex(), idx(1));
    view->setRowHidden(0, CkuvModelIndex(), false);
    key(t, KUV::KeyUp);
    key(t, KUV::KeyUp); // stays on the first row
    EXPECT_EQ(view->currentIndex(), idx(0));
    key(t, KUV::KeyRight); // opens A
    EXPECT_TRUE(view->isExpanded(idx(0)));
    // With the common style right and left never move the cursor: they
    // scroll when there is nothing to open or close.
    view->setColumnWidth(0, 400);
    view->updateGeometries();
    CkuvScrollBar *bar = view->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    key(t, KUV::KeyRight);
    EXPECT_EQ(view->currentIndex(), idx(0));
    EXPECT_EQ(bar->value(), bar->singleStep());
    key(t, KUV::KeyLeft); // scrolled: A stays open, the bar steps back
    EXPECT_TRUE(view->isExpanded(idx(0)));
    EXPECT_EQ(bar->value(), 0);
    key(t, KUV::KeyLeft);
    EXPECT_FALSE(view->isExpanded(idx(0)));
    // A leaf opens too; it has nothing to show.
    key(t, KUV::KeyEnd);
    EXPECT_EQ(view->currentIndex(), idx(4));
    key(t, KUV::KeyDown); // stays on the last row
    EXPECT_EQ(view->currentIndex(), idx(4));
    key(t, KUV::KeyRight);
    EXPECT_TRUE(view->isExpanded(idx(4)));
    key(t, KUV::KeyHome);
    EXPECT_EQ(view->currentIndex(), idx(0));
    key(t, KUV::KeyPageDown);
    EXPECT_EQ(view->currentIndex(), idx(4));
    // Single selection follows the current row, whole rows.
    EXPECT_TRUE(view->selectionModel()->isSelected(model->index(4, 1)));
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1);

    IntoChildrenStyle style;
    view->setStyle(&style);
    view->setCurrentIndex(idx(0));
    key(t, KUV::KeyRight); // opens A
    key(t, KUV::KeyRight); // into its first child
    EXPECT_EQ(view->currentIndex(), idx(0, idx(0)));
    key(t, KUV::KeyLeft); // to the parent
    EXPECT_EQ(view->currentIndex(), idx(0));
    view->setStyle(nullptr);
}

TEST_F(TreeViewTest, PlusMinusAndStarAlsoReachTheBaseKeys)
{
    view->setFocus();
    view->setEditTriggers(CkuvAbstractItemView::AnyKeyPressed);
    view->setCurrentIndex(idx(0));
    key(view, '*', 0, '*');
    EXPECT_TRUE(view->isExpanded(idx(0)));
    EXPECT_TRUE(view->isExpanded(idx(1, idx(0))));
    // The key went on to the base, which started editing with it.
    EXPECT_EQ(view->state(), CkuvAbstractItemView::EditingState);
    // Off, the star opens nothing and still reaches the base.
    view->collapseAll();
    view->setFocus();
    view->setItemsExpandable(false);
    view->setCurrentIndex(idx(1));
    key(view, '*', 0, '*');
    EXPECT_FALSE(view->isExpanded(idx(0)));
}

TEST_F(TreeViewTest, MouseSelectsAndTheIndicatorToggles)
{
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    const CkuvRect b = view->visualRect(idx(1));
    click(view, b.center());
    EXPECT_EQ(view->currentIndex(), idx(1));
    const CkuvRect dRect = view->visualRect(idx(3));
    click(view, dRect.center(), Shift);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3);
    click(view, view->visualRect(idx(2)).center(), Control);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2);
    EXPECT_FALSE(view->selectionModel()->isSelected(idx(2)));
    // The branch indicator left of A opens it without touching the selection.
    const CkuvRect a = view->visualRect(idx(0));
    click(view, CkuvPoint(a.left() - view->indentation() / 2, a.center().y()));
    EXPECT_TRUE(view->isExpanded(idx(0)));
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2);
    // A double click on a row with children closes it again (no editing).
    view->setEditTriggers(CkuvAbstractItemView::NoEditTriggers);
    std::vector<std::string> signals;
    for (const char *sig : {"doubleClicked(const CkuvModelIndex&)", "activated(const CkuvModelIndex&)"})
        CkuvConnection::connection(view, sig, &host, [&signals, sig](const CkuvModelIndex &i) {
            signals.push_back(std::string(sig).substr(0, 3) + i.data().toStdString());
        });
    // Its first press landed elsewhere: the double click is a press on B.
    doubleClick(view->viewport(), view->visualRect(idx(1)).center());
    mouse(view->viewport(), 3, view->visualRect(idx(1)).center(), 0);
    EXPECT_TRUE(signals.empty());
    EXPECT_EQ(view->currentIndex(), idx(1));
    click(view, view->visualRect(idx(0)).center());
    doubleClick(view->viewport(), view->visualRect(idx(0)).center());
    EXPECT_FALSE(view->isExpanded(idx(0)));
    EXPECT_EQ(signals, (std::vector<std::string>{"douA", "actA"}));
    // Turned off, the signals still come but the row stays as it is.
    view->setExpandsOnDoubleClick(false);
    doubleClick(view->viewport(), view->visualRect(idx(0)).center());
    EXPECT_FALSE(view->isExpanded(idx(0)));
    EXPECT_EQ(signals.size(), 4u);
    // Dragging selects the rows passed over.
    view->clearSelection();
    mouse(view->viewport(), 2, view->visualRect(idx(0)).center(), 1);
    mouse(view->viewport(), 5, view->visualRect(idx(2)).center(), 1);
    mouse(view->viewport(), 3, view->visualRect(idx(2)).center(), 0);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3);
}

TEST_F(TreeViewTest, PaintsExpandedBranchesAndTheSelection)
{
    view->expandAll();
    view->setCurrentIndex(idx(1, idx(0)));
    deliverPosted();
    ws.savePng("treeview.png");
    const CkuvRect r = view->visualRect(idx(1, idx(0)));
    const CkuvPoint vp = view->viewport()->mapTo(&host, CkuvPoint(0, 0));
    const kuint32 highlight = activeRgb(CkuvPalette::Highlight);
    const kuint32 base = activeRgb(CkuvPalette::Base);
    // The selected row is highlighted in both columns; under its branches
    // is the style's row panel, which the common style leaves empty.
    EXPECT_EQ(ws.logicalPixel(vp.x() + r.right() - 3, vp.y() + r.top() + 2), highlight);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 250, vp.y() + r.top() + 2), highlight);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 2, vp.y() + r.top() + 1), base);
    // Other rows keep the base colour at their right end.
    const CkuvRect other = view->visualRect(idx(1));
    EXPECT_EQ(ws.logicalPixel(vp.x() + 250, vp.y() + other.top() + 2), base);
}

// Scrolled by pixels, the branch indicators stay beside their rows: the
// painter's origin (the viewport's place in the window) is left alone.
TEST_F(TreeViewTest, PerPixelScrollingKeepsTheBranchesBesideTheirRows)
{
    view->expandAll();
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    deliverPosted();
    view->verticalScrollBar()->setValue(7);
    deliverPosted();
    ASSERT_EQ(view->verticalScrollBar()->value(), 7);
    ws.savePng("treeview-perpixel.png");
    const CkuvRect r = view->visualRect(idx(1, idx(0))); // A1: open, with children
    const CkuvPoint vp = view->viewport()->mapTo(&host, CkuvPoint(0, 0));
    const int indent = view->indentation();
    const int cx = indent + indent / 2, cy = r.top() + r.height() / 2;
    const kuint32 highlight = activeRgb(CkuvPalette::Highlight);
    EXPECT_EQ(ws.logicalPixel(vp.x() + cx - 2, vp.y() + cy - 2), highlight); // inside the open box
}

// Animated expand and collapse: the list changes at once, the signal waits
// for the end of the time line, nothing is painted below the row meanwhile,
// presses are ignored, and a new animation finishes the running one first.
TEST_F(TreeViewTest, AnimatedExpandAndCollapseRunOnTheTimeLine)
{
    std::vector<std::string> signals;
    CkuvConnection::connection(view, "expanded(const CkuvModelIndex&)", &host,
                               [&](const CkuvModelIndex &i) { signals.push_back("+" + i.data().toStdString()); });
    CkuvConnection::connection(view, "collapsed(const CkuvModelIndex&)", &host,
                               [&](const CkuvModelIndex &i) { signals.push_back("-" + i.data().toStdString()); });
    bool on = true;
    void *argv[] = {&on};
    view->kuv_metacall(CkuvMetaProperty::Call(1), "animated", argv);
    EXPECT_TRUE(view->isAnimated());
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    const int h = view->visualRect(idx(0)).height();
    click(view, CkuvPoint(60, h / 2));
    click(view, CkuvPoint(60, h + h / 2), Control); // A and B selected
    deliverPosted();
    const CkuvPoint vp = view->viewport()->mapTo(&host, CkuvPoint(0, 0));
    const kuint32 highlight = activeRgb(CkuvPalette::Highlight);
    auto lit = [&](const CkuvModelIndex &i) {
        const CkuvRect r = view->visualRect(i);
        return ws.logicalPixel(vp.x() + 250, vp.y() + r.top() + 2) == highlight;
    };
    ASSERT_TRUE(lit(idx(0)) && lit(idx(1)));

    view->expand(idx(0));
    EXPECT_EQ(view->state(), CkuvAbstractItemView::AnimatingState);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "A0", "A1", "A2", "B", "C", "D", "E"}));
    EXPECT_TRUE(signals.empty());
    EXPECT_EQ(d()->animatedOperation.top, h);
    EXPECT_EQ(d()->animatedOperation.height, 3 * h);
    EXPECT_EQ(d()->animatedOperation.after.height(), 3 * h);
    EXPECT_EQ(d()->animatedOperation.before.height(), view->viewport()->height());
    deliverPosted();
    ws.savePng("treeview-animating.png");
    EXPECT_TRUE(lit(idx(0)));  // above the moving block: painted
    EXPECT_FALSE(lit(idx(1))); // below it: left alone while animating
    d()->timeLine->setCurrentTime(125);
    deliverPosted();
    EXPECT_EQ(view->state(), CkuvAbstractItemView::AnimatingState);
    EXPECT_FALSE(lit(idx(1)));
    d()->timeLine->setCurrentTime(250);
    EXPECT_EQ(view->state(), CkuvAbstractItemView::NoState);
    EXPECT_EQ(signals, (std::vector<std::string>{"+A"}));
    EXPECT_TRUE(d()->animatedOperation.before.isNull());
    deliverPosted();
    EXPECT_TRUE(lit(idx(1)));

    // Collapse on the real timer; a press meanwhile changes nothing.
    view->collapse(idx(0));
    EXPECT_EQ(view->state(), CkuvAbstractItemView::AnimatingState);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(d()->animatedOperation.height, 3 * h);
    click(view, CkuvPoint(60, 2 * h + h / 2));
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2);
    deliverPosted();
    EXPECT_FALSE(lit(idx(1)));
    CkuvElapsedTimer clock;
    clock.start();
    while (view->state() == CkuvAbstractItemView::AnimatingState && clock.elapsed() < 5000)
        CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, 20);
    EXPECT_EQ(view->state(), CkuvAbstractItemView::NoState);
    EXPECT_EQ(signals, (std::vector<std::string>{"+A", "-A"}));
    deliverPosted();
    EXPECT_TRUE(lit(idx(1)));

    // Expanding again while an animation runs ends that one with its signal.
    view->expand(idx(0));
    view->expand(idx(1, idx(0)));
    EXPECT_EQ(signals, (std::vector<std::string>{"+A", "-A", "+A"}));
    EXPECT_EQ(d()->animatedOperation.height, 2 * h);
    d()->timeLine->setCurrentTime(250);
    EXPECT_EQ(signals, (std::vector<std::string>{"+A", "-A", "+A", "+A1"}));
    EXPECT_EQ(view->state(), CkuvAbstractItemView::NoState);
}


// The properties and column operations a program reaches by name or call.
TEST_F(TreeViewTest, PropertiesColumnsAndRowQueries)
{
    bool wrap = true;
    int delay = 0;
    void *wrapArgv[] = {&wrap};
    void *delayArgv[] = {&delay};
    ASSERT_TRUE(view->kuv_metacall(CkuvMetaProperty::Call(0), "wordWrap", wrapArgv));
    ASSERT_TRUE(view->kuv_metacall(CkuvMetaProperty::Call(0), "autoExpandDelay", delayArgv));
    EXPECT_FALSE(wrap);
    EXPECT_EQ(delay, -1);
    wrap = true;
    delay = 400;
    view->kuv_metacall(CkuvMetaProperty::Call(1), "wordWrap", wrapArgv);
    view->kuv_metacall(CkuvMetaProperty::Call(1), "autoExpandDelay", delayArgv);
    EXPECT_TRUE(view->wordWrap());
    EXPECT_EQ(view->autoExpandDelay(), 400);

    view->setColumnHidden(5, true); // out of range: nothing
    view->hideColumn(1);
    EXPECT_TRUE(view->header()->isSectionHidden(1));
    EXPECT_TRUE(view->visualRect(model->index(2, 1)).isNull());
    view->showColumn(1);
    EXPECT_FALSE(view->isColumnHidden(1));

    // Sorting by a column takes the order the header shows.
    view->header()->setSortIndicator(1, KUV::DescendingOrder);
    view->sortByColumn(-1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    view->sortByColumn(1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"E", "D", "C", "B", "A"}));

    view->expand(model->index(4, 0));
    EXPECT_EQ(view->visualIndex(idx(1, model->index(4, 0))), 6);
    EXPECT_EQ(view->visualIndex(model->index(4, 1)), 4); // any column of the row
    EXPECT_EQ(view->rowHeight(idx(1, model->index(4, 0))), view->visualRect(idx(1, model->index(4, 0))).height());
    EXPECT_GT(view->rowHeight(idx(0)), 0);
    EXPECT_EQ(view->rowHeight(idx(0, idx(1, model->index(4, 0)))), 0); // under a collapsed row
    EXPECT_EQ(view->visualIndex(idx(0, idx(1, model->index(4, 0)))), -1);
}

// The header tells the view when its height changes; the rows follow.
TEST_F(TreeViewTest, HeaderGeometryMovesTheRows)
{
    const int before = view->viewport()->geometry().top();
    CkuvFont big = view->header()->font();
    big.setFontSize(big.fontSize() * 3);
    view->header()->setFont(big); // no posted layout request runs before the check
    const int hint = view->header()->sizeHint().height();
    ASSERT_GT(hint, before);
    EXPECT_EQ(view->viewport()->geometry().top(), view->header()->geometry().bottom() + 1);
    EXPECT_EQ(view->header()->height(), hint);
}

// A selection model given later reaches the header too.
TEST_F(TreeViewTest, SelectionModelReachesTheHeader)
{
    EXPECT_EQ(view->header()->selectionModel(), view->selectionModel());
    CkuvItemSelectionModel *own = new CkuvItemSelectionModel(model.get(), &host);
    view->setSelectionModel(own);
    EXPECT_EQ(view->selectionModel(), own);
    EXPECT_EQ(view->header()->selectionModel(), own);
}

// A drag over a parent, its children and the next sibling selects the
// children as one range and the parent with its sibling as another.
TEST_F(TreeViewTest, RubberBandRangesFollowTheTree)
{
    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    view->expand(idx(0));
    deliverPosted();
    mouse(view->viewport(), 2, view->visualRect(idx(0)).center(), 1);
    mouse(view->viewport(), 5, view->visualRect(idx(2, idx(0))).center(), 1);
    mouse(view->viewport(), 5, view->visualRect(idx(1)).center(), 1);
    mouse(view->viewport(), 3, view->visualRect(idx(1)).center(), 0);
    const CkuvItemSelection sel = view->selectionModel()->selection();
    ASSERT_EQ(sel.size(), 2);
    EXPECT_EQ(sel.at(0).parent(), idx(0));
    EXPECT_EQ(sel.at(0).top(), 0);
    EXPECT_EQ(sel.at(0).bottom(), 2);
    EXPECT_EQ(sel.at(1).parent(), CkuvModelIndex());
    EXPECT_EQ(sel.at(1).top(), 0);
    EXPECT_EQ(sel.at(1).bottom(), 1);
    EXPECT_EQ(sel.at(1).right(), 1); // whole rows
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 5);

    // A hidden row between two shown ones splits the run.
    view->clearSelection();
    view->setRowHidden(1, idx(0), true);
    deliverPosted();
    mouse(view->viewport(), 2, view->visualRect(idx(0, idx(0))).center(), 1);
    mouse(view->viewport(), 5, view->visualRect(idx(2, idx(0))).center(), 1);
    mouse(view->viewport(), 3, view->visualRect(idx(2, idx(0))).center(), 0);
    EXPECT_EQ(view->selectionModel()->selection().size(), 2);
}

// Hidden rows between shown ones are never selected: the run of an outer
// level picked up again after a child block ends at a hidden row as any run
// does.
TEST_F(TreeViewTest, SelectionSkipsHiddenRowsAfterAChildBlock)
{
    view->expand(idx(0));
    view->expand(idx(1, idx(0)));
    view->setRowHidden(1, CkuvModelIndex(), true);
    view->setRowHidden(2, CkuvModelIndex(), true);
    view->selectAll();
    std::vector<std::string> ranges;
    for (const CkuvItemSelectionRange &r : view->selectionModel()->selection())
        ranges.push_back(r.topLeft().index().data().toStdString() + ".." + r.bottomRight().index().data().toStdString());
    EXPECT_EQ(ranges, (std::vector<std::string>{"A1a..y", "A0..x", "A..A!", "D..E!"}));
    EXPECT_FALSE(view->selectionModel()->isSelected(idx(1)));
    EXPECT_FALSE(view->selectionModel()->isSelected(model->index(2, 1)));
    EXPECT_TRUE(view->selectionModel()->isSelected(model->index(3, 1)));
}

// selectAll selects every shown row, also in single selection.
TEST_F(TreeViewTest, SelectAllInSingleSelection)
{
    ASSERT_EQ(view->selectionMode(), CkuvAbstractItemView::SingleSelection);
    view->expand(idx(0));
    view->selectAll();
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 8);
    EXPECT_TRUE(view->selectionModel()->isSelected(model->index(2, 1, idx(0))));
    EXPECT_FALSE(view->selectionModel()->isSelected(idx(0, idx(1, idx(0))))); // not shown
}

// A drag resting over a row opens it once the delay has passed; without a
// drag the timer changes nothing.
TEST_F(TreeViewTest, OpenTimerTogglesTheRowUnderADrag)
{
    view->setAutoExpandDelay(10);
    const CkuvPoint at = view->viewport()->mapToGlobal(view->visualRect(idx(0)).center());
    ASSERT_TRUE(kuv_last_x && kuv_last_y);
    const int oldX = *kuv_last_x, oldY = *kuv_last_y;
    *kuv_last_x = at.x();
    *kuv_last_y = at.y();
    d()->openTimer.start(0, view);
    deliverPosted();
    CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, 20);
    EXPECT_FALSE(view->isExpanded(idx(0)));
    EXPECT_FALSE(d()->openTimer.isActive());
    d()->state = CkuvAbstractItemView::DraggingState;
    d()->openTimer.start(0, view);
    CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, 20);
    EXPECT_TRUE(view->isExpanded(idx(0)));
    EXPECT_FALSE(d()->openTimer.isActive());
    d()->state = CkuvAbstractItemView::NoState;
    *kuv_last_x = oldX;
    *kuv_last_y = oldY;
}

// A style that continues the alternating rows into the empty area, with
// its row panel in the base or the alternate base colour.
class AlternatingPanels : public CkuvCommonStyle {
public:
    int styleHint(StyleHint hint, const CkuvStyleOption *option = nullptr, const CkuvWidget *widget = nullptr,
                  CkuvStyleHintReturn *returnData = nullptr) const override
    {
        if (int(hint) == 68)
            return 1;
        return CkuvCommonStyle::styleHint(hint, option, widget, returnData);
    }
    void drawPrimitive(PrimitiveElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                       const CkuvWidget *widget = nullptr) const override
    {
        if (int(element) == 19) {
            auto item = kuvstyleoption_cast<const CkuvStyleOptionViewItemV2 *>(option);
            const bool alternate = item && (item->features & 2);
            painter->setPen(CkuvPen(KUV::NoLine));
            painter->setBrush(option->palette.brush(CkuvPalette::Active,
                                                    alternate ? CkuvPalette::AlternateBase : CkuvPalette::Base));
            painter->drawRect(option->rect.x(), option->rect.y(), option->rect.width(), option->rect.height());
            ++panels;
            return;
        }
        CkuvCommonStyle::drawPrimitive(element, option, painter, widget);
    }
    mutable int panels = 0;
};

// Paints the five rows and measures the empty area below the last one.
struct BelowTheRows {
    CkuvPoint vp;
    int h = 0, below = 0;
    kuint32 alternate = 0, base = 0;
};
static void paintBelowTheRows(TreeViewTest &t, const char *png, BelowTheRows *b)
{
    t.view->doItemsLayout();
    t.view->viewport()->update();
    deliverPosted();
    t.ws.savePng(png);
    b->vp = t.view->viewport()->mapTo(&t.host, CkuvPoint(0, 0));
    b->h = t.view->rowHeight(t.idx(4));
    ASSERT_GT(b->h, 0);
    b->below = t.view->visualRect(t.idx(4)).bottom() + 1;
    b->alternate = activeRgb(CkuvPalette::AlternateBase);
    b->base = activeRgb(CkuvPalette::Base);
    ASSERT_NE(b->alternate, b->base);
}

TEST_F(TreeViewTest, AlternatingRowsContinueBelowTheLastRow)
{
    AlternatingPanels style;
    view->setStyle(&style);
    view->setAlternatingRowColors(true);
    view->setUniformRowHeights(true);
    BelowTheRows b;
    ASSERT_NO_FATAL_FAILURE(paintBelowTheRows(*this, "treeview-alternating.png", &b));
    const CkuvPoint vp = b.vp;
    const int h = b.h, below = b.below;
    const kuint32 alternate = b.alternate, base = b.base;
    // Rows 5, 6 and 7 would follow: alternate, base, alternate.
    EXPECT_EQ(ws.logicalPixel(vp.x() + 150, vp.y() + below + h / 2), alternate);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 150, vp.y() + below + h + h / 2), base);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 150, vp.y() + below + 2 * h + h / 2), alternate);
    // The last row itself (row 4) keeps the base colour at its right end.
    EXPECT_EQ(ws.logicalPixel(vp.x() + 250, vp.y() + below - h / 2), base);
    EXPECT_GT(style.panels, 0);
    view->setStyle(nullptr);
}


// Rows of their own heights: the empty area continues with the last row's
// height, the delegate is not asked for one; with no rows and no height
// nothing is painted there.
TEST_F(TreeViewTest, AlternatingRowsBelowRowsOfTheirOwnHeight)
{
    AlternatingPanels style;
    view->setStyle(&style);
    view->setAlternatingRowColors(true);
    ASSERT_FALSE(view->uniformRowHeights());
    ASSERT_LE(d()->defaultItemHeight, 0);
    BelowTheRows b;
    ASSERT_NO_FATAL_FAILURE(paintBelowTheRows(*this, "treeview-alternating-own-heights.png", &b));
    const CkuvPoint vp = b.vp;
    const int h = b.h, below = b.below;
    const kuint32 alternate = b.alternate, base = b.base;
    // Rows 5 and 6 would follow, each h high (its first and last lines),
    // then row 7, cut by the viewport's bottom.
    for (int k = 0; k < 2; ++k) {
        const kuint32 want = k == 0 ? alternate : base;
        EXPECT_EQ(ws.logicalPixel(vp.x() + 150, vp.y() + below + k * h), want) << k;
        EXPECT_EQ(ws.logicalPixel(vp.x() + 150, vp.y() + below + k * h + h - 1), want) << k;
    }
    EXPECT_EQ(ws.logicalPixel(vp.x() + 150, vp.y() + below + 2 * h), alternate);

    std::unique_ptr<CkuvCommonItemModel> empty(new CkuvCommonItemModel(0, 2));
    view->setModel(empty.get());
    style.panels = 0;
    view->viewport()->update();
    deliverPosted();
    ws.savePng("treeview-alternating-no-rows.png");
    EXPECT_EQ(style.panels, 0);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 150, vp.y() + below + h / 2), base);
    view->setModel(model.get());
    view->setStyle(nullptr);
}

// 60,000 rows of 40,000 pixels: the rows' sums pass the int range, the
// scroll bar reaches them and hit tests find the rows there.
TEST_F(TreeViewTest, HugeRowsSumInSixtyFourBits)
{
    struct Rows : CkuvAbstractTableModel {
        int rowCount(const CkuvModelIndex &p = CkuvModelIndex()) const override { return p.isValid() ? 0 : 60000; }
        int columnCount(const CkuvModelIndex &p = CkuvModelIndex()) const override { return p.isValid() ? 0 : 1; }
        CkuvVariant data(const CkuvModelIndex &, int role) const override
        {
            return role == KUV::DisplayRole ? CkuvVariant(std::string("x")) : CkuvVariant();
        }
    } rowsModel;
    struct Tall : CkuvItemDelegate {
        CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &) const override
        {
            return CkuvSize(50, 40000);
        }
    } tall;
    view->setItemDelegate(&tall);
    view->setUniformRowHeights(true);
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    view->setModel(&rowsModel);
    view->doItemsLayout();
    EXPECT_GE(view->verticalScrollBar()->maximum(), 2000000000);
    view->verticalScrollBar()->setValue(2000000000);
    EXPECT_EQ(view->indexAt(CkuvPoint(60, 5)).row(), 50000);
    EXPECT_EQ(view->visualRect(rowsModel.index(50000, 0)).top(), 0);
    view->setUniformRowHeights(false);
    view->doItemsLayout();
    view->verticalScrollBar()->setValue(2000000000);
    EXPECT_EQ(view->indexAt(CkuvPoint(60, 5)).row(), 50000);
    view->setModel(model.get());
    view->setItemDelegate(nullptr);
}

// A model that counts its sorts and submits.
struct CountingModel : CkuvCommonItemModel {
    CountingModel() : CkuvCommonItemModel(0, 2) {}
    std::vector<int> sorted;
    int submits = 0;
    void sort(int column, KUV::SortOrder order) override
    {
        sorted.push_back(column);
        CkuvCommonItemModel::sort(column, order);
    }
    bool submit() override
    {
        ++submits;
        return true;
    }
};

TEST_F(TreeViewTest, ColumnResizesRepaintOnceFromTheirStartEdge)
{
    PaintSpy spy;
    view->viewport()->installEventFilter(&spy);
    spy.settle();
    view->setColumnWidth(0, 80);
    view->setColumnWidth(0, 90);
    view->setColumnWidth(0, 100);
    EXPECT_NE(d()->columnResizeTimerID, 0);
    EXPECT_EQ(std::count(d()->columnsToUpdate.begin(), d()->columnsToUpdate.end(), 0), 3);
    // The repaint follows the timer; on a loaded machine not within one pass.
    EXPECT_TRUE(kuvtest::pumpUntil([&] { return d()->columnResizeTimerID == 0 && !spy.regions.empty(); }));
    CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, 20);
    EXPECT_EQ(d()->columnResizeTimerID, 0);
    EXPECT_TRUE(d()->columnsToUpdate.empty());
    ASSERT_EQ(spy.regions.size(), 1u);
    const CkuvRect painted = spy.all().boundingRect();
    EXPECT_EQ(painted.left(), 0);
    EXPECT_EQ(painted.right(), view->viewport()->width() - 1);
    EXPECT_EQ(painted.height(), view->viewport()->height());
}

// The view's connections are keyed by their slot names: a disconnection
// by the name removes exactly that connection.
TEST_F(TreeViewTest, ConnectionsGoByTheirSlotNames)
{
    typedef const CkuvModelIndex &I;
    CountingModel counting;
    for (const char *name : {"b", "c", "a"})
        counting.appendRow(CkuvList<CkuvCommonItem *>{new CkuvCommonItem(name), new CkuvCommonItem("-")});
    view->setModel(&counting);
    deliverPosted();
    CkuvHeaderView *h = view->header();
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return d()->columnResizeTimerID == 0; }));
    CkuvConnection::disconnection<void, int, int, int>(h, "sectionResized(int,int,int)", view,
                                                       kuvConnectionId(view, "CkuvTreeView::columnResized(int, int, int)"));
    view->setColumnWidth(0, 80);
    EXPECT_TRUE(d()->columnsToUpdate.empty());
    EXPECT_EQ(d()->columnResizeTimerID, 0);

    view->setSortingEnabled(true);
    view->sortByColumn(0, KUV::DescendingOrder);
    counting.sorted.clear();
    CkuvConnection::disconnection<void, int, KUV::SortOrder>(h, "sortIndicatorChanged(int,KUV::SortOrder)", view,
                                                             kuvConnectionId(view, "CkuvTreeView::sortByColumn(int)"));
    h->setSortIndicator(0, KUV::AscendingOrder);
    EXPECT_TRUE(counting.sorted.empty());
    EXPECT_EQ(counting.item(0)->text(), "c");

    view->setCurrentIndex(counting.index(0, 0));
    const int submits = counting.submits;
    CkuvConnection::disconnection<void, I, I>(view->selectionModel(),
                                              "currentRowChanged(const CkuvModelIndex&,const CkuvModelIndex&)",
                                              &counting, kuvConnectionId(&counting, "CkuvAbstractItemModel::submit()"));
    view->setCurrentIndex(counting.index(1, 0));
    EXPECT_EQ(counting.submits, submits);

    view->setModel(model.get());
}

// A moved column takes its open editor along at once.
TEST_F(TreeViewTest, MovingAColumnMovesItsEditor)
{
    model->item(1, 1)->setEditable(true);
    view->setColumnWidth(0, 100);
    deliverPosted();
    view->edit(model->index(1, 1));
    CkuvWidget *editor = view->indexWidget(model->index(1, 1));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry().left(), 100);
    view->header()->moveSection(1, 0);
    EXPECT_EQ(editor->geometry().left(), 0);
}

// Sorting on: a new model is sorted by the indicator at once; -1 never
// reaches the model.
TEST_F(TreeViewTest, SortingTakesNewModelsAndSkipsColumnMinusOne)
{
    CountingModel counting;
    for (const char *name : {"b", "c", "a"})
        counting.appendRow(CkuvList<CkuvCommonItem *>{new CkuvCommonItem(name), new CkuvCommonItem("-")});
    view->setSortingEnabled(true);
    view->sortByColumn(0, KUV::DescendingOrder);
    view->setModel(&counting);
    EXPECT_EQ(counting.sorted, (std::vector<int>{0}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"c", "b", "a"}));
    counting.sorted.clear();
    view->sortByColumn(-1, KUV::AscendingOrder);
    view->sortByColumn(-1);
    EXPECT_TRUE(counting.sorted.empty());
    view->setModel(model.get());
}

// A row that grows moves the scroll bar's range at once; removal cuts the
// rows before the model loses them and renumbers the rest afterwards.
// Rows as high as their user-role value, else 20 pixels.
struct UserRoleHeights : CkuvItemDelegate {
    CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &i) const override
    {
        const CkuvVariant v = i.data(KUV::UserRole);
        return CkuvSize(40, v.isValid() ? v.toInt() : 20);
    }
};

TEST_F(TreeViewTest, RowChangesReachTheListAndTheScrollBars)
{
    UserRoleHeights sized;
    view->setItemDelegate(&sized);
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    for (int k = 0; k < 10; ++k)
        model->appendRow(new CkuvCommonItem("more"));
    view->doItemsLayout();
    const int before = view->verticalScrollBar()->maximum();
    model->item(2)->setData(CkuvVariant(70), KUV::UserRole);
    EXPECT_EQ(view->verticalScrollBar()->maximum(), before + 50);
    for (int k = 0; k < 10; ++k)
        model->removeRow(5);
    view->setItemDelegate(nullptr);

    view->expand(idx(0));
    std::vector<std::string> during;
    CkuvConnection::connection(model.get(), "rowsAboutToBeRemoved(const CkuvModelIndex&,int,int)", &host,
                               [&](const CkuvModelIndex &, int, int) { during = listed(); });
    model->removeRows(0, 2);
    EXPECT_EQ(during, (std::vector<std::string>{"C", "D", "E"}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"C", "D", "E"}));
    EXPECT_EQ(d()->viewItems[2].index.row(), 2);
    EXPECT_EQ(d()->viewItems[2].index, idx(2));
}

// A cell whose height grows moves the rows below it: the whole viewport is
// painted and the scroll bars follow. A change that keeps the height paints
// the cell alone.
TEST_F(TreeViewTest, ARowThatGrowsRepaintsTheViewport)
{
    UserRoleHeights sized;
    view->setItemDelegate(&sized);
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    for (int k = 0; k < 10; ++k)
        model->appendRow(new CkuvCommonItem("more"));
    PaintSpy spy;
    view->viewport()->installEventFilter(&spy);
    spy.settle();
    const int before = view->verticalScrollBar()->maximum();
    model->item(1)->setData(CkuvVariant(40), KUV::UserRole);
    deliverPosted();
    const int after = view->verticalScrollBar()->maximum();
    EXPECT_GT(after, before);
    ASSERT_EQ(spy.regions.size(), 1u);
    EXPECT_EQ(spy.regions[0], CkuvRegion(view->viewport()->rect()));

    spy.regions.clear();
    model->item(1)->setData(CkuvVariant(std::string("tip")), KUV::ToolTipRole);
    deliverPosted();
    EXPECT_EQ(view->verticalScrollBar()->maximum(), after);
    ASSERT_EQ(spy.regions.size(), 1u);
    EXPECT_EQ(spy.regions[0], CkuvRegion(view->visualRect(idx(1))));
    view->setItemDelegate(nullptr);
}

// A style that records the row panels, branch indicators and focus frames
// it is asked for, and a delegate that records what it paints and fills
// the cell.
struct ProbeStyle : CkuvCommonStyle {
    struct Call {
        int element;
        CkuvRect rect;
        int state;
        int features;
        CkuvRgba background;
    };
    mutable std::vector<Call> calls;
    void drawPrimitive(PrimitiveElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                       const CkuvWidget *widget = nullptr) const override
    {
        Call c{int(element), option->rect, option->state, 0, CkuvRgba()};
        if (auto v = kuvstyleoption_cast<const CkuvStyleOptionViewItemV2 *>(option))
            c.features = v->features;
        if (auto f = kuvstyleoption_cast<const CkuvStyleOptionFocusRect *>(option))
            c.background = f->backgroundColor;
        calls.push_back(c);
        CkuvCommonStyle::drawPrimitive(element, option, painter, widget);
    }
    std::vector<Call> at(int element, int top) const
    {
        std::vector<Call> out;
        for (const Call &c : calls)
            if (c.element == element && c.rect.top() == top)
                out.push_back(c);
        return out;
    }
};

struct ProbeDelegate : CkuvItemDelegate {
    struct Cell {
        CkuvModelIndex index;
        int state;
        int position;
        int group;
        CkuvRect rect;
    };
    mutable std::vector<Cell> cells;
    CkuvRgba fill{0, 0, 255, 255};
    void paint(CkuvPainter *painter, const CkuvStyleOptionViewItem &option, const CkuvModelIndex &index) const override
    {
        auto v4 = kuvstyleoption_cast<const CkuvStyleOptionViewItemV4 *>(&option);
        cells.push_back({index, option.state, v4 ? v4->viewItemPosition : -1, option.palette.currentColorGroup(),
                         option.rect});
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(CkuvBrush(fill));
        painter->drawRect(option.rect.x() + 2, option.rect.y() + 2, option.rect.width() - 4, option.rect.height() - 4);
    }
    const Cell *find(const CkuvModelIndex &i) const
    {
        for (size_t k = cells.size(); k-- > 0;)
            if (cells[k].index == i)
                return &cells[k];
        return nullptr;
    }
};

struct TreePaintTest : TreeViewTest {
    ProbeStyle style;
    ProbeDelegate delegate;
    CkuvPoint vp;
    void SetUp() override
    {
        TreeViewTest::SetUp();
        view->setStyle(&style);
        view->setItemDelegate(&delegate);
        view->setUniformRowHeights(true);
        vp = view->viewport()->mapTo(&host, CkuvPoint(0, 0));
        CkuvApplication::setActiveWindow(&host);
    }
    void TearDown() override
    {
        view->setItemDelegate(nullptr);
        view->setStyle(nullptr);
    }
    void paint()
    {
        style.calls.clear();
        delegate.cells.clear();
        view->viewport()->update();
        deliverPosted();
    }
    kuint32 pixel(int x, int y) { return ws.logicalPixel(vp.x() + x, vp.y() + y); }
};

// Every cell gets its own row panel (the tree column two: branch area and
// the rest), its place in the row, and the disabled group when the item
// is not enabled.
TEST_F(TreePaintTest, CellsGetPanelsPositionsAndTheirColourGroup)
{
    view->setAlternatingRowColors(true);
    model->item(1, 1)->setFlags(model->item(1, 1)->flags() & ~KUV::ItemIsEnabled);
    paint();
    const CkuvRect b = view->visualRect(idx(1));
    const int indent = view->indentation();
    const std::vector<ProbeStyle::Call> panels = style.at(19, b.top());
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0].rect, CkuvRect(0, b.top(), indent, b.height()));
    EXPECT_EQ(panels[1].rect.left(), indent);
    EXPECT_EQ(panels[1].rect.right(), view->columnWidth(0) - 1);
    EXPECT_EQ(panels[2].rect.left(), view->columnWidth(0));
    for (const ProbeStyle::Call &c : panels)
        EXPECT_TRUE(c.features & 2); // row 1: alternate
    EXPECT_FALSE(style.at(19, view->visualRect(idx(2)).top())[0].features & 2);
    ws.savePng("treeview-cells.png");

    const ProbeDelegate::Cell *name = delegate.find(idx(1));
    const ProbeDelegate::Cell *value = delegate.find(model->index(1, 1));
    ASSERT_TRUE(name && value);
    EXPECT_EQ(name->position, 1);  // beginning
    EXPECT_EQ(value->position, 3); // end
    EXPECT_NE(name->state & CkuvStyleOption::StateEnabled, 0);
    EXPECT_EQ(value->state & CkuvStyleOption::StateEnabled, 0);
    EXPECT_EQ(value->group, int(CkuvPalette::Disabled));
    EXPECT_NE(name->group, int(CkuvPalette::Disabled));
    EXPECT_EQ(name->rect.left(), indent); // the delegate gets the cell beside the branches
}

// The row panels are the style's: only the branch area's panel carries the
// selection, and a style whose panel is empty (the common style) leaves a
// selected, alternate row's branch area in the base colour.
TEST_F(TreePaintTest, RowPanelsAreTheStylesOwn)
{
    view->setAlternatingRowColors(true);
    view->setSelectionBehavior(CkuvAbstractItemView::SelectRows);
    view->selectionModel()->select(idx(1), CkuvItemSelectionModel::Select | CkuvItemSelectionModel::Rows);
    paint();
    ws.savePng("treeview-panels.png");
    const CkuvRect b = view->visualRect(idx(1));
    const std::vector<ProbeStyle::Call> panels = style.at(19, b.top());
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_NE(panels[0].state & CkuvStyleOption::StateSelected, 0);
    EXPECT_EQ(panels[1].state & CkuvStyleOption::StateSelected, 0);
    EXPECT_EQ(panels[2].state & CkuvStyleOption::StateSelected, 0);
    const kuint32 base = activeRgb(CkuvPalette::Base);
    EXPECT_EQ(pixel(1, b.top() + 1), base); // selected and alternate
    const CkuvRect d = view->visualRect(idx(3));
    EXPECT_EQ(pixel(1, d.top() + 1), base); // alternate
}

// With allColumnsShowFocus one frame runs across the focused row and no
// cell carries the focus itself; without it the current cell does.
TEST_F(TreePaintTest, OneFocusFrameAcrossTheRow)
{
    view->setSelectionMode(CkuvAbstractItemView::NoSelection);
    view->setAllColumnsShowFocus(true);
    view->setFocus();
    view->setCurrentIndex(idx(1));
    paint();
    ws.savePng("treeview-focus.png");
    const CkuvRect b = view->visualRect(idx(1));
    const std::vector<ProbeStyle::Call> frames = style.at(3, b.top());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].rect.left(), view->indentation());
    EXPECT_EQ(frames[0].rect.right(), view->header()->length() - 1);
    EXPECT_EQ(delegate.find(idx(1))->state & CkuvStyleOption::StateHasFocus, 0);
    // The common style's frame: one pixel inside, dark over a light window colour.
    const CkuvRgba window = CkuvApplication::palette().brush(CkuvPalette::Active, CkuvPalette::Window).color();
    EXPECT_EQ(frames[0].background.rgba(), window.rgba());
    EXPECT_EQ(pixel(250, b.top() + 1), 0xff000000u);

    // Moving the current row repaints both rows over the full width.
    PaintSpy spy;
    view->viewport()->installEventFilter(&spy);
    view->setCurrentIndex(idx(3));
    deliverPosted();
    const CkuvRegion painted = spy.all();
    for (int row : {1, 3}) {
        const CkuvRect r = view->visualRect(idx(row));
        EXPECT_TRUE(painted.contains(CkuvPoint(view->viewport()->width() - 1, r.top()))) << row;
    }
    EXPECT_EQ(pixel(250, view->visualRect(idx(3)).top() + 1), 0xff000000u);
    // Setting the same value again repaints nothing.
    spy.regions.clear();
    view->setAllColumnsShowFocus(true);
    deliverPosted();
    EXPECT_TRUE(spy.regions.empty());

    view->setAllColumnsShowFocus(false);
    paint();
    EXPECT_TRUE(style.at(3, view->visualRect(idx(3)).top()).empty());
    EXPECT_NE(delegate.find(idx(3))->state & CkuvStyleOption::StateHasFocus, 0);
}

// An open editor of the row that holds the focus makes the row's cells
// active; the delegate draws only within the editor.
TEST_F(TreePaintTest, OpenEditorClipsItsCell)
{
    model->item(1, 1)->setEditable(true);
    view->setColumnWidth(0, 100);
    deliverPosted();
    view->setCurrentIndex(model->index(1, 1));
    view->edit(model->index(1, 1));
    CkuvWidget *editor = view->indexWidget(model->index(1, 1));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor == CkuvApplication::focusWidget() || editor->isAncestorOf(CkuvApplication::focusWidget()));
    const CkuvRect cell = editor->geometry();
    editor->setGeometry(cell.left(), cell.top(), 20, cell.height());
    paint();
    ws.savePng("treeview-editor.png");
    EXPECT_NE(delegate.find(idx(1))->state & CkuvStyleOption::StateActive, 0);
    EXPECT_EQ(delegate.find(idx(1))->group, int(CkuvPalette::Active));
    const kuint32 fill = rgb(delegate.fill.rgba());
    EXPECT_NE(pixel(cell.left() + 60, cell.top() + cell.height() / 2), fill);
    EXPECT_EQ(pixel(50, view->visualRect(idx(2)).top() + 5), fill); // other cells are filled
}

// An editor kept open on a cell clips the delegate too, though nothing is
// being edited.
TEST_F(TreePaintTest, PersistentEditorClipsItsCell)
{
    model->item(1, 1)->setEditable(true);
    view->setColumnWidth(0, 100);
    deliverPosted();
    view->openPersistentEditor(model->index(1, 1));
    CkuvWidget *editor = view->indexWidget(model->index(1, 1));
    ASSERT_NE(editor, nullptr);
    const CkuvRect cell = editor->geometry();
    editor->setGeometry(cell.left(), cell.top(), 20, cell.height());
    paint();
    ws.savePng("treeview-persistent-editor.png");
    const kuint32 fill = rgb(delegate.fill.rgba());
    EXPECT_NE(pixel(cell.left() + 60, cell.top() + cell.height() / 2), fill);
    EXPECT_EQ(pixel(50, view->visualRect(idx(1)).top() + 5), fill); // the tree column is filled
    view->closePersistentEditor(model->index(1, 1));
}

// Branch lines follow the rows shown: a row whose later siblings are all
// hidden has no line down; the selected row's indicators carry the state.
TEST_F(TreePaintTest, BranchLinesFollowTheShownRows)
{
    view->expand(idx(0));
    view->expand(idx(1, idx(0)));
    view->setRowHidden(2, idx(0), true);
    view->setCurrentIndex(idx(1, idx(0)));
    paint();
    ws.savePng("treeview-branches.png");
    const CkuvRect a1 = view->visualRect(idx(1, idx(0)));
    const int indent = view->indentation();
    const std::vector<ProbeStyle::Call> own = style.at(25, a1.top());
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].rect.left(), indent);
    EXPECT_EQ(own[0].state & 0x3c0000, 0x1c0000); // item, children, open, no sibling
    EXPECT_NE(own[0].state & CkuvStyleOption::StateSelected, 0);
    EXPECT_NE(own[1].state & CkuvStyleOption::StateSibling, 0); // A has B below
    const int cx = indent + indent / 2;
    const kuint32 dark = activeRgb(CkuvPalette::Dark);
    EXPECT_EQ(pixel(cx, a1.top() + 1), dark);      // line up to the sibling above
    EXPECT_NE(pixel(cx, a1.bottom() - 1), dark);   // none down
    const CkuvRect a1a = view->visualRect(idx(0, idx(1, idx(0))));
    EXPECT_NE(pixel(cx, a1a.top() + a1a.height() / 2), dark); // no line past A1 either
    EXPECT_EQ(pixel(indent / 2, a1a.top() + a1a.height() / 2), dark); // A's line runs on to B
}

// A data change paints the changed cells again and nothing else: the cells
// beside and below keep their pixels, and a row below the viewport paints
// nothing. A range paints its cells from the first column's edge.
TEST_F(TreePaintTest, DataChangesRepaintTheChangedCells)
{
    for (int k = 0; k < 20; ++k)
        model->appendRow(new CkuvCommonItem("more"));
    PaintSpy spy;
    view->viewport()->installEventFilter(&spy);
    paint();
    spy.settle();
    ASSERT_GT(view->visualRect(idx(24)).top(), view->viewport()->height());
    const CkuvRect cell = view->visualRect(model->index(1, 1));
    delegate.fill = CkuvRgba(0, 255, 0, 255);
    model->item(1, 1)->setText("B?");
    deliverPosted();
    ws.savePng("treeview-datachanged.png");
    ASSERT_EQ(spy.regions.size(), 1u);
    EXPECT_EQ(spy.regions[0], CkuvRegion(cell));
    EXPECT_EQ(pixel(cell.center().x(), cell.center().y()), 0xff00ff00u);
    for (const CkuvModelIndex &other : {idx(1), model->index(0, 1), model->index(2, 1)}) {
        const CkuvRect r = view->visualRect(other);
        EXPECT_EQ(pixel(r.center().x(), r.center().y()), 0xff0000ffu) << other.row() << "," << other.column();
    }

    spy.regions.clear();
    model->item(24)->setText("far");
    deliverPosted();
    EXPECT_TRUE(spy.regions.empty());

    view->dataChanged(idx(2), model->index(3, 1));
    deliverPosted();
    ASSERT_EQ(spy.regions.size(), 1u);
    const CkuvRect last = view->visualRect(model->index(3, 1));
    EXPECT_EQ(spy.regions[0], CkuvRegion(CkuvRect(CkuvPoint(0, view->visualRect(idx(2)).top()), last.bottomRight())));
}

// The press on an indicator asks the style where the indicator is, and
// only presses in the calm states count; releases and moves over an
// indicator do not reach the item handling.
TEST_F(TreeViewTest, IndicatorHitsAndPressStates)
{
    struct HalfIndicator : CkuvCommonStyle {
        CkuvRect subElementRect(SubElement element, const CkuvStyleOption *option,
                                const CkuvWidget *widget = nullptr) const override
        {
            if (int(element) == 37) {
                CkuvRect r = option->rect;
                r.setWidth(r.width() / 2);
                return r;
            }
            return CkuvCommonStyle::subElementRect(element, option, widget);
        }
    } style;
    view->setStyle(&style);
    const CkuvRect a = view->visualRect(idx(0));
    const int indent = view->indentation();
    click(view, CkuvPoint(indent - 3, a.center().y()));
    EXPECT_FALSE(view->isExpanded(idx(0)));
    click(view, CkuvPoint(3, a.center().y()));
    EXPECT_TRUE(view->isExpanded(idx(0)));
    view->setStyle(nullptr);

    const CkuvRect b = view->visualRect(idx(4, CkuvModelIndex()));
    d()->state = CkuvAbstractItemView::ExpandingState;
    click(view, b.center());
    EXPECT_NE(view->currentIndex(), idx(4));
    d()->state = CkuvAbstractItemView::NoState;

    view->setSelectionMode(CkuvAbstractItemView::ExtendedSelection);
    int clicks = 0;
    CkuvConnection::connection(view, "clicked(const CkuvModelIndex&)", &host, [&](const CkuvModelIndex &) { ++clicks; });
    const CkuvRect a0 = view->visualRect(idx(0, idx(0)));
    const CkuvPoint a0Indicator(a0.left() - indent / 2, a0.center().y());
    mouse(view->viewport(), 2, CkuvPoint(a0.left() + 5, a0.center().y()), 1);
    EXPECT_EQ(view->state(), CkuvAbstractItemView::DragSelectingState);
    mouse(view->viewport(), 5, view->visualRect(idx(2, idx(0))).center(), 1);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3);
    // A move over an indicator changes nothing; the release there ends the
    // rubber band without a click.
    mouse(view->viewport(), 5, CkuvPoint(indent / 2, a.center().y()), 1);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3);
    mouse(view->viewport(), 3, a0Indicator, 0);
    EXPECT_EQ(view->state(), CkuvAbstractItemView::NoState);
    EXPECT_EQ(clicks, 0);
}

// Scroll bar ranges and steps from the rows and the sections.
TEST_F(TreeViewTest, ScrollBarsFromRowsAndSections)
{
    CkuvScrollBar *v = view->verticalScrollBar();
    CkuvScrollBar *h = view->horizontalScrollBar();
    view->setModel(nullptr);
    view->doItemsLayout();
    EXPECT_EQ(v->maximum(), 0);
    EXPECT_EQ(v->pageStep(), 0);

    view->setModel(model.get());
    view->expandAll();
    const int vh = view->viewport()->height();
    const int rowH = view->rowHeight(idx(0));
    ASSERT_GT(rowH, 0);
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    const int fitting = vh / rowH; // rows counted from the bottom that fit
    EXPECT_EQ(v->pageStep(), vh);
    EXPECT_EQ(v->singleStep(), std::max(2, vh / (std::min(fitting, 10) + 1)));

    struct { int width0, width1; int columnsShown; } cases[] = {{100, 100, 2}, {200, 200, 1}, {350, 100, 1}};
    view->setHorizontalScrollMode(CkuvAbstractItemView::ScrollPerItem);
    view->header()->setStretchLastSection(false);
    for (const auto &c : cases) {
        view->setColumnWidth(0, c.width0);
        view->setColumnWidth(1, c.width1);
        view->updateGeometries();
        EXPECT_EQ(h->maximum(), 2 - c.columnsShown) << c.width0;
        EXPECT_EQ(h->pageStep(), c.columnsShown) << c.width0;
        EXPECT_EQ(h->singleStep(), 1);
    }
    // Per item, the bar's value is a section: the header starts there.
    view->setColumnWidth(0, 200);
    view->updateGeometries();
    h->setValue(1);
    EXPECT_GT(view->header()->offset(), 0);
}

} // namespace

// Clearing a model shown by a tree and a table: a slot on the first reset
// signal still reads a child through its persistent index.
TEST(ModelResetUnderViews, TheFirstSignalStillReadsTheData)
{
    WindowSystem ws;
    std::unique_ptr<CkuvCommonItemModel> m(gridModel(4, 2));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            m->item(r)->appendRow(new CkuvCommonItem("c" + std::to_string(r) + std::to_string(k)));
    CkuvWidget host;
    host.resize(320, 240);
    CkuvTreeView *tree = new CkuvTreeView(&host);
    CkuvTableView *table = new CkuvTableView(&host);
    tree->setGeometry(0, 0, 160, 240);
    table->setGeometry(160, 0, 160, 240);
    tree->setModel(m.get());
    table->setModel(m.get());
    tree->expandAll();
    host.show();
    deliverPosted();
    CkuvPersistentModelIndex child(m->index(2, 0, m->index(1, 0)));
    std::string during;
    CkuvConnection::connection(m.get(), "modelAboutToBeReset()", nullptr,
                               [&]() { during = child.data().toStdString(); });
    m->clear();
    EXPECT_EQ(during, "c12");
    EXPECT_FALSE(child.isValid());
    deliverPosted();
    EXPECT_FALSE(tree->indexAt(CkuvPoint(5, 5)).isValid());
}
