/*
 * Pins down the observable behaviour of a hash table: node size, when the bucket count grows and
 * shrinks, the order of nodes, copy on write and iteration in both directions. The multi-hash,
 * which keeps several values for a key, and the set follow with shorter tests. Many expected
 * numbers rest on an int hashing to itself, which makes a key's bucket simply the key modulo the
 * capacity.
 */
#include "kernel/kuvhash.h"
#include "kernel/kuvset.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/tests/kuvcontainertestsupport.h"
#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;
using kuvtest::Other;

namespace {

// Lists the keys as iteration meets them, which makes the order of the buckets and of the nodes
// within one visible.
template <class K, class V>
std::vector<K> keyOrder(const CkuvHash<K, V> &h)
{
    std::vector<K> out;
    for (typename CkuvHash<K, V>::const_iterator i = h.begin(); i != h.end(); ++i)
        out.push_back(i.key());
    return out;
}

enum Colour { Red = 3, Green = 40 };

} // namespace

TEST(Hash, IntKeysAreKeptAsTheHashAlone)
{
    // An int's hash is the number itself, so the key can be read back from the hash and needs no
    // room of its own. The -5 below checks that the sign survives the unsigned hash.
    static_assert(sizeof(CkuvHashNode<int, CkuvHashDummyValue>) == sizeof(CkuvHashData::Node), "no key stored");
    // The value follows the hash directly (in the node's padding where pointers are 64 bits).
    struct HashThenValue {
        void *next;
        kuint32 h;
        int value;
    };
    // With 8-byte pointers this is 8 + 4 + 4 = 16 bytes; a value placed after the padded base node
    // would make it 24.
    static_assert(sizeof(CkuvHashNode<unsigned int, int>) == sizeof(HashThenValue), "no key stored");
    // A string cannot be recovered from its hash, so the key is stored, while the dummy value adds
    // nothing.
    static_assert(sizeof(CkuvHashNode<std::string, CkuvHashDummyValue>) ==
                      sizeof(CkuvHashData::Node) + sizeof(std::string),
                  "key, no value");
    CkuvHash<int, int> h;
    h.insert(-5, 1);
    EXPECT_EQ(h.begin().key(), -5);
    EXPECT_EQ(h.value(-5), 1);
}

TEST(Hash, BucketCountsGrowWithTheTable)
{
    CkuvHash<int, int> h;
    EXPECT_EQ(h.capacity(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 200; ++i) {
        h.insert(i, i);
        if (i == 16) {
            EXPECT_EQ(h.capacity(), 17); // 17 keys still fit
        }
        if (seen.empty() || seen.back() != h.capacity())
            seen.push_back(h.capacity());
    }
    // The sizes are primes just above powers of two: 16 + 1, 32 + 5, 64 + 3, 128 + 3 and 256 + 1.
    // A table grows on an insert that finds as many nodes as buckets.
    EXPECT_EQ(seen, (std::vector<int>{17, 37, 67, 131, 257}));
}

TEST(Hash, GrowthCheckComesBeforeTheLookUp)
{
    CkuvHash<int, int> h;
    for (int i = 0; i < 17; ++i)
        h.insert(i, i);
    ASSERT_EQ(h.capacity(), 17);
    // Replacing a value can therefore rehash the table and change the order of iteration.
    h.insert(3, 30); // present key, full table: grows anyway
    EXPECT_EQ(h.capacity(), 37);
    EXPECT_EQ(h.size(), 17);
    EXPECT_EQ(h.value(3), 30);
}

TEST(Hash, ShrinksNoFurtherThanTheMinimum)
{
    CkuvHash<int, int> h;
    for (int i = 0; i < 18; ++i)
        h.insert(i, i);
    ASSERT_EQ(h.capacity(), 37);
    // Removing 13 of 18 keys leaves 5, still above 37 / 8 = 4 in whole numbers, so the table keeps
    // its size until one more goes.
    for (int i = 0; i < 13; ++i)
        h.remove(i);
    EXPECT_EQ(h.capacity(), 37); // 5 nodes left
    h.remove(13);                 // 4 <= 37 / 8
    EXPECT_EQ(h.capacity(), 17);
    // Two nodes are left and 2 <= 17 / 8 holds, yet the table stays at 17, its minimum.
    h.remove(14);
    h.remove(15);
    EXPECT_EQ(h.capacity(), 17);

    CkuvHash<int, int> r;
    r.reserve(100); // 2^6 + 3 < 100, so 7 bits
    EXPECT_EQ(r.capacity(), 131);
    for (int i = 0; i < 3; ++i)
        r.insert(i, i);
    // Two nodes are far below 131 / 8 = 16, which would shrink a table without a reservation.
    r.remove(0);
    EXPECT_EQ(r.capacity(), 131); // the reservation is the new minimum
}

TEST(Hash, InsertReplacesInPlaceAndMultiAddsInFront)
{
    CkuvHash<int, std::string> h;
    h.insert(1, "a");
    h.insert(18, "b");
    h.insert(2, "c");
    // 1 and 18 share bucket 1 of 17, in insertion order, before 2.
    EXPECT_EQ(keyOrder(h), (std::vector<int>{1, 18, 2}));
    h.insert(1, "z");
    EXPECT_EQ(keyOrder(h), (std::vector<int>{1, 18, 2}));
    EXPECT_EQ(h.value(1), "z");

    // The new node goes in front of the equal key, so values() lists the latest first. remove()
    // then takes out both and returns how many there were.
    h.insertMulti(2, "d");
    CkuvList<std::string> v = h.values(2);
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v.at(0), "d");
    EXPECT_EQ(v.at(1), "c");
    EXPECT_EQ(h.count(2), 2);
    EXPECT_EQ(h.remove(2), 2);
    EXPECT_EQ(h.remove(2), 0);
    EXPECT_EQ(h.size(), 2);
}

