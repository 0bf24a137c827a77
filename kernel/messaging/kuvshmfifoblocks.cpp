// The blocks and LEDs of the input fifo over the system's lock, and the
// claim of its lock file over the system's byte locks (kuvshmfifo_unix.cpp,
// kuvshmfifo_win.cpp). None of them touches the key semaphores (keys key and
// key + 1): those are only made and removed.

#include "kernel/messaging/kuvshmfifo_p.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/platform/kuvposix_p.h"
#include "kernel/platform/kuvsystem_p.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Zarvik {

namespace {

// The geometry is clamped to the data area that really exists.
struct Geometry {
    int blocks;
    int blockSize;
};

Geometry geometry(const kuv_shmfifo_header *h)
{
    Geometry g;
    g.blockSize = kuvFifoReadOnce(h->block_size);
    if (g.blockSize <= 0 || g.blockSize > KUV_SHMFIFO_DATA_SIZE)
        g.blockSize = KUV_SHMFIFO_DATA_SIZE;
    g.blocks = kuvFifoReadOnce(h->blocks);
    const int maxBlocks = KUV_SHMFIFO_DATA_SIZE / g.blockSize;
    if (g.blocks <= 0 || g.blocks > maxBlocks)
        g.blocks = g.blocks <= 0 ? 1 : maxBlocks;
    return g;
}

int clampIndex(int index, const Geometry &g) { return index >= 0 && index < g.blocks ? index : 0; }

} // namespace

bool kuv_shmfifo_put(kuv_shmfifo *fifo, int value, const void *block)
{
    return kuvFifoPutBlock(fifo, value, block) == KuvFifoPutDone;
}

KuvFifoPut kuvFifoPutBlock(kuv_shmfifo *fifo, int value, const void *block, int lockLimitMs)
{
    if (!fifo || !block)
        return KuvFifoPutFailed;
    const KuvFifoLock locked = kuvFifoLock(fifo, lockLimitMs);
    if (locked != KuvFifoLocked)
        return locked == KuvFifoLockBusy ? KuvFifoPutBusy : KuvFifoPutFailed;
    kuv_shmfifo_header *h = fifo->shm;
    bool done = false;
    if (kuvFifoReadOnce(h->full) == 0) {
        const Geometry g = geometry(h);
        const int index = clampIndex(kuvFifoReadOnce(h->write_index), g);
        if (value != 0)
            h->value = static_cast<unsigned int>(value);
        std::memcpy(fifo->data + index * g.blockSize, block, g.blockSize);
        h->full = 1;
        h->write_index = (index + 1) % g.blocks;
        done = true;
    }
    kuvFifoUnlock(fifo);
    return done ? KuvFifoPutDone : KuvFifoPutFull;
}

int kuv_shmfifo_get(kuv_shmfifo *fifo, int *value, void *block) { return kuv_shmfifo_get(fifo, value, block, nullptr); }

int kuv_shmfifo_get(kuv_shmfifo *fifo, int *value, void *block, int *size)
{
    return kuvFifoGetBlock(fifo, value, block, size) == KuvFifoGetDone ? 1 : 0;
}

KuvFifoGet kuvFifoGetBlock(kuv_shmfifo *fifo, int *value, void *block, int *size, int lockLimitMs)
{
    if (!fifo || !block)
        return KuvFifoGetFailed;
    const KuvFifoLock locked = kuvFifoLock(fifo, lockLimitMs);
    if (locked != KuvFifoLocked)
        return locked == KuvFifoLockBusy ? KuvFifoGetBusy : KuvFifoGetFailed;
    kuv_shmfifo_header *h = fifo->shm;
    bool taken = false;
    if (kuvFifoReadOnce(h->full) != 0) {
        const Geometry g = geometry(h);
        const int index = clampIndex(kuvFifoReadOnce(h->read_index), g);
        if (value)
            *value = static_cast<int>(*static_cast<const volatile unsigned int *>(&h->value));
        std::memcpy(block, fifo->data + index * g.blockSize, g.blockSize);
        h->read_index = (index + 1) % g.blocks;
        h->full = 0;
        taken = true;
        if (size)
            *size = g.blockSize;
    }
    kuvFifoUnlock(fifo);
    return taken ? KuvFifoGetDone : KuvFifoGetEmpty;
}

bool kuv_shmfifo_pending(kuv_shmfifo *fifo)
{
    if (!fifo || kuvFifoLock(fifo) != KuvFifoLocked)
        return false;
    const bool full = kuvFifoReadOnce(fifo->shm->full) != 0;
    kuvFifoUnlock(fifo);
    return full;
}

int kuv_fifo_blksz_get(kuv_shmfifo *fifo)
{
    if (!fifo || kuvFifoLock(fifo) != KuvFifoLocked)
        return 0;
    const int size = geometry(fifo->shm).blockSize;
    kuvFifoUnlock(fifo);
    return size;
}

// The LED mask is read and written without the lock, so that a peer keeping
// the lock loses no LED change. It is 64 bits wide and a 32-bit peer cannot
// change it in one access: each bit lives in one 32-bit half, changed by an
// atomic read-modify-write of that half alone, so concurrent changes of other
// bits are never lost. A read takes the halves one after the other.
static volatile kuint32 *ledHalf(kuv_shmfifo *fifo, unsigned int half)
{
    static const kuint64 probe = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char *>(&probe) == 1;
    return reinterpret_cast<volatile kuint32 *>(&fifo->shm->leds) + (littleEndian ? half : 1 - half);
}

kuint64 kuv_shmfifo_leds_get(kuv_shmfifo *fifo)
{
    if (!fifo)
        return 0;
    const kuint64 low = __atomic_load_n(ledHalf(fifo, 0), __ATOMIC_SEQ_CST);
    const kuint64 high = __atomic_load_n(ledHalf(fifo, 1), __ATOMIC_SEQ_CST);
    return high << 32 | low;
}

