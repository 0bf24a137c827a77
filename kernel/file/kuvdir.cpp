/*
 * Implements directories on top of DirData, a block that holds the path, the settings, a file
 * engine and a cached listing. Each CkuvDir owns a CkuvDirPrivate, and copies point at the same
 * block until one of them changes its path or a setting; that one detaches first and gets an
 * engine of its own. A listing starts as names from the engine, becomes SortItems, is ordered by
 * compareItems() and ends in the caller's list or the cache, which LIST_STALE marks as out of
 * date. cleanPath() normalizes the text behind absolutePath(), canonicalPath() and
 * relativeFilePath().
 */
#include "kernel/file/kuvdir.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfileengine_p.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/text/kuvregexp.h"
#include "kernel/kuvshareddata.h"

#include <algorithm>
#include <vector>

namespace Zarvik {

namespace {
// Bit in DirData::flags; while it is set, the cached lists must be rebuilt before they are read.
const int LIST_STALE = 0x1;

// The copy made on write keeps the path and the settings; it has no engine
// and no listing yet.
struct DirData : public CkuvSharedData {
    DirData() : sort(CkuvDir::ByName), filters(CkuvDir::NoFilter), engine(nullptr), flags(LIST_STALE) {}
    // The destructor deletes the engine, so copying the pointer would make two blocks delete the
    // same object. Whoever detaches has to create an engine for the copy.
    DirData(const DirData &other)
        : CkuvSharedData(other),
          path(other.path),
          nameFilters(other.nameFilters),
          sort(other.sort),
          filters(other.filters),
          engine(nullptr),
          flags(LIST_STALE)
    {
    }
    ~DirData() { delete engine; }

    CkuvString path;
    CkuvStringList nameFilters;
    CkuvDir::SortFlags sort;
    CkuvDir::Filters filters;
    // Owned by the block and shared by every CkuvDir that points at it; null in a new or freshly
    // copied block.
    CkuvFileEngine *engine;
    unsigned char flags;
    // Both lists are filled by the same buildListing() call, so an index means the same entry in
    // each.
    CkuvStringList cachedNames;
    CkuvList<CkuvFileInfo> cachedInfos;
};

bool startsAbsolute(const CkuvString &path) { return kuv_is_absolute_path(path); }

// A function-local static is built on first use, so it does not depend on the order in which
// globals are initialized.
const CkuvString &slash()
{
    static const CkuvString s = CkuvString::fromLatin1("/");
    return s;
}

// One entry of a listing being sorted; keys are made on first need.
struct SortItem {
    CkuvFileInfo info;
    int index;
    // Mutable because compareItems() sees the items as const. The keys are kept with the item, so
    // a sort converts each name or suffix at most once.
    mutable CkuvString nameKey;
    mutable CkuvString suffixKey;
    mutable bool haveName = false;
    // A separate flag is needed because an empty key is a valid result for a name without a
    // suffix.
    mutable bool haveSuffix = false;
};

// Negative puts a first, positive puts b first. The order of tests is directory grouping, then the
// chosen key, then the name, then the position in the engine's list.
int compareItems(const SortItem &a, const SortItem &b, int sort)
{
    const bool aDir = a.info.isDir();
    const bool bDir = b.info.isDir();
    if (aDir != bDir) {
        // Returns before ReverseOrder is applied, so reversing changes the order inside each group
        // but not which group comes first. If both grouping flags are set, this one wins.
        if (sort & CkuvDir::DirsBeforeFiles)
            return aDir ? -1 : 1;
        if (sort & CkuvDir::DirsAfterFiles)
            return aDir ? 1 : -1;
    }
    // The cached keys already have this case folding built in, so the same sort value must be used
    // for all comparisons of one sort.
    const bool lower = sort & CkuvDir::IgnoreLetterCase;
    int r = 0;
    switch (sort & CkuvDir::SortKeyMask) {
    case CkuvDir::ByTime:
        // The difference is positive when b is later, which puts a behind it: the newest entry
        // comes first.
        r = a.info.lastModified().secsTo(b.info.lastModified());
        break;
    case CkuvDir::BySize: {
        const kint64 as = a.info.size();
        const kint64 bs = b.info.size();
        // Larger files come first: sizes 10 and 30 give 1, so the 30-byte entry leads. Comparing
        // instead of subtracting keeps a 64-bit difference from being cut down to int.
        r = bs > as ? 1 : (bs < as ? -1 : 0);
        break;
    }
    case CkuvDir::BySuffix:
        for (const SortItem *item : {&a, &b}) {
            if (!item->haveSuffix) {
                item->suffixKey = lower ? item->info.suffix().toLower() : item->info.suffix();
                item->haveSuffix = true;
            }
        }
        r = a.suffixKey.compare(b.suffixKey);
        break;
    default:
        break;
    }
    // Equal times, sizes or suffixes are ordered by name, and ByName itself reaches this point
    // with r still 0. KeepOrder skips it so that the engine's order decides.
    if (r == 0 && (sort & CkuvDir::SortKeyMask) != CkuvDir::KeepOrder) {
        for (const SortItem *item : {&a, &b}) {
            if (!item->haveName) {
                item->nameKey = lower ? item->info.fileName().toLower() : item->info.fileName();
                item->haveName = true;
            }
        }
        r = a.nameKey.compare(b.nameKey);
    }
    // std::sort is not stable, so the original position is the last tie-breaker. Two different
    // entries therefore never compare equal.
    if (r == 0)
        r = a.index - b.index;
    // The tie-breaker is negated too, so KeepOrder with ReverseOrder gives the engine's list
    // backwards.
    return (sort & CkuvDir::ReverseOrder) ? -r : r;
}
} // namespace

// Ties one CkuvDir to its block. data must be set again whenever shared may have moved to another
// block, which is why detach() and share() both assign it. shared is declared before data because
// the constructors initialize data from it.
class CkuvDirPrivate {
public:
    explicit CkuvDirPrivate(CkuvDir *owner) : q(owner), shared(new DirData), data(shared.data()) {}
    // Uses constData() so that joining a block does not copy it; the cast lets listings write to
    // the common cache.
    CkuvDirPrivate(CkuvDir *owner, const CkuvSharedDataPointer<DirData> &other)
        : q(owner), shared(other), data(const_cast<DirData *>(shared.constData()))
    {
    }

