#pragma once
// The display of the machine's own screen: the Linux framebuffer device
// (kuvdevicedisplay_unix.cpp), a window on the Windows desktop that shows
// the composed frame and takes pointer and keys
// (kuvdevicedisplay_win.cpp).

namespace Zarvik {

class CkuvDisplay;

// A new display of the machine's screen, not connected yet.
CkuvDisplay *kuvNewDeviceDisplay();

} // namespace Zarvik
