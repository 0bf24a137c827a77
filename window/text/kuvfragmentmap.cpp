#include "window/text/kuvfragmentmap_p.h"

#include <climits>
#include <cstdlib>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zarvik {

// A tree node. In a leaf, child[] are fragment indices; in an inner node,
// tree nodes. end[i] is where entry i's run ends counted from the node's
// start (the running sum of the sizes up to and including it), wend[i] the
// same for fragment counts. Only the inner nodes of a counted map have
// wend[] (in a leaf it would be i + 1): it follows the node, whose stride in
// the array is the longer one in such a map, and the `w` arguments say
// whether it is there. Entries from `count` on hold INT_MAX ends and 0
// children, so that whole-node scans need no bound. Leaves are chained in
// order.
struct CkuvFragmentMapData::Node {
    uint32_t count;
    uint32_t parent;
    uint32_t height; // 0 for a leaf
    uint32_t prev;   // leaves: the neighbours in order
    uint32_t next;   // leaves: likewise; free nodes: the next free one
    int32_t end[Order];
    uint32_t child[Order];

    int32_t *wend() { return reinterpret_cast<int32_t *>(this + 1); }
    const int32_t *wend() const { return reinterpret_cast<const int32_t *>(this + 1); }
    int32_t before(unsigned i) const { return i ? end[i - 1] : 0; }
    int32_t wbefore(unsigned i) const { return i ? wend()[i - 1] : 0; }
    int32_t total() const { return count ? end[count - 1] : 0; }
    // 0 for an inner node without counts (nobody asks then).
    int32_t weight(bool w) const { return height ? (w && count ? wend()[count - 1] : 0) : int32_t(count); }
    void clearFrom(unsigned i, bool w)
    {
        for (; i < Order; ++i)
            clearAt(i, w);
    }
    void clearAt(unsigned i, bool w)
    {
        end[i] = INT_MAX;
        if (w)
            wend()[i] = INT_MAX;
        child[i] = 0;
    }
    // Moves entries [at, count) one up (room at `at`) or down (over `at`,
    // the last entry taking the unused marks).
    void openAt(unsigned at, bool w)
    {
#if defined(__SSE2__)
        // count < Order: the last entry is unused, and what the whole
        // tail moves past the count is unused marks.
        shiftUp(end, at);
        shiftUp(reinterpret_cast<int32_t *>(child), at);
        if (w)
            shiftUp(wend(), at);
#else
        for (unsigned i = count; i > at; --i) {
            end[i] = end[i - 1];
            child[i] = child[i - 1];
        }
        if (w) {
            for (unsigned i = count; i > at; --i)
                wend()[i] = wend()[i - 1];
        }
#endif
    }
    void closeAt(unsigned at, bool w)
    {
#if defined(__SSE2__)
        shiftDown(end, at, INT_MAX);
        shiftDown(reinterpret_cast<int32_t *>(child), at, 0);
        if (w)
            shiftDown(wend(), at, INT_MAX);
#else
        for (unsigned i = at; i + 1 < count; ++i) {
            end[i] = end[i + 1];
            child[i] = child[i + 1];
        }
        if (w) {
            for (unsigned i = at; i + 1 < count; ++i)
                wend()[i] = wend()[i + 1];
        }
#endif
    }
#if defined(__SSE2__)
    // The node's entries go four at a time through every group: a fixed
    // trip, so no loop exit at a random place for the branch predictor to
    // miss (the copy loops and a library move cost one miss each). The
    // groups are spelled out, so that each one's lane numbers are constants.
    template <unsigned G>
    using Group = std::integral_constant<unsigned, G>;
    template <unsigned G = 0, typename F>
    static void eachGroup(const F &f)
    {
        f(Group<G>());
        if constexpr (G + 4 < Order)
            eachGroup<G + 4>(f);
    }
    template <unsigned G = Order - 4, typename F>
    static void eachGroupDown(const F &f)
    {
        f(Group<G>());
        if constexpr (G > 0)
            eachGroupDown<G - 4>(f);
    }
    template <unsigned G>
    static __m128i lanes(Group<G>)
    {
        return _mm_setr_epi32(int(G), int(G + 1), int(G + 2), int(G + 3));
    }
    static __m128i select(__m128i mask, __m128i a, __m128i b)
    {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    // a[i] = a[i - 1] for at < i < Order, from the top down.
    static void shiftUp(int32_t *a, unsigned at)
    {
        const __m128i from = _mm_set1_epi32(int(at));
        eachGroupDown([&](auto group) {
            constexpr unsigned g = decltype(group)::value;
            __m128i *p = reinterpret_cast<__m128i *>(a + g);
            const __m128i cur = _mm_loadu_si128(p);
            __m128i prev = _mm_slli_si128(cur, 4);
            if constexpr (g > 0)
                prev = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + g - 1));
            _mm_storeu_si128(p, select(_mm_cmpgt_epi32(lanes(group), from), prev, cur));
        });
    }
    // a[i] = a[i + 1] for at <= i < Order - 1, from the bottom up; the last
    // entry takes `fill`.
    static void shiftDown(int32_t *a, unsigned at, int32_t fill)
    {
        const __m128i from = _mm_set1_epi32(int(at) - 1);
        eachGroup([&](auto group) {
            constexpr unsigned g = decltype(group)::value;
            __m128i *p = reinterpret_cast<__m128i *>(a + g);
            const __m128i cur = _mm_loadu_si128(p);
            __m128i next;
            if constexpr (g + 4 < Order)
                next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + g + 1));
            else
                next = _mm_or_si128(_mm_srli_si128(cur, 4), _mm_slli_si128(_mm_cvtsi32_si128(fill), 12));
            _mm_storeu_si128(p, select(_mm_cmpgt_epi32(lanes(group), from), next, cur));
        });
    }
