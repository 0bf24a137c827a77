// Table view and header view: section runs, maps, hiding, moving and
// resize modes; header mouse interaction; table spans, geometry, hit tests,
// keys, cell/row/column selection; painting with spans and a sorted header.

#include "kernel/kuveventloop.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/views/kuvviewtest.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvheaderview_p.h"
#include "window/views/kuvitemdelegate.h"
#include "window/views/kuvtableview.h"
#include "window/views/kuvtableview_p.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {

struct HeaderTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    std::unique_ptr<CkuvCommonItemModel> model{gridModel(3, 5)};
    CkuvHeaderView *header = nullptr;
    std::vector<std::tuple<int, int, int>> resized, moved;
    std::vector<int> clicked, handles;

    void SetUp() override
    {
        host.resize(600, 100);
        header = new CkuvHeaderView(KUV::Horizontal, &host);
        header->setGeometry(0, 0, 500, 30);
        header->setModel(model.get());
        host.show();
        deliverPosted();
        CkuvConnection::connection(header, "sectionResized(int,int,int)", &host,
                                   [this](int l, int a, int b) { resized.emplace_back(l, a, b); });
        CkuvConnection::connection(header, "sectionMoved(int,int,int)", &host,
                                   [this](int l, int a, int b) { moved.emplace_back(l, a, b); });
        CkuvConnection::connection(header, "sectionClicked(int)", &host, [this](int l) { clicked.push_back(l); });
        CkuvConnection::connection(header, "sectionHandleDoubleClicked(int)", &host,
                                   [this](int l) { handles.push_back(l); });
    }
    void press(int type, int x, int buttons) { mouse(header->viewport(), type, CkuvPoint(x, 10), buttons); }
};

TEST_F(HeaderTest, SectionsFollowTheModelInOneRun)
{
    EXPECT_EQ(header->count(), 5);
    EXPECT_EQ(header->length(), 500);
    EXPECT_EQ(header->d_func()->sectionSpans.size(), 1u);
    CkuvHeaderView vertical(KUV::Vertical);
    EXPECT_EQ(vertical.defaultSectionSize(), std::max(30, vertical.minimumSectionSize()));
    header->resizeSection(2, 40);
    EXPECT_EQ(header->sectionPosition(3), 240);
    EXPECT_EQ(header->logicalIndexAt(239), 2);
    EXPECT_EQ(header->logicalIndexAt(240), 3);
    EXPECT_EQ(header->logicalIndexAt(460), -1);
    resized.clear();
    header->resizeSection(2, 40); // unchanged: silent
    EXPECT_TRUE(resized.empty());
    // Inserted columns take the default size where they land.
    model->insertColumns(1, 2);
    EXPECT_EQ(header->count(), 7);
    EXPECT_EQ(header->sectionSize(4), 40);
    EXPECT_EQ(header->length(), 640);
    model->removeColumns(0, 7);
    EXPECT_EQ(header->count(), 0);
    EXPECT_EQ(header->length(), 0);
    EXPECT_TRUE(header->d_func()->sectionSpans.empty());
}

TEST_F(HeaderTest, HidingMovingAndSwapping)
{
    header->resizeSection(1, 60);
    header->hideSection(1);
    EXPECT_TRUE(header->isSectionHidden(1));
    EXPECT_EQ(header->sectionSize(1), 0);
    EXPECT_EQ(header->logicalIndexAt(100), 2);
    header->showSection(1);
    EXPECT_EQ(header->sectionSize(1), 60);
    header->moveSection(0, 3);
    EXPECT_EQ(moved.back(), std::make_tuple(0, 0, 3));
    EXPECT_EQ(header->visualIndex(0), 3);
    EXPECT_EQ(header->logicalIndex(0), 1);
    EXPECT_EQ(header->sectionPosition(0), 60 + 100 + 100);
    moved.clear();
    header->moveSection(2, 2);
    EXPECT_TRUE(moved.empty());
    header->swapSections(0, 4);
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(header->logicalIndex(0), 4);
    EXPECT_EQ(header->logicalIndex(4), 1);
    // Columns inserted into moved sections keep the others' places.
    model->insertColumns(5, 1);
    EXPECT_EQ(header->visualIndex(5), 5);
    EXPECT_EQ(header->logicalIndex(0), 4);
    // Removing moved sections keeps the rest in their visual order with
    // their sizes: visual order now 4 2 3 0 1 5 with 1 being 60 wide.
    model->removeColumns(2, 2);
    EXPECT_EQ(header->count(), 4);
    std::vector<int> order;
    for (int v = 0; v < header->count(); ++v)
        order.push_back(header->logicalIndex(v));
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1, 3}));
    EXPECT_EQ(header->sectionSize(1), 60);
    EXPECT_EQ(header->length(), 360);
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ(header->logicalIndex(header->visualIndex(l)), l);
}

TEST_F(HeaderTest, StretchAndResizeModes)
{
    model->removeColumns(3, 2);
    header->resize(305, 30);
    header->setResizeMode(CkuvHeaderView::Stretch);
    header->resizeSections();
    EXPECT_EQ(header->sectionSize(0), 102);
    EXPECT_EQ(header->sectionSize(1), 102);
    EXPECT_EQ(header->sectionSize(2), 101);
    EXPECT_EQ(header->stretchSectionCount(), 3);
    header->setResizeMode(1, CkuvHeaderView::ResizeToContents);
    EXPECT_EQ(header->stretchSectionCount(), 2);
    // A stretched last section fills what is left, never below its floor.
    header->setResizeMode(CkuvHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->resizeSections();
    EXPECT_EQ(header->sectionSize(2), 305 - header->sectionSize(0) - header->sectionSize(1));
    header->resizeSection(2, 250);
    header->resizeSections();
    EXPECT_EQ(header->sectionSize(2), 250);
}

TEST_F(HeaderTest, MouseResizesMovesAndClicks)
{
    header->setClickable(true);
    // Dragging the grip between sections 0 and 1 resizes section 0.
    press(2, 99, 1);
    press(5, 129, 1);
    press(3, 129, 0);
    EXPECT_EQ(header->sectionSize(0), 130);
    press(5, 129, 0);
    // Never below the minimum section size.
    press(2, 129, 1);
    press(5, 0, 1);
    press(3, 0, 0);
    EXPECT_EQ(header->sectionSize(0), header->minimumSectionSize());
    const int m = header->minimumSectionSize();
    // Fixed sections have no grip.
    header->setResizeMode(0, CkuvHeaderView::Fixed);
    press(2, m - 1, 1);
    press(5, m + 30, 1);
    press(3, m + 30, 0);
    EXPECT_EQ(header->sectionSize(0), m);
    // A press and release on one section clicks it; elsewhere it does not.
    clicked.clear();
    press(2, m + 50, 1);
    press(3, m + 50, 0);
    press(2, m + 50, 1);
    press(3, m + 150, 0);
    EXPECT_EQ(clicked, (std::vector<int>{1}));
    // A double click on the grip between two interactive sections.
    doubleClick(header->viewport(), CkuvPoint(m + 100, 10));
    EXPECT_EQ(handles, (std::vector<int>{1}));
    // Movable: the drag moves the section to the place under the release.
    header->setMovable(true);
    moved.clear();
    press(2, m + 50, 1);
    press(5, m + 250, 1);
    press(3, m + 250, 0);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], std::make_tuple(1, 1, 3));
}

