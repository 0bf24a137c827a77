/*
 * Gives a program its text value: UTF-16 units in a reference-counted block that copies share
 * until one of them is about to be changed. A CkuvString holds just a pointer to a Data block;
 * copying adds a reference, and the non-const access methods here call detach() first so that the
 * other holders keep their contents. The many overloads funnel into a few core members: prepending
 * becomes insertion at 0, the relational operators reduce to equality and less-than, and narrower
 * numbers are widened before formatting. Plain C strings pass through the UTF-8 constructor, while
 * Latin-1 text has to be wrapped in its own small type.
 */
#pragma once
// Implicitly shared UTF-16 text with a distinct null and empty state.
//
// Units of implementation: kuvstring.cpp (core), kuvstringnumber.cpp (numbers,
// arg, sprintf), kuvstringregexp.cpp (members taking a CkuvRegExp). Inline
// overloads below forward to those members and need no definition elsewhere.

#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvchar.h"
#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"

#include <cstdarg>
#include <string>
#include <utility>

namespace Zarvik {

// Declared by name alone because they appear here just in pointers, references and return types. A
// caller of split() still needs the full definition of CkuvStringList.
class CkuvRegExp;
class CkuvStringList;
class CkuvTextCodec;

// A zero-terminated 8-bit string read as Latin-1; the pointer may be null.
class CkuvLatin1String {
public:
    // Being explicit keeps a plain const char * from turning into Latin-1 unnoticed. The choice
    // matters above 0x7F: the single byte 0xE9 is a whole character in Latin-1 but an incomplete
    // sequence in UTF-8.
    constexpr explicit CkuvLatin1String(const char *s) noexcept : chars(s) {}
    constexpr const char *latin1() const noexcept { return chars; }

private:
    // Borrowed, not copied: the characters have to outlive this wrapper and whatever still reads
    // through it.
    const char *chars;
};

// Sizes and positions are int counts of 16-bit units, not of characters. A character outside the
// Basic Multilingual Plane takes a surrogate pair and so adds 2 to size(), and cutting between its
// halves leaves invalid text.
class KUV_EXPORT CkuvString {
public:
    enum CaseSensitivity { CaseInsensitive = 0, CaseSensitive = 1 };
    enum SplitBehavior { KeepEmptyParts = 0, SkipEmptyParts = 1 };
    // Each value is a separate bit, so they combine with |: SectionSkipEmpty |
    // SectionIncludeLeadingSep is 0x03. A new flag has to take the next free bit, 0x10.
    enum SectionFlag {
        SectionDefault = 0x00,
        SectionSkipEmpty = 0x01,
        SectionIncludeLeadingSep = 0x02,
        SectionIncludeTrailingSep = 0x04,
        SectionCaseInsensitiveSeps = 0x08
    };
    typedef CkuvFlags<SectionFlag> SectionFlags;
    enum NormalizationForm {
        NormalizationForm_D = 0,
        NormalizationForm_C = 1,
        NormalizationForm_KD = 2,
        NormalizationForm_KC = 3
    };

    // Bits of Data::flags.
    enum DataFlag { PropertiesComputed = 0x1, SimpleText = 0x2, RightToLeft = 0x4 };

    // The block behind one or more strings. Whatever is written here is seen by each string that
    // points at it, so units may be changed only when one string holds the block.
    struct Data {
        // Number of holders. A count of 1 means that the string may write in place; detach() and
        // isDetached() both test for that value.
        CkuvRefCount ref;
        int alloc;
        int size;
        // Start of the units, which need not lie inside this block. When it differs from array,
        // detach() reallocates even at a count of 1, because the units are then held elsewhere and
        // must not be written through this string.
        kuint16 *data;
        // Holds DataFlag bits. SimpleText and RightToLeft mean something only once
        // PropertiesComputed is set; a value of 0x1 says that the text was examined and is
        // neither.
        kuint16 flags;
        // Storage that directly follows the header. Only one element is declared, so a longer text
        // needs a block allocated with extra room behind it; data == array marks units kept here.
        kuint16 array[1];
    };
    // Its address is what makes a string null, since isNull() compares pointers and not contents.
    // A copy of this block at another address would not count as null.
    static Data shared_null;
    // A block apart from shared_null, so a string pointing here answers false to isNull().
    static Data shared_empty;
    static void free(Data *d);

