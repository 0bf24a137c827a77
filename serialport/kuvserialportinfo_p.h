#pragma once
// The record behind CkuvSerialPortInfo, the name and path conversions, and
// the three sources of the port list: udev, the sysfs class of terminals,
// and the names in the device folder.

#include "kernel/file/kuvdir.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"
#include "serialport/kuvserialportinfo.h"

#include <functional>
#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvSerialPortInfoPrivate {
public:
    // A name that is already a path stays as it is; others live in /dev.
    static CkuvString portNameToSystemLocation(const CkuvString &source);
    static CkuvString portNameFromSystemLocation(const CkuvString &source);

    CkuvString portName;
    CkuvString systemLocation;
    CkuvString description;
    CkuvString manufacturer;
    CkuvString serialNumber;
    unsigned short vendorIdentifier = 0;
    unsigned short productIdentifier = 0;
    bool hasVendorIdentifier = false;
    bool hasProductIdentifier = false;
};

// What udev tells of one terminal device, as the enumeration reads it.
struct CkuvSerialUdevDevice {
    // False when udev listed the device but could not make it from its path.
    bool opened = false;
    CkuvString devNode;
    CkuvString sysName;
    bool hasParent = false;
    CkuvString parentDriver;
    CkuvString model;
    CkuvString vendor;
    CkuvString serialShort;
    CkuvString vendorId;
    CkuvString modelId;
};

// Where the enumeration looks. Production uses the real system; tests
// replace the parts with prepared folders and devices.
struct KUV_EXPORT CkuvSerialEnumerationSources {
    // Fills the list with the terminal devices udev knows; false when udev
    // gives no context or enumeration.
    std::function<bool(std::vector<CkuvSerialUdevDevice> &)> udevDevices;
    // Prefixed to "/sys/class/tty" and "/dev"; device paths found under
    // "/dev" are reported without it.
    CkuvString fileSystemRoot;
    // Whether a port of the 8250 driver has a UART behind it.
    std::function<bool(const CkuvString &systemLocation)> isValidSerial8250;

    static CkuvSerialEnumerationSources &current();
    // Back to the real system.
    static void reset();
};

KUV_EXPORT bool kuvUdevTerminalDevices(std::vector<CkuvSerialUdevDevice> &devices);
KUV_EXPORT CkuvList<CkuvSerialPortInfo> availablePortsByUdev(bool &ok);
KUV_EXPORT CkuvList<CkuvSerialPortInfo> availablePortsBySysfs(bool &ok);
KUV_EXPORT CkuvList<CkuvSerialPortInfo> availablePortsByFilterOfDevices(bool &ok);
KUV_EXPORT bool isValidSerial8250(const CkuvString &systemLocation);
KUV_EXPORT bool isRfcommDevice(const CkuvString &portName);
KUV_EXPORT CkuvString deviceProperty(const CkuvString &path);
KUV_EXPORT CkuvString ueventProperty(const CkuvDir &directory, const char *key);
// The value after key up to the end of its line, simplified; empty when
// the key is missing.
KUV_EXPORT CkuvString ueventValue(const CkuvByteArray &content, const char *key);
// A hexadecimal identifier of at most 16 bits; ok tells whether it read.
KUV_EXPORT unsigned short hexIdentifier(const CkuvString &text, bool *ok);
KUV_EXPORT CkuvStringList filteredDeviceFilePaths();
KUV_EXPORT CkuvString serialPortLockFilePath(const CkuvString &portName);

} // namespace Zarvik
