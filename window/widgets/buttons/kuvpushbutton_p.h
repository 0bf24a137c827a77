/*
 * Packs a push button's auto-default, default and flat state into bit-fields, where auto-default
 * starts unset and counts as on until it is turned off.
 */
#pragma once
// Private data of CkuvPushButton.

#include "window/widgets/buttons/kuvabstractbutton_p.h"
#include "window/widgets/buttons/kuvpushbutton.h"

namespace Zarvik {

class KUV_EXPORT CkuvPushButtonPrivate : public CkuvAbstractButtonPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvPushButton)

    enum { AutoDefaultOff = 0, AutoDefaultOn = 1, AutoDefaultUnset = 2 };
    bool isAutoDefault() const { return autoDefault != AutoDefaultOff; }

    // Two bits are needed because the unset value is 2.
    unsigned autoDefault : 2;
    unsigned defaultButton : 1;
    unsigned flat : 1;

    CkuvPushButtonPrivate() : autoDefault(AutoDefaultUnset), defaultButton(0), flat(0) {}
};

} // namespace Zarvik
