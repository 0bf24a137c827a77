// Threads: refill() runs on any thread; the chunk registry is under its lock.

#include "window/views/kuvitemblocks_p.h"

#include "kernel/thread/kuvmutex.h"

#include <vector>

namespace Zarvik {

namespace kuvitemblocks {

namespace {

const std::size_t kChunkBytes = 32 * 1024;

struct Registry {
    CkuvMutex lock;
    std::vector<void *> chunks; // under lock; never freed
};

Registry &registry()
{
    // Never destroyed: blocks may be given back while the process ends.
    static Registry *r = new Registry;
    return *r;
}

} // namespace

void refill(FreeBlock **head, std::size_t size)
{
    const std::size_t count = kChunkBytes / size > 8 ? kChunkBytes / size : 8;
    char *chunk = static_cast<char *>(::operator new(count * size));
    {
        Registry &r = registry();
        CkuvMutexLocker<CkuvMutex> locker(&r.lock);
        r.chunks.push_back(chunk);
    }
    // Handed out from the chunk's start.
    for (std::size_t i = count; i-- > 0;) {
        FreeBlock *b = reinterpret_cast<FreeBlock *>(chunk + i * size);
        b->next = *head;
        *head = b;
    }
}

} // namespace kuvitemblocks

} // namespace Zarvik
