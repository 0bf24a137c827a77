/*
 * Exercises the kernel's mutexes, mutex pools, wait conditions and read-write lock, mostly by
 * letting several threads contend and checking who gets in. Results come back through atomics or
 * through variables read after a join. Where a wake-up must not come too early, the waiting side
 * holds the mutex until its wait releases it, and the waking side takes that mutex first. One test
 * swaps the global recursive pool for its own duration, so nothing else may use that pool
 * meanwhile. Two more cover the system's timed mutex and scan the source tree for standard library
 * locks.
 */
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvmutexpool.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/thread/kuvwaitcondition.h"
#include "kernel/thread/kuvwritereadlock.h"
#include "kuvtestsupport.h"

#include "kernel/tests/kuvlooptest.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <chrono>
#include <ctime>
#include <thread>
#include <type_traits>
#include <vector>

using namespace Zarvik;

using kuvtest::waitUntil;

TEST(Mutex, TryLockFromOtherThreadAndRecursion)
{
    CkuvMutex m;
    m.lock();
    bool other = true;
    // The try has to come from another thread to meet a foreign owner. The join makes the plain
    // bool readable without a race.
    std::thread([&] { other = m.tryLock(); }).join();
    EXPECT_FALSE(other);
    m.unlock();
    EXPECT_TRUE(m.tryLock());
    m.unlock();

    CkuvRecursiveMutex r;
    r.lock();
    EXPECT_TRUE(r.tryLock());
    // Two locks minus one unlock leave the mutex held once, so the other thread must still be
    // refused.
    r.unlock();
    std::thread([&] { other = r.tryLock(); }).join();
    EXPECT_FALSE(other); // still held once
    r.unlock();
    // The thread that gets the lock also gives it back, as a mutex must be released by its owner.
    std::thread([&] {
        other = r.tryLock();
        if (other)
            r.unlock();
    }).join();
    EXPECT_TRUE(other);
}

TEST(Mutex, SerialisesCounter)
{
    CkuvMutex m;
    long counter = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CkuvMutexLocker<CkuvMutex> l(&m);
                // The counter is a plain long: without the locker, increments from different
                // threads would get lost and the total would fall short of 4 * 10000.
                ++counter;
            }
        });
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(MutexPool, SlotChoice)
{
    // The addresses are made-up numbers. Those 4 * 128 bytes apart land in the same slot of a pool
    // of 128, while 4 bytes are enough to reach another one.
    CkuvMutexPool pool(128);
    const void *a = reinterpret_cast<const void *>(0x1000);
    const void *b = reinterpret_cast<const void *>(0x1000 + 4 * 128);
    const void *c = reinterpret_cast<const void *>(0x1004);
    EXPECT_EQ(pool.get(a), pool.get(b));
    EXPECT_NE(pool.get(a), pool.get(c));
    EXPECT_EQ(CkuvRecursiveMutexPool::globalInstanceGet(a), CkuvRecursiveMutexPool::instance()->get(a));

    // Concurrent first use of one slot yields one lock.
    CkuvMutexPool fresh(16);
    // The pool is new, so the four threads may race to create the lock of this slot; all must end
    // up with the same pointer.
    std::atomic<CkuvMutex *> seen[4];
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&, t] { seen[t] = fresh.get(a); });
    for (auto &t : ts)
        t.join();
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(seen[t].load(), seen[0].load());
}

// The process-wide recursive pool is a plain pointer that the first
// start-up sets; start-ups on several threads make one pool.
TEST(MutexPool, GlobalRecursivePoolIsMadeOnce)
{
    static_assert(std::is_same<decltype(kuv_global_recursivemutexpool), CkuvRecursiveMutexPool *>::value,
                  "a plain pointer");
    CkuvRecursiveMutexPool *const before = kuv_global_recursivemutexpool;
    // Clearing the pointer puts the process back to the state before the first start-up, so that
    // initialize() has a pool to make.
    kuv_global_recursivemutexpool = nullptr;
    std::atomic<CkuvRecursiveMutexPool *> seen[4];
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&, t] {
            CkuvThread::initialize();
            seen[t] = kuv_global_recursivemutexpool;
        });
    for (auto &t : ts)
        t.join();
    CkuvRecursiveMutexPool *const made = kuv_global_recursivemutexpool;
    ASSERT_NE(made, nullptr);
    for (auto &p : seen)
        EXPECT_EQ(p.load(), made);
    EXPECT_EQ(made->size(), 128);
    int x = 0;
    CkuvRecursiveMutex *m = kuv_global_recursivemutexpool->get(&x);
    EXPECT_EQ(m, made->get(&x));
    CkuvThread::initialize(); // set: kept
    EXPECT_EQ(kuv_global_recursivemutexpool, made);
    // The pointer goes back to the earlier pool before the new one is deleted, so it never refers
    // to a deleted pool. If there was none before, the new pool stays in place as the global one.
    if (before) {
        kuv_global_recursivemutexpool = before;
        delete made;
    }
}

