/*
 * Checks that a sensor event queue merges a new event into a pending one without changing the
 * delivery order. Small fake events carry a tag, so a test can tell which post survived and where
 * it came out. One test runs fixed sequences, one posts while an event is out for delivery, and
 * one compares a long random run with a simple model. A shared count of living events shows
 * whether replaced and cleared ones were deleted.
 */
#include "kernel/messaging/kuvdatasensorqueue_p.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Up in the constructor, down in the destructor; anything but 0 after a drain means a leaked or
// twice deleted event.
int liveEvents = 0;

struct FakeEvent {
    FakeEvent(int uid, int type, int merge, int tag) : m_uid(uid), m_type(type), m_merge(merge), tag(tag) { ++liveEvents; }
    ~FakeEvent() { --liveEvents; }
    int uid() const { return m_uid; }
    int sensorType() const { return m_type; }
    int dataMerge() const { return m_merge; }
    int m_uid, m_type, m_merge;
    int tag;
};

struct Post {
    int uid, type, merge, tag;
};

// Posts the events, then drains the queue; returns the tags in delivery order.
std::vector<int> run(CkuvDataSensorQueue<FakeEvent> &q, const std::vector<Post> &posts)
{
    for (const Post &p : posts)
        q.post(new FakeEvent(p.uid, p.type, p.merge, p.tag));
    std::vector<int> tags;
    // Relies on takeFirst() returning null once the queue is empty; a taken event belongs to the
    // caller, hence the delete.
    while (FakeEvent *e = q.takeFirst()) {
        tags.push_back(e->tag);
        delete e;
    }
    return tags;
}

TEST(DataSensorQueue, MergeKeepsThePlaceOfThePendingEvent)
{
    struct Case {
        const char *name;
        std::vector<Post> posts;
        std::vector<int> delivered;
    };
    const Case cases[] = {
        {"newest value at the first one's place", {{7, 4, 1, 1}, {8, 4, 1, 2}, {7, 4, 1, 3}}, {3, 2}},
        {"non-mergeable new event", {{7, 4, 1, 1}, {7, 4, 0, 2}}, {1, 2}},
        {"non-mergeable pending event", {{7, 4, 0, 1}, {7, 4, 1, 2}, {7, 4, 1, 3}}, {1, 3}},
        {"different sensor types", {{7, 4, 1, 1}, {7, 2, 1, 2}, {7, 4, 1, 3}}, {3, 2}},
        {"different ids", {{7, 4, 1, 1}, {-7, 4, 1, 2}}, {1, 2}},
        {"three merges in a row", {{1, 1, 1, 1}, {1, 1, 1, 2}, {2, 1, 1, 3}, {1, 1, 1, 4}}, {4, 3}},
    };
    for (const Case &c : cases) {
        CkuvDataSensorQueue<FakeEvent> q;
        EXPECT_EQ(run(q, c.posts), c.delivered) << c.name;
        // The queue is drained but still alive here, so an event that a merge replaced must
        // already have been deleted.
        EXPECT_EQ(liveEvents, 0) << c.name;
    }
}

TEST(DataSensorQueue, TakenEventNoLongerMerges)
{
    CkuvDataSensorQueue<FakeEvent> q;
    q.post(new FakeEvent(5, 4, 1, 1));
    FakeEvent *inDelivery = q.takeFirst();
    q.post(new FakeEvent(5, 4, 1, 2)); // posted from the handler
    EXPECT_EQ(inDelivery->tag, 1);     // still alive
    delete inDelivery;
    // Tag 2 is still pending, so tag 3 replaces it and only 3 comes out.
    EXPECT_EQ(run(q, {{5, 4, 1, 3}}), std::vector<int>({3}));
}

// The queue against the literal rule: walk the pending list from the front
// and replace the first event of the same id and type when both may merge.
TEST(DataSensorQueue, MatchesTheLinearWalk)
{
    struct Model {
        std::deque<Post> pending;
        void post(const Post &p)
        {
            for (Post &q : pending) {
                // A non-mergeable match does not end the walk: with pending merge flags 0 and 1
                // for one id and type, a mergeable post replaces the second.
                if (q.uid == p.uid && q.type == p.type && q.merge == 1 && p.merge == 1) {
                    q = p;
                    return;
                }
            }
            pending.push_back(p);
        }
    } model;
    CkuvDataSensorQueue<FakeEvent> q;
    // The fixed seed repeats the same sequence, so a reported step can be reached again.
    std::mt19937 rng(12345);
    int tag = 0;
    // Long stretches without draining cross the compaction of the taken prefix.
    for (int step = 0; step < 200000; ++step) {
        const unsigned r = rng();
        // About four posts to three takes, so the backlog tends to grow until merging holds it
        // back.
        if (r % 7 < 4) {
            const Post p = {static_cast<int>(r >> 8) % 300, static_cast<int>(r >> 20) % 3, (r >> 24) % 4 != 0, tag++};
            model.post(p);
            q.post(new FakeEvent(p.uid, p.type, p.merge, p.tag));
        } else if (!model.pending.empty()) {
            FakeEvent *e = q.takeFirst();
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->tag, model.pending.front().tag) << "step " << step;
            model.pending.pop_front();
            delete e;
        } else {
            ASSERT_TRUE(q.isEmpty());
        }
        ASSERT_EQ(q.size(), static_cast<int>(model.pending.size()));
    }
    // Events may still be pending after the last step; clear() has to delete them for the count to
    // reach 0.
    q.clear();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(liveEvents, 0);
}

} // namespace
