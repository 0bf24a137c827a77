/*
 * Checks how numbers are written and read under a locale's rules (grouping, decimal point, digits,
 * padding, rounding) and how a locale is found from ids, names and the environment. Most calls go
 * through CkuvLocale; those that need precision, base, width or flags go straight to the
 * CkuvLocalePrivate record. Tables of inputs and expected results drive much of it. The tests
 * share one process-wide default locale, which matters because a locale built for a language
 * without a record falls back on it.
 */
#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvlocale.h"
#include "kernel/text/kuvlocale_p.h"
#include "kernel/text/kuvstring.h"
#include "kuvtestsupport.h"

#include <cfenv>
#include <cmath>

using namespace Zarvik;
typedef CkuvLocalePrivate P;

namespace {

// Goes through UTF-8, so expected texts beyond ASCII can be written as plain bytes.
std::string str(const CkuvString &s) { return s.toUtf8().toStdString(); }

// Each test starts from the C locale as the default.
class Locale : public ::testing::Test {
protected:
    void SetUp() override { CkuvLocale::setDefault(CkuvLocale(CkuvLocale::C)); }
    // Some tests change the default; putting it back here keeps that from reaching tests outside
    // this fixture.
    void TearDown() override { CkuvLocale::setDefault(CkuvLocale(CkuvLocale::C)); }
};

} // namespace

