// Spin boxes: typed-text validation, stepping and wrapping, rounding and
// decimals, prefix, suffix and special-value text, the value signals, keys,
// buttons with auto-repeat, and drawing.

#include "kernel/kuvconnection.h"
#include "kernel/kuvelapsedtimer.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/text/kuvlocale.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvspinbox.h"
#include "window/widgets/inputs/kuvspinbox_p.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {

// Number texts in these tests are those of the C locale, whatever the
// environment says.
const bool cLocale = (CkuvLocale::setDefault(CkuvLocale::c()), true);

const CkuvValidator::State I = CkuvValidator::Invalid;
const CkuvValidator::State M = CkuvValidator::Intermediate;
const CkuvValidator::State A = CkuvValidator::Acceptable;

struct Typed {
    const char *text;
    CkuvValidator::State state;
};

void checkTyped(const CkuvAbstractSpinBox &box, std::initializer_list<Typed> cases, const char *what)
{
    for (const Typed &c : cases) {
        std::string s = c.text;
        int pos = 0;
        EXPECT_EQ(box.validate(s, pos), c.state) << what << ": \"" << c.text << "\"";
    }
}

// Records the value signals of either box.
struct Values : CkuvObject {
    explicit Values(CkuvObject *box)
    {
        CkuvConnection::connection(box, "valueChanged(const std::string&)", this,
                                   [this](const std::string &t) { texts.push_back(t); });
        CkuvConnection::connection(box, "valueChanged(int)", this, [this](int v) { ints.push_back(v); });
        CkuvConnection::connection(box, "valueChanged(double)", this, [this](double v) { doubles.push_back(v); });
        CkuvConnection::connection(box, "editingFinished()", this, [this]() { finished++; });
    }
    std::vector<std::string> texts;
    std::vector<int> ints;
    std::vector<double> doubles;
    int finished = 0;
};

} // namespace

TEST(SpinBox, Defaults)
{
    WindowSystem ws;
    CkuvSpinBox s;
    EXPECT_EQ(s.text(), "0");
    EXPECT_EQ(s.minimum(), 0);
    EXPECT_EQ(s.maximum(), 99);
    EXPECT_EQ(s.singleStep(), 1);
    EXPECT_TRUE(s.inherits("CkuvAbstractSpinBox"));
    EXPECT_EQ(s.lineEdit()->className(), "CkuvLineEdit");
    CkuvDoubleSpinBox d;
    EXPECT_EQ(d.text(), "0.00");
    EXPECT_DOUBLE_EQ(d.maximum(), 99.99);
    EXPECT_EQ(d.decimals(), 2);
    EXPECT_EQ(d.buttonSymbols(), CkuvAbstractSpinBox::ArrowSymbols);
}

TEST(SpinBox, TypedTextStates)
{
    WindowSystem ws;
    CkuvSpinBox s;
    s.setRange(-10, 10);
    checkTyped(s, {{"-", M}, {"+", I}, {"-10", A}, {"11", I}, {"x", I}}, "-10..10");
    s.setRange(0, 99);
    checkTyped(s, {{"-", I}, {"+", M}, {" 42 ", A}}, "0..99");
    s.setRange(100, 200);
    checkTyped(s, {{"1", M}, {"3", M}, {"50", M}, {"300", I}, {"", M}, {"150", A}}, "100..200");
    s.setRange(0, 5);
    checkTyped(s, {{"7", I}}, "0..5");
    s.setRange(100, 600000);
    checkTyped(s, {{"9", M}, {"7777777", I}}, "100..600000");

    CkuvDoubleSpinBox d;
    checkTyped(d, {{"1.234", I}, {".", M}, {"1.23", A}, {"-", M}, {"", M}, {"1.", A}, {"100", I}, {"-.", M}},
               "double 0..99.99");
    d.setRange(-5, 5);
    checkTyped(d, {{"-4.5", A}, {"-6", I}, {"+.", M}}, "double -5..5");
    d.setRange(10, 20);
    checkTyped(d, {{"1", M}, {"5", M}, {".5", M}, {"25", I}}, "double 10..20");
}

