// CkuvHash beside std::unordered_map on the same work.

#include "kernel/kuvhash.h"

#include <unordered_map>

#include "hashmap_bench.h"

using namespace Zarvik;

namespace kuvbench {

// The two value overloads serve different benchmarks: Lookup passes a container and a key, Iterate
// passes an iterator.
template <>
struct Keyed<CkuvHash<int, int>> {
    static void insert(CkuvHash<int, int> &m, int k, int v) { m.insert(k, v); }
    static int value(const CkuvHash<int, int> &m, int k) { return m.value(k); }
    static int value(CkuvHash<int, int>::const_iterator i) { return i.value(); }
};

template <>
struct Keyed<std::unordered_map<int, int>> {
    static void insert(std::unordered_map<int, int> &m, int k, int v) { m[k] = v; }
    static int value(const std::unordered_map<int, int> &m, int k)
    {
        // The map is const, which rules out operator[], so the look-up goes through find and
        // yields 0 for an absent key.
        auto i = m.find(k);
        return i == m.end() ? 0 : i->second;
    }
    static int value(std::unordered_map<int, int>::const_iterator i) { return i->second; }
};

} // namespace kuvbench

using namespace kuvbench;
// The aliases are needed because the preprocessor would split CkuvHash<int, int> at its comma into
// two macro arguments.
typedef CkuvHash<int, int> KuvHash;
typedef std::unordered_map<int, int> StdHash;
KUV_BENCH_KEYED(KuvHash, StdHash)