    // Has to run before any change that other copies must not see. It may replace the block, so an
    // engine pointer or a reference into data taken earlier must not be used afterwards.
    void detach() { data = shared.data(); }
    void share(const CkuvSharedDataPointer<DirData> &other)
    {
        shared = other;
        data = const_cast<DirData *>(shared.constData());
    }
    void initFileEngine(const CkuvString &path)
    {
        detach();
        delete data->engine;
        // Cleared before the new engine is requested, so the block does not hold a deleted pointer
        // if that call throws.
        data->engine = nullptr;
        data->flags |= LIST_STALE;
        data->engine = CkuvFileEngine::createFileEngine(path);
    }
    // Copy on write for a settings change, with a fresh engine for the path.
    void detachWithNewEngine()
    {
        detach();
        // If the block was just copied, its engine is null and this does nothing; the other owners
        // keep theirs. If it was not shared, the old engine is freed here.
        delete data->engine;
        data->engine = CkuvFileEngine::createFileEngine(data->path);
        data->flags |= LIST_STALE;
    }
    void setPath(const CkuvString &path)
    {
        // Comes before the engine test below, because a block copied here has no engine and must
        // be given one.
        detach();
        CkuvString enginePath = path;
        // A root keeps its separator: "C:" is the drive's working folder, and
        // the runtime's stat refuses "//server/share".
        if (enginePath.size() > 1 &&
            (enginePath.endsWith(CkuvChar('/')) || enginePath.endsWith(CkuvChar('\\'))) &&
            !kuv_is_root_path(enginePath))
            enginePath.chop(1);
        // An existing engine is reused only while its own path is relative; otherwise a new one is
        // created for the new path.
        if (!data->engine || !data->engine->isRelativePath())
            initFileEngine(enginePath);
        data->engine->setFileName(enginePath);
        // The path is stored as given, while the engine gets it without the trailing separator:
        // for "/tmp/" the engine sees "/tmp" and path() still returns "/tmp/".
        data->path = path;
        data->flags |= LIST_STALE;
    }
    // Builds a listing from the engine with values that are already resolved. Either output may be
    // null, which lets one function serve the name list, the info list and the cache. The engine
    // must exist.
    void buildListing(const CkuvStringList &nameFilters, int filters, int sort, CkuvStringList *names,
                      CkuvList<CkuvFileInfo> *infos) const
    {
        const CkuvStringList entries = data->engine->entryList(filters, nameFilters);
        CkuvString prefix = data->path;
        // A separator is added only where one is missing: "/tmp" and "/tmp/" both give "/tmp/a"
        // for the entry "a". An empty path adds none, since that would turn the entry into an
        // absolute path.
        if (!prefix.isEmpty() && !prefix.endsWith(CkuvChar('/')))
            prefix += CkuvChar('/');
        std::vector<SortItem> items(size_t(entries.count()));
        for (int i = 0; i < entries.count(); ++i) {
            items[size_t(i)].info = CkuvFileInfo(prefix + entries.at(i));
            items[size_t(i)].index = i;
        }
        std::sort(items.begin(), items.end(),
                  [sort](const SortItem &a, const SortItem &b) { return compareItems(a, b, sort) < 0; });
        for (const SortItem &item : items) {
            if (names)
                names->append(item.info.fileName());
            if (infos)
                infos->append(item.info);
        }
    }
    // Writes to the block without detaching, so a listing built through one CkuvDir also serves
    // the copies that share it. Clears the stale bit last, after both lists are filled.
    void updateCache() const
    {
        if (!(data->flags & LIST_STALE))
            return;
        data->cachedNames.clear();
        data->cachedInfos.clear();
        buildListing(data->nameFilters, int(data->filters), int(data->sort), &data->cachedNames, &data->cachedInfos);
        data->flags &= ~LIST_STALE;
    }
    // Whether a listing call may use the cache; resolves the inherited values.
    bool useCache(const CkuvStringList &nameFilters, int &filters, int &sort) const
    {
        const bool inherit = filters == -1 && sort == -1;
        if (filters == -1)
            filters = int(data->filters);
        if (sort == -1)
            sort = int(data->sort);
        return inherit && int(data->filters) == -1 && int(data->sort) == -1 && nameFilters == data->nameFilters;
    }