#endif
    // Adds d to the ends of entries [i, count).
    static void add(int32_t *a, unsigned i, unsigned count, int32_t d)
    {
#if defined(__SSE2__)
        // Entries outside the range (unused ones included) get 0 added.
        const __m128i lo = _mm_set1_epi32(int(i) - 1);
        const __m128i hi = _mm_set1_epi32(int(count));
        const __m128i vd = _mm_set1_epi32(d);
        auto addGroup = [&](auto group) {
            constexpr unsigned g = decltype(group)::value;
            const __m128i index = lanes(group);
            const __m128i in = _mm_and_si128(_mm_cmpgt_epi32(index, lo), _mm_cmpgt_epi32(hi, index));
            __m128i *p = reinterpret_cast<__m128i *>(a + g);
            _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), _mm_and_si128(in, vd)));
        };
        addGroup(Group<0>());
        // A node of one group (a map of a few blocks) needs only that.
        if (count > 4)
            eachGroup<4>(addGroup);
#else
        for (; i < count; ++i)
            a[i] += d;
#endif
    }
};

// Kept beside `counted`: every step through the tree takes a node's address.
inline size_t CkuvFragmentMapData::nodeStride() const
{
    return stride;
}

size_t CkuvFragmentMapData::strideFor(bool withCounts)
{
    return sizeof(Node) + (withCounts ? sizeof(int32_t) * Order : 0);
}

inline CkuvFragmentMapData::Node *CkuvFragmentMapData::N(unsigned n)
{
    return reinterpret_cast<Node *>(nodes + n * nodeStride());
}

inline const CkuvFragmentMapData::Node *CkuvFragmentMapData::N(unsigned n) const
{
    return reinterpret_cast<const Node *>(nodes + n * nodeStride());
}

inline bool CkuvFragmentMapData::weighted(const Node *x) const
{
    return counted && x->height;
}

namespace {
// Entries among the first `count` whose end is at most key: the entry
// holding key when all below it end earlier. The ends rise along a node and
// the unused entries past the count end at INT_MAX, so the entries above
// the key are a tail of the whole node: its first is found from one mask
// of all entries, without a branch (the exit of a scan that stops is a
// coin toss at random places).
inline unsigned countNotAbove(const int32_t *a, unsigned count, int32_t key)
{
#if defined(__SSE2__)
    static_assert(CkuvFragmentMapData::Order % 8 == 0 && CkuvFragmentMapData::Order <= 48, "node scan");
    (void)count;
    const __m128i k = _mm_set1_epi32(key);
    uint64_t above = uint64_t(1) << CkuvFragmentMapData::Order;
    for (unsigned g = 0; g < CkuvFragmentMapData::Order; g += 16) {
        auto group = [&](unsigned at) {
            const __m128i *p = reinterpret_cast<const __m128i *>(a + at);
            return _mm_packs_epi32(_mm_cmpgt_epi32(_mm_loadu_si128(p), k), _mm_cmpgt_epi32(_mm_loadu_si128(p + 1), k));
        };
        const __m128i high = g + 8 < CkuvFragmentMapData::Order ? group(g + 8) : _mm_setzero_si128();
        above |= uint64_t(unsigned(_mm_movemask_epi8(_mm_packs_epi16(group(g), high)))) << g;
    }
    return unsigned(__builtin_ctzll(above));
#else
    unsigned n = 0;
    for (unsigned i = 0; i < count; ++i)
        n += a[i] <= key;
    return n;
#endif
}

// Entries among the first `count` whose end is below key.
inline unsigned countBelow(const int32_t *a, unsigned count, int32_t key)
{
    return key > 0 ? countNotAbove(a, count, key - 1) : 0;
}

// The slot holding id (which must be there).
inline unsigned findSlot(const uint32_t *child, uint32_t id)
{
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi32(int(id));
    for (unsigned i = 0;; i += 8) {
        const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(child + i)), k);
        const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(child + i + 4)), k);
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi32(a, b)));
        if (mask)
            return i + unsigned(__builtin_ctz(mask)) / 2;
    }
#else
    unsigned i = 0;
    while (child[i] != id)
        ++i;
    return i;
#endif
}

