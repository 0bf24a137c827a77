/*
 * Answers property questions about one UTF-16 unit by looking it up in the Unicode tables. The
 * first group of methods passes the unit straight to a table function, and the is... tests are
 * built on category(). Most of them compare against a range of categories and therefore depend on
 * the numeric order of the Category enum.
 */
#include "kernel/text/kuvchar.h"

#include "kernel/text/kuvtextunicodetables.h"

namespace Zarvik {

CkuvChar::Category CkuvChar::category() const { return CkuvTextUnicodeTables::category(ucs); }
CkuvChar::Direction CkuvChar::direction() const { return CkuvTextUnicodeTables::direction(ucs); }
CkuvChar::Joining CkuvChar::joining() const { return CkuvTextUnicodeTables::joining(ucs); }
unsigned char CkuvChar::combiningClass() const { return CkuvTextUnicodeTables::combiningClass(ucs); }
CkuvChar::UnicodeVersion CkuvChar::unicodeVersion() const { return CkuvTextUnicodeTables::unicodeVersion(ucs); }
int CkuvChar::digitValue() const { return CkuvTextUnicodeTables::digitValue(ucs); }
bool CkuvChar::hasMirrored() const { return CkuvTextUnicodeTables::mirrored(ucs); }
CkuvChar CkuvChar::mirroredChar() const { return CkuvChar(CkuvTextUnicodeTables::mirroredChar(ucs)); }
CkuvString CkuvChar::decomposition() const { return CkuvTextUnicodeTables::decomposition(ucs); }
CkuvChar::Decomposition CkuvChar::decompositionTag() const { return CkuvTextUnicodeTables::decompositionTag(ucs); }
// The result is a single unit, so a mapping to several characters cannot be expressed here.
CkuvChar CkuvChar::toLower() const { return CkuvChar(CkuvTextUnicodeTables::lower(ucs)); }
CkuvChar CkuvChar::toUpper() const { return CkuvChar(CkuvTextUnicodeTables::upper(ucs)); }

// Excludes just these two categories: spaces, format characters and lone surrogates count as
// printable.
bool CkuvChar::isPrint() const
{
    const Category c = category();
    return c != Other_Control && c != Other_NotAssigned;
}

bool CkuvChar::isSpace() const
{
    // Tab to carriage return have category Other_Control, so the separator test below would miss
    // them.
    if (ucs >= 9 && ucs <= 13)
        return true;
    const Category c = category();
    return c == Separator_Space || c == Separator_Line || c == Separator_Paragraph;
}

bool CkuvChar::isMark() const
{
    const Category c = category();
    return c >= Mark_NonSpacing && c <= Mark_Enclosing;
}

bool CkuvChar::isNumber() const
{
    const Category c = category();
    return c >= Number_DecimalDigit && c <= Number_Other;
}

// Narrower than isNumber(): U+00BD, one half, is Number_Other, hence a number but not a digit.
bool CkuvChar::isDigit() const { return category() == Number_DecimalDigit; }

bool CkuvChar::isLetter() const
{
    const Category c = category();
    return c >= Letter_Uppercase && c <= Letter_Other;
}

bool CkuvChar::isLetterOrNumber() const
{
    const Category c = category();
    // Two ranges are needed because separators and the Other_ categories, 7 to 14, lie between
    // numbers and letters.
    return (c >= Letter_Uppercase && c <= Letter_Other) || (c >= Number_DecimalDigit && c <= Number_Other);
}

bool CkuvChar::isPunct() const
{
    const Category c = category();
    return c >= Punctuation_Connector && c <= Punctuation_Other;
}

bool CkuvChar::isSymbol() const
{
    const Category c = category();
    // The plus sign is Symbol_Math, so it is found here and not by isPunct().
    return c >= Symbol_Math && c <= Symbol_Other;
}

} // namespace Zarvik
