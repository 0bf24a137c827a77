#pragma once
// Conversion between bytes in one character set and UTF-16 text, and the
// process-wide registry of codecs searched by name, alias or MIB number.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvstring.h"

#include <cstdlib>

namespace Zarvik {

class CkuvTextDecoder;
class CkuvTextEncoder;

class KUV_EXPORT CkuvTextCodec {
public:
    enum ConversionFlag {
        DefaultConversion = 0,
        HeaderDone = 0x1,       // byte-order mark written or consumed
        InvalidToNull = 0x80000000u // unconvertible input becomes 0 / U+0000
    };

    // State of one chunked conversion; zero when made.
    struct KUV_EXPORT ConverterState {
        ConverterState(kuint32 f = 0) : flags(f), remainingChars(0), invalidChars(0), extra(nullptr)
        {
            stateData[0] = stateData[1] = stateData[2] = 0;
        }
        // (inline: an encoder or decoder made for one short text pays no call)
        ~ConverterState()
        {
            if (extra)
                std::free(extra);
        }
        ConverterState(const ConverterState &) = delete;
        ConverterState &operator=(const ConverterState &) = delete;

        kuint32 flags;
        int remainingChars;
        int invalidChars;
        kuint32 stateData[3];
        void *extra; // released with free() by the destructor
    };

    virtual CkuvByteArray name() const = 0;
    virtual CkuvList<CkuvByteArray> aliases() const;
    virtual int mibEnum() const = 0;
    virtual CkuvString convertToUnicode(const char *in, int length, ConverterState *state) const = 0;
    virtual CkuvByteArray convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const = 0;
    virtual ~CkuvTextCodec();

    // (inline: a call of its own would be most of the work for a short text)
    CkuvString toUnicode(const CkuvByteArray &ba) const { return convertToUnicode(ba.constData(), ba.size(), nullptr); }
    CkuvString toUnicode(const char *chars) const;
    CkuvByteArray fromUnicode(const CkuvString &s) const { return convertFromUnicode(s.constData(), s.size(), nullptr); }
    bool canEncode(CkuvChar c) const;
    bool canEncode(const CkuvString &s) const;
    CkuvTextDecoder *makeDecoder() const;
    CkuvTextEncoder *makeEncoder() const;

    static CkuvTextCodec *codecForName(const CkuvByteArray &name);
    static CkuvTextCodec *codecForName(const char *name);
    static CkuvTextCodec *codecForMib(int mib);
    static CkuvList<CkuvByteArray> availableCodecs();
    static CkuvList<int> availableMibs();
    static CkuvTextCodec *codecForLocale();
    static void setCodecForLocale(CkuvTextCodec *c);

protected:
    // Registers the codec in front of every earlier one.
    CkuvTextCodec();

private:
    KUV_DISABLE_COPY(CkuvTextCodec)
};

// Decodes a stream in chunks; a sequence split between chunks decodes whole.
class KUV_EXPORT CkuvTextDecoder {
public:
    explicit CkuvTextDecoder(const CkuvTextCodec *codec) : c(codec) {}
    ~CkuvTextDecoder() {}
    CkuvString toUnicode(const char *chars, int len) { return c->convertToUnicode(chars, len, &state); }
    CkuvString toUnicode(const CkuvByteArray &ba) { return c->convertToUnicode(ba.constData(), ba.size(), &state); }
    CkuvTextCodec::ConverterState &converterState() { return state; }

private:
    KUV_DISABLE_COPY(CkuvTextDecoder)
    const CkuvTextCodec *c;
    CkuvTextCodec::ConverterState state;
};

class KUV_EXPORT CkuvTextEncoder {
public:
    explicit CkuvTextEncoder(const CkuvTextCodec *codec) : c(codec) {}
    ~CkuvTextEncoder() {}
    CkuvByteArray fromUnicode(const CkuvString &str) { return c->convertFromUnicode(str.constData(), str.size(), &state); }
    CkuvByteArray fromUnicode(const CkuvChar *uc, int len) { return c->convertFromUnicode(uc, len, &state); }
    CkuvTextCodec::ConverterState &converterState() { return state; }

private:
    KUV_DISABLE_COPY(CkuvTextEncoder)
    const CkuvTextCodec *c;
    CkuvTextCodec::ConverterState state;
};

} // namespace Zarvik
