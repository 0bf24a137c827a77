#pragma once
// Process-wide registry of value types by number: names to ids and back,
// construction and destruction of a value given only its id, and ids for
// types registered at run time (256 and up).

#include "kernel/kuvglobal.h"

namespace Zarvik {

class KUV_EXPORT CkuvTypeInfo {
public:
    typedef void (*Destructor)(void *);
    typedef void *(*Constructor)(const void *);

    // Ids of the plain types that only the registry knows.
    enum {
        VoidStar = 128,
        Long = 129,
        Short = 130,
        Char = 131,
        ULong = 132,
        UShort = 133,
        UChar = 134,
        Float = 135,
        ObjectStar = 136,
        WidgetStar = 137,
        FirstCustomType = 256
    };

    // Registers a value type under a name and returns its id: the fixed id for
    // the window-library, url and text-format names, a new id from 256 up for
    // unknown names, the same id again for a name registered before (its
    // functions replaced). -1 for a missing argument or a basic type's name.
    static int registerType(const char *typeName, Destructor destructor, Constructor constructor);
    static int type(const char *typeName);
    static const char *typeName(int type);
    static bool isRegistered(int type);
    // A new value of the type, copied from copy or default when copy is null.
    // For pointer types (names with '*') the pointer stored at copy itself.
    static void *construct(int type, const void *copy = nullptr);
    static void destroy(int type, void *data);
};

// Functions registered for a value type T.
template <typename T>
void kuvTypeInfoDeleteHelper(void *t)
{
    delete static_cast<T *>(t);
}

template <typename T>
void *kuvTypeInfoConstructHelper(const void *t)
{
    return t ? new T(*static_cast<const T *>(t)) : new T();
}

// The process-wide id of a value type. Types that may travel in a variant
// declare theirs with KUV_DECLARE_TYPE_ID; the core types have fixed ids.
template <typename T>
struct CkuvTypeId {
    enum { Defined = 0 };
};

// Registers TYPE under NAME once per process, on first use. Pointer types are
// named by the class name followed by a star ("CkuvPlotItem*").
#define KUV_DECLARE_TYPE_ID_NAMED(TYPE, NAME)                                           \
    namespace Zarvik {                                                                  \
    template <>                                                                         \
    struct CkuvTypeId<TYPE> {                                                           \
        enum { Defined = 1 };                                                           \
        static int kuv_type_id()                                                        \
        {                                                                               \
            static const int id = ::Zarvik::CkuvTypeInfo::registerType(                 \
                NAME, ::Zarvik::kuvTypeInfoDeleteHelper<TYPE>,                          \
                ::Zarvik::kuvTypeInfoConstructHelper<TYPE>);                            \
            return id;                                                                  \
        }                                                                               \
    };                                                                                  \
    }

// Used outside any namespace, with the type written as its registered name.
#define KUV_DECLARE_TYPE_ID(TYPE) KUV_DECLARE_TYPE_ID_NAMED(TYPE, #TYPE)

// A core type's fixed id, without registration.
#define KUV_DECLARE_BUILTIN_TYPE_ID(TYPE, ID)         \
    template <>                                       \
    struct CkuvTypeId<TYPE> {                         \
        enum { Defined = 1 };                         \
        static int kuv_type_id() { return ID; }       \
    };

// The id of a value type whose unit builds its variants: the unit registers
// the name on first use and defines kuv_type_id beside its variant
// constructor, so that both share one registration.
#define KUV_DECLARE_UNIT_TYPE_ID(TYPE)                \
    template <>                                       \
    struct CkuvTypeId<TYPE> {                         \
        enum { Defined = 1 };                         \
        KUV_EXPORT static int kuv_type_id();          \
    };

} // namespace Zarvik
