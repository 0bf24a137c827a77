/*
 * Serves a fixed set of named members through kuv_metacall and exercises them from the console. A
 * name is looked up in the props table, and the index found picks the case that moves a value
 * between the member and the storage behind argv[0]. That pointer is untyped, so the caller must
 * pass storage of the type the table names. propertyTest works through property() and
 * setProperty() on a fresh unit, so its first reads show the members' initial values. The stream
 * operators format the rectangles and polygons in that output.
 */
#include "kuvdemo/propertyunit.h"

#include <climits>
#include <cstring>
#include <iostream>
#include <string>

namespace Zarvik {

std::ostream &operator<<(std::ostream &out, const CkuvRect &rect)
{
    // Right and bottom edges are inclusive, hence the + 1: left 10 and right 109 give width 100.
    return out << rect.left() << ' ' << rect.top() << ' ' << rect.right() - rect.left() + 1 << ' '
               << rect.bottom() - rect.top() + 1;
}

std::ostream &operator<<(std::ostream &out, const CkuvPolygon &polygon)
{
    // With the points (10,10), (20,20) and (30,30), as in propertyTest, the output is
    // 3101020203030.
    out << static_cast<unsigned>(polygon.size());
    for (int i = 0; i < polygon.size(); ++i)
        out << polygon.at(i).x() << polygon.at(i).y();
    return out;
}

PropertyUnit::PropertyUnit() : CkuvObject(nullptr) {}

PropertyUnit::~PropertyUnit()
{
    polygonValue = CkuvPolygon();
    imageValue = CkuvImage();
}

void PropertyUnit::writeRectValue(const CkuvRect &rect)
{
    std::cout << "write: " << rect << std::endl;
    rectValue = rect;
}

namespace {

// Each value is also the index of its row in props, so both lists must keep the same order. None
// stands after the last real entry: it is the number of rows, 17, and the answer for a name that
// is not found.
enum Prop { Bool, Char, UChar, Short, UShort, ULong, Long, Int, UInt, LongLong, ULongLong, Double, Float, Rect, Image,
            Polygon, Reregister, None };

struct PropName {
    const char *name;
    const char *type;
};

const PropName props[] = {
    {"boolValue", "bool"},           {"charValue", "char"},       {"uCharValue", "uint8"},
    {"shortValue", "short"},         {"uShortValue", "ushort"},   {"uLongValue", "ulong"},
    {"longValue", "long"},           {"intValue", "int"},         {"uIntValue", "uint"},
    {"longLongValue", "long long"},  {"uLongLongValue", "unsigned long long"},
    {"doubleValue", "double"},       {"floatValue", "float"},     {"rectValue", "CkuvRect"},
    {"imageValue", "CkuvImage"},     {"polygonValue", "CkuvPolygon"}, {"reregisterTimers", "void*"},
};

Prop find(const char *name)
{
    for (int i = 0; i < None; ++i)
        if (std::strcmp(props[i].name, name) == 0)
            return Prop(i);
    return None;
}

// The member's type fixes the number of bytes, so the target needs room for that many: two for
// shortValue, eight for doubleValue. Suits plain values only; CkuvRect, CkuvImage and CkuvPolygon
// are copied by their own operations in kuv_metacall.
template <typename T>
void copyOut(void *to, const T &member)
{
    std::memcpy(to, &member, sizeof member);
}

// Reads exactly as many bytes as the member has, so the source must already hold the member's
// type: with an int behind it, shortValue would take only two of the four bytes.
template <typename T>
void copyIn(T &member, const void *from)
{
    std::memcpy(&member, from, sizeof member);
}

} // namespace

// "long" and "ulong" name the platform's long in the property system, which
// is 64 bits wide here: they travel as long and are kept in 32 bits, so a
// read never leaves half a value behind and a write that does not fit in 32
// bits is refused.
bool PropertyUnit::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Both are needed even for ExistsProperty: a null argv gives false for a known name too.
    if (!argv || !name)
        return false;
    const Prop p = find(name);
    if (p == None)
        return false;
    switch (call) {
    case CkuvMetaProperty::ExistsProperty:
        return true;
    case CkuvMetaProperty::TypeNameProperty:
        *static_cast<std::string *>(argv[0]) = props[p].type;
        return true;
    case CkuvMetaProperty::ReadProperty: {
        void *to = argv[0];
        switch (p) {
        case Bool: copyOut(to, boolValue); break;
        case Char: copyOut(to, charValue); break;
        case UChar: copyOut(to, uCharValue); break;
        case Short: copyOut(to, shortValue); break;
        case UShort: copyOut(to, uShortValue); break;
        case ULong: *static_cast<unsigned long *>(to) = uLongValue; break;
        // Widening by assignment also carries the sign: a stored -1 arrives as -1, where four
        // copied bytes would not set the upper half.
        case Long: *static_cast<long *>(to) = longValue; break;
        case Int: copyOut(to, intValue); break;
        case UInt: copyOut(to, uIntValue); break;
        case LongLong: copyOut(to, longLongValue); break;
        case ULongLong: copyOut(to, uLongLongValue); break;
        case Double: copyOut(to, doubleValue); break;
        case Float: copyOut(to, floatValue); break;
        // This and the next two cases work on an object, so argv[0] must point to one already
        // constructed.
        case Rect:
            std::cout << "readRectValue: " << rectValue << std::endl;
            *static_cast<CkuvRect *>(to) = rectValue;
            break;
        case Image: static_cast<CkuvImage *>(to)->copyFrom(CkuvImage(imageValue)); break;
        case Polygon: *static_cast<CkuvPolygon *>(to) = CkuvPolygon(polygonValue); break;
        // reregisterTimers ends here: it exists and can be written but has no value to read.
        default: return false;
        }
        return true;
    }
    case CkuvMetaProperty::WriteProperty: {
        const void *from = argv[0];
        switch (p) {
        case Bool: copyIn(boolValue, from); break;
        case Char: copyIn(charValue, from); break;
        case UChar: copyIn(uCharValue, from); break;
        case Short: copyIn(shortValue, from); break;
        case UShort: copyIn(uShortValue, from); break;
        case ULong: {
            const unsigned long v = *static_cast<const unsigned long *>(from);
            if (v > UINT32_MAX)
                return false;
            uLongValue = std::uint32_t(v);
            break;
        }
        case Long: {
            const long v = *static_cast<const long *>(from);
            // Accepts -2147483648 to 2147483647; 2147483648 returns false before the member is
            // touched.
            if (v < INT32_MIN || v > INT32_MAX)
                return false;
            longValue = std::int32_t(v);
            break;
        }
        case Int: copyIn(intValue, from); break;
        case UInt: copyIn(uIntValue, from); break;
        case LongLong: copyIn(longLongValue, from); break;
        case ULongLong:
            copyIn(uLongLongValue, from);
            std::cout << "val: " << static_cast<unsigned long long>(uLongLongValue) << std::endl;
            break;
        case Double: copyIn(doubleValue, from); break;
        case Float: copyIn(floatValue, from); break;
        case Rect: writeRectValue(*static_cast<const CkuvRect *>(from)); break;
        case Image: imageValue.copyFrom(*static_cast<const CkuvImage *>(from)); break;
        case Polygon: polygonValue = CkuvPolygon(*static_cast<const CkuvPolygon *>(from)); break;
        // argv[0] points to a variable holding the void pointer, hence the extra dereference.
        // Nothing is stored in this object; the pointer goes straight to the base class.
        case Reregister: CkuvObject::reregisterTimers(*static_cast<void *const *>(from)); break;
        default: return false;
        }
        return true;
    }
    }
    return false;
}

