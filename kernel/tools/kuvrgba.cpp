/*
 * Implements colour lookup, lightening and darkening, and ties the colour to the variant type.
 * Brightness changes go through a 16-bit HSV form: toHsv widens the channels, light or dark scales
 * the value, and fromHsv narrows the result back to 8 bits. The extra precision limits rounding
 * loss on the way.
 */
#include "kernel/tools/kuvrgba.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

#include <cmath>

namespace Zarvik {

namespace {

#include "kernel/tools/kuvrgbatable_data_p.h"

// Lies outside the real hues 0 to 35999, so it cannot be mistaken for one.
const int NoHue = 65535;

// Hue in hundredths of a degree (NoHue for a grey), saturation and value
// scaled to 16 bits.
struct Hsv16 {
    int h;
    int s;
    int v;
};

// Halves away from zero.
int round16(float x)
{
    return int(std::lround(x));
}

Hsv16 toHsv(const CkuvRgba &c)
{
    // The factor 257 maps 0-255 exactly onto 0-65535, as 255 * 257 = 65535; a later shift by 8
    // gives the original byte back.
    const float r = c.red() * 257 / 65535.0f;
    const float g = c.green() * 257 / 65535.0f;
    const float b = c.blue() * 257 / 65535.0f;
    const float max = std::fmax(r, std::fmax(g, b));
    const float min = std::fmin(r, std::fmin(g, b));
    const float delta = max - min;
    Hsv16 hsv;
    hsv.v = round16(max * 65535);
    // Also covers black, where max is 0 and the saturation below would divide by zero.
    if (delta == 0) {
        hsv.s = 0;
        hsv.h = NoHue;
        return hsv;
    }
    hsv.s = round16(delta / max * 65535);
    float h;
    if (max == r)
        h = (g - b) / delta;
    else if (max == g)
        h = (b - r) / delta + 2;
    else
        h = (r - g) / delta + 4;
    h *= 60;
    // Happens when red is largest and blue exceeds green: red 255, green 0, blue 128 gives about
    // -30, which becomes about 330.
    if (h < 0)
        h += 360;
    hsv.h = round16(h * 100);
    if (hsv.h >= 36000) // 359.995 and up rounds to a full turn
        hsv.h -= 36000;
    return hsv;
}

CkuvRgba fromHsv(const Hsv16 &hsv, kuint8 alpha)
{
    if (hsv.h == NoHue || hsv.s == 0) {
        const kuint8 grey = kuint8(hsv.v >> 8);
        return CkuvRgba(grey, grey, grey, alpha);
    }
    const float s = hsv.s / 65535.0f;
    const float v = hsv.v / 65535.0f;
    // Splits the hue circle into six sectors of 60 degrees. Hue 12000 gives sector 2 with f = 0,
    // which is pure green at full saturation and value.
    const float sixths = hsv.h / 6000.0f;
    const int i = int(sixths);
    const float f = sixths - i;
    const float p = v * (1 - s);
    const float q = v * (1 - s * f);
    const float t = v * (1 - s * (1 - f));
    float rgb[3];
    switch (i) {
    case 0: rgb[0] = v; rgb[1] = t; rgb[2] = p; break;
    case 1: rgb[0] = q; rgb[1] = v; rgb[2] = p; break;
    case 2: rgb[0] = p; rgb[1] = v; rgb[2] = t; break;
    case 3: rgb[0] = p; rgb[1] = q; rgb[2] = v; break;
    case 4: rgb[0] = t; rgb[1] = p; rgb[2] = v; break;
    default: rgb[0] = v; rgb[1] = p; rgb[2] = q; break;
    }
    kuint8 out[3];
    for (int k = 0; k < 3; ++k)
        out[k] = kuint8(round16(rgb[k] * 65535) >> 8);
    return CkuvRgba(out[0], out[1], out[2], alpha);
}

} // namespace

CkuvRgba::CkuvRgba(KUV::GlobalColor c) : b(0), g(0), r(0), a(0)
{
    if (c >= 0 && c < KUV::transparent) {
        r = kuvColorTable[c][0];
        g = kuvColorTable[c][1];
        b = kuvColorTable[c][2];
        a = 255;
    }
}

CkuvRgba CkuvRgba::light(int factor) const
{
    if (factor <= 0)
        return *this;
    // A factor below 100 means the opposite change: light(50) becomes dark(200). The converted
    // factor is above 100, so the two methods cannot call each other endlessly.
    if (factor < 100)
        return dark(10000 / factor);
    Hsv16 hsv = toHsv(*this);
    hsv.v = int(kint64(factor) * hsv.v / 100);
    if (hsv.v > 65535) {
        // Value beyond the maximum is taken out of saturation, moving the colour towards white.
        // Pure red at 150 gives value 98302, so saturation drops by 32767 to 32768 and the result
        // is (255, 127, 127).
        hsv.s -= hsv.v - 65535;
        hsv.v = 65535;
        if (hsv.s < 0)
            return CkuvRgba(255, 255, 255, a);
    }
    return fromHsv(hsv, a);
}

CkuvRgba CkuvRgba::dark(int factor) const
{
    if (factor <= 0)
        return *this;
    if (factor < 100)
        return light(10000 / factor);
    Hsv16 hsv = toHsv(*this);
    hsv.v = hsv.v * 100 / factor;
    return fromHsv(hsv, a);
}

void CkuvRgba::getHsv(int &h, int &s, int &v) const
{
    const Hsv16 hsv = toHsv(*this);
    h = hsv.h == NoHue ? NoHue : hsv.h / 100;
    s = hsv.s >> 8;
    v = hsv.v >> 8;
}

// Held in the variant's own payload; the variant's rules answer for null.
void construct_rgba(CkuvVariant::Private *d, const void *copy) { KuvGeometryVariant::construct<CkuvRgba>(d, copy); }
void clear_rgba(CkuvVariant::Private *) {}
bool compare_rgba(const CkuvVariant::Private *a, const CkuvVariant::Private *b)
{
    return KuvGeometryVariant::compare<CkuvRgba>(a, b);
}

CkuvVariant::CkuvVariant(const CkuvRgba &v) : CkuvVariant(KuvGeometryVariant::typeId<CkuvRgba>("CkuvRgba"), &v) {}
KUV_VARIANT_TYPE_ID(CkuvRgba)
CkuvRgba CkuvVariant::toRgba() const { return KuvGeometryVariant::read<CkuvRgba>(*this, CkuvVariant::Color); }

} // namespace Zarvik
