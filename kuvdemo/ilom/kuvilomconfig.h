#pragma once
// Configuration of the factory-host link, read from a chain of INI files:
// configuration file -> protocol file -> send/receive protocol lists ->
// per-protocol files, and the dynamic family (version file and member files).

#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvstring.h"
#include "kernel/kuvglobal.h"

#include <atomic>
#include <string>
#include <vector>

namespace Zarvik {

struct tagiLomProtocol {
    unsigned int id = 0;
    unsigned char controlFlag = 0;
    std::vector<unsigned int> list; // item ids of the body, in order
};

struct tagiLomSystemConfig {
    unsigned char iLomOnOff = 0;
    std::string iLomMac;
    unsigned char iLomPrivilege = 0;
    unsigned char iLomFontType = 0;
    unsigned short iLomHostType = 0;
    std::string iLomProtocolFile;
    std::string iLomDataMapFile;
    unsigned short iLomVersion = 0;
    unsigned int iLomStaticVersion = 0;
    std::string iLomStaticRecvProtocolListFile;
    std::string iLomStaticSndProtocolListFile;
    unsigned int iLomDynamicVersion = 0;
    std::string iLomDynamicProtocolListDir;
};

struct tagiLomTriggerParam {
    unsigned int id = 0;
    unsigned int cond = 0;
    unsigned short type = 0;
    unsigned short uom = 0;
    CkuvByteArray value;     // raw bytes as the host sent them
    CkuvByteArray lastValue; // kept by the evaluation, never stored
};

struct tagiLomTriggerElement {
    unsigned short triggerID = 0; // high byte: trigger kind
    std::vector<tagiLomTriggerParam> params;
};

struct tagiLomDynamicDataElement {
    unsigned int id = 0;
    unsigned short ver = 0;
    std::vector<unsigned int> identifiers;
    std::vector<tagiLomTriggerElement> st;
    std::vector<tagiLomTriggerElement> et;
};

struct tagiLomDynamicData {
    std::vector<tagiLomDynamicDataElement> list;
    unsigned char started = 0;
};

// Family header. Member ids are kept whole (32 bits): member files are
// named by them.
struct tagiLomDynamicProtocol {
    unsigned int version = 0;
    std::vector<unsigned int> versions;
    std::vector<unsigned int> identifiers;
};

class KUV_EXPORT CkuviLomConfig {
public:
    // An array's entries travel in one frame of at most 8191 bytes, header
    // (16) and CRC (4) included, each entry taking a byte or more: a "size"
    // above this cannot be carried. Such an array of a list or member file
    // is refused with one line and reads as empty; the version file's
    // arrays take their size's low 16 bits and are read whole.
    enum { MaxArraySize = 8191 - 20 };

    CkuviLomConfig();
    explicit CkuviLomConfig(const std::string &path);
    KUV_DISABLE_COPY(CkuviLomConfig)

    void parse(const std::string &path);
    void parse();
    void parseProtocol(const CkuvString &file, tagiLomProtocol &entry);
    // The file named in 8-bit text, as the list files give it.
    void parseProtocol(const std::string &file, tagiLomProtocol &entry);
    void parseProtocol(const char *file, tagiLomProtocol &entry);

    const std::string &iLomConfigFile() const { return m_configFile; }
    const tagiLomSystemConfig &systemConfig() const { return m_system; }
    unsigned char iLomOnOff() const { return m_system.iLomOnOff; }
    unsigned char iLomPrivilege() const { return m_system.iLomPrivilege; }
    unsigned char iLomFontType() const { return m_system.iLomFontType; }
    unsigned short iLomHostType() const { return m_system.iLomHostType; }
    unsigned short iLomVersion() const { return m_system.iLomVersion; }
    unsigned int iLomStaticVersion() const;
    unsigned int iLomDynamicVersion() const;
    const std::string &iLomMac() const { return m_system.iLomMac; }
    const std::string &iLomProtocolFile() const { return m_system.iLomProtocolFile; }
    const std::string &iLomDataMapFile() const { return m_system.iLomDataMapFile; }
    const std::string &iLomStaticRecvProtocolListFile() const { return m_system.iLomStaticRecvProtocolListFile; }
    const std::string &iLomStaticSndProtocolListFile() const { return m_system.iLomStaticSndProtocolListFile; }
    const std::string &iLomDynamicProtocolListDir() const { return m_system.iLomDynamicProtocolListDir; }
    const std::vector<tagiLomProtocol> &iLomStaticRecvProtocolList() const { return m_recvList; }
    const std::vector<tagiLomProtocol> &iLomStaticSndProtocolList() const { return m_sndList; }
    const tagiLomProtocol &iLomRecvProtocolEntry(int index) const;
    const tagiLomProtocol &iLomSndProtocolEntry(int index) const;

    const tagiLomDynamicProtocol &iLomDynamicProtocolList() const { return m_dynamicProtocol; }
    tagiLomDynamicData &iLomDynamicDataList() { return m_dynamicData; }

    void setiLomStaticVersion(unsigned int version);
    void setiLomDynamicVersion(unsigned int version);
    void setiLomDynamicProtocolList(const tagiLomDynamicProtocol &header);
    void setiLomDynamicDataList(const tagiLomDynamicData &data);
    void appendiLomDynamicDataList(const tagiLomDynamicData &data);
    void synciLomDynamicVersion();

    // File names of the family under the dynamic prefix.
    std::string versionFileName(unsigned int version) const;
    std::string memberFileName(unsigned int id) const;

    // A trigger line: fields joined by ';'. Value bytes that would break the
    // line (';', '%', NUL, CR, LF) travel as %XX.
    static CkuvByteArray triggerLine(const tagiLomTriggerElement &trigger);
    static tagiLomTriggerElement parseTriggerLine(const CkuvByteArray &line, bool print);

    static const tagiLomProtocol iLomNullProtocol;

private:
    void readProtocolList(const std::string &file, std::vector<tagiLomProtocol> &list);
    void readFamily();

    std::string m_configFile;
    tagiLomSystemConfig m_system;
    std::vector<tagiLomProtocol> m_recvList;
    std::vector<tagiLomProtocol> m_sndList;
    tagiLomDynamicProtocol m_dynamicProtocol;
    tagiLomDynamicData m_dynamicData;
    // Written by the receive handlers, read from any thread.
    std::atomic<unsigned int> m_staticVersion{0};
    std::atomic<unsigned int> m_dynamicVersion{0};
};

} // namespace Zarvik
