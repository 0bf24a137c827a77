/*
 * Holds bytes in a reference-counted block that copies share until one of them is about to be
 * written. Copying an array bumps the count of its block; the writing accessors first call
 * detach(), which leaves the object with a block of its own and the bytes inside it. The const
 * accessors read through d->data without touching the count. Null is a matter of identity, d being
 * &shared_null, while emptiness is a matter of size. Comparison, concatenation and C-string
 * overloads are thin wrappers that build a temporary array or forward to one central function.
 */
#pragma once
// Implicitly shared, zero-terminated bytes that may hold zero bytes.
//
// The number members (toInt ... number) live in kuvbytearraynumber.cpp; the
// inline overloads below only forward to them.

#include "kernel/kuvglobal.h"

#include <cstring>
#include <string>
#include <utility>

namespace Zarvik {

// A forward declaration is enough here, since the list appears only as the return type of split();
// a caller of split() needs the full template.
template <typename T>
class CkuvList;

class KUV_EXPORT CkuvByteArray {
public:
    // One block: header and bytes in a single allocation, with array as its tail. data points
    // either at array or at bytes kept elsewhere, and detach() treats the second case like a
    // shared block.
    struct Data {
        CkuvRefCount ref;
        // Bytes of room, not counting the closing 0, for which the one element of array already
        // leaves space.
        int alloc;
        int size;
        char *data;
        char array[1];
    };
    // The default constructor and the move constructor count a reference here as on an ordinary
    // block, so an object that points here has one to give back.
    static Data shared_null;
    // Distinct from shared_null because isNull() compares addresses: an array on this block does
    // not count as null.
    static Data shared_empty;

    CkuvByteArray() noexcept : d(&shared_null) { d->ref.ref(); }
    CkuvByteArray(const char *str);
    CkuvByteArray(const char *data, int size);
    // size < 1 gives the null byte array.
    CkuvByteArray(int size, char c);
    CkuvByteArray(const CkuvByteArray &other) noexcept : d(other.d) { d->ref.ref(); }
    // The block changes hands with its count untouched, so one that was private stays private. The
    // source gets a counted shared_null, which leaves it a valid null array for its destructor or
    // for later use.
    CkuvByteArray(CkuvByteArray &&other) noexcept : d(other.d) { other.d = &shared_null; shared_null.ref.ref(); }
    ~CkuvByteArray();

    CkuvByteArray &operator=(const CkuvByteArray &other);
    // Swapping leaves both counts as they were and makes self-move harmless. The old block of this
    // array lives on in other until that object is destroyed or assigned.
    CkuvByteArray &operator=(CkuvByteArray &&other) noexcept { std::swap(d, other.d); return *this; }
    CkuvByteArray &operator=(const char *str);

    static CkuvByteArray fromRawData(const char *data, int size);
    static CkuvByteArray fromStdString(const std::string &s) { return CkuvByteArray(s.data(), int(s.size())); }
    // The size is passed along so that zero bytes survive: three bytes a, 0, b give a string of
    // length 3, where a plain C string would end after the a.
    std::string toStdString() const { return std::string(d->data, std::size_t(d->size)); }

    int size() const noexcept { return d->size; }
    int length() const noexcept { return d->size; }
    int count() const noexcept { return d->size; }
    int capacity() const noexcept { return d->alloc; }
    bool isEmpty() const noexcept { return d->size == 0; }
    bool isNull() const noexcept { return d == &shared_null; }
    // Looks at the count alone; detach() also asks whether the bytes lie in the block's own array,
    // so it may still copy when this is true.
    bool isDetached() const noexcept { return d->ref == 1; }
    bool isSharedWith(const CkuvByteArray &other) const noexcept { return d == other.d; }

    void clear();
    void resize(int size);
    void realloc(int alloc);
    void reserve(int size);
    void squeeze();
    void truncate(int pos);
    void chop(int n);
    CkuvByteArray &fill(char c, int size = -1);
    void expand(int i);
    void detach()
    {
        // Either condition calls for a new block: a count other than 1 means another holder would
        // see the write, and data away from array means the bytes are not the block's own. A
        // private block passes untouched and keeps its spare capacity.
        if (d->ref != 1 || d->data != d->array)
            realloc(d->size);
    }

    // Called on a non-const object even for mere reading, and then may copy; constData() avoids
    // that. Pointers taken before a detach may refer to the old block.
    char *data() { detach(); return d->data; }
    const char *data() const noexcept { return d->data; }
    const char *constData() const noexcept { return d->data; }

    char at(int i) const
    {
        // The index must be below size, so the closing 0 at index size is out of range here,
        // though constData() can reach it.
        KUV_ASSERT(i >= 0 && i < size());
        return d->data[i];
    }
    char operator[](int i) const { return at(i); }
    char operator[](unsigned int i) const { return at(int(i)); }
    // Do not keep the reference across a copy of the array: the copy shares the block, and a later
    // write through the reference changes both.
    char &operator[](int i)
    {
        KUV_ASSERT(i >= 0 && i < size());
        detach();
        return d->data[i];
    }
    // Whichever of begin() and end() runs first detaches, and the other then finds the block
    // private. Copying the array between the two calls makes the second detach again, leaving the
    // pointers in different blocks.
    char *begin() { return data(); }
    char *end() { return data() + d->size; }
    const char *begin() const noexcept { return d->data; }
    const char *end() const noexcept { return d->data + d->size; }

