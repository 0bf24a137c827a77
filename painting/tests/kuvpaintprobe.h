#pragma once
// Pixel probes for painter tests: read one pixel of an ARGB32 image, keep a
// PNG of what a test drew for a person to look at.

#include "kernel/tests/kuvpngout.h"
#include "kernel/tools/kuvimage.h"
#include "painting/kuvpainter.h"

#include <cstdlib>
#include <string>

namespace kuvtest {

// Premultiplied 0xAARRGGBB at (x, y).
inline Zarvik::kuint32 pixel(const Zarvik::CkuvImage &image, int x, int y)
{
    cairo_surface_flush(image.surface());
    const unsigned char *row = image.scanLine(y);
    if (!row || x < 0 || x >= image.width())
        return 0xdeadbeef;
    return reinterpret_cast<const Zarvik::kuint32 *>(row)[x];
}

inline int alphaAt(const Zarvik::CkuvImage &image, int x, int y) { return int(pixel(image, x, y) >> 24); }

// Any ink in the rectangle [x0, x1) × [y0, y1), clipped to the image.
inline bool anyInk(const Zarvik::CkuvImage &image, int x0, int y0, int x1, int y1)
{
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < image.height(); ++y)
        for (int x = x0 < 0 ? 0 : x0; x < x1 && x < image.width(); ++x)
            if (alphaAt(image, x, y) != 0)
                return true;
    return false;
}

inline int inkCount(const Zarvik::CkuvImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += alphaAt(image, x, y) != 0;
    return n;
}

inline void keepPng(const Zarvik::CkuvImage &image, const std::string &name)
{
    image.toPng(pngPath("painting_" + name + ".png"));
}

inline std::string fontFile(const char *name = "DejaVuSans.ttf")
{
    return std::string("/usr/share/fonts/truetype/dejavu/") + name;
}

// An image cleared to transparent with a painter on it.
struct Canvas {
    explicit Canvas(int w = 100, int h = 100) : image(w, h, KUV::FormatArgb32), painter(&image) {}
    Zarvik::CkuvImage image;
    Zarvik::CkuvPainter painter;
    void fillAll(const Zarvik::CkuvRgba &c)
    {
        painter.setBrush(Zarvik::CkuvBrush(c));
        painter.drawRect(-1000, -1000, 3000, 3000);
    }
};

} // namespace kuvtest
