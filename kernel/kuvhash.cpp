#include "kernel/kuvhash.h"

#include <cstdlib>

namespace Zarvik {

// The bucket count for b bits is 2^b plus this delta.
static const kuint8 prime_deltas[] = {
    0, 0, 1, 3, 1, 5, 3, 3, 1, 9, 7, 5, 3, 9, 25, 3,
    1, 21, 3, 21, 7, 15, 9, 5, 3, 29, 15, 0, 0, 0, 0, 0};

static long long primeForNumBits(int numBits)
{
    return (1LL << numBits) + prime_deltas[numBits];
}

// Bits for room of hint nodes: floor of log2, one more when that table is
// still too small, within 0 .. 31.
static int countBits(int hint)
{
    int numBits = 0;
    int bits = hint;
    while (bits > 1) {
        bits >>= 1;
        ++numBits;
    }
    if (primeForNumBits(numBits) < hint)
        ++numBits;
    if (numBits > int(sizeof(prime_deltas)) - 1)
        numBits = int(sizeof(prime_deltas)) - 1;
    return numBits;
}

CkuvHashData CkuvHashData::shared_null = {nullptr, nullptr, {1}, 0, 0, MinNumBits, 0, 0, 1};

kuint32 kuvHash(const std::string &key)
{
    kuint32 h = 0;
    for (unsigned char c : key) {
        h = (h << 4) + c;
        const kuint32 g = h & 0xf0000000u;
        if (g)
            h ^= g >> 23;
        h &= ~g;
    }
    return h;
}

void *CkuvHashData::allocateNode()
{
    void *node = std::malloc(nodeSize);
    KUV_ASSERT_X(node, "CkuvHashData::allocateNode", "out of memory");
    return node;
}

void CkuvHashData::freeNode(void *node)
{
    std::free(node);
}

CkuvHashData *CkuvHashData::detach_helper(void (*node_duplicate)(Node *, void *), int nodeSize)
{
    CkuvHashData *d = new CkuvHashData;
    d->fakeNext = nullptr;
    d->buckets = nullptr;
    d->ref.store(1);
    d->size = size;
    d->nodeSize = nodeSize;
    d->userNumBits = userNumBits;
    d->numBits = numBits;
    d->numBuckets = numBuckets;
    d->sharable = true;

    if (numBuckets) {
        Node *this_e = reinterpret_cast<Node *>(this);
        Node *e = reinterpret_cast<Node *>(d);
        d->buckets = new Node *[numBuckets];
        for (int i = 0; i < numBuckets; ++i) {
            Node **nextNode = &d->buckets[i];
            for (Node *oldNode = buckets[i]; oldNode != this_e; oldNode = oldNode->next) {
                Node *dup = static_cast<Node *>(d->allocateNode());
                node_duplicate(oldNode, dup);
                dup->h = oldNode->h;
                *nextNode = dup;
                nextNode = &dup->next;
            }
            *nextNode = e;
        }
    }
    return d;
}

void CkuvHashData::rehash(int hint)
{
    if (hint < 0) {
        hint = countBits(-hint);
        if (hint < MinNumBits)
            hint = MinNumBits;
        userNumBits = short(hint);
        while (primeForNumBits(hint) < (size >> 1))
            ++hint;
    } else if (hint < MinNumBits) {
        hint = MinNumBits;
    }
    if (numBits == hint)
        return;

    Node *e = reinterpret_cast<Node *>(this);
    Node **oldBuckets = buckets;
    const int oldNumBuckets = numBuckets;

    const int nb = int(primeForNumBits(hint));
    buckets = new Node *[nb];
    for (int i = 0; i < nb; ++i)
        buckets[i] = e;
    numBits = short(hint);
    numBuckets = nb;

    // Runs of equal hashes move together, each to the end of its new chain.
    for (int i = 0; i < oldNumBuckets; ++i) {
        Node *firstNode = oldBuckets[i];
        while (firstNode != e) {
            const kuint32 h = firstNode->h;
            Node *lastNode = firstNode;
            while (lastNode->next != e && lastNode->next->h == h)
                lastNode = lastNode->next;
            Node *afterLastNode = lastNode->next;
            Node **beforeFirstNode = &buckets[h % kuint32(nb)];
            while (*beforeFirstNode != e)
                beforeFirstNode = &(*beforeFirstNode)->next;
            lastNode->next = e;
            *beforeFirstNode = firstNode;
            firstNode = afterLastNode;
        }
    }
    delete[] oldBuckets;
}

void CkuvHashData::destroyAndFree()
{
    delete[] buckets;
    delete this;
}

CkuvHashData::Node *CkuvHashData::firstNode()
{
    Node *e = reinterpret_cast<Node *>(this);
    Node **bucket = buckets;
    for (int n = numBuckets; n > 0; --n, ++bucket) {
        if (*bucket != e)
            return *bucket;
    }
    return e;
}

CkuvHashData::Node *CkuvHashData::nextBucketNode(Node *node)
{
    Node *next = node->next;
    if (!next) {
        kuvDebug("CkuvHash: Iterating beyond end()");
        KUV_ASSERT(next);
    }
    if (next->next)
        return next;

    // next is the header: go on with the next non-empty bucket.
    CkuvHashData *d = reinterpret_cast<CkuvHashData *>(next);
    int start = int(node->h % kuint32(d->numBuckets)) + 1;
    Node **bucket = d->buckets + start;
    for (int n = d->numBuckets - start; n > 0; --n, ++bucket) {
        if (*bucket != next)
            return *bucket;
    }
    return next;
}

CkuvHashData::Node *CkuvHashData::previousNode(Node *node)
{
    Node *e = node;
    while (e->next)
        e = e->next;
    CkuvHashData *d = reinterpret_cast<CkuvHashData *>(e);

    int start;
    if (node == e)
        start = d->numBuckets - 1;
    else
        start = int(node->h % kuint32(d->numBuckets));

    Node *sentinel = node;
    Node **bucket = d->buckets + start;
    while (start >= 0) {
        if (*bucket != sentinel) {
            Node *prev = *bucket;
            while (prev->next != sentinel)
                prev = prev->next;
            return prev;
        }
        sentinel = e;
        --bucket;
        --start;
    }
    kuvDebug("CkuvHash: Iterating backward beyond begin()");
    KUV_ASSERT(start >= 0);
    return e;
}

} // namespace Zarvik
