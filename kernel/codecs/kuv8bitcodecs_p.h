#pragma once
// The single-byte and Indic codecs of the registry: Latin-1, Latin-9, the
// 8-bit table codecs, ISCII, TSCII and the encode-only Lao font codec.

#include "kernel/codecs/kuvtextcodec.h"

namespace Zarvik {

class CkuvLatin1Codec : public CkuvTextCodec {
public:
    CkuvByteArray name() const override;
    CkuvList<CkuvByteArray> aliases() const override;
    int mibEnum() const override;
    CkuvString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const override;
};

class CkuvLatin15Codec : public CkuvTextCodec {
public:
    CkuvByteArray name() const override;
    CkuvList<CkuvByteArray> aliases() const override;
    int mibEnum() const override;
    CkuvString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const override;
};

class KUV_EXPORT CkuvSimpleTextCodec : public CkuvTextCodec {
public:
    explicit CkuvSimpleTextCodec(int index);
    ~CkuvSimpleTextCodec() override;
    CkuvByteArray name() const override;
    CkuvList<CkuvByteArray> aliases() const override;
    int mibEnum() const override;
    CkuvString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const override;
    // Builds the process-wide reverse map for this table.
    void buildReverseMap() const;

private:
    int forwardIndex;
};

class CkuvIsciiCodec : public CkuvTextCodec {
public:
    explicit CkuvIsciiCodec(int script) : idx(script) {}
    CkuvByteArray name() const override;
    int mibEnum() const override;
    CkuvString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const override;

private:
    int idx;
};

class CkuvTsciiCodec : public CkuvTextCodec {
public:
    CkuvByteArray name() const override;
    int mibEnum() const override;
    CkuvString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const override;
};

class CkuvFontLaoCodec : public CkuvTextCodec {
public:
    CkuvByteArray name() const override;
    int mibEnum() const override;
    CkuvString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const override;
};

// Replacement byte of an encoder: "?" or 0 with InvalidToNull.
inline char kuvReplacementByte(const CkuvTextCodec::ConverterState *state)
{
    return state && (state->flags & CkuvTextCodec::InvalidToNull) ? '\0' : '?';
}

// Encoder of the codecs that write one byte a unit: byteOf(unit) gives the
// byte, or a negative number where the codec has none; those become the
// replacement byte and count as invalid.
template <class ByteOf>
CkuvByteArray kuvEncodeByteAUnit(const CkuvChar *in, int length, CkuvTextCodec::ConverterState *state, ByteOf byteOf)
{
    if (length < 0)
        length = 0;
    CkuvByteArray out(length, '\0');
    char *p = out.data();
    const char replacement = kuvReplacementByte(state);
    int invalid = 0;
    for (int i = 0; i < length; ++i) {
        const int byte = byteOf(in[i].unicode());
        if (byte < 0) {
            p[i] = replacement;
            ++invalid;
        } else {
            p[i] = char(byte);
        }
    }
    if (state)
        state->invalidChars += invalid;
    return out;
}

} // namespace Zarvik
