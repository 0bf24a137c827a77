/*
 * Checks a cost-limited cache that owns its objects and drops the least recently used ones first.
 * Cached objects write their id to a shared static record when destroyed, so a test can see what
 * the cache deleted, and when, without touching freed memory. The fixture empties that record
 * before each of its tests and supplies a cache with a maximum cost of 100.
 */
#include "kernel/kuvcache.h"

#include <set>
#include <string>

#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;

namespace {

// Records which objects were deleted.
struct Tracked {
    // A multiset keeps duplicates, so an id deleted twice fails the comparisons instead of going
    // unnoticed.
    static inline std::multiset<int> deleted;
    int id;
    explicit Tracked(int i) : id(i) {}
    ~Tracked() { deleted.insert(id); }
};

class CacheTest : public testing::Test {
protected:
    // A fixture's cache deletes its leftover objects after the test body, so their ids would
    // otherwise show up in the next test.
    void SetUp() override { Tracked::deleted.clear(); }
    CkuvCache<std::string, Tracked> cache{100};
};

} // namespace

TEST_F(CacheTest, DropsTheLeastRecentlyUsed)
{
    EXPECT_TRUE(cache.insert("a", new Tracked(1), 40));
    EXPECT_TRUE(cache.insert("b", new Tracked(2), 40));
    // 40 + 40 + 40 = 120 exceeds 100, so the oldest entry goes and 80 remains.
    EXPECT_TRUE(cache.insert("c", new Tracked(3), 40));
    EXPECT_EQ(Tracked::deleted, std::multiset<int>{1});
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_EQ(cache.totalCost(), 80);

    EXPECT_EQ(cache.object("b")->id, 2); // b is now the most recent
    EXPECT_TRUE(cache.insert("d", new Tracked(4), 40));
    EXPECT_EQ(Tracked::deleted, (std::multiset<int>{1, 3}));
    EXPECT_TRUE(cache.contains("b"));
}

TEST_F(CacheTest, RejectsAnObjectCostingMoreThanTheMaximum)
{
    cache.insert("a", new Tracked(1), 10);
    EXPECT_FALSE(cache.insert("a", new Tracked(2), 101));
    // The earlier entry of the key is gone as well, and both objects deleted.
    EXPECT_EQ(Tracked::deleted, (std::multiset<int>{1, 2}));
    EXPECT_TRUE(cache.isEmpty());
    EXPECT_EQ(cache.totalCost(), 0);
}

TEST_F(CacheTest, ReplacingAKeyDeletesTheOldObjectAndPutsItFirst)
{
    cache.insert("a", new Tracked(1), 30);
    cache.insert("b", new Tracked(2), 30);
    cache.insert("a", new Tracked(3), 30);
    EXPECT_EQ(Tracked::deleted, std::multiset<int>{1});
    EXPECT_EQ(cache.object("a")->id, 3);
    EXPECT_EQ(cache.totalCost(), 60);
    // 60 + 50 = 110 exceeds 100; dropping b's 30 is enough and leaves 80.
    cache.insert("c", new Tracked(4), 50); // b, the least recent, goes
    EXPECT_EQ(Tracked::deleted, (std::multiset<int>{1, 2}));
    EXPECT_EQ(cache.size(), 2);
}

TEST_F(CacheTest, TakeHandsOverRemoveDeletes)
{
    cache.insert("a", new Tracked(1), 10);
    cache.insert("b", new Tracked(2), 10);
    // The caller owns the taken object, so its id is recorded only at the explicit delete below.
    Tracked *t = cache.take("a");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(Tracked::deleted.empty());
    EXPECT_FALSE(cache.remove("a"));
    EXPECT_EQ(cache.take("a"), nullptr);
    delete t;
    EXPECT_TRUE(cache.remove("b"));
    EXPECT_EQ(Tracked::deleted, (std::multiset<int>{1, 2}));
    EXPECT_EQ(cache.object("b"), nullptr);
}

TEST_F(CacheTest, SetMaxCostDropsFromTheLeastRecentEnd)
{
    for (int i = 0; i < 5; ++i)
        cache.insert(std::to_string(i), new Tracked(i), 10);
    // The lookup alone makes 0 the most recent, so cutting the cost from 50 to 20 keeps 4 and 0.
    cache.object("0");
    cache.setMaxCost(20);
    EXPECT_EQ(Tracked::deleted, (std::multiset<int>{1, 2, 3}));
    cache.setMaxCost(0);
    EXPECT_EQ(Tracked::deleted.size(), 5u);
    EXPECT_EQ(cache.totalCost(), 0);
    EXPECT_TRUE(cache.isEmpty());
}

TEST(Cache, DestructorDeletesEveryObject)
{
    // This test runs without the fixture, so it has to empty the shared record itself.
    Tracked::deleted.clear();
    {
        CkuvCache<int, Tracked> c(10);
        c.insert(1, new Tracked(1));
        c.insert(2, new Tracked(2));
    }
    EXPECT_EQ(Tracked::deleted, (std::multiset<int>{1, 2}));
}
