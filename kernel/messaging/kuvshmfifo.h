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
    KUV_SHMFIFO_DEFAULT_KEY = 123456
};

// Process-private handle on an attached fifo.
struct kuv_shmfifo;

// Opens the fifo of `key`, creating the segment and its semaphores (keys key,
// key + 1 and key + 2) when absent. Attaching to an existing fifo discards a
// waiting block. Returns null, after a diagnostic line, when the segment or
// the semaphores cannot be created or attached.
KUV_EXPORT kuv_shmfifo *kuv_shmfifo_init(int key);

// Puts one block (block-size bytes, at most KUV_SHMFIFO_DATA_SIZE) when the
// fifo is empty; a non-zero value replaces the user value. false when full.
KUV_EXPORT bool kuv_shmfifo_put(kuv_shmfifo *fifo, int value, const void *block);

// Takes the waiting block into `block` (which must hold
// KUV_SHMFIFO_DATA_SIZE bytes) and the user value into *value. 1 when a
// block was taken, 0 when the fifo was empty.
KUV_EXPORT int kuv_shmfifo_get(kuv_shmfifo *fifo, int *value, void *block);

// Block size in bytes (never above KUV_SHMFIFO_DATA_SIZE); 0 on failure.
KUV_EXPORT int kuv_fifo_blksz_get(kuv_shmfifo *fifo);

// LED mask: bit n is LED n. Bits above 63 are ignored.
KUV_EXPORT kuint64 kuv_shmfifo_leds_get(kuv_shmfifo *fifo);
KUV_EXPORT void kuv_shmfifo_leds_set(kuv_shmfifo *fifo, unsigned int bit, bool on);

// Drops this process's attachment and frees the handle. The destroy that takes
// the shared attach count below 0 also removes the segment and the semaphores.
KUV_EXPORT void kuv_shmfifo_destroy(kuv_shmfifo *fifo);

typedef void (*kuv_signal_handler)(int);
// Installs `handler` for SIGINT and returns the previous one.
KUV_EXPORT kuv_signal_handler kuv_exit_interrupt(kuv_signal_handler handler);

} // namespace Zarvik
