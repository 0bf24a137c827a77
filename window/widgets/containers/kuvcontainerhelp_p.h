#pragma once
// Small helpers of the container widgets.

#include "kernel/kuvlist.h"
#include "kernel/kuvobject.h"

namespace Zarvik {

// Appends every descendant of parent, depth first in order of adoption,
// whose class is or inherits className.
template <typename T>
void kuvCollectDescendants(const CkuvObject *parent, const char *className, CkuvList<T *> &out)
{
    if (!parent)
        return;
    const CkuvList<CkuvObject *> &kids = parent->children();
    for (int i = 0; i < kids.size(); ++i) {
        CkuvObject *c = kids.at(i);
        if (c->inherits(className))
            out.append(static_cast<T *>(c));
        kuvCollectDescendants(c, className, out);
    }
}

} // namespace Zarvik