void kuv_shmfifo_leds_set(kuv_shmfifo *fifo, unsigned int bit, bool on)
{
    if (!fifo || bit > 63)
        return;
    volatile kuint32 *half = ledHalf(fifo, bit / 32);
    const kuint32 mask = kuint32(1) << (bit % 32);
    if (on)
        __atomic_fetch_or(half, mask, __ATOMIC_SEQ_CST);
    else
        __atomic_fetch_and(half, ~mask, __ATOMIC_SEQ_CST);
}

int kuv_shmfifo_key()
{
    const char *text = std::getenv("KUV_FIFO_KEY");
    if (!text || !*text)
        return KUV_SHMFIFO_DEFAULT_KEY;
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 0);
    // key + 2 is the lock semaphore's key: it must fit too.
    if (errno == 0 && end != text && *end == '\0' && v >= 1 && v <= 0x7fffffffLL - 2)
        return int(v);
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        kuvDebug("KUV_FIFO_KEY: \"%s\" is not a key from 1 to 2147483645; using %d", text,
                 int(KUV_SHMFIFO_DEFAULT_KEY));
    return KUV_SHMFIFO_DEFAULT_KEY;
}

void kuvFifoSayBusy(const char *where, const kuv_shmfifo *fifo, int limitMs, const char *outcome)
{
    kuvDebug("%s: the lock of the fifo %d was kept by another process for %d ms; %s", where, fifo->key, limitMs,
             outcome);
}

void kuv_shmfifo_destroy(kuv_shmfifo *fifo) { kuvFifoDetach(fifo); }

bool kuvFifoDescribeOwner(int fd, kuv_shmfifo_owner *owner)
{
    if (owner) {
        owner->pid = 0;
        owner->name[0] = '\0';
    }
    char text[32] = {};
    const auto n = pread(fd, text, sizeof text - 1, 0);
    const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    if (pid <= 0)
        return false;
    if (owner) {
        owner->pid = pid;
        kuvFifoProgramName(pid, owner->name, int(sizeof owner->name));
    }
    return true;
}

namespace {

const unsigned long long PauseNs = 1000 * 1000;

// The owner named in the lock file, in *owner: false while none is named.
// A pid not yet readable (an owner letting go while the next writes its
// own) is read again until the deadline: then true, *owner cleared.
bool namedOwner(int fd, kuv_shmfifo_owner *owner, const CkuvFifoDeadline &deadline)
{
    while (kuvFifoNamed(fd)) {
        if (kuvFifoDescribeOwner(fd, owner) || deadline.passed())
            return true;
        deadline.pause();
    }
    return false;
}

} // namespace

CkuvFifoDeadline::CkuvFifoDeadline(int limitMs) : m_at(kuv_monotonic_deadline_ms(limitMs > 0 ? limitMs : 0)) {}

CkuvFifoDeadline CkuvFifoDeadline::stepped(int limitMs, void (*onPause)(void *), void *context)
{
    CkuvFifoDeadline d(0);
    d.m_onPause = onPause;
    d.m_context = context;
    d.m_steppedLeftMs = limitMs;
    return d;
}

bool CkuvFifoDeadline::passed() const
{
    return m_onPause ? m_steppedLeftMs <= 0 : kuv_monotonic_ns_until(m_at) <= 0;
}

void CkuvFifoDeadline::pause() const
{
    if (!m_onPause) {
        kuv_sleep_ns(PauseNs);
        return;
    }
    --m_steppedLeftMs;
    m_onPause(m_context);
}

int kuv_shmfifo_claim(int key, kuv_shmfifo_owner *owner)
{
    return kuvFifoClaim(key, owner, CkuvFifoDeadline(KUV_SHMFIFO_NAME_WAIT_MS));
}

bool kuv_shmfifo_owned(int key, kuv_shmfifo_owner *owner)
{
    return kuvFifoOwned(key, owner, CkuvFifoDeadline(KUV_SHMFIFO_NAME_WAIT_MS));
}

int kuvFifoClaim(int key, kuv_shmfifo_owner *owner, const CkuvFifoDeadline &deadline)
{
    char path[KUV_SHMFIFO_LOCK_PATH_BYTES];
    kuv_shmfifo_lock_path(key, path, sizeof path);
    for (;; deadline.pause()) {
        int fd = -1;
        switch (kuvFifoTryClaim(path, deadline, &fd)) {
        case KuvFifoClaimed:
            return fd;
        case KuvFifoClaimFailed:
            return -2;
        case KuvFifoClaimAgain:
            if (!deadline.passed())
                continue;
            kuvDebug("kuv_shmfifo_claim: %s: replaced again and again while claimed", path);
            return -2;
        case KuvFifoClaimTaken:
            break;
        }
        // Another claim: its owner is named in a moment, or it lets go.
        const bool known = namedOwner(fd, owner, deadline);
        const bool refused = known || deadline.passed();
        if (refused && !known)
            kuvFifoDescribeOwner(fd, owner);
        ::close(fd);
        if (refused)
            return -1;
    }
}

bool kuvFifoOwned(int key, kuv_shmfifo_owner *owner, const CkuvFifoDeadline &deadline)
{
    char path[KUV_SHMFIFO_LOCK_PATH_BYTES];
    kuv_shmfifo_lock_path(key, path, sizeof path);
    const int fd = kuv_open(path, O_RDONLY, 0);
    if (fd == -1)
        return false;
    const bool owned = namedOwner(fd, owner, deadline);
    ::close(fd);
    return owned;
}

} // namespace Zarvik
