/*
 * Gives a typed, copy-on-write list on top of an untyped block of slots. Copying a list normally
 * shares the block and raises its count; before a change the block must be detached, which copies
 * it and its elements if another list holds it. The untyped layer reserves, shifts and drops slots
 * as bits, and the template constructs or destroys elements around those calls, choosing at
 * compile time between slot and heap storage. Non-const access detaches as well, so iterators last
 * only until the block is copied, grown or shifted.
 */
#pragma once
// Implicitly shared list: an array of pointer-sized slots in one counted block
// with free room at both ends. Small plain and relocatable elements live in
// the slots; every other element lives on the heap behind its slot.

#include "kernel/kuvglobal.h"
#include "kernel/kuvcontainertools.h"

#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <new>
#include <utility>

namespace Zarvik {

// The untyped half of the list. It has no destructor: CkuvList keeps the count and frees the
// block.
struct KUV_EXPORT CkuvListData {
    // Between calls 0 <= begin <= end <= alloc holds, and array[begin] to array[end - 1] are in
    // use.
    struct Data {
        CkuvRefCount ref;
        int alloc;
        int begin;
        int end;
        // When 0, a copy of the list takes its own block at once instead of sharing.
        kuint32 sharable : 1;
        void *array[1];
    };
    // Leaves out the one declared slot, so header plus alloc * sizeof(void *) is the block size.
    enum { DataHeaderSize = sizeof(Data) - sizeof(void *) };

    static Data shared_null;
    Data *d;

    // Slot count for a request of size slots.
    static int grow(int size);

    // Gives the list a private copy of its block and drops its reference to
    // the old one: returns the old block when that was the last reference.
    Data *detach();
    // The same copy, but the list keeps its reference to the old block and
    // returns it: elements can be copied from it before it is let go.
    Data *detach_copy();
    // A new empty block with room for size slots, held once.
    static Data *create(int size);
    void realloc(int alloc);
    // Room behind the last slot is taken inline; the rest is out of line.
    void **append()
    {
        KUV_ASSERT(d->ref == 1);
        return d->end < d->alloc ? d->array + d->end++ : appendSlow();
    }
    void **appendSlow();
    // Copies slot bits only and returns the first new slot; the caller must then give heap and
    // relocatable elements copies of their own.
    void **append(const CkuvListData &other);
    void **prepend()
    {
        KUV_ASSERT(d->ref == 1);
        return d->begin > 0 ? d->array + --d->begin : prependSlow();
    }
    void **prependSlow();
    // Returns a slot with no element in it; the caller must construct one there.
    void **insert(int i);
    void remove(int i);
    void remove(int i, int n);
    void move(int from, int to);
    void **erase(void **slot);

    int size() const { return d->end - d->begin; }
    bool isEmpty() const { return d->end == d->begin; }
    void **at(int i) const { return d->array + d->begin + i; }
    void **begin() const { return d->array + d->begin; }
    void **end() const { return d->array + d->end; }
};

template <typename T>
class CkuvList {
    // A type wider than a pointer goes to the heap whatever its kind. A small type of relocatable
    // kind goes into the slot but still has its constructor and destructor run.
    enum {
        // Stored in the slot itself rather than behind a heap pointer.
        InPlace = sizeof(T) <= sizeof(void *) &&
                  (int(CkuvElementKind<T>::kind) != int(KUV_OTHER_TYPE) || CkuvElementKind<T>::isEnum),
        // In place and needing its constructor and destructor run.
        InPlaceComplex = InPlace && int(CkuvElementKind<T>::kind) == int(KUV_RELOCATABLE_TYPE)
    };

    // One slot seen as an element: either v points to the T on the heap, or the slot's own bytes
    // are the T.
    struct Node {
        void *v;
        T &t() { return InPlace ? *reinterpret_cast<T *>(this) : *reinterpret_cast<T *>(v); }
    };

public:
    class const_iterator;