    CkuvByteArray &append(const CkuvByteArray &ba);
    CkuvByteArray &append(const char *str);
    CkuvByteArray &append(const char *data, int len);
    CkuvByteArray &append(char c);
    CkuvByteArray &prepend(const CkuvByteArray &ba);
    CkuvByteArray &prepend(const char *str);
    CkuvByteArray &prepend(const char *data, int len);
    CkuvByteArray &prepend(char c);
    CkuvByteArray &insert(int pos, const CkuvByteArray &ba);
    CkuvByteArray &insert(int pos, const char *str);
    CkuvByteArray &insert(int pos, char c);
    CkuvByteArray &remove(int pos, int len);
    CkuvByteArray &replace(int pos, int len, const CkuvByteArray &after);
    CkuvByteArray &replace(const CkuvByteArray &before, const CkuvByteArray &after);
    CkuvByteArray &replace(const char *before, const char *after)
    {
        return replace(CkuvByteArray(before), CkuvByteArray(after));
    }
    CkuvByteArray &replace(char before, const CkuvByteArray &after);
    CkuvByteArray &replace(char before, char after);

    CkuvByteArray &operator+=(const CkuvByteArray &ba) { return append(ba); }
    CkuvByteArray &operator+=(const char *str) { return append(str); }
    CkuvByteArray &operator+=(char c) { return append(c); }

    CkuvByteArray left(int n) const;
    CkuvByteArray right(int n) const;
    CkuvByteArray mid(int pos, int len = -1) const;
    CkuvList<CkuvByteArray> split(char sep) const;
    CkuvByteArray toLower() const;
    CkuvByteArray toUpper() const;
    CkuvByteArray trimmed() const;
    CkuvByteArray simplified() const;
    CkuvByteArray leftJustified(int width, char fill = ' ', bool truncate = false) const;
    CkuvByteArray rightJustified(int width, char fill = ' ', bool truncate = false) const;

    int indexOf(char c, int from = 0) const;
    int indexOf(const CkuvByteArray &ba, int from = 0) const;
    // strlen must not see a null pointer, hence the length 0 for it. The pattern is wrapped for
    // the duration of the call, so str has to stay valid just that long.
    int indexOf(const char *str, int from = 0) const { return indexOf(CkuvByteArray::fromRawData(str, str ? int(std::strlen(str)) : 0), from); }
    int lastIndexOf(char c, int from = -1) const;
    int lastIndexOf(const CkuvByteArray &ba, int from = -1) const;
    int lastIndexOf(const char *str, int from = -1) const { return lastIndexOf(CkuvByteArray::fromRawData(str, str ? int(std::strlen(str)) : 0), from); }
    bool contains(char c) const { return indexOf(c) != -1; }
    bool contains(const CkuvByteArray &ba) const { return indexOf(ba) != -1; }
    bool contains(const char *str) const { return indexOf(str) != -1; }
    int count(const CkuvByteArray &ba) const;
    int count(const char *str) const;
    int count(char c) const;

    bool startsWith(const CkuvByteArray &ba) const;
    bool startsWith(const char *str) const;
    bool startsWith(char c) const;
    bool endsWith(const CkuvByteArray &ba) const;
    bool endsWith(const char *str) const;
    bool endsWith(char c) const;

    CkuvByteArray toBase64() const;
    static CkuvByteArray fromBase64(const CkuvByteArray &base64);

    // Numbers (kuvbytearraynumber.cpp). ok, when given, is always written.
    long long toLongLong(bool *ok = nullptr, int base = 10) const;
    unsigned long long toULongLong(bool *ok = nullptr, int base = 10) const;
    // The narrower integer forms read the full 64-bit value first and then test the range: "70000"
    // read by toShort() gives 0 with ok false, not the low 16 bits, 4464. The parser receives
    // constData() without a length, so it relies on the closing 0.
    int toInt(bool *ok = nullptr, int base = 10) const;
    unsigned int toUInt(bool *ok = nullptr, int base = 10) const;
    short toShort(bool *ok = nullptr, int base = 10) const;
    unsigned short toUShort(bool *ok = nullptr, int base = 10) const;
    double toDouble(bool *ok = nullptr) const;
    float toFloat(bool *ok = nullptr) const;

