#pragma once
// Answers one named property of a plot widget's kuv_metacall: existence, type name, read and write.

#include "kernel/kuvintproperty_p.h"
#include "kernel/kuvmetaproperty.h"

#include <string>

namespace Zarvik {
namespace plotproperty {

template <typename T, typename Get, typename Set>
bool answer(CkuvMetaProperty::Call call, void **argv, const char *typeName, Get get, Set set)
{
    return kuvValueProperty<T>(call, argv, call == CkuvMetaProperty::ReadProperty ? T(get()) : T(),
                               std::function<void(T)>([&set](T v) { set(v); }), typeName);
}

} // namespace plotproperty
} // namespace Zarvik
