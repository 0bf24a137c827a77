#pragma once
// Plot widgets answer their properties with kuvAnswerProperty; this name is
// kept for the panel's slider, which still includes it.

#include "kernel/kuvintproperty_p.h"

namespace Zarvik {
namespace plotproperty {

template <typename T, typename Get, typename Set>
bool answer(CkuvMetaProperty::Call call, void **argv, const char *typeName, Get get, Set set)
{
    return kuvAnswerProperty<T>(call, argv, typeName, [&get] { return T(get()); }, [&set](const T &v) { set(v); });
}

} // namespace plotproperty
} // namespace Zarvik
