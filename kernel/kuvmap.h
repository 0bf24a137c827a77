/*
 * Provides an ordered map template and a variant holding several values per key, both on top of an
 * untyped node store. The templates compare, construct and destroy keys and values, while
 * CkuvMapData allocates, links and frees the nodes. An insertion first detaches from other
 * holders, then searches for the predecessors on each level, and hands these to node_create;
 * removal by key does the same with node_delete. Keys are ordered and matched with operator<
 * alone. Entries with equal keys are neighbours, and insertMulti puts the newest in front of the
 * older ones.
 */
#pragma once
// Implicitly shared ordered map kept in a skip list. The header is laid out
// like a node, so every level's chain ends at the header, which is also the
// end position. Key and value lie in front of each node head.

#include "kernel/kuvcontainertools.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"

#include <initializer_list>
#include <iterator>
#include <new>
#include <utility>

namespace Zarvik {

// The part of the map that does not depend on K and V. One block serves as the list header and as
// the shared state of the maps that reference it.
struct KUV_EXPORT CkuvMapData {
    enum { LastLevel = 11, Sparseness = 3 };

    struct Node {
        Node *backward;
        Node *forward[LastLevel + 1]; // only level + 1 of them are allocated
    };

    // These two fields must stay first and match Node in order and type size, since the block is
    // cast to Node. In the header, backward is the last entry and forward[0] the first; both point
    // to the header itself when the map is empty.
    CkuvMapData *backward;
    CkuvMapData *forward[LastLevel + 1];
    CkuvRefCount ref;
    // The highest level in use, where searches start. Removing nodes does not lower it.
    int topLevel;
    int size;
    // Source of the node levels, incremented for each node created.
    kuint32 randomBits;
    kuint8 insertInOrder : 1;
    // When 0, copying the map duplicates the nodes at once instead of sharing this block.
    kuint8 sharable : 1;

    static CkuvMapData shared_null;

    static CkuvMapData *createData();
    void continueFreeData(int offset);
    Node *node_create(Node *update[], int offset);
    void node_delete(Node *update[], int offset, Node *node);
};

// Handle to one reference-counted block. Copies share it until one of them asks for write access,
// which is when detach gives that map its own nodes. Two keys count as equal when neither is less
// than the other, so K needs a strict ordering through operator<.
template <class K, class V>
class CkuvMap {
protected:
    typedef CkuvMapData::Node Node;

    // Rounds n up to a multiple of a: alignUp(5, 4) is 8 / 4 * 4 = 8, and alignUp(8, 4) is 11 / 4
    // * 4 = 8.
    static constexpr std::size_t alignUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }
    // Key at the start of the allocation, value behind it, node head behind both.
    static constexpr std::size_t ValueOffset = alignUp(sizeof(K), alignof(V));
    // Rounding to the alignment of Node keeps the node head aligned behind the value. With a
    // 4-byte key, an 8-byte value aligned to 8 and 8-byte pointers, ValueOffset is 8 and Payload
    // is 16.
    static constexpr int Payload = int(alignUp(ValueOffset + sizeof(V), alignof(Node)));
    // Must not be called on the header, which has no key or value in front of it; callers compare
    // with e first.
    static K &key(Node *n) { return *reinterpret_cast<K *>(reinterpret_cast<char *>(n) - Payload); }
    static V &value(Node *n) { return *reinterpret_cast<V *>(reinterpret_cast<char *>(n) - Payload + ValueOffset); }

    // The steps of the iterators.
    struct Walk {
        typedef CkuvMapData::Node Node;
        typedef CkuvMap Container;
        static const K &key(Node *n) { return CkuvMap::key(n); }
        static V &value(Node *n) { return CkuvMap::value(n); }
        // Applied to the header this yields the first entry, just as previous yields the last, so
        // stepping back from end needs no special case.
        static Node *next(Node *n) { return n->forward[0]; }
        static Node *previous(Node *n) { return n->backward; }
    };

public:
    typedef CkuvKeyedIterator<Walk, K, V, false> iterator;
    typedef CkuvKeyedIterator<Walk, K, V, true> const_iterator;
    typedef K key_type;
    typedef V mapped_type;
    typedef int size_type;
    typedef std::ptrdiff_t difference_type;