TEST(MutexPoolDeath, NullAddress)
{
    CkuvMutexPool pool(4);
    KUV_EXPECT_DEATH_OUT(pool.get(nullptr), "address != 0");
}

TEST(WaitCondition, TimeOutsAndNull)
{
    CkuvWaitCondition c;
    CkuvMutex m;
    EXPECT_FALSE(c.wait(static_cast<CkuvMutex *>(nullptr), 0));
    m.lock();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.wait(&m, 0));
    // The mutex is not recursive, so a failed try on the same thread shows that wait() took it
    // again before returning.
    EXPECT_FALSE(m.tryLock()); // held again
    EXPECT_FALSE(c.wait(&m, 30));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
    // A time-out never comes before the limit, short limits included.
    for (unsigned long ms : {1ul, 2ul, 10ul}) {
        // Repeated because an early return depends on where in a clock tick the wait begins.
        for (int i = 0; i < 20; ++i) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(c.wait(&m, ms)) << ms;
            // The cast drops fractions of a microsecond, so a wait that is short by even a part of
            // one counts as too early.
            const auto waitedUs =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            EXPECT_GE(waitedUs.count(), ms * 1000LL)
                << "wait(" << ms << ") returned after " << waitedUs.count() << " us";
        }
    }
    m.unlock();

    // A wake-up given before anyone waits is not kept.
    c.wakeOne();
    m.lock();
    // The wakeOne() above found no waiter and left nothing behind, so this wait has to run into
    // its limit.
    EXPECT_FALSE(c.wait(&m, 20));
    m.unlock();
}

// A limit further off than any deadline waits as long as the longest one, in
// effect without limit: a wake-up ends it. The wake-up comes once the wait
// has released the mutex; a watchdog ends a wait that misses it.
TEST(WaitCondition, LimitBeyondTheLongestDeadlineWaitsForTheWakeUp)
{
    // The first value is just past LONG_MAX, where a signed type would turn negative; the second
    // is one below the largest unsigned long.
    for (const unsigned long limit : {ULONG_MAX / 2 + 1, ULONG_MAX - 1}) {
        SCOPED_TRACE(limit);
        CkuvWaitCondition c;
        CkuvMutex m;
        std::atomic<bool> done{false}, fired{false};
        // Without this thread a missed wake-up would hang the test. It sets fired before waking,
        // so the check after the joins can tell a rescue from a real wake-up.
        std::thread dog([&] {
            if (!kuvtest::waitFor([&] { return done.load(); })) {
                fired = true;
                c.wakeAll();
            }
        });
        // Locked before the waker starts: the waker cannot get the mutex, and so cannot wake
        // anyone, until wait() has released it.
        m.lock();
        std::thread waker([&] {
            m.lock();
            c.wakeAll();
            m.unlock();
        });
        EXPECT_TRUE(c.wait(&m, limit)) << "timed out";
        m.unlock();
        // Lets the watchdog finish now instead of running to its own limit, which would also set
        // fired.
        done = true;
        waker.join();
        dog.join();
        EXPECT_FALSE(fired) << "the wake-up was missed";
    }
}

TEST(WaitCondition, TwoWakeOnesReleaseExactlyTwoOfThree)
{
    CkuvWaitCondition c;
    CkuvMutex m;
    std::atomic<int> woken{0}, timedOut{0}, entered{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < 3; ++t)
        ts.emplace_back([&] {
            m.lock();
            ++entered;
            // The limit must outlast the time all three threads need to get into the wait and the
            // two wake-ups to arrive; only the thread left over should reach it.
            if (c.wait(&m, 1500))
                ++woken;
            else
                ++timedOut;
            m.unlock();
        });
    waitUntil([&] { return entered == 3; });
    m.lock(); // all three are inside wait once they released m
    m.unlock();
    c.wakeOne();
    c.wakeOne();
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(woken, 2);
    EXPECT_EQ(timedOut, 1);
}

