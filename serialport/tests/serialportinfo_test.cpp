// Port enumeration from devices handed in for udev and from sysfs and /dev
// trees prepared in a temporary folder.

#include "serialport/kuvserialport.h"
#include "serialport/kuvserialportinfo.h"
#include "serialport/kuvserialportinfo_p.h"

#include "kernel/tests/kuvtempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

CkuvString str(const char *s) { return CkuvString::fromLatin1(s); }
std::string text(const CkuvString &s) { return s.toStdString(); }

std::vector<std::string> names(const CkuvList<CkuvSerialPortInfo> &ports)
{
    std::vector<std::string> out;
    for (const CkuvSerialPortInfo &p : ports)
        out.push_back(text(p.portName()));
    return out;
}

// The result points into the list passed in, so that list must outlive it; a temporary would leave
// it dangling. No match gives null, which is why callers assert the pointer before reading through
// it.
const CkuvSerialPortInfo *find(const CkuvList<CkuvSerialPortInfo> &ports, const char *name)
{
    for (const CkuvSerialPortInfo &p : ports) {
        if (p.portName() == str(name))
            return &p;
    }
    return nullptr;
}

// Builds a file tree below a temporary folder and points the enumeration
// at it; the real sources come back at the end.
class EnumerationTest : public testing::Test {
protected:
    // Replaces the file system root, the udev listing and the UART probe. Both lambdas read the
    // fixture's members when they are called, so a test can fill udev, udevAnswers and validUarts
    // after this has run.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        sources().fileSystemRoot = CkuvString::fromLocal8Bit(tmp.path().c_str());
        // The list and the success flag are set independently, so a test can have udev fail, or
        // succeed with nothing to list.
        sources().udevDevices = [this](std::vector<CkuvSerialUdevDevice> &out) {
            out = udev;
            return udevAnswers;
        };
        // Records the location before answering, so a test can also check which ports were never
        // probed.
        sources().isValidSerial8250 = [this](const CkuvString &location) {
            probed.insert(text(location));
            return validUarts.count(text(location)) > 0;
        };
    }
    // The sources are reached through a static accessor and hold lambdas that capture this, so
    // they must be reset before the fixture is destroyed.
    void TearDown() override { CkuvSerialEnumerationSources::reset(); }

    static CkuvSerialEnumerationSources &sources() { return CkuvSerialEnumerationSources::current(); }

    // Creates each level in turn: for "sys/class/tty" that is sys, then sys/class, then the whole
    // path. The result of mkdir is ignored because parents often exist from an earlier call.
    void mkdirs(const std::string &rel)
    {
        std::string path = tmp.path();
        size_t from = 0;
        while (from <= rel.size()) {
            const size_t slash = rel.find('/', from);
            // On the last level slash is npos, and substr(0, npos) yields the whole of rel.
            path = tmp.path() + "/" + rel.substr(0, slash);
            ::mkdir(path.c_str(), 0755);
            if (slash == std::string::npos)
                break;
            from = slash + 1;
        }
    }
    // The stream does not create folders, so the parents come first. rel must contain a slash:
    // without one, rfind gives npos and the file's own name would be made a folder.
    void file(const std::string &rel, const std::string &content)
    {
        mkdirs(rel.substr(0, rel.rfind('/')));
        std::ofstream(tmp.file(rel), std::ios::binary) << content;
    }
    // The target is stored as written and resolved from the link's own folder. It need not exist,
    // which lets tests build dangling links and loops.
    void link(const std::string &rel, const std::string &target)
    {
        mkdirs(rel.substr(0, rel.rfind('/')));
        ASSERT_EQ(::symlink(target.c_str(), tmp.file(rel).c_str()), 0) << rel;
    }
    // A terminal of the sysfs class: its folder below devices/ with a
    // uevent, the class link to it, and a driver behind device/.
    void terminal(const std::string &devicePath, const std::string &name, const std::string &driver)
    {
        const std::string dir = "sys/devices/" + devicePath + "/tty/" + name;
        file(dir + "/uevent", "MAJOR=4\nMINOR=64\nDEVNAME=" + name + "\n");
        // An empty driver leaves out both the device link and the uevent that would name a driver.
        if (!driver.empty()) {
            file("sys/devices/" + devicePath + "/uevent", "DRIVER=" + driver + "\nOF_NAME=x\n");
            // Seen from the terminal's folder, three steps up lead past tty/ and the device. For
            // "platform/serial8250/ttyS0" that reaches platform/serial8250, and appending the last
            // component gives the device folder holding the DRIVER line.
            link(dir + "/device", "../../../" + devicePath.substr(devicePath.rfind('/') + 1));
        }
        // Two steps up from sys/class/tty is sys, so the target stays inside the temporary tree.
        link("sys/class/tty/" + name, "../../devices/" + devicePath + "/tty/" + name);
    }

    kuvtest::TempDir tmp;
    std::vector<CkuvSerialUdevDevice> udev;
    // False makes the udev source report failure, whatever udev holds.
    bool udevAnswers = true;
    // Full locations such as "/dev/ttyS1", not bare names. Empty by default, so a test that
    // expects an 8250 port must add it here.
    std::set<std::string> validUarts;
    std::set<std::string> probed;
};

