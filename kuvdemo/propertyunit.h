#pragma once
// The demonstration object with one property of every basic type, the
// console tests that run on it and on the style-sheet parser, and the
// stream operators that print a rectangle and a polygon.

#include "kernel/kuvobject.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvrect.h"

#include <cstdint>
#include <ostream>

namespace Zarvik {

class KUV_EXPORT PropertyUnit : public CkuvObject {
public:
    PropertyUnit();
    ~PropertyUnit() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    void writeRectValue(const CkuvRect &rect);

private:
    bool boolValue = false;
    char charValue = 'a';
    std::uint8_t uCharValue = 129;
    std::int16_t shortValue = 1234;
    std::uint16_t uShortValue = 177;
    std::uint32_t uLongValue = 65537;
    std::int32_t longValue = 65537;
    std::int32_t intValue = -1;
    std::uint32_t uIntValue = 4294967295u;
    std::int64_t longLongValue = -1;
    std::uint64_t uLongLongValue = 18446744073709551615ull;
    double doubleValue = 0.0183;
    float floatValue = 0.0184f;
    CkuvRect rectValue{10, 10, 100, 180};
    CkuvImage imageValue;
    CkuvPolygon polygonValue;
};

// x y width height, no line end.
KUV_EXPORT std::ostream &operator<<(std::ostream &out, const CkuvRect &rect);
// The point count, then each point's x and y, with no separators.
KUV_EXPORT std::ostream &operator<<(std::ostream &out, const CkuvPolygon &polygon);

// The console test of the property system on a PropertyUnit.
KUV_EXPORT void propertyTest();

} // namespace Zarvik
