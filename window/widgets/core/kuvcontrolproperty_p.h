#pragma once
// Answering one named property of a control through kuv_metacall.

#include "kernel/kuvintproperty_p.h"
#include "kernel/kuvmetaproperty.h"

#include <cstring>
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
    std::function<void(T)> set;
    if (write)
        set = [&write](T v) { write(v); };
    // Only a read asks for the value: some properties have no reader.
    const bool reading = call == CkuvMetaProperty::ReadProperty;
    if (reading && !read)
        return false;
    return kuvValueProperty<T>(call, argv, reading ? read() : T(), set, type);
}

} // namespace kuvcontrol

// Property tables of the controls: a name, its type string, a reader and an
// optional writer. A name that is not in the table, or a write of a name
// without a writer, is left to the base class.

template <class W>
struct CkuvControlProperty {
    const char *name;
    const char *type;
    void (*read)(W *w, void *value);
    void (*write)(W *w, void *value);
};

// 1 handled with success, 0 not handled here.
template <class W, size_t N>
bool kuvControlMetacall(W *w, const CkuvControlProperty<W> (&table)[N], CkuvMetaProperty::Call call,
                        const char *name, void **argv, bool *handled)
{
    *handled = false;
    if (!w || !name || !argv)
        return false;
    for (const CkuvControlProperty<W> &p : table) {
        if (std::strcmp(p.name, name) != 0)
            continue;
        switch (call) {
        case CkuvMetaProperty::ReadProperty:
            if (!argv[0])
                return false;
            *handled = true;
            p.read(w, argv[0]);
            return true;
        case CkuvMetaProperty::WriteProperty:
            if (!p.write || !argv[0])
                return false;
            *handled = true;
            p.write(w, argv[0]);
            return true;
        case CkuvMetaProperty::ExistsProperty:
            *handled = true;
            return true;
        case CkuvMetaProperty::TypeNameProperty:
            if (!argv[0])
                return false;
            *handled = true;
            *static_cast<std::string *>(argv[0]) = p.type;
            return true;
        }
        return false;
    }
    return false;
}

template <class T>
T &kuvPropertyValue(void *value)
{
    return *static_cast<T *>(value);
}

} // namespace Zarvik
