/*
 * Backs a pixel occupancy map with a bit array sized to its rectangle, and starts every setRect()
 * with all bits clear.
 */
#include "plot/items/kuvplotpixelmatrix.h"

namespace Zarvik {

namespace {
int bitsFor(const CkuvRect &rect)
{
    // Multiplied in 64 bits, so large sides cannot overflow int before the range check.
    const long long n = (long long)rect.width() * rect.height();
    return n > 0 && n < 0x7fffffff ? int(n) : 0;
}
} // namespace

CkuvPlotPixelMatrix::CkuvPlotPixelMatrix(const CkuvRect &rect) : CkuvBitArray(bitsFor(rect)), m_rect(rect) {}

CkuvPlotPixelMatrix::~CkuvPlotPixelMatrix() {}

void CkuvPlotPixelMatrix::setRect(const CkuvRect &rect)
{
    if (rect != m_rect) {
        m_rect = rect;
        resize(bitsFor(rect));
    }
    fill(false);
}

} // namespace Zarvik