TEST_F(HeaderTest, CascadingResizeGivesSpaceBack)
{
    header->setCascadingSectionResizes(true);
    header->setMinimumSectionSize(90);
    press(2, 99, 1);
    press(5, 109, 1);
    EXPECT_EQ(header->sectionSize(0), 110);
    EXPECT_EQ(header->sectionSize(1), 90);
    press(5, 119, 1);
    EXPECT_EQ(header->sectionSize(1), 90);
    EXPECT_EQ(header->sectionSize(2), 90);
    press(5, 109, 1);
    EXPECT_EQ(header->sectionSize(0), 110);
    EXPECT_EQ(header->sectionSize(1) + header->sectionSize(2), 190);
    press(3, 109, 0);
}

// Narrowing again hands the whole width back to the nearest shrunk section,
// past its size before the drag, so the header keeps its length.
TEST_F(HeaderTest, CascadingNarrowingKeepsTheHeadersLength)
{
    header->setCascadingSectionResizes(true);
    header->setMinimumSectionSize(20);
    header->resizeSection(1, 24);
    const int length = header->length();
    auto sizes = [this] {
        std::vector<int> s;
        for (int l = 0; l < 4; ++l)
            s.push_back(header->sectionSize(l));
        return s;
    };
    press(2, 99, 1);
    press(5, 109, 1);
    EXPECT_EQ(sizes(), (std::vector<int>{110, 20, 94, 100}));
    press(5, 99, 1);
    EXPECT_EQ(sizes(), (std::vector<int>{100, 20, 104, 100}));
    EXPECT_EQ(header->length(), length);
    press(3, 99, 0);
}

struct TableViewTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    std::unique_ptr<CkuvCommonItemModel> model{gridModel(20, 6)};
    CkuvTableView *view = nullptr;

    void SetUp() override
    {
        host.resize(420, 300);
        view = new CkuvTableView(&host);
        view->setGeometry(0, 0, 400, 280);
        view->setModel(model.get());
        for (int c = 0; c < 6; ++c)
            view->setColumnWidth(c, 60);
        for (int r = 0; r < 20; ++r)
            view->setRowHeight(r, 24);
        host.show();
        deliverPosted();
    }
    CkuvModelIndex idx(int r, int c) { return model->index(r, c); }
};

TEST_F(TableViewTest, SpansAreKeyedByTheirTopLeftCell)
{
    CkuvTableViewPrivate *d = view->d_func();
    view->setSpan(1, 1, 2, 2);
    view->setSpan(1, 1, 3, 2); // grows in place
    EXPECT_EQ(d->spans.size(), 1u);
    EXPECT_EQ(view->rowSpan(3, 2), 3);
    view->setSpan(0, 4, 1, 1); // a lone cell: stored, covers itself
    view->setSpan(5, 0, 2, 3);
    EXPECT_EQ(d->spans.size(), 3u);
    EXPECT_TRUE(d->spans[0].top <= d->spans[1].top && d->spans[1].top <= d->spans[2].top);
    view->setSpan(1, 1, 1, 1); // removes the span at that cell
    EXPECT_EQ(d->spans.size(), 2u);
    EXPECT_EQ(view->rowSpan(2, 2), 1);
    EXPECT_EQ(view->columnSpan(6, 2), 3);
    EXPECT_EQ(view->columnSpan(4, 0), 1);
    // Negative spans are refused; an empty one is kept, its row counting.
    view->setSpan(8, 0, -1, 3);
    EXPECT_EQ(d->spans.size(), 2u);
    view->setSpan(8, 0, 0, 3);
    EXPECT_EQ(d->spans.size(), 3u);
    EXPECT_EQ(view->rowSpan(8, 0), 0);
    EXPECT_EQ(view->columnSpan(8, 1), 3);
    view->setSpan(8, 0, 1, 1);
    // A span over a hidden row covers the next visible one instead.
    view->setSpan(10, 0, 3, 1);
    view->setRowHidden(11, true);
    EXPECT_EQ(view->rowSpan(13, 0), 3);
    EXPECT_EQ(view->rowSpan(14, 0), 1);
    // Inserting rows leaves spans on their row numbers.
    model->insertRows(0, 1);
    EXPECT_EQ(view->columnSpan(5, 1), 3);
}

TEST_F(TableViewTest, GeometryHitTestsAndSpans)
{
    EXPECT_EQ(view->visualRect(idx(2, 3)), CkuvRect(180, 48, 59, 23));
    EXPECT_EQ(view->indexAt(CkuvPoint(185, 50)), idx(2, 3));
    EXPECT_FALSE(view->indexAt(CkuvPoint(370, 50)).isValid());
    view->setSpan(2, 1, 2, 3);
    EXPECT_EQ(view->visualRect(idx(2, 1)), CkuvRect(60, 48, 179, 47));
    EXPECT_EQ(view->indexAt(CkuvPoint(200, 90)), idx(2, 1));
    // Scrolling by one page moves the rows and the vertical header.
    const int page = view->verticalScrollBar()->pageStep();
    EXPECT_GT(page, 1);
    view->verticalScrollBar()->setValue(page);
    EXPECT_EQ(view->verticalHeader()->offset(), page * 24);
    EXPECT_EQ(view->indexAt(CkuvPoint(10, 1)), idx(page, 0));
    // Moved columns: hit tests follow the visual order.
    view->verticalScrollBar()->setValue(0);
    view->horizontalHeader()->moveSection(0, 5);
    EXPECT_EQ(view->indexAt(CkuvPoint(10, 1)).column(), 1);
}

