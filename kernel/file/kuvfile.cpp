/*
 * Implements a file device on top of an exchangeable engine that does the system calls. The engine
 * is made on first use from the stored name, or replaced when the caller hands in a descriptor or
 * stdio stream. Written bytes may wait in writeBuffer or inside the engine, with writePending
 * marking that a flush is owed; size, seek, reads and resize settle that debt before they touch
 * the engine. Failures are kept as code and text in the private part; remove, rename and copy
 * close the file first and stop if an error is left.
 */
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfile_p.h"
#include "kernel/file/kuvfileinfo.h"
#include "kernel/file/kuvtemporaryfile.h"
#include "kernel/platform/kuvfileio.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Zarvik {

namespace {
// Fill limit of writeBuffer in bytes. A write that would pass it flushes first, and one larger
// than the limit goes straight to the engine.
const int WRITE_BUFFER = 16384;

CkuvByteArray locale_encode(const CkuvString &name) { return kuv_encode_file_name(name); }
CkuvString locale_decode(const CkuvByteArray &bytes) { return kuv_decode_file_name(bytes); }
} // namespace

// Shared by the whole process: replacing one of these pointers changes the name conversion for all
// CkuvFile objects at once.
CkuvFile::EncoderFn CkuvFilePrivate::encoder = locale_encode;
CkuvFile::DecoderFn CkuvFilePrivate::decoder = locale_decode;

CkuvFilePrivate::CkuvFilePrivate()
    : fileEngine(nullptr), writePending(false), writeBuffer(WRITE_BUFFER), fileError(CkuvFile::NoFileError)
{
}

CkuvFilePrivate::~CkuvFilePrivate() { delete fileEngine; }

// Also copies the text into errorText, so that the file's code and the device's message describe
// the same failure.
void CkuvFilePrivate::setError(CkuvFile::FileError code, const CkuvString &text)
{
    fileError = code;
    fileErrorText = text;
    errorText = text.toStdString();
}

void CkuvFilePrivate::setErrorFromErrno(CkuvFile::FileError code) { setError(code, kuv_error_string(errno)); }

// errno is read here, so callers pass the result of the system call directly, with nothing in
// between that could change it.
bool CkuvFilePrivate::report(bool ok, CkuvFile::FileError code)
{
    if (ok)
        mm_func()->unsetError();
    else
        setErrorFromErrno(code);
    return ok;
}

void CkuvFilePrivate::setErrorFromEngine(CkuvFile::FileError fallback)
{
    CkuvFileEngine *engine = mm_func()->fileEngine();
    const int code = engine->error();
    // After a failed seek, engine code 8 becomes PositionFailure, while a specific code such as 4
    // stays ResourceFailure.
    setError(code == CkuvFile::UnspecifiedFailure ? fallback : CkuvFile::FileError(code), engine->errorString());
}

bool CkuvFilePrivate::flushPending()
{
    if (!writePending)
        return true;
    // Cleared before the flush: a failure is reported to this caller, and the refused bytes stay
    // in writeBuffer, where the next flush() or close() tries them again.
    writePending = false;
    return mm_func()->flush();
}

bool CkuvFilePrivate::putCharHelper(char c)
{
    KUV_M(CkuvFile);
    // Leaves a nearly full buffer or an unbuffered device to the base class. With 16382 bytes
    // waiting the character still goes in here, with 16383 it takes the base path.
    if (writeBuffer.size() > WRITE_BUFFER - 2 || (openModeFlags & KUV::NoBuffer))
        return CkuvDevicePrivate::putCharHelper(c);
    if (!m->isWritable()) {
        kuvDebug(m->isOpen() ? "CkuvDevice::putChar: ReadOnly device" : "CkuvDevice::putChar: Closed device");
        return false;
    }
    const bool sequential = isSequential();
    // Buffered bytes are later written at the engine's position, so if read-ahead has moved the
    // engine away from logicalPos, a seek has to bring it back first.
    if (!sequential && logicalPos != mediumPos && !m->seek(logicalPos))
        return false;
    writeBuffer.putChar(c);
    writePending = true;
    // The byte counts as written at once, so both positions advance, and one byte of read-ahead is
    // dropped with it. Sequential devices keep no positions.
    if (!sequential) {
        ++logicalPos;
        ++mediumPos;
        if (!readBuffer.empty())
            readBuffer.free(1);
    }
    return true;
}

