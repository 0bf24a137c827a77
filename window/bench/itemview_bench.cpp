// Item views on large models, with raw cairo as the reference in the same run.
//
// Goal: scrolling a table view of 100,000 rows by one page (one repaint of
// the visible cells, their texts and the grid) takes at most three times
// what cairo needs to draw the same texts and grid lines into one image.
// Also reported: expanding all of a tree of about 1,000 and 10,000 items,
// and how the time grows between the two.

#include "kernel/kuvapplicationplus.h"
#include "window/kuvapplication.h"
#include "window/kuvdisplay.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowevents.h"
#include "window/views/kuvabstractitemmodel.h"
#include "window/views/kuvcommonitemmodel.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvtableview.h"
#include "window/views/kuvtreeview.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include "window/bench/kuvbenchwindowsystem.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace Zarvik;

namespace {

const int W = 800, H = 600;
const int Rows = 100000, Columns = 6;
const int RowHeight = 24, ColumnWidth = 110;
std::unique_ptr<CkuvApplication> app;

void startWindowSystem() { app = kuvbench::startWindowSystem(W, H, 0x4b600002); }

void flush() { kuvbench::flushPosted(); }

std::string cellText(int r, int c)
{
    return "cell " + std::to_string(r) + ":" + std::to_string(c);
}

// Texts made on demand: the benchmark measures the view, not a store.
class Cells : public CkuvAbstractTableModel {
public:
    int rowCount(const CkuvModelIndex &p = CkuvModelIndex()) const override { return p.isValid() ? 0 : Rows; }
    int columnCount(const CkuvModelIndex &p = CkuvModelIndex()) const override { return p.isValid() ? 0 : Columns; }
    CkuvVariant data(const CkuvModelIndex &i, int role) const override
    {
        return role == KUV::DisplayRole ? CkuvVariant(cellText(i.row(), i.column())) : CkuvVariant();
    }
};

// Counts its repaints: one page of scrolling should cost one.
class CountingTable : public CkuvTableView {
public:
    int paints = 0;

protected:
    void paintEvent(CkuvPaintEvent *e) override
    {
        ++paints;
        CkuvTableView::paintEvent(e);
    }
};

void tablePageScroll(benchmark::State &state)
{
    Cells model;
    CountingTable view;
    view.setGeometry(0, 0, W, H);
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(RowHeight);
    view.horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    view.show();
    flush();
    CkuvScrollBar *bar = view.verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = value + bar->pageStep() >= bar->maximum() ? 0 : value + bar->pageStep();
        bar->setValue(value);
        flush();
    }
    state.counters["rows_per_page"] = bar->pageStep();
    state.counters["paints_per_scroll"] = double(view.paints) / double(state.iterations() + 1);
}

void rawCairoVisibleCells(benchmark::State &state)
{
    const int rows = H / RowHeight + 1, columns = W / ColumnWidth + 1;
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    int first = 0;
    for (auto _ : state) {
        cairo_t *cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns && c < Columns; ++c) {
                const std::string t = cellText(first + r, c);
                cairo_move_to(cr, c * ColumnWidth + 3, r * RowHeight + 17);
                cairo_show_text(cr, t.c_str());
            }
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_set_line_width(cr, 1);
        for (int r = 0; r < rows; ++r) {
            cairo_move_to(cr, 0, r * RowHeight + RowHeight - 0.5);
            cairo_line_to(cr, W, r * RowHeight + RowHeight - 0.5);
        }
        for (int c = 0; c < columns; ++c) {
            cairo_move_to(cr, c * ColumnWidth + ColumnWidth - 0.5, 0);
            cairo_line_to(cr, c * ColumnWidth + ColumnWidth - 0.5, H);
        }
        cairo_stroke(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
        first = (first + rows) % (Rows - rows);
    }
    cairo_surface_destroy(s);
}

// A tree of fan-out 10: depth 3 gives 1,110 items, depth 4 11,110.
void addChildren(CkuvCommonItem *parent, int depth)
{
    if (depth == 0)
        return;
    for (int i = 0; i < 10; ++i) {
        CkuvCommonItem *child = new CkuvCommonItem("node " + std::to_string(i));
        parent->appendRow(child);
        addChildren(child, depth - 1);
    }
}

void treeExpandAll(benchmark::State &state)
{
    CkuvCommonItemModel model;
    addChildren(model.invisibleRootItem(), int(state.range(0)));
    CkuvTreeView view;
    view.setGeometry(0, 0, W, H);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.show();
    flush();
    for (auto _ : state) {
        view.expandAll();
        flush();
    }
    int items = 0;
    for (int d = 1, n = 10; d <= state.range(0); ++d, n *= 10)
        items += n;
    state.counters["items"] = items;
    state.SetComplexityN(items);
}

} // namespace

BENCHMARK(tablePageScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(rawCairoVisibleCells)->Unit(benchmark::kMillisecond);
BENCHMARK(treeExpandAll)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    startWindowSystem();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.reset();
    return 0;
}
