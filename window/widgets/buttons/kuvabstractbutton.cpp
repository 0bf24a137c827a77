// Button behaviour: check state and exclusivity, pressed-down state,
// auto-repeat and animated clicks, mouse and key input, arrow-key focus
// moves within an exclusive set; and the button group.
//
// Every sequence of emissions watches the button: a slot may delete it,
// and nothing of it is touched afterwards.

#include "window/widgets/buttons/kuvabstractbutton.h"
#include "window/widgets/buttons/kuvabstractbutton_p.h"

#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvcontrolproperty_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"

#include <cstdlib>
#include <cstring>

namespace Zarvik {

namespace {

// The buttons among the children of `parent`, in child order. Only
// siblings form a set: a set reaching into nested panels would hold for
// the outer buttons but not for the nested ones.
void collectButtons(const CkuvObject *parent, CkuvList<CkuvAbstractButton *> *out)
{
    // The cast relies on the class name that the button constructor registers through storeherits,
    // so a subclass passes the test as well. Children that are not buttons are passed over.
    for (CkuvObject *o : parent->children())
        if (o->inherits("CkuvAbstractButton"))
            out->append(static_cast<CkuvAbstractButton *>(o));
}

// The centre of a widget's geometry in global coordinates.
CkuvPoint globalCentre(const CkuvWidget *w)
{
    // Geometry is given in the parent's coordinates, so the parent does the mapping. A window's
    // geometry is used as it stands.
    const CkuvPoint c = w->geometry().center();
    const CkuvWidget *p = w->isWindow() ? nullptr : w->parentWidget();
    return p ? p->mapToGlobal(c) : c;
}
} // namespace

// ---- private ----

CkuvAbstractButtonPrivate::CkuvAbstractButtonPrivate() = default;
CkuvAbstractButtonPrivate::~CkuvAbstractButtonPrivate() = default;

// A group takes precedence and hands out its whole list. Without one, the set is the
// auto-exclusive siblings that are in no group, this button included. It is empty when the button
// is not auto-exclusive or has no parent.
CkuvList<CkuvAbstractButton *> CkuvAbstractButtonPrivate::queryButtonList() const
{
    if (group)
        return group->d_func()->buttons;
    CkuvList<CkuvAbstractButton *> set;
    const CkuvWidget *parent = mm_func()->parentWidget();
    if (!autoExclusive || !parent)
        return set;
    CkuvList<CkuvAbstractButton *> all;
    collectButtons(parent, &all);
    // Siblings in a group answer to that group alone, even when their autoExclusive flag is set.
    for (CkuvAbstractButton *b : all)
        if (b->d_func()->autoExclusive && !b->d_func()->group)
            set.append(b);
    return set;
}

// Finds the button that holds the check of the set. Other buttons are looked at before this one
// because notifyChecked asks when this button is already checked and needs the one to uncheck.
CkuvAbstractButton *CkuvAbstractButtonPrivate::queryCheckedButton() const
{
    if (group)
        return group->d_func()->checkedButton.data();
    const CkuvAbstractButton *m = mm_func();
    const CkuvList<CkuvAbstractButton *> set = queryButtonList();
    // A lone auto-exclusive button has no rival, so null is returned, and setChecked then lets it
    // be unchecked.
    if (set.size() == 1)
        return nullptr;
    for (CkuvAbstractButton *b : set)
        if (b != m && b->d_func()->checked)
            return b;
    return checked ? const_cast<CkuvAbstractButton *>(m) : nullptr;
}

// The group's flag overrides the button's own autoExclusive: a member of a non-exclusive group is
// not exclusive, whatever its own flag says.
bool CkuvAbstractButtonPrivate::exclusiveSet() const
{
    return group ? group->d_func()->exclusive : autoExclusive;
}

// Called once this button's checked flag is true, to take the check from the former holder.
void CkuvAbstractButtonPrivate::notifyChecked()
{
    KUV_M(CkuvAbstractButton);
    if (group) {
        CkuvButtonGroupPrivate *g = group->d_func();
        CkuvAbstractButton *previous = g->checkedButton.data();
        if (previous != m) {
            // The new holder is recorded first. Otherwise the previous button would still find
            // itself as the group's checked one, and its setChecked(false) would be refused.
            g->checkedButton = m;
            if (previous && g->exclusive)
                previous->setChecked(false);
        }
    } else if (autoExclusive) {
        // With no other sibling checked, the query can return this very button. The call is then
        // harmless, since setChecked refuses to uncheck the checked button of an exclusive set.
        if (CkuvAbstractButton *b = queryCheckedButton())
            b->setChecked(false);
    }
}

// Moves focus from the focused button to the nearest enabled member of the set lying in the
// arrow's direction, judged by the centres in global coordinates. Nothing happens when the focus
// is outside the set or no member qualifies.
void CkuvAbstractButtonPrivate::moveFocus(int key)
{
    const CkuvList<CkuvAbstractButton *> set = queryButtonList();
    const bool exclusive = exclusiveSet();
    CkuvWidget *fw = CkuvApplication::focusWidget();
    if (!fw || !fw->inherits("CkuvAbstractButton"))
        return;
    CkuvAbstractButton *f = static_cast<CkuvAbstractButton *>(fw);
    if (set.lastIndexOf(f) < 0)
        return;
    const CkuvPoint t = globalCentre(f);
    CkuvAbstractButton *candidate = nullptr;
    // Squared distances are kept in 64 bits, so large coordinate differences do not overflow and
    // no square root is needed.
    kint64 best = 0;
    for (CkuvAbstractButton *b : set) {
        if (b == f || !b->isEnabled())
            continue;
        const CkuvPoint p = globalCentre(b);
        const kint64 dx = p.x() - t.x();
        const kint64 dy = p.y() - t.y();
        const kint64 d = dx * dx + dy * dy;
        // On equal distance the earlier button in the list stays the candidate.
        if (candidate && d >= best)
            continue;
        bool side = false;
        switch (key) {
        case KUV::KeyLeft: side = p.x() < t.x(); break;
        case KUV::KeyRight: side = p.x() > t.x(); break;
        case KUV::KeyUp: side = p.y() < t.y(); break;
        default: side = p.y() > t.y(); break;
        }
        if (!side)
            continue;
        const bool horizontal = key == KUV::KeyLeft || key == KUV::KeyRight;
        // The offset along the arrow's axis must exceed the one across it. For KeyRight an offset
        // of (30, 20) qualifies with d = 1300, while (20, 30) does not and needs the edge test
        // below.
        if (horizontal ? std::llabs(dx) > std::llabs(dy) : std::llabs(dy) > std::llabs(dx)) {
            candidate = b;
            best = d;
        } else if (horizontal ? b->geometry().top() == f->geometry().top()
                              : b->geometry().left() == f->geometry().left()) {
            candidate = b;
            // A button sharing the top or left edge is favoured by storing half its distance. For
            // KeyRight an offset of (30, 40) with equal tops gives d = 2500 and best = 1250, so a
            // later button at (40, 0) with d = 1600 no longer replaces it.
            best = d >> 1;
        }
    }
    if (!candidate)
        return;
    // The click runs slots that may delete the candidate, so it is checked again before it gets
    // the focus.
    CkuvPointer<CkuvAbstractButton> guard(candidate);
    // The check follows the focus only when the focused button holds it. From an unchecked button
    // the arrows move the focus alone.
    if (exclusive && f->isChecked() && candidate->isCheckable())
        candidate->click();
    if (!guard.isNull())
        candidate->setFocus(key == KUV::KeyLeft || key == KUV::KeyUp ? KUV::BacktabFocusReason : KUV::TabFocusReason);
}

// Run when the button gains focus, so that Tab stops once in a set of checkable buttons: this one
// takes the tab stop and the other checkable ones lose it. If this button is not checkable, the
// checkable members all get theirs back.
void CkuvAbstractButtonPrivate::fixFocusPolicy()
{
    KUV_M(CkuvAbstractButton);
    const CkuvList<CkuvAbstractButton *> set = queryButtonList();
    for (CkuvAbstractButton *b : set) {
        if (!b->isCheckable())
            continue;
        const int policy = b->focusPolicy();
        if (b == m || !m->isCheckable())
            b->setFocusPolicy(policy | KUV::TabFocus);
        else
            b->setFocusPolicy(policy & ~KUV::TabFocus);
    }
}

// Completes a press that ended on the button, whether by mouse, Space or the animation timer. The
// signals come in the order toggled (if the state changes), released, clicked.
void CkuvAbstractButtonPrivate::releaseClick()
{
    KUV_M(CkuvAbstractButton);
    down = false;
    // An up button has nothing to repeat; an idle timer would tick for ever.
    repeatTimer.stop();
    // While this is set, setChecked neither repaints nor calls checkStateSet, so the one repaint
    // below shows both the raised button and its new check state. It can be cleared only after the
    // guard test, as the flag lives in the button.
    blockRefresh = true;
    CkuvPointer<CkuvAbstractButton> guard(m);
    m->nextCheckState();
    if (guard.isNull())
        return;
    blockRefresh = false;
    m->repaint();
    emitReleased();
    if (!guard.isNull())
        emitClicked();
}

void CkuvAbstractButtonPrivate::emitPressed() { mm_func()->transmit<void>("pressed"); }
void CkuvAbstractButtonPrivate::emitReleased() { mm_func()->transmit<void>("released"); }
void CkuvAbstractButtonPrivate::emitToggled(bool on) { mm_func()->transmit<void, bool>(on, "toggled(bool)"); }

// Sends both forms of clicked, then the group's signal. The group is read again after the slots
// have run, because one of them may have taken the button out of it or deleted the group.
void CkuvAbstractButtonPrivate::emitClicked()
{
    KUV_M(CkuvAbstractButton);
    CkuvPointer<CkuvAbstractButton> guard(m);
    m->transmit<void, bool>(checked, "clicked(bool)");
    // Handlers connected to the signal without its argument hear it too.
    if (guard.isNull())
        return;
    m->transmit<void>("clicked()");
    if (guard.isNull() || !group)
        return;
    group->transmit<void, CkuvAbstractButton *>(m, "buttonClicked(CkuvAbstractButton*)");
}

// ---- construction ----

CkuvAbstractButton::CkuvAbstractButton(CkuvWidget *parent) : CkuvAbstractButton(new CkuvAbstractButtonPrivate, parent)
{
}

CkuvAbstractButton::CkuvAbstractButton(CkuvAbstractButtonPrivate *dd, CkuvWidget *parent) : CkuvWidget(dd, parent, 0)
{
    m_className = "CkuvAbstractButton";
    // collectButtons and moveFocus test for this name before they cast a widget to a button.
    storeherits("CkuvAbstractButton");
    setFocusPolicy(style()->styleHint(CkuvBaseStyle::HintButtonFocusPolicy));
    setSizePolicy(CkuvSizePolicy::fromWord(0x01));
}

CkuvAbstractButton::~CkuvAbstractButton()
{
    // Leaving the group here keeps its list from holding a pointer to a destroyed button.
    KUV_D(CkuvAbstractButton);
    if (d->group)
        d->group->removeButton(this);
    d->repeatTimer.stop();
    d->animateTimer.stop();
}

// ---- plain state ----

void CkuvAbstractButton::setText(const std::string &text)
{
    KUV_D(CkuvAbstractButton);
    if (d->text == text)
        return;
    // The size needed may depend on the text, so the layout is told as well as the painter. An
    // equal text returns above and costs neither.
    d->text = text;
    update();
    updateGeometry();
}

std::string CkuvAbstractButton::text() const { return d_func()->text; }

void CkuvAbstractButton::setIcon(const CkuvIcon &icon)
{
    d_func()->icon = icon;
    update();
    updateGeometry();
}

CkuvIcon CkuvAbstractButton::icon() const { return d_func()->icon; }

void CkuvAbstractButton::setIconSize(const CkuvSize &size)
{
    KUV_D(CkuvAbstractButton);
    if (d->iconSize == size)
        return;
    d->iconSize = size;
    updateGeometry();
    if (isVisible())
        update();
}

// A negative width or height means no usable size was set, and the style's small icon size is used
// for both sides. A stored (24, -1) therefore yields a square of the style's metric, while zero
// counts as a real size.
CkuvSize CkuvAbstractButton::iconSize() const
{
    const CkuvSize &s = d_func()->iconSize;
    if (s.width() >= 0 && s.height() >= 0)
        return s;
    const int e = style()->pixelMetric(CkuvBaseStyle::MetricSmallIconSize);
    return CkuvSize(e, e);
}

void CkuvAbstractButton::setCheckable(bool on)
{
    KUV_D(CkuvAbstractButton);
    // The field is written directly, so losing the check this way sends no toggled signal.
    d->checkable = on;
    // A button made checkable keeps its state; only one that can no longer
    // be checked loses its check (forms check a radio button and then make
    // it checkable: the check must stay).
    if (!on)
        d->checked = false;
}

bool CkuvAbstractButton::isCheckable() const { return d_func()->checkable; }
bool CkuvAbstractButton::isChecked() const { return d_func()->checked; }
void CkuvAbstractButton::toggle() { setChecked(!isChecked()); }
bool CkuvAbstractButton::isDown() const { return d_func()->down; }
bool CkuvAbstractButton::autoRepeat() const { return d_func()->autoRepeat; }
void CkuvAbstractButton::setAutoExclusive(bool on) { d_func()->autoExclusive = on; }
bool CkuvAbstractButton::autoExclusive() const { return d_func()->autoExclusive; }
CkuvButtonGroup *CkuvAbstractButton::group() const { return d_func()->group; }

void CkuvAbstractButton::setChecked(bool on)
{
    KUV_D(CkuvAbstractButton);
    // A button that is not checkable, or already in the wanted state, changes nothing and emits
    // nothing, yet checkStateSet is still called unless refreshes are blocked.
    if (!d->checkable || on == d->checked) {
        if (!d->blockRefresh)
            checkStateSet();
        return;
    }
    // The checked button of an exclusive set cannot be unchecked directly; it loses its check only
    // when another member takes it.
    if (!on && d->queryCheckedButton() == this && d->exclusiveSet())
        return;
    CkuvPointer<CkuvAbstractButton> guard(this);
    // The flag must change before notifyChecked runs, because the former holder is allowed to
    // uncheck only once it sees another checked button in the set.
    d->checked = on;
    if (!d->blockRefresh) {
        checkStateSet();
        if (guard.isNull())
            return;
        if (!d->blockRefresh)
            repaint();
    }
    // Exclusivity is settled before the signal: the former holder emits toggled(false) first, then
    // this button emits toggled(true).
    if (on)
        d->notifyChecked();
    if (!guard.isNull())
        d->emitToggled(on);
}

// Changes the look and the repeat timer but emits nothing; callers send pressed or released
// themselves. The first repeat waits RepeatDelay, and timerEvent then goes on at RepeatInterval.
void CkuvAbstractButton::setDown(bool down)
{
    KUV_D(CkuvAbstractButton);
    if (d->down == down)
        return;
    d->down = down;
    if (!d->blockRefresh)
        repaint();
    if (d->down && d->autoRepeat)
        d->repeatTimer.start(CkuvAbstractButtonPrivate::RepeatDelay, this);
    else
        d->repeatTimer.stop();
}

void CkuvAbstractButton::setAutoRepeat(bool on)
{
    KUV_D(CkuvAbstractButton);
    if (d->autoRepeat == on)
        return;
    d->autoRepeat = on;
    // Switching repeat on while the button is held starts the timer at once, without a new press.
    if (d->down && d->autoRepeat)
        d->repeatTimer.start(CkuvAbstractButtonPrivate::RepeatDelay, this);
    else
        d->repeatTimer.stop();
}

// A click without any visible press: down is written directly, so neither the repaint nor the
// repeat timer of setDown takes part. The order is pressed, toggled, released, clicked.
void CkuvAbstractButton::click()
{
    if (!isEnabled())
        return;
    KUV_D(CkuvAbstractButton);
    CkuvPointer<CkuvAbstractButton> guard(this);
    d->down = true;
    d->emitPressed();
    if (guard.isNull())
        return;
    d->down = false;
    nextCheckState();
    if (guard.isNull())
        return;
    d->emitReleased();
    if (!guard.isNull())
        d->emitClicked();
}

// Shows the button pressed for msec; the timer event then finishes through releaseClick. Only a
// checkable button that accepts focus takes it here, and the guard covers handlers run by that
// focus change.
void CkuvAbstractButton::animateClick(int msec)
{
    if (!isEnabled())
        return;
    KUV_D(CkuvAbstractButton);
    CkuvPointer<CkuvAbstractButton> guard(this);
    if (d->checkable && focusPolicy() != KUV::NoFocus)
        setFocus(KUV::OtherFocusReason);
    if (guard.isNull())
        return;
    setDown(true);
    d->emitPressed();
    if (!guard.isNull())
        d->animateTimer.start(msec, this);
}

// Does nothing here. It is the hook setChecked calls to report the check state, before the
// siblings are unchecked and toggled is sent.
void CkuvAbstractButton::checkStateSet() {}

// Both click and releaseClick advance the state through here. In an exclusive set a second click
// on the checked button leaves it checked, since setChecked refuses.
void CkuvAbstractButton::nextCheckState()
{
    if (isCheckable())
        setChecked(!isChecked());
}

// The whole rectangle counts as the button; press, move and release all ask this one test.
bool CkuvAbstractButton::hitButton(const CkuvPoint &pos) const { return rect().contains(pos); }

// ---- events ----

bool CkuvAbstractButton::event(CkuvEvent *e)
{
    const int t = e->type();
    // A disabled button answers mouse events as handled instead of passing them to the base class.
    // The test relies on the mouse event types lying between MouseButtonPress and MouseMove.
    if (!isEnabled() && t >= CkuvEvent::MouseButtonPress && t <= CkuvEvent::MouseMove)
        return true;
    return CkuvWidget::event(e);
}

void CkuvAbstractButton::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvAbstractButton);
    if (e->timerId() != 0 && e->timerId() == d->repeatTimer.timerId()) {
        // focusOutEvent clears down without stopping the timer, so a leftover tick ends the repeat
        // here.
        if (!d->down) {
            d->repeatTimer.stop();
            return;
        }
        // Restarted before the signals, so that a slot which releases or deletes the button has
        // the last word. Each tick sends released, clicked, pressed and leaves the check state
        // alone.
        d->repeatTimer.start(CkuvAbstractButtonPrivate::RepeatInterval, this);
        CkuvPointer<CkuvAbstractButton> guard(this);
        d->emitReleased();
        if (!guard.isNull())
            d->emitClicked();
        if (!guard.isNull())
            d->emitPressed();
    } else if (e->timerId() != 0 && e->timerId() == d->animateTimer.timerId()) {
        // Stopped first because the animation fires once, and because releaseClick may end with
        // the button deleted.
        d->animateTimer.stop();
        d->releaseClick();
    } else {
        CkuvWidget::timerEvent(e);
    }
}

