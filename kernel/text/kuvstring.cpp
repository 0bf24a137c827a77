/*
 * Keeps text as UTF-16 units in reference-counted blocks that copies share until one of them
 * changes. A block from CkuvBlockPool holds a header, the units and a closing zero, or the header
 * alone when it points at a caller's buffer. Editing methods first go through resize, growFor,
 * reallocData or detach to get a block they may write, then change d->data and the size.
 * Comparison, search and extraction read the shared units directly, and splitting and replacing
 * are built on the searches. A failed allocation leaves the old text or yields a null string,
 * which is why editing code compares sizes after growing.
 */
#include "kernel/text/kuvstring.h"

#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/codecs/kuvutfcodec_p.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/thread/kuvblockpool_p.h"
#include "kernel/text/kuvstringmatcher.h"
#include "kernel/text/kuvtextalgorithms_p.h"
#include "kernel/text/kuvtextunicodetables.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace Zarvik {

// Both static blocks describe zero units and point at their own closing zero; their two addresses
// are what keeps a null string apart from an empty one. Their alloc of 0 means that growing from
// either goes to a new block.
CkuvString::Data CkuvString::shared_null = {CkuvRefCount(CkuvRefCount::Static), 0, 0, CkuvString::shared_null.array, 0, {0}};
CkuvString::Data CkuvString::shared_empty = {CkuvRefCount(CkuvRefCount::Static), 0, 0, CkuvString::shared_empty.array, 0, {0}};
const CkuvString::Null CkuvString::null = {};
// While this is null, toAscii() falls back to Latin-1.
CkuvTextCodec *CkuvString::codecForCStrings = nullptr;

namespace {

const std::size_t HeaderSize = offsetof(CkuvString::Data, array);
// Largest capacity in units whose block size still fits an int.
const int MaxAlloc = (INT_MAX - 64) / 2 - 1;

// The extra unit is room for the closing zero, so an alloc of 10 takes HeaderSize + 22 bytes.
// alloc itself does not count that unit.
inline std::size_t blockBytes(int alloc) { return HeaderSize + (std::size_t(alloc) + 1) * sizeof(kuint16); }

// A raw-data header's alloc is the size of the data it points to; its block
// holds the header alone.
inline std::size_t blockBytes(const CkuvString::Data *x) { return blockBytes(x->data == x->array ? x->alloc : 0); }

// Folds one unit by lowering it, with ASCII handled inline to spare the table lookup. All
// case-insensitive comparison here rests on this mapping, so two units match when their lower
// forms do.
inline kuint16 foldCase(kuint16 u)
{
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? kuint16(u + 32) : u;
    return kuint16(CkuvTextUnicodeTables::lower(u));
}

// For ASCII, the range 9 to 13 covers tab, line feed, vertical tab, form feed and carriage return;
// other units are looked up by CkuvChar.
inline bool isSpaceUnit(kuint16 u)
{
    if (u < 0x80)
        return u == ' ' || (u >= 9 && u <= 13);
    return CkuvChar(u).isSpace();
}

// Picks a capacity in units for n units, with -1 for a size beyond MaxAlloc. The parameter is long
// long so that a caller's sum past INT_MAX arrives whole. Callers test the result against the size
// they need, which catches the -1 as well.
int growth(long long n)
{
    if (n > MaxAlloc / 2)
        return n > MaxAlloc ? -1 : MaxAlloc;
    // kuvAllocMore is given bytes, hence the doubling before and the halving after. The check
    // above keeps 2 * n within an int.
    return kuvAllocMore(int(2 * n), 20) / 2;
}

// Orders by the first differing unit, then by length, so "ab" comes before "abc" with a result of
// -1. The order is that of UTF-16 units and not of code points: a character stored as a surrogate
// pair, such as U+10000, sorts before U+FFFD because 0xD800 is smaller.
int ucstrcmp(const CkuvString::Data *a, const CkuvString::Data *b)
{
    if (a == b)
        return 0;
    const int l = std::min(a->size, b->size);
    for (int i = 0; i < l; ++i) {
        if (a->data[i] != b->data[i])
            return int(a->data[i]) - int(b->data[i]);
    }
    return a->size - b->size;
}

// Both buffers must hold at least n units, since lengths are not looked at here; callers settle
// them beforehand.
int ucstrnicmp(const kuint16 *a, const kuint16 *b, int n)
{
    for (int i = 0; i < n; ++i) {
        const kuint16 la = foldCase(a[i]), lb = foldCase(b[i]);
        if (la != lb)
            return int(la) - int(lb);
    }
    return 0;
}

inline bool unitsEqual(kuint16 a, kuint16 b, CkuvString::CaseSensitivity cs)
{
    return a == b || (cs != CkuvString::CaseSensitive && foldCase(a) == foldCase(b));
}

} // namespace

// ---- blocks -------------------------------------------------------------

CkuvString::Data *CkuvString::allocateData(int alloc)
{
    if (alloc < 0 || alloc > MaxAlloc)
        return nullptr;
    Data *x = static_cast<Data *>(CkuvBlockPool::take(blockBytes(alloc)));
    if (!x)
        return nullptr;
    // The pool hands out raw memory, so the counter has to be constructed in place before it is
    // used.
    new (&x->ref) CkuvRefCount(1);
    x->alloc = alloc;
    x->size = 0;
    x->data = x->array;
    x->flags = 0;
    x->array[0] = 0;
    return x;
}

// The pool is told the block's size again on return, and that size is worked out from alloc and
// data. Both fields must therefore stay true to the block as it was taken, or the size given back
// would be wrong.
void CkuvString::free(Data *x)
{
    CkuvBlockPool::give(x, blockBytes(x));
}

