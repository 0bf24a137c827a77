#pragma once
// How the input receiver meets the system's requests to end the program and
// wakes the GUI thread: POSIX signals (kuvservicestop_unix.cpp), the
// console's control events on Windows (kuvservicestop_win.cpp).

namespace Zarvik {
namespace kuvservicestop {

// From now on a service stop (SIGTERM; on Windows the console's break,
// close, log-off and shutdown events) calls `handler` as an interrupt does;
// false when it cannot be had.
bool hook(void (*handler)(int));
// The program has ended in order: a service stop that waits for that end
// is answered, and from now on a service stop does again what it did
// before hook.
void unhook();
// The calling thread leaves interrupts and service stops to the others.
void keepOffThisThread();
// Writes one byte to the GUI thread's wake-up channel `fd`; safe inside a
// signal handler.
void wake(int fd);

} // namespace kuvservicestop
} // namespace Zarvik