// Reaches the protected parts of the view and records its repaints.
struct ProbeTable : CkuvTableView {
    using CkuvTableView::CkuvTableView;
    using CkuvTableView::moveCursor;
    using CkuvTableView::selectedIndexes;
    std::vector<CkuvRect> painted;

protected:
    void paintEvent(CkuvPaintEvent *e) override
    {
        painted.push_back(e->region().boundingRect());
        CkuvTableView::paintEvent(e);
    }
};

void runPass()
{
    for (int i = 0; i < 3; ++i) {
        CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents);
        deliverPosted();
    }
}

// The rectangles the probe paints for a change, the loop quiet before.
std::vector<CkuvRect> repaintAfter(ProbeTable *probe, const std::function<void()> &change)
{
    runPass();
    probe->painted.clear();
    change();
    runPass();
    return probe->painted;
}

// Section resizes repaint once per event-loop pass, from the first resized
// section to the far edge; a span over one of them repaints everything.
// Moved sections repaint the band between their old and new places.
TEST_F(TableViewTest, SectionSignalsRepaintWhatMoved)
{
    ProbeTable *probe = new ProbeTable(&host);
    probe->setGeometry(0, 0, 400, 280);
    probe->setModel(model.get());
    probe->show();
    runPass();
    CkuvWidget *vp = probe->viewport();
    const CkuvRect all(0, 0, vp->width(), vp->height());
    std::vector<CkuvRect> p = repaintAfter(probe, [&] {
        probe->setColumnWidth(3, 80);
        probe->setColumnWidth(1, 70);
        probe->setColumnWidth(4, 50);
    });
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], CkuvRect(100, 0, vp->width() - 100, vp->height()));
    p = repaintAfter(probe, [&] { probe->setRowHeight(5, 40); });
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], CkuvRect(0, 5 * 30, vp->width(), vp->height() - 5 * 30));
    p = repaintAfter(probe, [&] { probe->verticalHeader()->moveSection(2, 4); });
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], CkuvRect(0, 2 * 30, vp->width(), 3 * 30));
    probe->setSpan(0, 4, 1, 2);
    p = repaintAfter(probe, [&] { probe->setColumnWidth(5, 90); });
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], all);
    p = repaintAfter(probe, [&] { probe->setRowHeight(0, 20); });
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], all);
}

// A data change paints the changed cell again (a span's whole rectangle),
// a range its cells; a cell that is not drawn paints nothing.
TEST_F(TableViewTest, DataChangesRepaintTheChangedCells)
{
    view->hide(); // it shows the same model under the probe
    ProbeTable *probe = new ProbeTable(&host);
    probe->setGeometry(0, 0, 400, 280);
    probe->setModel(model.get());
    probe->setSpan(4, 0, 2, 2);
    probe->show();
    runPass();
    ASSERT_GT(probe->visualRect(idx(19, 1)).top(), probe->viewport()->height());
    std::vector<CkuvRect> p =
        repaintAfter(probe, [&] { model->item(2, 1)->setData(CkuvVariant(CkuvRgba(255, 0, 0)), KUV::BackgroundRole); });
    ASSERT_EQ(p.size(), 1u);
    const CkuvRect cell = probe->visualRect(idx(2, 1));
    EXPECT_EQ(p[0], cell);
    const CkuvPoint at = probe->viewport()->mapTo(&host, cell.center());
    EXPECT_EQ(ws.logicalPixel(at.x(), at.y()), 0xffff0000u);
    p = repaintAfter(probe, [&] { model->item(4, 0)->setText("spans"); });
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], probe->visualRect(idx(4, 0)));
    EXPECT_EQ(p[0].height(), 59);
    // A cell under a span is not drawn; nor is a row below the viewport.
    p = repaintAfter(probe, [&] { model->item(5, 1)->setText("under the span"); });
    EXPECT_TRUE(p.empty());
    p = repaintAfter(probe, [&] { model->item(19, 1)->setText("far"); });
    EXPECT_TRUE(p.empty());
    p = repaintAfter(probe, [&] { probe->dataChanged(idx(1, 1), idx(2, 3)); });
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], (probe->visualRect(idx(1, 1)) | probe->visualRect(idx(2, 3))) & probe->viewport()->rect());
    // A range that holds a span's top-left cell paints the whole span.
    p = repaintAfter(probe, [&] { probe->dataChanged(idx(3, 0), idx(4, 0)); });
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], probe->visualRect(idx(3, 0)) | probe->visualRect(idx(4, 0)));
    EXPECT_EQ(p[0].right(), probe->visualRect(idx(3, 1)).right());
}

struct TablePixels {
    WindowSystem &ws;
    CkuvTableView *view;
    static kuint32 colour(int group, int role)
    {
        return rgb(CkuvApplication::palette().brush(group, role).color().rgba());
    }
    // The pixel at a viewport point, after the pending repaints.
    kuint32 at(int x, int y) const
    {
        deliverPosted();
        const CkuvPoint p = view->viewport()->mapTo(view->window(), CkuvPoint(x, y));
        return ws.logicalPixel(p.x(), p.y());
    }
};