TEST(SpinBox, WrappingSteps)
{
    WindowSystem ws;
    CkuvSpinBox s;
    s.setRange(0, 10);
    s.setSingleStep(3);
    s.setWrapping(true);
    struct Step {
        int from, steps, to;
    };
    for (const Step &c : {Step{9, 1, 10}, Step{10, 1, 0}, Step{0, -1, 10}, Step{1, -1, 0}, Step{4, 1, 7}}) {
        s.setValue(c.from);
        s.stepBy(c.steps);
        EXPECT_EQ(s.value(), c.to) << c.from << " by " << c.steps;
    }
    EXPECT_EQ(s.stepEnabled(), CkuvAbstractSpinBox::CanStepUp | CkuvAbstractSpinBox::CanStepDown);
    s.setWrapping(false);
    s.setValue(10);
    EXPECT_EQ(s.stepEnabled(), CkuvAbstractSpinBox::CanStepDown);
    s.stepBy(1);
    EXPECT_EQ(s.value(), 10);
    s.setReadOnly(true);
    EXPECT_EQ(s.stepEnabled(), 0);
    // Setting with wrapping on: below the minimum gives the maximum.
    s.setWrapping(true);
    s.setValue(-4);
    EXPECT_EQ(s.value(), 10);
}

TEST(SpinBox, SteppingNearTheIntLimitsNeverOverflows)
{
    WindowSystem ws;
    CkuvSpinBox s;
    s.setRange(INT_MIN, INT_MAX);
    s.setSingleStep(INT_MAX);
    s.setValue(INT_MAX - 5);
    s.stepBy(3);
    EXPECT_EQ(s.value(), INT_MAX);
    s.setValue(INT_MIN + 5);
    s.stepBy(-3);
    EXPECT_EQ(s.value(), INT_MIN);
    s.setWrapping(true);
    s.setValue(INT_MAX);
    s.stepBy(1);
    EXPECT_EQ(s.value(), INT_MIN);
    s.stepBy(-1);
    EXPECT_EQ(s.value(), INT_MAX);
    s.setValue(1);
    s.stepBy(2);
    EXPECT_EQ(s.value(), INT_MAX); // an overshoot from inside stops at the bound first

    // Typed text near the limits: the digit search stays bounded.
    s.setRange(INT_MAX - 10, INT_MAX);
    checkTyped(s, {{"7", M}, {"2147483647", A}, {"2147483648", I}}, "near INT_MAX");
}

// The digit search for text below the range stops after half a million
// candidates and then lets typing go on, also where that candidate is the
// maximum. 999999 (or -999999) fits no seven-digit number from 1000000 to
// 1500000 read from the right.
TEST(SpinBox, DigitSearchGivesUpHalfAMillionAboveTheMinimum)
{
    WindowSystem ws;
    CkuvSpinBox s;
    const struct {
        int min, max;
        const char *text;
        CkuvValidator::State state;
    } cases[] = {
        {1000000, 1500000, "999999", M},  {1000000, 1499999, "999999", I},   {1000000, 1500001, "999999", M},
        {-1500000, -1000000, "-999999", M}, {-1500000, -1000001, "-999999", I}, {1000000, 1500000, "17", M},
    };
    for (const auto &c : cases) {
        s.setRange(c.min, c.max);
        checkTyped(s, {{c.text, c.state}}, (std::to_string(c.min) + ".." + std::to_string(c.max)).c_str());
    }
}

