/*
 * Does the system-level work behind the file device: opening, reading, writing, renaming, listing
 * directories and reading file attributes. createFileEngine asks the registered handlers first and
 * otherwise returns the stdio engine, which inherits the descriptor engine's operations on names
 * and replaces those on open files. Both keep the descriptor, flags for ownership and seekability,
 * and a cached stat result that close and a change of name discard. Failing I/O leaves a numeric
 * code and text for the device; calls such as remove or rename return false and leave the reason
 * in errno.
 */
#include "kernel/file/kuvfileengine.h"
#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvdir.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfileengine_p.h"
#include "kernel/file/kuvfileinfo.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/platform/kuvfolders.h"
#include "kernel/platform/kuvplatform.h"
#include "kernel/platform/kuvposix_p.h"
#include "kernel/text/kuvregexp.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Zarvik {

namespace {
// Room for a link target in fileName(); readlink() cuts off a longer one.
const int PATH_BYTES = 4096;

// A negative len means that bytes ends in a NUL. readlink() writes no NUL, so its result is passed
// with a length.
CkuvString decoded(const char *bytes, int len = -1)
{
    return CkuvFile::decodeName(CkuvByteArray(bytes, len < 0 ? int(std::strlen(bytes)) : len));
}

// The part of name before its last slash; "." without one, "/" for a
// name whose only slash comes first.
CkuvString directoryOf(const CkuvString &name, const CkuvString &fallback)
{
    const int slash = name.lastIndexOf(CkuvChar('/'));
    if (slash == -1)
        return fallback;
    if (slash == 0)
        return CkuvString::fromLatin1("/");
    // "/usr/lib" has its last slash at index 4 and gives "/usr".
    return name.left(slash);
}

// Made by the first handler and deleted with the last, so null means that no handler is
// registered.
CkuvList<CkuvFileEngineHandler *> *handlers = nullptr;
} // namespace

CkuvString kuv_error_string(int errnum)
{
    // -1 stands for the current errno, so a caller using it has to come here before another call
    // changes errno.
    if (errnum == -1)
        errnum = errno;
    switch (errnum) {
    case 0:
        return CkuvString();
    case ENOENT:
        return CkuvString::fromLatin1("CkuvDevice: No such file or directory");
    case EACCES:
        return CkuvString::fromLatin1("CkuvDevice: Permission denied");
    case EMFILE:
        return CkuvString::fromLatin1("CkuvDevice: Too many open files");
    case ENOSPC:
        return CkuvString::fromLatin1("CkuvDevice: No space left on device");
    default: {
        char buf[256];
        // This is the GNU form of strerror_r: it returns the text, which may lie outside buf, so
        // the result is used and not buf.
        const char *text = strerror_r(errnum, buf, sizeof buf);
        return CkuvString::fromLocal8Bit(text).trimmed();
    }
    }
}

// ---------------------------------------------------------------------------
// Base engine and handlers

CkuvFileEnginePrivate::~CkuvFileEnginePrivate() {}

CkuvFileEngine::CkuvFileEngine() : d_ptr(new CkuvFileEnginePrivate) { d_ptr->mm_ptr = this; }

// Takes ownership of dd, which the destructor deletes; derived engines pass their own private type
// through here.
CkuvFileEngine::CkuvFileEngine(CkuvFileEnginePrivate *dd) : d_ptr(dd) { d_ptr->mm_ptr = this; }

CkuvFileEngine::~CkuvFileEngine() { delete d_ptr; }

// Defaults for an engine that maps no memory and keeps no error. The 8 is what CkuvFile replaces
// with a code fitting the failed operation.
unsigned char *CkuvFileEngine::map(kint64, kint64) { return nullptr; }
bool CkuvFileEngine::unmap(unsigned char *) { return false; }
int CkuvFileEngine::error() const { return 8; }
CkuvString CkuvFileEngine::errorString() const { return CkuvString(); }

// The first handler that returns an engine wins, and null passes the name on to the next. The
// caller owns the result; CkuvFilePrivate deletes it.
CkuvFileEngine *CkuvFileEngine::createFileEngine(const CkuvString &fileName)
{
    if (handlers) {
        for (int i = 0; i < handlers->count(); ++i) {
            if (CkuvFileEngine *engine = handlers->at(i)->create(fileName))
                return engine;
        }
    }
    return new CkuvBufferedFSFileEngine(fileName);
}

CkuvFileEngineHandler::CkuvFileEngineHandler()
{
    if (!handlers)
        handlers = new CkuvList<CkuvFileEngineHandler *>;
    // Prepending lets the handler registered last be asked first.
    handlers->prepend(this);
}

