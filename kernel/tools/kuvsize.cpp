#include "kernel/tools/kuvsize.h"
#include "kernel/tools/kuvgeometryvariant_p.h"
#include "kernel/tools/kuvpoint.h"

#include <cmath>

namespace Zarvik {

CkuvSize::~CkuvSize() = default;

void CkuvSize::transpose() noexcept
{
    const int t = wd;
    wd = ht;
    ht = t;
}

CkuvSize CkuvSize::scaled(const CkuvSize &s, KUV::AspectRatioMode mode) const
{
    if (mode == KUV::IgnoreAspectRatio || wd == 0 || ht == 0)
        return s;
    const kint64 rw = kint64(s.ht) * wd / ht;
    const bool useHeight = mode == KUV::KeepAspectRatio ? rw <= s.wd : rw >= s.wd;
    if (useHeight)
        return CkuvSize(int(rw), s.ht);
    return CkuvSize(s.wd, int(kint64(s.wd) * ht / wd));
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
    if (mode == KUV::IgnoreAspectRatio || wd == 0.0 || ht == 0.0)
        return s;
    const double rw = s.ht * wd / ht;
    const bool useHeight = mode == KUV::KeepAspectRatio ? rw <= s.wd : rw >= s.wd;
    if (useHeight)
        return CkuvSizeF(rw, s.ht);
    return CkuvSizeF(s.wd, s.wd * ht / wd);
}

CkuvSize CkuvSizeF::toSize() const
{
    return CkuvSize(int(std::floor(wd + 0.5)), int(std::floor(ht + 0.5)));
}

bool operator==(const CkuvSizeF &a, const CkuvSizeF &b) noexcept
{
    return kuvFuzzyCompare(a.wd, b.wd) && kuvFuzzyCompare(a.ht, b.ht);
}

KUV_GEOMETRY_VARIANT(CkuvSize, size, Size, CkuvVariant::Size)
KUV_GEOMETRY_VARIANT(CkuvSizeF, sizeF, SizeF, CkuvVariant::SizeF)

} // namespace Zarvik
