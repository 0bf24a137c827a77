/*
 * Wake-ups are bytes in a non-blocking pipe, so neither a full nor an empty one holds up its
 * caller.
 */
#include "kernel/platform/kuvwakepipe_p.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Zarvik {
namespace kuvwakepipe {

bool open(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0)
        return true;
    std::perror("CkuvEventDispatcher: pipe");
    return false;
}

void close(int fd) { ::close(fd); }

void signal(int writeEnd)
{
    const char c = 0;
    while (::write(writeEnd, &c, 1) == -1 && errno == EINTR) {
    }
}

void drain(int readEnd)
{
    char buf[16];
    // Ends with EAGAIN once the pipe is empty; a blocking descriptor would wait here instead.
    while (::read(readEnd, buf, sizeof buf) > 0) {
    }
}

bool isValid(int fd) { return !(::fcntl(fd, F_GETFD) == -1 && errno == EBADF); }

} // namespace kuvwakepipe
} // namespace Zarvik
