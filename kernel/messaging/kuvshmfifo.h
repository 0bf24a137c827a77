#pragma once
// Mailbox in System V shared memory between the input process and the panel:
// one block of 1024 bytes with a record type beside it, guarded by a
// semaphore, plus a 64-bit LED mask. The segment layout is shared with other
// processes and must not change.

#include "kernel/kuvglobal.h"

namespace Zarvik {

enum {
    KUV_SHMFIFO_HEADER_SIZE = 40,
    KUV_SHMFIFO_DATA_SIZE = 1024,
    KUV_SHMFIFO_SEGMENT_SIZE = KUV_SHMFIFO_HEADER_SIZE + KUV_SHMFIFO_DATA_SIZE,
    KUV_SHMFIFO_DEFAULT_KEY = 123456,
    // Every function waits this long at most for the fifo's lock: a peer
    // that keeps it (stopped in a debugger, say) holds no caller for ever.
    // Without the lock a put returns false, a get 0, a read of the block
    // size 0; an attach and a destroy say so in one line (the attach fails,
    // the destroy leaves the fifo). The LED mask takes no lock.
    KUV_SHMFIFO_LOCK_LIMIT_MS = 200
};

// Process-private handle on an attached fifo.
struct kuv_shmfifo;

// Opens the fifo of `key`, creating the segment and its semaphores (keys key,
// key + 1 and key + 2) when absent. Attaching to an existing fifo discards a
// waiting block. Returns null, after a diagnostic line, when the segment or
// the semaphores cannot be created or attached. A semaphore key that another
// fifo uses (the fifo of key - 2, key - 1, key + 1 or key + 2) is never taken
// over: the fifo is refused, with a line naming that fifo.
KUV_EXPORT kuv_shmfifo *kuv_shmfifo_init(int key);

// The same for the one reader of the fifo (it holds the claim below): when
// the segment exists but its semaphores were removed (another program took
// them down), they are made again instead of waited for.
KUV_EXPORT kuv_shmfifo *kuv_shmfifo_init_reader(int key);

// For the reader: makes again the semaphores of its fifo that were removed
// while it ran, saying so in one line. true when all three are there (again);
// false, after a line, when one cannot be made.
KUV_EXPORT bool kuv_shmfifo_recover(kuv_shmfifo *fifo);

// Puts one block (block-size bytes, at most KUV_SHMFIFO_DATA_SIZE) when the
// fifo is empty; a non-zero value replaces the user value. false when full.
KUV_EXPORT bool kuv_shmfifo_put(kuv_shmfifo *fifo, int value, const void *block);

// Takes the waiting block into `block` (which must hold
// KUV_SHMFIFO_DATA_SIZE bytes) and the user value into *value. 1 when a
// block was taken, 0 when the fifo was empty (or its lock was kept: the
// block stays for the next get).
KUV_EXPORT int kuv_shmfifo_get(kuv_shmfifo *fifo, int *value, void *block);
// The same, also giving the number of bytes taken (the block size) in *size
// when a block was taken: what a reader hands on needs no second look at
// the fifo, which a peer keeping the lock would refuse.
KUV_EXPORT int kuv_shmfifo_get(kuv_shmfifo *fifo, int *value, void *block, int *size);

// Block size in bytes (never above KUV_SHMFIFO_DATA_SIZE); 0 on failure.
KUV_EXPORT int kuv_fifo_blksz_get(kuv_shmfifo *fifo);

// LED mask: bit n is LED n. Bits above 63 are ignored. Read and changed
// without the lock; a change of one bit never loses another's.
KUV_EXPORT kuint64 kuv_shmfifo_leds_get(kuv_shmfifo *fifo);
KUV_EXPORT void kuv_shmfifo_leds_set(kuv_shmfifo *fifo, unsigned int bit, bool on);

// Drops this process's attachment and frees the handle. The destroy that takes
// the shared attach count below 0 also removes the segment and the semaphores.
KUV_EXPORT void kuv_shmfifo_destroy(kuv_shmfifo *fifo);

// The key the programs and tools use: the environment variable KUV_FIFO_KEY
// when it holds a number from 1 to 2147483645 (decimal or 0x hex), otherwise
// KUV_SHMFIFO_DEFAULT_KEY. Tests and benchmarks that start panels set it to a
// key of their own so that they never meet a running panel. A bad value is
// reported once and the default is used.
KUV_EXPORT int kuv_shmfifo_key();

// Ownership: the one process that reads a fifo (the panel) holds a lock on
// the file kuv_shmfifo_lock_path(key), which also holds its pid. The system
// drops the lock when the process ends, crashes included.
struct kuv_shmfifo_owner {
    long pid;      // 0 when the lock file holds no readable pid
    char name[32]; // the owner's program name, empty when unknown
};

// Claims the fifo of `key` for this process. Returns a claim (>= 0) to hand
// back with kuv_shmfifo_unclaim (which removes the lock file) when done; -1 when another process owns the fifo
// (described in *owner when not null; a claim under way in another process
// is waited for, a limited time, until it names its owner or lets go); -2
// when the lock file cannot be used (a diagnostic line names the file and
// the reason).
KUV_EXPORT int kuv_shmfifo_claim(int key, kuv_shmfifo_owner *owner);
KUV_EXPORT void kuv_shmfifo_unclaim(int key, int claim);
// true when some process owns the fifo of `key` (described in *owner). The
// question takes nothing a claim needs, so it never makes one fail, and an
// owner is seen only once its pid can be read.
KUV_EXPORT bool kuv_shmfifo_owned(int key, kuv_shmfifo_owner *owner);
// "/tmp/kuvfifo-<key>.lock"
KUV_EXPORT const char *kuv_shmfifo_lock_path(int key, char *buffer, int size);

typedef void (*kuv_signal_handler)(int);
// Installs `handler` for SIGINT and returns the previous one.
KUV_EXPORT kuv_signal_handler kuv_exit_interrupt(kuv_signal_handler handler);

} // namespace Zarvik
