#pragma once
// Private data of CkuvToolButton.

#include "window/widgets/buttons/kuvabstractbutton_p.h"
#include "window/widgets/buttons/kuvtoolbutton.h"

namespace Zarvik {

class KUV_EXPORT CkuvToolButtonPrivate : public CkuvAbstractButtonPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvToolButton)

    // The size hint is measured again after a change of what is shown.
    void changed()
    {
        KUV_M(CkuvToolButton);
        sizeHint = CkuvSize(-1, -1);
        m->updateGeometry();
        if (m->isVisible())
            m->update();
    }

    KUV::ArrowType arrowType = KUV::NoArrow;
    KUV::ToolButtonStyle style = KUV::ToolButtonIconOnly;
    CkuvToolButton::ToolButtonPopupMode popupMode = CkuvToolButton::DelayedPopup;
    bool autoRaise = false;
};

} // namespace Zarvik
