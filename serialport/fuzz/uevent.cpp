// Texts read from sysfs while listing ports: uevent files, identifier
// attributes and port names.
#include "serialport/kuvserialportinfo_p.h"

#include <stddef.h>
#include <stdint.h>

using namespace Zarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The 1 MiB cap keeps every int(size) below in range.
    if (size > (1u << 20))
        return 0;
    const CkuvByteArray content(reinterpret_cast<const char *>(data), int(size));
    for (const char *key : {"DEVNAME=", "DRIVER=", "="}) {
        const CkuvString value = ueventValue(content, key);
        KUV_ASSERT(value.size() <= int(size));
        KUV_ASSERT(value.indexOf(CkuvChar('\n')) == -1);
        bool ok = false;
        const unsigned short id = hexIdentifier(value, &ok);
        // A text that fails to parse must give 0, so a caller ignoring ok never sees part of a
        // number.
        KUV_ASSERT(ok || id == 0);
        isRfcommDevice(value);
        // Both results are dropped; the conversions just have to survive arbitrary text.
        CkuvSerialPortInfoPrivate::portNameFromSystemLocation(CkuvSerialPortInfoPrivate::portNameToSystemLocation(value));
    }
    return 0;
}
