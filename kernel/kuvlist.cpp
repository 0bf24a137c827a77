/*
 * Manages the slot block under CkuvList: it allocates, copies and grows the block and shifts slots
 * as raw pointers, without knowing the element type. Constructing and destroying elements is left
 * to the template around these calls. Used slots run from begin up to, not including, end, with
 * spare room possible on both sides; removals and long moves pick the cheaper side. Changing slots
 * needs a block held once, so the list must detach first, and slot pointers are stale once the
 * block is reallocated.
 */
#include "kernel/kuvlist.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Zarvik {

// Count 1 and never freed: every empty list holds a reference to it.
CkuvListData::Data CkuvListData::shared_null = {{1}, 0, 0, 0, 1, {nullptr}};

static CkuvListData::Data *allocData(std::size_t bytes)
{
    void *x = std::malloc(bytes);
    KUV_ASSERT_X(x, "CkuvListData", "out of memory");
    return static_cast<CkuvListData::Data *>(x);
}

// Turns slots into bytes for kuvAllocMore, which is also told the header size, and turns the
// answer back into slots.
int CkuvListData::grow(int size)
{
    const int bytes = kuvAllocMore(size * int(sizeof(void *)), DataHeaderSize);
    return bytes / int(sizeof(void *));
}

CkuvListData::Data *CkuvListData::create(int size)
{
    const int alloc = grow(size);
    Data *x = allocData(DataHeaderSize + std::size_t(alloc) * sizeof(void *));
    new (&x->ref) CkuvRefCount(1);
    x->alloc = alloc;
    x->begin = x->end = 0;
    x->sharable = true;
    return x;
}

// Slots are copied as raw bits, so for heap elements both blocks point at the same objects until
// the caller puts copies in their place.
CkuvListData::Data *CkuvListData::detach_copy()
{
    // Everything but the count, which other holders may be changing now.
    const std::size_t bytes = DataHeaderSize + d->alloc * sizeof(void *);
    const std::size_t skip = offsetof(Data, alloc);
    Data *x = allocData(bytes);
    std::memcpy(reinterpret_cast<char *>(x) + skip, reinterpret_cast<const char *>(d) + skip, bytes - skip);
    new (&x->ref) CkuvRefCount(1);
    x->sharable = true;
    if (!x->alloc)
        x->begin = x->end = 0;
    Data *old = d;
    d = x;
    return old;
}

CkuvListData::Data *CkuvListData::detach()
{
    // No check of the count here: another holder may let go between the
    // caller's test and this copy, and then the old block is returned for freeing.
    Data *old = detach_copy();
    if (!old->ref.deref())
        return old;
    return nullptr;
}

void CkuvListData::realloc(int alloc)
{
    // std::realloc may move the block, which would leave another holder pointing at freed memory.
    KUV_ASSERT(d->ref == 1);
    void *x = std::realloc(static_cast<void *>(d), DataHeaderSize + alloc * sizeof(void *));
    KUV_ASSERT_X(x, "CkuvListData::realloc", "out of memory");
    d = static_cast<Data *>(x);
    d->alloc = alloc;
    if (!alloc)
        d->begin = d->end = 0;
}

void **CkuvListData::appendSlow()
{
    if (d->end == d->alloc) {
        const int n = d->end - d->begin;
        // With alloc 12, begin 9 and end 12, n is 3 and 9 > 8, so slots 9 to 11 go to 3 to 5 and
        // six are free behind.
        if (d->begin > 2 * d->alloc / 3) {
            // Most of the room lies in front: move the slots to n .. 2n - 1
            // (the ranges cannot overlap) instead of growing.
            std::memcpy(d->array + n, d->array + d->begin, n * sizeof(void *));
            d->begin = n;
            d->end = n * 2;
        } else {
            realloc(grow(d->alloc + 1));
        }
    }
    return d->array + d->end++;
}

void **CkuvListData::append(const CkuvListData &l)
{
    KUV_ASSERT(d->ref == 1);
    const int e = d->end;
    const int n = l.d->end - l.d->begin;
    if (n) {
        if (e + n > d->alloc)
            realloc(grow(e + n));
        // l may be this very list: read its block only after the growth.
        std::memcpy(d->array + d->end, l.d->array + l.d->begin, n * sizeof(void *));
        d->end += n;
    }
    return d->array + e;
}

