#pragma once
// One serial port of the machine: its name, its device path and what the
// system tells about the hardware behind it. availablePorts lists them
// afresh on every call; there is no notice of ports coming and going.

#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvstring.h"

#include <memory>

namespace Zarvik {

class CkuvSerialPort;
class CkuvSerialPortInfoPrivate;

class KUV_EXPORT CkuvSerialPortInfo {
public:
    CkuvSerialPortInfo();
    CkuvSerialPortInfo(const CkuvSerialPortInfo &other);
    explicit CkuvSerialPortInfo(const CkuvSerialPortInfoPrivate &record);
    // The listed port of that name (exact comparison), or an empty info.
    explicit CkuvSerialPortInfo(const CkuvString &name);
    explicit CkuvSerialPortInfo(const CkuvSerialPort &port);
    ~CkuvSerialPortInfo();

    CkuvSerialPortInfo &operator=(const CkuvSerialPortInfo &other);
    void swap(CkuvSerialPortInfo &other);

    CkuvString portName() const;
    CkuvString systemLocation() const;
    CkuvString description() const;
    CkuvString manufacturer() const;
    CkuvString serialNumber() const;
    unsigned short vendorIdentifier() const;
    unsigned short productIdentifier() const;
    bool hasVendorIdentifier() const;
    bool hasProductIdentifier() const;

    // The record, none for an empty info.
    const CkuvSerialPortInfoPrivate *d_func() const { return d_ptr.get(); }

    static CkuvList<CkuvSerialPortInfo> availablePorts();
    static CkuvList<int> standardBaudRates();

private:
    std::unique_ptr<CkuvSerialPortInfoPrivate> d_ptr;
};

} // namespace Zarvik
