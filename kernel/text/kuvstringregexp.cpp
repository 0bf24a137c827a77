// Members of CkuvString and CkuvStringList that take a regular expression.

#include "kernel/text/kuvregexp.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"

#include <algorithm>
#include <vector>

namespace Zarvik {

// Matches a regular expression against one string or the items of a list and builds counts, pieces
// or rewritten text from the hits. Functions that ask for matchedLength() or cap() run the search
// on a local copy of the expression, so the state they read comes from their own search. The
// search loops carry an index forward and have to step past an empty match themselves, or they
// would find it again for ever. The list functions use exactMatch() for lookups and the string
// members for filtering and replacing.
int CkuvString::indexOf(const CkuvRegExp &rx, int from) const
{
    return rx.indexIn(*this, from, CkuvRegExp::CaretAtStart);
}

int CkuvString::lastIndexOf(const CkuvRegExp &rx, int from) const
{
    return rx.lastIndexIn(*this, from, CkuvRegExp::CaretAtStart);
}

int CkuvString::count(const CkuvRegExp &rx) const
{
    // Overlapping matches count: each search starts one past the last hit.
    int hits = 0;
    // Starting at -1 makes the first search begin at 0. "aaa" with the pattern aa gives hits at 0
    // and 1, so 2. An empty string gives 0 without a search, and an empty match at the end
    // position is not counted.
    int index = -1;
    const int len = size();
    while (index < len - 1) {
        index = rx.indexIn(*this, index + 1, CkuvRegExp::CaretAtStart);
        if (index == -1)
            break;
        ++hits;
    }
    return hits;
}

CkuvString &CkuvString::replace(const CkuvRegExp &rx, const CkuvString &after)
{
    CkuvRegExp rx2(rx);
    if (isEmpty() && rx2.indexIn(*this) == -1)
        return *this;
    detach();

    int index = 0;
    const int numCaptures = rx2.numCaptures();
    const int al = after.size();

    // \1 to \9 in after stand for the captures.
    struct BackRef {
        int pos;
        int no;
    };
    std::vector<BackRef> backRefs;
    if (numCaptures > 0) {
        const CkuvChar *ac = after.unicode();
        const int maxRef = std::min(numCaptures, 9);
        for (int i = 0; i < al - 1; ++i) {
            if (ac[i].unicode() == '\\') {
                int no = ac[i + 1].digitValue();
                // \0 and numbers above the capture count stay in the text as they are. For "<\1>"
                // and one capture this stores {1, 1}.
                if (no > 0 && no <= maxRef)
                    backRefs.push_back(BackRef{i, no});
            }
        }
    }

    if (!backRefs.empty()) {
        CkuvRegExp::CaretMode caretMode = CkuvRegExp::CaretAtStart;
        // The bound includes size(), so an empty match at the very end is replaced too.
        while (index <= size()) {
            index = rx2.indexIn(*this, index, caretMode);
            if (index == -1)
                break;
            CkuvString after2 = after;
            // Goes from back to front, because a capture of a length other than 2 would shift the
            // positions behind it. With "\1-\2" and the captures abc and x, position 3 is filled
            // first, giving "\1-x", then position 0, giving "abc-x".
            for (int j = int(backRefs.size()) - 1; j >= 0; --j)
                after2.replace(backRefs[size_t(j)].pos, 2, rx2.cap(backRefs[size_t(j)].no));
            const int ml = rx2.matchedLength();
            replace(index, ml, after2);
            // Continues behind the inserted text, so the replacement itself is not searched.
            index += after2.size();
            if (ml == 0)
                ++index;
            caretMode = CkuvRegExp::CaretNever;
        }
        return *this;
    }

    // Matches are collected in passes of a fixed buffer and the new text is
    // built once per pass.
    enum { MaxReplacements = 2047 };
    struct Replacement {
        int pos;
        int length;
    };
    Replacement replacements[MaxReplacements];
    // The mode and index live outside the pass loop, so a later pass goes on where the one before
    // it stopped.
    CkuvRegExp::CaretMode caretMode = CkuvRegExp::CaretAtStart;
    bool more = true;
    while (more) {
        int count = 0;
        int adjust = 0;
        while (count < MaxReplacements) {
            index = rx2.indexIn(*this, index, caretMode);
            if (index == -1) {
                more = false;
                break;
            }
            const int ml = rx2.matchedLength();
            replacements[count++] = Replacement{index, ml};
            index += ml;
            if (ml == 0)
                ++index;
            // Sum of the length changes of this pass. It sizes the new string and later moves
            // index. For "aXbXc" with X replaced by "--" it is 2, and the result has 5 + 2 = 7
            // units.
            adjust += al - ml;
            caretMode = CkuvRegExp::CaretNever;
        }
        if (count == 0)
            break;

        CkuvString rebuilt;
        rebuilt.reserve(size() + adjust);
        const CkuvChar *uc = unicode();
        int copied = 0;
        for (int i = 0; i < count; ++i) {
            // Positions refer to the string as it was searched. That holds because *this is not
            // assigned until the whole pass has been copied.
            rebuilt.append(uc + copied, replacements[i].pos - copied);
            rebuilt.append(after);
            copied = replacements[i].pos + replacements[i].length;
        }
        rebuilt.append(uc + copied, size() - copied);
        *this = rebuilt;
        // index still counts in the old text; adding adjust turns it into a position in the
        // rebuilt string.
        if (more)
            index += adjust;
    }
    return *this;
}

CkuvStringList CkuvString::split(const CkuvRegExp &rx, SplitBehavior behavior) const
{
    CkuvRegExp rx2(rx);
    CkuvStringList list;
    int start = 0;
    // After an empty match the next search starts one further on, while start stays put so that
    // the skipped character still belongs to the next piece.
    int extra = 0;
    int end;
    while ((end = rx2.indexIn(*this, start + extra, CkuvRegExp::CaretAtStart)) != -1) {
        const int ml = rx2.matchedLength();
        // "a,,b" split at a comma meets start == end == 2 for the middle piece, which is stored
        // only with KeepEmptyParts.
        if (start != end || behavior == KeepEmptyParts)
            list.append(mid(start, end - start));
        start = end + ml;
        extra = (ml == 0) ? 1 : 0;
    }
    if (start != size() || behavior == KeepEmptyParts)
        list.append(mid(start));
    return list;
}

namespace {
// A chunk of the string: the separator that opens it, then the text.
struct section_chunk {
    int length;
    CkuvString string;
};
} // namespace

CkuvString CkuvString::section(const CkuvRegExp &rx, int start, int end, SectionFlags flags) const
{
    CkuvRegExp sep(rx);
    // The flags decide the case sensitivity here, whatever rx itself was set to.
    sep.setCaseSensitivity((flags & SectionCaseInsensitiveSeps) ? CaseInsensitive : CaseSensitive);

    std::vector<section_chunk> chunks;
    const int n = size();
    int m = 0;
    int lastM = 0;
    int lastLen = 0;
    while ((m = sep.indexIn(*this, m, CkuvRegExp::CaretAtStart)) != -1) {
        // The chunk is stored when the next separator is found, with the length of the separator
        // that opened it. "a,b,,c" gives {0, "a"}, {1, ",b"}, {1, ","} and {1, ",c"}.
        chunks.push_back(section_chunk{lastLen, mid(lastM, m - lastM)});
        lastM = m;
        lastLen = sep.matchedLength();
        m += std::max(lastLen, 1);
    }
    chunks.push_back(section_chunk{lastLen, mid(lastM, n - lastM)});

    const int total = int(chunks.size());
    if (start < 0)
        start += total;
    if (end < 0)
        end += total;

    CkuvString ret;
    int x = 0;
    int first = start;
    int last = end;
    // i counts chunks and x counts fields. With SectionSkipEmpty an empty chunk does not advance
    // x, so several chunks can share one number, and first and last then settle on the latest of
    // them.
    for (int i = 0; x <= end && i < total; ++i) {
        const section_chunk &chunk = chunks[size_t(i)];
        const bool empty = (chunk.length == chunk.string.size());
        if (x >= start) {
            if (x == start)
                first = i;
            if (x == end)
                last = i;
            if (x != start)
                ret += chunk.string;
            else
                ret += chunk.string.mid(chunk.length);
        }
        if (!empty || !(flags & SectionSkipEmpty))
            ++x;
    }
    if ((flags & SectionIncludeLeadingSep) && first >= 0 && first < total) {
        const section_chunk &chunk = chunks[size_t(first)];
        ret.prepend(chunk.string.left(chunk.length));
    }
    // The separator behind the last field is stored at the front of the following chunk.
    if ((flags & SectionIncludeTrailingSep) && last + 1 >= 0 && last + 1 < total) {
        const section_chunk &chunk = chunks[size_t(last + 1)];
        ret += chunk.string.left(chunk.length);
    }
    return ret;
}

// An item counts only if the expression matches all of it. A negative from counts from the end and
// is held at 0: with 3 items, -1 starts at 2 and -5 at 0.
int StringList_indexOf(const CkuvStringList *list, const CkuvRegExp &rx, int from)
{
    const int n = list->size();
    if (from < 0)
        from = std::max(from + n, 0);
    CkuvRegExp rx2(rx);
    for (int i = from; i < n; ++i) {
        if (rx2.exactMatch(list->at(i)))
            return i;
    }
    return -1;
}

// Unlike the forward search, a negative from that reaches before the first item is not clamped, so
// the loop does not run and the result is -1. An empty list ends the same way.
int StringList_lastIndexOf(const CkuvStringList *list, const CkuvRegExp &rx, int from)
{
    const int n = list->size();
    if (from < 0)
        from += n;
    else if (from >= n)
        from = n - 1;
    CkuvRegExp rx2(rx);
    for (int i = from; i >= 0; --i) {
        if (rx2.exactMatch(list->at(i)))
            return i;
    }
    return -1;
}

// Keeps an item if the expression matches anywhere in it, in contrast to the whole-item match of
// the two lookups above.
CkuvStringList StringList_filter(const CkuvStringList *list, const CkuvRegExp &rx)
{
    CkuvRegExp rx2(rx);
    CkuvStringList res;
    for (int i = 0; i < list->size(); ++i) {
        if (list->at(i).indexOf(rx2) != -1)
            res.append(list->at(i));
    }
    return res;
}

void StringList_replaceInStrings(CkuvStringList *list, const CkuvRegExp &rx, const CkuvString &after)
{
    for (int i = 0; i < list->size(); ++i)
        (*list)[i].replace(rx, after);
}

} // namespace Zarvik
