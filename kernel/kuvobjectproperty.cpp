// Typed and dynamic properties of CkuvObject.

#include "kernel/kuvobject.h"
#include "kernel/kuvobject_p.h"
#include "kernel/variant/kuvtypeinfo.h"

#include <climits>
#include <cstring>
#include <limits>

namespace Zarvik {

namespace {
// The exact C++ type behind an arithmetic property type name, so the class
// reads and writes storage of the size it declared.
enum Kind { NotArithmetic, KBool, KSChar, KShort, KInt, KLong, KLongLong, KUChar, KUShort, KUInt, KULong, KULongLong, KFloat, KDouble };

// Several names may share a kind: "int", "int32" and "signed" all lead to KInt.
struct KindName {
    const char *name;
    Kind kind;
};

const KindName kindNames[] = {
    {"bool", KBool}, {"char", KSChar}, {"signed char", KSChar}, {"int8", KSChar}, {"signed short", KShort},
    {"short", KShort}, {"int16", KShort}, {"signed long", KLong}, {"long", KLong}, {"int", KInt}, {"int32", KInt},
    {"signed", KInt}, {"signed int", KInt}, {"uint8", KUChar}, {"unsigned char", KUChar}, {"uchar", KUChar},
    {"ushort", KUShort}, {"uint16", KUShort}, {"unsigned short", KUShort}, {"ulong", KULong},
    {"unsigned long", KULong}, {"uint", KUInt}, {"uint32", KUInt}, {"unsigned int", KUInt}, {"unsigned", KUInt},
    {"offset_t", KULong}, {"size_t", KULong}, {"signed long long", KLongLong}, {"long long", KLongLong},
    {"int64", KLongLong}, {"unsigned long long", KULongLong}, {"ulonglong", KULongLong}, {"uint64", KULongLong},
    {"double", KDouble}, {"real", KDouble}, {"float", KFloat},
};

// Cuts after the first "::" only: "std::size_t" becomes "size_t", while "a::b::C" becomes "b::C".
std::string stripScope(const std::string &name)
{
    const std::size_t scope = name.find("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

// Names match as exact text, so a spelling that is not in the table, such as "long int", gives
// NotArithmetic and is handled like a non-number.
Kind kindOf(const std::string &key)
{
    for (const KindName &k : kindNames)
        if (key == k.name)
            return k.kind;
    return NotArithmetic;
}

// Storage for one arithmetic value of any kind.
union Cell {
    bool b;
    signed char sc;
    short s;
    int i;
    long l;
    long long ll;
    unsigned char uc;
    unsigned short us;
    unsigned int ui;
    unsigned long ul;
    unsigned long long ull;
    float f;
    double d;
    // Makes the cell 16 bytes, more than any of the numbers above needs.
    char raw[16];
};

template <typename T>
bool fitSigned(long long v, T &out)
{
    // The limits are inclusive and out is left alone on failure. For signed char, 127 passes and
    // 200 is refused instead of wrapping to a negative number.
    if (v < static_cast<long long>(std::numeric_limits<T>::min()) || v > static_cast<long long>(std::numeric_limits<T>::max()))
        return false;
    out = static_cast<T>(v);
    return true;
}

template <typename T>
bool fitUnsigned(const CkuvVariant &v, T &out)
{
    bool ok = false;
    const unsigned long long u = v.toULongLong(&ok);
    if (!ok) {
        // Negative values do not fit an unsigned property.
        return false;
    }
    // For unsigned char the limit is 255, so 300 is refused instead of being cut to 44.
    if (u > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
        return false;
    out = static_cast<T>(u);
    return true;
}

// Converts value into cell as kind; false when it cannot be converted or does not fit.
bool toCell(const CkuvVariant &value, Kind kind, Cell &cell)
{
    // Clears the bytes that a narrow kind leaves unused.
    std::memset(&cell, 0, sizeof cell);
    if (kind == KBool) {
        if (!value.canConvert(CkuvVariant::Bool))
            return false;
        cell.b = value.toBool();
        return true;
    }
    // Floating kinds need only a successful conversion. A float may lose precision here, as no
    // range or rounding check is made.
    if (kind == KFloat || kind == KDouble) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return false;
        if (kind == KFloat)
            cell.f = static_cast<float>(d);
        else
            cell.d = d;
        return true;
    }
    // Relies on the order of Kind: the unsigned kinds stand together from KUChar to KULongLong. A
    // new unsigned kind must go between them and get its own case.
    if (kind >= KUChar && kind <= KULongLong) {
        switch (kind) {
        case KUChar: return fitUnsigned(value, cell.uc);
        case KUShort: return fitUnsigned(value, cell.us);
        case KUInt: return fitUnsigned(value, cell.ui);
        case KULong: return fitUnsigned(value, cell.ul);
        default: return fitUnsigned(value, cell.ull);
        }
    }
    // The signed kinds are left. The value is read at full width first and then checked against
    // the narrower type; KLongLong needs no check.
    bool ok = false;
    const long long v = value.toLongLong(&ok);
    if (!ok)
        return false;
    switch (kind) {
    case KSChar: return fitSigned(v, cell.sc);
    case KShort: return fitSigned(v, cell.s);
    case KInt: return fitSigned(v, cell.i);
    case KLong: return fitSigned(v, cell.l);
    default: cell.ll = v; return true;
    }
}

// The variant of a cell the class filled: the mapped type, widened to 64
// bits only where the value would not fit.
CkuvVariant fromCell(const Cell &cell, Kind kind)
{
    switch (kind) {
    case KBool: return CkuvVariant(cell.b);
    case KSChar: return CkuvVariant(int(cell.sc));
    case KShort: return CkuvVariant(int(cell.s));
    case KInt: return CkuvVariant(cell.i);
    case KLong:
        // A long of 5 comes back as an int, while 3000000000, where long has 64 bits, comes back
        // as a long long. The variant's type can thus change with the value.
        return cell.l >= INT_MIN && cell.l <= INT_MAX ? CkuvVariant(int(cell.l)) : CkuvVariant(static_cast<long long>(cell.l));
    case KLongLong: return CkuvVariant(cell.ll);
    case KUChar: return CkuvVariant(static_cast<unsigned int>(cell.uc));
    case KUShort: return CkuvVariant(static_cast<unsigned int>(cell.us));
    case KUInt: return CkuvVariant(cell.ui);
    case KULong:
        return cell.ul <= UINT_MAX ? CkuvVariant(static_cast<unsigned int>(cell.ul))
                                   : CkuvVariant(static_cast<unsigned long long>(cell.ul));
    case KULongLong: return CkuvVariant(cell.ull);
    case KFloat: return CkuvVariant(static_cast<double>(cell.f));
    case KDouble: return CkuvVariant(cell.d);
    default: return CkuvVariant();
    }
}
} // namespace

void CkuvObject::setDynamicProperty(const std::string &name, const CkuvVariant &value)
{
    if (!name.empty())
        d_func()->dynamicProperties[name] = value;
}

// An unknown name gives an invalid variant. As an invalid variant can also be stored,
// findDynamicProperty() is the way to tell the two apart.
CkuvVariant CkuvObject::dynamicProperty(const std::string &name) const
{
    const auto &props = d_func()->dynamicProperties;
    auto it = props.find(name);
    return it == props.end() ? CkuvVariant() : it->second;
}

bool CkuvObject::findDynamicProperty(const std::string &name) const
{
    return !name.empty() && d_func()->dynamicProperties.count(name) != 0;
}

// An undeclared name becomes a dynamic property and gives true. False means an empty name or a
// value that does not convert to the declared type.
bool CkuvObject::setProperty(const std::string &name, const CkuvVariant &value)
{
    if (name.empty())
        return false;
    return typedWrite(name, value, true);
}

// Asks the class for the declared type name, brings the value into that type, and hands
// kuv_metacall() a pointer to the result. Numbers go through a Cell, other types through a copy of
// the variant. With dynamicFallback false, as for queued writes, an undeclared name is refused.
bool CkuvObject::typedWrite(const std::string &name, const CkuvVariant &value, bool dynamicFallback)
{
    std::string declared;
    void *typeArgv[] = {&declared};
    // This call both tests whether the property is declared and fills in its type name.
    if (!kuv_metacall(CkuvMetaProperty::TypeNameProperty, name.c_str(), typeArgv)) {
        if (!dynamicFallback)
            return false;
        setDynamicProperty(name, value);
        return true;
    }
    const std::string key = stripScope(declared);
    const Kind kind = kindOf(key);
    if (kind != NotArithmetic) {
        Cell cell;
        // A number that does not fit falls through to the message at the end, and the property
        // keeps its old value.
        if (toCell(value, kind, cell)) {
            void *argv[] = {&cell};
            kuv_metacall(CkuvMetaProperty::WriteProperty, name.c_str(), argv);
            return true;
        }
    } else {
        const unsigned id = kuvPropertyTypeId(declared);
        // A copy, because convert() below changes the variant in place and the caller's value must
        // stay as it is.
        CkuvVariant v = value;
        bool typed = false;
        if (id != 0) {
            // A value that already has the declared type skips the conversion.
            typed = v.userType() == int(id) || v.convert(static_cast<CkuvVariant::Type>(id));
        } else if (findDynamicProperty(name)) {
            // The type name is unknown and a dynamic value exists under this name, so that value
            // is replaced. property() checks in the same order and reads it back.
            setDynamicProperty(name, value);
            return true;
        } else if (key == "void*" || declared == "void*") {
            typed = v.userType() == CkuvTypeInfo::VoidStar;
        } else if (v.userType() >= 256) {
            // A registered type passes only under its own name.
            const char *held = CkuvTypeInfo::typeName(v.userType());
            // The held type's scope may be missing from the declaration or the other way round: a
            // declared "KUV::Foo" accepts a held "Foo", because both are compared without scope.
            typed = held && (declared == held || key == stripScope(held));
        } else {
            // Enumerations and other undeclared names take an int.
            Cell cell;
            // An enumeration given 2 is written as the int 2. A value outside the range of int
            // fails in toCell() and ends at the message below.
            if (toCell(value, KInt, cell)) {
                void *argv[] = {&cell};
                kuv_metacall(CkuvMetaProperty::WriteProperty, name.c_str(), argv);
                return true;
            }
        }
        if (typed) {
            // The class reads straight from the variant's own storage, which by now holds the
            // declared type.
            void *argv[] = {v.data()};
            kuv_metacall(CkuvMetaProperty::WriteProperty, name.c_str(), argv);
            return true;
        }
    }
    kuvDebug("CkuvObject::setProperty: cannot convert the value of property %s to %s", name.c_str(), declared.c_str());
    return false;
}

// The reading side of typedWrite(), with the same order of cases. The class fills storage prepared
// for the declared type, and that is wrapped in a variant.
CkuvVariant CkuvObject::property(const std::string &name)
{
    if (name.empty())
        return CkuvVariant();
    std::string declared;
    void *typeArgv[] = {&declared};
    if (!kuv_metacall(CkuvMetaProperty::TypeNameProperty, name.c_str(), typeArgv))
        return dynamicProperty(name);
    const std::string key = stripScope(declared);
    const Kind kind = kindOf(key);
    if (kind != NotArithmetic) {
        Cell cell;
        // Cleared first, so a class that writes nothing leaves 0 or false rather than stray bytes.
        std::memset(&cell, 0, sizeof cell);
        void *argv[] = {&cell};
        kuv_metacall(CkuvMetaProperty::ReadProperty, name.c_str(), argv);
        return fromCell(cell, kind);
    }
    const unsigned id = kuvPropertyTypeId(declared);
    if (id != 0) {
        // Built with the declared type before the call, so that data() points to storage of the
        // right kind for the class to fill.
        CkuvVariant v(static_cast<CkuvVariant::Type>(id));
        void *argv[] = {v.data()};
        kuv_metacall(CkuvMetaProperty::ReadProperty, name.c_str(), argv);
        return v;
    }
    if (findDynamicProperty(name))
        return dynamicProperty(name);
    // Types registered at run time have ids from 256 up; smaller ids fall through to the int case.
    const int registered = CkuvTypeInfo::type(declared.c_str());
    if (registered >= 256) {
        CkuvVariant v(registered, nullptr);
        void *argv[] = {v.data()};
        kuv_metacall(CkuvMetaProperty::ReadProperty, name.c_str(), argv);
        return v;
    }
    // What remains is read as an int, matching how typedWrite() stores enumerations.
    Cell cell;
    std::memset(&cell, 0, sizeof cell);
    void *argv[] = {&cell};
    kuv_metacall(CkuvMetaProperty::ReadProperty, name.c_str(), argv);
    return CkuvVariant(cell.i);
}

} // namespace Zarvik
