// Threads: fonts are made and drawn with on any thread; the locks guard the
// table of font files read and the table of bold and italic faces.

#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvfont_p.h"
#include "kernel/file/kuvfilegate.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

#include <algorithm>
#include <atomic>
#include <cairo-ft.h>
#include <ctime>
#include <fcntl.h>
#include <ft2build.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include FT_FREETYPE_H

namespace Zarvik {

namespace {

// Font files larger than this are refused.
const kint64 maxFontBytes = 128 * 1024 * 1024;

typedef std::shared_ptr<const CkuvByteArray> FontBytes;

// How many times a font file was read whole.
std::atomic<kint64> fileReads{0};

// A font file's bytes as read, and whether the file's identity alone tells
// that the file is unchanged since.
struct CkuvFontFile {
    std::weak_ptr<const CkuvByteArray> bytes;
    bool settled = false;
};

// Whether the open file was last changed well before now: a file system's
// clock may keep its times in ticks of up to two seconds (FAT), and a
// rewrite of the same size within the tick of the last change keeps size and
// times. Once that tick is over, every change gives the file new times.
bool changedLongAgo(int fd, std::time_t now)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    const std::time_t changed = std::max<std::time_t>(st.st_mtime, st.st_ctime);
    return now - changed >= 3;
}

// A font file's bytes, read whole into memory through the gate. A face never
// reads its file again, so a file cut short or rewritten in place under it
// (a copy over it) changes nothing the face holds. The faces of one file
// share one copy while any of them lives. The file's identity finds that
// copy; it is taken without reading only when the copy was read after the
// file's last change had left the clock's tick (see changedLongAgo).
// Otherwise the bytes read decide. Any thread; the lock guards the table.
FontBytes fontBytes(const std::string &path, kint64 maxBytes, std::string *why)
{
    const int fd = CkuvFileGate::openRegular(path, O_RDONLY, 0, why);
    if (fd < 0)
        return nullptr;
    // The time first: a change after it falls in a later tick.
    const std::time_t now = std::time(nullptr);
    // The file as opened: its path and the system's identity of it.
    std::string key = kuv_file_identity(fd);
    if (!key.empty())
        key = path + '\n' + key;
    const bool settled = !key.empty() && changedLongAgo(fd, now);
    static CkuvMutex lock;
    static std::map<std::string, CkuvFontFile> files;
    if (settled) {
        CkuvMutexLocker locker(&lock);
        const auto it = files.find(key);
        const FontBytes shared = it == files.end() || !it->second.settled ? nullptr : it->second.bytes.lock();
        if (shared && shared->size() <= maxBytes) {
            ::close(fd);
            return shared;
        }
    }
    CkuvByteArray bytes;
    const bool read = CkuvFileGate::readDescriptor(fd, maxBytes, &bytes, why);
    ::close(fd);
    if (!read)
        return nullptr;
    ++fileReads;
    if (key.empty())
        return std::make_shared<const CkuvByteArray>(bytes);
    CkuvMutexLocker locker(&lock);
    auto it = files.find(key);
    if (const FontBytes shared = it == files.end() ? nullptr : it->second.bytes.lock()) {
        if (*shared == bytes) {
            it->second.settled = it->second.settled || settled;
            return shared;
        }
    }
    FontBytes made = std::make_shared<const CkuvByteArray>(bytes);
    for (it = files.begin(); it != files.end();)
        it = it->second.bytes.expired() ? files.erase(it) : std::next(it);
    files[key] = CkuvFontFile{made, settled};
    return made;
}

// The FreeType library and face behind one cairo face, over the file's
// bytes. cairo may keep the face after the last font lets it go (a
// painter's context, its font caches), so the face's own destruction
// releases them.
struct CkuvFreetypeData {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FontBytes bytes;
};

cairo_user_data_key_t freetypeKey;

void releaseFreetype(void *p)
{
    CkuvFreetypeData *ft = static_cast<CkuvFreetypeData *>(p);
    FT_Done_Face(ft->face);
    FT_Done_FreeType(ft->library);
    delete ft;
}

cairo_font_face_t *openFace(const FontBytes &bytes)
{
    // The file is closed already: no lock on it while the program runs (on
    // Windows none that stops it being replaced).
    CkuvFreetypeData *ft = new CkuvFreetypeData;
    ft->bytes = bytes;
    if (FT_Init_FreeType(&ft->library) != 0) {
        delete ft;
        return nullptr;
    }
    if (FT_New_Memory_Face(ft->library, reinterpret_cast<const FT_Byte *>(ft->bytes->constData()),
                           FT_Long(ft->bytes->size()), 0, &ft->face) != 0) {
        FT_Done_FreeType(ft->library);
        delete ft;
        return nullptr;
    }
    cairo_font_face_t *face = cairo_ft_font_face_create_for_ft_face(ft->face, 32);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(face, &freetypeKey, ft, releaseFreetype) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        releaseFreetype(ft);
        return nullptr;
    }
    return face;
}

