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

} // namespace Zarvik
