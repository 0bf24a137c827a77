/*
 * Declares a stream that turns values into text and text back into values, together with the free
 * functions that adjust it inside a chain. A constructor, setString or setDevice picks the target,
 * and the setters choose codec, padding and number format. The stream's sole data member is d_ptr,
 * so target, buffers and settings sit behind that pointer. Insertion and extraction return the
 * stream itself, which lets calls chain but leaves no room for a result. Failed output therefore
 * shows in status(), since flush() returns nothing either.
 */
#pragma once
// Formatted text over a string, a byte array or a stdio stream: writing
// encodes through a text codec, reading decodes in chunks and parses words,
// lines, characters and numbers.

#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"
#include "kernel/text/kuvstring.h"

#include <cstdio>

namespace Zarvik {

// Pointers and references are enough for these types here, so users of this header don't depend on
// their definitions. CkuvTextStreamDevice is declared for the friend function below.
class CkuvDevice;
class CkuvTextCodec;
class CkuvTextStreamPrivate;
class CkuvTextStreamDevice;

class KUV_EXPORT CkuvTextStream {
public:
    enum FieldAlignment { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };
    enum RealNumberNotation { SmartNotation = 0, FixedNotation = 1, ScientificNotation = 2 };
    // Each flag has its own bit, so they combine: ShowBase | UppercaseBase is 0x1 | 0x8 = 0x9.
    enum NumberFlag { ShowBase = 0x1, ForcePoint = 0x2, ForceSign = 0x4, UppercaseBase = 0x8, UppercaseDigits = 0x10 };
    typedef CkuvFlags<NumberFlag> NumberFlags;
    // Open modes, the flags of the devices.
    enum OpenModeFlag { NotOpen = 0x0, ReadOnly = 0x1, WriteOnly = 0x2, ReadWrite = 0x3, Append = 0x4, Truncate = 0x8, Text = 0x10 };
    // Ok, or WriteFailed once the target refused encoded output.
    enum Status { Ok = 0, WriteFailed = 3 };

    CkuvTextStream();
    // The mode is a plain int, so flags can be or-ed without a cast: WriteOnly | Append is 0x2 |
    // 0x4 = 0x6. The string is used in place through the pointer and must outlive its use by the
    // stream.
    CkuvTextStream(CkuvString *string, int openMode = ReadWrite);
    CkuvTextStream(CkuvByteArray *array, int openMode = ReadWrite);
    // Takes a const array, hence the ReadOnly default where the pointer overload has ReadWrite. A
    // bare nullptr is ambiguous among the pointer constructors and needs a cast.
    CkuvTextStream(const CkuvByteArray &array, int openMode = ReadOnly);
    CkuvTextStream(FILE *file, int openMode = ReadWrite);
    // Reads and writes through device, which stays the caller's; its
    // "aboutToClose()" flushes the stream.
    explicit CkuvTextStream(CkuvDevice *device);
    ~CkuvTextStream();
    // A copy would leave two streams holding the same d_ptr.
    KUV_DISABLE_COPY(CkuvTextStream)

    void setString(CkuvString *string, int openMode = ReadWrite);
    CkuvString *string() const;
    void setDevice(CkuvDevice *device);
    // The device given with setDevice or the constructor, or the buffer or
    // file the stream made for a byte array or a stdio stream; null otherwise.
    CkuvDevice *device() const;

    void setCodec(CkuvTextCodec *codec);
    // Passing a bare nullptr is ambiguous between this overload and the codec pointer one.
    void setCodec(const char *codecName);
    CkuvTextCodec *codec() const;
    void setAutoDetectUnicode(bool enabled);
    bool autoDetectUnicode() const;
    void setGenerateByteOrderMark(bool generate);
    bool generateByteOrderMark() const;

    Status status() const;
    void resetStatus();

    void setFieldAlignment(FieldAlignment alignment);
    FieldAlignment fieldAlignment() const;
    void setPadChar(CkuvChar ch);
    CkuvChar padChar() const;
    void setFieldWidth(int width);
    int fieldWidth() const;
    void setNumberFlags(NumberFlags flags);
    NumberFlags numberFlags() const;
    void setIntegerBase(int base);
    int integerBase() const;
    void setRealNumberNotation(RealNumberNotation notation);
    RealNumberNotation realNumberNotation() const;
    void setRealNumberPrecision(int precision);
    int realNumberPrecision() const;
    void reset();