// A null parentDriver describes a device without a parent. The identification strings stay unset
// for the test to fill in.
CkuvSerialUdevDevice udevDevice(const char *name, const char *parentDriver)
{
    CkuvSerialUdevDevice d;
    d.opened = true;
    d.sysName = str(name);
    d.devNode = str("/dev/") + str(name);
    if (parentDriver) {
        d.hasParent = true;
        d.parentDriver = str(parentDriver);
    }
    return d;
}

} // namespace

TEST(SerialPortInfoNames, PathsAndNames)
{
    // Absolute paths and those starting with ./ or ../ must pass unchanged; everything else gets
    // /dev/ in front, even a name with a folder in it such as "usb/tty0".
    typedef CkuvSerialPortInfoPrivate P;
    const struct {
        const char *in;
        const char *location;
    } toLocation[] = {{"ttyS1", "/dev/ttyS1"}, {"/dev/ttyS1", "/dev/ttyS1"}, {"./ttyS1", "./ttyS1"},
                      {"../ttyS1", "../ttyS1"}, {"usb/tty0", "/dev/usb/tty0"}};
    for (const auto &c : toLocation)
        EXPECT_EQ(text(P::portNameToSystemLocation(str(c.in))), c.location) << c.in;
    // Only a leading "/dev/" in exactly this letter case is cut off; other paths serve as the port
    // name in full.
    const struct {
        const char *in;
        const char *name;
    } fromLocation[] = {{"/dev/ttyUSB0", "ttyUSB0"}, {"/tmp/ttyV0", "/tmp/ttyV0"}, {"/DEV/ttyS0", "/DEV/ttyS0"}};
    for (const auto &c : fromLocation)
        EXPECT_EQ(text(P::portNameFromSystemLocation(str(c.in))), c.name) << c.in;
}

TEST(SerialPortInfoNames, RfcommNames)
{
    // The number must lie in 0 to 255 and fill the rest of the name. Leading zeros are accepted,
    // so "rfcomm007" passes while "rfcomm256" does not.
    const struct {
        const char *name;
        bool rfcomm;
    } cases[] = {{"rfcomm0", true},    {"rfcomm255", true},  {"rfcomm007", true}, {"rfcomm256", false},
                 {"rfcomm", false},    {"rfcommX", false},   {"Rfcomm0", false},  {"rfcomm-1", false},
                 {"rfcomm1x", false}, {"ttyS0", false}};
    for (const auto &c : cases)
        EXPECT_EQ(isRfcommDevice(str(c.name)), c.rfcomm) << c.name;
}