CkuvFragmentMapData::ReallocFunction s_realloc = &std::realloc;
const unsigned kInitialNodes = 64;
const unsigned kInitialTreeNodes = 8; // room for the first splits
} // namespace

void CkuvFragmentMapData::setReallocFunction(ReallocFunction f)
{
    s_realloc = f ? f : &std::realloc;
}

CkuvFragmentMapData::CkuvFragmentMapData(unsigned size) : fragments(nullptr), fragmentSize(size)
{
    stride = strideFor(counted);
    init();
}

CkuvFragmentMapData::~CkuvFragmentMapData()
{
    std::free(fragments);
    std::free(nodes);
}

void CkuvFragmentMapData::init()
{
    // The first arrays are small; failing here leaves nothing to fall back on.
    fragments = static_cast<char *>(std::calloc(kInitialNodes, fragmentSize));
    KUV_ASSERT_X(fragments, "CkuvFragmentMapData::init", "out of memory");
    nodes = static_cast<char *>(std::calloc(kInitialTreeNodes, nodeStride()));
    KUV_ASSERT_X(nodes, "CkuvFragmentMapData::init", "out of memory");
    nodesAllocated = kInitialTreeNodes;
    nodesUsed = 0;
    nodesFree = 0;
    nodesFresh = 1;
    depth = 0;
    firstLeaf = lastLeaf = 0;
    Head *h = head();
    h->root = 0;
    h->freelist = 1;
    h->node_count = 0;
    h->allocated = kInitialNodes;
    h->length = 0;
    F(1)->leaf = 0;
    dropHint();
}

void CkuvFragmentMapData::reset()
{
    std::free(fragments);
    fragments = nullptr;
    std::free(nodes);
    nodes = nullptr;
    init();
}

// Grows the fragment array to hold at least `nodes` nodes (node 0
// included), by half again at least, as the tree's array grows. A failed
// reallocation leaves the old array in place and untouched: nothing is
// written through the null result.
bool CkuvFragmentMapData::grow(unsigned wanted)
{
    Head *h = head();
    if (wanted <= h->allocated)
        return true;
    const unsigned long long needed = static_cast<unsigned long long>(wanted) * fragmentSize;
    if (needed > 0x7fffffffull) {
        kuvDebug("CkuvFragmentMapData::createFragment: map full at %u nodes", h->allocated);
        return false;
    }
    unsigned long long bytes = std::max<unsigned long long>(needed, (h->allocated + h->allocated / 2ull) * fragmentSize);
    if (bytes > 0x7fffffffull)
        bytes = needed;
    const unsigned fit = unsigned(bytes / fragmentSize);
    KUV_ASSERT_X(fit > h->allocated, "kuvfragmentmap", "needed/fragmentSize > head->allocated");
    void *grown = s_realloc(fragments, size_t(bytes));
    if (!grown) {
        kuvDebug("CkuvFragmentMapData::createFragment: cannot grow the node array to %llu bytes", bytes);
        return false;
    }
    fragments = static_cast<char *>(grown);
    h = head();
    // The free chain may end at the old end of the array, the first
    // never-used node; that node exists now and starts the unused run.
    F(h->allocated)->leaf = 0;
    h->allocated = fit;
    return true;
}

// Grows the tree node array so that `spare` nodes are free, by half again
// at least: what a copy touches beyond the nodes in use is fresh pages.
bool CkuvFragmentMapData::growTree(unsigned long long spare)
{
    if (treeSpare() >= spare)
        return true;
    const unsigned long long wanted =
        std::max<unsigned long long>(1ull + nodesUsed + spare, nodesAllocated + nodesAllocated / 2ull);
    if (wanted * nodeStride() > 0x7fffffffull) {
        kuvDebug("CkuvFragmentMapData::createFragment: tree full at %u nodes", nodesAllocated);
        return false;
    }
    void *grown = s_realloc(nodes, size_t(wanted * nodeStride()));
    if (!grown) {
        kuvDebug("CkuvFragmentMapData::createFragment: cannot grow the tree to %u nodes", unsigned(wanted));
        return false;
    }
    nodes = static_cast<char *>(grown);
    nodesAllocated = unsigned(wanted);
    return true;
}

bool CkuvFragmentMapData::reserveMore(unsigned count)
{
    const Head *h = head();
    const unsigned long long wanted = 1ull + h->node_count + count;
    if (wanted > 0xffffffffull)
        return false;
    return growTree(treeNeed(count)) && grow(unsigned(wanted));
}

unsigned CkuvFragmentMapData::createFragment()
{
    Head *h = head();
    const unsigned freePos = h->freelist;
    KUV_ASSERT_X(freePos <= h->allocated, "kuvfragmentmap", "head->freelist <= head->allocated");
    if (freePos == h->allocated) {
        if (!grow(freePos + 1))
            return 0;
        h = head();
    }
    const unsigned nextFree = F(freePos)->leaf;
    if (nextFree) {
        h->freelist = nextFree;
    } else {
        h->freelist = freePos + 1;
        if (freePos + 1 < h->allocated)
            F(freePos + 1)->leaf = 0;
    }
    ++h->node_count;
    return freePos;
}

