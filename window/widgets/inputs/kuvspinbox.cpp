// The integer and double spin boxes: range and step, text of the value,
// validation of typed text with its cache, bounding with wrapping, stepping
// and the value signals.

#include "window/widgets/inputs/kuvspinbox.h"

#include "kernel/text/kuvlocale.h"
#include "window/widgets/core/kuvcontrolproperty_p.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvspinbox_p.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zarvik {

namespace {

typedef CkuvAbstractSpinBox::EmitPolicy EmitPolicy;

// Whether the decimal digits of |n| occur, from the last one backwards, in
// that order among the digits of |candidate| taken the same way.
bool digitsMatch(long long n, long long candidate)
{
    // Zero never matches, even for n = 0, because a candidate of 0 has no digits left to walk
    // through in the loop below.
    if (candidate == 0)
        return false;
    // The magnitude is formed in unsigned arithmetic, since negating the smallest long long would
    // overflow. Signs are dropped here, so -5 matches 50; callers have to settle the sign
    // themselves.
    unsigned long long a = n < 0 ? 0ull - (unsigned long long)n : (unsigned long long)n;
    unsigned long long c = candidate < 0 ? 0ull - (unsigned long long)candidate : (unsigned long long)candidate;
    // The loop body runs at least once so that n = 0 still looks for a digit 0. With n = 12 and
    // candidate 312, the 2 and then the 1 are found and the result is true. With n = 21 the 1 is
    // found first, only the 3 is left for the 2, and the result is false.
    do {
        const unsigned digit = unsigned(a % 10);
        while (c && c % 10 != digit)
            c /= 10;
        if (!c)
            return false;
        c /= 10;
        a /= 10;
    } while (a);
    return true;
}

CkuvString removed(CkuvString s, CkuvChar c)
{
    // A null character means the locale has no group separator, and the text then passes through
    // unchanged.
    if (!c.isNull())
        s.remove(c);
    return s;
}

// Bounding with wrapping: an overshoot from inside the range stops at the
// bound first; a step from the bound itself wraps.
template <typename T>
T boundValue(T v, const CkuvAny &oldAny, int steps, T min, T max, bool wrapping)
{
    // Without a step or a previous value of type T there is no direction to judge, so an overshoot
    // goes straight to a bound. With 0 to 99, a value of 120 becomes 99, or 0 when wrapping.
    if (!wrapping || steps == 0 || oldAny.type() != typeid(T)) {
        if (v < min)
            return wrapping ? max : min;
        if (v > max)
            return wrapping ? min : max;
        return v;
    }
    const T old = oldAny.anyCast<T>();
    const bool wasMax = old == max, wasMin = old == min;
    // Set when the value moved against the sign of the step, which a step of non-negative size
    // cannot do unless the sum itself ran over.
    const bool wrapped = (v > old && steps < 0) || (v < old && steps > 0);
    // With 0 to 99 and a step of +10, an old value of 95 gives 105 and stops at 99. From 99 the
    // same step gives 109 and comes out as 0.
    if (v > max)
        return ((wasMax && !wrapped && steps > 0) || (steps < 0 && !wasMin && wrapped)) ? min : max;
    if (wrapped && (v < min || v > max))
        return ((wasMax && steps > 0) || (!wasMin && steps < 0)) ? min : max;
    // The mirror case going down: with 0 to 99 and a step of -10, an old value of 5 stops at 0,
    // while an old value of 0 goes on to 99.
    if (v < min)
        return (!wasMax && !wasMin) ? min : max;
    return v;
}

// Works out which step directions are open. The value is compared with the bounds only when the
// style asks for it and wrapping is off; otherwise both directions stay open, and stepping at a
// bound is left to boundValue. A read-only box offers none.
template <typename T>
int stepFlags(const CkuvAbstractSpinBox *box, const CkuvAbstractSpinBoxPrivate *d)
{
    if (d->readOnly)
        return CkuvAbstractSpinBox::StepNone;
    if (kuvControlStyle(box)->styleHint(CkuvBaseStyle::HintSpinControlsDisableOnBounds, nullptr, box) &&
        !d->wrapping) {
        const T v = kuvAnyValue<T>(d->value);
        int flags = 0;
        if (v < kuvAnyValue<T>(d->maximum))
            flags |= CkuvAbstractSpinBox::CanStepUp;
        if (v > kuvAnyValue<T>(d->minimum))
            flags |= CkuvAbstractSpinBox::CanStepDown;
        return flags;
    }
    return CkuvAbstractSpinBox::CanStepUp | CkuvAbstractSpinBox::CanStepDown;
}

// The common part of stepping: interpret pending text first, then step
// unless that text was not acceptable and moved the value by itself.
// Returns whether to step, with the emit policy to step with.
bool prepareStep(CkuvAbstractSpinBox *box, CkuvAbstractSpinBoxPrivate *d, const CkuvAny &old, EmitPolicy *ep)
{
    *ep = CkuvAbstractSpinBox::EmitOnChange;
    // Without pending typed text the stored value is current, so the step can go ahead and signal
    // only a real change.
    if (!d->emitPending)
        return true;
    // validate rewrites both the text and the cursor position it is given, so it works on copies
    // and the edit stays as it is. The state has to be taken before interpret runs, because
    // interpret can change the value.
    std::string tmp = d->edit->displayText();
    int pos = d->edit->cursorPosition();
    const CkuvValidator::State st = box->validate(tmp, pos);
    d->interpret(CkuvAbstractSpinBox::EmitNever);
    const bool acceptable = st == CkuvValidator::Acceptable;
    if (!CkuvAbstractSpinBoxPrivate::sameValue(d->value, old)) {
        // interpret ran silently, so the step has to announce the typed value too. If 99 is typed
        // into a 0 to 99 box and stepped up without wrapping, the result is 99 again; EmitOnChange
        // would see no difference and the typed 99 would go unannounced.
        if (acceptable) {
            *ep = CkuvAbstractSpinBox::EmitAlways;
            return true;
        }
        // The text was not acceptable but the value moved anyway. That move is the whole effect of
        // this call, so it is signalled here and the caller must not step on top of it.
        d->transmitSignals(CkuvAbstractSpinBox::EmitAlways, old);
        return false;
    }
    // The value stayed as it was, so only the text decides: text that was not acceptable uses up
    // the step.
    return acceptable;
}

// Shared by the prefix and suffix setters. The field must be a member of the same private d, since
// d is what gets refreshed afterwards.
void storeText(CkuvAbstractSpinBoxPrivate *d, std::string *field, const std::string &text)
{
    *field = text;
    d->update();
}

std::string cleanOf(const CkuvAbstractSpinBoxPrivate *d)
{
    CkuvAbstractSpinBoxPrivate *dd = const_cast<CkuvAbstractSpinBoxPrivate *>(d);
    // The edit's text can lag behind the value. It is brought up to date first, as otherwise the
    // caller would get the text of an earlier value; the const_cast exists so that a const getter
    // can do this.
    if (dd->textStale)
        dd->updateEdit();
    return d->stripped(d->edit->displayText());
}

// The range rule of both boxes: min > max gives [min, min].
template <typename T>
void applyRange(CkuvAbstractSpinBoxPrivate *d, const CkuvAny &min, const CkuvAny &max)
{
    // Both bounds must hold exactly type T. A mismatch leaves the old range, value and cache
    // untouched.
    if (min.type() != typeid(T) || max.type() != typeid(T))
        return;
    // The cached state was judged against the old range, so it has to go before the bounds change;
    // the same text may now be valid or invalid.
    d->clearCache();
    const T lo = min.anyCast<T>(), hi = max.anyCast<T>();
    d->minimum = lo;
    d->maximum = lo < hi ? hi : lo;
    d->reset();
    // The current value is pulled into the new range as a plain bounding without a step. Narrowing
    // 0 to 99 down to 0 to 50 turns 80 into 50, or into 0 when wrapping is on.
    d->setValue(d->bound(d->value, CkuvAny(), 0), CkuvAbstractSpinBox::EmitOnChange, true);
}

// The one path by which both boxes store a value. It is bounded and stored before anything is
// signalled, so a receiver that asks the box already gets the new value. Pending text is dropped,
// because the stored value replaces it.
void applyValue(CkuvAbstractSpinBoxPrivate *d, const CkuvAny &v, EmitPolicy ep, bool doUpdate)
{
    const CkuvAny old = d->value;
    d->value = d->bound(v, CkuvAny(), 0);
    d->emitPending = false;
    // This comes before the signals because transmitSignals sends the text shown in the edit along
    // with the number.
    if (doUpdate)
        d->update();
    if (ep == CkuvAbstractSpinBox::EmitAlways ||
        (ep == CkuvAbstractSpinBox::EmitOnChange && !CkuvAbstractSpinBoxPrivate::sameValue(d->value, old)))
        d->transmitSignals(ep, old);
}


// Typed text to a value, and its state, through a private's validation.
template <class P>
auto interpretedValue(const P *d, const std::string &text)
{
    // Validation rewrites its text and position, so the caller's string is copied. The state is
    // thrown away: for unacceptable text the caller gets the substitute number chosen in
    // finishInterpreting.
    std::string copy = text;
    int pos = d->edit->cursorPosition();
    CkuvValidator::State state;
    return d->validateAndInterpret(copy, pos, state);
}

// Unlike interpretedValue, this lets the rewritten text and the moved cursor reach the caller, who
// has to go on with both.
template <class P>
CkuvValidator::State interpretedState(const P *d, std::string &input, int &pos)
{
    CkuvValidator::State state;
    d->validateAndInterpret(input, pos, state);
    return state;
}

// Used by the fixup of both boxes. Text that was Intermediate merely because separators had to be
// taken out parses directly once they are gone, and can then be Acceptable.
void withoutSeparators(std::string &input, CkuvChar separator)
{
    input = removed(CkuvString::fromStdString(input), separator).toStdString();
}


// The state of a parsed number against the range: out-of-range text may
// still be typed into range.
template <class P, typename T>
CkuvValidator::State rangeState(const P *d, T num, T min, T max, bool separatorsRemoved, const CkuvString &copy)
{
    // A number in range that parsed only after its separators were removed stays Intermediate, so
    // that fixup gets its turn before the text is accepted.
    if (min <= num && num <= max)
        return separatorsRemoved ? CkuvValidator::Intermediate : CkuvValidator::Acceptable;
    // Further digits only take a number further from zero, so a positive number above max or a
    // negative one below min cannot be typed back into range. A range of a single value leaves
    // nothing to try either.
    if (min == max || (num >= 0 && num > max) || (num < 0 && num < min))
        return CkuvValidator::Invalid;
    // What remains lies between zero and the range. With 10 to 99, a typed 5 is Intermediate
    // because 15 contains it.
    return d->isIntermediateValue(copy.toStdString()) ? CkuvValidator::Intermediate : CkuvValidator::Invalid;
}

// Rebuilds the input around the number and remembers the result.
template <class P, typename T>
T finishInterpreting(const P *d, std::string &input, const CkuvString &copy, CkuvValidator::State state, T num,
                     T min, T max)
{
    // Callers need a number even for unusable text. It is min when max is positive, otherwise max:
    // 0 to 99 gives 0, and -50 to -10 gives -10.
    if (state != CkuvValidator::Acceptable)
        num = max > 0 ? min : max;
    // The text is put together again from the cleaned number, so removed separators disappear from
    // the caller's input. The cache is keyed by this rebuilt full text, prefix and suffix
    // included, and validating it again skips the parsing.
    input = d->prefix + copy.toStdString() + d->suffix;
    d->cacheText = input;
    d->cacheState = state;
    d->cacheValue = num;
    return num;
}

} // namespace