// Alternate colours follow the rows shown; the grid takes the last pixel of
// a section (its first in right-to-left layout), draws the edge line that a
// hidden header leaves bare while scrolling by items, and has the pen type
// of gridStyle.
TEST_F(TableViewTest, PaintsAlternateRowsAndGridLines)
{
    TablePixels px{ws, view};
    const kuint32 base = TablePixels::colour(CkuvPalette::Active, CkuvPalette::Base);
    const kuint32 alt = TablePixels::colour(CkuvPalette::Active, CkuvPalette::AlternateBase);
    const kuint32 grid = TablePixels::colour(CkuvPalette::Active, CkuvPalette::Mid);
    ASSERT_NE(base, alt);
    view->setAlternatingRowColors(true);
    view->hideRow(1);
    const int x = 57; // right of the cells' text
    EXPECT_EQ(px.at(x, 12), base);
    EXPECT_EQ(px.at(x, view->rowViewportPosition(2) + 12), alt);
    EXPECT_EQ(px.at(x, view->rowViewportPosition(3) + 12), base);
    EXPECT_EQ(px.at(x, view->rowViewportPosition(4) + 12), alt);
    ws.savePng("tableview-alternate.png");
    view->showRow(1);
    view->setAlternatingRowColors(false);

    // Without the column header: an edge line on top while scrolling by
    // rows; none by pixels.
    view->horizontalHeader()->hide();
    EXPECT_EQ(px.at(x, 0), grid);
    view->verticalScrollBar()->setValue(3);
    EXPECT_EQ(px.at(x, 0), grid);
    view->verticalScrollBar()->setValue(2); // the old edge line moves down and is painted over
    EXPECT_EQ(px.at(x, 0), grid);
    EXPECT_EQ(px.at(x, 24), base);
    ws.savePng("tableview-edge.png");
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    view->verticalScrollBar()->setValue(0);
    view->viewport()->update();
    EXPECT_EQ(px.at(x, 0), base);
    EXPECT_EQ(px.at(x, 23), grid);
    view->horizontalHeader()->show();

    // Right to left: a column's line is on its first pixel.
    view->setLayoutDirection(1);
    view->updateGeometries();
    const int left = view->columnViewportPosition(2);
    EXPECT_EQ(px.at(left, 12), grid);
    EXPECT_EQ(px.at(left + 59, 12), base);
    ws.savePng("tableview-rtl.png");
    view->setLayoutDirection(0);
    view->updateGeometries();
    EXPECT_EQ(px.at(59, 12), grid);
    const CkuvPen::PenType solid = view->gridStyle();
    EXPECT_EQ(solid, KUV::SolidLine);
    view->setGridStyle(CkuvPen::PenType(KUV::NoLine));
    EXPECT_EQ(px.at(59, 12), base);
}

// A disabled item paints from the disabled colour group; an open editor
// leaves the cell's paint only where it lies.
TEST_F(TableViewTest, CellsPaintDisabledAndUnderTheirEditor)
{
    TablePixels px{ws, view};
    const CkuvRgba red(200, 0, 0);
    CkuvPalette pal = view->palette();
    pal.setBrush(CkuvPalette::Disabled, CkuvPalette::AlternateBase, CkuvBrush(red));
    view->setPalette(pal);
    view->setAlternatingRowColors(true);
    model->item(1, 2)->setEnabled(false);
    const CkuvRect cell = view->visualRect(idx(1, 2));
    EXPECT_EQ(px.at(cell.right() - 2, cell.center().y()), rgb(red.rgba()));
    const CkuvRect next = view->visualRect(idx(1, 3));
    EXPECT_EQ(px.at(next.right() - 2, next.center().y()),
              TablePixels::colour(CkuvPalette::Active, CkuvPalette::AlternateBase));

    struct HalfEditor : CkuvItemDelegate {
        void paint(CkuvPainter *p, const CkuvStyleOptionViewItem &o, const CkuvModelIndex &) const override
        {
            p->setPen(CkuvPen(KUV::NoLine));
            p->setBrush(CkuvBrush(CkuvRgba(0, 0, 200)));
            p->drawRect(o.rect.x(), o.rect.y(), o.rect.width(), o.rect.height());
        }
        CkuvWidget *createEditor(CkuvWidget *parent, const CkuvStyleOptionViewItem &,
                                 const CkuvModelIndex &) const override
        {
            return new CkuvWidget(parent);
        }
        void setEditorData(CkuvWidget *, const CkuvModelIndex &) const override {}
        void updateEditorGeometry(CkuvWidget *e, const CkuvStyleOptionViewItem &o, const CkuvModelIndex &) const override
        {
            e->setGeometry(o.rect.x(), o.rect.y(), o.rect.width() / 2, o.rect.height());
        }
    } half;
    view->setItemDelegate(&half);
    const CkuvRect edited = view->visualRect(idx(4, 1));
    const kuint32 blue = rgb(CkuvRgba(0, 0, 200).rgba());
    EXPECT_EQ(px.at(edited.right() - 2, edited.center().y()), blue);
    view->edit(idx(4, 1));
    ASSERT_NE(view->indexWidget(idx(4, 1)), nullptr);
    view->viewport()->update();
    EXPECT_NE(px.at(edited.right() - 2, edited.center().y()), blue);
    ws.savePng("tableview-editor.png");
    view->closeEditor(view->indexWidget(idx(4, 1)), 0);
    deliverPosted();
    view->setItemDelegate(nullptr);
}

// Header extents are clamped to the headers' size limits and placed by
// layout direction; per-item bars count whole sections that fit, per-pixel
// bars step by a share of the viewport; a bar at its end shows the last
// section flush with the far edge.
TEST_F(TableViewTest, GeometriesFollowTheHeaders)
{
    CkuvHeaderView *vh = view->verticalHeader();
    vh->setMaximumSize(20, 10000);
    view->updateGeometries();
    EXPECT_EQ(vh->width(), 20);
    EXPECT_EQ(view->viewport()->geometry().left(), vh->geometry().right() + 1);
    view->setLayoutDirection(1);
    view->updateGeometries();
    EXPECT_EQ(vh->geometry().left(), view->viewport()->geometry().right() + 1);
    view->setLayoutDirection(0);
    view->updateGeometries();

    CkuvScrollBar *bar = view->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_EQ(vh->offset(), vh->length() - view->viewport()->height());
    bar->setValue(0);

    // The last column alone is wider than the viewport: no page to step.
    view->setColumnWidth(5, 1000);
    view->updateGeometries();
    EXPECT_EQ(view->horizontalScrollBar()->pageStep(), 0);
    view->setColumnWidth(5, 60);
    view->setHorizontalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    for (int c = 0; c < 6; ++c)
        view->setColumnWidth(c, 150);
    view->updateGeometries();
    const int w = view->viewport()->width();
    EXPECT_EQ(view->horizontalScrollBar()->singleStep(), std::max(w / (w / 150 + 1), 2));
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 900 - w);

    // The corner button selects everything; it goes with either header.
    CkuvWidget *corner = view->d_func()->cornerWidget;
    mouse(corner, 2, CkuvPoint(2, 2), 1);
    mouse(corner, 3, CkuvPoint(2, 2), 0);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 20 * 6);
    view->horizontalHeader()->hide();
    view->updateGeometries();
    EXPECT_TRUE(corner->isHidden());
}

