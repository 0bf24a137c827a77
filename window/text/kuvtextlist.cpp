/*
 * Answers questions about a list's items and lets blocks join or leave it. Item order is that of
 * the group's blocks vector, kept sorted by position, so an item number is found by search and not
 * stored. Membership is changed through the block's format: add and remove write an object index
 * into it by way of the piece table and leave the vector alone.
 */
#include "window/text/kuvtextlist.h"

#include "window/text/kuvtextdocument_p.h"
#include "window/text/kuvtextobject_p.h"

#include <algorithm>

namespace Zarvik {

CkuvTextList::CkuvTextList(CkuvTextDocument *doc) : CkuvTextBlockGroup(new CkuvTextListPrivate, doc)
{
    m_className = "CkuvTextList";
    storeherits("CkuvTextList");
}

CkuvTextList::~CkuvTextList() = default;

int CkuvTextList::count() const
{
    return int(d_func()->blocks.size());
}

CkuvTextBlock CkuvTextList::item(int i) const
{
    const KUV_D(CkuvTextBlockGroup);
    if (i < 0 || i >= int(d->blocks.size()))
        return CkuvTextBlock();
    return d->blocks[size_t(i)];
}

int CkuvTextList::itemNumber(const CkuvTextBlock &block) const
{
    const KUV_D(CkuvTextBlockGroup);
    auto it = std::find(d->blocks.begin(), d->blocks.end(), block);
    return it == d->blocks.end() ? -1 : int(it - d->blocks.begin());
}

CkuvString CkuvTextList::itemText(const CkuvTextBlock &blockIt) const
{
    // The -1 that itemNumber gives for a foreign block becomes 0 here and ends in an empty string.
    int item = itemNumber(blockIt) + 1;
    if (item <= 0)
        return CkuvString();
    std::string result;
    const CkuvTextListFormat::Style style = format().style();
    switch (style) {
    case CkuvTextListFormat::ListDecimal:
        result = std::to_string(item);
        break;
    case CkuvTextListFormat::ListLowerAlpha:
    case CkuvTextListFormat::ListUpperAlpha: {
        const char base = style == CkuvTextListFormat::ListLowerAlpha ? 'a' : 'A';
        // Bijective base 26: 1 is 'a', 26 'z', 27 'aa'.
        do {
            // Item 53: 52 % 26 gives 'a' and 52 / 26 leaves 2, then 1 % 26 puts 'b' in front, so
            // the label is "ba".
            --item;
            result.insert(result.begin(), char(base + item % 26));
            item /= 26;
        } while (item > 0);
        break;
    }
    default:
        // Bullet styles have no label of their own.
        return CkuvString();
    }
    // With this property at 1 the dot leads: item 3 reads ".3" and not "3.".
    if (blockIt.blockFormat().intProperty(CkuvTextFormat::LayoutDirection) == 1)
        result.insert(result.begin(), '.');
    else
        result += '.';
    return CkuvString::fromLatin1(result.c_str(), int(result.size()));
}

void CkuvTextList::add(const CkuvTextBlock &block)
{
    CkuvTextBlockFormat fmt = block.blockFormat();
    fmt.setObjectIndex(objectIndex());
    d_func()->pieceTable->setBlockFormat(block, block, fmt, CkuvTextDocumentPrivate::SetFormat);
}

void CkuvTextList::remove(const CkuvTextBlock &block)
{
    CkuvTextBlockFormat fmt = block.blockFormat();
    // The list's indent is added to the block's own: 0 in a list with indent 2 becomes 2.
    fmt.setIndent(fmt.indent() + format().indent());
    fmt.setObjectIndex(-1);
    d_func()->pieceTable->setBlockFormat(block, block, fmt, CkuvTextDocumentPrivate::SetFormat);
}

void CkuvTextList::removeItem(int i)
{
    if (i < 0 || i >= count())
        return;
    remove(item(i));
}

} // namespace Zarvik
