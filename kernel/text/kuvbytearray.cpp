/*
 * Holds a reference-counted byte array and its editing, searching, Base64 and comparison code. A
 * value points to a header whose data member leads either to bytes in the same block or, after
 * fromRawData, to the caller's memory. Copies share the header, so an edit first needs a block
 * with a count of one and its bytes in place; reallocData provides it, mostly by way of growFor or
 * resize. Two static headers stand for the null and the empty array. The editing calls return no
 * error, so code that depends on a new size compares it afterwards.
 */
#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvbytearray_p.h"

#include "kernel/text/kuvbytearraymatcher.h"
#include "kernel/thread/kuvblockpool_p.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvtextalgorithms_p.h"
#include "kernel/text/kuvtextunicodetables.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Zarvik {

// Both statics have the same contents, so only their address tells null from empty. With an alloc
// of 0, a first append finds no room in them and moves to a block of its own.
CkuvByteArray::Data CkuvByteArray::shared_null = {CkuvRefCount(CkuvRefCount::Static), 0, 0, CkuvByteArray::shared_null.array, {0}};
CkuvByteArray::Data CkuvByteArray::shared_empty = {CkuvRefCount(CkuvRefCount::Static), 0, 0, CkuvByteArray::shared_empty.array, {0}};

namespace {

// The offset of array, not the size of Data, so the bytes start right behind the members and no
// padding is counted.
const std::size_t HeaderSize = offsetof(CkuvByteArray::Data, array);
const int MaxAlloc = INT_MAX - 128;

// alloc leaves out the terminating zero, which the last 1 adds: an alloc of 10 takes the header
// and 11 bytes.
inline std::size_t blockBytes(int alloc) { return HeaderSize + std::size_t(alloc) + 1; }

// A raw-data header's alloc is the size of the data it points to; its block
// holds the header alone.
inline std::size_t blockBytes(const CkuvByteArray::Data *x) { return blockBytes(x->data == x->array ? x->alloc : 0); }

} // namespace

// The block comes back with a count of one, size 0 and a zero byte in place. The caller fills in
// the bytes, the size and the new terminating zero. Null means a capacity out of range or no
// memory.
CkuvByteArray::Data *kuvAllocateByteArrayData(int alloc)
{
    if (alloc < 0 || alloc > MaxAlloc)
        return nullptr;
    auto *x = static_cast<CkuvByteArray::Data *>(CkuvBlockPool::take(blockBytes(alloc)));
    if (!x)
        return nullptr;
    new (&x->ref) CkuvRefCount(1);
    x->alloc = alloc;
    x->size = 0;
    x->data = x->array;
    x->array[0] = 0;
    return x;
}