// Wrapping measures each cell at its column's width, and turning it
// re-applies the headers' resize modes.
TEST_F(TableViewTest, WordWrapMeasuresAtTheColumnWidth)
{
    struct Wrapping : CkuvItemDelegate {
        CkuvSize sizeHint(const CkuvStyleOptionViewItem &o, const CkuvModelIndex &) const override
        {
            return CkuvSize(10, o.rect.width() > 0 ? 3000 / o.rect.width() : 7);
        }
    } wrapping;
    view->setItemDelegate(&wrapping);
    EXPECT_TRUE(view->wordWrap());
    EXPECT_EQ(view->sizeHintForRow(2), 3000 / 60 + 1);
    view->verticalHeader()->setResizeMode(CkuvHeaderView::ResizeToContents);
    EXPECT_EQ(view->rowHeight(2), 3000 / 60 + 1);
    view->setWordWrap(false);
    EXPECT_EQ(view->sizeHintForRow(2), 8);
    EXPECT_EQ(view->rowHeight(2), std::max(8, view->verticalHeader()->sectionSizeHint(2)));
    EXPECT_LT(view->rowHeight(2), 3000 / 60 + 1);
    view->verticalHeader()->setResizeMode(CkuvHeaderView::Interactive);
    view->setItemDelegate(nullptr);
}

// Right to left, Left goes on to the next visual column and Right back.
// scrollTo measures a span whole: centred per pixel, and brought in from
// below per item with the rows above it that still fit.
TEST_F(TableViewTest, NavigationInDirectionAndScrollingToSpans)
{
    ProbeTable *probe = new ProbeTable(&host);
    probe->setGeometry(0, 0, 400, 280);
    probe->setModel(model.get());
    probe->show();
    deliverPosted();
    probe->setLayoutDirection(1);
    probe->setCurrentIndex(idx(2, 2));
    EXPECT_EQ(probe->moveCursor(CkuvAbstractItemView::MoveLeft, KUV::NoModifier), idx(2, 3));
    EXPECT_EQ(probe->moveCursor(CkuvAbstractItemView::MoveRight, KUV::NoModifier), idx(2, 1));
    probe->setLayoutDirection(0);

    probe->setHorizontalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    for (int c = 0; c < 6; ++c)
        probe->setColumnWidth(c, 150);
    probe->setSpan(0, 3, 1, 2);
    probe->updateGeometries();
    const int w = probe->viewport()->width();
    probe->scrollTo(idx(0, 3), CkuvAbstractItemView::PositionAtCenter);
    EXPECT_EQ(probe->horizontalScrollBar()->value(), 450 - (w - 300) / 2);

    probe->setSpan(9, 0, 4, 1);
    const int h = probe->viewport()->height();
    ASSERT_LT(h, 9 * 30 + 4 * 30);
    probe->scrollTo(idx(9, 0));
    EXPECT_EQ(probe->verticalScrollBar()->value(), 9 - (h - 4 * 30) / 30);

    // Only indexes under the root count as selected in the table.
    CkuvCommonItem *parent = model->item(0, 0);
    parent->appendRow(new CkuvCommonItem("child"));
    const CkuvModelIndex child = model->index(0, 0, idx(0, 0));
    probe->clearSelection();
    probe->selectionModel()->select(child, CkuvItemSelectionModel::Select);
    probe->selectionModel()->select(idx(3, 1), CkuvItemSelectionModel::Select);
    const CkuvModelIndexList selected = probe->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0], idx(3, 1));
}

// In-place editing: a double click opens the delegate's editor on the cell;
// Return writes it back, Escape drops it, Tab goes on to the next cell.
TEST_F(TableViewTest, EditsInPlaceThroughTheDelegate)
{
    CkuvApplication::setActiveWindow(&host);
    doubleClick(view->viewport(), view->visualRect(idx(2, 3)).center());
    CkuvWidget *editor = view->indexWidget(idx(2, 3));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->inherits("CkuvLineEdit"));
    EXPECT_EQ(static_cast<CkuvLineEdit *>(editor)->text(), "2,3");
    EXPECT_EQ(editor->geometry().topLeft(), view->visualRect(idx(2, 3)).topLeft());
    static_cast<CkuvLineEdit *>(editor)->setText("changed");
    key(editor, KUV::KeyReturn);
    EXPECT_EQ(idx(2, 3).data().toStdString(), "changed");
    EXPECT_EQ(view->indexWidget(idx(2, 3)), nullptr);
    doubleClick(view->viewport(), view->visualRect(idx(4, 1)).center());
    editor = view->indexWidget(idx(4, 1));
    ASSERT_NE(editor, nullptr);
    static_cast<CkuvLineEdit *>(editor)->setText("dropped");
    key(editor, KUV::KeyEscape);
    EXPECT_EQ(idx(4, 1).data().toStdString(), "4,1");
    doubleClick(view->viewport(), view->visualRect(idx(4, 1)).center());
    editor = view->indexWidget(idx(4, 1));
    ASSERT_NE(editor, nullptr);
    static_cast<CkuvLineEdit *>(editor)->setText("first");
    key(editor, KUV::KeyTab);
    EXPECT_EQ(idx(4, 1).data().toStdString(), "first");
    EXPECT_EQ(view->currentIndex(), idx(4, 2));
    EXPECT_NE(view->indexWidget(idx(4, 2)), nullptr);
}

// A double click on a column's grip fits the column to its contents.
TEST_F(TableViewTest, GripDoubleClickFitsTheColumn)
{
    model->item(3, 1)->setText("a rather long text in this cell");
    CkuvHeaderView *hh = view->horizontalHeader();
    doubleClick(hh->viewport(), CkuvPoint(hh->sectionViewportPosition(1) + 59, 5));
    EXPECT_EQ(view->columnWidth(1), view->sizeHintForColumn(1));
    EXPECT_GT(view->columnWidth(1), 150);
}

// Fitting a row or column measures only the cells of the crossing sections
// that are on screen and not hidden.
TEST_F(TableViewTest, ContentHintsMeasureTheVisibleCrossingCells)
{
    model->item(3, 1)->setText("a rather long text in this cell");
    const int wide = view->sizeHintForColumn(1);
    model->item(19, 1)->setText("an even longer text in a row below the visible ones");
    EXPECT_EQ(view->sizeHintForColumn(1), wide);
    view->setRowHidden(3, true);
    EXPECT_LT(view->sizeHintForColumn(1), wide);
    view->scrollTo(idx(19, 1));
    EXPECT_GT(view->sizeHintForColumn(1), wide);

    struct TallDelegate : CkuvItemDelegate {
        CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &) const override
        {
            return CkuvSize(10, 50);
        }
    } tall;
    const int low = view->sizeHintForRow(2);
    view->setItemDelegateForColumn(4, &tall);
    EXPECT_EQ(view->sizeHintForRow(2), 51); // the grid line adds one
    view->setShowGrid(false);
    EXPECT_EQ(view->sizeHintForRow(2), 50);
    view->setShowGrid(true);
    view->setColumnHidden(4, true);
    EXPECT_EQ(view->sizeHintForRow(2), low);
    view->setColumnHidden(4, false);
    for (int c = 0; c < 4; ++c)
        view->setColumnWidth(c, 120);
    EXPECT_EQ(view->sizeHintForRow(2), low);
    view->setItemDelegateForColumn(4, nullptr);
}

