/*
 * Answers questions about a file name by asking an engine made for that name and keeping its
 * answers. A CkuvFileInfo holds a private object of its own, which points to a counted block with
 * the engine, the name and the caches. Queries write into that block even when copies share it,
 * while setFile(), refresh(), setCaching() and detach() first split it off, so the other copies
 * keep what they had. A default-made object has no engine, and the queries then return a fixed
 * value such as an empty string or 0.
 */
#include "kernel/file/kuvfileinfo.h"
#include "kernel/file/kuvdir.h"
#include "kernel/file/kuvfileengine_p.h"
#include "kernel/kuvmap.h"
#include "kernel/kuvshareddata.h"

namespace Zarvik {

namespace {
// Copies share one block; the copy made on write keeps the name and the
// caching switch and gets its own engine and empty caches.
struct FileInfoData : public CkuvSharedData {
    // Without a name there is no engine, so code that uses the engine must test it for null first.
    FileInfoData() : engine(nullptr), cachingOn(true), lastSize(0), flags(0), knownGroups(0) {}
    FileInfoData(const FileInfoData &other)
        : CkuvSharedData(other),
          engine(CkuvFileEngine::createFileEngine(other.name)),
          name(other.name),
          cachingOn(other.cachingOn),
          lastSize(0),
          flags(0),
          knownGroups(0)
    {
    }
    // Each block owns its engine; no two blocks point to the same one, because the copy
    // constructor makes a new engine from the name.
    ~FileInfoData() { delete engine; }

    // Forgets the cached names and flags together with the marks that say which flags are known.
    // Leaving knownGroups set would make getFileFlags() report the emptied flags as real answers.
    // The engine and the name are not touched.
    void clear()
    {
        names.clear();
        flags = 0;
        knownGroups = 0;
    }

    CkuvFileEngine *engine;
    CkuvString name;
    // Keyed by the kind of name part, not by file, so it must be emptied whenever the engine gets
    // another file.
    CkuvMap<int, CkuvString> names;
    bool cachingOn;
    kint64 lastSize;
    CkuvDateTime lastTimes[3];
    unsigned int flags;
    // Bit g is set once the flags of GROUP_MASKS[g] have been fetched with caching on; a flag that
    // is 0 can thus be told from one not asked for yet.
    unsigned char knownGroups;
};

// The position in this array is the bit number in knownGroups: PermsMask goes with 1, TypesMask
// with 2 and FlagsMask with 4.
const unsigned int GROUP_MASKS[3] = {CkuvFileEngine::PermsMask, CkuvFileEngine::TypesMask, CkuvFileEngine::FlagsMask};
} // namespace

class CkuvFileInfoPrivate {
public:
    CkuvFileInfoPrivate() : shared(new FileInfoData) {}
    explicit CkuvFileInfoPrivate(const CkuvSharedDataPointer<FileInfoData> &other) : shared(other) {}

    // Queries fill the caches of the shared block without copying it.
    FileInfoData *block() const { return const_cast<FileInfoData *>(shared.constData()); }
    void detach() { shared.detach(); }
    // Points the object at another file. The old engine and every cached name and flag are dropped
    // before the new engine is stored, as they describe the previous file.
    void initFileEngine(const CkuvString &file)
    {
        // data() gives this object a block of its own when others share it, so copies go on
        // describing the old file.
        FileInfoData *data = shared.data();
        delete data->engine;
        data->engine = nullptr;
        data->clear();
        data->engine = CkuvFileEngine::createFileEngine(file);
        data->name = file;
    }
    // Looks in the cache first and asks the engine on a miss. An empty answer is stored too, so it
    // is not asked for again. With caching off, the map is neither read nor filled.
    CkuvString getFileName(CkuvFileEngine::FileName kind) const
    {
        FileInfoData *data = block();
        if (!data->engine)
            return CkuvString();
        if (data->cachingOn) {
            const CkuvMap<int, CkuvString> &names = data->names;
            CkuvMap<int, CkuvString>::const_iterator it = names.find(int(kind));
            if (it != names.constEnd())
                return it.value();
        }
        const CkuvString name = data->engine->fileName(kind);
        if (data->cachingOn)
            data->names.insert(int(kind), name);
        return name;
    }
    // Fetches flags by whole groups: one requested bit of TypesMask makes the engine report all of
    // TypesMask and sets knownGroups to 2, so a later request for another bit of that group needs
    // no engine call. The result holds only requested bits. The engine must not be null; callers
    // test that first.
    unsigned int getFileFlags(unsigned int request) const
    {
        FileInfoData *data = block();
        unsigned int ask = 0;
        for (int g = 0; g < 3; ++g) {
            if (!(request & GROUP_MASKS[g]))
                continue;
            if (data->cachingOn) {
                if (data->knownGroups & (1u << g))
                    continue;
                data->knownGroups |= (1u << g);
            }
            ask |= GROUP_MASKS[g];
        }
        // With caching off, the bits of the asked groups are cleared before the fresh ones are
        // merged in, otherwise a flag that has gone from the file would stay set.
        if (ask) {
            if (!data->cachingOn)
                data->flags &= ~ask;
            data->flags |= data->engine->fileFlags(ask) & ask;
        }
        return data->flags & request;
    }

