// The push button: default and auto-default, the flat look, its style
// option and its cached size hint.

#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/buttons/kuvpushbutton_p.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvcontrolproperty_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"

#include <algorithm>
#include <cstring>

namespace Zarvik {

// The class name is set here and not in the protected constructor that takes dd. A subclass that
// brings its own private data through that one has to name itself.
CkuvPushButton::CkuvPushButton(CkuvWidget *parent) : CkuvPushButton(new CkuvPushButtonPrivate, parent)
{
    m_className = "CkuvPushButton";
    storeherits("CkuvPushButton");
}

CkuvPushButton::CkuvPushButton(const std::string &text, CkuvWidget *parent) : CkuvPushButton(parent)
{
    setText(text);
}

CkuvPushButton::CkuvPushButton(const CkuvIcon &icon, const std::string &text, CkuvWidget *parent)
    : CkuvPushButton(parent)
{
    setText(text);
    setIcon(icon);
}

CkuvPushButton::CkuvPushButton(CkuvPushButtonPrivate *dd, CkuvWidget *parent) : CkuvAbstractButton(dd, parent) {}

CkuvPushButton::~CkuvPushButton() = default;

bool CkuvPushButton::autoDefault() const { return d_func()->isAutoDefault(); }
bool CkuvPushButton::isDefault() const { return d_func()->defaultButton; }
bool CkuvPushButton::isFlat() const { return d_func()->flat; }

void CkuvPushButton::setAutoDefault(bool on)
{
    KUV_D(CkuvPushButton);
    // The unset value is 2, which converts to true. Without the first test, setAutoDefault(true)
    // on a new button would look like no change and the explicit choice would never be stored.
    if (d->autoDefault != CkuvPushButtonPrivate::AutoDefaultUnset && bool(d->autoDefault) == on)
        return;
    d->autoDefault = on ? CkuvPushButtonPrivate::AutoDefaultOn : CkuvPushButtonPrivate::AutoDefaultOff;
    // The auto-default flag is part of the option the style sizes the button from, so the cached
    // hint is dropped. This comes before updateGeometry, so that a layout asking again gets a
    // fresh size.
    d->sizeHint = CkuvSize(-1, -1);
    update();
    updateGeometry();
}

void CkuvPushButton::setDefault(bool on)
{
    KUV_D(CkuvPushButton);
    if (bool(d->defaultButton) == on)
        return;
    d->defaultButton = on;
    update();
}

void CkuvPushButton::setFlat(bool on)
{
    KUV_D(CkuvPushButton);
    if (bool(d->flat) == on)
        return;
    d->flat = on;
    // Flatness also reaches the style through the option, so the hint has to be measured again.
    d->sizeHint = CkuvSize(-1, -1);
    update();
    updateGeometry();
}

void CkuvPushButton::initStyleOption(CkuvStyleOptionButton *option) const
{
    if (!option)
        return;
    const CkuvPushButtonPrivate *d = d_func();
    option->init(this);
    option->features = 0;
    if (d->flat)
        option->features |= 0x1;
    if (d->isAutoDefault())
        option->features |= 0x8;
    if (d->defaultButton)
        option->features |= 0x4;
    if (d->down)
        option->state |= CkuvStyleOption::StateSunken;
    if (d->checked)
        option->state |= CkuvStyleOption::StateOn;
    // Raised needs a button that is neither flat nor held down. A checked button that is not held
    // keeps Raised together with On.
    if (!d->flat && !d->down)
        option->state |= CkuvStyleOption::StateRaised;
    option->text = d->text;
    option->icon = d->icon;
    option->iconSize = iconSize();
}

// Measures once and then answers from the cache; a negative width or height means not measured
// yet. Code that changes something the size depends on must reset the cache to (-1, -1), as
// setFlat does.
CkuvSize CkuvPushButton::sizeHint() const
{
    const CkuvPushButtonPrivate *d = d_func();
    if (d->sizeHint.width() >= 0 && d->sizeHint.height() >= 0)
        return d->sizeHint;
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    int w = 0, h = 0;
    if (!d->icon.isNull()) {
        // The 4 is the gap between icon and text, and it is added even when there is no text.
        w = opt.iconSize.width() + 4;
        h = std::max(opt.iconSize.height(), 0);
    }
    const CkuvSize ts = kuvcontrol::textSize(this, d->text.empty() ? std::string("XXXX") : d->text);
    if (!d->text.empty() || w == 0)
        w += ts.width();
    if (!d->text.empty() || h == 0)
        h = std::max(h, ts.height());
    // The strut widens the contents before the style adds its own share, whereas the check box and
    // radio button apply it to the finished size.
    const CkuvSize strut = CkuvApplication::globalStrut();
    const CkuvSize contents(std::max(w, strut.width()), std::max(h, strut.height()));
    const CkuvSize hint =
        style()->sizeFromContents(CkuvBaseStyle::ContentsPushButton, &opt, contents, this);
    // sizeHint is const, so the cast is what lets the first call fill the cache.
    const_cast<CkuvPushButtonPrivate *>(d)->sizeHint = hint;
    return hint;
}

CkuvSize CkuvPushButton::minimumSizeHint() const { return sizeHint(); }

bool CkuvPushButton::event(CkuvEvent *e) { return CkuvAbstractButton::event(e); }

void CkuvPushButton::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvPushButton);
    // Return and Enter click at once on key press and are not passed on. On a button that is
    // neither default nor auto-default they go to the base class like any other key. click may run
    // slots that delete the button, so nothing follows it but the return.
    if ((e->key() == KUV::KeyReturn || e->key() == KUV::KeyEnter) && (d->isAutoDefault() || d->defaultButton)) {
        click();
        return;
    }
    CkuvAbstractButton::keyPressEvent(e);
}

