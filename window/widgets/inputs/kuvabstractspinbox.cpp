// The abstract spin box: the embedded editor and its validator, keys and
// buttons with auto-repeat, lazy text rebuilding, drawing and size hints.

#include "window/widgets/inputs/kuvabstractspinbox.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvevent.h"
#include "kernel/kuvpointer.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/inputs/kuvabstractspinbox_p.h"
#include "window/widgets/core/kuvcontrolproperty_p.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"
#include "window/widgets/inputs/kuvlineedit.h"

#include <algorithm>

namespace Zarvik {

namespace {
typedef CkuvBaseStyle S;
} // namespace

// ------------------------------------------------------------------ validator

CkuvSpinBoxValidator::CkuvSpinBoxValidator(CkuvAbstractSpinBox *box, CkuvAbstractSpinBoxPrivate *boxPrivate)
    : CkuvValidator(box), spinBox(box), spinBoxPrivate(boxPrivate)
{
    setName("kuv_spinboxvalidator");
}

CkuvSpinBoxValidator::~CkuvSpinBoxValidator() = default;

// Completes the typed text before the box judges it. With prefix "$" and suffix " kg", the input
// "5" becomes "$5 kg" and is written back to the caller, so the box's own validate() receives text
// with both ends in place.
CkuvValidator::State CkuvSpinBoxValidator::validate(std::string &input, int &pos) const
{
    const CkuvAbstractSpinBoxPrivate *d = spinBoxPrivate;
    // Checked before the repair below, which would otherwise wrap the special text in prefix and
    // suffix.
    if (!d->specialValueText.empty() && input == d->specialValueText)
        return Acceptable;
    // Prefix and suffix stay UTF-8 through the round trip: units such as
    // "°C" must survive it.
    CkuvString text = CkuvString::fromStdString(input);
    const CkuvString prefix = CkuvString::fromStdString(d->prefix);
    const CkuvString suffix = CkuvString::fromStdString(d->suffix);
    if (!prefix.isEmpty() && !text.startsWith(prefix))
        text.prepend(prefix);
    if (!suffix.isEmpty() && !text.endsWith(suffix))
        text.append(suffix);
    input = text.toStdString();
    return spinBox->validate(input, pos);
}

void CkuvSpinBoxValidator::fixup(std::string &input) const { spinBox->fixup(input); }

// ------------------------------------------------------------------- private

CkuvAbstractSpinBoxPrivate::CkuvAbstractSpinBoxPrivate() = default;
CkuvAbstractSpinBoxPrivate::~CkuvAbstractSpinBoxPrivate() = default;

// The base private class knows no value type: its setters do nothing and its conversions return
// empty results. An empty CkuvAny never equals anything in sameValue(), so specialValue() stays
// false while value or minimum is empty.
void CkuvAbstractSpinBoxPrivate::setRange(const CkuvAny &, const CkuvAny &) {}
void CkuvAbstractSpinBoxPrivate::setValue(const CkuvAny &, EmitPolicy, bool) {}
CkuvAny CkuvAbstractSpinBoxPrivate::bound(const CkuvAny &, const CkuvAny &, int) const { return CkuvAny(); }
std::string CkuvAbstractSpinBoxPrivate::textFromValue(const CkuvAny &) const { return std::string(); }
CkuvAny CkuvAbstractSpinBoxPrivate::valueFromText(const std::string &) const { return CkuvAny(); }
CkuvAny CkuvAbstractSpinBoxPrivate::getZeroVariant() const { return CkuvAny(); }
void CkuvAbstractSpinBoxPrivate::transmitSignals(EmitPolicy, const CkuvAny &) {}

// Compares exactly, and only int with int or double with double. Two empty values count as
// different, as do int 1 and double 1.0, and any other type yields false even for equal contents.
bool CkuvAbstractSpinBoxPrivate::sameValue(const CkuvAny &a, const CkuvAny &b)
{
    if (a.isEmpty() || b.isEmpty() || a.type() != b.type())
        return false;
    if (a.type() == typeid(int))
        return a.anyCast<int>() == b.anyCast<int>();
    if (a.type() == typeid(double))
        return a.anyCast<double>() == b.anyCast<double>();
    return false;
}

void CkuvAbstractSpinBoxPrivate::clearCache() const
{
    cacheText.clear();
    cacheValue = CkuvAny();
}

// Builds the style option that painting, hit testing and geometry share. A pressed button takes
// precedence over the hovered one as the active part, and the hovered part counts only while
// neither direction is pressed.
CkuvStyleOptionSpinBox CkuvAbstractSpinBoxPrivate::getStyleOption() const
{
    const CkuvAbstractSpinBox *m = mm_func();
    CkuvStyleOptionSpinBox opt;
    kuvInitOption(&opt, m);
    opt.subControls = S::SubSpinBoxUp | S::SubSpinBoxDown | S::SubSpinBoxFrame;
    opt.buttonSymbols = buttonSymbols;
    if (pressState & PressUp) {
        opt.activeSubControls = S::SubSpinBoxUp;
        opt.state |= CkuvStyleOption::StateSunken;
    } else if (pressState & PressDown) {
        opt.activeSubControls = S::SubSpinBoxDown;
        opt.state |= CkuvStyleOption::StateSunken;
    } else {
        opt.activeSubControls = hoverSubControl;
        if (pressState)
            opt.state |= CkuvStyleOption::StateSunken;
    }
    opt.stepEnabled = m->stepEnabled();
    opt.frame = frame;
    return opt;
}

// The editor's rectangle as the style lays it out for the current option. Whatever changes that
// option's layout must set the editor's geometry again, as setButtonSymbols() and resizeEvent()
// do.
CkuvRect CkuvAbstractSpinBoxPrivate::editRect() const
{
    CkuvStyleOptionSpinBox opt = getStyleOption();
    opt.subControls = S::SubSpinBoxEditField;
    return kuvControlStyle(mm_func())->subControlRect(S::ComplexSpinBox, &opt, S::SubSpinBoxEditField, mm_func());
}

// Rebuilds the text at once only for a visible box. A hidden one just gets textStale set, so many
// changes in a row cost a single rebuild, done by showEvent() or by the first lineEdit(),
// selectAll() or clear() call.
void CkuvAbstractSpinBoxPrivate::update()
{
    if (mm_func()->isVisible()) {
        updateEdit();
        updateSpinBox();
    } else {
        textStale = true;
    }
}

// Repaints the two button areas only; the editor is a child widget and takes care of its own text.
void CkuvAbstractSpinBoxPrivate::updateSpinBox()
{
    KUV_M(CkuvAbstractSpinBox);
    const CkuvStyleOptionSpinBox opt = getStyleOption();
    const CkuvBaseStyle *style = kuvControlStyle(m);
    m->CkuvWidget::update(style->subControlRect(S::ComplexSpinBox, &opt, S::SubSpinBoxUp, m));
    m->CkuvWidget::update(style->subControlRect(S::ComplexSpinBox, &opt, S::SubSpinBoxDown, m));
}

// Ends any press, by mouse or keyboard, and stops auto-repeat. An id of -1 means no timer, so
// repeated calls do no harm beyond a repaint of the buttons.
void CkuvAbstractSpinBoxPrivate::reset()
{
    KUV_M(CkuvAbstractSpinBox);
    pressState = 0;
    if (repeatTimerId != -1)
        m->killTimer(repeatTimerId);
    if (delayTimerId != -1)
        m->killTimer(delayTimerId);
    repeatTimerId = delayTimerId = -1;
    updateSpinBox();
}

// The special text replaces the number only while the value equals the minimum.
bool CkuvAbstractSpinBoxPrivate::specialValue() const
{
    return sameValue(value, minimum) && !specialValueText.empty();
}

// Writes the current value into the editor and puts the cursor back between prefix and suffix. It
// reads the cursor and selection first, because setText() may change both.
void CkuvAbstractSpinBoxPrivate::updateEdit()
{
    if (!edit)
        return;
    const bool wasEmpty = edit->text().empty();
    int cursor = edit->cursorPosition();
    const int selected = kuvUnits(edit->selectedText());
    const bool special = specialValue();
    const std::string newText = special ? specialValueText : prefix + textFromValue(value) + suffix;
    edit->setText(newText);
    if (!special) {
        const int shown = kuvUnits(edit->displayText());
        const int prefixUnits = kuvUnits(prefix);
        // With "$12 kg" the text has 6 units, the prefix 1 and the suffix 3, so a cursor at 5 is
        // pulled back to 3 and one at 0 is pushed to 1. The prefix limit is applied last and wins
        // if the two conflict.
        cursor = std::min(cursor, shown - kuvUnits(suffix));
        cursor = std::max(cursor, prefixUnits);
        if (selected > 0)
            edit->setSelection(cursor, selected);
        else
            edit->setCursorPosition(wasEmpty ? prefixUnits : cursor);
    }
    textStale = false;
}

// Reduces editor text to the bare value: with prefix "$" and suffix " kg", "$12 kg" gives "12".
// Either end may be missing, and blanks around the rest are trimmed.
std::string CkuvAbstractSpinBoxPrivate::stripped(const std::string &text, int *pos) const
{
    CkuvString t = CkuvString::fromStdString(text);
    // The special text loses no prefix or suffix, even if it happens to begin or end with one.
    if (specialValueText.empty() || text != specialValueText) {
        const CkuvString p = CkuvString::fromStdString(prefix);
        const CkuvString s = CkuvString::fromStdString(suffix);
        if (!p.isEmpty() && t.startsWith(p))
            t.remove(0, p.size());
        if (!s.isEmpty() && t.endsWith(s))
            t.chop(s.size());
    }
    const int before = t.size();
    const CkuvString trimmed = t.trimmed();
    if (pos)
        *pos -= before - trimmed.size();
    return trimmed.toStdString();
}

// Follows each edit of the text. Acceptable text becomes the value right away; anything else
// leaves the value alone and sets emitPending, so that closing the window or a change of
// activation interprets it later.
void CkuvAbstractSpinBoxPrivate::editorTextChanged(const std::string &text)
{
    KUV_M(CkuvAbstractSpinBox);
    // The special-value text stands for the minimum that it shows; it is
    // no pending input, so that stepping away from it works.
    if (!specialValueText.empty() && text == specialValueText && specialValue()) {
        emitPending = false;
        return;
    }
    std::string tmp = text;
    int pos = edit->cursorPosition();
    // Works on a copy, since validate() may rewrite both arguments; the editor is touched only if
    // the text really changed.
    if (m->validate(tmp, pos) == CkuvValidator::Acceptable) {
        const CkuvAny v = valueFromText(tmp);
        if (tmp != text)
            edit->setText(tmp);
        setValue(v, CkuvAbstractSpinBox::EmitOnChange, false);
        emitPending = false;
    } else {
        emitPending = true;
    }
}

// Keeps the cursor out of the inside of prefix and suffix, while the very start and the very end
// of the text remain allowed.
void CkuvAbstractSpinBoxPrivate::editorCursorPositionChanged(int oldPos, int newPos)
{
    if (edit->hasSelectedText() || cursorGuard || specialValue())
        return;
    // Moving the cursor below emits the same signal again; the guard makes that nested call return
    // at once.
    cursorGuard = true;
    const int size = kuvUnits(edit->displayText());
    const int prefixUnits = kuvUnits(prefix);
    const int suffixStart = size - kuvUnits(suffix);
    int target = -1;
    // Take "USD12 kg", with 8 units, a prefix of 3 and the suffix starting at 5. A move from 0 to
    // 1 jumps to 3, and one from 3 to 2 goes back to 3. At the other end, 5 to 6 jumps to 8, and 8
    // to 7 jumps to 5.
    if (newPos != 0 && newPos < prefixUnits)
        target = oldPos == 0 ? prefixUnits : oldPos;
    else if (newPos > suffixStart && newPos != size)
        target = oldPos == size ? suffixStart : size;
    if (target != -1) {
        int length = 0;
        if (edit->selectionStart() >= 0)
            length = kuvUnits(edit->selectedText()) * (newPos < target ? -1 : 1) - newPos + target;
        if (length)
            edit->setSelection(target - length, length);
        else
            edit->setCursorPosition(target);
    }
    cursorGuard = false;
}

// Turns the shown text into the value, whether or not editing is finished. Text that fails
// validation gets one chance through fixup(); if that changes nothing or still does not validate,
// the present value is set again. With value 7 and a text that cannot be repaired, the result is
// 7.
void CkuvAbstractSpinBoxPrivate::interpret(EmitPolicy ep)
{
    KUV_M(CkuvAbstractSpinBox);
    CkuvAny v = getZeroVariant();
    std::string tmp = edit->displayText();
    int pos = edit->cursorPosition();
    const int p0 = pos;
    bool take = true;
    if (m->validate(tmp, pos) != CkuvValidator::Acceptable) {
        const std::string before = tmp;
        m->fixup(tmp);
        if (tmp == before || m->validate(tmp, pos) != CkuvValidator::Acceptable) {
            v = value;
            take = false;
        }
    }
    if (take)
        v = valueFromText(tmp);
    clearCache();
    // Called on the fallback path too, so the caller's emit policy applies even when the value
    // stays the same.
    setValue(v, ep, true);
    // The cursor moves only if validation shifted the position; otherwise it stays where
    // setValue() left it.
    if (pos != p0)
        edit->setCursorPosition(pos);
}

// Looks up the part under the pointer and stores it with its area for later repaints and presses.
int CkuvAbstractSpinBoxPrivate::newHoverControl(const CkuvPoint &pos)
{
    KUV_M(CkuvAbstractSpinBox);
    CkuvStyleOptionSpinBox opt = getStyleOption();
    // All bits set, so the hit test considers every part rather than just the buttons and the
    // frame.
    opt.subControls = -1;
    const CkuvBaseStyle *style = kuvControlStyle(m);
    hoverSubControl = style->hitTestComplexControl(S::ComplexSpinBox, &opt, pos, m);
    hoverArea = style->subControlRect(S::ComplexSpinBox, &opt, S::SubControl(hoverSubControl), m);
    return hoverSubControl;
}

bool CkuvAbstractSpinBoxPrivate::updateHoverControl(const CkuvPoint &pos)
{
    KUV_M(CkuvAbstractSpinBox);
    // Copied first because newHoverControl() overwrites the stored area, and the old one must be
    // repainted as well.
    const CkuvRect oldArea = hoverArea;
    const int old = hoverSubControl;
    const bool tracking = m->testAttribute(KUV::WA_Hover);
    // The lookup stands on the left of the && so that it runs even without hover tracking;
    // pressHoveredButton() depends on the result.
    if (newHoverControl(pos) != old && tracking) {
        m->CkuvWidget::update(oldArea);
        m->CkuvWidget::update(hoverArea);
        return true;
    }
    return !tracking;
}

// Starts a press in one direction: one step now, more from timerEvent() while the button is held.
void CkuvAbstractSpinBoxPrivate::updateState(bool up)
{
    KUV_M(CkuvAbstractSpinBox);
    // Mouse moves over a button already held end up here too. Returning early keeps its running
    // timer instead of starting the delay and the first step anew.
    if (pressState & (up ? PressUp : PressDown))
        return;
    // Drops a press in the opposite direction along with its timers before the new one begins.
    reset();
    if (m->stepEnabled() & (up ? CkuvAbstractSpinBox::CanStepUp : CkuvAbstractSpinBox::CanStepDown)) {
        delayTimerId = m->startTimer(delayInterval);
        pressState = PressMouse | (up ? PressUp : PressDown);
        m->stepBy(up ? 1 : -1);
    }
}

// Uses the part stored by the last hover lookup, so updateHoverControl() must run first. Returns
// false over the editor or the frame, and over a button whose direction is not enabled.
bool CkuvAbstractSpinBoxPrivate::pressHoveredButton()
{
    const int enabled = mm_func()->stepEnabled();
    if ((enabled & CkuvAbstractSpinBox::CanStepUp) && hoverSubControl == S::SubSpinBoxUp)
        updateState(true);
    else if ((enabled & CkuvAbstractSpinBox::CanStepDown) && hoverSubControl == S::SubSpinBoxDown)
        updateState(false);
    else
        return false;
    return true;
}

// -------------------------------------------------------------------- public

CkuvAbstractSpinBox::CkuvAbstractSpinBox(CkuvWidget *parent)
    : CkuvAbstractSpinBox(new CkuvAbstractSpinBoxPrivate, parent)
{
}

// Lets a subclass pass in its own private object; the public constructor delegates here with the
// base one.
CkuvAbstractSpinBox::CkuvAbstractSpinBox(CkuvAbstractSpinBoxPrivate *dd, CkuvWidget *parent)
    : CkuvWidget(dd, parent, 0)
{
    m_className = "CkuvAbstractSpinBox";
    storeherits("CkuvAbstractSpinBox");
    init();
}

CkuvAbstractSpinBox::~CkuvAbstractSpinBox() = default;

void CkuvAbstractSpinBox::init()
{
    KUV_D(CkuvAbstractSpinBox);
    d->repeatInterval = kuvControlStyle(this)->styleHint(S::HintSpinBoxClickAutoRepeatRate, nullptr, this);
    d->delayInterval = 500;
    // The default policy gives way to one that is already marked as the widget's own.
    if (!testAttribute(KUV::WA_WState_OwnSizePolicy))
        d->createWidExtra()->sizePolicy = CkuvSizePolicy(CkuvSizePolicy::Policy(1), CkuvSizePolicy::Fixed);
    CkuvLineEdit *edit = new CkuvLineEdit(this);
    setLineEdit(edit);
    edit->setName("kuv_spinbox_lineedit");
    // setLineEdit() ran before this validator existed, so the first editor receives it here. Later
    // editors get it from setLineEdit() itself.
    d->validator = new CkuvSpinBoxValidator(this, d);
    edit->setValidator(d->validator);
}

// Replaces the editor, which must not be null, and deletes the previous one. The new editor
// becomes a child of the box, laid out in the edit field.
void CkuvAbstractSpinBox::setLineEdit(CkuvLineEdit *edit)
{
    KUV_D(CkuvAbstractSpinBox);
    KUV_ASSERT_X(edit, "widgets/kuvabstractspinbox", "lineEdit");
    delete d->edit;
    d->edit = edit;
    // An editor that arrives with its own validator keeps it, and then the prefix and suffix
    // repair of CkuvSpinBoxValidator does not apply to it.
    if (!edit->validator())
        edit->setValidator(d->validator);
    if (edit->parentWidget() != this)
        edit->setParent(this);
    edit->setFrame(false);
    // Focus belongs to the box, which is why the key and focus handlers below pass their events on
    // to the editor by hand.
    edit->setFocusProxy(this);
    CkuvConnection::connection(edit, "textChanged(const std::string)", this,
                               [d](std::string text) { d->editorTextChanged(text); },
                               IID_GEN(this, "editorTextChanged(const std::string)"));
    CkuvConnection::connection(edit, "cursorPositionChanged(int,int)", this,
                               [d](int oldPos, int newPos) { d->editorCursorPositionChanged(oldPos, newPos); },
                               IID_GEN(this, "editorCursorPositionChanged(int,int)"));
    edit->setGeometry(d->editRect());
    if (isVisible())
        edit->show();
    update();
}

// Brings stale text up to date before handing out the editor, hence the const_cast in a const
// getter. Code that reads d->edit directly skips this and must check textStale itself.
CkuvLineEdit *CkuvAbstractSpinBox::lineEdit() const
{
    CkuvAbstractSpinBoxPrivate *d = const_cast<CkuvAbstractSpinBoxPrivate *>(d_func());
    if (d->textStale)
        d->updateEdit();
    return d->edit;
}

std::string CkuvAbstractSpinBox::text() const { return lineEdit()->displayText(); }

std::string CkuvAbstractSpinBox::specialValueText() const { return d_func()->specialValueText; }

void CkuvAbstractSpinBox::setSpecialValueText(const std::string &text)
{
    KUV_D(CkuvAbstractSpinBox);
    d->specialValueText = text;
    // Text cached under the old special text may no longer match the value it stood for.
    d->clearCache();
    // This is the private update(), which rebuilds the text or marks it stale; the widget's own
    // update() would only repaint.
    d->update();
}

bool CkuvAbstractSpinBox::wrapping() const { return d_func()->wrapping; }
void CkuvAbstractSpinBox::setWrapping(bool on) { d_func()->wrapping = on; }
bool CkuvAbstractSpinBox::isReadOnly() const { return d_func()->readOnly; }

void CkuvAbstractSpinBox::setReadOnly(bool on)
{
    KUV_D(CkuvAbstractSpinBox);
    d->readOnly = on;
    d->edit->setReadOnly(on);
    update();
}

bool CkuvAbstractSpinBox::hasFrame() const { return d_func()->frame; }

void CkuvAbstractSpinBox::setFrame(bool on)
{
    d_func()->frame = on;
    update();
    // The frame is part of the style option behind the size hints, so the layout has to ask again.
    updateGeometry();
}

CkuvAbstractSpinBox::ButtonSymbols CkuvAbstractSpinBox::buttonSymbols() const
{
    return ButtonSymbols(d_func()->buttonSymbols);
}

void CkuvAbstractSpinBox::setButtonSymbols(ButtonSymbols symbols)
{
    KUV_D(CkuvAbstractSpinBox);
    if (d->buttonSymbols == symbols)
        return;
    d->buttonSymbols = symbols;
    // The symbols are part of the option that editRect() passes to the style, so the edit field
    // may have moved or changed its size.
    d->edit->setGeometry(d->editRect());
    update();
}

KUV::Alignment CkuvAbstractSpinBox::alignment() const { return lineEdit()->alignment(); }
// Stored in the editor alone, so an editor installed later brings its own alignment.
void CkuvAbstractSpinBox::setAlignment(int alignment) { lineEdit()->setAlignment(alignment); }

// Selects the value without its prefix and suffix, or the whole text if the special text is shown.
void CkuvAbstractSpinBox::selectAll()
{
    KUV_D(CkuvAbstractSpinBox);
    if (d->textStale)
        d->updateEdit();
    if (d->specialValue()) {
        d->edit->selectAll();
        return;
    }
    const int end = kuvUnits(d->edit->displayText()) - kuvUnits(d->suffix);
    // The negative length selects backwards: for "$12 kg" the end is 6 - 3 = 3 and the length 1 -
    // 3 = -2, which covers "12".
    d->edit->setSelection(end, kuvUnits(d->prefix) - end);
}

// Empties the value part and leaves prefix and suffix with the cursor between them. The value
// follows only if editorTextChanged() finds the remaining text acceptable.
void CkuvAbstractSpinBox::clear()
{
    KUV_D(CkuvAbstractSpinBox);
    // A rebuild still outstanding would otherwise run later and overwrite the cleared text.
    if (d->textStale)
        d->updateEdit();
    d->edit->setText(d->prefix + d->suffix);
    d->edit->setCursorPosition(kuvUnits(d->prefix));
}

void CkuvAbstractSpinBox::stepUp() { stepBy(1); }
void CkuvAbstractSpinBox::stepDown() { stepBy(-1); }
void CkuvAbstractSpinBox::interpretText() { d_func()->interpret(EmitOnChange); }

// Base behaviour for a box without a value type: every text is acceptable, fixup() repairs nothing
// and no step is enabled, so neither keys nor buttons get as far as stepBy().
CkuvValidator::State CkuvAbstractSpinBox::validate(std::string &, int &) const { return CkuvValidator::Acceptable; }
void CkuvAbstractSpinBox::fixup(std::string &) const {}
void CkuvAbstractSpinBox::stepBy(int) {}
int CkuvAbstractSpinBox::stepEnabled() const { return StepNone; }

// ---------------------------------------------------------------- properties

namespace {

typedef CkuvControlProperty<CkuvAbstractSpinBox> Property;
template <class T>
T &v(void *p)
{
    return kuvPropertyValue<T>(p);
}

// Each entry holds a name, a type name, a getter and a setter. The enumerations travel as int, and
// "text" has no setter, which makes it read-only.
const Property spinBoxProperties[] = {
    {"wrapping", "bool", [](CkuvAbstractSpinBox *w, void *p) { v<bool>(p) = w->wrapping(); },
     [](CkuvAbstractSpinBox *w, void *p) { w->setWrapping(v<bool>(p)); }},
    {"frame", "bool", [](CkuvAbstractSpinBox *w, void *p) { v<bool>(p) = w->hasFrame(); },
     [](CkuvAbstractSpinBox *w, void *p) { w->setFrame(v<bool>(p)); }},
    {"alignment", "KUV::Alignment", [](CkuvAbstractSpinBox *w, void *p) { v<int>(p) = w->alignment(); },
     [](CkuvAbstractSpinBox *w, void *p) { w->setAlignment(v<int>(p)); }},
    {"readOnly", "bool", [](CkuvAbstractSpinBox *w, void *p) { v<bool>(p) = w->isReadOnly(); },
     [](CkuvAbstractSpinBox *w, void *p) { w->setReadOnly(v<bool>(p)); }},
    {"buttonSymbols", "ButtonSymbols", [](CkuvAbstractSpinBox *w, void *p) { v<int>(p) = w->buttonSymbols(); },
     [](CkuvAbstractSpinBox *w, void *p) { w->setButtonSymbols(CkuvAbstractSpinBox::ButtonSymbols(v<int>(p))); }},
    {"specialValueText", "std::string",
     [](CkuvAbstractSpinBox *w, void *p) { v<std::string>(p) = w->specialValueText(); },
     [](CkuvAbstractSpinBox *w, void *p) { w->setSpecialValueText(v<std::string>(p)); }},
    {"text", "std::string", [](CkuvAbstractSpinBox *w, void *p) { v<std::string>(p) = w->text(); }, nullptr},
};

} // namespace

bool CkuvAbstractSpinBox::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    bool handled = false;
    const bool r = kuvControlMetacall(this, spinBoxProperties, call, name, argv, &handled);
    // A name or call that the table does not handle goes on to the base class.
    return handled ? r : CkuvWidget::kuv_metacall(call, name, argv);
}