TEST(SpinBox, RoundingAndDecimals)
{
    WindowSystem ws;
    CkuvDoubleSpinBox d;
    struct R {
        double in, out;
    };
    d.setRange(-10, 10);
    for (const R &c : {R{1.005, 1.01}, R{-1.005, -1.01}, R{1.995, 2.0}, R{0.004, 0.0}}) {
        EXPECT_DOUBLE_EQ(d.d_func()->round(c.in), c.out) << c.in;
    }
    EXPECT_TRUE(std::isnan(d.d_func()->round(std::nan(""))));
    EXPECT_TRUE(std::isinf(d.d_func()->round(INFINITY)));

    // Values from outside that are not numbers never leave the range.
    d.setValue(std::nan(""));
    EXPECT_DOUBLE_EQ(d.value(), 0.0);
    d.setValue(INFINITY);
    EXPECT_DOUBLE_EQ(d.value(), 10.0);
    d.setValue(-INFINITY);
    EXPECT_DOUBLE_EQ(d.value(), -10.0);

    d.setDecimals(4);
    d.setValue(1.2345);
    Values v(&d);
    d.setDecimals(3);
    EXPECT_DOUBLE_EQ(d.value(), 1.235);
    ASSERT_EQ(v.doubles.size(), 1u);
    EXPECT_DOUBLE_EQ(v.doubles[0], 1.235);
    {
        StdoutCapture out;
        d.setDecimals(14);
        EXPECT_EQ(out.text(), "CkuvDoubleSpinBox::setDecimals(int): Invalid decimals. Must be between 0 and 13\n");
    }
    EXPECT_EQ(d.decimals(), 3);
    EXPECT_EQ(d.text(), "1.235");
    d.setSingleStep(0.0004);
    d.stepBy(1); // stepping is not rounded
    EXPECT_DOUBLE_EQ(d.value(), 1.2354);
}

TEST(SpinBox, RangeSetters)
{
    WindowSystem ws;
    CkuvSpinBox s;
    s.setRange(0, 10);
    s.setValue(5);
    s.setMinimum(50);
    EXPECT_EQ(s.minimum(), 50);
    EXPECT_EQ(s.maximum(), 50);
    EXPECT_EQ(s.value(), 50);
    s.setRange(20, 10);
    EXPECT_EQ(s.maximum(), 20);
    s.setMaximum(5);
    EXPECT_EQ(s.minimum(), 5);
    s.setSingleStep(-2);
    EXPECT_EQ(s.singleStep(), 1);
}

TEST(SpinBox, PrefixSuffixAndSpecialText)
{
    WindowSystem ws;
    CkuvDoubleSpinBox d;
    d.setRange(0, 500);
    d.setPrefix("T ");
    d.setSuffix(" \xC2\xB0" "C"); // degree sign: non-ASCII must survive validation
    d.setValue(20);
    EXPECT_EQ(d.text(), "T 20.00 \xC2\xB0" "C");
    EXPECT_EQ(d.cleanText(), "20.00");
    CkuvLineEdit *e = d.lineEdit();
    d.selectAll();
    EXPECT_EQ(e->selectedText(), "20.00");
    EXPECT_EQ(e->cursorPosition(), 2); // selection drawn back to the prefix
    e->insert("123.5");
    EXPECT_EQ(e->text(), "T 123.5 \xC2\xB0" "C");
    EXPECT_DOUBLE_EQ(d.value(), 123.5);
    e->insert("9");
    e->insert("1");
    EXPECT_EQ(e->text(), "T 123.59 \xC2\xB0" "C"); // a third decimal is refused
    EXPECT_DOUBLE_EQ(d.value(), 123.59);

    CkuvSpinBox s;
    s.setRange(0, 10);
    s.setPrefix("$");
    s.setSuffix("kg");
    s.setSpecialValueText("off");
    EXPECT_EQ(s.text(), "off");
    s.selectAll();
    EXPECT_EQ(s.lineEdit()->selectedText(), "off");
    s.stepUp();
    EXPECT_EQ(s.text(), "$1kg");
    // The cursor is kept out of prefix and suffix.
    e = s.lineEdit();
    e->setCursorPosition(2);
    e->setCursorPosition(3);
    EXPECT_EQ(e->cursorPosition(), 4);
    e->setCursorPosition(0);
    e->setCursorPosition(1);
    EXPECT_EQ(e->cursorPosition(), 1);
    s.clear();
    EXPECT_EQ(e->text(), "$kg");
    EXPECT_EQ(e->cursorPosition(), 1);

    // Into a longer prefix: from 0 to its end, from elsewhere back again;
    // left from the end of the text into the suffix: to the end of the number.
    s.setPrefix("ab");
    s.setValue(5);
    e = s.lineEdit(); // a hidden box builds its text when asked for the editor
    EXPECT_EQ(e->text(), "ab5kg");
    e->setCursorPosition(0);
    e->setCursorPosition(1);
    EXPECT_EQ(e->cursorPosition(), 2);
    e->setCursorPosition(3);
    e->setCursorPosition(1);
    EXPECT_EQ(e->cursorPosition(), 3);
    e->setCursorPosition(5);
    e->setCursorPosition(4);
    EXPECT_EQ(e->cursorPosition(), 3);
}

