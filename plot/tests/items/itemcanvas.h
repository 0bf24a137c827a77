#pragma once
// A transparent image with scale maps for drawing plot items without a plot widget.

#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitem.h"
#include "plot/tests/plotprobe.h"

namespace plottest {

struct ItemCanvas {
    // x from x0 (left edge) to x1 (right edge), y from y0 (bottom) to y1 (top).
    ItemCanvas(int w, int h, double x0, double x1, double y0, double y1)
        : image(w, h, KUV::FormatArgb32), rect(0, 0, w, h)
    {
        image.fill(Zarvik::CkuvRgba(0, 0, 0, 0));
        xMap.setScaleInterval(x0, x1);
        xMap.setPaintInterval(0, w);
        yMap.setScaleInterval(y0, y1);
        yMap.setPaintInterval(h, 0);
    }
    void draw(const Zarvik::CkuvPlotItem &item)
    {
        Zarvik::CkuvPainter painter(&image);
        item.draw(&painter, xMap, yMap, rect);
    }
    Zarvik::kuint32 at(int x, int y) const { return kuvtest::pixel(image, x, y); }
    int alpha(int x, int y) const { return kuvtest::alphaAt(image, x, y); }
    void clear() { image.fill(Zarvik::CkuvRgba(0, 0, 0, 0)); }

    Zarvik::CkuvImage image;
    Zarvik::CkuvPlotScaleMap xMap, yMap;
    Zarvik::CkuvRectF rect;
};

} // namespace plottest