// -------------------------------------------------------------------- events

bool CkuvAbstractSpinBox::event(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::ApplicationLayoutDirectionChange)
        update();
    return CkuvWidget::event(e);
}

// Return commits the text, the arrow and page keys step by 1 or 10, and every other key goes to
// the editor.
void CkuvAbstractSpinBox::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvAbstractSpinBox);
    const CkuvChar c(e->character());
    const int prefixUnits = kuvUnits(d->prefix);
    // A printable character typed with the cursor inside the prefix should land in the value, so
    // the cursor moves behind the prefix first.
    if (!c.isNull() && c.isPrint() && d->edit->cursorPosition() < prefixUnits)
        d->edit->setCursorPosition(prefixUnits);
    int steps = 0;
    switch (e->key()) {
    case KUV::KeyReturn:
    case KUV::KeyEnter: {
        // Interpreting may notify receivers that delete the box; the guard tells whether it still
        // exists before anything else is touched.
        CkuvPointer<CkuvObject> guard(this);
        d->interpret(EmitAlways);
        if (guard.isNull())
            return;
        selectAll();
        e->ignore();
        // Sent last, with no access to the box afterwards, because a receiver may delete it.
        transmit<void>("editingFinished()");
        return;
    }
    case KUV::KeyUp: steps = 1; break;
    case KUV::KeyDown: steps = -1; break;
    case KUV::KeyPageUp: steps = 10; break;
    case KUV::KeyPageDown: steps = -10; break;
    default:
        d->edit->event(e);
        return;
    }
    // Step keys are consumed even at the end of the range, so they do not reach the editor or the
    // parent.
    e->accept();
    if (!(stepEnabled() & (steps > 0 ? CanStepUp : CanStepDown)))
        return;
    // Shows the matching button as pressed until keyReleaseEvent() resets it; no timer is started,
    // as the keyboard repeats by itself.
    if (kuvControlStyle(this)->styleHint(S::HintSpinBoxAnimateButton, nullptr, this))
        d->pressState = CkuvAbstractSpinBoxPrivate::PressKeyboard |
                        (steps > 0 ? CkuvAbstractSpinBoxPrivate::PressUp : CkuvAbstractSpinBoxPrivate::PressDown);
    stepBy(steps);
}