// ================================================================ spin box

CkuvSpinBoxPrivate::CkuvSpinBoxPrivate()
{
    minimum = 0;
    maximum = 99;
    value = 0;
    singleStep = 1;
    // The separator is read off a sample number. A locale that writes 4,567 yields five characters
    // with the separator at index 1; one that writes 4567 yields four, and groupSeparator keeps
    // its initial value.
    const CkuvString t = CkuvLocale().toString(4567);
    if (t.size() == 5)
        groupSeparator = t.at(1);
}

CkuvSpinBoxPrivate::~CkuvSpinBoxPrivate() = default;

void CkuvSpinBoxPrivate::setRange(const CkuvAny &min, const CkuvAny &max) { applyRange<int>(this, min, max); }

void CkuvSpinBoxPrivate::setValue(const CkuvAny &v, EmitPolicy ep, bool doUpdate)
{
    applyValue(this, v, ep, doUpdate);
}

// Bounds in long long so that a sum beyond the int range arrives here intact. The old value is
// widened too, because boundValue compares its type with T and would otherwise ignore the step.
// The result lies between two int bounds, so narrowing it loses nothing.
int CkuvSpinBoxPrivate::boundWide(long long v, const CkuvAny &old, int steps) const
{
    return int(boundValue<long long>(v, old.type() == typeid(int) ? CkuvAny((long long)old.anyCast<int>()) : CkuvAny(),
                                     steps, kuvAnyValue<int>(minimum), kuvAnyValue<int>(maximum), wrapping));
}