    CkuvMap() : d(&CkuvMapData::shared_null) { d->ref.ref(); }
    CkuvMap(std::initializer_list<std::pair<K, V>> list) : CkuvMap()
    {
        for (const std::pair<K, V> &kv : list)
            insert(kv.first, kv.second);
    }
    CkuvMap(const CkuvMap &other) : d(other.d)
    {
        d->ref.ref();
        // The reference just added makes the count at least 2, so detach really copies, and
        // detach_helper then gives that reference back.
        if (!d->sharable)
            detach();
    }
    CkuvMap(CkuvMap &&other) noexcept : d(other.d)
    {
        // The moved-from map gets the shared empty block with a reference of its own, so it stays
        // usable and its destructor stays balanced.
        other.d = &CkuvMapData::shared_null;
        other.d->ref.ref();
    }
    ~CkuvMap()
    {
        if (!d)
            return;
        // deref returns false once the last reference is gone. The shared empty block never gets
        // there, because its initial count belongs to no map.
        if (!d->ref.deref())
            freeData(d);
    }

    CkuvMap &operator=(const CkuvMap &other)
    {
        // Maps already on the same block, including a map assigned to itself, need no work.
        if (d != other.d) {
            CkuvMapData *o = other.d;
            // Referenced before the old block is released, because other may itself live inside a
            // value of this map and be destroyed by freeData.
            o->ref.ref();
            if (!d->ref.deref())
                freeData(d);
            d = o;
            if (!d->sharable)
                detach_helper();
        }
        return *this;
    }
    CkuvMap &operator=(CkuvMap &&other) noexcept
    {
        // The old contents move into other and live until other is destroyed or reassigned.
        std::swap(d, other.d);
        return *this;
    }
    void swap(CkuvMap &other) noexcept { std::swap(d, other.d); }

    bool operator==(const CkuvMap &other) const;
    bool operator!=(const CkuvMap &other) const { return !(*this == other); }

    int size() const { return d->size; }
    int count() const { return d->size; }
    bool isEmpty() const { return d->size == 0; }
    bool empty() const { return d->size == 0; }

    void detach()
    {
        // An empty map on the shared block also sees a count above 1, so it gets a private header
        // before anything is written.
        if (d->ref != 1)
            detach_helper();
    }
    bool isDetached() const { return d->ref == 1; }
    bool isSharedWith(const CkuvMap &other) const { return d == other.d; }
    void setSharable(bool sharable)
    {
        // Detaching first keeps the flag from changing for other maps that share the block.
        if (!sharable)
            detach();
        d->sharable = sharable;
    }
    void setInsertInOrder(bool ordered) { d->insertInOrder = ordered; }

    // Move assignment swaps the blocks, and the temporary then drops the old one on destruction.
    void clear() { *this = CkuvMap(); }

    int remove(const K &key);
    V take(const K &key);
    bool contains(const K &key) const { return findNode(key) != e; }
    int count(const K &key) const;

    V value(const K &key) const
    {
        // The size test spares an empty map the search.
        Node *node = d->size ? findNode(key) : e;
        return node == e ? V() : CkuvMap::value(node);
    }
    V value(const K &key, const V &defaultValue) const
    {
        Node *node = d->size ? findNode(key) : e;
        return node == e ? defaultValue : CkuvMap::value(node);
    }
    V &operator[](const K &key);
    // Unlike the non-const overload, this returns a copy and inserts nothing for a missing key.
    const V operator[](const K &key) const { return value(key); }

