/*
 * Stores settings in INI-style or custom-format files and lets the settings objects of a process
 * that name the same file share one in-memory copy of it. The public calls put the open groups'
 * prefix before the caller's key, and the private part then looks the key up in up to four files
 * or records a change against the main one. Changes stay in memory as an overlay until a posted
 * event, an explicit sync or the public destructor writes them out. A sync locks the file, merges
 * its present contents with the overlay and replaces it by a rename. One global mutex guards the
 * tables of files, paths and formats, and a mutex in each shared file guards its maps.
 */
#include "kernel/settings/kuvsettings.h"
#include "kernel/settings/kuvsettings_p.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvcache.h"
#include "kernel/kuvevent.h"
#include "kernel/kuvhash.h"
#include "kernel/kuvvector.h"
#include "kernel/file/kuvbuffer.h"
#include "kernel/file/kuvdir.h"
#include "kernel/file/kuvfilegate.h"
#include "kernel/file/kuvfileinfo.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/platform/kuvfolders.h"
#include "kernel/platform/kuvplatform.h"
#include "kernel/platform/kuvposix_p.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace Zarvik {

namespace {

// requestUpdate() posts an event of this type to the public object, whose event() answers it by
// calling update().
const int SettingsUpdateEvent = CkuvEvent::UpdateLater;

typedef CkuvHash<CkuvString, CkuvConfFile *> ConfFileHash;
typedef CkuvCache<CkuvString, CkuvConfFile> ConfFileCache;
// The key is 2 * format + scope, so the scope has to be 0 or 1 for entries not to collide: format
// 3 uses the keys 6 and 7.
typedef CkuvHash<int, CkuvString> PathHash;
typedef CkuvVector<CkuvConfFileCustomFormat> CustomFormatVector;

// The object is made on first use and never deleted, like the tables below, so a settings object
// destroyed late in program exit still finds it.
CkuvMutex *globalMutex()
{
    static CkuvMutex *m = new CkuvMutex;
    return m;
}

// Files with at least one user, by absolute path. A shared file is either here or in the unused
// cache, never in both, and moves between them only under the global mutex.
ConfFileHash *usedHashFunc()
{
    static ConfFileHash *h = new ConfFileHash;
    return h;
}

// Files without a user, kept so that opening the same settings again soon does not need a new
// parse. The cache owns what it holds; fromName() takes an entry out again before handing it to a
// user.
ConfFileCache *unusedCacheFunc()
{
    static ConfFileCache *c = new ConfFileCache(100);
    return c;
}

PathHash *pathHashFunc()
{
    static PathHash *h = new PathHash;
    return h;
}

CustomFormatVector *customFormatVectorFunc()
{
    static CustomFormatVector *v = new CustomFormatVector;
    return v;
}

CkuvSettings::Format globalDefaultFormat = CkuvSettings::ConfFormat;

typedef CkuvMutexLocker<CkuvMutex> Locker;

// A path as the kernel's file calls take it (CkuvFile's names).
std::string local(const CkuvString &s)
{
    const CkuvByteArray b = CkuvFile::encodeName(s);
    return std::string(b.constData(), std::size_t(b.size()));
}

// The absolute path is the key of the file tables, so a relative and an absolute name of one file
// lead to the same shared object.
CkuvString absolutePath(const CkuvString &name)
{
    return CkuvFileInfo(name).absoluteFilePath();
}

// "/a/b.conf" gives "/a". For "/b.conf" the slash is at 0 and the result is "/" instead of an
// empty text; a name without a slash gives "/" too.
CkuvString directoryOf(const CkuvString &path)
{
    const int slash = path.lastIndexOf(CkuvChar('/'));
    return slash <= 0 ? CkuvString("/") : path.left(slash);
}

bool mkpath(const CkuvString &dir)
{
    return CkuvDir().mkpath(dir);
}

typedef CkuvSettingsFileStamp FileStamp;

// A group's part of the key prefix (without its slash): its text, where an
// array without a name puts its element number alone, so that the elements
// sit directly under the enclosing group.
CkuvString prefixPart(const CkuvSettingsGroup &group)
{
    const CkuvString text = group.toString();
    // For a nameless array the text begins with the slash that would separate name and number, so
    // "/3" becomes "3". Without this the key prefix would get an empty part, which normalized keys
    // do not have.
    return group.name.isEmpty() && text.startsWith(CkuvChar('/')) ? text.mid(1) : text;
}

// One write may take only part of the data, so the loop goes on from where it stopped, and a call
// interrupted by a signal is repeated. With a size of 0 nothing is written and the result is true.
// On failure errno is still that of the write.
bool writeAll(int fd, const char *data, kint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Shared files

CkuvConfFile::CkuvConfFile(const CkuvString &fileName, bool isUserFile)
    : path(fileName), size(0), useCount(1), userFile(isUserFile)
{
    // The object enters itself into the used table with a use count of 1, so it must be
    // constructed with the global mutex held, as fromName() does.
    usedHashFunc()->insert(path, this);
}

CkuvConfFile::~CkuvConfFile() = default;

std::atomic<int> CkuvConfFile::lockWaitMs(10000);
const char CkuvConfFile::temporaryInfix[] = ".kuvsave.";

// The picture a save writes: what the file held, without the dropped keys, with the changed ones
// laid over it. If the file has a=1 and b=2, b was removed and c=3 was set, the result is a=1 and
// c=3. It sees only parsed sections, so the caller runs ensureAllSectionsParsed() first.
ParsedSettingsMap CkuvConfFile::mergedKeyMap() const
{
    ParsedSettingsMap result = readKeys;
    for (ParsedSettingsMap::const_iterator i = droppedKeys.constBegin(); i != droppedKeys.constEnd(); ++i)
        result.remove(i.key());
    for (ParsedSettingsMap::const_iterator i = changedKeys.constBegin(); i != changedKeys.constEnd(); ++i)
        result.insert(i.key(), i.value());
    return result;
}

bool CkuvConfFile::isWritable() const
{
    const std::string file = local(path);
    struct stat st;
    if (kuv_stat(file.c_str(), &st) == 0) {
        // Opening for both reading and writing, without O_CREAT or O_TRUNC, tests the permission
        // and leaves the contents alone.
        const int fd = CkuvFileGate::openRegular(file, O_RDWR, 0);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }
    const CkuvString dir = directoryOf(path);
    const std::string d = local(dir);
    if (kuv_stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && kuv_access(d.c_str(), R_OK) == 0)
        return true;
    // Asking has a side effect here: a missing folder is created and stays, since only a real
    // attempt shows whether a later save could make it.
    if (!mkpath(dir))
        return false;
    // The name has the same pattern as a save's temporary, so a probe left behind by a killed
    // process is removed by removeStaleTemporaries() later.
    std::string probe = file + temporaryInfix + "XXXXXX";
    const int fd = kuv_mkstemp(&probe[0]);
    if (fd < 0)
        return false;
    ::close(fd);
    kuv_unlink(probe.c_str());
    return true;
}

// Returns the shared object for a file and counts the caller as a user; the destructor of the
// private part gives the count back. The look-up goes from the used table to the unused cache and
// then to a new object. The userFile flag matters only for a new object: one already known keeps
// the flag it was created with.
CkuvConfFile *CkuvConfFile::fromName(const CkuvString &fileName, bool userFile)
{
    const CkuvString path = absolutePath(fileName);
    Locker locker(globalMutex());
    ConfFileHash *used = usedHashFunc();
    ConfFileHash::iterator it = used->find(path);
    if (it != used->end()) {
        it.value()->useCount.fetch_add(1);
        return it.value();
    }
    // A cached file has a use count of 0, because its last user counted it down. It goes back to
    // the used table and the count rises to 1.
    if (CkuvConfFile *cached = unusedCacheFunc()->take(path)) {
        used->insert(path, cached);
        cached->useCount.fetch_add(1);
        return cached;
    }
    return new CkuvConfFile(path, userFile);
}

void CkuvConfFile::clearCache()
{
    Locker locker(globalMutex());
    unusedCacheFunc()->clear();
}

// ---------------------------------------------------------------------------
// The private parts

CkuvSettingsPrivate::CkuvSettingsPrivate(CkuvSettings::Format fmt, CkuvSettings::Scope scp,
                                         const CkuvString &organization, const CkuvString &application)
    : format(fmt), scope(scp), organizationName(organization), applicationName(application), mainFile(0),
      searchAllFiles(true), changesPending(false), status(CkuvSettings::NoError)
{
}

CkuvSettingsPrivate::~CkuvSettingsPrivate() = default;

CkuvSettingsPrivate *CkuvSettingsPrivate::create(CkuvSettings::Format format, CkuvSettings::Scope scope,
                                                 const CkuvString &organization, const CkuvString &application)
{
    return new CkuvConfFileSettingsPrivate(format, scope, organization, application);
}

CkuvSettingsPrivate *CkuvSettingsPrivate::create(const CkuvString &fileName, CkuvSettings::Format format)
{
    return new CkuvConfFileSettingsPrivate(fileName, format);
}

// Drops leading and trailing slashes and joins repeated ones. A slash is only remembered, and is
// written when another character follows: "/a//b/" gives "a/b", because the first slash comes
// while the result is empty and the last is followed by nothing. A text of slashes alone gives an
// empty key.
CkuvString CkuvSettingsPrivate::normalizedKey(const CkuvString &key)
{
    CkuvString result;
    bool pendingSlash = false;
    for (int i = 0; i < key.size(); ++i) {
        const CkuvChar c = key.at(i);
        if (c == CkuvChar('/')) {
            pendingSlash = !result.isEmpty();
            continue;
        }
        if (pendingSlash) {
            result += CkuvChar('/');
            pendingSlash = false;
        }
        result += c;
    }
    return result;
}

// Makes the full key from the caller's key and the open groups. The prefix is either empty or ends
// with a slash, so joining the two needs no separator. An empty key is refused with false and
// leaves the result untouched.
bool CkuvSettingsPrivate::actualKey(const CkuvString &key, CkuvString *result) const
{
    const CkuvString n = normalizedKey(key);
    if (n.isEmpty()) {
        kuvDebug("CkuvSettings::actualKey: empty key");
        return false;
    }
    *result = keyPrefix + n;
    return true;
}

void CkuvSettingsPrivate::beginGroupOrArray(const CkuvSettingsGroup &group)
{
    // The group is pushed even when its text is empty and the prefix does not change, so that each
    // begin call has its end call. The end calls work out the same text again to know how much to
    // cut off.
    openGroups.push(group);
    const CkuvString text = prefixPart(group);
    if (!text.isEmpty())
        keyPrefix += text + CkuvChar('/');
}

// Takes a key relative to the open group and keeps the part the caller asked for. For "a/b/c",
// AllKeys gives the whole key, ChildKeys nothing and ChildGroups "a"; for "x", ChildKeys gives "x"
// and ChildGroups nothing. The map serves as a sorted set, so a group with many keys, or a key
// found in several files, is listed once.
void CkuvSettingsPrivate::processChild(CkuvString key, ChildSpec spec, CkuvMap<CkuvString, CkuvString> &result)
{
    if (spec != AllKeys) {
        const int slash = key.indexOf(CkuvChar('/'));
        if (spec == ChildKeys) {
            if (slash != -1)
                return;
        } else {
            if (slash == -1)
                return;
            key.truncate(slash);
        }
    }
    result.insert(key, CkuvString());
}

// Several changes in a row lead to one save: the first posts the event, and later ones find
// changesPending set and return. update() clears the flag after the flush, so the next change
// posts again.
void CkuvSettingsPrivate::requestUpdate()
{
    if (changesPending)
        return;
    changesPending = true;
    CkuvApplicationPlus::postEvent(mm_func(), new CkuvEvent(SettingsUpdateEvent));
}

void CkuvSettingsPrivate::update()
{
    flush();
    changesPending = false;
}

void CkuvSettingsPrivate::setStatus(CkuvSettings::Status s) const
{
    // The first error stays; later ones do not replace it, so the caller sees where the trouble
    // began.
    if (status == CkuvSettings::NoError)
        status = s;
}

namespace {

// Returns the folder for a format and scope, ending with a slash so that callers can append the
// file name directly. The defaults are filled in when the table is first needed.
CkuvString getPath(CkuvSettings::Format format, CkuvSettings::Scope scope)
{
    Locker locker(globalMutex());
    PathHash *pathHash = pathHashFunc();
    if (pathHash->isEmpty()) {
        const CkuvString userPath = kuv_config_folder() + CkuvChar('/');
        pathHash->insert(2 * CkuvSettings::IniFormat, userPath);
        pathHash->insert(2 * CkuvSettings::IniFormat + 1, CkuvString());
        pathHash->insert(2 * CkuvSettings::ConfFormat, userPath);
        pathHash->insert(2 * CkuvSettings::ConfFormat + 1, CkuvString());
    }
    // A format without an entry of its own, such as a custom one, uses the INI entry of the same
    // scope.
    CkuvString result = pathHash->value(2 * int(format) + int(scope));
    if (result.isEmpty())
        result = pathHash->value(2 * CkuvSettings::IniFormat + int(scope));
    return result;
}

} // namespace

CkuvConfFileSettingsPrivate::CkuvConfFileSettingsPrivate(CkuvSettings::Format fmt, CkuvSettings::Scope scp,
                                                         const CkuvString &organization,
                                                         const CkuvString &application)
    : CkuvSettingsPrivate(fmt, scp, organization, application), readFunction(nullptr), writeFunction(nullptr),
      caseSensitivity(CkuvString::CaseInsensitive), positionCounter(0x40000000)
{
    for (CkuvConfFile *&f : files)
        f = nullptr;
    initFormat();

    // An object without an organization is still usable, with a substitute name in its paths, but
    // its status reports the error from the start.
    CkuvString org = organization;
    if (org.isEmpty()) {
        setStatus(CkuvSettings::AccessError);
        org = CkuvString("Unknown Organization");
    }
    const CkuvString appFile = org + CkuvChar('/') + application + extension;
    const CkuvString orgFile = org + extension;

    // The slots go from the most specific file to the most general: user application, user
    // organization, system application, system organization. get() and children() walk them in
    // this order, so a user's value hides a system-wide one. The user slots stay null for the
    // system scope, and the application slots stay null without an application name.
    if (scp == CkuvSettings::UserScope) {
        const CkuvString userPath = getPath(fmt, CkuvSettings::UserScope);
        if (!application.isEmpty())
            files[0] = CkuvConfFile::fromName(userPath + appFile, true);
        files[1] = CkuvConfFile::fromName(userPath + orgFile, true);
    }
    const CkuvString systemPath = getPath(fmt, CkuvSettings::SystemScope);
    if (!application.isEmpty())
        files[2] = CkuvConfFile::fromName(systemPath + appFile, false);
    files[3] = CkuvConfFile::fromName(systemPath + orgFile, false);

    // Changes go to the first file present. User scope with an application gives 0, user scope
    // without one gives 1, and system scope gives 2 or 3. Slot 3 is filled in each case, so the
    // loop always ends on a file.
    for (mainFile = 0; mainFile < NumConfFiles; ++mainFile)
        if (files[mainFile])
            break;
    initAccess();
}

CkuvConfFileSettingsPrivate::CkuvConfFileSettingsPrivate(const CkuvString &fileName, CkuvSettings::Format fmt)
    : CkuvSettingsPrivate(fmt, CkuvSettings::UserScope, CkuvString(), CkuvString()), readFunction(nullptr),
      writeFunction(nullptr), caseSensitivity(CkuvString::CaseInsensitive), positionCounter(0x40000000)
{
    for (CkuvConfFile *&f : files)
        f = nullptr;
    initFormat();
    files[0] = CkuvConfFile::fromName(fileName, true);
    mainFile = 0;
    initAccess();
}

// Gives back this object's use of each file. fetch_sub returns the count before the subtraction,
// so 1 means that this was the last user. Holding the global mutex keeps fromName() from handing
// out the file between the count and its removal from the table.
CkuvConfFileSettingsPrivate::~CkuvConfFileSettingsPrivate()
{
    Locker locker(globalMutex());
    ConfFileHash *used = usedHashFunc();
    ConfFileCache *unused = unusedCacheFunc();
    for (CkuvConfFile *f : files) {
        if (!f || f->useCount.fetch_sub(1) != 1)
            continue;
        used->remove(f->path);
        // A file of size 0 has no parsed contents worth keeping. Another goes to the cache,
        // weighted by its parsed keys: 40 keys give 10 + 40 / 4 = 20, against the 100 the cache
        // was made with.
        if (f->size == 0)
            delete f;
        else
            unused->insert(f->path, f, 10 + f->readKeys.count() / 4);
    }
}

// Must run before the file names are built, since they use the extension, and before the first
// sync, which needs the custom functions and the case rule.
void CkuvConfFileSettingsPrivate::initFormat()
{
    extension = format == CkuvSettings::ConfFormat ? CkuvString(".conf") : CkuvString(".ini");
    readFunction = nullptr;
    writeFunction = nullptr;
    caseSensitivity = CkuvString::CaseInsensitive;
    if (format > CkuvSettings::IniFormat) {
        extension.clear();
        Locker locker(globalMutex());
        const CustomFormatVector *custom = customFormatVectorFunc();
        // registerFormat() numbers the custom formats upwards from CustomFormat1, so the
        // difference is the index in the table. A number that was not registered leaves the
        // extension empty and both functions null, which initAccess() turns into an access error.
        const int i = int(format) - int(CkuvSettings::CustomFormat1);
        if (i >= 0 && i < custom->count()) {
            const CkuvConfFileCustomFormat &f = custom->at(i);
            extension = f.extension;
            readFunction = f.readFunction;
            writeFunction = f.writeFunction;
            caseSensitivity = f.caseSensitivity;
        }
    }
}

// Moves every section still held as raw text into readKeys, where whole-file work such as clear()
// or a save needs it. A section that does not parse sets the format error, and the others are
// still read. The raw texts are dropped afterwards, so each is parsed once. The caller holds the
// file's mutex.
void CkuvConfFileSettingsPrivate::ensureAllSectionsParsed(CkuvConfFile *confFile) const
{
    UnparsedSettingsMap &sections = confFile->rawSections;
    for (UnparsedSettingsMap::const_iterator i = sections.constBegin(); i != sections.constEnd(); ++i)
        if (!readIniSection(i.key(), i.value(), &confFile->readKeys))
            setStatus(CkuvSettings::FormatError);
    sections.clear();
}

// Parses only the section that can hold the key, so a look-up in a large file does not pay for the
// rest. Must be called, with the file's mutex held, before readKeys is searched: a key in an
// unparsed section would look missing.
void CkuvConfFileSettingsPrivate::ensureSectionParsed(CkuvConfFile *confFile, const CkuvSettingsKey &key) const
{
    UnparsedSettingsMap &sections = confFile->rawSections;
    if (sections.isEmpty())
        return;
    UnparsedSettingsMap::iterator i;
    if (key.key().indexOf(CkuvChar('/')) != -1) {
        // upperBound gives the first section sorted after the key, so the one before it is the
        // nearest candidate. It counts only if its name begins the key: with sections "a/" and
        // "c/", the key "b/x" lands on "a/" and nothing is parsed.
        i = sections.upperBound(key);
        if (i == sections.begin())
            return;
        --i;
        if (i.key().key().isEmpty() || !key.key().startsWith(i.key().key()))
            return;
    } else {
        // A key without a slash belongs to the section with the empty name, looked for in first
        // place only.
        i = sections.begin();
        if (!i.key().key().isEmpty())
            return;
    }
    if (!readIniSection(i.key(), i.value(), &confFile->readKeys))
        setStatus(CkuvSettings::FormatError);
    sections.erase(i);
}

// Searches the files in slot order and stops at the first that has the key. Within a file a
// pending change comes before the stored value, and a stored value counts only if it was not
// dropped. The value is written only on success, so a caller may put its default there beforehand;
// a null pointer just asks whether the key exists.
bool CkuvConfFileSettingsPrivate::get(const CkuvString &key, CkuvVariant *value) const
{
    const CkuvSettingsKey theKey(key, caseSensitivity);
    for (CkuvConfFile *f : files) {
        if (!f)
            continue;
        Locker locker(&f->mutex);
        bool found = false;
        ParsedSettingsMap::const_iterator j;
        if (!f->changedKeys.isEmpty()) {
            j = f->changedKeys.find(theKey);
            found = j != f->changedKeys.constEnd();
        }
        if (!found) {
            ensureSectionParsed(f, theKey);
            j = f->readKeys.find(theKey);
            found = j != f->readKeys.constEnd() && !f->droppedKeys.contains(theKey);
        }
        if (found) {
            if (value)
                *value = j.value();
            return true;
        }
        // With fallbacks off the search ends after the first file present, which is the main file.
        if (!searchAllFiles)
            return false;
    }
    return false;
}

void CkuvConfFileSettingsPrivate::set(const CkuvString &key, const CkuvVariant &value)
{
    CkuvConfFile *f = files[mainFile];
    if (!f)
        return;
    // The counter gives each key set later a higher position than the one before it.
    const CkuvSettingsKey theKey(key, caseSensitivity, positionCounter++);
    Locker locker(&f->mutex);
    // A key is never both changed and dropped: setting it ends the removal here, and remove()
    // takes it out of the changes.
    f->droppedKeys.remove(theKey);
    f->changedKeys.insert(theKey, value);
}

// Removes a key and everything below it from the main file. Removing "net" takes "net" and
// "net/host" but leaves "network", because the children are matched with the slash appended. Files
// in later slots are not touched, so with fallbacks on a value from one of them can show again.
void CkuvConfFileSettingsPrivate::remove(const CkuvString &key)
{
    CkuvConfFile *f = files[mainFile];
    if (!f)
        return;
    const CkuvSettingsKey theKey(key, caseSensitivity);
    const CkuvSettingsKey prefix(key + CkuvChar('/'), caseSensitivity);
    Locker locker(&f->mutex);
    ensureSectionParsed(f, theKey);
    ensureSectionParsed(f, prefix);

    // In the sorted map the keys with this prefix lie next to each other, so the walk starts at
    // the first and stops at the first without it. Pending changes are simply erased, as they
    // never reached the file.
    ParsedSettingsMap::iterator i = f->changedKeys.lowerBound(prefix);
    while (i != f->changedKeys.end() && i.key().key().startsWith(prefix.key()))
        i = f->changedKeys.erase(i);
    f->changedKeys.remove(theKey);

    // Stored keys stay in readKeys, which mirrors the file, and are only marked as dropped; the
    // next save leaves them out.
    ParsedSettingsMap::const_iterator j = f->readKeys.lowerBound(prefix);
    while (j != f->readKeys.constEnd() && j.key().key().startsWith(prefix.key())) {
        f->droppedKeys.insert(j.key(), CkuvVariant());
        ++j;
    }
    if (f->readKeys.contains(theKey))
        f->droppedKeys.insert(theKey, CkuvVariant());
}

void CkuvConfFileSettingsPrivate::clear()
{
    CkuvConfFile *f = files[mainFile];
    if (!f)
        return;
    Locker locker(&f->mutex);
    // The dropped keys are copied from readKeys, so sections not yet parsed would escape the
    // removal and come back with the next save.
    ensureAllSectionsParsed(f);
    f->changedKeys.clear();
    f->droppedKeys = f->readKeys;
}

// Lists keys or groups under a prefix, over all the files or only the main one. The prefix is
// empty or ends with a slash, and its length is cut from each key, so the results are relative to
// the open group.
CkuvStringList CkuvConfFileSettingsPrivate::children(const CkuvString &prefix, ChildSpec childSpec) const
{
    CkuvMap<CkuvString, CkuvString> result;
    const CkuvSettingsKey thePrefix(prefix, caseSensitivity);
    const int startPos = prefix.size();
    for (CkuvConfFile *f : files) {
        if (!f)
            continue;
        Locker locker(&f->mutex);
        if (thePrefix.key().isEmpty())
            ensureAllSectionsParsed(f);
        else
            ensureSectionParsed(f, thePrefix);

        // This is the same view of the file that get() has: stored keys without the dropped ones,
        // then the pending changes. The comparison uses the key as adapted to the case rule, while
        // the result shows it in its original spelling.
        for (ParsedSettingsMap::const_iterator j = f->readKeys.lowerBound(thePrefix);
             j != f->readKeys.constEnd() && j.key().key().startsWith(thePrefix.key()); ++j)
            if (!f->droppedKeys.contains(j.key()))
                processChild(j.key().originalKey().mid(startPos), childSpec, result);
        for (ParsedSettingsMap::const_iterator j = f->changedKeys.lowerBound(thePrefix);
             j != f->changedKeys.constEnd() && j.key().key().startsWith(thePrefix.key()); ++j)
            processChild(j.key().originalKey().mid(startPos), childSpec, result);
        if (!searchAllFiles)
            break;
    }
    CkuvStringList keys;
    for (CkuvMap<CkuvString, CkuvString>::const_iterator i = result.constBegin(); i != result.constEnd(); ++i)
        keys.append(i.key());
    return keys;
}

// Each file is locked and processed on its own, the main one for reading and writing, the others
// only to pick up outside changes, since set(), remove() and clear() touch only the main file.
void CkuvConfFileSettingsPrivate::sync()
{
    for (int i = 0; i < NumConfFiles; ++i) {
        if (!files[i])
            continue;
        Locker locker(&files[i]->mutex);
        syncConfFile(i);
    }
}

void CkuvConfFileSettingsPrivate::flush()
{
    sync();
}

// A custom format without a write function can never be saved, whatever the file's permissions
// are.
bool CkuvConfFileSettingsPrivate::isWritable() const
{
    if ((format <= CkuvSettings::IniFormat || writeFunction) && files[mainFile])
        return files[mainFile]->isWritable();
    return false;
}

CkuvString CkuvConfFileSettingsPrivate::fileName() const
{
    return files[mainFile] ? files[mainFile]->path : CkuvString();
}

namespace {

// An open settings file holding the advisory lock the pass needs; it follows
// a file that another writer replaced while this one waited. Where an open
// file cannot be replaced, the lock is held on "<file>.lock" beside it (a
// file never replaced), and the settings file is closed before the pass
// replaces it. The lock belongs to this open of the file, so other opens of
// it in this process (a probe, another settings object, a folder link to it)
// neither release it nor share it.
class LockedFile {
public:
    enum Lock {
        Held,        // shared or exclusive, as asked
        NotLocked,   // a file system whose files are not locked (automount, NFS)
        NoLock,      // the file system refused the lock: goes on without it
        Busy,        // others held it past the wait: the file is not open
    };

    LockedFile(const std::string &path, bool writable, bool readOnlyPass, int waitMs) : m_path(path)
    {
        const bool separateLock = !kuv_replaceable_while_open();
        if (separateLock) {
            // Readers take it too, wherever they may create it: a reader
            // holding the file open would make the writer's replace fail.
            std::string ignored;
            const std::string lockPath = path + ".lock";
            m_lockFd = CkuvFileGate::openRegular(lockPath, O_RDWR | O_CREAT, 0666, &ignored);
            if (m_lockFd < 0)
                m_lockFd = CkuvFileGate::openRegular(lockPath, O_RDONLY, 0, &ignored);
            // On this path a failed lock attempt other than a time-out does not stop the open; the
            // caller learns of it from lockState().
            m_lock = m_lockFd >= 0 ? lock(m_lockFd, !readOnlyPass, waitMs) : NotLocked;
            if (m_lock == Busy)
                return;
        }
        // Another writer can rename a new file into place between this open and the moment the
        // lock is granted. The lock would then be on a file that no longer has the name, so the
        // open is repeated until the descriptor and the path agree.
        for (;;) {
            m_writable = writable;
            // A device or pipe is never opened as a settings file.
            m_fd = writable ? CkuvFileGate::openRegular(path, O_RDWR | O_CREAT, 0666, &m_why) : -1;
            // A file that may not be written is still opened for reading, so its settings can be
            // used; isWritable() then tells the caller that a save is not possible.
            if (m_fd < 0) {
                m_writable = false;
                m_fd = CkuvFileGate::openRegular(path, O_RDONLY, 0, &m_why);
            }
            if (m_fd < 0)
                return;
            // A file opened for reading only takes a write lock nowhere;
            // its pass cannot write anyway.
            const bool exclusive = !readOnlyPass && m_writable;
            if (!separateLock) {
                m_lock = kuv_lockable_file(m_fd) ? lock(m_fd, exclusive, waitMs) : NotLocked;
                if (m_lock == Busy) {
                    ::close(m_fd);
                    m_fd = -1;
                    return;
                }
            }
            if (!kuv_still_named_by(m_fd, path.c_str())) {
                ::close(m_fd);
                continue;
            }
            m_exclusive = separateLock ? !readOnlyPass : exclusive;
            return;
        }
    }
    ~LockedFile()
    {
        // Closing the descriptors releases the lock. The settings file is closed before the
        // separate lock file, so whoever gets the lock next does not find it still open here.
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_lockFd >= 0)
            ::close(m_lockFd);
    }

    // Before the pass replaces the file: closed where an open file cannot be
    // replaced (the lock stays held).
    void readyForReplace()
    {
        if (!kuv_replaceable_while_open() && m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Why the file could not be opened.
    const std::string &why() const { return m_why; }
    bool isWritable() const { return m_writable; }
    Lock lockState() const { return m_lock; }
    // Why the file system refused the lock (NoLock).
    int lockError() const { return m_lockError; }
    // No other writer of the file is at work: every writer holds this lock
    // while its temporary exists.
    bool aloneWithTheFile() const { return m_lock == Held && m_exclusive && m_fd >= 0; }

private:
    Lock lock(int fd, bool exclusive, int waitMs)
    {
        switch (kuv_lock_whole_file(fd, exclusive, waitMs)) {
        case 0:
            return Held;
        case 1:
            return Busy;
        default:
            // Kept at once, because later calls may change errno before the caller reports it.
            m_lockError = errno;
            return NoLock;
        }
    }

    std::string m_path;
    std::string m_why;
    int m_fd = -1;
    int m_lockFd = -1;
    bool m_writable = false;
    bool m_exclusive = false;
    Lock m_lock = NotLocked;
    int m_lockError = 0;
};

// Removes the temporaries that writers killed during a save left beside the
// file. Only while no other writer can be at work (the caller holds the
// file's lock exclusively), and only names of the writers' own pattern.
void removeStaleTemporaries(const CkuvString &filePath)
{
    const std::string dir = local(directoryOf(filePath));
    const std::string file = local(filePath);
    // For "/etc/org/app.conf" the prefix is "app.conf.kuvsave.", 17 characters, and a temporary
    // adds the 6 that replace the X's. Only names of exactly 23 characters with this beginning
    // match, so other files in the folder stay.
    const std::string prefix = file.substr(file.rfind('/') + 1) + CkuvConfFile::temporaryInfix;
    std::vector<CkuvByteArray> names;
    if (!kuv_folder_entries(dir.c_str(), &names))
        return;
    for (const CkuvByteArray &name : names) {
        const std::string n(name.constData(), std::size_t(name.size()));
        if (n.size() == prefix.size() + 6 && n.compare(0, prefix.size(), prefix) == 0) {
            const std::string stale = (dir == "/" ? std::string() : dir) + '/' + n;
            // A temporary that is already gone is no failure. Other errors are only reported,
            // since a leftover does not hinder the save.
            if (kuv_unlink(stale.c_str()) != 0 && errno != ENOENT)
                kuvDebug("CkuvSettings::sync: cannot remove %s: %s", stale.c_str(), std::strerror(errno));
        }
    }
}

// Settings files larger than this are refused: they are outside input.
const kint64 maxSettingsFileBytes = 16 * 1024 * 1024;

// A file modified this few seconds ago may be modified again within the same
// tick of the file system's clock (FAT counts two seconds) without its
// identity changing.
const kint64 recentSeconds = 3;

} // namespace

// Finds out at construction whether the main file can be used, then does the first read. With a
// built-in format a missing file is no error, as it may be created later; a custom format without
// a read function is one in any case.
void CkuvConfFileSettingsPrivate::initAccess()
{
    const bool builtIn = format <= CkuvSettings::IniFormat;
    if (CkuvConfFile *main = files[mainFile]) {
        const std::string path = local(main->path);
        if (kuv_access(path.c_str(), F_OK) == 0) {
            // Opened under the lock: on Windows an open file stops another
            // program's replace.
            // Not waiting for a writer: sync() waits and says so.
            const LockedFile probe(path, false, true, 0);
            // A lock held by someone else does not count as an error here. The probe ends with
            // this block, so its own lock is released before sync() asks for one.
            if ((!probe.isOpen() && probe.lockState() != LockedFile::Busy) || (!builtIn && !readFunction))
                setStatus(CkuvSettings::AccessError);
        } else if (!builtIn && !readFunction) {
            setStatus(CkuvSettings::AccessError);
        }
    } else {
        setStatus(CkuvSettings::AccessError);
    }
    sync();
}

// Brings one file and its in-memory copy together: reads the file if it may have changed, and
// writes it if there are pending changes. The caller holds the file's mutex. Every failure returns
// with changedKeys and droppedKeys untouched, so a later pass can try again.
void CkuvConfFileSettingsPrivate::syncConfFile(int confFileNo)
{
    CkuvConfFile *f = files[confFileNo];
    FileStamp &recorded = f->lastModified;
    // Decides the kind of pass: without pending changes the file is not created, is opened for
    // reading only and is locked shared.
    const bool readOnly = f->changedKeys.isEmpty() && f->droppedKeys.isEmpty();
    const std::string path = local(f->path);
    // The quick way out for repeated syncs: the file is not even opened when its identity is the
    // recorded one and that record can be relied on.
    if (readOnly && recorded.trusted && kuv_path_identity(path.c_str()) == recorded.identity)
        return;

    // Asked before the open below, which creates a missing file in a writing pass; afterwards a
    // new file could not be told from an old one.
    const bool existed = kuv_access(path.c_str(), F_OK) == 0;
    // Every open of the file is made under the lock (on Windows an open file
    // stops another program's replace): the folder is made first, and the
    // lock's own open tells whether the file is writable.
    if (!readOnly && !existed)
        mkpath(directoryOf(f->path));
    LockedFile file(path, !readOnly, readOnly, CkuvConfFile::lockWaitMs.load());
    if (file.lockState() == LockedFile::Busy) {
        // What was read stays; the changes wait for the next sync.
        kuvDebug("CkuvSettings::sync: cannot lock %s: still locked by another user after %d ms", path.c_str(),
                 CkuvConfFile::lockWaitMs.load());
        setStatus(CkuvSettings::AccessError);
        return;
    }
    if (file.lockState() == LockedFile::NoLock && !f->unlockedReported) {
        f->unlockedReported = true;
        kuvDebug("CkuvSettings::sync: cannot lock %s: %s; going on without the lock", path.c_str(),
                 std::strerror(file.lockError()));
    }
    // A file that is merely missing is no error in a reading pass; something else under its name,
    // such as a folder or a device, is.
    if (!file.isOpen() && existed && file.why() == "not a regular file") {
        kuvDebug("CkuvSettings::sync: cannot read %s: %s", path.c_str(), file.why().c_str());
        setStatus(CkuvSettings::AccessError);
    }

    struct stat held;
    std::memset(&held, 0, sizeof held);
    if (file.isOpen()) {
        ::fstat(file.fd(), &held);
        if (!existed && file.isWritable()) {
            // Just created: owner may read and write; others read files
            // that do not belong to the user.
            mode_t mode = held.st_mode & 07777;
            // With a umask of 077 a new file starts as 0600. A user file stays so, while a system
            // file gets 0040 and 0004 added and ends as 0644.
            mode |= S_IRUSR | S_IWUSR;
            if (!f->userFile)
                mode |= S_IRGRP | S_IROTH;
            // The recorded mode follows only a change that worked, because it is given to the
            // replacement file below.
            if (::fchmod(file.fd(), mode) == 0)
                held.st_mode = (held.st_mode & ~07777) | mode;
        }
    }

    // The file is read whole in every pass that gets here, writing ones too:
    // a write rewrites it all anyway, and what another program saved is
    // merged whatever its size and times. It is parsed again only when its
    // bytes changed.
    CkuvByteArray data;
    if (file.isOpen()) {
        std::string why;
        if (!CkuvFileGate::readDescriptor(file.fd(), maxSettingsFileBytes, &data, &why)) {
            kuvDebug("CkuvSettings::sync: cannot read %s: %s", path.c_str(), why.c_str());
            setStatus(CkuvSettings::AccessError);
            // What cannot be read is never written over; the changes wait.
            f->rawSections.clear();
            // The old contents are forgotten, so look-ups do not answer from a state that could
            // not be confirmed. The stamp is reset and not trusted, which makes the next pass open
            // the file again.
            f->readKeys.clear();
            recorded = FileStamp();
            recorded.trusted = false;
            return;
        }
    }
    // Only the mirror of the file is rebuilt here; pending changes and removals live in their own
    // maps and are laid over the new contents. A file that is not open leaves data empty, so its
    // former keys disappear.
    if (data != recorded.text) {
        f->rawSections.clear();
        f->readKeys.clear();
        if (!data.isEmpty()) {
            // The built-in formats are only split into sections here, and each is parsed when a
            // key in it is needed. A custom reader delivers all its keys at once.
            if (format <= CkuvSettings::IniFormat) {
                if (!readIniFile(data, &f->rawSections))
                    setStatus(CkuvSettings::FormatError);
            } else {
                CkuvBuffer buffer(&data);
                CkuvSettings::SettingsMap read;
                if (readFunction && buffer.open(KUV::ReadOnly) && readFunction(buffer, read)) {
                    for (CkuvSettings::SettingsMap::const_iterator i = read.constBegin(); i != read.constEnd(); ++i)
                        f->readKeys.insert(CkuvSettingsKey(i.key(), caseSensitivity), i.value());
                } else {
                    setStatus(CkuvSettings::FormatError);
                }
            }
        }
        recorded.text = data;
        f->size = data.size();
    }
    // Taken under the lock, so no writer replaced the file since it was read.
    recorded.identity = kuv_path_identity(path.c_str());
    // A recent file is looked at again in the next pass. With a modification time of 100 s the
    // test fails at 103, as 100 + 3 is not less than 103, and holds from 104 on. A file that is
    // not open has no such time and is trusted at once.
    recorded.trusted = !file.isOpen() || kuv_mtime_ns(held) / 1000000000 + recentSeconds < kint64(std::time(nullptr));
    if (readOnly)
        return;

    // The new text replaces the whole file, so a section left unparsed would be missing from the
    // merged map and lost on disk.
    ensureAllSectionsParsed(f);
    const ParsedSettingsMap merged = f->mergedKeyMap();
    if (!file.isWritable()) {
        setStatus(CkuvSettings::AccessError);
        return;
    }
    CkuvByteArray text;
    if (format > CkuvSettings::IniFormat) {
        // A custom writer gets a plain map of keys and values and fills the buffer in memory, so a
        // writer that fails has not touched the file.
        CkuvSettings::SettingsMap out;
        for (ParsedSettingsMap::const_iterator i = merged.constBegin(); i != merged.constEnd(); ++i)
            out.insert(i.key().key(), i.value());
        CkuvBuffer buffer(&text);
        if (!writeFunction || !buffer.open(KUV::WriteOnly) || !writeFunction(buffer, out)) {
            setStatus(CkuvSettings::AccessError);
            return;
        }
    } else {
        text = iniText(merged);
    }

    // The new text goes to a temporary file beside the old one, reaches the
    // disk, and then replaces the old file in one rename: a crash leaves
    // either the old or the new file.
    if (file.aloneWithTheFile())
        removeStaleTemporaries(f->path);
    std::string tmp = path + CkuvConfFile::temporaryInfix + "XXXXXX";
    // The temporary lies in the same folder because a rename can replace a file in one step only
    // within one file system. It is given the permission bits of the old file, so the save does
    // not change who may read it.
    const int tfd = kuv_mkstemp(&tmp[0]);
    if (tfd < 0) {
        kuvDebug("CkuvSettings::sync: cannot create a temporary file beside %s: %s", path.c_str(),
                 std::strerror(errno));
        setStatus(CkuvSettings::AccessError);
        return;
    }
    ::fchmod(tfd, held.st_mode & 07777);
    // Names the step that failed for the message below. Once ok is false the later steps are
    // skipped, and only the close is still done.
    const char *step = "write";
    bool ok = writeAll(tfd, text.constData(), text.size());
    // The contents must be on the disk before the rename; otherwise a crash could leave the final
    // name on a file whose data never arrived.
    if (ok && ::fsync(tfd) != 0) {
        ok = false;
        step = "flush";
    }
    // The descriptor is closed in any case, but a failing close does not replace the name of an
    // earlier failure.
    if (::close(tfd) != 0 && ok) {
        ok = false;
        step = "close";
    }
    // Done as late as possible: where an open file blocks the replace it has to be closed, and the
    // lock keeps others out until the rename is over.
    if (ok)
        file.readyForReplace();
    if (ok && kuv_replace_file(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        step = "rename";
    }
    if (!ok) {
        kuvDebug("CkuvSettings::sync: cannot %s %s: %s", step, path.c_str(), std::strerror(errno));
        // The settings file still has its old contents at this point, so removing the temporary
        // undoes the attempt.
        kuv_unlink(tmp.c_str());
        setStatus(CkuvSettings::AccessError);
        return;
    }
    // The new name reaches the disk with the folder.
    const std::string dir = local(directoryOf(f->path));
    // Reported but not treated as a failed save: the rename has already taken effect, and the
    // memory state below has to follow it.
    if (kuv_sync_folder(dir.c_str()) != 0)
        kuvDebug("CkuvSettings::sync: cannot flush the folder %s: %s", dir.c_str(), std::strerror(errno));

    // The memory now takes the state just written: the merged map becomes the mirror of the file
    // and the overlay is empty. Doing this earlier would lose the changes if one of the steps
    // above failed.
    f->rawSections.clear();
    f->readKeys = merged;
    f->changedKeys.clear();
    f->droppedKeys.clear();
    // The file now holds these bytes; its identity is looked at again by the
    // next read-only pass.
    recorded.text = text;
    recorded.trusted = false;
    f->size = text.size();
}

// ---------------------------------------------------------------------------
// The public object

CkuvSettings::CkuvSettings(const CkuvString &organization, const CkuvString &application, CkuvObject *parent)
    : CkuvObject(CkuvSettingsPrivate::create(ConfFormat, UserScope, organization, application), parent)
{
    storeherits("CkuvSettings");
}

CkuvSettings::CkuvSettings(Scope scope, const CkuvString &organization, const CkuvString &application,
                           CkuvObject *parent)
    : CkuvObject(CkuvSettingsPrivate::create(ConfFormat, scope, organization, application), parent)
{
    storeherits("CkuvSettings");
}

CkuvSettings::CkuvSettings(Format format, Scope scope, const CkuvString &organization,
                           const CkuvString &application, CkuvObject *parent)
    : CkuvObject(CkuvSettingsPrivate::create(format, scope, organization, application), parent)
{
    storeherits("CkuvSettings");
}

CkuvSettings::CkuvSettings(const CkuvString &fileName, Format format, CkuvObject *parent)
    : CkuvObject(CkuvSettingsPrivate::create(fileName, format), parent)
{
    storeherits("CkuvSettings");
}

// Without names the object uses fixed ones and the default format in force at this moment; this is
// the only constructor that looks at that format.
CkuvSettings::CkuvSettings(CkuvObject *parent)
    : CkuvObject(CkuvSettingsPrivate::create(globalDefaultFormat, UserScope, CkuvString("kuv"),
                                             CkuvString("application")),
                 parent)
{
    storeherits("CkuvSettings");
}

CkuvSettings::~CkuvSettings()
{
    KUV_D(CkuvSettings);
    // The posted event can no longer reach an object being destroyed, so waiting changes are
    // written here.
    if (d->changesPending)
        d->flush();
}

void CkuvSettings::clear()
{
    KUV_D(CkuvSettings);
    d->clear();
    d->requestUpdate();
}

void CkuvSettings::sync()
{
    d_func()->sync();
}

CkuvSettings::Status CkuvSettings::status() const
{
    return d_func()->status;
}

void CkuvSettings::beginGroup(const CkuvString &prefix)
{
    d_func()->beginGroupOrArray(CkuvSettingsGroup(CkuvSettingsPrivate::normalizedKey(prefix)));
}

void CkuvSettings::endGroup()
{
    KUV_D(CkuvSettings);
    if (d->openGroups.isEmpty()) {
        kuvDebug("CkuvSettings::endGroup: No matching beginGroup()");
        return;
    }
    const CkuvSettingsGroup group = d->openGroups.pop();
    // Cuts off exactly what beginGroupOrArray() added, the part and its slash: with "a/b/" and the
    // part "b", 4 - (1 + 1) leaves "a/". An empty part added nothing, so nothing is cut.
    const int len = prefixPart(group).size();
    if (len > 0)
        d->keyPrefix.truncate(d->keyPrefix.size() - (len + 1));
    // The array is closed all the same; the message only points out the mismatched call, and the
    // size that endArray() would store is not written.
    if (group.isArray())
        kuvDebug("CkuvSettings::endGroup: Expected endArray() instead");
}

CkuvString CkuvSettings::group() const
{
    const CkuvString &prefix = d_func()->keyPrefix;
    return prefix.left(prefix.size() - 1);
}

int CkuvSettings::beginReadArray(const CkuvString &prefix)
{
    // The array has to be opened first, so that "size" is looked up inside it, as "list/size" for
    // the array "list".
    d_func()->beginGroupOrArray(CkuvSettingsGroup(CkuvSettingsPrivate::normalizedKey(prefix), false));
    return value(CkuvString("size")).toInt();
}

void CkuvSettings::beginWriteArray(const CkuvString &prefix, int size)
{
    d_func()->beginGroupOrArray(CkuvSettingsGroup(CkuvSettingsPrivate::normalizedKey(prefix), size < 0));
    // A known size is stored right away. Otherwise an old entry is removed, so no stale count
    // remains while elements are written, and endArray() stores the group's arraySize if it is not
    // -1.
    if (size >= 0)
        setValue(CkuvString("size"), CkuvVariant(size));
    else
        remove(CkuvString("size"));
}

void CkuvSettings::endArray()
{
    KUV_D(CkuvSettings);
    if (d->openGroups.isEmpty()) {
        kuvDebug("CkuvSettings::endArray: No matching beginArray()");
        return;
    }
    const CkuvSettingsGroup group = d->openGroups.top();
    const int len = prefixPart(group).size();
    d->openGroups.pop();
    if (len > 0)
        d->keyPrefix.truncate(d->keyPrefix.size() - (len + 1));
    // The prefix has already been cut back, so the key names the array itself, as in "list/size".
    // For a nameless array the text is "/size", and normalizing makes it "size" in the enclosing
    // group.
    if (group.arraySize != -1)
        setValue(group.name + CkuvString("/size"), CkuvVariant(group.arraySize));
    if (!group.isArray())
        kuvDebug("CkuvSettings::endArray: Expected endGroup() instead");
}

void CkuvSettings::setArrayIndex(int i)
{
    KUV_D(CkuvSettings);
    if (d->openGroups.isEmpty() || !d->openGroups.top().isArray()) {
        kuvDebug("CkuvSettings::setArrayIndex: Missing beginArray()");
        return;
    }
    CkuvSettingsGroup &top = d->openGroups.top();
    // The old length must be taken before the index changes, since the new number may have more
    // digits.
    const int len = prefixPart(top).size();
    top.setArrayIndex(i < 0 ? 0 : i);
    const CkuvString text = prefixPart(top);
    // A nameless array without an index has added nothing yet, so its part is appended. Otherwise
    // the old part is exchanged in place and the final slash stays: in "a/list/3/" the part
    // "list/3" has 6 characters and starts at 9 - 6 - 1 = 2.
    if (len == 0)
        d->keyPrefix += text + CkuvChar('/');
    else
        d->keyPrefix.replace(d->keyPrefix.size() - len - 1, len, text.unicode(), text.size());
}

CkuvStringList CkuvSettings::allKeys() const
{
    return d_func()->children(d_func()->keyPrefix, CkuvSettingsPrivate::AllKeys);
}

CkuvStringList CkuvSettings::childKeys() const
{
    return d_func()->children(d_func()->keyPrefix, CkuvSettingsPrivate::ChildKeys);
}

CkuvStringList CkuvSettings::childGroups() const
{
    return d_func()->children(d_func()->keyPrefix, CkuvSettingsPrivate::ChildGroups);
}

bool CkuvSettings::isWritable() const
{
    return d_func()->isWritable();
}

void CkuvSettings::setValue(const CkuvString &key, const CkuvVariant &value)
{
    KUV_D(CkuvSettings);
    CkuvString k;
    if (!d->actualKey(key, &k))
        return;
    // The change only goes to memory; the file is written when the requested update arrives, or
    // earlier by sync().
    d->set(k, value);
    d->requestUpdate();
}

CkuvVariant CkuvSettings::value(const CkuvString &key, const CkuvVariant &defaultValue) const
{
    const CkuvSettingsPrivate *d = d_func();
    CkuvString k;
    // get() writes to the result only when it finds the key, so the default remains for a missing
    // or an empty key.
    CkuvVariant result = defaultValue;
    if (d->actualKey(key, &k))
        d->get(k, &result);
    return result;
}

// An empty key means the open group itself with all its contents, and without an open group the
// whole main file is cleared. Otherwise the key is taken relative to the group.
void CkuvSettings::remove(const CkuvString &key)
{
    KUV_D(CkuvSettings);
    CkuvString theKey = CkuvSettingsPrivate::normalizedKey(key);
    if (theKey.isEmpty())
        theKey = group();
    else
        theKey.prepend(d->keyPrefix);
    if (theKey.isEmpty())
        d->clear();
    else
        d->remove(theKey);
    d->requestUpdate();
}

bool CkuvSettings::contains(const CkuvString &key) const
{
    const CkuvSettingsPrivate *d = d_func();
    CkuvString k;
    return d->actualKey(key, &k) && d->get(k, nullptr);
}

void CkuvSettings::setFallbacksEnabled(bool b)
{
    d_func()->searchAllFiles = b;
}

bool CkuvSettings::fallbacksEnabled() const
{
    return d_func()->searchAllFiles;
}

CkuvString CkuvSettings::fileName() const
{
    return d_func()->fileName();
}

CkuvSettings::Format CkuvSettings::format() const
{
    return d_func()->format;
}

CkuvSettings::Scope CkuvSettings::scope() const
{
    return d_func()->scope;
}

CkuvString CkuvSettings::organizationName() const
{
    return d_func()->organizationName;
}

CkuvString CkuvSettings::applicationName() const
{
    return d_func()->applicationName;
}

bool CkuvSettings::event(CkuvEvent *event)
{
    if (event->type() == SettingsUpdateEvent) {
        d_func()->update();
        return true;
    }
    return CkuvObject::event(event);
}

void CkuvSettings::setDefaultFormat(Format format)
{
    globalDefaultFormat = format;
}

CkuvSettings::Format CkuvSettings::defaultFormat()
{
    return globalDefaultFormat;
}

// Paths are looked up when a settings object is constructed, so a new one applies only to objects
// made afterwards.
void CkuvSettings::setPath(Format format, Scope scope, const CkuvString &path)
{
    Locker locker(globalMutex());
    pathHashFunc()->insert(2 * int(format) + int(scope), path + CkuvChar('/'));
}

void CkuvSettings::setSystemIniPath(const CkuvString &dir)
{
    setPath(IniFormat, SystemScope, dir);
}

void CkuvSettings::setUserIniPath(const CkuvString &dir)
{
    // The native format's user files move along with the INI ones, so both kinds are found under
    // the same folder.
    setPath(IniFormat, UserScope, dir);
    setPath(ConfFormat, UserScope, dir);
}

CkuvSettings::Format CkuvSettings::registerFormat(const CkuvString &extension, ReadFunc readFunction,
                                                  WriteFunc writeFunction, CkuvString::CaseSensitivity caseSensitivity)
{
    Locker locker(globalMutex());
    CustomFormatVector *custom = customFormatVectorFunc();
    // At most 16 formats can be registered; one more gives InvalidFormat and changes nothing.
    // Formats are never removed, so a number once given stays valid.
    if (custom->count() == 16)
        return InvalidFormat;
    CkuvConfFileCustomFormat f;
    f.extension = CkuvChar('.') + extension;
    f.readFunction = readFunction;
    f.writeFunction = writeFunction;
    f.caseSensitivity = caseSensitivity;
    custom->append(f);
    // The count already includes the new entry: the first format gets CustomFormat1 itself and the
    // third CustomFormat1 + 2, matching the index initFormat() works out.
    return Format(int(CustomFormat1) + custom->count() - 1);
}

} // namespace Zarvik