// A touch drag over the cells scrolls them with the finger.
TEST_F(TableViewTest, SwipesScroll)
{
    view->setSelectionMode(CkuvAbstractItemView::SingleSelection);
    CkuvWidget *vp = view->viewport();
    auto swipe = [vp](int type, int y) {
        CkuvSwipeEvent e(type, vp->mapToGlobal(CkuvPoint(100, y)));
        CkuvApplicationPlus::sendEvent(vp, &e);
    };
    swipe(CkuvEvent::SwipeBegin, 200);
    swipe(CkuvEvent::SwipeUpdate, 200 - 5 * 24);
    EXPECT_EQ(view->verticalScrollBar()->value(), 5);
    swipe(CkuvEvent::SwipeUpdate, 200 - 2 * 24);
    EXPECT_EQ(view->verticalScrollBar()->value(), 2);
    swipe(CkuvEvent::SwipeEnd, 200 - 2 * 24);
    swipe(CkuvEvent::SwipeUpdate, 0);
    EXPECT_EQ(view->verticalScrollBar()->value(), 2);
    EXPECT_EQ(view->indexAt(CkuvPoint(10, 1)), idx(2, 0));
}

TEST_F(TableViewTest, KeysMoveOverSpansAndHiddenSections)
{
    view->setFocus();
    view->setSpan(1, 1, 2, 2);
    view->setColumnHidden(4, true);
    view->setCurrentIndex(idx(0, 1));
    key(view, KUV::KeyDown);
    EXPECT_EQ(view->currentIndex(), idx(1, 1));
    key(view, KUV::KeyDown); // leaves the span from its bottom
    EXPECT_EQ(view->currentIndex(), idx(3, 1));
    key(view, KUV::KeyUp);
    EXPECT_EQ(view->currentIndex(), idx(1, 1));
    key(view, KUV::KeyRight);
    EXPECT_EQ(view->currentIndex(), idx(1, 3));
    key(view, KUV::KeyRight); // over the hidden column
    EXPECT_EQ(view->currentIndex(), idx(1, 5));
    key(view, KUV::KeyEnd, Control);
    EXPECT_EQ(view->currentIndex(), idx(19, 5));
    key(view, KUV::KeyHome, Control);
    EXPECT_EQ(view->currentIndex(), idx(0, 0));
    key(view, KUV::KeyPageDown);
    EXPECT_GT(view->currentIndex().row(), 5);
    // Moving rows changes what Down means.
    view->verticalHeader()->moveSection(0, 19);
    view->setCurrentIndex(idx(0, 0));
    key(view, KUV::KeyDown);
    EXPECT_EQ(view->currentIndex(), idx(0, 0));
    key(view, KUV::KeyUp);
    EXPECT_EQ(view->currentIndex(), idx(19, 0));
}

TEST_F(TableViewTest, SelectionByMouseKeysAndHeaders)
{
    click(view, view->visualRect(idx(1, 1)).center());
    click(view, view->visualRect(idx(3, 2)).center(), Shift);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 6);
    // A rectangle touching a span grows over all of it.
    view->setSpan(4, 0, 2, 4);
    click(view, view->visualRect(idx(1, 1)).center());
    click(view, view->visualRect(idx(4, 0)).center(), Shift);
    EXPECT_TRUE(view->selectionModel()->isSelected(idx(5, 3)));
    EXPECT_TRUE(view->selectionModel()->isSelected(idx(1, 0)));
    // Shift and the arrow keys extend from the anchor.
    view->clearSpans();
    click(view, view->visualRect(idx(8, 2)).center());
    key(view, KUV::KeyDown, Shift);
    key(view, KUV::KeyRight, Shift);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 4);
    // A press on a row header selects the row.
    CkuvHeaderView *vh = view->verticalHeader();
    mouse(vh->viewport(), 2, CkuvPoint(5, vh->sectionViewportPosition(6) + 5), 1);
    mouse(vh->viewport(), 3, CkuvPoint(5, vh->sectionViewportPosition(6) + 5), 0);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(6, CkuvModelIndex()));
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 6);
    view->selectColumn(2);
    EXPECT_TRUE(view->selectionModel()->isColumnSelected(2, CkuvModelIndex()));
}

TEST_F(TableViewTest, PaintsSpansGridAndASortedHeader)
{
    model->setHorizontalHeaderLabels(CkuvStringList() << "A" << "B" << "C" << "D" << "E" << "F");
    view->setSortingEnabled(true);
    view->sortByColumn(0, KUV::DescendingOrder);
    EXPECT_EQ(model->index(0, 0).data().toStdString(), "9,0");
    // A click on a header section sorts by it, ascending first.
    CkuvHeaderView *hh = view->horizontalHeader();
    mouse(hh->viewport(), 2, CkuvPoint(hh->sectionViewportPosition(1) + 5, 5), 1);
    mouse(hh->viewport(), 3, CkuvPoint(hh->sectionViewportPosition(1) + 5, 5), 0);
    EXPECT_EQ(hh->sortIndicatorSection(), 1);
    EXPECT_EQ(hh->sortIndicatorOrder(), KUV::AscendingOrder);
    EXPECT_EQ(model->index(0, 1).data().toStdString(), "0,1");
    view->setSpan(1, 1, 2, 3);
    view->selectionModel()->select(idx(4, 2), CkuvItemSelectionModel::Select);
    deliverPosted();
    ws.savePng("tableview.png");
    const CkuvPoint vp = view->viewport()->mapTo(&host, CkuvPoint(0, 0));
    const kuint32 base = rgb(CkuvApplication::palette().brush(CkuvPalette::Active, CkuvPalette::Base).color().rgba());
    const kuint32 highlight =
        rgb(CkuvApplication::palette().brush(CkuvPalette::Active, CkuvPalette::Highlight).color().rgba());
    const kuint32 grid = rgb(CkuvApplication::palette().brush(CkuvPalette::Active, CkuvPalette::Mid).color().rgba());
    // Grid lines lie on the last pixel of each section, but not inside a span.
    EXPECT_EQ(ws.logicalPixel(vp.x() + 59, vp.y() + 5), grid);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 30, vp.y() + 23), grid);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 119, vp.y() + 40), base);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 150, vp.y() + 47), base);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 239, vp.y() + 40), grid);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 122, vp.y() + 4 * 24 + 20), highlight);
}


