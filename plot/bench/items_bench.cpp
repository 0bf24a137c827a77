// Raster and histogram drawing.
// - A 512 x 512 spectrogram (mould temperature map) rendered onto an 800 x 480 canvas through
//   the default blue-to-yellow colour map, beside a plain loop that maps the same values through
//   the same map's 256-entry colour table into an 800 x 480 image (goal: at most 2 times).
// - A histogram of 10^6 samples: binned into 100 bins and drawn as columns onto the canvas
//   (report).

#include "painting/kuvpainter.h"
#include "plot/items/kuvplothistogram.h"
#include "plot/items/kuvplotrasterdata.h"
#include "plot/items/kuvplotspectrogram.h"
#include "plot/scales/kuvplotcolormap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace Zarvik;

namespace {

const int Width = 800, Height = 480, Cells = 512;

// Fills the matrix row by row, so cell (r, c) is at r * Cells + c; the colour table loop relies on
// this order.
CkuvVector<double> temperatures()
{
    CkuvVector<double> v;
    v.reserve(Cells * Cells);
    for (int r = 0; r < Cells; ++r)
        for (int c = 0; c < Cells; ++c)
            v.append(40.0 + 30.0 * std::exp(-((c - 256.0) * (c - 256.0) + (r - 200.0) * (r - 200.0)) / 20000.0) +
                     2.0 * std::sin(c * 0.05) * std::cos(r * 0.07));
    return v;
}

struct Scene {
    Scene() : image(Width, Height, KUV::FormatArgb32)
    {
        xMap.setScaleInterval(0, Cells);
        xMap.setPaintInterval(0, Width);
        yMap.setScaleInterval(0, Cells);
        // The paint interval runs backwards because pixel rows count downwards: value 0 lies at
        // the bottom edge.
        yMap.setPaintInterval(Height, 0);
    }
    CkuvImage image;
    CkuvPlotScaleMap xMap, yMap;
    const CkuvRectF canvas = CkuvRectF(0, 0, Width, Height);
};

// The temperatures stay between 38 and 72, so the range covers them without clipping.
const CkuvPlotInterval ZRange(30.0, 75.0);

void BM_SpectrogramRender(benchmark::State &state)
{
    Scene scene;
    CkuvPlotSpectrogram spectrogram;
    auto *data = new CkuvPlotMatrixRasterData;
    // The X and Y intervals match the scale intervals of the scene's maps, so the matrix fills the
    // whole canvas.
    data->setInterval(CkuvPlotRasterData::XAxis, CkuvPlotInterval(0, Cells));
    data->setInterval(CkuvPlotRasterData::YAxis, CkuvPlotInterval(0, Cells));
    data->setInterval(CkuvPlotRasterData::ZAxis, ZRange);
    data->setValueMatrix(temperatures(), Cells);
    spectrogram.setData(data);
    for (auto _ : state) {
        // The painter is built and destroyed inside the loop, so its cost is part of the measured
        // time.
        CkuvPainter painter(&scene.image);
        spectrogram.draw(&painter, scene.xMap, scene.yMap, scene.canvas);
    }
    cairo_surface_flush(scene.image.surface());
    // Items are canvas pixels, 384,000 per pass, as in the colour table loop, which makes the two
    // rates comparable.
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

// The reference: every canvas pixel takes its cell's value through the colour table.
void BM_ColourTableLoop(benchmark::State &state)
{
    Scene scene;
    const CkuvVector<double> values = temperatures();
    // The table and the two index lists are made before the timed loop, which leaves only lookups
    // and arithmetic to measure.
    const CkuvVector<kuint32> table = CkuvPlotLinearColorMap().colorTable(ZRange);
    std::vector<int> column(Width), row(Height);
    // Pixel centres are mapped to cells: x = 0 gives 0.32, cell 0, and x = 799 gives 511.68, cell
    // 511.
    for (int x = 0; x < Width; ++x)
        column[size_t(x)] = std::min(Cells - 1, int((x + 0.5) * Cells / Width));
    // The row is flipped to agree with yMap: y = 0 gives 511.47, row 511, and y = 479 gives 0.53,
    // row 0.
    for (int y = 0; y < Height; ++y)
        row[size_t(y)] = std::min(Cells - 1, int((Height - y - 0.5) * Cells / Height));
    const double scale = 255.0 / ZRange.width();
    for (auto _ : state) {
        for (int y = 0; y < Height; ++y) {
            kuint32 *line = reinterpret_cast<kuint32 *>(scene.image.scanLine(y));
            const double *cells = values.constData() + row[size_t(y)] * Cells;
            for (int x = 0; x < Width; ++x) {
                // Adding 0.5 rounds to the nearest entry: 40 degrees is 10 above the minimum,
                // times 5.667 is 56.67, so entry 57.
                const int index = int((cells[column[size_t(x)]] - ZRange.minValue()) * scale + 0.5);
                // The clamp keeps the index within the table's 256 entries.
                line[x] = table.at(std::min(255, std::max(0, index)));
            }
        }
        // The pixels were written through scanLine() without a painter, so the image has to be
        // told that they changed.
        scene.image.markDirty();
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void BM_HistogramBinAndDraw(benchmark::State &state)
{
    Scene scene;
    // The fixed seed gives the same weights on every run, so results can be compared.
    std::mt19937 gen(11);
    std::normal_distribution<double> weight(250.0, 4.0); // part weights in grams
    std::vector<double> parts(size_t(state.range(0)));
    for (double &p : parts)
        p = weight(gen);
    const int bins = 100;
    // The limits lie five standard deviations either side of the mean, and each bin is 0.4 g wide.
    const double lo = 230.0, hi = 270.0, width = (hi - lo) / bins;
    CkuvPlotHistogram histogram;
    histogram.setBrush(CkuvBrush(CkuvRgba(90, 140, 220)));
    histogram.setPen(CkuvRgba(20, 40, 90), 1.0);
    // These maps replace the scene's, whose scales run from 0 to 512 cells.
    CkuvPlotScaleMap yMap;
    yMap.setPaintInterval(Height, 0);
    CkuvPlotScaleMap xMap;
    xMap.setScaleInterval(lo, hi);
    xMap.setPaintInterval(0, Width);
    for (auto _ : state) {
        std::vector<int> counts(bins, 0);
        for (double p : parts) {
            // For example 251 g is 21 above lo, and 21 / 0.4 = 52.5 falls into bin 52.
            const int b = int((p - lo) / width);
            // A weight of 270 g or more gives an index of at least 100, past the end of counts.
            if (b >= 0 && b < bins)
                ++counts[size_t(b)];
        }
        CkuvVector<CkuvPlotIntervalSample> samples;
        samples.reserve(bins);
        for (int b = 0; b < bins; ++b)
            samples.append(CkuvPlotIntervalSample(counts[size_t(b)], lo + b * width, lo + (b + 1) * width));
        histogram.setSamples(samples);
        // The tallest column sets the scale, so this has to wait for the counts and come before
        // draw().
        yMap.setScaleInterval(0, *std::max_element(counts.begin(), counts.end()));
        scene.image.fill(CkuvRgba(255, 255, 255));
        CkuvPainter painter(&scene.image);
        histogram.draw(&painter, xMap, yMap, scene.canvas);
    }
    cairo_surface_flush(scene.image.surface());
    // Items here are the binned samples, not pixels, so this rate does not compare with the
    // spectrogram's.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_SpectrogramRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourTableLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistogramBinAndDraw)->Arg(1000000)->Unit(benchmark::kMillisecond);