// Gives this string a block of its own with exactly alloc units of capacity, cutting the text if
// it is longer. On false, d and its text are as before. This is also the way from a borrowed
// buffer to owned storage.
bool CkuvString::reallocData(int alloc)
{
    if (alloc < 0 || alloc > MaxAlloc)
        return false;
    // A sole owner with its units behind the header can let the pool resize the block. With a
    // shared block that would pull the memory from under the other strings, and a raw header has
    // no units of its own to resize.
    if (d->ref == 1 && d->data == d->array) {
        // Header, surviving units and one more for the closing zero are what the pool has to carry
        // over; spare capacity need not be copied.
        const std::size_t keep = blockBytes(std::min(d->size, alloc));
        Data *x = static_cast<Data *>(CkuvBlockPool::resize(d, blockBytes(d->alloc), blockBytes(alloc), keep));
        if (!x)
            return false;
        x->alloc = alloc;
        x->data = x->array;
        // After a cut the closing zero was left behind with the dropped units, so a new one is
        // written at the new end.
        if (x->size > alloc) {
            x->size = alloc;
            x->array[alloc] = 0;
        }
        d = x;
        return true;
    }
    Data *x = allocateData(alloc);
    if (!x)
        return false;
    x->size = std::min(alloc, d->size);
    std::memcpy(x->array, d->data, std::size_t(x->size) * sizeof(kuint16));
    x->array[x->size] = 0;
    // The low three bits hold the results of updateProperties() and travel with the text.
    x->flags = d->flags & 7;
    // The old block is released after the copy, because dropping the last reference frees the
    // units being read.
    if (!d->ref.deref())
        free(d);
    d = x;
    return true;
}

void CkuvString::realloc(int alloc) { reallocData(alloc); }
// Brings the capacity down to the current size and, for a shared or borrowed block, makes a
// private copy.
void CkuvString::realloc() { reallocData(d->size); }

// A size below the current one cannot cut the text, because the larger of the two is requested. A
// shared or borrowed block is replaced even if its capacity would do, so later writes up to that
// capacity need no new block.
void CkuvString::reserve(int size)
{
    if (d->ref != 1 || d->data != d->array || size > d->alloc)
        reallocData(std::max(size, d->size));
}

void CkuvString::squeeze()
{
    if (d->size < d->alloc && d != &shared_null && d != &shared_empty)
        reallocData(d->size);
}

// Sets the size and makes the block private. Units added at the end are left unset, so the caller
// must write them. If no memory can be had the string keeps its old size, which callers detect by
// comparing d->size with what they asked for.
void CkuvString::resize(int size)
{
    // Size zero or less switches to the shared empty block, which also turns a null string into an
    // empty one.
    if (size <= 0) {
        Data *x = &shared_empty;
        x->ref.ref();
        if (!d->ref.deref())
            free(d);
        d = x;
        return;
    }
    // Besides sharing and lack of room, a deep cut also reallocates to give memory back. With
    // alloc 100 and size 80, resize(40) gets a smaller block since 40 is under 50, while
    // resize(60) just moves the end.
    if (d->ref != 1 || d->data != d->array || d->alloc < size || (size < d->size && size < d->alloc / 2)) {
        const int want = growth(size);
        if (want < size || !reallocData(want))
            return;
    }
    if (d->alloc < size)
        return;
    d->size = size;
    d->data[size] = 0;
}

// Makes room for n more units in a private block without changing the size; the caller writes the
// units, the size and the closing zero. False means that nothing was changed.
bool CkuvString::growFor(int n)
{
    const long long newSize = static_cast<long long>(d->size) + n;
    if (d->ref != 1 || d->data != d->array || newSize > d->alloc) {
        const int want = growth(newSize);
        if (want < newSize || !reallocData(want))
            return false;
    }
    return true;
}

// A negative pos passes the test too and leaves an empty string.
void CkuvString::truncate(int pos)
{
    if (pos < d->size)
        resize(pos);
}

// The subtraction is done in long long and held at zero, so an n larger than the text empties it.
void CkuvString::chop(int n)
{
    if (n > 0)
        resize(int(std::max(0LL, static_cast<long long>(d->size) - n)));
}

// A negative size keeps the current length. The fill runs over d->size and not over the argument,
// because resize may have failed and left the old length.
CkuvString &CkuvString::fill(CkuvChar c, int size)
{
    resize(size < 0 ? d->size : size);
    if (d->size) {
        detach();
        std::fill(d->data, d->data + d->size, c.unicode());
    }
    return *this;
}

// Makes index i valid, padding with spaces from the old end up to but not including i; that last
// unit is the caller's to write. From size 3, expand(6) gives size 7 with spaces at 3, 4 and 5.
// When i is already inside the text, the resize to the same size still serves to unshare the
// block.
void CkuvString::expand(int i)
{
    if (i < 0 || i >= MaxAlloc)
        return;
    const int sz = d->size;
    resize(std::max(i + 1, sz));
    if (d->size <= i)
        return;
    for (int k = sz; k < i; ++k)
        d->data[k] = ' ';
}

// A borrowed buffer need not end in a zero unit, so its text is first copied into an own block,
// where reallocData writes one.
const kuint16 *CkuvString::utf16()
{
    if (d->data != d->array)
        reallocData(d->size);
    return d->data;
}

// ---- construction ---------------------------------------------------------

CkuvString::CkuvString(const CkuvChar *unicode, int size)
{
    if (!unicode) {
        d = &shared_null;
    } else if (size <= 0) {
        d = &shared_empty;
    } else {
        d = allocateData(size);
        if (!d) {
            d = &shared_null;
        } else {
            std::memcpy(d->array, unicode, std::size_t(size) * sizeof(kuint16));
            d->size = size;
            d->array[size] = 0;
            return;
        }
    }
    // Reached with a static block, which needs a reference taken; a block from allocateData
    // already has its count of one and returned above.
    d->ref.ref();
}

