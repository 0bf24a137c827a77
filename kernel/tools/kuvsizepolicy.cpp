#include "kernel/tools/kuvsizepolicy.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

namespace Zarvik {

void CkuvSizePolicy::transpose() noexcept
{
    const kuint32 h = data & 0xf, v = data >> 4 & 0xf;
    const kuint32 hs = data >> 24, vs = data >> 16 & 0xff;
    data = (data & 0xff00u) | v | h << 4 | hs << 16 | vs << 24;
}

// Held in the variant's own payload; no null test of its own.
KUV_VARIANT_UNIT(CkuvSizePolicy, sizepolicy, SizePolicy, CkuvVariant::SizePolicy)

} // namespace Zarvik
