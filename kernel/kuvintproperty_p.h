#pragma once
// Int and bool properties answered through kuv_metacall: read copies the value to
// argv[0], write goes through the setter (none: read only).

#include "kernel/kuvmetaproperty.h"

#include <functional>
#include <string>

namespace Zarvik {

// One property of plain type T answered through kuv_metacall.
template <typename T>
bool kuvValueProperty(CkuvMetaProperty::Call call, void **argv, T value, const std::function<void(T)> &set,
                      const char *typeName)
{
    switch (call) {
    case CkuvMetaProperty::ReadProperty:
        if (!argv[0])
            return false;
        *static_cast<T *>(argv[0]) = value;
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
