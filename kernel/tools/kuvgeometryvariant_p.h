#pragma once
// Shared bodies of the variant functions of the geometry values: a value that
// fits the payload lives there, a larger one in a shared holder.

#include "kernel/variant/kuvtypeinfo.h"
#include "kernel/variant/kuvvariant.h"
#include "kernel/variant/kuvvariant_p.h"

#include <new>

namespace Zarvik {
namespace KuvGeometryVariant {

template <typename T>
constexpr bool inPayload()
{
    return sizeof(T) <= sizeof(CkuvVariant::Private::Data) && alignof(T) <= alignof(CkuvVariant::Private::Data);
}

template <typename T>
const T *value(const CkuvVariant::Private *d)
{
    return d->is_shared ? static_cast<const T *>(d->data.shared->ptr) : reinterpret_cast<const T *>(d->data.raw);
}

template <typename T>
void construct(CkuvVariant::Private *d, const void *copy)
{
    const T *src = static_cast<const T *>(copy);
    if constexpr (inPayload<T>()) {
        new (d->data.raw) T(src ? *src : T());
    } else {
        d->data.shared = new CkuvVariant::PrivateShared(src ? new T(*src) : new T());
        d->is_shared = true;
    }
}

template <typename T>
void clear(CkuvVariant::Private *d)
{
    if (d->is_shared) {
        delete static_cast<T *>(d->data.shared->ptr);
        delete d->data.shared;
    } else {
        reinterpret_cast<T *>(d->data.raw)->~T();
    }
}

template <typename T>
bool compare(const CkuvVariant::Private *a, const CkuvVariant::Private *b)
{
    return *value<T>(a) == *value<T>(b);
}

// Registers the name once per process (thread-safe static) and gives its id.
template <typename T>
int typeId(const char *name)
{
    static const int id = CkuvTypeInfo::registerType(name, kuvTypeInfoDeleteHelper<T>, kuvTypeInfoConstructHelper<T>);
    return id;
}

template <typename T>
T read(const CkuvVariant &v, int id)
{
    return v.userType() == id ? *static_cast<const T *>(v.constData()) : T();
}

} // namespace KuvGeometryVariant
} // namespace Zarvik

// The construct, clear and compare functions, the constructor and the reader
// of one type; the null test, where the type has one, comes beside them.
#define KUV_VARIANT_UNIT(T, lower, Name, Id)                                                             \
    void construct_##lower(CkuvVariant::Private *d, const void *copy) { KuvGeometryVariant::construct<T>(d, copy); } \
    void clear_##lower(CkuvVariant::Private *d) { KuvGeometryVariant::clear<T>(d); }                      \
    bool compare_##lower(const CkuvVariant::Private *a, const CkuvVariant::Private *b)                   \
    {                                                                                                    \
        return KuvGeometryVariant::compare<T>(a, b);                                                     \
    }                                                                                                    \
    CkuvVariant::CkuvVariant(const T &v) : CkuvVariant(KuvGeometryVariant::typeId<T>(#T), &v) {}         \
    T CkuvVariant::to##Name() const { return KuvGeometryVariant::read<T>(*this, Id); }

// The four variant functions, the constructor and the reader of one type.
#define KUV_GEOMETRY_VARIANT(T, lower, Name, Id)                                                         \
    bool isnull_##lower(const CkuvVariant::Private *d) { return KuvGeometryVariant::value<T>(d)->isNull(); } \
    KUV_VARIANT_UNIT(T, lower, Name, Id)

// The id the type's kuvvariant_cast uses: the one its variant constructor
// registers.
#define KUV_VARIANT_TYPE_ID(T) \
    int CkuvTypeId<T>::kuv_type_id() { return KuvGeometryVariant::typeId<T>(#T); }
