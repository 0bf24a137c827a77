/*
 * Interns text formats so that equal ones can share one index, and keeps for each text object the
 * index of its format. A lookup first asks the set of hashes and scans the formats only when the
 * hash is known; a miss appends the format, its object-property byte and its hash together.
 * Objects reach their formats through a separate list of indices, so giving an object another
 * format leaves the formats already interned alone.
 */
#include "window/text/kuvtextformatcollection.h"

namespace Zarvik {

CkuvTextFormatCollection::CkuvTextFormatCollection(const CkuvTextFormatCollection &other)
    : m_formats(other.m_formats), m_objectProperties(other.m_objectProperties),
      m_objectFormatIndices(other.m_objectFormatIndices)
{
}

CkuvTextFormatCollection &CkuvTextFormatCollection::operator=(const CkuvTextFormatCollection &other)
{
    m_formats = other.m_formats;
    m_objectProperties = other.m_objectProperties;
    m_objectFormatIndices = other.m_objectFormatIndices;
    return *this;
}

int CkuvTextFormatCollection::find(const CkuvTextFormat &format, kuint32 hash) const
{
    // An unknown hash ends the search without a scan. A known one proves nothing by itself, so the
    // formats are still compared.
    if (m_formatHashes.find(hash) == m_formatHashes.end())
        return -1;
    for (int i = 0; i < m_formats.size(); ++i)
        if (m_formats.at(i).type() == format.type() && m_formats.at(i) == format)
            return i;
    return -1;
}

int CkuvTextFormatCollection::indexForFormat(const CkuvTextFormat &format)
{
    const kuint32 hash = format.hash();
    const int found = find(format, hash);
    if (found >= 0)
        return found;
    // A hash seen before but no equal format (sums collide easily, and the
    // set outlives clearing): the format is new, so it is interned.
    // A record of its own, so later changes to the caller's format never
    // reach the interned copy.
    CkuvTextFormat stored = format;
    stored.ownRecord();
    stored.resolveFont(m_defaultFont);
    m_formats.append(stored);
    // Appended in step with m_formats, since objectProperties() uses the format's index here
    // without a range check.
    m_objectProperties.push_back(static_cast<unsigned char>(objectPropertiesOf(stored)));
    m_formatHashes.insert(hash);
    return m_formats.size() - 1;
}

bool CkuvTextFormatCollection::hasFormatCached(const CkuvTextFormat &format) const
{
    return find(format, format.hash()) >= 0;
}

CkuvTextFormat CkuvTextFormatCollection::format(int index) const
{
    if (index < 0 || index >= m_formats.size())
        return CkuvTextFormat();
    return m_formats.at(index);
}

int CkuvTextFormatCollection::createObjectIndex(const CkuvTextFormat &format)
{
    const int formatIndex = indexForFormat(format);
    // Objects may hold the same format index and still have entries of their own: with three
    // objects present the new one is number 3, whatever its format.
    m_objectFormatIndices.append(formatIndex);
    return m_objectFormatIndices.size() - 1;
}

int CkuvTextFormatCollection::objectFormatIndex(int objectIndex) const
{
    if (objectIndex == -1)
        return -1;
    return m_objectFormatIndices.at(objectIndex);
}

CkuvTextFormat CkuvTextFormatCollection::objectFormat(int objectIndex) const
{
    if (objectIndex == -1)
        return CkuvTextFormat();
    return format(m_objectFormatIndices.at(objectIndex));
}

void CkuvTextFormatCollection::setObjectFormat(int objectIndex, const CkuvTextFormat &format)
{
    // The format used before stays interned, because other objects or stored indices can still
    // name it.
    const int formatIndex = indexForFormat(format);
    m_objectFormatIndices[objectIndex] = formatIndex;
}

void CkuvTextFormatCollection::setObjectFormatIndex(int objectIndex, int formatIndex)
{
    m_objectFormatIndices[objectIndex] = formatIndex;
}

void CkuvTextFormatCollection::setDefaultFont(const CkuvFont &font)
{
    m_defaultFont = font;
    for (int i = 0; i < m_formats.size(); ++i)
        m_formats[i].resolveFont(m_defaultFont);
}

} // namespace Zarvik