// A new table view walks its cells with Tab and starts editing on typing.
TEST_F(TableViewTest, TabWalksTheCellsAndTypingEdits)
{
    EXPECT_TRUE(view->tabKeyNavigation());
    EXPECT_TRUE(view->editTriggers() & CkuvAbstractItemView::AnyKeyPressed);
    CkuvApplication::setActiveWindow(&host);
    view->setFocus();
    view->setCurrentIndex(idx(0, 4));
    key(view, KUV::KeyTab);
    EXPECT_EQ(view->currentIndex(), idx(0, 5));
    key(view, KUV::KeyTab); // on to the next row
    EXPECT_EQ(view->currentIndex(), idx(1, 0));
    key(view, KUV::KeyBacktab);
    EXPECT_EQ(view->currentIndex(), idx(0, 5));
    key(view, 'q', 0, 'q');
    CkuvWidget *editor = view->indexWidget(idx(0, 5));
    ASSERT_NE(editor, nullptr);
    key(editor, KUV::KeyEscape);
    EXPECT_EQ(view->indexWidget(idx(0, 5)), nullptr);
}

// The cursor keys stop at the last row, the first row and the outer
// columns: there is no cell there, and the key goes on to the parent.
TEST_F(TableViewTest, CursorStopsAtTheEdges)
{
    struct Probe : CkuvTableView {
        using CkuvTableView::CkuvTableView;
        using CkuvTableView::moveCursor;
    };
    Probe *probe = new Probe(&host);
    probe->setModel(model.get());
    const struct {
        int row, column, action;
    } edges[] = {{19, 2, CkuvAbstractItemView::MoveDown},
                 {0, 2, CkuvAbstractItemView::MoveUp},
                 {4, 5, CkuvAbstractItemView::MoveRight},
                 {4, 0, CkuvAbstractItemView::MoveLeft}};
    for (const auto &e : edges) {
        probe->setCurrentIndex(idx(e.row, e.column));
        EXPECT_FALSE(probe->moveCursor(CkuvAbstractItemView::CursorAction(e.action), KUV::NoModifier).isValid())
            << e.row << "," << e.column << " action " << e.action;
    }
    // Hidden sections beyond the cell count as no cell.
    probe->setRowHidden(19, true);
    probe->setCurrentIndex(idx(18, 0));
    EXPECT_FALSE(probe->moveCursor(CkuvAbstractItemView::MoveDown, KUV::NoModifier).isValid());

    view->setFocus();
    view->setCurrentIndex(idx(19, 2));
    CkuvKeyEvent down(6, KUV::KeyDown, 0, 0);
    CkuvApplicationPlus::sendEvent(view, &down);
    EXPECT_FALSE(down.isAccepted());
    EXPECT_EQ(view->currentIndex(), idx(19, 2));
    CkuvKeyEvent up(6, KUV::KeyUp, 0, 0);
    CkuvApplicationPlus::sendEvent(view, &up);
    EXPECT_TRUE(up.isAccepted());
    EXPECT_EQ(view->currentIndex(), idx(18, 2));
}

// Rows and columns shown, hidden, fitted and sorted by call.
TEST_F(TableViewTest, SectionOperationsAndSorting)
{
    view->hideRow(3);
    view->hideColumn(2);
    EXPECT_TRUE(view->isRowHidden(3));
    EXPECT_TRUE(view->isColumnHidden(2));
    view->showRow(3);
    view->showColumn(2);
    EXPECT_FALSE(view->isRowHidden(3) || view->isColumnHidden(2));
    view->setRowHidden(50, true); // out of range: nothing
    view->setColumnHidden(-1, true);
    EXPECT_EQ(view->verticalHeader()->hiddenSectionCount(), 0);
    EXPECT_EQ(view->visualIndex(idx(7, 3)), 7);

    struct TallDelegate : CkuvItemDelegate {
        CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &index) const override
        {
            return CkuvSize(90 + index.column(), 50);
        }
    } tall;
    view->setItemDelegate(&tall);
    view->resizeRowToContents(2);
    EXPECT_EQ(view->rowHeight(2), 51);
    EXPECT_EQ(view->rowHeight(3), 24);
    view->resizeRowsToContents();
    EXPECT_EQ(view->rowHeight(3), 51);
    view->resizeColumnsToContents();
    EXPECT_EQ(view->columnWidth(0), 91);
    EXPECT_EQ(view->columnWidth(1), 92);
    // A double click on a row's grip fits the row.
    view->setRowHeight(5, 24);
    CkuvHeaderView *vh = view->verticalHeader();
    doubleClick(vh->viewport(), CkuvPoint(5, vh->sectionViewportPosition(5) + 23));
    EXPECT_EQ(view->rowHeight(5), 51);

    // Sorting by a column takes the indicator's order; -1 sorts nothing.
    model->item(0, 1)->setText("zz");
    view->horizontalHeader()->setSortIndicator(1, KUV::DescendingOrder);
    view->sortByColumn(-1);
    EXPECT_EQ(idx(0, 1).data().toStdString(), "zz");
    view->sortByColumn(1);
    EXPECT_EQ(idx(0, 1).data().toStdString(), "zz");
    EXPECT_EQ(idx(19, 1).data().toStdString(), "1,1");
    view->horizontalHeader()->setSortIndicator(1, KUV::AscendingOrder);
    view->sortByColumn(1);
    EXPECT_EQ(idx(19, 1).data().toStdString(), "zz");
    view->setItemDelegate(nullptr);
}

