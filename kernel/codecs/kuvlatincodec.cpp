/*
 * Converts between single-byte Latin text and 16-bit units for two character sets that differ in
 * eight byte values. Both decode through one helper that widens each byte to the unit of equal
 * value; the second codec then replaces the eight that differ. For encoding, each passes
 * kuvEncodeByteAUnit a function that gives the byte for a unit, or -1 where the set has none. The
 * factories at the end only need to construct a codec, because the base class constructor enters
 * it in the registry.
 */
#include "kernel/codecs/kuv8bitcodecs_p.h"
#include "kernel/codecs/kuvtextcodec_p.h"

namespace Zarvik {

namespace {

// The eight bytes where Latin-9 differs from Latin-1, and what they stand for.
const unsigned char latin9Bytes[8] = {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE};
// Entry k belongs to latin9Bytes[k], so the two arrays must keep the same order and length.
const kuint16 latin9Units[8] = {0x20AC, 0x0160, 0x0161, 0x017D, 0x017E, 0x0152, 0x0153, 0x0178};

CkuvString latin1Decode(const char *in, int length)
{
    if (!in || length <= 0)
        return CkuvString::fromLatin1("", 0);
    return CkuvString::fromLatin1(in, length);
}

} // namespace

CkuvByteArray CkuvLatin1Codec::name() const { return CkuvByteArray("ISO-8859-1"); }

CkuvList<CkuvByteArray> CkuvLatin1Codec::aliases() const
{
    CkuvList<CkuvByteArray> l;
    l << CkuvByteArray("latin1") << CkuvByteArray("CP819") << CkuvByteArray("IBM819") << CkuvByteArray("iso-ir-100");
    return l;
}

int CkuvLatin1Codec::mibEnum() const { return 4; }

CkuvString CkuvLatin1Codec::convertToUnicode(const char *in, int length, ConverterState *) const
{
    return latin1Decode(in, length);
}

CkuvByteArray CkuvLatin1Codec::convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const
{
    return kuvEncodeByteAUnit(in, length, state, [](kuint16 u) { return u < 0x100 ? int(u) : -1; });
}

CkuvByteArray CkuvLatin15Codec::name() const { return CkuvByteArray("ISO-8859-15"); }

CkuvList<CkuvByteArray> CkuvLatin15Codec::aliases() const
{
    CkuvList<CkuvByteArray> l;
    l << CkuvByteArray("latin9");
    return l;
}

int CkuvLatin15Codec::mibEnum() const { return 111; }

CkuvString CkuvLatin15Codec::convertToUnicode(const char *in, int length, ConverterState *) const
{
    CkuvString s = latin1Decode(in, length);
    CkuvChar *c = s.data();
    for (int i = 0; i < s.size(); ++i) {
        for (int k = 0; k < 8; ++k) {
            // Byte 0xBC, for example, arrives here as 0x00BC, matches at k = 5 and becomes 0x0152.
            if (c[i].unicode() == latin9Bytes[k]) {
                c[i] = CkuvChar(latin9Units[k]);
                break;
            }
        }
    }
    return s;
}

CkuvByteArray CkuvLatin15Codec::convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const
{
    CkuvByteArray out = kuvEncodeByteAUnit(in, length, state, [](kuint16 u) {
        int byte = -1;
        if (u < 0x100) {
            // Below 0x100 a unit is its own byte unless that byte was reassigned: 0xA5 stays 0xA5,
            // but 0xA4 ends as -1 because byte 0xA4 now stands for 0x20AC.
            byte = u;
            for (int k = 0; k < 8; ++k)
                if (u == latin9Bytes[k])
                    byte = -1;
        } else {
            for (int k = 0; k < 8; ++k)
                if (u == latin9Units[k])
                    byte = latin9Bytes[k];
        }
        return byte;
    });
    if (state)
        state->remainingChars = 0;
    return out;
}

CkuvTextCodec *kuvCreateLatin1Codec() { return new CkuvLatin1Codec; }
CkuvTextCodec *kuvCreateLatin15Codec() { return new CkuvLatin15Codec; }

} // namespace Zarvik
