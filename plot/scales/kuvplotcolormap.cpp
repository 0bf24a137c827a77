/*
 * Turns data values into 32-bit ARGB colours relative to a value interval. The base class builds
 * tables and lines from the virtual rgb; the linear map interpolates between sorted colour stops,
 * and the alpha map keeps one colour and varies its opacity. NaN values and intervals without a
 * positive width give 0, which is fully transparent. The linear map's rgbLine has its own faster
 * loops that must yield the same colours as rgb, so a change to the interpolation has to be made
 * in colorAt, the scalar lambda and the SSE2 loop together.
 */
#include "plot/scales/kuvplotcolormap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zarvik {

namespace {

// One stop with its interpolation to the next stop worked out in advance: a component at t, from 0
// to 1 between the two, is int(r0 + t * r1). The last stop keeps zero steps.
struct ColorStop {
    double pos = 0.0;
    kuint32 rgb = 0;
    // Must be declared before r0 to a0: members are initialised in declaration order, and the
    // constructor computes those from these.
    int r = 0, g = 0, b = 0, a = 0;
    double r1 = 0.0, g1 = 0.0, b1 = 0.0, a1 = 0.0; // steps to the next stop
    double r0 = 0.0, g0 = 0.0, b0 = 0.0, a0 = 0.0; // component + 0.5, so truncation rounds
    double posStep = 0.0;

    ColorStop() = default;
    ColorStop(double p, const CkuvRgba &c)
        : pos(p), rgb(c.rgba()), r(c.red()), g(c.green()), b(c.blue()), a(c.alpha()), r0(r + 0.5), g0(g + 0.5),
          b0(b + 0.5), a0(a + 0.5)
    {
    }
    void updateSteps(const ColorStop &next)
    {
        // Steps may be negative. From red 200 to 100 the step is -100, and t 0.25 gives 200.5 - 25
        // = 175.5, truncated to 175.
        r1 = next.r - r;
        g1 = next.g - g;
        b1 = next.b - b;
        a1 = next.a - a;
        posStep = next.pos - pos;
    }
};

bool unusable(const CkuvPlotInterval &interval, double value)
{
    // The negated comparison also rejects a NaN width, and a zero width that would otherwise be a
    // divisor in the ratio.
    return std::isnan(value) || !interval.isValid() || !(interval.maxValue() - interval.minValue() > 0.0);
}

CkuvRgba fromArgb(kuint32 v)
{
    // Alpha sits in the top byte but is the constructor's last argument: 0x80ff0000 becomes red
    // 255, green 0, blue 0, alpha 128.
    return CkuvRgba(kuint8(v >> 16), kuint8(v >> 8), kuint8(v), kuint8(v >> 24));
}

} // namespace

CkuvPlotColorMap::CkuvPlotColorMap(Format format) : m_format(format) {}

CkuvPlotColorMap::~CkuvPlotColorMap() = default;

CkuvVector<kuint32> CkuvPlotColorMap::colorTable(const CkuvPlotInterval &interval) const
{
    CkuvVector<kuint32> table(256, 0u);
    if (!interval.isValid())
        return table;
    // 255 steps for 256 entries, so entry 0 stands for the minimum and entry 255 for the maximum.
    // For the interval 0 to 510 the step is 2 and entry 10 holds the colour of 20.
    const double step = (interval.maxValue() - interval.minValue()) / 255.0;
    for (int i = 0; i < 256; ++i)
        table[i] = rgb(interval, interval.minValue() + i * step);
    return table;
}

void CkuvPlotColorMap::rgbLine(const CkuvPlotInterval &interval, const double *values, kuint32 *out,
                               int count) const
{
    for (int i = 0; i < count; ++i)
        out[i] = rgb(interval, values[i]);
}

struct CkuvPlotLinearColorMap::PrivateData {
    std::vector<ColorStop> stops;
    bool alpha = false;
    Mode mode = InterpolatedColors;

