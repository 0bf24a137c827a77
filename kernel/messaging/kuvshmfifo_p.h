#pragma once
// Shared layout of the fifo segment and the process-private handle.

#include "kernel/messaging/kuvshmfifo.h"

#include <atomic>
#include <cstddef>
#include <ctime>

namespace Zarvik {

// Header at the start of the segment; little-endian, as every peer writes it.
// Another process may write any of these fields: read each once, then check.
struct kuv_shmfifo_header {
    int full;            // 1 while a block waits
    int attach_count;    // 0 at creation, +1 per later attach, -1 per destroy
    unsigned int value;  // user value (record type)
    int read_index;
    int write_index;
    int blocks;          // 1
    int block_size;      // 1024
    int reserved;
    kuint64 leds;
};

static_assert(offsetof(kuv_shmfifo_header, full) == 0, "fifo layout");
static_assert(offsetof(kuv_shmfifo_header, attach_count) == 4, "fifo layout");
static_assert(offsetof(kuv_shmfifo_header, value) == 8, "fifo layout");
static_assert(offsetof(kuv_shmfifo_header, read_index) == 12, "fifo layout");
static_assert(offsetof(kuv_shmfifo_header, write_index) == 16, "fifo layout");
static_assert(offsetof(kuv_shmfifo_header, blocks) == 20, "fifo layout");
static_assert(offsetof(kuv_shmfifo_header, block_size) == 24, "fifo layout");
static_assert(offsetof(kuv_shmfifo_header, leds) == 32, "fifo layout");
static_assert(sizeof(kuv_shmfifo_header) == KUV_SHMFIFO_HEADER_SIZE, "fifo layout");

// The semaphore ids change only when the reader makes removed ones again
// (kuv_shmfifo_recover, on its own thread) while its owner may wake it.
struct kuv_shmfifo {
    kuv_shmfifo_header *shm;
    unsigned char *data;  // shm + 40
    int shmid;
    std::atomic<int> sem_key1; // key + 1
    std::atomic<int> sem_key;  // key
    std::atomic<int> sem_lock; // key + 2
    int key;
    bool recoverFailed; // said once until a recovery works again
};

// Segment and semaphore permissions: owner and group read and write.
enum { KUV_SHMFIFO_PERMISSIONS = 0660 };

// true while a block waits to be read; false when empty or on failure.
KUV_EXPORT bool kuv_shmfifo_pending(kuv_shmfifo *fifo);

// The system's side of the fifo (kuvshmfifo_unix.cpp, kuvshmfifo_win.cpp)
// under the blocks and LEDs of kuvshmfifoblocks.cpp: the cross-process lock
// around the header and data. The lock is waited for at most limitMs
// (KUV_SHMFIFO_LOCK_LIMIT_MS for the public calls; 0: one try): busy when a
// peer kept it that long.
enum KuvFifoLock { KuvFifoLocked, KuvFifoLockBusy, KuvFifoLockFailed };
KuvFifoLock kuvFifoLock(kuv_shmfifo *fifo, int limitMs = KUV_SHMFIFO_LOCK_LIMIT_MS);
void kuvFifoUnlock(kuv_shmfifo *fifo);

// What a put found: done, the fifo full, its lock kept by another process
// past the limit, or the lock not to be had at all (removed, say).
// kuv_shmfifo_put is true for done only; a writer that gives up says which.
enum KuvFifoPut { KuvFifoPutDone, KuvFifoPutFull, KuvFifoPutBusy, KuvFifoPutFailed };
// The lock is waited for at most lockLimitMs.
KUV_EXPORT KuvFifoPut kuvFifoPutBlock(kuv_shmfifo *fifo, int value, const void *block,
                                      int lockLimitMs = KUV_SHMFIFO_LOCK_LIMIT_MS);

// What a get found, as a put's outcome: done, the fifo empty, its lock kept
// by another process past the limit, or the lock not to be had at all.
// kuv_shmfifo_get is 1 for done only; a reader that gives up says which.
enum KuvFifoGet { KuvFifoGetDone, KuvFifoGetEmpty, KuvFifoGetBusy, KuvFifoGetFailed };
KUV_EXPORT KuvFifoGet kuvFifoGetBlock(kuv_shmfifo *fifo, int *value, void *block, int *size,
                                      int lockLimitMs = KUV_SHMFIFO_LOCK_LIMIT_MS);

// kuv_shmfifo_init, but a lock kept by another process past lockLimitMs is
// not said: null with *kept set, so that the caller may try again and say it
// itself. Any other failure is said as by kuv_shmfifo_init (*kept false).
KUV_EXPORT kuv_shmfifo *kuvFifoAttach(int key, bool *kept, int lockLimitMs = KUV_SHMFIFO_LOCK_LIMIT_MS);

// kuv_shmfifo_destroy, waiting for the lock at most lockLimitMs.
KUV_EXPORT void kuvFifoDetach(kuv_shmfifo *fifo, int lockLimitMs = KUV_SHMFIFO_LOCK_LIMIT_MS);

// One line: `where` did not get the lock of the fifo in limitMs, and what
// became of the call.
void kuvFifoSayBusy(const char *where, const kuv_shmfifo *fifo, int limitMs, const char *outcome);

// The one limit of a claim or a question (kuvFifoClaim, kuvFifoOwned), for
// all of their waits together, with a pause of 1 ms between looks: every
// step of the call is handed this deadline, none starts a limit of its own.
// Measured on the monotonic clock; a test may measure it in pauses instead
// (stepped: each pause takes 1 ms of the time left and calls onPause).
class KUV_EXPORT CkuvFifoDeadline {
public:
    explicit CkuvFifoDeadline(int limitMs);
    static CkuvFifoDeadline stepped(int limitMs, void (*onPause)(void *), void *context);
    bool passed() const;
    void pause() const;

private:
    timespec m_at;
    void (*m_onPause)(void *) = nullptr;
    void *m_context = nullptr;
    mutable int m_steppedLeftMs = 0;
};

// How long the public claim and question wait for another claim to name
// its owner (or to let go).
enum { KUV_SHMFIFO_NAME_WAIT_MS = 5000 };

// kuv_shmfifo_claim and kuv_shmfifo_owned, ending by `deadline`.
KUV_EXPORT int kuvFifoClaim(int key, kuv_shmfifo_owner *owner, const CkuvFifoDeadline &deadline);
KUV_EXPORT bool kuvFifoOwned(int key, kuv_shmfifo_owner *owner, const CkuvFifoDeadline &deadline);

// A lock path in UTF-8, on every system: up to three bytes for each UTF-16
// unit of Windows' longest temporary folder (260 units).
enum { KUV_SHMFIFO_LOCK_PATH_BYTES = 3 * 260 + 64 };

// The claim's bytes of the lock file, beyond the pid: the claim, one owner at
// a time, and the name, which the owner locks once its pid is written.
enum { KUV_SHMFIFO_CLAIM_BYTE = 4096, KUV_SHMFIFO_NAME_BYTE = 4097 };

// Claims, the system's side (kuvshmfifo_unix.cpp, kuvshmfifo_win.cpp). One
// try at the claim of the lock file at `path`: Claimed, *fd the claim with
// the pid written and named; Taken, another holds the claim and *fd is open
// on the file, for the caller to ask about and close; Again, try again (the
// file went while it was claimed); Failed, said in one line. Waits no longer
// than `deadline`.
enum KuvFifoClaimTry { KuvFifoClaimed, KuvFifoClaimTaken, KuvFifoClaimAgain, KuvFifoClaimFailed };
KuvFifoClaimTry kuvFifoTryClaim(const char *path, const CkuvFifoDeadline &deadline, int *fd);
// Whether an owner has named itself in the lock file fd.
bool kuvFifoNamed(int fd);

// The owner the lock file fd names, into *owner when not null: its pid and
// its program name; false (*owner cleared) while the file holds no pid.
bool kuvFifoDescribeOwner(int fd, kuv_shmfifo_owner *owner);
// The system's side: the program name of the process `pid` into `name`
// (`size` bytes), left as it is when unknown.
void kuvFifoProgramName(long pid, char *name, int size);

// The header is written by other processes: every field is read once.
inline int kuvFifoReadOnce(const int &field) { return *static_cast<const volatile int *>(&field); }

} // namespace Zarvik
