// Two paths built from the bytes go through every set operation and check.
//
// Byte 0: bit 0 and bit 1 the fill rules. Then records: a command byte
// (bits 0-1: move, line, curve, close; bit 2: which path; bit 3: the point is
// two raw doubles of 8 bytes each instead of two signed bytes).
#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvpathclipper_p.h"

#include <stdint.h>
#include <string.h>

#include <cmath>

using namespace Zarvik;

namespace {

struct Reader {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;

    bool point(bool raw, CkuvPointF *p)
    {
        if (raw) {
            if (size - pos < 16)
                return false;
            double x, y;
            memcpy(&x, data + pos, 8);
            memcpy(&y, data + pos + 8, 8);
            pos += 16;
            *p = CkuvPointF(x, y);
            return true;
        }
        if (size - pos < 2)
            return false;
        *p = CkuvPointF(int8_t(data[pos]), int8_t(data[pos + 1]));
        pos += 2;
        return true;
    }
};

void consume(const CkuvPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        volatile double x = path.elementAt(i).x;
        (void)x;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Reader in{data, size, 1};
    CkuvPath paths[2];
    paths[0].setFillRule(data[0] & 1 ? CkuvPathData::WindingFill : CkuvPathData::OddEvenFill);
    paths[1].setFillRule(data[0] & 2 ? CkuvPathData::WindingFill : CkuvPathData::OddEvenFill);
    // Bounded so that each input stays quick.
    for (int records = 0; records < 48 && in.pos < size; ++records) {
        const uint8_t cmd = data[in.pos++];
        CkuvPath &p = paths[(cmd >> 2) & 1];
        const bool raw = cmd & 8;
        CkuvPointF a, b, c;
        switch (cmd & 3) {
        case 0:
            if (in.point(raw, &a))
                p.moveTo(a);
            break;
        case 1:
            if (in.point(raw, &a))
                p.lineTo(a);
            break;
        case 2:
            if (in.point(raw, &a) && in.point(raw, &b) && in.point(raw, &c))
                p.cubicTo(a, b, c);
            break;
        default:
            p.closeSubPath();
            break;
        }
    }
    consume(paths[0].intersected(paths[1]));
    consume(paths[0].united(paths[1]));
    consume(paths[0].subtracted(paths[1]));
    consume(paths[1].subtracted(paths[0]));
    consume(paths[0].simplified());
    (void)paths[0].intersects(paths[1]);
    (void)paths[0].contains(paths[1]);
    return 0;
}
