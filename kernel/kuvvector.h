/*
 * Copying a vector normally just raises the count of its block, and a write first gives the vector
 * a block of its own. Non-const access goes through detach(), and changes of capacity go through
 * the private realloc(), which swaps in a new block or resizes the old one. A default-made vector
 * sits on shared_null, whose count is above 1 while a vector holds it, so it counts as shared and
 * the first write leaves it. Iterators and references point straight into the block and go stale
 * once the vector moves to another one.
 */
#pragma once
// Implicitly shared contiguous array: the elements lie behind a small header
// in one counted block. How elements are made, moved and copied depends on
// their element kind (plain, relocatable, other).

#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <utility>

namespace Zarvik {

// The part of a block that does not depend on the element type, so one empty block serves vectors
// of every type. Between calls size is at most alloc, and the slots from size up to alloc hold no
// live elements.
struct KUV_EXPORT CkuvVectorData {
    CkuvRefCount ref;
    int alloc;
    int size;
    // When 0, a copy of the vector gets its own block at once instead of sharing this one.
    kuint8 sharable : 1;

    static CkuvVectorData shared_null;

    // A block of capacity a for records of size sizeofTypedData, holding a
    // byte copy of init's header and first min(a, init->size) elements.
    static CkuvVectorData *malloc(int sizeofTypedData, int a, int sizeofT, CkuvVectorData *init);
    // Capacity for a need of size elements: half again with excessive, else
    // the block-growth rule applied to the whole block.
    static int grow(int sizeofTypedData, int size, int sizeofT, bool excessive);
    // Releases a block's memory (its elements are gone).
    static void freeData(CkuvVectorData *x);
};

// Used for its layout: its size gives R, from which the byte size of a block with any capacity is
// worked out.
template <typename T>
struct CkuvVectorTypedData {
    CkuvVectorData header;
    T array[1];
};

template <typename T>
class CkuvVector {
    typedef CkuvVectorData Data;
    enum {
        IsPlain = int(CkuvElementKind<T>::kind) == int(KUV_PLAIN_TYPE),
        IsOther = int(CkuvElementKind<T>::kind) == int(KUV_OTHER_TYPE),
        // The record size: header plus one element, padded.
        R = sizeof(CkuvVectorTypedData<T>)
    };
    // Distance from the block's start to the first element: the header size rounded up to T's
    // alignment. A header of 20 bytes with alignment 8 would give (20 + 7) & ~7 = 24.
    static constexpr std::size_t Offset = (sizeof(Data) + alignof(T) - 1) & ~(alignof(T) - 1);

public:
    typedef T *iterator;
    typedef const T *const_iterator;
    typedef T value_type;
    typedef T &reference;
    typedef const T &const_reference;
    typedef std::ptrdiff_t difference_type;
    typedef int size_type;

    CkuvVector() : d(&Data::shared_null) { d->ref.ref(); }
    explicit CkuvVector(int size);
    CkuvVector(int size, const T &t);
    CkuvVector(std::initializer_list<T> args);
    CkuvVector(const CkuvVector &v) : d(v.d)
    {
        d->ref.ref();
        // The count was raised just before, so realloc() sees a shared block and makes a deep
        // copy. The new block is sharable; the source keeps its flag.
        if (!d->sharable)
            realloc(d->size, d->alloc);
    }
    CkuvVector(CkuvVector &&v) noexcept : d(v.d)
    {
        // The source becomes a valid empty vector, holding a counted reference that its destructor
        // can give back.
        v.d = &Data::shared_null;
        v.d->ref.ref();
    }
    ~CkuvVector()
    {
        if (d && !d->ref.deref())
            free(d);
    }

    CkuvVector &operator=(const CkuvVector &v)
    {
        // The increment comes first, so self-assignment is harmless.
        v.d->ref.ref();
        Data *old = d;
        d = v.d;
        if (!old->ref.deref())
            free(old);
        if (!d->sharable)
            realloc(d->size, d->alloc);
        return *this;
    }
    CkuvVector &operator=(CkuvVector &&v) noexcept
    {
        // The old block goes to v and is released when v lets go of it, not here.
        std::swap(d, v.d);
        return *this;
    }
    void swap(CkuvVector &other) noexcept { std::swap(d, other.d); }

