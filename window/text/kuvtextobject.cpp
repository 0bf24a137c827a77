/*
 * Implements the document's text objects and the value handles for blocks and fragments on top of
 * two maps in the document private: one of blocks, one of fragments that point into a shared text
 * buffer. A handle stores node numbers and looks up position, length and format when asked, so its
 * answers follow edits. Block groups keep a sorted vector of member blocks, while frames keep a
 * tree and the fragments of their boundary characters; blockInserted, blockRemoved, fragmentAdded
 * and fragmentRemoved keep these up to date. A block's layout is created on first request and
 * belongs to the block's data record.
 */
#include "window/text/kuvtextobject.h"

#include "window/text/kuvabstracttextdocumentlayout.h"
#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextdocument_p.h"
#include "window/text/kuvtextlayout.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtextobject_p.h"

#include <algorithm>

namespace Zarvik {

namespace {
// A block's text as its layout reads it at itemization.
class BlockLayoutSource : public CkuvTextLayoutSource {
public:
    BlockLayoutSource(CkuvTextDocumentPrivate *p, int node) : m_block(p, node) {}
    CkuvString layoutText() const override { return m_block.text(); }

private:
    // Just the handle is kept, so layoutText reads the block's text anew at each call and no copy
    // can go stale.
    CkuvTextBlock m_block;
};
} // namespace

// Running this on a record that still owns a layout or user data would lose them undeleted, so
// free has to come first there. The userState of -1 is also what an invalid block answers.
void CkuvTextBlockData::initialize()
{
    format = -1;
    layout = nullptr;
    layoutSource = nullptr;
    userData = nullptr;
    userState = -1;
    revision = 0;
    hidden = 0;
}

void CkuvTextBlockData::free()
{
    // The layout goes before its source, because it was built on that pointer. Resetting the
    // pointers makes a second call harmless.
    delete layout;
    layout = nullptr;
    delete layoutSource;
    layoutSource = nullptr;
    delete userData;
    userData = nullptr;
}

void CkuvTextBlockData::invalidate() const
{
    // A block that was never laid out has no engine to reset.
    if (layout)
        layout->engine()->invalidate();
}

CkuvTextBlockUserData::~CkuvTextBlockUserData() = default;
CkuvTextFrameLayoutData::~CkuvTextFrameLayoutData() = default;

// ---------------------------------------------------------------- text object

CkuvTextObject::CkuvTextObject(CkuvTextDocument *doc) : CkuvObject(new CkuvTextObjectPrivate, doc)
{
    m_className = "CkuvTextObject";
    storeherits("CkuvTextObject");
}

CkuvTextObject::CkuvTextObject(CkuvTextObjectPrivate *p, CkuvTextDocument *doc) : CkuvObject(p, doc)
{
    m_className = "CkuvTextObject";
    storeherits("CkuvTextObject");
}

CkuvTextObject::~CkuvTextObject() = default;

CkuvTextFormat CkuvTextObject::format() const
{
    const KUV_D(CkuvTextObject);
    // The object knows its index alone; the format itself lives in the document's collection, so
    // objects without a piece table answer a default format.
    return d->pieceTable ? d->pieceTable->formatCollection()->objectFormat(d->objectIndex) : CkuvTextFormat();
}

int CkuvTextObject::formatIndex() const
{
    const KUV_D(CkuvTextObject);
    return d->pieceTable ? d->pieceTable->formatCollection()->objectFormatIndex(d->objectIndex) : -1;
}

void CkuvTextObject::setFormat(const CkuvTextFormat &format)
{
    KUV_D(CkuvTextObject);
    if (!d->pieceTable)
        return;
    // The collection turns the format into an index first, since changeObjectFormat takes an index
    // and not a format.
    const int idx = d->pieceTable->formatCollection()->indexForFormat(format);
    d->pieceTable->changeObjectFormat(this, idx);
}

int CkuvTextObject::objectIndex() const
{
    return d_func()->objectIndex;
}

CkuvTextDocument *CkuvTextObject::document() const
{
    // The cast rests on the constructors passing the document as parent; another parent would
    // break it.
    return static_cast<CkuvTextDocument *>(parent());
}

CkuvTextDocumentPrivate *CkuvTextObject::docHandle() const
{
    return d_func()->pieceTable;
}

// ---------------------------------------------------------------- block group

CkuvTextBlockGroup::CkuvTextBlockGroup(CkuvTextDocument *doc) : CkuvTextObject(new CkuvTextBlockGroupPrivate, doc)
{
    m_className = "CkuvTextBlockGroup";
    storeherits("CkuvTextBlockGroup");
}

CkuvTextBlockGroup::CkuvTextBlockGroup(CkuvTextBlockGroupPrivate *p, CkuvTextDocument *doc) : CkuvTextObject(p, doc)
{
    m_className = "CkuvTextBlockGroup";
    storeherits("CkuvTextBlockGroup");
}

CkuvTextBlockGroup::~CkuvTextBlockGroup() = default;

CkuvList<CkuvTextBlock> CkuvTextBlockGroup::blockList() const
{
    CkuvList<CkuvTextBlock> list;
    for (const CkuvTextBlock &b : d_func()->blocks)
        list.append(b);
    return list;
}

// Reports the whole range of each member as changed, because one block coming or going can alter
// what the others show, such as their item numbers.
void CkuvTextBlockGroupPrivate::markBlocksDirty()
{
    for (const CkuvTextBlock &b : blocks)
        pieceTable->documentChange(b.position(), b.length());
}

void CkuvTextBlockGroup::blockInserted(const CkuvTextBlock &block)
{
    KUV_D(CkuvTextBlockGroup);
    // Blocks compare by position, so this finds the slot that keeps the vector in document order.
    // The new block must already have its place in the block map, or item numbers would come out
    // in the wrong order.
    auto it = std::lower_bound(d->blocks.begin(), d->blocks.end(), block);
    d->blocks.insert(it, block);
    d->markBlocksDirty();
}

void CkuvTextBlockGroup::blockRemoved(const CkuvTextBlock &block)
{
    KUV_D(CkuvTextBlockGroup);
    // Equality compares the node and not the position, so the block is found wherever it stands in
    // the vector.
    d->blocks.erase(std::remove(d->blocks.begin(), d->blocks.end(), block), d->blocks.end());
    d->markBlocksDirty();
    // This has to stay the last step: an emptied group is handed to deleteObject, and its members
    // must not be touched afterwards.
    if (d->blocks.empty())
        d->pieceTable->deleteObject(this);
}

void CkuvTextBlockGroup::blockFormatChanged(const CkuvTextBlock &) {}

// ---------------------------------------------------------------- frame

CkuvTextFrame::CkuvTextFrame(CkuvTextDocument *doc) : CkuvTextObject(new CkuvTextFramePrivate, doc)
{
    m_className = "CkuvTextFrame";
    storeherits("CkuvTextFrame");
}

CkuvTextFrame::CkuvTextFrame(CkuvTextFramePrivate *p, CkuvTextDocument *doc) : CkuvTextObject(p, doc)
{
    m_className = "CkuvTextFrame";
    storeherits("CkuvTextFrame");
}

CkuvTextFrame::~CkuvTextFrame() = default;

CkuvTextFramePrivate::~CkuvTextFramePrivate()
{
    delete layoutData;
}

CkuvTextFrame *CkuvTextFrame::parentFrame() const
{
    return d_func()->parentFrame;
}

CkuvList<CkuvTextFrame *> CkuvTextFrame::childFrames() const
{
    CkuvList<CkuvTextFrame *> list;
    for (CkuvTextFrame *f : d_func()->childFrames)
        list.append(f);
    return list;
}

int CkuvTextFrame::firstPosition() const
{
    const KUV_D(CkuvTextFrame);
    if (!d->fragment_start || !d->pieceTable)
        return 0;
    // The start marker lies outside the content: with the marker at position 10 the frame begins
    // at 11.
    return int(d->pieceTable->fragments.position(d->fragment_start)) + 1;
}

int CkuvTextFrame::lastPosition() const
{
    const KUV_D(CkuvTextFrame);
    if (!d->pieceTable)
        return 0;
    // A frame without an end marker runs to the end of the document: a length of 50 gives 49.
    if (!d->fragment_end)
        return d->pieceTable->length() - 1;
    // This is the end marker's own position, the last place where a cursor still stands inside:
    // markers at 10 and 20 give the range 11 to 20.
    return int(d->pieceTable->fragments.position(d->fragment_end));
}

CkuvTextCursor CkuvTextFrame::firstCursorPosition() const
{
    return CkuvTextCursor(d_func()->pieceTable, firstPosition());
}

CkuvTextCursor CkuvTextFrame::lastCursorPosition() const
{
    return CkuvTextCursor(d_func()->pieceTable, lastPosition());
}

CkuvTextFrameLayoutData *CkuvTextFrame::layoutData() const
{
    return d_func()->layoutData;
}

void CkuvTextFrame::setLayoutData(CkuvTextFrameLayoutData *data)
{
    KUV_D(CkuvTextFrame);
    // The frame owns its layout data, so a replaced object is deleted here. Setting the same
    // pointer again must not delete it.
    if (d->layoutData != data)
        delete d->layoutData;
    d->layoutData = data;
}

// Remembers which fragments hold the frame's boundary characters. Start and end markers arrive in
// separate calls, while an object replacement character is both at once. A slot must be 0, meaning
// no fragment, before it is filled.
void CkuvTextFramePrivate::fragmentAdded(CkuvChar type, unsigned fragment)
{
    if (type.unicode() == kuvFrameStart) {
        KUV_ASSERT(!fragment_start);
        fragment_start = fragment;
    } else if (type.unicode() == kuvFrameEnd) {
        KUV_ASSERT(!fragment_end);
        fragment_end = fragment;
    } else if (type.unicode() == kuvObjectReplacement) {
        KUV_ASSERT(!fragment_start && !fragment_end);
        fragment_start = fragment;
        fragment_end = fragment;
    }
}

// Expects the same fragment that fragmentAdded recorded. The slots are cleared before remove_me
// runs, because it decides by them whether the frame can go.
void CkuvTextFramePrivate::fragmentRemoved(CkuvChar type, unsigned fragment)
{
    if (type.unicode() == kuvFrameStart) {
        KUV_ASSERT(fragment_start == fragment);
        fragment_start = 0;
    } else if (type.unicode() == kuvFrameEnd) {
        KUV_ASSERT(fragment_end == fragment);
        fragment_end = 0;
    } else if (type.unicode() == kuvObjectReplacement) {
        KUV_ASSERT(fragment_start == fragment && fragment_end == fragment);
        fragment_start = 0;
        fragment_end = 0;
    }
    remove_me();
}

// Takes the frame out of the tree, or asks for its deletion when it has no parent and both markers
// are gone. With separate markers, the first removal detaches the frame from its parent and the
// second, finding no parent, reaches deleteObject. The root frame is exempt.
void CkuvTextFramePrivate::remove_me()
{
    CkuvTextFrame *self = mm_func();
    if (!parentFrame) {
        if (!fragment_start && !fragment_end && self != pieceTable->rootFrame())
            pieceTable->deleteObject(self);
        return;
    }
    std::vector<CkuvTextFrame *> &siblings = parentFrame->d_func()->childFrames;
    auto at = std::find(siblings.begin(), siblings.end(), self);
    if (at != siblings.end()) {
        // The index is taken before the erase, which invalidates the iterator. The children then
        // move into the frame's place: siblings A, F, B, where F has the children X and Y, become
        // A, X, Y, B.
        const long index = at - siblings.begin();
        siblings.erase(at);
        for (CkuvTextFrame *c : childFrames)
            c->d_func()->parentFrame = parentFrame;
        siblings.insert(siblings.begin() + index, childFrames.begin(), childFrames.end());
    }
    childFrames.clear();
    parentFrame = nullptr;
}

// ---------------------------------------------------------------- frame iterator

CkuvTextFrame::iterator::iterator(CkuvTextFrame *frame, int block, int begin, int end)
    : f(frame), b(begin), e(end), cf(nullptr), cb(block)
{
}

CkuvTextFrame::iterator CkuvTextFrame::begin() const
{
    const CkuvTextDocumentPrivate *priv = d_func()->pieceTable;
    const int b = int(priv->blocks.findNode(firstPosition()));
    // The block just behind the frame is the exclusive end of the walk. With the end marker at 20
    // it is the one holding position 21.
    const int e = int(priv->blocks.findNode(lastPosition() + 1));
    return iterator(const_cast<CkuvTextFrame *>(this), b, b, e);
}

CkuvTextFrame::iterator CkuvTextFrame::end() const
{
    const CkuvTextDocumentPrivate *priv = d_func()->pieceTable;
    const int b = int(priv->blocks.findNode(firstPosition()));
    const int e = int(priv->blocks.findNode(lastPosition() + 1));
    return iterator(const_cast<CkuvTextFrame *>(this), e, b, e);
}

CkuvTextBlock CkuvTextFrame::iterator::currentBlock() const
{
    if (!f)
        return CkuvTextBlock();
    return CkuvTextBlock(f->docHandle(), cb);
}

// Steps to the next block or direct child frame of f; a child counts as one stop, whatever it
// contains. The iterator must have a frame, since f is used unchecked here and in the step back.
CkuvTextFrame::iterator &CkuvTextFrame::iterator::operator++()
{
    CkuvTextDocumentPrivate *priv = f->docHandle();
    const CkuvTextDocumentPrivate::BlockMap &map = priv->blocks;
    if (cf) {
        // Leaving a child resumes at the block that holds the position right behind its end
        // marker.
        const int end = cf->lastPosition() + 1;
        cb = int(map.findNode(end));
        cf = nullptr;
    } else if (cb) {
        cb = int(map.next(unsigned(cb)));
        // The end is tested before the look-ups below, because e is not part of the frame and what
        // precedes it must not be examined.
        if (cb == e)
            return *this;
        // Without child frames there is no marker to find, so such frames are spared the two
        // fragment look-ups.
        if (!f->d_func()->childFrames.empty()) {
            const int pos = int(map.position(unsigned(cb)));
            // The character before a block tells how the block came about. For a block at 30, a
            // paragraph separator at 29 means a plain next paragraph, while a frame start at 29
            // means the step has just entered a child, which is then reported in place of the
            // block.
            const unsigned frag = priv->fragments.findNode(pos - 1);
            const CkuvChar ch = priv->buffer().at(priv->fragments.fragment(frag)->stringPosition);
            if (ch.unicode() != kuvParagraphSeparator) {
                CkuvTextObject *o = priv->objectForFormat(priv->fragments.fragment(frag)->format);
                if (o && (o->className() == "CkuvTextFrame" || o->inherits("CkuvTextFrame")) &&
                    ch.unicode() == kuvFrameStart && o != f) {
                    cf = static_cast<CkuvTextFrame *>(o);
                    cb = 0;
                }
            }
        }
    }
    return *this;
}

CkuvTextFrame::iterator &CkuvTextFrame::iterator::operator--()
{
    CkuvTextDocumentPrivate *priv = f->docHandle();
    const CkuvTextDocumentPrivate::BlockMap &map = priv->blocks;
    if (cf) {
        // The start marker is the last character of the block in front of the child, so the block
        // holding it is the previous stop.
        const int start = cf->firstPosition() - 1;
        cb = int(map.findNode(start));
        cf = nullptr;
        return *this;
    }
    if (cb == b)
        return *this;
    // At e, the character in front can be this frame's own end marker, which must not be taken for
    // that of a child.
    if (cb != e) {
        const int pos = int(map.position(unsigned(cb)));
        const unsigned frag = priv->fragments.findNode(pos - 1);
        const CkuvChar ch = priv->buffer().at(priv->fragments.fragment(frag)->stringPosition);
        if (ch.unicode() != kuvParagraphSeparator) {
            CkuvTextObject *o = priv->objectForFormat(priv->fragments.fragment(frag)->format);
            if (o && (o->className() == "CkuvTextFrame" || o->inherits("CkuvTextFrame")) &&
                ch.unicode() == kuvFrameEnd) {
                cf = static_cast<CkuvTextFrame *>(o);
                cb = 0;
                return *this;
            }
        }
    }
    // A cb of 0 with no child frame stands for the place behind the last block, which has no node
    // to step back from.
    cb = cb == 0 ? int(map.lastNode()) : int(map.previous(unsigned(cb)));
    return *this;
}

// ---------------------------------------------------------------- fragment

int CkuvTextFragment::position() const
{
    return isValid() ? int(priv->fragments.position(unsigned(n))) : 0;
}

int CkuvTextFragment::length() const
{
    if (!isValid())
        return 0;
    int len = 0;
    // Sums the run from n up to but without ne. A 0 from next ends the loop as well, for a run
    // that reaches the end of the map.
    for (unsigned f = unsigned(n); f && f != unsigned(ne); f = priv->fragments.next(f))
        len += int(priv->fragments.size(f));
    return len;
}

bool CkuvTextFragment::contains(int pos) const
{
    const int p = position();
    return isValid() && pos >= p && pos < p + length();
}

int CkuvTextFragment::charFormatIndex() const
{
    // The first fragment speaks for the whole run, because the block iterator cuts a run where the
    // format index changes.
    return isValid() ? priv->fragments.fragment(unsigned(n))->format : -1;
}

CkuvTextCharFormat CkuvTextFragment::charFormat() const
{
    return isValid() ? priv->formatCollection()->charFormat(charFormatIndex()) : CkuvTextCharFormat();
}

CkuvString CkuvTextFragment::text() const
{
    CkuvString result;
    if (!isValid())
        return result;
    // A fragment's characters are contiguous in the buffer from stringPosition on, but fragments
    // that follow each other in the document need not do so there, hence one append per fragment.
    for (unsigned f = unsigned(n); f && f != unsigned(ne); f = priv->fragments.next(f))
        result.append(priv->buffer().unicode() + priv->fragments.fragment(f)->stringPosition,
                      int(priv->fragments.size(f)));
    return result;
}

// ---------------------------------------------------------------- block

int CkuvTextBlock::position() const
{
    return isValid() ? int(p->blocks.position(unsigned(n))) : 0;
}

int CkuvTextBlock::length() const
{
    return isValid() ? int(p->blocks.size(unsigned(n))) : 0;
}

bool CkuvTextBlock::contains(int position) const
{
    const int pos = this->position();
    // The closing separator counts as inside: a block at 10 with length 6 contains 10 to 15.
    return isValid() && position >= pos && position < pos + length();
}

CkuvTextLayout *CkuvTextBlock::layout() const
{
    if (!isValid())
        return nullptr;
    CkuvTextBlockData *b = p->blocks.fragment(unsigned(n));
    // Layout and source are built together and kept in the block's record until free. The default
    // font and text option are read at this moment, so changing the defaults later does not reach
    // an existing layout through this method.
    if (!b->layout) {
        b->layoutSource = new BlockLayoutSource(p, n);
        b->layout = new CkuvTextLayout(b->layoutSource);
        b->layout->setFont(p->formatCollection()->defaultFont());
        b->layout->setTextOption(p->defaultTextOption);
    }
    return b->layout;
}

void CkuvTextBlock::clearLayout()
{
    if (isValid() && p->blocks.fragment(unsigned(n))->layout)
        p->blocks.fragment(unsigned(n))->layout->clearLayout();
}

CkuvTextBlockFormat CkuvTextBlock::blockFormat() const
{
    if (!isValid())
        return CkuvTextBlockFormat();
    return p->formatCollection()->blockFormat(p->blocks.fragment(unsigned(n))->format);
}

int CkuvTextBlock::blockFormatIndex() const
{
    return isValid() ? p->blocks.fragment(unsigned(n))->format : -1;
}

// Both public queries say their name on standard output each time they are
// asked; the layout and the store read the index without it.
CkuvTextCharFormat CkuvTextBlock::charFormat() const
{
    kuvDebug("charFormat");
    if (!isValid())
        return CkuvTextCharFormat();
    return p->formatCollection()->charFormat(charFormatIndex());
}

int CkuvTextBlock::charFormatIndex() const
{
    kuvDebug("charFormatIndex");
    return isValid() ? p->blockCharFormatIndex(unsigned(n)) : -1;
}

CkuvString CkuvTextBlock::text() const
{
    CkuvString result;
    if (!isValid())
        return result;
    const int pos = position();
    // The length includes the separator that ends the block, which is not part of the text. An
    // empty block has length 1 and yields an empty string.
    const int len = length() - 1;
    if (len <= 0)
        return result;
    result.reserve(len);
    // One look-up for the first fragment, then a walk in order: a block
    // of many fragments costs its length, not its length times a search.
    const CkuvString &buf = p->buffer();
    unsigned f = p->fragments.findNode(pos);
    // The first fragment may begin before the block. For a block at 5 with length 8 and a fragment
    // of size 6 at 3, the offset is 2 and 4 of the 7 characters come from it; later fragments are
    // read from their start.
    int offset = pos - int(p->fragments.position(f));
    int left = len;
    while (left > 0 && f) {
        const int take = std::min(int(p->fragments.size(f)) - offset, left);
        result.append(buf.unicode() + p->fragments.fragment(f)->stringPosition + offset, take);
        left -= take;
        offset = 0;
        f = p->fragments.next(f);
    }
    return result;
}

const CkuvTextDocument *CkuvTextBlock::document() const
{
    return isValid() ? p->document() : nullptr;
}

CkuvTextList *CkuvTextBlock::textList() const
{
    if (!isValid())
        return nullptr;
    CkuvTextObject *o = p->objectForFormat(blockFormatIndex());
    // The index can also belong to an object of another kind, so the type is checked before the
    // static cast.
    if (o && (o->className() == "CkuvTextList" || o->inherits("CkuvTextList")))
        return static_cast<CkuvTextList *>(o);
    return nullptr;
}

CkuvTextBlockUserData *CkuvTextBlock::userData() const
{
    return isValid() ? p->blocks.fragment(unsigned(n))->userData : nullptr;
}

void CkuvTextBlock::setUserData(CkuvTextBlockUserData *data)
{
    if (!isValid())
        return;
    CkuvTextBlockData *b = p->blocks.fragment(unsigned(n));
    // The block's record owns the user data; the comparison keeps an object alive that is set a
    // second time.
    if (b->userData != data)
        delete b->userData;
    b->userData = data;
}

int CkuvTextBlock::userState() const
{
    return isValid() ? p->blocks.fragment(unsigned(n))->userState : -1;
}

void CkuvTextBlock::setUserState(int state)
{
    if (isValid())
        p->blocks.fragment(unsigned(n))->userState = state;
}

int CkuvTextBlock::revision() const
{
    return isValid() ? int(p->blocks.fragment(unsigned(n))->revision) : -1;
}

void CkuvTextBlock::setRevision(int rev)
{
    if (isValid())
        p->blocks.fragment(unsigned(n))->revision = rev;
}

bool CkuvTextBlock::isVisible() const
{
    // An invalid block counts as visible.
    return !isValid() || !p->blocks.fragment(unsigned(n))->hidden;
}

void CkuvTextBlock::setVisible(bool visible)
{
    if (isValid())
        p->blocks.fragment(unsigned(n))->hidden = !visible;
}

int CkuvTextBlock::blockNumber() const
{
    if (!isValid())
        return -1;
    return int(p->blocks.ordinal(unsigned(n)));
}

CkuvTextBlock CkuvTextBlock::next() const
{
    // A node number of 0 makes the result invalid, so a loop over blocks can run on isValid().
    return isValid() ? CkuvTextBlock(p, int(p->blocks.next(unsigned(n)))) : CkuvTextBlock();
}

CkuvTextBlock CkuvTextBlock::previous() const
{
    return isValid() ? CkuvTextBlock(p, int(p->blocks.previous(unsigned(n)))) : CkuvTextBlock();
}

CkuvTextBlock::iterator CkuvTextBlock::begin() const
{
    if (!isValid())
        return iterator();
    const int pos = position();
    const int len = length();
    const int b = int(p->fragments.findNode(pos));
    // The end is the fragment holding the closing separator, which the walk leaves out. An empty
    // block at 10 has length 1, so both look-ups ask for position 10 and the iterator starts at
    // its end.
    const int e = int(p->fragments.findNode(pos + len - 1));
    return iterator(p, b, e, b);
}

CkuvTextBlock::iterator CkuvTextBlock::end() const
{
    iterator it = begin();
    it.n = it.e;
    return it;
}

// Extends the run over neighbouring fragments as long as the format index stays the same. Call it
// before the end is reached: the loop steps first and compares with e afterwards, so from e it
// would run on past the block.
CkuvTextFragment CkuvTextBlock::iterator::fragment() const
{
    int ne = n;
    const int format = p->fragments.fragment(unsigned(n))->format;
    do {
        ne = int(p->fragments.next(unsigned(ne)));
    } while (ne != e && p->fragments.fragment(unsigned(ne))->format == format);
    return CkuvTextFragment(p, n, ne);
}

CkuvTextBlock::iterator &CkuvTextBlock::iterator::operator++()
{
    if (n == e)
        return *this;
    const int format = p->fragments.fragment(unsigned(n))->format;
    // Skips the same run that fragment() returns, so consecutive calls neither repeat nor miss
    // text.
    do {
        n = int(p->fragments.next(unsigned(n)));
    } while (n != e && p->fragments.fragment(unsigned(n))->format == format);
    return *this;
}

// Stops at the block's first fragment, as ++ stops at its end: a step back
// from the first would leave the block.
CkuvTextBlock::iterator &CkuvTextBlock::iterator::operator--()
{
    if (n == b)
        return *this;
    n = int(p->fragments.previous(unsigned(n)));
    return *this;
}

} // namespace Zarvik