    // Wraps a slot pointer, so stepping moves by slots even when the elements are on the heap.
    class iterator {
    public:
        Node *i;
        typedef std::random_access_iterator_tag iterator_category;
        typedef std::ptrdiff_t difference_type;
        typedef T value_type;
        typedef T *pointer;
        typedef T &reference;

        iterator() : i(nullptr) {}
        explicit iterator(Node *n) : i(n) {}
        T &operator*() const { return i->t(); }
        T *operator->() const { return &i->t(); }
        T &operator[](difference_type j) const { return i[j].t(); }
        bool operator==(const iterator &o) const { return i == o.i; }
        bool operator!=(const iterator &o) const { return i != o.i; }
        bool operator<(const iterator &o) const { return i < o.i; }
        bool operator<=(const iterator &o) const { return i <= o.i; }
        bool operator>(const iterator &o) const { return i > o.i; }
        bool operator>=(const iterator &o) const { return i >= o.i; }
        iterator &operator++() { ++i; return *this; }
        iterator operator++(int) { Node *n = i; ++i; return iterator(n); }
        iterator &operator--() { --i; return *this; }
        iterator operator--(int) { Node *n = i; --i; return iterator(n); }
        iterator &operator+=(difference_type j) { i += j; return *this; }
        iterator &operator-=(difference_type j) { i -= j; return *this; }
        iterator operator+(difference_type j) const { return iterator(i + j); }
        iterator operator-(difference_type j) const { return iterator(i - j); }
        friend iterator operator+(difference_type j, const iterator &it) { return it + j; }
        difference_type operator-(const iterator &o) const { return i - o.i; }
    };

    // The same walk with const access. The list hands it out without detaching, so reading a
    // shared list copies nothing.
    class const_iterator {
    public:
        Node *i;
        typedef std::random_access_iterator_tag iterator_category;
        typedef std::ptrdiff_t difference_type;
        typedef T value_type;
        typedef const T *pointer;
        typedef const T &reference;

        const_iterator() : i(nullptr) {}
        explicit const_iterator(Node *n) : i(n) {}
        const_iterator(const iterator &o) : i(o.i) {}
        const T &operator*() const { return i->t(); }
        const T *operator->() const { return &i->t(); }
        const T &operator[](difference_type j) const { return i[j].t(); }
        bool operator==(const const_iterator &o) const { return i == o.i; }
        bool operator!=(const const_iterator &o) const { return i != o.i; }
        bool operator<(const const_iterator &o) const { return i < o.i; }
        bool operator<=(const const_iterator &o) const { return i <= o.i; }
        bool operator>(const const_iterator &o) const { return i > o.i; }
        bool operator>=(const const_iterator &o) const { return i >= o.i; }
        const_iterator &operator++() { ++i; return *this; }
        const_iterator operator++(int) { Node *n = i; ++i; return const_iterator(n); }
        const_iterator &operator--() { --i; return *this; }
        const_iterator operator--(int) { Node *n = i; --i; return const_iterator(n); }
        const_iterator &operator+=(difference_type j) { i += j; return *this; }
        const_iterator &operator-=(difference_type j) { i -= j; return *this; }
        const_iterator operator+(difference_type j) const { return const_iterator(i + j); }
        const_iterator operator-(difference_type j) const { return const_iterator(i - j); }
        friend const_iterator operator+(difference_type j, const const_iterator &it) { return it + j; }
        difference_type operator-(const const_iterator &o) const { return i - o.i; }
    };

    typedef T value_type;
    typedef T &reference;
    typedef const T &const_reference;
    typedef std::ptrdiff_t difference_type;
    typedef int size_type;

