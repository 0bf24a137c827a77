/*
 * Keeps the attributes of an entry behind one pointer to a record type that is only named here, so
 * the record can gain fields without changing the size of this class. An entry counts as valid
 * exactly when that pointer is set. Setters are virtual and getters are not, so a subclass can
 * change how a value is stored but not how it is read.
 */
#pragma once
// One entry of a remote directory: name, permission bits, owner, group,
// size, times and kind. Invalid until something is set.

#include "kernel/kuvglobal.h"
#include "kernel/text/kuvstring.h"
#include "kernel/time/kuvtime.h"

namespace Zarvik {

class CkuvUrl;
class CkuvUrlInfoPrivate;

class KUV_EXPORT CkuvUrlInfo {
public:
    CkuvUrlInfo();
    // The six trailing flags share one type, so the compiler accepts them in a wrong order.
    // Writable comes before readable here, and lastModified before lastRead.
    CkuvUrlInfo(const CkuvString &name, int permissions, const CkuvString &owner, const CkuvString &group,
                long long size, const CkuvDateTime &lastModified, const CkuvDateTime &lastRead, bool isDir,
                bool isFile, bool isSymLink, bool isWritable, bool isReadable, bool isExecutable);
    CkuvUrlInfo(const CkuvUrl &url, int permissions, const CkuvString &owner, const CkuvString &group,
                long long size, const CkuvDateTime &lastModified, const CkuvDateTime &lastRead, bool isDir,
                bool isFile, bool isSymLink, bool isWritable, bool isReadable, bool isExecutable);
    // A compiler-generated copy would duplicate only the raw pointer and leave two objects on one
    // record, so copying, assignment and destruction are all user-defined.
    CkuvUrlInfo(const CkuvUrlInfo &other);
    CkuvUrlInfo &operator=(const CkuvUrlInfo &other);
    virtual ~CkuvUrlInfo();

    // The last read time and the executable flag have no setter of their own.
    virtual void setName(const CkuvString &name);
    virtual void setDir(bool b);
    virtual void setFile(bool b);
    virtual void setSymLink(bool b);
    virtual void setOwner(const CkuvString &s);
    virtual void setGroup(const CkuvString &s);
    virtual void setSize(long long size);
    virtual void setWritable(bool b);
    virtual void setReadable(bool b);
    virtual void setPermissions(int p);
    virtual void setLastModified(const CkuvDateTime &dt);

    CkuvString name() const;
    int permissions() const;
    CkuvString owner() const;
    CkuvString group() const;
    long long size() const;
    CkuvDateTime lastModified() const;
    CkuvDateTime lastRead() const;
    bool isDir() const;
    bool isFile() const;
    bool isSymLink() const;
    bool isWritable() const;
    bool isReadable() const;
    bool isExecutable() const;
    // Tests the pointer alone, so it tells nothing about whether the name or any other attribute
    // is filled in.
    bool isValid() const { return d != nullptr; }

    bool operator==(const CkuvUrlInfo &other) const;
    // Derived from operator==, so the two can't disagree.
    bool operator!=(const CkuvUrlInfo &other) const { return !(*this == other); }

    static bool greaterThan(const CkuvUrlInfo &a, const CkuvUrlInfo &b, int sortBy);
    static bool lessThan(const CkuvUrlInfo &a, const CkuvUrlInfo &b, int sortBy);
    static bool equal(const CkuvUrlInfo &a, const CkuvUrlInfo &b, int sortBy);

private:
    CkuvUrlInfoPrivate *record();
    CkuvUrlInfoPrivate *d;
};

} // namespace Zarvik
