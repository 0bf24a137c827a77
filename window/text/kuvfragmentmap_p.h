#pragma once
// An ordered sequence of fragments kept as a red-black tree inside one node
// array. Nodes are named by their index, which stays valid from insertion to
// erasure; every node carries the size and node count of its left subtree so
// that lookup by position and by ordinal is logarithmic.
//
// Node 0 is the head record; nodes 1 .. allocated-1 are fragments or free.
// A free node keeps the next free index in its `right` word; 0 there means
// that the next never-used node follows it.

#include "kernel/kuvglobal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Zarvik {

// The six words in front of every payload.
struct CkuvFragmentHeader {
    uint32_t size_left;   // sum of the sizes in the left subtree
    uint32_t parent;
    uint32_t left;
    uint32_t right;       // next free node while the node is free
    uint32_t size_color;  // bit 0: colour (1 black), bits 1..31: own size
    uint32_t weight_left; // number of fragments in the left subtree
};

class KUV_EXPORT CkuvFragmentMapData {
public:
    explicit CkuvFragmentMapData(unsigned fragmentSize);
    ~CkuvFragmentMapData();
    CkuvFragmentMapData(const CkuvFragmentMapData &) = delete;
    CkuvFragmentMapData &operator=(const CkuvFragmentMapData &) = delete;

    // A fresh array of 64 nodes; the old one must have been freed by the caller.
    void init();
    // Frees the array (without payload hooks) and builds a fresh one.
    void reset();

    // 0 when the array cannot grow; the map is then unchanged.
    unsigned createFragment();
    // Makes room for `count` more fragments at once, so that the next
    // `count` insertions cannot fail; false (map unchanged) when the array
    // cannot grow.
    // Room for `count` (or fewer) more nodes without growing.
    bool fitsMore(int count) const
    {
        const Head *h = head();
        return 1ll + h->node_count + count <= h->allocated;
    }
    bool reserve(unsigned count) { return fitsMore(int(std::min(count, 0x7fffffffu))) || reserveMore(count); }
    void freeFragment(unsigned index);

    // The new fragment's index, 0 when no node could be allocated.
    unsigned insert_single(int key, unsigned size);
    unsigned erase_single(unsigned index);

    unsigned findNode(int position) const;
    // The same, with the position's distance from the node's start.
    unsigned findNode(int position, unsigned *offset) const;
    unsigned findNodeByIndex(int ordinal) const;
    unsigned next(unsigned n) const;
    unsigned previous(unsigned n) const;
    unsigned length() const { return head()->length; }
    unsigned root() const;
    unsigned nodeCount() const { return head()->node_count; }
    unsigned allocated() const { return head()->allocated; }
    unsigned firstNode() const;

    unsigned position(unsigned node) const
    {
        return node && node == hintNode ? hintStart : positionFromTree(node);
    }
    unsigned size(unsigned node) const { return F(node)->size_color >> 1; }
    void setSize(unsigned node, unsigned size);

    // Checks the tree: links, colours, black heights, running sums, node
    // count. Returns an empty string when sound, else what is wrong.
    std::string checkTree() const;

    // Replaces the reallocation the array grows with (tests inject failures).
    typedef void *(*ReallocFunction)(void *, size_t);
    static void setReallocFunction(ReallocFunction f);

    struct Head {
        uint32_t tag;
        uint32_t root;
        uint32_t freelist;
        uint32_t node_count;
        uint32_t allocated;
        uint32_t length; // sum of all sizes, kept by every change
    };

    CkuvFragmentHeader *F(unsigned n) { return reinterpret_cast<CkuvFragmentHeader *>(fragments + size_t(n) * fragmentSize); }
    const CkuvFragmentHeader *F(unsigned n) const
    {
        return reinterpret_cast<const CkuvFragmentHeader *>(fragments + size_t(n) * fragmentSize);
    }
    Head *head() { return reinterpret_cast<Head *>(fragments); }
    const Head *head() const { return reinterpret_cast<const Head *>(fragments); }

    char *fragments;
    unsigned fragmentSize;

private:
    unsigned positionFromTree(unsigned node) const;
    // The fragment the last lookup found and where it starts, so that the
    // lookups of one edit at and next to the same place (format, splits,
    // the removal) descend once. Any change of sizes or of the tree drops it.
    mutable unsigned hintNode = 0;
    mutable unsigned hintStart = 0;
    void dropHint() { hintNode = 0; }
    bool isBlack(unsigned n) const { return !n || (F(n)->size_color & 1); }
    void setBlack(unsigned n) { F(n)->size_color |= 1; }
    void setRed(unsigned n) { F(n)->size_color &= ~1u; }
    void rotateLeft(unsigned x);
    void rotateRight(unsigned x);
    void rebalance(unsigned x);
    void removeAndRebalance(unsigned z);
    void replaceChild(unsigned parent, unsigned oldChild, unsigned newChild);
    bool grow(unsigned nodes);
    bool reserveMore(unsigned count);
    int checkSubtree(unsigned n, unsigned parent, uint64_t &sizeSum, uint32_t &count, std::string &error) const;
};

// Typed front: T derives from CkuvFragmentHeader and provides initialize()
// (run for a new node) and free() (run when the node goes).
template <class T>
class CkuvFragmentMap {
public:
    CkuvFragmentMap() : data(sizeof(T)) {}
    ~CkuvFragmentMap() { releasePayloads(); }
    CkuvFragmentMap(const CkuvFragmentMap &) = delete;
    CkuvFragmentMap &operator=(const CkuvFragmentMap &) = delete;

    // Runs every payload's release hook, then starts again with an empty map.
    void clear()
    {
        releasePayloads();
        data.reset();
    }

    // Invalidated by any insertion (the array may move); indices are not.
    T *fragment(unsigned index) { return static_cast<T *>(data.F(index)); }
    const T *fragment(unsigned index) const { return static_cast<const T *>(data.F(index)); }
    T *operator[](unsigned index) { return fragment(index); }
    const T *operator[](unsigned index) const { return fragment(index); }

    unsigned position(unsigned node) const { return data.position(node); }
    unsigned size(unsigned node) const { return data.size(node); }
    void setSize(unsigned node, unsigned size) { data.setSize(node, size); }

    unsigned insert_single(int key, unsigned size)
    {
        const unsigned n = data.insert_single(key, size);
        if (n)
            fragment(n)->initialize();
        return n;
    }
    unsigned erase_single(unsigned index)
    {
        fragment(index)->free();
        return data.erase_single(index);
    }

    bool reserve(unsigned count) { return data.reserve(count); }
    bool fitsMore(int count) const { return data.fitsMore(count); }
    unsigned firstNode() const { return data.firstNode(); }
    unsigned lastNode() const { return data.previous(0); }
    unsigned numNodes() const { return data.nodeCount(); }
    unsigned findNode(int position) const { return data.findNode(position); }
    unsigned findNode(int position, unsigned *offset) const { return data.findNode(position, offset); }
    unsigned findNodeByIndex(int ordinal) const { return data.findNodeByIndex(ordinal); }
    unsigned next(unsigned n) const { return data.next(n); }
    unsigned previous(unsigned n) const { return data.previous(n); }
    int length() const { return int(data.length()); }
    unsigned root() const { return data.root(); }
    std::string checkTree() const { return data.checkTree(); }

private:
    void releasePayloads()
    {
        for (unsigned n = data.firstNode(); n; n = data.next(n))
            fragment(n)->free();
    }

    CkuvFragmentMapData data;
};

} // namespace Zarvik
