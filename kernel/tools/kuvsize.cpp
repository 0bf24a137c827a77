/*
 * Implements aspect-ratio scaling, transposing and rounding for both size types. One template
 * serves the integer and floating-point versions of scaled, with wide choosing the arithmetic
 * type.
 */
#include "kernel/tools/kuvsize.h"
#include "kernel/tools/kuvgeometryvariant_p.h"
#include "kernel/tools/kuvpoint.h"

#include <cmath>

namespace Zarvik {

namespace {

// The integer sizes compute the other extent in 64 bits, truncated.
inline kint64 wide(int v) { return v; }
inline double wide(double v) { return v; }

template <typename S>
S scaledSize(const S &from, const S &to, KUV::AspectRatioMode mode)
{
    // A zero extent has no usable ratio and would be divided by below.
    if (mode == KUV::IgnoreAspectRatio || from.width() == 0 || from.height() == 0)
        return to;
    // The width that keeps the ratio at the target's height. Scaling 100 x 50 to 60 x 60 gives rw
    // = 120: keeping the ratio then uses the width and returns 60 x 30, while expanding uses the
    // height and returns 120 x 60.
    const auto rw = wide(to.height()) * from.width() / from.height();
    const bool useHeight = mode == KUV::KeepAspectRatio ? rw <= to.width() : rw >= to.width();
    if (useHeight)
        return S(decltype(to.width())(rw), to.height());
    return S(to.width(), decltype(to.width())(wide(to.width()) * from.height() / from.width()));
}

} // namespace

CkuvSize::~CkuvSize() = default;

void CkuvSize::transpose() noexcept
{
    const int t = wd;
    wd = ht;
    ht = t;
}

CkuvSize CkuvSize::scaled(const CkuvSize &s, KUV::AspectRatioMode mode) const
{
    return scaledSize(*this, s, mode);
}

CkuvSizeF::~CkuvSizeF() = default;

void CkuvSizeF::transpose() noexcept
{
    const double t = wd;
    wd = ht;
    ht = t;
}

CkuvSizeF CkuvSizeF::scaled(const CkuvSizeF &s, KUV::AspectRatioMode mode) const
{
    return scaledSize(*this, s, mode);
}

CkuvSize CkuvSizeF::toSize() const
{
    // Halves round upwards, also below zero: 2.5 becomes 3 and -1.5 becomes -1.
    return CkuvSize(int(std::floor(wd + 0.5)), int(std::floor(ht + 0.5)));
}

bool operator==(const CkuvSizeF &a, const CkuvSizeF &b) noexcept
{
    return kuvFuzzyCompare(a.wd, b.wd) && kuvFuzzyCompare(a.ht, b.ht);
}

KUV_GEOMETRY_VARIANT(CkuvSize, size, Size, CkuvVariant::Size)
KUV_VARIANT_TYPE_ID(CkuvSize)
KUV_GEOMETRY_VARIANT(CkuvSizeF, sizeF, SizeF, CkuvVariant::SizeF)

} // namespace Zarvik