CkuvAny CkuvSpinBoxPrivate::bound(const CkuvAny &v, const CkuvAny &old, int steps) const
{
    return boundWide(kuvAnyValue<int>(v), old, steps);
}

// Formatting goes through the public class, so the text made here and the text callers ask for
// come from one routine.
std::string CkuvSpinBoxPrivate::textFromValue(const CkuvAny &v) const
{
    return mm_func()->textFromValue(kuvAnyValue<int>(v));
}

CkuvAny CkuvSpinBoxPrivate::valueFromText(const std::string &text) const { return mm_func()->valueFromText(text); }
// The type counts as much as the value: range and signal code compare stored types exactly, so the
// integer box has to give an int and the double box a double.
CkuvAny CkuvSpinBoxPrivate::getZeroVariant() const { return 0; }

// Sends the text and then the number, for EmitAlways or when the value differs from old. EmitNever
// returns before the pending mark is cleared, so silently interpreted text can still be announced
// later.
void CkuvSpinBoxPrivate::transmitSignals(EmitPolicy ep, const CkuvAny &old)
{
    KUV_M(CkuvSpinBox);
    if (value.type() != typeid(int) || old.type() != typeid(int) || ep == CkuvAbstractSpinBox::EmitNever)
        return;
    emitPending = false;
    // The number and the text are both copied before the first signal. A receiver that sets a new
    // value in between does not change what the second signal of this round carries.
    const int v = value.anyCast<int>();
    if (ep == CkuvAbstractSpinBox::EmitAlways || v != old.anyCast<int>()) {
        const std::string text = edit->displayText();
        m->transmit<void, const std::string &>(text, "valueChanged(const std::string& )");
        m->transmit<void, int>(v, "valueChanged(int)");
    }
}

// Turns the full text into a number and a state, the common ground of validate and valueFromText.
// The prefix and suffix are handled around it: stripped goes in first, and finishInterpreting puts
// them back. A cache hit returns the stored pair and leaves the input and cursor alone; empty
// input is parsed afresh each time.
int CkuvSpinBoxPrivate::validateAndInterpret(std::string &input, int &pos, CkuvValidator::State &state) const
{
    if (!input.empty() && input == cacheText) {
        state = cacheState;
        return kuvAnyValue<int>(cacheValue);
    }
    const int min = kuvAnyValue<int>(minimum), max = kuvAnyValue<int>(maximum);
    CkuvString copy = CkuvString::fromStdString(stripped(input, &pos));
    state = CkuvValidator::Acceptable;
    int num = min;
    // Nothing typed yet, or a lone sign that fits the range, can still become a number. When min
    // equals max this is skipped, and such text fails the parse below and ends as Invalid.
    if (max != min && (copy.isEmpty() || (min < 0 && copy == "-") || (min >= 0 && copy == "+"))) {
        state = CkuvValidator::Intermediate;
    } else {
        const CkuvLocale locale;
        bool ok = false;
        bool separatorsRemoved = false;
        num = locale.toInt(copy, &ok, 10);
        if (!ok) {
            // A second attempt without separators makes sense only if the range reaches four
            // digits. With 0 to 99 a separator has no place, and the text stays Invalid.
            if (!groupSeparator.isNull() && copy.contains(groupSeparator) && (max >= 1000 || min <= -1000)) {
                const int before = copy.size();
                copy.remove(groupSeparator);
                // The cursor moves left by the number of characters removed: if 1,23 is refused by
                // the locale with the cursor at 4, it becomes 123 with the cursor at 3. The lower
                // limit keeps the position from going negative.
                pos = std::max(0, pos - (before - copy.size()));
                num = locale.toInt(copy, &ok, 10);
                separatorsRemoved = true;
            }
        }
        state = ok ? rangeState(this, num, min, max, separatorsRemoved, copy) : CkuvValidator::Invalid;
    }
    return finishInterpreting(this, input, copy, state, num, min, max);
}

