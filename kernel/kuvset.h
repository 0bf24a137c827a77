/*
 * Wraps the hash q so that each key is one element and the mapped value is a dummy. Lookups,
 * single changes and sharing are passed on to q, while the set operations are built here from
 * insert(), remove() and contains(). Both iterator classes wrap the iterators of the hash and show
 * its keys. CkuvMutableSetIterator walks a set it does not own, which therefore has to outlive it.
 */
#pragma once
// Implicitly shared set: a hash whose nodes hold keys only.

#include "kernel/kuvhash.h"

#include <initializer_list>

namespace Zarvik {

template <class T>
class CkuvSet {
    typedef CkuvHash<T, CkuvHashDummyValue> Hash;

public:
    class const_iterator;

    // Hands out keys as const, even from a set that may be changed: a key altered in place would
    // no longer match the position its hash value gave it.
    class iterator {
        friend class const_iterator;
        typename Hash::iterator i;

    public:
        typedef std::bidirectional_iterator_tag iterator_category;
        typedef std::ptrdiff_t difference_type;
        typedef T value_type;
        typedef const T *pointer;
        typedef const T &reference;

        iterator() {}
        iterator(typename Hash::iterator o) : i(o) {}
        const T &operator*() const { return i.key(); }
        const T *operator->() const { return &i.key(); }
        bool operator==(const iterator &o) const { return i == o.i; }
        bool operator!=(const iterator &o) const { return i != o.i; }
        iterator &operator++() { ++i; return *this; }
        iterator operator++(int) { iterator r = *this; ++i; return r; }
        iterator &operator--() { --i; return *this; }
        iterator operator--(int) { iterator r = *this; --i; return r; }
        // Gives erase() the hash position to work on.
        typename Hash::iterator base() const { return i; }
    };

    class const_iterator {
        typename Hash::const_iterator i;

    public:
        typedef std::bidirectional_iterator_tag iterator_category;
        typedef std::ptrdiff_t difference_type;
        typedef T value_type;
        typedef const T *pointer;
        typedef const T &reference;

        const_iterator() {}
        const_iterator(typename Hash::const_iterator o) : i(o) {}
        // One way only: an iterator turns into a const_iterator, so a const_iterator can be
        // compared with end() of a non-const set, but there is no way back.
        const_iterator(const iterator &o) : i(o.i) {}
        const T &operator*() const { return i.key(); }
        const T *operator->() const { return &i.key(); }
        bool operator==(const const_iterator &o) const { return i == o.i; }
        bool operator!=(const const_iterator &o) const { return i != o.i; }
        const_iterator &operator++() { ++i; return *this; }
        const_iterator operator++(int) { const_iterator r = *this; ++i; return r; }
        const_iterator &operator--() { --i; return *this; }
        const_iterator operator--(int) { const_iterator r = *this; --i; return r; }
    };

    typedef T key_type;
    typedef T value_type;
    typedef int size_type;

    CkuvSet() {}
    CkuvSet(std::initializer_list<T> list)
    {
        // Room for the whole list, repeats included: {3, 3, 5} reserves 3 but ends with size 2.
        reserve(int(list.size()));
        for (const T &t : list)
            insert(t);
    }

    int size() const { return q.size(); }
    int count() const { return q.size(); }
    bool isEmpty() const { return q.isEmpty(); }
    bool empty() const { return q.isEmpty(); }
    int capacity() const { return q.capacity(); }
    void reserve(int size) { q.reserve(size); }
    void squeeze() { q.squeeze(); }
    void detach() { q.detach(); }
    bool isDetached() const { return q.isDetached(); }
    bool isSharedWith(const CkuvSet &o) const { return q.isSharedWith(o.q); }
    void setSharable(bool sharable) { q.setSharable(sharable); }
    void clear() { q.clear(); }

    // Adds value when absent; a present value stays as it is.
    iterator insert(const T &value) { return iterator(q.insert(value, CkuvHashDummyValue())); }
    int remove(const T &value) { return q.remove(value); }
    bool contains(const T &value) const { return q.contains(value); }
    bool contains(const CkuvSet &other) const
    {
        // True when every element of other is here, so also for an empty other; the first one
        // absent ends the walk.
        for (const T &t : other)
            if (!q.contains(t))
                return false;
        return true;
    }

    iterator begin() { return iterator(q.begin()); }
    iterator end() { return iterator(q.end()); }
    const_iterator begin() const { return const_iterator(q.begin()); }
    const_iterator end() const { return const_iterator(q.end()); }
    // Inside a const method begin() is the const overload, so a changeable set can be walked
    // without calling its non-const begin().
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    iterator find(const T &value) { return iterator(q.find(value)); }
    const_iterator find(const T &value) const { return const_iterator(q.find(value)); }
    const_iterator constFind(const T &value) const { return find(value); }
    iterator erase(iterator it) { return iterator(q.erase(it.base())); }

