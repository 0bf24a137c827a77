#pragma once
// What the containers share: the report of a bad index, and walks in the
// style of hasNext()/next(): a read-only walk over a copy of a sequence or of
// a keyed container, and a walk that may change or remove the entry of a
// keyed container it passed last.

#include "kernel/kuvglobal.h"

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace Zarvik {

// Out-of-range index: prints "<where> index out of range", then ends in an
// assertion naming the container's header (file and line of the caller).
[[noreturn]] __attribute__((noinline, cold)) inline void kuv_index_error(const char *where, const char *file, int line)
{
    kuvDebug("%s index out of range", where);
    kuv_assert_x(where, "index out of range", file, line);
}

// Keyed containers (hash and map): the iterator over their nodes. Walk gives
// the node type, the container (which reaches the node) and the steps:
// key(n), value(n), next(n), previous(n). Const makes the read-only form,
// which the mutable one converts to.
template <class Walk, class K, class V, bool Const>
class CkuvKeyedIterator {
    typedef typename Walk::Node Node;
    template <class, class, class, bool>
    friend class CkuvKeyedIterator;
    friend typename Walk::Container;
    Node *i;

public:
    typedef std::bidirectional_iterator_tag iterator_category;
    typedef std::ptrdiff_t difference_type;
    typedef V value_type;
    typedef typename std::conditional<Const, const V *, V *>::type pointer;
    typedef typename std::conditional<Const, const V &, V &>::type reference;

    CkuvKeyedIterator() : i(nullptr) {}
    explicit CkuvKeyedIterator(Node *node) : i(node) {}
    template <bool C = Const, typename std::enable_if<C, int>::type = 0>
    CkuvKeyedIterator(const CkuvKeyedIterator<Walk, K, V, false> &o) : i(o.i) {}
    const K &key() const { return Walk::key(i); }
    reference value() const { return Walk::value(i); }
    reference operator*() const { return Walk::value(i); }
    pointer operator->() const { return &Walk::value(i); }
    template <bool C>
    bool operator==(const CkuvKeyedIterator<Walk, K, V, C> &o) const { return i == o.i; }
    template <bool C>
    bool operator!=(const CkuvKeyedIterator<Walk, K, V, C> &o) const { return i != o.i; }
    CkuvKeyedIterator &operator++() { i = Walk::next(i); return *this; }
    CkuvKeyedIterator operator++(int) { CkuvKeyedIterator r = *this; i = Walk::next(i); return r; }
    CkuvKeyedIterator &operator--() { i = Walk::previous(i); return *this; }
    CkuvKeyedIterator operator--(int) { CkuvKeyedIterator r = *this; i = Walk::previous(i); return r; }
    CkuvKeyedIterator operator+(int j) const
    {
        CkuvKeyedIterator r = *this;
        if (j > 0) { while (j--) ++r; } else { while (j++) --r; }
        return r;
    }
    CkuvKeyedIterator operator-(int j) const { return operator+(-j); }
    CkuvKeyedIterator &operator+=(int j) { return *this = *this + j; }
    CkuvKeyedIterator &operator-=(int j) { return *this = *this - j; }
};

// Keyed containers (hash and map): lists of keys and values over a range of
// their iterators, in iteration order.
template <class List, class It>
List kuvKeysOf(It i, It end)
{
    List res;
    for (; i != end; ++i)
        res.append(i.key());
    return res;
}

template <class List, class It, class V>
List kuvKeysOf(It i, It end, const V &value)
{
    List res;
    for (; i != end; ++i) {
        if (i.value() == value)
            res.append(i.key());
    }
    return res;
}

template <class List, class It>
List kuvValuesOf(It i, It end)
{
    List res;
    for (; i != end; ++i)
        res.append(i.value());
    return res;
}

// The key of the first entry holding value, or defaultKey.
template <class K, class It, class V>
K kuvKeyOf(It i, It end, const V &value, const K &defaultKey)
{
    for (; i != end; ++i) {
        if (i.value() == value)
            return i.key();
    }
    return defaultKey;
}

// Adds every entry of other to c as another value under its key, keeping
// the order of the values of one key.
template <class C>
void kuvUniteMulti(C &c, const C &other)
{
    const C copy(other); // other may be c itself
    typename C::const_iterator it = copy.constEnd();
    const typename C::const_iterator begin = copy.constBegin();
    while (it != begin) {
        --it;
        c.insertMulti(it.key(), it.value());
    }
}

// Read-only walk over a list, vector or set. It holds a copy of the
// container, so later changes to the original do not disturb it.
template <class C, class T>
class CkuvSequentialIterator {
    typedef typename C::const_iterator const_iterator;
    C c;
    const_iterator i;

public:
    explicit CkuvSequentialIterator(const C &container) : c(container), i(c.constBegin()) {}
    CkuvSequentialIterator &operator=(const C &container)
    {
        c = container;
        i = c.constBegin();
        return *this;
    }
    void toFront() { i = c.constBegin(); }
    void toBack() { i = c.constEnd(); }
    bool hasNext() const { return i != c.constEnd(); }
    const T &next() { return *i++; }
    const T &peekNext() const { return *i; }
    bool hasPrevious() const { return i != c.constBegin(); }
    const T &previous() { return *--i; }
    const T &peekPrevious() const
    {
        const_iterator p = i;
        return *--p;
    }
    bool findNext(const T &t)
    {
        while (hasNext())
            if (next() == t)
                return true;
        return false;
    }
    bool findPrevious(const T &t)
    {
        while (hasPrevious())
            if (previous() == t)
                return true;
        return false;
    }
};

// Read-only walk over a hash or map: next() passes one entry, key() and
// value() tell the entry passed last.
template <class C, class K, class V>
class CkuvAssociativeIterator {
    typedef typename C::const_iterator const_iterator;
    C c;
    const_iterator i, n;
    bool item_exists() const { return n != c.constEnd(); }

public:
    explicit CkuvAssociativeIterator(const C &container) : c(container), i(c.constBegin()), n(c.constEnd()) {}
    CkuvAssociativeIterator &operator=(const C &container)
    {
        c = container;
        i = c.constBegin();
        n = c.constEnd();
        return *this;
    }
    void toFront() { i = c.constBegin(); n = c.constEnd(); }
    void toBack() { i = c.constEnd(); n = c.constEnd(); }
    bool hasNext() const { return i != c.constEnd(); }
    const_iterator next() { n = i++; return n; }
    const_iterator peekNext() const { return i; }
    bool hasPrevious() const { return i != c.constBegin(); }
    const_iterator previous() { n = --i; return n; }
    const_iterator peekPrevious() const
    {
        const_iterator p = i;
        return --p;
    }
    const V &value() const { KUV_ASSERT(item_exists()); return *n; }
    const K &key() const { KUV_ASSERT(item_exists()); return n.key(); }
    bool findNext(const V &t)
    {
        while (hasNext())
            if (*(n = i++) == t)
                return true;
        return false;
    }
    bool findPrevious(const V &t)
    {
        while (hasPrevious())
            if (*(n = --i) == t)
                return true;
        n = c.constEnd();
        return false;
    }
};

// Walk over a hash or map that may change the value of the entry passed
// last or remove it. The container is kept unshared while the walk lasts.
template <class C, class K, class V>
class CkuvMutableAssociativeIterator {
    typedef typename C::iterator iterator;
    typedef typename C::const_iterator const_iterator;
    C *c;
    iterator i, n;
    bool item_exists() const { return const_iterator(n) != c->constEnd(); }

public:
    explicit CkuvMutableAssociativeIterator(C &container) : c(&container)
    {
        c->setSharable(false);
        i = c->begin();
        n = c->end();
    }
    ~CkuvMutableAssociativeIterator() { c->setSharable(true); }
    void toFront() { i = c->begin(); n = c->end(); }
    void toBack() { i = c->end(); n = c->end(); }
    bool hasNext() const { return const_iterator(i) != c->constEnd(); }
    iterator next() { n = i++; return n; }
    iterator peekNext() const { return i; }
    bool hasPrevious() const { return const_iterator(i) != c->constBegin(); }
    iterator previous() { n = --i; return n; }
    void remove()
    {
        if (item_exists()) {
            i = c->erase(n);
            n = c->end();
        }
    }
    void setValue(const V &t)
    {
        if (item_exists())
            *n = t;
    }
    V &value() { KUV_ASSERT(item_exists()); return *n; }
    const K &key() const { KUV_ASSERT(item_exists()); return n.key(); }
    bool findNext(const V &t)
    {
        while (hasNext())
            if (*(n = i++) == t)
                return true;
        return false;
    }
};

} // namespace Zarvik
