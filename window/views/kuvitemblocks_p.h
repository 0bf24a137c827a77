#pragma once
// Small fixed-size blocks for the common items, their private parts and
// their value lists: a model of many rows makes and frees several of each
// per row, and the general allocator's cost (and its merging of freed small
// chunks) dominated building and clearing large models. The blocks come from
// the kernel's block pools, so an item made on one thread and deleted on
// another goes back to the pool it came from.

#include "kernel/thread/kuvblockpool_p.h"

#include <cstddef>
#include <new>

namespace Zarvik {

namespace kuvitemblocks {

#if !defined(__clang_analyzer__)
#define KUV_ITEM_BLOCKS_TLS KUV_TLS_INITIAL_EXEC
#else
#define KUV_ITEM_BLOCKS_TLS
#endif

template <std::size_t Size>
struct Blocks {
    static void *take() { return CkuvBlockPool::allocate(Size); }
    static void give(void *p) { CkuvBlockPool::give(p, Size); }
};

// Blocks for exactly T; any other size (a class derived from T) goes to the
// general allocator. For class-specific operator new and sized delete.
template <class T>
void *takeFor(std::size_t n)
{
    static_assert(alignof(T) <= CkuvBlockPool::Alignment, "a block holds T");
    return n == sizeof(T) ? Blocks<sizeof(T)>::take() : ::operator new(n);
}

template <class T>
void giveFor(void *p, std::size_t n)
{
    if (n == sizeof(T))
        Blocks<sizeof(T)>::give(p);
    else
        ::operator delete(p);
}

} // namespace kuvitemblocks

} // namespace Zarvik