    // Tag that converts to the null string.
    struct Null {};
    static const Null null;

    // Set by nobody in the framework; toAscii converts through it when set.
    static CkuvTextCodec *codecForCStrings;

    // Needs no allocation, which is why it can be noexcept. The shared block is still counted like
    // an ordinary one, so that construction and release stay balanced.
    CkuvString() noexcept : d(&shared_null) { d->ref.ref(); }
    CkuvString(const Null &) noexcept : d(&shared_null) { d->ref.ref(); }
    CkuvString(const CkuvChar *unicode, int size);
    CkuvString(int size, CkuvChar c);
    CkuvString(CkuvChar c);
    // Decoded as UTF-8; a null pointer gives the null string.
    CkuvString(const char *str);
    CkuvString(const CkuvLatin1String &str);
    CkuvString(const CkuvString &other) noexcept : d(other.d) { d->ref.ref(); }
    // The stolen block keeps its count, as one holder simply replaces another: a count of 2 stays
    // 2. The source is then pointed at shared_null with a reference of its own, so it remains a
    // valid null string that can be used or destroyed.
    CkuvString(CkuvString &&other) noexcept : d(other.d) { other.d = &shared_null; shared_null.ref.ref(); }
    ~CkuvString();

    CkuvString &operator=(const CkuvString &other);
    // Swapping changes no counts and makes moving a string onto itself harmless. The old text of
    // this string is not released here; it lives on in other until that is destroyed or assigned,
    // so a moved-from string is not necessarily null after assignment.
    CkuvString &operator=(CkuvString &&other) noexcept { std::swap(d, other.d); return *this; }
    CkuvString &operator=(CkuvChar c);
    CkuvString &operator=(const char *str);
    CkuvString &operator=(const CkuvLatin1String &str);
    CkuvString &operator=(const Null &) { clear(); return *this; }

    static CkuvString fromLatin1(const char *str, int size = -1);
    static CkuvString fromAscii(const char *str, int size = -1);
    static CkuvString fromLocal8Bit(const char *str, int size = -1);
    static CkuvString fromUtf8(const char *str, int size = -1);
    static CkuvString fromUtf16(const unsigned short *unicode, int size = -1);
    static CkuvString fromRawData(const CkuvChar *unicode, int size);
    // The explicit byte count lets embedded zeros through, as the text is not measured up to a
    // terminator. The count is narrowed to int, so the input must not exceed the range of int.
    static CkuvString fromStdString(const std::string &s) { return fromUtf8(s.data(), int(s.size())); }
    CkuvString &setUnicode(const CkuvChar *unicode, int size);
    // The cast relies on CkuvChar having the same size and layout as one 16-bit unit; unicode()
    // and data() rest on the same rule.
    CkuvString &setUtf16(const unsigned short *unicode, int size)
    {
        return setUnicode(reinterpret_cast<const CkuvChar *>(unicode), size);
    }

    void clear();
    int size() const noexcept { return d->size; }
    int length() const noexcept { return d->size; }
    int count() const noexcept { return d->size; }
    int capacity() const noexcept { return d->alloc; }
    bool isEmpty() const noexcept { return d->size == 0; }
    // Stricter than isEmpty(): a string of size 0 in a block other than shared_null is empty but
    // not null.
    bool isNull() const noexcept { return d == &shared_null; }
    // Looks at the count alone. A string whose units lie outside its block can answer true here
    // and still be reallocated by detach().
    bool isDetached() const noexcept { return d->ref == 1; }
    bool isSharedWith(const CkuvString &other) const noexcept { return d == other.d; }

    void resize(int size);
    void truncate(int pos);
    void chop(int n);
    CkuvString &fill(CkuvChar c, int size = -1);
    void expand(int i);
    void realloc(int alloc);
    void realloc();
    void reserve(int size);
    void squeeze();
    // Gives this string a block that it alone holds, with the units inside it. Both conditions are
    // needed: the first protects other strings sharing the block, the second protects units held
    // outside it. When neither applies nothing is copied, so repeated calls are cheap.
    void detach()
    {
        if (d->ref != 1 || d->data != d->array)
            realloc();
    }

