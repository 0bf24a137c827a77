// The input fifo on Windows: the segment is a named file mapping
// "Local\kuvfifo-<key>", the lock a named mutex "Local\kuvfifo-<key>-lock"
// (abandoned by a process that dies holding it, so its peers go on), and the
// key semaphore a named semaphore "Local\kuvfifo-<key>-key", which is only
// made and closed. The layout of the segment is the one of the POSIX fifo.
// The mapping goes when its last handle is closed.

#include "kernel/messaging/kuvshmfifo_p.h"

#include "kernel/platform/kuvfileio.h"
#include "kernel/platform/kuvfolders.h"
#include "kernel/platform/kuvwin_p.h"

#include "kernel/platform/kuvposix_win_p.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace Zarvik {

namespace {

struct WinFifo {
    kuv_shmfifo base;
    HANDLE mapping;
    HANDLE lock;
    HANDLE key;
};

WinFifo *win(kuv_shmfifo *fifo) { return reinterpret_cast<WinFifo *>(fifo); }

std::wstring objectName(int key, const char *suffix)
{
    char name[64];
    std::snprintf(name, sizeof name, "Local\\kuvfifo-%d%s", key, suffix);
    return std::wstring(name, name + std::strlen(name));
}

// A peer stopped while it holds the lock must not hold this process.
KuvFifoLock lock(kuv_shmfifo *fifo, int limitMs = KUV_SHMFIFO_LOCK_LIMIT_MS)
{
    const DWORD r = WaitForSingleObject(win(fifo)->lock, DWORD(limitMs > 0 ? limitMs : 0));
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)
        return KuvFifoLocked;
    return r == WAIT_TIMEOUT ? KuvFifoLockBusy : KuvFifoLockFailed;
}
void unlock(kuv_shmfifo *fifo) { ReleaseMutex(win(fifo)->lock); }

int readOnce(const int &field) { return kuvFifoReadOnce(field); }

void freeHandle(WinFifo *f)
{
    if (f->base.shm)
        UnmapViewOfFile(f->base.shm);
    for (HANDLE h : {f->mapping, f->lock, f->key}) {
        if (h)
            CloseHandle(h);
    }
    delete f;
}

// The line names the step and the key, as the POSIX fifo's do.
void fail(const char *step, int key, WinFifo *f)
{
    kuvDebug("kuv_shmfifo_init: %s %d: %s", step, key, kuvWinErrorText(GetLastError()).toUtf8().constData());
    freeHandle(f);
}

} // namespace

KuvFifoLock kuvFifoLock(kuv_shmfifo *fifo, int limitMs) { return lock(fifo, limitMs); }
void kuvFifoUnlock(kuv_shmfifo *fifo) { unlock(fifo); }

kuv_shmfifo *kuv_shmfifo_init(int key) { return kuvFifoAttach(key, nullptr); }

// With `kept`, a lock another process keeps is not said but reported there.
kuv_shmfifo *kuvFifoAttach(int key, bool *kept, int lockLimitMs)
{
    if (kept)
        *kept = false;
    WinFifo *f = new WinFifo();
    f->base.key = key;
    // The lock first: the creator fills the header while holding it.
    f->lock = CreateMutexW(nullptr, FALSE, objectName(key, "-lock").c_str());
    if (!f->lock) {
        fail("CreateMutex", key, f);
        return nullptr;
    }
    f->key = CreateSemaphoreW(nullptr, 0, 0x7fffffff, objectName(key, "-key").c_str());
    if (!f->key) {
        fail("CreateSemaphore", key, f);
        return nullptr;
    }
    const KuvFifoLock locked = lock(&f->base, lockLimitMs);
    if (locked != KuvFifoLocked) {
        if (locked == KuvFifoLockBusy) {
            if (kept)
                *kept = true;
            else
                kuvFifoSayBusy("kuv_shmfifo_init", &f->base, lockLimitMs, "not opened");
            freeHandle(f);
        } else {
            fail("WaitForSingleObject", key, f);
        }
        return nullptr;
    }
    f->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, KUV_SHMFIFO_SEGMENT_SIZE,
                                    objectName(key, "").c_str());
    const bool created = f->mapping && GetLastError() != ERROR_ALREADY_EXISTS;
    void *addr = f->mapping ? MapViewOfFile(f->mapping, FILE_MAP_ALL_ACCESS, 0, 0, KUV_SHMFIFO_SEGMENT_SIZE) : nullptr;
    if (!addr) {
        unlock(&f->base);
        fail(f->mapping ? "MapViewOfFile" : "CreateFileMapping", key, f);
        return nullptr;
    }
    f->base.shm = static_cast<kuv_shmfifo_header *>(addr);
    f->base.data = static_cast<unsigned char *>(addr) + KUV_SHMFIFO_HEADER_SIZE;
    f->base.shmid = f->base.sem_key = f->base.sem_key1 = f->base.sem_lock = -1;
    kuv_shmfifo_header *h = f->base.shm;
    h->full = 0;
    h->read_index = 0;
    h->write_index = 0;
    h->value = 0;
    if (created) {
        h->block_size = KUV_SHMFIFO_DATA_SIZE;
        h->attach_count = 0;
        h->blocks = 1;
        h->leds = 0;
    } else {
        h->attach_count = readOnce(h->attach_count) + 1;
    }
    unlock(&f->base);
    return &f->base;
}

void kuvFifoDetach(kuv_shmfifo *fifo, int lockLimitMs)
{
    if (!fifo)
        return;
    const KuvFifoLock locked = lock(fifo, lockLimitMs);
    if (locked == KuvFifoLocked) {
        fifo->shm->attach_count = readOnce(fifo->shm->attach_count) - 1;
        unlock(fifo);
    } else if (locked == KuvFifoLockBusy) {
        kuvFifoSayBusy("kuv_shmfifo_destroy", fifo, lockLimitMs, "the fifo is left as it is");
    }
    freeHandle(win(fifo));
}