void CkuvAbstractButton::mousePressEvent(CkuvMouseEvent *e)
{
    if (e->button() != 1) {
        e->ignore();
        return;
    }
    if (hitButton(e->pos())) {
        setDown(true);
        // The signal comes last, as a slot may delete the button.
        d_func()->emitPressed();
    }
}

void CkuvAbstractButton::mouseMoveEvent(CkuvMouseEvent *e)
{
    if (!(e->buttons() & 1)) {
        e->ignore();
        return;
    }
    KUV_D(CkuvAbstractButton);
    const bool hit = hitButton(e->pos());
    // Only crossing the edge matters. Dragging off the button raises it and sends released without
    // a click; dragging back presses it again, and a release there still clicks.
    if (hit == d->down)
        return;
    setDown(hit);
    if (hit)
        d->emitPressed();
    else
        d->emitReleased();
}

void CkuvAbstractButton::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvAbstractButton);
    if (e->button() != 1) {
        if (d->down)
            setDown(false);
        e->ignore();
        return;
    }
    // The pointer had already left the button, and mouseMoveEvent sent released at that time.
    if (!d->down)
        return;
    if (hitButton(e->pos()))
        d->releaseClick();
    else
        setDown(false);
}

void CkuvAbstractButton::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvAbstractButton);
    switch (e->key()) {
    case KUV::KeySpace:
        // A held Space sends repeated presses; only the first may press the button.
        if (e->isAutoRepeat())
            return;
        setDown(true);
        d->emitPressed();
        return;
    case KUV::KeyEscape:
        // Escape cancels a press: released is sent without clicked, and the later release of Space
        // finds the button up and does nothing.
        if (d->down) {
            setDown(false);
            d->emitReleased();
        } else {
            e->ignore();
        }
        return;
    case KUV::KeyLeft:
    case KUV::KeyUp:
    case KUV::KeyRight:
    case KUV::KeyDown:
        if (d->group || d->autoExclusive) {
            CkuvPointer<CkuvAbstractButton> guard(this);
            d->moveFocus(e->key());
            // If the focus stayed here, no neighbour lay in that direction, and the key is left
            // for others to handle. The guard is needed because moveFocus may click a button and
            // run slots.
            if (!guard.isNull() && hasFocus())
                e->ignore();
        } else {
            // A button outside any set walks the ordinary focus chain, forwards for Right and Down
            // and backwards for Left and Up.
            focusNextPrevChild(e->key() == KUV::KeyRight || e->key() == KUV::KeyDown);
        }
        return;
    case KUV::KeyReturn:
    case KUV::KeyEnter:
    default: e->ignore(); return;
    }
}