    const kuint16 *utf16();
    const CkuvChar *unicode() const noexcept { return reinterpret_cast<const CkuvChar *>(d->data); }
    // Chosen for a non-const string even if the caller only reads, which can cost a full copy of
    // shared text. constData() reads the same units without detaching.
    CkuvChar *data() { detach(); return reinterpret_cast<CkuvChar *>(d->data); }
    const CkuvChar *data() const noexcept { return unicode(); }
    const CkuvChar *constData() const noexcept { return unicode(); }

    // Unit access; an index outside 0..size-1 is a broken invariant.
    const CkuvChar at(int i) const
    {
        KUV_ASSERT(i >= 0 && i < size());
        return CkuvChar(d->data[i]);
    }
    const CkuvChar operator[](int i) const { return at(i); }
    // The reference points into the block itself. If the string is copied afterwards, the copy
    // shares that block, and a write through the old reference changes both; use the reference at
    // once and do not keep it.
    CkuvChar &operator[](int i)
    {
        // Tested before detaching, so that a bad index is caught before any copy is made.
        KUV_ASSERT(i >= 0 && i < size());
        detach();
        // d is read again here because detach() may have replaced the block. A pointer fetched
        // before that call could still lead to the shared units.
        return reinterpret_cast<CkuvChar *>(d->data)[i];
    }
    // Both non-const iterators detach. Once the first call has done so, the second finds nothing
    // to do and the pair spans one block. Copying the string between the two calls shares the
    // block again, and the later call would then return a pointer into a different one.
    CkuvChar *begin() { return data(); }
    CkuvChar *end() { return data() + d->size; }
    const CkuvChar *begin() const noexcept { return unicode(); }
    const CkuvChar *end() const noexcept { return unicode() + d->size; }

    // Editing.
    CkuvString &append(const CkuvString &s);
    CkuvString &append(const CkuvLatin1String &s);
    CkuvString &append(CkuvChar c);
    CkuvString &append(const char *str);
    CkuvString &append(const CkuvChar *unicode, int size);
    CkuvString &prepend(const CkuvString &s) { return insert(0, s); }
    CkuvString &prepend(const CkuvLatin1String &s) { return insert(0, s); }
    CkuvString &prepend(CkuvChar c) { return insert(0, c); }
    // Converted explicitly, so the bytes are read as UTF-8 and a null pointer inserts the null
    // string.
    CkuvString &prepend(const char *str) { return insert(0, CkuvString(str)); }
    CkuvString &operator+=(const CkuvString &s) { return append(s); }
    CkuvString &operator+=(const CkuvLatin1String &s) { return append(s); }
    CkuvString &operator+=(CkuvChar c) { return append(c); }
    CkuvString &operator+=(const char *str) { return append(str); }

    CkuvString &insert(int i, const CkuvChar *unicode, int n);
    CkuvString &insert(int i, CkuvChar c);
    CkuvString &insert(int i, const CkuvLatin1String &s);
    // When s is this very string, the pointer handed on lies within the block being edited.
    CkuvString &insert(int i, const CkuvString &s) { return insert(i, s.unicode(), s.size()); }

    CkuvString &remove(int i, int n);
    CkuvString &remove(CkuvChar c, CaseSensitivity cs = CaseSensitive);
    CkuvString &remove(const CkuvString &s, CaseSensitivity cs = CaseSensitive);

    CkuvString &replace(int i, int n, const CkuvString &after);
    CkuvString &replace(int i, int n, const CkuvChar *unicode, int len);
    CkuvString &replace(int i, int n, CkuvChar after);
    CkuvString &replace(CkuvChar before, CkuvChar after, CaseSensitivity cs = CaseSensitive);
    CkuvString &replace(CkuvChar before, const CkuvString &after, CaseSensitivity cs = CaseSensitive);
    CkuvString &replace(const CkuvString &before, const CkuvString &after, CaseSensitivity cs = CaseSensitive);