void CkuvAbstractSpinBox::keyReleaseEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvAbstractSpinBox);
    // Auto-repeat sends releases while the key is still down; only the real release may lift the
    // button.
    if ((d->pressState & CkuvAbstractSpinBoxPrivate::PressKeyboard) && !e->isAutoRepeat() &&
        kuvControlStyle(this)->styleHint(S::HintSpinBoxAnimateButton, nullptr, this))
        d->reset();
    else
        d->edit->event(e);
}

void CkuvAbstractSpinBox::mousePressEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvAbstractSpinBox);
    // A second press is not taken while a mouse or keyboard press is in progress.
    if (e->button() != 1 || d->pressState != 0)
        return;
    // Must come before pressHoveredButton(), which reads the part stored here.
    d->updateHoverControl(e->pos());
    e->accept();
    if (!d->pressHoveredButton())
        e->ignore();
}

void CkuvAbstractSpinBox::mouseMoveEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvAbstractSpinBox);
    d->updateHoverControl(e->pos());
    // Moves matter only once the repeat timer runs, so leaving the button during the first delay
    // does not cancel the press. Afterwards, moving to the other button starts a new press there,
    // and leaving both ends it for good.
    if (d->repeatTimerId == -1)
        return;
    if (!d->pressHoveredButton())
        d->reset();
    e->accept();
}