CkuvFile::CkuvFile(CkuvObject *parent) : CkuvFile(new CkuvFilePrivate, parent) {}

CkuvFile::CkuvFile(const CkuvString &name, CkuvObject *parent) : CkuvFile(new CkuvFilePrivate, parent)
{
    d_func()->fileName = name;
}

// The two public constructors delegate here; a subclass can pass its own private object.
CkuvFile::CkuvFile(CkuvFilePrivate *dd, CkuvObject *parent) : CkuvDevice(dd, parent)
{
    m_className = "CkuvFile";
    storeherits("CkuvFile");
}

// Flushes and closes while the engine still exists; the private part deletes the engine
// afterwards. Inside a destructor the call resolves to this class's close(), not to a subclass
// override.
CkuvFile::~CkuvFile() { close(); }

// Creates the engine on the first call and returns the same one until setFileName or an open on a
// handle deletes it. A pointer kept by a caller is invalid from then on.
CkuvFileEngine *CkuvFile::fileEngine() const
{
    const CkuvFilePrivate *d = d_func();
    if (!d->fileEngine)
        d->fileEngine = CkuvFileEngine::createFileEngine(d->fileName);
    return d->fileEngine;
}

CkuvString CkuvFile::fileName() const { return fileEngine()->fileName(CkuvFileEngine::PlainName); }

void CkuvFile::setFileName(const CkuvString &name)
{
    KUV_D(CkuvFile);
    if (isOpen()) {
        kuvDebug("CkuvFile::setFileName: file is already opened");
        close();
    }
    // The old engine is bound to the old name. Closing comes first because it flushes through that
    // engine; the next fileEngine() call makes one for the new name.
    delete d->fileEngine;
    d->fileEngine = nullptr;
    d->fileName = name;
}

CkuvByteArray CkuvFile::encodeName(const CkuvString &fileName) { return CkuvFilePrivate::encoder(fileName); }
CkuvString CkuvFile::decodeName(const CkuvByteArray &localFileName) { return CkuvFilePrivate::decoder(localFileName); }
// A null function restores the locale conversion, so encodeName and decodeName need no null check.
void CkuvFile::setEncodingFunction(EncoderFn fn) { CkuvFilePrivate::encoder = fn ? fn : locale_encode; }
void CkuvFile::setDecodingFunction(DecoderFn fn) { CkuvFilePrivate::decoder = fn ? fn : locale_decode; }

// Reads the field directly, so that asking does not create an engine; without one the answer is
// false.
bool CkuvFile::isSequential() const
{
    const CkuvFilePrivate *d = d_func();
    return d->fileEngine && d->fileEngine->isSequential();
}

bool CkuvFile::open(KUVOpenMode mode)
{
    KUV_D(CkuvFile);
    if (isOpen()) {
        kuvDebug("CkuvFile::open: File already open");
        return false;
    }
    // Appending implies writing, so AppendMode alone passes the access check below.
    if (mode & KUV::AppendMode)
        mode |= KUV::WriteOnly;
    // Turns off writeBuffer for files opened by name: putCharHelper and writeData then pass bytes
    // on at once, and any buffering is left to the engine, such as the stdio stream of the default
    // one.
    mode |= KUV::NoBuffer;
    unsetError();
    if (!(mode & KUV::ReadWrite)) {
        kuvDebug("CkuvDevice::open: File access not specified");
        return false;
    }
    if (fileEngine()->open(int(mode))) {
        d->writePending = false;
        // The open mode is set after the engine has succeeded; a failed open leaves it untouched
        // and records the engine's error instead.
        setOpenMode(mode);
        return true;
    }
    d->setErrorFromEngine(OpenFailure);
    return false;
}

namespace {
// Shared start of the two opens on a caller's handle: it checks the mode, then puts a new engine
// of the type matching the handle in place of the old one. NoBuffer is not added here, so
// writeBuffer stays in use unless the caller's mode says otherwise.
template <typename Source, typename Engine>
bool openOnHandle(CkuvFile *file, CkuvFilePrivate *d, Source source, KUVOpenMode mode)
{
    if (file->isOpen()) {
        kuvDebug("CkuvFile::open: File already open");
        return false;
    }
    if (mode & KUV::AppendMode)
        mode |= KUV::WriteOnly;
    file->unsetError();
    if (!(mode & KUV::ReadWrite)) {
        kuvDebug("CkuvFile::open: File access not specified");
        return false;
    }
    delete d->fileEngine;
    Engine *engine = new Engine(CkuvString());
    // Stored before it opens, so that the private part owns and frees the engine even if open()
    // fails.
    d->fileEngine = engine;
    return engine->open(int(mode), source);
}
} // namespace

