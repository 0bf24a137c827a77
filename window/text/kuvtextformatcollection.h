#pragma once
// The formats of one document, each distinct format kept once and named by
// its index, and the format index of each text object. Indices stay valid
// until the collection is replaced (clearing the document).

#include "kernel/kuvvector.h"
#include "kernel/tools/kuvfont.h"
#include "window/text/kuvtextformat.h"

#include <unordered_set>
#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvTextFormatCollection {
public:
    CkuvTextFormatCollection() = default;
    // Formats and object entries are shared; the hash set starts empty and
    // the default font default.
    CkuvTextFormatCollection(const CkuvTextFormatCollection &other);
    // Formats and object entries only: the hash set and the default font
    // stay (a stale hash only costs a scan).
    CkuvTextFormatCollection &operator=(const CkuvTextFormatCollection &other);

    // The index of an equal interned format; the format is interned first
    // when there is none.
    int indexForFormat(const CkuvTextFormat &format);
    bool hasFormatCached(const CkuvTextFormat &format) const;
    // Invalid outside the interned range.
    CkuvTextFormat format(int index) const;
    int numFormats() const { return m_formats.size(); }
    const CkuvVector<CkuvTextFormat> &formats() const { return m_formats; }
    // Which of the two object properties an interned format (a valid
    // index) carries: most carry neither, and this says so without a search.
    enum ObjectProperty { HasObjectIndex = 1, HasObjectType = 2 };
    int objectProperties(int index) const { return m_objectProperties[size_t(index)]; }
    static int objectPropertiesOf(const CkuvTextFormat &format)
    {
        return (format.hasProperty(CkuvTextFormat::ObjectIndex) ? HasObjectIndex : 0) |
               (format.hasProperty(CkuvTextFormat::ObjectType) ? HasObjectType : 0);
    }

    // The new object's index.
    int createObjectIndex(const CkuvTextFormat &format);
    // -1 and the invalid format for object index -1; other indices must be
    // ones createObjectIndex gave.
    int objectFormatIndex(int objectIndex) const;
    CkuvTextFormat objectFormat(int objectIndex) const;
    void setObjectFormat(int objectIndex, const CkuvTextFormat &format);
    void setObjectFormatIndex(int objectIndex, int formatIndex);
    int numObjects() const { return m_objectFormatIndices.size(); }

    // Re-resolves the font of every interned format against font.
    void setDefaultFont(const CkuvFont &font);
    CkuvFont defaultFont() const { return m_defaultFont; }

    CkuvTextCharFormat charFormat(int index) const { return format(index).toCharFormat(); }
    CkuvTextBlockFormat blockFormat(int index) const { return format(index).toBlockFormat(); }
    CkuvTextListFormat listFormat(int index) const { return format(index).toListFormat(); }
    CkuvTextFrameFormat frameFormat(int index) const { return format(index).toFrameFormat(); }
    CkuvTextTableFormat tableFormat(int index) const { return format(index).toTableFormat(); }

private:
    // Index of an equal interned format, or -1.
    int find(const CkuvTextFormat &format, kuint32 hash) const;

    CkuvVector<CkuvTextFormat> m_formats;
    std::vector<unsigned char> m_objectProperties; // by format index
    CkuvVector<int> m_objectFormatIndices;
    std::unordered_set<kuint32> m_formatHashes;
    CkuvFont m_defaultFont;
};

} // namespace Zarvik
