/*
 * Declares a value type that is as small as one pointer: name parts, flags, owner, size and times
 * are all fetched through d_ptr when asked for. The setFile() calls and makeAbsolute() change
 * which file is meant, while refresh() keeps the file and drops what was remembered about it.
 */
#pragma once
// Questions about one file name without opening the file: path parts,
// existence, type, permissions, owner, size and times. A value; copies share
// their data (and the engine's cached answers) until one of them changes.

#include "kernel/file/kuvfile.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvstring.h"
#include "kernel/time/kuvtime.h"

namespace Zarvik {

class CkuvDir;
class CkuvFileInfoPrivate;

class KUV_EXPORT CkuvFileInfo {
public:
    CkuvFileInfo();
    CkuvFileInfo(const CkuvString &file);
    CkuvFileInfo(const CkuvFile &file);
    CkuvFileInfo(const CkuvDir &dir, const CkuvString &file);
    CkuvFileInfo(const CkuvFileInfo &other);
    ~CkuvFileInfo();
    CkuvFileInfo &operator=(const CkuvFileInfo &other);

    // Not const, and neither is operator!=, so the object on the left must not be const.
    bool operator==(const CkuvFileInfo &other);
    bool operator!=(const CkuvFileInfo &other) { return !operator==(other); }

    void setFile(const CkuvString &file);
    void setFile(const CkuvFile &file);
    void setFile(const CkuvDir &dir, const CkuvString &file);

    CkuvString filePath() const;
    CkuvString fileName() const;
    CkuvString path() const;
    CkuvString absoluteFilePath() const;
    CkuvString absolutePath() const;
    CkuvString canonicalFilePath() const;
    CkuvString canonicalPath() const;
    CkuvString readLink() const;
    CkuvString baseName() const;
    CkuvString completeBaseName() const;
    CkuvString suffix() const;
    CkuvString completeSuffix() const;
    CkuvDir dir() const;
    CkuvDir absoluteDir() const;

    bool isRelative() const;
    bool exists() const;
    bool isReadable() const;
    bool isWritable() const;
    bool isExecutable() const;
    bool isHidden() const;
    bool isFile() const;
    bool isDir() const;
    bool isSymLink() const;
    bool isRoot() const;
    bool permission(CkuvFile::Permissions perms) const;
    CkuvFile::Permissions permissions() const;
    CkuvString owner() const;
    CkuvString group() const;
    unsigned int ownerId() const;
    unsigned int groupId() const;
    kint64 size() const;
    CkuvDateTime created() const;
    CkuvDateTime lastModified() const;
    CkuvDateTime lastRead() const;

    bool makeAbsolute();
    void refresh();
    bool caching() const;
    // With caching off, name parts and flags are fetched anew at each call.
    void setCaching(bool on);
    void detach();

private:
    // Owned by this object and never shared; copies share only the data block it points to.
    CkuvFileInfoPrivate *d_ptr;
};

// An object consists of d_ptr alone and nothing in it refers to its own address, so its bytes can
// be moved to another place in memory.
KUV_DECLARE_ELEMENT_KIND(CkuvFileInfo, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
