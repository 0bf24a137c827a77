#include "painting/platform/kuvdefaultface_p.h"

namespace Zarvik {

cairo_font_face_t *kuvDefaultFace(const CkuvFont &) { return nullptr; }

// fontconfig falls back character by character on its own.
cairo_font_face_t *kuvFallbackFace(const CkuvFont &, cairo_font_face_t *, const std::string &) { return nullptr; }

} // namespace Zarvik
