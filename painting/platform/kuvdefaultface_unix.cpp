#include "painting/platform/kuvdefaultface_p.h"

namespace Zarvik {

cairo_font_face_t *kuvDefaultFace(const CkuvFont &) { return nullptr; }

} // namespace Zarvik
