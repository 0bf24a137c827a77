#pragma once
// Helpers of the container tests: element types that count their
// constructions, copies, assignments and destructions, and a run of copies
// that detach in several threads at once.

#include "kernel/kuvglobal.h"

#include <atomic>
#include <thread>
#include <vector>

namespace kuvtest {

struct Counts {
    int constructed = 0;
    int copied = 0;
    int assigned = 0;
    int destroyed = 0;
    int alive() const { return constructed + copied - destroyed; }
};

// Tag tells the kinds apart; each tag has its own counters.
template <int Tag>
struct Counted {
    static inline Counts counts;
    static void reset() { counts = Counts(); }

    int *self; // points at itself while the object lives where it was built
    int value;

    Counted(int v = 0) : self(&value), value(v) { ++counts.constructed; }
    Counted(const Counted &o) : self(&value), value(o.value) { ++counts.copied; }
    ~Counted() { ++counts.destroyed; }
    Counted &operator=(const Counted &o)
    {
        value = o.value;
        ++counts.assigned;
        return *this;
    }
    bool operator==(const Counted &o) const { return value == o.value; }
    bool operator<(const Counted &o) const { return value < o.value; }
};

// Pointer-sized and declared relocatable.
struct Reloc {
    static inline Counts counts;
    static void reset() { counts = Counts(); }

    long value;

    Reloc(long v = 0) : value(v) { ++counts.constructed; }
    Reloc(const Reloc &o) : value(o.value) { ++counts.copied; }
    ~Reloc() { ++counts.destroyed; }
    Reloc &operator=(const Reloc &o)
    {
        value = o.value;
        ++counts.assigned;
        return *this;
    }
    bool operator==(const Reloc &o) const { return value == o.value; }
};

typedef Counted<0> Other;     // kind other, wider than a pointer
typedef Counted<1> Relocated; // wider than a pointer, declared relocatable

// Four threads get copies of one container made by make() and write to them
// with write() while the original is let go; check() must hold for every
// copy afterwards. Returns how many copies failed it.
template <class C, class Make, class Write, class Check>
int detachInThreads(Make make, Write write, Check check)
{
    int failed = 0;
    for (int round = 0; round < 50; ++round) {
        C shared = make();
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([copy = shared, t, &wrong, &write, &check]() mutable {
                write(copy, t);
                if (!check(copy, t))
                    ++wrong;
            });
        }
        shared = C();
        for (std::thread &th : threads)
            th.join();
        failed += wrong.load();
    }
    return failed;
}

} // namespace kuvtest

namespace Zarvik {
KUV_DECLARE_ELEMENT_KIND(kuvtest::Reloc, KUV_RELOCATABLE_TYPE)
KUV_DECLARE_ELEMENT_KIND(kuvtest::Relocated, KUV_RELOCATABLE_TYPE)
} // namespace Zarvik
