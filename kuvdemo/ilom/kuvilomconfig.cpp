/*
 * Reads a chain of settings files into memory and writes the dynamic part back. The main file
 * names the protocol file, which holds the versions and names the send and receive lists, and each
 * id in those lists leads to a file of its own. The dynamic version selects a version file, whose
 * identifiers lead to the member files with their start and end triggers. Setters and the append
 * method change memory alone; synciLomDynamicVersion() writes the result to the files. A trigger
 * is stored as one line of fields separated by semicolons, which parseTriggerLine() and
 * triggerLine() convert in both directions.
 */
#include "kuvdemo/ilom/kuvilomconfig.h"

#include "kernel/settings/kuvsettings.h"
#include "kernel/text/kuvstring.h"
#include "kernel/variant/kuvvariant.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Zarvik {

// The two entry getters return a reference to this shared object for an index out of range, so
// callers get an entry in either case.
const tagiLomProtocol CkuviLomConfig::iLomNullProtocol;

namespace {

CkuvString key(const char *text)
{
    return CkuvString::fromAscii(text);
}

CkuvString fileKey(const std::string &file)
{
    return CkuvString::fromAscii(file.c_str(), int(file.size()));
}

void line(const std::string &text)
{
    std::cout << text << std::endl;
}

std::string text(const CkuvSettings &s, const char *k)
{
    return s.value(key(k)).toString().toStdString();
}

// Decimal through the variant; what does not convert is 0.
unsigned long long decimal(const CkuvSettings &s, const char *k)
{
    return s.value(key(k)).toULongLong();
}

// Hexadecimal as an unsigned 32-bit number; what does not convert or does
// not fit is 0.
unsigned int hex32(const CkuvSettings &s, const char *k)
{
    const std::string t = text(s, k);
    if (t.empty())
        return 0;
    // strtoull() alone would also take leading blanks, a sign or 0x. Here "20" gives 32, while
    // "0x20" and "-1" give 0.
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return 0;
    // strtoull() reports overflow through errno but does not clear it on success, so an old error
    // would otherwise reject a good number. The comparison then catches values that fit 64 bits
    // but not 32.
    errno = 0;
    const unsigned long long v = std::strtoull(t.c_str(), nullptr, 16);
    if (errno || v > 0xFFFFFFFFull)
        return 0;
    return static_cast<unsigned int>(v);
}

// Pads to eight lower-case digits, so 32 becomes "00000020". File names depend on this form.
std::string hex8(unsigned int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// A decimal field of a trigger line; 0 when it does not convert or exceeds max.
unsigned long long field(const CkuvByteArray &f, unsigned long long max)
{
    bool ok = false;
    const unsigned long long v = f.toULongLong(&ok, 10);
    // Too large a number becomes 0 instead of being cut: with a limit of 65,535, "70000" gives 0
    // and not 4464.
    return ok && v <= max ? v : 0;
}

// A bare ';' would split the value into two fields and a bare '%' could be taken for the start of
// an escape. Zero bytes and line breaks are coded as well, which keeps a trigger on one line. A
// character added here needs no change in unescapeValue(), which decodes by hex digits.
bool escaped(char c)
{
    return c == ';' || c == '%' || c == '\0' || c == '\n' || c == '\r';
}

CkuvByteArray escapeValue(const CkuvByteArray &value)
{
    CkuvByteArray out;
    for (int i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (escaped(c)) {
            // Room for '%', two digits and the terminator; the terminator is not appended. A ';'
            // becomes %3B.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out.append(buf, 3);
        } else {
            out.append(c);
        }
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

CkuvByteArray unescapeValue(const CkuvByteArray &value)
{
    CkuvByteArray out;
    for (int i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        // Both digits must be present, otherwise the '%' is kept as it stands: "100%" and "%zz"
        // come back unchanged. Decoded bytes are not looked at again, so "%253B" gives "%3B" and
        // not ';'.
        if (c == '%' && i + 2 < value.size() && hexDigit(value.at(i + 1)) >= 0 && hexDigit(value.at(i + 2)) >= 0) {
            out.append(char(hexDigit(value.at(i + 1)) * 16 + hexDigit(value.at(i + 2))));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Enters the array and gives its size. A size cut to 16 bits (when asked) is
// at most 65,535 and taken whole; any other size larger than a frame can
// carry gives 0 (a long loop over absent keys otherwise).
int enterArray(CkuvSettings &s, const char *array, bool size16 = false)
{
    // The array stays entered on every path out of here, also when the size is refused, so the
    // caller has to call endArray() in each case.
    const int n = s.beginReadArray(key(array));
    if (size16)
        return n & 0xFFFF;
    // A negative size passes too. The callers' loops then do not run, but it must not be converted
    // to an unsigned count unchecked.
    if (n <= CkuviLomConfig::MaxArraySize)
        return n;
    kuvDebug("CkuviLomConfig: %s: array %s of size %d refused: a frame carries at most %d entries",
             s.fileName().toStdString().c_str(), array, n, int(CkuviLomConfig::MaxArraySize));
    return 0;
}

// Reads one array of unsigned decimals under key k; size cut to 16 bits when asked.
std::vector<unsigned int> readIds(CkuvSettings &s, const char *array, const char *k, bool size16, bool print)
{
    const int n = enterArray(s, array, size16);
    if (print)
        line("identifiers size: " + std::to_string(n < 0 ? 0 : n));
    std::vector<unsigned int> out;
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        // An id that does not convert is kept as 0, so the result has one element per array index.
        // The two protocol readers skip such ids instead.
        out.push_back(static_cast<unsigned int>(decimal(s, k)));
        if (print)
            line("id: " + std::to_string(out.back()));
    }
    s.endArray();
    return out;
}

void writeIds(CkuvSettings &s, const char *array, const char *k, const std::vector<unsigned int> &ids,
              bool print = false)
{
    s.beginWriteArray(key(array));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        s.setArrayIndex(int(i));
        s.setValue(key(k), CkuvVariant(ids[i]));
        if (print)
            line("config ver: " + std::to_string(ids[i]));
    }
    s.endArray();
}

} // namespace

CkuviLomConfig::CkuviLomConfig()
{
}

CkuviLomConfig::CkuviLomConfig(const std::string &path)
{
    parse(path);
}

unsigned int CkuviLomConfig::iLomStaticVersion() const
{
    // Gives the number last set. The field of the same name in m_system keeps what parse() read
    // from the file.
    return m_staticVersion.load();
}

unsigned int CkuviLomConfig::iLomDynamicVersion() const
{
    return m_dynamicVersion.load();
}

void CkuviLomConfig::parse(const std::string &path)
{
    m_configFile = path;
    parse();
}

// Works in stages, each using file names found by the one before, and returns at the first stage
// whose names are missing. What was read up to then stays in place.
void CkuviLomConfig::parse()
{
    if (m_configFile.empty())
        return;
    line("parse 1");
    {
        CkuvSettings s(fileKey(m_configFile), CkuvSettings::IniFormat);
        s.beginGroup(key("System"));
        m_system.iLomOnOff = static_cast<unsigned char>(decimal(s, "iLomOnOff"));
        m_system.iLomMac = s.value(key("iLomMac"), CkuvVariant("00:00:00:00:00:00")).toString().toStdString();
        m_system.iLomPrivilege = static_cast<unsigned char>(decimal(s, "iLomPrivilege"));
        m_system.iLomFontType = static_cast<unsigned char>(decimal(s, "iLomFontType"));
        m_system.iLomHostType = static_cast<unsigned short>(decimal(s, "iLomHostType"));
        s.endGroup();
        s.beginGroup(key("Path"));
        m_system.iLomProtocolFile = text(s, "Protocol");
        m_system.iLomDataMapFile = text(s, "DataMap");
        s.endGroup();
    }
    if (m_system.iLomProtocolFile.empty())
        return;
    {
        CkuvSettings s(fileKey(m_system.iLomProtocolFile), CkuvSettings::IniFormat);
        // Decimal, unlike the two versions below: the text 20 means 20 here and 32 there.
        m_system.iLomVersion = static_cast<unsigned short>(decimal(s, "Protocol/Version"));
        s.beginGroup(key("Static"));
        m_system.iLomStaticVersion = hex32(s, "Version");
        m_system.iLomStaticRecvProtocolListFile = text(s, "RecvProtocolListFile");
        m_system.iLomStaticSndProtocolListFile = text(s, "SndProtocolListFile");
        s.endGroup();
        s.beginGroup(key("Dynamic"));
        m_system.iLomDynamicVersion = hex32(s, "Version");
        m_system.iLomDynamicProtocolListDir = text(s, "ProtocolListDir");
        s.endGroup();
        // These copies are what the getters return, and readFamily() builds its file name from the
        // dynamic one, so they are set before it is called.
        m_staticVersion = m_system.iLomStaticVersion;
        m_dynamicVersion = m_system.iLomDynamicVersion;
    }
    if (m_system.iLomStaticRecvProtocolListFile.empty() || m_system.iLomStaticSndProtocolListFile.empty())
        return;
    readProtocolList(m_system.iLomStaticSndProtocolListFile, m_sndList);
    readProtocolList(m_system.iLomStaticRecvProtocolListFile, m_recvList);
    if (m_system.iLomDynamicProtocolListDir.empty())
        return;
    readFamily();
}

// Adds one entry per usable id behind those already in the list. The ids are collected first and
// the array is closed before the protocol files are read.
void CkuviLomConfig::readProtocolList(const std::string &file, std::vector<tagiLomProtocol> &list)
{
    CkuvSettings s(fileKey(file), CkuvSettings::IniFormat);
    const std::string dir = text(s, "Path/dir");
    const int count = enterArray(s, "List");
    // Tested because a negative count, converted to an unsigned size, would ask for a huge
    // reserve.
    if (count > 0)
        list.reserve(list.size() + std::size_t(count));
    std::vector<unsigned int> ids;
    for (int n = 0; n < count; ++n) {
        s.setArrayIndex(n);
        const unsigned int id = hex32(s, "id");
        // hex32() gives 0 for text it cannot read, so 0 counts as no id, and fewer entries than
        // the stated size may result.
        if (id)
            ids.push_back(id);
    }
    s.endArray();
    for (unsigned int id : ids) {
        // The directory is simply put in front, so it must bring its own separator: "p/" and
        // 0x02000001 give p/02000001.ini.
        const std::string name = dir + hex8(id) + ".ini";
        line("path: " + name);
        tagiLomProtocol entry;
        entry.id = id;
        parseProtocol(name, entry);
        list.push_back(entry);
    }
}

void CkuviLomConfig::parseProtocol(const std::string &file, tagiLomProtocol &entry)
{
    parseProtocol(fileKey(file), entry);
}

void CkuviLomConfig::parseProtocol(const char *file, tagiLomProtocol &entry)
{
    // A null pointer is taken as an empty name, since std::string must not be built from null.
    parseProtocol(std::string(file ? file : ""), entry);
}

// The other two overloads end here. It sets the control flag and appends to the entry's list but
// leaves entry.id alone, which the caller fills in.
void CkuviLomConfig::parseProtocol(const CkuvString &file, tagiLomProtocol &entry)
{
    CkuvSettings s(file, CkuvSettings::IniFormat);
    if (s.contains(key("Flag/ControlFlag"))) {
        // Hexadecimal and cut to the low byte: 40 gives 64 and 1FF gives 255. The ids below are
        // decimal.
        entry.controlFlag = static_cast<unsigned char>(hex32(s, "Flag/ControlFlag"));
        line("ControlFlag: " + std::to_string(entry.controlFlag));
    } else {
        entry.controlFlag = 0;
    }
    const int count = enterArray(s, "List");
    line("count" + std::to_string(count));
    for (int n = 0; n < count; ++n) {
        s.setArrayIndex(n);
        const unsigned int id = static_cast<unsigned int>(decimal(s, "id"));
        if (id)
            entry.list.push_back(id);
        line("id: " + std::to_string(id));
    }
    s.endArray();
}

const tagiLomProtocol &CkuviLomConfig::iLomRecvProtocolEntry(int index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index. The reference
    // points into the vector, so it holds until the list is changed.
    return index < 0 || std::size_t(index) >= m_recvList.size() ? iLomNullProtocol : m_recvList[std::size_t(index)];
}

const tagiLomProtocol &CkuviLomConfig::iLomSndProtocolEntry(int index) const
{
    return index < 0 || std::size_t(index) >= m_sndList.size() ? iLomNullProtocol : m_sndList[std::size_t(index)];
}

void CkuviLomConfig::setiLomStaticVersion(unsigned int version)
{
    m_staticVersion = version;
}

void CkuviLomConfig::setiLomDynamicVersion(unsigned int version)
{
    // Also decides which version file synciLomDynamicVersion() writes, so the version is set
    // before that call.
    m_dynamicVersion = version;
}

std::string CkuviLomConfig::versionFileName(unsigned int version) const
{
    return m_system.iLomDynamicProtocolListDir + hex8(version) + ".ini";
}

std::string CkuviLomConfig::memberFileName(unsigned int id) const
{
    // Decimal without padding, while version files use eight hexadecimal digits: in "dyn/", member
    // 32 is dyn/32.ini and version 32 is dyn/00000020.ini.
    return m_system.iLomDynamicProtocolListDir + std::to_string(id) + ".ini";
}

// Replaces the header and the member list with what the files hold. The version file comes first,
// because its identifiers say which member files to open.
void CkuviLomConfig::readFamily()
{
    std::vector<unsigned int> members;
    {
        CkuvSettings s(fileKey(versionFileName(iLomDynamicVersion())), CkuvSettings::IniFormat);
        m_dynamicProtocol.version = static_cast<unsigned int>(decimal(s, "Family/version"));
        m_dynamicProtocol.versions = readIds(s, "Versions", "ver", true, false);
        m_dynamicProtocol.identifiers = readIds(s, "Identifiers", "id", true, false);
        members = m_dynamicProtocol.identifiers;
    }
    // One blank element per identifier, so element k belongs to identifier k even if its file
    // yields nothing.
    m_dynamicData.list.assign(members.size(), tagiLomDynamicDataElement());
    for (std::size_t k = 0; k < members.size(); ++k) {
        tagiLomDynamicDataElement &m = m_dynamicData.list[k];
        const std::string name = memberFileName(members[k]);
        line("dynamic path: " + name);
        CkuvSettings s(fileKey(name), CkuvSettings::IniFormat);
        s.beginGroup(key("Protocol"));
        m.id = static_cast<unsigned int>(decimal(s, "id"));
        m.ver = static_cast<unsigned short>(decimal(s, "ver"));
        s.endGroup();
        line("id: " + std::to_string(m.id) + " ver: " + std::to_string(m.ver));
        m.identifiers = readIds(s, "Identifiers", "id", false, true);
        // The first pass reads ST into the start triggers, the second ET into the end triggers.
        for (int pass = 0; pass < 2; ++pass) {
            const bool start = pass == 0;
            std::vector<tagiLomTriggerElement> &triggers = start ? m.st : m.et;
            const int t = enterArray(s, start ? "ST" : "ET");
            if (start)
                line("ST size: " + std::to_string(t < 0 ? 0 : t));
            for (int i = 0; i < t; ++i) {
                s.setArrayIndex(i);
                const CkuvByteArray tr = s.value(key("tr")).toByteArray();
                // An empty entry still adds a blank trigger, which keeps the positions in the list
                // equal to those in the file. Details are printed for start triggers alone.
                triggers.push_back(tr.isEmpty() ? tagiLomTriggerElement() : parseTriggerLine(tr, start));
            }
            s.endArray();
        }
    }
}

// The line holds the trigger id, the parameter count, then five fields per parameter: id, cond,
// type, uom and value. For example, 7;1;5;2;3;4;a%3Bb is trigger 7 with one parameter 5, 2, 3, 4
// and the value "a;b". Numbers that do not convert or are too large become 0, and the rest of the
// line is still read.
tagiLomTriggerElement CkuviLomConfig::parseTriggerLine(const CkuvByteArray &lineBytes, bool print)
{
    tagiLomTriggerElement t;
    const CkuvList<CkuvByteArray> fields = lineBytes.split(';');
    const int n = fields.size();
    if (print)
        line("values size: " + std::to_string(n));
    t.triggerID = static_cast<unsigned short>(field(fields.at(0), 0xFFFF));
    if (print)
        line("triggerID: " + std::to_string(t.triggerID));
    bool ok = false;
    const int c = n > 1 ? fields.at(1).toInt(&ok, 10) : 0;
    if (print)
        line("param Count: " + std::to_string(c));
    // An absent, unreadable, zero or negative count ends here with no parameters. Past this point
    // field 1 exists, so n is at least 2 and the division below cannot go negative.
    if (c < 1)
        return t;
    // A line short of the fields its count needs keeps only whole parameters.
    const int whole = (n - 2) / 5;
    if (whole < c)
        line("CkuviLomConfig::parseTriggerLine: line holds " + std::to_string(whole) + " of " + std::to_string(c) +
             " parameters");
    // The smaller number wins. A count of 3 on a line of 9 fields gives (9 - 2) / 5 = 1 parameter
    // and ignores the two left over; fields beyond the stated count are ignored too.
    const int count = c < whole ? c : whole;
    for (int p = 0; p < count; ++p) {
        tagiLomTriggerParam param;
        // Parameter 0 uses fields 2 to 6 and parameter 1 fields 7 to 11. As count is at most
        // whole, b + 4 stays below n.
        const int b = 2 + 5 * p;
        param.id = static_cast<unsigned int>(field(fields.at(b), 0xFFFFFFFFull));
        param.cond = static_cast<unsigned int>(field(fields.at(b + 1), 0xFFFFFFFFull));
        param.type = static_cast<unsigned short>(field(fields.at(b + 2), 0xFFFF));
        param.uom = static_cast<unsigned short>(field(fields.at(b + 3), 0xFFFF));
        // Decoded after the split, so a ';' inside the value does not separate fields.
        param.value = unescapeValue(fields.at(b + 4));
        if (print) {
            line("param.id: " + std::to_string(param.id));
            line("parm.cond: " + std::to_string(param.cond));
            line("param.type: " + std::to_string(param.type));
            line("param.uom: " + std::to_string(param.uom));
            line("param value size: " + std::to_string(param.value.size()));
        }
        t.params.push_back(param);
    }
    return t;
}

// Writes the form that parseTriggerLine() reads, so the order of the fields must change in both
// together. A trigger 7 without parameters gives "7;0".
CkuvByteArray CkuviLomConfig::triggerLine(const tagiLomTriggerElement &trigger)
{
    CkuvByteArray out = CkuvByteArray::number(unsigned(trigger.triggerID));
    out.append(';');
    out.append(CkuvByteArray::number(int(trigger.params.size())));
    for (const tagiLomTriggerParam &p : trigger.params) {
        // The casts give the four values one type, which the braced list needs.
        for (unsigned int v : {p.id, p.cond, unsigned(p.type), unsigned(p.uom)}) {
            out.append(';');
            out.append(CkuvByteArray::number(v));
        }
        out.append(';');
        out.append(escapeValue(p.value));
    }
    return out;
}

void CkuviLomConfig::setiLomDynamicProtocolList(const tagiLomDynamicProtocol &header)
{
    m_dynamicProtocol = header;
}

void CkuviLomConfig::setiLomDynamicDataList(const tagiLomDynamicData &data)
{
    m_dynamicData = data;
}

// Merges by id, and the element already held wins: with 5 and 6 held, adding 6 and 7 leaves 5, the
// old 6 and 7. An empty list takes over the new one whole, together with its started value;
// otherwise the held started value stays.
void CkuviLomConfig::appendiLomDynamicDataList(const tagiLomDynamicData &data)
{
    if (data.list.empty())
        return;
    if (m_dynamicData.list.empty()) {
        m_dynamicData.list = data.list;
        m_dynamicData.started = data.started;
    } else {
        for (const tagiLomDynamicDataElement &m : data.list) {
            bool present = false;
            // Searches the growing list, so an id that comes twice in the added data is entered
            // once.
            for (const tagiLomDynamicDataElement &have : m_dynamicData.list)
                present = present || have.id == m.id;
            if (!present)
                m_dynamicData.list.push_back(m);
        }
    }
    line("list data size: " + std::to_string(m_dynamicData.list.size()));
}

void CkuviLomConfig::synciLomDynamicVersion()
{
    if (m_system.iLomProtocolFile.empty())
        return;
    // Read once, so that the number stored in the protocol file and the name of the version file
    // agree even if the version is set meanwhile.
    const unsigned int version = iLomDynamicVersion();
    CkuvSettings protocol(fileKey(m_system.iLomProtocolFile), CkuvSettings::IniFormat);
    // Stored as hexadecimal text, because parse() reads it with hex32(). Version 32 is written as
    // 00000020; a decimal "32" would come back as 50.
    protocol.setValue(key("Dynamic/Version"), CkuvVariant(CkuvString::fromAscii(hex8(version).c_str())));
    CkuvSettings versionFile(fileKey(versionFileName(version)), CkuvSettings::IniFormat);
    versionFile.setValue(key("Family/version"), CkuvVariant(m_dynamicProtocol.version));
    writeIds(versionFile, "Versions", "ver", m_dynamicProtocol.versions, true);
    writeIds(versionFile, "Identifiers", "id", m_dynamicProtocol.identifiers);
    for (const tagiLomDynamicDataElement &m : m_dynamicData.list) {
        // The file is named after the member's own id, but readFamily() looks members up through
        // the header's identifiers. An id missing there is written here and not read again.
        const std::string name = memberFileName(m.id);
        line("path: " + name);
        CkuvSettings s(fileKey(name), CkuvSettings::IniFormat);
        s.beginGroup(key("Protocol"));
        s.setValue(key("id"), CkuvVariant(m.id));
        s.setValue(key("ver"), CkuvVariant(unsigned(m.ver)));
        s.endGroup();
        writeIds(s, "Identifiers", "id", m.identifiers);
        line("start trigger count :" + std::to_string(m.st.size()));
        for (int pass = 0; pass < 2; ++pass) {
            const bool start = pass == 0;
            const std::vector<tagiLomTriggerElement> &triggers = start ? m.st : m.et;
            s.beginWriteArray(key(start ? "ST" : "ET"));
            for (std::size_t i = 0; i < triggers.size(); ++i) {
                s.setArrayIndex(int(i));
                // Goes through triggerLine() so that separators inside values are escaped before
                // they reach the file.
                const CkuvByteArray tr = triggerLine(triggers[i]);
                if (start)
                    line("content size: " + std::to_string(tr.size()));
                s.setValue(key("tr"), CkuvVariant(tr));
            }
            s.endArray();
        }
        s.sync();
    }
    // The member files are synced in the loop, then the version file that lists them, and last the
    // protocol file, whose version number leads to both.
    versionFile.sync();
    protocol.sync();
}

} // namespace Zarvik
