#pragma once
// A numbered or bulleted list: the block group of the blocks whose format
// carries the list's object index, ordered by position.

#include "window/text/kuvtextobject.h"

namespace Zarvik {

class CkuvTextListPrivate;

class KUV_EXPORT CkuvTextList : public CkuvTextBlockGroup {
public:
    KUV_DECLARE_PRIVATE(CkuvTextList)
    explicit CkuvTextList(CkuvTextDocument *doc);
    ~CkuvTextList() override;

    int count() const;
    CkuvTextBlock item(int i) const;
    int itemNumber(const CkuvTextBlock &block) const;
    CkuvString itemText(const CkuvTextBlock &block) const;
    void add(const CkuvTextBlock &block);
    void remove(const CkuvTextBlock &block);
    void removeItem(int i);
    CkuvTextListFormat format() const { return CkuvTextObject::format().toListFormat(); }
    void setFormat(const CkuvTextListFormat &format) { CkuvTextObject::setFormat(format); }
};

} // namespace Zarvik
