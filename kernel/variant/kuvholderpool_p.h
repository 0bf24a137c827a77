#pragma once
// Small blocks for the shared holders of variant values (a std::string value
// and its text take one block). Large item models make one per text cell, and
// the general allocator's work on them (and its merging of the freed ones when
// a large table goes) cost about a quarter of building and clearing a model.
//
// Threads: every thread takes blocks from a pool of its own, without a lock.
// Each block names the pool it came from. A block given back on its pool's
// thread joins that pool's list; one given back on another thread (values
// travel between threads) is pushed onto the pool's list of returns, without
// a lock, and the owner takes that list in whole when its own runs dry. So a
// pool holds at most as many blocks as its threads had in use at once. When a
// thread ends its pool waits in the registry (under the registry's lock) for
// the next thread that needs one; returns keep reaching it meanwhile. Chunks
// are kept until the process ends. Under AddressSanitizer, and on Windows
// (whose thread-end hooks run in no fixed order with the emulated thread
// storage), blocks come straight from the allocator.

#include "kernel/kuvglobal.h"
#include "kernel/kuvsanitizer_p.h"

#include <cstddef>

namespace Zarvik {

#if KUV_ADDRESS_SANITIZER || defined(_WIN32)
#define KUV_HOLDER_POOL 0
#else
#define KUV_HOLDER_POOL 1
#endif

class KUV_EXPORT CkuvHolderPool {
public:
    // Bytes a block holds for its user, aligned for any scalar.
    static constexpr std::size_t Capacity = 48;

    static void *take();
    static void give(void *p);

    // For tests: blocks carved for the calling thread's pool so far (0 when
    // it has none), and pools made in the process.
    static std::size_t blocksOfThisThread();
    static int poolsMade();
};

} // namespace Zarvik