bool CkuvFile::open(FILE *stream, KUVOpenMode mode)
{
    KUV_D(CkuvFile);
    if (!openOnHandle<FILE *, CkuvBufferedFSFileEngine>(this, d, stream, mode))
        return false;
    // Repeated because openOnHandle changed just its own copy of mode.
    if (mode & KUV::AppendMode)
        mode |= KUV::WriteOnly;
    d->writePending = false;
    // Has to precede the seeks below, because seek() refuses a closed device.
    setOpenMode(mode);
    if (mode & KUV::AppendMode) {
        seek(size());
    } else {
        // Starts where the caller's stream stands: if 120 bytes have been read from it, ftello()
        // gives 120 and the device seeks there. A pipe gives -1 and is left alone.
        const off_t at = ::ftello(stream);
        if (at > 0)
            seek(kint64(at));
    }
    return true;
}

bool CkuvFile::open(int fd, KUVOpenMode mode)
{
    KUV_D(CkuvFile);
    if (!openOnHandle<int, CkuvFSFileEngine>(this, d, fd, mode))
        return false;
    if (mode & KUV::AppendMode)
        mode |= KUV::WriteOnly;
    d->writePending = false;
    setOpenMode(mode);
    // Puts the device at the end, so that its position matches the place where appended bytes go.
    if (mode & KUV::AppendMode)
        seek(size());
    return true;
}

int CkuvFile::handle() const
{
    if (!isOpen())
        return -1;
    CkuvFileEngine *engine = fileEngine();
    const int type = engine->type();
    // Types 0 and 2 are the engines built on CkuvFSFileEngine, which is the condition for the cast
    // below. Other engines are answered with -1.
    if (type != 0 && type != 2)
        return -1;
    return static_cast<CkuvFSFileEngine *>(engine)->handle();
}

// Empties writeBuffer into the engine, then has the engine push out what it buffers itself. If the
// first step falls short, the second is skipped.
bool CkuvFile::flush()
{
    KUV_D(CkuvFile);
    CkuvFileEngine *engine = fileEngine();
    if (!d->writeBuffer.empty()) {
        const int size = d->writeBuffer.size();
        CkuvByteArray bytes;
        bytes.resize(size);
        d->writeBuffer.read(bytes.data(), size);
        const kint64 written = engine->write(bytes.constData(), size);
        // With 100 bytes buffered and 60 accepted, the last 40 go back into the buffer in their
        // order; after -1 all 100 do.
        if (written < size) {
            // Keep what the engine refused so that nothing is lost silently.
            const int kept = written > 0 ? int(written) : 0;
            CkuvRingBuffer rest(WRITE_BUFFER);
            rest.append(bytes.constData() + kept, size - kept);
            d->writeBuffer = rest;
            d->setErrorFromEngine(WriteFailure);
            return false;
        }
    }
    if (!engine->flush()) {
        d->setErrorFromEngine(WriteFailure);
        return false;
    }
    return true;
}

void CkuvFile::close()
{
    KUV_D(CkuvFile);
    if (!isOpen())
        return;
    const bool flushed = flush();
    // Saved because the unsetError() below would erase what the flush recorded.
    const FileError flushError = d->fileError;
    const CkuvString flushText = d->fileErrorText;
    CkuvDevice::close();
    unsetError();
    d->writePending = false;
    if (!fileEngine()->close()) {
        CkuvFileEngine *engine = fileEngine();
        // The engine's code goes in unchanged, without a fallback for 8, and takes precedence over
        // the saved flush error.
        d->setError(FileError(engine->error()), engine->errorString());
    }
    // Bytes that never reached the file are a failure of the close.
    if (!flushed && d->fileError == NoFileError)
        d->setError(flushError, flushText);
    // Drops what the flush could not deliver, so that it cannot turn up in a file opened later
    // with this object.
    d->writeBuffer.clear();
}

kint64 CkuvFile::pos() const { return CkuvDevice::pos(); }

// Pending bytes are flushed first so that the engine's size includes them. A failed flush yields
// 0, the same as an empty file.
kint64 CkuvFile::size() const
{
    CkuvFilePrivate *d = const_cast<CkuvFilePrivate *>(d_func());
    if (!d->flushPending())
        return 0;
    return fileEngine()->size();
}

