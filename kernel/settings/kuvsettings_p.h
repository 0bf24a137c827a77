#pragma once
// Private parts of the settings store: keys and maps, the shared parsed
// files, and the INI text format.

#include "kernel/kuvmap.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/kuvobject_p.h"
#include "kernel/settings/kuvsettings.h"
#include "kernel/kuvstack.h"
#include "kernel/time/kuvtime.h"

#include <atomic>
#include <functional>
#include <string>

namespace Zarvik {

// An entry's key: compared by its comparison key alone.
class CkuvSettingsKey {
public:
    CkuvSettingsKey() : pos(-1) {}
    CkuvSettingsKey(const CkuvString &key, CkuvString::CaseSensitivity cs, int position = -1)
        : comparisonKey(cs == CkuvString::CaseInsensitive ? key.toLower() : key), givenKey(key), pos(position)
    {
    }

    const CkuvString &originalKey() const { return givenKey; }
    int originalKeyPosition() const { return pos; }
    const CkuvString &key() const { return comparisonKey; }
    bool operator<(const CkuvSettingsKey &other) const { return comparisonKey < other.comparisonKey; }
    bool operator==(const CkuvSettingsKey &other) const { return comparisonKey == other.comparisonKey; }

private:
    CkuvString comparisonKey;
    CkuvString givenKey;
    int pos;
};

typedef CkuvMap<CkuvSettingsKey, CkuvByteArray> UnparsedSettingsMap;
typedef CkuvMap<CkuvSettingsKey, CkuvVariant> ParsedSettingsMap;

// A key within one section as the writer orders it.
class CkuvSettingsIniKey {
public:
    CkuvSettingsIniKey() : position(-1) {}
    CkuvSettingsIniKey(const CkuvString &k, int pos) : key(k), position(pos) {}
    bool operator<(const CkuvSettingsIniKey &other) const
    {
        if (position != other.position)
            return position < other.position;
        return key < other.key;
    }

    CkuvString key;
    int position;
};

struct CkuvSettingsIniSection {
    int position = -1;
    CkuvMap<CkuvSettingsIniKey, CkuvVariant> entries;
};

// One open group or array.
class CkuvSettingsGroup {
public:
    CkuvSettingsGroup() : arrayNumber(-1), arraySize(-1) {}
    explicit CkuvSettingsGroup(const CkuvString &s) : name(s), arrayNumber(-1), arraySize(-1) {}
    // An array; its size is tracked when trackSize is set.
    CkuvSettingsGroup(const CkuvString &s, bool trackSize) : name(s), arrayNumber(0), arraySize(trackSize ? 0 : -1) {}

    // The name, and the element number behind a slash once one is chosen.
    CkuvString toString() const;
    bool isArray() const { return arrayNumber != -1; }
    void setArrayIndex(int i)
    {
        arrayNumber = i + 1;
        if (arraySize != -1 && arrayNumber > arraySize)
            arraySize = arrayNumber;
    }

    CkuvString name;   // normalized
    int arrayNumber;   // -1 plain group, 0 array before an index, i + 1 for element i
    int arraySize;     // -1 untracked, else the highest element number so far
};

// What this process last knew of a file on disk. Its bytes decide whether
// the file changed (a file system's times can be as coarse as a tick or two
// seconds, and a same-size rewrite within one leaves size and time as they
// were); the path's identity only lets a read-only pass skip a file
// unchanged since it was read.
struct CkuvSettingsFileStamp {
    CkuvByteArray text;   // the bytes as last read or written
    std::string identity; // kuv_path_identity when read; empty when nothing was there
    bool trusted = true;  // identity may stand for text: read, and not modified too recently
};

// One parsed settings file, shared by every settings object naming it.
class KUV_EXPORT CkuvConfFile : public CkuvNoCopyable {
public:
    ~CkuvConfFile();

    ParsedSettingsMap mergedKeyMap() const;
    bool isWritable() const;

    static CkuvConfFile *fromName(const CkuvString &name, bool userFile);
    static void clearCache();

    // How long a sync waits for the file's lock held by another writer or
    // reader before it gives up with AccessError (the changes wait).
    static std::atomic<int> lockWaitMs;
    // The middle of the names of the temporaries beside a file: "<file>" +
    // this + six letters.
    static const char temporaryInfix[];

