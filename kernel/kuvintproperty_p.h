#pragma once
// The one way a class answers a named property through kuv_metacall: a class
// compares the name and hands the call to kuvAnswerProperty with the
// property's type name, reader and writer; names it does not know go to its
// base class.

#include "kernel/kuvmetaproperty.h"

#include <functional>
#include <string>

namespace Zarvik {

// Exists, type name, read and write of one property of type T. The reader is
// asked only by a read; an empty reader leaves reads unanswered, an empty
// writer leaves writes unanswered (read only). A read or write without a
// value pointer is not answered.
template <typename T>
bool kuvAnswerProperty(CkuvMetaProperty::Call call, void **argv, const char *typeName, const std::function<T()> &get,
                       const std::function<void(const T &)> &set)
{
    switch (call) {
    case CkuvMetaProperty::ReadProperty:
        if (!get || !argv[0])
            return false;
        *static_cast<T *>(argv[0]) = get();
        return true;
    case CkuvMetaProperty::WriteProperty:
        if (!set || !argv[0])
            return false;
        set(*static_cast<const T *>(argv[0]));
        return true;
    case CkuvMetaProperty::ExistsProperty:
        return true;
    case CkuvMetaProperty::TypeNameProperty:
        if (argv[0])
            *static_cast<std::string *>(argv[0]) = typeName;
        return true;
    }
    return false;
}

// The same for a value already at hand.
template <typename T>
bool kuvValueProperty(CkuvMetaProperty::Call call, void **argv, T value, const std::function<void(T)> &set,
                      const char *typeName)
{
    std::function<void(const T &)> write;
    if (set)
        write = [&set](const T &v) { set(v); };
    return kuvAnswerProperty<T>(call, argv, typeName, [&value] { return value; }, write);
}

inline bool kuvIntProperty(CkuvMetaProperty::Call call, void **argv, int value, const std::function<void(int)> &set,
                           const char *typeName = "int")
{
    return kuvValueProperty<int>(call, argv, value, set, typeName);
}

inline bool kuvBoolProperty(CkuvMetaProperty::Call call, void **argv, bool value, const std::function<void(bool)> &set)
{
    return kuvValueProperty<bool>(call, argv, value, set, "bool");
}

} // namespace Zarvik