void CkuvAbstractSpinBox::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvAbstractSpinBox);
    // A button held down by the keyboard stays pressed until its key is released.
    if (d->pressState & CkuvAbstractSpinBoxPrivate::PressMouse)
        d->reset();
    e->accept();
}

// Drives auto-repeat. The press itself made the first step, the delay timer brings the second
// after an interval of 500, and the repeat timer brings the rest at the style's rate.
void CkuvAbstractSpinBox::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvAbstractSpinBox);
    bool doStep = false;
    if (e->timerId() == d->delayTimerId) {
        // The delay counts once, so its timer is stopped and replaced by the repeating one.
        killTimer(d->delayTimerId);
        d->delayTimerId = -1;
        d->repeatTimerId = startTimer(d->repeatInterval);
        doStep = true;
    } else if (e->timerId() == d->repeatTimerId) {
        doStep = true;
    }
    if (doStep) {
        // Asked anew on each tick, since the previous step may have reached the end of the range;
        // then the press ends instead of stepping on.
        const int enabled = stepEnabled();
        if (((d->pressState & CkuvAbstractSpinBoxPrivate::PressUp) && !(enabled & CanStepUp)) ||
            ((d->pressState & CkuvAbstractSpinBoxPrivate::PressDown) && !(enabled & CanStepDown)))
            d->reset();
        else
            stepBy((d->pressState & CkuvAbstractSpinBoxPrivate::PressUp) ? 1 : -1);
    }
    CkuvObject::timerEvent(e);
}