// With alloc 12 and end 3 no growth is needed: begin becomes 6, the slots move to 6 to 8, and slot
// 5 is returned, leaving three free behind.
void **CkuvListData::prependSlow()
{
    if (d->begin == 0) {
        if (d->end >= d->alloc / 3)
            realloc(grow(d->alloc + 1));
        if (d->end < d->alloc / 3)
            d->begin = d->alloc - 2 * d->end;
        else
            d->begin = d->alloc - d->end;
        std::memmove(d->array + d->begin, d->array, d->end * sizeof(void *));
        d->end += d->begin;
    }
    return d->array + --d->begin;
}

// Positions outside the list become a prepend or an append. In between, the tail shifts up by one,
// so this path needs room at the back even if the front has some.
void **CkuvListData::insert(int i)
{
    KUV_ASSERT(d->ref == 1);
    if (i <= 0)
        return prepend();
    const int size = d->end - d->begin;
    if (i >= size)
        return append();
    if (d->end >= d->alloc)
        realloc(grow(d->alloc + 1));
    void **where = d->array + d->begin + i;
    std::memmove(where + 1, where, (size - i) * sizeof(void *));
    ++d->end;
    return where;
}

// Closes the gap from the shorter side: of 10 slots, removing index 2 shifts two up and advances
// begin, removing index 7 shifts two down and lowers end.
void CkuvListData::remove(int i)
{
    KUV_ASSERT(d->ref == 1);
    const int size = d->end - d->begin;
    void **b = d->array + d->begin;
    if (i < size - i) {
        std::memmove(b + 1, b, i * sizeof(void *));
        ++d->begin;
    } else {
        std::memmove(b + i, b + i + 1, (size - i - 1) * sizeof(void *));
        --d->end;
    }
}

void CkuvListData::remove(int i, int n)
{
    KUV_ASSERT(d->ref == 1);
    const int size = d->end - d->begin;
    // With size 10, i 1 and n 4, middle 3 is below 7, so one slot shifts up by 4 and begin
    // advances.
    const int middle = i + n / 2;
    void **b = d->array + d->begin;
    if (middle < size - middle) {
        std::memmove(b + n, b, i * sizeof(void *));
        d->begin += n;
    } else {
        std::memmove(b + i, b + i + n, (size - i - n) * sizeof(void *));
        d->end -= n;
    }
}

void CkuvListData::move(int from, int to)
{
    KUV_ASSERT(d->ref == 1);
    if (from == to)
        return;
    const int size = d->end - d->begin;
    const int f = d->begin + from;
    int t = d->begin + to;
    void *v = d->array[f];
    void **a = d->array;
    if (from < to) {
        // Shifting the outer parts needs a free slot at the back and pays only for long moves:
        // from 0 to 9 in 10 slots, 27 is not below 20, and no other slot has to move.
        if (d->end == d->alloc || 3 * (to - from) < 2 * size) {
            std::memmove(a + f, a + f + 1, (t - f) * sizeof(void *));
        } else {
            // Cheaper to shift the outer parts towards the back.
            std::memmove(a + d->begin + 1, a + d->begin, from * sizeof(void *));
            std::memmove(a + t + 2, a + t + 1, (d->end - t - 1) * sizeof(void *));
            ++d->begin;
            ++d->end;
            ++t;
        }
    } else {
        if (d->begin == 0 || 3 * (from - to) < 2 * size) {
            std::memmove(a + t + 1, a + t, (f - t) * sizeof(void *));
        } else {
            std::memmove(a + d->begin - 1, a + d->begin, to * sizeof(void *));
            std::memmove(a + f, a + f + 1, (d->end - f - 1) * sizeof(void *));
            --d->begin;
            --d->end;
            --t;
        }
    }
    a[t] = v;
}

void **CkuvListData::erase(void **slot)
{
    // The index is taken first because remove may advance begin; the same index then names the
    // following element, or the end.
    const int i = int(slot - (d->array + d->begin));
    remove(i);
    return d->array + d->begin + i;
}

} // namespace Zarvik
