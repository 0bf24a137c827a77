#pragma once
// Implicitly shared hash table with separate chaining. Every chain ends at
// the table header, whose first word is null, so the header is also the end
// position of the iteration.

#include "kernel/kuvcontainertools.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"

#include <initializer_list>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace Zarvik {

// Hashes of the keys the framework uses. Text and byte-array hashes live
// beside their types.
inline kuint32 kuvHash(char key) { return kuint32(kuint8(key)); }
inline kuint32 kuvHash(kuint8 key) { return kuint32(key); }
inline kuint32 kuvHash(kint8 key) { return kuint32(kuint8(key)); }
inline kuint32 kuvHash(kuint16 key) { return kuint32(key); }
inline kuint32 kuvHash(kint16 key) { return kuint32(kuint16(key)); }
inline kuint32 kuvHash(kuint32 key) { return key; }
inline kuint32 kuvHash(kint32 key) { return kuint32(key); }
inline kuint32 kuvHash(bool key) { return kuint32(key); }
// Wider integers and addresses fold their upper half into the 32 bits.
inline kuint32 kuvHash(kuint64 key) { return kuint32((key >> 31) ^ key); }
inline kuint32 kuvHash(kint64 key) { return kuvHash(kuint64(key)); }
inline kuint32 kuvHash(unsigned long key) { return kuvHash(kuint64(key)); }
inline kuint32 kuvHash(long key) { return kuvHash(kuint64(key)); }
template <typename T>
inline kuint32 kuvHash(const T *key)
{
    return kuvHash(kuint64(reinterpret_cast<std::uintptr_t>(key)));
}
template <typename E, typename std::enable_if<std::is_enum<E>::value, int>::type = 0>
inline kuint32 kuvHash(E key)
{
    return kuint32(key);
}
// The byte form of the text hash, over unsigned bytes.
KUV_EXPORT kuint32 kuvHash(const std::string &key);
template <typename A, typename B>
inline kuint32 kuvHash(const std::pair<A, B> &key)
{
    const kuint32 h1 = kuvHash(key.first);
    const kuint32 h2 = kuvHash(key.second);
    return ((h1 << 16) | (h1 >> 16)) ^ h2;
}

struct KUV_EXPORT CkuvHashData {
    struct Node {
        Node *next;
        kuint32 h;
    };

    Node *fakeNext; // always null: the header ends every chain
    Node **buckets;
    CkuvRefCount ref;
    int size;
    int nodeSize;
    short userNumBits; // lower bound of numBits when the table shrinks
    short numBits;
    int numBuckets;
    kuint8 sharable : 1;

    enum { MinNumBits = 4 };

    static CkuvHashData shared_null;

    void *allocateNode();
    void freeNode(void *node);
    CkuvHashData *detach_helper(void (*node_duplicate)(Node *, void *), int nodeSize);
    void mightGrow()
    {
        if (size >= numBuckets)
            rehash(numBits + 1);
    }
    void hasShrunk()
    {
        if (size <= (numBuckets >> 3) && numBits > userNumBits)
            rehash(numBits - 2 > userNumBits ? numBits - 2 : userNumBits);
    }
    void rehash(int hint);
    void destroyAndFree();
    Node *firstNode();
    static Node *nextNode(Node *node)
    {
        // Within a chain inline; across buckets (and at the end) out of line.
        Node *next = node->next;
        return next && next->next ? next : nextBucketNode(node);
    }
    static Node *nextBucketNode(Node *node);
    static Node *previousNode(Node *node);
};

// The value type of tables that store keys only.
struct CkuvHashDummyValue {
    bool operator==(const CkuvHashDummyValue &) const { return true; }
};

// Nodes: next and h, then the key (unless the key is an int, kept as h)
// and the value (unless the table stores none).
template <class K, class V>
struct CkuvHashNode {
    CkuvHashNode *next;
    kuint32 h;
    const K key_;
    V value_;

    CkuvHashNode(const K &k, const V &v) : key_(k), value_(v) {}
    const K &key() const { return key_; }
    V &value() { return value_; }
    void setValue(const V &v) { value_ = v; }
    bool same_key(kuint32 h0, const K &k0) const { return h0 == h && k0 == key_; }
};