CkuvString::CkuvString(int size, CkuvChar c)
{
    if (size <= 0 || !(d = allocateData(size))) {
        d = size <= 0 ? &shared_empty : &shared_null;
        d->ref.ref();
        return;
    }
    std::fill(d->array, d->array + size, c.unicode());
    d->size = size;
    d->array[size] = 0;
}

CkuvString::CkuvString(CkuvChar c) : CkuvString(&c, 1) {}

// Plain C strings are decoded as UTF-8 here, as in the assignment and append overloads, while
// fromAscii() reads Latin-1.
CkuvString::CkuvString(const char *str) : d(fromAscii_helper(str, str ? int(std::strlen(str)) : -1)) {}

CkuvString::CkuvString(const CkuvLatin1String &str) : d(&shared_null)
{
    d->ref.ref();
    *this = fromLatin1(str.latin1(), -1);
}

CkuvString::~CkuvString()
{
    // A count of one is this value's own: nobody else can change it, so the
    // block goes without the atomic decrement (the common end of a result).
    if (d->ref.load() == 1 || !d->ref.deref())
        free(d);
}

CkuvString &CkuvString::operator=(const CkuvString &other)
{
    // Taking the new reference before dropping the old keeps self-assignment sound: a count of one
    // goes to two and back, instead of reaching zero and freeing the block.
    other.d->ref.ref();
    if (!d->ref.deref())
        free(d);
    d = other.d;
    return *this;
}

CkuvString &CkuvString::operator=(CkuvChar c) { return *this = CkuvString(c); }
CkuvString &CkuvString::operator=(const char *str) { return *this = fromUtf8(str, -1); }
CkuvString &CkuvString::operator=(const CkuvLatin1String &str) { return *this = fromLatin1(str.latin1(), -1); }

// Moves the block out of the temporary without copying. The temporary is left with shared_null and
// a reference to it, so its destructor drops that one and the caller takes over the count on x.
CkuvString::Data *CkuvString::fromAscii_helper(const char *str, int size)
{
    CkuvString s = fromUtf8(str, size);
    Data *x = s.d;
    s.d = &shared_null;
    shared_null.ref.ref();
    return x;
}

CkuvString CkuvString::fromLatin1(const char *str, int size)
{
    if (!str)
        return CkuvString();
    if (size < 0)
        size = int(std::strlen(str));
    if (size == 0)
        return CkuvString(&shared_empty, true);
    Data *x = allocateData(size);
    if (!x)
        return CkuvString();
    // Latin-1 bytes equal the first 256 code points, so widening is the whole conversion. It must
    // go through unsigned char: where char is signed, 0xE9 would otherwise widen to 0xFFE9.
    const unsigned char *s = reinterpret_cast<const unsigned char *>(str);
    for (int i = 0; i < size; ++i)
        x->array[i] = s[i];
    x->size = size;
    x->array[size] = 0;
    return CkuvString(x);
}

CkuvString CkuvString::fromAscii(const char *str, int size) { return fromLatin1(str, size); }
CkuvString CkuvString::fromLocal8Bit(const char *str, int size) { return fromLatin1(str, size); }

CkuvString CkuvString::fromUtf8(const char *str, int size)
{
    if (!str)
        return CkuvString();
    if (size < 0)
        size = int(std::strlen(str));
    if (size == 0)
        return CkuvString(&shared_empty, true);
    return CkuvUtf8::convertToUnicode(str, size);
}

// A negative size means the text runs to the first zero unit; the count is in units, so a
// surrogate pair counts as two.
CkuvString CkuvString::fromUtf16(const unsigned short *unicode, int size)
{
    if (!unicode)
        return CkuvString();
    if (size < 0) {
        size = 0;
        while (unicode[size])
            ++size;
    }
    return CkuvString(reinterpret_cast<const CkuvChar *>(unicode), size);
}

// Wraps the caller's units without copying them, so the buffer must outlive each string that
// shares this block and stay unchanged meanwhile. The editing paths see data differ from array and
// move to an own block before writing, which keeps the buffer from being written through the
// const_cast.
CkuvString CkuvString::fromRawData(const CkuvChar *unicode, int size)
{
    // A header with room for the closing zero alone, which is the size blockBytes() works out for
    // a raw block on release.
    Data *x = static_cast<Data *>(CkuvBlockPool::take(blockBytes(0)));
    if (!x)
        return CkuvString();
    new (&x->ref) CkuvRefCount(1);
    x->array[0] = 0;
    x->flags = 0;
    if (!unicode || size <= 0) {
        x->data = x->array;
        x->alloc = x->size = 0;
    } else {
        x->data = const_cast<kuint16 *>(reinterpret_cast<const kuint16 *>(unicode));
        x->alloc = x->size = size;
    }
    return CkuvString(x);
}

CkuvString &CkuvString::setUnicode(const CkuvChar *unicode, int size)
{
    const kuint16 *src = reinterpret_cast<const kuint16 *>(unicode);
    if (src && src >= d->data && src < d->data + d->size) {
        CkuvString copy(unicode, size); // the source lives in this string
        return *this = copy;
    }
    resize(size);
    // The size test skips the copy when resize could not provide the room.
    if (unicode && size > 0 && d->size == size)
        std::memcpy(d->data, unicode, std::size_t(size) * sizeof(kuint16));
    return *this;
}

// Leaves a null string, unlike resize(0), which leaves an empty one.
void CkuvString::clear()
{
    if (!isNull())
        *this = CkuvString();
}

// ---- editing ----------------------------------------------------------------

