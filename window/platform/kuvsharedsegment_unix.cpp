#include "window/platform/kuvsharedsegment_p.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

namespace Zarvik {
namespace kuvsegment {

int create(std::size_t bytes, std::string *why)
{
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id == -1)
        *why = std::strerror(errno);
    return id;
}

void *attach(int id, std::size_t bytes, std::string *why)
{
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
    return address;
}

void detach(void *address) { ::shmdt(address); }

void remove(int id) { ::shmctl(id, IPC_RMID, nullptr); }

} // namespace kuvsegment
} // namespace Zarvik
