/*
 * Gives a list of strings its text operations while adding no data of its own to the base list.
 * Each operation passes this to an exported function, and the inline members are compiled into the
 * code of the callers. Searches and filters leave the list as it is; replaceInStrings, sort and
 * the << operators change it, and all of these but sort return the list so that calls can be
 * chained.
 */
#pragma once
// A list of strings with a few text operations on top. The operations are the
// free StringList_* functions; the members of the same name call them. Those
// taking a CkuvRegExp live in kuvstringregexp.cpp.

#include "kernel/kuvlist.h"
#include "kernel/text/kuvstring.h"

#include <initializer_list>

namespace Zarvik {

// The declaration is enough, since the header only passes CkuvRegExp by reference.
class CkuvRegExp;
// Needed before the class, as the functions below take pointers to it and two of them return it by
// value.
class CkuvStringList;

KUV_EXPORT bool StringList_contains(const CkuvStringList *list, const CkuvString &str,
                                    CkuvString::CaseSensitivity cs);
KUV_EXPORT CkuvString StringList_join(const CkuvStringList *list, const CkuvString &sep);
KUV_EXPORT CkuvStringList StringList_filter(const CkuvStringList *list, const CkuvString &str,
                                            CkuvString::CaseSensitivity cs);
KUV_EXPORT void StringList_replaceInStrings(CkuvStringList *list, const CkuvString &before,
                                            const CkuvString &after, CkuvString::CaseSensitivity cs);
KUV_EXPORT void StringList_sort(CkuvStringList *list);
KUV_EXPORT int StringList_indexOf(const CkuvStringList *list, const CkuvRegExp &rx, int from);
KUV_EXPORT int StringList_lastIndexOf(const CkuvStringList *list, const CkuvRegExp &rx, int from);
KUV_EXPORT CkuvStringList StringList_filter(const CkuvStringList *list, const CkuvRegExp &rx);
KUV_EXPORT void StringList_replaceInStrings(CkuvStringList *list, const CkuvRegExp &rx, const CkuvString &after);

class CkuvStringList : public CkuvList<CkuvString> {
public:
    CkuvStringList() {}
    // Explicit, so that a string given where a list is expected does not silently become a list of
    // one item.
    explicit CkuvStringList(const CkuvString &s) { append(s); }
    // Left implicit, so a plain CkuvList of strings can be passed wherever a CkuvStringList is
    // wanted.
    CkuvStringList(const CkuvList<CkuvString> &other) : CkuvList<CkuvString>(other) {}
    // Keeps the order and any duplicates of the items.
    CkuvStringList(std::initializer_list<CkuvString> items)
    {
        for (const CkuvString &s : items)
            append(s);
    }

    using CkuvList<CkuvString>::indexOf;
    using CkuvList<CkuvString>::lastIndexOf;

    bool contains(const CkuvString &str, CkuvString::CaseSensitivity cs = CkuvString::CaseSensitive) const
    {
        return StringList_contains(this, str, cs);
    }
    CkuvString join(const CkuvString &sep) const { return StringList_join(this, sep); }
    CkuvStringList filter(const CkuvString &str, CkuvString::CaseSensitivity cs = CkuvString::CaseSensitive) const
    {
        return StringList_filter(this, str, cs);
    }
    CkuvStringList &replaceInStrings(const CkuvString &before, const CkuvString &after,
                                     CkuvString::CaseSensitivity cs = CkuvString::CaseSensitive)
    {
        StringList_replaceInStrings(this, before, after, cs);
        return *this;
    }
    void sort() { StringList_sort(this); }

    // An indexOf declared here would hide those of the base, which is why the using lines above
    // bring them back; the same goes for lastIndexOf.
    int indexOf(const CkuvRegExp &rx, int from = 0) const { return StringList_indexOf(this, rx, from); }
    int lastIndexOf(const CkuvRegExp &rx, int from = -1) const { return StringList_lastIndexOf(this, rx, from); }
    CkuvStringList filter(const CkuvRegExp &rx) const { return StringList_filter(this, rx); }
    CkuvStringList &replaceInStrings(const CkuvRegExp &rx, const CkuvString &after)
    {
        StringList_replaceInStrings(this, rx, after);
        return *this;
    }

    CkuvStringList &operator<<(const CkuvString &s)
    {
        append(s);
        return *this;
    }
    CkuvStringList &operator<<(const CkuvStringList &l)
    {
        *this += l;
        return *this;
    }
    // Works on a copy, so neither operand changes; use << to extend a list in place.
    CkuvStringList operator+(const CkuvStringList &l) const
    {
        CkuvStringList n(*this);
        n += l;
        return n;
    }
};

typedef CkuvListIterator<CkuvString> CkuvStringListIterator;
typedef CkuvMutableListIterator<CkuvString> CkuvMutableStringListIterator;

} // namespace Zarvik
