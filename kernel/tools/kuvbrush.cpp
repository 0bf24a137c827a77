#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

namespace Zarvik {

struct CkuvBrushData {
    int type = KUV::NoBrush;
    CkuvRgba color;
    CkuvImage image;
    CkuvGradient gradient;
};

CkuvBrush::CkuvBrush() : d(new CkuvBrushData) {}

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
    case KUV::ImageBrush: d->image = other.d->image; break;
    case KUV::GradientBrush: d->gradient = other.d->gradient; break;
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
CkuvImage CkuvBrush::image() const { return d->image; }
CkuvGradient CkuvBrush::gradient() const { return d->gradient; }

void CkuvBrush::setColor(const CkuvRgba &color)
{
    d->color = color;
    d->type = KUV::SolidBrush;
}

void CkuvBrush::setImage(const CkuvImage &image)
{
    d->image = image;
    d->type = KUV::ImageBrush;
}

void CkuvBrush::setGradient(const CkuvGradient &gradient)
{
    d->gradient = gradient;
    d->type = KUV::GradientBrush;
}

bool CkuvBrush::isOpaque() const
{
    switch (d->type) {
    case KUV::SolidBrush:
        return d->color.alpha() == 255;
    case KUV::GradientBrush:
        for (int i = 0; i < d->gradient.size(); ++i)
            if (d->gradient.gradientStopDataAt(i).color.alpha() != 255)
                return false;
        return true;
    default:
        return true;
    }
}

bool CkuvBrush::operator==(const CkuvBrush &other) const
{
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

} // namespace Zarvik