    CkuvSet &unite(const CkuvSet &other)
    {
        // Walks a copy, so that uniting a set with itself does not insert into the set being
        // walked.
        CkuvSet copy(other);
        for (const T &t : copy)
            insert(t);
        return *this;
    }
    CkuvSet &intersect(const CkuvSet &other)
    {
        // copy1 is walked because remove() changes this set; t refers into copy1 and stays valid
        // when its equal is removed here. copy2 keeps the other operand fixed even when other is
        // this set. {1, 2, 3} with {2, 3, 4} loses just the 1.
        CkuvSet copy1(*this);
        CkuvSet copy2(other);
        for (const T &t : copy1)
            if (!copy2.contains(t))
                remove(t);
        return *this;
    }
    CkuvSet &subtract(const CkuvSet &other)
    {
        // Copies for the same reasons as intersect(), with the test reversed: {1, 2, 3} less {2,
        // 3, 4} leaves {1}, and a set less itself ends empty.
        CkuvSet copy1(*this);
        CkuvSet copy2(other);
        for (const T &t : copy1)
            if (copy2.contains(t))
                remove(t);
        return *this;
    }

    bool operator==(const CkuvSet &other) const
    {
        if (size() != other.size())
            return false;
        // With equal sizes and no repeated keys one direction is enough: {1, 2} against {2, 3}
        // fails at 3. Without the size test {1, 2} would equal {1}.
        for (const T &t : other)
            if (!contains(t))
                return false;
        return true;
    }
    bool operator!=(const CkuvSet &other) const { return !(*this == other); }

    CkuvSet &operator<<(const T &value) { insert(value); return *this; }
    CkuvSet &operator|=(const CkuvSet &other) { return unite(other); }
    CkuvSet &operator&=(const CkuvSet &other) { return intersect(other); }
    CkuvSet &operator-=(const CkuvSet &other) { return subtract(other); }
    CkuvSet &operator+=(const CkuvSet &other) { return unite(other); }
    CkuvSet &operator+=(const T &value) { insert(value); return *this; }
    // Works on a copy of the left operand, so neither operand changes.
    CkuvSet operator|(const CkuvSet &other) const { CkuvSet r = *this; return r.unite(other); }
    CkuvSet operator&(const CkuvSet &other) const { CkuvSet r = *this; return r.intersect(other); }
    CkuvSet operator-(const CkuvSet &other) const { CkuvSet r = *this; return r.subtract(other); }

    CkuvList<T> values() const { return q.keys(); }
    CkuvList<T> toList() const { return q.keys(); }
    static CkuvSet fromList(const CkuvList<T> &list)
    {
        CkuvSet result;
        // An upper bound: repeated list entries become one element.
        result.reserve(list.size());
        for (const T &t : list)
            result.insert(t);
        return result;
    }

private:
    Hash q;
};

template <class T>
using CkuvSetIterator = CkuvSequentialIterator<CkuvSet<T>, T>;

// Walk over a set that may remove the element last passed.
template <class T>
class CkuvMutableSetIterator {
    typedef typename CkuvSet<T>::iterator iterator;
    CkuvSet<T> *c;
    // i is where the walk stands, n the element last passed.
    iterator i, n;
    // n equal to end() means that no element is selected, as after construction, toFront(),
    // toBack() or remove().
    bool item_exists() const { return n != c->end(); }

public:
    explicit CkuvMutableSetIterator(CkuvSet<T> &container) : c(&container)
    {
        // Sharing is switched off before the iterators are taken and stays off during the walk;
        // the destructor switches it on, whatever it was before.
        c->setSharable(false);
        i = c->begin();
        n = c->end();
    }
    ~CkuvMutableSetIterator() { c->setSharable(true); }
    void toFront() { i = c->begin(); n = c->end(); }
    void toBack() { i = c->end(); n = i; }
    bool hasNext() const { return i != c->end(); }
    // n keeps the old place while i goes on, so value() still shows the element returned. Needs
    // hasNext().
    const T &next() { n = i++; return *n; }
    const T &peekNext() const { return *i; }
    bool hasPrevious() const { return i != c->begin(); }
    // Steps back first, so i and n both stand on the returned element, and a next() right after
    // returns it again.
    const T &previous() { n = --i; return *n; }
    void remove()
    {
        if (item_exists()) {
            c->erase(n);
            n = c->end();
        }
    }
    const T &value() const { KUV_ASSERT(item_exists()); return *n; }
};

} // namespace Zarvik
