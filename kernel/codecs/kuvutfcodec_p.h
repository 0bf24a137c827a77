#pragma once
// UTF-8 and UTF-16: the registered codecs and the stateless helpers that the
// string uses.

#include "kernel/codecs/kuvtextcodec.h"

namespace Zarvik {

// For tests: caps the processor's paths the UTF-8 conversions take at level
// (0 the baseline, 1 SSSE3, 2 AVX2, 3 AVX-512; not beyond what the processor
// has) and returns the level now in force. Not while other threads convert.
KUV_EXPORT int kuvCapUtf8Paths(int level);

enum CkuvDataEndianness { DetectEndianness = 0, BigEndianness = 1, LittleEndianness = 2 };

struct KUV_EXPORT CkuvUtf8 {
    // Stateless encoding, no byte-order mark; a broken surrogate becomes "?".
    static CkuvByteArray convertFromUnicode(const CkuvChar *in, int length);
    static CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, CkuvTextCodec::ConverterState *state);
    // Strict decoding into a buffer of at least length units; returns the end.
    static CkuvChar *convertToUnicode(CkuvChar *out, const char *in, int length);
    static CkuvString convertToUnicode(const char *in, int length);
    static CkuvString convertToUnicode(const char *in, int length, CkuvTextCodec::ConverterState *state);
    // The same into out, which holds length units plus the (at most three)
    // bytes the state carries; returns the end, or null when out of memory.
    static CkuvChar *convertToUnicode(CkuvChar *out, const char *in, int length, CkuvTextCodec::ConverterState *state);
};

struct KUV_EXPORT CkuvUtf16 {
    static CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, CkuvTextCodec::ConverterState *state,
                                            CkuvDataEndianness order);
    static CkuvString convertToUnicode(const char *in, int length, CkuvTextCodec::ConverterState *state,
                                       CkuvDataEndianness order);
};

class KUV_EXPORT CkuvUtf8Codec : public CkuvTextCodec {
public:
    CkuvByteArray name() const override;
    int mibEnum() const override;
    // Lenient: stray continuation bytes are skipped, broken sequences give U+FFFD.
    CkuvString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const override;
};

class KUV_EXPORT CkuvUtf16Codec : public CkuvTextCodec {
public:
    CkuvUtf16Codec() : e(DetectEndianness) {}
    CkuvByteArray name() const override;
    CkuvList<CkuvByteArray> aliases() const override;
    int mibEnum() const override;
    CkuvString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const override;

protected:
    int e;
};

class KUV_EXPORT CkuvUtf16BECodec : public CkuvUtf16Codec {
public:
    CkuvUtf16BECodec() { e = BigEndianness; }
    CkuvByteArray name() const override;
    CkuvList<CkuvByteArray> aliases() const override;
    int mibEnum() const override;
};

class KUV_EXPORT CkuvUtf16LECodec : public CkuvUtf16Codec {
public:
    CkuvUtf16LECodec() { e = LittleEndianness; }
    CkuvByteArray name() const override;
    CkuvList<CkuvByteArray> aliases() const override;
    int mibEnum() const override;
};

} // namespace Zarvik
