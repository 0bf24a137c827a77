#pragma once
// An ordered sequence of fragments kept as a counted B+ tree over one node
// array. Fragments are named by their index in the array, which stays valid
// from insertion to erasure; the tree's leaves list the indices in order
// with their sizes, and every inner entry carries the size sum and (unless
// switched off) the fragment count below it, so that lookup by position and by ordinal takes
// a few short scans of wide nodes instead of a long chain of dependent loads.
//
// Node 0 of the fragment array is never used (index 0 names no fragment);
// nodes 1 .. allocated-1 are fragments or free. A free node keeps the next
// free index in its `leaf` word; 0 there means that the next never-used node
// follows it. The records are as small as their payload: every byte is a
// page the array touches as it grows.

#include "kernel/kuvglobal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zarvik {

// The words in front of every payload.
struct CkuvFragmentHeader {
    uint32_t size; // the fragment's own size
    uint32_t leaf; // the tree node listing it; the next free node while free
};

class KUV_EXPORT CkuvFragmentMapData {
public:
    explicit CkuvFragmentMapData(unsigned fragmentSize);
    ~CkuvFragmentMapData();
    CkuvFragmentMapData(const CkuvFragmentMapData &) = delete;
    CkuvFragmentMapData &operator=(const CkuvFragmentMapData &) = delete;

    // A fresh array of 64 nodes and an empty tree; the old arrays must have
    // been freed by the caller.
    void init();
    // Frees the arrays (without payload hooks) and builds fresh ones.
    void reset();

    // Entries per tree node (a multiple of 8): 16 measured best for edits of
    // 10^4 to 10^5 fragments (32 took more work keeping the sums).
    enum { Order = 16 };

    // 0 when the array cannot grow; the map is then unchanged.
    unsigned createFragment();
    // Room for `count` (or fewer) more insertions without growing: their
    // fragments and the tree nodes their splits may take.
    bool fitsMore(int count) const
    {
        const Head *h = head();
        return 1ll + h->node_count + count <= h->allocated && treeSpare() >= treeNeed(count);
    }
    // Makes room for `count` more insertions at once, so that the next
    // `count` insertions cannot fail; false (map unchanged) when the arrays
    // cannot grow.
    bool reserve(unsigned count) { return fitsMore(int(std::min(count, 0x7fffffffu))) || reserveMore(count); }
    void freeFragment(unsigned index);

    // The new fragment's index, 0 when no node could be allocated.
    unsigned insert_single(int key, unsigned size);
    unsigned erase_single(unsigned index);
    // A new fragment right after (or before) the given one, without a
    // descent: its path is walked up once. 0 when no node could be allocated.
    unsigned insertNextTo(unsigned node, bool after, unsigned size);
    // Cuts the fragment `offset` into it (0 < offset < size); the new
    // fragment after it holds the rest. 0 when no node could be allocated.
    unsigned splitAt(unsigned node, unsigned offset);

    unsigned findNode(int position) const
    {
        unsigned offset;
        return findNode(position, &offset);
    }
    // The same, with the position's distance from the node's start. A
    // lookup inside the remembered fragment is answered here (most lookups
    // of an edit are); the rest steps to a neighbour or descends.
    unsigned findNode(int position, unsigned *offset) const
    {
        // A negative position wraps to beyond the length, past the fragment.
        const unsigned into = unsigned(position) - hintStart;
        if (hintNode && into < F(hintNode)->size) {
            *offset = into;
            return hintNode;
        }
        return findNodeAway(position, offset);
    }
    // Both need the fragment counts (see setCounted).
    unsigned findNodeByIndex(int ordinal) const;
    // The fragment's place in the order (0 for the first).
    unsigned ordinal(unsigned node) const;
    // Whether the inner nodes keep fragment counts beside the sizes (the
    // default); a map that never asks for ordinals saves their upkeep on
    // every edit, and its tree nodes are smaller. Set it while the map is
    // empty.
    void setCounted(bool on);
    unsigned next(unsigned n) const;
    unsigned previous(unsigned n) const;
    unsigned length() const { return head()->length; }
    unsigned nodeCount() const { return head()->node_count; }
    unsigned allocated() const { return head()->allocated; }
    unsigned firstNode() const;
    // Levels of tree nodes above the fragments (0 when empty).
    unsigned treeDepth() const { return head()->root ? depth + 1 : 0; }

    unsigned position(unsigned node) const
    {
        return node && node == hintNode ? hintStart : positionFromTree(node);
    }
    unsigned size(unsigned node) const { return F(node)->size; }
    void setSize(unsigned node, unsigned size);

    // Checks the tree: links, sums, counts, leaf order, the fragments'
    // sizes and leaves. Returns an empty string when sound, else what is wrong.
    std::string checkTree() const;

    // Replaces the reallocation the arrays grow with (tests inject failures).
    typedef void *(*ReallocFunction)(void *, size_t);
    static void setReallocFunction(ReallocFunction f);

    struct Head {
        uint32_t root; // tree node, 0 when empty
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
    Head *head() { return &headRecord; }
    const Head *head() const { return &headRecord; }

