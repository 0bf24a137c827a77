/*
 * Keeps a pen's stroke settings in a heap block that each CkuvPen owns alone, and connects the
 * type to the variant. Apart from copying, construction funnels into one private constructor that
 * allocates the block; the brush constructors then call setBrush(). Colour and brush are stored
 * side by side, and a flag set by the latest setBrush() or setColor() call picks the one in use.
 * The setters change the block in place, while the dash getters and the comparison let dash data
 * count only for a dashed pen.
 */
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

namespace Zarvik {

struct CkuvPenData {
    int type = KUV::NoLine;
    int cap = KUV::ButtCap;
    int join = KUV::MiterJoin;
    CkuvRgba color;
    CkuvBrush brush;
    bool useBrush = false;
    double width = 0.0;
    // Pattern of a dashed pen until setDashes() replaces it; a pen built from DashLine alone
    // starts with 50 and 20.
    CkuvVector<double> dashes{50.0, 20.0};
    double dashOffset = 0.0;
};

CkuvPen::CkuvPen(int type, double width, const CkuvRgba &color, int cap, int join) : d(new CkuvPenData)
{
    d->type = type;
    d->width = width;
    d->color = color;
    d->cap = cap;
    d->join = join;
}

CkuvPen::CkuvPen() : CkuvPen(KUV::NoLine, 0.0, CkuvRgba(0, 0, 0), KUV::ButtCap, KUV::MiterJoin) {}

CkuvPen::CkuvPen(KUV::PenType type) : CkuvPen(type, 1.0, CkuvRgba(0, 0, 0), KUV::ButtCap, KUV::MiterJoin) {}

CkuvPen::CkuvPen(const CkuvRgba &color) : CkuvPen(KUV::SolidLine, 1.0, color, KUV::ButtCap, KUV::MiterJoin) {}

CkuvPen::CkuvPen(const CkuvRgba &color, double width, KUV::PenType type, KUV::PenCap cap, KUV::PenJoin join)
    : CkuvPen(int(type), width, color, int(cap), int(join))
{
}

CkuvPen::CkuvPen(const CkuvRgba &color, int width, KUV::PenType type, KUV::PenCap cap, KUV::PenJoin join)
    : CkuvPen(int(type), double(width), color, int(cap), int(join))
{
}

CkuvPen::CkuvPen(const CkuvBrush &brush, int width) : CkuvPen(brush, double(width)) {}

CkuvPen::CkuvPen(const CkuvBrush &brush, double width)
    : CkuvPen(brush, width, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin)
{
}

CkuvPen::CkuvPen(const CkuvBrush &brush, double width, KUV::PenType type, KUV::PenCap cap, KUV::PenJoin join)
    : CkuvPen(int(type), width, CkuvRgba(0, 0, 0), int(cap), int(join))
{
    // The delegated constructor leaves the flag off with black as the colour, so this call is what
    // makes the brush count.
    setBrush(brush);
}

CkuvPen::CkuvPen(const CkuvPen &other) : d(new CkuvPenData(*other.d)) {}

CkuvPen &CkuvPen::operator=(const CkuvPen &other)
{
    if (&other != this)
        *d = *other.d;
    return *this;
}

CkuvPen::~CkuvPen()
{
    delete d;
}

KUV::PenType CkuvPen::penType() const { return KUV::PenType(d->type); }
KUV::PenCap CkuvPen::penCap() const { return KUV::PenCap(d->cap); }
KUV::PenJoin CkuvPen::penJoin() const { return KUV::PenJoin(d->join); }
CkuvRgba CkuvPen::color() const { return d->color; }
double CkuvPen::widthF() const { return d->width; }
CkuvBrush CkuvPen::brush() const { return d->brush; }
bool CkuvPen::isReferenceBrush() const { return d->useBrush; }

void CkuvPen::setPenType(KUV::PenType type)
{
    d->type = type;
    // Overwrites a width set earlier, so call setWidthF() afterwards: a pen of width 3 switched to
    // DashLine ends with 1.
    d->width = type == KUV::NoLine ? 0.0 : 1.0;
}

// The brush stays stored and brush() still returns it; only the flag stops it from being used.
void CkuvPen::setColor(const CkuvRgba &color)
{
    d->color = color;
    d->useBrush = false;
}

void CkuvPen::setBrush(const CkuvBrush &brush)
{
    d->brush = brush;
    d->useBrush = true;
}

void CkuvPen::setWidth(int width) { d->width = width; }
void CkuvPen::setWidthF(double width) { d->width = width; }
void CkuvPen::setPenCap(KUV::PenCap cap) { d->cap = cap; }
void CkuvPen::setPenJoin(KUV::PenJoin join) { d->join = join; }
// Does not change the type: on a solid pen the pattern is stored, but dashes() stays empty until
// the type becomes DashLine.
void CkuvPen::setDashes(const CkuvVector<double> &dashes) { d->dashes = dashes; }
void CkuvPen::setDashOffset(double offset) { d->dashOffset = offset; }

CkuvVector<double> CkuvPen::dashes() const
{
    return d->type == KUV::DashLine ? d->dashes : CkuvVector<double>();
}

double CkuvPen::dashOffset() const
{
    return d->type == KUV::DashLine ? d->dashOffset : 0.0;
}

bool CkuvPen::operator==(const CkuvPen &other) const
{
    const CkuvPenData *a = d, *b = other.d;
    if (a == b)
        return true;
    if (a->type != b->type)
        return false;
    // Dash settings matter only for dashed pens, so two solid pens with different stored patterns
    // can still be equal.
    if (a->type == KUV::DashLine && (a->dashOffset != b->dashOffset || a->dashes != b->dashes))
        return false;
    if (a->width != b->width || a->cap != b->cap || a->join != b->join)
        return false;
    return a->useBrush ? a->brush == b->brush : a->color == b->color;
}

// Null when it draws no line.
KUV_GEOMETRY_VARIANT(CkuvPen, pen, Pen, CkuvVariant::Pen)

} // namespace Zarvik
