/*
 * Backs a fragment with a reference-counted holder that owns a small document, and a copy helper
 * bound to one source cursor and one destination cursor. A format index is valid only in the
 * collection it came from, so the helper resolves old indices in the source store and works on
 * with indices of the destination's collection.
 */
#pragma once
// The private document of a fragment, and the helper that copies a
// selection between stores, translating format and object indices.

#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextdocumentfragment.h"
#include "window/text/kuvtextdocument_p.h"

#include <map>

namespace Zarvik {

class CkuvTextCopyHelper {
public:
    CkuvTextCopyHelper(const CkuvTextCursor &source, const CkuvTextCursor &destination, bool forceCharFormat,
                       const CkuvTextCharFormat &fmt);
    void copy();

private:
    void appendFragments(int pos, int endPos);
    int appendFragment(int pos, int endPos, int objectIndex = -1);
    int convertFormatIndex(const CkuvTextFormat &oldFormat, int objectIndexToSet = -1);
    int convertFormatIndex(int oldFormatIndex, int objectIndexToSet = -1)
    {
        return convertFormatIndex(src->formatCollection()->format(oldFormatIndex), objectIndexToSet);
    }
    // Goes through the index and back, so the result is the format as formatCollection holds it.
    CkuvTextFormat convertFormat(const CkuvTextFormat &fmt) { return formatCollection->format(convertFormatIndex(fmt)); }

    int insertPos;
    bool forceCharFormat;
    int primaryCharFormatIndex;
    CkuvTextCursor cursor;
    CkuvTextDocumentPrivate *dst;
    CkuvTextDocumentPrivate *src;
    CkuvTextFormatCollection *formatCollection;
    const CkuvString originalText;
    std::map<int, int> objectIndexMap;
};

class CkuvTextDocumentFragmentPrivate {
public:
    explicit CkuvTextDocumentFragmentPrivate(const CkuvTextCursor &cursor = CkuvTextCursor());
    // The document dies with this object, so no cursor or pointer into it may outlive the holder.
    ~CkuvTextDocumentFragmentPrivate() { delete doc; }
    void insert(CkuvTextCursor &cursor) const;

    int ref;
    CkuvTextDocument *doc;
    bool importedFromPlainText;
};

} // namespace Zarvik