void CkuvAbstractSpinBox::focusInEvent(CkuvFocusEvent *e)
{
    d_func()->edit->event(e);
    // With any other reason the cursor and selection stay as the editor left them.
    if (e->reason() == 1 || e->reason() == 2)
        selectAll();
    CkuvWidget::focusInEvent(e);
}

// Leaving the box commits the text and ends any press. The editor and the base class handle the
// event before editingFinished() goes out, since a receiver may delete the box.
void CkuvAbstractSpinBox::focusOutEvent(CkuvFocusEvent *e)
{
    KUV_D(CkuvAbstractSpinBox);
    CkuvPointer<CkuvObject> guard(this);
    d->interpret(EmitAlways);
    if (guard.isNull())
        return;
    d->reset();
    d->edit->event(e);
    CkuvWidget::focusOutEvent(e);
    transmit<void>("editingFinished()");
}

void CkuvAbstractSpinBox::changeEvent(CkuvEvent *e)
{
    KUV_D(CkuvAbstractSpinBox);
    switch (int(e->type())) {
    case CkuvEvent::StyleChange:
        d->repeatInterval = kuvControlStyle(this)->styleHint(S::HintSpinBoxClickAutoRepeatRate, nullptr, this);
        d->delayInterval = 500;
        // A timer already running still has the old interval, so the press is ended.
        d->reset();
        break;
    case CkuvEvent::EnabledChange:
        // Without this, a button held while the box is disabled would keep its timers.
        if (!isEnabled())
            d->reset();
        break;
    case CkuvEvent::ActivationChange:
        d->reset();
        // Text that was not acceptable while typing is settled now, either repaired or replaced by
        // the current value.
        if (d->emitPending)
            d->interpret(EmitOnChange);
        break;
    default:
        break;
    }
    CkuvWidget::changeEvent(e);
}

