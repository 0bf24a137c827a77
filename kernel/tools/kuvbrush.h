#pragma once
// How an area is filled: nothing, one colour, an image or a gradient.
// Copies are deep (an image payload still shares its pixels).

#include "kernel/tools/kuvgradient.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvrgba.h"

namespace KUV {
enum BrushType { NoBrush = 0, SolidBrush = 1, ImageBrush = 2, GradientBrush = 3 };
}

namespace Zarvik {

struct CkuvBrushData;

class KUV_EXPORT CkuvBrush {
public:
    CkuvBrush();
    CkuvBrush(KUV::BrushType type);
    CkuvBrush(KUV::GlobalColor color);
    CkuvBrush(const CkuvRgba &color);
    CkuvBrush(const CkuvImage &image);
    CkuvBrush(const CkuvGradient &gradient);
    CkuvBrush(const CkuvBrush &other);
    // Copies the type and that type's payload; the other payloads stay.
    CkuvBrush &operator=(const CkuvBrush &other);
    virtual ~CkuvBrush();

    KUV::BrushType brushType() const;
    CkuvRgba color() const;
    CkuvImage image() const;
    CkuvGradient gradient() const;
    void setColor(const CkuvRgba &color);
    void setImage(const CkuvImage &image);
    void setGradient(const CkuvGradient &gradient);

    bool isValid() const { return brushType() != KUV::NoBrush; }
    bool isNull() const { return !isValid(); }
    bool isOpaque() const;

    // Distinct image or gradient brushes are never equal.
    bool operator==(const CkuvBrush &other) const;
    bool operator!=(const CkuvBrush &other) const { return !(*this == other); }

private:
    CkuvBrushData *d;
};

KUV_DECLARE_ELEMENT_KIND(CkuvBrush, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
