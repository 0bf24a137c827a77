/*
 * Holds the description of one file or directory entry and compares entries by a chosen key. The
 * data sits in a separately allocated record owned by a single CkuvUrlInfo. An info built without
 * arguments has no record: its getters answer with empty values, and the first setter call creates
 * one through record(). Copies duplicate the record, so changing one info leaves the other alone.
 */
#include "network/kuvurlinfo.h"

#include "kernel/settings/kuvurl.h"

namespace Zarvik {

// The defaults describe a readable, writable plain file. They show once a record exists; without
// one, isFile(), isReadable() and isWritable() are false.
class CkuvUrlInfoPrivate {
public:
    CkuvString name;
    int permissions = 0;
    CkuvString owner;
    CkuvString group;
    long long size = 0;
    CkuvDateTime lastModified;
    CkuvDateTime lastRead;
    bool isDir = false;
    bool isFile = true;
    bool isSymLink = false;
    bool isWritable = true;
    bool isReadable = true;
    bool isExecutable = false;
};

CkuvUrlInfo::CkuvUrlInfo() : d(nullptr) {}

CkuvUrlInfo::CkuvUrlInfo(const CkuvString &name, int permissions, const CkuvString &owner, const CkuvString &group,
                         long long size, const CkuvDateTime &lastModified, const CkuvDateTime &lastRead, bool isDir,
                         bool isFile, bool isSymLink, bool isWritable, bool isReadable, bool isExecutable)
    : d(new CkuvUrlInfoPrivate)
{
    d->name = name;
    d->permissions = permissions;
    d->owner = owner;
    d->group = group;
    d->size = size;
    d->lastModified = lastModified;
    d->lastRead = lastRead;
    d->isDir = isDir;
    d->isFile = isFile;
    d->isSymLink = isSymLink;
    d->isWritable = isWritable;
    d->isReadable = isReadable;
    d->isExecutable = isExecutable;
}

namespace {
// Keeps what follows the last slash: in "/pub/a.txt" that slash is at index 4, so mid(5) gives
// "a.txt". A path without a slash comes back whole.
CkuvString fileNameOf(const CkuvString &path)
{
    const int slash = path.lastIndexOf(CkuvChar('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}
} // namespace

// Only the last part of the URL's path is stored as the name; the rest of the URL is not kept.
CkuvUrlInfo::CkuvUrlInfo(const CkuvUrl &url, int permissions, const CkuvString &owner, const CkuvString &group,
                         long long size, const CkuvDateTime &lastModified, const CkuvDateTime &lastRead, bool isDir,
                         bool isFile, bool isSymLink, bool isWritable, bool isReadable, bool isExecutable)
    : CkuvUrlInfo(fileNameOf(url.path()), permissions, owner, group, size, lastModified, lastRead, isDir, isFile,
                  isSymLink, isWritable, isReadable, isExecutable)
{
}

// Copies the record itself, not the pointer, because each destructor deletes its own. An empty
// source gives an empty copy.
CkuvUrlInfo::CkuvUrlInfo(const CkuvUrlInfo &other) : d(other.d ? new CkuvUrlInfoPrivate(*other.d) : nullptr) {}

CkuvUrlInfo &CkuvUrlInfo::operator=(const CkuvUrlInfo &other)
{
    if (this == &other)
        return *this;
    // An empty source makes this info empty too. Otherwise the existing record is overwritten in
    // place, or created first if there is none.
    if (!other.d) {
        delete d;
        d = nullptr;
    } else {
        *record() = *other.d;
    }
    return *this;
}

CkuvUrlInfo::~CkuvUrlInfo()
{
    delete d;
}

// Every setter goes through here, so d is never null when a field is written. The new record
// brings its defaults along: setSize(10) on an empty info also turns isFile() from false to true.
CkuvUrlInfoPrivate *CkuvUrlInfo::record()
{
    if (!d)
        d = new CkuvUrlInfoPrivate;
    return d;
}

// These setters leave lastRead and isExecutable alone; those two are filled by the long
// constructors or by copying.
void CkuvUrlInfo::setName(const CkuvString &name) { record()->name = name; }
void CkuvUrlInfo::setDir(bool b) { record()->isDir = b; }
void CkuvUrlInfo::setFile(bool b) { record()->isFile = b; }
void CkuvUrlInfo::setSymLink(bool b) { record()->isSymLink = b; }
void CkuvUrlInfo::setOwner(const CkuvString &s) { record()->owner = s; }
void CkuvUrlInfo::setGroup(const CkuvString &s) { record()->group = s; }
void CkuvUrlInfo::setSize(long long size) { record()->size = size; }
void CkuvUrlInfo::setWritable(bool b) { record()->isWritable = b; }
void CkuvUrlInfo::setReadable(bool b) { record()->isReadable = b; }
void CkuvUrlInfo::setPermissions(int p) { record()->permissions = p; }
void CkuvUrlInfo::setLastModified(const CkuvDateTime &dt) { record()->lastModified = dt; }

// The getters test d instead of calling record(), so reading an empty info neither allocates nor
// makes it non-empty.
CkuvString CkuvUrlInfo::name() const { return d ? d->name : CkuvString(); }
int CkuvUrlInfo::permissions() const { return d ? d->permissions : 0; }
CkuvString CkuvUrlInfo::owner() const { return d ? d->owner : CkuvString(); }
CkuvString CkuvUrlInfo::group() const { return d ? d->group : CkuvString(); }
long long CkuvUrlInfo::size() const { return d ? d->size : 0; }
CkuvDateTime CkuvUrlInfo::lastModified() const { return d ? d->lastModified : CkuvDateTime(); }
CkuvDateTime CkuvUrlInfo::lastRead() const { return d ? d->lastRead : CkuvDateTime(); }
bool CkuvUrlInfo::isDir() const { return d && d->isDir; }
bool CkuvUrlInfo::isFile() const { return d && d->isFile; }
bool CkuvUrlInfo::isSymLink() const { return d && d->isSymLink; }
bool CkuvUrlInfo::isWritable() const { return d && d->isWritable; }
bool CkuvUrlInfo::isReadable() const { return d && d->isReadable; }
bool CkuvUrlInfo::isExecutable() const { return d && d->isExecutable; }

bool CkuvUrlInfo::operator==(const CkuvUrlInfo &other) const
{
    // Two empty infos are equal, but an empty one never equals one with a record, even if that
    // record holds only defaults. After this test both pointers can be followed.
    if (!d || !other.d)
        return !d && !other.d;
    return d->name == other.d->name && d->permissions == other.d->permissions && d->owner == other.d->owner &&
           d->group == other.d->group && d->size == other.d->size && d->lastModified == other.d->lastModified &&
           d->lastRead == other.d->lastRead && d->isDir == other.d->isDir && d->isFile == other.d->isFile &&
           d->isSymLink == other.d->isSymLink && d->isWritable == other.d->isWritable &&
           d->isReadable == other.d->isReadable && d->isExecutable == other.d->isExecutable;
}

// sortBy selects the key: 0 name, 1 time of last change, 2 size. With key 2, sizes 300 and 200
// give true, while 200 and 200 give false. Names and times are compared with the operands swapped,
// so their types need only operator<.
bool CkuvUrlInfo::greaterThan(const CkuvUrlInfo &a, const CkuvUrlInfo &b, int sortBy)
{
    switch (sortBy) {
    case 0:
        return b.name() < a.name();
    case 1:
        return b.lastModified() < a.lastModified();
    case 2:
        return a.size() > b.size();
    default:
        return false;
    }
}

bool CkuvUrlInfo::lessThan(const CkuvUrlInfo &a, const CkuvUrlInfo &b, int sortBy)
{
    return !greaterThan(a, b, sortBy);
}

// Compares just the selected key, unlike operator==, so two different files of 200 bytes are equal
// under key 2. An unknown key gives false even for an info compared with itself.
bool CkuvUrlInfo::equal(const CkuvUrlInfo &a, const CkuvUrlInfo &b, int sortBy)
{
    switch (sortBy) {
    case 0:
        return a.name() == b.name();
    case 1:
        return a.lastModified() == b.lastModified();
    case 2:
        return a.size() == b.size();
    default:
        return false;
    }
}

} // namespace Zarvik
