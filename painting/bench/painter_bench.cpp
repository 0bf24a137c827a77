// The painter beside raw cairo doing the same drawing on the same surface.
// Goals: each painter figure at most 1.2 times its raw cairo figure; text
// metrics with a warm cache at least 5 times faster than measuring each time.
// TextCacheMemory reports the heap the cache holds after 100,000 strings.

#include "painting/kuvpainter_p.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>

#include <string>
#include <vector>

using namespace Zarvik;

namespace {

const char *const fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int W = 800, H = 600;

// Declared ahead of the painter or context in each benchmark, so the image outlives whatever draws
// on it.
struct Target {
    Target() : image(W, H, KUV::FormatArgb32) {}
    CkuvImage image;
};

// The raw text benchmarks repeat this size in cairo_set_font_size, since a cairo font face carries
// none; change both together.
CkuvFont benchFont()
{
    CkuvFont f(fontFile);
    f.setFontSize(14);
    return f;
}

// Raw cairo set up as the painter sets itself up for a solid pen.
cairo_t *rawContext(Target &t, double width = 2.0)
{
    // The caller owns the context and must destroy it.
    cairo_t *cr = cairo_create(t.image.surface());
    cairo_set_line_width(cr, width);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 1, 1);
    return cr;
}

// The same colours and width as the raw side: a blue pen 2 wide, and a fill of (1, 200/255, 0).
void painterShapes(CkuvPainter &p)
{
    p.setPen(CkuvPen(CkuvRgba(0, 0, 255), 2.0));
    p.setBrush(CkuvBrush(CkuvRgba(255, 200, 0)));
}

// Fill in the brush colour, then stroke in the pen colour, as the painter does.
void rawFillStroke(cairo_t *cr, cairo_pattern_t *fill)
{
    // The restore brings back the pen colour for the stroke. The path is not part of cairo's saved
    // state, so what cairo_fill_preserve kept is still there to stroke.
    cairo_save(cr);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_restore(cr);
    cairo_stroke(cr);
}

// Scatters positions over 0..n-1 in a repeatable way, so the painter and raw loops draw at the
// same places: at(1, 800) is 37 and at(22, 800) is 814 % 800 = 14. Callers subtract the shape's
// size from n to keep it on the surface.
double at(int i, int n) { return double((i * 37) % n); }

void BM_PainterLines(benchmark::State &state)
{
    Target t;
    CkuvPainter p(&t.image);
    p.setPen(CkuvPen(CkuvRgba(0, 0, 255), 2.0));
    int i = 0;
    for (auto _ : state) {
        // Consecutive values of i supply the four coordinates: the first line runs from (0, 37) to
        // (74, 111).
        p.drawLine(at(i, W), at(i + 1, H), at(i + 2, W), at(i + 3, H));
        ++i;
    }
}
BENCHMARK(BM_PainterLines);

void BM_RawLines(benchmark::State &state)
{
    Target t;
    cairo_t *cr = rawContext(t);
    int i = 0;
    for (auto _ : state) {
        cairo_new_path(cr);
        cairo_move_to(cr, at(i, W), at(i + 1, H));
        cairo_line_to(cr, at(i + 2, W), at(i + 3, H));
        cairo_stroke(cr);
        ++i;
    }
    cairo_destroy(cr);
}
BENCHMARK(BM_RawLines);

void BM_PainterRects(benchmark::State &state)
{
    Target t;
    CkuvPainter p(&t.image);
    painterShapes(p);
    int i = 0;
    for (auto _ : state) {
        p.drawRect(at(i, W - 60), at(i + 1, H - 40), 60, 40);
        ++i;
    }
}
BENCHMARK(BM_PainterRects);

void BM_RawRects(benchmark::State &state)
{
    Target t;
    cairo_t *cr = rawContext(t);
    // Created once, so the loop times drawing and not pattern creation. The divisor must be a
    // double: 200 / 255 in integers is 0.
    cairo_pattern_t *fill = cairo_pattern_create_rgba(1, 200 / 255.0, 0, 1);
    int i = 0;
    for (auto _ : state) {
        cairo_new_path(cr);
        cairo_rectangle(cr, at(i, W - 60), at(i + 1, H - 40), 60, 40);
        rawFillStroke(cr, fill);
        ++i;
    }
    cairo_pattern_destroy(fill);
    cairo_destroy(cr);
}
BENCHMARK(BM_RawRects);

void BM_PainterRoundedRects(benchmark::State &state)
{
    Target t;
    CkuvPainter p(&t.image);
    painterShapes(p);
    int i = 0;
    for (auto _ : state) {
        p.drawRoundedRect(at(i, W - 60), at(i + 1, H - 40), 60, 40, 8, 8, KUV::AbsoluteSize);
        ++i;
    }
}
BENCHMARK(BM_PainterRoundedRects);