// The checks go through the platform's calls, which take UTF-8 names on
// every system (Windows' narrow calls take its code page).
bool isFolder(const std::string &path)
{
    struct stat st;
    return kuv_stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool readableFile(const std::string &path)
{
    return !path.empty() && kuv_access(path.c_str(), R_OK) == 0 && kuv_is_regular_file(path.c_str()) == 1;
}

// A readable file named `name` in folder or below it (bounded depth, so a
// link cycle ends); empty when there is none.
std::string findInFolder(const std::string &folder, const std::string &name, int depth)
{
    const std::string here = folder + '/' + name;
    if (readableFile(here))
        return here;
    std::vector<CkuvByteArray> entries;
    if (depth == 0 || !kuv_folder_entries(folder.c_str(), &entries))
        return std::string();
    for (const CkuvByteArray &entry : entries) {
        if (entry.isEmpty() || entry.at(0) == '.')
            continue;
        const std::string sub = folder + '/' + entry.constData();
        if (isFolder(sub)) {
            const std::string found = findInFolder(sub, name, depth - 1);
            if (!found.empty())
                return found;
        }
    }
    return std::string();
}

// The bold and italic faces made for one plain face, over its bytes; they go
// with it.
struct CkuvStyledFaces {
    cairo_font_face_t *faces[4] = {};
    bool tried[4] = {};
};

cairo_user_data_key_t styledKey;

// Styled faces whose plain face went. cairo runs a face's user-data callback
// while it holds its own font locks (evicting the face from its font cache,
// a context taking another face), and destroying a face takes those locks
// again: the faces are destroyed later, by the next font call made outside
// cairo. Never freed: fonts held by other statics go after this unit's.
struct CkuvRetiredFaces {
    CkuvMutex lock; // guards faces; never held while calling cairo
    std::vector<cairo_font_face_t *> faces;
};

// Whether any face waits; read without the lock, set under it.
std::atomic<bool> anyRetired{false};

CkuvRetiredFaces &retiredFaces()
{
    static CkuvRetiredFaces *const retired = new CkuvRetiredFaces;
    return *retired;
}

// cairo's callback: keeps the faces for destroyRetiredFaces.
void releaseStyled(void *p)
{
    CkuvStyledFaces *styled = static_cast<CkuvStyledFaces *>(p);
    CkuvRetiredFaces &retired = retiredFaces();
    {
        CkuvMutexLocker locker(&retired.lock);
        for (cairo_font_face_t *face : styled->faces) {
            if (face)
                retired.faces.push_back(face);
        }
        anyRetired = !retired.faces.empty();
    }
    delete styled;
}

// Outside cairo's callbacks only.
void destroyRetiredFaces()
{
    CkuvRetiredFaces &retired = retiredFaces();
    if (!anyRetired.load())
        return;
    std::vector<cairo_font_face_t *> faces;
    {
        CkuvMutexLocker locker(&retired.lock);
        faces.swap(retired.faces);
        anyRetired = false;
    }
    for (cairo_font_face_t *face : faces)
        cairo_font_face_destroy(face);
}

// Drops a font's reference on its face, then the styled faces that this
// (or anything before) retired.
void releaseFace(cairo_font_face_t *face)
{
    if (face)
        cairo_font_face_destroy(face);
    destroyRetiredFaces();
}

} // namespace