    // shared_null starts with count 1, so an empty list sees at least 2 and detaches before its
    // block is written to.
    CkuvList() { p.d = &CkuvListData::shared_null; p.d->ref.ref(); }
    CkuvList(const CkuvList &l)
    {
        p.d = l.p.d;
        p.d->ref.ref();
        // The source forbids sharing, so the elements are copied now; detach_helper drops the
        // reference just taken.
        if (!p.d->sharable)
            detach_helper();
    }
    // Takes the block without touching its count and leaves l as a valid empty list with a
    // reference of its own.
    CkuvList(CkuvList &&l) noexcept
    {
        p.d = l.p.d;
        l.p.d = &CkuvListData::shared_null;
        l.p.d->ref.ref();
    }
    CkuvList(std::initializer_list<T> args)
    {
        // One block of the final size, not a copy of the empty one grown.
        if (args.size() == 0) {
            p.d = &CkuvListData::shared_null;
            p.d->ref.ref();
            return;
        }
        p.d = CkuvListData::create(int(args.size()));
        for (const T &t : args)
            node_construct(reinterpret_cast<Node *>(p.append()), t);
    }
    ~CkuvList()
    {
        if (!p.d)
            return;
        CkuvListData::Data *x = p.d;
        p.d = &CkuvListData::shared_null;
        if (!x->ref.deref())
            free(x);
    }

    // Lists already on one block, and self-assignment, change nothing. The new reference is taken
    // before the old block is dropped, and l is not read after that, because l may itself sit
    // inside an element of the old block.
    CkuvList &operator=(const CkuvList &l)
    {
        if (p.d != l.p.d) {
            CkuvListData::Data *o = l.p.d;
            o->ref.ref();
            CkuvListData::Data *x = p.d;
            p.d = o;
            if (!x->ref.deref())
                free(x);
            if (!p.d->sharable)
                detach_helper();
        }
        return *this;
    }
    // Swaps blocks: l carries the old contents and lets go of them when it is destroyed, not here.
    CkuvList &operator=(CkuvList &&l) noexcept
    {
        std::swap(p.d, l.p.d);
        return *this;
    }
    void swap(CkuvList &other) noexcept { std::swap(p.d, other.p.d); }

    // The temporary takes over the old block and drops it at the end of the statement, so other
    // holders are unaffected and the capacity is not kept.
    void clear() { *this = CkuvList(); }

    int size() const { return p.size(); }
    int count() const { return p.size(); }
    int length() const { return p.size(); }
    bool isEmpty() const { return p.isEmpty(); }
    bool empty() const { return p.isEmpty(); }

    void detach()
    {
        if (p.d->ref != 1)
            detach_helper();
    }
    bool isDetached() const { return p.d->ref == 1; }
    bool isSharedWith(const CkuvList &o) const { return p.d == o.p.d; }
    // Detaches before forbidding sharing, so that the cleared flag is not written into a block
    // others hold, shared_null among them.
    void setSharable(bool sharable)
    {
        if (!sharable)
            detach();
        p.d->sharable = sharable;
    }

    const T &at(int i) const
    {
        if (i < 0 || i >= p.size())
            kuv_index_error("CkuvList<T>::at", __FILE__, __LINE__);
        return node(i)->t();
    }
    const T &operator[](int i) const
    {
        if (i < 0 || i >= p.size())
            kuv_index_error("CkuvList<T>::operator[]", __FILE__, __LINE__);
        return node(i)->t();
    }
    // Detaches even if the caller only reads, since the returned reference could be written
    // through. On a non-const list at() avoids that copy.
    T &operator[](int i)
    {
        if (i < 0 || i >= p.size())
            kuv_index_error("CkuvList<T>::operator[]", __FILE__, __LINE__);
        detach();
        return node(i)->t();
    }

    T &first() { KUV_ASSERT(!isEmpty()); return *begin(); }
    const T &first() const { KUV_ASSERT(!isEmpty()); return at(0); }
    T &last() { KUV_ASSERT(!isEmpty()); return *(--end()); }
    const T &last() const { KUV_ASSERT(!isEmpty()); return at(count() - 1); }
    T &front() { return first(); }
    const T &front() const { return first(); }
    T &back() { return last(); }
    const T &back() const { return last(); }

    // Returns a copy, and T() for an index outside the list, where at() calls kuv_index_error.
    T value(int i) const
    {
        if (i < 0 || i >= p.size())
            return T();
        return node(i)->t();
    }
    T value(int i, const T &defaultValue) const
    {
        return (i < 0 || i >= p.size()) ? defaultValue : node(i)->t();
    }

