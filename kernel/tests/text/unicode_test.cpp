/*
 * Checks the character property tables and string normalization against Unicode 4.0 values. The
 * sample tests ask the tables directly through T or by way of CkuvChar. The normalization tests
 * build their input with ucs4(), normalize it and compare, mostly through hex(), which shows the
 * single 16-bit units. The conformance test does the same for each line of a data file and fails
 * unless KUV_SOURCE_DIR leads to it. The tests share no changing state and can run in any order.
 */
#include "kernel/text/kuvchar.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvtextunicodetables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Zarvik;
typedef CkuvTextUnicodeTables T;

namespace {

// Builds a string from code points. Strings hold 16-bit units, so a value from 0x10000 up goes in
// as a surrogate pair, high half first: 0x2f868 becomes d87e dc68.
CkuvString ucs4(std::initializer_list<kuint32> cps)
{
    CkuvString s("");
    for (kuint32 c : cps) {
        if (c >= 0x10000) {
            s.append(CkuvChar(CkuvChar::highSurrogate(c)));
            s.append(CkuvChar(CkuvChar::lowSurrogate(c)));
        } else {
            s.append(CkuvChar(c));
        }
    }
    return s;
}

// Writes each unit in hex without padding and with a space after it, which is why the expected
// texts end in a space.
std::string hex(const CkuvString &s)
{
    std::ostringstream o;
    for (int i = 0; i < s.size(); ++i)
        o << std::hex << s.at(i).unicode() << ' ';
    return o.str();
}

TEST(Unicode, PropertiesOfSampleCodePoints)
{
    EXPECT_EQ(T::category(0x41), CkuvChar::Letter_Uppercase);
    EXPECT_EQ(T::direction(0x41), CkuvChar::DirL);
    EXPECT_EQ(T::lineBreakClass(0x41), CkuvChar::LineBreak_AL);
    EXPECT_EQ(T::unicodeVersion(0x41), CkuvChar::Unicode_1_1);
    EXPECT_EQ(T::lower(0x41), 0x61u);
    EXPECT_EQ(T::category(0x30), CkuvChar::Number_DecimalDigit);
    EXPECT_EQ(T::digitValue(0x30), 0);
    EXPECT_EQ(T::direction(0x30), CkuvChar::DirEN);
    EXPECT_EQ(T::category(0x20), CkuvChar::Separator_Space);
    EXPECT_EQ(T::direction(0x20), CkuvChar::DirWS);
    EXPECT_EQ(T::lineBreakClass(0x20), CkuvChar::LineBreak_SP);
    // Superscript two has a digit value although it is no decimal digit; -1 in the next line means
    // no digit value at all.
    EXPECT_EQ(T::digitValue(0xb2), 2);
    EXPECT_EQ(T::digitValue(0x41), -1);
    EXPECT_EQ(T::digitValue(0x0966), 0); // Devanagari zero

    EXPECT_EQ(T::unicodeVersion(0x221), CkuvChar::Unicode_4_0);
    EXPECT_EQ(T::category(0x237), CkuvChar::NoCategory); // assigned after 4.0
    EXPECT_EQ(T::unicodeVersion(0x237), CkuvChar::Unicode_Unassigned);
    // An unassigned code point still counts as printable; a control character does not.
    EXPECT_TRUE(CkuvChar(0x237).isPrint());
    EXPECT_FALSE(CkuvChar(0x7).isPrint());

    // The titlecase digraph 0x1c5 has a lower-case partner, but upper() is expected to leave it
    // alone.
    EXPECT_EQ(T::lower(0x1c5), 0x1c6u);
    EXPECT_EQ(T::upper(0x1c5), 0x1c5u);
    // Sharp s stays as it is because its usual capital form is two letters, which a mapping to one
    // code point cannot return.
    EXPECT_EQ(T::upper(0xdf), 0xdfu);
    EXPECT_EQ(T::lower(0xdf), 0xdfu);
    EXPECT_EQ(T::upper(0x180), 0x180u); // its capital came after 4.0
    EXPECT_EQ(T::lower(0x10400), 0x10428u);

    EXPECT_EQ(T::joining(0x628), CkuvChar::Dual);
    EXPECT_EQ(T::joining(0x627), CkuvChar::Right);
    EXPECT_EQ(T::joining(0x640), CkuvChar::Center);
    EXPECT_EQ(T::mirroredChar(0x28), 0x29u);
    EXPECT_TRUE(T::mirrored(0x28));
    EXPECT_FALSE(T::mirrored(0x2211));

    // 0x85 is a control character and not counted as space, while the no-break space and the
    // ideographic space are.
    EXPECT_FALSE(CkuvChar(0x85).isSpace());
    EXPECT_TRUE(CkuvChar(0xa0).isSpace());
    EXPECT_TRUE(CkuvChar(0x3000).isSpace());
    EXPECT_EQ(CkuvChar(0xd800).category(), CkuvChar::Other_Surrogate);
    EXPECT_EQ(T::category(0x20000), CkuvChar::Letter_Other);
    // One past the last code point, 0x10ffff: the lookup has to answer with NoCategory for values
    // outside the Unicode range.
    EXPECT_EQ(T::category(0x110000), CkuvChar::NoCategory);

    EXPECT_EQ(T::script(CkuvChar(0x5d0)), CkuvTextUnicodeTables::Hebrew);
    // Latin letters are expected under Common, not under a script of their own.
    EXPECT_EQ(T::script(CkuvChar(0x41)), CkuvTextUnicodeTables::Common);
    EXPECT_EQ(T::script(CkuvChar(0x301)), CkuvTextUnicodeTables::Inherited);
    EXPECT_EQ(T::script(CkuvChar(0x200d)), CkuvTextUnicodeTables::Inherited);
    EXPECT_EQ(T::script(CkuvChar(0xe01)), CkuvTextUnicodeTables::Thai);
}

TEST(Unicode, PredicatesTable)
{
    struct Case {
        kuint16 c;
        bool letter, number, digit, punct, symbol, mark;
    };
    // 0xbd, the fraction one half, separates isNumber() from isDigit(): it is a number but no
    // digit. Each row sets only the columns that apply, so a predicate that accepts too much fails
    // as well.
    const Case cases[] = {
        {'a', true, false, false, false, false, false},  {'5', false, true, true, false, false, false},
        {0xbd, false, true, false, false, false, false}, {'!', false, false, false, true, false, false},
        {'+', false, false, false, false, true, false},  {0x301, false, false, false, false, false, true},
    };
    for (const Case &k : cases) {
        const CkuvChar c(k.c);
        EXPECT_EQ(c.isLetter(), k.letter) << k.c;
        EXPECT_EQ(c.isNumber(), k.number) << k.c;
        EXPECT_EQ(c.isDigit(), k.digit) << k.c;
        EXPECT_EQ(c.isPunct(), k.punct) << k.c;
        EXPECT_EQ(c.isSymbol(), k.symbol) << k.c;
        EXPECT_EQ(c.isMark(), k.mark) << k.c;
        EXPECT_EQ(c.isLetterOrNumber(), k.letter || k.number) << k.c;
    }
}

TEST(Unicode, HangulAndLigatures)
{
    // Hangul syllables follow arithmetic: 0xac01 is the first syllable, 0xac00, plus trailing
    // consonant number 1, which is 0x11a7 + 1 = 0x11a8. The tag stays NoDecomposition even though
    // a decomposition is returned.
    EXPECT_EQ(hex(T::decomposition(0xac01)), "1100 1161 11a8 ");
    EXPECT_EQ(T::decompositionTag(0xac01), CkuvChar::NoDecomposition);
    EXPECT_EQ(hex(T::decomposition(0xac00)), "1100 1161 ");
    EXPECT_EQ(T::ligature(0xac00, 0x11a8), 0xac01);
    // The trailing consonants that compose end at 0x11c2, so 0x11c3 gives 0, the answer for no
    // ligature.
    EXPECT_EQ(T::ligature(0xac00, 0x11c3), 0);
    EXPECT_EQ(T::ligature(0x1100, 0x1161), 0xac00);
    EXPECT_EQ(T::ligature(0x65, 0x301), 0xe9);
    EXPECT_EQ(T::decompositionTag(0xfb01), CkuvChar::Compat);
    EXPECT_TRUE(T::decomposition(0x41).isNull());
}

TEST(Unicode, NormalizationSamples)
{
    EXPECT_EQ(hex(ucs4({0xe9}).normalized(CkuvString::NormalizationForm_D)), "65 301 ");
    EXPECT_EQ(hex(ucs4({0x65, 0x301}).normalized(CkuvString::NormalizationForm_C)), "e9 ");
    EXPECT_EQ(ucs4({0xfb01}).normalized(CkuvString::NormalizationForm_KD), CkuvString("fi"));
    // Marks are sorted by combining class: the cedilla 0x327 (202) moves ahead of the acute 0x301
    // (230).
    EXPECT_EQ(hex(ucs4({0x65, 0x301, 0x327}).normalized(CkuvString::NormalizationForm_D)), "65 327 301 ");
    // Composition works on the sorted marks: e and cedilla join to 0x229, and the acute stays
    // separate because no single character holds all three.
    EXPECT_EQ(hex(ucs4({0x65, 0x301, 0x327}).normalized(CkuvString::NormalizationForm_C)), "229 301 ");
    // The version argument selects the mapping: 0xf951 gives 96fb for Unicode 3.1 and 964b by
    // default.
    EXPECT_EQ(hex(ucs4({0xf951}).normalized(CkuvString::NormalizationForm_D, CkuvChar::Unicode_3_1)), "96fb ");
    EXPECT_EQ(hex(ucs4({0xf951}).normalized(CkuvString::NormalizationForm_D)), "964b ");
    EXPECT_EQ(ucs4({0x2f868}).normalized(CkuvString::NormalizationForm_D, CkuvChar::Unicode_3_2),
              ucs4({0x2136a}));
    EXPECT_EQ(hex(ucs4({0x1100, 0x1161, 0x11a8}).normalized(CkuvString::NormalizationForm_C)), "ac01 ");
    // A starter after a mark is blocked from the previous starter: no composition.
    EXPECT_EQ(hex(ucs4({0x9c7, 0x334, 0x9be}).normalized(CkuvString::NormalizationForm_C)), "9c7 334 9be ");
}

// The conformance vectors of characters of Unicode 4.0 (generated beside the tables).
TEST(Unicode, NormalizationConformance)
{
    const char *root = std::getenv("KUV_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "KUV_SOURCE_DIR is not set (ctest sets it)";
    const std::string path = std::string(root) + "/kernel/tests/data/normalization-4.0.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::string line;
    int checked = 0, failures = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<CkuvString> c;
        std::istringstream fields(line);
        std::string field;
        // Fields end at ';' and hold hex code points parted by blanks. getline yields no extra
        // field after a final ';', so a line ending in one still has five.
        while (std::getline(fields, field, ';')) {
            CkuvString s("");
            std::istringstream cps(field);
            std::string cp;
            while (cps >> cp) {
                const kuint32 v = kuint32(std::stoul(cp, nullptr, 16));
                s += ucs4({v});
            }
            c.push_back(s);
        }
        // The table below indexes columns 0 to 4, so a line with another number of fields must
        // stop the test here.
        ASSERT_EQ(c.size(), 5u) << line;
        using F = CkuvString;
        // The columns are the source and its forms C, D, KC and KD. Each row normalizes one column
        // and expects another: the KD text (4) put through form C must give the KC text (3), for
        // instance.
        const struct {
            F::NormalizationForm form;
            int source, expected;
        } checks[] = {
            {F::NormalizationForm_C, 0, 1}, {F::NormalizationForm_C, 2, 1}, {F::NormalizationForm_C, 4, 3},
            {F::NormalizationForm_D, 0, 2}, {F::NormalizationForm_D, 1, 2}, {F::NormalizationForm_D, 3, 4},
            {F::NormalizationForm_KC, 0, 3}, {F::NormalizationForm_KC, 2, 3}, {F::NormalizationForm_KC, 4, 3},
            {F::NormalizationForm_KD, 0, 4}, {F::NormalizationForm_KD, 2, 4}, {F::NormalizationForm_KD, 3, 4},
        };
        for (const auto &k : checks) {
            const CkuvString got = c[k.source].normalized(k.form);
            if (got != c[k.expected]) {
                // Details are printed for the first nine mismatches only; the later ones are still
                // counted and fail the final check.
                if (++failures < 10)
                    ADD_FAILURE() << "form " << k.form << " of line " << line << " gave " << hex(got);
            }
            ++checked;
        }
    }
    // Keeps an empty or cut-off data file from passing: at twelve checks a line, at least 84 lines
    // are needed.
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(failures, 0);
}

} // namespace
