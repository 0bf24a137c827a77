#pragma once
// Compile-time checks that a member reads back as a set of flags: its type is
// the set, and the set still goes into an int for callers that keep the bits.

#include <type_traits>

namespace kuvtest {
// Stands for an object of T in an unevaluated operand.
template <typename T>
const T &obj();
} // namespace kuvtest

#define KUV_READS_AS_SET(expr, Set)                                                                                  \
    static_assert(std::is_same<decltype(expr), Set>::value, #expr " reads as its set");                               \
    static_assert(std::is_convertible<decltype(expr), int>::value, #expr " goes into an int")
