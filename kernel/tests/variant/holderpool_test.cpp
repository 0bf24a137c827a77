// The pool of variant holders: text values made on one thread and dropped on
// another keep their text, their blocks go back to the pool they came from
// while both threads work, and pools of ended threads serve later threads.
// Run under ThreadSanitizer too (scripts/sanitize.sh tsan).

#include "kernel/platform/kuvsystem_p.h"
#include "kernel/thread/kuvblockpool_p.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvwaitcondition.h"
#include "kernel/variant/kuvvariant.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <pthread.h>

#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {

std::string textOf(int side, int round, int i)
{
    // Long texts as well as short ones: the holder keeps either.
    std::string t = std::to_string(side) + ":" + std::to_string(round) + ":" + std::to_string(i);
    if (i % 7 == 0)
        t += std::string(40, 'x');
    return t;
}

// Batches of values handed from one thread to the other.
class Mailbox {
public:
    void put(std::vector<CkuvVariant> batch)
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        m_batches.push_back(std::move(batch));
        m_ready.wakeAll();
    }
    std::vector<CkuvVariant> take()
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        while (m_batches.empty())
            m_ready.wait(&m_lock);
        std::vector<CkuvVariant> batch = std::move(m_batches.front());
        m_batches.pop_front();
        return batch;
    }

private:
    CkuvMutex m_lock;
    CkuvWaitCondition m_ready;
    std::deque<std::vector<CkuvVariant>> m_batches;
};

const int Rounds = 40;
const int Batch = 3000;

// Each round: make a batch for the other side (or, when this side makes
// none, send an empty one so that the other side does not run ahead), then
// check and drop the other side's batch: its blocks go back to the other
// side's pool while that side makes its next batch. Returns the blocks
// carved per round.
std::vector<size_t> trade(int side, bool makes, Mailbox *out, Mailbox *in, int *wrong)
{
    std::vector<size_t> carved;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<CkuvVariant> batch;
        for (int i = 0; makes && i < Batch; ++i)
            batch.emplace_back(textOf(side, round, i));
        out->put(std::move(batch));
        std::vector<CkuvVariant> got = in->take();
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i].toStdString() != textOf(1 - side, round, int(i)))
                ++*wrong;
        got.clear();
        carved.push_back(CkuvBlockPool::blocksOfThisThread());
    }
    return carved;
}

} // namespace

TEST(HolderPool, ValuesDroppedOnAnotherThreadGoBackToTheirPool)
{
    // From a worker to the main thread only (the blocks would pile up on the
    // main thread if they stayed where they were dropped), and both ways.
    // The main thread has a pool of its own either way.
    const CkuvVariant own(std::string("main"));
    for (bool mainMakes : {false, true}) {
        SCOPED_TRACE(mainMakes ? "both ways" : "worker to main");
        Mailbox toMain, toWorker;
        int wrongOnWorker = 0, wrongOnMain = 0;
        std::vector<size_t> workerCarved;
        std::thread worker([&] { workerCarved = trade(1, true, &toMain, &toWorker, &wrongOnWorker); });
        const std::vector<size_t> mainCarved = trade(0, mainMakes, &toWorker, &toMain, &wrongOnMain);
        worker.join();
        EXPECT_EQ(wrongOnWorker, 0);
        EXPECT_EQ(wrongOnMain, 0);
        // A maker has at most three batches out at once (one being made, one
        // in the mailbox, one being dropped), and its pool carves a chunk (at
        // most 1024 blocks) only when none of its blocks is free or returned:
        // it stays within that instead of growing by a batch per round.
        ASSERT_EQ(workerCarved.size(), size_t(Rounds));
        EXPECT_LE(workerCarved.back(), size_t(3 * Batch + 1024));
        EXPECT_LE(mainCarved.back(), size_t(3 * Batch + 1024));
    }
}