    char *fragments;
    unsigned fragmentSize;

private:
    Head headRecord;
    struct Node;
    inline Node *N(unsigned n);
    inline const Node *N(unsigned n) const;
    inline size_t nodeStride() const;
    static size_t strideFor(bool withCounts);
    // Whether the node keeps fragment counts.
    inline bool weighted(const Node *x) const;
    unsigned treeSpare() const { return nodesAllocated - 1 - nodesUsed; }
    // Tree nodes that `count` insertions may take: every full node on their
    // paths may split once (a split leaves halves that need Order/2 more
    // entries to split again), and the root may grow a level each time.
    unsigned long long treeNeed(long long count) const
    {
        const unsigned long long c = static_cast<unsigned long long>(std::max(0ll, count));
        const unsigned long long levels = depth + 2;
        return std::min<unsigned long long>(nodesUsed, c * levels) + c * levels / (Order / 2) + levels + 1;
    }
    inline bool roomForOne(unsigned size);
    bool roomForOneSlow(unsigned size);
    void addAbove(unsigned leaf, int32_t sizeDiff, int32_t weightDiff, bool onPath);
    unsigned positionFromTree(unsigned node) const;
    // The root, checked to have no parent: every walk from the root starts here.
    unsigned rootNode() const;
    unsigned sumBefore(unsigned node, bool weights) const;
    unsigned allocNode(unsigned height);
    void freeNode(unsigned n);
    unsigned slotOf(const Node *parent, unsigned child) const;
    unsigned sumSize(unsigned n) const;
    unsigned sumWeight(unsigned n) const;
    void adopt(unsigned n, unsigned from);
    void insertEntry(unsigned n, unsigned at, unsigned child, unsigned size, unsigned weight, bool counted);
    void splitInsert(unsigned n, unsigned at, unsigned child, unsigned size, unsigned weight, bool counted);
    void removeEntry(unsigned n, unsigned at, bool keepSums);
    void unlinkLeaf(unsigned n);
    void shrink(unsigned n);
    bool grow(unsigned nodes);
    bool growTree(unsigned long long spare);
    bool reserveMore(unsigned count);
    int checkNode(unsigned n, unsigned parent, unsigned height, uint64_t &sizeSum, uint64_t &count,
                  std::vector<unsigned> &leaves, std::string &error) const;

    char *nodes = nullptr; // tree nodes, nodeStride() bytes each; 0 is none
    unsigned nodesAllocated = 0;
    unsigned nodesUsed = 0;
    unsigned nodesFree = 0;  // free chain through `next`
    unsigned nodesFresh = 1; // first never-used tree node
    unsigned depth = 0;      // height of the root (0: the root is a leaf)
    unsigned firstLeaf = 0;
    unsigned lastLeaf = 0;
    bool counted = true; // inner nodes have wend (the longer node stride)
    size_t stride = 0;   // bytes per tree node, by `counted`
    // The fragment the last lookup found and where it starts, so that the
    // lookups of one edit at and next to the same place (format, splits,
    // the removal) descend once. Any change of sizes or of the tree drops it.
    mutable unsigned hintNode = 0;
    mutable unsigned hintStart = 0;
    mutable unsigned hintSlot = 0; // in its leaf; Order when not known
    unsigned leafSlot(unsigned n, const Node *leaf) const;
    unsigned findNodeAway(int position, unsigned *offset) const;
    unsigned next(unsigned n, unsigned *slot) const;
    unsigned previous(unsigned n, unsigned *slot) const;
    // The inner nodes and slots the last descent took, by height, down to
    // pathLeaf (0: none); a change that goes up from that leaf takes them
    // instead of searching each parent for its child. Any change of the
    // tree's shape drops it with the hint.
    enum { PathLevels = 12 };
    mutable unsigned pathLeaf = 0;
    mutable uint32_t pathNode[PathLevels];
    mutable uint32_t pathSlot[PathLevels];
    void dropHint()
    {
        hintNode = 0;
        pathLeaf = 0;
    }
    void dropHintUnless(unsigned node)
    {
        if (hintNode != node)
            dropHint();
    }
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
    unsigned insertNextTo(unsigned node, bool after, unsigned size)
    {
        const unsigned n = data.insertNextTo(node, after, size);
        if (n)
            fragment(n)->initialize();
        return n;
    }
    unsigned splitAt(unsigned node, unsigned offset)
    {
        const unsigned n = data.splitAt(node, offset);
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
    void setCounted(bool on) { data.setCounted(on); }
    unsigned firstNode() const { return data.firstNode(); }
    unsigned lastNode() const { return data.previous(0); }
    unsigned numNodes() const { return data.nodeCount(); }
    unsigned findNode(int position) const { return data.findNode(position); }
    unsigned findNode(int position, unsigned *offset) const { return data.findNode(position, offset); }
    unsigned findNodeByIndex(int ordinal) const { return data.findNodeByIndex(ordinal); }
    unsigned next(unsigned n) const { return data.next(n); }
    unsigned previous(unsigned n) const { return data.previous(n); }
    unsigned ordinal(unsigned n) const { return data.ordinal(n); }
    int length() const { return int(data.length()); }
    unsigned treeDepth() const { return data.treeDepth(); }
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