CkuvFileEngineHandler::~CkuvFileEngineHandler()
{
    if (!handlers)
        return;
    handlers->removeAll(this);
    // The list goes with its last handler, and the null pointer lets a later handler start a new
    // one.
    if (handlers->isEmpty()) {
        delete handlers;
        handlers = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Descriptor engine

CkuvFSFileEnginePrivate::CkuvFSFileEnginePrivate()
    : lastError(8), fd(-1), openFlags(0), statFlags(0)
{
    std::memset(&statBuffer, 0, sizeof statBuffer);
}

CkuvFSFileEnginePrivate::~CkuvFSFileEnginePrivate() {}

// code is one of the CkuvFile::FileError numbers, and the text is derived from errnum.
void CkuvFSFileEnginePrivate::setError(int code, int errnum)
{
    lastError = code;
    lastErrorText = kuv_error_string(errnum);
}

// Looks at the file once and keeps the answer, failure included, until statFlags is reset. An open
// descriptor is asked directly; a name is first examined without following a link.
bool CkuvFSFileEnginePrivate::doStat() const
{
    if (!(statFlags & StatCached)) {
        statFlags = StatCached;
        bool ok;
        if (fd != -1) {
            ok = ::fstat(fd, &statBuffer) == 0;
        } else {
            const CkuvByteArray name = CkuvFile::encodeName(filePath);
            ok = ::lstat(name.constData(), &statBuffer) == 0;
            if (ok && S_ISLNK(statBuffer.st_mode)) {
                // From here on statBuffer is meant to describe the link's target. A dangling link
                // ends with StatIsLink but without StatOk, so the result is false while the link
                // itself is still known.
                statFlags |= StatIsLink;
                ok = kuv_stat(name.constData(), &statBuffer) == 0;
            }
        }
        if (ok)
            statFlags |= StatOk;
    }
    return statFlags & StatOk;
}

// The cast holds because each constructor of the engine passes on a CkuvFSFileEnginePrivate or a
// type derived from it.
#define FS_D CkuvFSFileEnginePrivate *const d = static_cast<CkuvFSFileEnginePrivate *>(d_ptr)
#define FS_CD const CkuvFSFileEnginePrivate *const d = static_cast<const CkuvFSFileEnginePrivate *>(d_ptr)

CkuvFSFileEngine::CkuvFSFileEngine() : CkuvFileEngine(new CkuvFSFileEnginePrivate) {}

CkuvFSFileEngine::CkuvFSFileEngine(const CkuvString &fileName) : CkuvFileEngine(new CkuvFSFileEnginePrivate)
{
    static_cast<CkuvFSFileEnginePrivate *>(d_ptr)->filePath = fileName;
}

CkuvFSFileEngine::CkuvFSFileEngine(CkuvFSFileEnginePrivate *dd) : CkuvFileEngine(dd) {}

CkuvFSFileEngine::~CkuvFSFileEngine()
{
    FS_D;
    // Closes a descriptor that is still open, but not one that was handed in by a caller.
    if (d->fd != -1 && !(d->openFlags & CkuvFSFileEnginePrivate::NotOwned))
        ::close(d->fd);
}

void CkuvFSFileEngine::setFileName(const CkuvString &name)
{
    FS_D;
    d->filePath = name;
    // The cached stat result describes the old name.
    d->statFlags = 0;
}

bool CkuvFSFileEngine::open(int mode)
{
    FS_D;
    d->resetError();
    if (d->filePath.isEmpty()) {
        kuvDebug("CkuvFSFileEngine::open: No file name specified");
        d->lastError = 5;
        d->lastErrorText = CkuvString::fromLatin1("No file name specified");
        return false;
    }
    // O_CLOEXEC keeps the descriptor from being inherited by programs started with exec.
    int flags = O_CLOEXEC;
    if (mode & KUV::AppendMode) {
        flags |= O_APPEND | O_CREAT | ((mode & KUV::ReadOnly) ? O_RDWR : O_WRONLY);
    } else if ((mode & KUV::ReadWrite) == KUV::ReadWrite) {
        // Reading and writing together keeps the existing content unless truncation is asked for,
        // whereas writing alone empties the file in the next branch.
        flags |= O_RDWR | O_CREAT | ((mode & KUV::TruncateMode) ? O_TRUNC : 0);
    } else if (mode & KUV::WriteOnly) {
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    } else {
        flags |= O_RDONLY;
    }
    const CkuvByteArray name = CkuvFile::encodeName(d->filePath);
    // The process umask is taken off 0666: with 022 a new file gets 0644.
    const int fd = kuv_open(name.constData(), flags, 0666);
    if (fd == -1) {
        // Running out of descriptors counts as a resource failure (4), anything else as a failed
        // open (5).
        d->setError(errno == EMFILE ? 4 : 5);
        return false;
    }
    d->fd = fd;
    d->openFlags = 0;
    // O_APPEND already sends writes to the end; the seek makes at() report the end right after
    // opening too.
    if (mode & KUV::AppendMode)
        ::lseek(fd, 0, SEEK_END);
    struct stat st;
    // Whatever is not a regular file, such as a pipe or a terminal, is treated as having no
    // positions.
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode))
        d->openFlags |= CkuvFSFileEnginePrivate::Sequential;
    return true;
}

bool CkuvFSFileEngine::open(int mode, int fd)
{
    KUV_UNUSED(mode);
    FS_D;
    if (fd == -1)
        return false;
    d->fd = fd;
    // The caller keeps the descriptor: close() and the destructor skip ::close when NotOwned is
    // set.
    d->openFlags = CkuvFSFileEnginePrivate::NotOwned;
    d->lookAhead.clear();
    struct stat st;
    // Descriptor 0 counts as sequential without a look at it, even when standard input is
    // redirected from a file.
    const bool regular = fd != 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        d->openFlags |= CkuvFSFileEnginePrivate::Sequential;
    } else if (st.st_size == 0) {
        // Kernel status files report size 0 yet have content: probe a byte.
        char c;
        // A successful probe has taken the byte from the descriptor, so it is kept in lookAhead,
        // which read() serves first. An empty file returns 0 here and remains seekable.
        if (::read(fd, &c, 1) == 1) {
            d->lookAhead.append(c);
            d->openFlags |= CkuvFSFileEnginePrivate::Sequential;
        }
    }
    return true;
}