namespace {

// Capacity to ask for when n bytes are needed, or -1 above MaxAlloc. Within 64 bytes of the limit
// it goes straight to MaxAlloc. n is a long long so that callers can add to an int size without
// overflow.
int growth(long long n)
{
    if (n > MaxAlloc - 64)
        return n > MaxAlloc ? -1 : MaxAlloc;
    return kuvAllocMore(int(n), 20);
}

// The cast matters where char is signed: std::isspace is undefined for negative values other than
// EOF.
inline bool isSpaceByte(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

void CkuvByteArray::freeData(Data *x)
{
    // The size handed back must match the one the block was taken for, so alloc and data have to
    // be right at this point. For raw data only the header goes; the bytes stay with the caller.
    CkuvBlockPool::give(x, blockBytes(x));
}

CkuvByteArray::CkuvByteArray(const char *str)
{
    // Null text gives the null array and "" the empty one. Text that is too long or finds no
    // memory also ends as null. Only these shared headers reach the ref() at the end, as a fresh
    // block already counts one.
    if (!str) {
        d = &shared_null;
    } else if (!*str) {
        d = &shared_empty;
    } else {
        const std::size_t len = std::strlen(str);
        d = len <= std::size_t(MaxAlloc) ? kuvAllocateByteArrayData(int(len)) : nullptr;
        if (d) {
            std::memcpy(d->array, str, len + 1);
            d->size = int(len);
            return;
        }
        d = &shared_null;
    }
    d->ref.ref();
}

CkuvByteArray::CkuvByteArray(const char *data, int size)
{
    // Here data needs no terminating zero and may contain zero bytes. A size below 1, negative
    // ones included, gives the empty array, not a strlen.
    if (!data) {
        d = &shared_null;
    } else if (size < 1) {
        d = &shared_empty;
    } else if ((d = kuvAllocateByteArrayData(size))) {
        std::memcpy(d->array, data, std::size_t(size));
        d->array[size] = 0;
        d->size = size;
        return;
    } else {
        d = &shared_null;
    }
    d->ref.ref();
}

CkuvByteArray::CkuvByteArray(int size, char c)
{
    // Unlike the constructor from data, a size below 1 gives null here, as does a failed
    // allocation. Callers that write into the result compare its size first.
    if (size < 1 || !(d = kuvAllocateByteArrayData(size))) {
        d = &shared_null;
        d->ref.ref();
        return;
    }
    std::memset(d->array, c, std::size_t(size));
    d->array[size] = 0;
    d->size = size;
}

CkuvByteArray::~CkuvByteArray()
{
    // A count of one is this value's own: nobody else can change it, so the
    // block goes without the atomic decrement (the common end of a result).
    if (d->ref.load() == 1 || !d->ref.deref())
        freeData(d);
}

CkuvByteArray &CkuvByteArray::operator=(const CkuvByteArray &other)
{
    // The new count goes up before the old one goes down, so assigning a value to itself cannot
    // free its block: a count of 1 goes to 2 and back to 1.
    other.d->ref.ref();
    if (!d->ref.deref())
        freeData(d);
    d = other.d;
    return *this;
}

CkuvByteArray &CkuvByteArray::operator=(const char *str)
{
    if (!str || !*str)
        return *this = CkuvByteArray(str);
    const std::size_t len = std::strlen(str);
    // The block is reused when it is this array's own and the text fills at least half of it. With
    // an alloc of 100, 50 to 99 bytes are copied in place; a shorter text gets a smaller block.
    // Otherwise the new array is built before the old block is let go, so str may point into it.
    if (d->ref == 1 && d->data == d->array && len < std::size_t(d->alloc) && len * 2 >= std::size_t(d->alloc)) {
        if (str >= d->array && str <= d->array + d->alloc)
            std::memmove(d->array, str, len + 1); // may be a tail of this array
        else
            std::memcpy(d->array, str, len + 1);
        d->size = int(len);
        return *this;
    }
    return *this = CkuvByteArray(str);
}

CkuvByteArray CkuvByteArray::fromRawData(const char *data, int size)
{
    // The bytes are not copied: they must stay alive and unchanged as long as this value or a copy
    // shares the header. The block is a header with one spare zero byte.
    auto *x = static_cast<Data *>(CkuvBlockPool::take(blockBytes(0)));
    if (!x)
        return CkuvByteArray();
    new (&x->ref) CkuvRefCount(1);
    x->array[0] = 0;
    // Without bytes the header points to its own zero byte, so it counts as an ordinary block of
    // alloc 0.
    if (!data || size <= 0) {
        x->data = x->array;
        x->alloc = x->size = 0;
    } else {
        // data differing from array is what marks raw data; the storage functions test for it and
        // copy the bytes out before a write, which is why the const_cast can stand.
        x->data = const_cast<char *>(data);
        x->alloc = x->size = size;
    }
    return CkuvByteArray(x);
}

void CkuvByteArray::clear()
{
    if (!isNull())
        *this = CkuvByteArray();
}

// ---- storage ----------------------------------------------------------------

bool CkuvByteArray::reallocData(int alloc)
{
    // Moves the array to a block of its own with exactly this capacity, cutting the contents if
    // they are longer. On false, d is as it was.
    if (alloc < 0 || alloc > MaxAlloc)
        return false;
    if (d->ref == 1 && d->data == d->array) {
        // Counts the header, the bytes that survive and one more for the terminating zero: with a
        // size of 5 going from alloc 20 to 40, that is the header and 6 bytes.
        const std::size_t keep = blockBytes(std::min(d->size, alloc));
        auto *x = static_cast<Data *>(CkuvBlockPool::resize(d, blockBytes(d->alloc), blockBytes(alloc), keep));
        if (!x)
            return false;
        // The header was carried over with its count and size, but alloc is the old one and data
        // may still point into the old block.
        x->alloc = alloc;
        x->data = x->array;
        if (x->size > alloc) {
            x->size = alloc;
            x->array[alloc] = 0;
        }
        d = x;
        return true;
    }
    // Shared or raw bytes are copied to a fresh block. The old header loses its reference only
    // after the copy, since that may free it.
    Data *x = kuvAllocateByteArrayData(alloc);
    if (!x)
        return false;
    x->size = std::min(alloc, d->size);
    std::memcpy(x->array, d->data, std::size_t(x->size));
    x->array[x->size] = 0;
    if (!d->ref.deref())
        freeData(d);
    d = x;
    return true;
}

void CkuvByteArray::realloc(int alloc) { reallocData(alloc); }

void CkuvByteArray::reserve(int size)
{
    // Does not shrink the contents, as the current size is the least asked for. A shared or raw
    // array gets its own block even when its capacity would do.
    if (d->ref != 1 || d->data != d->array || size > d->alloc)
        reallocData(std::max(size, d->size));
}

void CkuvByteArray::squeeze()
{
    // A raw-data header has size equal to alloc, so it is left alone here.
    if (d->size < d->alloc && d != &shared_null && d != &shared_empty)
        reallocData(d->size);
}

void CkuvByteArray::resize(int size)
{
    // Going to zero drops the block, and any reserved capacity with it.
    if (size <= 0) {
        Data *x = &shared_empty;
        x->ref.ref();
        if (!d->ref.deref())
            freeData(d);
        d = x;
        return;
    }
    const bool own = d->ref == 1 && d->data == d->array;
    // An own block stays when the array grows within it or shrinks to no less than about half.
    // With an alloc of 100 and a size of 80, resize(49) keeps the block (50 >= 50), while
    // resize(48) moves to a smaller one.
    if (!(own && size < d->alloc && (size >= d->size || size + 1 >= d->alloc / 2))) {
        const int want = growth(static_cast<long long>(size) + 1);
        if (want < size || !reallocData(want))
            return;
    }
    if (d->alloc < size)
        return;
    // When the array grows, the bytes past the old size are not set; the caller has to write them.
    d->size = size;
    d->data[size] = 0;
}

bool CkuvByteArray::growFor(int n)
{
    // Makes room for n more bytes in an own block but leaves size alone. The caller writes the
    // bytes, then size, then the terminating zero. On false the array is unchanged.
    const long long newSize = static_cast<long long>(d->size) + n;
    if (d->ref != 1 || d->data != d->array || newSize >= d->alloc) {
        const int want = growth(newSize + 1);
        if (want < newSize || !reallocData(want))
            return false;
    }
    return true;
}

void CkuvByteArray::truncate(int pos)
{
    // A negative pos empties the array; one at or past the end does nothing.
    if (pos < d->size)
        resize(pos);
}

void CkuvByteArray::chop(int n)
{
    if (n > 0)
        resize(int(std::max(0LL, static_cast<long long>(d->size) - n)));
}

CkuvByteArray &CkuvByteArray::fill(char c, int size)
{
    // A negative size means the current one.
    resize(size < 0 ? d->size : size);
    if (d->size) {
        detach();
        std::memset(d->data, c, std::size_t(d->size));
    }
    return *this;
}

void CkuvByteArray::expand(int i)
{
    // Makes index i valid: with a size of 5, expand(9) gives a size of 10, and expand(2) keeps 5.
    // The upper check keeps i + 1 from overflowing.
    if (i >= 0 && i < MaxAlloc)
        resize(std::max(i + 1, d->size));
}

// ---- editing ----------------------------------------------------------------

CkuvByteArray &CkuvByteArray::append(const CkuvByteArray &ba)
{
    // Nothing to keep, so ba's block is shared without copying bytes. Null becomes empty this way
    // when ba is empty.
    if (d == &shared_null || d == &shared_empty)
        return *this = ba;
    if (ba.isNull())
        return *this;
    // The temporary holds a reference to ba's block during the call, so the bytes outlast a
    // reallocation even when ba is this array.
    return append(CkuvByteArray(ba).constData(), ba.size());
}

CkuvByteArray &CkuvByteArray::append(const char *str)
{
    if (!str)
        return *this;
    return append(str, -1);
}

CkuvByteArray &CkuvByteArray::append(const char *data, int len)
{
    if (!data)
        return *this;
    if (len < 0) {
        const std::size_t l = std::strlen(data);
        if (l > std::size_t(MaxAlloc))
            return *this;
        len = int(l);
    }
    if (!len)
        return *this;
    // growFor may move or release the block that data points into, so such bytes are copied out
    // first.
    if (data >= d->data && data <= d->data + d->alloc) {
        const CkuvByteArray copy(data, len); // the bytes live in this array
        return append(copy.constData(), len);
    }
    if (!growFor(len))
        return *this;
    std::memcpy(d->data + d->size, data, std::size_t(len));
    d->size += len;
    d->data[d->size] = 0;
    return *this;
}

CkuvByteArray &CkuvByteArray::append(char c)
{
    if (growFor(1)) {
        d->data[d->size++] = c;
        d->data[d->size] = 0;
    }
    return *this;
}

CkuvByteArray &CkuvByteArray::prepend(const CkuvByteArray &ba)
{
    if (d == &shared_null || d == &shared_empty)
        return *this = ba;
    if (ba.isNull())
        return *this;
    // tmp shares ba's block, so its count is above one and the append works on a copy; ba itself
    // does not change.
    CkuvByteArray tmp(ba);
    return *this = tmp.append(*this);
}

CkuvByteArray &CkuvByteArray::prepend(const char *str)
{
    return str ? prepend(str, int(std::strlen(str))) : *this;
}

CkuvByteArray &CkuvByteArray::prepend(const char *data, int len)
{
    if (!data || len <= 0)
        return *this;
    // data may point into this array, whose bytes are about to move, so it is copied before
    // growFor.
    const CkuvByteArray copy(data, len);
    if (!growFor(len))
        return *this;
    // The 1 takes the terminating zero along: for "ab" before "cd", three bytes move up by two and
    // then two are copied in.
    std::memmove(d->data + len, d->data, std::size_t(d->size) + 1);
    std::memcpy(d->data, copy.constData(), std::size_t(len));
    d->size += len;
    return *this;
}

CkuvByteArray &CkuvByteArray::prepend(char c) { return prepend(&c, 1); }

namespace {

// Opens a gap of len bytes at pos (spaces fill a gap beyond the end) and
// returns where to copy, or null when the array could not grow.
char *openGap(CkuvByteArray *ba, int pos, int len)
{
    // With "abc", pos 5 and len 2 the size becomes 7, and bytes 3 and 4 become spaces. With pos 1
    // and len 2 the size becomes 5, and the last two bytes move from 1 to 3.
    const int oldSize = ba->size();
    const long long newSize = static_cast<long long>(std::max(pos, oldSize)) + len;
    if (newSize > MaxAlloc)
        return nullptr;
    ba->resize(int(newSize));
    // resize reports no failure, so the size is the only sign that it worked.
    if (ba->size() != newSize)
        return nullptr;
    char *p = ba->data();
    if (pos > oldSize)
        std::memset(p + oldSize, ' ', std::size_t(pos - oldSize));
    else
        std::memmove(p + pos + len, p + pos, std::size_t(oldSize - pos));
    return p + pos;
}

} // namespace

CkuvByteArray &CkuvByteArray::insert(int pos, const CkuvByteArray &ba)
{
    if (pos < 0 || ba.isEmpty())
        return *this;
    const CkuvByteArray copy(ba); // ba may be this array
    if (char *at = openGap(this, pos, copy.size()))
        std::memcpy(at, copy.constData(), std::size_t(copy.size()));
    return *this;
}

CkuvByteArray &CkuvByteArray::insert(int pos, const char *str)
{
    if (pos < 0 || !str || !*str)
        return *this;
    return insert(pos, CkuvByteArray(str));
}

CkuvByteArray &CkuvByteArray::insert(int pos, char c)
{
    if (pos < 0)
        return *this;
    if (char *at = openGap(this, pos, 1))
        *at = c;
    return *this;
}

CkuvByteArray &CkuvByteArray::remove(int pos, int len)
{
    if (len <= 0 || pos < 0 || pos >= d->size)
        return *this;
    detach();
    // The sum is a long long so that a huge len simply means up to the end. With a size of 10,
    // remove(2, 3) moves five bytes from 5 to 2 and leaves a size of 7.
    if (static_cast<long long>(pos) + len < d->size) {
        std::memmove(d->data + pos, d->data + pos + len, std::size_t(d->size - pos - len));
        resize(d->size - len);
    } else {
        resize(pos);
    }
    return *this;
}

CkuvByteArray &CkuvByteArray::replace(int pos, int len, const CkuvByteArray &after)
{
    // after may be this array, which remove changes. With pos past the end nothing is removed and
    // insert fills the gap with spaces.
    const CkuvByteArray keep(after);
    remove(pos, len);
    return insert(pos, keep);
}

CkuvByteArray &CkuvByteArray::replace(const CkuvByteArray &before, const CkuvByteArray &after)
{
    if (isNull() || (before.size() == after.size()
                     && std::memcmp(before.constData(), after.constData(), std::size_t(before.size())) == 0))
        return *this;
    // Keeps the replacement bytes alive in case after is this array.
    const CkuvByteArray a(after);
    const CkuvByteArrayMatcher matcher(before);
    kuvReplaceAll<char>(this, before.size(), a.constData(), a.size(),
                        [&](int from) { return matcher.indexIn(*this, from); });
    return *this;
}

CkuvByteArray &CkuvByteArray::replace(char before, const CkuvByteArray &after)
{
    // The length is given, so a zero byte can be replaced too.
    return replace(CkuvByteArray(&before, 1), after);
}

CkuvByteArray &CkuvByteArray::replace(char before, char after)
{
    // Looking first spares a shared array the copy when there is nothing to replace.
    if (isEmpty() || indexOf(before) == -1)
        return *this;
    detach();
    std::replace(d->data, d->data + d->size, before, after);
    return *this;
}

// ---- extraction ----------------------------------------------------------------

CkuvByteArray CkuvByteArray::left(int n) const
{
    // Asking for everything shares the block; a negative n gives the empty array.
    if (n >= d->size)
        return *this;
    return CkuvByteArray(d->data, std::max(n, 0));
}

CkuvByteArray CkuvByteArray::right(int n) const
{
    if (n >= d->size)
        return *this;
    n = std::max(n, 0);
    return CkuvByteArray(d->data + d->size - n, n);
}

CkuvByteArray CkuvByteArray::mid(int pos, int len) const
{
    if (d == &shared_null || d == &shared_empty || pos >= d->size)
        return CkuvByteArray();
    // long long keeps the sums from overflowing. With a size of 10, mid(-2, 5) loses the two
    // places before the start and gives the first 3 bytes; mid(4, -1) gives the last 6. A range
    // wholly before the start gives the empty array.
    long long p = pos, l = len;
    if (l < 0)
        l = d->size - p;
    if (p < 0) {
        l += p;
        p = 0;
    }
    if (p + l > d->size)
        l = d->size - p;
    if (p == 0 && l == d->size)
        return *this;
    return CkuvByteArray(d->data + p, int(std::max(0LL, l)));
}

CkuvList<CkuvByteArray> CkuvByteArray::split(char sep) const
{
    CkuvList<CkuvByteArray> list;
    // There is at least one piece, and empty ones are kept: "a,,b" gives three. After a separator
    // at the very end, mid returns null for the last piece.
    int start = 0;
    int end;
    while ((end = indexOf(sep, start)) != -1) {
        list.append(mid(start, end - start));
        start = end + 1;
    }
    list.append(mid(start));
    return list;
}

namespace {

template <bool Lower>
CkuvByteArray mapCase(const CkuvByteArray &in)
{
    CkuvByteArray s(in);
    if (s.isEmpty())
        return s;
    char *p = s.data();
    // Stops at the first zero byte, so whatever follows it keeps its case.
    for (int i = 0; i < s.size() && p[i]; ++i) {
        const kuint32 c = static_cast<unsigned char>(p[i]);
        const kuint32 m = Lower ? CkuvTextUnicodeTables::lower(c) : CkuvTextUnicodeTables::upper(c);
        if (m <= 0xff) // a letter whose partner lies outside Latin-1 keeps its byte
            p[i] = char(m);
    }
    return s;
}

} // namespace

CkuvByteArray CkuvByteArray::toLower() const { return mapCase<true>(*this); }
CkuvByteArray CkuvByteArray::toUpper() const { return mapCase<false>(*this); }

CkuvByteArray CkuvByteArray::trimmed() const
{
    if (d->size == 0)
        return *this;
    const char *s = d->data;
    // Nothing to trim, so the block is shared.
    if (!isSpaceByte(s[0]) && !isSpaceByte(s[d->size - 1]))
        return *this;
    int start = 0, end = d->size - 1;
    // For " ab " start stops at 1 and end at 2, a length of 2. If all bytes are spaces, start
    // passes end and the length is 0.
    while (start <= end && isSpaceByte(s[start]))
        ++start;
    while (end > start && isSpaceByte(s[end]))
        --end;
    const int l = end - start + 1;
    if (l <= 0)
        return CkuvByteArray(&shared_empty, true);
    return CkuvByteArray(s + start, l);
}

CkuvByteArray CkuvByteArray::simplified() const
{
    if (d->size == 0)
        return *this;
    // The result cannot be longer than the input, since each space written stands for at least one
    // space read; the final resize cuts it to o.
    CkuvByteArray result(d->size, '\0');
    if (result.size() != d->size)
        return *this;
    char *out = result.data();
    const char *s = d->data;
    const int n = d->size;
    int i = 0, o = 0;
    while (true) {
        while (i < n && isSpaceByte(s[i]))
            ++i;
        while (i < n && !isSpaceByte(s[i]))
            out[o++] = s[i++];
        if (i == n)
            break;
        out[o++] = ' ';
    }
    // A run of spaces at the end has left one behind: "  a  b " gives "a b " here and loses its
    // last byte.
    if (o > 0 && out[o - 1] == ' ')
        --o;
    result.resize(o);
    return result;
}

CkuvByteArray CkuvByteArray::leftJustified(int width, char fill, bool truncate) const
{
    // Only the bytes before the first zero byte count and are copied when padding. The bound is
    // needed because raw data may have no terminating zero.
    const int len = int(strnlen(d->data, std::size_t(d->size)));
    if (width > len) {
        CkuvByteArray result(width, fill);
        if (result.size() == width && len)
            std::memcpy(result.data(), d->data, std::size_t(len));
        return result;
    }
    return truncate ? left(width) : *this;
}

CkuvByteArray CkuvByteArray::rightJustified(int width, char fill, bool truncate) const
{
    const int len = int(strnlen(d->data, std::size_t(d->size)));
    if (width > len) {
        CkuvByteArray result(width, fill);
        if (result.size() == width && len)
            std::memcpy(result.data() + width - len, d->data, std::size_t(len));
        return result;
    }
    // As in leftJustified, truncating keeps the first bytes, not the last.
    return truncate ? left(width) : *this;
}

// ---- search ----------------------------------------------------------------

int CkuvByteArray::indexOf(char c, int from) const
{
    // A negative from counts from the end: with a size of 10, -3 starts at 7, and -20 at 0.
    if (from < 0)
        from = std::max(from + d->size, 0);
    if (from >= d->size)
        return -1;
    const void *hit = std::memchr(d->data + from, c, std::size_t(d->size - from));
    return hit ? int(static_cast<const char *>(hit) - d->data) : -1;
}

namespace {

inline unsigned byteValue(char c) { return static_cast<unsigned char>(c); }

} // namespace

int CkuvByteArray::indexOf(const CkuvByteArray &ba, int from) const
{
    const int l = d->size;
    const int ol = ba.d->size;
    if (from < 0)
        from = std::max(from + l, 0);
    // Also bounds an empty needle, which is found at from up to and including the size; count
    // relies on this -1 to end its loop.
    if (static_cast<long long>(from) + ol > l)
        return -1;
    if (ol == 0)
        return from;
    if (ol == 1)
        return indexOf(ba.d->data[0], from);
    // Long texts with a needle of more than 5 bytes go to the matcher; the rest use the rolling
    // search, where memcmp confirms a candidate.
    if (l > 500 && ol > 5)
        return CkuvByteArrayMatcher(ba).indexIn(*this, from);
    const char *needle = ba.d->data;
    return kuvRollingFind(d->data, l, from, needle, ol, byteValue,
                          [&](const char *w) { return std::memcmp(w, needle, std::size_t(ol)) == 0; });
}

int CkuvByteArray::lastIndexOf(char c, int from) const
{
    // A negative from counts from the end, so -1 is the last byte, and a from past the size starts
    // at the last byte too.
    if (from < 0)
        from += d->size;
    else if (from > d->size)
        from = d->size - 1;
    if (from < 0)
        return -1;
    // from == size starts at the terminating zero byte
    for (int i = from; i >= 0; --i) {
        if (d->data[i] == c)
            return i;
    }
    return -1;
}

int CkuvByteArray::lastIndexOf(const CkuvByteArray &ba, int from) const
{
    const int ol = ba.d->size;
    // The last place where ba still fits: 7 for 3 bytes in 10. It is negative when ba is longer,
    // which ends in -1 below.
    const int delta = d->size - ol;
    // Unlike the search for a char, any negative from means the end, and a from past the size
    // finds nothing.
    if (from < 0)
        from = delta;
    if (from < 0 || from > d->size)
        return -1;
    if (from > delta)
        from = delta;
    if (from < 0)
        return -1;
    if (ol == 1)
        return lastIndexOf(ba.d->data[0], from);
    if (ol == 0)
        return from;
    const char *needle = ba.d->data;
    return kuvRollingFindLast(d->data, from, needle, ol, byteValue,
                              [&](const char *w) { return std::memcmp(w, needle, std::size_t(ol)) == 0; });
}

int CkuvByteArray::count(const CkuvByteArray &ba) const
{
    // The search goes on one byte after each match, so overlapping ones count: "aa" is in "aaaa"
    // three times. An empty ba counts size + 1 times.
    int num = 0;
    int i = -1;
    if (d->size > 500 && ba.size() > 5) {
        const CkuvByteArrayMatcher matcher(ba);
        while ((i = matcher.indexIn(*this, i + 1)) != -1)
            ++num;
    } else {
        while ((i = indexOf(ba, i + 1)) != -1)
            ++num;
    }
    return num;
}

int CkuvByteArray::count(const char *str) const
{
    // Wraps str without copying it, which is enough as the wrapper lives only for this call.
    return count(fromRawData(str, str ? int(std::strlen(str)) : 0));
}

int CkuvByteArray::count(char c) const
{
    return int(std::count(d->data, d->data + d->size, c));
}

bool CkuvByteArray::startsWith(const CkuvByteArray &ba) const
{
    if (d == ba.d || ba.d->size == 0)
        return true;
    return ba.d->size <= d->size && std::memcmp(d->data, ba.d->data, std::size_t(ba.d->size)) == 0;
}

bool CkuvByteArray::startsWith(const char *str) const
{
    if (!str || !*str)
        return true;
    const std::size_t len = std::strlen(str);
    return len <= std::size_t(d->size) && std::memcmp(d->data, str, len) == 0;
}

bool CkuvByteArray::startsWith(char c) const { return d->size && d->data[0] == c; }

bool CkuvByteArray::endsWith(const CkuvByteArray &ba) const
{
    if (d == ba.d || ba.d->size == 0)
        return true;
    // The sizes are compared first, so the pointer cannot fall before the start of the data.
    return ba.d->size <= d->size
           && std::memcmp(d->data + d->size - ba.d->size, ba.d->data, std::size_t(ba.d->size)) == 0;
}

bool CkuvByteArray::endsWith(const char *str) const
{
    if (!str || !*str)
        return true;
    const std::size_t len = std::strlen(str);
    return len <= std::size_t(d->size) && std::memcmp(d->data + d->size - len, str, len) == 0;
}

bool CkuvByteArray::endsWith(char c) const { return d->size && d->data[d->size - 1] == c; }

// ---- Base64 ----------------------------------------------------------------

CkuvByteArray CkuvByteArray::toBase64() const
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (d->size == 0)
        return CkuvByteArray(&shared_empty, true);
    // Four symbols for each three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8. The result can
    // exceed an int, so it is checked as a long long.
    const long long outLen = (static_cast<long long>(d->size) + 2) / 3 * 4;
    if (outLen > MaxAlloc)
        return CkuvByteArray();
    // Filled with '=' beforehand, so the padding at the end needs no code of its own.
    CkuvByteArray out(int(outLen), '=');
    if (out.size() != outLen)
        return CkuvByteArray();
    char *o = out.data();
    const unsigned char *s = reinterpret_cast<const unsigned char *>(d->data);
    int i = 0;
    for (; i + 2 < d->size; i += 3) {
        // Three bytes form 24 bits, read as four groups of six from the top: "Man" gives 19, 22, 5
        // and 46, which is "TWFu".
        const kuint32 v = (kuint32(s[i]) << 16) | (kuint32(s[i + 1]) << 8) | s[i + 2];
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = alphabet[v & 63];
    }
    if (i < d->size) {
        // One byte left gives two symbols and two left give three, the missing bits being zero:
        // "M" becomes "TQ==".
        const kuint32 v = (kuint32(s[i]) << 16) | (i + 1 < d->size ? kuint32(s[i + 1]) << 8 : 0);
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        if (i + 1 < d->size)
            *o++ = alphabet[(v >> 6) & 63];
    }
    return out;
}

CkuvByteArray CkuvByteArray::fromBase64(const CkuvByteArray &base64)
{
    CkuvByteArray out(base64.size() * 3 / 4 + 1, '\0');
    if (out.isNull())
        return CkuvByteArray(&shared_empty, true);
    char *o = out.data();
    int n = 0;
    kuint32 buf = 0;
    int bits = 0;
    for (int i = 0; i < base64.size(); ++i) {
        const char c = base64.d->data[i];
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue; // padding, white space and anything else are skipped
        // Only the low bits of buf that bits counts are still pending. For "TW", 19 and 22 make
        // 1238 with 12 bits; shifting by 4 gives 77, 'M', and 4 bits wait for the next symbol.
        buf = (buf << 6) | kuint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            o[n++] = char((buf >> bits) & 0xff);
        }
    }
    // Fewer than eight bits left over are dropped; they make no byte.
    out.resize(n);
    return out;
}

