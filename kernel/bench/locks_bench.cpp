// Uncontended and contended lock/unlock of the framework's locks beside the
// standard ones on the same work.
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvwritereadlock.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <shared_mutex>

using namespace Zarvik;

namespace {

// Takes the lock by reference because the threads of a run must compete for the same object; a
// copy per thread would leave nothing to contend for.
template <typename M>
void lockUnlock(benchmark::State &state, M &m)
{
    // Local to each thread, so it only gives the critical section some work and is not data that
    // the lock protects.
    long counter = 0;
    for (auto _ : state) {
        m.lock();
        benchmark::DoNotOptimize(++counter);
        m.unlock();
    }
}

// The locks are globals because the library calls the benchmark function once in each thread, and
// locals there would not be shared.
CkuvMutex kuvMutex;
std::mutex stdMutex;
CkuvRecursiveMutex kuvRecursive;
std::recursive_mutex stdRecursive;
CkuvWriteReadLock kuvRw;
std::shared_mutex stdShared;

void BM_Mutex_Kuv(benchmark::State &s) { lockUnlock(s, kuvMutex); }
void BM_Mutex_Std(benchmark::State &s) { lockUnlock(s, stdMutex); }
void BM_Recursive_Kuv(benchmark::State &s) { lockUnlock(s, kuvRecursive); }
void BM_Recursive_Std(benchmark::State &s) { lockUnlock(s, stdRecursive); }

void BM_Recursive_Nested_Kuv(benchmark::State &state)
{
    for (auto _ : state) {
        kuvRecursive.lock();
        // Taken again by the thread that already holds it, which times re-entry. Each lock needs
        // its own unlock before the mutex is free.
        kuvRecursive.lock();
        kuvRecursive.unlock();
        kuvRecursive.unlock();
    }
}
void BM_Recursive_Nested_Std(benchmark::State &state)
{
    for (auto _ : state) {
        stdRecursive.lock();
        stdRecursive.lock();
        stdRecursive.unlock();
        stdRecursive.unlock();
    }
}

// Mostly readers with an occasional writer: the load the registry locks see.
void BM_ReadMostly_Kuv(benchmark::State &state)
{
    long i = 0;
    for (auto _ : state) {
        // True for i = 64, 128 and so on, so one pass in 64 writes and the other 63 read. Each
        // thread counts for itself.
        if ((++i & 63) == 0) {
            kuvRw.lockForWrite();
            kuvRw.unlock();
        } else {
            kuvRw.lockForRead();
            // The same unlock() ends both a read and a write lock, whereas std::shared_mutex below
            // needs the call that matches the mode.
            kuvRw.unlock();
        }
    }
}
void BM_ReadMostly_Std(benchmark::State &state)
{
    long i = 0;
    for (auto _ : state) {
        if ((++i & 63) == 0) {
            stdShared.lock();
            stdShared.unlock();
        } else {
            stdShared.lock_shared();
            stdShared.unlock_shared();
        }
    }
}

} // namespace

// Runs with 1, 2 and 4 threads. Wall-clock time is used because a thread blocked on a lock burns
// little CPU time, which would hide the waiting.
BENCHMARK(BM_Mutex_Kuv)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK(BM_Mutex_Std)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK(BM_Recursive_Kuv)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK(BM_Recursive_Std)->ThreadRange(1, 4)->UseRealTime();
// No thread range here: nesting is measured on a single thread, without contention.
BENCHMARK(BM_Recursive_Nested_Kuv);
BENCHMARK(BM_Recursive_Nested_Std);
BENCHMARK(BM_ReadMostly_Kuv)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK(BM_ReadMostly_Std)->ThreadRange(1, 4)->UseRealTime();