    CkuvString path; // absolute; the key of the shared table
    CkuvSettingsFileStamp lastModified;
    kint64 size;
    UnparsedSettingsMap rawSections;
    ParsedSettingsMap readKeys;
    ParsedSettingsMap changedKeys;
    ParsedSettingsMap droppedKeys;
    std::atomic<int> useCount;
    CkuvMutex mutex;
    bool userFile;
    bool unlockedReported = false; // said once that its file system takes no lock

private:
    CkuvConfFile(const CkuvString &path, bool userFile);
};

struct CkuvConfFileCustomFormat {
    CkuvString extension;
    CkuvSettings::ReadFunc readFunction = nullptr;
    CkuvSettings::WriteFunc writeFunction = nullptr;
    CkuvString::CaseSensitivity caseSensitivity = CkuvString::CaseSensitive;
};

class KUV_EXPORT CkuvSettingsPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvSettings)

    enum ChildSpec { AllKeys = 0, ChildKeys = 1, ChildGroups = 2 };

    CkuvSettingsPrivate(CkuvSettings::Format format, CkuvSettings::Scope scope, const CkuvString &organization,
                        const CkuvString &application);
    ~CkuvSettingsPrivate() override;

    virtual void remove(const CkuvString &key) = 0;
    virtual void set(const CkuvString &key, const CkuvVariant &value) = 0;
    virtual bool get(const CkuvString &key, CkuvVariant *value) const = 0;
    virtual CkuvStringList children(const CkuvString &prefix, ChildSpec spec) const = 0;
    virtual void clear() = 0;
    virtual void sync() = 0;
    virtual void flush() = 0;
    virtual bool isWritable() const = 0;
    virtual CkuvString fileName() const = 0;

    static CkuvSettingsPrivate *create(CkuvSettings::Format format, CkuvSettings::Scope scope,
                                       const CkuvString &organization, const CkuvString &application);
    static CkuvSettingsPrivate *create(const CkuvString &fileName, CkuvSettings::Format format);

    static CkuvString normalizedKey(const CkuvString &key);
    // The key with the group prefix in front; false (after a diagnostic)
    // when the key is empty.
    bool actualKey(const CkuvString &key, CkuvString *result) const;
    void beginGroupOrArray(const CkuvSettingsGroup &group);
    static void processChild(CkuvString key, ChildSpec spec, CkuvMap<CkuvString, CkuvString> &result);
    void requestUpdate();
    void update();
    void setStatus(CkuvSettings::Status status) const;

    // The INI text format.
    static void iniEscapedKey(const CkuvString &key, CkuvByteArray &result);
    static bool iniUnescapedKey(const CkuvByteArray &key, int from, int to, CkuvString &result);
    static void iniEscapedString(const CkuvString &str, CkuvByteArray &result);
    static void iniEscapedStringList(const CkuvStringList &strs, CkuvByteArray &result);
    static bool iniUnescapedStringList(const CkuvByteArray &str, int from, int to, CkuvString &stringResult,
                                       CkuvStringList &stringListResult);
    static CkuvString variantToString(const CkuvVariant &v);
    static CkuvVariant stringToVariant(const CkuvString &s);
    static CkuvStringList variantListToStringList(const CkuvVariantList &l);
    static CkuvVariant stringListToVariantList(const CkuvStringList &l);
    static CkuvStringList splitArgs(const CkuvString &s, int idx);

    CkuvSettings::Format format;
    CkuvSettings::Scope scope;
    CkuvString organizationName;
    CkuvString applicationName;
    CkuvStack<CkuvSettingsGroup> openGroups;
    CkuvString keyPrefix;
    int mainFile; // index of the file that changes go to
    bool searchAllFiles;
    bool changesPending;
    mutable CkuvSettings::Status status;
};

class KUV_EXPORT CkuvConfFileSettingsPrivate : public CkuvSettingsPrivate {
public:
    enum { NumConfFiles = 4 };

    CkuvConfFileSettingsPrivate(CkuvSettings::Format format, CkuvSettings::Scope scope,
                                const CkuvString &organization, const CkuvString &application);
    CkuvConfFileSettingsPrivate(const CkuvString &fileName, CkuvSettings::Format format);
    ~CkuvConfFileSettingsPrivate() override;

    void remove(const CkuvString &key) override;
    void set(const CkuvString &key, const CkuvVariant &value) override;
    bool get(const CkuvString &key, CkuvVariant *value) const override;
    CkuvStringList children(const CkuvString &prefix, ChildSpec spec) const override;
    void clear() override;
    void sync() override;
    void flush() override;
    bool isWritable() const override;
    CkuvString fileName() const override;

    // One logical line from dataPos; true when it is not empty.
    static bool readIniLine(const CkuvByteArray &data, int &dataPos, int &lineStart, int &lineLen,
                            int &equalsPos);
    // False when a section header lacks its closing bracket.
    static bool readIniFile(const CkuvByteArray &data, UnparsedSettingsMap *rawSections);
    // False when a line is neither an entry nor a comment.
    static bool readIniSection(const CkuvSettingsKey &section, const CkuvByteArray &data,
                               ParsedSettingsMap *settingsMap);
    // Writes the whole file, one call of writeLine per line; false when an
    // entry or header line could not be written.
    typedef std::function<bool(const CkuvByteArray &line)> LineWriter;
    static bool writeIniFile(const LineWriter &writeLine, const ParsedSettingsMap &map);
    static bool writeIniFile(CkuvDevice &device, const ParsedSettingsMap &map);
    static CkuvByteArray iniText(const ParsedSettingsMap &map);

    void initFormat();
    void initAccess();
    void syncConfFile(int confFileNo);
    void ensureAllSectionsParsed(CkuvConfFile *confFile) const;
    void ensureSectionParsed(CkuvConfFile *confFile, const CkuvSettingsKey &key) const;

    CkuvConfFile *files[NumConfFiles];
    CkuvSettings::ReadFunc readFunction;
    CkuvSettings::WriteFunc writeFunction;
    CkuvString extension;
    CkuvString::CaseSensitivity caseSensitivity;
    int positionCounter;
};

} // namespace Zarvik
