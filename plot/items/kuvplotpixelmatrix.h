#pragma once
#include "kernel/kuvbitarray.h"
#include "kernel/tools/kuvrect.h"

namespace Zarvik {

// One bit per pixel of a rectangle, row after row: which pixels are already used.
class KUV_EXPORT CkuvPlotPixelMatrix : public CkuvBitArray {
public:
    explicit CkuvPlotPixelMatrix(const CkuvRect &rect);
    ~CkuvPlotPixelMatrix();

    // Clears every bit; resizes when the rectangle changes.
    void setRect(const CkuvRect &rect);
    CkuvRect rect() const { return m_rect; }

    // True when the pixel was used already; a pixel outside the rectangle counts as used.
    inline bool claimPixel(int x, int y)
    {
        const int w = m_rect.width();
        const int dx = x - m_rect.left(), dy = y - m_rect.top();
        if (dx < 0 || dx >= w || dy < 0 || dy >= m_rect.height())
            return true;
        const int i = dy * w + dx;
        const bool was = testBit(i);
        if (!was)
            setBit(i);
        return was;
    }

private:
    CkuvRect m_rect;
};

} // namespace Zarvik