int CkuvFSFileEngine::handle() const
{
    FS_CD;
    return d->fd;
}

bool CkuvFSFileEngine::close()
{
    FS_D;
    if (d->fd == -1)
        return false;
    d->resetError();
    flush();
    bool ok = true;
    if (!(d->openFlags & CkuvFSFileEnginePrivate::NotOwned)) {
        if (::close(d->fd) != 0) {
            d->setError(8);
            ok = false;
        }
    }
    // The system may give the same number to another file after ::close, so it is forgotten even
    // when the close reported an error.
    d->fd = -1;
    d->statFlags = 0;
    return ok;
}

bool CkuvFSFileEngine::flush()
{
    FS_D;
    d->lookAhead.clear();
    // write() hands its bytes straight to the descriptor, so there is nothing to push out and the
    // result just tells whether a file is open.
    return d->fd != -1;
}

// Asks by descriptor while the file is open and by name otherwise. If the file cannot be examined,
// the size is 0.
kint64 CkuvFSFileEngine::size() const
{
    FS_CD;
    struct stat st;
    if (d->fd != -1)
        return ::fstat(d->fd, &st) == 0 ? kint64(st.st_size) : 0;
    return kuv_stat(CkuvFile::encodeName(d->filePath).constData(), &st) == 0 ? kint64(st.st_size) : 0;
}

// Moving by 0 from the current place queries the offset; a pipe or an invalid descriptor gives -1.
kint64 CkuvFSFileEngine::at() const
{
    FS_CD;
    return kint64(::lseek(d->fd, 0, SEEK_CUR));
}

bool CkuvFSFileEngine::seek(kint64 pos)
{
    FS_D;
    if (::lseek(d->fd, off_t(pos), SEEK_SET) == off_t(-1)) {
        kuvDebug("CkuvFile::at: Cannot set file position %lld\n", pos);
        d->setError(11);
        return false;
    }
    // A byte read ahead belongs to the old position.
    d->lookAhead.clear();
    return true;
}

bool CkuvFSFileEngine::isSequential() const
{
    FS_CD;
    return d->openFlags & CkuvFSFileEnginePrivate::Sequential;
}

// Serves lookAhead first and then makes one successful read() for the rest, so fewer than maxlen
// bytes may come back. With one byte looked ahead, a maxlen of 10 and 9 more bytes available, the
// result is 10.
kint64 CkuvFSFileEngine::read(char *data, kint64 maxlen)
{
    FS_D;
    kint64 count = 0;
    while (count < maxlen && !d->lookAhead.isEmpty()) {
        data[count++] = d->lookAhead.constData()[d->lookAhead.size() - 1];
        d->lookAhead.chop(1);
    }
    d->resetError();
    if (count == maxlen)
        return count;
    ssize_t got;
    // EINTR means that a signal arrived before any data was transferred, so the call can be
    // repeated unchanged.
    do {
        got = ::read(d->fd, data + count, size_t(maxlen - count));
    } while (got == -1 && errno == EINTR);
    if (got > 0)
        return count + got;
    if (got == 0)
        return count;
    d->setError(1);
    // If the error came after bytes from lookAhead were copied, their count is returned, since -1
    // would lose them.
    return count > 0 ? count : -1;
}

// Returns what write() accepted, which can be less than len. CkuvFile::flush relies on this count
// to keep the remainder.
kint64 CkuvFSFileEngine::write(const char *data, kint64 len)
{
    FS_D;
    d->resetError();
    ssize_t got;
    do {
        got = ::write(d->fd, data, size_t(len));
    } while (got == -1 && errno == EINTR);
    if (got != len)
        d->setError(errno == ENOSPC ? 4 : 2);
    return got;
}

int CkuvFSFileEngine::error() const
{
    FS_CD;
    return d->lastError;
}

CkuvString CkuvFSFileEngine::errorString() const
{
    FS_CD;
    return d->lastErrorText;
}

bool CkuvFSFileEngine::remove()
{
    FS_D;
    return kuv_unlink(CkuvFile::encodeName(d->filePath).constData()) == 0;
}

// The answer false sends CkuvFile::copy to its own copying loop.
bool CkuvFSFileEngine::copy(const CkuvString &) { return false; }

bool CkuvFSFileEngine::rename(const CkuvString &newName)
{
    FS_D;
    // A result of false makes CkuvFile::rename fall back to copying the content.
    return kuv_replace_file(CkuvFile::encodeName(d->filePath).constData(), CkuvFile::encodeName(newName).constData()) == 0;
}

bool CkuvFSFileEngine::link(const CkuvString &newName)
{
    FS_D;
    // filePath becomes the text stored in the link and newName its place; symlink() does not check
    // that the target exists.
    return ::symlink(CkuvFile::encodeName(d->filePath).constData(), CkuvFile::encodeName(newName).constData()) == 0;
}

// CkuvFile::handle tests for this number before it casts to CkuvFSFileEngine.
int CkuvFSFileEngine::type() const { return 0; }

