// The tool button: its style option, size hint and auto-raise look.

#include "window/widgets/buttons/kuvtoolbutton.h"
#include "window/widgets/buttons/kuvtoolbutton_p.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/widgets/core/kuvcontrolproperty_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"

#include <algorithm>
#include <cstring>

namespace Zarvik {

CkuvToolButton::CkuvToolButton(CkuvWidget *parent) : CkuvAbstractButton(new CkuvToolButtonPrivate, parent)
{
    m_className = "CkuvToolButton";
    storeherits("CkuvToolButton");
    setFocusPolicy(KUV::TabFocus);
}

CkuvToolButton::~CkuvToolButton() = default;

KUV::ToolButtonStyle CkuvToolButton::toolButtonStyle() const { return d_func()->style; }
KUV::ArrowType CkuvToolButton::arrowType() const { return d_func()->arrowType; }
CkuvToolButton::ToolButtonPopupMode CkuvToolButton::popmode() const { return d_func()->popupMode; }
bool CkuvToolButton::autoRaise() const { return d_func()->autoRaise; }

void CkuvToolButton::setToolButtonStyle(KUV::ToolButtonStyle style)
{
    KUV_D(CkuvToolButton);
    // An equal value returns early, so changed() runs only when the style really differs. The
    // arrow type and popup mode setters follow the same pattern.
    if (d->style == style)
        return;
    d->style = style;
    d->changed();
}

void CkuvToolButton::setArrowType(KUV::ArrowType type)
{
    KUV_D(CkuvToolButton);
    if (d->arrowType == type)
        return;
    d->arrowType = type;
    d->changed();
}

void CkuvToolButton::setPopupMode(ToolButtonPopupMode mode)
{
    KUV_D(CkuvToolButton);
    if (d->popupMode == mode)
        return;
    d->popupMode = mode;
    d->changed();
}

// Asks for a repaint even when the value stays the same, and does not go through changed() as the
// setters above do.
void CkuvToolButton::setAutoRaise(bool on)
{
    d_func()->autoRaise = on;
    update();
}

// Turns the button's state into what the style draws and measures from; sizeHint and paintEvent
// both rely on it, so a change here affects size as well as look. A null option is ignored.
void CkuvToolButton::initStyleOption(CkuvStyleOptionToolButton *option) const
{
    if (!option)
        return;
    const CkuvToolButtonPrivate *d = d_func();
    option->init(this);
    option->iconSize = iconSize();
    option->icon = d->icon;
    option->text = d->text;
    option->arrowType = d->arrowType;
    if (d->down)
        option->state |= CkuvStyleOption::StateSunken;
    if (d->checked)
        option->state |= CkuvStyleOption::StateOn;
    if (d->autoRaise)
        option->state |= CkuvStyleOption::StateAutoRaise;
    // Raised is left out for a checked button as well as a held one, unlike the push button, which
    // stays raised while checked.
    if (!d->down && !d->checked)
        option->state |= CkuvStyleOption::StateRaised;
    option->subControls = CkuvBaseStyle::SubToolButton;
    option->activeSubControls = 0;
    // features is assigned here and again for the menu button, so both must come before the |=
    // lines below, or they would wipe those bits. A menu button with an arrow ends up with 0x4 |
    // 0x1 = 0x5. InstantPopup adds no bit of its own.
    option->features = 0;
    if (d->popupMode == MenuButtonPopup) {
        option->subControls = CkuvBaseStyle::SubToolButton | CkuvBaseStyle::SubToolButtonMenu;
        option->features = 0x4;
    }
    // While held, only the button part is marked active; the menu part is not, even when it is
    // shown.
    if (d->down) {
        option->activeSubControls = CkuvBaseStyle::SubToolButton;
        option->state |= CkuvStyleOption::StateSunken;
    }
    if (d->arrowType != KUV::NoArrow)
        option->features |= 0x1;
    if (d->popupMode == DelayedPopup)
        option->features |= 0x8;
    option->toolButtonStyle = d->style;
    // With neither icon nor arrow there is nothing to put beside or above a text, so a text is
    // shown alone whatever style was asked for. If the text is empty too, text-only becomes
    // icon-only. Only the option changes; toolButtonStyle() still returns the requested style.
    if (d->icon.isNull() && d->arrowType == KUV::NoArrow) {
        if (!d->text.empty())
            option->toolButtonStyle = KUV::ToolButtonTextOnly;
        else if (option->toolButtonStyle == KUV::ToolButtonTextOnly)
            option->toolButtonStyle = KUV::ToolButtonIconOnly;
    }
    option->pos = pos();
    option->font = font();
}

CkuvSize CkuvToolButton::sizeHint() const
{
    const CkuvToolButtonPrivate *d = d_func();
    // A negative width or height marks the cached hint as not measured yet.
    if (d->sizeHint.width() >= 0 && d->sizeHint.height() >= 0)
        return d->sizeHint;
    CkuvStyleOptionToolButton opt;
    initStyleOption(&opt);
    // Taken from the option and not from d->style, so the fallback made in initStyleOption counts
    // and a button showing only text gets no room for an icon.
    const int s = opt.toolButtonStyle;
    int iw = opt.iconSize.width(), ih = opt.iconSize.height();
    if (s == KUV::ToolButtonTextOnly)
        iw = ih = 0;
    int w = iw, h = ih;
    if (s != KUV::ToolButtonIconOnly) {
        const CkuvSize ts = kuvcontrol::textSize(this, d->text);
        // The text is padded by one space width on each side. Take a 30x14 text, a space 4 wide
        // and a 16x16 icon: the padded width is 38. Under the icon that gives 38 by 16 + 14 + 4 =
        // 34, beside it 38 + 4 + 16 = 58 by 16, and text only 38x14.
        const int sw = kuvcontrol::textSize(this, " ").width();
        w = ts.width() + 2 * sw;
        if (s == KUV::ToolButtonTextUnderIcon) {
            w = std::max(w, iw);
            h = ih + ts.height() + 4;
        } else if (s == KUV::ToolButtonTextBesideIcon) {
            w = w + 4 + iw;
            h = std::max(ts.height(), ih);
        } else {
            h = ts.height();
        }
    }
    // The measured size also goes into the option, so the style finds the same figures there as in
    // the size argument.
    opt.rect.setWidth(w);
    opt.rect.setHeight(h);
    const CkuvSize size =
        style()->sizeFromContents(CkuvBaseStyle::ContentsToolButton, &opt, CkuvSize(w, h), this);
    // The strut is applied after the style, so it bounds the finished hint and not just the
    // contents.
    const CkuvSize strut = CkuvApplication::globalStrut();
    const CkuvSize hint(std::max(size.width(), strut.width()), std::max(size.height(), strut.height()));
    const_cast<CkuvToolButtonPrivate *>(d)->sizeHint = hint;
    return hint;
}

CkuvSize CkuvToolButton::minimumSizeHint() const { return sizeHint(); }

// This and the overrides down to hitButton hand straight on to the base class and add no
// behaviour.
bool CkuvToolButton::event(CkuvEvent *e) { return CkuvAbstractButton::event(e); }
void CkuvToolButton::timerEvent(CkuvTimerEvent *e) { CkuvAbstractButton::timerEvent(e); }
void CkuvToolButton::changeEvent(CkuvEvent *e) { CkuvAbstractButton::changeEvent(e); }
void CkuvToolButton::nextCheckState() { CkuvAbstractButton::nextCheckState(); }
void CkuvToolButton::mousePressEvent(CkuvMouseEvent *e) { CkuvAbstractButton::mousePressEvent(e); }
void CkuvToolButton::mouseReleaseEvent(CkuvMouseEvent *e) { CkuvAbstractButton::mouseReleaseEvent(e); }
bool CkuvToolButton::hitButton(const CkuvPoint &pos) const { return CkuvAbstractButton::hitButton(pos); }

void CkuvToolButton::enterEvent(CkuvEvent *e)
{
    // The pointer changes the look only with auto-raise, so other buttons skip the repaint.
    if (d_func()->autoRaise)
        update();
    CkuvAbstractButton::enterEvent(e);
}

void CkuvToolButton::leaveEvent(CkuvEvent *e)
{
    // Needed as the counterpart to entering: without this repaint an auto-raise button could keep
    // its raised look after the pointer has left.
    if (d_func()->autoRaise)
        update();
    CkuvAbstractButton::leaveEvent(e);
}

void CkuvToolButton::paintEvent(CkuvPaintEvent *)
{
    CkuvStyleOptionToolButton opt;
    initStyleOption(&opt);
    CkuvPainter p(this);
    // Drawn as a complex control because the option names sub-controls, the button and possibly
    // its menu part, which a plain control call would not cover.
    style()->drawComplexControl(CkuvBaseStyle::ComplexToolButton, &opt, &p, this);
}

bool CkuvToolButton::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!argv || !name)
        return false;
    const std::string n = name;
    // These types serve the two enum properties, which travel as int and are cast back in the
    // setters. autoRaise is a bool and spells out its own function types.
    typedef std::function<int()> Get;
    typedef std::function<void(const int &)> Set;
    if (n == "autoRaise")
        return kuvAnswerProperty<bool>(call, argv, "bool", std::function<bool()>([this] { return autoRaise(); }),
                                       std::function<void(const bool &)>([this](bool b) { setAutoRaise(b); }));
    if (n == "arrowType")
        return kuvAnswerProperty<int>(call, argv, "KUV::ArrowType", Get([this] { return int(arrowType()); }),
                                      Set([this](int v) { setArrowType(KUV::ArrowType(v)); }));
    if (n == "toolButtonStyle")
        return kuvAnswerProperty<int>(
   call, argv, "KUV::ToolButtonStyle", Get([this] { return int(toolButtonStyle()); }),
   Set([this](int v) { setToolButtonStyle(KUV::ToolButtonStyle(v)); }));
    // Any other name is passed to the base class.
    return CkuvAbstractButton::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