// Asks whether more typing could bring the text into range, by looking for a number in the range
// that contains the typed digits in order. Text that is not a number counts as 0. The counter is a
// long long, so running up to the largest int does not overflow.
bool CkuvSpinBoxPrivate::isIntermediateValue(const std::string &str) const
{
    bool ok = false;
    long long n = CkuvString::fromStdString(str).toInt(&ok, 10);
    if (!ok)
        n = 0;
    const long long min = kuvAnyValue<int>(minimum), max = kuvAnyValue<int>(maximum);
    // The search gives up before it runs out of range: a failed candidate
    // min + 500000 lets typing go on even when it is the maximum.
    for (long long c = min;; ++c) {
        // With 10 to 20 and a typed 5, the search passes 10 to 14 and succeeds at 15. With 10 to
        // 14 it reaches the maximum without a match and the text is refused.
        if (digitsMatch(n, c))
            return true;
        if (c >= min + 500000)
            return true;
        if (c >= max)
            return false;
    }
}

CkuvSpinBox::CkuvSpinBox(CkuvWidget *parent) : CkuvAbstractSpinBox(new CkuvSpinBoxPrivate, parent)
{
    m_className = "CkuvSpinBox";
    storeherits("CkuvSpinBox");
}

CkuvSpinBox::~CkuvSpinBox() = default;

int CkuvSpinBox::value() const { return kuvAnyValue<int>(d_func()->value); }
int CkuvSpinBox::minimum() const { return kuvAnyValue<int>(d_func()->minimum); }
int CkuvSpinBox::maximum() const { return kuvAnyValue<int>(d_func()->maximum); }
int CkuvSpinBox::singleStep() const { return kuvAnyValue<int>(d_func()->singleStep); }
std::string CkuvSpinBox::prefix() const { return d_func()->prefix; }
std::string CkuvSpinBox::suffix() const { return d_func()->suffix; }
void CkuvSpinBox::setPrefix(const std::string &prefix) { storeText(d_func(), &d_func()->prefix, prefix); }
void CkuvSpinBox::setSuffix(const std::string &suffix) { storeText(d_func(), &d_func()->suffix, suffix); }
std::string CkuvSpinBox::cleanText() const { return cleanOf(d_func()); }

// Negative sizes are ignored, so the direction comes from the sign of steps alone, which
// boundValue relies on. Zero is accepted and makes stepping leave the value in place.
void CkuvSpinBox::setSingleStep(int step)
{
    if (step < 0)
        return;
    d_func()->singleStep = step;
    d_func()->update();
}

// A minimum above the current maximum takes the maximum along: 150 on a 0 to 99 box gives 150 to
// 150. setMaximum does the same downwards with the minimum.
void CkuvSpinBox::setMinimum(int minimum) { setRange(minimum, std::max(minimum, maximum())); }
void CkuvSpinBox::setMaximum(int maximum) { setRange(std::min(minimum(), maximum), maximum); }
void CkuvSpinBox::setRange(int minimum, int maximum) { d_func()->setRange(minimum, maximum); }
void CkuvSpinBox::setValue(int value) { d_func()->setValue(value, EmitOnChange, true); }

// Group separators are dropped so that the shown text can be edited digit by digit: 4567 is shown
// as 4567 even where the locale writes 4,567. Numbers below a thousand have none to remove.
std::string CkuvSpinBox::textFromValue(int value) const
{
    CkuvString s = CkuvLocale().toString((long long)value);
    if (value >= 1000 || value <= -1000)
        s = removed(s, d_func()->groupSeparator);
    return s.toStdString();
}

int CkuvSpinBox::valueFromText(const std::string &text) const { return interpretedValue(d_func(), text); }

CkuvValidator::State CkuvSpinBox::validate(std::string &input, int &pos) const
{
    return interpretedState(d_func(), input, pos);
}

void CkuvSpinBox::fixup(std::string &input) const { withoutSeparators(input, d_func()->groupSeparator); }

// old is taken before prepareStep, which may replace the value by pending text, while the sum
// starts from the value after it. The sum is formed in long long, so a step from the largest int
// reaches boundWide as an overshoot instead of overflowing. The text is selected whether or not a
// step took place.
void CkuvSpinBox::stepBy(int steps)
{
    KUV_D(CkuvSpinBox);
    const CkuvAny old = d->value;
    EmitPolicy ep;
    if (prepareStep(this, d, old, &ep)) {
        const long long sum = (long long)value() + (long long)singleStep() * steps;
        d->setValue(d->boundWide(sum, old, steps), ep, true);
    }
    selectAll();
}

int CkuvSpinBox::stepEnabled() const { return stepFlags<int>(this, d_func()); }

// ========================================================= double spin box

CkuvDoubleSpinBoxPrivate::CkuvDoubleSpinBoxPrivate()
{
    minimum = 0.0;
    maximum = 99.99;
    value = 0.0;
    singleStep = 1.0;
    // The sample shows both characters at once. Written as 4567.1 it has six characters with the
    // point at index 4; as 4,567.1 it has seven, with the separator at 1 and the point at 5.
    const CkuvString t = CkuvLocale().toString(4567.1, 'g', 6);
    if (t.size() == 6) {
        delimiter = t.at(4);
    } else if (t.size() == 7) {
        groupSeparator = t.at(1);
        delimiter = t.at(5);
    }
    // A locale whose number text has no recognisable point must not stop the
    // program: fall back to the C point without group separators.
    if (delimiter.isNull()) {
        delimiter = CkuvChar('.');
        groupSeparator = CkuvChar();
    }
}

