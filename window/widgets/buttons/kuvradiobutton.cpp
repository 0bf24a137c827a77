// The radio button: style option, size hint, click area and drawing.

#include "window/widgets/buttons/kuvradiobutton.h"

#include "window/styles/kuvbasestyle.h"
#include "window/widgets/buttons/kuvcheckbox_p.h"

namespace Zarvik {

CkuvRadioButton::CkuvRadioButton(CkuvWidget *parent) : CkuvAbstractButton(parent)
{
    m_className = "CkuvRadioButton";
    storeherits("CkuvRadioButton");
    setCheckable(true);
    // Without a group, the button is exclusive among the auto-exclusive buttons below the same
    // parent, so radio buttons for separate questions need separate parents or groups.
    setAutoExclusive(true);
}

CkuvRadioButton::CkuvRadioButton(const std::string &text, CkuvWidget *parent) : CkuvRadioButton(parent)
{
    setText(text);
}

CkuvRadioButton::~CkuvRadioButton() = default;

void CkuvRadioButton::initStyleOption(CkuvStyleOptionButton *option) const
{
    // A radio button has no partial state, so the option carries either on or off.
    if (option)
        kuvindicator::fillOption(this, option, false);
}

bool CkuvRadioButton::hitButton(const CkuvPoint &pos) const
{
    // The style derives the click area from the filled option, so the option must be set up before
    // asking.
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    return style()
        ->subElementRect(CkuvBaseStyle::ElementRadioButtonClickRect, &opt, this)
        .contains(pos);
}

CkuvSize CkuvRadioButton::sizeHint() const
{
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    // The gap between icon and text is 4, against 8 for the check box: a 40x14 text with a 16x16
    // icon gives 60x16 before the style adds its part.
    return kuvindicator::sizeHint(this, opt, CkuvBaseStyle::ContentsRadioButton, 4);
}

void CkuvRadioButton::paintEvent(CkuvPaintEvent *)
{
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    kuvindicator::paint(this, opt, CkuvBaseStyle::ControlRadioButton);
}

} // namespace Zarvik