    // Extraction.
    CkuvString left(int n) const;
    CkuvString right(int n) const;
    CkuvString mid(int i, int n = -1) const;
    CkuvString leftJustified(int width, CkuvChar fill = CkuvChar(' '), bool truncate = false) const;
    CkuvString rightJustified(int width, CkuvChar fill = CkuvChar(' '), bool truncate = false) const;
    CkuvString trimmed() const;
    CkuvString simplified() const;
    CkuvString toLower() const;
    CkuvString toUpper() const;
    CkuvString normalized(NormalizationForm form) const;
    CkuvString normalized(NormalizationForm form, CkuvChar::UnicodeVersion version) const;

    // Comparison and search.
    int compare(const CkuvString &s) const;
    int compare(const CkuvString &s, CaseSensitivity cs) const;
    int localeAwareCompare(const CkuvString &s) const;
    bool operator==(const CkuvString &s) const;
    // The comparisons with another string rest on == and < alone: > swaps the operands and <=
    // negates the swapped form. A change to the ordering therefore has to be made only in those
    // two.
    bool operator!=(const CkuvString &s) const { return !(*this == s); }
    bool operator<(const CkuvString &s) const;
    bool operator>(const CkuvString &s) const { return s < *this; }
    bool operator<=(const CkuvString &s) const { return !(s < *this); }
    bool operator>=(const CkuvString &s) const { return !(*this < s); }
    bool operator==(const CkuvLatin1String &s) const;
    bool operator!=(const CkuvLatin1String &s) const { return !(*this == s); }
    bool operator<(const CkuvLatin1String &s) const;
    // Declared separately instead of being derived from <, because swapping the operands would put
    // the Latin-1 wrapper on the left, where it has no < of its own.
    bool operator>(const CkuvLatin1String &s) const;
    bool operator<=(const CkuvLatin1String &s) const { return !(*this > s); }
    bool operator>=(const CkuvLatin1String &s) const { return !(*this < s); }
    // A C string is decoded as UTF-8 first.
    bool operator==(const char *s) const { return *this == CkuvString(s); }
    // Each comparison with a C string builds a temporary CkuvString. Code that compares the same
    // literal many times does better to keep one converted string.
    bool operator!=(const char *s) const { return !(*this == CkuvString(s)); }
    bool operator<(const char *s) const { return *this < CkuvString(s); }
    bool operator>(const char *s) const { return CkuvString(s) < *this; }

    bool startsWith(const CkuvString &s, CaseSensitivity cs = CaseSensitive) const;
    bool startsWith(const CkuvLatin1String &s, CaseSensitivity cs = CaseSensitive) const;
    bool startsWith(const CkuvChar &c, CaseSensitivity cs = CaseSensitive) const;
    bool endsWith(const CkuvString &s, CaseSensitivity cs = CaseSensitive) const;
    bool endsWith(const CkuvLatin1String &s, CaseSensitivity cs = CaseSensitive) const;
    bool endsWith(const CkuvChar &c, CaseSensitivity cs = CaseSensitive) const;

    int indexOf(CkuvChar c, int from = 0, CaseSensitivity cs = CaseSensitive) const;
    int indexOf(const CkuvString &s, int from = 0, CaseSensitivity cs = CaseSensitive) const;
    int lastIndexOf(CkuvChar c, int from = -1, CaseSensitivity cs = CaseSensitive) const;
    int lastIndexOf(const CkuvString &s, int from = -1, CaseSensitivity cs = CaseSensitive) const;
    // Position 0 is a valid match, so the test has to be against -1 and not against zero.
    bool contains(CkuvChar c, CaseSensitivity cs = CaseSensitive) const { return indexOf(c, 0, cs) != -1; }
    bool contains(const CkuvString &s, CaseSensitivity cs = CaseSensitive) const { return indexOf(s, 0, cs) != -1; }
    int count(CkuvChar c, CaseSensitivity cs = CaseSensitive) const;
    int count(const CkuvString &s, CaseSensitivity cs = CaseSensitive) const;