CkuvDoubleSpinBoxPrivate::~CkuvDoubleSpinBoxPrivate() = default;

void CkuvDoubleSpinBoxPrivate::setRange(const CkuvAny &min, const CkuvAny &max)
{
    applyRange<double>(this, min, max);
}

void CkuvDoubleSpinBoxPrivate::setValue(const CkuvAny &v, EmitPolicy ep, bool doUpdate)
{
    applyValue(this, v, ep, doUpdate);
}

CkuvAny CkuvDoubleSpinBoxPrivate::bound(const CkuvAny &v, const CkuvAny &old, int steps) const
{
    double x = kuvAnyValue<double>(v);
    // Not a number counts as 0, like a value of the wrong type.
    if (std::isnan(x))
        x = 0.0;
    // old is passed on unchanged, since the double box stores doubles and boundValue expects that
    // very type here; an empty old leads to plain bounding.
    return boundValue<double>(x, old, steps, kuvAnyValue<double>(minimum), kuvAnyValue<double>(maximum), wrapping);
}

std::string CkuvDoubleSpinBoxPrivate::textFromValue(const CkuvAny &v) const
{
    return mm_func()->textFromValue(kuvAnyValue<double>(v));
}

CkuvAny CkuvDoubleSpinBoxPrivate::valueFromText(const std::string &text) const
{
    return mm_func()->valueFromText(text);
}

CkuvAny CkuvDoubleSpinBoxPrivate::getZeroVariant() const { return 0.0; }

// Same order and conditions as in the integer box, but the comparison is between exact doubles, so
// the smallest difference counts as a change.
void CkuvDoubleSpinBoxPrivate::transmitSignals(EmitPolicy ep, const CkuvAny &old)
{
    KUV_M(CkuvDoubleSpinBox);
    if (old.type() != typeid(double) || ep == CkuvAbstractSpinBox::EmitNever)
        return;
    emitPending = false;
    const double v = kuvAnyValue<double>(value);
    if (ep == CkuvAbstractSpinBox::EmitAlways || v != old.anyCast<double>()) {
        const std::string text = edit->displayText();
        m->transmit<void, const std::string &>(text, "valueChanged(const std::string&)");
        m->transmit<void, double>(v, "valueChanged(double)");
    }
}

// Works in stages: the cache, then short or plainly wrong texts by length, then the place of the
// point and of spaces, then the locale's parser, and last the range. A stage that settles the
// state sets decided, and the later ones are skipped.
double CkuvDoubleSpinBoxPrivate::validateAndInterpret(std::string &input, int &pos,
                                                      CkuvValidator::State &state) const
{
    if (!input.empty() && input == cacheText) {
        state = cacheState;
        return kuvAnyValue<double>(cacheValue);
    }
    const double min = kuvAnyValue<double>(minimum), max = kuvAnyValue<double>(maximum);
    CkuvString copy = CkuvString::fromStdString(stripped(input, &pos));
    const int len = copy.size();
    const CkuvChar dp = delimiter, gs = groupSeparator;
    const CkuvChar plus('+'), minus('-');
    state = CkuvValidator::Acceptable;
    double num = min;
    bool decided = true;
    // Handles beginnings the parser would refuse although typing can go on, such as a lone point,
    // a fitting sign, or a sign followed by the point. A leading group separator is Invalid at
    // every length.
    switch (len) {
    case 0:
        state = max != min ? CkuvValidator::Intermediate : CkuvValidator::Invalid;
        break;
    case 1:
        if (copy.at(0) == dp || (copy.at(0) == plus && max >= 0) || (copy.at(0) == minus && min <= 0))
            state = CkuvValidator::Intermediate;
        else if (!gs.isNull() && copy.at(0) == gs)
            state = CkuvValidator::Invalid;
        else
            decided = false;
        break;
    case 2:
        if (copy.at(1) == dp && ((copy.at(0) == plus && max >= 0) || (copy.at(0) == minus && min <= 0)))
            state = CkuvValidator::Intermediate;
        else if (!gs.isNull() && copy.at(0) == gs)
            state = CkuvValidator::Invalid;
        else
            decided = false;
        break;
    default:
        if (!gs.isNull() && copy.at(0) == gs)
            state = CkuvValidator::Invalid;
        else
            decided = false;
        break;
    }
    auto isGs = [&](CkuvChar c) { return !gs.isNull() && c == gs; };
    if (!decided && len >= 2) {
        const int k = copy.indexOf(dp);
        if (k != -1) {
            // Counts the characters from the point onward. With two decimals, 1.23 has three and
            // passes; 1.234 has four, more than decimals + 1, and is refused.
            if (len - k > decimals + 1) {
                state = CkuvValidator::Invalid;
                decided = true;
            }
            // Grouping belongs to the whole part, so a space or separator after the point ends the
            // matter.
            for (int j = k + 1; j < len && !decided; ++j) {
                if (copy.at(j).isSpace() || isGs(copy.at(j))) {
                    state = CkuvValidator::Invalid;
                    decided = true;
                }
            }
        } else {
            // Without a point only the end of the text is checked. Two spaces or separators in a
            // row are refused; a single trailing space passes only where the locale groups with a
            // space, since the next group may follow it.
            const CkuvChar last = copy.at(len - 1), before = copy.at(len - 2);
            if ((isGs(last) || last.isSpace()) && (isGs(before) || before.isSpace()))
                decided = true;
            else if (last.isSpace() && (!gs.isSpace() || before.isSpace()))
                decided = true;
            if (decided)
                state = CkuvValidator::Invalid;
        }
    }
    if (!decided) {
        const CkuvLocale locale;
        bool ok = false;
        bool separatorsRemoved = false;
        num = locale.toDouble(copy, &ok);
        if (!ok) {
            if (!gs.isNull() && gs.isPrint()) {
                CkuvString twice(gs);
                twice += gs;
                // Separators are not stripped when the whole range stays below a thousand in size,
                // or when two stand side by side; 1,,234 must not quietly turn into 1234.
                if ((max < 1000 && min > -1000 && copy.contains(gs)) || copy.contains(twice)) {
                    ok = false;
                } else {
                    const int before = copy.size();
                    copy.remove(gs);
                    pos = std::max(0, pos - (before - copy.size()));
                    num = locale.toDouble(copy, &ok);
                    separatorsRemoved = ok;
                }
            }
        }
        state = ok ? rangeState(this, num, min, max, separatorsRemoved, copy) : CkuvValidator::Invalid;
    }
    return finishInterpreting(this, input, copy, state, num, min, max);
}