void CkuvFragmentMapData::freeFragment(unsigned i)
{
    dropHint();
    Head *h = head();
    F(i)->leaf = h->freelist;
    h->freelist = i;
    --h->node_count;
}

void CkuvFragmentMapData::setCounted(bool on)
{
    KUV_ASSERT(!nodeCount());
    if (on == counted)
        return;
    // The stride changes: the same bytes hold another number of nodes, and
    // freed ones are forgotten (an empty map uses none).
    const size_t bytes = nodesAllocated * nodeStride();
    counted = on;
    stride = strideFor(on);
    nodesAllocated = unsigned(bytes / nodeStride());
    nodesFree = 0;
    nodesFresh = 1;
}

unsigned CkuvFragmentMapData::allocNode(unsigned height)
{
    unsigned n = nodesFree;
    if (n) {
        nodesFree = N(n)->next;
    } else {
        KUV_ASSERT_X(nodesFresh < nodesAllocated, "kuvfragmentmap", "tree node without reserved room");
        n = nodesFresh++;
    }
    ++nodesUsed;
    Node *x = N(n);
    x->count = 0;
    x->parent = 0;
    x->height = height;
    x->prev = x->next = 0;
    x->clearFrom(0, weighted(x));
    return n;
}

void CkuvFragmentMapData::freeNode(unsigned n)
{
    N(n)->next = nodesFree;
    nodesFree = n;
    --nodesUsed;
}

unsigned CkuvFragmentMapData::slotOf(const Node *parent, unsigned child) const
{
    return findSlot(parent->child, child);
}

unsigned CkuvFragmentMapData::sumSize(unsigned n) const
{
    return unsigned(N(n)->total());
}

unsigned CkuvFragmentMapData::sumWeight(unsigned n) const
{
    return unsigned(N(n)->weight(counted));
}

// Points the children of n from index `from` on back at n.
void CkuvFragmentMapData::adopt(unsigned n, unsigned from)
{
    const Node *x = N(n);
    if (x->height) {
        for (unsigned i = from; i < x->count; ++i)
            N(x->child[i])->parent = n;
    } else {
        for (unsigned i = from; i < x->count; ++i)
            F(x->child[i])->leaf = n;
    }
}

unsigned CkuvFragmentMapData::firstNode() const
{
    return firstLeaf ? N(firstLeaf)->child[0] : 0;
}

// The remembered fragment's slot saves the scan of its leaf; one scan
// tells it when not known (the same block takes every edit inside it).
unsigned CkuvFragmentMapData::leafSlot(unsigned n, const Node *leaf) const
{
    if (n != hintNode)
        return findSlot(leaf->child, n);
    if (hintSlot >= Order)
        hintSlot = findSlot(leaf->child, n);
    return hintSlot;
}

unsigned CkuvFragmentMapData::next(unsigned n, unsigned *slot) const
{
    KUV_ASSERT_X(n, "kuvfragmentmap", "n");
    const Node *l = N(F(n)->leaf);
    const unsigned s = leafSlot(n, l);
    if (s + 1 < l->count) {
        *slot = s + 1;
        return l->child[s + 1];
    }
    *slot = 0;
    return l->next ? N(l->next)->child[0] : 0;
}

unsigned CkuvFragmentMapData::previous(unsigned n, unsigned *slot) const
{
    if (!n) {
        *slot = lastLeaf ? N(lastLeaf)->count - 1 : 0;
        return lastLeaf ? N(lastLeaf)->child[N(lastLeaf)->count - 1] : 0;
    }
    const Node *l = N(F(n)->leaf);
    const unsigned s = leafSlot(n, l);
    if (s > 0) {
        *slot = s - 1;
        return l->child[s - 1];
    }
    *slot = l->prev ? N(l->prev)->count - 1 : 0;
    return l->prev ? N(l->prev)->child[N(l->prev)->count - 1] : 0;
}

unsigned CkuvFragmentMapData::next(unsigned n) const
{
    unsigned slot;
    return next(n, &slot);
}

unsigned CkuvFragmentMapData::previous(unsigned n) const
{
    unsigned slot;
    return previous(n, &slot);
}