TEST(SpinBox, KeysAndSignals)
{
    WindowSystem ws;
    BaseWindow top;
    CkuvSpinBox &s = *new CkuvSpinBox(&top);
    s.setValue(5);
    top.show();
    flushPosted();
    Values v(&s);
    EXPECT_FALSE(pressKey(&s, 0x1004)); // Return: left for the parent as well
    EXPECT_EQ(v.ints, std::vector<int>{5});
    EXPECT_EQ(v.texts, std::vector<std::string>{"5"});
    EXPECT_EQ(v.finished, 1);
    EXPECT_TRUE(pressKey(&s, 0x1013));
    EXPECT_EQ(s.value(), 6);
    pressKey(&s, 0x1016);
    EXPECT_EQ(s.value(), 16);
    pressKey(&s, 0x1017);
    pressKey(&s, 0x1015);
    EXPECT_EQ(s.value(), 5);
    EXPECT_FALSE(releaseKey(&s, 0x1015)); // the style does not animate: the edit gets it

    // Typing replaces the selected number; focus loss takes it over.
    s.selectAll();
    v.ints.clear();
    typeText(&s, "42");
    EXPECT_EQ(s.value(), 42);
    s.lineEdit()->setText("4x");
    EXPECT_EQ(s.value(), 42);
    focusEvent(&s, false, 7);
    EXPECT_EQ(s.text(), "42");
    EXPECT_EQ(v.finished, 2);
    EXPECT_EQ(v.ints.back(), 42);

    // Stepping while typed text is pending takes the text first.
    s.lineEdit()->setText("");
    s.lineEdit()->insert("7");
    s.stepBy(1);
    EXPECT_EQ(s.value(), 8);
}

TEST(SpinBox, ButtonsRepeatWhileHeld)
{
    WindowSystem ws;
    BaseWindow top;
    CkuvSpinBox *s = new CkuvSpinBox(&top);
    s->setGeometry(10, 10, 120, 30);
    top.show();
    flushPosted();
    mouse(s, 2, 112, 8);
    EXPECT_EQ(s->value(), 1);
    // Held: the delay timer and then the repeat timer step on.
    CkuvElapsedTimer t;
    t.start();
    while (s->value() < 3 && t.elapsed() < 10000)
        CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, 50);
    EXPECT_GE(s->value(), 3);
    mouse(s, 3, 112, 8, 1, 0);
    const int held = s->value();
    mouse(s, 2, 112, 25);
    EXPECT_EQ(s->value(), held - 1);
    mouse(s, 3, 112, 25, 1, 0);
    mouse(s, 2, 30, 15); // on the text: no step
    EXPECT_EQ(s->value(), held - 1);
    s->setValue(0);
    mouse(s, 2, 112, 25); // down at the minimum is not enabled
    EXPECT_EQ(s->value(), 0);
}

TEST(SpinBox, HiddenBoxBuildsItsTextWhenShown)
{
    WindowSystem ws;
    BaseWindow top;
    CkuvSpinBox *s = new CkuvSpinBox(&top);
    s->setGeometry(10, 10, 120, 30);
    int changes = 0;
    CkuvObject counter;
    CkuvConnection::connection(s->lineEdit(), "textChanged(const std::string)", &counter,
                               [&](std::string) { ++changes; });
    changes = 0;
    s->setValue(3);
    s->setValue(4);
    s->setPrefix("#");
    EXPECT_EQ(changes, 0);
    top.show();
    flushPosted();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s->lineEdit()->text(), "#4");
}

