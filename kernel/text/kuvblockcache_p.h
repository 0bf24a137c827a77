#pragma once
// Small blocks of strings and byte arrays, kept per thread for reuse. Short
// texts are made and dropped all the time (a conversion makes its result,
// the caller reads it and drops it), and the general allocator's work on one
// block costs several times the conversion of a short text.
//
// Every block is an ordinary allocator block: a small one is asked for at the
// full size of its class, so any block of a class serves any request of that
// class, on any thread. The caller says a block's size when it gives the
// block back (the size it asked for, or any size of the same class): a block
// made on one thread and dropped on another joins the dropping thread's cache,
// or goes back to the allocator when that cache's class is full. So a thread
// keeps at most PerClass blocks of each class (Bound bytes in all), and its
// cache goes back to the allocator when the thread ends; blocks given back on
// it later go straight to the allocator.
//
// Threads: each thread uses its own cache alone, without a lock. The cache
// is a few words in the static thread block (a list head and a count per
// class); kept blocks are linked through their first word.
//
// Under AddressSanitizer the cache is off (blocks of the exact size straight
// from the allocator, so that overflows and uses after free are reported)
// unless the environment has KUV_BLOCK_CACHE=1 when the first block is made:
// the tests then run with it, whose overflows show a class too small. Windows
// builds have no cache (thread-end hooks run in no fixed order there with the
// emulated thread storage).

#include "kernel/kuvglobal.h"
#include "kernel/kuvsanitizer_p.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define KUV_BLOCK_CACHE 0
#else
#define KUV_BLOCK_CACHE 1
#endif

#if KUV_BLOCK_CACHE && KUV_ADDRESS_SANITIZER
#define KUV_BLOCK_CACHE_SWITCHED 1
#else
#define KUV_BLOCK_CACHE_SWITCHED 0
#endif

namespace Zarvik {

class KUV_EXPORT CkuvBlockCache {
public:
    // Largest block kept; classes step by a quarter of each power of two
    // from 32 bytes on.
    static constexpr std::size_t MaxBytes = 512;
    static constexpr int Classes = 17;
    static constexpr int PerClass = 8;
    // Bytes of the blocks one thread keeps at most.
    static constexpr std::size_t Bound = PerClass * (32 + 40 + 48 + 56 + 64 + 80 + 96 + 112 + 128 + 160 + 192 + 224 + 256
                                                     + 320 + 384 + 448 + 512);

    // A block of at least n bytes, or null.
    static void *take(std::size_t n);
    // Gives back a block taken for n bytes (or resized to them).
    static void give(void *p, std::size_t n);
    // The block p (taken or resized for oldBytes) resized to newBytes, its
    // first keep bytes kept (keep at most both sizes); null, with p left as
    // it was, when no memory could be had.
    static void *resize(void *p, std::size_t oldBytes, std::size_t newBytes, std::size_t keep);

    // For tests: whether blocks are kept, and how many the calling thread
    // keeps now.
    static bool active();
    static int keptByThisThread();

private:
    static void giveSlowly(void *p, int c);
};

#if KUV_BLOCK_CACHE

struct CkuvBlockCacheSlots {
    // The kept blocks of each class, linked through their first word.
    void *head[CkuvBlockCache::Classes];
    unsigned char count[CkuvBlockCache::Classes];
    // PerClass while the thread keeps blocks; 0 before its first block comes
    // back (the thread-end hook is not yet set) and after the thread ended.
    unsigned char limit;
    unsigned char ended;
};

inline void kuvKeepBlock(CkuvBlockCacheSlots &s, int c, void *p)
{
    *static_cast<void **>(p) = s.head[c];
    s.head[c] = p;
    ++s.count[c];
}

// Read from the static thread block (no call in a shared library); plain
// data, so no initialisation check either.
#if defined(__ELF__)
extern __thread CkuvBlockCacheSlots kuvBlockCacheSlots __attribute__((tls_model("initial-exec")));
#else
extern __thread CkuvBlockCacheSlots kuvBlockCacheSlots;
#endif

inline constexpr unsigned short kuvBlockClassBytes[CkuvBlockCache::Classes] = {
    32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512};

struct CkuvBlockClassTable {
    // Entry i: the smallest class of at least 8 * i bytes.
    unsigned char of[CkuvBlockCache::MaxBytes / 8 + 1];
    constexpr CkuvBlockClassTable() : of()
    {
        int c = 0;
        for (std::size_t i = 0; i <= CkuvBlockCache::MaxBytes / 8; ++i) {
            while (kuvBlockClassBytes[c] < i * 8)
                ++c;
            of[i] = static_cast<unsigned char>(c);
        }
    }
};
inline constexpr CkuvBlockClassTable kuvBlockClasses;

// The class of n bytes, 1 <= n <= MaxBytes.
inline int kuvBlockClassOf(std::size_t n) { return kuvBlockClasses.of[(n + 7) >> 3]; }

#if KUV_BLOCK_CACHE_SWITCHED
bool kuvBlockCacheOn();
#else
inline bool kuvBlockCacheOn() { return true; }
#endif

inline void *CkuvBlockCache::take(std::size_t n)
{
    if (n > MaxBytes || !kuvBlockCacheOn())
        return std::malloc(n);
    const int c = kuvBlockClassOf(n);
    CkuvBlockCacheSlots &s = kuvBlockCacheSlots;
    if (void *p = s.head[c]) {
        s.head[c] = *static_cast<void **>(p);
        --s.count[c];
        return p;
    }
    return std::malloc(kuvBlockClassBytes[c]);
}

inline void CkuvBlockCache::give(void *p, std::size_t n)
{
    if (n > MaxBytes || !kuvBlockCacheOn()) {
        std::free(p);
        return;
    }
    const int c = kuvBlockClassOf(n);
    CkuvBlockCacheSlots &s = kuvBlockCacheSlots;
    if (s.count[c] < s.limit) {
        kuvKeepBlock(s, c, p);
        return;
    }
    giveSlowly(p, c);
}

inline void *CkuvBlockCache::resize(void *p, std::size_t oldBytes, std::size_t newBytes, std::size_t keep)
{
    if (newBytes > MaxBytes || !kuvBlockCacheOn())
        return std::realloc(p, newBytes);
    if (oldBytes > MaxBytes)
        return std::realloc(p, kuvBlockClassBytes[kuvBlockClassOf(newBytes)]);
    // Both small: the block serves its whole class; another class's block
    // comes from the cache.
    if (kuvBlockClassOf(oldBytes) == kuvBlockClassOf(newBytes))
        return p;
    void *q = take(newBytes);
    if (q) {
        std::memcpy(q, p, keep);
        give(p, oldBytes);
    }
    return q;
}

#else

inline void *CkuvBlockCache::take(std::size_t n) { return std::malloc(n); }
inline void CkuvBlockCache::give(void *p, std::size_t) { std::free(p); }
inline void *CkuvBlockCache::resize(void *p, std::size_t, std::size_t newBytes, std::size_t)
{
    return std::realloc(p, newBytes);
}

#endif

} // namespace Zarvik
