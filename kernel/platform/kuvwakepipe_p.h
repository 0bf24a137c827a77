#pragma once
// The event dispatcher's wake-up channel and descriptor checks: a pipe on
// POSIX (kuvwakepipe_unix.cpp), a connected loopback socket pair on Windows
// (kuvwakepipe_win.cpp), where select() and poll() watch sockets only.

namespace Zarvik {
namespace kuvwakepipe {

// Opens the channel, both ends non-blocking; false after a diagnostic.
bool open(int fds[2]);
void close(int fd);
// Writes one byte; a full channel already wakes the reader.
void signal(int writeEnd);
// Reads everything waiting.
void drain(int readEnd);
// false when the descriptor (a socket on Windows) is closed or invalid.
bool isValid(int fd);

} // namespace kuvwakepipe
} // namespace Zarvik
