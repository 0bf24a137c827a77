// The port list on Linux: udev first, then the sysfs class of terminals,
// then the names in /dev. The first source that answers is used alone.

#include "serialport/kuvserialportinfo_p.h"

#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfileinfo.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include <libudev.h>

namespace Zarvik {

namespace {

// Attribute and uevent files of sysfs are at most a page; anything much
// larger is not one of them and is read only up to this size.
const int attributeReadLimit = 65536;

CkuvString latin1(const char *text) { return CkuvString::fromLatin1(text); }

// The probes are function pointers, so code that changes current() can make the listings run on
// other data; reset puts these defaults back.
CkuvSerialEnumerationSources defaultSources()
{
    CkuvSerialEnumerationSources sources;
    sources.udevDevices = kuvUdevTerminalDevices;
    sources.isValidSerial8250 = isValidSerial8250;
    return sources;
}

// udev writes blanks in names as underscores, so USB_Serial is turned back into USB Serial for
// display.
CkuvString withBlanks(CkuvString text) { return text.replace(CkuvChar('_'), CkuvChar(' ')); }

// Names that are kept although no parent device or driver is known for them; other terminals in
// that position are dropped from the udev and sysfs listings.
bool keptWithoutDriver(const CkuvString &portName)
{
    return isRfcommDevice(portName) || portName.startsWith(CkuvLatin1String("tnt"));
}

// A file that cannot be opened gives an empty result, so to the callers a missing attribute looks
// the same as an empty one.
CkuvByteArray readCapped(const CkuvString &path)
{
    CkuvFile file(path);
    if (!file.open(KUV::ReadOnly | KUV::TextMode))
        return CkuvByteArray();
    return file.read(attributeReadLimit);
}

} // namespace

// One shared instance that callers can change. isValidSerial8250 must always be set, as the
// listings call it without a test, while a null udevDevices counts as udev giving no answer.
CkuvSerialEnumerationSources &CkuvSerialEnumerationSources::current()
{
    static CkuvSerialEnumerationSources sources = defaultSources();
    return sources;
}

void CkuvSerialEnumerationSources::reset() { current() = defaultSources(); }

// Copies what the listing needs into plain records and releases every udev object before
// returning. The result is false only when udev could not be set up; true with no devices is
// possible.
bool kuvUdevTerminalDevices(std::vector<CkuvSerialUdevDevice> &devices)
{
    udev *context = udev_new();
    if (!context)
        return false;
    udev_enumerate *enumeration = udev_enumerate_new(context);
    if (!enumeration) {
        udev_unref(context);
        return false;
    }
    udev_enumerate_add_match_subsystem(enumeration, "tty");
    udev_enumerate_scan_devices(enumeration);
    // The entries belong to the enumeration, which is therefore released only after the loop.
    for (udev_list_entry *entry = udev_enumerate_get_list_entry(enumeration); entry;
         entry = udev_list_entry_get_next(entry)) {
        CkuvSerialUdevDevice record;
        udev_device *dev = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (dev) {
            record.opened = true;
            record.devNode = latin1(udev_device_get_devnode(dev));
            record.sysName = latin1(udev_device_get_sysname(dev));
            // The parent is borrowed from dev and goes away with it, so it gets no unref of its
            // own. The ID properties come from dev itself but are read only when a parent exists.
            if (udev_device *parent = udev_device_get_parent(dev)) {
                record.hasParent = true;
                record.parentDriver = latin1(udev_device_get_driver(parent));
                record.model = latin1(udev_device_get_property_value(dev, "ID_MODEL"));
                record.vendor = latin1(udev_device_get_property_value(dev, "ID_VENDOR"));
                record.serialShort = latin1(udev_device_get_property_value(dev, "ID_SERIAL_SHORT"));
                record.vendorId = latin1(udev_device_get_property_value(dev, "ID_VENDOR_ID"));
                record.modelId = latin1(udev_device_get_property_value(dev, "ID_MODEL_ID"));
            }
            udev_device_unref(dev);
        }
        devices.push_back(record);
    }
    udev_enumerate_unref(enumeration);
    udev_unref(context);
    return true;
}

// ok becomes true with the first device udev lists, even if all of them are then dropped, so an
// empty list with ok true is a real answer. With no device listed, ok stays false.
CkuvList<CkuvSerialPortInfo> availablePortsByUdev(bool &ok)
{
    ok = false;
    CkuvList<CkuvSerialPortInfo> ports;
    std::vector<CkuvSerialUdevDevice> devices;
    const CkuvSerialEnumerationSources &sources = CkuvSerialEnumerationSources::current();
    if (!sources.udevDevices || !sources.udevDevices(devices))
        return ports;
    for (const CkuvSerialUdevDevice &dev : devices) {
        ok = true;
        // A device that went away between listing and reading is skipped;
        // the ports after it are still listed.
        if (!dev.opened)
            continue;
        CkuvSerialPortInfoPrivate record;
        record.systemLocation = dev.devNode;
        record.portName = dev.sysName;
        if (dev.hasParent) {
            // The probe opens the device, so it is run only for serial8250, a driver that also
            // makes nodes for ports with no hardware behind them.
            if (dev.parentDriver == CkuvLatin1String("serial8250") && !sources.isValidSerial8250(record.systemLocation))
                continue;
            record.description = withBlanks(dev.model);
            record.manufacturer = withBlanks(dev.vendor);
            record.serialNumber = dev.serialShort;
            record.vendorIdentifier = hexIdentifier(dev.vendorId, &record.hasVendorIdentifier);
            record.productIdentifier = hexIdentifier(dev.modelId, &record.hasProductIdentifier);
        } else if (!keptWithoutDriver(record.portName)) {
            continue;
        }
        ports.append(CkuvSerialPortInfo(record));
    }
    return ports;
}

// Follows the links in the class folder to the device folders, taking the name from the uevent
// file there and the driver from the one in the device subfolder. ok is true once the class folder
// could be read, even if no port is found.
CkuvList<CkuvSerialPortInfo> availablePortsBySysfs(bool &ok)
{
    CkuvList<CkuvSerialPortInfo> ports;
    const CkuvSerialEnumerationSources &sources = CkuvSerialEnumerationSources::current();
    CkuvDir ttyDir(sources.fileSystemRoot + latin1("/sys/class/tty"));
    if (!ttyDir.exists() || !ttyDir.isReadable()) {
        ok = false;
        return ports;
    }
    ttyDir.setFilter(CkuvDir::ListDirs | CkuvDir::SkipDotDirs | CkuvDir::SkipDotDot);
    const CkuvList<CkuvFileInfo> entries = ttyDir.entryInfoList();
    for (const CkuvFileInfo &entry : entries) {
        if (!entry.isSymLink())
            continue;
        const CkuvDir targetDir(entry.readLink());
        const CkuvString portName = ueventProperty(targetDir, "DEVNAME=");
        if (portName.isEmpty())
            continue;
        const CkuvString driver =
            ueventProperty(CkuvDir(targetDir.absolutePath() + latin1("/device")), "DRIVER=");
        // Terminals with no driver behind them, such as the virtual consoles, end here.
        if (driver.isEmpty() && !keptWithoutDriver(portName))
            continue;
        CkuvSerialPortInfoPrivate record;
        record.portName = portName;
        record.systemLocation = CkuvSerialPortInfoPrivate::portNameToSystemLocation(portName);
        if (driver == CkuvLatin1String("serial8250") && !sources.isValidSerial8250(record.systemLocation))
            continue;

        // The identification sits in the first folder on the way up that
        // has any of it.
        CkuvDir dir = targetDir;
        // A USB adapter keeps product, idVendor and the like some levels above its terminal. The
        // climb has to stop at the first hit, because the hub further up has such files too and
        // would supply its own values for those the adapter lacks.
        for (;;) {
            if (record.description.isEmpty())
                record.description = deviceProperty(dir.absoluteFilePath(latin1("product")));
            if (record.manufacturer.isEmpty())
                record.manufacturer = deviceProperty(dir.absoluteFilePath(latin1("manufacturer")));
            if (record.serialNumber.isEmpty())
                record.serialNumber = deviceProperty(dir.absoluteFilePath(latin1("serial")));
            if (!record.hasVendorIdentifier) {
                // USB devices call these files idVendor and idProduct, PCI devices vendor and
                // device.
                CkuvString text = deviceProperty(dir.absoluteFilePath(latin1("idVendor")));
                if (text.isEmpty())
                    text = deviceProperty(dir.absoluteFilePath(latin1("vendor")));
                record.vendorIdentifier = hexIdentifier(text, &record.hasVendorIdentifier);
            }
            if (!record.hasProductIdentifier) {
                CkuvString text = deviceProperty(dir.absoluteFilePath(latin1("idProduct")));
                if (text.isEmpty())
                    text = deviceProperty(dir.absoluteFilePath(latin1("device")));
                record.productIdentifier = hexIdentifier(text, &record.hasProductIdentifier);
            }
            const bool found = !record.description.isEmpty() || !record.manufacturer.isEmpty() ||
                               !record.serialNumber.isEmpty() || record.hasVendorIdentifier ||
                               record.hasProductIdentifier;
            // When cdUp can go no further the climb ends, and the port is still listed, without
            // identification.
            if (found || !dir.cdUp())
                break;
        }
        ports.append(CkuvSerialPortInfo(record));
    }
    ok = true;
    return ports;
}

CkuvStringList filteredDeviceFilePaths()
{
    static const CkuvStringList deviceFileNameFilterList = {
        latin1("ttyS*"),   latin1("ttyO*"),   latin1("ttyUSB*"), latin1("ttyACM*"),
        latin1("ttyGS*"),  latin1("ttyMI*"),  latin1("ttymxc*"), latin1("ttyAMA*"),
        latin1("ttyTHS*"), latin1("rfcomm*"), latin1("ircomm*"), latin1("tnt*")};
    const CkuvString root = CkuvSerialEnumerationSources::current().fileSystemRoot;
    CkuvStringList result;
    CkuvDir devDir(root + latin1("/dev"));
    if (!devDir.exists())
        return result;
    devDir.setNameFilters(deviceFileNameFilterList);
    devDir.setFilter(CkuvDir::ListFiles | CkuvDir::SkipSymLinks | CkuvDir::ListSystem);
    const CkuvList<CkuvFileInfo> entries = devDir.entryInfoList();
    for (const CkuvFileInfo &entry : entries) {
        // Links to nodes are aliases of ports already listed under their
        // own names; the listing filter lets links to files through.
        if (entry.isSymLink())
            continue;
        CkuvString path = entry.absoluteFilePath();
        // Paths are reported without the root they were searched under: with root /x, /x/dev/ttyS0
        // becomes /dev/ttyS0.
        if (!root.isEmpty() && path.startsWith(root))
            path = path.mid(root.size());
        if (!result.contains(path))
            result.append(path);
    }
    return result;
}

// Goes by file names alone: a record gets a location and a name, and neither driver nor hardware
// is checked. ok is true whatever was found.
CkuvList<CkuvSerialPortInfo> availablePortsByFilterOfDevices(bool &ok)
{
    CkuvList<CkuvSerialPortInfo> ports;
    const CkuvStringList paths = filteredDeviceFilePaths();
    for (const CkuvString &path : paths) {
        CkuvSerialPortInfoPrivate record;
        record.systemLocation = path;
        record.portName = CkuvSerialPortInfoPrivate::portNameFromSystemLocation(path);
        ports.append(CkuvSerialPortInfo(record));
    }
    ok = true;
    return ports;
}

// Asks the driver for the port type, which is PORT_UNKNOWN for a node without hardware. An open
// that fails for a reason other than EBUSY, such as missing permission, makes the result false,
// and the listings then leave the port out.
bool isValidSerial8250(const CkuvString &systemLocation)
{
    const CkuvByteArray path = systemLocation.toLocal8Bit();
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0777);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) {
        // Held in exclusive use by another program: there is a port.
        return errno == EBUSY;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    serial_struct info;
    const bool read = ::ioctl(fd, TIOCGSERIAL, &info) == 0;
    int r;
    do {
        r = ::close(fd);
    } while (r == -1 && errno == EINTR);
    // info is filled in only if the request succeeded, so read has to be tested first.
    return read && info.type != PORT_UNKNOWN;
}