    CkuvDir *q;
    CkuvSharedDataPointer<DirData> shared;
    // The block in use; listings fill its cache without copying it.
    DirData *data;
};

// Shares the block of the other directory; no path, listing or engine is copied until one side
// changes.
CkuvDir::CkuvDir(const CkuvDir &other) : d_ptr(new CkuvDirPrivate(this, other.d_ptr->shared)) {}

CkuvDir::CkuvDir(const CkuvString &path) : d_ptr(new CkuvDirPrivate(this))
{
    d_ptr->setPath(path.isEmpty() ? CkuvString::fromLatin1(".") : path);
    // The fields can be set directly here: the block is not shared yet, and setPath() has marked
    // the listing stale.
    d_ptr->data->nameFilters = CkuvStringList() << CkuvString::fromLatin1("*");
    d_ptr->data->filters = Filters(CkuvFlag(ListDirs | ListFiles | ListDrives | SkipSymLinks));
    d_ptr->data->sort = SortFlags(IgnoreLetterCase);
}

CkuvDir::CkuvDir(const CkuvString &path, const CkuvString &nameFilter, SortFlags sort, Filters filters)
    : d_ptr(new CkuvDirPrivate(this))
{
    d_ptr->setPath(path.isEmpty() ? CkuvString::fromLatin1(".") : path);
    CkuvStringList patterns = nameFiltersFromString(nameFilter);
    bool any = false;
    for (int i = 0; i < patterns.count() && !any; ++i)
        any = !patterns.at(i).isEmpty();
    // A filter with nothing but empty parts would hold no usable pattern. " ; " splits into two
    // empty strings and so becomes "*", while "*.h;" keeps its list because one part has text.
    if (!any)
        patterns = CkuvStringList() << CkuvString::fromLatin1("*");
    d_ptr->data->nameFilters = patterns;
    d_ptr->data->sort = sort;
    d_ptr->data->filters = filters;
}

CkuvDir::~CkuvDir() { delete d_ptr; }

CkuvDir &CkuvDir::operator=(const CkuvDir &other)
{
    d_ptr->share(other.d_ptr->shared);
    return *this;
}

// Replaces only the path; the name filters, filter flags and sorting stay as they were.
CkuvDir &CkuvDir::operator=(const CkuvString &path)
{
    setPath(path);
    return *this;
}

// Two directories are equal when they share a block, or when engine kind, settings and absolute
// path agree. The cheap tests come first, because building the absolute paths takes the most work.
bool CkuvDir::operator==(const CkuvDir &other) const
{
    const DirData *a = d_ptr->data;
    const DirData *b = other.d_ptr->data;
    if (a == b)
        return true;
    if (!kuvSameEngineKind(a->engine, b->engine))
        return false;
    if (int(a->filters) != int(b->filters) || int(a->sort) != int(b->sort) || !(a->nameFilters == b->nameFilters))
        return false;
    // The file system behind the engine decides whether letter case counts. Absolute paths are
    // compared because "a" and "./a/" are different texts for one directory.
    if (b->engine->caseSensitive())
        return absolutePath() == other.absolutePath();
    return absolutePath().toLower() == other.absolutePath().toLower();
}

CkuvString CkuvDir::path() const { return d_ptr->data->path; }

void CkuvDir::setPath(const CkuvString &path) { d_ptr->setPath(path); }

// Takes the text after the last '/', so "a/b" gives "b"; a path without '/' is returned whole.
CkuvString CkuvDir::dirName() const
{
    const CkuvString &path = d_ptr->data->path;
    const int pos = path.lastIndexOf(CkuvChar('/'));
    return pos == -1 ? path : path.mid(pos + 1);
}

CkuvStringList CkuvDir::nameFilters() const { return d_ptr->data->nameFilters; }

// Detaches before writing, as setFilter() and setSorting() do, so that copies keep their old
// value. The detach also marks the listing stale; writing the field alone would leave the old
// cache in use.
void CkuvDir::setNameFilters(const CkuvStringList &nameFilters)
{
    d_ptr->detachWithNewEngine();
    d_ptr->data->nameFilters = nameFilters;
}

CkuvDir::Filters CkuvDir::filter() const { return d_ptr->data->filters; }

void CkuvDir::setFilter(Filters filters)
{
    d_ptr->detachWithNewEngine();
    d_ptr->data->filters = filters;
}

CkuvDir::SortFlags CkuvDir::sorting() const { return d_ptr->data->sort; }

void CkuvDir::setSorting(SortFlags sort)
{
    d_ptr->detachWithNewEngine();
    d_ptr->data->sort = sort;
}

// Sets the bit in the shared block, so the next cached access rebuilds the listing for all copies
// that use the block.
void CkuvDir::refresh() const { d_ptr->data->flags |= LIST_STALE; }

CkuvStringList CkuvDir::entryList(Filters filters, SortFlags sort) const
{
    return entryList(d_ptr->data->nameFilters, filters, sort);
}

CkuvStringList CkuvDir::entryList(const CkuvStringList &nameFilters, Filters filters, SortFlags sort) const
{
    // useCache() takes f and s by reference and replaces -1 with the directory's stored setting,
    // so the direct listing below works with resolved values.
    int f = int(filters), s = int(sort);
    if (d_ptr->useCache(nameFilters, f, s)) {
        d_ptr->updateCache();
        return d_ptr->data->cachedNames;
    }
    // Without an engine this path returns an empty list.
    CkuvStringList names;
    if (d_ptr->data->engine)
        d_ptr->buildListing(nameFilters, f, s, &names, nullptr);
    return names;
}

CkuvList<CkuvFileInfo> CkuvDir::entryInfoList(Filters filters, SortFlags sort) const
{
    return entryInfoList(d_ptr->data->nameFilters, filters, sort);
}

CkuvList<CkuvFileInfo> CkuvDir::entryInfoList(const CkuvStringList &nameFilters, Filters filters, SortFlags sort) const
{
    int f = int(filters), s = int(sort);
    if (d_ptr->useCache(nameFilters, f, s)) {
        d_ptr->updateCache();
        return d_ptr->data->cachedInfos;
    }
    CkuvList<CkuvFileInfo> infos;
    if (d_ptr->data->engine)
        d_ptr->buildListing(nameFilters, f, s, nullptr, &infos);
    return infos;
}

// Counts the entries of the cached listing made with the stored settings, not the raw content of
// the directory.
int CkuvDir::count() const
{
    d_ptr->updateCache();
    return d_ptr->data->cachedNames.count();
}

// Index into the same cached order that count() measures, so valid values run from 0 to count() -
// 1.
CkuvString CkuvDir::operator[](int index) const
{
    d_ptr->updateCache();
    return d_ptr->data->cachedNames.at(index);
}

bool CkuvDir::isReadable() const
{
    const CkuvFileEngine *engine = d_ptr->data->engine;
    if (!engine)
        return false;
    const unsigned int need = CkuvFileEngine::IsDirectoryType | CkuvFileEngine::UserCanRead;
    // Both bits must be present. Testing for a nonzero result would also accept a readable plain
    // file.
    return (engine->fileFlags(0x4FFFF) & need) == need;
}

bool CkuvDir::exists() const
{
    const CkuvFileEngine *engine = d_ptr->data->engine;
    if (!engine)
        return false;
    // The type bit is needed as well, so a plain file at this path does not count as an existing
    // directory.
    const unsigned int need = CkuvFileEngine::IsDirectoryType | CkuvFileEngine::DoesExistFlag;
    return (engine->fileFlags(0x440000) & need) == need;
}

// A directory without an engine counts as a root, the same rule cd() uses when it refuses "..".
bool CkuvDir::isRoot() const
{
    const CkuvFileEngine *engine = d_ptr->data->engine;
    return !engine || (engine->fileFlags(CkuvFileEngine::FlagsMask) & CkuvFileEngine::IsRootFlag);
}

bool CkuvDir::isRelative() const
{
    const CkuvFileEngine *engine = d_ptr->data->engine;
    return engine && engine->isRelativePath();
}

// Switches to the engine's absolute name. The result tells whether that name is a directory, so it
// can be false even though the path has already been changed.
bool CkuvDir::makeAbsolute()
{
    if (!d_ptr->data->engine)
        return false;
    const CkuvString absolute = d_ptr->data->engine->fileName(CkuvFileEngine::AbsoluteFullName);
    // Up to here nothing has been modified, so this failure leaves the directory as it was.
    if (!startsAbsolute(absolute))
        return false;
    // The path must be written to an unshared block, and before detachWithNewEngine(), which
    // creates the engine from the stored path.
    d_ptr->detach();
    d_ptr->data->path = absolute;
    d_ptr->detachWithNewEngine();
    d_ptr->data->engine->setFileName(absolute);
    return d_ptr->data->engine->fileFlags(CkuvFileEngine::TypesMask) & CkuvFileEngine::IsDirectoryType;
}

// A relative path is joined to the current directory by absoluteFilePath() with an empty name,
// which adds no component of its own.
CkuvString CkuvDir::absolutePath() const
{
    const CkuvString &path = d_ptr->data->path;
    return cleanPath(startsAbsolute(path) ? path : absoluteFilePath(CkuvString()));
}

CkuvString CkuvDir::canonicalPath() const
{
    if (!d_ptr->data->engine)
        return CkuvString();
    return cleanPath(d_ptr->data->engine->fileName(CkuvFileEngine::CanonicalFullName));
}

// Joins text without cleaning it or touching the disk. An absolute name replaces the directory's
// path, and an empty name gives the path itself with no separator added.
CkuvString CkuvDir::filePath(const CkuvString &name) const
{
    if (startsAbsolute(name))
        return name;
    CkuvString result = d_ptr->data->path;
    if (!result.isEmpty() && !result.endsWith(CkuvChar('/')) && !name.isEmpty())
        result += CkuvChar('/');
    return result + name;
}

// Like filePath(), but a relative directory path is put behind the current directory. The result
// is not cleaned, so ".." in the name stays in it.
CkuvString CkuvDir::absoluteFilePath(const CkuvString &name) const
{
    if (startsAbsolute(name) || !d_ptr->data->engine)
        return name;
    const CkuvString &path = d_ptr->data->path;
    CkuvString result;
    if (!startsAbsolute(path))
        result = CkuvFSFileEngine::currentPath(name);
    for (const CkuvString *part : {&path, &name}) {
        // With the current directory "/home", path "." and name "a", the first part is skipped and
        // the result is "/home/a" rather than "/home/./a".
        if (part->isEmpty() || (part == &path && *part == CkuvString::fromLatin1(".")))
            continue;
        if (!result.isEmpty() && !result.endsWith(CkuvChar('/')))
            result += CkuvChar('/');
        result += *part;
    }
    return result;
}

// Drops the common leading components, adds one "../" for each directory component left and then
// the rest of the file. From "/a/b" to "/a/c/d" one component matches, which gives "../c/d". If
// either side is not absolute, the cleaned file name is returned; equal paths give an empty
// string.
CkuvString CkuvDir::relativeFilePath(const CkuvString &fileName) const
{
    const CkuvString dir = absolutePath();
    const CkuvString file = cleanPath(fileName);
    if (!startsAbsolute(file) || !startsAbsolute(dir))
        return file;
    const CkuvStringList dirParts = dir.split(CkuvChar('/'), CkuvString::SkipEmptyParts);
    const CkuvStringList fileParts = file.split(CkuvChar('/'), CkuvString::SkipEmptyParts);
    int same = 0;
    while (same < dirParts.count() && same < fileParts.count() && dirParts.at(same) == fileParts.at(same))
        ++same;
    CkuvString result;
    for (int i = same; i < dirParts.count(); ++i)
        result += CkuvString::fromLatin1("../");
    for (int i = same; i < fileParts.count(); ++i) {
        if (i > same)
            result += CkuvChar('/');
        result += fileParts.at(i);
    }
    return result;
}

// Works out the target in newPath and calls setPath() as the last step, so a failed call changes
// nothing. An empty name and "." succeed without any check.
bool CkuvDir::cd(const CkuvString &dirName)
{
    const CkuvString dot = CkuvString::fromLatin1(".");
    const CkuvString dotDot = CkuvString::fromLatin1("..");
    if (dirName.isEmpty() || dirName == dot)
        return true;
    const CkuvString &path = d_ptr->data->path;
    CkuvString newPath;
    if (startsAbsolute(dirName)) {
        newPath = cleanPath(dirName);
    } else {
        const CkuvFileEngine *engine = d_ptr->data->engine;
        if (!engine || (engine->fileFlags(CkuvFileEngine::FlagsMask) & CkuvFileEngine::IsRootFlag)) {
            if (dirName == dotDot)
                return false;
            // A root such as "/" already ends in its separator, so "usr" is appended directly to
            // give "/usr".
            newPath = path + dirName;
        } else {
            newPath = path + slash() + dirName;
        }
        // Cleaning is needed only when the join can leave something to fold: "/a/b" with ".."
        // becomes "/a", and "." with "sub" becomes "sub".
        if (dirName.contains(CkuvChar('/')) || path == dot || dirName == dotDot) {
            newPath = cleanPath(newPath);
            // A leading ".." means the target lies above the relative starting point, as with "."
            // and "..". It is made absolute so that further steps upward have real components to
            // remove.
            if (newPath.startsWith(dotDot))
                newPath = CkuvFileInfo(newPath).absoluteFilePath();
        }
    }
    if (!CkuvFileInfo(newPath).exists())
        return false;
    d_ptr->setPath(newPath);
    return true;
}

bool CkuvDir::cdUp() { return cd(CkuvString::fromLatin1("..")); }

namespace {
// Shared guard for calls that take a name. filePath() turns an empty name into the directory's own
// path, so without this check rmdir() would be aimed at the directory itself.
bool checkName(const CkuvString &name, const char *message)
{
    if (name.isEmpty()) {
        kuvDebug("%s", message);
        return false;
    }
    return true;
}
} // namespace

// Uses the engine only to carry out the call; the target is the full path from filePath(), so an
// absolute name ignores this directory. Neither this nor the other creating, removing and renaming
// calls mark the cached listing stale, so call refresh() before relying on count() again.
bool CkuvDir::mkdir(const CkuvString &name) const
{
    if (!checkName(name, "CkuvDir::mkdir: Empty or null file name(s)") || !d_ptr->data->engine)
        return false;
    return d_ptr->data->engine->mkdir(filePath(name), false);
}

// Differs from mkdir() only in the flag passed to the engine; rmpath() and rmdir() are paired in
// the same way.
bool CkuvDir::mkpath(const CkuvString &name) const
{
    if (!checkName(name, "CkuvDir::mkpath: Empty or null file name(s)") || !d_ptr->data->engine)
        return false;
    return d_ptr->data->engine->mkdir(filePath(name), true);
}

bool CkuvDir::rmdir(const CkuvString &name) const
{
    if (!checkName(name, "CkuvDir::rmdir: Empty or null file name(s)") || !d_ptr->data->engine)
        return false;
    return d_ptr->data->engine->rmdir(filePath(name), false);
}

bool CkuvDir::rmpath(const CkuvString &name) const
{
    if (!checkName(name, "CkuvDir::rmpath: Empty or null file name(s)") || !d_ptr->data->engine)
        return false;
    return d_ptr->data->engine->rmdir(filePath(name), true);
}

// Goes through CkuvFile, so unlike rmdir() it does not need this directory's engine.
bool CkuvDir::remove(const CkuvString &name)
{
    if (!checkName(name, "CkuvDir::remove: Empty or null file name"))
        return false;
    return CkuvFile::remove(filePath(name));
}

bool CkuvDir::exists(const CkuvString &name) const
{
    if (!checkName(name, "CkuvDir::exists: Empty or null file name"))
        return false;
    return CkuvFile::exists(filePath(name));
}

bool CkuvDir::rename(const CkuvString &oldName, const CkuvString &newName)
{
    if (oldName.isEmpty() || newName.isEmpty()) {
        kuvDebug("CkuvDir::rename: Empty or null file name(s)");
        return false;
    }
    if (!d_ptr->data->engine)
        return false;
    CkuvFile file(filePath(oldName));
    if (!file.exists())
        return false;
    return file.rename(filePath(newName));
}

// Copies the text once from left to right and decides at each slash what the next component means.
// It works on text alone and never asks the file system. "/a/b/../c" copies "/a/b", cuts back to
// "/a" at the ".." and ends as "/a/c".
CkuvString CkuvDir::cleanPath(const CkuvString &path)
{
    if (path.isEmpty())
        return path;
    const int len = path.size();
    const unsigned short *p = reinterpret_cast<const unsigned short *>(path.unicode());
    std::vector<unsigned short> out;
    out.reserve(size_t(len));
    // Counts the copied slashes whose component a later ".." may remove.
    int levels = 0;
    // Position in out of the last copied slash, or -1 when there is none or it has just been cut
    // away.
    int lastSlash = -1;
    int i = 0;
    if (len >= 2 && p[0] == '.' && p[1] == '/') {
        i = 2;
        // The extra slashes must go too: ".//a" would otherwise come out as "/a" and turn a
        // relative path into an absolute one.
        while (i < len && p[i] == '/')
            ++i;
    }
    auto lastSlashInOutput = [&out]() {
        for (int k = int(out.size()) - 1; k >= 0; --k)
            if (out[size_t(k)] == '/')
                return k;
        return -1;
    };
    auto copySlash = [&]() {
        lastSlash = int(out.size());
        out.push_back('/');
    };
    for (; i < len; ++i) {
        if (p[i] != '/') {
            out.push_back(p[i]);
            continue;
        }
        // Moves to the last slash of a run, so "a//b" is treated as "a/b".
        while (i + 1 < len && p[i + 1] == '/')
            ++i;
        if (i + 1 == len) {
            // A final slash is copied only when no slash position is known. This keeps "/" and
            // also "/a/../", whose output has been cut to nothing by this point.
            if (lastSlash == -1) {
                copySlash();
                ++levels;
            }
            break;
        }
        const bool dot = p[i + 1] == '.';
        if (dot && i + 2 < len && p[i + 2] == '/') {
            ++i; // the loop moves on to the next slash
            continue;
        }
        // A final "." is dropped together with its slash, so "/a/." gives "/a"; for "/." the root
        // has to be put back.
        if (dot && i + 2 == len) {
            if (out.empty())
                out.push_back('/');
            break;
        }
        if (dot && i + 2 < len && p[i + 2] == '.' && (i + 3 == len || p[i + 3] == '/')) {
            // With no counted level to remove, the slash and the ".." are kept, so "../../a" comes
            // back unchanged. levels is left at 0 so that a following ".." does not cancel this
            // one.
            if (levels == 0) {
                copySlash();
                continue;
            }
            // After an earlier cut the position is unknown and the output is searched. In
            // "/a/b/../.." the first ".." leaves "/a", and the search then finds the slash at 0
            // for the second.
            const int cut = lastSlash != -1 ? lastSlash : lastSlashInOutput();
            if (i + 3 < len) {
                if (cut == -1) {
                    copySlash();
                    continue;
                }
                // Removes the slash along with the component, because the slash after ".." is
                // handled next and will supply a new one.
                out.resize(size_t(cut));
                --levels;
                lastSlash = -1;
                i += 2; // the loop moves on to the slash after ".."
                continue;
            }
            // At the end of the path no slash follows, so this one is kept: "/a/.." is cut to "/".
            // For longer results the step below removes it.
            out.resize(cut == -1 ? 0 : size_t(cut + 1));
            break;
        }
        copySlash();
        ++levels;
    }
    // Drops a trailing slash except where it marks a root: "/" has length 1, and "C:/" has length
    // 3 with a colon in second place.
    if (out.size() > 1 && out.back() == '/' && !(out.size() == 3 && out[1] == ':'))
        out.pop_back();
    // An already clean path is returned as it is, without building a new string from the buffer.
    if (int(out.size()) == len && std::equal(out.begin(), out.end(), p))
        return path;
    return CkuvString::fromUtf16(out.data(), int(out.size()));
}

bool CkuvDir::isRelativePath(const CkuvString &path) { return CkuvFileInfo(path).isRelative(); }

// One matching pattern is enough, and it must cover the whole name. Letter case is ignored
// whatever the file system does; an empty list matches nothing.
bool CkuvDir::match(const CkuvStringList &patterns, const CkuvString &fileName)
{
    for (int i = 0; i < patterns.count(); ++i) {
        if (CkuvRegExp(patterns.at(i), CkuvString::CaseInsensitive, CkuvRegExp::WildcardPattern).exactMatch(fileName))
            return true;
    }
    return false;
}

bool CkuvDir::match(const CkuvString &filter, const CkuvString &fileName)
{
    return match(nameFiltersFromString(filter), fileName);
}

CkuvStringList CkuvDir::nameFiltersFromString(const CkuvString &filter)
{
    // A space separates patterns only if there is no ';'. "*.cpp *.h" and "*.cpp; *.h" both give
    // two patterns, the second after trimming. Empty parts are kept, so callers must expect them.
    const CkuvChar sep = (!filter.contains(CkuvChar(';')) && filter.contains(CkuvChar(' '))) ? CkuvChar(' ') : CkuvChar(';');
    CkuvStringList parts = filter.split(sep, CkuvString::KeepEmptyParts);
    for (int i = 0; i < parts.count(); ++i)
        parts[i] = parts.at(i).trimmed();
    return parts;
}

CkuvChar CkuvDir::separator() { return CkuvChar('/'); }
CkuvString CkuvDir::convertSeparators(const CkuvString &path) { return path; }
void CkuvDir::addResourceSearchPath(const CkuvString &) {}
CkuvList<CkuvFileInfo> CkuvDir::drives() { return CkuvFSFileEngine::drives(); }
// Also affects existing objects with a relative path: they store only the text and look up the
// current directory each time an absolute path is requested.
bool CkuvDir::setCurrent(const CkuvString &path) { return CkuvFSFileEngine::setCurrentPath(path); }
CkuvString CkuvDir::currentPath() { return CkuvFSFileEngine::currentPath(CkuvString()); }
CkuvString CkuvDir::homePath() { return CkuvFSFileEngine::homePath(); }
CkuvString CkuvDir::tempPath() { return CkuvFSFileEngine::tempPath(); }
CkuvString CkuvDir::rootPath() { return CkuvFSFileEngine::rootPath(); }

} // namespace Zarvik
