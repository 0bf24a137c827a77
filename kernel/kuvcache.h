#pragma once
// Owns objects up to a total cost and drops the least recently used ones to
// make room. Not implicitly shared: one cache owns its entries.

#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"

#include <map>

namespace Zarvik {

template <class K, class T>
class CkuvCache {
    // Lives inside its map entry, so its address is fixed while the entry
    // exists. The chain runs from the most recently used (first) to the least.
    struct Node {
        const K *keyPtr;
        T *t;
        int c;
        Node *p;
        Node *n;
    };

public:
    explicit CkuvCache(int maxCost = 100) : f(nullptr), l(nullptr), mx(maxCost), total(0) {}
    ~CkuvCache() { clear(); }
    KUV_DISABLE_COPY(CkuvCache)

    int maxCost() const { return mx; }
    void setMaxCost(int m)
    {
        mx = m;
        trim(mx);
    }
    int totalCost() const { return total; }

    int size() const { return int(hash.size()); }
    int count() const { return int(hash.size()); }
    bool isEmpty() const { return hash.empty(); }
    CkuvList<K> keys() const
    {
        CkuvList<K> res;
        for (const auto &entry : hash)
            res.append(entry.first);
        return res;
    }

    void clear()
    {
        while (f) {
            delete f->t;
            f = f->n;
        }
        hash.clear();
        l = nullptr;
        total = 0;
    }

    // Takes ownership of object; false when its cost alone is too high (the
    // object is then deleted).
    bool insert(const K &key, T *object, int cost = 1);
    // The object under key, made the most recently used; the cache keeps it.
    T *object(const K &key) const { return const_cast<CkuvCache *>(this)->relink(key); }
    T *operator[](const K &key) const { return object(key); }
    bool contains(const K &key) const { return hash.find(key) != hash.end(); }
    // Removes the entry and deletes its object.
    bool remove(const K &key)
    {
        typename std::map<K, Node>::iterator i = hash.find(key);
        if (i == hash.end())
            return false;
        unlink(i->second);
        return true;
    }
    // Removes the entry and hands its object to the caller.
    T *take(const K &key)
    {
        typename std::map<K, Node>::iterator i = hash.find(key);
        if (i == hash.end())
            return nullptr;
        Node &n = i->second;
        T *t = n.t;
        n.t = nullptr;
        unlink(n);
        return t;
    }

private:
    // Takes the node out of the chain.
    void detachNode(Node &n)
    {
        if (n.p)
            n.p->n = n.n;
        if (n.n)
            n.n->p = n.p;
        if (l == &n)
            l = n.p;
        if (f == &n)
            f = n.n;
    }
    void unlink(Node &n)
    {
        detachNode(n);
        total -= n.c;
        // Erasing the entry destroys the node: take what is still needed first.
        T *obj = n.t;
        hash.erase(hash.find(*n.keyPtr));
        delete obj;
    }
    T *relink(const K &key)
    {
        typename std::map<K, Node>::iterator i = hash.find(key);
        if (i == hash.end())
            return nullptr;
        Node &n = i->second;
        if (f != &n) {
            detachNode(n);
            n.p = nullptr;
            n.n = f;
            f->p = &n;
            f = &n;
        }
        return n.t;
    }
    void trim(int m)
    {
        Node *n = l;
        while (n && total > m) {
            Node *u = n;
            n = n->p;
            unlink(*u);
        }
    }

    Node *f;
    Node *l;
    std::map<K, Node> hash;
    int mx;
    int total;
};

template <class K, class T>
bool CkuvCache<K, T>::insert(const K &key, T *object, int cost)
{
    remove(key);
    if (cost > mx) {
        delete object;
        return false;
    }
    trim(mx - cost);
    typename std::map<K, Node>::iterator i = hash.emplace(key, Node{nullptr, object, cost, nullptr, nullptr}).first;
    Node &sn = i->second;
    sn.keyPtr = &i->first;
    total += cost;
    if (f)
        f->p = &sn;
    sn.n = f;
    f = &sn;
    if (!l)
        l = f;
    return true;
}

} // namespace Zarvik