    int size() const { return d->size; }
    int count() const { return d->size; }
    int length() const { return d->size; }
    bool isEmpty() const { return d->size == 0; }
    bool empty() const { return d->size == 0; }
    int capacity() const { return d->alloc; }

    void resize(int size);
    void reserve(int size)
    {
        // A shared vector is detached even if the room suffices, and the capacity never shrinks:
        // with alloc 8, reserve(5) on a shared vector copies into a new block of 8.
        if (size > d->alloc || d->ref != 1)
            realloc(d->size, size > d->alloc ? size : d->alloc);
    }
    void squeeze() { realloc(d->size, d->size); }

    void detach()
    {
        if (d->ref != 1)
            realloc(d->size, d->alloc);
    }
    bool isDetached() const { return d->ref == 1; }
    bool isSharedWith(const CkuvVector &o) const { return d == o.d; }
    void setSharable(bool sharable)
    {
        // The flag lives in the block, so it may be cleared only in a block that no other vector
        // holds.
        if (!sharable)
            detach();
        d->sharable = sharable;
    }

    T *data() { detach(); return p(); }
    const T *data() const { return p(); }
    const T *constData() const { return p(); }

    // The move assignment swaps the old block into the temporary, which releases it at the end of
    // the statement. The capacity drops to 0 too.
    void clear() { *this = CkuvVector(); }

    const T &at(int i) const
    {
        if (i < 0 || i >= d->size)
            kuv_index_error("CkuvVector<T>::at", __FILE__, __LINE__);
        return p()[i];
    }
    const T &operator[](int i) const
    {
        if (i < 0 || i >= d->size)
            kuv_index_error("CkuvVector<T>::operator[]", __FILE__, __LINE__);
        return p()[i];
    }
    T &operator[](int i)
    {
        if (i < 0 || i >= d->size)
            kuv_index_error("CkuvVector<T>::operator[]", __FILE__, __LINE__);
        return data()[i];
    }

    // The vector must not be empty. The non-const forms detach through begin() or end(), so even a
    // read through them copies a shared block.
    T &first() { KUV_ASSERT(!isEmpty()); return *begin(); }
    const T &first() const { KUV_ASSERT(!isEmpty()); return *begin(); }
    T &last() { KUV_ASSERT(!isEmpty()); return *(end() - 1); }
    const T &last() const { KUV_ASSERT(!isEmpty()); return *(end() - 1); }
    T &front() { return first(); }
    const T &front() const { return first(); }
    T &back() { return last(); }
    const T &back() const { return last(); }

    T value(int i) const
    {
        if (i < 0 || i >= d->size)
            return T();
        return p()[i];
    }
    T value(int i, const T &defaultValue) const
    {
        return (i < 0 || i >= d->size) ? defaultValue : p()[i];
    }

    void append(const T &t);
    void prepend(const T &t) { insert(begin(), 1, t); }
    void push_back(const T &t) { append(t); }
    void push_front(const T &t) { prepend(t); }
    void insert(int i, const T &t) { insert(i, 1, t); }
    void insert(int i, int n, const T &t)
    {
        // An i equal to the size is allowed and inserts at the end.
        if (i < 0 || i > d->size)
            kuv_index_error("CkuvVector<T>::insert", __FILE__, __LINE__);
        insert(begin() + i, n, t);
    }
    iterator insert(iterator before, int n, const T &t);
    iterator insert(iterator before, const T &t) { return insert(before, 1, t); }

    void replace(int i, const T &t)
    {
        if (i < 0 || i >= d->size)
            kuv_index_error("CkuvVector<T>::replace", __FILE__, __LINE__);
        // t may lie in this vector's block, which data() can let go of when it detaches.
        const T copy(t);
        data()[i] = copy;
    }
    void remove(int i)
    {
        if (i < 0 || i >= d->size)
            kuv_index_error("CkuvVector<T>::remove", __FILE__, __LINE__);
        // Whichever begin() runs first detaches, so both iterators point into the same block.
        erase(begin() + i, begin() + i + 1);
    }
    void remove(int i, int n)
    {
        if (i < 0 || n < 0 || i + n > d->size)
            kuv_index_error("CkuvVector<T>::remove", __FILE__, __LINE__);
        erase(begin() + i, begin() + i + n);
    }
    iterator erase(iterator first, iterator last);
    iterator erase(iterator pos) { return erase(pos, pos + 1); }
    void pop_back()
    {
        KUV_ASSERT(!isEmpty());
        detach();
        erase(end() - 1, end());
    }
    void pop_front() { KUV_ASSERT(!isEmpty()); erase(begin()); }

