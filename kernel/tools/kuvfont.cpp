#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace Zarvik {

namespace {

// The FreeType library and face behind one cairo face. cairo may keep the
// face after the last font lets it go (a painter's context, its font
// caches), so the face's own destruction releases them.
struct CkuvFreetypeData {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

cairo_user_data_key_t freetypeKey;

void releaseFreetype(void *p)
{
    CkuvFreetypeData *ft = static_cast<CkuvFreetypeData *>(p);
    FT_Done_Face(ft->face);
    FT_Done_FreeType(ft->library);
    delete ft;
}

cairo_font_face_t *openFace(const std::string &path)
{
    CkuvFreetypeData *ft = new CkuvFreetypeData;
    if (FT_Init_FreeType(&ft->library) != 0) {
        delete ft;
        return nullptr;
    }
    if (FT_New_Face(ft->library, path.c_str(), 0, &ft->face) != 0) {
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
    d->face = openFace(fontFile);
    if (d->face)
        d->key = fontFile;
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
    if (d->face)
        cairo_font_face_destroy(d->face);
    *d = *other.d;
    d->face = face;
    return *this;
}

CkuvFont::~CkuvFont()
{
    if (d->face)
        cairo_font_face_destroy(d->face);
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

// Held in the variant's own payload; never null there.
KUV_VARIANT_UNIT(CkuvFont, font, Font, CkuvVariant::Font)

} // namespace Zarvik
