// Widget painting beside raw cairo in the same run.
//
// Goal: fully repainting a page of 100 child widgets (framed boxes with a
// text each) into the framebuffer takes at most three times what cairo needs
// to draw the same rectangles and texts into one image. Also reported: how
// many paints 1,000 update() calls before the next pass turn into (one), and
// how repainting grows with the number of opaque boxes on a page.

#include "kernel/kuvapplicationplus.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvdisplay.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvwidget.h"

#include "window/bench/kuvbenchwindowsystem.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

const int W = 800, H = 600;
const int Columns = 10, Rows = 10;
const int BoxW = W / Columns, BoxH = H / Rows;
std::unique_ptr<CkuvApplication> app;

void startWindowSystem() { app = kuvbench::startWindowSystem(W, H, 0x4b600000); }

void flush() { kuvbench::flushPosted(); }

std::string label(int i) { return "Value " + std::to_string(i); }

// A framed box with a text, as a page of the panel is made of.
class Box : public CkuvWidget {
public:
    Box(CkuvWidget *parent, int index) : CkuvWidget(parent), text(label(index)) {}
    std::string text;
    int paints = 0;

protected:
    void paintEvent(CkuvPaintEvent *) override
    {
        ++paints;
        CkuvPainter p(this);
        p.setPen(CkuvPen(CkuvRgba(40, 40, 40), 1));
        p.setBrush(CkuvBrush(CkuvRgba(220, 230, 240)));
        p.drawRect(0.5, 0.5, width() - 1, height() - 1);
        p.drawText(CkuvRectF(4, 4, width() - 8, height() - 8), text, 0x84);
    }
};

// `side` by `side` boxes over the page; opaque boxes promise to paint all of
// their rectangle, which does not spare the page its fill beneath them.
struct Page {
    CkuvWidget top;
    std::vector<Box *> boxes;
    explicit Page(int side = Columns, bool opaque = false)
    {
        top.setGeometry(0, 0, W, H);
        const int w = W / side, h = H / side;
        for (int i = 0; i < side * side; ++i) {
            Box *b = new Box(&top, i);
            b->setGeometry((i % side) * w, (i / side) * h, w, h);
            b->setAttribute(KUV::WA_OpaquePaintEvent, opaque);
            boxes.push_back(b);
        }
        top.show();
        flush();
    }
};

void pageRepaint(benchmark::State &state)
{
    Page page;
    for (auto _ : state) {
        page.top.repaint();
        flush();
    }
    state.counters["paints_per_box"] =
        double(page.boxes.front()->paints) / double(state.iterations() + 1);
}

// Cost against the number of opaque boxes covering the page: it should grow
// with the boxes, the page's one fill staying the same.
void opaqueBoxesRepaint(benchmark::State &state)
{
    Page page(int(state.range(0)), true);
    for (auto _ : state) {
        page.top.repaint();
        flush();
    }
    state.counters["boxes"] = double(page.boxes.size());
}

void rawCairoReference(benchmark::State &state)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    for (auto _ : state) {
        cairo_t *cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
        cairo_paint(cr);
        for (int i = 0; i < Columns * Rows; ++i) {
            const double x = (i % Columns) * BoxW, y = (i / Columns) * BoxH;
            cairo_rectangle(cr, x + 0.5, y + 0.5, BoxW - 1, BoxH - 1);
            cairo_set_source_rgb(cr, 220 / 255.0, 230 / 255.0, 240 / 255.0);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 40 / 255.0, 40 / 255.0, 40 / 255.0);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            const std::string t = label(i);
            cairo_text_extents_t ext;
            cairo_text_extents(cr, t.c_str(), &ext);
            cairo_move_to(cr, x + (BoxW - ext.width) / 2, y + (BoxH + ext.height) / 2);
            cairo_show_text(cr, t.c_str());
        }
        cairo_destroy(cr);
        cairo_surface_flush(s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    }
    cairo_surface_destroy(s);
}

void thousandUpdatesOnePaint(benchmark::State &state)
{
    Page page;
    Box *box = page.boxes[55];
    long paints = 0;
    for (auto _ : state) {
        const int before = box->paints;
        for (int i = 0; i < 1000; ++i)
            box->update(CkuvRect(i % BoxW, (i / BoxW) % BoxH, 4, 4));
        flush();
        paints += box->paints - before;
    }
    state.counters["paints_per_1000_updates"] = double(paints) / double(state.iterations());
}

} // namespace

BENCHMARK(pageRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(opaqueBoxesRepaint)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(rawCairoReference)->Unit(benchmark::kMillisecond);
BENCHMARK(thousandUpdatesOnePaint)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    startWindowSystem();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.reset();
    return 0;
}