void propertyTest()
{
    std::cout << "==============property test==============" << std::endl;
    PropertyUnit *unit = new PropertyUnit;
    std::cout << "bool property before: " << unit->property("boolValue").toBool() << std::endl;
    unit->setProperty("boolValue", CkuvVariant(true));
    std::cout << "bool property after: " << unit->property("boolValue").toBool() << std::endl;
    std::cout << "char property before: " << unsigned(unit->property("charValue").toChar().unicode()) << std::endl;
    unit->setProperty("charValue", CkuvVariant(102));
    std::cout << "char property after 1 : " << unsigned(unit->property("charValue").toChar().unicode()) << std::endl;
    unit->setProperty("charValue", CkuvVariant(122));
    std::cout << "char property after 2 : " << unit->property("charValue").toInt() << std::endl;
    std::cout << "uchar property before: " << unit->property("uCharValue").toInt() << std::endl;
    // 258 lies above the uint8 limit of 255, so the next line shows what becomes of a value that
    // does not fit.
    unit->setProperty("uCharValue", CkuvVariant(258));
    std::cout << "uchar property after: " << unit->property("uCharValue").toInt() << std::endl;

    // Reading rectValue logs a line of its own, so the rectangle appears on the line after the
    // label and the log text.
    std::cout << "CkuvRect property before: ";
    std::cout << unit->property("rectValue").toRect() << std::endl;
    unit->setProperty("rectValue", CkuvVariant(CkuvRect(20, 20, 400, 400)));
    std::cout << "CkuvRect property after: ";
    std::cout << unit->property("rectValue").toRect() << std::endl;
    const CkuvVariant rect1 = unit->property("rectValue");
    const CkuvVariant rect2 = unit->property("rectValue");
    std::cout << "CkuvRect isEqual: " << rect1.cmp(rect2) << std::endl;

    std::cout << "1 null image: " << unit->property("imageValue").isNull() << std::endl;
    // main builds a StyleSheetTest first, and that writes border.png for each rule of its sheet.
    // In another order this would load a file left by an earlier run, or find none.
    unit->setProperty("imageValue", CkuvVariant(CkuvImage(std::string("border.png"))));
    unit->property("imageValue").toImage().toPng("border2.png");
    const CkuvVariant image1 = unit->property("imageValue");
    const CkuvVariant image2 = unit->property("imageValue");
    std::cout << "null image: " << image1.isNull() << std::endl;
    std::cout << "equal image: " << image1.cmp(image2) << std::endl;

    // Rows for integer properties whose first and new values both fit an int. uIntValue starts at
    // 4294967295, which an int cannot hold, so it is handled after the loop with toUInt.
    struct IntStep {
        const char *label;
        const char *name;
        int value;
    };
    const IntStep ints[] = {{"short", "shortValue", 5368}, {"ushort", "uShortValue", 5369}, {"long", "longValue", 5370},
                            {"ulong", "uLongValue", 5371},  {"int", "intValue", 5372}};
    for (const IntStep &s : ints) {
        std::cout << s.label << " property: " << unit->property(s.name).toInt() << std::endl;
        unit->setProperty(s.name, CkuvVariant(s.value));
        std::cout << s.label << " property after: " << unit->property(s.name).toInt() << std::endl;
    }
    std::cout << "uint property: " << unit->property("uIntValue").toUInt() << std::endl;
    unit->setProperty("uIntValue", CkuvVariant(5373));
    std::cout << "uint property after: " << unit->property("uIntValue").toUInt() << std::endl;
    std::cout << "long long property: " << unit->property("longLongValue").toLongLong() << std::endl;
    // The largest signed 64-bit value, which a detour through int or double would change.
    unit->setProperty("longLongValue", CkuvVariant(9223372036854775807ll));
    std::cout << "long long property after: " << unit->property("longLongValue").toLongLong() << std::endl;
    std::cout << "ulonglong property: " << unit->property("uLongLongValue").toULongLong() << std::endl;
    unit->setProperty("uLongLongValue", CkuvVariant(5375ull));
    std::cout << "ulonglong property after: " << unit->property("uLongLongValue").toULongLong() << std::endl;
    std::cout << "double property: " << unit->property("doubleValue").toDouble() << std::endl;
    unit->setProperty("doubleValue", CkuvVariant(124.199));
    std::cout << "double property after: " << unit->property("doubleValue").toDouble() << std::endl;
    std::cout << "float property: " << unit->property("floatValue").toDouble() << std::endl;
    // The float is widened without loss, so turning the double back into a float gives the same
    // number.
    unit->setProperty("floatValue", CkuvVariant(double(124.189f)));
    std::cout << "float property after: " << unit->property("floatValue").toDouble() << std::endl;
    std::cout << "polygon property: " << unit->property("polygonValue").toPolygon() << std::endl;
    CkuvPolygon polygon;
    polygon.append(CkuvPoint(10, 10));
    polygon.append(CkuvPoint(20, 20));
    polygon.append(CkuvPoint(30, 30));
    unit->setProperty("polygonValue", CkuvVariant(polygon));
    std::cout << "polygon property after: " << unit->property("polygonValue").toPolygon() << std::endl;
    // No row of props carries this name, so kuv_metacall refuses it and the base class alone
    // decides what is stored and read back.
    std::cout << "valueT dynamic: " << unit->property("valueT").toInt() << std::endl;
    unit->setProperty("valueT", CkuvVariant(123));
    std::cout << "valueT dynamic after: " << unit->property("valueT").toInt() << std::endl;
    delete unit;
}

} // namespace Zarvik
