/*
 * Creates files with unique names by giving CkuvFile an engine whose open() calls kuv_mkstemp. The
 * engine is made from the template when first needed and takes over the real name once the file
 * exists; open() then copies that name into the file object, where the destructor uses it to
 * decide on removal. createLocalFile() builds on this to copy the content of a non-local file.
 */
#include "kernel/file/kuvtemporaryfile.h"
#include "kernel/file/kuvdir.h"
#include "kernel/file/kuvfile_p.h"
#include "kernel/file/kuvfileengine_p.h"
#include "kernel/platform/kuvfileio.h"

#include <cerrno>

namespace Zarvik {

namespace {
// The descriptor engine that makes its file with kuv_mkstemp.
class CkuvTemporaryFileEngine : public CkuvFSFileEngine {
public:
    explicit CkuvTemporaryFileEngine(const CkuvString &fileTemplate) : CkuvFSFileEngine(fileTemplate) {}
    ~CkuvTemporaryFileEngine() override {}

    bool open(int mode) override
    {
        // The file is created the same way whatever mode the caller gives.
        KUV_UNUSED(mode);
        CkuvFSFileEnginePrivate *d = static_cast<CkuvFSFileEnginePrivate *>(d_ptr);
        // A template without the six X at its end gets them added: "report" becomes
        // "report.XXXXXX".
        CkuvString name = d->filePath;
        if (!name.endsWith(CkuvString::fromLatin1("XXXXXX")))
            name += CkuvString::fromLatin1(".XXXXXX");
        d->openFlags = 0;
        d->resetError();
        CkuvByteArray bytes = CkuvFile::encodeName(name);
        // kuv_mkstemp writes the chosen name over the X characters in bytes, which is why the name
        // is decoded from that buffer again below.
        const int fd = kuv_mkstemp(bytes.data());
        if (fd == -1) {
            d->setError(errno == EMFILE ? 4 : 5);
            return false;
        }
        d->fd = fd;
        d->filePath = CkuvFile::decodeName(bytes);
        d->statFlags = 0;
        return true;
    }
};
} // namespace

class CkuvTemporaryFilePrivate : public CkuvFilePrivate {
public:
    CkuvTemporaryFilePrivate() : autoRemove(true), tempEngine(nullptr) {}
    ~CkuvTemporaryFilePrivate() override { delete tempEngine; }

    bool autoRemove;
    CkuvString fileTemplate;
    // Mutable because the const fileEngine() creates it on first use; owned here.
    mutable CkuvTemporaryFileEngine *tempEngine;
};

CkuvString CkuvTemporaryFile::tempDirectory()
{
    CkuvString dir = CkuvDir::tempPath();
    // The size test keeps a root directory of "/" from becoming an empty string.
    if (dir.size() > 1 && dir.endsWith(CkuvChar('/')))
        dir.chop(1);
    return dir;
}

CkuvTemporaryFile::CkuvTemporaryFile(CkuvObject *parent) : CkuvFile(new CkuvTemporaryFilePrivate, parent)
{
    m_className = "CkuvTemporaryFile";
    storeherits("CkuvTemporaryFile");
    CkuvString dir = CkuvDir::tempPath();
    if (!dir.endsWith(CkuvChar('/')))
        dir += CkuvChar('/');
    d_func()->fileTemplate = dir + CkuvString::fromLatin1("kuv_temp.XXXXXX");
}

CkuvTemporaryFile::CkuvTemporaryFile(const CkuvString &fileTemplate, CkuvObject *parent)
    : CkuvFile(new CkuvTemporaryFilePrivate, parent)
{
    m_className = "CkuvTemporaryFile";
    storeherits("CkuvTemporaryFile");
    d_func()->fileTemplate = fileTemplate;
}

// The name is set only by a successful open(), so an object that was never opened removes nothing.
// The work is done here because fileEngine() is virtual and would no longer reach this class from
// a base destructor.
CkuvTemporaryFile::~CkuvTemporaryFile()
{
    KUV_D(CkuvTemporaryFile);
    if (!d->fileName.isEmpty() && d->autoRemove)
        remove();
    else
        close();
}

bool CkuvTemporaryFile::open(KUVOpenMode mode)
{
    KUV_D(CkuvTemporaryFile);
    if (!CkuvFile::open(mode))
        return false;
    // Replaces the template by the name that was really created.
    d->fileName = fileEngine()->fileName(CkuvFileEngine::PlainName);
    return true;
}

CkuvString CkuvTemporaryFile::fileName() const
{
    return isOpen() ? fileEngine()->fileName(CkuvFileEngine::PlainName) : CkuvString();
}

CkuvString CkuvTemporaryFile::fileTemplate() const { return d_func()->fileTemplate; }

// Must be called while the file is closed. An engine that exists already has its own copy of the
// template, so it is told the new one too.
void CkuvTemporaryFile::setFileTemplate(const CkuvString &name)
{
    KUV_ASSERT(!isOpen());
    KUV_D(CkuvTemporaryFile);
    d->fileTemplate = name;
    fileEngine()->setFileName(name);
}

bool CkuvTemporaryFile::autoRemove() const { return d_func()->autoRemove; }

void CkuvTemporaryFile::setAutoRemove(bool b) { d_func()->autoRemove = b; }

CkuvFileEngine *CkuvTemporaryFile::fileEngine() const
{
    const CkuvTemporaryFilePrivate *d = d_func();
    if (!d->tempEngine)
        d->tempEngine = new CkuvTemporaryFileEngine(d->fileTemplate);
    return d->tempEngine;
}

// The caller owns the returned copy, which is open for reading and writing and stands at its
// start. A source that was open gets its old position back; one opened here is closed again.
CkuvTemporaryFile *CkuvTemporaryFile::createLocalFile(CkuvFile &file)
{
    CkuvFileEngine *engine = file.fileEngine();
    if (!engine || (engine->fileFlags(CkuvFileEngine::FlagsMask) & CkuvFileEngine::IsLocalFlag))
        return nullptr;
    const bool wasOpen = file.isOpen();
    kint64 oldPos = 0;
    if (wasOpen)
        oldPos = file.pos();
    else if (!file.open(KUV::ReadOnly))
        return nullptr;
    CkuvTemporaryFile *copy = new CkuvTemporaryFile;
    if (!copy->open(KUV::ReadWrite)) {
        delete copy;
        return nullptr;
    }
    file.seek(0);
    char block[1024];
    for (;;) {
        const kint64 got = file.read(block, int(sizeof block));
        if (got <= 0)
            break;
        copy->write(block, got);
    }
    copy->seek(0);
    if (wasOpen)
        file.seek(oldPos);
    else
        file.close();
    return copy;
}

} // namespace Zarvik
