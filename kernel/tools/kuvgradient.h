#pragma once
// Colour gradients: a list of stops with a spread rule, and the geometry of a
// linear or radial gradient. Copies are deep.

#include "kernel/kuvvector.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrgba.h"

namespace KUV {
enum GradientType { NoGradient = 0, LinearGradient = 1, RadialGradient = 2 };
// cairo's extend values.
enum Spread { SpreadNone = 0, SpreadRepeat = 1, SpreadReflect = 2, SpreadPad = 3 };
} // namespace KUV

namespace Zarvik {

struct CkuvGradientStopData {
    CkuvGradientStopData() : position(0.0) {}
    CkuvGradientStopData(double p, const CkuvRgba &c) : position(p), color(c) {}
    bool operator==(const CkuvGradientStopData &o) const { return position == o.position && color == o.color; }

    double position;
    CkuvRgba color;
};

KUV_DECLARE_ELEMENT_KIND(CkuvGradientStopData, KUV_RELOCATABLE_TYPE)

struct CkuvGradientPrivate;

class KUV_EXPORT CkuvGradient {
public:
    CkuvGradient();
    explicit CkuvGradient(KUV::GradientType type);
    CkuvGradient(const CkuvGradient &other);
    CkuvGradient &operator=(const CkuvGradient &other);
    virtual ~CkuvGradient();

    KUV::GradientType type() const;
    bool isValid() const { return type() != KUV::NoGradient; }
    int spread() const;
    // One of KUV::Spread; other values are ignored.
    void setSpread(int spread);

    // Kept in the order added; a negative position (or NaN) is ignored.
    void addStop(double position, const CkuvRgba &color);
    void setStops(const CkuvVector<CkuvGradientStopData> &stops);
    CkuvVector<CkuvGradientStopData> stops() const;
    int size() const;
    // Position -1 (alpha 1, colour 0) outside the stops.
    CkuvGradientStopData gradientStopDataAt(int i) const;

    // Linear: start x, y, end x, y. Radial: start centre x, y, radius, end
    // centre x, y, radius. Index outside 0-5 gives 0.
    double geometry(int i) const { return i >= 0 && i < 6 ? geo[i] : 0.0; }

protected:
    CkuvGradientPrivate *d;
    double geo[6];
};

class KUV_EXPORT CkuvLinearGradient : public CkuvGradient {
public:
    CkuvLinearGradient();
    CkuvLinearGradient(double x1, double y1, double x2, double y2);
    CkuvLinearGradient(const CkuvPointF &start, const CkuvPointF &finalStop);
    ~CkuvLinearGradient() override;

    CkuvPointF start() const { return CkuvPointF(geo[0], geo[1]); }
    CkuvPointF finalStop() const { return CkuvPointF(geo[2], geo[3]); }
};

class KUV_EXPORT CkuvRadialGradient : public CkuvGradient {
public:
    CkuvRadialGradient();
    // From the start circle (cx, cy, radius) to the end circle (fx, fy, fradius).
    CkuvRadialGradient(double cx, double cy, double radius, double fx, double fy, double fradius);
    ~CkuvRadialGradient() override;

    CkuvPointF center() const { return CkuvPointF(geo[0], geo[1]); }
    double radius() const { return geo[2]; }
    CkuvPointF focalPoint() const { return CkuvPointF(geo[3], geo[4]); }
    double focalRadius() const { return geo[5]; }
};

} // namespace Zarvik
