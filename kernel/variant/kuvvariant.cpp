/*
 * Implements a value of variable type as a small record: a type id, two flags, and a payload that
 * holds the value itself or points to a counted holder. CkuvVariant's methods manage ownership
 * (create, release, detach, clear) and pass type-specific work through a table of functions,
 * handler, whose kernel version is the set of free functions here. Those switch on the core types,
 * then try the optional units' functions, and last the CkuvTypeInfo registry. Conversion takes two
 * steps: canConvert says whether a pair is allowed, and convert writes into an existing object of
 * the target type.
 */
#include "kernel/variant/kuvvariant.h"
#include "kernel/variant/kuvvariant_p.h"
#include "kernel/thread/kuvblockpool_p.h"

#include "kernel/kuvbitarray.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvlocale.h"
#include "kernel/kuvmap.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/time/kuvtime.h"

#include <climits>
#include <cmath>
#include <new>

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

namespace Zarvik {

// The url, geometry and paint units are optional here: unresolved functions
// read as null and their values go through the registry instead.
#define KUV_WEAK_UNIT(T)                                                                     \
    void construct_##T(CkuvVariant::Private *, const void *) __attribute__((weak));          \
    void clear_##T(CkuvVariant::Private *) __attribute__((weak));                            \
    bool compare_##T(const CkuvVariant::Private *, const CkuvVariant::Private *) __attribute__((weak));
#define KUV_WEAK_UNIT_NULL(T) \
    KUV_WEAK_UNIT(T)          \
    bool isnull_##T(const CkuvVariant::Private *) __attribute__((weak));

KUV_WEAK_UNIT_NULL(url)
KUV_WEAK_UNIT_NULL(rect)
KUV_WEAK_UNIT_NULL(rectF)
KUV_WEAK_UNIT_NULL(size)
KUV_WEAK_UNIT_NULL(sizeF)
KUV_WEAK_UNIT_NULL(line)
KUV_WEAK_UNIT_NULL(lineF)
KUV_WEAK_UNIT_NULL(point)
KUV_WEAK_UNIT_NULL(pointF)
KUV_WEAK_UNIT(font)
KUV_WEAK_UNIT_NULL(brush)
KUV_WEAK_UNIT(rgba)
KUV_WEAK_UNIT_NULL(image)
KUV_WEAK_UNIT_NULL(polygon)
KUV_WEAK_UNIT_NULL(region)
KUV_WEAK_UNIT(sizepolicy)
KUV_WEAK_UNIT_NULL(pen)
// The palette and the icon live in the window library.
KUV_WEAK_UNIT(palette)
KUV_WEAK_UNIT(icon)

namespace {

typedef CkuvVariant::Private Private;
typedef CkuvVariant::PrivateShared PrivateShared;

struct UnitFunctions {
    int id;
    CkuvVariant::f_construct construct;
    CkuvVariant::f_clear clear;
    CkuvVariant::f_null isNull; // null: the variant's own rule
    CkuvVariant::f_compare compare;
};

// Units handed over by their libraries (kuvVariantProvideUnit): filled while
// the libraries load, before any variant of theirs exists.
UnitFunctions providedUnits[4];
int providedCount = 0;

// The unit's functions for an id they serve, or null. An entry whose
// construct did not resolve is not linked in, unless its library handed
// the functions over.
const UnitFunctions *unitFunctions(unsigned id)
{
#define KUV_UNIT_ROW(ID, T) {ID, construct_##T, clear_##T, isnull_##T, compare_##T}
#define KUV_UNIT_ROW_NONULL(ID, T) {ID, construct_##T, clear_##T, nullptr, compare_##T}
    // The rows must keep the lowest id first and the highest last: the range check below takes its
    // limits, 18 and 77, from those two rows. It also applies to provided units, so an id outside
    // the limits is not found even if a library handed it over.
    static const UnitFunctions table[] = {
        KUV_UNIT_ROW(18, url),     KUV_UNIT_ROW(20, rect),     KUV_UNIT_ROW(21, rectF),
        KUV_UNIT_ROW(22, size),    KUV_UNIT_ROW(23, sizeF),    KUV_UNIT_ROW(24, line),
        KUV_UNIT_ROW(25, lineF),   KUV_UNIT_ROW(26, point),    KUV_UNIT_ROW(27, pointF),
        KUV_UNIT_ROW_NONULL(64, font), KUV_UNIT_ROW(66, brush), KUV_UNIT_ROW_NONULL(67, rgba), KUV_UNIT_ROW_NONULL(68, palette), KUV_UNIT_ROW_NONULL(69, icon),
        KUV_UNIT_ROW(70, image),   KUV_UNIT_ROW(71, polygon),  KUV_UNIT_ROW(72, region),
        KUV_UNIT_ROW_NONULL(75, sizepolicy), KUV_UNIT_ROW(77, pen),
    };
#undef KUV_UNIT_ROW
#undef KUV_UNIT_ROW_NONULL
    // Most calls ask about plain numbers: answer them without the walk.
    if (id < unsigned(table[0].id) || id > unsigned(table[sizeof table / sizeof table[0] - 1].id))
        return nullptr;
    // A weak function that did not resolve is null, so its row is passed over and the provided
    // units get their turn. A linked row wins over a provided one of the same id.
    for (const UnitFunctions &u : table)
        if (unsigned(u.id) == id && u.construct)
            return &u;
    for (int i = 0; i < providedCount; ++i)
        if (unsigned(providedUnits[i].id) == id)
            return &providedUnits[i];
    return nullptr;
}

} // namespace

// The array has four slots; a call made when they are full changes nothing. For an id given twice,
// the first entry is the one found.
void kuvVariantProvideUnit(int id, CkuvVariant::f_construct construct, CkuvVariant::f_clear clear,
                           CkuvVariant::f_null isNull, CkuvVariant::f_compare compare)
{
    if (providedCount < int(sizeof providedUnits / sizeof providedUnits[0]))
        providedUnits[providedCount++] = UnitFunctions{id, construct, clear, isNull, compare};
}

namespace {

// Where a record keeps its value: the holder's value or the payload.
template <typename T>
const T *v_cast(const Private *d)
{
    // T must be the C++ type that belongs to d->type; nothing checks it here. The flag, not the
    // size of T, tells where the value is.
    return d->is_shared ? static_cast<const T *>(d->data.shared->ptr) : reinterpret_cast<const T *>(d->data.raw);
}

template <typename T>
T *v_cast(Private *d)
{
    return d->is_shared ? static_cast<T *>(d->data.shared->ptr) : reinterpret_cast<T *>(d->data.raw);
}

// Values that fit the payload live there; others in a new holder.
template <typename T>
void v_construct(Private *d, const void *copy)
{
    // The choice is made at compile time. A type that does not fit, by size or alignment, costs
    // two allocations: the value and its holder. is_shared must already be false on entry, as
    // construct sets it, because the payload branch does not write it.
    if constexpr (sizeof(T) <= sizeof(d->data) && alignof(T) <= alignof(Private::Data)) {
        if (copy)
            new (d->data.raw) T(*static_cast<const T *>(copy));
        else
            new (d->data.raw) T();
    } else {
        d->data.shared = new PrivateShared(copy ? new T(*static_cast<const T *>(copy)) : new T());
        d->is_shared = true;
    }
}

template <typename T>
void v_clear(Private *d)
{
    if (d->is_shared) {
        delete static_cast<T *>(d->data.shared->ptr);
        delete d->data.shared;
    } else {
        // Built by placement new in the payload, so the destructor runs by hand and no memory is
        // freed.
        reinterpret_cast<T *>(d->data.raw)->~T();
    }
}

// Core types kept as objects (in the payload, or a holder when too large).
#define KUV_OBJECT_TYPES(X)                 \
    X(CkuvVariant::Map, CkuvVariantMap)     \
    X(CkuvVariant::List, CkuvVariantList)   \
    X(CkuvVariant::String, CkuvString)      \
    X(CkuvVariant::StringList, CkuvStringList) \
    X(CkuvVariant::ByteArray, CkuvByteArray) \
    X(CkuvVariant::BitArray, CkuvBitArray)  \
    X(CkuvVariant::Date, CkuvDate)          \
    X(CkuvVariant::Time, CkuvTime)          \
    X(CkuvVariant::DateTime, CkuvDateTime)  \
    X(CkuvVariant::Locale, CkuvLocale)

// A value held through the registry: the holder's pointer.
const void *heldPointer(const Private *d)
{
    return d->is_shared ? d->data.shared->ptr : d->data.ptr;
}

bool isPointerType(unsigned type)
{
    // Registration is required as well as the star: void* itself, id 128, has a name but no entry,
    // and the registry always allocates a cell for it.
    const char *name = CkuvTypeInfo::typeName(int(type));
    return name && std::strchr(name, '*') && CkuvTypeInfo::isRegistered(int(type));
}

// The shared holder of a std::string and the text in one block, from the
// block pools: large item models hold one per text cell, and the general
// allocator's work on them (and its merging of the freed ones when a large
// table goes) cost about a quarter of building and clearing a model.
struct StringHolder : PrivateShared {
    // The sized form of delete gives the pool the same size that allocate was asked for.
    static void *operator new(std::size_t size) { return CkuvBlockPool::allocate(size); }
    static void operator delete(void *p, std::size_t size) { CkuvBlockPool::give(p, size); }
    // ptr points at the holder's own text, so v_cast and constData read a standard string like any
    // other shared value. Only the address is used before text is constructed.
    StringHolder() : PrivateShared(&text) {}
    explicit StringHolder(const std::string &s) : PrivateShared(&text), text(s) {}
    std::string text;
};
static_assert(alignof(StringHolder) <= CkuvBlockPool::Alignment, "a string holder fits a pool block");

// Last resort for types that neither the core switch nor a unit serves. If the registry cannot
// build the type, the record becomes Invalid and null instead of keeping an id that has no value.
void constructThroughRegistry(Private *x, const void *copy)
{
    void *value = CkuvTypeInfo::construct(int(x->type), copy);
    // A pointer type legitimately holds a null pointer.
    if (!value && !isPointerType(x->type)) {
        kuvDebug("CkuvVariant::construct() Unknown datatype");
        x->type = CkuvVariant::Invalid;
        x->is_null = true;
        x->data.ull = 0;
        return;
    }
    // For a registered pointer type the holder's ptr is the pointer itself, not the address of a
    // cell holding it.
    x->data.shared = new PrivateShared(value);
    x->is_shared = true;
}

// Fills a record whose type is already set. Whatever payload it had is overwritten without being
// released, so the caller releases first. A null copy makes a default value marked null.
void construct(Private *x, const void *copy)
{
    // The type is read before the flag bytes are written: reading the word
    // that holds them right after a byte store stalls the load.
    const unsigned type = x->type;
    x->is_shared = false;
    x->is_null = copy == nullptr;
    switch (type) {
    case CkuvVariant::Invalid:
    case CkuvVariant::UserType:
        break;
    case CkuvVariant::Bool:
        x->data.b = copy ? *static_cast<const bool *>(copy) : false;
        break;
    case CkuvVariant::Int:
        x->data.i = copy ? *static_cast<const int *>(copy) : 0;
        break;
    case CkuvVariant::UInt:
        x->data.u = copy ? *static_cast<const unsigned int *>(copy) : 0u;
        break;
    case CkuvVariant::LongLong:
        x->data.ll = copy ? *static_cast<const kint64 *>(copy) : 0;
        break;
    case CkuvVariant::ULongLong:
        x->data.ull = copy ? *static_cast<const kuint64 *>(copy) : 0u;
        break;
    case CkuvVariant::Double:
        x->data.d = copy ? *static_cast<const double *>(copy) : 0.0;
        break;
    case CkuvVariant::Char:
        x->data.c = copy ? static_cast<const CkuvChar *>(copy)->unicode() : kuint16(0);
        break;
    case CkuvVariant::StdString: {
        // Always in a holder that copies share; the text lives in the holder's
        // own allocation.
        StringHolder *h = copy ? new StringHolder(*static_cast<const std::string *>(copy)) : new StringHolder;
        x->data.shared = h;
        x->is_shared = true;
        return; // valid, and null as set above
    }
#define KUV_CONSTRUCT_OBJECT(ID, T) \
    case ID:                        \
        v_construct<T>(x, copy);    \
        break;
        KUV_OBJECT_TYPES(KUV_CONSTRUCT_OBJECT)
#undef KUV_CONSTRUCT_OBJECT
    default:
        if (const UnitFunctions *u = unitFunctions(x->type))
            u->construct(x, copy);
        else
            constructThroughRegistry(x, copy);
        break;
    }
    // Set again after the unit or registry code has run. A record that turned Invalid on the way
    // keeps its null mark even though copy was given.
    if (x->type != CkuvVariant::Invalid)
        x->is_null = copy == nullptr;
}

// Frees the value whatever the count in its holder says, so it is for the last owner only: release
// and detach call it for a shared value once no other variant refers to the holder.
void clear(Private *x)
{
    switch (x->type) {
    case CkuvVariant::StdString:
        // The cast matters: deleting as StringHolder destroys the text and returns the block to
        // its pool.
        delete static_cast<StringHolder *>(x->data.shared);
        break;
#define KUV_CLEAR_OBJECT(ID, T) \
    case ID:                    \
        v_clear<T>(x);          \
        break;
        KUV_OBJECT_TYPES(KUV_CLEAR_OBJECT)
#undef KUV_CLEAR_OBJECT
    default:
        if (x->type <= CkuvVariant::Char || x->type == CkuvVariant::UserType)
            break;
        if (const UnitFunctions *u = unitFunctions(x->type)) {
            u->clear(x);
        } else if (x->is_shared) {
            // destroy leaves a registered pointer's target alone, but the holder was made for this
            // value and goes in both cases.
            CkuvTypeInfo::destroy(int(x->type), x->data.shared->ptr);
            delete x->data.shared;
        }
        break;
    }
    x->type = CkuvVariant::Invalid;
    x->is_null = true;
    x->is_shared = false;
    x->data.ull = 0;
}

// Several types ignore the flag and ask the value: a standard string counts as null when empty, so
// a variant made from an empty one reports null although its flag is false.
bool isNull(const Private *d)
{
    switch (d->type) {
    case CkuvVariant::Char:
        return d->data.c == 0;
    case CkuvVariant::StdString:
        return v_cast<std::string>(d)->empty();
    case CkuvVariant::String:
        return v_cast<CkuvString>(d)->isNull();
    case CkuvVariant::ByteArray:
        return v_cast<CkuvByteArray>(d)->isNull();
    case CkuvVariant::BitArray:
        // Null by its bytes: a bit array resized to no bits is empty, not null.
        return v_cast<CkuvBitArray>(d)->bytes().isNull();
    case CkuvVariant::Date:
        return v_cast<CkuvDate>(d)->isNull();
    case CkuvVariant::Time:
        return v_cast<CkuvTime>(d)->isNull();
    case CkuvVariant::DateTime:
        return v_cast<CkuvDateTime>(d)->isNull();
    case CkuvVariant::Locale:
    case CkuvVariant::Font:
    case CkuvVariant::Color:
    case CkuvVariant::Palette:
        return false;
    default:
        if (const UnitFunctions *u = unitFunctions(d->type))
            if (u->isNull)
                return u->isNull(d);
        // The numbers answer by the flag: a variant made from a type alone is
        // null, one made from a value is not.
        return d->is_null;
    }
}

template <typename L>
bool listsEqual(const L &a, const L &b)
{
    if (a.isSharedWith(b))
        return true;
    if (a.count() != b.count())
        return false;
    for (int i = a.count() - 1; i >= 0; --i)
        if (!(a.at(i) == b.at(i)))
            return false;
    return true;
}

// Both records must have the same type, because only a's is looked at; cmp converts first. The
// null flag does not count: a null Int holds 0 and equals a valid 0.
bool compare(const Private *a, const Private *b)
{
    switch (a->type) {
    case CkuvVariant::Invalid:
        return true;
    case CkuvVariant::Bool:
        return a->data.b == b->data.b;
    case CkuvVariant::Int:
    case CkuvVariant::UInt:
        return a->data.u == b->data.u;
    case CkuvVariant::LongLong:
    case CkuvVariant::ULongLong:
        return a->data.ull == b->data.ull;
    case CkuvVariant::Double:
        return a->data.d == b->data.d;
    case CkuvVariant::Char:
        return a->data.c == b->data.c;
    case CkuvVariant::StdString:
        return *v_cast<std::string>(a) == *v_cast<std::string>(b);
    case CkuvVariant::Map: {
        // Keys count as much as values: maps with other keys are not equal.
        const CkuvVariantMap &ma = *v_cast<CkuvVariantMap>(a);
        const CkuvVariantMap &mb = *v_cast<CkuvVariantMap>(b);
        if (ma.count() != mb.count())
            return false;
        // Walks both maps in step, which relies on equal keys coming in the same order. Values go
        // through cmp and may convert: Int 1 on the left matches the String "1" on the right.
        CkuvVariantMap::const_iterator ia = ma.constBegin();
        CkuvVariantMap::const_iterator ib = mb.constBegin();
        for (; ia != ma.constEnd(); ++ia, ++ib)
            if (!(ia.key() == ib.key()) || !ia.value().cmp(ib.value()))
                return false;
        return true;
    }
    case CkuvVariant::List:
        return listsEqual(*v_cast<CkuvVariantList>(a), *v_cast<CkuvVariantList>(b));
    case CkuvVariant::String:
        return *v_cast<CkuvString>(a) == *v_cast<CkuvString>(b);
    case CkuvVariant::StringList:
        return listsEqual(*v_cast<CkuvStringList>(a), *v_cast<CkuvStringList>(b));
    case CkuvVariant::ByteArray:
        return *v_cast<CkuvByteArray>(a) == *v_cast<CkuvByteArray>(b);
    case CkuvVariant::BitArray:
        return *v_cast<CkuvBitArray>(a) == *v_cast<CkuvBitArray>(b);
    case CkuvVariant::Date:
        return *v_cast<CkuvDate>(a) == *v_cast<CkuvDate>(b);
    case CkuvVariant::Time:
        return *v_cast<CkuvTime>(a) == *v_cast<CkuvTime>(b);
    case CkuvVariant::DateTime:
        return *v_cast<CkuvDateTime>(a) == *v_cast<CkuvDateTime>(b);
    case CkuvVariant::Locale:
        return *v_cast<CkuvLocale>(a) == *v_cast<CkuvLocale>(b);
    default:
        if (const UnitFunctions *u = unitFunctions(a->type))
            return u->compare(a, b);
        if (!CkuvTypeInfo::isRegistered(int(a->type)))
            kuvDebug("CkuvVariant::compare: type %d unknown to CkuvVariant. \n", int(a->type));
        // Values of a registered type are equal only when both variants hold the same pointer;
        // their contents are not compared. For registered pointer types this compares the
        // addresses they stand for.
        return heldPointer(a) == heldPointer(b);
    }
}

// Sources each target accepts (bit n: source id n), besides its own type.
constexpr kuint32 bits(std::initializer_list<int> ids)
{
    // bits({2, 3}) gives 4 + 8 = 12. Ids have to stay below 32, the width of the mask.
    kuint32 m = 0;
    for (int i : ids)
        m |= kuint32(1) << i;
    return m;
}

constexpr kuint32 range(int from, int to)
{
    kuint32 m = 0;
    for (int i = from; i <= to; ++i)
        m |= kuint32(1) << i;
    return m;
}

// A pair missing here is refused by canConvert (but for the list cases it adds), whatever convert
// could write: numberOf then returns zero and CkuvVariant::convert leaves an Invalid variant. The
// target's own id is left out because callers test for it first.
kuint32 convertibleSources(unsigned target)
{
    switch (target) {
    case CkuvVariant::Bool:
        return range(2, 8) | bits({11});
    case CkuvVariant::Int:
        return bits({1}) | range(3, 8) | bits({11});
    case CkuvVariant::UInt:
        return range(1, 2) | range(4, 8) | bits({11});
    case CkuvVariant::LongLong:
        return range(1, 3) | range(5, 8) | bits({11});
    case CkuvVariant::ULongLong:
        return range(1, 4) | range(6, 8) | bits({11});
    case CkuvVariant::Double:
        return range(1, 5) | bits({8, 11});
    case CkuvVariant::Char:
        return bits({2, 3});
    case CkuvVariant::StdString:
        return range(1, 7) | bits({11, 13, 15, 16, 17});
    case CkuvVariant::List:
        return bits({12});
    case CkuvVariant::String:
        return range(1, 8) | bits({13, 15, 16, 17});
    case CkuvVariant::StringList:
        return bits({11});
    case CkuvVariant::ByteArray:
        return bits({8, 11});
    case CkuvVariant::Date:
    case CkuvVariant::Time:
        return bits({17});
    case CkuvVariant::DateTime:
        return bits({15});
    default:
        return 0;
    }
}

bool canConvert(const Private *d, CkuvVariant::Type t)
{
    if (d->type == unsigned(t))
        return true;
    // The id test keeps the shift within the mask's 32 bits; larger source ids match no target but
    // their own type.
    if (d->type < 32 && (convertibleSources(t) & (kuint32(1) << d->type)))
        return true;
    // Depends on the value, not only the type: a list of one string reads as that string, an empty
    // or longer one does not convert.
    if (d->type == CkuvVariant::StringList && (t == CkuvVariant::String || t == CkuvVariant::StdString))
        return v_cast<CkuvStringList>(d)->count() == 1;
    if (d->type == CkuvVariant::List && t == CkuvVariant::StringList) {
        const CkuvVariantList &l = *v_cast<CkuvVariantList>(d);
        for (int i = 0; i < l.count(); ++i)
            if (!l.at(i).canConvert(CkuvVariant::String))
                return false;
        return true;
    }
    return false;
}

// Nearest integer, halves away from zero, kept within [lo, hi].
template <typename I>
I roundTo(double v)
{
    // No order comparison below would catch a NaN, and casting one to an integer is undefined.
    if (std::isnan(v))
        return 0;
    const double r = std::round(v);
    // Limits are tested before the cast, which would be undefined out of range: -1.0 to an
    // unsigned type gives 0, and 3e9 to a 32-bit int gives 2147483647.
    if (r <= double(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    // For 64-bit types the maximum has no exact double: it rounds up to 2^63 or 2^64, so >= is
    // needed to catch that very value.
    if (r >= double(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    return I(r);
}

// Text sources decoded for parsing: a standard string is read as Latin-1.
CkuvString parseText(const Private *d)
{
    if (d->type == CkuvVariant::StdString) {
        const std::string &s = *v_cast<std::string>(d);
        return CkuvString::fromAscii(s.data(), int(s.size()));
    }
    return *v_cast<CkuvString>(d);
}

// bool and the four integers as R; false for every other source.
template <typename R>
bool fromInteger(const Private *d, R *result)
{
    // Plain casts, so values out of range wrap where doubles are clamped: Int -1 as unsigned int
    // is 4294967295, while Double -1.0 becomes 0. For other types result is left alone.
    switch (d->type) {
    case CkuvVariant::Bool:
        *result = R(d->data.b ? 1 : 0);
        return true;
    case CkuvVariant::Int:
        *result = R(d->data.i);
        return true;
    case CkuvVariant::UInt:
        *result = R(d->data.u);
        return true;
    case CkuvVariant::LongLong:
        *result = R(d->data.ll);
        return true;
    case CkuvVariant::ULongLong:
        *result = R(d->data.ull);
        return true;
    default:
        return false;
    }
}

// An integer target: from bool, the integers, double, char, and parsed text.
template <typename I>
bool toInteger(const Private *d, I *result, bool *ok, I (CkuvString::*parseString)(bool *, int) const,
               I (CkuvByteArray::*parseBytes)(bool *, int) const)
{
    if (fromInteger(d, result))
        return true;
    switch (d->type) {
    case CkuvVariant::Double:
        *result = roundTo<I>(d->data.d);
        return true;
    // The character's code, not the digit it shows: '5' gives 53.
    case CkuvVariant::Char:
        *result = I(d->data.c);
        return true;
    case CkuvVariant::StdString:
    case CkuvVariant::String:
        *result = (parseText(d).*parseString)(ok, 10);
        return true;
    case CkuvVariant::ByteArray:
        *result = (v_cast<CkuvByteArray>(d)->*parseBytes)(ok, 10);
        return true;
    default:
        *result = 0;
        return false;
    }
}

bool toDouble(const Private *d, double *result, bool *ok)
{
    if (fromInteger(d, result))
        return true;
    switch (d->type) {
    case CkuvVariant::StdString:
    case CkuvVariant::String:
        *result = parseText(d).toDouble(ok);
        return true;
    case CkuvVariant::ByteArray:
        *result = v_cast<CkuvByteArray>(d)->toDouble(ok);
        return true;
    default:
        *result = 0.0;
        return false;
    }
}

bool toBool(const Private *d, bool *result)
{
    switch (d->type) {
    case CkuvVariant::Int:
    case CkuvVariant::UInt:
        *result = d->data.u != 0;
        return true;
    case CkuvVariant::LongLong:
    case CkuvVariant::ULongLong:
        *result = d->data.ull != 0;
        return true;
    // NaN differs from 0.0 and so counts as true.
    case CkuvVariant::Double:
        *result = d->data.d != 0.0;
        return true;
    case CkuvVariant::Char:
        *result = d->data.c != 0;
        return true;
    case CkuvVariant::StdString:
    case CkuvVariant::String: {
        // Only empty text, "0" and "false" in any letter case are false; "no" and "0.0" are true.
        const CkuvString s = parseText(d).toLower();
        *result = !(s.isEmpty() || s == CkuvLatin1String("false") || s == CkuvLatin1String("0"));
        return true;
    }
    default:
        *result = false;
        return false;
    }
}

CkuvString fromStd(const std::string &s)
{
    return CkuvString::fromLatin1(s.data(), int(s.size()));
}

// The text form of a value, for text and standard-string targets.
bool toText(const Private *d, CkuvString *result)
{
    // Types without a case return false and leave result untouched, which lets valueOf return a
    // default string for them.
    switch (d->type) {
    case CkuvVariant::Bool:
        *result = CkuvLatin1String(d->data.b ? "true" : "false");
        return true;
    case CkuvVariant::Int:
        *result = CkuvString::number(d->data.i);
        return true;
    case CkuvVariant::UInt:
        *result = CkuvString::number(d->data.u);
        return true;
    case CkuvVariant::LongLong:
        *result = CkuvString::number(static_cast<long long>(d->data.ll));
        return true;
    case CkuvVariant::ULongLong:
        *result = CkuvString::number(static_cast<unsigned long long>(d->data.ull));
        return true;
    // Six significant digits: 0.1234567 becomes 0.123457, so the text does not carry a double back
    // exactly.
    case CkuvVariant::Double:
        *result = CkuvString::number(d->data.d, 'g', 6);
        return true;
    case CkuvVariant::Char:
        *result = CkuvString(CkuvChar(d->data.c));
        return true;
    case CkuvVariant::StdString: {
        // Read as UTF-8 here, unlike in parseText; convert also writes standard strings as UTF-8.
        const std::string &s = *v_cast<std::string>(d);
        *result = CkuvString::fromUtf8(s.data(), int(s.size()));
        return true;
    }
    case CkuvVariant::String:
        *result = *v_cast<CkuvString>(d);
        return true;
    case CkuvVariant::StringList: {
        const CkuvStringList &l = *v_cast<CkuvStringList>(d);
        if (l.count() != 1)
            return false;
        *result = l.at(0);
        return true;
    }
    case CkuvVariant::ByteArray: {
        const CkuvByteArray &b = *v_cast<CkuvByteArray>(d);
        *result = CkuvString::fromAscii(b.constData(), b.size());
        return true;
    }
    // Dates and times in their own text form.
    case CkuvVariant::Date:
        *result = fromStd(v_cast<CkuvDate>(d)->toString());
        return true;
    case CkuvVariant::Time:
        *result = fromStd(v_cast<CkuvTime>(d)->toString());
        return true;
    case CkuvVariant::DateTime:
        *result = fromStd(v_cast<CkuvDateTime>(d)->toString());
        return true;
    default:
        return false;
    }
}

// result must point to a live object of the type that belongs to t. Many targets have no case for
// a source of their own type and return false, so callers answer such requests before:
// CkuvVariant::convert, numberOf and valueOf all do. A false return may still have written a zero.
bool convert(const Private *d, CkuvVariant::Type t, void *result, bool *ok)
{
    switch (t) {
    case CkuvVariant::Bool:
        return toBool(d, static_cast<bool *>(result));
    case CkuvVariant::Int:
        return toInteger<int>(d, static_cast<int *>(result), ok, &CkuvString::toInt, &CkuvByteArray::toInt);
    case CkuvVariant::UInt:
        return toInteger<unsigned int>(d, static_cast<unsigned int *>(result), ok, &CkuvString::toUInt,
                                       &CkuvByteArray::toUInt);
    case CkuvVariant::LongLong:
        return toInteger<long long>(d, static_cast<long long *>(result), ok, &CkuvString::toLongLong,
                                    &CkuvByteArray::toLongLong);
    case CkuvVariant::ULongLong:
        return toInteger<unsigned long long>(d, static_cast<unsigned long long *>(result), ok,
                                             &CkuvString::toULongLong, &CkuvByteArray::toULongLong);
    case CkuvVariant::Double:
        return toDouble(d, static_cast<double *>(result), ok);
    case CkuvVariant::Char:
        // Only the low 16 bits are kept: 65601 (0x10041) becomes 65, the letter A.
        if (d->type != CkuvVariant::Int && d->type != CkuvVariant::UInt)
            return false;
        *static_cast<CkuvChar *>(result) = CkuvChar(kuint16(d->data.u & 0xffff));
        return true;
    case CkuvVariant::String:
        return toText(d, static_cast<CkuvString *>(result));
    case CkuvVariant::StdString: {
        CkuvString text;
        if (!toText(d, &text))
            return false;
        const CkuvByteArray utf8 = text.toUtf8();
        static_cast<std::string *>(result)->assign(utf8.constData(), std::size_t(utf8.size()));
        return true;
    }
    case CkuvVariant::StringList: {
        CkuvStringList *list = static_cast<CkuvStringList *>(result);
        if (d->type == CkuvVariant::String || d->type == CkuvVariant::StdString) {
            *list = CkuvStringList(parseText(d));
            return true;
        }
        if (d->type != CkuvVariant::List)
            return false;
        const CkuvVariantList &l = *v_cast<CkuvVariantList>(d);
        list->clear();
        // Items are not checked here. One with no text form adds a default string, which
        // toStringList can meet since it does not ask canConvert.
        for (int i = 0; i < l.count(); ++i)
            list->append(l.at(i).toString());
        return true;
    }
    case CkuvVariant::List: {
        if (d->type != CkuvVariant::StringList)
            return false;
        const CkuvStringList &sl = *v_cast<CkuvStringList>(d);
        CkuvVariantList *list = static_cast<CkuvVariantList *>(result);
        list->clear();
        for (int i = 0; i < sl.count(); ++i)
            list->append(CkuvVariant(sl.at(i)));
        return true;
    }
    case CkuvVariant::ByteArray:
        if (d->type != CkuvVariant::String && d->type != CkuvVariant::StdString)
            return false;
        *static_cast<CkuvByteArray *>(result) = parseText(d).toAscii();
        return true;
    case CkuvVariant::Date:
        if (d->type != CkuvVariant::DateTime)
            return false;
        *static_cast<CkuvDate *>(result) = v_cast<CkuvDateTime>(d)->date();
        return true;
    case CkuvVariant::Time:
        if (d->type != CkuvVariant::DateTime)
            return false;
        *static_cast<CkuvTime *>(result) = v_cast<CkuvDateTime>(d)->time();
        return true;
    case CkuvVariant::DateTime:
        if (d->type != CkuvVariant::Date)
            return false;
        *static_cast<CkuvDateTime *>(result) = CkuvDateTime(*v_cast<CkuvDate>(d));
        return true;
    default:
        return false;
    }
}

// Positional: the order has to match the members of Handler.
const CkuvVariant::Handler kernelHandler = {construct, clear, isNull, compare, convert, canConvert};

// Indexed by type id. Id 0 has no name but a null pointer, so a loop that calls strcmp must start
// at 1, as nameToType does.
const char *const core_type_map[] = {
    nullptr,        "bool",       "int",          "uint",           "int64",         "uint64",
    "double",       "CkuvChar",   "std::string",  "CkuvVariantMap", "CkuvVariantList", "CkuvString",
    "CkuvStringList", "CkuvByteArray", "CkuvBitArray", "CkuvDate",    "CkuvTime",      "CkuvDateTime",
    "CkuvUrl",      "CkuvLocale", "CkuvRect",     "CkuvRectF",      "CkuvSize",      "CkuvSizeF",
    "CkuvLine",     "CkuvLineF",  "CkuvPoint",    "CkuvPointF",
};

const char *const gui_type_map[] = {
    "CkuvColorGroup", "CkuvFont",   "CkuvPixmap", "CkuvBrush",      "CkuvColor",       "CkuvPalette",
    "CkuvIcon",       "CkuvImage",  "CkuvPolygon", "CkuvRegion",    "CkuvBitmap",      "CkuvCursor",
    "CkuvSizePolicy", "CkuvKeySequence", "CkuvPen", "CkuvTextLength", "CkuvTextFormat",
};

// A type added at the end of the enumeration without a name here stops the build, and so does a
// name without a type.
static_assert(sizeof(core_type_map) / sizeof(*core_type_map) == CkuvVariant::LastCoreType + 1, "core names");
static_assert(sizeof(gui_type_map) / sizeof(*gui_type_map) ==
                  CkuvVariant::LastGuiType - CkuvVariant::ColorGroup + 1,
              "window-library names");

} // namespace

const CkuvVariant::Handler *kuvcoreVariantHandler()
{
    return &kernelHandler;
}

// Set to a constant address, so it is in place before any dynamic initialiser builds a variant.
// valueOf and the ownership methods go through it; numberOf calls the kernel functions directly.
const CkuvVariant::Handler *CkuvVariant::handler = &kernelHandler;

CkuvVariant::CkuvVariant(Type type)
{
    create(type, nullptr);
}

CkuvVariant::CkuvVariant(int typeOrUserType, const void *copy)
{
    create(typeOrUserType, copy);
    // Passing copy means a value even if copy is null: CkuvVariant(Int, nullptr) is a 0 that is
    // not null, while CkuvVariant(Int) is null. A type the registry could not build stays Invalid
    // and null.
    if (d.type != Invalid)
        d.is_null = false;
}

CkuvVariant &CkuvVariant::operator=(const CkuvVariant &other)
{
    if (this == &other)
        return *this;
    // Copy first: other may live inside the value this variant releases.
    CkuvVariant copy(other);
    std::swap(d, copy.d);
    return *this;
}

void CkuvVariant::copyConstruct(const CkuvVariant &other)
{
    // construct sees a non-null pointer and marks the value valid, so the source's null flag has
    // to be put back afterwards.
    handler->construct(&d, other.constData());
    d.is_null = other.d.is_null;
}

// Drops this variant's claim on its value. When others still use the holder the record is left as
// it was, pointing at it, so a caller that goes on using the record must overwrite it, as clear
// and create do.
void CkuvVariant::release()
{
    if (d.is_shared) {
        // Held by this variant alone, no other thread can take or drop a
        // reference: the value goes without the locked decrement.
        PrivateShared *s = d.data.shared;
        if (s->ref.load() == 1 || !s->ref.deref())
            handler->clear(&d);
    } else if (d.type > Char) {
        // Values kept in the payload beyond Char, such as a string, may own memory; numbers and
        // characters need nothing.
        handler->clear(&d);
    }
}

#if defined(__SSE2__) && defined(__GNUC__)
static_assert(sizeof(Private) == 16, "a record is two words");

// A new record in one 16-byte store: these values are mostly handed to a
// call by reference and copied whole there at once, and a copy that spans
// several smaller stores waits for them to reach the cache. The second word
// of a valid, non-null, unshared record is its type (bit fields are laid
// out from the lowest bit up: type, is_shared, is_null).
#define KUV_VARIANT_FROM(ARG, TYPE, FIELD)                                                     \
    CkuvVariant::CkuvVariant(ARG v)                                                            \
    {                                                                                          \
        kuint64 low = 0;                                                                       \
        std::memcpy(&low, &v, sizeof v);                                                       \
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&d), _mm_set_epi64x(TYPE, (long long)low)); \
    }
#else
#define KUV_VARIANT_FROM(ARG, TYPE, FIELD) \
    CkuvVariant::CkuvVariant(ARG v)        \
    {                                      \
        d.type = TYPE;                     \
        d.is_null = false;                 \
        d.data.FIELD = v;                  \
    }
#endif
// CkuvVariant(5) gets payload 5 and, in the one-store form, a second word of 2, the id of Int.
// There low starts as zero, so the bytes a bool or int does not fill are zero as well.
KUV_VARIANT_FROM(bool, Bool, b)
KUV_VARIANT_FROM(int, Int, i)
KUV_VARIANT_FROM(unsigned int, UInt, u)
KUV_VARIANT_FROM(long long, LongLong, ll)
KUV_VARIANT_FROM(unsigned long long, ULongLong, ull)
KUV_VARIANT_FROM(double, Double, d)
#undef KUV_VARIANT_FROM

#define KUV_VARIANT_OF(ARG, TYPE)  \
    CkuvVariant::CkuvVariant(ARG v) \
    {                              \
        create(TYPE, &v);          \
    }
KUV_VARIANT_OF(const std::string &, StdString)
KUV_VARIANT_OF(const CkuvByteArray &, ByteArray)
KUV_VARIANT_OF(const CkuvBitArray &, BitArray)
KUV_VARIANT_OF(const CkuvString &, String)
KUV_VARIANT_OF(const CkuvChar &, Char)
KUV_VARIANT_OF(const CkuvStringList &, StringList)
KUV_VARIANT_OF(const CkuvDate &, Date)
KUV_VARIANT_OF(const CkuvTime &, Time)
KUV_VARIANT_OF(const CkuvDateTime &, DateTime)
KUV_VARIANT_OF(const CkuvVariantList &, List)
KUV_VARIANT_OF(const CkuvVariantMap &, Map)
KUV_VARIANT_OF(const CkuvLocale &, Locale)
#undef KUV_VARIANT_OF

CkuvVariant::CkuvVariant(const char *latin1)
{
    const CkuvString s = CkuvString::fromLatin1(latin1);
    create(String, &s);
}

CkuvVariant::CkuvVariant(const CkuvLatin1String &latin1)
{
    const CkuvString s = CkuvString::fromLatin1(latin1.latin1());
    create(String, &s);
}

CkuvVariant::Type CkuvVariant::type() const
{
    // Run-time ids from 256 up all show as UserType; smaller ids, including the registry's own
    // from 128, come back unchanged.
    return d.type >= unsigned(CkuvTypeInfo::FirstCustomType) ? UserType : Type(d.type);
}

const char *CkuvVariant::typeName() const
{
    // Passes the raw id, so a run-time type reports its registered name even though type() says
    // UserType.
    return typeToName(Type(d.type));
}

bool CkuvVariant::isNull() const
{
    return handler->isNull(&d);
}

bool CkuvVariant::canConvert(Type t) const
{
    return handler->canConvert(&d, t);
}

bool CkuvVariant::convert(Type t)
{
    if (d.type == unsigned(t))
        return true;
    // old keeps the value alive while this record is cleared and rebuilt. From here on this
    // variant has lost its previous value: an unsupported target leaves it Invalid, a failed parse
    // leaves it as type t with what the handler wrote.
    const CkuvVariant old(*this);
    clear();
    if (!handler->canConvert(&old.d, t))
        return false;
    create(t, nullptr);
    detach();
    bool ok = true;
    // A pair the handler cannot write is a failure too, not only a bad parse.
    const bool written = handler->convert(&old.d, t, data(), &ok);
    // Converting a null value gives one flagged valid: a null Int becomes the text 0.
    d.is_null = false;
    return written && ok;
}

bool CkuvVariant::cmp(const CkuvVariant &other) const
{
    if (other.d.type == d.type)
        return handler->compare(&d, &other.d);
    // Only other is converted, so the order can matter: Bool true against the text "yes" turns
    // "yes" into true and they match, while "yes" against true compares "yes" with "true" and
    // fails.
    CkuvVariant converted(other);
    // A value that does not convert, or whose conversion fails, is unequal.
    if (!converted.convert(Type(d.type)))
        return false;
    return handler->compare(&d, &converted.d);
}

void CkuvVariant::clear()
{
    // release may leave the old type and holder in the record when others share it, hence the
    // reset by hand.
    release();
    d.type = Invalid;
    d.is_null = true;
    d.is_shared = false;
    d.data.ull = 0;
}

void CkuvVariant::detach()
{
    if (!d.is_shared || d.data.shared->ref == 1)
        return;
    Private copy;
    copy.type = d.type;
    // The copy is made before the reference is given up, since it reads the shared value. Its null
    // flag is then carried over, as construct has just marked it valid.
    handler->construct(&copy, d.data.shared->ptr);
    copy.is_null = d.is_null;
    // The other owners may have let go since the check above; then this was the last reference and
    // the old value is freed here.
    if (!d.data.shared->ref.deref())
        handler->clear(&d);
    d = copy;
}

void CkuvVariant::create(int type, const void *copy)
{
    // The old value goes before copy is read, so copy must not point into it; operator= and
    // convert work from a separate variant.
    release();
    // Written whole, not field by field: construct reads the type back at once.
    Private fresh;
    fresh.type = unsigned(type);
    d = fresh;
    handler->construct(&d, copy);
}

// The address of the value: inside this variant for payload types, in the holder otherwise. It
// holds good until the variant changes or goes. For a registered pointer type it is the stored
// pointer itself.
const void *CkuvVariant::constData() const
{
    if (d.type >= Bool && d.type <= Double)
        return &d.data;
    return d.is_shared ? d.data.shared->ptr : static_cast<const void *>(&d.data);
}

void *CkuvVariant::data()
{
    // Detached first, so a write reaches no other variant. The null flag does not follow such a
    // write; convert sets it itself.
    detach();
    return const_cast<void *>(constData());
}

namespace {

template <typename T>
T numberOf(const Private &d, CkuvVariant::Type t, bool *ok)
{
    if (d.type == unsigned(t)) {
        if (ok)
            *ok = true;
        return *v_cast<T>(&d);
    }
    // The kernel's own functions decide here, not handler. ok first takes the answer for the pair,
    // and a text parse may then overwrite it. A Map gives 0 with ok false.
    const bool can = canConvert(&d, t);
    if (ok)
        *ok = can;
    T result = T();
    if (can)
        convert(&d, t, &result, ok);
    return result;
}

// Does not ask canConvert: when convert cannot write the pair the caller gets a default value, and
// nothing tells that apart from a real one.
template <typename T>
T valueOf(const Private &d, CkuvVariant::Type t)
{
    if (d.type == unsigned(t))
        return *v_cast<T>(&d);
    T result = T();
    CkuvVariant::handler->convert(&d, t, &result, nullptr);
    return result;
}

} // namespace

#define KUV_VARIANT_NUMBER(T, NAME, TYPE)    \
    T CkuvVariant::NAME(bool *ok) const      \
    {                                        \
        return numberOf<T>(d, TYPE, ok);     \
    }
KUV_VARIANT_NUMBER(int, toInt, Int)
KUV_VARIANT_NUMBER(unsigned int, toUInt, UInt)
KUV_VARIANT_NUMBER(long long, toLongLong, LongLong)
KUV_VARIANT_NUMBER(unsigned long long, toULongLong, ULongLong)
KUV_VARIANT_NUMBER(double, toDouble, Double)
#undef KUV_VARIANT_NUMBER

bool CkuvVariant::toBool() const
{
    return valueOf<bool>(d, Bool);
}

CkuvChar CkuvVariant::toChar() const
{
    // The payload keeps a bare 16-bit code, so the character is rebuilt from it rather than read
    // through v_cast.
    if (d.type == Char)
        return CkuvChar(d.data.c);
    return valueOf<CkuvChar>(d, Char);
}

#define KUV_VARIANT_VALUE(T, NAME, TYPE) \
    T CkuvVariant::NAME() const          \
    {                                    \
        return valueOf<T>(d, TYPE);      \
    }
KUV_VARIANT_VALUE(CkuvString, toString, String)
KUV_VARIANT_VALUE(std::string, toStdString, StdString)
KUV_VARIANT_VALUE(CkuvByteArray, toByteArray, ByteArray)
KUV_VARIANT_VALUE(CkuvStringList, toStringList, StringList)
KUV_VARIANT_VALUE(CkuvVariantList, toList, List)
KUV_VARIANT_VALUE(CkuvDate, toDate, Date)
KUV_VARIANT_VALUE(CkuvTime, toTime, Time)
KUV_VARIANT_VALUE(CkuvDateTime, toDateTime, DateTime)
KUV_VARIANT_VALUE(CkuvLocale, toLocale, Locale)
#undef KUV_VARIANT_VALUE

CkuvVariantMap CkuvVariant::toMap() const
{
    return d.type == Map ? *v_cast<CkuvVariantMap>(&d) : CkuvVariantMap();
}

CkuvBitArray CkuvVariant::toBitArray() const
{
    return d.type == BitArray ? *v_cast<CkuvBitArray>(&d) : CkuvBitArray();
}

const char *CkuvVariant::typeToName(Type type)
{
    const unsigned id = unsigned(type);
    if (id == UserType)
        return "UserType";
    if (id <= LastCoreType)
        return core_type_map[id];
    if (id >= ColorGroup && id <= LastGuiType)
        return gui_type_map[id - ColorGroup];
    // Ids below 128 outside both tables have no name. From 128 the registry answers, for example
    // void* for 128, and null for an id that is not registered.
    if (id < 128)
        return nullptr;
    return CkuvTypeInfo::typeName(int(id));
}

CkuvVariant::Type CkuvVariant::nameToType(const char *name)
{
    if (!name || !*name)
        return Invalid;
    if (std::strcmp(name, "UserType") == 0)
        return UserType;
    for (int i = 1; i <= int(LastCoreType); ++i)
        if (std::strcmp(name, core_type_map[i]) == 0)
            return Type(i);
    for (int i = ColorGroup; i <= int(LastGuiType); ++i)
        if (std::strcmp(name, gui_type_map[i - ColorGroup]) == 0)
            return Type(i);
    // Names that only the registry knows, such as float, give UserType; CkuvTypeInfo::type has the
    // actual id.
    return CkuvTypeInfo::type(name) != 0 ? UserType : Invalid;
}

} // namespace Zarvik
