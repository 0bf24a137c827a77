#pragma once
// Property tables of the controls answered through kuv_metacall; one named
// property is answered with kuvAnswerProperty (kernel/kuvintproperty_p.h).

#include "kernel/kuvintproperty_p.h"
#include "kernel/kuvmetaproperty.h"

#include <cstring>
#include <functional>
#include <string>

namespace Zarvik {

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
