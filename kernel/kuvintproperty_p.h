#pragma once
// One int property answered through kuv_metacall: read copies the value to
// argv[0], write goes through the setter (none: read only).

#include "kernel/kuvmetaproperty.h"

#include <functional>
#include <string>

namespace Zarvik {

inline bool kuvIntProperty(CkuvMetaProperty::Call call, void **argv, int value, const std::function<void(int)> &set,
                           const char *typeName = "int")
{
    switch (call) {
    case CkuvMetaProperty::ReadProperty:
        if (!argv[0])
            return false;
        *static_cast<int *>(argv[0]) = value;
        return true;
    case CkuvMetaProperty::WriteProperty:
        if (!set || !argv[0])
            return false;
        set(*static_cast<const int *>(argv[0]));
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

} // namespace Zarvik