    CkuvStringList split(const CkuvString &sep, SplitBehavior behavior = KeepEmptyParts,
                         CaseSensitivity cs = CaseSensitive) const;
    CkuvStringList split(const CkuvChar &sep, SplitBehavior behavior = KeepEmptyParts,
                         CaseSensitivity cs = CaseSensitive) const;
    CkuvString section(const CkuvString &sep, int start, int end = -1, SectionFlags flags = SectionDefault) const;
    // Wraps the separator in a one-unit string so that a single implementation handles both kinds
    // of separator.
    CkuvString section(CkuvChar sep, int start, int end = -1, SectionFlags flags = SectionDefault) const
    {
        return section(CkuvString(sep), start, end, flags);
    }

    // Conversion to bytes.
    CkuvByteArray toLatin1() const;
    CkuvByteArray toAscii() const;
    CkuvByteArray toLocal8Bit() const;
    CkuvByteArray toUtf8() const;
    // UTF-8, so names with any character and embedded zeros survive.
    std::string toStdString() const;

    // Computes the simple-text, right-to-left and computed bits of the block.
    void updateProperties() const;
    // Computed on first use and then read from the block, so strings sharing it share the answer
    // too. updateProperties() can be const because it changes the block that d points at and not
    // d. The masked bit, 0x2 here, becomes true through the conversion to bool.
    bool isSimpleText() const { if (!(d->flags & PropertiesComputed)) updateProperties(); return d->flags & SimpleText; }
    bool isRightToLeft() const { if (!(d->flags & PropertiesComputed)) updateProperties(); return d->flags & RightToLeft; }

    // Numbers and formatting (kuvstringnumber.cpp). ok, when given, is always written.
    long long toLongLong(bool *ok = nullptr, int base = 10) const;
    unsigned long long toULongLong(bool *ok = nullptr, int base = 10) const;
    long toLong(bool *ok = nullptr, int base = 10) const;
    unsigned long toULong(bool *ok = nullptr, int base = 10) const;
    int toInt(bool *ok = nullptr, int base = 10) const;
    unsigned int toUInt(bool *ok = nullptr, int base = 10) const;
    short toShort(bool *ok = nullptr, int base = 10) const;
    unsigned short toUShort(bool *ok = nullptr, int base = 10) const;
    double toDouble(bool *ok = nullptr) const;
    float toFloat(bool *ok = nullptr) const;

    CkuvString &setNum(long long n, int base = 10);
    CkuvString &setNum(unsigned long long n, int base = 10);
    CkuvString &setNum(double n, char format = 'g', int precision = 6);
    // Signed types widen to long long and unsigned ones to unsigned long long, so the value is
    // kept exactly. Without these overloads a plain int would be ambiguous, as it converts equally
    // well to either 64-bit type or to double.
    CkuvString &setNum(int n, int base = 10) { return setNum(static_cast<long long>(n), base); }
    CkuvString &setNum(unsigned int n, int base = 10) { return setNum(static_cast<unsigned long long>(n), base); }
    CkuvString &setNum(long n, int base = 10) { return setNum(static_cast<long long>(n), base); }
    CkuvString &setNum(unsigned long n, int base = 10) { return setNum(static_cast<unsigned long long>(n), base); }
    CkuvString &setNum(short n, int base = 10) { return setNum(static_cast<long long>(n), base); }
    CkuvString &setNum(unsigned short n, int base = 10) { return setNum(static_cast<unsigned long long>(n), base); }
    // Widening is exact but exposes the rounding already present in the float: 0.1f becomes about
    // 0.10000000149. A higher precision than the default can bring those extra digits into the
    // text.
    CkuvString &setNum(float n, char format = 'g', int precision = 6) { return setNum(static_cast<double>(n), format, precision); }

    static CkuvString number(int n, int base = 10);
    static CkuvString number(unsigned int n, int base = 10);
    static CkuvString number(long n, int base = 10);
    static CkuvString number(unsigned long n, int base = 10);
    static CkuvString number(long long n, int base = 10);
    static CkuvString number(unsigned long long n, int base = 10);
    static CkuvString number(double n, char format = 'g', int precision = 6);

