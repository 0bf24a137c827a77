// Validators: integer, double and pattern tables of typed texts.

#include "kernel/text/kuvlocale.h"
#include "kernel/text/kuvregexp.h"
#include "kernel/text/kuvstring.h"
#include "window/widgets/inputs/kuvvalidator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Zarvik;

namespace {

// Number texts in these tests are those of the C locale, whatever the
// environment says.
const bool cLocale = (CkuvLocale::setDefault(CkuvLocale::c()), true);

struct Case {
    const char *text;
    CkuvValidator::State state;
};

// The validator takes text and cursor by non-const reference, so each case gets its own copies.
// The last check requires the text to come back unchanged, whatever the state.
void check(const CkuvValidator &v, std::initializer_list<Case> cases, const char *what)
{
    for (const Case &c : cases) {
        std::string s = c.text;
        int pos = 0;
        EXPECT_EQ(v.validate(s, pos), c.state) << what << ": \"" << c.text << "\"";
        EXPECT_EQ(s, c.text);
    }
}

const CkuvValidator::State I = CkuvValidator::Invalid;
const CkuvValidator::State M = CkuvValidator::Intermediate;
const CkuvValidator::State A = CkuvValidator::Acceptable;

} // namespace

TEST(Validator, IntegerRanges)
{
    // Out of range is not yet Invalid while more typing can help: 5 may become 50, but 100 can
    // only grow. A lone minus is refused because this range holds no negative number.
    CkuvIntValidator v(10, 99);
    check(v, {{"", M}, {"5", M}, {"50", A}, {"100", I}, {"-5", I}, {"+", M}, {"-", I}, {"1.5", I}, {"12a", I}},
          "10..99");
    v.setRange(-50, -10);
    check(v, {{"5", M}, {"-5", M}, {"-60", I}, {"+5", I}, {"-", M}, {"-20", A}}, "-50..-10");

    CkuvIntValidator whole;
    EXPECT_EQ(whole.bottom(), std::numeric_limits<int>::min());
    EXPECT_EQ(whole.top(), std::numeric_limits<int>::max());
    // 2147483648 is one above the maximum yet Intermediate, since those are the digits of the
    // minimum without its sign. One more, 2147483649, fits neither bound.
    check(whole, {{"2147483647", A}, {"-2147483648", A}, {"2147483648", M}, {"2147483649", I}, {"99999999999999999999", I}},
          "whole range");
    EXPECT_TRUE(whole.inherits("CkuvValidator"));
    EXPECT_EQ(whole.className(), "CkuvIntValidator");
}

TEST(Validator, IntegerInvertedRangeNeverAcceptable)
{
    CkuvIntValidator v;
    v.setBottom(20);
    v.setTop(10);
    // No number is at least 20 and at most 10, so 15 fails although it lies between the two
    // bounds, and 5 gets no further than Intermediate.
    check(v, {{"15", I}, {"5", M}, {"-5", I}}, "inverted");
}

TEST(Validator, DoubleStandardAndScientific)
{
    CkuvDoubleValidator v(0, 99.9, 1);
    v.setNotation(CkuvDoubleValidator::StandardNotation);
    check(v, {{"12.34", I}, {"100", I}, {"-1", I}, {".", M}, {"99.9", A}, {"1e2", I}, {"", M}}, "standard");
    v.setNotation(CkuvDoubleValidator::ScientificNotation);
    // The 100 refused above is Intermediate here, because an exponent can still bring it into
    // range, as in 100e-1.
    check(v, {{"100", M}, {"1e5", M}, {"1e", M}, {"9.9e1", A}}, "scientific");

    CkuvDoubleValidator half(-0.5, 0.5, 3);
    half.setNotation(CkuvDoubleValidator::StandardNotation);
    // 5 is out of range but has no more integer digits than 0.5, so it stays Intermediate; the two
    // digits of 10 make it Invalid.
    check(half, {{"5", M}, {"10", I}, {"0.25", A}}, "-0.5..0.5");

    CkuvDoubleValidator any;
    EXPECT_EQ(any.notation(), CkuvDoubleValidator::ScientificNotation);
    EXPECT_EQ(any.decimals(), 1000);
    EXPECT_TRUE(std::isinf(any.bottom()) && any.bottom() < 0);
    check(any, {{"-", M}, {"1.5e300", A}, {"-0.000001", A}, {"12", A}}, "default");
    any.setNotation(CkuvDoubleValidator::StandardNotation);
    check(any, {{"1e5", I}}, "default standard");

    CkuvDoubleValidator none(0, 10, -2);
    // A negative count of decimals acts like zero: whole numbers pass and a fraction is refused.
    check(none, {{"1.5", I}, {"1", A}}, "negative decimals");
}

TEST(Validator, PatternMatchesWholeOrPrefix)
{
    CkuvRegExpValidator v(CkuvRegExp(CkuvString::fromLatin1("[a-c]{3}")));
    struct P {
        const char *text;
        CkuvValidator::State state;
        int pos;
    };
    // The cursor starts at 1 and stays there unless the text is Invalid, when it moves to the end:
    // 3 for "abd", 4 for "abca".
    for (const P &c : {P{"abc", A, 1}, P{"ab", M, 1}, P{"abd", I, 3}, P{"x", I, 1}, P{"abca", I, 4}}) {
        std::string s = c.text;
        int pos = 1;
        EXPECT_EQ(v.validate(s, pos), c.state) << c.text;
        EXPECT_EQ(pos, c.pos) << c.text;
    }
    CkuvRegExpValidator any;
    std::string s = "anything at all";
    int pos = 2;
    EXPECT_EQ(any.validate(s, pos), A);
    EXPECT_EQ(pos, 2);
}