namespace {

// Candidates from hi downward whose digits take num's; far ranges give up
// after 500000 tries and let the text through.
bool intermediateHelper(long long num, long long lo, long long hi, long long &match)
{
    // A number already in range is its own match. Otherwise match receives the candidate found,
    // and isIntermediateValue uses it to decide which fractions are possible. With 5 and a range
    // of 10 to 99, the search comes down from 99 and stops at 95.
    if (lo <= num && num <= hi) {
        match = num;
        return true;
    }
    for (long long c = hi; c >= lo; --c) {
        if (digitsMatch(num, c)) {
            match = c;
            return true;
        }
        if (c <= hi - 500000) {
            match = num;
            return true;
        }
    }
    return false;
}

// Cuts fixed-point text into two integers: 12.05 becomes 12 and 5. The leading zero of the
// fraction is lost, and so is the sign when the whole part is -0. A part that does not parse
// becomes 0.
void splitFixed(const CkuvString &s, long long *left, long long *right)
{
    const int point = s.indexOf(CkuvChar('.'));
    bool ok = false;
    *left = (point == -1 ? s : s.left(point)).toLongLong(&ok, 10);
    if (!ok)
        *left = 0;
    *right = point == -1 ? 0 : s.mid(point + 1).toLongLong(&ok, 10);
    if (!ok)
        *right = 0;
}

} // namespace

// Applies the digit search to the whole part and the fraction separately. With 10.00 to 20.00, a
// typed 9.5 first matches 9 to 19. As 19 is neither bound, the fraction may be anything from 0 to
// 100, and 5 passes.
bool CkuvDoubleSpinBoxPrivate::isIntermediateValue(const std::string &str) const
{
    const double min = kuvAnyValue<double>(minimum), max = kuvAnyValue<double>(maximum);
    // One past the largest fraction, for example 100 for two decimals; it serves as the open end
    // wherever a bound's own fraction does not limit the search.
    long long dec = 1;
    for (int i = 0; i < decimals; ++i)
        dec *= 10;
    long long minLeft, minRight, maxLeft, maxRight;
    splitFixed(CkuvString::number(min, 'f', decimals), &minLeft, &minRight);
    splitFixed(CkuvString::number(max, 'f', decimals), &maxLeft, &maxRight);
    const bool negative = max < 0;

    const CkuvString s = CkuvString::fromStdString(str);
    const int point = s.indexOf(delimiter);
    bool hasLeft = true, hasRight = false, ok = false;
    long long left = 0, right = 0;
    auto number = [&](const CkuvString &t) {
        const long long n = t.toLongLong(&ok, 10);
        return ok ? n : 0;
    };
    if (point == -1) {
        // The text starts at the point, as in .5 or +.5, so there is no whole part to compare. It
        // cannot lead into a range that lies wholly below zero, just as -.5 further down needs
        // such a range.
        left = number(s);
    } else if (point == 0 || (point == 1 && s.at(0) == CkuvChar('+'))) {
        if (negative)
            return false;
        hasLeft = false;
        hasRight = true;
        right = number(s.mid(point + 1));
    } else if (point == 1 && s.at(0) == CkuvChar('-')) {
        if (!negative)
            return false;
        hasLeft = false;
        hasRight = true;
        right = number(s.mid(point + 1));
    } else {
        // A point at the very end, as in 12., leaves the fraction open, and then only the whole
        // part is examined.
        left = number(s.left(point));
        hasRight = point < s.size() - 1;
        if (hasRight)
            right = number(s.mid(point + 1));
    }
    if (hasLeft) {
        // The text is checked for the minus sign because -0 parses to 0 and would otherwise look
        // like a positive start.
        if (left >= 0 && maxLeft < 0 && !s.startsWith(CkuvChar('-')))
            return false;
        if (left < 0 && minLeft >= 0)
            return false;
    }
    long long match = minLeft;
    if (hasLeft && !(minLeft <= left && left <= maxLeft) && !intermediateHelper(left, minLeft, maxLeft, match))
        return false;
    if (hasLeft && minLeft <= left && left <= maxLeft)
        match = left;
    // With no fraction typed, a whole part that fits or can be extended is enough.
    if (!hasRight)
        return true;
    if (!hasLeft) {
        // Both bounds share the whole part, so the fraction has to lead between theirs. Below zero
        // the order turns round: -1.75 to -1.25 has fractions 75 and 25, hence the swapped
        // arguments.
        if (minLeft == maxLeft)
            return intermediateHelper(right, negative ? maxRight : minRight, negative ? minRight : maxRight, match);
        if (maxLeft - minLeft == 1 || minLeft - maxLeft == 1)
            return intermediateHelper(right, minRight, negative ? 0 : dec, match) ||
                   intermediateHelper(right, negative ? dec : 0, maxRight, match);
        // The bounds are more than one whole number apart, so some whole part between them allows
        // every fraction.
        return intermediateHelper(right, 0, dec, match);
    }
    // A bound's fraction limits the typed one only if the whole part is that bound's own. With
    // 10.50 to 10.75 and a typed 10.2, both limits stay, and 72 contains the 2. For another whole
    // part the limit is widened to 0 or dec.
    if (match != minLeft)
        minRight = negative ? dec : 0;
    if (match != maxLeft)
        maxRight = negative ? 0 : dec;
    return intermediateHelper(right, std::min(minRight, maxRight), std::max(minRight, maxRight), match);
}

