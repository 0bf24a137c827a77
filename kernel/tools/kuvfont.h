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
    // Face 0 of the file; key "default" and no face when it cannot be read.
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

private:
    CkuvFontData *d;
};

} // namespace Zarvik