unsigned CkuvFragmentMapData::findNodeAway(int k, unsigned *offset) const
{
    *offset = 0;
    if (k < 0 || unsigned(k) >= length())
        return 0;
    unsigned key = unsigned(k);
    if (hintNode) {
        const unsigned hintSize = size(hintNode);
        // The neighbours: a step to either side costs less than a descent.
        unsigned slot;
        if (key == hintStart + hintSize) {
            const unsigned n = next(hintNode, &slot);
            if (n && size(n)) {
                hintNode = n;
                hintSlot = slot;
                hintStart = key;
                return n;
            }
        } else if (key + 1 == hintStart) {
            const unsigned n = previous(hintNode, &slot);
            if (n && size(n)) {
                hintNode = n;
                hintSlot = slot;
                hintStart = key + 1 - size(n);
                *offset = size(n) - 1;
                return n;
            }
        }
    }
    // The key is below the length, so each scan ends inside the node.
    unsigned id = rootNode();
    const Node *x = N(id);
    const bool record = depth < PathLevels;
    for (;;) {
        const unsigned i = countNotAbove(x->end, x->count, int32_t(key));
        key -= unsigned(x->before(i));
        if (!x->height) {
            const unsigned n = x->child[i];
            *offset = key;
            hintNode = n;
            hintSlot = i;
            hintStart = unsigned(k) - key;
            pathLeaf = record ? id : 0;
            return n;
        }
        if (record) {
            pathNode[x->height] = id;
            pathSlot[x->height] = i;
        }
        id = x->child[i];
        x = N(id);
    }
}

unsigned CkuvFragmentMapData::rootNode() const
{
    const unsigned r = head()->root;
    KUV_ASSERT_X(!r || !N(r)->parent, "kuvfragmentmap", "!head->root || !fragment(head->root)->parent");
    return r;
}

unsigned CkuvFragmentMapData::findNodeByIndex(int ord) const
{
    KUV_ASSERT(counted);
    if (ord < 0 || unsigned(ord) >= nodeCount())
        return 0;
    unsigned i = unsigned(ord);
    const Node *x = N(rootNode());
    while (x->height) {
        const unsigned s = countNotAbove(x->wend(), x->count, int32_t(i));
        i -= unsigned(x->wbefore(s));
        x = N(x->child[s]);
    }
    return x->child[i];
}

// What comes before the node, in characters or (weights) in fragments: the
// ends in front of it in its leaf and in front of each ancestor's entry.
unsigned CkuvFragmentMapData::sumBefore(unsigned node, bool weights) const
{
    unsigned c = F(node)->leaf;
    const Node *x = N(c);
    const unsigned s = slotOf(x, node);
    unsigned sum = weights ? s : unsigned(x->before(s));
    while (x->parent) {
        const Node *p = N(x->parent);
        const unsigned ps = slotOf(p, c);
        sum += unsigned(weights ? p->wbefore(ps) : p->before(ps));
        c = x->parent;
        x = p;
    }
    return sum;
}

unsigned CkuvFragmentMapData::positionFromTree(unsigned node) const
{
    return sumBefore(node, false);
}

unsigned CkuvFragmentMapData::ordinal(unsigned node) const
{
    KUV_ASSERT(counted);
    return sumBefore(node, true);
}

void CkuvFragmentMapData::setSize(unsigned node, unsigned newSize)
{
    KUV_ASSERT(newSize <= 0x7fffffffu);
    // The remembered fragment may change its size: it starts where it did.
    if (node != hintNode)
        dropHint();
    const unsigned diff = newSize - size(node); // modular; the sums wrap back
    F(node)->size = newSize;
    head()->length += diff;
    // The remembered fragment's slot and path save the searches upwards.
    const unsigned l = F(node)->leaf;
    Node *x = N(l);
    Node::add(x->end, leafSlot(node, x), x->count, int32_t(diff));
    if (depth)
        addAbove(l, int32_t(diff), 0, l == pathLeaf);
}

// Puts an entry into node n at `at`, splitting n first when it is full.
// `summed`: the ends after it hold its size and weight already (a split
// child's new sibling). After a split the parent's entries for n and its
// new sibling are set from their contents.
void CkuvFragmentMapData::insertEntry(unsigned n, unsigned at, unsigned child, unsigned entrySize, unsigned weight,
                                      bool summed)
{
    Node *x = N(n);
    if (x->count == Order) {
        splitInsert(n, at, child, entrySize, weight, summed);
        return;
    }
    const bool w = weighted(x);
    x->openAt(at, w);
    ++x->count;
    x->end[at] = x->before(at) + int32_t(entrySize);
    x->child[at] = child;
    if (!summed)
        Node::add(x->end, at + 1, x->count, int32_t(entrySize));
    if (w) {
        x->wend()[at] = x->wbefore(at) + int32_t(weight);
        if (!summed)
            Node::add(x->wend(), at + 1, x->count, int32_t(weight));
    }
    if (x->height)
        N(child)->parent = n;
    else
        F(child)->leaf = n;
}

