/*
 * Converts between TSCII bytes and UTF-16 in both directions, and encodes UTF-16 into the bytes of
 * a Lao font. TSCII decoding expands each byte through sequenceOf; encoding searches a table that
 * encodeTable derives from that same function, so a change to the decoding rows reaches both
 * directions. The Lao encoder needs no search, since its bytes lie at a fixed distance from the
 * code points. Neither codec carries units or bytes from one call to the next.
 */
#include "kernel/codecs/kuv8bitcodecs_p.h"
#include "kernel/codecs/kuvtextcodec_p.h"

#include <algorithm>
#include <vector>

namespace Zarvik {

namespace {

// Unused places at the end are zero, and the decoder stops at the first zero.
struct Sequence {
    kuint16 u[3];
};

// Bytes 0x80-0xFD: the one to three units each stands for (0x82: none).
const Sequence tsciiToUnicode[126] = {
    {{0x0BE6, 0, 0}}, {{0x0BE7, 0, 0}}, {{0, 0, 0}}, {{0x0B9C, 0, 0}},
    {{0x0BB7, 0, 0}}, {{0x0BB8, 0, 0}}, {{0x0BB9, 0, 0}}, {{0x0BE7, 0x0BB7, 0}},
    {{0x0B9C, 0x0B82, 0}}, {{0x0BB7, 0x0B82, 0}}, {{0x0BB8, 0x0B82, 0}}, {{0x0BB9, 0x0B82, 0}},
    {{0x0BE7, 0x0BB7, 0x0B82}}, {{0x0BE8, 0, 0}}, {{0x0BE9, 0, 0}}, {{0x0BEA, 0, 0}},
    {{0x0BEB, 0, 0}}, {{0x2018, 0, 0}}, {{0x2019, 0, 0}}, {{0x201C, 0, 0}},
    {{0x201C, 0, 0}}, {{0x0BEC, 0, 0}}, {{0x0BED, 0, 0}}, {{0x0BEE, 0, 0}},
    {{0x0BEF, 0, 0}}, {{0x0B99, 0x0BC1, 0}}, {{0x0B9E, 0x0BC1, 0}}, {{0x0B99, 0x0BC2, 0}},
    {{0x0B9E, 0x0BC2, 0}}, {{0x0BF0, 0, 0}}, {{0x0BF1, 0, 0}}, {{0x0BF2, 0, 0}},
    // 0xA0
    {{0x00A0, 0, 0}}, {{0x0BBE, 0, 0}}, {{0x0BBF, 0, 0}}, {{0x0BC0, 0, 0}},
    {{0x0BC1, 0, 0}}, {{0x0BC2, 0, 0}}, {{0x0BC6, 0, 0}}, {{0x0BC7, 0, 0}},
    {{0x0BC8, 0, 0}}, {{0x00A9, 0, 0}}, {{0x0BCC, 0, 0}}, {{0x0B85, 0, 0}},
    {{0x0B86, 0, 0}}, {{0x0B87, 0, 0}}, {{0x0B88, 0, 0}}, {{0x0B89, 0, 0}},
    {{0x0B8A, 0, 0}}, {{0x0B8E, 0, 0}}, {{0x0B8F, 0, 0}}, {{0x0B90, 0, 0}},
    {{0x0B92, 0, 0}}, {{0x0B93, 0, 0}}, {{0x0B94, 0, 0}}, {{0x0B83, 0, 0}},
    // 0xB8: the consonants
    {{0x0B95, 0, 0}}, {{0x0B99, 0, 0}}, {{0x0B9A, 0, 0}}, {{0x0B9E, 0, 0}},
    {{0x0B9F, 0, 0}}, {{0x0BA3, 0, 0}}, {{0x0BA4, 0, 0}}, {{0x0BA8, 0, 0}},
    {{0x0BAA, 0, 0}}, {{0x0BAE, 0, 0}}, {{0x0BAF, 0, 0}}, {{0x0BB0, 0, 0}},
    {{0x0BB2, 0, 0}}, {{0x0BB5, 0, 0}}, {{0x0BB4, 0, 0}}, {{0x0BB3, 0, 0}},
    {{0x0BB1, 0, 0}}, {{0x0BA9, 0, 0}},
    // 0xCA
    {{0x0B9F, 0x0BBF, 0}}, {{0x0B9F, 0x0BC0, 0}},
};

const kuint16 vowelSignConsonants[16] = {0x0B95, 0x0B9A, 0x0B9F, 0x0BA3, 0x0BA4, 0x0BA8, 0x0BAA, 0x0BAE,
                                         0x0BAF, 0x0BB0, 0x0BB2, 0x0BB5, 0x0BB4, 0x0BB3, 0x0BB1, 0x0BA9};
const kuint16 pulliConsonants[18] = {0x0B95, 0x0B99, 0x0B9A, 0x0B9E, 0x0B9F, 0x0BA3, 0x0BA1, 0x0BA8, 0x0BAA,
                                     0x0BAE, 0x0BAF, 0x0BB0, 0x0BB2, 0x0BB5, 0x0BB4, 0x0BB3, 0x0BB1, 0x0BA9};

// The sequence of byte b (0x80-0xFD); the rows 0xCC-0xFD follow a pattern.
Sequence sequenceOf(int b)
{
    // The table spells out only 0x80-0xCB; its remaining rows are zero-filled, so bytes from 0xCC
    // on must not be read from it.
    if (b < 0xCC)
        return tsciiToUnicode[b - 0x80];
    // Sixteen bytes, one per consonant: 0xCD gives index 1, so 0x0B9A followed by 0x0BC1.
    if (b < 0xDC)
        return {{vowelSignConsonants[b - 0xCC], 0x0BC1, 0}};
    if (b < 0xEC)
        return {{vowelSignConsonants[b - 0xDC], 0x0BC2, 0}};
    // Eighteen consonants for 0xEC-0xFD; a byte above 0xFD would index past the array, so callers
    // filter those out first.
    return {{pulliConsonants[b - 0xEC], 0x0B82, 0}};
}

struct EncodeEntry {
    kuint16 key[3];
    unsigned char byte;
};

// Orders by the three units alone; the byte takes no part, so entries for the same text compare as
// equal.
bool keyLess(const EncodeEntry &a, const EncodeEntry &b)
{
    for (int k = 0; k < 3; ++k)
        if (a.key[k] != b.key[k])
            return a.key[k] < b.key[k];
    return false;
}

// The inverse of the decoding table, sorted by key; the first byte of a
// repeated key wins (U+201C encodes to 0x93).
const std::vector<EncodeEntry> &encodeTable()
{
    // Built on the first call and shared by later ones; the language makes this initialisation run
    // once even with several threads.
    static const std::vector<EncodeEntry> table = [] {
        std::vector<EncodeEntry> t;
        for (int b = 0x80; b <= 0xFD; ++b) {
            // 0x82 stands for no units, so its key would be all zeros and match no real text.
            if (b == 0x82)
                continue;
            Sequence s = sequenceOf(b);
            t.push_back({{s.u[0], s.u[1], s.u[2]}, (unsigned char)b});
        }
        // Stability matters: 0x93 and 0x94 share a key and were pushed in byte order, so 0x93
        // stays in front and is the one unique() keeps.
        std::stable_sort(t.begin(), t.end(), keyLess);
        t.erase(std::unique(t.begin(), t.end(),
                            [](const EncodeEntry &a, const EncodeEntry &b) { return !keyLess(a, b) && !keyLess(b, a); }),
                t.end());
        return t;
    }();
    return table;
}

// Finds the byte for exactly these units, with zeros filling the unused places of a shorter key;
// -1 when there is none.
int lookup(kuint16 a, kuint16 b, kuint16 c)
{
    const std::vector<EncodeEntry> &t = encodeTable();
    EncodeEntry probe = {{a, b, c}, 0};
    auto it = std::lower_bound(t.begin(), t.end(), probe, keyLess);
    // lower_bound gives the first entry not below the probe, so it is a match unless the probe is
    // below it.
    if (it != t.end() && !keyLess(probe, *it))
        return it->byte;
    return -1;
}

} // namespace

CkuvByteArray CkuvTsciiCodec::name() const { return CkuvByteArray("TSCII"); }

int CkuvTsciiCodec::mibEnum() const { return -3197; }

CkuvString CkuvTsciiCodec::convertToUnicode(const char *in, int length, ConverterState *state) const
{
    const kuint16 replacement = state && (state->flags & InvalidToNull) ? 0 : 0xFFFD;
    std::vector<kuint16> out;
    // Only a first guess: one byte can give three units, and the vector then grows.
    out.reserve(size_t(length > 0 ? length : 0));
    int invalid = 0;
    for (int i = 0; in && i < length; ++i) {
        const unsigned char b = (unsigned char)in[i];
        if (b < 0x80) {
            out.push_back(b);
        } else if (b >= 0xFE) {
            out.push_back(replacement);
            ++invalid;
        } else {
            Sequence s = sequenceOf(b);
            // 0x8C writes three units; 0x82 writes none and is not counted as invalid.
            for (int k = 0; k < 3 && s.u[k]; ++k)
                out.push_back(s.u[k]);
        }
    }
    if (state)
        state->invalidChars += invalid;
    return CkuvString(reinterpret_cast<const CkuvChar *>(out.data()), int(out.size()));
}

CkuvByteArray CkuvTsciiCodec::convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const
{
    const char replacement = kuvReplacementByte(state);
    int invalid = 0;
    CkuvByteArray out;
    // Reads past the end as zero, so the lookahead below needs no bounds checks of its own.
    auto unitAt = [&](int i) -> kuint16 { return i < length ? in[i].unicode() : kuint16(0); };
    for (int i = 0; i < length;) {
        const kuint16 u = in[i].unicode();
        if (u < 0x80) {
            out.append(char(u));
            ++i;
            continue;
        }
        int b;
        // Longest match first: 0x0BE7 0x0BB7 0x0B82 becomes the single byte 0x8C, where trying one
        // unit first would give 0x81 for 0x0BE7 alone. The test for a nonzero last unit keeps a
        // shorter key, padded with zeros, from matching here; otherwise i would skip a real U+0000
        // or run past the end.
        if ((b = lookup(u, unitAt(i + 1), unitAt(i + 2))) >= 0 && unitAt(i + 2) != 0) {
            i += 3;
        } else if ((b = lookup(u, unitAt(i + 1), 0)) >= 0 && unitAt(i + 1) != 0) {
            i += 2;
        } else if ((b = lookup(u, 0, 0)) >= 0) {
            i += 1;
        } else {
            b = (unsigned char)replacement;
            ++invalid;
            i += 1;
        }
        out.append(char(b));
    }
    if (state)
        state->invalidChars += invalid;
    return out;
}

CkuvTextCodec *kuvCreateTsciiCodec() { return new CkuvTsciiCodec; }

// ------------------------------------------------------------------- Lao

CkuvByteArray CkuvFontLaoCodec::name() const { return CkuvByteArray("mulelao-1"); }

int CkuvFontLaoCodec::mibEnum() const { return -4242; }

CkuvString CkuvFontLaoCodec::convertToUnicode(const char *, int, ConverterState *) const
{
    return CkuvString::fromLatin1("", 0);
}

// Writes exactly one byte per unit, so positions in input and output agree. A unit the font lacks
// becomes 0, and the state is neither read nor updated.
CkuvByteArray CkuvFontLaoCodec::convertFromUnicode(const CkuvChar *in, int length, ConverterState *) const
{
    // the offsets k of U+0E80 + k that the font has, as 0xA0 + k
    static const bool encodable[0x60] = {
        0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, //
        0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, //
        0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, //
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, //
        1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, //
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, //
    };
    if (length < 0)
        length = 0;
    CkuvByteArray out(length, '\0');
    char *p = out.data();
    for (int i = 0; i < length; ++i) {
        const kuint16 u = in[i].unicode();
        // ASCII is kept; U+0E81 has offset 1 and becomes 0xA1. The range test must come before the
        // table access, which has only 0x60 entries.
        if (u < 0x80)
            p[i] = char(u);
        else if (u >= 0x0E80 && u < 0x0EE0 && encodable[u - 0x0E80])
            p[i] = char(0xA0 + (u - 0x0E80));
        else
            p[i] = 0;
    }
    return out;
}

CkuvTextCodec *kuvCreateLaoCodec() { return new CkuvFontLaoCodec; }

} // namespace Zarvik