    // Keeps the stops sorted by position, which the binary search in colorAt relies on. A stop at
    // a position already in use goes behind the existing one, making a hard edge: the earlier
    // colour ends the range on the left and the later one starts the range on the right.
    void insert(double pos, const CkuvRgba &color)
    {
        size_t index = 0;
        if (!stops.empty()) {
            size_t lo = 0, hi = stops.size();
            while (lo < hi) { // first stop above pos
                const size_t mid = (lo + hi) / 2;
                if (stops[mid].pos <= pos)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            index = lo;
            // A following stop closer than 0.001 is overwritten instead of getting a near twin.
            // With stops at 0, 0.5 and 1, inserting 0.4995 replaces the one at 0.5, while 0.4
            // becomes a new stop.
            if (index == stops.size() || std::fabs(stops[index].pos - pos) >= 0.001)
                stops.insert(stops.begin() + long(index), ColorStop());
        } else {
            stops.resize(1);
        }
        stops[index] = ColorStop(pos, color);
        // The flag is set here and cleared only by setColorInterval. If it stays set after a
        // translucent stop was replaced, colours are still right, as colorAt then uses the stops'
        // own alpha.
        if (color.alpha() != 255)
            alpha = true;
        // Two ranges change with a new stop: the one leading to it and the one leaving it.
        // Updating just one would leave a jump in the gradient.
        if (index > 0)
            stops[index - 1].updateSteps(stops[index]);
        if (index + 1 < stops.size())
            stops[index].updateSteps(stops[index + 1]);
    }
};

CkuvPlotLinearColorMap::CkuvPlotLinearColorMap(Format format)
    : CkuvPlotLinearColorMap(CkuvRgba(0, 0, 255), CkuvRgba(255, 255, 0), format)
{
}

CkuvPlotLinearColorMap::CkuvPlotLinearColorMap(const CkuvRgba &color1, const CkuvRgba &color2, Format format)
    : CkuvPlotColorMap(format), d_data(new PrivateData)
{
    d_data->stops.reserve(256);
    setColorInterval(color1, color2);
}

CkuvPlotLinearColorMap::~CkuvPlotLinearColorMap() { delete d_data; }

void CkuvPlotLinearColorMap::setMode(Mode mode) { d_data->mode = mode; }

CkuvPlotLinearColorMap::Mode CkuvPlotLinearColorMap::mode() const { return d_data->mode; }

void CkuvPlotLinearColorMap::setColorInterval(const CkuvRgba &color1, const CkuvRgba &color2)
{
    // Drops stops added in between as well. The two inserts below leave at least two stops from
    // construction on, so front() and back() elsewhere need no empty check.
    d_data->stops.clear();
    d_data->alpha = false;
    d_data->insert(0.0, color1);
    d_data->insert(1.0, color2);
}

void CkuvPlotLinearColorMap::addColorStop(double value, const CkuvRgba &color)
{
    // Positions outside 0 to 1 are ignored, and so is NaN, which fails both comparisons.
    if (value >= 0.0 && value <= 1.0)
        d_data->insert(value, color);
}

CkuvVector<double> CkuvPlotLinearColorMap::colorStops() const
{
    CkuvVector<double> out;
    for (const ColorStop &s : d_data->stops)
        out.append(s.pos);
    return out;
}

CkuvRgba CkuvPlotLinearColorMap::color1() const { return fromArgb(d_data->stops.front().rgb); }

CkuvRgba CkuvPlotLinearColorMap::color2() const { return fromArgb(d_data->stops.back().rgb); }

namespace {

// One colour of a stop table for a ratio strictly between 0 and 1.
inline kuint32 colorAt(const std::vector<ColorStop> &stops, double ratio, bool step, bool alpha)
{
    size_t lo = 0, hi = stops.size();
    while (lo < hi) { // the first stop above ratio
        const size_t mid = (lo + hi) / 2;
        if (stops[mid].pos <= ratio)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The stop at or just below the ratio, whose range contains it.
    const ColorStop &s = stops[lo > 0 ? lo - 1 : 0];
    // In step mode the left stop's colour holds until the next stop. The posStep test prevents a
    // division by zero for a stop that has no range of its own.
    if (step || s.posStep <= 0.0)
        return s.rgb;
    // Rescales the ratio to this range. With stops at 0 and 0.5 whose red goes from 0 to 200,
    // ratio 0.125 gives t 0.25 and red int(0.5 + 50) = 50.
    const double t = (ratio - s.pos) / s.posStep;
    const int r = int(s.r0 + t * s.r1);
    const int g = int(s.g0 + t * s.g1);
    const int b = int(s.b0 + t * s.b1);
    kuint32 out = (kuint32(r & 0xff) << 16) | (kuint32(g & 0xffff) << 8) | kuint32(b & 0xff);
    // If all stops are opaque the alpha byte is set directly, with no interpolation.
    if (!alpha)
        out |= 0xff000000u;
    else if (s.a1 == 0.0)
        out |= kuint32(s.a & 0xff) << 24;
    else
        out |= kuint32(int(s.a0 + t * s.a1) & 0xff) << 24;
    return out;
}

} // namespace

// Values outside the interval take the colour of the nearer end. With the default blue to yellow
// and the interval 10 to 20, value 15 has ratio 0.5, each component comes to 128, and the result
// is 0xff808080.
kuint32 CkuvPlotLinearColorMap::rgb(const CkuvPlotInterval &interval, double value) const
{
    if (unusable(interval, value))
        return 0u;
    const std::vector<ColorStop> &stops = d_data->stops;
    const double ratio = (value - interval.minValue()) / (interval.maxValue() - interval.minValue());
    if (ratio <= 0.0)
        return stops.front().rgb;
    if (ratio >= 1.0)
        return stops.back().rgb;
    return colorAt(stops, ratio, d_data->mode == StepColors, d_data->alpha);
}

void CkuvPlotLinearColorMap::rgbLine(const CkuvPlotInterval &interval, const double *values, kuint32 *out,
                                     int count) const
{
    // The same colours as rgb() value by value, with the interval checks done once.
    if (unusable(interval, 0.0)) {
        // The check above concerns the interval alone, as 0.0 is not NaN; NaN among the values is
        // dealt with value by value below.
        std::fill(out, out + count, 0u);
        return;
    }
    const std::vector<ColorStop> &stops = d_data->stops;
    const double min = interval.minValue(), width = interval.maxValue() - interval.minValue();
    const kuint32 first = stops.front().rgb, last = stops.back().rgb;
    const bool step = d_data->mode == StepColors, alpha = d_data->alpha;
    // These conditions describe the table setColorInterval leaves for two opaque colours, in
    // interpolating mode.
    if (stops.size() == 2 && !step && !alpha && stops[0].pos == 0.0 && stops[0].posStep == 1.0) {
        // Two stops at 0 and 1: the ratio is the interpolation parameter itself (exactly so,
        // as (r - 0) / 1 == r), so no search and no second division.
        // The stop's steps in locals: stores through out could otherwise reload them per value.
        const double r0 = stops[0].r0, g0 = stops[0].g0, b0 = stops[0].b0;
        const double r1 = stops[0].r1, g1 = stops[0].g1, b1 = stops[0].b1;
        auto one = [&](int i) {
            const double t = (values[i] - min) / width;
            if (t > 0.0 && t < 1.0) { // NaN fails both
                const int r = int(r0 + t * r1), g = int(g0 + t * g1), b = int(b0 + t * b1);
                out[i] = 0xff000000u | (kuint32(r & 0xff) << 16) | (kuint32(g & 0xffff) << 8) | kuint32(b & 0xff);
            } else {
                // NaN fails both comparisons here too and ends as 0, the same result rgb gives.
                out[i] = t <= 0.0 ? first : (t >= 1.0 ? last : 0u);
            }
        };
        // Shared by both loops: the paired loop leaves at most one value for the scalar loop,
        // which does all the work where SSE2 is not available.
        int i = 0;
#if defined(__SSE2__)
        // Two values at a time with the same operations (a separate multiply and add, a
        // truncating conversion), so the colours are those of the loop below bit for bit.
        const __m128d vMin = _mm_set1_pd(min), vWidth = _mm_set1_pd(width), vZero = _mm_setzero_pd(),
                      vOne = _mm_set1_pd(1.0);
        const __m128d vr0 = _mm_set1_pd(r0), vg0 = _mm_set1_pd(g0), vb0 = _mm_set1_pd(b0);
        const __m128d vr1 = _mm_set1_pd(r1), vg1 = _mm_set1_pd(g1), vb1 = _mm_set1_pd(b1);
        const __m128i byte = _mm_set1_epi32(0xff), word = _mm_set1_epi32(0xffff),
                      opaque = _mm_set1_epi32(int(0xff000000u));
        for (; i + 2 <= count; i += 2) {
            const __m128d t = _mm_div_pd(_mm_sub_pd(_mm_loadu_pd(values + i), vMin), vWidth);
            // Mask 3 means both values lie strictly inside the interval. Otherwise the pair goes
            // through the scalar code, which handles ends and NaN: t values 0.4 and 1.2 give mask
            // 1, so both are done there.
            if (_mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(t, vZero), _mm_cmplt_pd(t, vOne))) != 3) {
                one(i);
                one(i + 1);
                continue;
            }
            // The conversion puts two integers in the low half of the register, one for each
            // pixel.
            const __m128i r = _mm_and_si128(_mm_cvttpd_epi32(_mm_add_pd(vr0, _mm_mul_pd(t, vr1))), byte);
            const __m128i g = _mm_and_si128(_mm_cvttpd_epi32(_mm_add_pd(vg0, _mm_mul_pd(t, vg1))), word);
            const __m128i b = _mm_and_si128(_mm_cvttpd_epi32(_mm_add_pd(vb0, _mm_mul_pd(t, vb1))), byte);
            const __m128i argb =
                _mm_or_si128(_mm_or_si128(opaque, _mm_slli_epi32(r, 16)), _mm_or_si128(_mm_slli_epi32(g, 8), b));
            // Writes just the 8 bytes of two pixels; a full 16-byte store could run past the end
            // of out on the last pair.
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), argb);
        }
