/*
 * Looks up character properties in packed tables and normalises strings with them. A code point
 * goes through a two-stage trie to a shared record or map offset, and the public getters cut their
 * value out of the bit fields found there. Hangul syllables are split and joined by arithmetic
 * instead. Normalisation decomposes the string, sorts the combining marks and, for the composed
 * forms, joins pairs again; each step relies on the result of the one before it. The functions
 * keep no state between calls.
 */
#include "kernel/text/kuvtextunicodetables.h"

#include "kernel/text/kuvtextunicodetables_data_p.h"

namespace Zarvik {

namespace {

using namespace UnicodeTables;

// The front of the trie holds block starts, which point to leaves in the same array. Blocks have
// 32 entries below 0x11000 and 256 above. The second range starts at 2176 because 0x11000 / 32 =
// 2176. U+0041, for example, reads block 2, entry 1.
const Properties &props(kuint32 ucs4)
{
    if (ucs4 > 0x10ffff)
        ucs4 = 0x10ffff; // a noncharacter: no properties
    kuint32 idx;
    if (ucs4 < 0x11000)
        idx = propertyTrie[propertyTrie[ucs4 >> 5] + (ucs4 & 0x1f)];
    else
        idx = propertyTrie[propertyTrie[2176 + ((ucs4 - 0x11000) >> 8)] + (ucs4 & 0xff)];
    return properties[idx];
}

// Same scheme as props() with blocks of 16, then 256 entries; 832 is 0x3400 / 16. The result
// 0xffff means that there is no decomposition, and callers must test for it before they index the
// map.
kuint16 decompositionOffset(kuint32 ucs4)
{
    if (ucs4 < 0x3400)
        return decompositionTrie[decompositionTrie[ucs4 >> 4] + (ucs4 & 0xf)];
    if (ucs4 < 0x30000)
        return decompositionTrie[decompositionTrie[832 + ((ucs4 - 0x3400) >> 8)] + (ucs4 & 0xff)];
    return 0xffff;
}

// HangulTBase lies one before the first trailing consonant, so that trailing index 0 can mean
// "none". The counts give 21 * 28 = 588 syllables per leading consonant and 19 * 588 = 11172 in
// all.
const kuint32 HangulSBase = 0xac00, HangulLBase = 0x1100, HangulVBase = 0x1161, HangulTBase = 0x11a7;
const kuint32 HangulLCount = 19, HangulVCount = 21, HangulTCount = 28;
const kuint32 HangulNCount = HangulVCount * HangulTCount, HangulSCount = HangulLCount * HangulNCount;

bool isHangulSyllable(kuint32 c) { return c >= HangulSBase && c < HangulSBase + HangulSCount; }

// A character whose decomposition changed in the given version, with the mapping that applied
// before it.
struct Correction {
    kuint32 ucs4;
    kuint32 old_mapping;
    int version;
};

const Correction corrections[] = {
    {0xf951, 0x96fb, CkuvChar::Unicode_3_2},  {0x2f868, 0x2136a, CkuvChar::Unicode_4_0},
    {0x2f874, 0x5f33, CkuvChar::Unicode_4_0}, {0x2f91f, 0x43ab, CkuvChar::Unicode_4_0},
    {0x2f95f, 0x7aae, CkuvChar::Unicode_4_0}, {0x2f9bf, 0x4d57, CkuvChar::Unicode_4_0},
};

CkuvString ucs4String(kuint32 c)
{
    if (CkuvChar::requiresSurrogates(c)) {
        CkuvChar pair[2] = {CkuvChar::highSurrogate(c), CkuvChar::lowSurrogate(c)};
        return CkuvString(pair, 2);
    }
    return CkuvString(CkuvChar(c));
}

// Code point at i (a valid surrogate pair taken whole) and its length in units.
inline kuint32 codePointAt(const kuint16 *s, int size, int i, int *len)
{
    kuint32 c = s[i];
    // A surrogate without its partner is returned as it is, with length 1, so callers always move
    // on.
    if ((c & 0xfc00) == 0xd800 && i + 1 < size && (s[i + 1] & 0xfc00) == 0xdc00) {
        *len = 2;
        return CkuvChar::surrogateToUcs4(kuint16(c), s[i + 1]);
    }
    *len = 1;
    return c;
}

// Code point ending just before position end (a surrogate pair taken whole).
inline kuint32 codePointBefore(const kuint16 *s, int end, int *len)
{
    kuint32 c = s[end - 1];
    if ((c & 0xfc00) == 0xdc00 && end >= 2 && (s[end - 2] & 0xfc00) == 0xd800) {
        *len = 2;
        return CkuvChar::surrogateToUcs4(s[end - 2], kuint16(c));
    }
    *len = 1;
    return c;
}

// A character newer than the requested version counts as class 0, so it is neither reordered nor
// skipped over as a mark.
int combiningClassIn(kuint32 c, int version)
{
    const Properties &p = props(c);
    if ((p.versionDigit & 0xf) > version)
        return 0;
    return p.combining;
}

void decompose(CkuvString *str, bool canonical, int version)
{
    int pos = str->size();
    while (pos > 0) {
        int len;
        // Fetched again in each round, since the replace() below can move the buffer.
        const kuint16 *s = reinterpret_cast<const kuint16 *>(str->unicode());
        kuint32 c = codePointBefore(s, pos, &len);
        pos -= len;
        if (CkuvTextUnicodeTables::unicodeVersion(c) > version)
            continue;
        // Hangul is let through without a tag check because decomposition() computes it and does
        // not read the map that holds the tags.
        if (canonical && !isHangulSyllable(c)
            && CkuvTextUnicodeTables::decompositionTag(c) != CkuvChar::Canonical)
            continue;
        CkuvString d = CkuvTextUnicodeTables::decomposition(c);
        if (d.isNull())
            continue;
        // U+1EAD becomes U+1EA1 U+0302; the repeated walk then turns U+1EA1 into U+0061 U+0323.
        str->replace(pos, len, d);
        // Walk again from the end of the inserted units: decompositions apply recursively.
        pos += d.size();
    }
}

// Exchanges neighbouring marks until their classes ascend between characters of class 0. Marks of
// equal class are not swapped, so their order, which carries meaning, is kept.
void canonicalOrder(CkuvString *str, int version)
{
    int p = 0;
    while (p < str->size()) {
        kuint16 *s = reinterpret_cast<kuint16 *>(str->data());
        const int size = str->size();
        int l1;
        kuint32 u1 = codePointAt(s, size, p, &l1);
        const int p2 = p + l1;
        if (p2 >= size)
            break;
        int l2;
        kuint32 u2 = codePointAt(s, size, p2, &l2);
        int c2 = combiningClassIn(u2, version);
        if (c2 == 0) {
            // Nothing moves across a character of class 0, and as the first of a pair it would not
            // be swapped either, so the walk goes on behind it.
            p = p2 + l2;
            continue;
        }
        int c1 = combiningClassIn(u1, version);
        if (c1 > c2) {
            // Swap the two characters, each written as one or two units.
            kuint16 buf[4];
            int n = 0;
            for (int k = 0; k < l2; ++k)
                buf[n++] = s[p2 + k];
            for (int k = 0; k < l1; ++k)
                buf[n++] = s[p + k];
            for (int k = 0; k < n; ++k)
                s[p + k] = buf[k];
            // Step back one character.
            if (p > 0) {
                // The character moved forward may also belong before its new neighbour. In U+0061
                // U+0302 U+0323 the classes 230 and 220 are swapped, then the pair before them is
                // checked again.
                int lb;
                codePointBefore(s, p, &lb);
                p -= lb;
            }
        } else {
            p = p2;
        }
    }
}

// Expects decomposed text with its marks in canonical order, because the blocking test compares
// only with the class of the character just before.
void compose(CkuvString *str, int version)
{
    if (str->size() < 2)
        return;
    int starter = 0;
    int lastClass = 0;
    int p = 0;
    while (p < str->size()) {
        kuint16 *s = reinterpret_cast<kuint16 *>(str->data());
        int len;
        kuint32 c = codePointAt(s, str->size(), p, &len);
        int cls = combiningClassIn(c, version);
        // A character composes with the starter unless a character of class 0
        // or of its own class or above stands between them.
        if (p > starter && (p == starter + 1 || (lastClass != 0 && lastClass < cls)) && c < 0x10000) {
            // ligature() takes 16-bit units, hence the limit on c above.
            kuint16 composed = CkuvTextUnicodeTables::ligature(s[starter], kuint16(c));
            if (composed) {
                s[starter] = composed;
                str->remove(p, len);
                // p and lastClass stay as they are, since the next character has moved to p and
                // may join the new starter. U+0061 U+0323 U+0302 first gives U+1EA1, then U+1EAD.
                continue;
            }
        }
        if (cls == 0)
            starter = p;
        lastClass = cls;
        p += len;
    }
}

} // namespace

// catLineDir packs three 5-bit fields: the category in bits 0 to 4, the line break class in 5 to 9
// and the direction in 10 to 14.
CkuvChar::Category CkuvTextUnicodeTables::category(kuint32 ucs4)
{
    return CkuvChar::Category(props(ucs4).catLineDir & 0x1f);
}

CkuvChar::LineBreakClass CkuvTextUnicodeTables::lineBreakClass(kuint32 ucs4)
{
    return CkuvChar::LineBreakClass((props(ucs4).catLineDir >> 5) & 0x1f);
}

CkuvChar::Direction CkuvTextUnicodeTables::direction(kuint32 ucs4)
{
    return CkuvChar::Direction((props(ucs4).catLineDir >> 10) & 0x1f);
}

unsigned char CkuvTextUnicodeTables::combiningClass(kuint32 ucs4)
{
    return props(ucs4).combining;
}

CkuvChar::UnicodeVersion CkuvTextUnicodeTables::unicodeVersion(kuint32 ucs4)
{
    return CkuvChar::UnicodeVersion(props(ucs4).versionDigit & 0xf);
}

int CkuvTextUnicodeTables::digitValue(kuint32 ucs4)
{
    // The version takes the low four bits and the digit value those above, where 15 stands for no
    // digit.
    const int v = props(ucs4).versionDigit >> 4;
    return v == 15 ? -1 : v;
}

CkuvChar::Joining CkuvTextUnicodeTables::joining(kuint32 ucs4)
{
    return CkuvChar::Joining(props(ucs4).mirrorJoining >> 14);
}

// The low 14 bits hold a signed distance to the mirror character: 0x3fff reads as -1. Zero means
// no mirror, so mirroredChar() then returns its argument.
static int mirrorOffset(kuint32 ucs4)
{
    int v = props(ucs4).mirrorJoining & 0x3fff;
    return v >= 0x2000 ? v - 0x4000 : v;
}

bool CkuvTextUnicodeTables::mirrored(kuint32 ucs4)
{
    return mirrorOffset(ucs4) != 0;
}

kuint32 CkuvTextUnicodeTables::mirroredChar(kuint32 ucs4)
{
    return ucs4 + mirrorOffset(ucs4);
}

// caseOffset serves both directions, and the category tells which one it is for. A titlecase
// letter is lowered here but left unchanged by upper().
kuint32 CkuvTextUnicodeTables::lower(kuint32 ucs4)
{
    const Properties &p = props(ucs4);
    const int cat = p.catLineDir & 0x1f;
    if (cat == CkuvChar::Letter_Uppercase || cat == CkuvChar::Letter_Titlecase)
        return ucs4 + p.caseOffset;
    return ucs4;
}

kuint32 CkuvTextUnicodeTables::upper(kuint32 ucs4)
{
    const Properties &p = props(ucs4);
    if ((p.catLineDir & 0x1f) == CkuvChar::Letter_Lowercase)
        return ucs4 + p.caseOffset;
    return ucs4;
}

CkuvString CkuvTextUnicodeTables::decomposition(kuint32 ucs4)
{
    // For U+D55C, i is 10588: 10588 / 588 = 18 gives U+1112, the remainder 4 / 28 = 0 gives
    // U+1161, and 10588 % 28 = 4 gives U+11AB. Without a trailing part only two units are
    // returned.
    if (isHangulSyllable(ucs4)) {
        const kuint32 i = ucs4 - HangulSBase;
        CkuvChar out[3] = {CkuvChar(HangulLBase + i / HangulNCount),
                           CkuvChar(HangulVBase + (i % HangulNCount) / HangulTCount),
                           CkuvChar(HangulTBase + i % HangulTCount)};
        return CkuvString(out, i % HangulTCount ? 3 : 2);
    }
    const kuint16 off = decompositionOffset(ucs4);
    if (off == 0xffff)
        return CkuvString();
    // The unit at off is a header with the length in its high byte and the tag in its low byte;
    // the text follows it.
    const int len = decompositionMap[off] >> 8;
    return CkuvString(reinterpret_cast<const CkuvChar *>(decompositionMap + off + 1), len);
}

CkuvChar::Decomposition CkuvTextUnicodeTables::decompositionTag(kuint32 ucs4)
{
    const kuint16 off = decompositionOffset(ucs4);
    if (off == 0xffff)
        return CkuvChar::NoDecomposition;
    return CkuvChar::Decomposition(decompositionMap[off] & 0xff);
}

kuint16 CkuvTextUnicodeTables::ligature(kuint16 u1, kuint16 u2)
{
    if (u1 >= HangulLBase && u1 < HangulLBase + HangulLCount && u2 >= HangulVBase && u2 < HangulVBase + HangulVCount)
        return kuint16(HangulSBase + ((u1 - HangulLBase) * HangulVCount + (u2 - HangulVBase)) * HangulTCount);
    // Adds a trailing consonant only to a syllable that has none yet. U+1112 and U+1161 first give
    // U+D558, which with U+11AB gives U+D55C.
    if (isHangulSyllable(u1) && (u1 - HangulSBase) % HangulTCount == 0 && u2 > HangulTBase
        && u2 < HangulTBase + HangulTCount)
        return kuint16(u1 + (u2 - HangulTBase));
    if (u2 >= 0x3100)
        return 0;
    const kuint16 off = ligatureTrie[ligatureTrie[u2 >> 5] + (u2 & 0x1f)];
    if (off == 0xffff)
        return 0;
    // The trie is keyed by the second character. Its list starts with a count, followed by pairs
    // of first character and composition.
    const kuint16 *pairs = ligatureMap + off;
    const int count = *pairs++;
    for (int i = 0; i < count; ++i, pairs += 2) {
        if (pairs[0] == u1)
            return pairs[1];
    }
    return 0;
}

CkuvString CkuvTextUnicodeTables::normalize(const CkuvString &s, CkuvString::NormalizationForm form)
{
    return normalize(s, form, CkuvChar::Unicode_4_0);
}

CkuvString CkuvTextUnicodeTables::normalize(const CkuvString &s, CkuvString::NormalizationForm form,
                                            CkuvChar::UnicodeVersion version)
{
    CkuvString str = s;
    if (version != CkuvChar::Unicode_4_0) {
        for (const Correction &c : corrections) {
            // Puts in the old mapping before decomposition, so that the newer table entry is not
            // used for that character. This is needed only for versions before the one that
            // changed it.
            if (c.version > version)
                str.replace(ucs4String(c.ucs4), ucs4String(c.old_mapping));
        }
    }
    const bool compat = form == CkuvString::NormalizationForm_KD || form == CkuvString::NormalizationForm_KC;
    decompose(&str, !compat, version);
    canonicalOrder(&str, version);
    if (form == CkuvString::NormalizationForm_C || form == CkuvString::NormalizationForm_KC)
        compose(&str, version);
    return str;
}

CkuvTextUnicodeTables::Script CkuvTextUnicodeTables::script(const CkuvChar &c)
{
    const kuint16 u = c.unicode();
    // The first 512 bytes cover the 16-bit range in blocks of 128. A value below 32 is the script
    // of the whole block; a larger one selects a detail table, so 33 reads from 512 + 128 = 640
    // onwards.
    const kuint8 block = scriptTable[u >> 7];
    if (block < 32)
        return Script(block);
    return Script(scriptTable[512 + (block - 32) * 128 + (u & 0x7f)]);
}

} // namespace Zarvik
