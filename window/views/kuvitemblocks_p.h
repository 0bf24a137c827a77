#pragma once
// Small fixed-size blocks for the common items, their private parts and
// their value lists: a model of many rows makes and frees several of each
// per row, and the general allocator's cost (and its merging of freed small
// chunks) dominated building and clearing large models.
//
// Threads: each thread takes from and gives back to its own free list, so
// no lock is taken; a block given back on another thread than the one that
// took it simply joins that thread's list. Memory is fetched in chunks that
// are kept until the process ends (listed in one registry under its lock, so
// leak checkers see them held) and reused for blocks of the same size.
// Under AddressSanitizer blocks come straight from the allocator, so that
// use after free is still reported.

#include "kernel/kuvsanitizer_p.h"

#include <cstddef>
#include <new>

namespace Zarvik {

namespace kuvitemblocks {

#if KUV_ADDRESS_SANITIZER
#define KUV_ITEM_BLOCKS_POOLED 0
#else
#define KUV_ITEM_BLOCKS_POOLED 1
#endif

// The free lists are a few words per thread: taken from the static TLS
// block, they cost no call per block in a shared library.
#if defined(__ELF__) && !defined(__clang_analyzer__)
#define KUV_ITEM_BLOCKS_TLS __attribute__((tls_model("initial-exec")))
#else
#define KUV_ITEM_BLOCKS_TLS
#endif

struct FreeBlock {
    FreeBlock *next;
};

// Fills *head with blocks of size bytes from a new chunk.
void refill(FreeBlock **head, std::size_t size);

template <std::size_t Size>
struct Blocks {
    static constexpr std::size_t Rounded = (Size + 15) / 16 * 16;

    static FreeBlock *&head()
    {
        static thread_local FreeBlock *h KUV_ITEM_BLOCKS_TLS = nullptr;
        return h;
    }
    static void *take()
    {
#if KUV_ITEM_BLOCKS_POOLED
        FreeBlock *&h = head();
        if (!h)
            refill(&h, Rounded);
        FreeBlock *b = h;
        h = b->next;
        return b;
#else
        return ::operator new(Size);
#endif
    }
    static void give(void *p)
    {
#if KUV_ITEM_BLOCKS_POOLED
        FreeBlock *&h = head();
        FreeBlock *b = static_cast<FreeBlock *>(p);
        b->next = h;
        h = b;
#else
        ::operator delete(p);
#endif
    }
};

// Blocks for exactly T; any other size (a class derived from T) goes to the
// general allocator. For class-specific operator new and sized delete.
template <class T>
void *takeFor(std::size_t n)
{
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
