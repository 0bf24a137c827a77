#pragma once
// Charset conversion through the converter library, UTF-8 to and from arrays
// of 32-bit code points (long forms up to six bytes), and shaping of Arabic
// text into visual order for a left-to-right renderer.

#include "kernel/kuvglobal.h"

#include <cstddef>
#include <string>

namespace Zarvik {

// The Arabic letter sets the shaping consults.
KUV_EXPORT bool CheckInFrontSet(unsigned long c);
KUV_EXPORT bool CheckInNextSet(unsigned long c);
KUV_EXPORT bool CheckInTransform(unsigned long c);
KUV_EXPORT bool CheckIsArabicSet(unsigned long c);

class KUV_EXPORT CkuvEncode {
public:
    enum { BufferSize = 3072 };

    CkuvEncode();
    CkuvEncode(const char *fromCharset, const char *toCharset);
    ~CkuvEncode();
    KUV_DISABLE_COPY(CkuvEncode)

    void SetFromCharset(const char *charset);
    void SetToCharset(const char *charset);
    void SetCharset(const char *from, const char *to);

    // Converts inLength bytes of in into out (zeroed first, outLength bytes);
    // the converter's result, or -1.
    int code_convert(const char *from, const char *to, const char *in, size_t inLength, char *out, size_t outLength);

    // The C string in, fromCharset to toCharset (UTF-8), into code points
    // ended by 0; 0 on success, -1 on failure. The text converted is at most
    // BufferSize - 1 bytes, so codePoints needs at most BufferSize elements.
    int CodeChange(const unsigned char *in, unsigned long *codePoints);
    // The 0-ended code points, as toCharset, back to fromCharset into out;
    // 0 on success, -1 on failure. out holds outSize bytes and is ended by 0.
    int CodeChange(unsigned long *codePoints, unsigned char *out, size_t outSize);
    // The same with a text of at most BufferSize - 1 bytes; only the text and
    // its ending 0 are written, so out need hold no more.
    int CodeChange(unsigned long *codePoints, unsigned char *out);

    // One sequence of the given length (1 to 6), unchecked; the length, or 0.
    static int enc_utf8_to_unicode_one(const unsigned char *in, unsigned long *codePoint, int length);
    // The C string in into code points ended by 0 (codePoints holds at least
    // strlen(in) + 1 elements); the number of code points plus 1.
    static int Utf8ConvertUnicode(const unsigned char *in, unsigned long *codePoints, int *width = nullptr);
    // Bounded form: reads at most inLength bytes (stopping at a 0 byte) and
    // writes at most outCount elements, the ending 0 included.
    static int Utf8ConvertUnicode(const unsigned char *in, size_t inLength, unsigned long *codePoints,
                                  size_t outCount, int *width = nullptr);
    // One code point (outSize at least 6); the bytes written, 0 above 0x7FFFFFFF.
    static int enc_unicode_to_utf8_one(unsigned long codePoint, unsigned char *out, int outSize);
    // Up to the first 0 element, ended by a 0 byte; out holds 6 bytes per
    // code point plus 1.
    static int UnicodeConvertUtf8(const unsigned long *codePoints, unsigned char *out);
    // Bounded form: a code point that does not fit in outSize - 1 bytes ends the text.
    static int UnicodeConvertUtf8(const unsigned long *codePoints, unsigned char *out, size_t outSize);

    // Shapes and reorders in place; count is the number of code points plus
    // 1 for the ending element, which is (re)written as 0.
    static void CovertToUnicodeTable(unsigned long *codePoints, int count);
    static void word_converse(unsigned long *codePoints);
    static void unicode_converse(unsigned long *codePoints, int first, int last);

    static std::string toArabic(const std::string &utf8);

private:
    char *m_fromCharset;
    char *m_toCharset;
    unsigned char m_buffer[BufferSize];
};

} // namespace Zarvik