void CkuvAbstractButton::keyReleaseEvent(CkuvKeyEvent *e)
{
    if (e->key() != KUV::KeySpace) {
        e->ignore();
        return;
    }
    // Down is false when Escape or a loss of focus cancelled the press, so no click follows.
    if (!e->isAutoRepeat() && d_func()->down)
        d_func()->releaseClick();
}

void CkuvAbstractButton::focusInEvent(CkuvFocusEvent *e)
{
    d_func()->fixFocusPolicy();
    CkuvWidget::focusInEvent(e);
}

void CkuvAbstractButton::focusOutEvent(CkuvFocusEvent *e)
{
    // Losing focus cancels a press, except to a popup, so that a button which opens one stays down
    // meanwhile.
    if (e->reason() != KUV::PopupFocusReason)
        d_func()->down = false;
    CkuvWidget::focusOutEvent(e);
}

void CkuvAbstractButton::changeEvent(CkuvEvent *e)
{
    // A button disabled while held would stay down, since event() swallows the mouse release from
    // then on. setDown also stops the repeat timer.
    if (e->type() == CkuvEvent::EnabledChange && !isEnabled())
        setDown(false);
    CkuvWidget::changeEvent(e);
}

// ---- properties ----

namespace {
// The type text must name the very type that kuv_metacall casts the value pointer to.
struct ButtonProperty {
    const char *name;
    const char *type;
};
// A new entry needs its own branch in both the read and the write chain below, as the final else
// takes any remaining name for autoExclusive.
const ButtonProperty buttonProperties[] = {
    {"text", "std::string"}, {"icon", "CkuvIcon"},  {"iconSize", "CkuvSize"},      {"checkable", "bool"},
    {"checked", "bool"},     {"autoRepeat", "bool"}, {"autoExclusive", "bool"},
};
} // namespace

