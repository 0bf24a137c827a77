#pragma once
// The face a painter draws with when its font names no file: on Linux the
// family "default" of cairo's own font selection (fontconfig's choice,
// kuvdefaultface_unix.cpp); Windows builds of cairo have no font selection
// of their own beyond a stroked stand-in, so a sans face file is taken
// (kuvdefaultface_win.cpp).

#include <cairo.h>

#include <string>

namespace Zarvik {

class CkuvFont;

// The face for a font without a file (bold and italic as the font asks);
// null: cairo's selection of the family "default".
cairo_font_face_t *kuvDefaultFace(const CkuvFont &font);
// For UTF-8 text that the default face lacks characters of, a face of the
// system that has them all (Chinese headers on a Latin system face); null:
// the current face draws the text. Only text drawn with the default face
// (current) falls back: a face the painter was given draws as it is.
cairo_font_face_t *kuvFallbackFace(const CkuvFont &font, cairo_font_face_t *current, const std::string &utf8);

} // namespace Zarvik
