/*
 * Holds the two flags behind a check box's third state, which shows only while both are set.
 */
#pragma once
// Private data of CkuvCheckBox.

#include "window/widgets/kuvabstractbutton_p.h"
#include "window/widgets/kuvcheckbox.h"

namespace Zarvik {

class KUV_EXPORT CkuvCheckBoxPrivate : public CkuvAbstractButtonPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvCheckBox)
    bool tristate = false;
    bool noChange = false;
};

} // namespace Zarvik
