/*
 * Wraps a 16-bit unit in a value class that converts implicitly from the usual character and
 * integer types, and offers property lookups, Latin-1 conversion and surrogate arithmetic.
 * Construction, comparison and surrogate handling are constexpr and inline; the properties come
 * from tables through out-of-line methods. A character from U+10000 up takes two objects, a high
 * and a low surrogate, and the property methods see one unit at a time. The enum values double as
 * table values, so their numbers must stay in step with the tables.
 */
#pragma once
// One UTF-16 code unit with the Unicode 4.0 properties of that unit.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class CkuvString;

// One Latin-1 character; converts to the CkuvChar of the same value.
class CkuvLatin1Char {
public:
    constexpr explicit CkuvLatin1Char(char c) noexcept : ch(c) {}
    constexpr char toLatin1() const noexcept { return ch; }
    // Without the cast a negative char would be sign-extended: 0xE9 would become 0xFFE9 instead of
    // 0x00E9.
    constexpr kuint16 unicode() const noexcept { return static_cast<unsigned char>(ch); }

private:
    char ch;
};

class KUV_EXPORT CkuvChar {
public:
    // General categories as stored in the tables (0 also for unassigned code points).
    enum Category {
        NoCategory = 0,
        // Related categories sit next to each other because isMark(), isNumber(), isLetter(),
        // isPunct() and isSymbol() test ranges: marks 1 to 3, numbers 4 to 6, letters 15 to 19,
        // punctuation 20 to 26, symbols 27 to 30. A value inserted or moved here silently changes
        // those tests.
        Mark_NonSpacing = 1,
        Mark_SpacingCombining = 2,
        Mark_Enclosing = 3,
        Number_DecimalDigit = 4,
        Number_Letter = 5,
        Number_Other = 6,
        Separator_Space = 7,
        Separator_Line = 8,
        Separator_Paragraph = 9,
        Other_Control = 10,
        Other_Format = 11,
        Other_Surrogate = 12,
        Other_PrivateUse = 13,
        Other_NotAssigned = 14,
        Letter_Uppercase = 15,
        Letter_Lowercase = 16,
        Letter_Titlecase = 17,
        Letter_Modifier = 18,
        Letter_Other = 19,
        Punctuation_Connector = 20,
        Punctuation_Dash = 21,
        Punctuation_Open = 22,
        Punctuation_Close = 23,
        Punctuation_InitialQuote = 24,
        Punctuation_FinalQuote = 25,
        Punctuation_Other = 26,
        Symbol_Math = 27,
        Symbol_Currency = 28,
        Symbol_Modifier = 29,
        Symbol_Other = 30
    };

    // Bidirectional classes.
    enum Direction {
        // Numbered by position, from DirL 0 to DirBN 18; a new name belongs at the end, as one in
        // the middle would renumber the rest.
        DirL = 0, DirR, DirEN, DirES, DirET, DirAN, DirCS, DirB, DirS, DirWS,
        DirON, DirLRE, DirLRO, DirAL, DirRLE, DirRLO, DirPDF, DirNSM, DirBN
    };

    enum Joining { OtherJoining = 0, Dual = 1, Right = 2, Center = 3 };

    // Decomposition tags.
    enum Decomposition {
        NoDecomposition = 0, Canonical, Font, NoBreak, Initial, Medial, Final, Isolated,
        Circle, Super, Sub, Vertical, Wide, Narrow, Small, Square, Compat, Fraction
    };

    // Line-break classes (AI, NL, WJ and XX are stored as AL, Hangul as ID).
    enum LineBreakClass {
        LineBreak_OP = 0, LineBreak_CL, LineBreak_QU, LineBreak_GL, LineBreak_NS, LineBreak_EX,
        LineBreak_SY, LineBreak_IS, LineBreak_PR, LineBreak_PO, LineBreak_NU, LineBreak_AL,
        LineBreak_ID, LineBreak_IN, LineBreak_HY, LineBreak_BA, LineBreak_BB, LineBreak_B2,
        LineBreak_ZW, LineBreak_CM, LineBreak_SA, LineBreak_BK, LineBreak_CR, LineBreak_LF,
        LineBreak_SG, LineBreak_CB, LineBreak_SP
    };

    // The Unicode version that introduced a character; the tables are version 4.0.
    enum UnicodeVersion {
        // Ordinals, not version numbers: 3.0 is 4. They grow with the version, so they can be
        // compared, but a test for "introduced by version x" must rule out 0 first.
        Unicode_Unassigned = 0,
        Unicode_1_1 = 1,
        Unicode_2_0 = 2,
        Unicode_2_1 = 3,
        Unicode_3_0 = 4,
        Unicode_3_1 = 5,
        Unicode_3_2 = 6,
        Unicode_4_0 = 7
    };

    constexpr CkuvChar() noexcept : ucs(0) {}
    constexpr CkuvChar(unsigned char c) noexcept : ucs(c) {}
    // A char is taken as Latin-1 (its unsigned byte value).
    constexpr CkuvChar(char c) noexcept : ucs(static_cast<unsigned char>(c)) {}
    constexpr CkuvChar(kuint16 rc) noexcept : ucs(rc) {}
    // A negative value keeps its bit pattern: -1 becomes 0xFFFF.
    constexpr CkuvChar(short rc) noexcept : ucs(static_cast<kuint16>(rc)) {}
    // The upper bits are dropped: 0x1F600 becomes 0xF600, another character. Split such code
    // points with highSurrogate() and lowSurrogate() first.
    constexpr CkuvChar(kuint32 rc) noexcept : ucs(static_cast<kuint16>(rc & 0xffff)) {}
    constexpr CkuvChar(int rc) noexcept : ucs(static_cast<kuint16>(rc & 0xffff)) {}
    constexpr CkuvChar(CkuvLatin1Char c) noexcept : ucs(c.unicode()) {}
    // The low byte comes first: cell 0x34 and row 0x12 give 0x1234.
    constexpr CkuvChar(unsigned char cell, unsigned char row) noexcept : ucs(static_cast<kuint16>((row << 8) | cell)) {}

