// The input fifo on POSIX systems: a System V segment and semaphores (the
// Windows form: kuvshmfifo_win.cpp).

#include "kernel/messaging/kuvshmfifo_p.h"
#include "kernel/platform/kuvfileio.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace Zarvik {

namespace {

union semun_arg {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

// SEM_UNDO: a process that dies holding the lock must not freeze its peers.
bool semAdd(int semid, short delta)
{
    struct sembuf op;
    op.sem_num = 0;
    op.sem_op = delta;
    op.sem_flg = SEM_UNDO;
    while (::semop(semid, &op, 1) == -1) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

long long monotonicMs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// One peer stopped (in a debugger, say) while it holds the lock must not
// hold this process: the wait ends at its limit, interruptions included.
KuvFifoLock lock(kuv_shmfifo *fifo, int limitMs = KUV_SHMFIFO_LOCK_LIMIT_MS)
{
    struct sembuf op;
    op.sem_num = 0;
    op.sem_op = -1;
    op.sem_flg = SEM_UNDO;
    const long long deadline = monotonicMs() + limitMs;
    for (;;) {
        const long long left = deadline - monotonicMs();
        struct timespec limit = {0, 0};
        if (left > 0) {
            limit.tv_sec = time_t(left / 1000);
            limit.tv_nsec = long(left % 1000) * 1000L * 1000L;
        }
        if (::semtimedop(fifo->sem_lock, &op, 1, &limit) == 0)
            return KuvFifoLocked;
        if (errno == EAGAIN)
            return KuvFifoLockBusy;
        if (errno != EINTR)
            return KuvFifoLockFailed;
    }
}
void unlock(kuv_shmfifo *fifo) { semAdd(fifo->sem_lock, 1); }
int readOnce(const int &field) { return kuvFifoReadOnce(field); }

void removeSemaphore(int semid)
{
    if (semid != -1)
        ::semctl(semid, 0, IPC_RMID);
}

// The fifo other than `own` that a semaphore key belongs to (the fifo of key
// k takes k, k + 1 and k + 2): the first of them that has a segment, else 0.
int fifoOfSemaphore(int semKey, int own)
{
    for (int k = semKey - 2; k <= semKey; ++k)
        if (k > 0 && k != own && ::shmget(k, 0, 0) != -1)
            return k;
    return 0;
}

// Makes the semaphore of `key` with `value`. One left over by a fifo that no
// longer exists is taken over; one of another living fifo never is: then -1
// with *neighbour naming that fifo.
int createSemaphore(int key, int value, int own, int *neighbour)
{
    int semid = ::semget(key, 1, IPC_CREAT | IPC_EXCL | KUV_SHMFIFO_PERMISSIONS);
    if (semid == -1) {
        if (errno != EEXIST)
            return -1;
        *neighbour = fifoOfSemaphore(key, own);
        if (*neighbour != 0)
            return -1;
        semid = ::semget(key, 1, 0);
        if (semid == -1)
            return -1;
    }
    semun_arg arg;
    arg.val = value;
    if (::semctl(semid, 0, SETVAL, arg) == -1)
        return -1;
    return semid;
}

// The three semaphores of a fifo in key order, with the values they start with.
struct SemaphoreSlot {
    std::atomic<int> kuv_shmfifo::*field;
    int offset;
    int initial;
};
const SemaphoreSlot semaphoreSlots[] = {
    {&kuv_shmfifo::sem_key, 0, 0}, {&kuv_shmfifo::sem_key1, 1, 1}, {&kuv_shmfifo::sem_lock, 2, 1}};

// Makes those of the fifo's semaphores that are missing (id -1, or removed
// when `check`). false, after a line naming the key and the reason (unless
// `quiet`), when one cannot be made; *made counts those made.
bool makeSemaphores(kuv_shmfifo *fifo, const char *where, bool check, int *made, bool quiet = false)
{
    *made = 0;
    for (const SemaphoreSlot &slot : semaphoreSlots) {
        std::atomic<int> &id = fifo->*slot.field;
        if (id != -1 && (!check || ::semctl(id, 0, GETVAL) != -1))
            continue;
        const int key = fifo->key + slot.offset;
        int neighbour = 0;
        const int semid = createSemaphore(key, slot.initial, fifo->key, &neighbour);
        if (semid == -1) {
            if (quiet)
                return false;
            if (neighbour)
                kuvDebug("%s: the semaphore key %d of the fifo %d belongs to the fifo %d (a fifo takes its key and the "
                         "two after it); use keys at least 3 apart",
                         where, key, fifo->key, neighbour);
            else
                kuvDebug("%s: semget %d: %s", where, key, std::strerror(errno));
            return false;
        }
        id = semid;
        ++*made;
    }
    return true;
}

// The creator makes the semaphores right after the segment; an attacher that
// comes in between waits briefly for them.
bool lookUpSemaphores(kuv_shmfifo *fifo, int key)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        fifo->sem_key = ::semget(key, 1, 0);
        fifo->sem_key1 = ::semget(key + 1, 1, 0);
        fifo->sem_lock = ::semget(key + 2, 1, 0);
        if (fifo->sem_key != -1 && fifo->sem_key1 != -1 && fifo->sem_lock != -1)
            return true;
        if (errno != ENOENT)
            return false;
        struct timespec ts = {0, 2 * 1000 * 1000};
        ::nanosleep(&ts, nullptr);
    }
    return false;
}

void freeHandle(kuv_shmfifo *fifo)
{
    if (fifo->shm)
        ::shmdt(fifo->shm);
    std::free(fifo);
}

void removeAll(kuv_shmfifo *fifo)
{
    if (fifo->shmid != -1)
        ::shmctl(fifo->shmid, IPC_RMID, nullptr);
    removeSemaphore(fifo->sem_key);
    removeSemaphore(fifo->sem_key1);
    removeSemaphore(fifo->sem_lock);
}

} // namespace