// ---- free functions ----------------------------------------------------------------

bool operator==(const CkuvByteArray &a, const CkuvByteArray &b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), std::size_t(a.size())) == 0;
}

bool operator==(const CkuvByteArray &a, const char *b)
{
    // A null pointer equals the null array and the empty one alike.
    if (!b)
        return a.isEmpty();
    const std::size_t len = std::strlen(b);
    return len == std::size_t(a.size()) && std::memcmp(a.constData(), b, len) == 0;
}

int kuvByteArrayCompare(const CkuvByteArray &a, const CkuvByteArray &b)
{
    // Bytes compare as unsigned values; if the common part is equal the shorter array comes first,
    // so "ab" against "abc" gives -1.
    const int l = std::min(a.size(), b.size());
    const int r = l ? std::memcmp(a.constData(), b.constData(), std::size_t(l)) : 0;
    if (r)
        return r;
    return a.size() - b.size();
}

int kuvStricmp(const char *a, const char *b)
{
    // Null sorts before any text, even "", and two nulls are equal.
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    const unsigned char *s1 = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *s2 = reinterpret_cast<const unsigned char *>(b);
    for (;; ++s1, ++s2) {
        const int c1 = int(CkuvTextUnicodeTables::lower(*s1) & 0xff);
        const int c2 = int(CkuvTextUnicodeTables::lower(*s2));
        if (c1 != c2)
            return c1 - c2;
        // Both bytes are equal here, so the end of one text is the end of both.
        if (!*s1)
            return 0;
    }
}

kuint32 kuvHash(const CkuvByteArray &key)
{
    // Takes the length from size, so bytes after a zero byte count in the hash as they do in
    // operator==.
    return kuvHashUnits(reinterpret_cast<const unsigned char *>(key.constData()), key.size());
}

} // namespace Zarvik
