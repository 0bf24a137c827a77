/*
 * Checks how CkuviLomConfig reads its chain of ini files and writes part of it back. The tests put
 * small files into a scratch folder: a configuration file names a protocol file, which in turn
 * names the list files and the folder of the dynamic family, and the ids listed there lead to
 * further files. Printed lines are compared in several tests, so a changed message can break them.
 * Other tests cover trigger lines, merging by id, the write-back and the limits on array sizes.
 */
#include "kuvdemo/ilom/kuvilomconfig.h"

#include "support/ilomtestsupport.h"

#include <algorithm>
#include <filesystem>

using namespace Zarvik;
using namespace kuvilomtest;

namespace {

class ConfigTest : public ScratchTest {};

TEST_F(ConfigTest, EmptyPathReadsAndPrintsNothing)
{
    // Set up before the object, so output of the constructor would be caught as well.
    kuvtest::StdoutCapture out;
    CkuviLomConfig c;
    c.parse("");
    EXPECT_EQ(out.text(), "");
    EXPECT_TRUE(c.iLomStaticSndProtocolList().empty());
}

TEST_F(ConfigTest, ReadsTheWholeChain)
{
    // The argument is the dynamic version that iLomDynamicVersion returns below.
    writeConfig(0x20);
    CkuviLomConfig c("./ilom/config/ilomconfig.ini");
    EXPECT_EQ(c.iLomOnOff(), 1);
    EXPECT_EQ(c.iLomMac(), "00:00:00:00:00:00");
    EXPECT_EQ(c.iLomProtocolFile(), "protocol.ini");
    EXPECT_EQ(c.iLomDataMapFile(), "map.json");
    EXPECT_EQ(c.iLomVersion(), 3);
    EXPECT_EQ(c.iLomStaticVersion(), 0x10u);
    EXPECT_EQ(c.iLomDynamicVersion(), 0x20u);
    EXPECT_EQ(c.iLomDynamicProtocolListDir(), "dyn/");
    ASSERT_FALSE(c.iLomStaticSndProtocolList().empty());
    const tagiLomProtocol &first = c.iLomSndProtocolEntry(0);
    EXPECT_EQ(first.id, 0x01000000u);
    EXPECT_EQ(first.list, std::vector<unsigned int>{310004});
    // Searched by id rather than by index, so the position of the SendEncoder entry stays free.
    bool sawFlag = false;
    for (const tagiLomProtocol &p : c.iLomStaticSndProtocolList())
        sawFlag = sawFlag || (p.id == SendEncoder && p.controlFlag == 0x40);
    EXPECT_TRUE(sawFlag);
    const int n = int(c.iLomStaticSndProtocolList().size());
    // Both sides of the valid range, -1 and one past the end, must give the shared null entry
    // itself, which is why addresses are compared.
    EXPECT_EQ(&c.iLomSndProtocolEntry(-1), &CkuviLomConfig::iLomNullProtocol);
    EXPECT_EQ(&c.iLomSndProtocolEntry(n), &CkuviLomConfig::iLomNullProtocol);
    EXPECT_EQ(c.iLomRecvProtocolEntry(0).id, unsigned(RecvDynVer));
}

TEST_F(ConfigTest, NumbersAndSkippedElements)
{
    writeFile("c.ini", "[Path]\nProtocol=p.ini\n");
    writeFile("p.ini", "[Protocol]\nVersion=70000\n[Static]\nVersion=80000000\nRecvProtocolListFile=r.ini\n"
                       "SndProtocolListFile=s.ini\n[Dynamic]\nVersion=zz\n");
    // Element 2 has id 0, element 3 is not hexadecimal, 5 does not fit 32 bits.
    writeFile("s.ini", "[Path]\ndir=x/\n[List]\n1\\id=abc\n2\\id=0\n3\\id=xyz\n4\\id=2A\n5\\id=100000000\nsize=5\n");
    writeFile("r.ini", "[List]\nsize=0\n");
    std::filesystem::create_directories("x");
    // The file name is the id as eight lower-case hexadecimal digits: abc leads to 00000abc.ini
    // and 2A to 0000002a.ini.
    writeFile("x/00000abc.ini", "[Flag]\nControlFlag=1FF\n[List]\n1\\id=0\n2\\id=7\nsize=2\n");
    kuvtest::StdoutCapture out;
    CkuviLomConfig c("c.ini");
    const std::string text = out.text();
    EXPECT_EQ(c.iLomVersion(), 4464); // low 16 bits of 70000
    // Read as unsigned 32 bits: a top-bit version is kept.
    EXPECT_EQ(c.iLomStaticVersion(), 0x80000000u);
    EXPECT_EQ(c.iLomDynamicVersion(), 0u);
    // Of the five elements only abc and 2A survive. Skipped elements leave no gap, so 2A sits at
    // index 1.
    ASSERT_EQ(c.iLomStaticSndProtocolList().size(), 2u);
    EXPECT_EQ(c.iLomSndProtocolEntry(0).id, 0xABCu);
    EXPECT_EQ(c.iLomSndProtocolEntry(0).controlFlag, 0xFF);
    EXPECT_EQ(c.iLomSndProtocolEntry(0).list, std::vector<unsigned int>{7});
    EXPECT_EQ(c.iLomSndProtocolEntry(1).id, 0x2Au); // missing file: entry kept, empty
    EXPECT_TRUE(c.iLomSndProtocolEntry(1).list.empty());
    // The printed count and ids come before the filter: id 0 is shown here although the list holds
    // only 7.
    EXPECT_NE(text.find("path: x/00000abc.ini\nControlFlag: 255\ncount2\nid: 0\nid: 7\n"), std::string::npos);
    EXPECT_NE(text.find("path: x/0000002a.ini\ncount0\n"), std::string::npos);
}

TEST_F(ConfigTest, ParseProtocolTakesItsFileAsTextOrBytes)
{
    writeFile("0000002a.ini", "[Flag]\nControlFlag=40\n[List]\n1\\id=7\n2\\id=0\nsize=2\n");
    CkuviLomConfig c;
    tagiLomProtocol entries[3];
    kuvtest::StdoutCapture out;
    // The three calls differ only in the type of the file name: CkuvString, std::string and a
    // literal.
    c.parseProtocol(CkuvString("0000002a.ini"), entries[0]);
    c.parseProtocol(std::string("0000002a.ini"), entries[1]);
    c.parseProtocol("0000002a.ini", entries[2]);
    const std::string text = out.text();
    for (const tagiLomProtocol &e : entries) {
        EXPECT_EQ(e.controlFlag, 0x40);
        EXPECT_EQ(e.list, std::vector<unsigned int>{7});
    }
    const std::string once = "ControlFlag: 64\ncount2\nid: 7\nid: 0\n";
    // Compared as a whole, so an extra line from any one of the calls fails. The flag is read as
    // hexadecimal 40 and printed as decimal 64.
    EXPECT_EQ(text, once + once + once);
}

TEST_F(ConfigTest, OneListFileMissingLeavesBothListsEmpty)
{
    writeFile("c.ini", "[Path]\nProtocol=p.ini\n");
    // The receive list is not named here. The send list is readable on its own, yet its entry must
    // not be kept without the other list.
    writeFile("p.ini", "[Static]\nSndProtocolListFile=s.ini\n");
    writeFile("s.ini", "[List]\n1\\id=1\nsize=1\n");
    CkuviLomConfig c("c.ini");
    EXPECT_TRUE(c.iLomStaticSndProtocolList().empty());
    EXPECT_TRUE(c.iLomStaticRecvProtocolList().empty());
}

TEST_F(ConfigTest, TriggerLines)
{
    // A line holds the trigger id, a parameter count and five fields for each parameter. A
    // negative count gives no parameters, an id above 16 bits such as 70000 gives 0, and fields
    // beyond the count, like the closing 99, are ignored.
    struct Case {
        const char *line;
        unsigned short id;
        std::size_t params;
    } cases[] = {
        {"258;0", 258, 0}, {"258;-1", 258, 0}, {"70000;0", 0, 0}, {"258;1;40;1;7;0;v;99", 258, 1},
        {"258;2;40;1;7;0;v", 258, 1}, // short of its second parameter: the whole ones are kept
        {"", 0, 0},
    };
    for (const Case &c : cases) {
        const tagiLomTriggerElement t = CkuviLomConfig::parseTriggerLine(CkuvByteArray(c.line), false);
        EXPECT_EQ(t.triggerID, c.id) << c.line;
        EXPECT_EQ(t.params.size(), c.params) << c.line;
    }
    const tagiLomTriggerElement t = CkuviLomConfig::parseTriggerLine(CkuvByteArray("258;1;40;1;7;0;v;99"), false);
    EXPECT_EQ(t.params[0].id, 40u);
    EXPECT_EQ(t.params[0].cond, 1u);
    EXPECT_EQ(t.params[0].type, 7);
    EXPECT_EQ(t.params[0].value, CkuvByteArray("v"));

    // Value bytes holding the separator survive a write and a read.
    tagiLomTriggerElement w;
    w.triggerID = 0x0101;
    tagiLomTriggerParam p;
    p.id = 9;
    p.cond = 2;
    p.type = 7;
    p.value = bytes({0x3B, 0x25, 0x00, 0x0A, 0x41});
    w.params.push_back(p);
    const CkuvByteArray line = CkuviLomConfig::triggerLine(w);
    // 0x0101 is written in decimal as 257. The line feed becomes %0A, and the A after it is the
    // plain last byte of the value.
    EXPECT_EQ(line, CkuvByteArray("257;1;9;2;7;0;%3B%25%00%0AA"));
    const tagiLomTriggerElement back = CkuviLomConfig::parseTriggerLine(line, false);
    ASSERT_EQ(back.params.size(), 1u);
    EXPECT_EQ(back.params[0].value, p.value);
}

// Builds an element whose ver is id + 1 cut to 16 bits: 70000 gives 4465.
tagiLomDynamicDataElement member(unsigned int id, std::vector<unsigned int> ids = {})
{
    tagiLomDynamicDataElement m;
    m.id = id;
    m.ver = static_cast<unsigned short>(id + 1);
    m.identifiers = ids;
    return m;
}

TEST_F(ConfigTest, AppendMergesById)
{
    CkuviLomConfig c;
    tagiLomDynamicData d;
    d.list = {member(5, {1}), member(5, {2})};
    d.started = 1;
    c.appendiLomDynamicDataList(d); // into an empty list: a copy, duplicates included
    EXPECT_EQ(c.iLomDynamicDataList().list.size(), 2u);
    EXPECT_EQ(c.iLomDynamicDataList().started, 1);
    kuvtest::StdoutCapture out;
    tagiLomDynamicData more;
    more.list = {member(5, {9}), member(6)};
    c.appendiLomDynamicDataList(more);
    c.appendiLomDynamicDataList(tagiLomDynamicData());
    // One line for two calls: appending an empty list prints nothing.
    EXPECT_EQ(out.text(), "list data size: 3\n");
    // The element already stored wins: the new member 5 with identifier 9 is dropped, and only 6
    // is added.
    EXPECT_EQ(c.iLomDynamicDataList().list[0].identifiers, std::vector<unsigned int>{1});
    EXPECT_EQ(c.iLomDynamicDataList().list[2].id, 6u);
}

TEST_F(ConfigTest, FamilyWrittenBackReadsTheSame)
{
    writeConfig(0x20);
    tagiLomDynamicData data;
    tagiLomDynamicDataElement big = member(70000, {100, 101});
    tagiLomTriggerElement st;
    st.triggerID = 0x0100;
    tagiLomTriggerParam p;
    p.id = 100;
    p.cond = 1;
    p.type = 7;
    p.value = bytes({5, 0, 0, 0});
    st.params.push_back(p);
    big.st.push_back(st);
    st.triggerID = 0x0300;
    big.et.push_back(st);
    data.list = {big, member(7)};
    tagiLomDynamicProtocol header;
    header.version = 4;
    header.versions = {70001, 8};
    header.identifiers = {70000, 7};
    {
        // The block ends the first object, so the second one below can know the values only from
        // the files.
        CkuviLomConfig c("./ilom/config/ilomconfig.ini");
        c.setiLomDynamicVersion(0x12);
        c.setiLomDynamicProtocolList(header);
        c.setiLomDynamicDataList(data);
        c.synciLomDynamicVersion();
    }
    // The version is written as eight hexadecimal digits and names its file in the same form,
    // while members are named by their decimal id.
    EXPECT_NE(readFile("protocol.ini").find("Version=00000012"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(path("dyn/00000012.ini")));
    EXPECT_TRUE(std::filesystem::exists(path("dyn/70000.ini")));
    EXPECT_TRUE(std::filesystem::exists(path("dyn/7.ini")));

    CkuviLomConfig again("./ilom/config/ilomconfig.ini");
    EXPECT_EQ(again.iLomDynamicVersion(), 0x12u);
    EXPECT_EQ(again.iLomDynamicProtocolList().version, 4u);
    EXPECT_EQ(again.iLomDynamicProtocolList().identifiers, (std::vector<unsigned int>{70000, 7}));
    // Unlike the ver of a member, the header's versions keep more than 16 bits.
    EXPECT_EQ(again.iLomDynamicProtocolList().versions, (std::vector<unsigned int>{70001, 8}));
    const tagiLomDynamicData &d = again.iLomDynamicDataList();
    ASSERT_EQ(d.list.size(), 2u);
    EXPECT_EQ(d.list[0].id, 70000u); // member ids above 16 bits keep their file
    EXPECT_EQ(d.list[0].ver, static_cast<unsigned short>(70001));
    EXPECT_EQ(d.list[0].identifiers, (std::vector<unsigned int>{100, 101}));
    ASSERT_EQ(d.list[0].st.size(), 1u);
    ASSERT_EQ(d.list[0].st[0].params.size(), 1u);
    EXPECT_EQ(d.list[0].st[0].params[0].value, p.value);
    ASSERT_EQ(d.list[0].et.size(), 1u);
    EXPECT_EQ(d.list[0].et[0].triggerID, 0x0300);
    EXPECT_EQ(d.list[1].id, 7u);
}

TEST_F(ConfigTest, FamilyFilesAndTheirDefaults)
{
    writeConfig(0);
    // Size 65537: the low 16 bits give one element. Members come from the
    // files the identifiers name, whatever ids those hold.
    writeFile("dyn/00000000.ini", "[Versions]\n1\\ver=3\nsize=65537\n[Identifiers]\n1\\id=7\n2\\id=9\nsize=2\n");
    writeFile("dyn/7.ini", "[Protocol]\nid=11\nver=2\n[ST]\n1\\tr=\nsize=1\n");
    CkuviLomConfig c("./ilom/config/ilomconfig.ini");
    EXPECT_EQ(c.iLomDynamicProtocolList().versions, std::vector<unsigned int>{3});
    const tagiLomDynamicData &d = c.iLomDynamicDataList();
    // Two identifiers make two members, although the file of the second does not exist.
    ASSERT_EQ(d.list.size(), 2u);
    EXPECT_EQ(d.list[0].id, 11u);
    // The element with an empty tr line is kept, with trigger id 0, rather than skipped.
    ASSERT_EQ(d.list[0].st.size(), 1u);
    EXPECT_EQ(d.list[0].st[0].triggerID, 0);
    EXPECT_EQ(d.list[1].id, 0u); // dyn/9.ini is missing
}

// The version file's arrays take the low 16 bits of their "size", at most
// 65,535 entries, and read every element (an absent one as 0); the member
// files' bound does not apply to them.
TEST_F(ConfigTest, VersionFileArraysTakeTheLow16BitsOfTheirSize)
{
    writeFile("c.ini", "[Path]\nProtocol=p.ini\n");
    writeFile("p.ini", "[Static]\nRecvProtocolListFile=r.ini\nSndProtocolListFile=s.ini\n"
                       "[Dynamic]\nVersion=0\nProtocolListDir=dyn/\n");
    std::filesystem::create_directories("dyn");
    writeFile("dyn/7.ini", "[Protocol]\nid=70\nver=2\n");
    struct Case {
        const char *size;
        std::size_t entries;
    };
    // 8171 and 8172 lie on either side of the member files' bound, and 65535 and 65536 on either
    // side of the 16-bit cut, where the size falls back to 0.
    const Case cases[] = {{"8171", 8171},   {"8172", 8172}, {"9000", 9000},
                          {"65535", 65535}, {"65536", 0},   {"65541", 5}, // 0x10005
                          {"2147418115", 3}};                             // 0x7fff0003
    for (const Case &k : cases) {
        const std::string size = k.size;
        writeFile("dyn/00000000.ini", "[Versions]\n1\\ver=3\n2\\ver=4\n3\\ver=5\nsize=" + size +
                                          "\n[Identifiers]\n1\\id=7\n2\\id=9\n3\\id=11\nsize=" + size + "\n");
        CkuviLomConfig c;
        std::string text;
        {
            kuvtest::StdoutCapture out;
            c.parse("c.ini");
            text = out.text();
        }
        const tagiLomDynamicProtocol &h = c.iLomDynamicProtocolList();
        ASSERT_EQ(h.versions.size(), k.entries) << "size " << size;
        ASSERT_EQ(h.identifiers.size(), k.entries) << "size " << size;
        const std::vector<unsigned int> versions = {3, 4, 5, 0};
        const std::vector<unsigned int> ids = {7, 9, 11, 0};
        // Up to four entries are compared: the three written ones and the first absent one, which
        // reads as 0. The minimum keeps the ranges from running past the end of a shorter array.
        const std::size_t head = std::min<std::size_t>(k.entries, 4);
        EXPECT_EQ(std::vector<unsigned int>(h.versions.begin(), h.versions.begin() + head),
                  std::vector<unsigned int>(versions.begin(), versions.begin() + head))
            << "size " << size;
        EXPECT_EQ(std::vector<unsigned int>(h.identifiers.begin(), h.identifiers.begin() + head),
                  std::vector<unsigned int>(ids.begin(), ids.begin() + head))
            << "size " << size;
        const tagiLomDynamicData &d = c.iLomDynamicDataList();
        // Each identifier yields a member, even the absent ones read as 0.
        ASSERT_EQ(d.list.size(), k.entries) << "size " << size;
        if (k.entries) {
            EXPECT_EQ(d.list[0].id, 70u);
        }
        EXPECT_EQ(text.find("refused"), std::string::npos) << "size " << size;
    }
}

// A "size" beyond what a frame can carry (2^31 - 1 here) is refused with
// one line naming the file and the array, which reads as empty; the rest of
// the configuration is read as usual.
TEST_F(ConfigTest, ArraySizesBeyondAFrameAreRefused)
{
    writeFile("c.ini", "[Path]\nProtocol=p.ini\n");
    writeFile("p.ini", "[Static]\nRecvProtocolListFile=r.ini\nSndProtocolListFile=s.ini\n"
                       "[Dynamic]\nVersion=0\nProtocolListDir=dyn/\n");
    // The size promises two elements but only one is there; the absent one is skipped, so the list
    // has one entry.
    writeFile("s.ini", "[List]\n1\\id=2A\nsize=2\n");
    writeFile("r.ini", "[List]\n1\\id=2B\nsize=2147483647\n");
    writeFile("0000002a.ini", "[List]\n1\\id=7\nsize=2147483647\n");
    std::filesystem::create_directories("dyn");
    writeFile("dyn/00000000.ini", "[Identifiers]\n1\\id=5\nsize=1\n");
    // One over the bound, exactly on it and far beyond it, all in one file: refusing one array
    // must not stop the next from being read.
    writeFile("dyn/5.ini", "[Identifiers]\n1\\id=40\nsize=8172\n[ST]\nsize=8171\n[ET]\nsize=2147483647\n");
    kuvtest::StdoutCapture out;
    CkuviLomConfig c("c.ini");
    const std::string text = out.text();
    const std::string refused = " refused: a frame carries at most 8171 entries\n";
    // The files are named as the settings have them, with their folder.
    const std::string at = "CkuviLomConfig: " + m_scratch.dir() + "/";
    for (const std::string &l : {at + "0000002a.ini: array List of size 2147483647" + refused + "count0\n",
                                 at + "r.ini: array List of size 2147483647" + refused,
                                 at + "dyn/5.ini: array Identifiers of size 8172" + refused,
                                 at + "dyn/5.ini: array ET of size 2147483647" + refused})
        EXPECT_NE(text.find(l), std::string::npos) << l << "\nin:\n" << text;
    EXPECT_EQ(text.find("array ST"), std::string::npos) << text;
    // The send entry stays although the receive array was refused. This differs from a list file
    // that is absent altogether, which empties both lists.
    ASSERT_EQ(c.iLomStaticSndProtocolList().size(), 1u);
    EXPECT_TRUE(c.iLomSndProtocolEntry(0).list.empty());
    EXPECT_TRUE(c.iLomStaticRecvProtocolList().empty());
    ASSERT_EQ(c.iLomDynamicDataList().list.size(), 1u);
    const tagiLomDynamicDataElement &m = c.iLomDynamicDataList().list[0];
    EXPECT_TRUE(m.identifiers.empty());
    EXPECT_EQ(m.st.size(), 8171u); // at the limit: read (all absent)
    EXPECT_TRUE(m.et.empty());
}

TEST_F(ConfigTest, SyncWithoutProtocolFileWritesNothing)
{
    CkuviLomConfig c;
    // Without a path no protocol file is known, and the write-back must not create a file or a
    // folder.
    c.synciLomDynamicVersion();
    EXPECT_TRUE(std::filesystem::is_empty(m_scratch.dir()));
}

} // namespace
