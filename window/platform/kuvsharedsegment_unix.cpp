// Threads: the window system's client and server sides of a process may
// attach and detach on different threads; the lock of process() guards the
// table of this process's mappings.

#include "window/platform/kuvsharedsegment_p.h"

#include "kernel/thread/kuvmutex.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace Zarvik {
namespace kuvsegment {

namespace {
// A segment is mapped once per process, however many stores attach it: a
// second mapping of the same memory would fault every page in again.
struct Mapping {
    int id;
    std::size_t bytes; // the segment's size
    int users;
};
// Never destroyed: a store may still detach while statics go at exit.
struct Mappings {
    CkuvMutex lock;
    std::map<void *, Mapping> table;
};
Mappings &process()
{
    static Mappings *const m = new Mappings;
    return *m;
}

std::map<void *, Mapping>::iterator mappingOf(std::map<void *, Mapping> &mappings, int id)
{
    auto it = mappings.begin();
    while (it != mappings.end() && it->second.id != id)
        ++it;
    return it;
}
} // namespace

int create(std::size_t bytes, std::string *why)
{
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id == -1)
        *why = std::strerror(errno);
    return id;
}

void *attach(int id, std::size_t bytes, std::string *why)
{
    Mappings &m = process();
    CkuvMutexLocker<CkuvMutex> l(&m.lock);
    std::map<void *, Mapping> &mappings = m.table;
    auto it = mappingOf(mappings, id);
    if (it != mappings.end()) {
        if (it->second.bytes < bytes) {
            *why = "missing or too small";
            return nullptr;
        }
        ++it->second.users;
        return it->first;
    }
    shmid_ds info;
    if (::shmctl(id, IPC_STAT, &info) == -1 || info.shm_segsz < bytes) {
        *why = "missing or too small";
        return nullptr;
    }
    void *address = ::shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        *why = std::strerror(errno);
        return nullptr;
    }
    // Marked at once, so that no segment outlives its last user even when a
    // process dies before it detaches.
    ::shmctl(id, IPC_RMID, nullptr);
#if defined(MADV_POPULATE_WRITE)
    // A store is painted whole before it is shown, and then copied whole to
    // the screen: its pages are taken in one call rather than one fault
    // each (a kernel without the call refuses it, and they come one by one).
    ::madvise(address, info.shm_segsz, MADV_POPULATE_WRITE);
#endif
    mappings[address] = Mapping{id, info.shm_segsz, 1};
    return address;
}

void detach(void *address)
{
    Mappings &m = process();
    CkuvMutexLocker<CkuvMutex> l(&m.lock);
    std::map<void *, Mapping> &mappings = m.table;
    auto it = mappings.find(address);
    if (it != mappings.end() && --it->second.users > 0)
        return;
    if (it != mappings.end())
        mappings.erase(it);
    ::shmdt(address);
}

void remove(int id) { ::shmctl(id, IPC_RMID, nullptr); }

} // namespace kuvsegment
} // namespace Zarvik