// insertEntry into a full node: the upper half moves to a new node after n
// first (apart, so that the common insertion saves its register spills).
void CkuvFragmentMapData::splitInsert(unsigned n, unsigned at, unsigned child, unsigned entrySize, unsigned weight,
                                      bool summed)
{
    Node *x = N(n);
    const bool w = weighted(x);
    const unsigned m = allocNode(x->height);
    x = N(n);
    Node *y = N(m);
    const unsigned half = Order / 2;
    const int32_t endBase = x->end[half - 1];
    for (unsigned i = 0; i < half; ++i) {
        y->end[i] = x->end[half + i] - endBase;
        y->child[i] = x->child[half + i];
    }
    if (w) {
        const int32_t wendBase = x->wend()[half - 1];
        for (unsigned i = 0; i < half; ++i)
            y->wend()[i] = x->wend()[half + i] - wendBase;
    }
    y->count = half;
    x->count = half;
    x->clearFrom(half, w);
    adopt(m, 0);
    if (!x->height) {
        y->prev = n;
        y->next = x->next;
        if (x->next)
            N(x->next)->prev = m;
        else
            lastLeaf = m;
        x->next = m;
    }
    // At the cut the entry goes to the front of the new node: a counted
    // entry's size is in the ends of the upper half only.
    if (at >= half)
        insertEntry(m, at - half, child, entrySize, weight, summed);
    else
        insertEntry(n, at, child, entrySize, weight, summed);

    const unsigned p = x->parent;
    if (!p) {
        KUV_ASSERT_X(head()->root == n, "kuvfragmentmap", "head->root == x");
        const unsigned r = allocNode(x->height + 1);
        Node *root = N(r);
        root->count = 2;
        root->child[0] = n;
        root->child[1] = m;
        root->end[0] = N(n)->total();
        root->end[1] = root->end[0] + N(m)->total();
        if (counted) {
            root->wend()[0] = N(n)->weight(true);
            root->wend()[1] = root->wend()[0] + N(m)->weight(true);
        }
        N(n)->parent = r;
        N(m)->parent = r;
        head()->root = r;
        ++depth;
        return;
    }
    Node *pp = N(p);
    const unsigned s = slotOf(pp, n);
    pp->end[s] = pp->before(s) + N(n)->total();
    if (counted)
        pp->wend()[s] = pp->wbefore(s) + N(n)->weight(true);
    insertEntry(p, s + 1, m, sumSize(m), sumWeight(m), true);
}

// Takes entry `at` out of node n; unless `keepSums`, the ends after it
// lose its size and weight.
void CkuvFragmentMapData::removeEntry(unsigned n, unsigned at, bool keepSums)
{
    Node *x = N(n);
    const bool w = weighted(x);
    const int32_t size = x->end[at] - x->before(at);
    const int32_t weight = w ? x->wend()[at] - x->wbefore(at) : 1;
    x->closeAt(at, w);
    --x->count;
    x->clearAt(x->count, w);
    if (!keepSums) {
        Node::add(x->end, at, x->count, -size);
        if (w)
            Node::add(x->wend(), at, x->count, -weight);
    }
}

void CkuvFragmentMapData::unlinkLeaf(unsigned n)
{
    Node *x = N(n);
    if (x->height)
        return;
    if (x->prev)
        N(x->prev)->next = x->next;
    else
        firstLeaf = x->next;
    if (x->next)
        N(x->next)->prev = x->prev;
    else
        lastLeaf = x->prev;
}

// After n lost an entry: an empty node goes, a small one merges into a
// neighbour when the two fit in half a node (so that any two neighbours
// hold more than half a node), and a root with one child steps down.
void CkuvFragmentMapData::shrink(unsigned n)
{
    for (;;) {
        Node *x = N(n);
        const unsigned p = x->parent;
        if (!p) {
            KUV_ASSERT_X(head()->root == n, "kuvfragmentmap", "head->root == z");
            if (x->count == 0) {
                freeNode(n);
                head()->root = 0;
                firstLeaf = lastLeaf = 0;
                depth = 0;
            } else if (x->height && x->count == 1) {
                const unsigned c = x->child[0];
                N(c)->parent = 0;
                head()->root = c;
                --depth;
                freeNode(n);
                n = c;
                continue;
            }
            return;
        }
        Node *pp = N(p);
        const unsigned s = slotOf(pp, n);
        if (x->count == 0) {
            unlinkLeaf(n);
            removeEntry(p, s, false);
            freeNode(n);
            n = p;
            continue;
        }
        unsigned left = 0, right = 0, at = 0;
        if (s > 0 && N(pp->child[s - 1])->count + x->count <= Order / 2) {
            left = pp->child[s - 1];
            right = n;
            at = s - 1;
        } else if (s + 1 < pp->count && N(pp->child[s + 1])->count + x->count <= Order / 2) {
            left = n;
            right = pp->child[s + 1];
            at = s;
        } else {
            return;
        }
        Node *l = N(left);
        const Node *r = N(right);
        const unsigned from = l->count;
        const int32_t endBase = l->total();
        for (unsigned i = 0; i < r->count; ++i) {
            l->end[from + i] = endBase + r->end[i];
            l->child[from + i] = r->child[i];
        }
        if (weighted(l)) {
            const int32_t wendBase = l->weight(true);
            for (unsigned i = 0; i < r->count; ++i)
                l->wend()[from + i] = wendBase + r->wend()[i];
        }
        l->count += r->count;
        adopt(left, from);
        // The merged entry ends where the right one did.
        pp->end[at] = pp->end[at + 1];
        if (counted)
            pp->wend()[at] = pp->wend()[at + 1];
        unlinkLeaf(right);
        removeEntry(p, at + 1, true);
        freeNode(right);
        n = p;
    }
}

