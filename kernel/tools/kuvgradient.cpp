/*
 * Holds a gradient as a type, a spread and a list of colour stops in a private block, plus six
 * plain numbers for its geometry in the object itself. The linear and radial constructors pass
 * their type to the base and then fill those numbers, whose meaning depends on that type. Stops
 * keep the order in which they were added.
 */
#include "kernel/tools/kuvgradient.h"

#include <cmath>

namespace Zarvik {

struct CkuvGradientPrivate {
    int type = KUV::NoGradient;
    int spread = KUV::SpreadNone;
    CkuvVector<CkuvGradientStopData> stops;
};

CkuvGradient::CkuvGradient() : CkuvGradient(KUV::NoGradient) {}

CkuvGradient::CkuvGradient(KUV::GradientType type) : d(new CkuvGradientPrivate), geo{0, 0, 0, 0, 0, 0}
{
    d->type = type;
}

// Copies the private block itself, not the pointer, so each gradient deletes its own.
CkuvGradient::CkuvGradient(const CkuvGradient &other) : d(new CkuvGradientPrivate(*other.d))
{
    for (int i = 0; i < 6; ++i)
        geo[i] = other.geo[i];
}

CkuvGradient &CkuvGradient::operator=(const CkuvGradient &other)
{
    if (&other != this) {
        *d = *other.d;
        for (int i = 0; i < 6; ++i)
            geo[i] = other.geo[i];
    }
    return *this;
}

CkuvGradient::~CkuvGradient()
{
    delete d;
}

KUV::GradientType CkuvGradient::type() const { return KUV::GradientType(d->type); }
int CkuvGradient::spread() const { return d->spread; }

void CkuvGradient::setSpread(int spread)
{
    // A value outside the range leaves the earlier spread in place.
    if (spread >= KUV::SpreadNone && spread <= KUV::SpreadPad)
        d->spread = spread;
}

// Positions above 1 are accepted and nothing is sorted.
void CkuvGradient::addStop(double position, const CkuvRgba &color)
{
    if (position >= 0) // false for NaN too
        d->stops.append(CkuvGradientStopData(position, color));
}

// Replaces the whole list without addStop's position check.
void CkuvGradient::setStops(const CkuvVector<CkuvGradientStopData> &stops) { d->stops = stops; }
CkuvVector<CkuvGradientStopData> CkuvGradient::stops() const { return d->stops; }
int CkuvGradient::size() const { return d->stops.size(); }

CkuvGradientStopData CkuvGradient::gradientStopDataAt(int i) const
{
    // With two stops, index 2 gives position -1, which addStop would refuse.
    if (i < 0 || i >= d->stops.size())
        return CkuvGradientStopData(-1.0, CkuvRgba(0, 0, 0, 1));
    return d->stops.at(i);
}

CkuvLinearGradient::CkuvLinearGradient() : CkuvGradient(KUV::LinearGradient) {}

CkuvLinearGradient::CkuvLinearGradient(double x1, double y1, double x2, double y2) : CkuvGradient(KUV::LinearGradient)
{
    // Slots 4 and 5 stay 0 from the base constructor.
    geo[0] = x1;
    geo[1] = y1;
    geo[2] = x2;
    geo[3] = y2;
}

CkuvLinearGradient::CkuvLinearGradient(const CkuvPointF &start, const CkuvPointF &finalStop)
    : CkuvLinearGradient(start.x(), start.y(), finalStop.x(), finalStop.y())
{
}

CkuvLinearGradient::~CkuvLinearGradient() = default;

CkuvRadialGradient::CkuvRadialGradient() : CkuvGradient(KUV::RadialGradient) {}

CkuvRadialGradient::CkuvRadialGradient(double cx, double cy, double radius, double fx, double fy, double fradius)
    : CkuvGradient(KUV::RadialGradient)
{
    // Slot 2 is a radius here but x2 in a linear gradient.
    geo[0] = cx;
    geo[1] = cy;
    geo[2] = radius;
    geo[3] = fx;
    geo[4] = fy;
    geo[5] = fradius;
}

CkuvRadialGradient::~CkuvRadialGradient() = default;

} // namespace Zarvik
