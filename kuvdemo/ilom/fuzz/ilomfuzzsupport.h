#pragma once
// One link task on a scratch configuration for the fuzz entry points: no
// real interface, clock or socket is touched, and the console is silenced.

#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/time/kuvtime_p.h"
#include "kuvdemo/ilom/kuvtaskilom.h"
#include "kuvdemo/ilom/kuvtaskilom_p.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kuvilomfuzz {

using namespace Zarvik;

class QuietInterface : public CkuviLomInterface {
public:
    unsigned int address(const std::string &) override { return 0; }
    bool setAddress(const std::string &, unsigned int, unsigned int) override { return true; }
    bool addRoute(const std::string &, unsigned int, unsigned int, unsigned int) override { return true; }
    bool hardwareAddress(const std::string &, CkuvByteArray &out) override
    {
        // The length is given because the second byte is zero; read as a C string, the address
        // would end after one byte.
        out.append("\x02\x00\x5E\x10\x20\x30", 6);
        return true;
    }
    int linkState(const std::string &) override { return 1; }
};

inline int noClock(const struct timespec *)
{
    return 0;
}

inline void write(const std::string &name, const std::string &text)
{
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it. The directory has to exist already.
    std::ofstream(name, std::ios::binary) << text;
}

inline std::string &scratch()
{
    static std::string dir;
    return dir;
}

inline void removeScratch()
{
    std::error_code ec;
    std::filesystem::remove_all(scratch(), ec);
}

// Receive protocol ids of the configuration, each listing items.
inline const std::vector<std::pair<unsigned int, std::string>> &receiveEntries()
{
    static const std::vector<std::pair<unsigned int, std::string>> entries = {
        {0x02000001, "310002 310005 310006 310007"}, {0x02000002, "310008 310009 310015"},
        {0x02000003, "410001 310010 310011 310016"}, {0x02000004, "310012 310013 310014"},
        {0x02000005, "310022 310023 310025 310026 310027"}, {0x02000006, "310029 310030 310035"},
        {0x02000007, "310036 310037 310038 310050 310051 310052 310053 310055"},
    };
    return entries;
}

inline CkuvTaskiLom *task()
{
    static CkuvTaskiLom *t = nullptr;
    if (t)
        return t;
    // Static, because the address handed over must outlive this call.
    static QuietInterface iface;
    kuvSetiLomInterface(&iface);
    kuvSetClockSetter(noClock);
    char templ[] = "/tmp/kuvilomfuzz.XXXXXX";
    scratch() = mkdtemp(templ) ? templ : "/tmp";
    // scratch() has built its string by now, so this handler runs at exit before that string is
    // destroyed.
    atexit(removeScratch);
    // The paths below are relative. Without this change of directory they would land wherever the
    // process was started.
    if (chdir(scratch().c_str()) != 0)
        abort();
    // Output through std::cout goes the same way, as it shares stdout by default; stderr stays
    // open for reports.
    if (!freopen("/dev/null", "w", stdout))
        abort();
    new CkuvApplicationPlus;
    std::filesystem::create_directories("ilom/config");
    std::filesystem::create_directories("p");
    std::filesystem::create_directories("dyn");
    write("ilom/config/ilomconfig.ini", "[Path]\nProtocol=protocol.ini\n");
    // CkuviLomConfig::parse() reads the static and dynamic versions as hexadecimal, so 10 and 20
    // mean 16 and 32. The protocol version is decimal.
    write("protocol.ini", "[Protocol]\nVersion=3\n[Static]\nVersion=10\nRecvProtocolListFile=recv.ini\n"
                          "SndProtocolListFile=send.ini\n[Dynamic]\nVersion=20\nProtocolListDir=dyn/\n");
    std::string recv = "[Path]\ndir=p/\n[List]\n";
    int n = 0;
    for (const auto &e : receiveEntries()) {
        char name[32];
        // Eight digits, as readProtocolList() builds the name: id 0x02000001 is listed as 2000001
        // and its file is p/02000001.ini.
        snprintf(name, sizeof name, "p/%08x.ini", e.first);
        std::string list = "[List]\n";
        int k = 0;
        size_t pos = 0;
        while (pos < e.second.size()) {
            size_t end = e.second.find(' ', pos);
            if (end == std::string::npos)
                end = e.second.size();
            // Entries count from 1: "310002 310005" becomes 1\id=310002 and 2\id=310005, followed
            // by size=2.
            list += std::to_string(++k) + "\\id=" + e.second.substr(pos, end - pos) + "\n";
            pos = end + 1;
        }
        write(name, list + "size=" + std::to_string(k) + "\n");
        char id[16];
        snprintf(id, sizeof id, "%x", e.first);
        recv += std::to_string(++n) + "\\id=" + id + "\n";
    }
    write("recv.ini", recv + "size=" + std::to_string(n) + "\n");
    // Every send item in one reply, echoed for each receive entry.
    std::string items = "[List]\n";
    const unsigned int sends[] = {310001, 310002, 310003, 310004, 310005, 310006, 310007, 310008, 310009,
                                  310010, 310011, 310012, 310013, 310014, 310015, 310016};
    int k = 0;
    for (unsigned int s : sends)
        items += std::to_string(++k) + "\\id=" + std::to_string(s) + "\n";
    items += "size=" + std::to_string(k) + "\n";
    std::string send = "[Path]\ndir=p/\n[List]\n";
    n = 0;
    for (const auto &e : receiveEntries()) {
        // Keeps the low 24 bits and sets the top byte to 01, so 0x02000003 is answered under
        // 0x01000003.
        const unsigned int echo = (e.first & 0xFFFFFF) | 0x01000000;
        char name[32];
        snprintf(name, sizeof name, "p/%08x.ini", echo);
        write(name, items);
        char id[16];
        snprintf(id, sizeof id, "%x", echo);
        send += std::to_string(++n) + "\\id=" + id + "\n";
    }
    write("send.ini", send + "size=" + std::to_string(n) + "\n");
    write("net.ini", "[NETINFO]\nLOCALIP=127.0.0.1\nSERVERIP=127.0.0.1\nDHCP=0\n");

    CkuvAbstractDataStorage *storage = CkuvDBStorageFactory::instance()->get(2);
    const unsigned char types[] = {4, 8, 9, 10, 13, 1, 16};
    for (unsigned int i = 0; i < sizeof types; ++i) {
        tagStorageData r;
        r.ID = 100 + i;
        r.NameID = "f" + std::to_string(i);
        r.ValueT = types[i];
        r.RW = 1;
        // Type 10 gets a string and the others the integer 1. The rows have the IDs 100 to 106 and
        // the names f0 to f6.
        r.Value = types[i] == 10 ? CkuvVariant(std::string("x")) : CkuvVariant(1LL);
        storage->insertData(r);
    }
    tagiLomPaths paths;
    paths.netInfoFile = "net.ini";
    paths.checkInterval = 0;
    t = new CkuvTaskiLom(paths);
    return t;
}

// Takes every queued frame, so that the replies are composed too.
inline void drain(CkuvTaskiLom *t)
{
    CkuvByteArray frame;
    while (t->takeFrame(frame)) {
    }
}

} // namespace kuvilomfuzz