TEST(WaitCondition, WakeAllAndWriteReadLockModes)
{
    CkuvWaitCondition c;
    CkuvWriteReadLock l;
    // With no hold to release and take back, the wait returns false.
    EXPECT_FALSE(c.wait(&l, 10)); // nobody holds it
    EXPECT_FALSE(c.wait(static_cast<CkuvWriteReadLock *>(nullptr), 10));

    l.lockForRead();
    EXPECT_FALSE(c.wait(&l, 5));
    EXPECT_FALSE(l.tryLockForWrite()); // held for reading again
    // Adds a second read hold to the one that wait() restored, hence the two unlocks.
    EXPECT_TRUE(l.tryLockForRead());
    l.unlock();
    l.unlock();

    l.lockForWrite();
    EXPECT_FALSE(c.wait(&l, 5));
    EXPECT_FALSE(l.tryLockForRead()); // held for writing again
    l.unlock();

    std::atomic<int> woken{0}, entered{0};
    CkuvMutex m;
    std::vector<std::thread> ts;
    for (int t = 0; t < 3; ++t)
        ts.emplace_back([&] {
            m.lock();
            ++entered;
            // No limit here: a waiter that wakeAll() missed would leave the join below hanging.
            if (c.wait(&m))
                ++woken;
            m.unlock();
        });
    waitUntil([&] { return entered == 3; });
    m.lock();
    // Waking with the mutex held is allowed: the waiters return from wait() one by one after the
    // unlock.
    c.wakeAll();
    m.unlock();
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(woken, 3);
}

TEST(WriteReadLock, WriterPrecedenceBlocksNewReaders)
{
    CkuvWriteReadLock l;
    // This read hold keeps the writer waiting until the test lets go of it.
    l.lockForRead();
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        l.lockForWrite();
        writerIn = true;
        l.unlock();
    });
    // The writer now waits; readers may not slip in although a reader holds it.
    waitUntil([&] { return !l.tryLockForRead() || (l.unlock(), false); });
    // The probe in the loop above gives back each read lock it happens to get, so the main thread
    // still has exactly one hold here.
    EXPECT_FALSE(l.tryLockForRead());
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        l.lockForRead();
        readerIn = true;
        l.unlock();
    });
    // Gives a reader that wrongly slips past the waiting writer time to show itself. A slow
    // machine can hide such a fault but cannot cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(readerIn);
    EXPECT_FALSE(writerIn);
    l.unlock();
    writer.join();
    reader.join();
    EXPECT_TRUE(writerIn);
    EXPECT_TRUE(readerIn);
}

TEST(WriteReadLock, TryLocks)
{
    CkuvWriteReadLock l;
    l.lockForRead();
    EXPECT_FALSE(l.tryLockForWrite());
    EXPECT_TRUE(l.tryLockForRead());
    l.unlock();
    l.unlock();
    EXPECT_TRUE(l.tryLockForWrite());
    // A write hold shuts out further tries even from the thread that has it.
    EXPECT_FALSE(l.tryLockForWrite());
    EXPECT_FALSE(l.tryLockForRead());
    l.unlock();
    // testAndSet changes the lock's state word only if it holds the first value. The second call
    // finds 3 instead of 0 and fails; the third puts the word back to 0.
    EXPECT_TRUE(l.testAndSet(0, 3));
    EXPECT_FALSE(l.testAndSet(0, 1));
    EXPECT_TRUE(l.testAndSet(3, 0));
}

// A failed try for writing must not leave readers asleep that blocked behind it.
TEST(WriteReadLock, FailedTryForWriteDoesNotStrandReaders)
{
    // The fault needs a certain interleaving of the try, the reader and the unlock, so many short
    // rounds are run.
    for (int round = 0; round < 200; ++round) {
        CkuvWriteReadLock l;
        l.lockForRead();
        std::atomic<bool> readerIn{false};
        std::thread t([&] {
            if (l.tryLockForWrite())
                l.unlock();
        });
        std::thread r([&] {
            l.lockForRead();
            readerIn = true;
            l.unlock();
        });
        l.unlock();
        t.join();
        // A stranded reader would show as a hang in this join, before the check is reached.
        r.join();
        EXPECT_TRUE(readerIn);
    }
}