TEST(Hash, MissingKeys)
{
    CkuvHash<std::string, int> h;
    EXPECT_EQ(h.value("x"), 0);
    EXPECT_EQ(h.value("x", 7), 7);
    EXPECT_FALSE(h.contains("x"));
    EXPECT_EQ(h.remove("x"), 0);
    h.insert("y", 1);
    EXPECT_EQ(h.value("x"), 0);
    EXPECT_EQ(h.size(), 1);
    // Unlike value(), operator[] inserts a missing key, here with 0 before the addition. take()
    // removes it again, which brings the size back to 1.
    h["x"] += 4;
    EXPECT_EQ(h.value("x"), 4);
    EXPECT_EQ(h.take("x"), 4);
    EXPECT_EQ(h.size(), 1);
}

TEST(Hash, TextHash)
{
    EXPECT_EQ(kuvHash(std::string()), 0u);
    EXPECT_EQ(kuvHash(std::string("abc")), 26499u);
    // Enums and ints hash to their own value, taken as an unsigned 32-bit number.
    EXPECT_EQ(kuvHash(Green), 40u);
    EXPECT_EQ(kuvHash(-1), 0xffffffffu);
}

TEST(Hash, CopyOnWriteCopiesEveryNodeOnce)
{
    Other::reset();
    {
        CkuvHash<int, Other> a;
        for (int i = 0; i < 30; ++i)
            a.insert(i, Other(i));
        // Filling the table copies objects too, so the count is noted here and the difference
        // below covers the detach alone.
        const int copied = Other::counts.copied;
        CkuvHash<int, Other> b = a;
        EXPECT_TRUE(b.isSharedWith(a));
        // The first change to the shared table copies all 30 nodes and then removes one from the
        // copy; a keeps its own.
        b.remove(4);
        EXPECT_EQ(Other::counts.copied - copied, 30);
        EXPECT_EQ(a.size(), 30);
        EXPECT_EQ(b.size(), 29);
        EXPECT_EQ(keyOrder(b).size(), 29u);
        EXPECT_TRUE(a.contains(4));
        EXPECT_EQ(b.value(7).value, 7);
        EXPECT_FALSE(a == b);
        b.insert(4, Other(4));
        EXPECT_TRUE(a == b);
    }
    // Both tables are gone by now, so a node leaked or destroyed twice would leave a count other
    // than 0.
    EXPECT_EQ(Other::counts.alive(), 0);
}