CkuvString &CkuvString::append(const CkuvString &s)
{
    if (s.isNull())
        return *this;
    if (isNull())
        return *this = s;
    // If s is this string, the extra reference forces growFor onto a new block, and the old one
    // stays alive as the source of the copy.
    const CkuvString keep(s); // s may be this string
    const int n = keep.d->size;
    if (n && growFor(n)) {
        std::memcpy(d->data + d->size, keep.d->data, std::size_t(n) * sizeof(kuint16));
        d->size += n;
        d->data[d->size] = 0;
    }
    return *this;
}

CkuvString &CkuvString::append(const CkuvLatin1String &s)
{
    const unsigned char *str = reinterpret_cast<const unsigned char *>(s.latin1());
    if (!str)
        return *this;
    const std::size_t len = std::strlen(s.latin1());
    if (len > std::size_t(MaxAlloc) || !growFor(int(len)))
        return *this;
    kuint16 *out = d->data + d->size;
    for (std::size_t i = 0; i < len; ++i)
        out[i] = str[i];
    d->size += int(len);
    d->data[d->size] = 0;
    return *this;
}

CkuvString &CkuvString::append(CkuvChar c)
{
    if (growFor(1)) {
        d->data[d->size++] = c.unicode();
        d->data[d->size] = 0;
    }
    return *this;
}

CkuvString &CkuvString::append(const char *str)
{
    if (!str)
        return *this;
    return append(fromUtf8(str, -1));
}

CkuvString &CkuvString::append(const CkuvChar *unicode, int size)
{
    return insert(d->size, unicode, size);
}

// An index past the end is allowed, and the gap is filled with spaces. Inserting two units at 5
// into "abc" makes the last index 6 and the size 7, with spaces at 3 and 4. A negative index is
// ignored, unlike in the single-character overload.
CkuvString &CkuvString::insert(int i, const CkuvChar *unicode, int n)
{
    if (i < 0 || n <= 0 || !unicode)
        return *this;
    const kuint16 *s = reinterpret_cast<const kuint16 *>(unicode);
    // Growing may move or free the block, and shifting the tail may overwrite the source, hence
    // the copy. Units in a borrowed buffer need none, since the string leaves that buffer without
    // freeing it.
    if (s >= d->array && s <= d->array + d->alloc) {
        std::vector<kuint16> tmp(s, s + n); // the units live in this string's storage
        return insert(i, reinterpret_cast<const CkuvChar *>(tmp.data()), n);
    }
    const int oldSize = d->size;
    const long long last = static_cast<long long>(std::max(i, oldSize)) + n - 1;
    if (last >= MaxAlloc)
        return *this;
    expand(int(last));
    if (d->size != last + 1)
        return *this;
    // The tail moves first to open the gap, with memmove because the ranges can overlap. Two units
    // put at 1 into "abc" shift "bc" from 1 to 3.
    if (i < oldSize)
        std::memmove(d->data + i + n, d->data + i, std::size_t(oldSize - i) * sizeof(kuint16));
    std::memcpy(d->data + i, s, std::size_t(n) * sizeof(kuint16));
    return *this;
}

CkuvString &CkuvString::insert(int i, CkuvChar c)
{
    // A negative index counts from the end, so -1 puts c before the last unit.
    if (i < 0)
        i += d->size;
    if (i < 0 || i >= MaxAlloc)
        return *this;
    const int oldSize = d->size;
    expand(std::max(i, oldSize));
    if (d->size != std::max(i, oldSize) + 1)
        return *this;
    if (i < oldSize)
        std::memmove(d->data + i + 1, d->data + i, std::size_t(oldSize - i) * sizeof(kuint16));
    d->data[i] = c.unicode();
    return *this;
}

CkuvString &CkuvString::insert(int i, const CkuvLatin1String &s)
{
    if (i < 0 || !s.latin1() || !*s.latin1())
        return *this;
    const CkuvString wide = fromLatin1(s.latin1(), -1);
    return insert(i, wide.unicode(), wide.size());
}

// A negative i counts from the end. A range that reaches the end becomes a plain resize, and a
// count of zero or less that ends before it changes nothing.
CkuvString &CkuvString::remove(int i, int n)
{
    if (i < 0)
        i += d->size;
    if (i < 0 || i >= d->size)
        return *this;
    if (static_cast<long long>(i) + n >= d->size) {
        resize(i);
    } else if (n > 0) {
        detach();
        // One unit more than the tail is moved so the closing zero comes along. Removing 3 at 2
        // from a size of 10 moves 6 units from 5 to 2 and leaves a size of 7.
        std::memmove(d->data + i, d->data + i + n, std::size_t(d->size - i - n + 1) * sizeof(kuint16));
        d->size -= n;
    }
    return *this;
}

CkuvString &CkuvString::remove(CkuvChar c, CaseSensitivity cs)
{
    const kuint16 u = c.unicode();
    int i = 0;
    // Looking for the first match before detaching lets a string without one keep sharing its
    // block.
    while (i < d->size && !unitsEqual(d->data[i], u, cs))
        ++i;
    if (i == d->size)
        return *this;
    detach();
    // Compacts in place: to trails i, so a kept unit lands at or before its old position and no
    // unread unit is overwritten.
    int to = i;
    for (; i < d->size; ++i) {
        if (!unitsEqual(d->data[i], u, cs))
            d->data[to++] = d->data[i];
    }
    resize(to);
    return *this;
}

CkuvString &CkuvString::remove(const CkuvString &s, CaseSensitivity cs)
{
    if (s.isEmpty())
        return *this;
    // The pattern is held separately because s may be this string, which changes in the loop.
    const CkuvString pattern(s);
    int i = 0;
    // The search goes on from the cut and does not look back, so a match formed across the cut can
    // remain: removing "ab" from "aabb" leaves "ab".
    while ((i = indexOf(pattern, i, cs)) != -1)
        remove(i, pattern.size());
    return *this;
}

