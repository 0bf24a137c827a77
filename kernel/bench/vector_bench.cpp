// CkuvVector beside std::vector on the same work.

#include "kernel/kuvvector.h"

#include <vector>

#include "sequence_bench.h"

using namespace Zarvik;
using namespace kuvbench;

// Both aliases hold int, so each workload below compares the containers themselves and not the
// cost of copying elaborate elements.
typedef CkuvVector<int> KuvVector;
typedef std::vector<int> StdVector;
KUV_BENCH_SEQUENCE(Append, KuvVector, StdVector)
KUV_BENCH_SEQUENCE(IndexedRead, KuvVector, StdVector)
KUV_BENCH_SEQUENCE(Iterate, KuvVector, StdVector)
KUV_BENCH_SEQUENCE(InsertMiddle, KuvVector, StdVector)
KUV_BENCH_SEQUENCE(CopyThenWrite, KuvVector, StdVector)
