/*
 * Classifies single UTF-16 units for XML 1.0 and checks whole strings against a few of its
 * productions. The table-backed classes go through inTable, which hands a range table and its end
 * to rangeContains; isLetter and isNameChar combine those classes, and isNCName builds on both.
 * Encoding names and public identifiers use plain ASCII comparisons instead. No state is kept
 * between calls.
 */
#include "kernel/xml/kuvxmlutils.h"

#include "kernel/xml/kuvxmlchartables_p.h"

namespace Zarvik {

template <size_t N>
static bool inTable(const CkuvXmlCharRange (&table)[N], CkuvChar c)
{
    return CkuvXmlUtils::rangeContains(table, table + N, c);
}

// Needs the ranges in ascending order. With 5-9 and 20-30 as the first two, 12 passes the first
// max, then falls under 30 but below 20, so it is refused without a search.
bool CkuvXmlUtils::rangeContains(const CkuvXmlCharRange *begin, const CkuvXmlCharRange *end, CkuvChar c)
{
    const kuint16 cp = c.unicode();
    // Most characters met are in the first two ranges (ASCII letters).
    if (begin == end)
        return false;
    if (cp <= begin->max)
        return cp >= begin->min;
    ++begin;
    if (begin == end)
        return false;
    if (cp <= begin->max)
        return cp >= begin->min;
    ++begin;
    // Halves the half-open interval [begin, end): end moves to mid itself, begin past it, so the
    // interval shrinks each round and an empty one means no match.
    while (begin < end) {
        const CkuvXmlCharRange *mid = begin + (end - begin) / 2;
        if (cp < mid->min)
            end = mid;
        else if (cp > mid->max)
            begin = mid + 1;
        else
            return true;
    }
    return false;
}

bool CkuvXmlUtils::isBaseChar(CkuvChar c) { return inTable(kuvXmlBaseChars, c); }
bool CkuvXmlUtils::isIdeographic(CkuvChar c) { return inTable(kuvXmlIdeographics, c); }
bool CkuvXmlUtils::isCombiningChar(CkuvChar c) { return inTable(kuvXmlCombiningChars, c); }
bool CkuvXmlUtils::isDigit(CkuvChar c) { return inTable(kuvXmlDigits, c); }
bool CkuvXmlUtils::isExtender(CkuvChar c) { return inTable(kuvXmlExtenders, c); }

bool CkuvXmlUtils::isLetter(CkuvChar c)
{
    return isBaseChar(c) || isIdeographic(c);
}

bool CkuvXmlUtils::isNameChar(CkuvChar c)
{
    const kuint16 u = c.unicode();
    return isLetter(c) || isDigit(c) || u == '.' || u == '-' || u == '_' || u == ':' || isCombiningChar(c)
           || isExtender(c);
}

// Works per unit, so both halves of a surrogate pair are refused even when the pair encodes a
// legal character.
bool CkuvXmlUtils::isChar(CkuvChar c)
{
    const kuint16 u = c.unicode();
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD);
}

static bool isAsciiLetter(kuint16 u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool CkuvXmlUtils::isEncName(CkuvString encName)
{
    if (encName.isEmpty() || !isAsciiLetter(encName.at(0).unicode()))
        return false;
    // Starts at 1 because the first unit has the stricter letter-only rule: "UTF-8" passes,
    // "8859-1" does not.
    for (int i = 1; i < encName.size(); ++i) {
        const kuint16 u = encName.at(i).unicode();
        if (!isAsciiLetter(u) && !(u >= '0' && u <= '9') && u != '.' && u != '_' && u != '-')
            return false;
    }
    return true;
}

// Unlike the other two string checks, this accepts an empty string, since the loop then finds
// nothing to refuse.
bool CkuvXmlUtils::isPublicID(CkuvString candidate)
{
    static const char punctuation[] = "-'()+,./:=?;!*#@$_%";
    for (int i = 0; i < candidate.size(); ++i) {
        const kuint16 u = candidate.at(i).unicode();
        if (isAsciiLetter(u) || (u >= '0' && u <= '9') || u == 0x20 || u == 0xD || u == 0xA)
            continue;
        bool found = false;
        for (const char *p = punctuation; *p; ++p)
            found = found || u == kuint16(*p);
        if (!found)
            return false;
    }
    return true;
}

bool CkuvXmlUtils::isNCName(CkuvString ncName)
{
    if (ncName.isEmpty())
        return false;
    const CkuvChar first = ncName.at(0);
    if (!isLetter(first) && first.unicode() != '_')
        return false;
    for (int i = 0; i < ncName.size(); ++i) {
        const CkuvChar c = ncName.at(i);
        // The colon needs its own test because isNameChar accepts it.
        if (c.unicode() == ':' || !isNameChar(c))
            return false;
    }
    return true;
}

} // namespace Zarvik
