/*
 * Provides the surroundings of the link tests: a scratch folder, a chain of configuration files, a
 * recording network interface, and frames built and split as on the wire. writeConfig() uses
 * relative paths, so the test must already have entered its folder. hostFrame() and splitFrame()
 * share one layout, a 16-byte header, the body and a 4-byte CRC, and have to change together.
 * fillStorage() and record() prepare the data items that the link reads.
 */
#include "ilomtestsupport.h"

#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvapplicationplus.h"

#include <fstream>
#include <sstream>

using namespace Zarvik;

// Sits in the namespace of CkuvByteArray because GoogleTest finds PrintTo by argument-dependent
// lookup.
void Zarvik::PrintTo(const CkuvByteArray &b, std::ostream *os)
{
    char hex[4];
    for (int i = 0; i < b.size(); ++i) {
        // The cast stops sign extension: a byte 0xFF prints as "FF " and not as eight digits, so
        // two digits, a space and the terminator fit the four characters.
        std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(b.at(i)));
        *os << hex;
    }
}

namespace kuvilomtest {

const char kMac[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};

void ScratchTest::SetUp()
{
    ASSERT_TRUE(m_scratch.enter("kuvilom"));
    // Created by the first test and never deleted, so later tests in the same process share it.
    static CkuvApplicationPlus *app = new CkuvApplicationPlus;
    (void)app;
}

void ScratchTest::TearDown()
{
    if (!m_scratch.leave())
        ADD_FAILURE() << "chdir back failed";
}

void ScratchTest::writeFile(const std::string &name, const std::string &text) const
{
    // Binary mode keeps the text byte for byte, with no newline translation.
    std::ofstream out(path(name), std::ios::binary);
    out << text;
}

std::string ScratchTest::readFile(const std::string &name) const
{
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned int FakeInterface::address(const std::string &)
{
    std::lock_guard<std::mutex> g(lock);
    return current;
}

bool FakeInterface::setAddress(const std::string &, unsigned int a, unsigned int mask)
{
    std::lock_guard<std::mutex> g(lock);
    // Besides recording the request, the fake takes on the address, so a later address() returns
    // what was set.
    setAddresses.emplace_back(a, mask);
    current = a;
    return true;
}

bool FakeInterface::addRoute(const std::string &, unsigned int destination, unsigned int, unsigned int)
{
    std::lock_guard<std::mutex> g(lock);
    routes.push_back(destination);
    return true;
}

bool FakeInterface::hardwareAddress(const std::string &, CkuvByteArray &out)
{
    // Takes no lock, since it reads only the constant kMac.
    out.append(kMac, 6);
    return true;
}

int FakeInterface::linkState(const std::string &)
{
    std::lock_guard<std::mutex> g(lock);
    return link;
}

InterfaceGuard::InterfaceGuard()
{
    // The installed pointer refers to a member of this guard, so the guard has to outlive whatever
    // uses the interface.
    kuvSetiLomInterface(&fake);
}

InterfaceGuard::~InterfaceGuard()
{
    kuvSetiLomInterface(nullptr);
}

namespace {

// Writes relative to the current folder, unlike ScratchTest::writeFile(), which goes through
// path().
void write(const std::string &name, const std::string &text)
{
    std::ofstream out(name, std::ios::binary);
    out << text;
}

// Entries are numbered from 1 and followed by their count: the single id 310004 in decimal gives
// "1\id=310004" and "size=1". An empty list still writes its size, 0.
std::string list(const std::vector<unsigned int> &ids, bool hex)
{
    std::ostringstream s;
    s << "[List]\n";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        s << i + 1 << "\\id=";
        if (hex)
            s << std::hex << ids[i] << std::dec;
        else
            s << ids[i];
        s << "\n";
    }
    s << "size=" << ids.size() << "\n";
    return s.str();
}

// Names the file by the id in eight hexadecimal digits: 0x01000004 under "send/" becomes
// send/01000004.ini. A negative flag leaves out the [Flag] section altogether.
void protocolFile(const std::string &dir, unsigned int id, const std::vector<unsigned int> &items, int flag = -1)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%08x.ini", dir.c_str(), id);
    std::string text;
    if (flag >= 0) {
        char f[64];
        std::snprintf(f, sizeof f, "[Flag]\nControlFlag=%x\n", flag);
        text = f;
    }
    write(name, text + list(items, false));
}

} // namespace