    // Replaces the whole content: the new text is built first and then swapped in by move
    // assignment.
    CkuvByteArray &setNum(long long n, int base = 10);
    CkuvByteArray &setNum(unsigned long long n, int base = 10);
    CkuvByteArray &setNum(double n, char format = 'g', int precision = 6);
    // Signed types widen to long long and unsigned ones to unsigned long long, so 65535 as
    // unsigned short stays 65535 and -1 as short stays -1. A plain long matches no overload
    // exactly and needs a cast.
    CkuvByteArray &setNum(int n, int base = 10) { return setNum(static_cast<long long>(n), base); }
    CkuvByteArray &setNum(unsigned int n, int base = 10) { return setNum(static_cast<unsigned long long>(n), base); }
    CkuvByteArray &setNum(short n, int base = 10) { return setNum(static_cast<long long>(n), base); }
    CkuvByteArray &setNum(unsigned short n, int base = 10) { return setNum(static_cast<unsigned long long>(n), base); }
    CkuvByteArray &setNum(float n, char format = 'g', int precision = 6) { return setNum(static_cast<double>(n), format, precision); }

    // The number() forms run setNum() on a temporary array and return a copy, which costs one more
    // count on the block.
    static CkuvByteArray number(int n, int base = 10);
    static CkuvByteArray number(unsigned int n, int base = 10);
    static CkuvByteArray number(long long n, int base = 10);
    static CkuvByteArray number(unsigned long long n, int base = 10);
    static CkuvByteArray number(double n, char format = 'g', int precision = 6);

    // Hands out the block without counting a reference; the pointer is good only while some array
    // holds the block.
    Data *data_ptr() const noexcept { return d; }

private:
    // Takes over a reference the caller already holds, as with a freshly made block. Using it on a
    // block that another array owns would leave the count one short.
    explicit CkuvByteArray(Data *dd) noexcept : d(dd) {}
    // Adds a reference of its own, for blocks already held elsewhere. The bool only selects this
    // overload; its value is ignored.
    CkuvByteArray(Data *dd, bool /*addRef*/) noexcept : d(dd) { d->ref.ref(); }
    static void freeData(Data *x);
    // Makes room for n more bytes behind the end (private block); false when
    // no memory could be had, the array then being unchanged.
    bool growFor(int n);
    bool reallocData(int alloc);
    template <typename Unit, typename Owner, typename Finder>
    friend void kuvReplaceAll(Owner *, int, const Unit *, int, Finder);
    friend struct CkuvUtfBlocks;

    Data *d;
};

// The object is a single pointer and its block does not point back at it, so it can be moved in
// memory by copying its bytes, with no change to the count.
KUV_DECLARE_ELEMENT_KIND(CkuvByteArray, KUV_RELOCATABLE_TYPE)

// Byte comparison; a null and an empty array compare equal.
KUV_EXPORT bool operator==(const CkuvByteArray &a, const CkuvByteArray &b);
KUV_EXPORT bool operator==(const CkuvByteArray &a, const char *b);
inline bool operator==(const char *a, const CkuvByteArray &b) { return b == a; }
inline bool operator!=(const CkuvByteArray &a, const CkuvByteArray &b) { return !(a == b); }
inline bool operator!=(const CkuvByteArray &a, const char *b) { return !(a == b); }
inline bool operator!=(const char *a, const CkuvByteArray &b) { return !(b == a); }
// Unsigned byte order, then length.
KUV_EXPORT int kuvByteArrayCompare(const CkuvByteArray &a, const CkuvByteArray &b);
// These four test the sign of one comparison, so they agree with each other: "ab" sorts before
// "abc", and byte 0x80 after 0x7f.
inline bool operator<(const CkuvByteArray &a, const CkuvByteArray &b) { return kuvByteArrayCompare(a, b) < 0; }
inline bool operator<=(const CkuvByteArray &a, const CkuvByteArray &b) { return kuvByteArrayCompare(a, b) <= 0; }
inline bool operator>(const CkuvByteArray &a, const CkuvByteArray &b) { return kuvByteArrayCompare(a, b) > 0; }
inline bool operator>=(const CkuvByteArray &a, const CkuvByteArray &b) { return kuvByteArrayCompare(a, b) >= 0; }

// The temporary starts out sharing the block of a, and += then works on the temporary. As +=
// returns a reference, the result is copy-constructed from it, which again just counts a
// reference.
inline CkuvByteArray operator+(const CkuvByteArray &a, const CkuvByteArray &b) { return CkuvByteArray(a) += b; }
inline CkuvByteArray operator+(const CkuvByteArray &a, const char *b) { return CkuvByteArray(a) += b; }
inline CkuvByteArray operator+(const CkuvByteArray &a, char b) { return CkuvByteArray(a) += b; }
inline CkuvByteArray operator+(const char *a, const CkuvByteArray &b) { return CkuvByteArray(a) += b; }
// The explicit length 1 is needed because a lone char has no closing 0 behind it; it also lets a
// zero byte be prepended.
inline CkuvByteArray operator+(char a, const CkuvByteArray &b) { return CkuvByteArray(&a, 1) += b; }

// Case-insensitive comparison of two C strings through the simple lower-case
// mapping of Latin-1; a null pointer sorts before everything.
KUV_EXPORT int kuvStricmp(const char *a, const char *b);

// Hash of the bytes (unsigned) for hash keys.
KUV_EXPORT kuint32 kuvHash(const CkuvByteArray &key);

} // namespace Zarvik
