/*
 * Describes serial ports as values over an optional record, converts between port names and device
 * paths, and chooses where the port list comes from. Copying duplicates the record, so no two
 * infos share one. Building an info from a name or a port runs a full listing and copies the
 * matching entry; without a match the info stays empty, and its getters answer with empty strings,
 * 0 or false.
 */
#include "serialport/kuvserialportinfo.h"

#include "serialport/kuvserialport.h"
#include "serialport/kuvserialport_p.h"
#include "serialport/kuvserialportinfo_p.h"

#include <utility>

namespace Zarvik {

CkuvString CkuvSerialPortInfoPrivate::portNameToSystemLocation(const CkuvString &source)
{
    // Only the start counts: "pts/3" has a slash inside but still becomes "/dev/pts/3", while
    // "./line" stays unchanged.
    if (source.startsWith(CkuvLatin1String("/")) || source.startsWith(CkuvLatin1String("./")) ||
        source.startsWith(CkuvLatin1String("../")))
        return source;
    return CkuvString::fromLatin1("/dev/") + source;
}

CkuvString CkuvSerialPortInfoPrivate::portNameFromSystemLocation(const CkuvString &source)
{
    // 5 is the length of "/dev/", so "/dev/ttyS0" gives "ttyS0"; other paths pass through whole.
    return source.startsWith(CkuvLatin1String("/dev/")) ? source.mid(5) : source;
}

CkuvSerialPortInfo::CkuvSerialPortInfo() {}

CkuvSerialPortInfo::CkuvSerialPortInfo(const CkuvSerialPortInfo &other)
    : d_ptr(other.d_ptr ? new CkuvSerialPortInfoPrivate(*other.d_ptr) : nullptr)
{
}

CkuvSerialPortInfo::CkuvSerialPortInfo(const CkuvSerialPortInfoPrivate &record)
    : d_ptr(new CkuvSerialPortInfoPrivate(record))
{
}

CkuvSerialPortInfo::CkuvSerialPortInfo(const CkuvString &name)
{
    const CkuvList<CkuvSerialPortInfo> ports = availablePorts();
    for (const CkuvSerialPortInfo &info : ports) {
        if (info.portName() == name) {
            *this = info;
            break;
        }
    }
}

CkuvSerialPortInfo::CkuvSerialPortInfo(const CkuvSerialPort &port) : CkuvSerialPortInfo(port.portName()) {}

CkuvSerialPortInfo::~CkuvSerialPortInfo() {}

CkuvSerialPortInfo &CkuvSerialPortInfo::operator=(const CkuvSerialPortInfo &other)
{
    // The copy is made before anything is replaced, so self-assignment works and the old record
    // goes away with the temporary.
    CkuvSerialPortInfo copy(other);
    swap(copy);
    return *this;
}

void CkuvSerialPortInfo::swap(CkuvSerialPortInfo &other) { std::swap(d_ptr, other.d_ptr); }

CkuvString CkuvSerialPortInfo::portName() const { return d_ptr ? d_ptr->portName : CkuvString(); }

CkuvString CkuvSerialPortInfo::systemLocation() const { return d_ptr ? d_ptr->systemLocation : CkuvString(); }

CkuvString CkuvSerialPortInfo::description() const { return d_ptr ? d_ptr->description : CkuvString(); }

CkuvString CkuvSerialPortInfo::manufacturer() const { return d_ptr ? d_ptr->manufacturer : CkuvString(); }

CkuvString CkuvSerialPortInfo::serialNumber() const { return d_ptr ? d_ptr->serialNumber : CkuvString(); }

unsigned short CkuvSerialPortInfo::vendorIdentifier() const { return d_ptr ? d_ptr->vendorIdentifier : 0; }

unsigned short CkuvSerialPortInfo::productIdentifier() const { return d_ptr ? d_ptr->productIdentifier : 0; }

bool CkuvSerialPortInfo::hasVendorIdentifier() const { return d_ptr && d_ptr->hasVendorIdentifier; }

bool CkuvSerialPortInfo::hasProductIdentifier() const { return d_ptr && d_ptr->hasProductIdentifier; }

CkuvList<CkuvSerialPortInfo> CkuvSerialPortInfo::availablePorts()
{
    bool ok = false;
    CkuvList<CkuvSerialPortInfo> ports = availablePortsByUdev(ok);
    // ok tells that the source worked, not that it found ports: an empty list from a working udev
    // ends the search.
    if (ok)
        return ports;
    ports = availablePortsBySysfs(ok);
    if (ok)
        return ports;
    // The last source's list is returned whatever its ok says.
    return availablePortsByFilterOfDevices(ok);
}

CkuvList<int> CkuvSerialPortInfo::standardBaudRates() { return CkuvSerialPortPrivate::standardBaudRates(); }

} // namespace Zarvik