CkuvString &CkuvString::replace(int i, int n, const CkuvString &after)
{
    // A reference of its own keeps the new text intact if after is this string, since remove()
    // alters it before the insert.
    const CkuvString keep(after);
    remove(i, n);
    return insert(i, keep.unicode(), keep.size());
}

CkuvString &CkuvString::replace(int i, int n, const CkuvChar *unicode, int len)
{
    const CkuvString keep(unicode, len); // the units may live in this string
    remove(i, n);
    return insert(i, keep.unicode(), keep.size());
}

CkuvString &CkuvString::replace(int i, int n, CkuvChar after)
{
    remove(i, n);
    return insert(i, after);
}

CkuvString &CkuvString::replace(CkuvChar before, CkuvChar after, CaseSensitivity cs)
{
    if (isEmpty())
        return *this;
    const kuint16 b = before.unicode();
    int i = 0;
    while (i < d->size && !unitsEqual(d->data[i], b, cs))
        ++i;
    if (i == d->size)
        return *this;
    detach();
    for (; i < d->size; ++i) {
        if (unitsEqual(d->data[i], b, cs))
            d->data[i] = after.unicode();
    }
    return *this;
}

CkuvString &CkuvString::replace(CkuvChar before, const CkuvString &after, CaseSensitivity cs)
{
    return replace(CkuvString(before), after, cs);
}

CkuvString &CkuvString::replace(const CkuvString &before, const CkuvString &after, CaseSensitivity cs)
{
    // Equal texts are a no-op only when case counts; ignoring case, replacing "a" by "a" still
    // turns "A" into "a".
    if (!isEmpty() && cs == CaseSensitive && before == after)
        return *this;
    // An empty text can match nothing but an empty pattern, and that case goes on to the matcher.
    if (isEmpty() && !before.isEmpty())
        return *this;
    const CkuvString a(after); // after and before may be this string
    const CkuvStringMatcher matcher(before, cs);
    kuvReplaceAll<kuint16>(this, before.size(), reinterpret_cast<const kuint16 *>(a.unicode()), a.size(),
                           [&](int from) { return matcher.indexIn(*this, from); });
    return *this;
}

// ---- extraction ----------------------------------------------------------------

CkuvString CkuvString::left(int n) const
{
    if (isNull() || n < 0 || n >= d->size)
        return *this;
    return CkuvString(unicode(), n);
}

CkuvString CkuvString::right(int n) const
{
    if (isNull() || n < 0 || n >= d->size)
        return *this;
    return CkuvString(unicode() + d->size - n, n);
}

// A negative n means up to the end, and a negative i uses up part of the length: mid(-2, 5)
// returns the first 3 units. Starting at or past the end gives a null string, whereas a range with
// no units inside the text gives an empty one.
CkuvString CkuvString::mid(int i, int n) const
{
    if (isNull() || i >= d->size)
        return CkuvString();
    // Held in long long so that i + n cannot overflow when n is near INT_MAX.
    long long pos = i, len = n;
    if (len < 0)
        len = d->size - pos;
    if (pos < 0) {
        len += pos;
        pos = 0;
    }
    if (pos + len > d->size)
        len = d->size - pos;
    if (pos == 0 && len == d->size)
        return *this;
    return CkuvString(unicode() + pos, int(std::max(0LL, len)));
}

CkuvString CkuvString::leftJustified(int width, CkuvChar fill, bool truncate) const
{
    if (width > d->size) {
        CkuvString result(width, fill);
        if (result.size() == width)
            std::memcpy(result.d->data, d->data, std::size_t(d->size) * sizeof(kuint16));
        return result;
    }
    return truncate ? left(width) : *this;
}

// Padding goes in front by copying the text to offset width - size. Truncation still keeps the
// leading units, as in leftJustified().
CkuvString CkuvString::rightJustified(int width, CkuvChar fill, bool truncate) const
{
    if (width > d->size) {
        CkuvString result(width, fill);
        if (result.size() == width)
            std::memcpy(result.d->data + width - d->size, d->data, std::size_t(d->size) * sizeof(kuint16));
        return result;
    }
    return truncate ? left(width) : *this;
}

CkuvString CkuvString::trimmed() const
{
    if (d->size == 0)
        return *this;
    const kuint16 *s = d->data;
    int start = 0, end = d->size - 1;
    if (!isSpaceUnit(s[start]) && !isSpaceUnit(s[end]))
        return *this;
    while (start <= end && isSpaceUnit(s[start]))
        ++start;
    while (end > start && isSpaceUnit(s[end]))
        --end;
    // For a text of spaces alone start has run one past end, which makes the length 0 and selects
    // the shared empty block. "  ab " gives start 2, end 3 and length 2.
    const int l = end - start + 1;
    if (l <= 0)
        return CkuvString(&shared_empty, true);
    return CkuvString(unicode() + start, l);
}

