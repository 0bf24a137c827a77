// CkuvList beside std::deque on the same work, prepending included.

#include "kernel/kuvlist.h"

#include <deque>

#include "sequence_bench.h"

using namespace Zarvik;
using namespace kuvbench;

namespace {

// Starts from an empty container in each pass, so growth at the front is included in the time.
template <class S>
void Prepend(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        S s;
        for (int i = 0; i < n; ++i)
            s.push_front(i);
        // front() needs at least one element, so the size argument must not be 0.
        benchmark::DoNotOptimize(&s.front());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

typedef CkuvList<int> KuvList;
typedef std::deque<int> StdDeque;
// The first argument names the benchmark template to run; Prepend is the one defined above.
KUV_BENCH_SEQUENCE(Append, KuvList, StdDeque)
KUV_BENCH_SEQUENCE(Prepend, KuvList, StdDeque)
KUV_BENCH_SEQUENCE(IndexedRead, KuvList, StdDeque)
KUV_BENCH_SEQUENCE(Iterate, KuvList, StdDeque)
KUV_BENCH_SEQUENCE(InsertMiddle, KuvList, StdDeque)
KUV_BENCH_SEQUENCE(CopyThenWrite, KuvList, StdDeque)