template <class K>
struct CkuvHashNode<K, CkuvHashDummyValue> {
    CkuvHashNode *next;
    kuint32 h;
    const K key_;

    CkuvHashNode(const K &k, const CkuvHashDummyValue &) : key_(k) {}
    const K &key() const { return key_; }
    CkuvHashDummyValue &value() { return *reinterpret_cast<CkuvHashDummyValue *>(this); }
    void setValue(const CkuvHashDummyValue &) {}
    bool same_key(kuint32 h0, const K &k0) const { return h0 == h && k0 == key_; }
};

#define KUV_HASH_INT_KEY_NODE(KEY)                                                              \
    template <class V>                                                                          \
    struct CkuvHashNode<KEY, V> {                                                               \
        CkuvHashNode *next;                                                                     \
        kuint32 h;                                                                              \
        V value_;                                                                               \
                                                                                                \
        CkuvHashNode(const KEY &, const V &v) : value_(v) {}                                    \
        const KEY &key() const { return reinterpret_cast<const KEY &>(h); }                     \
        V &value() { return value_; }                                                           \
        void setValue(const V &v) { value_ = v; }                                               \
        bool same_key(kuint32 h0, const KEY &) const { return h0 == h; }                        \
    };                                                                                          \
    template <>                                                                                 \
    struct CkuvHashNode<KEY, CkuvHashDummyValue> {                                              \
        CkuvHashNode *next;                                                                     \
        kuint32 h;                                                                              \
                                                                                                \
        CkuvHashNode(const KEY &, const CkuvHashDummyValue &) {}                                \
        const KEY &key() const { return reinterpret_cast<const KEY &>(h); }                     \
        CkuvHashDummyValue &value() { return *reinterpret_cast<CkuvHashDummyValue *>(this); }   \
        void setValue(const CkuvHashDummyValue &) {}                                            \
        bool same_key(kuint32 h0, const KEY &) const { return h0 == h; }                        \
    };

KUV_HASH_INT_KEY_NODE(int)
KUV_HASH_INT_KEY_NODE(unsigned int)
#undef KUV_HASH_INT_KEY_NODE

template <class K, class V>
class CkuvHash {
protected:
    typedef CkuvHashNode<K, V> Node;
    typedef CkuvHashData::Node DataNode;
    enum { StoresValues = !std::is_same<V, CkuvHashDummyValue>::value };

    static Node *concrete(DataNode *n) { return reinterpret_cast<Node *>(n); }

    // The steps of the iterators.
    struct Walk {
        typedef DataNode Node;
        typedef CkuvHash Container;
        static const K &key(DataNode *n) { return concrete(n)->key(); }
        static V &value(DataNode *n) { return concrete(n)->value(); }
        static DataNode *next(DataNode *n) { return CkuvHashData::nextNode(n); }
        static DataNode *previous(DataNode *n) { return CkuvHashData::previousNode(n); }
    };

public:
    typedef CkuvKeyedIterator<Walk, K, V, false> iterator;
    typedef CkuvKeyedIterator<Walk, K, V, true> const_iterator;
    typedef K key_type;
    typedef V mapped_type;
    typedef int size_type;
    typedef std::ptrdiff_t difference_type;

    CkuvHash() : d(&CkuvHashData::shared_null) { d->ref.ref(); }
    CkuvHash(std::initializer_list<std::pair<K, V>> list) : CkuvHash()
    {
        reserve(int(list.size()));
        for (const std::pair<K, V> &kv : list)
            insert(kv.first, kv.second);
    }
    CkuvHash(const CkuvHash &other) : d(other.d)
    {
        d->ref.ref();
        if (!d->sharable)
            detach_helper();
    }
    CkuvHash(CkuvHash &&other) noexcept : d(other.d)
    {
        other.d = &CkuvHashData::shared_null;
        other.d->ref.ref();
    }
    ~CkuvHash()
    {
        if (!d->ref.deref())
            freeData(d);
    }

    CkuvHash &operator=(const CkuvHash &other)
    {
        if (d != other.d) {
            CkuvHashData *o = other.d;
            o->ref.ref();
            if (!d->ref.deref())
                freeData(d);
            d = o;
            if (!d->sharable)
                detach_helper();
        }
        return *this;
    }
    CkuvHash &operator=(CkuvHash &&other) noexcept
    {
        std::swap(d, other.d);
        return *this;
    }
    void swap(CkuvHash &other) noexcept { std::swap(d, other.d); }