#endif
        for (; i < count; ++i)
            one(i);
        return;
    }
    // The general case: more stops, step mode or translucent colours, with a stop search for each
    // value inside the interval.
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        if (std::isnan(v)) {
            out[i] = 0u;
            continue;
        }
        const double ratio = (v - min) / width;
        out[i] = ratio <= 0.0 ? first : (ratio >= 1.0 ? last : colorAt(stops, ratio, step, alpha));
    }
}

// Gives the position in a 256-entry table laid out like that of colorTable. NaN and unusable
// intervals share index 0 with the minimum.
unsigned char CkuvPlotLinearColorMap::colorIndex(const CkuvPlotInterval &interval, double value) const
{
    if (unusable(interval, value) || value <= interval.minValue())
        return 0;
    if (value >= interval.maxValue())
        return 255;
    const double ratio = (value - interval.minValue()) / (interval.maxValue() - interval.minValue());
    // Interpolated colours take the nearest entry, while step mode rounds down so that a value
    // does not take the next stop's colour too early. Ratio 0.5 gives 128 in the first case and
    // 127 in the second.
    const double index = d_data->mode == InterpolatedColors ? ratio * 255.0 + 0.5 : ratio * 255.0;
    return static_cast<unsigned char>(unsigned(index) & 0xff);
}

