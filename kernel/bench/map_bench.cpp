// CkuvMap beside std::map on the same work.

#include "kernel/kuvmap.h"

#include <map>

#include "hashmap_bench.h"

using namespace Zarvik;

namespace kuvbench {

// Lets the shared benchmark bodies drive CkuvMap; they call only these three functions besides the
// container's own begin, end and copy.
template <>
struct Keyed<CkuvMap<int, int>> {
    static void insert(CkuvMap<int, int> &m, int k, int v) { m.insert(k, v); }
    static int value(const CkuvMap<int, int> &m, int k) { return m.value(k); }
    static int value(CkuvMap<int, int>::const_iterator i) { return i.value(); }
};

template <>
struct Keyed<std::map<int, int>> {
    // Assigning through operator[] overwrites the value of a key that is already present, where
    // std::map::insert would keep the old one.
    static void insert(std::map<int, int> &m, int k, int v) { m[k] = v; }
    static int value(const std::map<int, int> &m, int k)
    {
        // find leaves the const map untouched, and a missing key counts as 0 in the sum.
        auto i = m.find(k);
        return i == m.end() ? 0 : i->second;
    }
    static int value(std::map<int, int>::const_iterator i) { return i->second; }
};

} // namespace kuvbench

using namespace kuvbench;
// Names without a comma, as the macro below takes each container type as a single argument.
typedef CkuvMap<int, int> KuvMap;
typedef std::map<int, int> StdMap;
KUV_BENCH_KEYED(KuvMap, StdMap)
