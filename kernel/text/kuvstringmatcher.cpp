/*
 * Finds a fixed pattern in strings of 16-bit units and in byte arrays. Both classes share
 * initSkipTable and findIn, and differ in the unit type, the function that turns a unit into a
 * table key and the comparison. setPattern fills the skip table, and indexIn then only reads it.
 * Pattern, table and, for strings, case mode must therefore always agree, so copies take the table
 * along with the rest.
 */
#include "kernel/text/kuvstringmatcher.h"

#include "kernel/text/kuvbytearraymatcher.h"
#include "kernel/text/kuvtextunicodetables.h"

#include <cstring>

namespace Zarvik {

namespace {

// Skip table of Boyer-Moore-Horspool: the distance from the last unit with a
// key to the end of the pattern, the pattern length for keys not in it.
template <typename Unit, typename Key>
void initSkipTable(const Unit *p, int l, kuint32 *table, Key key)
{
    for (int i = 0; i < 256; ++i)
        table[i] = kuint32(l);
    // Later positions overwrite earlier ones. For abcb, b is first set to 2 and then to 0, while a
    // stays at 3 and c at 1.
    for (int i = 0; i < l; ++i)
        table[key(p[i])] = kuint32(l - i - 1);
}

template <typename Unit, typename Key, typename Same>
int findIn(const Unit *text, int n, int from, const Unit *p, int l, const kuint32 *table, Key key, Same same)
{
    if (from < 0)
        from = 0;
    // An empty pattern matches at from, the end of the text included. The table is not read in
    // this case, so the zeroed one of a default matcher does no harm.
    if (l == 0)
        return from <= n ? from : -1;
    // Index of the text unit under the last pattern unit; held wider than int because from + l - 1
    // may not fit.
    long long current = static_cast<long long>(from) + l - 1;
    while (current < n) {
        long long skip = table[key(text[current])];
        if (!skip) {
            // A skip of 0 only says that the keys agree, and different 16-bit units can share a
            // key, so the units are compared from the back.
            int k = 0;
            while (k < l && same(text[current - k], p[l - 1 - k]))
                ++k;
            if (k == l)
                return int(current - l + 1);
            // No match can cover a unit whose key is absent from the pattern, so the pattern moves
            // just past it: with l = 5 and a mismatch at k = 2, by 3. Otherwise it moves by 1.
            skip = table[key(text[current - k])] == kuint32(l) ? l - k : 1;
        }
        if (current > n - skip)
            break;
        current += skip;
    }
    return -1;
}

inline kuint16 lowerUnit(kuint16 u) { return kuint16(CkuvTextUnicodeTables::lower(u)); }

} // namespace

// ---- string matcher ----------------------------------------------------------------

CkuvStringMatcher::CkuvStringMatcher() : d_ptr(nullptr), cs(CkuvString::CaseSensitive)
{
    std::memset(skiptable, 0, sizeof skiptable);
}

CkuvStringMatcher::CkuvStringMatcher(const CkuvString &pattern, CkuvString::CaseSensitivity sensitivity)
    : d_ptr(nullptr), p(pattern), cs(sensitivity)
{
    // Reads cs, which the initializer list has already set.
    setPattern(pattern);
}

CkuvStringMatcher::CkuvStringMatcher(const CkuvStringMatcher &other) : d_ptr(nullptr), p(other.p), cs(other.cs)
{
    std::memcpy(skiptable, other.skiptable, sizeof skiptable);
}

CkuvStringMatcher &CkuvStringMatcher::operator=(const CkuvStringMatcher &other)
{
    if (this != &other) {
        p = other.p;
        cs = other.cs;
        std::memcpy(skiptable, other.skiptable, sizeof skiptable);
    }
    return *this;
}

CkuvStringMatcher::~CkuvStringMatcher() {}

void CkuvStringMatcher::setPattern(const CkuvString &pattern)
{
    const kuint16 *u = reinterpret_cast<const kuint16 *>(pattern.unicode());
    // The key function must be the one indexIn uses for the same case mode, or the skips would not
    // fit the text.
    if (cs == CkuvString::CaseSensitive)
        initSkipTable(u, pattern.size(), skiptable, [](kuint16 c) { return c & 0xff; });
    else
        initSkipTable(u, pattern.size(), skiptable, [](kuint16 c) { return lowerUnit(c) & 0xff; });
    p = pattern;
}

void CkuvStringMatcher::setCaseSensitivity(CkuvString::CaseSensitivity sensitivity)
{
    if (sensitivity == cs)
        return;
    cs = sensitivity;
    // The keys depend on the case mode, so the table is rebuilt from the same pattern.
    setPattern(p);
}

int CkuvStringMatcher::indexIn(const CkuvString &text, int from) const
{
    return indexIn(text.unicode(), text.size(), from);
}

int CkuvStringMatcher::indexIn(const CkuvChar *text, int length, int from) const
{
    const kuint16 *t = reinterpret_cast<const kuint16 *>(text);
    const kuint16 *pat = reinterpret_cast<const kuint16 *>(p.unicode());
    if (cs == CkuvString::CaseSensitive)
        return findIn(t, length, from, pat, p.size(), skiptable, [](kuint16 c) { return c & 0xff; },
                      [](kuint16 a, kuint16 b) { return a == b; });
    return findIn(t, length, from, pat, p.size(), skiptable, [](kuint16 c) { return lowerUnit(c) & 0xff; },
                  [](kuint16 a, kuint16 b) { return a == b || lowerUnit(a) == lowerUnit(b); });
}

// ---- byte array matcher ----------------------------------------------------------------

CkuvByteArrayMatcher::CkuvByteArrayMatcher() : d_ptr(nullptr)
{
    std::memset(skiptable, 0, sizeof skiptable);
}

CkuvByteArrayMatcher::CkuvByteArrayMatcher(const CkuvByteArray &pattern) : d_ptr(nullptr)
{
    setPattern(pattern);
}

CkuvByteArrayMatcher::CkuvByteArrayMatcher(const CkuvByteArrayMatcher &other) : d_ptr(nullptr), p(other.p)
{
    std::memcpy(skiptable, other.skiptable, sizeof skiptable);
}

CkuvByteArrayMatcher &CkuvByteArrayMatcher::operator=(const CkuvByteArrayMatcher &other)
{
    if (this != &other) {
        p = other.p;
        std::memcpy(skiptable, other.skiptable, sizeof skiptable);
    }
    return *this;
}

CkuvByteArrayMatcher::~CkuvByteArrayMatcher() {}

void CkuvByteArrayMatcher::setPattern(const CkuvByteArray &pattern)
{
    // Plain char may be signed; without the cast a byte above 0x7f could index before the table.
    initSkipTable(pattern.constData(), pattern.size(), skiptable, [](char c) { return static_cast<unsigned char>(c); });
    p = pattern;
}

int CkuvByteArrayMatcher::indexIn(const CkuvByteArray &data, int from) const
{
    return indexIn(data.constData(), data.size(), from);
}

int CkuvByteArrayMatcher::indexIn(const char *data, int length, int from) const
{
    return findIn(data, length, from, p.constData(), p.size(), skiptable,
                  [](char c) { return static_cast<unsigned char>(c); }, [](char a, char b) { return a == b; });
}

} // namespace Zarvik