bool CkuvFSFileEngine::mkdir(const CkuvString &dirName, bool createParents) const
{
    if (!createParents)
        return kuv_mkdir(CkuvFile::encodeName(dirName).constData()) == 0;
    // Walks the cleaned path from the top. For "/a/b" the search from index 1 finds the slash at 2
    // and makes "/a"; the next search finds none and makes "/a/b".
    const CkuvString path = CkuvDir::cleanPath(dirName);
    int slash = 0;
    for (;;) {
        slash = path.indexOf(CkuvChar('/'), slash + 1);
        const CkuvString prefix = slash == -1 ? path : path.left(slash);
        const CkuvByteArray bytes = CkuvFile::encodeName(prefix);
        struct stat st;
        // An existing directory is accepted, and any other kind of file stops the walk. EEXIST
        // from kuv_mkdir means that the entry was created after this look, so it does not count as
        // a failure.
        if (kuv_stat(bytes.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
        } else if (kuv_mkdir(bytes.constData()) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == -1)
            return true;
    }
}

bool CkuvFSFileEngine::rmdir(const CkuvString &dirName, bool recurseParents) const
{
    if (!recurseParents)
        return kuv_rmdir(CkuvFile::encodeName(dirName).constData()) == 0;
    CkuvString path = CkuvDir::cleanPath(dirName);
    bool first = true;
    while (!path.isEmpty()) {
        const CkuvByteArray bytes = CkuvFile::encodeName(path);
        struct stat st;
        if (kuv_stat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        // The named directory has to go, its parents need not. For "/a/b/c", once "c" is removed,
        // a parent "/a/b" that is not empty ends the climb with true; if "c" itself cannot be
        // removed, the result is false.
        if (kuv_rmdir(bytes.constData()) != 0)
            return !first;
        first = false;
        const int slash = path.lastIndexOf(CkuvChar('/'));
        // No slash, or just the leading one, means that no parent is left; the root is not tried.
        if (slash <= 0)
            break;
        path.truncate(slash);
    }
    return true;
}

bool CkuvFSFileEngine::setSize(kint64 size)
{
    FS_D;
    // Changes the length without moving the file offset, which is why CkuvFile::resize seeks back
    // first.
    if (d->fd != -1)
        return ::ftruncate(d->fd, off_t(size)) == 0;
    return ::truncate(CkuvFile::encodeName(d->filePath).constData(), off_t(size)) == 0;
}

// Entries are tested by name, then kind, then permissions, then leading dots, and the first failed
// test drops them. A directory that cannot be read gives an empty list.
CkuvStringList CkuvFSFileEngine::entryList(int filters, const CkuvStringList &nameFilters) const
{
    FS_CD;
    CkuvStringList result;
    const CkuvByteArray dirBytes = CkuvFile::encodeName(d->filePath);
    std::vector<CkuvByteArray> entries;
    int closeError = 0;
    if (!kuv_folder_entries(dirBytes.constData(), &entries, &closeError))
        return result;
    if (closeError)
        kuvDebug("CkuvDir::readDirEntries: Cannot close the directory: %s\n", d->filePath.toLocal8Bit().constData());
    const CkuvString::CaseSensitivity cs =
        (filters & CkuvDir::CaseSensitiveNames) ? CkuvString::CaseSensitive : CkuvString::CaseInsensitive;
    std::vector<CkuvRegExp> patterns;
    patterns.reserve(size_t(nameFilters.count()));
    for (int i = 0; i < nameFilters.count(); ++i)
        patterns.emplace_back(nameFilters.at(i), cs, CkuvRegExp::WildcardPattern);
    const bool dirsPass = filters & CkuvDir::DirsPassNameFilters;
    const bool wantPerms = filters & (CkuvDir::NeedReadable | CkuvDir::NeedWritable | CkuvDir::NeedExecutable);
    const CkuvString prefix = d->filePath + CkuvString::fromLatin1("/");
    for (const CkuvByteArray &entry : entries) {
        const CkuvString name = CkuvFile::decodeName(entry);
        const CkuvFileInfo fi(prefix + name);
        const bool isDir = fi.isDir();
        if (!(dirsPass && isDir)) {
            // Without patterns nothing matches, so an empty nameFilters lets through directories
            // alone, and those just with DirsPassNameFilters.
            bool matched = false;
            for (const CkuvRegExp &re : patterns) {
                if (re.exactMatch(name)) {
                    matched = true;
                    break;
                }
            }
            if (!matched)
                continue;
        }
        // Directories admitted here skip the test of the kind. Other entries need the flag for
        // their kind, though a symbolic link passes unless SkipSymLinks is set.
        if (!(((filters & CkuvDir::ListDirs) || dirsPass) && isDir)) {
            const bool isFile = fi.isFile();
            const bool keep = (isFile && (filters & CkuvDir::ListFiles)) ||
                              (!isFile && !isDir && (filters & CkuvDir::ListSystem)) ||
                              (fi.isSymLink() && !(filters & CkuvDir::SkipSymLinks));
            if (!keep)
                continue;
        }
        if (wantPerms) {
            if (((filters & CkuvDir::NeedReadable) && !fi.isReadable()) ||
                ((filters & CkuvDir::NeedWritable) && !fi.isWritable()) ||
                ((filters & CkuvDir::NeedExecutable) && !fi.isExecutable()))
                continue;
        }
        const bool dotDot = name == CkuvString::fromLatin1("..");
        // A leading dot hides ".profile", while "." and ".." are exempt and left to the two tests
        // below.
        if (!(filters & CkuvDir::ListHidden) && name.size() > 1 && name.at(0) == CkuvChar('.') && !dotDot)
            continue;
        // Covers directories with a leading dot in general, so ".config" goes as well as "." and
        // "..".
        if ((filters & CkuvDir::SkipDotDirs) && isDir && name.startsWith(CkuvChar('.')))
            continue;
        if ((filters & CkuvDir::SkipDotDot) && isDir && dotDot)
            continue;
        result.append(name);
    }
    return result;
}

bool CkuvFSFileEngine::caseSensitive() const { return true; }

bool CkuvFSFileEngine::isRelativePath() const
{
    FS_CD;
    return !kuv_is_absolute_path(d->filePath);
}

// mask chooses which groups of flags are worked out. A name that cannot be examined yields no
// flags, so a dangling link does not count as existing.
CkuvFileEngine::FileFlags CkuvFSFileEngine::fileFlags(unsigned int mask) const
{
    FS_CD;
    if (!d->doStat())
        return FileFlags();
    FileFlags flags;
    const mode_t mode = d->statBuffer.st_mode;
    if (mask & PermsMask) {
        // Owner and user are read from the same mode bits, so each of the first three bits sets
        // two flags.
        if (mode & S_IRUSR)
            flags |= OwnerCanRead | UserCanRead;
        if (mode & S_IWUSR)
            flags |= OwnerCanWrite | UserCanWrite;
        if (mode & S_IXUSR)
            flags |= OwnerCanExecute | UserCanExecute;
        if (mode & S_IRGRP)
            flags |= GroupCanRead;
        if (mode & S_IWGRP)
            flags |= GroupCanWrite;
        if (mode & S_IXGRP)
            flags |= GroupCanExecute;
        if (mode & S_IROTH)
            flags |= OtherCanRead;
        if (mode & S_IWOTH)
            flags |= OtherCanWrite;
        if (mode & S_IXOTH)
            flags |= OtherCanExecute;
    }
    if (mask & TypesMask) {
        // The mode is that of the target, so a link to a directory carries IsLinkType and
        // IsDirectoryType together.
        if (d->statFlags & CkuvFSFileEnginePrivate::StatIsLink)
            flags |= IsLinkType;
        if (S_ISREG(mode))
            flags |= IsFileType;
        else if (S_ISDIR(mode))
            flags |= IsDirectoryType;
    }
    if (mask & FlagsMask) {
        flags |= DoesExistFlag | IsLocalFlag;
        if (fileName(BaseNamePart).startsWith(CkuvChar('.')))
            flags |= IsHiddenFlag;
        if (d->filePath == CkuvString::fromLatin1("/"))
            flags |= IsRootFlag;
    }
    return flags;
}

bool CkuvFSFileEngine::chmod(unsigned int perms)
{
    FS_D;
    // Starts from 0, so permissions missing from perms are taken away, and the set-user-ID and
    // similar bits are not carried over. OwnerCanRead, OwnerCanWrite and GroupCanRead together
    // give 0640.
    mode_t mode = 0;
    if (perms & (OwnerCanRead | UserCanRead))
        mode |= S_IRUSR;
    if (perms & (OwnerCanWrite | UserCanWrite))
        mode |= S_IWUSR;
    if (perms & (OwnerCanExecute | UserCanExecute))
        mode |= S_IXUSR;
    if (perms & GroupCanRead)
        mode |= S_IRGRP;
    if (perms & GroupCanWrite)
        mode |= S_IWGRP;
    if (perms & GroupCanExecute)
        mode |= S_IXGRP;
    if (perms & OtherCanRead)
        mode |= S_IROTH;
    if (perms & OtherCanWrite)
        mode |= S_IWOTH;
    if (perms & OtherCanExecute)
        mode |= S_IXOTH;
    if (d->fd != -1)
        return ::fchmod(d->fd, mode) == 0;
    return kuv_chmod(CkuvFile::encodeName(d->filePath).constData(), int(mode)) == 0;
}

// Derives the various forms of the name from filePath. The absolute forms use the text and the
// current directory, whereas the link and canonical forms ask the file system about the file.
CkuvString CkuvFSFileEngine::fileName(FileName kind) const
{
    FS_CD;
    const CkuvString &name = d->filePath;
    switch (kind) {
    case PlainName:
        return name;
    case BaseNamePart: {
        // "/usr/lib" gives "lib"; a name that ends in a slash gives an empty string.
        const int slash = name.lastIndexOf(CkuvChar('/'));
        return slash == -1 ? name : name.mid(slash + 1);
    }
    case DirectoryPart:
        return directoryOf(name, CkuvString::fromLatin1("."));
    case AbsoluteFullName: {
        // A trailing slash is put back after cleaning. "/" is returned untouched, or it could end
        // up with two.
        if (kuv_is_absolute_path(name))
            return name.size() == 1 ? name : CkuvDir::cleanPath(name) + (name.endsWith(CkuvChar('/')) ? CkuvString::fromLatin1("/") : CkuvString());
        // With "/home" as current directory, "docs" becomes "/home/docs"; an empty name or "."
        // stands for the current directory itself.
        CkuvString full = currentPath();
        if (!name.isEmpty() && name != CkuvString::fromLatin1(".")) {
            if (!full.endsWith(CkuvChar('/')))
                full += CkuvChar('/');
            full += name;
        }
        if (full == CkuvString::fromLatin1("/"))
            return full;
        CkuvString cleaned = CkuvDir::cleanPath(full);
        if (full.endsWith(CkuvChar('/')) && !cleaned.endsWith(CkuvChar('/')))
            cleaned += CkuvChar('/');
        return cleaned;
    }
    case AbsoluteDirectoryPart:
        return directoryOf(fileName(AbsoluteFullName), currentPath());
    case LinkTargetName: {
        // doStat() runs here to fill the flags. It returns false for a dangling link, whose target
        // can still be read, so StatIsLink decides and not the result.
        if (!d->doStat() && !(d->statFlags & CkuvFSFileEnginePrivate::StatIsLink))
            return CkuvString();
        if (!(d->statFlags & CkuvFSFileEnginePrivate::StatIsLink))
            return CkuvString();
        char buf[PATH_BYTES + 1];
        const ssize_t len = ::readlink(CkuvFile::encodeName(name).constData(), buf, PATH_BYTES);
        if (len <= 0)
            return CkuvString();
        CkuvString target = decoded(buf, int(len));
        // A relative target is made absolute just for links to directories: "/a/link" pointing to
        // "sub" gives "/a/sub". Other targets are returned as stored.
        if ((d->statFlags & CkuvFSFileEnginePrivate::StatOk) && S_ISDIR(d->statBuffer.st_mode) &&
            !target.startsWith(CkuvChar('/')))
            target = fileName(AbsoluteDirectoryPart) + CkuvChar('/') + target;
        return target;
    }
    case CanonicalFullName: {
        // With a null buffer realpath() allocates the result, hence the free() below. It fails
        // when a part of the path does not exist.
        char *real = ::realpath(CkuvFile::encodeName(name).constData(), nullptr);
        if (!real)
            return CkuvString();
        const CkuvString result = decoded(real);
        std::free(real);
        return result;
    }
    case CanonicalDirectoryPart: {
        const CkuvString canonical = fileName(CanonicalFullName);
        if (canonical.isEmpty())
            return CkuvString();
        return directoryOf(canonical, currentPath());
    }
    }
    return CkuvString();
}

unsigned int CkuvFSFileEngine::ownerId(FileOwner owner) const
{
    FS_CD;
    // unsigned(-2), which is 4294967294 with 32 bits, marks an owner that could not be determined.
    if (!d->doStat())
        return unsigned(-2);
    return owner == UserOwner ? d->statBuffer.st_uid : d->statBuffer.st_gid;
}

CkuvString CkuvFSFileEngine::owner(FileOwner owner) const
{
    FS_CD;
    if (!d->doStat())
        return CkuvString();
    return owner == UserOwner ? kuv_owner_name(unsigned(d->statBuffer.st_uid), false)
                              : kuv_owner_name(unsigned(d->statBuffer.st_gid), true);
}

CkuvDateTime CkuvFSFileEngine::fileTime(FileTime time) const
{
    FS_CD;
    CkuvDateTime result;
    if (!d->doStat())
        return result;
    kint64 t;
    switch (time) {
    case CreatedTime:
        // st_ctime is the time of the last inode change, not of the file's creation. If it is 0,
        // the modification time is used.
        t = d->statBuffer.st_ctime ? d->statBuffer.st_ctime : d->statBuffer.st_mtime;
        break;
    case ModifiedTime:
        t = d->statBuffer.st_mtime;
        break;
    default:
        t = d->statBuffer.st_atime;
        break;
    }
    // All 64 bits of the seconds (setTime_t takes 32), before 1970 too.
    kint64 days = t / 86400;
    // Division rounds toward zero, so times before 1970 can leave a negative remainder and then
    // borrow a day. For t = -1, secs goes from -1 to 86399 and days from 0 to -1, which gives
    // 1969-12-31 23:59:59 UTC.
    kint64 secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    const CkuvTime clock(int(secs / 3600), int(secs / 60 % 60), int(secs % 60));
    return CkuvDateTime(CkuvDate(1970, 1, 1).addDays(int(days)), clock, CkuvDateTime::UTC).toLocalTime();
}

bool CkuvFSFileEngine::setCurrentPath(const CkuvString &path)
{
    // Changes the directory of the whole process, and with it the meaning of relative names
    // everywhere.
    return kuv_chdir(CkuvFile::encodeName(path).constData()) == 0;
}

CkuvString CkuvFSFileEngine::currentPath(const CkuvString &)
{
    struct stat st;
    // If the current directory cannot be examined, the result is an empty string.
    if (kuv_stat(".", &st) != 0)
        return CkuvString();
    const CkuvByteArray folder = kuv_current_folder();
    return folder.isEmpty() ? CkuvString() : CkuvFile::decodeName(folder);
}

CkuvString CkuvFSFileEngine::homePath() { return kuv_home_folder(); }

CkuvString CkuvFSFileEngine::rootPath() { return CkuvString::fromLatin1("/"); }

CkuvString CkuvFSFileEngine::tempPath() { return kuv_temp_folder(); }

CkuvList<CkuvFileInfo> CkuvFSFileEngine::drives()
{
    CkuvList<CkuvFileInfo> list;
    // There is a single directory tree, so the root is the one entry.
    list.append(CkuvFileInfo(CkuvString::fromLatin1("/")));
    return list;
}

// ---------------------------------------------------------------------------
// Stdio engine

CkuvBufferedFSFileEnginePrivate::CkuvBufferedFSFileEnginePrivate() : stream(nullptr), closeStream(false), lastAccess(0) {}

CkuvBufferedFSFileEnginePrivate::~CkuvBufferedFSFileEnginePrivate() {}

#define BUF_D CkuvBufferedFSFileEnginePrivate *const d = static_cast<CkuvBufferedFSFileEnginePrivate *>(d_ptr)
#define BUF_CD const CkuvBufferedFSFileEnginePrivate *const d = static_cast<const CkuvBufferedFSFileEnginePrivate *>(d_ptr)

namespace {

// A seek ends the end of file, as C has it; some C libraries keep the mark,
// and reads would stop at once.
bool seekStream(FILE *stream, kint64 pos)
{
    if (::fseeko(stream, off_t(pos), SEEK_SET) != 0)
        return false;
    std::clearerr(stream);
    return true;
}

} // namespace

CkuvBufferedFSFileEngine::CkuvBufferedFSFileEngine(const CkuvString &fileName)
    : CkuvFSFileEngine(new CkuvBufferedFSFileEnginePrivate)
{
    BUF_D;
    d->filePath = fileName;
}

CkuvBufferedFSFileEngine::~CkuvBufferedFSFileEngine()
{
    BUF_D;
    // A stream opened here is closed, which also writes out what it buffered; a caller's stream
    // stays open.
    if (d->stream && d->closeStream)
        std::fclose(d->stream);
    // The descriptor belonged to the stream.
    d->fd = -1;
}

// Lets inherited calls such as setSize and chmod work on the stream's descriptor. NotOwned is set
// even for a stream opened here, because fclose() is what closes the descriptor.
static bool adoptStreamDescriptor(CkuvBufferedFSFileEnginePrivate *d)
{
    d->fd = ::fileno(d->stream);
    d->openFlags = CkuvFSFileEnginePrivate::NotOwned;
    d->statFlags = 0;
    struct stat st;
    if (::fstat(d->fd, &st) != 0)
        return false;
    // Narrower than in the descriptor engine: sockets, pipes and character devices are sequential,
    // while a block device is not.
    if (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
        d->openFlags |= CkuvFSFileEnginePrivate::Sequential;
    return true;
}

bool CkuvBufferedFSFileEngine::open(int mode)
{
    BUF_D;
    d->resetError();
    if (d->filePath.isEmpty()) {
        kuvDebug("CkuvBufferedFSFileEngine::open: No file name specified");
        d->lastError = 5;
        d->lastErrorText = CkuvString::fromLatin1("CkuvBufferedFSFileEngine: No file name specified");
        return false;
    }
    const CkuvByteArray name = CkuvFile::encodeName(d->filePath);
    std::string how;
    // Reading and writing keeps what is there; a missing file is made first
    // without emptying anything (one may appear between a look and an open).
    bool makeMissing = false;
    // Gives "rb" for reading, "rb+" for both, "wb" for writing and "wb+" for both with truncation;
    // AppendMode overrides the choice below.
    if ((mode & KUV::ReadOnly) && !(mode & KUV::TruncateMode)) {
        how = (mode & KUV::WriteOnly) ? "rb+" : "rb";
        makeMissing = (mode & KUV::WriteOnly) && !(mode & KUV::AppendMode);
    } else if (mode & KUV::WriteOnly) {
        how = (mode & KUV::ReadOnly) ? "wb+" : "wb";
    } else {
        how = "rb";
    }
    if (mode & KUV::AppendMode)
        how = (mode & KUV::ReadOnly) ? "ab+" : "ab";
    FILE *f = kuv_fopen(name.constData(), how.c_str());
    // "rb+" does not create a file. O_CREAT without O_TRUNC makes the missing one and leaves a
    // file that has appeared meanwhile as it is, so the second attempt can open it.
    if (!f && makeMissing && errno == ENOENT) {
        const int made = kuv_open(name.constData(), O_WRONLY | O_CREAT, 0666);
        if (made >= 0) {
            ::close(made);
            f = kuv_fopen(name.constData(), how.c_str());
        }
    }
    if (!f) {
        d->setError(errno == EMFILE ? 4 : 5);
        return false;
    }
    d->stream = f;
    // An append stream may report position 0 until its first write, so it is moved to the end for
    // the sake of at().
    if (mode & KUV::AppendMode)
        ::fseeko(f, 0, SEEK_END);
    d->closeStream = true;
    d->lastAccess = 0;
    if (!adoptStreamDescriptor(d)) {
        // Reads errno before fclose() can change it.
        d->setError(5);
        std::fclose(f);
        d->stream = nullptr;
        d->fd = -1;
        return false;
    }
    return true;
}

bool CkuvBufferedFSFileEngine::open(int mode, FILE *stream)
{
    KUV_UNUSED(mode);
    BUF_D;
    d->resetError();
    if (!stream)
        return false;
    d->stream = stream;
    // The caller keeps the stream: close() and the destructor let go of it without fclose().
    d->closeStream = false;
    d->lastAccess = 0;
    if (!adoptStreamDescriptor(d)) {
        d->stream = nullptr;
        d->fd = -1;
        return false;
    }
    return true;
}

bool CkuvBufferedFSFileEngine::close()
{
    BUF_D;
    if (!d->stream)
        return false;
    d->resetError();
    // Flushed separately, so that a caller's stream, which is not closed here, gets its data out
    // too.
    bool ok = flush();
    if (d->closeStream && std::fclose(d->stream) != 0) {
        d->setError(8);
        ok = false;
    }
    // fclose() ends the stream even when it fails, so the pointer must not be used again.
    d->stream = nullptr;
    d->fd = -1;
    d->statFlags = 0;
    return ok;
}

bool CkuvBufferedFSFileEngine::flush()
{
    BUF_D;
    if (!d->stream)
        return false;
    // C leaves the flush of a stream last read undefined: some C libraries
    // drop the bytes read ahead and leave the stream past them. The place is
    // taken before and sought again.
    const kint64 at =
        d->lastAccess == 1 && !(d->openFlags & CkuvFSFileEnginePrivate::Sequential) ? kint64(::ftello(d->stream)) : -1;
    // lastAccess is 0 for neutral, 1 after a read and 2 after a write. Going back to 0 makes the
    // next read or write pass through its switching step again.
    d->lastAccess = 0;
    if (std::fflush(d->stream) != 0) {
        d->setError(errno == ENOSPC ? 4 : 2);
        return false;
    }
    if (at >= 0)
        seekStream(d->stream, at);
    return true;
}

kint64 CkuvBufferedFSFileEngine::at() const
{
    BUF_CD;
    return d->stream ? kint64(::ftello(d->stream)) : -1;
}

bool CkuvBufferedFSFileEngine::seek(kint64 pos)
{
    BUF_D;
    if (!d->stream)
        return false;
    if (!seekStream(d->stream, pos)) {
        d->setError(11);
        return false;
    }
    // After a seek, C lets a stream go on with either reading or writing.
    d->lastAccess = 0;
    return true;
}

kint64 CkuvBufferedFSFileEngine::read(char *data, kint64 maxlen)
{
    BUF_D;
    // C demands a flush or a seek between writing and reading on one stream. flush() sets
    // lastAccess to 0, so the 1 has to be stored after it.
    if (d->lastAccess != 1) {
        flush();
        d->lastAccess = 1;
    }
    if (!d->stream)
        return -1;
    // The end-of-file mark ends reading here until a seek clears it.
    if (std::feof(d->stream))
        return 0;
    size_t got = 0;
    if (!(d->openFlags & CkuvFSFileEnginePrivate::Sequential)) {
        got = std::fread(data, 1, size_t(maxlen), d->stream);
    } else {
        // On a blocking pipe fread() would wait for all maxlen bytes. Non-blocking mode returns
        // what is there: with 10 bytes waiting and a maxlen of 4096, the result is 10.
        const int fl = ::fcntl(d->fd, F_GETFL);
        const bool blocking = fl != -1 && !(fl & O_NONBLOCK);
        for (int tries = 0; tries < 2 && got == 0; ++tries) {
            if (blocking)
                ::fcntl(d->fd, F_SETFL, fl | O_NONBLOCK);
            // A non-blocking read that finds nothing leaves the stream's error mark set, which
            // would look like a failure afterwards.
            std::clearerr(d->stream);
            got = std::fread(data, 1, size_t(maxlen), d->stream);
            if (got > 0 || !blocking)
                continue;
            ::fcntl(d->fd, F_SETFL, fl);
            // Nothing was waiting, so with blocking restored this call sleeps until a byte comes
            // and returns it alone. Whatever else fgetc() buffered is there for the next read.
            const int c = std::fgetc(d->stream);
            if (c != EOF) {
                data[0] = char(c);
                got = 1;
                break;
            }
        }
        // The flag belongs to the open file description, which other descriptors or processes can
        // share, so the old setting has to come back.
        if (blocking)
            ::fcntl(d->fd, F_SETFL, fl);
    }
    if (got > 0)
        return kint64(got);
    if (std::ferror(d->stream))
        d->setError(1);
    return 0;
}

kint64 CkuvBufferedFSFileEngine::readLine(char *data, kint64 maxlen)
{
    BUF_D;
    if (!d->stream)
        return -1;
    if (d->lastAccess != 1) {
        flush();
        d->lastAccess = 1;
    }
    if (std::feof(d->stream))
        return 0;
    // fgets() adds a closing NUL, so data needs room for maxlen + 1 bytes: a maxlen of 80 reads up
    // to 80 characters into 81 bytes. The sum is capped because fgets() takes an int.
    if (!std::fgets(data, int(std::min<kint64>(maxlen + 1, INT_MAX)), d->stream)) {
        if (std::feof(d->stream))
            return 0;
        d->setError(1);
        return -1;
    }
    return kint64(std::strlen(data));
}

kint64 CkuvBufferedFSFileEngine::write(const char *data, kint64 len)
{
    BUF_D;
    if (!d->stream)
        return -1;
    // The same rule applies to a change from reading to writing. On a seekable stream flush()
    // returns to the place where reading stopped, so the write begins there.
    if (d->lastAccess != 2) {
        flush();
        d->lastAccess = 2;
    }
    // The bytes may stay in the stream's buffer, so a full disk can show up as late as flush() or
    // close().
    const size_t got = std::fwrite(data, 1, size_t(len), d->stream);
    if (got == 0 && len > 0) {
        d->setError(errno == ENOSPC ? 4 : 2);
        // Gives 0 and not -1; CkuvFile::writeData sees a count below size and records the failure.
        return 0;
    }
    return kint64(got);
}

// Also accepted by CkuvFile::handle, since this engine derives from CkuvFSFileEngine.
int CkuvBufferedFSFileEngine::type() const { return 2; }

} // namespace Zarvik
