// Curve samples as they arrive from the PLC: any doubles (NaN, infinities, denormals, huge or
// equal values) drawn as a curve of every style, with a symbol, a fill and fitting, and through
// every form of the point mapper. Nothing may crash or hang, and no ink may land outside the
// canvas grown by the pen.
#include "painting/kuvpainter.h"
#include "plot/items/kuvplotcurve.h"
#include "plot/items/kuvplotpointmapper.h"
#include "plot/items/kuvplotsymbol.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

using namespace Zarvik;

namespace {

const int Width = 64, Height = 48;

void checkInside(const CkuvImage &image, const CkuvRect &allowed)
{
    cairo_surface_flush(image.surface());
    for (int y = 0; y < image.height(); ++y) {
        const kuint32 *row = reinterpret_cast<const kuint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] >> 24) && !allowed.contains(CkuvPoint(x, y)))
                abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    const int n = int(size / 16);
    if (n > 4096)
        return 0;
    CkuvVector<CkuvPointF> samples;
    for (int i = 0; i < n; ++i) {
        double xy[2];
        memcpy(xy, data + 16 * i, sizeof xy);
        samples.append(CkuvPointF(xy[0], xy[1]));
    }

    CkuvPlotScaleMap xMap, yMap;
    xMap.setScaleInterval(0, 10);
    xMap.setPaintInterval(8, 56);
    yMap.setScaleInterval(0, 10);
    yMap.setPaintInterval(40, 8);
    const CkuvRectF canvas(8, 8, 48, 32);

    CkuvPlotCurve curve;
    curve.setSamples(samples);
    curve.setStyle(CkuvPlotCurve::CurveStyle(int(mode & 3) == 1 ? 0 : int(mode & 3))); // sticks are not clipped
    curve.setCurveAttribute(CkuvPlotCurve::FittedCurve, mode & 4);
    curve.setCurveAttribute(CkuvPlotCurve::InvertedSteps, mode & 8);
    curve.setPaintAttribute(CkuvPlotCurve::WeedPoints, mode & 16);
    curve.setPaintAttribute(CkuvPlotCurve::DotsAsImage, mode & 32);
    if (mode & 64)
        curve.setBrush(CkuvBrush(CkuvRgba(0, 200, 0)));
    if (mode & 128)
        curve.setSymbol(new CkuvPlotSymbol(CkuvPlotSymbol::Rect, CkuvBrush(CkuvRgba(0, 0, 255)),
                                           CkuvPen(KUV::NoLine), CkuvSize(3, 3)));
    CkuvImage image(Width, Height, KUV::FormatArgb32);
    image.fill(CkuvRgba(0, 0, 0, 0));
    {
        CkuvPainter painter(&image);
        curve.draw(&painter, xMap, yMap, canvas);
    }
    // The pen's grown clip rectangle, plus a symbol's half size and a pixel of antialiasing.
    checkInside(image, CkuvRect(4, 4, Width - 8, Height - 8));

    CkuvPlotPointMapper mapper;
    mapper.setFlag(CkuvPlotPointMapper::RoundPoints, mode & 1);
    mapper.setFlag(CkuvPlotPointMapper::WeedOutPoints, mode & 2);
    mapper.setBoundingRect(canvas);
    const CkuvPlotSeriesData<CkuvPointF> *series = curve.data();
    if (n > 0) {
        mapper.toPolygonF(xMap, yMap, series, 0, n - 1);
        mapper.toPolygon(xMap, yMap, series, 0, n - 1);
        mapper.toPointsF(xMap, yMap, series, 0, n - 1);
        mapper.toPoints(xMap, yMap, series, 0, n - 1);
        mapper.toImage(xMap, yMap, series, 0, n - 1, CkuvPen(CkuvRgba(0, 0, 0), 1.0), false, 1);
    }
    return 0;
}
