#pragma once
// Answers one named property of a plot widget's kuv_metacall: existence, type name, read and write.

#include "kernel/kuvmetaproperty.h"

#include <string>

namespace Zarvik {
namespace plotproperty {

template <typename T, typename Get, typename Set>
bool answer(CkuvMetaProperty::Call call, void **argv, const char *typeName, Get get, Set set)
{
    switch (call) {
    case CkuvMetaProperty::ExistsProperty:
        return true;
    case CkuvMetaProperty::TypeNameProperty:
        if (!argv[0])
            return false;
        *static_cast<std::string *>(argv[0]) = typeName;
        return true;
    case CkuvMetaProperty::ReadProperty:
        if (!argv[0])
            return false;
        *static_cast<T *>(argv[0]) = get();
        return true;
    case CkuvMetaProperty::WriteProperty:
        if (!argv[0])
            return false;
        set(*static_cast<const T *>(argv[0]));
        return true;
    }
    return false;
}

} // namespace plotproperty
} // namespace Zarvik
