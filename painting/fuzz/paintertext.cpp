// Texts from outside (language files, data values): any bytes are measured
// and drawn, the repaired text is well-formed UTF-8, and the painter still
// draws afterwards (cairo leaves a context unusable after bad UTF-8).
#include "painting/kuvpainter_p.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

using namespace Zarvik;

namespace {

bool wellFormed(const std::string &s)
{
    return kuvSafeUtf8(s) == s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size > 256 ? 256 : size);
    const std::string safe = kuvSafeUtf8(text);
    if (!wellFormed(safe))
        abort();

    static CkuvImage image(64, 32, KUV::FormatArgb32);
    static CkuvFont font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    CkuvPainter p(&image);
    p.setFont(font);
    p.metricsText(text);
    p.drawText(CkuvRectF(0, 0, 64, 32), text, 4 | 0x80);
    p.drawTextItem(1, 20, text);

    // The context must still draw: a solid pixel in the corner.
    p.setCompositionOperator(CkuvPainter::CompositionSource);
    p.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    p.drawRect(0, 0, 1, 1);
    cairo_surface_flush(image.surface());
    if (*reinterpret_cast<const uint32_t *>(image.scanLine(0)) != 0xffff0000u)
        abort();
    return 0;
}