// Each file leads to the next: ilomconfig.ini names protocol.ini, which names the two list files,
// which name the folders with one file per protocol id. Protocol ids are written in hexadecimal,
// the item ids inside each protocol file in decimal.
void writeConfig(unsigned int dynVersion, unsigned short serverPort, unsigned short localPort,
                 const std::string &localIP, unsigned int dhcp)
{
    // An output stream creates files but not folders, so these must exist before the first write.
    std::filesystem::create_directories("ilom/config");
    std::filesystem::create_directories("send");
    std::filesystem::create_directories("recv");
    std::filesystem::create_directories("dyn");
    std::filesystem::create_directories("conf");
    write("ilom/config/ilomconfig.ini", "[System]\niLomOnOff=1\n[Path]\nProtocol=protocol.ini\nDataMap=map.json\n");
    char text[256];
    // Versions are hexadecimal without a prefix: the default dynVersion 0x20 is written as 20, and
    // static 10 stands for 0x10.
    std::snprintf(text, sizeof text,
                  "[Protocol]\nVersion=3\n[Static]\nVersion=10\nRecvProtocolListFile=recvlist.ini\n"
                  "SndProtocolListFile=sndlist.ini\n[Dynamic]\nVersion=%x\nProtocolListDir=dyn/\n",
                  dynVersion);
    write("protocol.ini", text);
    const std::vector<std::pair<unsigned int, std::vector<unsigned int>>> sends = {
        {0x01000000, {310004}},         {0x01000001, {310001, 310002, 310003}}, {0x01000004, {310009}},
        {SendHeartbeat, {310007}},      {0x01000014, {310014}},                 {0x01000012, {310012}},
        {0x01000013, {310013}},         {0x01000005, {310005, 310006}},          {SendEmpty, {}},
        {SendEncoder, {310003, 310019, 310001}}, {0x01000101, {310020}},        {SendDynList, {310010}},
        {SendDefinitions, {310011}},    {0x01000008, {310008}},
    };
    const std::vector<std::pair<unsigned int, std::vector<unsigned int>>> recvs = {
        {RecvDynVer, {310009}},        {RecvAddress, {310002}},        {RecvConfirm, {310006}},
        {RecvDateTime, {310005}},      {RecvHeartbeat, {310007}},      {RecvStaticVer, {310008, 310007}},
        {RecvDictionary, {310014}},    {RecvRead, {310012}},           {RecvWrite, {310013}},
        {RecvUpdate, {410001, 310010, 310011, 310016}},                {RecvMoldDel, {310029, 310007}},
        {RecvPlan, {310037, 310007}},  {RecvMoldSet, {310027, 310007}},
    };
    std::vector<unsigned int> ids;
    for (const auto &s : sends) {
        // Only SendEncoder carries a flag, written as ControlFlag=40.
        protocolFile("send/", s.first, s.second, s.first == SendEncoder ? 0x40 : -1);
        ids.push_back(s.first);
    }
    write("sndlist.ini", "[Path]\ndir=send/\n" + list(ids, true));
    // Emptied so that the receive list does not repeat the send ids.
    ids.clear();
    for (const auto &r : recvs) {
        protocolFile("recv/", r.first, r.second);
        ids.push_back(r.first);
    }
    write("recvlist.ini", "[Path]\ndir=recv/\n" + list(ids, true));
    std::snprintf(text, sizeof text,
                  "[NETINFO]\nLOCALIP=%s\nMASKIP=255.255.255.0\nGATEWAY=127.0.0.254\nSERVERIP=127.0.0.1\n"
                  "LOCALPORT=%u\nSERVERPORT=%u\nDHCP=%u\n",
                  localIP.c_str(), localPort, serverPort, dhcp);
    write("conf/iLomConf.ini", text);
}

// Appends the fields in wire order; splitFrame() reads them back at the same offsets.
CkuvByteArray hostFrame(unsigned int id, const CkuvByteArray &body, unsigned char option, unsigned short version,
                        const char *mac)
{
    CkuvByteArray f;
    // Counts the whole frame, including the CRC not yet appended: 16 header bytes and 4 CRC bytes,
    // so a 3-byte body gives 23.
    kuviLomPut(f, static_cast<unsigned short>(20 + body.size()));
    kuviLomPut(f, version);
    kuviLomPut(f, static_cast<unsigned char>(0));
    kuviLomPut(f, option);
    kuviLomPut(f, id);
    // The length is given explicitly because a hardware address may contain a zero byte, as kMac
    // does.
    f.append(mac, 6);
    f.append(body);
    // Comes last, since it covers every byte before it.
    kuviLomPut(f, CkuviLomCrc().compute(f));
    return f;
}

// A frame under 20 bytes is refused with out untouched; with a wrong length or CRC the fields are
// filled in all the same, but the result is false.
bool splitFrame(const CkuvByteArray &frame, Frame &out)
{
    if (frame.size() < 20)
        return false;
    const char *b = frame.constData();
    out.length = kuviLomGet<unsigned short>(b, 0);
    out.version = kuviLomGet<unsigned short>(b, 2);
    out.stamp = static_cast<unsigned char>(b[4]);
    out.option = static_cast<unsigned char>(b[5]);
    out.id = kuviLomGet<unsigned int>(b, 6);
    out.mac.assign(b + 10, 6);
    // Leaves out the header and the CRC: 23 bytes give a 3-byte body, 20 bytes an empty one.
    out.body = frame.mid(16, frame.size() - 20);
    return out.length == frame.size() &&
           CkuviLomCrc().compute(b, frame.size() - 4) == kuviLomGet<unsigned int>(b, frame.size() - 4);
}

// Takes ints so that values such as 0xFF can be listed without a cast; each is cut to one byte.
CkuvByteArray bytes(std::initializer_list<int> values)
{
    CkuvByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

void fillStorage(const std::vector<tagStorageData> &records)
{
    CkuvAbstractDataStorage *s = CkuvDBStorageFactory::instance()->get(2);
    // Covers the whole range of unsigned ids, so nothing from an earlier test remains.
    s->deleteDataListBetween(0, 0xFFFFFFFFu);
    // A deleted id comes back with its old fields on insertion: they are
    // written again.
    for (const tagStorageData &r : records) {
        s->insertData(r);
        s->updateData(r, false);
    }
}

// The name follows from the id: 310001 becomes "item310001".
tagStorageData record(unsigned int id, unsigned char valueType, const CkuvVariant &value, unsigned char rw)
{
    tagStorageData r;
    r.ID = id;
    r.NameID = "item" + std::to_string(id);
    r.ValueT = valueType;
    r.Value = value;
    r.RW = rw;
    return r;
}

} // namespace kuvilomtest
