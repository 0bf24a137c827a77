#include "kernel/tools/kuvrgba.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

namespace Zarvik {

// Held in the variant's own payload; the variant's rules answer for null.
void construct_rgba(CkuvVariant::Private *d, const void *copy) { KuvGeometryVariant::construct<CkuvRgba>(d, copy); }
void clear_rgba(CkuvVariant::Private *) {}
bool compare_rgba(const CkuvVariant::Private *a, const CkuvVariant::Private *b)
{
    return KuvGeometryVariant::compare<CkuvRgba>(a, b);
}

CkuvVariant::CkuvVariant(const CkuvRgba &v) : CkuvVariant(KuvGeometryVariant::typeId<CkuvRgba>("CkuvRgba"), &v) {}
CkuvRgba CkuvVariant::toRgba() const { return KuvGeometryVariant::read<CkuvRgba>(*this, CkuvVariant::Color); }

} // namespace Zarvik
