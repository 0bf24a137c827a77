#pragma once
// The memory segments that backing stores share between the window system's
// client and server: System V shared memory on POSIX
// (kuvsharedsegment_unix.cpp), named file mappings on Windows
// (kuvsharedsegment_win.cpp). A segment is named by an id >= 0 and lives
// while its creator has not given it up or some store has it attached.

#include <cstddef>
#include <string>

namespace Zarvik {
namespace kuvsegment {

// A new segment of `bytes`, filled with zeros: its id, or -1 with the
// system's reason in *why.
int create(std::size_t bytes, std::string *why);
// Maps segment `id`; null when it is gone or smaller than `bytes` (*why
// says which). The first attachment takes over the creator's hold: from
// then on the segment goes with its last detach.
void *attach(int id, std::size_t bytes, std::string *why);
void detach(void *address);
// Gives up a segment that was never attached (a failed start).
void remove(int id);

} // namespace kuvsegment
} // namespace Zarvik
