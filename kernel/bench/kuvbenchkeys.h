#pragma once
// Keys shared by the container benchmarks: the same pseudo-random sequence
// for the framework container and the standard one.

#include <vector>

namespace kuvbench {

inline std::vector<int> keys(int n)
{
    std::vector<int> k(n);
    unsigned int x = 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        k[i] = int(x >> 1);
    }
    return k;
}

} // namespace kuvbench
