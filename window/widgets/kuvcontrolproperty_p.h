#pragma once
// Answering one named property of a control through kuv_metacall.

#include "kernel/kuvmetaproperty.h"

#include <functional>
#include <string>

namespace Zarvik {
namespace kuvcontrol {

// Exists, type name, read and write for one property of type T; an empty
// writer makes it read-only (a write is not answered). argv is not null.
template <typename T>
bool answerProperty(CkuvMetaProperty::Call call, void **argv, const char *type, const std::function<T()> &read,
                    const std::function<void(const T &)> &write)
{
    if (call == CkuvMetaProperty::ExistsProperty)
        return true;
    void *v = argv[0];
    if (!v)
        return false;
    switch (call) {
    case CkuvMetaProperty::TypeNameProperty: *static_cast<std::string *>(v) = type; return true;
    case CkuvMetaProperty::ReadProperty: *static_cast<T *>(v) = read(); return true;
    case CkuvMetaProperty::WriteProperty:
        if (!write)
            return false;
        write(*static_cast<T *>(v));
        return true;
    default: return false;
    }
}

} // namespace kuvcontrol
} // namespace Zarvik
