// The check box (two or three states), and what it shares with the radio
// button: style options, size hints and drawing of an indicator button.

#include "window/widgets/buttons/kuvcheckbox.h"
#include "window/widgets/buttons/kuvcheckbox_p.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/widgets/buttons/kuvabstractbutton_p.h"
#include "window/widgets/core/kuvcontrolproperty_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"

#include <algorithm>
#include <cstring>

namespace Zarvik {

namespace kuvindicator {

// State, text and icon size shared by both indicator buttons.
void fillOption(const CkuvAbstractButton *b, CkuvStyleOptionButton *option, bool noChange)
{
    // Runs first because the flags below are added with |= to the state that init leaves;
    // features, by contrast, is overwritten at the end.
    option->init(b);
    if (b->isDown())
        option->state |= CkuvStyleOption::StateSunken;
    // No change is tested before isChecked because a partly checked box also holds checked == true
    // and would otherwise be drawn as plainly on. One of the three flags is set on each call.
    if (noChange)
        option->state |= CkuvStyleOption::StateNoChange;
    else
        option->state |= b->isChecked() ? CkuvStyleOption::StateOn : CkuvStyleOption::StateOff;
    option->text = b->text();
    option->icon = b->icon();
    option->iconSize = b->iconSize();
    option->features = 0;
}

// Width adds up and height takes the larger part. With a 40x14 text, a 16x16 icon and a spacing of
// 8, the style is handed 64x16. The global strut is applied after the style has grown the size, so
// it is a lower bound on the final result.
CkuvSize sizeHint(const CkuvAbstractButton *b, const CkuvStyleOptionButton &opt,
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

// The style receives a null widget here, so it has only the option and the painter to draw from.
// Callers must fill the option for the current state first.
void paint(CkuvAbstractButton *b, const CkuvStyleOptionButton &opt, CkuvBaseStyle::ControlElement element)
{
    CkuvPainter p(b);
    b->style()->drawControl(element, &opt, &p, nullptr);
}

} // namespace kuvindicator

// ---- check box ----

CkuvCheckBox::CkuvCheckBox(CkuvWidget *parent) : CkuvAbstractButton(new CkuvCheckBoxPrivate, parent)
{
    m_className = "CkuvCheckBox";
    storeherits("CkuvCheckBox");
    setCheckable(true);
}

CkuvCheckBox::CkuvCheckBox(const std::string &text, CkuvWidget *parent) : CkuvCheckBox(parent) { setText(text); }

CkuvCheckBox::~CkuvCheckBox() = default;

void CkuvCheckBox::setTristate(bool on) { d_func()->tristate = on; }
bool CkuvCheckBox::isTristate() const { return d_func()->tristate; }

KUV::CheckState CkuvCheckBox::checkState() const
{
    // noChange counts only while tristate is on. With tristate off, a noChange that is still set
    // is masked and the box reports Checked or Unchecked from the checked flag alone.
    const CkuvCheckBoxPrivate *d = d_func();
    if (d->tristate && d->noChange)
        return KUV::PartiallyChecked;
    return d->checked ? KUV::Checked : KUV::Unchecked;
}

// Checked and PartiallyChecked both become checked == true in the base class, so noChange alone
// tells them apart. Asking for PartiallyChecked also switches tristate on, since checkState would
// otherwise ignore the flag. stateChanged is sent even if the box already had the requested state.
void CkuvCheckBox::setCheckState(KUV::CheckState state)
{
    KUV_D(CkuvCheckBox);
    if (state == KUV::PartiallyChecked) {
        d->tristate = true;
        d->noChange = true;
    } else {
        d->noChange = false;
    }
    // setChecked can run slots that delete the box. Its private data goes with it, so after the
    // call nothing may be touched, not even blockRefresh, until the guard has been checked.
    CkuvPointer<CkuvCheckBox> guard(this);
    d->blockRefresh = true;
    setChecked(state != KUV::Unchecked);
    if (guard.isNull())
        return;
    d->blockRefresh = false;
    repaint();
    transmit<void, int>(int(state), "stateChanged(int)");
}

void CkuvCheckBox::checkStateSet()
{
    KUV_D(CkuvCheckBox);
    // Cleared before checkState is read, so the value sent from here is 0 or 2 and never 1.
    d->noChange = false;
    transmit<void, int>(int(checkState()), "stateChanged(int)");
}

void CkuvCheckBox::nextCheckState()
{
    KUV_D(CkuvCheckBox);
    if (d->tristate) {
        const int s = checkState();
        // The cycle is Unchecked, PartiallyChecked, Checked and back: 0 gives (0 + 1) % 3 = 1, 1
        // gives Checked, and 2 gives (2 + 1) % 3 = 0.
        setCheckState(KUV::CheckState(s == KUV::PartiallyChecked ? KUV::Checked : (s + 1) % 3));
        return;
    }
    // The base step toggles the button and may run slots that delete it, so the follow-up that
    // sends stateChanged needs the guard.
    CkuvPointer<CkuvCheckBox> guard(this);
    CkuvAbstractButton::nextCheckState();
    if (!guard.isNull())
        checkStateSet();
}

void CkuvCheckBox::initStyleOption(CkuvStyleOptionButton *option) const
{
    if (option)
        kuvindicator::fillOption(this, option, d_func()->tristate && d_func()->noChange);
}

// A click counts only inside the rectangle the style returns, which need not be the whole widget.
// The option is filled first because the style works the rectangle out from it.
bool CkuvCheckBox::hitButton(const CkuvPoint &pos) const
{
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    return style()->subElementRect(CkuvBaseStyle::ElementCheckBoxClickRect, &opt, this).contains(pos);
}

CkuvSize CkuvCheckBox::sizeHint() const
{
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    return kuvindicator::sizeHint(this, opt, CkuvBaseStyle::ContentsCheckBox, 8);
}

void CkuvCheckBox::paintEvent(CkuvPaintEvent *)
{
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    kuvindicator::paint(this, opt, CkuvBaseStyle::ControlCheckBox);
}

bool CkuvCheckBox::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!argv || !name)
        return false;
    // Only tristate is answered here; any other name goes on to the base class.
    if (std::strcmp(name, "tristate") != 0)
        return CkuvAbstractButton::kuv_metacall(call, name, argv);
    return kuvAnswerProperty<bool>(call, argv, "bool", std::function<bool()>([this] { return isTristate(); }),
                                   std::function<void(const bool &)>([this](bool b) { setTristate(b); }));
}

} // namespace Zarvik
