#pragma once
// A colour of four 8-bit channels, kept in the byte order of one 32-bit
// image pixel: blue, green, red, alpha (0xAARRGGBB as a little-endian word).

#include "kernel/kuvglobal.h"

namespace Zarvik {

class KUV_EXPORT CkuvRgba {
public:
    CkuvRgba() : b(0), g(0), r(0), a(0) {}
    CkuvRgba(kuint8 red, kuint8 green, kuint8 blue, kuint8 alpha = 255) : b(blue), g(green), r(red), a(alpha) {}

    kuint8 red() const { return r; }
    kuint8 green() const { return g; }
    kuint8 blue() const { return b; }
    kuint8 alpha() const { return a; }
    void setRed(kuint8 v) { r = v; }
    void setGreen(kuint8 v) { g = v; }
    void setBlue(kuint8 v) { b = v; }
    void setAlpha(kuint8 v) { a = v; }

    bool operator==(const CkuvRgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const CkuvRgba &o) const { return !(*this == o); }

private:
    kuint8 b;
    kuint8 g;
    kuint8 r;
    kuint8 a;
};

KUV_DECLARE_ELEMENT_KIND(CkuvRgba, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
