#pragma once
// The display of the machine's own screen: the Linux framebuffer device
// (kuvdevicedisplay_unix.cpp), a window on the Windows desktop that shows
// the composed frame and takes pointer and keys
// (kuvdevicedisplay_win.cpp).

#include <string>

namespace Zarvik {

class CkuvDisplay;

// A new display of the machine's screen, not connected yet.
CkuvDisplay *kuvNewDeviceDisplay();

// Something other than a regular file is at the path (a missing one is
// fine): what a display's screenshot must not replace. A link counts as
// other on POSIX systems; Windows programs meet no links there, and what is
// at the path counts.
bool kuvNotRegularFile(const std::string &path);

} // namespace Zarvik