    CkuvVector &fill(const T &t, int size = -1);

    int indexOf(const T &t, int from = 0) const;
    int lastIndexOf(const T &t, int from = -1) const;
    bool contains(const T &t) const { return indexOf(t) != -1; }
    int count(const T &t) const;
    bool startsWith(const T &t) const { return !isEmpty() && first() == t; }
    bool endsWith(const T &t) const { return !isEmpty() && last() == t; }

    CkuvVector mid(int pos, int length = -1) const;

    bool operator==(const CkuvVector &v) const;
    bool operator!=(const CkuvVector &v) const { return !(*this == v); }
    CkuvVector &operator+=(const CkuvVector &l);
    CkuvVector &operator+=(const T &t) { append(t); return *this; }
    CkuvVector &operator<<(const T &t) { append(t); return *this; }
    CkuvVector &operator<<(const CkuvVector &l) { *this += l; return *this; }
    CkuvVector operator+(const CkuvVector &l) const
    {
        CkuvVector n = *this;
        n += l;
        return n;
    }

    // Detaches even when the caller just reads; constBegin() or a const vector avoids that copy.
    // An iterator taken while the block is unshared can still write into it after a later copy
    // shares it.
    iterator begin() { detach(); return p(); }
    iterator end() { detach(); return p() + d->size; }
    const_iterator begin() const { return p(); }
    const_iterator end() const { return p() + d->size; }
    const_iterator cbegin() const { return p(); }
    const_iterator cend() const { return p() + d->size; }
    const_iterator constBegin() const { return p(); }
    const_iterator constEnd() const { return p() + d->size; }

    CkuvList<T> toList() const;
    static CkuvVector fromList(const CkuvList<T> &list);

private:
    T *p() const { return reinterpret_cast<T *>(reinterpret_cast<char *>(d) + Offset); }
    static T *p(Data *x) { return reinterpret_cast<T *>(reinterpret_cast<char *>(x) + Offset); }
    static Data *mallocData(int aalloc)
    {
        // R already includes one element. For a capacity of 0 the unsigned product wraps around
        // and the sum comes out as R - sizeof(T), which still covers the header.
        void *x = std::malloc(std::size_t(R) + std::size_t(aalloc - 1) * sizeof(T));
        KUV_ASSERT_X(x, "CkuvVector", "out of memory");
        return static_cast<Data *>(x);
    }
    // For KUV_OTHER_TYPE the result is size + size / 2, so appending one by one gives the
    // capacities 1, 3, 6, 10.
    static int grow(int size) { return Data::grow(R, size, int(sizeof(T)), IsOther); }

    void realloc(int size, int alloc);
    static void free(Data *x);

