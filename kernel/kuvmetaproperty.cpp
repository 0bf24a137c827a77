/*
 * Numbers properties across a chain of metaobjects linked by superdata and maps property type
 * names to numeric ids. Ancestors' properties come first, so a global index is the offset of the
 * declaring level plus the local position. The type lookup is independent of that chain and reads
 * one constant table.
 */
#include "kernel/kuvmetaproperty.h"

#include <unordered_map>

namespace Zarvik {

// Sums the counts of the ancestors only: above levels holding 4 and 3 properties the offset is 7,
// and local property 1 gets index 8.
int CkuvMetaProperty::propertyOffset() const
{
    int offset = 0;
    for (const CkuvMetaProperty *m = superdata; m; m = m->superdata)
        offset += m->data[0];
    return offset;
}

int CkuvMetaProperty::propertyCount() const { return data[0] + propertyOffset(); }

// Searches from this level up and from last to first, so a name declared again in a derived level
// hides the inherited one.
int CkuvMetaProperty::indexOfProperty(const char *name) const
{
    if (!name)
        return -1;
    for (const CkuvMetaProperty *m = this; m; m = m->superdata) {
        const int count = m->data[0];
        const int begin = m->data[1];
        for (int i = count - 1; i >= 0; --i) {
            // Each property takes three entries from begin on; the first is its position in
            // descriptors.
            const Descriptor *desc = m->descriptors[m->data[begin + 3 * i]];
            // A nonzero kuv_strcmp counts as a match here, unlike with strcmp.
            if (desc && kuv_strcmp(desc->name, name))
                return i + m->propertyOffset();
        }
    }
    return -1;
}

namespace {
const std::unordered_map<std::string, unsigned> &typeMaps()
{
    static const std::unordered_map<std::string, unsigned> map = {
        {"bool", 1},
        {"char", 2}, {"signed char", 2}, {"int8", 2}, {"signed short", 2}, {"short", 2}, {"int16", 2},
        {"signed long", 2}, {"long", 2}, {"int", 2}, {"int32", 2}, {"signed", 2}, {"signed int", 2},
        {"uint8", 3}, {"unsigned char", 3}, {"uchar", 3}, {"ushort", 3}, {"uint16", 3}, {"unsigned short", 3},
        {"ulong", 3}, {"unsigned long", 3}, {"uint", 3}, {"uint32", 3}, {"unsigned int", 3}, {"unsigned", 3},
        {"offset_t", 3}, {"size_t", 3},
        {"signed long long", 4}, {"long long", 4}, {"int64", 4},
        {"unsigned long long", 5}, {"ulonglong", 5}, {"uint64", 5},
        {"double", 6}, {"real", 6},
        {"CkuvChar", 7}, {"string", 8}, {"CkuvString", 11}, {"CkuvStringList", 12}, {"CkuvByteArray", 13},
        {"CkuvBitArray", 14}, {"CkuvDate", 15}, {"CkuvTime", 16}, {"CkuvDateTime", 17}, {"CkuvUrl", 18},
        {"CkuvLocale", 19}, {"CkuvRect", 20}, {"CkuvRectF", 21}, {"CkuvSize", 22}, {"CkuvSizeF", 23},
        {"CkuvLine", 24}, {"CkuvLineF", 25}, {"CkuvPoint", 26}, {"CkuvPointF", 27},
        {"CkuvFont", 64}, {"CkuvBrush", 66}, {"CkuvRgba", 67}, {"CkuvImage", 70}, {"CkuvPolygon", 71},
        {"CkuvRegion", 72}, {"CkuvCursor", 74}, {"CkuvSizePolicy", 75}, {"CkuvPen", 77},
        {"float", 135},
    };
    return map;
}
} // namespace

// Drops everything through the first "::", so "Zarvik::CkuvRect" gives 20; 0 means unknown, as no
// table entry uses it.
unsigned kuvPropertyTypeId(const std::string &typeName)
{
    std::string key = typeName;
    const std::size_t scope = key.find("::");
    if (scope != std::string::npos)
        key.erase(0, scope + 2);
    auto it = typeMaps().find(key);
    return it == typeMaps().end() ? 0 : it->second;
}

} // namespace Zarvik