    bool operator==(const CkuvHash &other) const;
    bool operator!=(const CkuvHash &other) const { return !(*this == other); }

    int size() const { return d->size; }
    int count() const { return d->size; }
    bool isEmpty() const { return d->size == 0; }
    bool empty() const { return d->size == 0; }
    int capacity() const { return d->numBuckets; }
    // Makes room for size nodes; the table keeps at least that room when it shrinks.
    void reserve(int size)
    {
        detach();
        d->rehash(-(size > 1 ? size : 1));
    }
    void squeeze() { reserve(1); }

    void detach()
    {
        if (d->ref != 1)
            detach_helper();
    }
    bool isDetached() const { return d->ref == 1; }
    bool isSharedWith(const CkuvHash &other) const { return d == other.d; }
    void setSharable(bool sharable)
    {
        if (!sharable)
            detach();
        d->sharable = sharable;
    }

    void clear() { *this = CkuvHash(); }

    int remove(const K &key);
    V take(const K &key);
    bool contains(const K &key) const { return *findNode(key) != e; }
    int count(const K &key) const;

    V value(const K &key) const
    {
        if (d->size == 0)
            return V();
        Node *n = concrete(*findNode(key));
        return n == concrete(e) ? V() : n->value();
    }
    V value(const K &key, const V &defaultValue) const
    {
        if (d->size == 0)
            return defaultValue;
        Node *n = concrete(*findNode(key));
        return n == concrete(e) ? defaultValue : n->value();
    }
    const K key(const V &value) const;
    const K key(const V &value, const K &defaultKey) const;
    V &operator[](const K &key);
    const V operator[](const K &key) const { return value(key); }

    CkuvList<K> uniqueKeys() const;
    CkuvList<K> keys() const;
    CkuvList<K> keys(const V &value) const;
    CkuvList<V> values() const;
    CkuvList<V> values(const K &key) const;