KuvFifoLock kuvFifoLock(kuv_shmfifo *fifo, int limitMs) { return lock(fifo, limitMs); }
void kuvFifoUnlock(kuv_shmfifo *fifo) { unlock(fifo); }

namespace {
// With `kept`, a lock another process keeps is not said but reported there.
kuv_shmfifo *openFifo(int key, bool reader, bool *kept = nullptr, int lockLimitMs = KUV_SHMFIFO_LOCK_LIMIT_MS)
{
    if (kept)
        *kept = false;
    kuv_shmfifo *fifo = static_cast<kuv_shmfifo *>(std::calloc(1, sizeof(kuv_shmfifo)));
    KUV_ASSERT(fifo);
    fifo->shmid = fifo->sem_key = fifo->sem_key1 = fifo->sem_lock = -1;
    fifo->key = key;
    const char *where = reader ? "kuv_shmfifo_init_reader" : "kuv_shmfifo_init";

    bool created = false;
    for (;;) {
        fifo->shmid = ::shmget(key, KUV_SHMFIFO_SEGMENT_SIZE, 0);
        if (fifo->shmid != -1 || errno != ENOENT)
            break;
        // Exclusive creation: of two processes starting together, one creates
        // and the other attaches.
        fifo->shmid = ::shmget(key, KUV_SHMFIFO_SEGMENT_SIZE, IPC_CREAT | IPC_EXCL | KUV_SHMFIFO_PERMISSIONS);
        if (fifo->shmid != -1) {
            created = true;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    if (fifo->shmid == -1) {
        const int e = errno;
        std::perror("shmget");
        errno = e;
        kuvDebug("%s: shmget %d: %s", where, key, std::strerror(e));
        std::free(fifo);
        return nullptr;
    }

    void *addr = ::shmat(fifo->shmid, nullptr, 0);
    if (addr == reinterpret_cast<void *>(-1)) {
        kuvDebug("%s: shmat %d: %s", where, key, std::strerror(errno));
        if (created)
            ::shmctl(fifo->shmid, IPC_RMID, nullptr);
        std::free(fifo);
        return nullptr;
    }
    fifo->shm = static_cast<kuv_shmfifo_header *>(addr);
    fifo->data = static_cast<unsigned char *>(addr) + KUV_SHMFIFO_HEADER_SIZE;

    kuv_shmfifo_header *h = fifo->shm;
    if (created) {
        // Header first, semaphores last: attachers wait for the lock to exist.
        h->block_size = KUV_SHMFIFO_DATA_SIZE;
        h->full = 0;
        h->attach_count = 0;
        h->read_index = 0;
        h->write_index = 0;
        h->value = 0;
        h->blocks = 1;
        int made = 0;
        if (!makeSemaphores(fifo, where, false, &made)) {
            // Only what this call made goes.
            removeAll(fifo);
            freeHandle(fifo);
            return nullptr;
        }
        return fifo;
    }

    // The reader does not wait for semaphores another program removed: it
    // makes them again (a writer waits for them as for a creator's).
    bool found = lookUpSemaphores(fifo, key);
    if (!found && reader && errno == ENOENT) {
        int made = 0;
        found = makeSemaphores(fifo, where, false, &made);
        if (found)
            kuvDebug("%s: the fifo %d had lost %d of its semaphores (keys %d to %d); made again", where, key, made,
                     key, key + 2);
        else {
            freeHandle(fifo);
            return nullptr;
        }
    }
    const KuvFifoLock locked = found ? lock(fifo, lockLimitMs) : KuvFifoLockFailed;
    if (locked != KuvFifoLocked) {
        if (locked == KuvFifoLockBusy && kept)
            *kept = true;
        else if (locked == KuvFifoLockBusy)
            kuvFifoSayBusy(where, fifo, lockLimitMs, "not opened");
        else
            kuvDebug("%s: semget %d: %s", where, key, std::strerror(errno));
        freeHandle(fifo);
        return nullptr;
    }
    h->full = 0;
    h->read_index = 0;
    h->write_index = 0;
    h->value = 0;
    h->attach_count = readOnce(h->attach_count) + 1;
    unlock(fifo);
    return fifo;
}
} // namespace

kuv_shmfifo *kuv_shmfifo_init(int key) { return openFifo(key, false); }

kuv_shmfifo *kuv_shmfifo_init_reader(int key) { return openFifo(key, true); }

kuv_shmfifo *kuvFifoAttach(int key, bool *kept, int lockLimitMs) { return openFifo(key, false, kept, lockLimitMs); }

bool kuv_shmfifo_recover(kuv_shmfifo *fifo)
{
    if (!fifo)
        return false;
    int made = 0;
    // Tried again and again by the reader: a refusal is said once.
    const bool whole = makeSemaphores(fifo, "kuv_shmfifo_recover", true, &made, fifo->recoverFailed);
    fifo->recoverFailed = !whole;
    if (made > 0)
        kuvDebug("kuv_shmfifo_recover: %d semaphores of the fifo %d (keys %d to %d) were removed by another program; "
                 "made again",
                 made, fifo->key, fifo->key, fifo->key + 2);
    return whole;
}

void kuvFifoDetach(kuv_shmfifo *fifo, int lockLimitMs)
{
    if (!fifo)
        return;
    // Without the lock the semaphores are gone (another process removed the
    // fifo) or a peer keeps it: only this process's mapping is dropped, and
    // a fifo still there stays for its next user.
    const KuvFifoLock locked = lock(fifo, lockLimitMs);
    if (locked == KuvFifoLocked) {
        const int count = readOnce(fifo->shm->attach_count) - 1;
        fifo->shm->attach_count = count;
        unlock(fifo);
        if (count < 0)
            removeAll(fifo);
    } else if (locked == KuvFifoLockBusy) {
        kuvFifoSayBusy("kuv_shmfifo_destroy", fifo, lockLimitMs, "the fifo is left as it is");
    }
    freeHandle(fifo);
}

const char *kuv_shmfifo_lock_path(int key, char *buffer, int size)
{
    std::snprintf(buffer, std::size_t(size), "/tmp/kuvfifo-%d.lock", key);
    return buffer;
}

void kuvFifoProgramName(long pid, char *name, int size)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/comm", pid);
    FILE *comm = std::fopen(path, "r");
    if (!comm)
        return;
    if (std::fgets(name, size, comm))
        name[std::strcspn(name, "\n")] = '\0';
    std::fclose(comm);
}

namespace {

// Open-file-description locks: they belong to the descriptor, not to the
// process, so two claims in one process exclude each other too, and a
// query does not disturb a lock this process holds. A question looks at the
// name only, so an owner is never seen before its pid can be read.
struct flock byteAt(int at)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return fl;
}

bool lockByte(int fd, int at)
{
    struct flock fl = byteAt(at);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

} // namespace

bool kuvFifoNamed(int fd)
{
    struct flock fl = byteAt(KUV_SHMFIFO_NAME_BYTE);
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

KuvFifoClaimTry kuvFifoTryClaim(const char *path, const CkuvFifoDeadline &, int *fd)
{
    *fd = kuv_open(path, O_RDWR | O_CREAT, 0664);
    if (*fd == -1) {
        kuvDebug("kuv_shmfifo_claim: %s: %s", path, std::strerror(errno));
        return KuvFifoClaimFailed;
    }
    if (!lockByte(*fd, KUV_SHMFIFO_CLAIM_BYTE)) {
        const int e = errno;
        if (e == EAGAIN || e == EACCES)
            return KuvFifoClaimTaken;
        kuvDebug("kuv_shmfifo_claim: %s: %s", path, std::strerror(e));
        ::close(*fd);
        return KuvFifoClaimFailed;
    }
    // An owner that let go removed the file after we opened it: the lock
    // on the removed file counts for nothing, take the new file's.
    struct stat opened, onDisk;
    if (::fstat(*fd, &opened) != 0 || ::stat(path, &onDisk) != 0 || opened.st_ino != onDisk.st_ino
        || opened.st_dev != onDisk.st_dev) {
        ::close(*fd);
        return KuvFifoClaimAgain;
    }
    char pid[32];
    const int n = std::snprintf(pid, sizeof pid, "%ld\n", long(::getpid()));
    if (::ftruncate(*fd, 0) != 0 || ::pwrite(*fd, pid, std::size_t(n), 0) != n)
        kuvDebug("kuv_shmfifo_claim: %s: cannot write the pid: %s", path, std::strerror(errno));
    // Nobody else locks the name while the claim is ours.
    if (!lockByte(*fd, KUV_SHMFIFO_NAME_BYTE)) {
        kuvDebug("kuv_shmfifo_claim: %s: cannot name the owner: %s", path, std::strerror(errno));
        ::close(*fd);
        return KuvFifoClaimFailed;
    }
    return KuvFifoClaimed;
}

void kuv_shmfifo_unclaim(int key, int claim)
{
    if (claim < 0)
        return;
    // Removed while still locked: a claimer that opened the old file finds
    // out and takes the new one. Only by the claiming process: a forked
    // child shares the descriptor but not the claim.
    kuv_shmfifo_owner self;
    kuvFifoDescribeOwner(claim, &self);
    char path[KUV_SHMFIFO_LOCK_PATH_BYTES];
    if (self.pid == long(::getpid()))
        ::unlink(kuv_shmfifo_lock_path(key, path, sizeof path));
    ::close(claim);
}

kuv_signal_handler kuv_exit_interrupt(kuv_signal_handler handler)
{
    struct sigaction action, previous;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGINT, &action, &previous) == -1)
        return SIG_ERR;
    return previous.sa_handler;
}

} // namespace Zarvik