TEST_F(Locale, FormattingInTheCRecord)
{
    const CkuvLocale c(CkuvLocale::C);
    // toString groups thousands even in the C locale, while longLongToString below does so only
    // with GroupThousands.
    EXPECT_EQ(str(c.toString(1234567)), "1,234,567");
    EXPECT_EQ(str(c.toString(-5)), "-5");
    EXPECT_EQ(str(c.toString(1234.5, 'f', 2)), "1,234.50");
    // The 'g' form stays plain down to a decimal exponent of -4, which 0.000123 has; 0.0000123 has
    // -5 and switches to the exponent form.
    EXPECT_EQ(str(c.toString(0.000123, 'g', 6)), "0.000123");
    EXPECT_EQ(str(c.toString(0.0000123, 'g', 6)), "1.23e-05");
    EXPECT_EQ(str(c.toString(1e20, 'G', 3)), "1E+20");
    // Negative zero is written without its sign.
    EXPECT_EQ(str(c.toString(-0.0, 'f', 1)), "0.0");

    // precision is the least number of digits and width the least number of characters, prefix and
    // sign included; -1 leaves either unset. So 255 in base 16 with width 6 is "0x" and four
    // digits, 0x00ff. In base 16 a negative value is written as its 64 bits, so -1 gives sixteen
    // f's and ShowPlus adds nothing. Zero takes no prefix, and AlignLeft switches zero padding
    // off.
    struct Case {
        long long v;
        int precision, base, width;
        unsigned flags;
        const char *text;
    } cases[] = {
        {255, -1, 16, 6, P::PadWithZeros | P::AlternateForm, "0x00ff"},
        {255, -1, 16, 6, P::PadWithZeros | P::AlternateForm | P::UpperCase, "0X00FF"},
        {8, -1, 8, -1, P::AlternateForm, "010"},
        {42, 5, 10, -1, 0, "00042"},
        {5, -1, 10, 4, P::PadWithZeros | P::ShowPlus, "+005"},
        {-1, -1, 16, -1, P::ShowPlus, "ffffffffffffffff"},
        {-9223372036854775807LL - 1, -1, 10, -1, 0, "-9223372036854775808"},
        {0, -1, 16, -1, P::AlternateForm, "0"},
        {7, -1, 10, 5, P::PadWithZeros | P::AlignLeft, "7"},
        {1234, -1, 10, -1, P::GroupThousands | P::SpaceForPlus, " 1,234"},
        {35, -1, 36, -1, 0, "z"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(str(P::c()->longLongToString(k.v, k.precision, k.base, k.width, k.flags)), k.text) << k.text;
}

TEST_F(Locale, DoublesAreCorrectlyRounded)
{
    // Rounding works on the exact binary value: 0.125, 0.375 and 2.5 are true ties and go to the
    // even digit. SignificantNotation turns to an exponent once the decimal exponent reaches the
    // precision: 100000 has exponent 5, below 6, and stays plain, while 1e6 becomes 1e+06.
    // AlternateForm keeps the point and trailing zeros. PadWithZeros does nothing without a width.
    struct Case {
        double v;
        int precision;
        P::DoubleForm form;
        unsigned flags;
        const char *text;
    } cases[] = {
        {0.125, 2, P::FixedNotation, 0, "0.12"}, // exact tie: even digit
        {0.375, 2, P::FixedNotation, 0, "0.38"},
        {2.5, 0, P::FixedNotation, 0, "2"},
        {2.5, 0, P::FixedNotation, P::AlternateForm, "2."},
        {0.1, 20, P::FixedNotation, 0, "0.10000000000000000555"},
        {1e22, 0, P::FixedNotation, 0, "10000000000000000000000"},
        {5e-324, 3, P::ExponentNotation, 0, "4.941e-324"},
        {1e-300, 2, P::ExponentNotation, 0, "1.00e-300"},
        {100000, 6, P::SignificantNotation, 0, "100000"},
        {1e6, 6, P::SignificantNotation, 0, "1e+06"},
        {123, 2, P::SignificantNotation, 0, "1.2e+02"},
        {1.5, 6, P::SignificantNotation, P::AlternateForm, "1.50000"},
        {-1.5, 2, P::FixedNotation, P::PadWithZeros, "-1.50"},
        {HUGE_VAL, 6, P::FixedNotation, P::ShowPlus | P::UpperCase, "+INF"},
        {-HUGE_VAL, 6, P::FixedNotation, P::ShowPlus, "-inf"},
        {NAN, 6, P::FixedNotation, 0, "nan"},
        {0.0001, 2, P::FixedNotation, 0, "0.00"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(str(P::c()->doubleToString(k.v, k.precision, k.form, -1, k.flags)), k.text) << k.text;
    // The width of 8 counts the sign, and the zeros go between the sign and the digits.
    EXPECT_EQ(str(P::c()->doubleToString(-1.5, 2, P::FixedNotation, 8, P::PadWithZeros)), "-0001.50");
    // Zeros in front of "nan" would make no sense, so the flag and the width leave it as it is.
    EXPECT_EQ(str(P::c()->doubleToString(NAN, 6, P::FixedNotation, 8, P::PadWithZeros)), "nan");
    // the caller's floating-point flags are left as they were
    std::feclearexcept(FE_ALL_EXCEPT);
    // Ordinary double arithmetic on such values would raise flags, such as inexact for 0.1 or
    // underflow for the subnormal 1e-310.
    for (double v : {0.1, 1e-310, 1.7976931348623157e308, 2.5})
        P::c()->doubleToString(v, 3, P::ExponentNotation, -1, 0);
#ifdef FE_DENORMAL
    // A denormal operand sets a flag that some runtimes (Windows') count among all.
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT & ~FE_DENORMAL), 0);
#else
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
#endif
    // a huge precision appends zeros after the exact expansion
    CkuvString big = P::c()->doubleToString(0.5, 2000, P::FixedNotation, -1, 0);
    // "0." and 2000 decimals.
    EXPECT_EQ(big.size(), 2002);
}

TEST_F(Locale, TablesAndLookups)
{
    const P *ch = P::findLocale(CkuvLocale::German, CkuvLocale::Switzerland);
    EXPECT_EQ(ch->decimal, '.');
    EXPECT_EQ(ch->group, '\'');
    // With no country given, or one that has no record for the language, the language's own
    // default record is used: Germany for German.
    EXPECT_EQ(P::findLocale(CkuvLocale::German, CkuvLocale::DefaultCountry)->countryId, kuint32(CkuvLocale::Germany));
    EXPECT_EQ(P::findLocale(CkuvLocale::German, CkuvLocale::France)->countryId, kuint32(CkuvLocale::Germany));
    // A language without a record gives the C record itself, hence the comparison of pointers.
    EXPECT_EQ(P::findLocale(CkuvLocale::Abkhazian, CkuvLocale::Georgia), P::c());
    const P *nn = P::findLocale(CkuvLocale::Nynorsk, CkuvLocale::Norway);
    EXPECT_EQ(nn->languageId, kuint32(CkuvLocale::Nynorsk));
    // Entry 126 has languageId 0 and follows Nynorsk at 125. A record added before them moves both
    // indexes.
    EXPECT_EQ(locale_data[126].languageId, 0u);
    EXPECT_EQ(locale_data[125].languageId, kuint32(CkuvLocale::Nynorsk));
    EXPECT_EQ(P::findLocale(CkuvLocale::Spanish, CkuvLocale::Uruguay)->decimal, ',');
    // The field holds the locale's digit zero, here U+0E50; Unicode places the other nine Thai
    // digits right after it.
    EXPECT_EQ(P::findLocale(CkuvLocale::Thai, CkuvLocale::Thailand)->zero, 0x0E50);

    // Ids without a name give "Unknown" instead of reading outside the name lists.
    EXPECT_EQ(str(CkuvLocale::languageToString(CkuvLocale::Language(142))), "Unknown");
    EXPECT_EQ(str(CkuvLocale::countryToString(CkuvLocale::Country(241))), "Unknown");
    EXPECT_EQ(str(CkuvLocale::languageToString(CkuvLocale::C)), "C");
    EXPECT_EQ(str(CkuvLocale::countryToString(CkuvLocale::DefaultCountry)), "Default");
    EXPECT_EQ(str(CkuvLocale::languageToString(CkuvLocale::RhaetoRomance)), "RhaetoRomance");
    EXPECT_EQ(str(CkuvLocale::countryToString(CkuvLocale::Zimbabwe)), "Zimbabwe");

    // A name is a lower-case language, then optionally '_' and an upper-case country, which may be
    // followed by '.' or '@' and more. In "de_CHX" the country part does not fit and is dropped,
    // leaving German with its default country. A wrong separator, as in "de-CH", or wrong case, as
    // in "DE", gives C.
    struct Name {
        const char *name;
        CkuvLocale::Language language;
        CkuvLocale::Country country;
    } names[] = {
        {"de_CH.UTF-8", CkuvLocale::German, CkuvLocale::Switzerland},
        {"de_CH@euro", CkuvLocale::German, CkuvLocale::Switzerland},
        {"de_CHX", CkuvLocale::German, CkuvLocale::Germany},
        {"de-CH", CkuvLocale::C, CkuvLocale::DefaultCountry},
        {"ab", CkuvLocale::C, CkuvLocale::DefaultCountry},
        {"DE", CkuvLocale::C, CkuvLocale::DefaultCountry},
        {"de", CkuvLocale::German, CkuvLocale::Germany},
        {"fr_CA", CkuvLocale::French, CkuvLocale::Canada},
        {"C", CkuvLocale::C, CkuvLocale::DefaultCountry},
    };
    for (const Name &n : names) {
        CkuvLocale l{CkuvString(n.name)};
        EXPECT_EQ(l.language(), n.language) << n.name;
        EXPECT_EQ(l.country(), n.country) << n.name;
    }
    EXPECT_EQ(str(CkuvLocale(CkuvLocale::German, CkuvLocale::Switzerland).name()), "de_CH");
    EXPECT_EQ(str(CkuvLocale(CkuvLocale::C).name()), "C");

    // There is no English record for Germany, so the country becomes that of the record used, not
    // the one asked for.
    CkuvLocale en(CkuvLocale::English, CkuvLocale::Germany);
    EXPECT_EQ(en.country(), CkuvLocale::UnitedStates);
    CkuvLocale::setDefault(CkuvLocale(CkuvLocale::French, CkuvLocale::France));
    // Unlike findLocale above, which gives the C record, the constructor turns to the default
    // locale for a language without a record.
    EXPECT_EQ(CkuvLocale(CkuvLocale::Abkhazian).language(), CkuvLocale::French);
}

TEST_F(Locale, Parsing)
{
    const CkuvLocale de(CkuvLocale::German, CkuvLocale::Germany);
    EXPECT_EQ(str(de.toString(1234.5, 'f', 1)), "1.234,5");
    bool ok;
    EXPECT_EQ(de.toDouble(CkuvString("1.234,5"), &ok), 1234.5);
    EXPECT_TRUE(ok);
    // A group after the first must have three digits; "23" has two, so the whole number is
    // refused.
    de.toDouble(CkuvString("1.23,5"), &ok);
    EXPECT_FALSE(ok);

    const CkuvLocale fr(CkuvLocale::French, CkuvLocale::France);
    // The French group separator is a no-break space, but a plain space is taken for it too. The C
    // locale refuses the same text below.
    EXPECT_EQ(fr.toInt(CkuvString("1 234"), &ok), 1234);
    EXPECT_TRUE(ok);
    // The literal is split because a hex escape takes in every hex digit after it, so "\xA0234"
    // would be one escape.
    EXPECT_EQ(fr.toInt(CkuvString("1\xC2\xA0" "234"), &ok), 1234);
    EXPECT_TRUE(ok);

    const CkuvLocale ar(CkuvLocale::Arabic, CkuvLocale::SaudiArabia);
    // This locale reads its own digits only: ASCII "12" fails, while U+0661 U+0662 below is 12.
    EXPECT_EQ(ar.toInt(CkuvString("12"), &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ar.toInt(CkuvString("\xD9\xA1\xD9\xA2"), &ok), 12);
    EXPECT_TRUE(ok);
    EXPECT_EQ(str(ar.toString(-12)), "-\xD9\xA1\xD9\xA2");

    const CkuvLocale c(CkuvLocale::C);
    // Base 0 takes the base from the prefix: "0x1F" is 31, and "012" is octal, 1 * 8 + 2 = 10.
    // Spaces around the number are skipped, spaces inside it are not. Group separators may be left
    // out, but where used they must split the digits correctly, so "1234,567" and "1,23" fail.
    // Each failure gives 0.
    struct IntCase {
        const char *text;
        int base;
        int value;
        bool ok;
    } ints[] = {
        {" 42 ", 10, 42, true}, {"4 2", 10, 0, false},   {"0x1F", 16, 31, true}, {"0x1F", 0, 31, true},
        {"012", 0, 10, true},   {"3000000000", 10, 0, false}, {"", 10, 0, false},  {"   ", 10, 0, false},
        {"-1,234", 10, -1234, true}, {"-123,456", 10, -123456, true}, {"1234,567", 10, 0, false},
        {"1,23", 10, 0, false}, {"1,234,567", 10, 1234567, true}, {"+7", 10, 7, true}, {"1 234", 10, 0, false},
    };
    for (const IntCase &k : ints) {
        // Starts as the opposite of the expected answer, so a call that never writes ok is
        // noticed.
        ok = !k.ok;
        EXPECT_EQ(c.toInt(CkuvString(k.text), &ok, k.base), k.value) << k.text;
        EXPECT_EQ(ok, k.ok) << k.text;
    }
    EXPECT_EQ(c.toUInt(CkuvString("3000000000"), &ok), 3000000000u);
    EXPECT_TRUE(ok);
    // A negative text is refused, not wrapped round to a huge unsigned value.
    EXPECT_EQ(c.toULongLong(CkuvString("-1"), &ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::isinf(c.toDouble(CkuvString("inf"), &ok)) && ok);
    EXPECT_TRUE(std::isinf(c.toDouble(CkuvString("INF"), &ok)) && ok);
    EXPECT_EQ(c.toDouble(CkuvString("-inf"), &ok), -HUGE_VAL);
    // Finite text outside the range of a double fails at both ends, although a written "inf" is
    // accepted.
    c.toDouble(CkuvString("1e400"), &ok);
    EXPECT_FALSE(ok);
    c.toDouble(CkuvString("1e-400"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.toFloat(CkuvString("0"), &ok), 0.0f);
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.toFloat(CkuvString("-1.5"), &ok), -1.5f);
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38.
    EXPECT_EQ(c.toFloat(CkuvString("1e39"), &ok), 0.0f);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.toShort(CkuvString("40000"), &ok), 0);
    EXPECT_FALSE(ok);
}

TEST_F(Locale, ValidateChars)
{
    const CkuvLocale c(CkuvLocale::C);
    CkuvByteArray out;
    // The text passes and out receives it in plain form, without group separators. The last
    // argument is the number of decimals allowed: one digit passes with 1 and fails with 0 below,
    // and -1 sets no limit.
    EXPECT_TRUE(c.validateChars(CkuvString("1,234.5"), CkuvLocale::FixedNumber, &out, 1));
    EXPECT_EQ(out.toStdString(), "1234.5");
    EXPECT_FALSE(c.validateChars(CkuvString("1,234.5"), CkuvLocale::FixedNumber, &out, 0));
    // Only a zero that leads the exponent is refused, so "1e10" passes under the same option.
    EXPECT_FALSE(c.validateChars(CkuvString("1e05"), CkuvLocale::ScientificNumber, &out, -1,
                                 CkuvLocale::RefuseExponentLeadingZero));
    EXPECT_TRUE(c.validateChars(CkuvString("1e10"), CkuvLocale::ScientificNumber, &out, -1,
                                CkuvLocale::RefuseExponentLeadingZero));
    EXPECT_TRUE(c.validateChars(CkuvString("-1e-5"), CkuvLocale::ScientificNumber, &out, -1));
    EXPECT_FALSE(c.validateChars(CkuvString("1-"), CkuvLocale::FixedNumber, &out, -1));
    EXPECT_FALSE(c.validateChars(CkuvString("1.5"), CkuvLocale::IntegerNumber, &out, -1));
    EXPECT_FALSE(c.validateChars(CkuvString("1,234"), CkuvLocale::IntegerNumber, &out, -1,
                                 CkuvLocale::RefuseGroupSeparator));
    EXPECT_FALSE(c.validateChars(CkuvString(",1"), CkuvLocale::IntegerNumber, &out, -1));
    // Empty text is acceptable here although toInt refuses it: having nothing wrong is enough, a
    // complete number is not required.
    EXPECT_TRUE(c.validateChars(CkuvString(""), CkuvLocale::IntegerNumber, &out, -1));
    // U+2212, the typographic minus, is accepted and comes out as an ASCII '-'.
    EXPECT_TRUE(c.validateChars(CkuvString("\xE2\x88\x92" "5"), CkuvLocale::IntegerNumber, &out, -1));
    EXPECT_EQ(out.toStdString(), "-5");
}

TEST_F(Locale, SystemLocaleFromTheEnvironment)
{
    // The first variable that is set decides, in the order LC_ALL, LC_NUMERIC, LANG; nullptr
    // stands for unset. In the last row an empty LC_ALL therefore gives C and hides fr_FR.
    struct Env {
        const char *all, *numeric, *lang;
        CkuvLocale::Language language;
        CkuvLocale::Country country;
    } cases[] = {
        {"de_CH.UTF-8", "fr_FR", "it_IT", CkuvLocale::German, CkuvLocale::Switzerland},
        {nullptr, "fr_FR", "it_IT", CkuvLocale::French, CkuvLocale::France},
        {nullptr, nullptr, "it_IT", CkuvLocale::Italian, CkuvLocale::Italy},
        {nullptr, nullptr, nullptr, CkuvLocale::C, CkuvLocale::DefaultCountry},
        {"", "fr_FR", nullptr, CkuvLocale::C, CkuvLocale::DefaultCountry}, // set but empty counts
    };
    const char *names[3] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::string saved[3];
    // Kept apart from the text, because unset and set to nothing are different states and each
    // must be restored as it was.
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char *v = getenv(names[i]);
        had[i] = v != nullptr;
        if (v)
            saved[i] = v;
    }
    for (const Env &e : cases) {
#if defined(_WIN32)
        // The Windows runtime has no variables set to nothing: setting one to "" removes it.
        if (e.all && !*e.all)
            continue;
#endif
        const char *values[3] = {e.all, e.numeric, e.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        // Has to follow the variables as they are now; an answer remembered from the first case
        // would fail the second.
        CkuvLocale l = CkuvLocale::system();
        EXPECT_EQ(l.language(), e.language);
        EXPECT_EQ(l.country(), e.country);
    }
    // The checks above do not end the test when they fail, so the environment is still put back
    // for the tests that follow.
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}