CkuvDoubleSpinBox::CkuvDoubleSpinBox(CkuvWidget *parent) : CkuvAbstractSpinBox(new CkuvDoubleSpinBoxPrivate, parent)
{
    m_className = "CkuvDoubleSpinBox";
    storeherits("CkuvDoubleSpinBox");
}

CkuvDoubleSpinBox::~CkuvDoubleSpinBox() = default;

double CkuvDoubleSpinBox::value() const { return kuvAnyValue<double>(d_func()->value); }
double CkuvDoubleSpinBox::minimum() const { return kuvAnyValue<double>(d_func()->minimum); }
double CkuvDoubleSpinBox::maximum() const { return kuvAnyValue<double>(d_func()->maximum); }
double CkuvDoubleSpinBox::singleStep() const { return kuvAnyValue<double>(d_func()->singleStep); }
int CkuvDoubleSpinBox::decimals() const { return d_func()->decimals; }

// Values outside 0 to 13 are reported and ignored. The new count is stored first because round
// reads it; then the range and the value are set again to take the new precision, the range first
// since the value is bounded by it. With one decimal, a maximum of 99.99 becomes 100. Digits
// rounded away do not return when the count is raised again.
void CkuvDoubleSpinBox::setDecimals(int decimals)
{
    KUV_D(CkuvDoubleSpinBox);
    if (decimals < 0 || decimals > 13) {
        kuvDebug("CkuvDoubleSpinBox::setDecimals(int): Invalid decimals. Must be between 0 and 13");
        return;
    }
    d->decimals = decimals;
    setRange(minimum(), maximum());
    setValue(value());
    d->update();
}

std::string CkuvDoubleSpinBox::prefix() const { return d_func()->prefix; }
std::string CkuvDoubleSpinBox::suffix() const { return d_func()->suffix; }
void CkuvDoubleSpinBox::setPrefix(const std::string &prefix) { storeText(d_func(), &d_func()->prefix, prefix); }
void CkuvDoubleSpinBox::setSuffix(const std::string &suffix) { storeText(d_func(), &d_func()->suffix, suffix); }
std::string CkuvDoubleSpinBox::cleanText() const { return cleanOf(d_func()); }

void CkuvDoubleSpinBox::setSingleStep(double step)
{
    if (step < 0)
        return;
    d_func()->singleStep = step;
    d_func()->update();
}

void CkuvDoubleSpinBox::setMinimum(double minimum) { setRange(minimum, std::max(minimum, maximum())); }
void CkuvDoubleSpinBox::setMaximum(double maximum) { setRange(std::min(minimum(), maximum), maximum); }
// Bounds are rounded to the shown decimals, as setValue does with the value, so a bound can be
// matched exactly by text the user types.
void CkuvDoubleSpinBox::setRange(double minimum, double maximum)
{
    d_func()->setRange(d_func()->round(minimum), d_func()->round(maximum));
}
void CkuvDoubleSpinBox::setValue(double value) { d_func()->setValue(d_func()->round(value), EmitOnChange, true); }

// Rounds half away from zero in decimal digits by printing one digit more than needed. With two
// decimals, 2.345 gives whole 2 and frac 345; 345 + 5 over 10 is 35, and the result is 2.35. A
// carry works as well: 0.996 gives 100 hundredths and so 1.
double CkuvDoubleSpinBoxPrivate::round(double x) const
{
    // Infinities and not-a-number have no digits to cut up. They pass through and are dealt with
    // in bound.
    if (!std::isfinite(x))
        return x;
    const int d = decimals;
    const CkuvString s = CkuvString::number(x, 'f', d + 1);
    if (s.size() < d + 3)
        return x;
    bool ok = false;
    const double whole = s.left(s.size() - (d + 2)).toDouble(&ok);
    const long long frac = s.right(d + 1).toLongLong(&ok, 10);
    const long long q = (frac + 5) / 10;
    const double r = double(q) / std::pow(10.0, d);
    // The sign is taken from x, not from whole: for -0.26 whole is a zero, and only x tells that
    // the fraction has to be subtracted.
    return x >= 0 ? whole + r : whole - r;
}

// The number of decimals is fixed, so 1234.5 with two decimals is shown as 1234.50, with the
// locale's point and without its group separator.
std::string CkuvDoubleSpinBox::textFromValue(double value) const
{
    CkuvString s = CkuvLocale().toString(value, 'f', d_func()->decimals);
    if (std::fabs(value) >= 1000.0)
        s = removed(s, d_func()->groupSeparator);
    return s.toStdString();
}

double CkuvDoubleSpinBox::valueFromText(const std::string &text) const { return interpretedValue(d_func(), text); }

