/*
 * Keeps the nodes of a skip list without knowing their key or value types: callers pass the byte
 * offset from the start of an allocation to the node head. node_create and node_delete depend on
 * an update array that holds the predecessor on each level, filled by the caller's search. Keys
 * and values must be destroyed before node_delete or continueFreeData releases their memory.
 */
#include "kernel/kuvmap.h"

#include <cstdlib>

namespace Zarvik {

// Count 1 and never freed: every empty map holds a reference to it. Its
// level-0 chain is itself.
CkuvMapData CkuvMapData::shared_null = {
    &shared_null, {&shared_null, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {1}, 0, 0, 0, 0, 1};

CkuvMapData *CkuvMapData::createData()
{
    CkuvMapData *d = new CkuvMapData;
    Node *e = reinterpret_cast<Node *>(d);
    e->backward = e;
    e->forward[0] = e;
    d->ref.store(1);
    d->topLevel = 0;
    d->size = 0;
    d->randomBits = 0;
    d->insertInOrder = false;
    d->sharable = true;
    return d;
}

void CkuvMapData::continueFreeData(int offset)
{
    Node *e = reinterpret_cast<Node *>(this);
    Node *cur = e->forward[0];
    while (cur != e) {
        Node *next = cur->forward[0];
        std::free(reinterpret_cast<char *>(cur) - offset);
        cur = next;
    }
    delete this;
}

CkuvMapData::Node *CkuvMapData::node_create(Node *update[], int offset)
{
    // The level counts the groups of three low bits, from bit 0 up, that
    // are all ones: about one node in eight reaches each next level.
    int level = 0;
    kuint32 mask = (1u << Sparseness) - 1;
    // With randomBits at 7 the lowest group is full and the level becomes 1; at 63 it becomes 2.
    while ((randomBits & mask) == mask && level < LastLevel) {
        ++level;
        mask <<= Sparseness;
    }
    ++randomBits;
    if (level == 3 && !insertInOrder)
        randomBits = kuint32(std::rand());

    // The list grows by one level at a time, because the caller's search filled update only up to
    // topLevel.
    if (level > topLevel) {
        Node *e = reinterpret_cast<Node *>(this);
        level = ++topLevel;
        e->forward[level] = e;
        update[level] = e;
    }

    void *concreteNode = std::malloc(offset + sizeof(Node *) * (level + 2));
    KUV_ASSERT_X(concreteNode, "CkuvMapData::node_create", "out of memory");
    Node *abstractNode = reinterpret_cast<Node *>(static_cast<char *>(concreteNode) + offset);

    abstractNode->backward = update[0];
    update[0]->forward[0]->backward = abstractNode;
    for (int i = level; i >= 0; --i) {
        abstractNode->forward[i] = update[i]->forward[i];
        update[i]->forward[i] = abstractNode;
        // Leaves update pointing at the new node, so a caller can append the next one without
        // searching.
        update[i] = abstractNode;
    }
    ++size;
    return abstractNode;
}

void CkuvMapData::node_delete(Node *update[], int offset, Node *node)
{
    node->forward[0]->backward = node->backward;
    for (int i = 0; i <= topLevel; ++i) {
        // A node is linked on consecutive levels from 0 up, so the first mismatch marks the end of
        // its levels.
        if (update[i]->forward[i] != node)
            break;
        update[i]->forward[i] = node->forward[i];
    }
    --size;
    std::free(reinterpret_cast<char *>(node) - offset);
}

} // namespace Zarvik