    static constexpr CkuvChar fromAscii(char c) noexcept { return CkuvChar(static_cast<unsigned char>(c)); }
    static constexpr CkuvChar fromLatin1(char c) noexcept { return CkuvChar(static_cast<unsigned char>(c)); }
    // The unit when it is below 256, else 0.
    constexpr char toAscii() const noexcept { return ucs > 0xff ? 0 : static_cast<char>(ucs); }
    // A result of 0 is ambiguous, standing both for U+0000 and for a unit above 0xff; isNull()
    // tells them apart.
    constexpr char toLatin1() const noexcept { return ucs > 0xff ? 0 : static_cast<char>(ucs); }

    constexpr kuint16 unicode() const noexcept { return ucs; }
    // Gives write access to the unit itself, so the reference must not outlive the object.
    kuint16 &unicode() noexcept { return ucs; }
    constexpr unsigned char cell() const noexcept { return static_cast<unsigned char>(ucs & 0xff); }
    constexpr unsigned char row() const noexcept { return static_cast<unsigned char>(ucs >> 8); }
    constexpr bool isNull() const noexcept { return ucs == 0; }

    Category category() const;
    Direction direction() const;
    Joining joining() const;
    unsigned char combiningClass() const;
    UnicodeVersion unicodeVersion() const;
    int digitValue() const;
    bool hasMirrored() const;
    CkuvChar mirroredChar() const;
    CkuvString decomposition() const;
    Decomposition decompositionTag() const;
    CkuvChar toLower() const;
    CkuvChar toUpper() const;

    bool isPrint() const;
    bool isSpace() const;
    bool isMark() const;
    bool isNumber() const;
    bool isDigit() const;
    bool isLetter() const;
    bool isLetterOrNumber() const;
    bool isPunct() const;
    bool isSymbol() const;
    // Goes by category alone, so a letter without case is neither lower nor upper, and a titlecase
    // letter answers to isTitleCase() only.
    bool isLower() const { return category() == Letter_Lowercase; }
    bool isUpper() const { return category() == Letter_Uppercase; }
    bool isTitleCase() const { return category() == Letter_Titlecase; }

    // The mask keeps the top six bits, so this matches 0xd800 to 0xdbff, and the low test 0xdc00
    // to 0xdfff.
    constexpr bool isHighSurrogate() const noexcept { return (ucs & 0xfc00) == 0xd800; }
    constexpr bool isLowSurrogate() const noexcept { return (ucs & 0xfc00) == 0xdc00; }
    static constexpr bool requiresSurrogates(kuint32 ucs4) noexcept { return ucs4 >= 0x10000; }
    static constexpr kuint32 surrogateToUcs4(kuint16 high, kuint16 low) noexcept
    {
        // The constant gathers three corrections: (0xd800 << 10) + 0xdc00 - 0x10000 = 0x35fdc00.
        // For 0xd83d and 0xde00 the sum is 0x361d200, which leaves 0x1f600. The units are not
        // checked; other values or a swapped order give a meaningless number.
        return (kuint32(high) << 10) + low - 0x35fdc00u;
    }
    static constexpr kuint32 surrogateToUcs4(CkuvChar high, CkuvChar low) noexcept
    {
        return surrogateToUcs4(high.ucs, low.ucs);
    }
    // 0xd7c0 is 0xd800 less 0x10000 >> 10, which folds the subtraction of 0x10000 into the
    // addition: 0x1f600 gives 0x7d + 0xd7c0 = 0xd83d. Valid only where requiresSurrogates() holds;
    // below that the result is no high surrogate.
    static constexpr kuint16 highSurrogate(kuint32 ucs4) noexcept { return kuint16((ucs4 >> 10) + 0xd7c0); }
    // 0x10000 is a multiple of 0x400 and so needs no subtraction here: 0x1f600 leaves 0x200,
    // giving 0xde00.
    static constexpr kuint16 lowSurrogate(kuint32 ucs4) noexcept { return kuint16(ucs4 % 0x400 + 0xdc00); }

private:
    kuint16 ucs;
};

KUV_DECLARE_ELEMENT_KIND(CkuvChar, KUV_RELOCATABLE_TYPE)

constexpr inline bool operator==(const CkuvChar a, const CkuvChar b) noexcept { return a.unicode() == b.unicode(); }
// Through the implicit constructors one side may be a char or an integer, which is cut to 16 bits
// before the comparison.
constexpr inline bool operator!=(const CkuvChar a, const CkuvChar b) noexcept { return a.unicode() != b.unicode(); }
// Order is by unit, not by code point: surrogates sort below U+E000 to U+FFFF although the
// characters they encode lie above.
constexpr inline bool operator<(const CkuvChar a, const CkuvChar b) noexcept { return a.unicode() < b.unicode(); }
constexpr inline bool operator<=(const CkuvChar a, const CkuvChar b) noexcept { return a.unicode() <= b.unicode(); }
constexpr inline bool operator>(const CkuvChar a, const CkuvChar b) noexcept { return a.unicode() > b.unicode(); }
constexpr inline bool operator>=(const CkuvChar a, const CkuvChar b) noexcept { return a.unicode() >= b.unicode(); }

} // namespace Zarvik