    const K key(const V &value) const { return key(value, K()); }
    const K key(const V &value, const K &defaultKey) const;
    CkuvList<K> uniqueKeys() const;
    CkuvList<K> keys() const;
    CkuvList<K> keys(const V &value) const;
    CkuvList<V> values() const;
    CkuvList<V> values(const K &key) const;

    const K &firstKey() const { KUV_ASSERT(!isEmpty()); return constBegin().key(); }
    const K &lastKey() const { KUV_ASSERT(!isEmpty()); return (constEnd() - 1).key(); }
    V &first() { KUV_ASSERT(!isEmpty()); return *begin(); }
    const V &first() const { KUV_ASSERT(!isEmpty()); return *constBegin(); }
    V &last() { KUV_ASSERT(!isEmpty()); return *(end() - 1); }
    const V &last() const { KUV_ASSERT(!isEmpty()); return *(constEnd() - 1); }

    // The non-const overloads detach because the iterator allows writing to values. On a shared
    // map this moves it to new nodes, so iterators taken earlier still refer to the old ones.
    iterator begin() { detach(); return iterator(e->forward[0]); }
    iterator end() { detach(); return iterator(e); }
    const_iterator begin() const { return const_iterator(e->forward[0]); }
    const_iterator end() const { return const_iterator(e); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    iterator erase(iterator it);
    iterator find(const K &key)
    {
        // Must precede the search, or the iterator would point into nodes shared with other maps.
        detach();
        return iterator(findNode(key));
    }
    const_iterator find(const K &key) const { return const_iterator(findNode(key)); }
    const_iterator constFind(const K &key) const { return const_iterator(findNode(key)); }
    // The first entry whose key is not less than key, or end.
    iterator lowerBound(const K &key)
    {
        detach();
        return iterator(lowerNode(key));
    }
    const_iterator lowerBound(const K &key) const { return const_iterator(lowerNode(key)); }
    // The first entry whose key is greater than key, or end.
    iterator upperBound(const K &key)
    {
        detach();
        return iterator(upperNode(key));
    }
    const_iterator upperBound(const K &key) const { return const_iterator(upperNode(key)); }

    iterator insert(const K &key, const V &value);
    iterator insertMulti(const K &key, const V &value);
    CkuvMap &unite(const CkuvMap &other);

    // The node holding key, or the header.
    Node *findNode(const K &key) const;
    // The same, filling update with the node reached on every level.
    Node *mutableFindNode(Node *update[], const K &key) const;

protected:
    void detach_helper();
    static void freeData(CkuvMapData *x);
    Node *node_create(Node *update[], const K &key, const V &value)
    {
        Node *n = d->node_create(update, Payload);
        // The node memory is raw, so key and value need placement new; assignment would act on
        // objects that do not exist yet.
        new (&CkuvMap::key(n)) K(key);
        new (&CkuvMap::value(n)) V(value);
        return n;
    }
    Node *lowerNode(const K &key) const
    {
        Node *cur = e;
        Node *next = e;
        // Each level moves right while keys are smaller, then drops down from the same node. Level
        // 0 leaves next on the first key not less than the wanted one: with keys 1, 3, 5 and key 4
        // it stops at 5.
        for (int i = d->topLevel; i >= 0; --i) {
            while ((next = cur->forward[i]) != e && CkuvMap::key(next) < key)
                cur = next;
        }
        return next;
    }
    Node *upperNode(const K &key) const
    {
        Node *n = lowerNode(key);
        // Steps over the run of equal keys one by one, so the cost grows with its length. With
        // keys 1, 3, 3, 5 and key 3 the result is 5.
        while (n != e && !(key < CkuvMap::key(n)))
            n = n->forward[0];
        return n;
    }

    union {
        // Two views of one pointer: d for the shared state, e for the same block as list header
        // and end position. Assigning d therefore changes e as well.
        CkuvMapData *d;
        Node *e;
    };
};

template <class K, class V>
void CkuvMap<K, V>::freeData(CkuvMapData *x)
{
    Node *end = reinterpret_cast<Node *>(x);
    // Only keys and values are destroyed here. The links in the node heads stay intact, so the
    // loop can go on and continueFreeData can walk the chain again to free the memory.
    for (Node *cur = end->forward[0]; cur != end; cur = cur->forward[0]) {
        CkuvMap::key(cur).~K();
        CkuvMap::value(cur).~V();
    }
    x->continueFreeData(Payload);
}

template <class K, class V>
void CkuvMap<K, V>::detach_helper()
{
    CkuvMapData *x = CkuvMapData::createData();
    if (d->size) {
        // Appending in key order: no search, and the levels follow the counter.
        x->insertInOrder = true;
        Node *update[CkuvMapData::LastLevel + 1];
        // Only level 0 needs a start value: the new list has topLevel 0, and node_create fills
        // update for each level it adds. After every node, update already points at the current
        // tail.
        update[0] = reinterpret_cast<Node *>(x);
        for (Node *cur = e->forward[0]; cur != e; cur = cur->forward[0]) {
            Node *n = x->node_create(update, Payload);
            // Copying in chain order also preserves the order among equal keys.
            new (&CkuvMap::key(n)) K(CkuvMap::key(cur));
            new (&CkuvMap::value(n)) V(CkuvMap::value(cur));
        }
        x->insertInOrder = false;
    }
    // Released only after copying, since the source nodes must live until then. If the other
    // holders have let go meanwhile, this was the last reference and the old block is freed here.
    if (!d->ref.deref())
        freeData(d);
    d = x;
}

template <class K, class V>
typename CkuvMap<K, V>::Node *CkuvMap<K, V>::mutableFindNode(Node *update[], const K &akey) const
{
    Node *cur = e;
    Node *next = e;
    for (int i = d->topLevel; i >= 0; --i) {
        while ((next = cur->forward[i]) != e && CkuvMap::key(next) < akey)
            cur = next;
        // The last node on this level whose key is less than akey, or the header. Entries above
        // topLevel stay unset.
        update[i] = cur;
    }
    // next is not less than akey, so this one reverse comparison settles equality.
    if (next != e && !(akey < CkuvMap::key(next)))
        return next;
    return e;
}

template <class K, class V>
typename CkuvMap<K, V>::Node *CkuvMap<K, V>::findNode(const K &akey) const
{
    Node *next = lowerNode(akey);
    if (next != e && !(akey < CkuvMap::key(next)))
        return next;
    return e;
}

template <class K, class V>
typename CkuvMap<K, V>::iterator CkuvMap<K, V>::insert(const K &akey, const V &avalue)
{
    // Has to come before the search, because detaching replaces both the header and the nodes that
    // update would point to.
    detach();
    Node *update[CkuvMapData::LastLevel + 1];
    Node *node = mutableFindNode(update, akey);
    // An existing key keeps its node and only the value is overwritten. Where several entries
    // share the key, the first of them is changed.
    if (node == e)
        node = node_create(update, akey, avalue);
    else
        CkuvMap::value(node) = avalue;
    return iterator(node);
}

template <class K, class V>
typename CkuvMap<K, V>::iterator CkuvMap<K, V>::insertMulti(const K &akey, const V &avalue)
{
    detach();
    Node *update[CkuvMapData::LastLevel + 1];
    // The result is ignored because a node is always added. The predecessors lie before any equal
    // keys, so the new entry goes in front of them: after adding a and then b under one key, b
    // comes first.
    mutableFindNode(update, akey);
    return iterator(node_create(update, akey, avalue));
}

template <class K, class V>
V &CkuvMap<K, V>::operator[](const K &akey)
{
    detach();
    Node *update[CkuvMapData::LastLevel + 1];
    Node *node = mutableFindNode(update, akey);
    // A missing key is inserted with a default value even if the caller only reads the result.
    if (node == e)
        node = node_create(update, akey, V());
    return CkuvMap::value(node);
}

template <class K, class V>
int CkuvMap<K, V>::remove(const K &akey)
{
    detach();
    const int oldSize = d->size;
    Node *update[CkuvMapData::LastLevel + 1];
    Node *next = mutableFindNode(update, akey);
    if (next != e) {
        bool deleteNext = true;
        do {
            Node *cur = next;
            next = cur->forward[0];
            // Compared before cur is destroyed, as its key is needed here. For keys 3, 3, 5 and
            // akey 3 the first pass yields true and the second false, so two nodes go and 2 is
            // returned.
            deleteNext = next != e && !(CkuvMap::key(cur) < CkuvMap::key(next));
            CkuvMap::key(cur).~K();
            CkuvMap::value(cur).~V();
            // update remains valid for the whole run, because its nodes all lie before the first
            // equal key.
            d->node_delete(update, Payload, cur);
        } while (deleteNext);
    }
    return oldSize - d->size;
}

template <class K, class V>
V CkuvMap<K, V>::take(const K &akey)
{
    detach();
    Node *update[CkuvMapData::LastLevel + 1];
    Node *node = mutableFindNode(update, akey);
    if (node == e)
        return V();
    // Copied out before the node is destroyed. Only the first entry of an equal run is taken; the
    // others stay.
    V t = CkuvMap::value(node);
    CkuvMap::key(node).~K();
    CkuvMap::value(node).~V();
    d->node_delete(update, Payload, node);
    return t;
}

template <class K, class V>
typename CkuvMap<K, V>::iterator CkuvMap<K, V>::erase(iterator it)
{
    // The end position has no key, so it must not reach the search below, which reads it.
    if (it == iterator(e))
        return it;
    Node *update[CkuvMapData::LastLevel + 1];
    Node *cur = e;
    Node *next = e;
    for (int i = d->topLevel; i >= 0; --i) {
        while ((next = cur->forward[i]) != e && CkuvMap::key(next) < it.key())
            cur = next;
        update[i] = cur;
    }
    // Walk the run of equal keys to the very node, keeping update current.
    while (next != e) {
        cur = next;
        next = cur->forward[0];
        if (cur == it.i) {
            CkuvMap::key(cur).~K();
            CkuvMap::value(cur).~V();
            d->node_delete(update, Payload, cur);
            return iterator(next);
        }
        // A node stepped over becomes the predecessor on the levels it is linked on. Without this,
        // node_delete would not find the target behind update and would free it while still
        // linked.
        for (int i = 0; i <= d->topLevel; ++i) {
            if (update[i]->forward[i] != cur)
                break;
            update[i] = cur;
        }
    }
    return iterator(e);
}

template <class K, class V>
int CkuvMap<K, V>::count(const K &akey) const
{
    int c = 0;
    // Starts at the first equal entry and counts to the end of the run; a missing key fails the
    // test at once and gives 0.
    for (Node *n = lowerNode(akey); n != e && !(akey < CkuvMap::key(n)); n = n->forward[0])
        ++c;
    return c;
}

template <class K, class V>
const K CkuvMap<K, V>::key(const V &value, const K &defaultKey) const
{
    return kuvKeyOf(begin(), end(), value, defaultKey);
}

template <class K, class V>
CkuvList<K> CkuvMap<K, V>::uniqueKeys() const
{
    CkuvList<K> res;
    const_iterator i = begin();
    while (i != end()) {
        const K &k = i.key();
        res.append(k);
        do {
            // Skips the rest of the equal run, so keys 1, 1, 2 give 1, 2.
            ++i;
        } while (i != end() && !(k < i.key()));
    }
    return res;
}

template <class K, class V>
CkuvList<K> CkuvMap<K, V>::keys() const
{
    return kuvKeysOf<CkuvList<K>>(begin(), end());
}

template <class K, class V>
CkuvList<K> CkuvMap<K, V>::keys(const V &value) const
{
    return kuvKeysOf<CkuvList<K>>(begin(), end(), value);
}

template <class K, class V>
CkuvList<V> CkuvMap<K, V>::values() const
{
    return kuvValuesOf<CkuvList<V>>(begin(), end());
}

template <class K, class V>
CkuvList<V> CkuvMap<K, V>::values(const K &akey) const
{
    CkuvList<V> res;
    // Follows the chain, so values added through insertMulti come out newest first.
    for (Node *n = lowerNode(akey); n != e && !(akey < CkuvMap::key(n)); n = n->forward[0])
        res.append(CkuvMap::value(n));
    return res;
}

template <class K, class V>
CkuvMap<K, V> &CkuvMap<K, V>::unite(const CkuvMap &other)
{
    kuvUniteMulti(*this, other);
    return *this;
}

template <class K, class V>
bool CkuvMap<K, V>::operator==(const CkuvMap &other) const
{
    // Equal sizes also let the loop below test only it1 for the end.
    if (size() != other.size())
        return false;
    if (d == other.d)
        return true;
    const_iterator it1 = begin();
    const_iterator it2 = other.begin();
    while (it1 != end()) {
        // Entries are compared pairwise in chain order, so maps with the same values under one key
        // in a different order are unequal.
        if (!(it1.value() == it2.value()) || it1.key() < it2.key() || it2.key() < it1.key())
            return false;
        ++it2;
        ++it1;
    }
    return true;
}

// A map whose insertion always adds another value under the key.
template <class K, class V>
class CkuvMultiMap : public CkuvMap<K, V> {
    typedef CkuvMap<K, V> Base;

public:
    CkuvMultiMap() {}
    CkuvMultiMap(const CkuvMap<K, V> &other) : Base(other) {}
    CkuvMultiMap(std::initializer_list<std::pair<K, V>> list)
    {
        // Uses this class's insert, so repeated keys in the list all stay, where the base class
        // would overwrite the earlier value.
        for (const std::pair<K, V> &kv : list)
            insert(kv.first, kv.second);
    }

