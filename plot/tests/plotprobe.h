#pragma once
// Helpers for the plot drawing tests: a canvas with a real font, ink boxes and PNGs under build/.

#include "painting/tests/kuvpaintprobe.h"

namespace plottest {

inline Zarvik::CkuvFont sans(int size = 14)
{
    Zarvik::CkuvFont f(kuvtest::fontFile());
    f.setFontSize(size);
    f.setColor(Zarvik::CkuvRgba(0, 0, 0));
    return f;
}

inline void keepPng(const Zarvik::CkuvImage &image, const std::string &name)
{
    image.toPng(kuvtest::pngPath("plot_" + name + ".png"));
}

// The smallest rectangle holding every inked pixel; an invalid rectangle when there is none.
inline Zarvik::CkuvRect inkBox(const Zarvik::CkuvImage &image)
{
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (kuvtest::alphaAt(image, x, y) != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    return Zarvik::CkuvRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

} // namespace plottest