    CkuvString arg(const CkuvString &a, int fieldWidth = 0, const CkuvChar &fill = CkuvChar(' ')) const;
    CkuvString arg(long long a, int fieldWidth = 0, int base = 10, const CkuvChar &fill = CkuvChar(' ')) const;
    CkuvString arg(unsigned long long a, int fieldWidth = 0, int base = 10, const CkuvChar &fill = CkuvChar(' ')) const;
    CkuvString arg(CkuvChar a, int fieldWidth = 0, const CkuvChar &fill = CkuvChar(' ')) const;
    CkuvString arg(char a, int fieldWidth = 0, const CkuvChar &fill = CkuvChar(' ')) const;
    CkuvString arg(double a, int fieldWidth = 0, char format = 'g', int precision = -1,
                   const CkuvChar &fill = CkuvChar(' ')) const;
    // This and the following integer overloads pick the 64-bit version by signedness, so a short
    // of -1 arrives as -1 and an unsigned int of 4294967295 does not turn negative.
    CkuvString arg(int a, int fieldWidth = 0, int base = 10, const CkuvChar &fill = CkuvChar(' ')) const
    {
        return arg(static_cast<long long>(a), fieldWidth, base, fill);
    }
    CkuvString arg(unsigned int a, int fieldWidth = 0, int base = 10, const CkuvChar &fill = CkuvChar(' ')) const
    {
        return arg(static_cast<unsigned long long>(a), fieldWidth, base, fill);
    }
    CkuvString arg(long a, int fieldWidth = 0, int base = 10, const CkuvChar &fill = CkuvChar(' ')) const
    {
        return arg(static_cast<long long>(a), fieldWidth, base, fill);
    }
    CkuvString arg(unsigned long a, int fieldWidth = 0, int base = 10, const CkuvChar &fill = CkuvChar(' ')) const
    {
        return arg(static_cast<unsigned long long>(a), fieldWidth, base, fill);
    }
    CkuvString arg(short a, int fieldWidth = 0, int base = 10, const CkuvChar &fill = CkuvChar(' ')) const
    {
        return arg(static_cast<long long>(a), fieldWidth, base, fill);
    }
    CkuvString arg(unsigned short a, int fieldWidth = 0, int base = 10, const CkuvChar &fill = CkuvChar(' ')) const
    {
        return arg(static_cast<unsigned long long>(a), fieldWidth, base, fill);
    }
    // The text is decoded as UTF-8 before it is put in, and the field width therefore applies to
    // the decoded string and not to its bytes.
    CkuvString arg(const char *a, int fieldWidth = 0, const CkuvChar &fill = CkuvChar(' ')) const
    {
        return arg(CkuvString(a), fieldWidth, fill);
    }
    // The forms with two to four strings hand over all values in one call through an array of
    // pointers. The array and any temporaries behind the references last until multiArg() returns,
    // so the pointers must not be kept beyond it.
    CkuvString arg(const CkuvString &a1, const CkuvString &a2) const
    {
        const CkuvString *args[2] = {&a1, &a2};
        return multiArg(2, args);
    }
    CkuvString arg(const CkuvString &a1, const CkuvString &a2, const CkuvString &a3) const
    {
        const CkuvString *args[3] = {&a1, &a2, &a3};
        return multiArg(3, args);
    }
    CkuvString arg(const CkuvString &a1, const CkuvString &a2, const CkuvString &a3, const CkuvString &a4) const
    {
        const CkuvString *args[4] = {&a1, &a2, &a3, &a4};
        return multiArg(4, args);
    }
    // n has to match the number of pointers in args, since the array carries no length or end
    // mark.
    CkuvString multiArg(int n, const CkuvString **args) const;

    // The positions count the hidden this argument as 1, so the format is 2 and the first value is
    // 3. In vsprintf() the 0 says that there are no separate values to check against the format.
    CkuvString &sprintf(const char *format, ...) KUV_PRINTF_FORMAT(2, 3);
    CkuvString &vsprintf(const char *format, va_list ap) KUV_PRINTF_FORMAT(2, 0);