void CkuvPushButton::focusInEvent(CkuvFocusEvent *e)
{
    KUV_D(CkuvPushButton);
    // An auto-default button becomes the default while it has focus, and focusOutEvent takes that
    // back. Both skip reason 4, so such a focus change leaves the flag as it was. The flag is set
    // before the base handler runs, which therefore already sees the new state.
    if (e->reason() != 4 && d->isAutoDefault() && !d->defaultButton)
        d->defaultButton = true;
    CkuvAbstractButton::focusInEvent(e);
}

void CkuvPushButton::focusOutEvent(CkuvFocusEvent *e)
{
    KUV_D(CkuvPushButton);
    // Mirrors focusInEvent and has to test the same reason, or the flag would be set and cleared
    // out of step.
    if (e->reason() != 4 && d->isAutoDefault() && d->defaultButton)
        d->defaultButton = false;
    CkuvAbstractButton::focusOutEvent(e);
}

void CkuvPushButton::paintEvent(CkuvPaintEvent *)
{
    CkuvStyleOptionButton opt;
    initStyleOption(&opt);
    CkuvPainter p(this);
    style()->drawControl(CkuvBaseStyle::ControlPushButton, &opt, &p, this);
}

bool CkuvPushButton::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Checked before the std::string is built, since constructing one from a null pointer is
    // undefined.
    if (!argv || !name)
        return false;
    const std::string n = name;
    typedef std::function<bool()> Get;
    typedef std::function<void(const bool &)> Set;
    if (n == "autoDefault")
        return kuvAnswerProperty<bool>(call, argv, "bool", Get([this] { return autoDefault(); }),
                                       Set([this](bool b) { setAutoDefault(b); }));
    if (n == "default")
        return kuvAnswerProperty<bool>(call, argv, "bool", Get([this] { return isDefault(); }),
                                       Set([this](bool b) { setDefault(b); }));
    if (n == "flat")
        return kuvAnswerProperty<bool>(call, argv, "bool", Get([this] { return isFlat(); }),
                                       Set([this](bool b) { setFlat(b); }));
    // Names not matched above, such as those of properties all buttons share, are left to the base
    // class.
    return CkuvAbstractButton::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