// Flushes before moving, since the waiting bytes belong at the old position. The engine moves
// first, and the device's own position follows if that worked.
bool CkuvFile::seek(kint64 pos)
{
    KUV_D(CkuvFile);
    if (!isOpen()) {
        kuvDebug("CkuvFile::seek: IODevice is not open");
        return false;
    }
    if (!d->flushPending())
        return false;
    if (fileEngine()->seek(pos) && CkuvDevice::seek(pos)) {
        d->fileError = NoFileError;
        return true;
    }
    d->setErrorFromEngine(PositionFailure);
    return false;
}

bool CkuvFile::atEnd() const
{
    CkuvFilePrivate *d = const_cast<CkuvFilePrivate *>(d_func());
    if (!isOpen())
        return true;
    if (!d->flushPending())
        return false;
    // Unread bytes in readBuffer mean that there is more to come, even if the engine itself
    // already stands at the end of the file.
    if (!d->readBuffer.empty())
        return false;
    return bytesAvailable() == 0;
}

bool CkuvFile::exists() const
{
    return fileEngine()->fileFlags(CkuvFileEngine::FlagsMask) & CkuvFileEngine::DoesExistFlag;
}

bool CkuvFile::exists(const CkuvString &fileName) { return CkuvFileInfo(fileName).exists(); }

CkuvString CkuvFile::readLink() const { return fileEngine()->fileName(CkuvFileEngine::LinkTargetName); }

CkuvString CkuvFile::readLink(const CkuvString &fileName) { return CkuvFileInfo(fileName).readLink(); }

kint64 CkuvFile::readData(char *data, kint64 maxSize)
{
    KUV_D(CkuvFile);
    d->fileError = NoFileError;
    // Bytes written earlier must reach the file before the engine reads, or the read could miss
    // them.
    if (!d->flushPending())
        return -1;
    const kint64 got = fileEngine()->read(data, maxSize);
    if (got < 0)
        d->setErrorFromEngine(ReadFailure);
    return got;
}

kint64 CkuvFile::readLineData(char *data, kint64 maxSize)
{
    KUV_D(CkuvFile);
    if (!d->flushPending())
        return -1;
    // Text mode drops every CR on the way and sequential files have no
    // positions to keep: both take the device's byte-wise reader.
    if (isTextModeEnable() || d->isSequential())
        return CkuvDevice::readLineData(data, maxSize);
    // Otherwise lines come out of the device's read-ahead buffer, filled a
    // block at a time. What is left there after the line is handed out first
    // by every later read; the positions say what the caller has seen
    // (logicalPos) and where the engine stands (mediumPos), as the device's
    // own reader keeps them.
    d->lineDataFromBase = true;
    kint64 stored = 0;
    while (stored < maxSize) {
        if (d->readBuffer.empty()) {
            // With an empty buffer and unequal positions the engine is not where the next byte
            // must come from. If the seek fails, the part of the line already copied is still
            // delivered.
            if (d->logicalPos != d->mediumPos && !seek(d->logicalPos))
                return stored > 0 ? stored : -1;
            // Reserves a whole block and gives back the unfilled tail: a read of 100 bytes chops
            // READ_AHEAD - 100, and an error or the end of the file chops all of it.
            char *space = d->readBuffer.reserve(CkuvDevicePrivate::READ_AHEAD);
            const kint64 got = readData(space, CkuvDevicePrivate::READ_AHEAD);
            d->readBuffer.chop(int(CkuvDevicePrivate::READ_AHEAD - (got > 0 ? got : 0)));
            if (got <= 0)
                break;
            d->mediumPos += got;
        }
        const char *block = d->readBuffer.readPointer();
        // A line may continue in the ring buffer's next block or the next read, so each pass
        // copies up to a newline, the block's end or the remaining room. With "ab\ncd" in the
        // block, take is 3 and "cd" stays buffered.
        const kint64 room = std::min<kint64>(d->readBuffer.nextDataBlockSize(), maxSize - stored);
        const char *newline = static_cast<const char *>(std::memchr(block, '\n', size_t(room)));
        const kint64 take = newline ? newline - block + 1 : room;
        std::memcpy(data + stored, block, size_t(take));
        d->readBuffer.free(int(take));
        stored += take;
        d->logicalPos += take;
        if (newline)
            break;
    }
    // A last line without a newline is returned with its length. If nothing was stored, the end of
    // the file and a read error both give -1.
    return stored > 0 ? stored : -1;
}