bool CkuvAbstractButton::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!argv || !name)
        return false;
    const ButtonProperty *prop = nullptr;
    for (const ButtonProperty &p : buttonProperties)
        if (std::strcmp(p.name, name) == 0)
            prop = &p;
    if (!prop)
        return CkuvWidget::kuv_metacall(call, name, argv);
    // Answered before argv[0] is looked at, so this query needs no value slot. Names not in the
    // table have already gone to the base class.
    if (call == CkuvMetaProperty::ExistsProperty)
        return true;
    void *v = argv[0];
    if (!v)
        return false;
    const std::string n = name;
    switch (call) {
    case CkuvMetaProperty::TypeNameProperty: *static_cast<std::string *>(v) = prop->type; return true;
    case CkuvMetaProperty::ReadProperty:
        if (n == "text") *static_cast<std::string *>(v) = text();
        else if (n == "icon") *static_cast<CkuvIcon *>(v) = icon();
        else if (n == "iconSize") *static_cast<CkuvSize *>(v) = iconSize();
        else if (n == "checkable") *static_cast<bool *>(v) = isCheckable();
        else if (n == "checked") *static_cast<bool *>(v) = isChecked();
        else if (n == "autoRepeat") *static_cast<bool *>(v) = autoRepeat();
        else *static_cast<bool *>(v) = autoExclusive();
        return true;
    // Writing goes through the public setters, so their checks, repaints and signals apply;
    // setting checked to false on the holder of an exclusive set is refused here too.
    case CkuvMetaProperty::WriteProperty:
        if (n == "text") setText(*static_cast<std::string *>(v));
        else if (n == "icon") setIcon(*static_cast<CkuvIcon *>(v));
        else if (n == "iconSize") setIconSize(*static_cast<CkuvSize *>(v));
        else if (n == "checkable") setCheckable(*static_cast<bool *>(v));
        else if (n == "checked") setChecked(*static_cast<bool *>(v));
        else if (n == "autoRepeat") setAutoRepeat(*static_cast<bool *>(v));
        else setAutoExclusive(*static_cast<bool *>(v));
        return true;
    default: return false;
    }
}