CkuvString CkuvString::simplified() const
{
    if (d->size == 0)
        return *this;
    std::vector<kuint16> out;
    out.reserve(std::size_t(d->size));
    const kuint16 *s = d->data;
    int i = 0;
    const int n = d->size;
    // Each round skips a run of spaces, copies a word and adds one space if text is left. Leading
    // spaces thus vanish, inner runs shrink to one, and trailing ones leave a single space that is
    // popped below.
    while (true) {
        while (i < n && isSpaceUnit(s[i]))
            ++i;
        while (i < n && !isSpaceUnit(s[i]))
            out.push_back(s[i++]);
        if (i == n)
            break;
        out.push_back(' ');
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (out.empty())
        return CkuvString(&shared_empty, true);
    return CkuvString(reinterpret_cast<const CkuvChar *>(out.data()), int(out.size()));
}

namespace {

// Finds the first unit the mapping would change and returns str itself if there is none, so text
// already in the wanted case is not copied. Mapping goes unit by unit, so the length stays the
// same and ß cannot become SS.
template <bool Lower>
CkuvString mapCase(const CkuvString &str)
{
    const CkuvChar *p = str.unicode();
    const int n = str.size();
    int i = 0;
    for (; i < n; ++i) {
        const kuint16 u = p[i].unicode();
        if (u < 128) {
            if (Lower ? (u >= 'A' && u <= 'Z') : (u >= 'a' && u <= 'z'))
                break;
        } else if ((Lower ? CkuvTextUnicodeTables::lower(u) : CkuvTextUnicodeTables::upper(u)) != u) {
            break;
        }
    }
    if (i == n)
        return str;
    CkuvString s(str);
    CkuvChar *out = s.data();
    for (; i < n; ++i) {
        const kuint16 u = out[i].unicode();
        out[i] = CkuvChar(Lower ? CkuvTextUnicodeTables::lower(u) : CkuvTextUnicodeTables::upper(u));
    }
    return s;
}

} // namespace

CkuvString CkuvString::toLower() const { return mapCase<true>(*this); }
CkuvString CkuvString::toUpper() const { return mapCase<false>(*this); }

CkuvString CkuvString::normalized(NormalizationForm form) const
{
    return CkuvTextUnicodeTables::normalize(*this, form, CkuvChar::Unicode_4_0);
}

CkuvString CkuvString::normalized(NormalizationForm form, CkuvChar::UnicodeVersion version) const
{
    return CkuvTextUnicodeTables::normalize(*this, form, version);
}

// ---- comparison ----------------------------------------------------------------

int CkuvString::compare(const CkuvString &s) const { return ucstrcmp(d, s.d); }

// Compares the folded common part first and lets the lengths decide when it is equal.
int CkuvString::compare(const CkuvString &s, CaseSensitivity cs) const
{
    if (cs == CaseSensitive)
        return ucstrcmp(d, s.d);
    const int l = std::min(d->size, s.d->size);
    const int r = ucstrnicmp(d->data, s.d->data, l);
    return r ? r : d->size - s.d->size;
}

// When the locale's collation calls two texts equal, the unit order breaks the tie, so that
// different texts do not compare as 0. Empty or null operands go straight to the unit order.
int CkuvString::localeAwareCompare(const CkuvString &s) const
{
    if (!isEmpty() && !s.isEmpty()) {
        const int r = std::strcoll(toLocal8Bit().constData(), s.toLocal8Bit().constData());
        if (r)
            return r;
    }
    return ucstrcmp(d, s.d);
}

// The sizes are compared first, both to save work and because memcmp reads d->size units from each
// side. Null and empty strings are equal here.
bool CkuvString::operator==(const CkuvString &s) const
{
    return d->size == s.d->size && std::memcmp(d->data, s.d->data, std::size_t(d->size) * sizeof(kuint16)) == 0;
}

bool CkuvString::operator<(const CkuvString &s) const { return ucstrcmp(d, s.d) < 0; }

bool CkuvString::operator==(const CkuvLatin1String &s) const
{
    const unsigned char *c = reinterpret_cast<const unsigned char *>(s.latin1());
    if (!c)
        return d->size == 0;
    int i = 0;
    for (; i < d->size; ++i) {
        // The test for the end of c has to come first: a zero unit inside this string would
        // otherwise equal the terminator, and the loop would read past it.
        if (!c[i] || d->data[i] != c[i])
            return false;
    }
    return c[i] == 0;
}

bool CkuvString::operator<(const CkuvLatin1String &s) const
{
    const unsigned char *c = reinterpret_cast<const unsigned char *>(s.latin1());
    // No string sorts before an empty or null operand.
    if (!c || !*c)
        return false;
    int i = 0;
    while (i < d->size && c[i] && d->data[i] == c[i])
        ++i;
    if (i == d->size)
        return c[i] != 0;
    if (!c[i])
        return false;
    return d->data[i] < c[i];
}

bool CkuvString::operator>(const CkuvLatin1String &s) const
{
    const unsigned char *c = reinterpret_cast<const unsigned char *>(s.latin1());
    if (!c || !*c)
        return !isEmpty();
    int i = 0;
    while (i < d->size && c[i] && d->data[i] == c[i])
        ++i;
    if (i == d->size)
        return false;
    if (!c[i])
        return d->data[i] != 0;
    return d->data[i] > c[i];
}

namespace {

// The caller must ensure that at + n does not exceed the size; no bounds are checked here. With n
// of 0 it reports a match.
bool matchAt(const CkuvString::Data *d, int at, const kuint16 *p, int n, CkuvString::CaseSensitivity cs)
{
    for (int i = 0; i < n; ++i) {
        if (!unitsEqual(d->data[at + i], p[i], cs))
            return false;
    }
    return true;
}

} // namespace

// A null string starts only with a null one, while an empty string starts with both null and
// empty. A text with units starts with either, since there is nothing to compare.
bool CkuvString::startsWith(const CkuvString &s, CaseSensitivity cs) const
{
    if (isNull())
        return s.isNull();
    if (isEmpty())
        return s.isEmpty();
    if (s.d->size > d->size)
        return false;
    return matchAt(d, 0, s.d->data, s.d->size, cs);
}

bool CkuvString::startsWith(const CkuvLatin1String &s, CaseSensitivity cs) const
{
    if (isNull())
        return !s.latin1();
    if (isEmpty())
        return !s.latin1() || !*s.latin1();
    return startsWith(fromLatin1(s.latin1(), -1), cs);
}

bool CkuvString::startsWith(const CkuvChar &c, CaseSensitivity cs) const
{
    return d->size && unitsEqual(d->data[0], c.unicode(), cs);
}

bool CkuvString::endsWith(const CkuvString &s, CaseSensitivity cs) const
{
    if (isNull())
        return s.isNull();
    if (isEmpty())
        return s.isEmpty();
    if (s.d->size > d->size)
        return false;
    return matchAt(d, d->size - s.d->size, s.d->data, s.d->size, cs);
}

bool CkuvString::endsWith(const CkuvLatin1String &s, CaseSensitivity cs) const
{
    if (isNull())
        return !s.latin1();
    if (isEmpty())
        return !s.latin1() || !*s.latin1();
    return endsWith(fromLatin1(s.latin1(), -1), cs);
}

bool CkuvString::endsWith(const CkuvChar &c, CaseSensitivity cs) const
{
    return d->size && unitsEqual(d->data[d->size - 1], c.unicode(), cs);
}

// ---- search ----------------------------------------------------------------

int CkuvString::indexOf(CkuvChar c, int from, CaseSensitivity cs) const
{
    // A negative from counts from the end and stops at the start: with size 6, -2 begins at 4 and
    // -10 at 0. lastIndexOf() instead reports -1 if the position is still negative.
    if (from < 0)
        from = std::max(from + d->size, 0);
    if (from >= d->size)
        return -1;
    const kuint16 u = c.unicode();
    const kuint16 *s = d->data;
    if (cs == CaseSensitive) {
        for (int i = from; i < d->size; ++i) {
            if (s[i] == u)
                return i;
        }
    } else {
        const kuint16 l = foldCase(u);
        for (int i = from; i < d->size; ++i) {
            if (foldCase(s[i]) == l)
                return i;
        }
    }
    return -1;
}

int CkuvString::lastIndexOf(CkuvChar c, int from, CaseSensitivity cs) const
{
    if (from < 0)
        from += d->size;
    if (from < 0 || from >= d->size)
        return -1;
    const kuint16 u = c.unicode();
    for (int i = from; i >= 0; --i) {
        if (unitsEqual(d->data[i], u, cs))
            return i;
    }
    return -1;
}

int CkuvString::indexOf(const CkuvString &s, int from, CaseSensitivity cs) const
{
    const int l = d->size;
    const int sl = s.d->size;
    if (from < 0)
        from = std::max(from + l, 0);
    // The sum is made in long long so a large from cannot wrap around. An empty needle passes when
    // from equals the size and is then found there.
    if (static_cast<long long>(from) + sl > l)
        return -1;
    if (!sl)
        return from;
    if (!l)
        return -1;
    if (sl == 1)
        return indexOf(CkuvChar(s.d->data[0]), from, cs);
    if (l > 500 && sl > 5)
        return CkuvStringMatcher(s, cs).indexIn(*this, from);

    const kuint16 *needle = s.d->data;
    // The unit mapping and the final window check must agree on what is equal: raw units go with
    // memcmp, and foldCase goes with ucstrnicmp, which folds the same way.
    if (cs == CaseSensitive)
        return kuvRollingFind(d->data, l, from, needle, sl, [](kuint16 u) { return u; }, [&](const kuint16 *w) {
            return std::memcmp(w, needle, std::size_t(sl) * sizeof(kuint16)) == 0;
        });
    return kuvRollingFind(d->data, l, from, needle, sl, foldCase,
                          [&](const kuint16 *w) { return ucstrnicmp(needle, w, sl) == 0; });
}

int CkuvString::lastIndexOf(const CkuvString &s, int from, CaseSensitivity cs) const
{
    const int l = d->size;
    const int sl = s.d->size;
    if (from < 0)
        from += l;
    const int delta = l - sl;
    if (from < 0 || from >= l || delta < 0)
        return -1;
    // delta is the last start at which the needle still fits. Looking for "ab" in "abcab" with
    // from -1 gives 4, pulled back to 3, where it matches.
    if (from > delta)
        from = delta;
    if (sl == 1)
        return lastIndexOf(CkuvChar(s.d->data[0]), from, cs);
    if (!sl)
        return from;

    const kuint16 *needle = s.d->data;
    if (cs == CaseSensitive)
        return kuvRollingFindLast(d->data, from, needle, sl, [](kuint16 u) { return u; }, [&](const kuint16 *w) {
            return std::memcmp(w, needle, std::size_t(sl) * sizeof(kuint16)) == 0;
        });
    return kuvRollingFindLast(d->data, from, needle, sl, foldCase,
                              [&](const kuint16 *w) { return ucstrnicmp(needle, w, sl) == 0; });
}

int CkuvString::count(CkuvChar c, CaseSensitivity cs) const
{
    int num = 0;
    for (int i = 0; i < d->size; ++i) {
        if (unitsEqual(d->data[i], c.unicode(), cs))
            ++num;
    }
    return num;
}

// Each search resumes one unit after the last hit, so overlapping matches count: "aa" occurs twice
// in "aaa". An empty s is found at each position and at the end, which makes 4 for "abc". For long
// texts the matcher is built once instead of in each indexOf() call.
int CkuvString::count(const CkuvString &s, CaseSensitivity cs) const
{
    int num = 0;
    int i = -1;
    if (d->size > 500 && s.size() > 5) {
        const CkuvStringMatcher matcher(s, cs);
        while ((i = matcher.indexIn(*this, i + 1)) != -1)
            ++num;
    } else {
        while ((i = indexOf(s, i + 1, cs)) != -1)
            ++num;
    }
    return num;
}

// ---- splitting ----------------------------------------------------------------

CkuvStringList CkuvString::split(const CkuvString &sep, SplitBehavior behavior, CaseSensitivity cs) const
{
    CkuvStringList list;
    int start = 0;
    int extra = 0;
    int end;
    while ((end = indexOf(sep, start + extra, cs)) != -1) {
        if (start != end || behavior != SkipEmptyParts)
            list.append(mid(start, end - start));
        start = end + sep.size();
        // An empty separator matches where the search starts, so without this step the same
        // position would be found forever. Splitting "ab" by an empty separator and keeping empty
        // parts gives an empty part, "a", "b" and an empty part.
        extra = sep.size() == 0 ? 1 : 0;
    }
    if (start != d->size || behavior != SkipEmptyParts)
        list.append(mid(start));
    return list;
}

CkuvStringList CkuvString::split(const CkuvChar &sep, SplitBehavior behavior, CaseSensitivity cs) const
{
    CkuvStringList list;
    int start = 0;
    int end;
    while ((end = indexOf(sep, start, cs)) != -1) {
        if (start != end || behavior != SkipEmptyParts)
            list.append(mid(start, end - start));
        start = end + 1;
    }
    if (start != d->size || behavior != SkipEmptyParts)
        list.append(mid(start));
    return list;
}

// Splits the text and joins sections start to end again with sep. "a,b,c,d" from 1 to 2 gives
// "b,c"; the leading and trailing flags would make it ",b,c,".
CkuvString CkuvString::section(const CkuvString &sep, int start, int end, SectionFlags flags) const
{
    const CkuvStringList sections =
        split(sep, KeepEmptyParts, (flags & SectionCaseInsensitiveSeps) ? CaseInsensitive : CaseSensitive);
    const int n = sections.size();
    int skipped = 0;
    if (flags & SectionSkipEmpty) {
        for (int k = 0; k < n; ++k) {
            if (sections.at(k).isEmpty())
                ++skipped;
        }
    }
    // Negative positions count from the last section. Under SectionSkipEmpty, "/usr/local/bin"
    // split at "/" has 4 sections, one of them empty, so -1 becomes 2, which is "bin".
    if (start < 0)
        start += n - skipped;
    if (end < 0)
        end += n - skipped;
    CkuvString ret;
    int first = start, last = end;
    if (end >= 0) {
        // x numbers the sections that count, while i walks all of them; first and last record real
        // list positions for the separator flags below. A skipped empty section does not move x
        // but still adds its separator within the range, so "a,,b" from 0 to 1 comes back as
        // "a,,b".
        int x = 0;
        for (int i = 0; i < n && x <= end; ++i) {
            const CkuvString &section = sections.at(i);
            const bool empty = section.isEmpty();
            if (x >= start) {
                if (x == start)
                    first = i;
                if (x == end)
                    last = i;
                if (x > start)
                    ret += sep;
                ret += section;
            }
            if (!empty || !(flags & SectionSkipEmpty))
                ++x;
        }
    }
    if ((flags & SectionIncludeLeadingSep) && first != 0)
        ret.prepend(sep);
    if ((flags & SectionIncludeTrailingSep) && last < n - 1)
        ret += sep;
    return ret;
}

// ---- conversion ----------------------------------------------------------------

CkuvByteArray CkuvString::toLatin1() const
{
    if (!d->size)
        return CkuvByteArray();
    CkuvByteArray ba(d->size, '\0');
    if (ba.size() != d->size)
        return CkuvByteArray();
    char *out = ba.data();
    // Units above 0xff have no Latin-1 form and become '?', so this conversion can lose text.
    for (int i = 0; i < d->size; ++i)
        out[i] = d->data[i] > 0xff ? '?' : char(d->data[i]);
    return ba;
}

CkuvByteArray CkuvString::toAscii() const
{
    if (codecForCStrings)
        return codecForCStrings->fromUnicode(*this);
    return toLatin1();
}

CkuvByteArray CkuvString::toLocal8Bit() const
{
    if (CkuvTextCodec *codec = CkuvTextCodec::codecForLocale())
        return codec->fromUnicode(*this);
    return toLatin1();
}

CkuvByteArray CkuvString::toUtf8() const
{
    // Null text gives a default byte array; empty text still goes through the converter.
    if (isNull())
        return CkuvByteArray();
    return CkuvUtf8::convertFromUnicode(unicode(), d->size);
}

std::string CkuvString::toStdString() const
{
    const CkuvByteArray utf8 = toUtf8();
    // The length is passed explicitly, so zero bytes inside the text are kept.
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

// Works out the text's flags and stores them in the block, so strings sharing it see them too. The
// method is const because the text itself is untouched.
void CkuvString::updateProperties() const
{
    kuint16 flags = SimpleText;
    for (int i = 0; i < d->size; ++i) {
        const kuint16 u = d->data[i];
        // Units up to 0x58f and from 0x1100 to 0xfb0f count as simple. The Hebrew letter U+05D0
        // clears the flag, while the ideograph U+4E00 leaves it set.
        if (u > 0x58f && (u < 0x1100 || u > 0xfb0f)) {
            flags &= ~SimpleText;
            break;
        }
    }
    // The first unit with a strong direction, or an embedding or override mark, decides; digits
    // and spaces before it are passed over.
    for (int i = 0; i < d->size; ++i) {
        const CkuvChar::Direction dir = CkuvChar(d->data[i]).direction();
        if (dir == CkuvChar::DirL || dir == CkuvChar::DirLRE || dir == CkuvChar::DirLRO)
            break;
        if (dir == CkuvChar::DirR || dir == CkuvChar::DirAL || dir == CkuvChar::DirRLE || dir == CkuvChar::DirRLO) {
            flags |= RightToLeft;
            break;
        }
    }
    // The static blocks are never written; their flags stay 0.
    if (d != &shared_null && d != &shared_empty)
        d->flags = kuint16((d->flags & ~7) | flags | PropertiesComputed);
}

// Hashes the exact units that operator== compares, so keys differing in case are treated as
// different text.
kuint32 kuvHash(const CkuvString &key)
{
    return kuvHashUnits(reinterpret_cast<const kuint16 *>(key.unicode()), key.size());
}

} // namespace Zarvik
