/*
 * Declares a directory as a value: a path plus name filters, filter flags and sorting, with
 * listings produced on demand. The constructors and setters fix the stored settings, and the
 * listing calls use them unless an argument overrides them for that one call. count() and
 * operator[] read a cached listing, which refresh() or a change of path or settings invalidates.
 * The calls that take a name resolve it against the stored path first, while the static functions
 * need no object.
 */
#pragma once
// One directory: filtered and sorted listings, path arithmetic, creating
// and removing directories, and the process's current, home, temporary and
// root directories. cleanPath is the one path-cleaning rule of the kernel.

#include "kernel/file/kuvfileinfo.h"
#include "kernel/kuvflags.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"

namespace Zarvik {

class CkuvDirPrivate;

class KUV_EXPORT CkuvDir {
public:
    enum Filter {
        NoFilter = 0,
        ListDirs = 0x0001,
        ListFiles = 0x0002,
        ListDrives = 0x0004,
        SkipSymLinks = 0x0008,
        NeedReadable = 0x0010,
        NeedWritable = 0x0020,
        NeedExecutable = 0x0040,
        ListHidden = 0x0100,
        ListSystem = 0x0200,
        DirsPassNameFilters = 0x0400,
        CaseSensitiveNames = 0x0800,
        SkipDotDirs = 0x2000,
        SkipDotDot = 0x4000,
        // Stands for "use the stored setting". All bits are set in -1, so it has to be compared as
        // a whole before single flags are tested.
        InheritFilter = -1
    };
    typedef CkuvFlags<Filter> Filters;
    enum SortFlag {
        ByName = 0x00,
        ByTime = 0x01,
        BySize = 0x02,
        // Has the bits of both ByTime and BySize (0x01 | 0x02 = 0x03), so the key must be compared
        // after masking with SortKeyMask and not tested bit by bit.
        KeepOrder = 0x03,
        DirsBeforeFiles = 0x04,
        ReverseOrder = 0x08,
        IgnoreLetterCase = 0x10,
        DirsAfterFiles = 0x20,
        BySuffix = 0x80,
        // Covers the key values alone: 0x80 | 0x02 | 0x01 = 0x83. Grouping, reversal and letter
        // case lie outside it and can be combined with any key.
        SortKeyMask = 0x83,
        InheritSort = -1
    };
    typedef CkuvFlags<SortFlag> SortFlags;

    CkuvDir(const CkuvDir &other);
    // Not explicit, so a CkuvString converts to a CkuvDir where one is expected. An empty path
    // means ".".
    CkuvDir(const CkuvString &path = CkuvString());
    CkuvDir(const CkuvString &path, const CkuvString &nameFilter, SortFlags sort = SortFlags(CkuvFlag(ByName | IgnoreLetterCase)),
            Filters filters = Filters(CkuvFlag(ListDirs | ListFiles | ListDrives | SkipSymLinks)));
    ~CkuvDir();

    CkuvDir &operator=(const CkuvDir &other);
    CkuvDir &operator=(const CkuvString &path);
    bool operator==(const CkuvDir &other) const;
    bool operator!=(const CkuvDir &other) const { return !operator==(other); }

    CkuvString path() const;
    void setPath(const CkuvString &path);
    CkuvString dirName() const;
    CkuvStringList nameFilters() const;
    void setNameFilters(const CkuvStringList &nameFilters);
    Filters filter() const;
    void setFilter(Filters filters);
    SortFlags sorting() const;
    void setSorting(SortFlags sort);
    // Const because it changes only the state of the cache, not the path or the settings.
    void refresh() const;

    // Each default takes over the stored value separately, so a caller can override the filters
    // and keep the sorting.
    CkuvStringList entryList(Filters filters = Filters(CkuvFlag(InheritFilter)),
                             SortFlags sort = SortFlags(CkuvFlag(InheritSort))) const;
    CkuvStringList entryList(const CkuvStringList &nameFilters, Filters filters = Filters(CkuvFlag(InheritFilter)),
                             SortFlags sort = SortFlags(CkuvFlag(InheritSort))) const;
    CkuvList<CkuvFileInfo> entryInfoList(Filters filters = Filters(CkuvFlag(InheritFilter)),
                                         SortFlags sort = SortFlags(CkuvFlag(InheritSort))) const;
    CkuvList<CkuvFileInfo> entryInfoList(const CkuvStringList &nameFilters,
                                         Filters filters = Filters(CkuvFlag(InheritFilter)),
                                         SortFlags sort = SortFlags(CkuvFlag(InheritSort))) const;
    int count() const;
    CkuvString operator[](int index) const;

    bool isReadable() const;
    bool exists() const;
    bool isRoot() const;
    bool isRelative() const;
    bool makeAbsolute();
    CkuvString absolutePath() const;
    CkuvString canonicalPath() const;
    // filePath() keeps a relative directory relative, while absoluteFilePath() starts from the
    // current directory. relativeFilePath() goes the other way, from a file name to a path seen
    // from here.
    CkuvString filePath(const CkuvString &name) const;
    CkuvString absoluteFilePath(const CkuvString &name) const;
    CkuvString relativeFilePath(const CkuvString &fileName) const;
    bool cd(const CkuvString &dirName);
    bool cdUp();

    bool mkdir(const CkuvString &name) const;
    bool mkpath(const CkuvString &name) const;
    bool rmdir(const CkuvString &name) const;
    bool rmpath(const CkuvString &name) const;
    bool remove(const CkuvString &name);
    bool exists(const CkuvString &name) const;
    bool rename(const CkuvString &oldName, const CkuvString &newName);

    // Purely textual: removing "b/.." from a path can change its target when b is a symbolic link.
    // Use canonicalPath() where the engine's resolved name is needed.
    static CkuvString cleanPath(const CkuvString &path);
    static bool isRelativePath(const CkuvString &path);
    static bool isAbsolutePath(const CkuvString &path) { return !isRelativePath(path); }
    static bool match(const CkuvStringList &patterns, const CkuvString &fileName);
    static bool match(const CkuvString &filter, const CkuvString &fileName);
    static CkuvStringList nameFiltersFromString(const CkuvString &filter);
    static CkuvChar separator();
    static CkuvString convertSeparators(const CkuvString &path);
    static void addResourceSearchPath(const CkuvString &path);
    static CkuvList<CkuvFileInfo> drives();
    static bool setCurrent(const CkuvString &path);
    static CkuvString currentPath();
    static CkuvString homePath();
    static CkuvString tempPath();
    static CkuvString rootPath();
    // Takes a snapshot: the object stores the path of this moment and does not follow a later
    // setCurrent().
    static CkuvDir current() { return CkuvDir(currentPath()); }

private:
    // Owned by this object alone and deleted in the destructor. The copy constructor and the
    // assignment are written by hand so that two objects share the data behind it but not this
    // pointer.
    CkuvDirPrivate *d_ptr;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvDir::Filters)
KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvDir::SortFlags)

} // namespace Zarvik
