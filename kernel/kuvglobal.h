#pragma once
// Ground every unit of the framework stands on: namespace, assertions,
// diagnostics, element kinds of the containers, atomic reference counts and
// the private-part pattern.

#include "kernel/platform/kuvplatformdefs.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <ctime>
// The headers carry time_t (clocks, file times): 64 bits on every target, so
// that times past January 2038 hold and the libraries and their users agree
// on it. The definitions that make it so come with the libraries' targets
// (_TIME_BITS=64; on Windows __MINGW_USE_VC2005_COMPAT).
static_assert(sizeof(std::time_t) == 8, "time_t must have 64 bits: compile with the libraries' definitions");

namespace Zarvik {

typedef signed char kint8;
typedef unsigned char kuint8;
typedef short kint16;
typedef unsigned short kuint16;
typedef int kint32;
typedef unsigned int kuint32;
typedef long long kint64;
typedef unsigned long long kuint64;
typedef double kreal;

// Prints "ASSERT: "<assertion>" in file <unit>, line <n>" to standard output and
// aborts. Used for broken invariants only; ordinary failures are return values.
[[noreturn]] KUV_EXPORT void kuv_assert(const char *assertion, const char *file, int line);
// Same, with the place and a message: "ASSERT failure in <where>: "<what>", file <unit>, line <n>".
[[noreturn]] KUV_EXPORT void kuv_assert_x(const char *where, const char *what, const char *file, int line);

// One diagnostic line to standard output (printf format; a line end is added
// when the text has none). The framework has no log file and no log level.
KUV_EXPORT void kuvDebug(const char *format, ...) KUV_PRINTF_FORMAT(1, 2);

// Block growth shared by the containers and the text types. alloc is the payload
// wanted, extra the header; the result is the payload to allocate.
KUV_EXPORT int kuvAllocMore(int alloc, int extra);

// 1 when the two C strings are equal byte for byte, else 0.
KUV_EXPORT int kuv_strcmp(const char *a, const char *b);

// Atomic signed 32-bit count of the implicitly shared blocks. Lives inside
// malloc'ed blocks and in constant-initialised static empty blocks. A count
// of Static (the text nulls) is never changed: every thread reads the block
// and none writes its cache line. It never equals 1, so the block is never
// taken as owned.
struct CkuvRefCount {
    enum { Static = -1 };
    std::atomic<int> atomic;

    constexpr CkuvRefCount(int v = 0) noexcept : atomic(v) {}
    // true while the count stays non-zero after the change.
    bool ref() noexcept
    {
        if (atomic.load(std::memory_order_relaxed) == Static)
            return true;
        return atomic.fetch_add(1, std::memory_order_relaxed) + 1 != 0;
    }
    bool deref() noexcept
    {
        if (atomic.load(std::memory_order_relaxed) == Static)
            return true;
        return atomic.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0;
    }
    int load() const noexcept { return atomic.load(std::memory_order_acquire); }
    void store(int v) noexcept { atomic.store(v, std::memory_order_release); }
    bool operator==(int v) const noexcept { return load() == v; }
    bool operator!=(int v) const noexcept { return load() != v; }
    operator int() const noexcept { return load(); }
};

// Element kinds of the containers.
//  plain:        arithmetic types, pointers and enumerations; copied as bytes,
//                never constructed or destroyed.
//  relocatable:  class types declared movable by a bitwise copy.
//  other:        everything else; constructed, copied and destroyed one by one.
enum CkuvElementKindValue { KUV_PLAIN_TYPE = 0, KUV_RELOCATABLE_TYPE = 1, KUV_OTHER_TYPE = 2 };

template <typename T>
struct CkuvElementKind {
    enum {
        isEnum = std::is_enum<T>::value,
        isPlain = std::is_arithmetic<T>::value || std::is_pointer<T>::value,
        isRelocatable = 0,
        kind = isPlain ? KUV_PLAIN_TYPE : KUV_OTHER_TYPE
    };
};

// Declares the element kind of a type, next to the type, in namespace Zarvik.
#define KUV_DECLARE_ELEMENT_KIND(TYPE, KIND)                                 \
    template <>                                                               \
    struct CkuvElementKind<TYPE> {                                            \
        enum {                                                                \
            isEnum = std::is_enum<TYPE>::value,                               \
            isPlain = (KIND) == ::Zarvik::KUV_PLAIN_TYPE,                     \
            isRelocatable = (KIND) == ::Zarvik::KUV_RELOCATABLE_TYPE,         \
            kind = (KIND)                                                     \
        };                                                                    \
    };

// Private-part pattern: the public class holds d_ptr, the private class holds
// mm_ptr back to the public one. Private classes derive from their base's.
#define KUV_DECLARE_PRIVATE(Class)                                                        \
    inline Class##Private *d_func() { return reinterpret_cast<Class##Private *>(&*d_ptr); } \
    inline const Class##Private *d_func() const                                          \
    {                                                                                     \
        return reinterpret_cast<const Class##Private *>(&*d_ptr);                         \
    }                                                                                     \
    friend class Class##Private;

#define KUV_DECLARE_PUBLIC(Class)                                                 \
    inline Class *mm_func() { return static_cast<Class *>(mm_ptr); }             \
    inline const Class *mm_func() const { return static_cast<const Class *>(mm_ptr); } \
    friend class Class;

#define KUV_D(Class) Class##Private *const d = d_func()
#define KUV_M(Class) Class *const m = mm_func()

#define KUV_DISABLE_COPY(Class)        \
    Class(const Class &) = delete;     \
    Class &operator=(const Class &) = delete;

} // namespace Zarvik

// Namespace of the framework's enumerations and flags.
namespace KUV {
}

#define KUV_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::Zarvik::kuv_assert(#cond, __FILE__, __LINE__))
#define KUV_ASSERT_X(cond, where, what) \
    ((cond) ? static_cast<void>(0) : ::Zarvik::kuv_assert_x(where, what, __FILE__, __LINE__))
#define KUV_UNUSED(x) (void)(x)