void CkuvAbstractSpinBox::closeEvent(CkuvCloseEvent *e)
{
    KUV_D(CkuvAbstractSpinBox);
    d->reset();
    if (d->emitPending)
        d->interpret(EmitOnChange);
    CkuvWidget::closeEvent(e);
}

void CkuvAbstractSpinBox::showEvent(CkuvShowEvent *)
{
    KUV_D(CkuvAbstractSpinBox);
    d->reset();
    // Does the rebuild that update() put off while the box was hidden.
    if (d->textStale)
        d->updateEdit();
    d->updateSpinBox();
}

void CkuvAbstractSpinBox::hideEvent(CkuvHideEvent *e)
{
    // Stops the timers, so a hidden box does not go on stepping.
    d_func()->reset();
    CkuvWidget::hideEvent(e);
}

void CkuvAbstractSpinBox::resizeEvent(CkuvResizeEvent *e)
{
    d_func()->edit->setGeometry(d_func()->editRect());
    CkuvWidget::resizeEvent(e);
}

void CkuvAbstractSpinBox::paintEvent(CkuvPaintEvent *)
{
    const CkuvStyleOptionSpinBox opt = d_func()->getStyleOption();
    CkuvPainter p(this);
    kuvControlStyle(this)->drawComplexControl(S::ComplexSpinBox, &opt, &p, this);
}

