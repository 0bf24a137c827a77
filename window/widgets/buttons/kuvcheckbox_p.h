#pragma once
// Private data of CkuvCheckBox, and the parts of an indicator button that
// the check box and the radio button share.

#include "window/widgets/buttons/kuvabstractbutton_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/buttons/kuvcheckbox.h"

namespace Zarvik {

class KUV_EXPORT CkuvCheckBoxPrivate : public CkuvAbstractButtonPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvCheckBox)
    bool tristate = false;
    bool noChange = false;
};

namespace kuvindicator {

// State (sunken; on, off or no change), text and icon size.
void fillOption(const CkuvAbstractButton *b, CkuvStyleOptionButton *option, bool noChange);
// Text and icon with the given spacing, grown by the style, at least the
// application's global strut.
CkuvSize sizeHint(const CkuvAbstractButton *b, const CkuvStyleOptionButton &opt, CkuvBaseStyle::ContentsType type,
                  int iconSpacing);
void paint(CkuvAbstractButton *b, const CkuvStyleOptionButton &opt, CkuvBaseStyle::ControlElement element);

} // namespace kuvindicator
} // namespace Zarvik
