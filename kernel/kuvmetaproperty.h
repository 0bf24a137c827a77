#pragma once
// Per-class property tables and the kinds of meta-call.

#include "kernel/kuvglobal.h"

#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvMetaProperty {
public:
    enum Call { ReadProperty = 0, WriteProperty = 1, ExistsProperty = 2, TypeNameProperty = 3 };

    // A descriptor's fourth word is its name.
    struct Descriptor {
        const void *reserved[3];
        const char *name;
    };

    const CkuvMetaProperty *superdata;
    const Descriptor *const *descriptors;
    // data[0]: properties this class declares; data[1]: where its entries
    // (three ints each, the first indexing descriptors) begin.
    const int *data;

    int propertyOffset() const;
    int propertyCount() const;
    int indexOfProperty(const char *name) const;
};

// Variant type id of a declared property type name ("int", "bool", ...),
// 0 when the name is not known. A scope ("KUV::", "std::") is dropped first.
KUV_EXPORT unsigned kuvPropertyTypeId(const std::string &typeName);

} // namespace Zarvik
