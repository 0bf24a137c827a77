/*
 * Keeps a brush as a type tag, a colour and two optional heap payloads in a private block that
 * belongs to one brush alone. Setters store their payload and then switch the tag, and the tag
 * decides what assignment, equality and the opacity test look at. A payload from an earlier type
 * may linger, so a getter can return a value the current type does not use.
 */
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

#include <memory>

namespace Zarvik {

// The image and the gradient are made only when set: most brushes are a
// colour, made and dropped many times a paint.
struct CkuvBrushData {
    int type = KUV::NoBrush;
    CkuvRgba color;
    std::unique_ptr<CkuvImage> image;
    std::unique_ptr<CkuvGradient> gradient;
};

namespace {
// None stands for the empty payload.
template <typename T> void copyPayload(std::unique_ptr<T> &to, const std::unique_ptr<T> &from)
{
    if (!from)
        to.reset();
    else if (to)
        *to = *from;
    else
        to.reset(new T(*from));
}

template <typename T> void setPayload(std::unique_ptr<T> &to, const T &value)
{
    if (to)
        *to = value;
    else
        to.reset(new T(value));
}
} // namespace

CkuvBrush::CkuvBrush() : d(new CkuvBrushData) {}

// Sets the tag alone: a brush made as ImageBrush or GradientBrush has no payload yet, and its
// getter then returns a default-constructed value.
CkuvBrush::CkuvBrush(KUV::BrushType type) : CkuvBrush()
{
    d->type = type;
}

CkuvBrush::CkuvBrush(KUV::GlobalColor color) : CkuvBrush(CkuvRgba(color)) {}

CkuvBrush::CkuvBrush(const CkuvRgba &color) : CkuvBrush()
{
    setColor(color);
}

CkuvBrush::CkuvBrush(const CkuvImage &image) : CkuvBrush()
{
    setImage(image);
}

CkuvBrush::CkuvBrush(const CkuvGradient &gradient) : CkuvBrush()
{
    setGradient(gradient);
}

// Delegating first gives this brush its own data block, which the assignment needs to write into.
CkuvBrush::CkuvBrush(const CkuvBrush &other) : CkuvBrush()
{
    *this = other;
}

CkuvBrush &CkuvBrush::operator=(const CkuvBrush &other)
{
    if (&other == this)
        return *this;
    d->type = other.d->type;
    switch (d->type) {
    case KUV::SolidBrush: d->color = other.d->color; break;
    case KUV::ImageBrush: copyPayload(d->image, other.d->image); break;
    case KUV::GradientBrush: copyPayload(d->gradient, other.d->gradient); break;
    default: break;
    }
    return *this;
}

CkuvBrush::~CkuvBrush()
{
    delete d;
}

KUV::BrushType CkuvBrush::brushType() const { return KUV::BrushType(d->type); }
CkuvRgba CkuvBrush::color() const { return d->color; }
CkuvImage CkuvBrush::image() const { return d->image ? *d->image : CkuvImage(); }
CkuvGradient CkuvBrush::gradient() const { return d->gradient ? *d->gradient : CkuvGradient(); }

void CkuvBrush::setColor(const CkuvRgba &color)
{
    d->color = color;
    d->type = KUV::SolidBrush;
}

void CkuvBrush::setImage(const CkuvImage &image)
{
    // The payload goes in before the tag, so an exception thrown while copying leaves the old type
    // in force.
    setPayload(d->image, image);
    d->type = KUV::ImageBrush;
}

void CkuvBrush::setGradient(const CkuvGradient &gradient)
{
    setPayload(d->gradient, gradient);
    d->type = KUV::GradientBrush;
}

bool CkuvBrush::isOpaque() const
{
    switch (d->type) {
    case KUV::SolidBrush:
        return d->color.alpha() == 255;
    case KUV::GradientBrush:
        // One stop with an alpha below 255 settles it; a gradient brush without a payload or
        // without stops skips the loop and counts as opaque.
        for (int i = 0; d->gradient && i < d->gradient->size(); ++i)
            if (d->gradient->gradientStopDataAt(i).color.alpha() != 255)
                return false;
        return true;
    default:
        return true;
    }
}

bool CkuvBrush::operator==(const CkuvBrush &other) const
{
    // No two brushes share a data block, so this holds just for a brush compared with itself.
    if (d == other.d)
        return true;
    if (d->type != other.d->type)
        return false;
    if (d->type == KUV::NoBrush)
        return true;
    if (d->type == KUV::SolidBrush)
        return d->color == other.d->color;
    return false;
}

// Null when it fills nothing.
KUV_GEOMETRY_VARIANT(CkuvBrush, brush, Brush, CkuvVariant::Brush)
KUV_VARIANT_TYPE_ID(CkuvBrush)

} // namespace Zarvik