kint64 CkuvFile::writeData(const char *data, kint64 size)
{
    KUV_D(CkuvFile);
    d->fileError = NoFileError;
    // Set for unbuffered writes too: the engine may hold the bytes in a buffer of its own, so a
    // later read or seek still has to flush.
    d->writePending = true;
    if (!(d->openModeFlags & KUV::NoBuffer)) {
        // With 16000 bytes waiting, a write of 500 would make 16500, so the buffer is flushed and
        // then takes the 500. A write of 20000 also forces the flush and then goes directly to the
        // engine, which keeps the bytes in order.
        if (d->writeBuffer.size() + size > WRITE_BUFFER && !flush())
            return -1;
        if (size <= WRITE_BUFFER) {
            d->writeBuffer.append(data, int(size));
            return size;
        }
    }
    const kint64 written = fileEngine()->write(data, size);
    if (written < 0)
        d->setErrorFromEngine(WriteFailure);
    else if (written < size)
        d->setErrorFromEngine(WriteFailure);
    return written;
}

bool CkuvFile::remove()
{
    KUV_D(CkuvFile);
    if (fileEngine()->fileName(CkuvFileEngine::PlainName).isEmpty()) {
        kuvDebug("CkuvFile::remove: Empty or null file name");
        return false;
    }
    // Buffered data is settled first; if that fails, the file is not removed.
    close();
    if (d->fileError != NoFileError)
        return false;
    return d->report(fileEngine()->remove(), RemoveFailure);
}

bool CkuvFile::rename(const CkuvString &newName)
{
    KUV_D(CkuvFile);
    CkuvFileEngine *engine = fileEngine();
    const CkuvString oldName = engine->fileName(CkuvFileEngine::PlainName);
    if (oldName.isEmpty()) {
        kuvDebug("CkuvFile::rename: Empty or null file name");
        return false;
    }
    close();
    if (d->fileError != NoFileError)
        return false;
    // engine is still valid here, because close() does not delete it.
    if (engine->rename(newName)) {
        unsetError();
        return true;
    }
    // Another file system: copy, and give up the source only once the copy
    // is complete on disk.
    CkuvFile in(oldName);
    CkuvFile out(newName);
    if (!in.open(KUV::ReadOnly) || !out.open(KUV::WriteOnly | KUV::TruncateMode)) {
        d->setErrorFromErrno(RenameFailure);
        in.close();
        out.close();
        return false;
    }
    bool ok = true;
    char block[1024];
    while (!in.atEnd()) {
        const kint64 got = in.read(block, int(sizeof block));
        if (got == 0)
            break;
        if (got < 0) {
            d->setError(RenameFailure, in.d_func()->fileErrorText);
            ok = false;
            break;
        }
        if (out.write(block, got) != got) {
            d->setError(CopyFailure, CkuvString::fromLatin1("Failure to write block"));
            ok = false;
            break;
        }
    }
    in.close();
    // Buffered output can still fail at this point, for instance on a full disk, so the copy
    // counts as complete once both the flush and the close have passed without error.
    if (ok && !out.flush()) {
        d->setError(CopyFailure, out.d_func()->fileErrorText);
        ok = false;
    }
    out.close();
    if (ok && out.error() != NoFileError) {
        d->setError(CopyFailure, out.d_func()->fileErrorText);
        ok = false;
    }
    if (!ok) {
        // Only a plain file we wrote ourselves is taken back.
        if (CkuvFileInfo(newName).isFile())
            kuv_unlink(encodeName(newName).constData());
        return false;
    }
    CkuvFile::remove(oldName);
    unsetError();
    return true;
}

// linkName is made absolute before the engine gets it. A failure is reported as RenameFailure,
// since there is no code for links.
bool CkuvFile::link(const CkuvString &linkName)
{
    KUV_D(CkuvFile);
    if (fileEngine()->fileName(CkuvFileEngine::PlainName).isEmpty()) {
        kuvDebug("CkuvFile::link: Empty or null file name");
        return false;
    }
    return d->report(fileEngine()->link(CkuvFileInfo(linkName).absoluteFilePath()), RenameFailure);
}