struct CkuvFontData {
    std::string key = "default";
    CkuvRgba color = CkuvRgba(0, 0, 0, 255);
    CkuvMatrix matrix;
    int size = 16;
    bool bold = false;
    bool italic = false;
    cairo_font_face_t *face = nullptr;
    unsigned mask = 0;
};

CkuvFont::CkuvFont() : d(new CkuvFontData) {}

CkuvFont::CkuvFont(const std::string &fontFile) : CkuvFont()
{
    // The file as named, a relative name from the working folder: a font
    // named so and missing there is the default font, whatever the font
    // folders hold (findFile searches them for callers that want it).
    const std::string &file = fontFile;
    if (!readableFile(file))
        return;
    std::string why;
    const FontBytes bytes = fontBytes(file, maxFontBytes, &why);
    if (!bytes)
        kuvDebug("CkuvFont: cannot read %s: %s", file.c_str(), why.c_str());
    else if ((d->face = openFace(bytes)) != nullptr)
        d->key = file;
}

kint64 kuvFontFileReads() { return fileReads.load(); }

CkuvFont kuvFontFromFile(const std::string &path, kint64 maxBytes, std::string *why)
{
    CkuvFont font;
    if (const FontBytes bytes = fontBytes(path, maxBytes, why)) {
        font.d->face = openFace(bytes);
        if (font.d->face)
            font.d->key = path;
        else
            *why = "not a font file";
    }
    return font;
}

CkuvFont::CkuvFont(const CkuvFont &other) : CkuvFont()
{
    *this = other;
}

CkuvFont &CkuvFont::operator=(const CkuvFont &other)
{
    if (&other == this)
        return *this;
    cairo_font_face_t *face = other.d->face ? cairo_font_face_reference(other.d->face) : nullptr;
    releaseFace(d->face);
    *d = *other.d;
    d->face = face;
    return *this;
}

CkuvFont::~CkuvFont()
{
    releaseFace(d->face);
    delete d;
}

int CkuvFont::fontSize() const { return d->size; }
CkuvRgba CkuvFont::color() const { return d->color; }
bool CkuvFont::bold() const { return d->bold; }
bool CkuvFont::italic() const { return d->italic; }
CkuvMatrix CkuvFont::matrix() const { return d->matrix; }
void CkuvFont::setMatrix(const CkuvMatrix &matrix) { d->matrix = matrix; }

void CkuvFont::setFontSize(int size)
{
    if (size != d->size) {
        d->size = size;
        d->mask |= SizeResolved;
    }
}

void CkuvFont::setColor(const CkuvRgba &color)
{
    if (color != d->color) {
        d->color = color;
        d->mask |= ColorResolved;
    }
}

void CkuvFont::setBold(bool bold)
{
    if (bold != d->bold) {
        d->bold = bold;
        d->mask |= BoldResolved;
    }
}

void CkuvFont::setItalic(bool italic)
{
    if (italic != d->italic) {
        d->italic = italic;
        d->mask |= ItalicResolved;
    }
}

void CkuvFont::resolve(unsigned mask) { d->mask = mask; }
unsigned CkuvFont::resolve() const { return d->mask; }

void CkuvFont::resolve(unsigned mask, const CkuvFont &other)
{
    if ((mask & 0xfff) == 0xfff)
        return;
    if (!(mask & SizeResolved))
        d->size = other.d->size;
    if (!(mask & ColorResolved))
        d->color = other.d->color;
    if (!(mask & BoldResolved))
        d->bold = other.d->bold;
    if (!(mask & ItalicResolved))
        d->italic = other.d->italic;
}