// A press on a row or column header followed by a drag over further
// headers selects every section passed, from the pressed one.
TEST_F(TableViewTest, DraggingOverHeadersExtendsTheSelection)
{
    CkuvHeaderView *vh = view->verticalHeader();
    auto at = [vh](int row) { return CkuvPoint(5, vh->sectionViewportPosition(row) + 5); };
    mouse(vh->viewport(), 2, at(2), 1);
    mouse(vh->viewport(), 5, at(4), 1);
    mouse(vh->viewport(), 5, at(5), 1);
    mouse(vh->viewport(), 3, at(5), 0);
    for (int r = 2; r <= 5; ++r)
        EXPECT_TRUE(view->selectionModel()->isRowSelected(r, CkuvModelIndex())) << r;
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 4 * 6);
    CkuvHeaderView *hh = view->horizontalHeader();
    auto col = [hh](int c) { return CkuvPoint(hh->sectionViewportPosition(c) + 5, 5); };
    mouse(hh->viewport(), 2, col(3), 1);
    mouse(hh->viewport(), 5, col(1), 1);
    mouse(hh->viewport(), 3, col(1), 0);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 3 * 20);
    EXPECT_TRUE(view->selectionModel()->isColumnSelected(2, CkuvModelIndex()));
    // In single selection a drag selects the section under the pointer only;
    // single cells selected one at a time take no whole rows.
    view->setSelectionMode(CkuvAbstractItemView::SingleSelection);
    view->clearSelection();
    mouse(vh->viewport(), 2, at(2), 1);
    mouse(vh->viewport(), 3, at(2), 0);
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());
    view->setSelectionBehavior(CkuvAbstractItemView::SelectRows);
    mouse(vh->viewport(), 2, at(2), 1);
    mouse(vh->viewport(), 5, at(4), 1);
    mouse(vh->viewport(), 3, at(4), 0);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 6);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(4, CkuvModelIndex()));
}

// The headers tell the view when their size hints change: the viewport's
// margins follow at once.
TEST_F(TableViewTest, HeaderGeometryMovesTheCells)
{
    CkuvFont big = view->verticalHeader()->font();
    big.setFontSize(big.fontSize() * 3);
    view->verticalHeader()->setFont(big); // no posted layout request runs before the check
    view->horizontalHeader()->setFont(big);
    EXPECT_EQ(view->verticalHeader()->width(), view->verticalHeader()->sizeHint().width());
    EXPECT_EQ(view->horizontalHeader()->height(), view->horizontalHeader()->sizeHint().height());
    EXPECT_EQ(view->viewport()->geometry().left(), view->verticalHeader()->geometry().right() + 1);
    EXPECT_EQ(view->viewport()->geometry().top(), view->horizontalHeader()->geometry().bottom() + 1);
}

// 60,000 rows of 40,000 pixels, sized from the model's header data: the
// sums pass the int range and are clamped where they meet int answers.
TEST_F(TableViewTest, HugeSectionsSumInSixtyFourBits)
{
    struct Tall : CkuvAbstractTableModel {
        int rowCount(const CkuvModelIndex &p = CkuvModelIndex()) const override { return p.isValid() ? 0 : 60000; }
        int columnCount(const CkuvModelIndex &p = CkuvModelIndex()) const override { return p.isValid() ? 0 : 1; }
        CkuvVariant data(const CkuvModelIndex &, int role) const override
        {
            return role == KUV::DisplayRole ? CkuvVariant(std::string("x")) : CkuvVariant();
        }
        CkuvVariant headerData(int, KUV::Orientation o, int role) const override
        {
            if (role == KUV::SizeHintRole && o == KUV::Vertical)
                return CkuvVariant(CkuvSize(40, 40000));
            return CkuvVariant();
        }
    } tall;
    struct Small : CkuvItemDelegate {
        CkuvSize sizeHint(const CkuvStyleOptionViewItem &, const CkuvModelIndex &) const override
        {
            return CkuvSize(40, 20);
        }
    } small;
    view->setItemDelegate(&small);
    view->setModel(&tall);
    view->resizeRowsToContents();
    CkuvHeaderView *vh = view->verticalHeader();
    EXPECT_EQ(vh->sectionSize(59999), 40000);
    EXPECT_EQ(vh->length(), INT_MAX);
    EXPECT_EQ(vh->sectionPosition(50000), 2000000000);
    EXPECT_EQ(vh->sectionPosition(59999), INT_MAX);
    EXPECT_EQ(vh->logicalIndexAt(2000000001), 50000);
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerPixel);
    view->updateGeometries();
    EXPECT_GE(view->verticalScrollBar()->maximum(), 2000000000);
    view->setVerticalScrollMode(CkuvAbstractItemView::ScrollPerItem);
    view->updateGeometries();
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 60000);
    // A negative size is no size; a size stays within 2^30 pixels, so that a
    // cell's far edge still fits an int.
    vh->resizeSection(1, -5);
    EXPECT_EQ(vh->sectionSize(1), 0);
    EXPECT_EQ(vh->sectionPosition(3), 80000);
    vh->resizeSection(2, INT_MAX);
    EXPECT_EQ(vh->sectionSize(2), 1 << 30);
    view->verticalScrollBar()->setValue(0);
    EXPECT_EQ(view->visualRect(view->model()->index(2, 0)).height(), (1 << 30) - 1);
    view->setModel(model.get());
    view->setItemDelegate(nullptr);
}

} // namespace

// Caller errors stop the program with the assertion text, file and line
// the table view has always reported: a hidden test of another model's
// index, a null selection model, an invalid range to trim.
TEST(TableViewDeath, CallerErrorsStopWithTheirPlace)
{
    struct Open : CkuvTableView {
        using CkuvTableView::isIndexHidden;
    };
    KUV_EXPECT_DEATH_OUT(
        {
            WindowSystem ws;
            std::unique_ptr<CkuvCommonItemModel> mine(gridModel(2, 2));
            std::unique_ptr<CkuvCommonItemModel> other(gridModel(2, 2));
            Open view;
            view.setModel(mine.get());
            view.isIndexHidden(other->index(0, 0));
        },
        "ASSERT: \"d_func\\(\\)->isIndexValid\\(index\\)\" in file views/kuvtableview, line 1759");
    KUV_EXPECT_DEATH_OUT(
        {
            WindowSystem ws;
            CkuvTableView view;
            view.setSelectionModel(nullptr);
        },
        "ASSERT: \"selectionModel\" in file views/kuvtableview, line 368");
    KUV_EXPECT_DEATH_OUT(
        {
            WindowSystem ws;
            CkuvTableView view;
            CkuvItemSelectionRange range;
            view.d_func()->trimHiddenSelections(&range);
        },
        "ASSERT: \"range && range->isValid\\(\\)\" in file views/kuvtableview, line 72");
}
