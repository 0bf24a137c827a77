#pragma once

#include "window/widgets/containers/kuvabstractscrollarea_p.h"
#include "window/widgets/containers/kuvscrollarea.h"

namespace Zarvik {

class KUV_EXPORT CkuvScrollAreaPrivate : public CkuvAbstractScrollAreaPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvScrollArea)

    ~CkuvScrollAreaPrivate() override;
    void updateScrollBars();
    // The held widget's place follows the bar values.
    void placeWidget();

    CkuvWidget *heldWidget = nullptr;
    // Taken lazily by the size hint.
    mutable CkuvSize widgetSize = CkuvSize(-1, -1);
    bool resizable = false;
};

} // namespace Zarvik
