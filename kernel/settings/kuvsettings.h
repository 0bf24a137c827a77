/*
 * Lets an application read and write typed values by key: the constructors pick the storage by
 * organization, application, scope and format or by one file name, and a private object does the
 * work behind them. Groups and arrays are state of the object, a stack of open names whose joined
 * prefix goes in front of the keys passed in, so begin and end calls have to pair up. The default
 * format, the paths and the registered formats are set through static methods and belong to no
 * single object.
 */
#pragma once
// Persistent typed settings under slash-separated keys, kept in INI files.
// Changes are written later, when the object's update event arrives, at
// once on sync() and on destruction.

#include "kernel/kuvobject.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/variant/kuvvariant.h"

namespace Zarvik {

class CkuvSettingsPrivate;
class CkuvDevice;

class KUV_EXPORT CkuvSettings : public CkuvObject {
    KUV_DECLARE_PRIVATE(CkuvSettings)

public:
    enum Status { NoError = 0, AccessError = 1, FormatError = 2 };
    // InvalidFormat stands between the built-in formats and the sixteen custom slots, 17 to 32, so
    // a plain number comparison tells the two kinds apart.
    enum Format { ConfFormat = 0, IniFormat = 1, InvalidFormat = 16, CustomFormat1 = 17, CustomFormat16 = 32 };
    enum Scope { UserScope = 0, SystemScope = 1 };

    typedef CkuvMap<CkuvString, CkuvVariant> SettingsMap;
    typedef bool (*ReadFunc)(CkuvDevice &device, SettingsMap &map);
    typedef bool (*WriteFunc)(CkuvDevice &device, const SettingsMap &map);

    CkuvSettings(const CkuvString &organization, const CkuvString &application = CkuvString(),
                 CkuvObject *parent = nullptr);
    CkuvSettings(Scope scope, const CkuvString &organization, const CkuvString &application = CkuvString(),
                 CkuvObject *parent = nullptr);
    CkuvSettings(Format format, Scope scope, const CkuvString &organization,
                 const CkuvString &application = CkuvString(), CkuvObject *parent = nullptr);
    CkuvSettings(const CkuvString &fileName, Format format, CkuvObject *parent = nullptr);
    explicit CkuvSettings(CkuvObject *parent = nullptr);
    ~CkuvSettings() override;

    void clear();
    void sync();
    Status status() const;

    void beginGroup(const CkuvString &prefix);
    void endGroup();
    CkuvString group() const;

    int beginReadArray(const CkuvString &prefix);
    void beginWriteArray(const CkuvString &prefix, int size = -1);
    void endArray();
    // Takes an index from 0 while the stored keys count from 1: with index 2 in array "list", the
    // key "name" means "list/3/name".
    void setArrayIndex(int i);

    CkuvStringList allKeys() const;
    CkuvStringList childKeys() const;
    CkuvStringList childGroups() const;
    bool isWritable() const;

    void setValue(const CkuvString &key, const CkuvVariant &value);
    CkuvVariant value(const CkuvString &key, const CkuvVariant &defaultValue = CkuvVariant()) const;
    void remove(const CkuvString &key);
    bool contains(const CkuvString &key) const;

    void setFallbacksEnabled(bool b);
    bool fallbacksEnabled() const;

    CkuvString fileName() const;
    Format format() const;
    Scope scope() const;
    CkuvString organizationName() const;
    CkuvString applicationName() const;

    static void setDefaultFormat(Format format);
    static Format defaultFormat();
    static void setSystemIniPath(const CkuvString &dir);
    static void setUserIniPath(const CkuvString &dir);
    static void setPath(Format format, Scope scope, const CkuvString &path);
    static Format registerFormat(const CkuvString &extension, ReadFunc readFunc, WriteFunc writeFunc,
                                 CkuvString::CaseSensitivity caseSensitivity = CkuvString::CaseSensitive);

protected:
    // The delayed write hangs on an event delivered here; a subclass that swallows it leaves
    // changes waiting for sync() or destruction.
    bool event(CkuvEvent *event) override;
};

} // namespace Zarvik