void BM_RawRoundedRects(benchmark::State &state)
{
    Target t;
    cairo_t *cr = rawContext(t);
    cairo_pattern_t *fill = cairo_pattern_create_rgba(1, 200 / 255.0, 0, 1);
    // Distance of the Bézier control points from the corner, for a radius of 8. A quarter circle
    // needs them about 0.5523 of the radius from the tangent points, which leaves 0.4477 from the
    // corner: 3.58 here.
    const double k = 8 * 0.4477152502;
    int i = 0;
    for (auto _ : state) {
        // The far edges lie at size minus one: for i = 0 the outline spans x 0..59 and y 37..76.
        const double x = at(i, W - 60), y = at(i + 1, H - 40), r = x + 59, b = y + 39;
        cairo_new_path(cr);
        // The outline starts after the top left corner and runs clockwise; the last curve ends on
        // this same point.
        cairo_move_to(cr, x + 8, y);
        cairo_line_to(cr, r - 8, y);
        cairo_curve_to(cr, r - k, y, r, y + k, r, y + 8);
        cairo_line_to(cr, r, b - 8);
        cairo_curve_to(cr, r, b - k, r - k, b, r - 8, b);
        cairo_line_to(cr, x + 8, b);
        cairo_curve_to(cr, x + k, b, x, b - k, x, b - 8);
        cairo_line_to(cr, x, y + 8);
        cairo_curve_to(cr, x, y + k, x + k, y, x + 8, y);
        rawFillStroke(cr, fill);
        ++i;
    }
    cairo_pattern_destroy(fill);
    cairo_destroy(cr);
}
BENCHMARK(BM_RawRoundedRects);

// Twenty points 18 degrees apart, alternating between radius 40 and 15, make a star with ten tips.
// Around (100, 100) the first is (140, 100) and the second about (114.3, 104.6). The first point
// is not repeated at the end.
std::vector<CkuvPointF> star(double cx, double cy)
{
    std::vector<CkuvPointF> pts;
    for (int k = 0; k < 20; ++k) {
        const double r = k % 2 ? 15 : 40;
        pts.emplace_back(cx + r * std::cos(k * 3.14159265358979 / 10), cy + r * std::sin(k * 3.14159265358979 / 10));
    }
    return pts;
}

void BM_PainterPolygons(benchmark::State &state)
{
    Target t;
    CkuvPainter p(&t.image);
    painterShapes(p);
    const std::vector<CkuvPointF> pts = star(100, 100);
    int i = 0;
    for (auto _ : state) {
        // Only the translation changes, so the points are computed once. They lie within 60..140,
        // and the largest shift across is 599, so the star stays on the surface.
        p.setMatrix(CkuvMatrix(1, 0, 0, 1, at(i, W - 200), at(i + 1, H - 200)));
        p.drawPolygon(pts.data(), int(pts.size()));
        ++i;
    }
}
BENCHMARK(BM_PainterPolygons);

void BM_RawPolygons(benchmark::State &state)
{
    Target t;
    cairo_t *cr = rawContext(t);
    cairo_pattern_t *fill = cairo_pattern_create_rgba(1, 200 / 255.0, 0, 1);
    const std::vector<CkuvPointF> pts = star(100, 100);
    int i = 0;
    for (auto _ : state) {
        cairo_matrix_t m;
        cairo_matrix_init(&m, 1, 0, 0, 1, at(i, W - 200), at(i + 1, H - 200));
        // Replaces the whole matrix, so shifts do not add up from one pass to the next.
        cairo_set_matrix(cr, &m);
        cairo_new_path(cr);
        cairo_move_to(cr, pts[0].x(), pts[0].y());
        for (std::size_t k = 1; k < pts.size(); ++k)
            cairo_line_to(cr, pts[k].x(), pts[k].y());
        rawFillStroke(cr, fill);
        ++i;
    }
    cairo_pattern_destroy(fill);
    cairo_destroy(cr);
}
BENCHMARK(BM_RawPolygons);

// The text loops pick an entry with i & 3, which relies on there being exactly four.
const char *const runs[] = {"Injection speed", "Clamp force 1250 kN", "Nozzle temperature", "Cycle 00:12.4"};

void BM_PainterTextRuns(benchmark::State &state)
{
    Target t;
    CkuvPainter p(&t.image);
    p.setFont(benchFont());
    int i = 0;
    for (auto _ : state) {
        // The 20 added to y keeps it within 20..579, leaving room for the glyphs above the
        // baseline.
        p.drawTextItem(int(at(i, W - 200)), 20 + int(at(i + 1, H - 40)), runs[i & 3]);
        ++i;
    }
}
BENCHMARK(BM_PainterTextRuns);

