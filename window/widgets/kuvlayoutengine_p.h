#pragma once
// Distributes one direction of a layout's space over a chain of boxes. Pure
// integer and 1/256 fixed-point arithmetic, so the lengths add up exactly.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvsize.h"
#include "kernel/tools/kuvsizepolicy.h"

#include <functional>
#include <vector>

namespace Zarvik {

struct CkuvLayoutStruct {
    int stretch = 0;
    int sizeHint = 0;
    int maximumSize = 65535;
    int minimumSize = 0;
    bool expanding = false;
    bool empty = false;
    bool done = false;
    int pos = 0;
    int size = 0;

    // A box with stretch asks only for its minimum; the stretch brings the rest.
    int smartSizeHint() const { return stretch > 0 ? minimumSize : sizeHint; }
};

// Integer value of a 1/256 fixed-point number: truncated, plus one for a
// remainder of at least one half (a negative remainder never gains it).
KUV_EXPORT int kuvFixedRound(kint64 v);

// Lays out chain[start] .. chain[start + count - 1] in [pos, pos + space) with
// spacing between consecutive non-empty boxes; writes pos, size and done.
KUV_EXPORT void kuvGeomCalc(std::vector<CkuvLayoutStruct> &chain, int start, int count, int pos, int space,
                            int spacing);

// The sizes of a widget that decide its item's smallest and largest size.
struct CkuvLayoutSizes {
    CkuvSize sizeHint;
    CkuvSize minimumSizeHint;
    CkuvSize minimumSize;
    CkuvSize maximumSize;
    CkuvSizePolicy policy;
};

// The effective minimum size; heightForWidth is asked only when the policy
// says the item has one.
KUV_EXPORT CkuvSize kuvSmartMinSize(const CkuvLayoutSizes &s,
                                    const std::function<int(int)> &heightForWidth = std::function<int(int)>());
// The effective maximum size for an alignment (flags of the alignment bits).
KUV_EXPORT CkuvSize kuvSmartMaxSize(const CkuvLayoutSizes &s, int alignment);

} // namespace Zarvik
