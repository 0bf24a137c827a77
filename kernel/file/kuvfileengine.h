#pragma once
// File engines: the objects that do the work behind a file name. The
// descriptor engine carries every file-system operation; the stdio engine
// does its input and output through a C stream. Handlers may supply their
// own engines for some names.

#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/time/kuvtime.h"

#include <cstdio>

namespace Zarvik {

class CkuvFileEnginePrivate;
class CkuvFSFileEnginePrivate;
class CkuvBufferedFSFileEnginePrivate;
class CkuvFileInfo;

// The error text of an errno value (-1: the current errno; 0: empty).
KUV_EXPORT CkuvString kuv_error_string(int errnum = -1);

class KUV_EXPORT CkuvFileEngine {
public:
    enum FileFlag {
        OtherCanExecute = 0x0001, OtherCanWrite = 0x0002, OtherCanRead = 0x0004,
        GroupCanExecute = 0x0010, GroupCanWrite = 0x0020, GroupCanRead = 0x0040,
        UserCanExecute = 0x0100, UserCanWrite = 0x0200, UserCanRead = 0x0400,
        OwnerCanExecute = 0x1000, OwnerCanWrite = 0x2000, OwnerCanRead = 0x4000,
        IsLinkType = 0x10000, IsFileType = 0x20000, IsDirectoryType = 0x40000,
        IsHiddenFlag = 0x100000, IsLocalFlag = 0x200000, DoesExistFlag = 0x400000, IsRootFlag = 0x800000,
        PermsMask = 0xFFFF, TypesMask = 0xF0000, FlagsMask = 0xFF00000
    };
    typedef CkuvFlags<FileFlag> FileFlags;
    enum FileName {
        PlainName = 0, BaseNamePart, DirectoryPart, AbsoluteFullName, AbsoluteDirectoryPart,
        LinkTargetName, CanonicalFullName, CanonicalDirectoryPart
    };
    enum FileOwner { UserOwner = 0, GroupOwner = 1 };
    enum FileTime { CreatedTime = 0, ModifiedTime = 1, AccessedTime = 2 };

    // Asks the handlers (newest first), else makes a stdio engine. The
    // caller owns the engine.
    static CkuvFileEngine *createFileEngine(const CkuvString &fileName);

    virtual ~CkuvFileEngine();
    virtual void setFileName(const CkuvString &name) = 0;
    virtual bool open(int mode) = 0;
    virtual bool close() = 0;
    virtual bool flush() = 0;
    virtual kint64 size() const = 0;
    virtual kint64 at() const = 0;
    virtual bool seek(kint64 pos) = 0;
    virtual bool isSequential() const = 0;
    virtual unsigned char *map(kint64 offset, kint64 size);
    virtual bool unmap(unsigned char *address);
    virtual kint64 read(char *data, kint64 maxlen) = 0;
    virtual kint64 write(const char *data, kint64 len) = 0;
    virtual int error() const;
    virtual CkuvString errorString() const;
    virtual bool remove() = 0;
    virtual bool copy(const CkuvString &newName) = 0;
    virtual bool rename(const CkuvString &newName) = 0;
    virtual bool link(const CkuvString &newName) = 0;
    virtual int type() const = 0;
    virtual bool mkdir(const CkuvString &dirName, bool createParents) const = 0;
    virtual bool rmdir(const CkuvString &dirName, bool recurseParents) const = 0;
    virtual bool setSize(kint64 size) = 0;
    // filters: the bits of CkuvDir::Filter.
    virtual CkuvStringList entryList(int filters, const CkuvStringList &nameFilters) const = 0;
    virtual bool caseSensitive() const = 0;
    virtual bool isRelativePath() const = 0;
    virtual FileFlags fileFlags(unsigned int mask) const = 0;
    virtual bool chmod(unsigned int perms) = 0;
    virtual CkuvString fileName(FileName kind) const = 0;
    virtual unsigned int ownerId(FileOwner owner) const = 0;
    virtual CkuvString owner(FileOwner owner) const = 0;
    virtual CkuvDateTime fileTime(FileTime time) const = 0;

protected:
    CkuvFileEngine();
    explicit CkuvFileEngine(CkuvFileEnginePrivate *dd);
    CkuvFileEnginePrivate *d_ptr;

private:
    KUV_DISABLE_COPY(CkuvFileEngine)
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvFileEngine::FileFlags)

// While it exists, a handler is asked first for an engine for each name.
class KUV_EXPORT CkuvFileEngineHandler {
public:
    CkuvFileEngineHandler();
    virtual ~CkuvFileEngineHandler();
    virtual CkuvFileEngine *create(const CkuvString &fileName) const = 0;

private:
    KUV_DISABLE_COPY(CkuvFileEngineHandler)
};

// The engine of the POSIX file system, unbuffered I/O on a descriptor.
class KUV_EXPORT CkuvFSFileEngine : public CkuvFileEngine {
public:
    CkuvFSFileEngine();
    explicit CkuvFSFileEngine(const CkuvString &fileName);
    ~CkuvFSFileEngine() override;

    void setFileName(const CkuvString &name) override;
    bool open(int mode) override;
    // Adopts a descriptor that stays the caller's.
    bool open(int mode, int fd);
    bool close() override;
    bool flush() override;
    kint64 size() const override;
    kint64 at() const override;
    bool seek(kint64 pos) override;
    bool isSequential() const override;
    kint64 read(char *data, kint64 maxlen) override;
    kint64 write(const char *data, kint64 len) override;
    int error() const override;
    CkuvString errorString() const override;
    bool remove() override;
    bool copy(const CkuvString &newName) override;
    bool rename(const CkuvString &newName) override;
    bool link(const CkuvString &newName) override;
    int type() const override;
    bool mkdir(const CkuvString &dirName, bool createParents) const override;
    bool rmdir(const CkuvString &dirName, bool recurseParents) const override;
    bool setSize(kint64 size) override;
    CkuvStringList entryList(int filters, const CkuvStringList &nameFilters) const override;
    bool caseSensitive() const override;
    bool isRelativePath() const override;
    FileFlags fileFlags(unsigned int mask) const override;
    bool chmod(unsigned int perms) override;
    CkuvString fileName(FileName kind) const override;
    unsigned int ownerId(FileOwner owner) const override;
    CkuvString owner(FileOwner owner) const override;
    CkuvDateTime fileTime(FileTime time) const override;

    int handle() const;

    static bool setCurrentPath(const CkuvString &path);
    static CkuvString currentPath(const CkuvString &fileName = CkuvString());
    static CkuvString homePath();
    static CkuvString rootPath();
    static CkuvString tempPath();
    static CkuvList<CkuvFileInfo> drives();

protected:
    explicit CkuvFSFileEngine(CkuvFSFileEnginePrivate *dd);
};

// The engine that createFileEngine makes: I/O through a C stdio stream.
class KUV_EXPORT CkuvBufferedFSFileEngine : public CkuvFSFileEngine {
public:
    explicit CkuvBufferedFSFileEngine(const CkuvString &fileName);
    ~CkuvBufferedFSFileEngine() override;

    bool open(int mode) override;
    // Adopts a stream that stays the caller's.
    bool open(int mode, FILE *stream);
    bool close() override;
    bool flush() override;
    kint64 at() const override;
    bool seek(kint64 pos) override;
    kint64 read(char *data, kint64 maxlen) override;
    kint64 write(const char *data, kint64 len) override;
    int type() const override;
    // One line (at most maxlen bytes) with fgets; 0 at the end.
    kint64 readLine(char *data, kint64 maxlen);
};

} // namespace Zarvik