    typename Base::iterator insert(const K &key, const V &value) { return Base::insertMulti(key, value); }
    // Overwrites the first entry of the key's run, or adds one if the key is missing.
    typename Base::iterator replace(const K &key, const V &value) { return Base::insert(key, value); }

    bool contains(const K &key) const { return Base::contains(key); }
    bool contains(const K &key, const V &value) const
    {
        // The key test ends the scan at the end of the equal run, since iteration would otherwise
        // continue into greater keys.
        for (typename Base::const_iterator i = Base::constFind(key); i != this->constEnd() && !(key < i.key()); ++i)
            if (i.value() == value)
                return true;
        return false;
    }
    int count(const K &key) const { return Base::count(key); }
    int remove(const K &key) { return Base::remove(key); }
    // Removes every entry holding this key and value.
    int remove(const K &key, const V &value)
    {
        int n = 0;
        typename Base::iterator i(Base::find(key));
        // find has already detached the map, so both iterators refer to the same nodes. The end
        // position is the header, which erasing entries does not move.
        typename Base::iterator end(this->end());
        while (i != end && !(key < i.key())) {
            if (i.value() == value) {
                // erase returns the following entry, so i is not advanced again; the erased node
                // can no longer be stepped from.
                i = this->erase(i);
                ++n;
            } else {
                ++i;
            }
        }
        return n;
    }
    CkuvMultiMap &operator+=(const CkuvMultiMap &other)
    {
        this->unite(other);
        return *this;
    }
};

template <class K, class V>
using CkuvMapIterator = CkuvAssociativeIterator<CkuvMap<K, V>, K, V>;
template <class K, class V>
using CkuvMutableMapIterator = CkuvMutableAssociativeIterator<CkuvMap<K, V>, K, V>;

} // namespace Zarvik