TEST(SerialPortInfoNames, UeventValuesAndIdentifiers)
{
    // The last line may lack its newline, outer blanks are trimmed and inner runs shrink to one
    // space. A missing key and an empty value both give an empty string.
    const struct {
        const char *content;
        const char *value;
    } cases[] = {{"MAJOR=4\nDEVNAME=ttyS0\nMINOR=1\n", "ttyS0"},
                 {"MAJOR=4\nDEVNAME=ttyS0", "ttyS0"},
                 {"DEVNAME=  tty  S0 \t\n", "tty S0"},
                 {"DEVNAME=\n", ""},
                 {"MAJOR=4\n", ""},
                 {"", ""}};
    for (const auto &c : cases) {
        const CkuvByteArray content(c.content);
        EXPECT_EQ(text(ueventValue(content, "DEVNAME=")), c.value) << c.content;
    }

    // Hexadecimal with or without 0x, limited to 16 bits: "ffff" fits, "123456" does not. Signs
    // are refused, also after the prefix, and a failure yields 0.
    const struct {
        const char *text;
        bool ok;
        unsigned short value;
    } ids[] = {{"0403", true, 0x0403}, {"ffff", true, 0xffff}, {"0x8086", true, 0x8086}, {"0X1AF4", true, 0x1af4},
               {"zz", false, 0},       {"123456", false, 0},    {"0x", false, 0},         {"", false, 0},
               {"-1", false, 0},       {"0x-1", false, 0}};
    for (const auto &c : ids) {
        // Starts as the opposite of the expected result, so a call that never writes the flag
        // fails the check.
        bool ok = !c.ok;
        EXPECT_EQ(hexIdentifier(str(c.text), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(SerialPortInfoValue, EmptyCopiesAndUnknownNames)
{
    const CkuvSerialPortInfo empty;
    EXPECT_TRUE(empty.portName().isEmpty());
    EXPECT_TRUE(empty.systemLocation().isEmpty());
    EXPECT_EQ(empty.vendorIdentifier(), 0);
    EXPECT_FALSE(empty.hasVendorIdentifier());
    // A default-constructed object has no private record at all, and the getters above must cope
    // with that.
    EXPECT_FALSE(empty.d_func());

    CkuvSerialPortInfoPrivate record;
    record.portName = str("ttyUSB3");
    record.systemLocation = str("/dev/ttyUSB3");
    record.vendorIdentifier = 0x1a86;
    record.hasVendorIdentifier = true;
    CkuvSerialPortInfo a(record);
    CkuvSerialPortInfo b(a);
    CkuvSerialPortInfo c;
    c = b;
    EXPECT_EQ(text(c.portName()), "ttyUSB3");
    EXPECT_EQ(c.vendorIdentifier(), 0x1a86);
    CkuvSerialPortInfo d;
    d.swap(c);
    // d was empty before the swap, so c now has no record while d holds the one c had.
    EXPECT_FALSE(c.d_func());
    EXPECT_EQ(text(d.systemLocation()), "/dev/ttyUSB3");

    const CkuvList<int> rates = CkuvSerialPortInfo::standardBaudRates();
    EXPECT_EQ(rates.size(), 30);
}

TEST_F(EnumerationTest, UdevDevicesAndTheirProperties)
{
    CkuvSerialUdevDevice usb = udevDevice("ttyUSB0", "ftdi_sio");
    usb.model = str("FT232R_USB_UART");
    usb.vendor = str("FTDI");
    usb.serialShort = str("A50285BI");
    usb.vendorId = str("0403");
    // Not hexadecimal: the product identifier must be reported as absent without affecting the
    // valid vendor identifier.
    usb.modelId = str("zz");
    CkuvSerialUdevDevice gone;
    gone.opened = false;
    // Without a parent driver, tnt0 and rfcomm3 are kept for their names while ttyX9 is dropped.
    // Of the two serial8250 ports, only the one listed in validUarts remains.
    udev = {udevDevice("tnt0", nullptr),       udevDevice("ttyX9", nullptr),   gone,
            usb,                               udevDevice("ttyS0", "serial8250"), udevDevice("ttyS1", "serial8250"),
            udevDevice("rfcomm3", nullptr)};
    validUarts = {"/dev/ttyS1"};

    bool ok = false;
    const CkuvList<CkuvSerialPortInfo> ports = availablePortsByUdev(ok);
    EXPECT_TRUE(ok);
    // A device gone between listing and reading is skipped, not the end.
    EXPECT_EQ(names(ports), (std::vector<std::string>{"tnt0", "ttyUSB0", "ttyS1", "rfcomm3"}));
    // Only ports with the serial8250 driver are probed; the USB, tnt and rfcomm devices are
    // accepted without it.
    EXPECT_EQ(probed, (std::set<std::string>{"/dev/ttyS0", "/dev/ttyS1"}));

    const CkuvSerialPortInfo *tnt = find(ports, "tnt0");
    ASSERT_TRUE(tnt);
    EXPECT_EQ(text(tnt->systemLocation()), "/dev/tnt0");
    EXPECT_TRUE(tnt->description().isEmpty());
    EXPECT_FALSE(tnt->hasVendorIdentifier());

    const CkuvSerialPortInfo *ftdi = find(ports, "ttyUSB0");
    ASSERT_TRUE(ftdi);
    // Underscores in the udev model come out as spaces.
    EXPECT_EQ(text(ftdi->description()), "FT232R USB UART");
    EXPECT_EQ(text(ftdi->manufacturer()), "FTDI");
    EXPECT_EQ(text(ftdi->serialNumber()), "A50285BI");
    EXPECT_TRUE(ftdi->hasVendorIdentifier());
    EXPECT_EQ(ftdi->vendorIdentifier(), 0x0403);
    EXPECT_FALSE(ftdi->hasProductIdentifier());
    EXPECT_EQ(ftdi->productIdentifier(), 0);

    // The list as a whole comes from udev alone.
    EXPECT_EQ(names(CkuvSerialPortInfo::availablePorts()), names(ports));
    EXPECT_EQ(text(CkuvSerialPortInfo(str("ttyUSB0")).serialNumber()), "A50285BI");
    // Lookup by name respects letter case, and an unknown name gives an object without a record.
    EXPECT_FALSE(CkuvSerialPortInfo(str("ttyusb0")).d_func());
    // The port is never opened; its name alone is enough to find the record.
    const CkuvSerialPort port(str("/dev/ttyS1"));
    EXPECT_EQ(text(CkuvSerialPortInfo(port).systemLocation()), "/dev/ttyS1");
}

TEST_F(EnumerationTest, UdevWithoutTerminalsFallsBackToSysfs)
{
    terminal("platform/serial8250/ttyS0", "ttyS0", "serial8250");
    // A failing udev and one that answers with an empty list must look the same to the caller: no
    // ports and ok false. ok starts true so that the change is visible.
    for (bool answers : {false, true}) {
        udevAnswers = answers;
        bool ok = true;
        EXPECT_TRUE(availablePortsByUdev(ok).isEmpty());
        EXPECT_FALSE(ok);
    }
    // The sysfs path probes 8250 ports too, so ttyS0 needs a valid UART to appear.
    validUarts = {"/dev/ttyS0"};
    EXPECT_EQ(names(CkuvSerialPortInfo::availablePorts()), (std::vector<std::string>{"ttyS0"}));
    // Only devices udev could not read: udev answered, nothing else is asked.
    CkuvSerialUdevDevice gone;
    // The loop's last pass left udevAnswers true, and the sysfs tree still offers a valid ttyS0.
    // An empty result therefore shows that sysfs was not consulted.
    udev = {gone};
    EXPECT_TRUE(CkuvSerialPortInfo::availablePorts().isEmpty());
}

TEST_F(EnumerationTest, SysfsTree)
{
    udevAnswers = false;
    // A USB adapter: the identification sits on the USB device two levels
    // above the terminal.
    terminal("pci0/usb1/1-1/1-1:1.0/ttyUSB0", "ttyUSB0", "ftdi_sio");
    file("sys/devices/pci0/usb1/1-1/idVendor", "0403\n");
    file("sys/devices/pci0/usb1/1-1/idProduct", "6001\n");
    file("sys/devices/pci0/usb1/1-1/manufacturer", "FTDI\n");
    // The doubled space must shrink to one in the description.
    file("sys/devices/pci0/usb1/1-1/product", "FT232R  USB UART\n");
    file("sys/devices/pci0/usb1/1-1/serial", "A50285BI\n");
    // The climb stops at the first folder with anything, even if values
    // remain missing.
    terminal("pci0/usb1/1-2/1-2:1.0/ttyACM0", "ttyACM0", "cdc_acm");
    file("sys/devices/pci0/usb1/1-2/1-2:1.0/product", "Modem\n");
    // Lies one level above the folder that holds product, so the climb never reaches it and the
    // port reports no vendor identifier.
    file("sys/devices/pci0/usb1/1-2/idVendor", "1234\n");
    // A PCI card gives its identifiers in vendor and device.
    terminal("pci0/0000:00:1f.0/ttyS4", "ttyS4", "exar_serial");
    file("sys/devices/pci0/0000:00:1f.0/vendor", "0x13a8\n");
    // Written without 0x, unlike vendor above; both spellings must parse.
    file("sys/devices/pci0/0000:00:1f.0/device", "0152\n");
    // 8250 ports count only with a UART behind them.
    terminal("platform/serial8250/ttyS0", "ttyS0", "serial8250");
    terminal("platform/serial8250/ttyS1", "ttyS1", "serial8250");
    validUarts = {"/dev/ttyS1"};
    // No driver: kept for rfcomm and tnt names only.
    terminal("virtual/tty/rfcomm1", "rfcomm1", "");
    terminal("virtual/tty/tnt2", "tnt2", "");
    terminal("virtual/tty/console", "console", "");
    // No DEVNAME, a plain folder and a dangling link are left out.
    file("sys/devices/virtual/tty/odd/uevent", "MAJOR=5\n");
    link("sys/class/tty/odd", "../../devices/virtual/tty/odd");
    // A real folder instead of a link, so it is skipped although its uevent has a DEVNAME.
    mkdirs("sys/class/tty/plain");
    file("sys/class/tty/plain/uevent", "DEVNAME=plain\n");
    link("sys/class/tty/dangling", "../../devices/nowhere");
    // Points at itself and can never be resolved.
    link("sys/class/tty/loop", "loop");

    bool ok = false;
    const CkuvList<CkuvSerialPortInfo> ports = availablePortsBySysfs(ok);
    EXPECT_TRUE(ok);
    // In the folder's listing order: by name, letter case ignored.
    EXPECT_EQ(names(ports), (std::vector<std::string>{"rfcomm1", "tnt2", "ttyACM0", "ttyS1", "ttyS4", "ttyUSB0"}));

    const CkuvSerialPortInfo *usb = find(ports, "ttyUSB0");
    ASSERT_TRUE(usb);
    // The temporary root is used for reading only and must not show up in the reported location.
    EXPECT_EQ(text(usb->systemLocation()), "/dev/ttyUSB0");
    EXPECT_EQ(text(usb->description()), "FT232R USB UART");
    EXPECT_EQ(text(usb->manufacturer()), "FTDI");
    EXPECT_EQ(text(usb->serialNumber()), "A50285BI");
    EXPECT_EQ(usb->vendorIdentifier(), 0x0403);
    EXPECT_EQ(usb->productIdentifier(), 0x6001);
    EXPECT_TRUE(usb->hasProductIdentifier());

    const CkuvSerialPortInfo *acm = find(ports, "ttyACM0");
    ASSERT_TRUE(acm);
    EXPECT_EQ(text(acm->description()), "Modem");
    EXPECT_FALSE(acm->hasVendorIdentifier());

    const CkuvSerialPortInfo *pci = find(ports, "ttyS4");
    ASSERT_TRUE(pci);
    EXPECT_EQ(pci->vendorIdentifier(), 0x13a8);
    EXPECT_EQ(pci->productIdentifier(), 0x0152);

    const CkuvSerialPortInfo *rf = find(ports, "rfcomm1");
    ASSERT_TRUE(rf);
    EXPECT_TRUE(rf->description().isEmpty());

    // With udev failing, the public call must arrive at the same six sysfs ports.
    EXPECT_EQ(names(CkuvSerialPortInfo::availablePorts()).size(), 6u);
}

TEST_F(EnumerationTest, DevNamesAsTheLastResort)
{
    udevAnswers = false;
    file("dev/ttyS0", "");
    file("dev/ttyUSB0", "");
    file("dev/ttyACM7", "");
    file("dev/ttymxc0", "");
    file("dev/null", "");
    file("dev/tty0", "");
    // A symbolic link is not listed, even though its name would match and its target is a port.
    link("dev/ttyS9", "ttyS0");
    bool ok = false;
    // No sys folder exists in this tree, so sysfs reports failure and the /dev names are used.
    EXPECT_TRUE(availablePortsBySysfs(ok).isEmpty());
    EXPECT_FALSE(ok);

    const CkuvList<CkuvSerialPortInfo> ports = CkuvSerialPortInfo::availablePorts();
    // By name with letter case ignored: ttymxc0 before ttyS0.
    EXPECT_EQ(names(ports), (std::vector<std::string>{"ttyACM7", "ttymxc0", "ttyS0", "ttyUSB0"}));
    const CkuvSerialPortInfo *s0 = find(ports, "ttyS0");
    ASSERT_TRUE(s0);
    EXPECT_EQ(text(s0->systemLocation()), "/dev/ttyS0");
    EXPECT_TRUE(s0->description().isEmpty());
    EXPECT_FALSE(s0->hasVendorIdentifier());

    // Without /dev the list is empty, and still no failure.
    sources().fileSystemRoot = CkuvString::fromLocal8Bit(tmp.file("none").c_str());
    EXPECT_TRUE(CkuvSerialPortInfo::availablePorts().isEmpty());
}

TEST_F(EnumerationTest, OversizedAttributeFilesAreReadOnlyInPart)
{
    udevAnswers = false;
    terminal("pci0/usb1/1-3/1-3:1.0/ttyUSB5", "ttyUSB5", "pl2303");
    // Placed in the terminal's own folder, where the search for attributes begins.
    file("sys/devices/pci0/usb1/1-3/1-3:1.0/ttyUSB5/tty/ttyUSB5/product", std::string(200000, 'p'));
    bool ok = false;
    const CkuvList<CkuvSerialPortInfo> ports = availablePortsBySysfs(ok);
    ASSERT_EQ(ports.size(), 1);
    // Reading stops at 64 KiB, so 65536 of the 200000 characters arrive.
    EXPECT_EQ(ports.first().description().size(), 65536);
}

// Uses no fixture, so the sources are not redirected and the result depends on the machine.
TEST(SerialPortInfoReal, UdevListsTheTerminalsOfThisMachine)
{
    if (::access("/sys/class/tty/tty0", F_OK) != 0)
        GTEST_SKIP() << "no terminal class in this system";
    std::vector<CkuvSerialUdevDevice> devices;
    ASSERT_TRUE(kuvUdevTerminalDevices(devices));
    bool sawTty0 = false;
    // The name counts only for a device that could be read.
    for (const CkuvSerialUdevDevice &d : devices)
        sawTty0 = sawTty0 || (d.opened && d.sysName == str("tty0"));
    EXPECT_TRUE(sawTty0);
}

TEST(SerialPortInfoReal, LockFileNames)
{
    // The slash in the port name must become an underscore, or the lock file would land in a
    // subfolder.
    const CkuvString path = serialPortLockFilePath(str("usb/tty0"));
    if (path.isEmpty())
        GTEST_SKIP() << "no lock folder is usable here";
    const std::string p = text(path);
    const std::string suffix = "/LCK..usb_tty0";
    // Keeps the subtraction below from wrapping around, and being strict it also requires a folder
    // in front of the suffix.
    ASSERT_GT(p.size(), suffix.size());
    EXPECT_EQ(p.substr(p.size() - suffix.size()), suffix);
}