    iterator begin() { detach(); return iterator(d->firstNode()); }
    iterator end() { detach(); return iterator(e); }
    const_iterator begin() const { return const_iterator(d->firstNode()); }
    const_iterator end() const { return const_iterator(e); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    iterator erase(iterator it);
    iterator find(const K &key)
    {
        detach();
        return iterator(*findNode(key));
    }
    const_iterator find(const K &key) const { return const_iterator(*findNode(key)); }
    const_iterator constFind(const K &key) const { return const_iterator(*findNode(key)); }

    iterator insert(const K &key, const V &value);
    iterator insertMulti(const K &key, const V &value);
    CkuvHash &unite(const CkuvHash &other);

    // The link that points at the first node holding key, or at the end
    // marker of key's bucket (the hash's own pointer while there are no buckets).
    DataNode **findNode(const K &key, kuint32 *hp = nullptr) const;

protected:
    void detach_helper()
    {
        CkuvHashData *x = d->detach_helper(duplicateNode, int(sizeof(Node)));
        if (!d->ref.deref())
            freeData(d);
        d = x;
    }
    static void duplicateNode(DataNode *original, void *newNode)
    {
        Node *o = concrete(original);
        new (newNode) Node(o->key(), o->value());
    }
    void deleteNode(DataNode *node)
    {
        concrete(node)->~Node();
        d->freeNode(node);
    }
    static void freeData(CkuvHashData *x);
    Node *createNode(kuint32 h, const K &key, const V &value, DataNode **nextNode)
    {
        Node *node = new (d->allocateNode()) Node(key, value);
        node->h = h;
        node->next = concrete(*nextNode);
        *nextNode = reinterpret_cast<DataNode *>(node);
        ++d->size;
        return node;
    }

    union {
        CkuvHashData *d;
        DataNode *e;
    };
};

template <class K, class V>
typename CkuvHash<K, V>::DataNode **CkuvHash<K, V>::findNode(const K &key, kuint32 *hp) const
{
    DataNode **node;
    const kuint32 h = kuvHash(key);
    if (d->numBuckets) {
        node = &d->buckets[h % kuint32(d->numBuckets)];
        while (*node != e && !concrete(*node)->same_key(h, key))
            node = &(*node)->next;
    } else {
        node = const_cast<DataNode **>(&e);
    }
    if (hp)
        *hp = h;
    return node;
}

template <class K, class V>
void CkuvHash<K, V>::freeData(CkuvHashData *x)
{
    DataNode *end = reinterpret_cast<DataNode *>(x);
    DataNode **bucket = x->buckets;
    for (int n = x->numBuckets; n > 0; --n) {
        DataNode *cur = *bucket++;
        while (cur != end) {
            DataNode *next = cur->next;
            concrete(cur)->~Node();
            x->freeNode(cur);
            cur = next;
        }
    }
    x->destroyAndFree();
}

template <class K, class V>
typename CkuvHash<K, V>::iterator CkuvHash<K, V>::insert(const K &key, const V &value)
{
    detach();
    // Growth comes before the look-up, so a present key may still grow the table.
    d->mightGrow();
    kuint32 h;
    DataNode **node = findNode(key, &h);
    if (*node == e)
        return iterator(reinterpret_cast<DataNode *>(createNode(h, key, value, node)));
    if (StoresValues)
        concrete(*node)->setValue(value);
    return iterator(*node);
}

template <class K, class V>
typename CkuvHash<K, V>::iterator CkuvHash<K, V>::insertMulti(const K &key, const V &value)
{
    detach();
    d->mightGrow();
    kuint32 h;
    DataNode **nextNode = findNode(key, &h);
    return iterator(reinterpret_cast<DataNode *>(createNode(h, key, value, nextNode)));
}

template <class K, class V>
V &CkuvHash<K, V>::operator[](const K &key)
{
    detach();
    kuint32 h;
    DataNode **node = findNode(key, &h);
    if (*node == e) {
        d->mightGrow();
        node = findNode(key, &h);
        return createNode(h, key, V(), node)->value();
    }
    return concrete(*node)->value();
}

template <class K, class V>
int CkuvHash<K, V>::remove(const K &key)
{
    detach();
    const int oldSize = d->size;
    if (d->numBuckets == 0)
        return 0;
    kuint32 h;
    DataNode **node = findNode(key, &h);
    if (*node != e) {
        bool deleteNext = true;
        do {
            DataNode *next = (*node)->next;
            deleteNext = next != e && concrete(next)->same_key(h, key);
            deleteNode(*node);
            *node = next;
            --d->size;
        } while (deleteNext);
        d->hasShrunk();
    }
    return oldSize - d->size;
}

template <class K, class V>
V CkuvHash<K, V>::take(const K &key)
{
    detach();
    if (d->numBuckets == 0)
        return V();
    DataNode **node = findNode(key);
    if (*node == e)
        return V();
    V t = concrete(*node)->value();
    DataNode *next = (*node)->next;
    deleteNode(*node);
    *node = next;
    --d->size;
    d->hasShrunk();
    return t;
}

template <class K, class V>
typename CkuvHash<K, V>::iterator CkuvHash<K, V>::erase(iterator it)
{
    if (it == iterator(e))
        return it;
    iterator ret = it;
    ++ret;
    DataNode *node = it.i;
    DataNode **link = &d->buckets[node->h % kuint32(d->numBuckets)];
    while (*link != node)
        link = &(*link)->next;
    *link = node->next;
    deleteNode(node);
    --d->size;
    return ret;
}

template <class K, class V>
int CkuvHash<K, V>::count(const K &key) const
{
    int c = 0;
    kuint32 h;
    DataNode *node = *findNode(key, &h);
    while (node != e && concrete(node)->same_key(h, key)) {
        ++c;
        node = node->next;
    }
    return c;
}

template <class K, class V>
const K CkuvHash<K, V>::key(const V &value) const
{
    return key(value, K());
}

template <class K, class V>
const K CkuvHash<K, V>::key(const V &value, const K &defaultKey) const
{
    return kuvKeyOf(begin(), end(), value, defaultKey);
}

template <class K, class V>
CkuvList<K> CkuvHash<K, V>::uniqueKeys() const
{
    CkuvList<K> res;
    const_iterator i = begin();
    while (i != end()) {
        const K &k = i.key();
        res.append(k);
        do {
            ++i;
        } while (i != end() && i.key() == k);
    }
    return res;
}

template <class K, class V>
CkuvList<K> CkuvHash<K, V>::keys() const
{
    return kuvKeysOf<CkuvList<K>>(begin(), end());
}

template <class K, class V>
CkuvList<K> CkuvHash<K, V>::keys(const V &value) const
{
    return kuvKeysOf<CkuvList<K>>(begin(), end(), value);
}

template <class K, class V>
CkuvList<V> CkuvHash<K, V>::values() const
{
    return kuvValuesOf<CkuvList<V>>(begin(), end());
}

template <class K, class V>
CkuvList<V> CkuvHash<K, V>::values(const K &key) const
{
    CkuvList<V> res;
    kuint32 h;
    DataNode *node = *findNode(key, &h);
    while (node != e && concrete(node)->same_key(h, key)) {
        res.append(concrete(node)->value());
        node = node->next;
    }
    return res;
}

template <class K, class V>
CkuvHash<K, V> &CkuvHash<K, V>::unite(const CkuvHash &other)
{
    kuvUniteMulti(*this, other);
    return *this;
}

template <class K, class V>
bool CkuvHash<K, V>::operator==(const CkuvHash &other) const
{
    if (size() != other.size())
        return false;
    if (d == other.d)
        return true;
    const_iterator it = begin();
    while (it != end()) {
        const K &k = it.key();
        const_iterator it2 = other.find(k);
        do {
            if (it2 == other.end() || !(it2.key() == k) || !(it.value() == it2.value()))
                return false;
            ++it;
            ++it2;
        } while (it != end() && it.key() == k);
        if (it2 != other.end() && it2.key() == k)
            return false;
    }
    return true;
}

// A hash whose insertion always adds another value under the key.
template <class K, class V>
class CkuvMultiHash : public CkuvHash<K, V> {
    typedef CkuvHash<K, V> Base;

public:
    CkuvMultiHash() {}
    CkuvMultiHash(const CkuvHash<K, V> &other) : Base(other) {}
    CkuvMultiHash(std::initializer_list<std::pair<K, V>> list)
    {
        for (const std::pair<K, V> &kv : list)
            insert(kv.first, kv.second);
    }