TEST(SpinBox, LocaleDecimalPoint)
{
    WindowSystem ws;
    const CkuvLocale saved;
    CkuvLocale::setDefault(CkuvLocale(CkuvLocale::German, CkuvLocale::Germany));
    {
        CkuvDoubleSpinBox d;
        d.setValue(1.5);
        EXPECT_EQ(d.text(), "1,50");
        checkTyped(d, {{"2,25", A}, {",", M}}, "german");
    }
    CkuvLocale::setDefault(saved);
}

TEST(SpinBox, PropertiesAndSizeHints)
{
    WindowSystem ws;
    CkuvDoubleSpinBox d;
    int n = 3;
    void *nv[] = {&n};
    ASSERT_TRUE(d.kuv_metacall(CkuvMetaProperty::WriteProperty, "decimals", nv));
    EXPECT_EQ(d.decimals(), 3);
    std::string t;
    void *tv[] = {&t};
    ASSERT_TRUE(d.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "value", tv));
    EXPECT_EQ(t, "double");
    ASSERT_TRUE(d.kuv_metacall(CkuvMetaProperty::ReadProperty, "text", tv));
    EXPECT_EQ(t, "0.000");
    EXPECT_FALSE(d.kuv_metacall(CkuvMetaProperty::WriteProperty, "cleanText", tv));
    ASSERT_TRUE(d.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "buttonSymbols", tv));
    EXPECT_EQ(t, "ButtonSymbols");

    CkuvSpinBox s;
    const CkuvSize hint = s.sizeHint();
    EXPECT_GT(hint.width(), s.minimumSizeHint().width() - 40);
    EXPECT_GE(hint.height(), s.lineEdit()->sizeHint().height());
    s.setSpecialValueText("a rather long special text");
    EXPECT_GT(s.sizeHint().width(), hint.width());
}

TEST(SpinBox, Draws)
{
    WindowSystem ws;
    BaseWindow top;
    CkuvDoubleSpinBox *d = new CkuvDoubleSpinBox(&top);
    d->setGeometry(10, 10, 140, 30);
    d->setValue(12.5);
    CkuvSpinBox *s = new CkuvSpinBox(&top);
    s->setGeometry(10, 60, 140, 30);
    s->setButtonSymbols(CkuvAbstractSpinBox::PlusMinusSymbols);
    s->setValue(7);
    top.show();
    flushPosted();
    ws.savePng("spinbox.png");
    bool text = false, buttons = false;
    for (int x = 14; x < 60; ++x)
        for (int y = 14; y < 36; ++y)
            text = text || isInk(ws.logicalPixel(x, y));
    for (int x = 130; x < 148; ++x)
        for (int y = 14; y < 36; ++y)
            buttons = buttons || isInk(ws.logicalPixel(x, y));
    EXPECT_TRUE(text);
    EXPECT_TRUE(buttons);
}

// The box hears its edit under the names of its two handlers: a disconnect
// by those names leaves typed text and cursor moves to the edit alone.
TEST(SpinBox, EditConnectionsGoByTheirHandlersNames)
{
    WindowSystem ws;
    CkuvSpinBox s;
    s.setPrefix("$ ");
    CkuvLineEdit *edit = s.lineEdit();
    edit->setText("$ 42");
    EXPECT_EQ(s.value(), 42);
    edit->setCursorPosition(4);
    edit->setCursorPosition(1); // into the prefix: back to where it was
    EXPECT_EQ(edit->cursorPosition(), 4);

    CkuvConnection::disconnection<void, std::string>(edit, "textChanged(const std::string)", &s,
                                                     IID_GEN(&s, "editorTextChanged(const std::string)"));
    CkuvConnection::disconnection<void, int, int>(edit, "cursorPositionChanged(int,int)", &s,
                                                  IID_GEN(&s, "editorCursorPositionChanged(int,int)"));
    edit->setText("$ 17");
    EXPECT_EQ(s.value(), 42);
    edit->setCursorPosition(4);
    edit->setCursorPosition(1);
    EXPECT_EQ(edit->cursorPosition(), 1);
}
