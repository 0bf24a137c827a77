// The check box (two or three states) and the radio button: their style
// options, size hints, click areas and drawing.

#include "window/widgets/kuvcheckbox.h"
#include "window/widgets/kuvcheckbox_p.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/widgets/kuvabstractbutton_p.h"
#include "window/widgets/kuvcontrolproperty_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/kuvcontrolstyle_p.h"

#include <algorithm>
#include <cstring>

namespace Zarvik {

namespace {

// State, text and icon size shared by both indicator buttons.
void fillIndicatorOption(const CkuvAbstractButton *b, CkuvStyleOptionButton *option, bool noChange)
{
    // Comes first, as the flags below are added to the state it leaves.
    option->init(b);
    if (b->isDown())
        option->state |= CkuvStyleOption::StateSunken;
    // StateNoChange replaces the on and off flags, so one of the three is added, never two.
    if (noChange)
        option->state |= CkuvStyleOption::StateNoChange;
    else
        option->state |= b->isChecked() ? CkuvStyleOption::StateOn : CkuvStyleOption::StateOff;
    option->text = b->text();
    option->iconSize = b->iconSize();
    option->features = 0;
}

// The icon widens the text and the taller of the two sets the height: text of 40 by 14 with a 16
// by 16 icon and a gap of 8 gives 64 by 16. The style then turns this into the full size, and the
// application's strut is the lower limit in each direction.
CkuvSize indicatorSizeHint(const CkuvAbstractButton *b, const CkuvStyleOptionButton &opt,
                           CkuvBaseStyle::ContentsType type, int iconSpacing)
{
    CkuvSize size = kuvcontrol::textSize(b, b->text());
    if (!b->icon().isNull())
        size = CkuvSize(size.width() + opt.iconSize.width() + iconSpacing,
                        std::max(size.height(), opt.iconSize.height()));
    const CkuvSize s = b->style()->sizeFromContents(type, &opt, size, b);
    const CkuvSize strut = CkuvApplication::globalStrut();
    return CkuvSize(std::max(s.width(), strut.width()), std::max(s.height(), strut.height()));
}

void paintIndicator(CkuvAbstractButton *b, const CkuvStyleOptionButton &opt, CkuvBaseStyle::ControlElement element)
{
    CkuvPainter p(b);
    // No widget is passed, so whatever the style needs from the button has to be in the option.
    b->style()->drawControl(element, &opt, &p, nullptr);
}

} // namespace

// ---- check box ----

CkuvCheckBox::CkuvCheckBox(CkuvWidget *parent) : CkuvAbstractButton(new CkuvCheckBoxPrivate, parent)
{
    m_className = "CkuvCheckBox";
    storeherits("CkuvCheckBox");
    setCheckable(true);
}

CkuvCheckBox::CkuvCheckBox(const std::string &text, CkuvWidget *parent) : CkuvCheckBox(parent) { setText(text); }

CkuvCheckBox::~CkuvCheckBox() = default;

// Leaves noChange as it is: turning the third state off makes a partial box report its plain
// checked state, and turning it on again brings the partial state back.
void CkuvCheckBox::setTristate(bool on) { d_func()->tristate = on; }
bool CkuvCheckBox::isTristate() const { return d_func()->tristate; }

KUV::CheckState CkuvCheckBox::checkState() const
{
    const CkuvCheckBoxPrivate *d = d_func();
    if (d->tristate && d->noChange)
        return KUV::PartiallyChecked;
    return d->checked ? KUV::Checked : KUV::Unchecked;
}

void CkuvCheckBox::setCheckState(KUV::CheckState state)
{
    KUV_D(CkuvCheckBox);
    if (state == KUV::PartiallyChecked) {
        // Asking for the partial state turns tristate on by itself, because checkState reports it
        // only with both flags set.
        d->tristate = true;
        d->noChange = true;
    } else {
        d->noChange = false;
    }
    // Code run by setChecked may delete the box, and its private data with it, so the guard is
    // tested before d is used again.
    CkuvPointer<CkuvCheckBox> guard(this);
    // checkStateSet would wipe the noChange set above and send a stateChanged of its own, so the
    // flag is held up for the length of setChecked.
    d->blockRefresh = true;
    // A partial box counts as checked for isChecked().
    setChecked(state != KUV::Unchecked);
    if (guard.isNull())
        return;
    d->blockRefresh = false;
    repaint();
    // Sent last: a receiver may delete the box, and nothing here touches it afterwards.
    transmit<void, int>(int(state), "stateChanged(int)");
}

void CkuvCheckBox::checkStateSet()
{
    KUV_D(CkuvCheckBox);
    // A plain change of the checked flag means on or off, so the partial mark is dropped before
    // the state is read for the signal.
    d->noChange = false;
    transmit<void, int>(int(checkState()), "stateChanged(int)");
}

void CkuvCheckBox::nextCheckState()
{
    KUV_D(CkuvCheckBox);
    if (d->tristate) {
        const int s = checkState();
        // The next state comes from the enum's numeric values, so renumbering KUV::CheckState
        // would change the order of the cycle. From the partial state the next one is Checked,
        // named outright.
        setCheckState(KUV::CheckState(s == KUV::PartiallyChecked ? KUV::Checked : (s + 1) % 3));
        return;
    }
    CkuvPointer<CkuvCheckBox> guard(this);
    CkuvAbstractButton::nextCheckState();
    // The two-state path does not use setCheckState, so this call clears noChange and sends
    // stateChanged, unless the base class step deleted the box.
    if (!guard.isNull())
        checkStateSet();
}

void CkuvCheckBox::initStyleOption(CkuvStyleOptionButton *option) const
{
    if (option)
        fillIndicatorOption(this, option, d_func()->tristate && d_func()->noChange);
}

bool CkuvCheckBox::hitButton(const CkuvPoint &pos) const
{
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    // Only the style's click rectangle counts, and it may be smaller than the widget, so a press
    // inside the widget can still miss.
    return style()->subElementRect(CkuvBaseStyle::ElementCheckBoxClickRect, &opt, this).contains(pos);
}

CkuvSize CkuvCheckBox::sizeHint() const
{
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    return indicatorSizeHint(this, opt, CkuvBaseStyle::ContentsCheckBox, 8);
}

void CkuvCheckBox::paintEvent(CkuvPaintEvent *)
{
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    paintIndicator(this, opt, CkuvBaseStyle::ControlCheckBox);
}

bool CkuvCheckBox::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Both strcmp and answerProperty need their pointers to be non-null.
    if (!argv || !name)
        return false;
    if (std::strcmp(name, "tristate") != 0)
        return CkuvAbstractButton::kuv_metacall(call, name, argv);
    // answerProperty casts argv[0] to a bool pointer unchecked, so the type name reported here
    // must match the template argument.
    return kuvcontrol::answerProperty<bool>(call, argv, "bool", std::function<bool()>([this] { return isTristate(); }),
                                            std::function<void(const bool &)>([this](bool b) { setTristate(b); }));
}

// ---- radio button ----

CkuvRadioButton::CkuvRadioButton(CkuvWidget *parent) : CkuvAbstractButton(parent)
{
    m_className = "CkuvRadioButton";
    storeherits("CkuvRadioButton");
    setCheckable(true);
    setAutoExclusive(true);
}

CkuvRadioButton::CkuvRadioButton(const std::string &text, CkuvWidget *parent) : CkuvRadioButton(parent)
{
    setText(text);
}

CkuvRadioButton::~CkuvRadioButton() = default;

void CkuvRadioButton::initStyleOption(CkuvStyleOptionButton *option) const
{
    if (option)
        fillIndicatorOption(this, option, false);
}

bool CkuvRadioButton::hitButton(const CkuvPoint &pos) const
{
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
    // The gap between icon and text is 4 here, against 8 for the check box.
    return indicatorSizeHint(this, opt, CkuvBaseStyle::ContentsRadioButton, 4);
}

void CkuvRadioButton::paintEvent(CkuvPaintEvent *)
{
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    paintIndicator(this, opt, CkuvBaseStyle::ControlRadioButton);
}

} // namespace Zarvik