    typename Base::iterator insert(const K &key, const V &value) { return Base::insertMulti(key, value); }
    typename Base::iterator replace(const K &key, const V &value) { return Base::insert(key, value); }

    typename Base::iterator find(const K &key, const V &value)
    {
        typename Base::iterator i = Base::find(key);
        typename Base::iterator end = this->end();
        while (i != end && i.key() == key) {
            if (i.value() == value)
                return i;
            ++i;
        }
        return end;
    }
    typename Base::const_iterator constFind(const K &key, const V &value) const
    {
        typename Base::const_iterator i = Base::constFind(key);
        typename Base::const_iterator end = this->constEnd();
        while (i != end && i.key() == key) {
            if (i.value() == value)
                return i;
            ++i;
        }
        return end;
    }
    bool contains(const K &key) const { return Base::contains(key); }
    bool contains(const K &key, const V &value) const { return constFind(key, value) != this->constEnd(); }
    int count(const K &key) const { return Base::count(key); }
    int count(const K &key, const V &value) const
    {
        int n = 0;
        typename Base::const_iterator i = Base::constFind(key);
        while (i != this->constEnd() && i.key() == key) {
            if (i.value() == value)
                ++n;
            ++i;
        }
        return n;
    }
    int remove(const K &key) { return Base::remove(key); }
    // Removes every node holding this key and value.
    int remove(const K &key, const V &value)
    {
        int n = 0;
        typename Base::iterator i(Base::find(key));
        typename Base::iterator end(this->end());
        while (i != end && i.key() == key) {
            if (i.value() == value) {
                i = this->erase(i);
                ++n;
            } else {
                ++i;
            }
        }
        return n;
    }
    CkuvMultiHash &operator+=(const CkuvMultiHash &other)
    {
        this->unite(other);
        return *this;
    }
};

template <class K, class V>
using CkuvHashIterator = CkuvAssociativeIterator<CkuvHash<K, V>, K, V>;
template <class K, class V>
using CkuvMutableHashIterator = CkuvMutableAssociativeIterator<CkuvHash<K, V>, K, V>;

} // namespace Zarvik
