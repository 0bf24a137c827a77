// Line breaking of a 10,000-character paragraph at 300 pixels beside raw
// cairo measuring the same text once per word.
//
// Goal: the text layout (itemizing, break opportunities, measuring and
// breaking into lines) takes at most twice the time of the reference, which
// asks cairo for the extents of every word and of the space once each and
// fills lines greedily. Both report characters per second.

#include "window/text/kuvtextlayout.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>
#include <vector>

using namespace Zarvik;

namespace {

std::string paragraph()
{
    static const char *words[] = {"mould", "clamp",  "screw", "injection", "pressure", "hold",   "cooling",
                                  "ejector", "cycle", "barrel", "nozzle", "temperature", "melt", "cavity"};
    std::string text;
    unsigned seed = 7;
    while (text.size() < 10000) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % (sizeof words / sizeof words[0])];
        text += ' ';
    }
    text.resize(10000);
    return text;
}

CkuvFont benchFont()
{
    CkuvFont f(CkuvFont::findFile("DejaVuSans.ttf"));
    f.setFontSize(14);
    return f;
}

void textLayoutBreaking(benchmark::State &state)
{
    const CkuvString text = CkuvString::fromStdString(paragraph());
    const CkuvFont font = benchFont();
    CkuvTextLayout layout(text, font);
    int lines = 0;
    for (auto _ : state) {
        layout.beginLayout();
        int y = 0;
        for (CkuvTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(300);
            l.setPosition(CkuvPointF(0, y));
            y += int(l.height()) + 1;
        }
        layout.endLayout();
        lines = layout.lineCount();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(textLayoutBreaking)->Unit(benchmark::kMicrosecond);

void cairoPerWord(benchmark::State &state)
{
    const std::string text = paragraph();
    const CkuvFont font = benchFont();
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t *cr = cairo_create(surface);
    cairo_set_font_face(cr, font.dataPtr());
    cairo_set_font_size(cr, font.fontSize());
    int lines = 0;
    for (auto _ : state) {
        cairo_text_extents_t space;
        cairo_text_extents(cr, " ", &space);
        double x = 0;
        lines = 1;
        std::size_t start = 0;
        std::string word;
        while (start < text.size()) {
            std::size_t end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            word.assign(text, start, end - start);
            cairo_text_extents_t e;
            cairo_text_extents(cr, word.c_str(), &e);
            if (x > 0 && x + e.x_advance > 300) {
                ++lines;
                x = 0;
            }
            x += e.x_advance + space.x_advance;
            start = end + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(cairoPerWord)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
