#pragma once
// Element types for the container tests that count their constructions,
// copies, assignments and destructions.

#include "kernel/kuvglobal.h"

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

} // namespace kuvtest

namespace Zarvik {
KUV_DECLARE_ELEMENT_KIND(kuvtest::Reloc, KUV_RELOCATABLE_TYPE)
KUV_DECLARE_ELEMENT_KIND(kuvtest::Relocated, KUV_RELOCATABLE_TYPE)
} // namespace Zarvik