// Room for one more fragment of the size (growing the arrays if needed).
bool CkuvFragmentMapData::roomForOneSlow(unsigned newSize)
{
    KUV_ASSERT(newSize <= 0x7fffffffu);
    // Room reserved before is enough even when growing for more fails.
    if (!fitsMore(1) && !reserveMore(1) &&
        (treeSpare() < depth + 2 || head()->node_count + 2 > head()->allocated))
        return false;
    // Ends are kept as ints below INT_MAX (the mark of unused entries).
    if (uint64_t(length()) + newSize >= uint64_t(INT_MAX)) {
        kuvDebug("CkuvFragmentMapData::createFragment: map full at length %u", length());
        return false;
    }
    return true;
}

// Every insertion asks: the answer for reserved room takes no call.
inline bool CkuvFragmentMapData::roomForOne(unsigned newSize)
{
    return (newSize <= 0x7fffffffu && fitsMore(1) && uint64_t(length()) + newSize < uint64_t(INT_MAX)) ||
           roomForOneSlow(newSize);
}

// Adds a size and a weight to the entries on the path above leaf l (and to
// the ends after them), so that the leaf's change below is counted.
void CkuvFragmentMapData::addAbove(unsigned l, int32_t sizeDiff, int32_t weightDiff, bool onPath)
{
    if (onPath) {
        for (unsigned h = 1; h <= depth; ++h) {
            Node *x = N(pathNode[h]);
            Node::add(x->end, pathSlot[h], x->count, sizeDiff);
            if (counted && weightDiff)
                Node::add(x->wend(), pathSlot[h], x->count, weightDiff);
        }
        return;
    }
    unsigned c = l;
    unsigned p = N(l)->parent;
    while (p) {
        Node *x = N(p);
        const unsigned s = slotOf(x, c);
        if (sizeDiff)
            Node::add(x->end, s, x->count, sizeDiff);
        if (counted && weightDiff)
            Node::add(x->wend(), s, x->count, weightDiff);
        c = p;
        p = x->parent;
    }
}

unsigned CkuvFragmentMapData::insertNextTo(unsigned node, bool after, unsigned newSize)
{
    dropHintUnless(node);
    if (!roomForOne(newSize))
        return 0;
    const bool hinted = node == hintNode;
    const unsigned start = hintStart + (after ? size(node) : 0);
    const unsigned l = F(node)->leaf;
    const unsigned at = leafSlot(node, N(l)) + (after ? 1 : 0);
    const bool onPath = l == pathLeaf;
    dropHint();
    const unsigned z = createFragment();
    KUV_ASSERT_X(z, "kuvfragmentmap", "fragment without reserved room");
    F(z)->size = newSize;
    head()->length += newSize;
    addAbove(l, int32_t(newSize), 1, onPath);
    insertEntry(l, at, z, newSize, 1, false);
    // Typing goes on where the new fragment is.
    if (hinted && newSize) {
        hintNode = z;
        hintStart = start;
        hintSlot = F(z)->leaf == l ? at : unsigned(Order);
    }
    return z;
}

unsigned CkuvFragmentMapData::splitAt(unsigned node, unsigned offset)
{
    KUV_ASSERT(offset > 0 && offset < size(node));
    dropHintUnless(node);
    if (!roomForOne(0))
        return 0;
    const unsigned l = F(node)->leaf;
    const unsigned s = leafSlot(node, N(l));
    const unsigned rest = size(node) - offset;
    const bool onPath = l == pathLeaf;
    pathLeaf = 0;
    const unsigned z = createFragment();
    KUV_ASSERT_X(z, "kuvfragmentmap", "fragment without reserved room");
    F(node)->size = offset;
    F(z)->size = rest;
    addAbove(l, 0, 1, onPath);
    // The ends after the node hold the rest already.
    N(l)->end[s] -= int32_t(rest);
    insertEntry(l, s + 1, z, rest, 1, true);
    // The node still starts where it did; its slot moves only with a split leaf.
    if (hintNode == node && F(node)->leaf != l)
        hintSlot = Order;
    return z;
}