// ---------------------------------------------------------------- size hints

namespace {

// Finds the outer size whose edit field comes out as w by h. Note the order of the parameters:
// height comes before width.
CkuvSize spinBoxHint(const CkuvAbstractSpinBoxPrivate *d, const CkuvAbstractSpinBox *m, int h, int w)
{
    const CkuvBaseStyle *style = kuvControlStyle(m);
    CkuvStyleOptionSpinBox opt = d->getStyleOption();
    const CkuvSize hint(w, h);
    CkuvSize extra(35, 6);
    // Each round lays out a trial size and corrects the surplus. If the style needs 20 around a
    // width of 40, the first trial of 75 leaves a field of 55, and extra becomes 35 + 40 - 55 =
    // 20. The second trial of 60 gives exactly 40. The second round also corrects for parts whose
    // size depends on the whole.
    for (int i = 0; i < 2; ++i) {
        opt.rect = CkuvRect(opt.rect.topLeft(), hint + extra);
        extra += hint - style->subControlRect(S::ComplexSpinBox, &opt, S::SubSpinBoxEditField, m).size();
    }
    opt.rect = m->rect();
    return style->sizeFromContents(S::ContentsSpinBox, &opt, hint + extra, m)
        .expandedTo(CkuvApplication::globalStrut());
}

} // namespace