    int indexOf(const T &t, int from = 0) const;
    int lastIndexOf(const T &t, int from = -1) const;
    bool contains(const T &t) const { return indexOf(t) != -1; }
    int count(const T &t) const;
    bool startsWith(const T &t) const { return !isEmpty() && first() == t; }
    bool endsWith(const T &t) const { return !isEmpty() && last() == t; }

    void append(const T &t);
    void append(const CkuvList &l) { *this += l; }
    void prepend(const T &t);
    void insert(int i, const T &t);
    // The position is turned into an index first because the insertion may detach or move the
    // block. The iterator returned points to the new element.
    iterator insert(iterator before, const T &t)
    {
        int i = int(before.i - reinterpret_cast<Node *>(p.begin()));
        insert(i, t);
        return iterator(node(i));
    }
    void push_back(const T &t) { append(t); }
    void push_front(const T &t) { prepend(t); }

    void replace(int i, const T &t)
    {
        if (i < 0 || i >= p.size())
            kuv_index_error("CkuvList<T>::replace", __FILE__, __LINE__);
        detach();
        node(i)->t() = t;
    }
    // Swaps the slots as bits: heap pointers or in-place elements change places without running a
    // constructor or assignment of T.
    void swap(int i, int j)
    {
        if (i < 0 || i >= p.size() || j < 0 || j >= p.size())
            kuv_index_error("CkuvList<T>::swap", __FILE__, __LINE__);
        detach();
        void *t = p.d->array[p.d->begin + i];
        p.d->array[p.d->begin + i] = p.d->array[p.d->begin + j];
        p.d->array[p.d->begin + j] = t;
    }
    void move(int from, int to)
    {
        if (from < 0 || from >= p.size() || to < 0 || to >= p.size())
            kuv_index_error("CkuvList<T>::move", __FILE__, __LINE__);
        detach();
        p.move(from, to);
    }

    // The value is moved out before its element is destroyed and its slot dropped. n must not be
    // used after p.remove, which shifts slots.
    T takeAt(int i)
    {
        if (i < 0 || i >= p.size())
            kuv_index_error("CkuvList<T>::takeAt", __FILE__, __LINE__);
        detach();
        Node *n = node(i);
        T t = std::move(n->t());
        node_destruct(n);
        p.remove(i);
        return t;
    }
    T takeFirst() { KUV_ASSERT(!isEmpty()); T t = std::move(first()); removeFirst(); return t; }
    T takeLast() { KUV_ASSERT(!isEmpty()); T t = std::move(last()); removeLast(); return t; }
    // Destroys first, then closes the gap, since p.remove overwrites or abandons the slot without
    // knowing what it held.
    void removeAt(int i)
    {
        if (i < 0 || i >= p.size())
            kuv_index_error("CkuvList<T>::removeAt", __FILE__, __LINE__);
        detach();
        node_destruct(node(i));
        p.remove(i);
    }
    void removeFirst() { KUV_ASSERT(!isEmpty()); erase(begin()); }
    void removeLast() { KUV_ASSERT(!isEmpty()); erase(--end()); }
    void pop_front() { removeFirst(); }
    void pop_back() { removeLast(); }
    int removeAll(const T &t);
    bool removeOne(const T &t);

    CkuvList mid(int pos, int length = -1) const;

    bool operator==(const CkuvList &l) const;
    bool operator!=(const CkuvList &l) const { return !(*this == l); }
    CkuvList &operator+=(const CkuvList &l);
    CkuvList &operator+=(const T &t) { append(t); return *this; }
    CkuvList &operator<<(const T &t) { append(t); return *this; }
    CkuvList &operator<<(const CkuvList &l) { *this += l; return *this; }
    CkuvList operator+(const CkuvList &l) const
    {
        CkuvList n = *this;
        n += l;
        return n;
    }

