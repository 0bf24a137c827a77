// The fragment map: positions, ordinals and indices across inserts and
// erasures, growth of the node array, and randomized runs against a plain
// vector of (id, size) that check the tree after every step and lookups
// made right before and after each change (the map remembers its last find).

#include "kernel/tests/kuvtestsupport.h"
#include "window/text/kuvfragmentmap_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

using namespace Zarvik;

namespace {

struct TestFragment : CkuvFragmentHeader {
    int id;
    int *freed;
    void initialize()
    {
        id = -1;
        freed = nullptr;
    }
    void free()
    {
        if (freed)
            ++*freed;
    }
};

typedef CkuvFragmentMap<TestFragment> Map;

TEST(FragmentMap, EmptyMap)
{
    Map map;
    EXPECT_EQ(map.length(), 0);
    EXPECT_EQ(map.findNode(0), 0u);
    EXPECT_EQ(map.previous(0), 0u);
    EXPECT_EQ(map.firstNode(), 0u);
    EXPECT_EQ(map.numNodes(), 0u);
    EXPECT_EQ(map.checkTree(), "");
}

TEST(FragmentMap, FindsByPositionAndOrdinal)
{
    Map map;
    const unsigned a = map.insert_single(0, 3);
    const unsigned b = map.insert_single(3, 2);
    EXPECT_EQ(map.findNode(2), a);
    EXPECT_EQ(map.findNode(3), b);
    EXPECT_EQ(map.findNode(5), 0u);
    EXPECT_EQ(map.findNode(-1), 0u);
    EXPECT_EQ(map.findNodeByIndex(1), b);
    EXPECT_EQ(map.findNodeByIndex(2), 0u);
    EXPECT_EQ(map.position(b), 3u);
    EXPECT_EQ(map.length(), 5);

    // At an existing fragment's position the new one goes in front of it;
    // at length() it is appended.
    const unsigned c = map.insert_single(3, 4);
    EXPECT_EQ(map.next(a), c);
    EXPECT_EQ(map.next(c), b);
    EXPECT_EQ(map.position(b), 7u);
    const unsigned d = map.insert_single(map.length(), 1);
    EXPECT_EQ(map.lastNode(), d);
    EXPECT_EQ(map.previous(0), d);

    map.setSize(c, 1);
    EXPECT_EQ(map.position(b), 4u);
    EXPECT_EQ(map.length(), 7);
    EXPECT_EQ(map.checkTree(), "");
}

TEST(FragmentMap, ZeroSizeFragmentKeepsItsPlaceAndIsNeverFound)
{
    Map map;
    const unsigned a = map.insert_single(0, 2);
    const unsigned z = map.insert_single(2, 0);
    const unsigned b = map.insert_single(2, 2);
    // b went in front of the size-0 fragment at position 2.
    EXPECT_EQ(map.next(a), b);
    EXPECT_EQ(map.next(b), z);
    EXPECT_EQ(map.findNode(2), b);
    EXPECT_EQ(map.findNode(4), 0u);
    EXPECT_EQ(map.findNodeByIndex(2), z);
    EXPECT_EQ(map.position(z), 4u);
}

TEST(FragmentMap, GrowthKeepsIndicesAndErasedIndexIsReusedFirst)
{
    Map map;
    std::vector<unsigned> ids;
    for (int i = 0; i < 63; ++i) {
        const unsigned n = map.insert_single(map.length(), 1);
        map.fragment(n)->id = i;
        ids.push_back(n);
    }
    const unsigned before = map.numNodes();
    EXPECT_EQ(before, 63u);
    const unsigned n64 = map.insert_single(map.length(), 1);
    ASSERT_NE(n64, 0u);
    map.fragment(n64)->id = 63;
    for (int i = 0; i < 63; ++i) {
        EXPECT_EQ(map.fragment(ids[i])->id, i);
        EXPECT_EQ(map.position(ids[i]), unsigned(i));
    }
    EXPECT_EQ(map.checkTree(), "");

    // Erase one from the middle; its neighbours keep their payloads.
    const unsigned r = ids[31];
    const unsigned succ = map.next(r);
    const int succId = map.fragment(succ)->id;
    const unsigned prev = map.previous(r);
    EXPECT_EQ(map.erase_single(r), prev);
    EXPECT_EQ(map.fragment(succ)->id, succId);
    EXPECT_EQ(map.checkTree(), "");
    EXPECT_EQ(map.insert_single(0, 1), r);
}

TEST(FragmentMap, ReleaseHookRunsOnEraseClearAndDestruction)
{
    int freed = 0;
    {
        Map map;
        for (int i = 0; i < 5; ++i)
            map.fragment(map.insert_single(0, 1))->freed = &freed;
        map.erase_single(map.firstNode());
        EXPECT_EQ(freed, 1);
        map.clear();
        EXPECT_EQ(freed, 5);
        EXPECT_EQ(map.length(), 0);
        map.fragment(map.insert_single(0, 2))->freed = &freed;
    }
    EXPECT_EQ(freed, 6);
}

int g_failAfter = -1;
void *failingRealloc(void *p, size_t n)
{
    if (g_failAfter == 0)
        return nullptr;
    if (g_failAfter > 0)
        --g_failAfter;
    return std::realloc(p, n);
}

// A failed growth of the node array must leave the map as it was and report
// the failure, never write through the null block.
TEST(FragmentMap, FailedGrowthLeavesTheMapIntact)
{
    Map map;
    for (int i = 0; i < 63; ++i)
        map.fragment(map.insert_single(map.length(), 2))->id = i;
    g_failAfter = 0;
    CkuvFragmentMapData::setReallocFunction(&failingRealloc);
    unsigned n;
    {
        kuvtest::StdoutCapture out;
        n = map.insert_single(10, 5);
        EXPECT_NE(out.text().find("CkuvFragmentMapData::createFragment"), std::string::npos);
    }
    CkuvFragmentMapData::setReallocFunction(nullptr);
    g_failAfter = -1;
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(map.length(), 126);
    EXPECT_EQ(map.numNodes(), 63u);
    EXPECT_EQ(map.checkTree(), "");
    int i = 0;
    for (unsigned f = map.firstNode(); f; f = map.next(f))
        EXPECT_EQ(map.fragment(f)->id, i++);
    // With memory back the same insertion works.
    EXPECT_NE(map.insert_single(10, 5), 0u);
    EXPECT_EQ(map.length(), 131);
}

// The map's fragments in order, as (node, size).
struct ModelItem {
    unsigned node;
    unsigned size;
};

// Inserts a fragment of `size` at the boundary in front of the at-th one,
// in the map and the model; the new node, 0 on failure.
unsigned insertAtBoundary(Map &map, std::vector<ModelItem> &model, size_t at, unsigned size)
{
    unsigned key = 0;
    for (size_t i = 0; i < at; ++i)
        key += model[i].size;
    // Place in front of any size-0 fragments at that position, as the map does.
    size_t slot = at;
    while (slot > 0 && model[slot - 1].size == 0)
        --slot;
    const unsigned n = map.insert_single(int(key), size);
    if (n)
        model.insert(model.begin() + long(slot), ModelItem{n, size});
    return n;
}

TEST(FragmentMap, RandomEditsMatchAVectorModel)
{
    std::mt19937 rng(7);
    Map map;
    typedef ModelItem Item;
    std::vector<Item> model;
    const int steps = kuvtest::scaledRuns(4000);
    for (int step = 0; step < steps; ++step) {
        const int op = int(rng() % 10);
        if (model.empty() || op < 6) {
            const size_t at = rng() % (model.size() + 1);
            const unsigned size = rng() % 5;
            ASSERT_NE(insertAtBoundary(map, model, at, size), 0u);
        } else if (op < 9) {
            const size_t at = rng() % model.size();
            const unsigned expectPrev = at ? model[at - 1].node : 0;
            EXPECT_EQ(map.erase_single(model[at].node), expectPrev);
            model.erase(model.begin() + long(at));
        } else {
            const size_t at = rng() % model.size();
            model[at].size = rng() % 7;
            map.setSize(model[at].node, model[at].size);
        }
        ASSERT_EQ(map.checkTree(), "") << "step " << step;
        if (step % 50 == 0 || step == steps - 1) {
            unsigned pos = 0;
            unsigned n = map.firstNode();
            for (size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(n, model[i].node);
                ASSERT_EQ(map.position(n), pos);
                ASSERT_EQ(map.findNodeByIndex(int(i)), n);
                if (model[i].size) {
                    ASSERT_EQ(map.findNode(int(pos + model[i].size - 1)), n);
                }
                pos += model[i].size;
                n = map.next(n);
            }
            ASSERT_EQ(n, 0u);
            ASSERT_EQ(unsigned(map.length()), pos);
        }
    }
}

// Maps large enough for inner nodes to split and merge over several
// levels: grown at random places to 20000 fragments, then emptied, against
// the model; the tree is checked as it goes and every fragment's position,
// ordinal and lookup at the turns.
TEST(FragmentMap, LargeMapsGrowAndShrinkLikeAVectorModel)
{
    std::mt19937 rng(23);
    Map map;
    std::vector<ModelItem> model;
    auto compareAll = [&](const char *when) {
        ASSERT_EQ(map.checkTree(), "") << when;
        unsigned pos = 0;
        unsigned n = map.firstNode();
        for (size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(n, model[i].node) << when << " at " << i;
            ASSERT_EQ(map.position(n), pos) << when;
            ASSERT_EQ(map.ordinal(n), unsigned(i)) << when;
            ASSERT_EQ(map.findNodeByIndex(int(i)), n) << when;
            if (model[i].size) {
                ASSERT_EQ(map.findNode(int(pos)), n) << when;
            }
            pos += model[i].size;
            n = map.next(n);
        }
        ASSERT_EQ(n, 0u) << when;
        ASSERT_EQ(unsigned(map.length()), pos) << when;
    };
    const int count = kuvtest::scaledRuns(20000);
    for (int step = 0; step < count; ++step) {
        // Runs of neighbouring inserts fill single leaves to the split.
        const size_t at = step % 3 ? rng() % (model.size() + 1) : model.size() / 2;
        ASSERT_NE(insertAtBoundary(map, model, at, 1 + rng() % 3), 0u);
        if (step % 997 == 0) {
            ASSERT_EQ(map.checkTree(), "") << "growing, step " << step;
        }
    }
    EXPECT_GE(map.treeDepth(), 3u);
    compareAll("grown");
    for (int step = 0; !model.empty(); ++step) {
        const size_t at = step % 4 ? rng() % model.size() : 0;
        const unsigned expectPrev = at ? model[at - 1].node : 0;
        ASSERT_EQ(map.erase_single(model[at].node), expectPrev);
        model.erase(model.begin() + long(at));
        if (step % 997 == 0) {
            ASSERT_EQ(map.checkTree(), "") << "shrinking, step " << step;
        }
        if (model.size() == size_t(count / 2))
            compareAll("half emptied");
    }
    compareAll("emptied");
    EXPECT_EQ(map.treeDepth(), 0u);
    EXPECT_EQ(map.numNodes(), 0u);
}

// Lookups next to the last one and lookups right after a change, where a
// remembered find would be stale, against the model.
TEST(FragmentMap, LookupsAroundEditsMatchAVectorModel)
{
    std::mt19937 rng(19);
    Map map;
    typedef ModelItem Item;
    std::vector<Item> model;
    // The fragment holding pos and the offset in it, per the model.
    auto expected = [&](unsigned pos, unsigned *offset) -> unsigned {
        unsigned start = 0;
        for (const Item &item : model) {
            if (pos < start + item.size) {
                *offset = pos - start;
                return item.node;
            }
            start += item.size;
        }
        *offset = 0;
        return 0u;
    };
    auto checkAround = [&](unsigned pos, int step) {
        // The position itself, its neighbours and the next fragment's start.
        for (unsigned p : {pos, pos + 1, pos ? pos - 1 : 0u, pos + 4}) {
            unsigned wantOffset, gotOffset;
            const unsigned want = expected(p, &wantOffset);
            ASSERT_EQ(map.findNode(int(p), &gotOffset), want) << "step " << step << " position " << p;
            ASSERT_EQ(gotOffset, wantOffset) << "step " << step << " position " << p;
            if (want) {
                ASSERT_EQ(map.position(want), p - wantOffset) << "step " << step;
            }
        }
    };
    const int steps = kuvtest::scaledRuns(4000);
    for (int step = 0; step < steps; ++step) {
        const unsigned length = unsigned(map.length());
        // A find before the change leaves something to remember.
        if (length)
            checkAround(rng() % length, step);
        const int op = int(rng() % 10);
        if (model.empty() || op < 5) {
            const size_t at = rng() % (model.size() + 1);
            const unsigned size = rng() % 4;
            ASSERT_NE(insertAtBoundary(map, model, at, size), 0u);
        } else if (op < 8) {
            const size_t at = rng() % model.size();
            map.erase_single(model[at].node);
            model.erase(model.begin() + long(at));
        } else {
            const size_t at = rng() % model.size();
            model[at].size = rng() % 5;
            map.setSize(model[at].node, model[at].size);
        }
        const unsigned newLength = unsigned(map.length());
        checkAround(newLength ? rng() % newLength : 0u, step);
        checkAround(newLength, step);
    }
}

// Insertions next to a fragment and splits (both without a descent, on the
// fragment a lookup just found or on another one), with and without the
// fragment counts: the tree, every position and lookups around the change
// against the model.
TEST(FragmentMap, SplitsAndNeighbourInsertsMatchAVectorModel)
{
    for (const bool counted : {true, false}) {
        std::mt19937 rng(counted ? 23 : 29);
        Map map;
        map.setCounted(counted);
        std::vector<ModelItem> model;
        auto startOf = [&](size_t at) {
            unsigned start = 0;
            for (size_t i = 0; i < at; ++i)
                start += model[i].size;
            return start;
        };
        const int steps = kuvtest::scaledRuns(4000);
        for (int step = 0; step < steps; ++step) {
            const int op = int(rng() % 10);
            size_t changed = 0; // the new fragment's place in the model
            if (model.empty()) {
                const unsigned n = map.insert_single(0, 1 + rng() % 3);
                ASSERT_NE(n, 0u);
                model.push_back(ModelItem{n, map.size(n)});
            } else if (op < 7) {
                size_t at = rng() % model.size();
                // Mostly on the fragment a lookup just found, as typing does.
                if (model[at].size && rng() % 4) {
                    const unsigned start = startOf(at);
                    unsigned offset;
                    ASSERT_EQ(map.findNode(int(start + rng() % model[at].size), &offset), model[at].node);
                }
                const unsigned size = rng() % 3;
                if (op < 3 && model[at].size > 1) {
                    const unsigned cut = 1 + rng() % (model[at].size - 1);
                    const unsigned n = map.splitAt(model[at].node, cut);
                    ASSERT_NE(n, 0u);
                    model.insert(model.begin() + long(at) + 1, ModelItem{n, model[at].size - cut});
                    model[at].size = cut;
                    changed = at + 1;
                    // Typing into the cut: the new text between the halves.
                    if (rng() % 2) {
                        const unsigned t = map.insertNextTo(model[at].node, true, size);
                        ASSERT_NE(t, 0u);
                        model.insert(model.begin() + long(at) + 1, ModelItem{t, size});
                    }
                } else {
                    const bool after = rng() % 2;
                    const unsigned n = map.insertNextTo(model[at].node, after, size);
                    ASSERT_NE(n, 0u);
                    model.insert(model.begin() + long(at) + (after ? 1 : 0), ModelItem{n, size});
                    changed = at + (after ? 1 : 0);
                }
            } else {
                const size_t at = rng() % model.size();
                map.erase_single(model[at].node);
                model.erase(model.begin() + long(at));
                changed = std::min(at, model.size());
            }
            ASSERT_EQ(map.checkTree(), "") << "step " << step;
            // Right after and before the change (where typing goes on, from
            // the remembered fragment to its neighbours), then at random.
            const unsigned length = unsigned(map.length());
            const unsigned end = startOf(changed) + (changed < model.size() ? model[changed].size : 0);
            const unsigned before = startOf(changed) ? startOf(changed) - 1 : 0;
            for (unsigned p : {end, before, length ? unsigned(rng() % length) : 0u}) {
                unsigned start = 0;
                for (const ModelItem &item : model) {
                    if (p < start + item.size) {
                        unsigned offset;
                        ASSERT_EQ(map.findNode(int(p), &offset), item.node) << "step " << step;
                        ASSERT_EQ(offset, p - start) << "step " << step;
                        ASSERT_EQ(map.position(item.node), start) << "step " << step;
                        break;
                    }
                    start += item.size;
                }
            }
            if (step % 100 == 0 || step == steps - 1) {
                unsigned pos = 0;
                unsigned n = map.firstNode();
                for (size_t i = 0; i < model.size(); ++i) {
                    ASSERT_EQ(n, model[i].node) << "step " << step;
                    ASSERT_EQ(map.position(n), pos) << "step " << step;
                    if (counted) {
                        ASSERT_EQ(map.ordinal(n), i) << "step " << step;
                    }
                    pos += model[i].size;
                    n = map.next(n);
                }
                ASSERT_EQ(n, 0u);
                ASSERT_EQ(unsigned(map.length()), pos);
            }
        }
        EXPECT_GT(map.treeDepth(), 2u) << "the runs must split inner nodes";
    }
}

// Switching the counts changes the tree nodes' size: a map that held
// fragments and was emptied again takes the switch either way and then
// grows a deep tree soundly.
TEST(FragmentMap, CountsSwitchedOnAnEmptiedMap)
{
    for (const bool counted : {false, true}) {
        Map map;
        map.setCounted(!counted);
        std::vector<unsigned> ids;
        for (int i = 0; i < 300; ++i)
            ids.push_back(map.insert_single(0, 2));
        for (unsigned n : ids)
            map.erase_single(n);
        map.setCounted(counted);
        for (int i = 0; i < 2000; ++i)
            ASSERT_NE(map.insert_single(int(unsigned(i * 7919) % unsigned(map.length() + 1)) & ~1, 2), 0u);
        EXPECT_EQ(map.checkTree(), "");
        EXPECT_EQ(map.length(), 4000);
        EXPECT_GT(map.treeDepth(), 2u);
        if (counted) {
            EXPECT_EQ(map.ordinal(map.findNodeByIndex(1234)), 1234u);
        }
    }
}

} // namespace

// A broken invariant stops with the condition's own text.
TEST(FragmentMapDeathTest, InsertionInsideAFragmentStops)
{
    Map map;
    map.insert_single(0, 3);
    KUV_EXPECT_DEATH_OUT(map.insert_single(1, 2),
                         "in kuvfragmentmap: \"!findNode\\(key\\) \\|\\| "
                         "\\(int\\)this->position\\(findNode\\(key\\)\\) == key\"");
}

// A root that has a parent is met on the first walk down from it.
TEST(FragmentMapDeathTest, RootWithAParentStops)
{
    CkuvFragmentMapData map(32);
    for (int i = 0; i < 40; ++i)
        map.insert_single(int(map.length()), 1);
    ASSERT_GT(map.treeDepth(), 1u);
    // Tree node 1 is the first leaf, below the root by now.
    map.head()->root = 1;
    KUV_EXPECT_DEATH_OUT(map.findNodeByIndex(0),
                         "in kuvfragmentmap: \"!head->root \\|\\| !fragment\\(head->root\\)->parent\"");
}