    CkuvSharedDataPointer<FileInfoData> shared;
};

CkuvFileInfo::CkuvFileInfo() : d_ptr(new CkuvFileInfoPrivate) {}
CkuvFileInfo::CkuvFileInfo(const CkuvString &file) : d_ptr(new CkuvFileInfoPrivate) { d_ptr->initFileEngine(file); }
CkuvFileInfo::CkuvFileInfo(const CkuvFile &file) : d_ptr(new CkuvFileInfoPrivate) { d_ptr->initFileEngine(file.fileName()); }
CkuvFileInfo::CkuvFileInfo(const CkuvDir &dir, const CkuvString &file) : d_ptr(new CkuvFileInfoPrivate)
{
    d_ptr->initFileEngine(dir.filePath(file));
}
// The new object gets its own private part but shares the block, engine included, until one of the
// two changes.
CkuvFileInfo::CkuvFileInfo(const CkuvFileInfo &other) : d_ptr(new CkuvFileInfoPrivate(other.d_ptr->shared)) {}
CkuvFileInfo::~CkuvFileInfo() { delete d_ptr; }

CkuvFileInfo &CkuvFileInfo::operator=(const CkuvFileInfo &other)
{
    d_ptr->shared = other.d_ptr->shared;
    return *this;
}

// Equal means the same block, or the same kind of engine, size and absolute path. The pointers a
// and b stay valid during the calls to size() and absoluteFilePath(), since queries do not split
// the block. Canonical paths are not compared.
bool CkuvFileInfo::operator==(const CkuvFileInfo &other)
{
    const FileInfoData *a = d_ptr->block();
    const FileInfoData *b = other.d_ptr->block();
    if (a == b)
        return true;
    if (!kuvSameEngineKind(a->engine, b->engine))
        return false;
    if (size() != other.size())
        return false;
    const CkuvString mine = absoluteFilePath();
    const CkuvString theirs = other.absoluteFilePath();
    if (mine.size() != theirs.size())
        return false;
    // The right-hand engine decides whether letter case counts.
    if (b->engine->caseSensitive())
        return mine == theirs;
    return mine.toLower() == theirs.toLower();
}

void CkuvFileInfo::setFile(const CkuvString &file) { d_ptr->initFileEngine(file); }
void CkuvFileInfo::setFile(const CkuvFile &file) { d_ptr->initFileEngine(file.fileName()); }
void CkuvFileInfo::setFile(const CkuvDir &dir, const CkuvString &file) { d_ptr->initFileEngine(dir.filePath(file)); }

CkuvString CkuvFileInfo::filePath() const { return d_ptr->getFileName(CkuvFileEngine::PlainName); }
CkuvString CkuvFileInfo::fileName() const { return d_ptr->getFileName(CkuvFileEngine::BaseNamePart); }
CkuvString CkuvFileInfo::path() const { return d_ptr->getFileName(CkuvFileEngine::DirectoryPart); }
CkuvString CkuvFileInfo::absoluteFilePath() const { return d_ptr->getFileName(CkuvFileEngine::AbsoluteFullName); }
CkuvString CkuvFileInfo::absolutePath() const { return d_ptr->getFileName(CkuvFileEngine::AbsoluteDirectoryPart); }
CkuvString CkuvFileInfo::canonicalFilePath() const { return d_ptr->getFileName(CkuvFileEngine::CanonicalFullName); }
CkuvString CkuvFileInfo::canonicalPath() const { return d_ptr->getFileName(CkuvFileEngine::CanonicalDirectoryPart); }
CkuvString CkuvFileInfo::readLink() const { return d_ptr->getFileName(CkuvFileEngine::LinkTargetName); }

CkuvString CkuvFileInfo::baseName() const
{
    if (!d_ptr->block()->engine)
        return CkuvString();
    return fileName().section(CkuvChar('.'), 0, 0);
}

CkuvString CkuvFileInfo::completeBaseName() const
{
    if (!d_ptr->block()->engine)
        return CkuvString();
    return fileName().section(CkuvChar('.'), 0, -2);
}

// Takes what follows the last dot: in "a.tar.gz" that dot is at 5, so mid(6) gives "gz". A name
// without a dot has an empty suffix.
CkuvString CkuvFileInfo::suffix() const
{
    const CkuvString name = fileName();
    const int dot = name.lastIndexOf(CkuvChar('.'));
    return dot == -1 ? CkuvString() : name.mid(dot + 1);
}

// Takes what follows the first dot: in "a.tar.gz" that dot is at 1, so mid(2) gives "tar.gz".
CkuvString CkuvFileInfo::completeSuffix() const
{
    const CkuvString name = fileName();
    const int dot = name.indexOf(CkuvChar('.'));
    return dot == -1 ? CkuvString() : name.mid(dot + 1);
}

CkuvDir CkuvFileInfo::dir() const { return CkuvDir(path()); }
CkuvDir CkuvFileInfo::absoluteDir() const { return CkuvDir(absolutePath()); }

bool CkuvFileInfo::isRelative() const
{
    return d_ptr->block()->engine ? d_ptr->block()->engine->isRelativePath() : true;
}

// The third argument is the answer for an object without an engine: false for each of these
// queries but isRoot(), which then says true. The engine test also keeps getFileFlags() from using
// a null engine.
#define FI_FLAG(fn, bit, none) \
    bool CkuvFileInfo::fn() const { return d_ptr->block()->engine ? d_ptr->getFileFlags(bit) != 0 : none; }
FI_FLAG(exists, CkuvFileEngine::DoesExistFlag, false)
FI_FLAG(isReadable, CkuvFileEngine::UserCanRead, false)
FI_FLAG(isWritable, CkuvFileEngine::UserCanWrite, false)
FI_FLAG(isExecutable, CkuvFileEngine::UserCanExecute, false)
FI_FLAG(isHidden, CkuvFileEngine::IsHiddenFlag, false)
FI_FLAG(isFile, CkuvFileEngine::IsFileType, false)
FI_FLAG(isDir, CkuvFileEngine::IsDirectoryType, false)
FI_FLAG(isSymLink, CkuvFileEngine::IsLinkType, false)
FI_FLAG(isRoot, CkuvFileEngine::IsRootFlag, true)
#undef FI_FLAG

bool CkuvFileInfo::permission(CkuvFile::Permissions perms) const
{
    if (!d_ptr->block()->engine)
        return false;
    const unsigned int wanted = unsigned(int(perms));
    // All wanted bits must be present: asking for read and write fails when only read is granted.
    return (d_ptr->getFileFlags(wanted) & wanted) == wanted;
}

CkuvFile::Permissions CkuvFileInfo::permissions() const
{
    if (!d_ptr->block()->engine)
        return CkuvFile::Permissions();
    return CkuvFile::Permissions(CkuvFlag(int(d_ptr->getFileFlags(CkuvFileEngine::PermsMask))));
}

CkuvString CkuvFileInfo::owner() const
{
    return d_ptr->block()->engine ? d_ptr->block()->engine->owner(CkuvFileEngine::UserOwner) : CkuvString();
}

CkuvString CkuvFileInfo::group() const
{
    return d_ptr->block()->engine ? d_ptr->block()->engine->owner(CkuvFileEngine::GroupOwner) : CkuvString();
}

unsigned int CkuvFileInfo::ownerId() const
{
    return d_ptr->block()->engine ? d_ptr->block()->engine->ownerId(CkuvFileEngine::UserOwner) : 0;
}

unsigned int CkuvFileInfo::groupId() const
{
    return d_ptr->block()->engine ? d_ptr->block()->engine->ownerId(CkuvFileEngine::GroupOwner) : 0;
}

// Asks the engine on each call, whatever the caching switch says.
kint64 CkuvFileInfo::size() const
{
    FileInfoData *data = d_ptr->block();
    if (!data->engine)
        return 0;
    data->lastSize = data->engine->size();
    return data->lastSize;
}

// Uses which as an index into lastTimes, so it must be 0, 1 or 2. Like size(), it goes to the
// engine each time.
static CkuvDateTime fileTime(FileInfoData *data, CkuvFileEngine::FileTime which)
{
    if (!data->engine)
        return CkuvDateTime();
    data->lastTimes[which] = data->engine->fileTime(which);
    return data->lastTimes[which];
}

CkuvDateTime CkuvFileInfo::created() const { return fileTime(d_ptr->block(), CkuvFileEngine::CreatedTime); }
CkuvDateTime CkuvFileInfo::lastModified() const { return fileTime(d_ptr->block(), CkuvFileEngine::ModifiedTime); }
CkuvDateTime CkuvFileInfo::lastRead() const { return fileTime(d_ptr->block(), CkuvFileEngine::AccessedTime); }

// Returns true only if the name was relative and has been replaced; an absolute name or a missing
// engine gives false and changes nothing.
bool CkuvFileInfo::makeAbsolute()
{
    if (!d_ptr->block()->engine || !d_ptr->block()->engine->isRelativePath())
        return false;
    setFile(absoluteFilePath());
    return true;
}

void CkuvFileInfo::refresh()
{
    // Splitting the block first keeps copies from losing their cached answers.
    d_ptr->detach();
    d_ptr->block()->clear();
    // The engine caches its stat too; naming it again makes it look afresh.
    if (d_ptr->block()->engine)
        d_ptr->block()->engine->setFileName(d_ptr->block()->name);
}

bool CkuvFileInfo::caching() const { return d_ptr->block()->cachingOn; }

// Changes the switch for this object only. Names cached earlier are kept and are used again once
// caching is switched back on; refresh() is what drops them.
void CkuvFileInfo::setCaching(bool on)
{
    d_ptr->detach();
    d_ptr->block()->cachingOn = on;
}

void CkuvFileInfo::detach() { d_ptr->detach(); }

} // namespace Zarvik