bool CkuvFile::copy(const CkuvString &newName)
{
    KUV_D(CkuvFile);
    const CkuvString name = fileEngine()->fileName(CkuvFileEngine::PlainName);
    if (name.isEmpty()) {
        kuvDebug("CkuvFile::copy: Empty or null file name");
        return false;
    }
    if (CkuvFile::exists(newName)) {
        d->setError(CopyFailure, CkuvString::fromLatin1("Destination file exists"));
        return false;
    }
    close();
    if (d->fileError != NoFileError)
        return false;
    // CkuvFSFileEngine answers copy() with false, so with it the work falls to the loop below,
    // which fills a temporary file and then renames it.
    if (fileEngine()->copy(newName)) {
        unsetError();
        return true;
    }
    if (!open(KUV::ReadOnly)) {
        d->setError(CopyFailure, CkuvString::fromLatin1("Cannot open %1 for input").arg(name));
        return false;
    }
    const CkuvString tail = CkuvString::fromLatin1("/kuv_temp.XXXXXX");
    // Placed in the destination's directory if possible, so that the final rename stays within one
    // file system and newName appears with its full content. The general temp directory is the
    // second choice.
    CkuvTemporaryFile out(CkuvFileInfo(newName).path() + tail);
    if (!out.open(KUV::ReadWrite)) {
        out.setFileTemplate(CkuvTemporaryFile::tempDirectory() + tail);
        if (!out.open(KUV::ReadWrite)) {
            close();
            d->setError(CopyFailure, CkuvString::fromLatin1("Cannot open for output"));
            return false;
        }
    }
    char block[4096];
    kint64 total = 0;
    while (!atEnd()) {
        const kint64 got = read(block, int(sizeof block));
        if (got <= 0)
            break;
        total += got;
        if (out.write(block, got) != got) {
            d->setError(CopyFailure, CkuvString::fromLatin1("Failure to write block"));
            return false;
        }
    }
    // Reading just 4096 of 5000 bytes ends in failure here, before newName is created.
    if (total != size())
        return false;
    if (!out.rename(newName)) {
        d->setError(CopyFailure, CkuvString::fromLatin1("Cannot create %1 for output").arg(newName));
        return false;
    }
    out.setAutoRemove(false);
    // The temporary file has a mode of its own, so the source's permissions are carried over.
    CkuvFile::setPermissions(newName, permissions());
    unsetError();
    return true;
}

bool CkuvFile::resize(kint64 size)
{
    KUV_D(CkuvFile);
    // Waiting bytes go out first; written later, they could lengthen the file again.
    if (!d->flushPending())
        return false;
    CkuvFileEngine *engine = fileEngine();
    // Shrinking to 200 with the engine at 500 would leave the position past the new end, so it is
    // moved to 200 first.
    if (isOpen() && size < engine->at())
        seek(size);
    return d->report(engine->setSize(size), ResizeFailure);
}

CkuvFile::Permissions CkuvFile::permissions() const
{
    // The engine's bits are cast without translation, so its permission flags and the Permission
    // enum must keep equal values.
    return Permissions(CkuvFlag(int(fileEngine()->fileFlags(CkuvFileEngine::PermsMask) & CkuvFileEngine::PermsMask)));
}

bool CkuvFile::setPermissions(Permissions perms)
{
    KUV_D(CkuvFile);
    return d->report(fileEngine()->chmod(unsigned(int(perms))), PermissionsFailure);
}

// The static forms from here on work on a temporary CkuvFile. Its error code is gone with it, so
// the return value is all the caller learns.
bool CkuvFile::remove(const CkuvString &fileName) { return CkuvFile(fileName).remove(); }
bool CkuvFile::rename(const CkuvString &oldName, const CkuvString &newName) { return CkuvFile(oldName).rename(newName); }
bool CkuvFile::link(const CkuvString &fileName, const CkuvString &linkName) { return CkuvFile(fileName).link(linkName); }
bool CkuvFile::copy(const CkuvString &fileName, const CkuvString &newName) { return CkuvFile(fileName).copy(newName); }
bool CkuvFile::resize(const CkuvString &fileName, kint64 size) { return CkuvFile(fileName).resize(size); }
CkuvFile::Permissions CkuvFile::permissions(const CkuvString &fileName) { return CkuvFile(fileName).permissions(); }
bool CkuvFile::setPermissions(const CkuvString &fileName, Permissions perms) { return CkuvFile(fileName).setPermissions(perms); }

CkuvFile::FileError CkuvFile::error() const { return d_func()->fileError; }

void CkuvFile::unsetError()
{
    KUV_D(CkuvFile);
    d->fileError = NoFileError;
    d->fileErrorText.clear();
}

} // namespace Zarvik
