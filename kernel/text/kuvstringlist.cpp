/*
 * Searches, joins, filters, edits and sorts lists of strings. The two searches build one matcher
 * before the loop and use it for each item, so the pattern is prepared once. Replacing and sorting
 * change the list in place; the others only read it.
 */
#include "kernel/text/kuvstringlist.h"

#include "kernel/text/kuvstringmatcher.h"

#include <algorithm>

namespace Zarvik {

bool StringList_contains(const CkuvStringList *list, const CkuvString &str, CkuvString::CaseSensitivity cs)
{
    const CkuvStringMatcher matcher(str, cs);
    for (int i = 0; i < list->size(); ++i) {
        const CkuvString &s = list->at(i);
        // Equal sizes and a match at 0 together mean the whole item matches, so an empty str finds
        // only an empty item.
        if (s.size() == str.size() && matcher.indexIn(s) == 0)
            return true;
    }
    return false;
}

CkuvString StringList_join(const CkuvStringList *list, const CkuvString &sep)
{
    if (list->isEmpty())
        return CkuvString();
    // The early return matters here: an empty list would make this sep.size() * -1. Three items of
    // 2 units with a separator of 2 give 4, then 10 after the loop.
    int total = sep.size() * (list->size() - 1);
    for (int i = 0; i < list->size(); ++i)
        total += list->at(i).size();
    CkuvString result;
    result.reserve(total);
    for (int i = 0; i < list->size(); ++i) {
        if (i)
            result += sep;
        result += list->at(i);
    }
    return result;
}

CkuvStringList StringList_filter(const CkuvStringList *list, const CkuvString &str, CkuvString::CaseSensitivity cs)
{
    const CkuvStringMatcher matcher(str, cs);
    CkuvStringList result;
    for (int i = 0; i < list->size(); ++i) {
        // An empty str is found at 0 in any text, so it keeps every item.
        if (matcher.indexIn(list->at(i)) != -1)
            result.append(list->at(i));
    }
    return result;
}

void StringList_replaceInStrings(CkuvStringList *list, const CkuvString &before, const CkuvString &after,
                                 CkuvString::CaseSensitivity cs)
{
    for (int i = 0; i < list->size(); ++i)
        (*list)[i].replace(before, after, cs);
}

void StringList_sort(CkuvStringList *list)
{
    list->detach();
    // Uses operator< of the strings; std::sort does not promise to keep the order of equal items.
    std::sort(list->begin(), list->end());
}

} // namespace Zarvik