CkuvFont CkuvFont::resolve(const CkuvFont &other) const
{
    CkuvFont result(other);
    if (*this == other && (d->mask == 0 || d->mask == other.d->mask)) {
        result.d->mask = d->mask;
        return result;
    }
    result.setFontSize(d->size);
    result.setColor(d->color);
    result.setBold(d->bold);
    result.setItalic(d->italic);
    result.d->matrix = d->matrix;
    result.d->mask = d->mask;
    result.resolve(d->mask, other);
    return result;
}

bool CkuvFont::operator==(const CkuvFont &other) const
{
    return d->key == other.d->key && d->color == other.d->color && d->size == other.d->size &&
           d->bold == other.d->bold && d->italic == other.d->italic && d->matrix == other.d->matrix;
}

const std::string &CkuvFont::key() const { return d->key; }
cairo_font_face_t *CkuvFont::dataPtr() const { return d->face; }

void CkuvFont::prepareHinting() const
{
    if (!d->face)
        return;
    cairo_matrix_t size, ctm;
    cairo_matrix_init_scale(&size, d->size, d->size);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_scaled_font_t *scaled = cairo_scaled_font_create(d->face, &size, &ctm, options);
    cairo_font_options_destroy(options);
    cairo_glyph_t *glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, "0", 1, &glyphs, &count, nullptr, nullptr, nullptr) ==
        CAIRO_STATUS_SUCCESS) {
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled, glyphs, count, &extents);
        cairo_glyph_free(glyphs);
    }
    cairo_scaled_font_destroy(scaled);
}

std::string CkuvFont::findFile(const std::string &name)
{
    if (name.empty())
        return std::string();
    if (readableFile(name))
        return name;
    if (name.find('/') != std::string::npos)
        return std::string();
    for (const char *folder : {"/usr/local/fonts", "/usr/local/share/fonts", "/usr/share/fonts"}) {
        const std::string file = findInFolder(folder, name, 4);
        if (!file.empty())
            return file;
    }
    return std::string();
}

std::string CkuvFont::findFileOrFallback(const std::string &preferred, const char *who)
{
    const std::string file = findFile(preferred);
    if (!file.empty())
        return file;
    static const char *const fallbacks[] = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    };
    for (const char *f : fallbacks) {
        if (readableFile(f)) {
            kuvDebug("%s: font file %s is missing; using %s", who, preferred.c_str(), f);
            return f;
        }
    }
    kuvDebug("%s: font file %s is missing and no fallback font was found; using the default font", who,
             preferred.c_str());
    return std::string();
}

cairo_font_face_t *CkuvFont::styledFace() const
{
    const int synth = (d->bold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (d->italic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
    destroyRetiredFaces();
    if (!d->face || !synth)
        return d->face;
    // Painters on several threads ask; the lock guards the faces' records.
    static CkuvMutex lock;
    CkuvMutexLocker locker(&lock);
    CkuvStyledFaces *styled = static_cast<CkuvStyledFaces *>(cairo_font_face_get_user_data(d->face, &styledKey));
    if (!styled) {
        styled = new CkuvStyledFaces;
        if (cairo_font_face_set_user_data(d->face, &styledKey, styled, releaseStyled) != CAIRO_STATUS_SUCCESS) {
            delete styled;
            return d->face;
        }
    }
    if (!styled->tried[synth]) {
        styled->tried[synth] = true;
        // A face of its own over the same bytes: the plain face is never
        // changed, and the file is not read again (it may have changed since).
        const CkuvFreetypeData *ft =
            static_cast<const CkuvFreetypeData *>(cairo_font_face_get_user_data(d->face, &freetypeKey));
        cairo_font_face_t *face = ft ? openFace(ft->bytes) : nullptr;
        if (face)
            cairo_ft_font_face_set_synthesize(face, unsigned(synth));
        else
            kuvDebug("CkuvFont::styledFace: cannot open %s for bold or italic, drawing it plain", d->key.c_str());
        styled->faces[synth] = face;
    }
    return styled->faces[synth] ? styled->faces[synth] : d->face;
}

// Held in the variant's own payload; never null there.
KUV_VARIANT_UNIT(CkuvFont, font, Font, CkuvVariant::Font)
KUV_VARIANT_TYPE_ID(CkuvFont)

} // namespace Zarvik