// "<temporary folder>/kuvfifo-<key>.lock", UTF-8 as every file name.
const char *kuv_shmfifo_lock_path(int key, char *buffer, int size)
{
    const CkuvByteArray folder = kuv_temp_folder().toUtf8();
    std::snprintf(buffer, std::size_t(size), "%skuvfifo-%d.lock", folder.constData(), key);
    return buffer;
}

void kuvFifoProgramName(long pid, char *name, int size)
{
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!p)
        return;
    wchar_t image[MAX_PATH];
    DWORD length = MAX_PATH;
    if (QueryFullProcessImageNameW(p, 0, image, &length)) {
        const CkuvString path = kuvWinString(image, int(length));
        const int slash = path.lastIndexOf(CkuvChar('\\'));
        const CkuvByteArray program = path.mid(slash + 1).toUtf8();
        std::snprintf(name, std::size_t(size), "%s", program.constData());
    }
    CloseHandle(p);
}

namespace {

// A locked range cannot be read by others: the claim's bytes lie beyond the
// pid. A question probes the name with a shared lock and never touches the
// claim, so it cannot make a claim fail, and an owner is never seen before
// its pid can be read.
bool lockByte(HANDLE h, DWORD at, DWORD flags)
{
    OVERLAPPED where = {};
    where.Offset = at;
    return LockFileEx(h, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
}

void unlockByte(HANDLE h, DWORD at)
{
    OVERLAPPED where = {};
    where.Offset = at;
    UnlockFileEx(h, 0, 1, 0, &where);
}

bool lockedByAnother(DWORD e) { return e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING; }

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Whether the lock file is still the one the path names: an owner that let
// go deleted it, and a claim of a deleted file counts for nothing.
bool stillNamedBy(HANDLE h, const char *path)
{
    HANDLE now = CreateFileW(kuvWinPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (now == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION mine, theirs;
    const bool same = GetFileInformationByHandle(h, &mine) && GetFileInformationByHandle(now, &theirs)
        && mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber && mine.nFileIndexHigh == theirs.nFileIndexHigh
        && mine.nFileIndexLow == theirs.nFileIndexLow;
    CloseHandle(now);
    return same;
}

} // namespace

// The probe is a shared lock, let go at once.
bool kuvFifoNamed(int fd)
{
    HANDLE h = handleOf(fd);
    if (lockByte(h, KUV_SHMFIFO_NAME_BYTE, 0)) {
        unlockByte(h, KUV_SHMFIFO_NAME_BYTE);
        return false;
    }
    return lockedByAnother(GetLastError());
}

KuvFifoClaimTry kuvFifoTryClaim(const char *path, const CkuvFifoDeadline &deadline, int *fd)
{
    // Not inherited: a program started meanwhile would keep a file its
    // owner deleted from being made again.
    *fd = kuv_open(path, O_RDWR | O_CREAT, 0664);
    if (*fd == -1) {
        // Deleted by an owner letting go, and not yet closed.
        if (errno == EACCES && !deadline.passed())
            return KuvFifoClaimAgain;
        kuvDebug("kuv_shmfifo_claim: %s: %s", path, std::strerror(errno));
        return KuvFifoClaimFailed;
    }
    HANDLE h = handleOf(*fd);
    if (!lockByte(h, KUV_SHMFIFO_CLAIM_BYTE, LOCKFILE_EXCLUSIVE_LOCK)) {
        const DWORD e = GetLastError();
        if (lockedByAnother(e))
            return KuvFifoClaimTaken;
        kuvDebug("kuv_shmfifo_claim: %s: %s", path, kuvWinErrorText(e).toUtf8().constData());
        _close(*fd);
        return KuvFifoClaimFailed;
    }
    if (!stillNamedBy(h, path)) {
        unlockByte(h, KUV_SHMFIFO_CLAIM_BYTE);
        _close(*fd);
        return KuvFifoClaimAgain;
    }
    char pid[32];
    const int n = std::snprintf(pid, sizeof pid, "%ld\n", long(GetCurrentProcessId()));
    DWORD written = 0;
    OVERLAPPED at = {};
    if (_chsize_s(*fd, 0) != 0 || !WriteFile(h, pid, DWORD(n), &written, &at) || written != DWORD(n))
        kuvDebug("kuv_shmfifo_claim: %s: cannot write the pid", path);
    // Questions hold the name shared for a moment each; the claim's one
    // deadline bounds this wait too.
    while (!lockByte(h, KUV_SHMFIFO_NAME_BYTE, LOCKFILE_EXCLUSIVE_LOCK)) {
        const DWORD e = GetLastError();
        if (!lockedByAnother(e) || deadline.passed()) {
            kuvDebug("kuv_shmfifo_claim: %s: cannot name the owner: %s", path,
                     kuvWinErrorText(e).toUtf8().constData());
            unlockByte(h, KUV_SHMFIFO_CLAIM_BYTE);
            _close(*fd);
            return KuvFifoClaimFailed;
        }
        deadline.pause();
    }
    return KuvFifoClaimed;
}

void kuv_shmfifo_unclaim(int key, int claim)
{
    if (claim < 0)
        return;
    char path[KUV_SHMFIFO_LOCK_PATH_BYTES];
    kuv_shmfifo_lock_path(key, path, sizeof path);
    // Deleted while open (the file is shared for deletion): it goes when closed.
    DeleteFileW(kuvWinPath(path).c_str());
    _close(claim);
}

kuv_signal_handler kuv_exit_interrupt(kuv_signal_handler handler) { return std::signal(SIGINT, handler); }

} // namespace Zarvik