void BM_RawTextRuns(benchmark::State &state)
{
    Target t;
    // Text needs neither the line width nor the antialias setting of rawContext, so a plain
    // context does.
    cairo_t *cr = cairo_create(t.image.surface());
    const CkuvFont font = benchFont();
    cairo_set_font_face(cr, font.dataPtr());
    cairo_set_font_size(cr, 14);
    int i = 0;
    for (auto _ : state) {
        cairo_save(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_move_to(cr, at(i, W - 200), 20 + at(i + 1, H - 40));
        cairo_show_text(cr, runs[i & 3]);
        cairo_restore(cr);
        ++i;
    }
    cairo_destroy(cr);
}
BENCHMARK(BM_RawTextRuns);

CkuvImage icon()
{
    CkuvImage image(48, 48, KUV::FormatArgb32);
    // The alpha of 180 makes each blit blend with what is below it, where an opaque icon could be
    // copied.
    image.fill(CkuvRgba(40, 120, 200, 180));
    return image;
}

void BM_PainterImageBlits(benchmark::State &state)
{
    Target t;
    CkuvPainter p(&t.image);
    const CkuvImage img = icon();
    int i = 0;
    for (auto _ : state) {
        p.drawImage(at(i, W - 48), at(i + 1, H - 48), img);
        ++i;
    }
}
BENCHMARK(BM_PainterImageBlits);

void BM_RawImageBlits(benchmark::State &state)
{
    Target t;
    cairo_t *cr = cairo_create(t.image.surface());
    const CkuvImage img = icon();
    int i = 0;
    for (auto _ : state) {
        const double x = at(i, W - 48), y = at(i + 1, H - 48);
        cairo_save(cr);
        // The offset puts the icon's origin at (x, y), under the rectangle filled next. Without it
        // the icon would sit at the surface's origin and most rectangles would sample empty space.
        cairo_set_source_surface(cr, img.surface(), x, y);
        cairo_rectangle(cr, x, y, 48, 48);
        cairo_fill(cr);
        cairo_restore(cr);
        ++i;
    }
    cairo_destroy(cr);
}
BENCHMARK(BM_RawImageBlits);

std::vector<std::string> labels(int n, const char *prefix)
{
    std::vector<std::string> out;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

void BM_TextMetricsWarmCache(benchmark::State &state)
{
    Target t;
    CkuvPainter p(&t.image);
    p.setFont(benchFont());
    const std::vector<std::string> texts = labels(200, "Parameter ");
    // Measures each text once before timing, so the loop asks only for texts already seen.
    for (const std::string &s : texts)
        p.metricsText(s);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.metricsText(texts[i % texts.size()]));
        ++i;
    }
}
BENCHMARK(BM_TextMetricsWarmCache);

void BM_TextMetricsCairoEachTime(benchmark::State &state)
{
    Target t;
    cairo_t *cr = cairo_create(t.image.surface());
    const CkuvFont font = benchFont();
    cairo_set_font_face(cr, font.dataPtr());
    cairo_set_font_size(cr, 14);
    const std::vector<std::string> texts = labels(200, "Parameter ");
    std::size_t i = 0;
    for (auto _ : state) {
        cairo_text_extents_t e;
        // Uses the same 200 texts in the same order as the warm cache benchmark, but has cairo
        // work out the extents on each pass.
        cairo_text_extents(cr, texts[i % texts.size()].c_str(), &e);
        benchmark::DoNotOptimize(e.x_advance);
        ++i;
    }
    cairo_destroy(cr);
}
BENCHMARK(BM_TextMetricsCairoEachTime);

void BM_TextCacheMemory(benchmark::State &state)
{
    // Built before the first heap reading, so the strings' own memory is not counted as the
    // cache's.
    const std::vector<std::string> texts = labels(100000, "Distinct label number ");
    for (auto _ : state) {
        // The cache is static and shared between painters, so entries from earlier benchmarks
        // would otherwise remain in the count.
        CkuvPainterData::font_info_cache.clear();
        Target t;
        CkuvPainter p(&t.image);
        p.setFont(benchFont());
        malloc_trim(0);
        // Taken after the image, painter and font exist, so the difference covers what measuring
        // the texts allocates. The field counts bytes in use on the heap, without blocks mapped
        // separately.
        const std::size_t before = mallinfo2().uordblks;
        for (const std::string &s : texts)
            p.metricsText(s);
        const std::size_t after = mallinfo2().uordblks;
        state.counters["entries"] = double(CkuvPainterData::font_info_cache.size());
        state.counters["MiB"] = double(after - before) / (1024.0 * 1024.0);
        // Divides by the number of texts, not by the cache's entry count: a growth of 25 MiB over
        // 100,000 texts gives about 262 bytes.
        state.counters["bytes_per_entry"] = double(after - before) / double(texts.size());
    }
}
// One pass is enough for a memory figure; each further pass would clear the cache, fill it again
// and overwrite the counters.
BENCHMARK(BM_TextCacheMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
