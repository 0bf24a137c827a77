#include "window/platform/kuvdevicedisplay_p.h"

#include "window/kuvfbdisplay.h"

namespace Zarvik {

CkuvDisplay *kuvNewDeviceDisplay() { return new CkuvFbDisplay; }

} // namespace Zarvik