CkuvPlotAlphaColorMap::CkuvPlotAlphaColorMap(const CkuvRgba &color)
    : CkuvPlotColorMap(RgbFormat), m_rgb(0), m_rgbMax(0)
{
    setColor(color);
}

CkuvPlotAlphaColorMap::~CkuvPlotAlphaColorMap() = default;

void CkuvPlotAlphaColorMap::setColor(const CkuvRgba &color)
{
    m_color = color;
    // Stored with alpha 0 so that rgb can simply OR the computed alpha in. The alpha of the given
    // colour is returned by color() but has no influence on the mapping.
    m_rgb = (kuint32(color.red()) << 16) | (kuint32(color.green()) << 8) | kuint32(color.blue());
    m_rgbMax = m_rgb | 0xff000000u;
}

CkuvRgba CkuvPlotAlphaColorMap::color() const { return m_color; }

kuint32 CkuvPlotAlphaColorMap::rgb(const CkuvPlotInterval &interval, double value) const
{
    if (unusable(interval, value))
        return 0u;
    if (value <= interval.minValue())
        return m_rgb;
    if (value >= interval.maxValue())
        return m_rgbMax;
    const double ratio = (value - interval.minValue()) / (interval.maxValue() - interval.minValue());
    // Opacity grows linearly over the interval: value 4 in 0 to 10 gives 0.4 * 255 = 102, so the
    // top byte is 0x66.
    const int alpha = int(std::lround(ratio * 255.0));
    return m_rgb | (kuint32(alpha & 0xff) << 24);
}

// The constructor fixes this map to RgbFormat, so the index carries no information and is 0 for
// any value.
unsigned char CkuvPlotAlphaColorMap::colorIndex(const CkuvPlotInterval &, double) const { return 0; }

} // namespace Zarvik