    Data *d;
};

// Makes a block of its own even for size 0. Plain elements are zeroed, others default-constructed.
template <typename T>
CkuvVector<T>::CkuvVector(int size)
{
    if (size < 0)
        size = 0;
    d = mallocData(size);
    d->ref.atomic.store(1, std::memory_order_relaxed);
    d->alloc = d->size = size;
    d->sharable = true;
    if (IsPlain) {
        std::memset(static_cast<void *>(p()), 0, std::size_t(size) * sizeof(T));
    } else {
        T *b = p();
        T *i = b + size;
        while (i != b)
            new (--i) T;
    }
}

template <typename T>
CkuvVector<T>::CkuvVector(int size, const T &t) : CkuvVector(size)
{
    T *b = p();
    // Uses d->size because the delegated constructor turns a negative size into 0. The elements
    // already exist, so they are assigned; T needs a default constructor and assignment.
    T *i = b + d->size;
    while (i != b)
        *--i = t;
}

template <typename T>
CkuvVector<T>::CkuvVector(std::initializer_list<T> args) : d(&Data::shared_null)
{
    d->ref.ref();
    if (args.size() == 0)
        return;
    // Asks for room but no elements, as realloc() would default-construct them and the loop below
    // constructs copies in raw slots.
    realloc(0, int(args.size()));
    T *w = p();
    for (const T &t : args)
        new (w++) T(t);
    d->size = int(args.size());
}

// Ends a block whose count has reached zero. Only plain elements skip their destructors;
// relocatable ones need them as well.
template <typename T>
void CkuvVector<T>::free(Data *x)
{
    if (!IsPlain) {
        T *b = p(x);
        T *i = b + x->size;
        while (i-- != b)
            i->~T();
    }
    Data::freeData(x);
}

// Gives the vector asize elements in an unshared block of capacity aalloc; asize must not exceed
// aalloc. The first min(asize, old size) elements survive, and added ones are zeroed if plain,
// else default-constructed. Depending on kind and sharing, it works in place, resizes the block
// with std::realloc or fills a new one. A vector of 3 with realloc(5, 8) keeps slots 0 to 2, makes
// 3 and 4 and leaves 5 to 7 raw.
template <typename T>
void CkuvVector<T>::realloc(int asize, int aalloc)
{
    Data *x = d;

    // Same capacity, sole holder: construct or destroy at the end only.
    if (!IsPlain && aalloc == d->alloc && d->ref == 1) {
        T *b = p();
        for (T *i = b + d->size; i > b + asize;)
            (--i)->~T();
        for (T *i = b + asize; i > b + d->size;)
            new (--i) T;
        d->size = asize;
        return;
    }

    const int oldSize = d->size;
    bool copyElements = true;
    if (aalloc != d->alloc || d->ref != 1) {
        if (IsOther) {
            // These elements may not be moved as bytes, so even a sole holder gets a new block and
            // the elements are copy-constructed into it below.
            x = mallocData(aalloc);
        } else if (d->ref != 1) {
            // The byte copy completes plain elements. Relocatable ones are copy-constructed over
            // it further down, since the old block's holders keep theirs.
            x = Data::malloc(R, aalloc, int(sizeof(T)), d);
        } else {
            if (!IsPlain) {
                // Surplus elements are destroyed before std::realloc, which may cut off their
                // memory without running destructors.
                T *b = p();
                for (T *i = b + d->size; i > b + asize;)
                    (--i)->~T();
                d->size = asize < d->size ? asize : d->size;
            }
            void *mem = std::realloc(static_cast<void *>(d), std::size_t(R) + std::size_t(aalloc - 1) * sizeof(T));
            KUV_ASSERT_X(mem, "CkuvVector", "out of memory");
            x = d = static_cast<Data *>(mem);
            // The elements came along as bytes and there is no second block to copy from.
            copyElements = false;
        }
        // Data::malloc leaves the count unset and the other two ways do not establish it for the
        // new state, so it is set here for all three.
        x->ref.atomic.store(1, std::memory_order_relaxed);
        x->sharable = true;
    }

    if (!IsPlain) {
        T *nb = p(x);
        const T *ob = p(d);
        // Uses the size saved at the start, because the std::realloc path may already have lowered
        // d->size.
        const int kept = asize < oldSize ? asize : oldSize;
        for (T *i = nb + asize; i > nb + kept;)
            new (--i) T;
        if (copyElements && x != d) {
            for (int i = kept; i-- > 0;)
                new (nb + i) T(ob[i]);
        }
    } else if (asize > oldSize) {
        std::memset(static_cast<void *>(p(x) + oldSize), 0, std::size_t(asize - oldSize) * sizeof(T));
    }

    x->size = asize;
    x->alloc = aalloc;
    if (d != x) {
        // The old block's last reference can go here: a sole holder changed capacity, or the other
        // holders let go meanwhile. It is released only now because its elements were the copy
        // source.
        if (!d->ref.deref())
            free(d);
        d = x;
    }
}

template <typename T>
void CkuvVector<T>::append(const T &t)
{
    const T copy(t); // t may be an element of this vector
    // The empty shared block has alloc 0 and a count above 1, so it is replaced before anything is
    // written.
    if (d->ref != 1 || d->size + 1 > d->alloc)
        realloc(d->size, grow(d->size + 1));
    if (IsPlain)
        p()[d->size] = copy;
    else
        new (p() + d->size) T(copy);
    ++d->size;
}

template <typename T>
typename CkuvVector<T>::iterator CkuvVector<T>::insert(iterator before, int n, const T &t)
{
    // Kept as an index because the reallocation below may move the block and leave before
    // dangling.
    const int offset = int(before - p());
    if (n != 0) {
        // t may be an element of this vector, which the reallocation or the shift would move.
        const T copy(t);
        if (d->ref != 1 || d->size + n > d->alloc)
            realloc(d->size, grow(d->size + n));
        T *b = p() + offset;
        if (!IsOther) {
            T *i = b + n;
            // Moving the tail as bytes leaves the gap as raw memory, so the copies are constructed
            // there and nothing is destroyed first.
            std::memmove(static_cast<void *>(i), static_cast<const void *>(b), std::size_t(d->size - offset) * sizeof(T));
            while (i != b)
                new (--i) T(copy);
        } else {
            // The tail moves by assignment, so the n slots past the end must hold objects first.
            // Inserting 2 at offset 1 of 3 elements constructs slots 3 and 4, assigns 2 to 4 and 1
            // to 3, then puts the copy in slots 2 and 1.
            T *e = p() + d->size;
            for (T *i = e + n; i != e;)
                new (--i) T;
            T *j = e + n;
            for (T *i = e; i != b;)
                *--j = *--i;
            for (T *i = b + n; i != b;)
                *--i = copy;
        }
        d->size += n;
    }
    return p() + offset;
}

template <typename T>
typename CkuvVector<T>::iterator CkuvVector<T>::erase(iterator abegin, iterator aend)
{
    // Taken as indexes before detach(), which may move the elements to another block.
    const int f = int(abegin - p());
    const int l = int(aend - p());
    const int n = l - f;
    detach();
    T *b = p();
    if (!IsPlain) {
        // Survivors are assigned down over the gap, then the n leftovers at the end are destroyed.
        // Erasing [1, 3) from 5 elements assigns 3 to 1 and 4 to 2, then destroys slots 4 and 3.
        // The capacity stays.
        T *w = b + f;
        for (T *i = b + l; i != b + d->size; ++i, ++w)
            *w = *i;
        for (T *i = b + d->size; i != b + d->size - n;)
            (--i)->~T();
    } else {
        std::memmove(static_cast<void *>(b + f), static_cast<const void *>(b + l), std::size_t(d->size - l) * sizeof(T));
    }
    d->size -= n;
    return p() + f;
}

template <typename T>
void CkuvVector<T>::resize(int asize)
{
    // Capacity changes when the room is too small or when shrinking below half of it. With size 8
    // and alloc 10, resize(6) keeps 10 but resize(4) picks a new capacity. Either way realloc()
    // unshares the block.
    const bool regrow = asize > d->alloc || (asize < d->size && asize < (d->alloc >> 1));
    realloc(asize, regrow ? grow(asize) : d->alloc);
}

template <typename T>
CkuvVector<T> &CkuvVector<T>::fill(const T &from, int asize)
{
    // from may be an element that resize() moves or destroys.
    const T copy(from);
    resize(asize < 0 ? d->size : asize);
    if (d->size) {
        T *b = p();
        for (T *i = b + d->size; i != b;)
            *--i = copy;
    }
    return *this;
}

template <typename T>
int CkuvVector<T>::indexOf(const T &t, int from) const
{
    // A negative from counts back from the end and stops at 0: with size 5, -2 starts at 3 and -7
    // at 0. A from past the end finds nothing.
    if (from < 0)
        from = from + d->size < 0 ? 0 : from + d->size;
    const T *b = p();
    for (const T *i = b + from, *e = b + d->size; i < e; ++i) {
        if (*i == t)
            return int(i - b);
    }
    return -1;
}

template <typename T>
int CkuvVector<T>::lastIndexOf(const T &t, int from) const
{
    // The default -1 means the last element. If from is still negative after the size is added, as
    // in an empty vector, the loop does not run and the result is -1.
    if (from < 0)
        from += d->size;
    else if (from >= d->size)
        from = d->size - 1;
    const T *b = p();
    for (int i = from; i >= 0; --i) {
        if (b[i] == t)
            return i;
    }
    return -1;
}

template <typename T>
int CkuvVector<T>::count(const T &t) const
{
    int c = 0;
    for (const T *i = p(), *e = p() + d->size; i != e; ++i) {
        if (*i == t)
            ++c;
    }
    return c;
}

template <typename T>
CkuvVector<T> CkuvVector<T>::mid(int pos, int length) const
{
    if (length < 0)
        length = size() - pos;
    // The whole range is returned as an ordinary copy, which can share the block.
    if (pos == 0 && length == size())
        return *this;
    CkuvVector<T> copy;
    // The end is clipped to the size: mid(3, 10) of 5 elements gives elements 3 and 4. A pos past
    // the end gives an empty vector.
    const int e = pos + length < size() ? pos + length : size();
    for (int i = pos; i < e; ++i)
        copy += at(i);
    return copy;
}

template <typename T>
bool CkuvVector<T>::operator==(const CkuvVector &v) const
{
    if (d->size != v.d->size)
        return false;
    // Vectors on one block are equal without comparing elements.
    if (d == v.d)
        return true;
    const T *b = p();
    const T *i = b + d->size;
    const T *j = v.p() + d->size;
    while (i != b) {
        if (!(*--i == *--j))
            return false;
    }
    return true;
}

template <typename T>
CkuvVector<T> &CkuvVector<T>::operator+=(const CkuvVector &l)
{
    const int oldSize = d->size;
    const int newSize = oldSize + l.d->size;
    // The capacity becomes exactly newSize, so spare room reserved earlier is not kept.
    realloc(oldSize, newSize);
    // l may be this vector: read it only after the reallocation.
    T *w = p() + newSize;
    const T *b = l.p();
    // The length of l comes from the saved sizes. If l is this vector, slots 0 to oldSize - 1 are
    // read and those from oldSize on are written, so the two ranges do not overlap.
    const T *i = b + (newSize - oldSize);
    while (i != b) {
        if (IsPlain)
            *--w = *--i;
        else
            new (--w) T(*--i);
    }
    d->size = newSize;
    return *this;
}

template <typename T>
CkuvList<T> CkuvVector<T>::toList() const
{
    CkuvList<T> result;
    for (int i = 0; i < size(); ++i)
        result.append(p()[i]);
    return result;
}

template <typename T>
CkuvVector<T> CkuvVector<T>::fromList(const CkuvList<T> &list)
{
    CkuvVector<T> result;
    // Makes room for the whole list, so the appends below do not reallocate.
    result.reserve(list.size());
    for (const T &t : list)
        result.append(t);
    return result;
}

template <typename T>
using CkuvVectorIterator = CkuvSequentialIterator<CkuvVector<T>, T>;

// Walk over a vector that may change the vector as it goes. Positions are
// kept as indexes, since the elements move when the vector grows.
template <typename T>
class CkuvMutableVectorIterator {
    // Not owned: the vector must outlive the iterator. Changes made to it directly do not adjust i
    // or n.
    CkuvVector<T> *c;
    int i;
    int n; // index of the element last passed, or -1

public:
    explicit CkuvMutableVectorIterator(CkuvVector<T> &container) : c(&container), i(0), n(-1) {}
    void toFront() { i = 0; n = -1; }
    void toBack() { i = c->size(); n = -1; }
    bool hasNext() const { return i < c->size(); }
    T &next() { n = i++; return (*c)[n]; }
    T &peekNext() const { return (*c)[i]; }
    bool hasPrevious() const { return i > 0; }
    T &previous() { n = --i; return (*c)[n]; }
    T &peekPrevious() const { return (*c)[i - 1]; }
    void remove()
    {
        if (n >= 0) {
            c->remove(n);
            // After next() the removed element lies before i, so i moves down with the rest; after
            // previous() n equals i and i already names the following element. With i = 2 and n =
            // 1, removal leaves i = 1, the former element 2.
            if (n < i)
                --i;
            // A second remove() or a setValue() now does nothing until another element is passed.
            n = -1;
        }
    }
    void setValue(const T &t) const
    {
        if (n >= 0)
            (*c)[n] = t;
    }
    T &value() { KUV_ASSERT(n >= 0); return (*c)[n]; }
    void insert(const T &t)
    {
        c->insert(i, t);
        // Steps past the new element, so next() does not return it, while value(), setValue() and
        // remove() act on it.
        n = i++;
    }
};

} // namespace Zarvik