// Wide enough for the minimum and the maximum with prefix and suffix, each cut to 18 characters so
// that a huge range does not stretch the box. The special text is measured in full.
CkuvSize CkuvAbstractSpinBox::sizeHint() const
{
    KUV_D(const CkuvAbstractSpinBox);
    const CkuvFont font = kuvControlFont(this);
    auto width = [&](const std::string &s, bool cut) {
        CkuvString t = CkuvString::fromStdString(s);
        if (cut)
            t.truncate(18);
        return std::max(0, CkuvPainter::textWidth(font, t.toStdString()));
    };
    const int h = d->edit->sizeHint().height();
    int w = std::max(width(d->prefix + d->textFromValue(d->minimum) + d->suffix + " ", true),
                     width(d->prefix + d->textFromValue(d->maximum) + d->suffix + " ", true));
    if (!d->specialValueText.empty())
        w = std::max(w, width(d->specialValueText, false));
    return spinBoxHint(d, this, h, w + 2);
}

// Uses the width of "1000" whatever the range is, so a layout may shrink the box below the width
// of its longer values.
CkuvSize CkuvAbstractSpinBox::minimumSizeHint() const
{
    KUV_D(const CkuvAbstractSpinBox);
    const int h = d->edit->minimumSizeHint().height();
    return spinBoxHint(d, this, h, CkuvPainter::textWidth(kuvControlFont(this), "1000") + 2);
}

} // namespace Zarvik
