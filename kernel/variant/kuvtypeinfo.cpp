/*
 * Maps type names to ids and back, and builds or deletes a value known only by its id. A name
 * resolves first in a fixed table, then among the run-time names, whose ids are 256 plus their
 * place in a vector; a map holds functions attached to some fixed ids. registerType asks type()
 * whether the name is known and then fills the vector or the map. construct and destroy serve the
 * built-in cells by a switch and go to the registered entry for the rest, so both must take the
 * same branch for an id.
 */
#include "kernel/variant/kuvtypeinfo.h"

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvmap.h"
#include "kernel/text/kuvstring.h"
#include "kernel/kuvvector.h"

#include <cstring>
#include <string>

namespace Zarvik {

namespace {

// The name's bytes stay put while the containers grow: typeName hands out
// pointers to them.
struct CkuvCustomTypeInfo {
    CkuvByteArray typeName;
    CkuvTypeInfo::Constructor constructor;
    CkuvTypeInfo::Destructor destructor;
};

struct NameId {
    const char *name;
    int id;
};

// Searched in order; the first entry of an id gives its name.
const NameId fixedTypes[] = {
    {"void*", CkuvTypeInfo::VoidStar},
    {"long", CkuvTypeInfo::Long},
    {"int", 2},
    {"int32", 2},
    {"short", CkuvTypeInfo::Short},
    {"char", CkuvTypeInfo::Char},
    {"int8", CkuvTypeInfo::Char},
    {"ulong", CkuvTypeInfo::ULong},
    {"unsigned long", CkuvTypeInfo::ULong},
    {"uint", 3},
    {"uint32", 3},
    {"unsigned int", 3},
    {"ushort", CkuvTypeInfo::UShort},
    {"uint16", CkuvTypeInfo::UShort},
    {"unsigned short", CkuvTypeInfo::UShort},
    {"uint8", CkuvTypeInfo::UChar},
    {"uchar", CkuvTypeInfo::UChar},
    {"unsigned char", CkuvTypeInfo::UChar},
    {"bool", 1},
    {"float", CkuvTypeInfo::Float},
    {"double", 6},
    {"CkuvChar", 7},
    // The byte array has the variant's id, 13 (12 is the string list there).
    {"CkuvByteArray", 13},
    {"CkuvString", 11},
    {"std::string", 8},
    {"CkuvObject*", CkuvTypeInfo::ObjectStar},
    {"CkuvWidget*", CkuvTypeInfo::WidgetStar},
    {"CkuvUrl", 18},
    {"CkuvRect", 20},
    {"CkuvRectF", 21},
    {"CkuvSize", 22},
    {"CkuvSizeF", 23},
    {"CkuvLine", 24},
    {"CkuvLineF", 25},
    {"CkuvPoint", 26},
    {"CkuvPointF", 27},
    {"CkuvFont", 64},
    {"CkuvBrush", 66},
    {"CkuvRgba", 67},
    {"CkuvPalette", 68},
    {"CkuvIcon", 69},
    {"CkuvImage", 70},
    {"CkuvPolygon", 71},
    {"CkuvRegion", 72},
    {"CkuvCursor", 74},
    {"CkuvSizePolicy", 75},
    {"CkuvPen", 77},
    {"CkuvTextLength", 78},
    {"CkuvTextFormat", 79},
    {"void", 0},
    {"", 0},
};

// Fixed ids whose names may be registered to attach construct and delete functions.
const int reRegistrableTypes[] = {18, 20, 21, 22, 23, 24, 25, 26, 27, 64, 66,
                                  67, 68, 69, 70, 71, 72, 74, 75, 77, 78, 79};

// registerType refuses fixed ids outside the list, so the built-in handling of int, double and the
// like cannot be replaced.
bool isReRegistrable(int id)
{
    for (int r : reRegistrableTypes)
        if (r == id)
            return true;
    return false;
}

// Both live from first use until process exit; entries are never removed.
CkuvVector<CkuvCustomTypeInfo> &customTypes()
{
    static CkuvVector<CkuvCustomTypeInfo> types;
    return types;
}

CkuvMap<unsigned, CkuvCustomTypeInfo> &specialTypes()
{
    static CkuvMap<unsigned, CkuvCustomTypeInfo> types;
    return types;
}

// The entry that serves an id, or null.
const CkuvCustomTypeInfo *entryFor(int id)
{
    if (id >= CkuvTypeInfo::FirstCustomType) {
        const CkuvVector<CkuvCustomTypeInfo> &ct = customTypes();
        const int i = id - CkuvTypeInfo::FirstCustomType;
        // Id 256 is index 0; an id past the last registered one has no entry.
        return i < ct.size() ? &ct.at(i) : nullptr;
    }
    if (id < 0)
        return nullptr;
    // A fixed id has an entry only once functions were registered for it, so isRegistered(2) is
    // false although construct(2) works through its switch.
    const CkuvMap<unsigned, CkuvCustomTypeInfo> &st = specialTypes();
    auto it = st.constFind(unsigned(id));
    return it == st.constEnd() ? nullptr : &it.value();
}

bool isPointerName(const char *name)
{
    return name && std::strchr(name, '*');
}

template <typename T>
void *newCell(const void *copy)
{
    // T() gives zero for the numeric and pointer cells when there is nothing to copy.
    return new T(copy ? *static_cast<const T *>(copy) : T());
}

template <typename T>
void deleteCell(void *data)
{
    // T has to be the type newCell allocated with; both switches expand one cell list, which keeps
    // them in step.
    delete static_cast<T *>(data);
}

// The registry's own cells, sized by the C++ type of each id.
#define KUV_REGISTRY_CELLS(CELL)                        \
    CELL(1, bool)                                       \
    CELL(CkuvTypeInfo::Char, char)                      \
    CELL(CkuvTypeInfo::UChar, unsigned char)            \
    CELL(2, int)                                        \
    CELL(3, unsigned int)                               \
    CELL(CkuvTypeInfo::VoidStar, void *)                \
    CELL(CkuvTypeInfo::Long, long)                      \
    CELL(CkuvTypeInfo::ULong, unsigned long)            \
    CELL(CkuvTypeInfo::Float, float)                    \
    CELL(CkuvTypeInfo::ObjectStar, void *)              \
    CELL(CkuvTypeInfo::WidgetStar, void *)              \
    CELL(6, double)                                     \
    CELL(7, kuint16)                                    \
    CELL(CkuvTypeInfo::Short, short)                    \
    CELL(CkuvTypeInfo::UShort, unsigned short)          \
    CELL(8, std::string)                                \
    CELL(11, CkuvString)                                \
    CELL(13, CkuvByteArray)

} // namespace

int CkuvTypeInfo::registerType(const char *typeName, Destructor destructor, Constructor constructor)
{
    if (!typeName || !destructor || !constructor)
        return -1;
    const int id = type(typeName);
    if (id > 0 && id < FirstCustomType) {
        if (!isReRegistrable(id)) {
            kuvDebug("cannot re-register basic type:%s\n", typeName);
            return -1;
        }
        CkuvMap<unsigned, CkuvCustomTypeInfo> &st = specialTypes();
        auto it = st.find(unsigned(id));
        if (it != st.end()) {
            // A later registration replaces the functions only. The entry keeps its first name,
            // and typeName reads fixed ids from the table anyway.
            it.value().constructor = constructor;
            it.value().destructor = destructor;
        } else {
            st.insert(unsigned(id), CkuvCustomTypeInfo{CkuvByteArray(typeName), constructor, destructor});
        }
        return id;
    }
    CkuvVector<CkuvCustomTypeInfo> &ct = customTypes();
    if (id >= FirstCustomType) {
        // Values built earlier are from now on deleted by the new destructor, so a replacement
        // must suit them too.
        CkuvCustomTypeInfo &entry = ct[id - FirstCustomType];
        entry.constructor = constructor;
        entry.destructor = destructor;
        return id;
    }
    ct.append(CkuvCustomTypeInfo{CkuvByteArray(typeName), constructor, destructor});
    // The first name appended makes the size 1 and gets 256 + 1 - 1 = 256.
    return FirstCustomType + ct.size() - 1;
}

int CkuvTypeInfo::type(const char *typeName)
{
    if (!typeName)
        return 0;
    for (const NameId &f : fixedTypes)
        if (std::strcmp(f.name, typeName) == 0) {
            // A name listed with id 0, such as void, ends the table walk but can still match a
            // run-time name below.
            if (f.id != 0)
                return f.id;
            break;
        }
    const CkuvVector<CkuvCustomTypeInfo> &ct = customTypes();
    for (int i = 0; i < ct.size(); ++i)
        if (ct.at(i).typeName == typeName)
            return FirstCustomType + i;
    return 0;
}

const char *CkuvTypeInfo::typeName(int type)
{
    if (type < 0)
        return nullptr;
    if (type < FirstCustomType) {
        // The table's order decides: 2 gives int because that row stands before int32. An id
        // without a row, such as 12, gives null.
        for (const NameId &f : fixedTypes)
            if (f.id == type)
                return f.name;
        return nullptr;
    }
    const CkuvCustomTypeInfo *e = entryFor(type);
    return e ? e->typeName.constData() : nullptr;
}

bool CkuvTypeInfo::isRegistered(int type)
{
    return entryFor(type) != nullptr;
}

void *CkuvTypeInfo::construct(int type, const void *copy)
{
    // These ids need no registration. The pointer ids among them (128, 136, 137) get a new cell
    // that holds the pointer, while registered pointer names below get no cell.
    switch (type) {
#define KUV_CONSTRUCT_CELL(ID, T) \
    case ID:                      \
        return newCell<T>(copy);
        KUV_REGISTRY_CELLS(KUV_CONSTRUCT_CELL)
#undef KUV_CONSTRUCT_CELL
    default:
        break;
    }
    const CkuvCustomTypeInfo *e = entryFor(type);
    if (!e)
        return nullptr;
    // The registered constructor is not called for a name with a star. The result is the pointer
    // read from copy, and null for a null copy or a stored null, so null alone does not prove an
    // unknown type.
    if (isPointerName(typeName(type)))
        return copy ? *static_cast<void *const *>(copy) : nullptr;
    return e->constructor(copy);
}

void CkuvTypeInfo::destroy(int type, void *data)
{
    if (!data)
        return;
    switch (type) {
#define KUV_DESTROY_CELL(ID, T) \
    case ID:                    \
        deleteCell<T>(data);    \
        return;
        KUV_REGISTRY_CELLS(KUV_DESTROY_CELL)
#undef KUV_DESTROY_CELL
    default:
        break;
    }
    const CkuvCustomTypeInfo *e = entryFor(type);
    // construct allocated nothing for a registered pointer name, so there is nothing to delete and
    // the object pointed to stays alive.
    if (e && !isPointerName(typeName(type)))
        e->destructor(data);
}

} // namespace Zarvik