// ---- group ----

CkuvButtonGroup::CkuvButtonGroup(CkuvObject *parent) : CkuvObject(new CkuvButtonGroupPrivate, parent)
{
    m_className = "CkuvButtonGroup";
    storeherits("CkuvButtonGroup");
}

CkuvButtonGroup::~CkuvButtonGroup()
{
    // The group does not own its buttons. Clearing their back pointers keeps a button destroyed
    // later from calling removeButton on a dead group.
    for (CkuvAbstractButton *b : d_func()->buttons)
        b->d_func()->group = nullptr;
}

// Only the flag changes; no button is unchecked at this point.
void CkuvButtonGroup::setExclusive(bool on) { d_func()->exclusive = on; }
bool CkuvButtonGroup::exclusive() const { return d_func()->exclusive; }
CkuvList<CkuvAbstractButton *> CkuvButtonGroup::buttons() const { return d_func()->buttons; }
CkuvAbstractButton *CkuvButtonGroup::checkedButton() const { return d_func()->checkedButton.data(); }

void CkuvButtonGroup::addButton(CkuvAbstractButton *b)
{
    if (!b)
        return;
    KUV_D(CkuvButtonGroup);
    CkuvAbstractButtonPrivate *bd = b->d_func();
    // A button belongs to one group at a time, so it leaves its old group before joining.
    if (bd->group && bd->group != this)
        bd->group->removeButton(b);
    bd->group = this;
    d->buttons.append(b);
    // A checked newcomer takes the check over: with A checked, adding a checked B makes B the
    // group's checked button and unchecks A.
    if (d->exclusive && bd->checked)
        bd->notifyChecked();
}

void CkuvButtonGroup::removeButton(CkuvAbstractButton *b)
{
    if (!b)
        return;
    KUV_D(CkuvButtonGroup);
    // The group forgets its checked button and picks no successor, while the removed button keeps
    // its own check state.
    if (d->checkedButton.data() == b)
        d->checkedButton = nullptr;
    if (b->d_func()->group != this)
        return;
    b->d_func()->group = nullptr;
    d->buttons.removeAll(b);
}

bool CkuvButtonGroup::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!argv || !name)
        return false;
    if (std::strcmp(name, "exclusive") != 0)
        return CkuvObject::kuv_metacall(call, name, argv);
    return kuvAnswerProperty<bool>(call, argv, "bool", std::function<bool()>([this] { return exclusive(); }),
                                   std::function<void(const bool &)>([this](bool b) { setExclusive(b); }));
}

} // namespace Zarvik
