#pragma once
// A colour of four 8-bit channels, kept in the byte order of one 32-bit
// image pixel: blue, green, red, alpha (0xAARRGGBB as a little-endian word).

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvglobalcolor.h"

namespace Zarvik {

class KUV_EXPORT CkuvRgba {
public:
    CkuvRgba() : b(0), g(0), r(0), a(0) {}
    CkuvRgba(kuint8 red, kuint8 green, kuint8 blue, kuint8 alpha = 255) : b(blue), g(green), r(red), a(alpha) {}
    // An entry of the named-colour table; transparent (all zero) past it.
    CkuvRgba(KUV::GlobalColor c);
    CkuvRgba &operator=(KUV::GlobalColor c) { return *this = CkuvRgba(c); }

    kuint8 red() const { return r; }
    kuint8 green() const { return g; }
    kuint8 blue() const { return b; }
    kuint8 alpha() const { return a; }
    void setRed(kuint8 v) { r = v; }
    void setGreen(kuint8 v) { g = v; }
    void setBlue(kuint8 v) { b = v; }
    void setAlpha(kuint8 v) { a = v; }

    // The pixel word 0xAARRGGBB of this colour.
    kuint32 rgba() const { return kuint32(a) << 24 | kuint32(r) << 16 | kuint32(g) << 8 | b; }
    static CkuvRgba fromRgba(kuint32 word)
    {
        return CkuvRgba(kuint8(word >> 16), kuint8(word >> 8), kuint8(word), kuint8(word >> 24));
    }

    // Lighter or darker by a factor in percent, through HSV; alpha is kept.
    CkuvRgba light(int factor = 150) const;
    CkuvRgba dark(int factor = 200) const;
    // Hue 0-359 (65535 for a grey), saturation and value 0-255.
    void getHsv(int &h, int &s, int &v) const;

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