TEST(Hash, IteratesBothWaysAndErases)
{
    CkuvHash<const void *, Colour> h;
    // The keys are addresses, so their order can differ between runs. The test compares the
    // forward walk with the reversed backward one instead of with a fixed list.
    int objects[40];
    for (int &o : objects)
        h.insert(&o, Red);
    h.insert(&objects[5], Green);
    std::vector<const void *> forward;
    for (CkuvHash<const void *, Colour>::iterator i = h.begin(); i != h.end(); ++i)
        forward.push_back(i.key());
    std::vector<const void *> backward;
    for (CkuvHash<const void *, Colour>::iterator i = h.end(); i != h.begin();)
        backward.push_back((--i).key());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.size(), 40u);

    int greens = 0;
    for (Colour c : h)
        greens += c == Green;
    EXPECT_EQ(greens, 1);

    CkuvHash<const void *, Colour>::iterator i = h.begin();
    // erase() returns the iterator to the next node, so the loop steps on by itself only when it
    // keeps a node. Using the erased iterator again would read a freed node.
    while (i != h.end())
        i = i.value() == Red ? h.erase(i) : ++i;
    EXPECT_EQ(h.size(), 1);
    EXPECT_EQ(h.begin().key(), &objects[5]);
}

typedef CkuvHash<int, std::string> TextHash;

TEST(Hash, CopiesInOtherThreadsDetachAndLetGo)
{
    // The three functions build a table, write t under key 0 of a copy, and check that copy. A
    // write that reached another copy would show a foreign number there.
    EXPECT_EQ(kuvtest::detachInThreads<TextHash>(
                  [] {
                      TextHash h;
                      for (int i = 0; i < 100; ++i)
                          h.insert(i, std::to_string(i));
                      return h;
                  },
                  [](TextHash &h, int t) { h.insert(0, std::to_string(t)); },
                  [](const TextHash &h, int t) {
                      return h.size() == 100 && h.value(0) == std::to_string(t) && h.value(99) == "99";
                  }),
              0);
}

TEST(MultiHash, RemovesOnePair)
{
    CkuvMultiHash<std::string, int> m;
    m.insert("a", 1);
    m.insert("a", 2);
    m.insert("a", 1);
    m.insert("b", 1);
    EXPECT_EQ(m.count("a"), 3);
    EXPECT_TRUE(m.contains("a", 2));
    // Both pairs equal to ("a", 1) go, and the 2 under the same key stays.
    EXPECT_EQ(m.remove("a", 1), 2);
    EXPECT_EQ(m.values("a").size(), 1);
    EXPECT_EQ(m.value("a"), 2);
    // replace() overwrites the value under "b", where insert() would have added a second one.
    m.replace("b", 5);
    EXPECT_EQ(m.values("b").size(), 1);
    EXPECT_EQ(m.value("b"), 5);
}

TEST(Set, InsertOnceAndSetOperations)
{
    CkuvSet<int> s;
    s.insert(3);
    s.insert(3);
    s << 4 << 5;
    EXPECT_EQ(s.size(), 3);
    EXPECT_TRUE(s.contains(4));
    EXPECT_EQ(s.remove(4), 1);
    EXPECT_EQ(s.remove(4), 0);

    CkuvSet<std::string> a{"x", "y", "z"};
    const CkuvSet<std::string> b{"y", "w"};
    // Sets compare equal by content, whatever order their elements were inserted in.
    EXPECT_EQ(a | b, (CkuvSet<std::string>{"w", "x", "y", "z"}));
    EXPECT_EQ(a & b, (CkuvSet<std::string>{"y"}));
    EXPECT_EQ(a - b, (CkuvSet<std::string>{"x", "z"}));
    // The copy has to detach on insert, or a would gain the fourth element too.
    CkuvSet<std::string> c = a;
    c.insert("q");
    EXPECT_EQ(a.size(), 3);
    int n = 0;
    for (const std::string &t : c)
        n += int(t.size());
    EXPECT_EQ(n, 4);
}

TEST(HashDeath, IteratingPastTheEnds)
{
    CkuvHash<int, int> h;
    h.insert(1, 1);
    // The pattern expects the message first and the assertion on the next line, so both the text
    // and the order of output are fixed.
    KUV_EXPECT_DEATH_OUT(++h.end(), "CkuvHash: Iterating beyond end\\(\\)\nASSERT: .* in file kuvhash.cpp");
    KUV_EXPECT_DEATH_OUT(--h.begin(), "CkuvHash: Iterating backward beyond begin\\(\\)\nASSERT: .* in file kuvhash.cpp");
}
