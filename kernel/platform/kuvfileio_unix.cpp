/*
 * Carries out the file calls on Linux, mostly as thin wrappers that leave errno as the system call
 * set it. Opens, temporary files and folder handles get the close-on-exec flag, and the calls that
 * a signal may interrupt are repeated. The single lock try here is what kuv_lock_whole_file
 * repeats until its deadline. Both identity texts come from one helper, so an open file and a path
 * can be compared with each other.
 */
#include "kernel/platform/kuvfileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace Zarvik {

CkuvByteArray kuv_encode_file_name(const CkuvString &name) { return name.toLocal8Bit(); }
CkuvString kuv_decode_file_name(const CkuvByteArray &bytes) { return CkuvString::fromLocal8Bit(bytes.constData(), bytes.size()); }

std::FILE *kuv_fopen(const char *path, const char *mode)
{
    const std::string how = std::string(mode) + 'e'; // close on exec
    std::FILE *f;
    // A signal can interrupt an open that blocks, such as one on a FIFO; that is no failure of the
    // file, so the call is made again.
    do {
        f = std::fopen(path, how.c_str());
    } while (!f && errno == EINTR);
    return f;
}

int kuv_open(const char *path, int flags, int mode)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode_t(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int kuv_unlink(const char *path) { return ::unlink(path); }

int kuv_chmod(const char *path, int mode) { return ::chmod(path, mode_t(mode)); }

void kuv_give_new_file_mode(const char *path)
{
    // umask() tells the mask only by replacing it, so the old one is put back at once. With a mask
    // of 022 the file gets 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    ::chmod(path, 0666 & ~mask);
}

int kuv_stat(const char *path, struct stat *st) { return ::stat(path, st); }

int kuv_access(const char *path, int mode) { return ::access(path, mode); }

kint64 kuv_mtime_ns(const struct stat &st) { return kint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

bool kuv_lockable_file(int fd)
{
    struct statfs fs;
    // When the file system cannot be told, the file counts as lockable, and the lock call itself
    // gives the answer.
    if (::fstatfs(fd, &fs) != 0)
        return true;
    const unsigned long type = static_cast<unsigned long>(fs.f_type);
    return type != 0x187 && type != 0x6969 && type != 0x7D92B1A0UL;
}

bool kuv_replaceable_while_open() { return true; }

// Open-file-description locks, not the process's record locks: those are
// dropped by any close of the file in the process and never keep the
// process's own threads apart. They conflict with record locks, so programs
// that lock the file with fcntl(F_SETLKW) are kept out too. Kernels before
// 3.15 have them not (EINVAL): flock() there, also held by the open.
int kuv_try_lock_whole_file(int fd, bool exclusive)
{
    // Shared by all threads and never reset. Relaxed order is enough since the flag guards no
    // other data: a thread that misses it merely gets EINVAL once more.
    static std::atomic<bool> noOfdLocks(false);
    if (!noOfdLocks.load(std::memory_order_relaxed)) {
        struct flock fl;
        // l_pid must be 0 for these locks; otherwise the kernel answers EINVAL, which below would
        // switch the whole process to flock().
        std::memset(&fl, 0, sizeof fl);
        fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long
        int r;
        do {
            r = ::fcntl(fd, F_OFD_SETLK, &fl);
        } while (r == -1 && errno == EINTR);
        if (r == 0)
            return 0;
        // Another holder is in the way: the 1 keeps kuv_lock_whole_file waiting, while 0 and -1
        // end its loop.
        if (errno == EAGAIN || errno == EACCES)
            return 1;
        if (errno != EINVAL)
            return -1;
        noOfdLocks.store(true, std::memory_order_relaxed);
    }
    int r;
    do {
        r = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (r == -1 && errno == EINTR);
    if (r == 0)
        return 0;
    return errno == EWOULDBLOCK ? 1 : -1;
}

bool kuv_still_named_by(int fd, const char *path)
{
    struct stat held, now;
    // Inode numbers are unique only within one device, so both must match. A failed look-up, even
    // of a path that is gone, gives true.
    return ::fstat(fd, &held) != 0 || ::stat(path, &now) != 0 ||
           (held.st_ino == now.st_ino && held.st_dev == now.st_dev);
}

int kuv_sync_folder(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0; // nothing to flush through
    const int r = ::fsync(fd);
    // close() may overwrite errno, so the value from fsync() is kept across it.
    const int e = errno;
    ::close(fd);
    errno = e;
    return r;
}

int kuv_mkdir(const char *path) { return ::mkdir(path, 0777); }

int kuv_rmdir(const char *path) { return ::rmdir(path); }

int kuv_chdir(const char *path) { return ::chdir(path); }

CkuvByteArray kuv_current_folder()
{
    std::vector<char> buf(4096);
    // ERANGE means the name did not fit: the buffer grows from 4096 to 8192 and so on. Other
    // errors end the loop.
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return CkuvByteArray();
        buf.resize(buf.size() * 2);
    }
    return CkuvByteArray(buf.data());
}

bool kuv_folder_entries(const char *path, std::vector<CkuvByteArray> *names, int *closeError)
{
    DIR *dir = ::opendir(path);
    if (!dir)
        return false;
    // Names are added behind those the vector already holds.
    while (const struct dirent *entry = ::readdir(dir))
        names->push_back(CkuvByteArray(entry->d_name));
    const int closed = ::closedir(dir);
    if (closeError)
        *closeError = closed == 0 ? 0 : errno;
    return true;
}

int kuv_mkstemp(char *templ) { return ::mkostemp(templ, O_CLOEXEC); }

bool kuv_is_absolute_path(const CkuvString &path) { return path.startsWith(CkuvChar('/')); }

bool kuv_is_root_path(const CkuvString &path) { return path == CkuvString::fromLatin1("/"); }

CkuvString kuv_owner_name(unsigned id, bool group)
{
    // Holds the strings that the found entry points to, so it must live until the name is
    // converted. An unknown id returns 0 with found left null, hence both tests.
    std::vector<char> buf(16384);
    if (!group) {
        struct passwd pw, *found = nullptr;
        if (::getpwuid_r(uid_t(id), &pw, buf.data(), buf.size(), &found) == 0 && found)
            return CkuvString::fromLocal8Bit(found->pw_name);
    } else {
        struct group gr, *found = nullptr;
        if (::getgrgid_r(gid_t(id), &gr, buf.data(), buf.size(), &found) == 0 && found)
            return CkuvString::fromLocal8Bit(found->gr_name);
    }
    return CkuvString();
}

int kuv_is_regular_file(const char *path)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return -1;
    return S_ISREG(st.st_mode) ? 1 : 0;
}

namespace {

// The change time also moves when a file is rewritten and its modification time set back.
// Nanoseconds are not padded: 5 ns after second 12 reads "12.5".
std::string identityOf(const struct stat &st)
{
    std::string key = std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' + std::to_string(st.st_size);
    for (const timespec &t : {st.st_mtim, st.st_ctim})
        key += ' ' + std::to_string(t.tv_sec) + '.' + std::to_string(t.tv_nsec);
    return key;
}

} // namespace

std::string kuv_file_identity(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? identityOf(st) : std::string();
}

std::string kuv_path_identity(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 ? identityOf(st) : std::string();
}

} // namespace Zarvik
