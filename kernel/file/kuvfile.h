/*
 * Declares a file device that is used through the general device calls (open, read, write, seek)
 * and through operations on the file as a whole. Its state sits in CkuvFilePrivate, and the system
 * calls are made by the CkuvFileEngine that fileEngine() provides. Operations such as copy or
 * resize have static twins that take the file name first. A failure shows in the return value,
 * with the reason in error() until unsetError() or a later operation replaces it.
 */
#pragma once
// The device for one named file, or for a descriptor or stdio stream handed
// in by the caller. File operations beyond one system call (copy, rename
// with a copying fallback, link, resize, permissions) live here.

#include "kernel/file/kuvdevice.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvstring.h"

#include <cstdio>

namespace Zarvik {

class CkuvFilePrivate;
class CkuvFileEngine;

class KUV_EXPORT CkuvFile : public CkuvDevice {
public:
    KUV_DECLARE_PRIVATE(CkuvFile)

    enum FileError {
        // Engines report errors as bare numbers that are cast to this enum, so the values are
        // fixed: 4 is set for too many open files or a full disk, 5 for a failed open, 11 for a
        // failed seek.
        NoFileError = 0,
        ReadFailure = 1,
        WriteFailure = 2,
        ResourceFailure = 4,
        OpenFailure = 5,
        UnspecifiedFailure = 8,
        RemoveFailure = 9,
        RenameFailure = 10,
        PositionFailure = 11,
        ResizeFailure = 12,
        PermissionsFailure = 13,
        CopyFailure = 14
    };
    enum Permission {
        // One hex digit for each class of user, with 1 for execute, 2 for write and 4 for read.
        // CkuvFSFileEngine fills owner and user from the same mode bits, so mode 0644 appears as
        // 0x6644.
        ExeOther = 0x0001, WriteOther = 0x0002, ReadOther = 0x0004,
        ExeGroup = 0x0010, WriteGroup = 0x0020, ReadGroup = 0x0040,
        ExeUser = 0x0100, WriteUser = 0x0200, ReadUser = 0x0400,
        ExeOwner = 0x1000, WriteOwner = 0x2000, ReadOwner = 0x4000,
        OtherCanExecute = ExeOther, OtherCanWrite = WriteOther, OtherCanRead = ReadOther,
        GroupCanExecute = ExeGroup, GroupCanWrite = WriteGroup, GroupCanRead = ReadGroup,
        UserCanExecute = ExeUser, UserCanWrite = WriteUser, UserCanRead = ReadUser,
        OwnerCanExecute = ExeOwner, OwnerCanWrite = WriteOwner, OwnerCanRead = ReadOwner
    };
    typedef CkuvFlags<Permission> Permissions;
    // Converters between names as text and the bytes handed to the system; encodeName and
    // decodeName call them.
    typedef CkuvByteArray (*EncoderFn)(const CkuvString &fileName);
    typedef CkuvString (*DecoderFn)(const CkuvByteArray &localFileName);

    explicit CkuvFile(CkuvObject *parent = nullptr);
    explicit CkuvFile(const CkuvString &name, CkuvObject *parent = nullptr);
    ~CkuvFile() override;

    CkuvString fileName() const;
    void setFileName(const CkuvString &name);

    static CkuvByteArray encodeName(const CkuvString &fileName);
    static CkuvString decodeName(const CkuvByteArray &localFileName);
    static void setEncodingFunction(EncoderFn fn);
    static void setDecodingFunction(DecoderFn fn);

    bool isSequential() const override;
    bool open(KUVOpenMode mode) override;
    bool open(FILE *stream, KUVOpenMode mode);
    bool open(int fd, KUVOpenMode mode);
    void close() override;
    kint64 pos() const override;
    kint64 size() const override;
    bool seek(kint64 pos) override;
    bool atEnd() const override;

    int handle() const;
    bool flush();

    bool exists() const;
    static bool exists(const CkuvString &fileName);
    CkuvString readLink() const;
    static CkuvString readLink(const CkuvString &fileName);

    bool remove();
    static bool remove(const CkuvString &fileName);
    bool rename(const CkuvString &newName);
    static bool rename(const CkuvString &oldName, const CkuvString &newName);
    bool link(const CkuvString &linkName);
    static bool link(const CkuvString &fileName, const CkuvString &linkName);
    bool copy(const CkuvString &newName);
    static bool copy(const CkuvString &fileName, const CkuvString &newName);
    bool resize(kint64 size);
    static bool resize(const CkuvString &fileName, kint64 size);
    Permissions permissions() const;
    static Permissions permissions(const CkuvString &fileName);
    bool setPermissions(Permissions perms);
    static bool setPermissions(const CkuvString &fileName, Permissions perms);

    FileError error() const;
    void unsetError();

    // Virtual, so a subclass can supply its own engine, and const although it may create one, as
    // the field behind it is mutable. The private part deletes the engine it holds.
    virtual CkuvFileEngine *fileEngine() const;

protected:
    CkuvFile(CkuvFilePrivate *dd, CkuvObject *parent);

    kint64 readData(char *data, kint64 maxSize) override;
    kint64 readLineData(char *data, kint64 maxSize) override;
    kint64 writeData(const char *data, kint64 size) override;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvFile::Permissions)

} // namespace Zarvik