unsigned CkuvFragmentMapData::insert_single(int key, unsigned newSize)
{
    dropHint();
    if (!roomForOne(newSize))
        return 0;
    const unsigned z = createFragment();
    KUV_ASSERT_X(z, "kuvfragmentmap", "fragment without reserved room");
    F(z)->size = newSize;
    head()->length += newSize;

    if (!head()->root) {
        const unsigned l = allocNode(0);
        Node *x = N(l);
        x->count = 1;
        x->child[0] = z;
        x->end[0] = int32_t(newSize);
        F(z)->leaf = l;
        head()->root = l;
        depth = 0;
        firstLeaf = lastLeaf = l;
    } else {
        // Down the first child whose run ends at or after the key (the new
        // fragment goes in front of everything that starts there); the
        // sums on the way take the new fragment in at once.
        unsigned k = unsigned(key);
        unsigned n = rootNode();
        Node *x = N(n);
        while (x->height) {
            const unsigned i = std::min(countBelow(x->end, x->count, int32_t(k)), x->count - 1);
            k -= unsigned(x->before(i));
            Node::add(x->end, i, x->count, int32_t(newSize));
            if (counted)
                Node::add(x->wend(), i, x->count, 1);
            n = x->child[i];
            x = N(n);
        }
        // In front of the first fragment that starts at or after the key.
        const unsigned at = (k > 0) + countBelow(x->end, x->count, int32_t(k));
        // The key must fall on a fragment boundary, never inside one.
        KUV_ASSERT_X(unsigned(x->before(at)) == k, "kuvfragmentmap",
                     "!findNode(key) || (int)this->position(findNode(key)) == key");
        insertEntry(n, at, z, newSize, 1, false);
    }
    // Typing goes on where the new fragment is.
    if (newSize) {
        hintNode = z;
        hintSlot = Order; // not known
        hintStart = unsigned(key);
    }
    return z;
}

unsigned CkuvFragmentMapData::erase_single(unsigned z)
{
    const unsigned prev = previous(z);
    const unsigned zs = size(z);
    const unsigned l = F(z)->leaf;
    const unsigned slot = leafSlot(z, N(l));
    const bool onPath = l == pathLeaf;
    dropHint();
    removeEntry(l, slot, false);
    head()->length -= zs;
    addAbove(l, -int32_t(zs), -1, onPath);
    freeFragment(z);
    shrink(l);
    return prev;
}

int CkuvFragmentMapData::checkNode(unsigned n, unsigned parent, unsigned height, uint64_t &sizeSum, uint64_t &count,
                                   std::vector<unsigned> &leaves, std::string &error) const
{
    sizeSum = 0;
    count = 0;
    if (!n || n >= nodesFresh) {
        error = "tree node index out of range";
        return -1;
    }
    const Node *x = N(n);
    if (x->parent != parent) {
        error = "parent link broken at tree node " + std::to_string(n);
        return -1;
    }
    if (x->height != height) {
        error = "uneven height at tree node " + std::to_string(n);
        return -1;
    }
    if (x->count == 0 || x->count > Order || (height && !parent && x->count < 2)) {
        error = "bad entry count at tree node " + std::to_string(n);
        return -1;
    }
    for (unsigned i = x->count; i < Order; ++i) {
        if (x->end[i] != INT_MAX || (weighted(x) && x->wend()[i] != INT_MAX) || x->child[i]) {
            error = "unused entry not cleared at tree node " + std::to_string(n);
            return -1;
        }
    }
    for (unsigned i = 0; i < x->count; ++i) {
        const unsigned c = x->child[i];
        const int64_t own = int64_t(x->end[i]) - x->before(i);
        const int64_t ownWeight = weighted(x) ? int64_t(x->wend()[i]) - x->wbefore(i) : 1;
        if (own < 0 || (counted && ownWeight < 0)) {
            error = "running sums fall at tree node " + std::to_string(n);
            return -1;
        }
        if (!height) {
            if (!c || c >= head()->allocated) {
                error = "fragment index beyond the array";
                return -1;
            }
            if (F(c)->leaf != n || F(c)->size != own) {
                error = "fragment " + std::to_string(c) + " disagrees with its leaf";
                return -1;
            }
            sizeSum += uint64_t(own);
            ++count;
            continue;
        }
        uint64_t s, w;
        if (checkNode(c, n, height - 1, s, w, leaves, error) < 0)
            return -1;
        if (int64_t(s) != own || (counted && int64_t(w) != ownWeight)) {
            error = "running sums wrong at tree node " + std::to_string(n);
            return -1;
        }
        sizeSum += s;
        count += w;
    }
    if (!height)
        leaves.push_back(n);
    return 0;
}

std::string CkuvFragmentMapData::checkTree() const
{
    const unsigned r = head()->root;
    std::string error;
    uint64_t sum = 0, count = 0;
    std::vector<unsigned> leaves;
    if (r && checkNode(r, 0, depth, sum, count, leaves, error) < 0)
        return error;
    if (count != head()->node_count)
        return "node count " + std::to_string(head()->node_count) + " but " + std::to_string(count) + " in the tree";
    if (sum != length())
        return "length differs from the sum of the sizes";
    unsigned prev = 0;
    unsigned l = firstLeaf;
    for (unsigned expected : leaves) {
        if (l != expected || N(l)->prev != prev)
            return "leaf chain out of order";
        prev = l;
        l = N(l)->next;
    }
    if (l || lastLeaf != prev)
        return "leaf chain out of order";
    unsigned freeCount = 0;
    for (unsigned f = nodesFree; f && freeCount <= nodesAllocated; f = N(f)->next)
        ++freeCount;
    if (nodesUsed + freeCount + 1 != nodesFresh)
        return "tree nodes lost: " + std::to_string(nodesUsed) + " in use, " + std::to_string(freeCount) + " free";
    return std::string();
}

} // namespace Zarvik