    bool atEnd() const;
    bool seek(long long pos);
    void skipWhiteSpace();
    void flush();
    CkuvString readLine(long long maxLength = 0);
    CkuvString readAll();

    CkuvTextStream &operator>>(CkuvChar &ch);
    CkuvTextStream &operator>>(char &ch);
    // Extraction needs one overload for each integer type, because a non-const reference binds
    // only to a variable of exactly that type. A bool or unsigned char variable matches none of
    // them.
    CkuvTextStream &operator>>(short &i);
    CkuvTextStream &operator>>(unsigned short &i);
    CkuvTextStream &operator>>(int &i);
    CkuvTextStream &operator>>(unsigned int &i);
    CkuvTextStream &operator>>(long &i);
    CkuvTextStream &operator>>(unsigned long &i);
    CkuvTextStream &operator>>(long long &i);
    CkuvTextStream &operator>>(unsigned long long &i);
    CkuvTextStream &operator>>(float &f);
    CkuvTextStream &operator>>(double &f);
    CkuvTextStream &operator>>(CkuvString &s);
    CkuvTextStream &operator>>(CkuvByteArray &array);
    // The next word into buffer, cut to size - 1 bytes and zero-terminated;
    // what does not fit stays in the stream.
    CkuvTextStream &readWord(char *buffer, int size);
    // N is deduced from the array, so char word[16] calls readWord(word, 16) and receives at most
    // 15 bytes plus the zero. A plain char * carries no size and doesn't match; call readWord
    // directly.
    template <int N>
    CkuvTextStream &operator>>(char (&buffer)[N])
    {
        return readWord(buffer, N);
    }

    CkuvTextStream &operator<<(CkuvChar ch);
    CkuvTextStream &operator<<(char ch);
    CkuvTextStream &operator<<(short i);
    CkuvTextStream &operator<<(unsigned short i);
    // Also receives bool and unsigned char, which promote to int: an unsigned char of 65 arrives
    // as the number 65, while a char goes to the character overload.
    CkuvTextStream &operator<<(int i);
    CkuvTextStream &operator<<(unsigned int i);
    CkuvTextStream &operator<<(long i);
    CkuvTextStream &operator<<(unsigned long i);
    CkuvTextStream &operator<<(long long i);
    CkuvTextStream &operator<<(unsigned long long i);
    CkuvTextStream &operator<<(float f);
    CkuvTextStream &operator<<(double f);
    CkuvTextStream &operator<<(const CkuvString &s);
    CkuvTextStream &operator<<(const CkuvByteArray &array);
    CkuvTextStream &operator<<(const char *c);
    // Takes object pointers other than character strings, such as int *; a char * prefers the
    // const char * overload.
    CkuvTextStream &operator<<(const void *ptr);

    // Lets a function name stand in a chain: s << hex << 255 calls hex(s), and the reference it
    // returns receives the 255.
    typedef CkuvTextStream &(*Manipulator)(CkuvTextStream &);
    CkuvTextStream &operator<<(Manipulator m) { return m(*this); }
    CkuvTextStream &operator>>(Manipulator m) { return m(*this); }

private:
    friend class CkuvTextStreamPrivate;
    // Gives the free function access to d_ptr, so a CkuvTextStreamDevice can be installed without
    // a public member for it.
    friend void kuvTextStreamSetDevice(CkuvTextStream &, CkuvTextStreamDevice *, bool);
    CkuvTextStreamPrivate *d_ptr;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvTextStream::NumberFlags)

KUV_EXPORT CkuvTextStream &bin(CkuvTextStream &s);
// A manipulator passed by name, as in s << hex, isn't found through the stream's namespace; code
// outside Zarvik must qualify it or use a using declaration.
KUV_EXPORT CkuvTextStream &oct(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &dec(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &hex(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &showbase(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &noshowbase(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &forcesign(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &noforcesign(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &forcepoint(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &noforcepoint(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &uppercasebase(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &lowercasebase(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &uppercasedigits(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &lowercasedigits(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &fixed(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &scientific(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &left(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &right(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &center(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &endl(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &flush(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &reset(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &ws(CkuvTextStream &s);
KUV_EXPORT CkuvTextStream &bom(CkuvTextStream &s);

} // namespace Zarvik
