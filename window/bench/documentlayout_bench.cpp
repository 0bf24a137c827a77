// Laying out a rich-text document of 10 and of 100 pages (text width 500,
// page height 700), complete, from a fresh page size; and the plain text
// edit holding 100,000 log lines scrolled to the end, repainting its
// visible page, beside raw cairo drawing the same visible lines.
//
// Goals: layout time grows about linearly with the page count (100 pages
// at most 12 times 10 pages); one visible page of the plain text edit
// repaints in at most 3 times the raw cairo drawing of its lines.

#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextdocumentlayout.h"
#include "window/text/kuvtextlayout.h"
#include "window/widgets/inputs/kuvscrollbar.h"
#include "window/widgets/text/kuvplaintextedit.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvdisplay.h"
#include "window/kuvwindowevents.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <string>

using namespace Zarvik;

namespace {

CkuvFont benchFont()
{
    CkuvFont f(CkuvFont::findFile("DejaVuSans.ttf"));
    f.setFontSize(12);
    return f;
}

std::string logLine(int i) { return "12:00:" + std::to_string(i % 60) + " shot " + std::to_string(i) + " cushion 4.2 mm, cycle 12.31 s"; }

// About 16 paragraphs of three lines fill one page of 700 pixels.
void documentLayoutPages(benchmark::State &state)
{
    const int pages = int(state.range(0));
    std::string text;
    for (int i = 0; i < pages * 16; ++i)
        text += "The mould closes, the screw injects the melt and the hold phase keeps the part packed while it "
                "cools; then the mould opens and the ejector pushes the part out of cavity " + std::to_string(i) +
                ".\n";
    CkuvTextDocument doc;
    doc.setDefaultFont(benchFont());
    doc.setPlainText(CkuvString::fromUtf8(text.c_str()));
    int width = 500;
    for (auto _ : state) {
        doc.setPageSize(CkuvSizeF(width, 700));
        width = width == 500 ? 501 : 500;
        benchmark::DoNotOptimize(doc.documentLayout()->pageCount());
    }
    state.counters["pages"] = doc.documentLayout()->pageCount();
}
BENCHMARK(documentLayoutPages)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

struct Edit {
    Edit()
    {
        ::setenv("KUV_FRAMEBUFFER", "memory", 1);
        CkuvMemoryDisplay *display = new CkuvMemoryDisplay(800, 600);
        display->connect("/dev/fb0");
        kuv_global_display = display;
        app.reset(new CkuvApplication(0, nullptr, 0x4b5f0000 + int(::getpid() % 4000) * 4));
        edit.reset(new CkuvPlainTextEdit);
        edit->setFont(benchFont());
        edit->document()->setDefaultFont(benchFont());
        edit->setGeometry(0, 0, 600, 400);
        edit->show();
        for (int i = 0; i < 100000; ++i)
            edit->appendPlainText(logLine(i));
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    }
    std::unique_ptr<CkuvApplication> app;
    std::unique_ptr<CkuvPlainTextEdit> edit;
};

Edit &sharedEdit()
{
    static Edit e;
    return e;
}

void plainTextEditVisiblePage(benchmark::State &state)
{
    Edit &e = sharedEdit();
    CkuvWidget *vp = e.edit->viewport();
    for (auto _ : state) {
        CkuvPaintEvent pe(CkuvRect(0, 0, vp->width(), vp->height()));
        CkuvApplicationPlus::sendEvent(vp, &pe);
    }
    state.counters["blocks"] = e.edit->blockCount();
}
BENCHMARK(plainTextEditVisiblePage)->Unit(benchmark::kMicrosecond);

void rawCairoVisiblePage(benchmark::State &state)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 400);
    cairo_t *cr = cairo_create(s);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    std::vector<std::string> visible;
    for (int i = 0; i < 400 / 14 + 1; ++i)
        visible.push_back(logLine(100000 - 30 + i));
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        double y = 12;
        for (const std::string &l : visible) {
            cairo_move_to(cr, 8, y);
            cairo_show_text(cr, l.c_str());
            y += 14;
        }
        cairo_surface_flush(s);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
BENCHMARK(rawCairoVisiblePage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