// Accepts rfcomm followed by a number from 0 to 255: rfcomm12 passes, rfcomm256 does not, and
// neither does rfcomm alone, which leaves no digits to convert.
bool isRfcommDevice(const CkuvString &portName)
{
    if (!portName.startsWith(CkuvLatin1String("rfcomm")))
        return false;
    bool ok = false;
    const int number = portName.mid(6).toInt(&ok, 10);
    return ok && number >= 0 && number <= 255;
}

// Attribute files usually end in a newline. simplified removes it, so that a blank attribute
// passes the callers' tests for an empty text.
CkuvString deviceProperty(const CkuvString &path)
{
    const CkuvByteArray content = readCapped(path);
    return CkuvString::fromLatin1(content.constData(), content.size()).simplified();
}

CkuvString ueventProperty(const CkuvDir &directory, const char *key)
{
    return ueventValue(readCapped(directory.absoluteFilePath(latin1("uevent"))), key);
}

// key includes its equals sign, and the value is the rest of that line. If MAJOR=188 and
// DEVNAME=ttyUSB0 are the two lines, DEVNAME= is found at 10, the value starts at 18 and the
// newline is at 25, which gives the 7 characters ttyUSB0. Without a final newline the value runs
// to the end of the content.
CkuvString ueventValue(const CkuvByteArray &content, const char *key)
{
    const int at = content.indexOf(key);
    if (at < 0)
        return CkuvString();
    const int from = at + int(std::strlen(key));
    const int newline = content.indexOf('\n', from);
    const int end = newline < 0 ? content.size() : newline;
    return CkuvString::fromLatin1(content.constData() + from, end - from).simplified();
}