    // Members taking a regular expression (kuvstringregexp.cpp).
    int indexOf(const CkuvRegExp &rx, int from = 0) const;
    int lastIndexOf(const CkuvRegExp &rx, int from = -1) const;
    int count(const CkuvRegExp &rx) const;
    bool contains(const CkuvRegExp &rx) const { return indexOf(rx, 0) != -1; }
    CkuvString &replace(const CkuvRegExp &rx, const CkuvString &after);
    // Removal is replacement by a null string, so matching follows the same path as replace().
    CkuvString &remove(const CkuvRegExp &rx) { return replace(rx, CkuvString()); }
    CkuvStringList split(const CkuvRegExp &rx, SplitBehavior behavior = KeepEmptyParts) const;
    CkuvString section(const CkuvRegExp &rx, int start, int end = -1, SectionFlags flags = SectionDefault) const;

    // Hands out the block without adding a reference. The pointer is good only while some string
    // still holds that block, and an edit of this one may replace it.
    Data *data_ptr() const noexcept { return d; }

private:
    // Takes over a reference that the caller already owns and leaves the count alone, as suits a
    // newly allocated block.
    explicit CkuvString(Data *dd) noexcept : d(dd) {}
    // Adds a reference of its own, for a block that others go on holding. The bool is never read
    // and only selects this overload; picking the wrong one of the two leaves the count off by
    // one, which leaks the block or frees it too early.
    CkuvString(Data *dd, bool /*addRef*/) noexcept : d(dd) { d->ref.ref(); }
    static Data *fromAscii_helper(const char *str, int size);
    static Data *allocateData(int alloc);
    // Makes room for n more units behind the end (private block); false when
    // no memory could be had, the string then being unchanged.
    bool growFor(int n);
    bool reallocData(int alloc);
    template <typename Unit, typename Owner, typename Finder>
    friend void kuvReplaceAll(Owner *, int, const Unit *, int, Finder);
    // The UTF-8 decoders write their results into a block of the string.
    friend struct CkuvUtfBlocks;

    // Has to point at a block at all times: size(), isEmpty() and the copy constructor follow it
    // without a null test. Absence of text is expressed by shared_null and not by a null pointer.
    Data *d;
};

// Holds because the object is one pointer to a block elsewhere and nothing in the block points
// back at it, so its bytes can be moved to another address. A member pointing into the object
// itself would break this.
KUV_DECLARE_ELEMENT_KIND(CkuvString, KUV_RELOCATABLE_TYPE)
KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvString::SectionFlags)

inline bool operator==(const char *a, const CkuvString &b) { return b == a; }
inline bool operator!=(const char *a, const CkuvString &b) { return !(b == a); }
inline bool operator==(const CkuvLatin1String &a, const CkuvString &b) { return b == a; }
inline bool operator!=(const CkuvLatin1String &a, const CkuvString &b) { return !(b == a); }

// Copying a only shares its block; the append then works on t, leaving a unchanged. The const
// result makes a statement such as a + b = c fail to compile, and assigning the result to an
// existing string selects the copying operator instead of the moving one.
inline const CkuvString operator+(const CkuvString &a, const CkuvString &b) { CkuvString t(a); t += b; return t; }
inline const CkuvString operator+(const CkuvString &a, CkuvChar b) { CkuvString t(a); t += b; return t; }
inline const CkuvString operator+(CkuvChar a, const CkuvString &b) { CkuvString t(a); t += b; return t; }
inline const CkuvString operator+(const CkuvString &a, const char *b) { CkuvString t(a); t += CkuvString(b); return t; }
// The left operand is decoded as UTF-8 into t by the converting constructor, so a null pointer
// simply contributes no text.
inline const CkuvString operator+(const char *a, const CkuvString &b) { CkuvString t(a); t += b; return t; }
inline const CkuvString operator+(const CkuvString &a, const CkuvLatin1String &b) { CkuvString t(a); t += b; return t; }

// Hash of the UTF-16 units for hash keys.
KUV_EXPORT kuint32 kuvHash(const CkuvString &key);

} // namespace Zarvik