TEST(HolderPool, PoolsOfEndedThreadsServeLaterThreads)
{
    // A text made on every thread outlives it and is dropped here, on the
    // main thread, after the pool it came from went back to the registry.
    std::vector<CkuvVariant> kept;
    int poolsAfterFirst = 0;
    for (int t = 0; t < 20; ++t) {
        std::thread thread([&kept, t] {
            std::vector<CkuvVariant> local;
            for (int i = 0; i < 200; ++i)
                local.emplace_back(textOf(t, 0, i));
            kept.push_back(local[size_t(t)]);
        });
        thread.join();
        if (t == 0)
            poolsAfterFirst = CkuvBlockPool::poolsMade();
        if (t % 2)
            kept.erase(kept.begin());
    }
    // The first thread's pools served every later thread in turn.
    EXPECT_EQ(CkuvBlockPool::poolsMade(), poolsAfterFirst);
    ASSERT_EQ(kept.size(), size_t(10));
    for (size_t k = 0; k < kept.size(); ++k) {
        const int t = int(10 + k);
        EXPECT_EQ(kept[k].toStdString(), textOf(t, 0, t));
    }
    kept.clear();
}

namespace {

// Threads whose first values are made by a thread key's destructor, in the
// round of the destructors given by valuesRound (the key's value counts the
// rounds).
int valuesRound = 1;
pthread_key_t valuesKey;

void makeValuesInTheirRound(void *round)
{
    const std::intptr_t r = reinterpret_cast<std::intptr_t>(round);
    if (r < valuesRound) {
        pthread_setspecific(valuesKey, reinterpret_cast<void *>(r + 1));
        return;
    }
    std::vector<CkuvVariant> values;
    for (int i = 0; i < 50; ++i)
        values.emplace_back(textOf(9, 9, i));
}

// Runs 20 such threads one after the other; the pools made after the first.
int poolsMadeAfterTheFirstThread()
{
    EXPECT_EQ(pthread_key_create(&valuesKey, &makeValuesInTheirRound), 0);
    int poolsAfterFirst = 0;
    for (int t = 0; t < 20; ++t) {
        long id = 0;
        std::thread thread([&id] {
#if KUV_BLOCK_POOL
            id = kuv_system_thread_id();
#endif
            pthread_setspecific(valuesKey, reinterpret_cast<void *>(std::intptr_t(1)));
        });
        thread.join();
#if KUV_BLOCK_POOL
        // The system may still know the thread for a moment after the join.
        while (kuv_system_thread_lives(id))
            std::this_thread::yield();
#endif
        if (t == 0)
            poolsAfterFirst = CkuvBlockPool::poolsMade();
    }
    pthread_key_delete(valuesKey);
    return CkuvBlockPool::poolsMade() - poolsAfterFirst;
}

} // namespace

// A thread whose first value is made in a thread key's destructor, after
// its thread_local objects are gone, hands its pools back too.
TEST(HolderPool, PoolsFirstUsedInAKeyDestructorGoBack)
{
    if (!CkuvBlockPool::active())
        GTEST_SKIP() << "the pools are off in this build";
    valuesRound = 1;
    EXPECT_EQ(poolsMadeAfterTheFirstThread(), 0);
}

#if KUV_BLOCK_POOL
// The same when the first value is made in the last round of the key
// destructors, where a hook set then never runs: the pools are taken over
// by the next thread that needs them once their thread is gone.
TEST(HolderPool, PoolsFirstUsedInTheLastKeyDestructorRoundGoBack)
{
    if (!CkuvBlockPool::active())
        GTEST_SKIP() << "the pools are off in this build";
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer closes its record of a thread in the last round of the key destructors";
#endif
    // The pools' thread-end key exists before the test's key, so a round
    // visits it first.
    const CkuvVariant own(std::string("main"));
    valuesRound = PTHREAD_DESTRUCTOR_ITERATIONS;
    EXPECT_EQ(poolsMadeAfterTheFirstThread(), 0);
}
#endif
