#pragma once
// A set of bits of an enumeration in one 32-bit integer.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class CkuvFlag {
public:
    constexpr inline CkuvFlag(int value) noexcept : i(value) {}
    constexpr inline operator int() const noexcept { return i; }

private:
    int i;
};

template <typename Enum>
class CkuvFlags {
public:
    typedef Enum enum_type;

    constexpr inline CkuvFlags() noexcept : i(0) {}
    constexpr inline CkuvFlags(Enum f) noexcept : i(static_cast<int>(f)) {}
    constexpr inline CkuvFlags(CkuvFlag f) noexcept : i(int(f)) {}

    constexpr inline CkuvFlags &operator&=(int mask) noexcept { i &= mask; return *this; }
    constexpr inline CkuvFlags &operator&=(unsigned int mask) noexcept { i &= int(mask); return *this; }
    constexpr inline CkuvFlags &operator|=(CkuvFlags f) noexcept { i |= f.i; return *this; }
    constexpr inline CkuvFlags &operator|=(Enum f) noexcept { i |= static_cast<int>(f); return *this; }
    constexpr inline CkuvFlags &operator^=(CkuvFlags f) noexcept { i ^= f.i; return *this; }
    constexpr inline CkuvFlags &operator^=(Enum f) noexcept { i ^= static_cast<int>(f); return *this; }

    constexpr inline operator int() const noexcept { return i; }
    // Only on request, so that Enum(A | B) reads as it did when A | B was an int.
    constexpr inline explicit operator Enum() const noexcept { return static_cast<Enum>(i); }

    constexpr inline CkuvFlags operator|(CkuvFlags f) const noexcept { return fromInt(i | f.i); }
    constexpr inline CkuvFlags operator|(Enum f) const noexcept { return fromInt(i | static_cast<int>(f)); }
    constexpr inline CkuvFlags operator^(CkuvFlags f) const noexcept { return fromInt(i ^ f.i); }
    constexpr inline CkuvFlags operator^(Enum f) const noexcept { return fromInt(i ^ static_cast<int>(f)); }
    constexpr inline CkuvFlags operator&(int mask) const noexcept { return fromInt(i & mask); }
    constexpr inline CkuvFlags operator&(unsigned int mask) const noexcept { return fromInt(i & int(mask)); }
    constexpr inline CkuvFlags operator&(Enum f) const noexcept { return fromInt(i & static_cast<int>(f)); }
    constexpr inline CkuvFlags operator~() const noexcept { return fromInt(~i); }
    constexpr inline bool operator!() const noexcept { return !i; }

    // True when every bit of f is set; a zero f is set only in an empty set.
    constexpr inline bool testFlag(Enum f) const noexcept
    {
        return (i & static_cast<int>(f)) == static_cast<int>(f) && (static_cast<int>(f) != 0 || i == 0);
    }

private:
    static constexpr inline CkuvFlags fromInt(int v) noexcept
    {
        CkuvFlags f;
        f.i = v;
        return f;
    }
    int i;
};

#define KUV_DECLARE_FLAGS(Flags, Enum) typedef ::Zarvik::CkuvFlags<Enum> Flags;

// Makes two flags of one enumeration combine into its flags set rather than a
// bare int, so `A | B` passes where the set is taken and, through the set's
// int conversion, where an int is; with both overloads the set's is the exact
// match. Write it in the enumeration's own namespace (after the class of a
// nested one): argument-dependent lookup finds it there wherever `|` is used.
#define KUV_DECLARE_OPERATORS_FOR_FLAGS(Flags)                                                                     \
    constexpr inline Flags operator|(Flags::enum_type a, Flags::enum_type b) noexcept { return Flags(a) | b; }     \
    constexpr inline Flags operator|(Flags::enum_type a, Flags b) noexcept { return b | a; }

} // namespace Zarvik
