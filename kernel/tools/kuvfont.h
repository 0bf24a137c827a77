#pragma once
// The text appearance: a font file's face, a size in pixels, a colour, bold
// and italic, and a mask of the properties set explicitly, by which a child's
// font is resolved against its parent's.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvrgba.h"

#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

namespace Zarvik {

struct CkuvFontData;

class KUV_EXPORT CkuvFont {
public:
    // Bits of the resolve mask.
    enum ResolveProperty { SizeResolved = 1, ColorResolved = 2, BoldResolved = 4, ItalicResolved = 8 };

    // Key "default", no face.
    CkuvFont();
    // Face 0 of the file as named (a relative name from the working folder,
    // no search); key "default" and no face when it cannot be read.
    explicit CkuvFont(const std::string &fontFile);
    CkuvFont(const CkuvFont &other);
    CkuvFont &operator=(const CkuvFont &other);
    ~CkuvFont();

    int fontSize() const;
    CkuvRgba color() const;
    bool bold() const;
    bool italic() const;
    // A changed value marks the property as set.
    void setFontSize(int size);
    void setColor(const CkuvRgba &color);
    void setBold(bool bold);
    void setItalic(bool italic);
    // The font matrix; setting it marks nothing in the resolve mask.
    CkuvMatrix matrix() const;
    void setMatrix(const CkuvMatrix &matrix);

    void resolve(unsigned mask);
    unsigned resolve() const;
    // Takes from other every property whose bit is not in mask.
    void resolve(unsigned mask, const CkuvFont &other);
    // This font over other: what this one did not set comes from other.
    CkuvFont resolve(const CkuvFont &other) const;

    bool operator==(const CkuvFont &other) const;
    bool operator!=(const CkuvFont &other) const { return !(*this == other); }
    bool isCopyOf(const CkuvFont &other) const { return d == other.d; }

    const std::string &key() const;
    // The cairo face on the file's FreeType face; null for "default".
    cairo_font_face_t *dataPtr() const;
    // Loads one glyph of the face at the font's size. The first glyph a
    // face loads computes its hinting tables (for a CJK face a walk over its
    // whole character map), so a program may have that done on another
    // thread while it reads its data; cairo serialises the face's use.
    void prepareHinting() const;

    // Finding fonts: the one place that turns a name into a font file and a
    // font into the face to draw with.
    //
    // The font file a name stands for: the name itself when it is a readable
    // path; otherwise, for a name without '/', a file of that name in the
    // font folders (/usr/local/fonts, /usr/local/share/fonts,
    // /usr/share/fonts and their sub-folders). Empty when nothing is found.
    // The constructor does not search: a caller that wants the search makes
    // the font from what this finds.
    static std::string findFile(const std::string &name);
    // The file of preferred when it is found; otherwise the first found of
    // the fallback fonts (a CJK face first, then common Latin faces), with
    // one line "<who>: font file <preferred> is missing; using <file>".
    // Empty, after saying so, when none is found.
    static std::string findFileOrFallback(const std::string &preferred, const char *who);
    // The face to draw this font with: dataPtr() when neither bold nor italic;
    // otherwise a face over the same bytes as dataPtr() with bold and italic
    // synthesised, one per style for dataPtr() and living as long as it
    // (never dataPtr(), which copies share). Null for "default".
    cairo_font_face_t *styledFace() const;

private:
    friend KUV_EXPORT CkuvFont kuvFontFromFile(const std::string &path, kint64 maxBytes, std::string *why);
    CkuvFontData *d;
};

} // namespace Zarvik
