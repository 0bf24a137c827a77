// Threads: every function works on the calling thread's cache alone.

#include "kernel/text/kuvblockcache_p.h"

#if KUV_BLOCK_CACHE
#include "kernel/platform/kuvperthread_p.h"

#endif

namespace Zarvik {

#if KUV_BLOCK_CACHE

#if defined(__ELF__)
__thread CkuvBlockCacheSlots kuvBlockCacheSlots __attribute__((tls_model("initial-exec")));
#else
__thread CkuvBlockCacheSlots kuvBlockCacheSlots;
#endif

namespace {

constexpr std::size_t sumOfClasses()
{
    std::size_t sum = 0;
    for (unsigned short b : kuvBlockClassBytes)
        sum += b;
    return sum;
}
static_assert(CkuvBlockCache::PerClass * sumOfClasses() == CkuvBlockCache::Bound, "the bound names the classes");
static_assert(kuvBlockClassBytes[CkuvBlockCache::Classes - 1] == CkuvBlockCache::MaxBytes, "the last class holds the largest block");

// Gives the thread's blocks back to the allocator when the thread ends.
struct CacheReturner {
    ~CacheReturner()
    {
        CkuvBlockCacheSlots &s = kuvBlockCacheSlots;
        s.limit = 0;
        s.ended = 1;
        for (int c = 0; c < CkuvBlockCache::Classes; ++c) {
            while (void *p = s.head[c]) {
                s.head[c] = *static_cast<void **>(p);
                std::free(p);
            }
            s.count[c] = 0;
        }
    }
};

} // namespace

void CkuvBlockCache::giveSlowly(void *p, int c)
{
    CkuvBlockCacheSlots &s = kuvBlockCacheSlots;
    if (!s.limit && !s.ended) {
        // The thread's first block back: the hook goes first, so that the
        // cache is emptied when the thread ends.
        kuvPerThread<CacheReturner>();
        s.limit = PerClass;
    }
    if (s.count[c] < s.limit)
        kuvKeepBlock(s, c, p);
    else
        std::free(p);
}

#if KUV_BLOCK_CACHE_SWITCHED
bool kuvBlockCacheOn()
{
    // Decided once, before the first block: blocks made while off have their
    // exact sizes and must never join a class.
    static const bool on = [] {
        const char *v = std::getenv("KUV_BLOCK_CACHE");
        return v && v[0] == '1';
    }();
    return on;
}
#endif

bool CkuvBlockCache::active()
{
    return kuvBlockCacheOn();
}

int CkuvBlockCache::keptByThisThread()
{
    int n = 0;
    for (int c = 0; c < Classes; ++c)
        n += kuvBlockCacheSlots.count[c];
    return n;
}

#else

bool CkuvBlockCache::active()
{
    return false;
}

int CkuvBlockCache::keptByThisThread()
{
    return 0;
}

void CkuvBlockCache::giveSlowly(void *p, int)
{
    std::free(p);
}

#endif

} // namespace Zarvik
