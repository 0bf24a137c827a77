// Bounded reading of outside files. A path is looked at before it is opened
// (opening some devices already does something) and the descriptor again
// after (the path may have been replaced in between).

#include "kernel/file/kuvfilegate.h"

#include "kernel/kuvglobal.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/platform/kuvposix_p.h"

#ifndef O_NOCTTY
// Where the platform lacks this flag, 0 leaves the flags that openRegular combines unchanged.
#define O_NOCTTY 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Zarvik {

namespace {

// What one byte array can hold.
const kint64 largestArray = 0x7FFFFF00;

const char *const notRegular = "not a regular file";

std::string largerThan(kint64 maxBytes) { return "larger than " + std::to_string(maxBytes) + " bytes"; }

// Always returns false, so a caller can report and fail in one return statement. A null who keeps
// it silent: readDescriptor, which has no path to show, passes null, and readFile then logs the
// reason once with the path.
bool refuse(const char *who, const std::string &path, const std::string &reason, std::string *why)
{
    if (who)
        kuvDebug("%s: cannot read %s: %s", who, path.c_str(), reason.c_str());
    if (why)
        *why = reason;
    return false;
}

// Grows *data to size bytes; false when the array could not.
bool grow(CkuvByteArray *data, kint64 size)
{
    data->resize(int(size));
    return data->size() == int(size);
}

// Reads at an explicit offset, so neither the result nor the caller depends on the descriptor's
// own position, which stays unmoved. A read interrupted by a signal is retried.
ssize_t readAt(int fd, char *to, kint64 n, kint64 at)
{
    ssize_t got;
    do {
        got = ::pread(fd, to, size_t(n), off_t(at));
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

int CkuvFileGate::openRegular(const std::string &path, int flags, unsigned mode, std::string *why)
{
    // Only a result of 0 stops here; with any other the open goes ahead and errno supplies the
    // reason.
    if (kuv_is_regular_file(path.c_str()) == 0) {
        if (why)
            *why = notRegular;
        return -1;
    }
    // O_NONBLOCK keeps the open from hanging if a FIFO has taken the path's place since the check
    // above. It is cleared again before the descriptor is handed over, which the caller must
    // close.
    const int fd = kuv_open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_BINARY, int(mode));
    if (fd < 0) {
        if (why)
            *why = std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why)
            *why = notRegular;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool CkuvFileGate::readDescriptor(int fd, kint64 maxBytes, CkuvByteArray *data, std::string *why)
{
    *data = CkuvByteArray();
    // A negative limit becomes 0, which accepts only an empty file. The upper bound keeps the int
    // casts in grow and in the final resize exact.
    maxBytes = std::min(std::max<kint64>(maxBytes, 0), largestArray);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return refuse(nullptr, std::string(), std::strerror(errno), why);
    if (!S_ISREG(st.st_mode))
        return refuse(nullptr, std::string(), notRegular, why);
    if (st.st_size > maxBytes)
        return refuse(nullptr, std::string(), largerThan(maxBytes), why);
    kint64 capacity = st.st_size, done = 0;
    if (capacity > 0 && !grow(data, capacity)) {
        *data = CkuvByteArray();
        return refuse(nullptr, std::string(), "out of memory", why);
    }
    // The loop ends only when a read returns 0, so short reads and a size reported as 0 are both
    // handled.
    for (;;) {
        // Once the size said is read, one byte more means the file grew.
        const bool probe = done == capacity;
        char extra;
        const ssize_t n = readAt(fd, probe ? &extra : data->data() + done, probe ? 1 : capacity - done, done);
        if (n < 0) {
            *data = CkuvByteArray();
            return refuse(nullptr, std::string(), std::strerror(errno), why);
        }
        if (n == 0)
            break;
        if (probe) {
            if (done + 1 > maxBytes) {
                *data = CkuvByteArray();
                return refuse(nullptr, std::string(), "grew past " + std::to_string(maxBytes) + " bytes while read",
                              why);
            }
            // With a limit of 10000 and a reported size of 3000, growth gives 7096 first, then
            // 10000, as the limit cuts off 14192. One more byte after that is refused.
            capacity = std::min(maxBytes, std::max(capacity * 2, capacity + 4096));
            if (!grow(data, capacity)) {
                *data = CkuvByteArray();
                return refuse(nullptr, std::string(), "out of memory", why);
            }
            data->data()[done] = extra;
        }
        done += n;
    }
    // Drops unused capacity, left when the array grew ahead of the data or the file shrank
    // meanwhile.
    data->resize(int(done));
    return true;
}

bool CkuvFileGate::readFile(const std::string &path, kint64 maxBytes, CkuvByteArray *data, const char *who,
                            std::string *why)
{
    *data = CkuvByteArray();
    std::string reason;
    const int fd = openRegular(path, O_RDONLY, 0, &reason);
    if (fd < 0)
        return refuse(who, path, reason, why);
    const bool ok = readDescriptor(fd, maxBytes, data, &reason);
    ::close(fd);
    return ok || refuse(who, path, reason, why);
}

bool CkuvFileGate::readFile(const CkuvString &path, kint64 maxBytes, CkuvByteArray *data, const char *who,
                            std::string *why)
{
    return readFile(path.toStdString(), maxBytes, data, who, why);
}

// Works on the unaltered reason from openRegular, since it compares the whole text with that of
// ENOENT.
bool CkuvFileGate::missing(const std::string &why) { return why == std::strerror(ENOENT); }

// Checks maxBytes against the size at opening only. On success the caller owns the descriptor.
int CkuvFileGate::openFile(const std::string &path, kint64 maxBytes, const char *who, std::string *why)
{
    std::string reason;
    const int fd = openRegular(path, O_RDONLY, 0, &reason);
    if (fd < 0) {
        refuse(who, path, reason, why);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        reason = std::strerror(errno);
    else if (st.st_size > maxBytes)
        reason = largerThan(maxBytes);
    else
        return fd;
    ::close(fd);
    refuse(who, path, reason, why);
    return -1;
}

} // namespace Zarvik
