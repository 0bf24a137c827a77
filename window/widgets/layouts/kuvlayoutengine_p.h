#pragma once
// Distributes one direction of a layout's space over a chain of boxes. Pure
// integer and 1/256 fixed-point arithmetic, so the lengths add up exactly.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvsize.h"
#include "kernel/tools/kuvsizepolicy.h"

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

class CkuvWidget;
class CkuvWidgetItem;

// The effective minimum size of a widget's item.
KUV_EXPORT CkuvSize kuvSmartMinSize(const CkuvWidgetItem *item);
KUV_EXPORT CkuvSize kuvSmartMinSize(const CkuvWidget *w);
// The effective maximum size of a widget's item for an alignment.
KUV_EXPORT CkuvSize kuvSmartMaxSize(const CkuvWidgetItem *item, int alignment);
KUV_EXPORT CkuvSize kuvSmartMaxSize(const CkuvWidget *w, int alignment);

} // namespace Zarvik
