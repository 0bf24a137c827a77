#pragma once
// Private data of CkuvProgressBar.

#include "window/widgets/display/kuvprogressbar.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <climits>

namespace Zarvik {

class KUV_EXPORT CkuvProgressBarPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvProgressBar)

    // Whether a change to `v` shows after `lastPaintedValue` was painted.
    bool repaintRequired(int v) const;
    int resetValue() const { return minimum == INT_MIN ? minimum : minimum - 1; }

    int minimum = 0;
    int maximum = 100;
    int value = -1;
    int alignment = 1;
    bool textVisible = true;
    int lastPaintedValue = -1;
};

} // namespace Zarvik