    // On a shared list this copies the block; constBegin and constEnd read without that.
    iterator begin() { detach(); return iterator(reinterpret_cast<Node *>(p.begin())); }
    iterator end() { detach(); return iterator(reinterpret_cast<Node *>(p.end())); }
    const_iterator begin() const { return const_iterator(reinterpret_cast<Node *>(p.begin())); }
    const_iterator end() const { return const_iterator(reinterpret_cast<Node *>(p.end())); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    // Does not detach: the iterator must belong to this list, with no copy of the list taken
    // since. Returns the element behind the removed one, or the end.
    iterator erase(iterator it)
    {
        node_destruct(it.i);
        return iterator(reinterpret_cast<Node *>(p.erase(reinterpret_cast<void **>(it.i))));
    }
    iterator erase(iterator first, iterator last);

private:
    Node *node(int i) const { return reinterpret_cast<Node *>(p.at(i)); }

    void detach_helper();
    void free(CkuvListData::Data *data);
    void node_construct(Node *n, const T &t)
    {
        if (InPlace)
            new (n) T(t);
        else
            n->v = new T(t);
    }
    // Plain in-place elements need no work. The slot keeps its old bits, so the caller must drop
    // or refill it.
    void node_destruct(Node *n)
    {
        if (!InPlace)
            delete reinterpret_cast<T *>(n->v);
        else if (InPlaceComplex)
            reinterpret_cast<T *>(n)->~T();
    }
    // Fills the new range from..to out of the old one at src. Plain elements are skipped because
    // the raw slot copy already holds their bits.
    void node_copy(Node *from, Node *to, Node *src)
    {
        if (!InPlace) {
            for (; from != to; ++from, ++src)
                from->v = new T(*reinterpret_cast<T *>(src->v));
        } else if (InPlaceComplex) {
            for (; from != to; ++from, ++src)
                new (from) T(*reinterpret_cast<T *>(src));
        }
    }
    void node_destruct(Node *from, Node *to)
    {
        if (!InPlace || InPlaceComplex) {
            while (to != from)
                node_destruct(--to);
        }
    }

    CkuvListData p;
};

template <typename T>
void CkuvList<T>::detach_helper()
{
    // The old block is let go only after its elements are copied: another
    // holder letting go meanwhile must not free what is being copied.
    Node *src = reinterpret_cast<Node *>(p.begin());
    // From here p.begin() means the new block, whose heap slots hold the old pointers until
    // node_copy replaces them.
    CkuvListData::Data *x = p.detach_copy();
    node_copy(reinterpret_cast<Node *>(p.begin()), reinterpret_cast<Node *>(p.end()), src);
    if (!x->ref.deref())
        free(x);
}

template <typename T>
void CkuvList<T>::free(CkuvListData::Data *data)
{
    // Elements go before the block, since the slots are needed to find them.
    node_destruct(reinterpret_cast<Node *>(data->array + data->begin),
                  reinterpret_cast<Node *>(data->array + data->end));
    if (data->ref == 0)
        ::free(data);
}

template <typename T>
void CkuvList<T>::append(const T &t)
{
    detach();
    if (InPlace) {
        // Built from a local first: t may be an element of this list and the
        // block may move when the slot is reserved.
        Node copy = {nullptr};
        // A Node has no destructor, so copying its bits into the slot hands the element over
        // without destroying it here.
        node_construct(&copy, t);
        *reinterpret_cast<Node *>(p.append()) = copy;
    } else {
        // A heap element does not move when slots do, so t stays valid even if it is in this list
        // and the block grows.
        node_construct(reinterpret_cast<Node *>(p.append()), t);
    }
}

template <typename T>
void CkuvList<T>::prepend(const T &t)
{
    detach();
    if (InPlace) {
        // As in append, built first because making room in front can shift the element t refers
        // to.
        Node copy = {nullptr};
        node_construct(&copy, t);
        *reinterpret_cast<Node *>(p.prepend()) = copy;
    } else {
        node_construct(reinterpret_cast<Node *>(p.prepend()), t);
    }
}

// An i at or below 0 prepends and one at or beyond the size appends; neither counts as an error.
template <typename T>
void CkuvList<T>::insert(int i, const T &t)
{
    detach();
    if (InPlace) {
        Node copy = {nullptr};
        node_construct(&copy, t);
        *reinterpret_cast<Node *>(p.insert(i)) = copy;
    } else {
        node_construct(reinterpret_cast<Node *>(p.insert(i)), t);
    }
}

// first must not lie behind last, and both must come from this list while detached. An empty range
// returns first again; otherwise the result is the element that followed the range.
template <typename T>
typename CkuvList<T>::iterator CkuvList<T>::erase(iterator first, iterator last)
{
    const int index = int(first.i - reinterpret_cast<Node *>(p.begin()));
    const int n = int(last.i - first.i);
    node_destruct(first.i, last.i);
    if (n > 0)
        p.remove(index, n);
    return iterator(node(index));
}

// A negative from counts from the end and stops at 0: with 5 elements, -2 starts at 3 and -9 at 0.
// A from past the end gives -1.
template <typename T>
int CkuvList<T>::indexOf(const T &t, int from) const
{
    if (from < 0)
        from = from + p.size() < 0 ? 0 : from + p.size();
    Node *e = reinterpret_cast<Node *>(p.end());
    for (Node *n = reinterpret_cast<Node *>(p.begin()) + from; n < e; ++n) {
        if (n->t() == t)
            return int(n - reinterpret_cast<Node *>(p.begin()));
    }
    return -1;
}

// With 5 elements the default -1 starts at 4, and 8 is cut to 4. A from of -7 becomes -2, so the
// loop does not run and -1 is returned.
template <typename T>
int CkuvList<T>::lastIndexOf(const T &t, int from) const
{
    if (from < 0)
        from += p.size();
    else if (from >= p.size())
        from = p.size() - 1;
    Node *b = reinterpret_cast<Node *>(p.begin());
    for (int i = from; i >= 0; --i) {
        if (b[i].t() == t)
            return i;
    }
    return -1;
}

template <typename T>
int CkuvList<T>::count(const T &t) const
{
    int c = 0;
    Node *e = reinterpret_cast<Node *>(p.end());
    for (Node *n = reinterpret_cast<Node *>(p.begin()); n != e; ++n) {
        if (n->t() == t)
            ++c;
    }
    return c;
}

template <typename T>
int CkuvList<T>::removeAll(const T &t)
{
    detach();
    const T copy(t); // t may be one of the elements about to go
    int removed = 0;
    int i = 0;
    while (i < p.size()) {
        Node *n = node(i);
        if (n->t() == copy) {
            // i stays, since the next element now has this index. Its node is looked up anew each
            // round because remove may advance begin.
            node_destruct(n);
            p.remove(i);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

// Takes out the first match only. t is not used after the search, so it may be the removed element
// itself.
template <typename T>
bool CkuvList<T>::removeOne(const T &t)
{
    detach();
    int i = indexOf(t);
    if (i == -1)
        return false;
    node_destruct(node(i));
    p.remove(i);
    return true;
}

// A negative pos becomes 0 without shortening length: mid(-2, 3) asks for the first three. With 5
// elements mid(3, 9) gives two, and a pos of 7 makes length -2, so the result is empty.
template <typename T>
CkuvList<T> CkuvList<T>::mid(int pos, int length) const
{
    if (pos < 0)
        pos = 0;
    if (length < 0 || pos + length > size())
        length = size() - pos;
    if (pos == 0 && length == size())
        return *this;
    CkuvList<T> cpy;
    for (int i = pos; i < pos + length; ++i)
        cpy.append(node(i)->t());
    return cpy;
}

template <typename T>
bool CkuvList<T>::operator==(const CkuvList &l) const
{
    if (p.size() != l.p.size())
        return false;
    // One block means the same elements, so none are compared; even a T that is unequal to itself,
    // such as a NaN, counts as equal here.
    if (p.d == l.p.d)
        return true;
    Node *i = reinterpret_cast<Node *>(p.end());
    Node *b = reinterpret_cast<Node *>(p.begin());
    Node *li = reinterpret_cast<Node *>(l.p.end());
    while (i != b) {
        --i;
        --li;
        if (!(i->t() == li->t()))
            return false;
    }
    return true;
}

template <typename T>
CkuvList<T> &CkuvList<T>::operator+=(const CkuvList &l)
{
    detach();
    // Remember the source by index: l may be this list, whose block moves.
    const int n = l.p.size();
    const int srcBegin = l.p.d->begin;
    Node *first = reinterpret_cast<Node *>(p.append(l.p));
    // The appended slots are bit copies, which plain elements can keep. The others are overwritten
    // with constructed copies, so that two slots do not own one object.
    if (!InPlace || InPlaceComplex)
        node_copy(first, first + n, reinterpret_cast<Node *>(l.p.d->array + srcBegin));
    return *this;
}

// The element equivalent to value in a range sorted ascending (the last of
// several equivalent ones), or end.
template <typename RandomAccessIterator, typename V>
RandomAccessIterator kuvBinaryFind(RandomAccessIterator begin, RandomAccessIterator end, const V &value)
{
    const int n = int(end - begin);
    if (n < 1)
        return end;
    // Looking for 3 in {1, 3, 3, 5}, i goes 2, 3, 2 and the element at index 2, the second 3, is
    // returned.
    int l = 0;
    int r = n - 1;
    int i = n / 2;
    while (r != l) {
        if (value < begin[i])
            r = i - 1;
        else
            l = i;
        // Rounding up keeps i above l while l and r differ, so l = i makes progress and the loop
        // ends.
        i = (l + r + 1) / 2;
    }
    // Only < is asked of the elements: equivalent means that neither is less than the other.
    if (begin[i] < value || value < begin[i])
        return end;
    return begin + i;
}

template <typename T>
using CkuvListIterator = CkuvSequentialIterator<CkuvList<T>, T>;

// Walk over a list that may change the list as it goes.
template <typename T>
class CkuvMutableListIterator {
    typedef typename CkuvList<T>::iterator iterator;
    // Held, not owned. Changing or copying the list other than through this object can leave i and
    // n pointing into an outdated block.
    CkuvList<T> *c;
    iterator i;
    iterator n; // the element last passed, or c->end() when none
    bool item_exists() const { return n != c->end(); }

public:
    explicit CkuvMutableListIterator(CkuvList<T> &container) : c(&container), i(c->begin()), n(c->end()) {}
    void toFront() { i = c->begin(); n = c->end(); }
    void toBack() { i = c->end(); n = i; }
    bool hasNext() const { return c->constEnd() != typename CkuvList<T>::const_iterator(i); }
    // Needs hasNext() first. n stays on the element passed, which value, setValue and remove then
    // act on.
    T &next() { n = i++; return *n; }
    T &peekNext() const { return *i; }
    bool hasPrevious() const { return c->constBegin() != typename CkuvList<T>::const_iterator(i); }
    T &previous() { n = --i; return *n; }
    T &peekPrevious() const { iterator p = i; return *--p; }
    // Works after next and previous alike: erase returns the element behind the gap, where i
    // belongs. n is reset to the end, so a second remove in a row does nothing.
    void remove()
    {
        if (item_exists()) {
            i = c->erase(n);
            n = c->end();
        }
    }
    void setValue(const T &t) const
    {
        if (n != c->end())
            *n = t;
    }
    T &value() { KUV_ASSERT(item_exists()); return *n; }
    // The new element lands before i and i steps past it, so next() does not return it; n points
    // to it, so value and remove apply to it.
    void insert(const T &t)
    {
        n = i = c->insert(i, t);
        ++i;
    }
    // Starts at the current place and leaves i behind the match, so calling again finds the
    // following one. On failure i is at the end.
    bool findNext(const T &t)
    {
        while (hasNext())
            if (next() == t)
                return true;
        return false;
    }
};

} // namespace Zarvik