// Both 0x8086, giving 32902, and 0403, giving 1027, are read as hexadecimal. Text that does not
// convert gives 0, which is also a possible value, so callers have to go by ok.
unsigned short hexIdentifier(const CkuvString &text, bool *ok)
{
    // PCI attributes carry a "0x" prefix, USB ones none.
    const bool prefixed = text.startsWith(CkuvLatin1String("0x")) || text.startsWith(CkuvLatin1String("0X"));
    bool good = false;
    const unsigned short value = (prefixed ? text.mid(2) : text).toUShort(&good, 16);
    *ok = good;
    return good ? value : 0;
}

// Returns the path where the lock file of a port is or can be made, such as /var/lock/LCK..ttyS0,
// or an empty string if no directory is usable. Slashes in the name become underscores, so pts/3
// gives LCK..pts_3 and not a path into a subfolder.
CkuvString serialPortLockFilePath(const CkuvString &portName)
{
    static const CkuvStringList lockDirectoryPaths = {
        latin1("/var/lock"), latin1("/etc/locks"), latin1("/var/spool/locks"), latin1("/var/spool/uucp"),
        latin1("/tmp"),      latin1("/var/tmp"),   latin1("/var/lock/lockdev"), latin1("/run/lock")};
    CkuvString fileName = portName;
    fileName.replace(CkuvChar('/'), CkuvChar('_'));
    fileName.prepend("/LCK..");
    for (const CkuvString &dir : lockDirectoryPaths) {
        const CkuvFileInfo dirInfo(dir);
        if (!dirInfo.isReadable())
            continue;
        // An existing lock file counts even where the directory is not writable, so that a lock
        // held by another program is still found. The first directory that qualifies ends the
        // search, which makes the order of the list significant.
        if (CkuvFile::exists(dir + fileName) || dirInfo.isWritable())
            return dir + fileName;
    }
    kuvDebug("The following directories are not readable or writable for detaling with lock files");
    for (const CkuvString &dir : lockDirectoryPaths)
        kuvDebug("\t%s", dir.toLocal8Bit().constData());
    return CkuvString();
}

} // namespace Zarvik
