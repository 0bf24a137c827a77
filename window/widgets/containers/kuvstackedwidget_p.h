/*
 * Holds the stacked widget's one field of its own, a pointer to the layout that does the work.
 */
#pragma once

#include "window/widgets/display/kuvframe_p.h"
#include "window/widgets/containers/kuvstackedwidget.h"

namespace Zarvik {

class CkuvStackedLayout;

class KUV_EXPORT CkuvStackedWidgetPrivate : public CkuvFramePrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvStackedWidget)
    ~CkuvStackedWidgetPrivate() override;

    CkuvStackedLayout *stackLayout = nullptr;
};

} // namespace Zarvik