CkuvValidator::State CkuvDoubleSpinBox::validate(std::string &input, int &pos) const
{
    return interpretedState(d_func(), input, pos);
}

void CkuvDoubleSpinBox::fixup(std::string &input) const { withoutSeparators(input, d_func()->groupSeparator); }

// Follows the integer box, with old taken before pending text is interpreted and the sum formed
// after it. The sum is a double, so no wider type is needed on the way to bound.
void CkuvDoubleSpinBox::stepBy(int steps)
{
    KUV_D(CkuvDoubleSpinBox);
    const CkuvAny old = d->value;
    EmitPolicy ep;
    if (prepareStep(this, d, old, &ep))
        d->setValue(d->bound(value() + singleStep() * steps, old, steps), ep, true);
    selectAll();
}

int CkuvDoubleSpinBox::stepEnabled() const { return stepFlags<double>(this, d_func()); }

// ---------------------------------------------------------------- properties

namespace {

// Views a property slot as a T, for getters to write and setters to read. T has to agree with the
// type named in the same table entry.
template <class T>
T &v(void *p)
{
    return kuvPropertyValue<T>(p);
}

// Each entry gives a name, a type, a getter and a setter. cleanText has a null setter because it
// is derived from the shown text.
const CkuvControlProperty<CkuvSpinBox> intProperties[] = {
    {"suffix", "std::string", [](CkuvSpinBox *w, void *p) { v<std::string>(p) = w->suffix(); },
     [](CkuvSpinBox *w, void *p) { w->setSuffix(v<std::string>(p)); }},
    {"prefix", "std::string", [](CkuvSpinBox *w, void *p) { v<std::string>(p) = w->prefix(); },
     [](CkuvSpinBox *w, void *p) { w->setPrefix(v<std::string>(p)); }},
    {"cleanText", "std::string", [](CkuvSpinBox *w, void *p) { v<std::string>(p) = w->cleanText(); }, nullptr},
    {"maximum", "int", [](CkuvSpinBox *w, void *p) { v<int>(p) = w->maximum(); },
     [](CkuvSpinBox *w, void *p) { w->setMaximum(v<int>(p)); }},
    {"minimum", "int", [](CkuvSpinBox *w, void *p) { v<int>(p) = w->minimum(); },
     [](CkuvSpinBox *w, void *p) { w->setMinimum(v<int>(p)); }},
    {"singleStep", "int", [](CkuvSpinBox *w, void *p) { v<int>(p) = w->singleStep(); },
     [](CkuvSpinBox *w, void *p) { w->setSingleStep(v<int>(p)); }},
    {"value", "int", [](CkuvSpinBox *w, void *p) { v<int>(p) = w->value(); },
     [](CkuvSpinBox *w, void *p) { w->setValue(v<int>(p)); }},
};

// The order in which properties are set matters: maximum, minimum and value are rounded to the
// decimals in force at that moment. With two decimals, a value of 1.234 is stored as 1.23, and
// raising decimals afterwards does not bring the 4 back.
const CkuvControlProperty<CkuvDoubleSpinBox> doubleProperties[] = {
    {"prefix", "std::string", [](CkuvDoubleSpinBox *w, void *p) { v<std::string>(p) = w->prefix(); },
     [](CkuvDoubleSpinBox *w, void *p) { w->setPrefix(v<std::string>(p)); }},
    {"suffix", "std::string", [](CkuvDoubleSpinBox *w, void *p) { v<std::string>(p) = w->suffix(); },
     [](CkuvDoubleSpinBox *w, void *p) { w->setSuffix(v<std::string>(p)); }},
    {"cleanText", "std::string", [](CkuvDoubleSpinBox *w, void *p) { v<std::string>(p) = w->cleanText(); },
     nullptr},
    {"decimals", "int", [](CkuvDoubleSpinBox *w, void *p) { v<int>(p) = w->decimals(); },
     [](CkuvDoubleSpinBox *w, void *p) { w->setDecimals(v<int>(p)); }},
    {"maximum", "double", [](CkuvDoubleSpinBox *w, void *p) { v<double>(p) = w->maximum(); },
     [](CkuvDoubleSpinBox *w, void *p) { w->setMaximum(v<double>(p)); }},
    {"minimum", "double", [](CkuvDoubleSpinBox *w, void *p) { v<double>(p) = w->minimum(); },
     [](CkuvDoubleSpinBox *w, void *p) { w->setMinimum(v<double>(p)); }},
    {"singleStep", "double", [](CkuvDoubleSpinBox *w, void *p) { v<double>(p) = w->singleStep(); },
     [](CkuvDoubleSpinBox *w, void *p) { w->setSingleStep(v<double>(p)); }},
    {"value", "double", [](CkuvDoubleSpinBox *w, void *p) { v<double>(p) = w->value(); },
     [](CkuvDoubleSpinBox *w, void *p) { w->setValue(v<double>(p)); }},
};

} // namespace

bool CkuvSpinBox::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // handled separates a property that is not in the table from one whose call returned false.
    // The result r counts only if handled is set; otherwise the base class gets the call with the
    // same arguments.
    bool handled = false;
    const bool r = kuvControlMetacall(this, intProperties, call, name, argv, &handled);
    return handled ? r : CkuvAbstractSpinBox::kuv_metacall(call, name, argv);
}

bool CkuvDoubleSpinBox::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // The double box's own table is searched first here too, and names it does not hold go on to
    // the base class.
    bool handled = false;
    const bool r = kuvControlMetacall(this, doubleProperties, call, name, argv, &handled);
    return handled ? r : CkuvAbstractSpinBox::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