TEST(WriteReadLock, ExclusiveUnderContention)
{
    CkuvWriteReadLock l;
    long value = 0;
    std::atomic<bool> bad{false};
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Every fourth step writes, shifted by the thread number: 500 writes in each of
                // four threads make the 2000 expected below.
                if ((i + t) % 4 == 0) {
                    l.lockForWrite();
                    // Reading and writing back in separate steps loses updates as soon as two
                    // writers overlap.
                    long v = value;
                    value = v + 1;
                    l.unlock();
                } else {
                    l.lockForRead();
                    if (value < 0)
                        bad = true;
                    l.unlock();
                }
            }
        });
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(value, 2000);
    EXPECT_FALSE(bad);
}

// The system's timed lock with a deadline on the real-time clock, as the
// standard timed mutexes use it (Windows: the kernel's, for the framework's
// 64-bit timespec): a mutex held elsewhere is not taken by the deadline, nor
// with a deadline out of range; a free one is taken, even after the deadline.
TEST(Mutex, SystemTimedLockKeepsItsDeadline)
{
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    timespec deadline;
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &deadline), 0);
    // The deadline is 20 ms away. Nanoseconds must stay below one second, so 990000000 + 20000000
    // becomes 10000000 with one second carried.
    deadline.tv_nsec += 20000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_nsec -= 1000000000;
        ++deadline.tv_sec;
    }
    ASSERT_EQ(pthread_mutex_lock(&m), 0);
    int other = -1;
    std::thread([&] { other = pthread_mutex_timedlock(&m, &deadline); }).join();
    EXPECT_EQ(other, ETIMEDOUT);
    timespec bad = deadline;
    // One past the largest valid nanosecond value. The mutex is still held here because the system
    // need not look at the deadline of a lock it can take at once.
    bad.tv_nsec = 1000000000;
    std::thread([&] { other = pthread_mutex_timedlock(&m, &bad); }).join();
    EXPECT_EQ(other, EINVAL);
    ASSERT_EQ(pthread_mutex_unlock(&m), 0);
    // The deadline passed during the first try, yet a free mutex is still granted.
    std::thread([&] {
        other = pthread_mutex_timedlock(&m, &deadline);
        if (other == 0)
            pthread_mutex_unlock(&m);
    }).join();
    EXPECT_EQ(other, 0);
    pthread_mutex_destroy(&m);
}

TEST(WriteReadLockDeath, UnlockUnlocked)
{
    CkuvWriteReadLock l;
    KUV_EXPECT_DEATH_OUT(l.unlock(), "CkuvWriteReadLock::unlock: cannot unlock an unlocked lock");
}

// Library code takes the kernel's own locks (one family, one order of
// taking them, the same behaviour on every system): no lock of the standard
// library. Tests, benchmarks and tools stand apart.
TEST(LockFamily, LibraryCodeTakesTheKernelsLocksOnly)
{
    const char *root = std::getenv("KUV_SOURCE_DIR");
    if (!root || !std::filesystem::is_directory(std::filesystem::path(root) / "kernel"))
        GTEST_SKIP() << "needs the sources (KUV_SOURCE_DIR)";
    // The \b keeps longer names that merely begin with "mutex" out, while std::condition_variable
    // has none and so also catches std::condition_variable_any.
    const std::regex foreignLock(
        "std::(recursive_|timed_|recursive_timed_|shared_|shared_timed_)?mutex\\b|std::condition_variable");
    // Matched against the bare directory name at any depth, so kernel/tests is left out as well as
    // a top-level tests directory.
    const std::set<std::string> apart = {"tests", "bench", "fuzz", "cmake", "scripts", "installtest"};
    std::vector<std::string> found;
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // Stops the descent into this directory only; the walk goes on with its siblings. The
            // prefix test covers names such as build-debug.
            if (apart.count(name) || name.rfind("build", 0) == 0 || name[0] == '.')
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".c")
            continue;
        std::ifstream in(it->path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            // A cheap text search first, as running the expression on every line of the tree is
            // slow. It loses nothing: whatever the expression matches contains "std::" and one of
            // the two words.
            const bool mayName = line.find("std::") != std::string::npos &&
                                 (line.find("mutex") != std::string::npos || line.find("condition_variable") != std::string::npos);
            // Lines are taken as plain text, so a lock named in a comment or string is reported
            // too.
            if (mayName && std::regex_search(line, foreignLock))
                found.push_back(fs::relative(it->path(), root).string() + ":" + std::to_string(n));
        }
    }
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}
