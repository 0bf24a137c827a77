// The input fifo on Windows: the segment is a named file mapping
// "Local\kuvfifo-<key>", the lock a named mutex "Local\kuvfifo-<key>-lock"
// (abandoned by a process that dies holding it, so its peers go on), and the
// key semaphore a named semaphore "Local\kuvfifo-<key>-key", which is only
// made and closed. The layout of the segment is the one of the POSIX fifo.
// The mapping goes when its last handle is closed.

#include "kernel/messaging/kuvshmfifo_p.h"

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
KuvFifoLock lock(kuv_shmfifo *fifo)
{
    const DWORD r = WaitForSingleObject(win(fifo)->lock, KUV_SHMFIFO_LOCK_LIMIT_MS);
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

KuvFifoLock kuvFifoLock(kuv_shmfifo *fifo) { return lock(fifo); }
void kuvFifoUnlock(kuv_shmfifo *fifo) { unlock(fifo); }

kuv_shmfifo *kuv_shmfifo_init(int key)
{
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
    const KuvFifoLock locked = lock(&f->base);
    if (locked != KuvFifoLocked) {
        if (locked == KuvFifoLockBusy) {
            kuvFifoSayBusy("kuv_shmfifo_init", &f->base, "not opened");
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

void kuv_shmfifo_destroy(kuv_shmfifo *fifo)
{
    if (!fifo)
        return;
    const KuvFifoLock locked = lock(fifo);
    if (locked == KuvFifoLocked) {
        fifo->shm->attach_count = readOnce(fifo->shm->attach_count) - 1;
        unlock(fifo);
    } else if (locked == KuvFifoLockBusy) {
        kuvFifoSayBusy("kuv_shmfifo_destroy", fifo, "the fifo is left as it is");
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

namespace {

// A lock path in UTF-8: up to three bytes for each UTF-16 unit of the folder.
enum { LockPathBytes = 3 * MAX_PATH + 64 };

// The byte range the owner locks: beyond the pid, so that others can read it.
enum { LockOffset = 4096 };

bool lockRange(HANDLE h)
{
    OVERLAPPED at = {};
    at.Offset = LockOffset;
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void describeOwner(int fd, kuv_shmfifo_owner *owner)
{
    if (!kuvFifoReadOwnerPid(fd, owner))
        return;
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(owner->pid));
    if (!p)
        return;
    wchar_t image[MAX_PATH];
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(p, 0, image, &size)) {
        const CkuvString path = kuvWinString(image, int(size));
        const int slash = path.lastIndexOf(CkuvChar('\\'));
        const CkuvByteArray name = path.mid(slash + 1).toUtf8();
        std::snprintf(owner->name, sizeof owner->name, "%s", name.constData());
    }
    CloseHandle(p);
}

} // namespace

int kuv_shmfifo_claim(int key, kuv_shmfifo_owner *owner)
{
    char path[LockPathBytes];
    kuv_shmfifo_lock_path(key, path, sizeof path);
    const int fd = kuvWinOpen(path, O_RDWR | O_CREAT, 0664);
    if (fd == -1) {
        kuvDebug("kuv_shmfifo_claim: %s: %s", path, std::strerror(errno));
        return -2;
    }
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (!lockRange(h)) {
        const DWORD e = GetLastError();
        if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) {
            describeOwner(fd, owner);
            _close(fd);
            return -1;
        }
        kuvDebug("kuv_shmfifo_claim: %s: %s", path, kuvWinErrorText(e).toUtf8().constData());
        _close(fd);
        return -2;
    }
    char pid[32];
    const int n = std::snprintf(pid, sizeof pid, "%ld\n", long(GetCurrentProcessId()));
    DWORD written = 0;
    OVERLAPPED at = {};
    if (_chsize_s(fd, 0) != 0 || !WriteFile(h, pid, DWORD(n), &written, &at) || written != DWORD(n))
        kuvDebug("kuv_shmfifo_claim: %s: cannot write the pid", path);
    return fd;
}

void kuv_shmfifo_unclaim(int key, int claim)
{
    if (claim < 0)
        return;
    char path[LockPathBytes];
    kuv_shmfifo_lock_path(key, path, sizeof path);
    // Deleted while open (the file is shared for deletion): it goes when closed.
    DeleteFileW(kuvWinPath(path).c_str());
    _close(claim);
}

bool kuv_shmfifo_owned(int key, kuv_shmfifo_owner *owner)
{
    char path[LockPathBytes];
    kuv_shmfifo_lock_path(key, path, sizeof path);
    const int fd = kuvWinOpen(path, O_RDWR, 0);
    if (fd == -1)
        return false;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const bool owned = !lockRange(h);
    if (owned) {
        describeOwner(fd, owner);
    } else {
        OVERLAPPED at = {};
        at.Offset = LockOffset;
        UnlockFileEx(h, 0, 1, 0, &at);
    }
    _close(fd);
    return owned;
}

kuv_signal_handler kuv_exit_interrupt(kuv_signal_handler handler) { return std::signal(SIGINT, handler); }

} // namespace Zarvik
