/*
 * Implements the public document class, mostly as a thin layer over its private store, which holds
 * the text, blocks, formats, undo stack and settings. Text is written through temporary cursors,
 * so it takes the same path as any other edit. The search overloads all end in one function that
 * walks the blocks and tests the text of each by itself. Setters for page size, font and text
 * option save the value and then have an existing layout redo the whole document, while size
 * queries create the layout if there is none. The end of the file holds free functions for telling
 * and producing markup.
 */
#include "window/text/kuvtextdocument.h"

#include "kernel/kuvintproperty_p.h"
#include "kernel/text/kuvregexp.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/text/kuvabstracttextdocumentlayout.h"
#include "window/text/kuvabstracttextdocumentlayout_p.h"
#include "window/text/kuvtextdocumentlayout.h"
#include "window/text/kuvfontmetrics.h"
#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextcursor_p.h"
#include "window/text/kuvtextdocument_p.h"
#include "window/text/kuvtextdocumentfragment.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtexttable.h"

#include <cmath>

namespace Zarvik {

CkuvAbstractUndoItem::~CkuvAbstractUndoItem() = default;

CkuvAbstractTextDocumentLayout::CkuvAbstractTextDocumentLayout(CkuvTextDocument *doc)
    : CkuvAbstractTextDocumentLayout(new CkuvAbstractTextDocumentLayoutPrivate, doc)
{
}

// The constructor above delegates here with plain private data; a subclass can pass its own
// extended private object instead. The document becomes the parent object.
CkuvAbstractTextDocumentLayout::CkuvAbstractTextDocumentLayout(CkuvAbstractTextDocumentLayoutPrivate *dd,
                                                               CkuvTextDocument *doc)
    : CkuvObject(dd, doc)
{
    m_className = "CkuvAbstractTextDocumentLayout";
    storeherits("CkuvAbstractTextDocumentLayout");
    KUV_D(CkuvAbstractTextDocumentLayout);
    d->document = doc;
    // Caches the store pointer beside the document. Without a document both stay null, so code in
    // a layout must not take the store for granted.
    d->store = doc ? doc->docHandle() : nullptr;
}

CkuvAbstractTextDocumentLayout::~CkuvAbstractTextDocumentLayout() = default;

CkuvTextDocument::CkuvTextDocument(CkuvObject *parent) : CkuvObject(new CkuvTextDocumentPrivate, parent)
{
    m_className = "CkuvTextDocument";
    storeherits("CkuvTextDocument");
    // Must come before any use of the store: the constructor below opens a cursor on the document
    // right after this call.
    d_func()->init();
}

CkuvTextDocument::CkuvTextDocument(const CkuvString &text, CkuvObject *parent)
    : CkuvObject(new CkuvTextDocumentPrivate, parent)
{
    m_className = "CkuvTextDocument";
    storeherits("CkuvTextDocument");
    d_func()->init();
    // An ordinary insertion. Unlike setPlainText, it doesn't switch undo off around itself.
    CkuvTextCursor(this).insertText(text);
}

// Adopts a store made by the caller, handing it to the base class just as the other constructors
// do with a new one. init() runs on it here, so the caller need not do that.
CkuvTextDocument::CkuvTextDocument(CkuvTextDocumentPrivate *store, CkuvObject *parent) : CkuvObject(store, parent)
{
    m_className = "CkuvTextDocument";
    storeherits("CkuvTextDocument");
    d_func()->init();
}

CkuvTextDocument::~CkuvTextDocument()
{
    // The layout and the text objects are children; they must go while the
    // store still stands.
    KUV_D(CkuvTextDocument);
    d->deleteLayout();
    for (auto &entry : d->objects)
        delete entry.second;
    // The store outlives this destructor body, so the pointers just deleted are dropped from its
    // map and nothing later can follow them.
    d->objects.clear();
}

// Drops const on purpose, since const lookups such as findBlock build CkuvTextBlock handles that
// take a non-const store. A const document therefore still leads to a store that can be changed.
CkuvTextDocumentPrivate *CkuvTextDocument::docHandle() const
{
    return const_cast<CkuvTextDocumentPrivate *>(d_func());
}

// Copies the content as one fragment and then the settings by hand, so a new setting must be added
// here to reach a clone. The result is a plain CkuvTextDocument whatever class the source has, and
// with a null parent it belongs to the caller.
CkuvTextDocument *CkuvTextDocument::clone(CkuvObject *parent) const
{
    const KUV_D(CkuvTextDocument);
    CkuvTextDocument *doc = new CkuvTextDocument(parent);
    CkuvTextCursor(doc).insertFragment(CkuvTextDocumentFragment(this));
    // The root frame's format is set as a separate step after the content has been inserted.
    doc->rootFrame()->setFormat(rootFrame()->format().toFrameFormat());
    CkuvTextDocumentPrivate *priv = doc->d_func();
    priv->title = d->title;
    priv->url = d->url;
    // These writes go straight to the store and skip the relayout that setPageSize and the other
    // public setters would run.
    priv->pageSize = d->pageSize;
    priv->indentWidth = d->indentWidth;
    priv->defaultTextOption = d->defaultTextOption;
    priv->formatCollection()->setDefaultFont(d->formatCollection()->defaultFont());
    priv->resources = d->resources;
    // The clone takes the added resources but starts with an empty cache, so a name found only in
    // the source's cache goes through loadResource on the clone.
    priv->cachedResources.clear();
    return doc;
}

bool CkuvTextDocument::isEmpty() const
{
    // A block's length counts one place beyond its text, so a document with a single blank block
    // has length 1, not 0. characterCount() includes that place too.
    return d_func()->length() <= 1;
}

void CkuvTextDocument::clear()
{
    KUV_D(CkuvTextDocument);
    // Clears the store's content; the next step then drops the added resources. setPlainText calls
    // just the store's clear and doesn't take that second step.
    d->clear();
    d->resources.clear();
}

CkuvString CkuvTextDocument::toPlainText() const
{
    CkuvString txt = d_func()->plainText();
    CkuvChar *uc = txt.data();
    CkuvChar *e = uc + txt.size();
    // Replaces one character by one character, so the length stays the same and an index into the
    // result fits the store's plain text as well.
    for (; uc != e; ++uc) {
        switch (uc->unicode()) {
        case 0xfdd0:
        case 0xfdd1:
        case kuvParagraphSeparator:
        case kuvLineSeparator:
            *uc = CkuvChar('\n');
            break;
        // No-break spaces become ordinary ones, so the result can't tell the two apart. The search
        // makes the same swap.
        case 0xa0:
            *uc = CkuvChar(' ');
            break;
        default:
            break;
        }
    }
    return txt;
}

void CkuvTextDocument::setPlainText(const CkuvString &text)
{
    KUV_D(CkuvTextDocument);
    // The caller's undo setting is saved because undo is off during the swap. The edit block joins
    // clearing and inserting into one change, and it closes before the setting is restored, so the
    // swap ends while undo is still off.
    const bool previousState = d->isUndoRedoEnabled();
    d->enableUndoRedo(false);
    d->beginEditBlock();
    d->clear();
    CkuvTextCursor(this).insertText(text);
    d->endEditBlock();
    d->enableUndoRedo(previousState);
}

CkuvVector<CkuvTextFormat> CkuvTextDocument::allFormats() const
{
    return d_func()->formatCollection()->formats();
}

// ---------------------------------------------------------------- find

static bool findInBlock(const CkuvTextBlock &block, const CkuvRegExp &expression, int offset,
                        CkuvFlags<CkuvTextDocument::FindFlag> options, CkuvTextCursor *cursor)
{
    // Works on a copy of the text. Swapping no-break spaces for ordinary ones lets a space in the
    // pattern match both, and since the swap keeps the length, the index of a hit is still valid
    // in the block.
    CkuvString text = block.text();
    text.replace(CkuvChar(0xa0), CkuvChar(' '));
    int idx = -1;
    // The range test also ends the search: a rejected hit can push the offset to -1 or past the
    // end. Offset equal to the size is allowed, so a blank block is still tried once at 0.
    while (offset >= 0 && offset <= text.size()) {
        idx = (options & CkuvTextDocument::SearchBackward) ? expression.lastIndexIn(text, offset)
                                                           : expression.indexIn(text, offset);
        if (idx == -1)
            return false;
        if (options & CkuvTextDocument::SearchWholeWords) {
            const int start = idx;
            const int end = start + expression.matchedLength();
            // The edges of the block count as word edges, and the tests against 0 and size() keep
            // at() inside the text. Searching "concat cat" forward for "cat" first hits 3 to 6,
            // but the "n" at 2 rejects it. The search resumes at 7 and accepts 7 to 10, where the
            // text ends.
            if ((start != 0 && text.at(start - 1).isLetterOrNumber()) ||
                (end != text.size() && text.at(end).isLetterOrNumber())) {
                offset = (options & CkuvTextDocument::SearchBackward) ? idx - 1 : end + 1;
                // Needed in case the new offset ends the loop. In "concat" alone the hit at 3 is
                // rejected and the offset becomes 7, past size 6; without the reset the rejected
                // index would be returned as a match.
                idx = -1;
                continue;
            }
        }
        break;
    }
    if (idx == -1)
        return false;
    *cursor = CkuvTextCursor(block.docHandle(), block.position() + idx);
    // Leaves the anchor at the start of the match, so the match comes back selected. With the
    // block at 20, a hit at 7 and length 3, the anchor is 27 and the position 30.
    cursor->setPosition(cursor->position() + expression.matchedLength(), CkuvTextCursor::AnchorStays);
    return true;
}

CkuvTextCursor CkuvTextDocument::find(const CkuvRegExp &expr, int from, CkuvFlags<FindFlag> options) const
{
    // Failure is reported as a null cursor, here for an empty pattern and below when no block
    // matches, so callers test isNull().
    if (expr.pattern().isEmpty())
        return CkuvTextCursor();
    int pos = from;
    if (options & SearchBackward) {
        // A backward search looks for matches that start before the given position. Nothing starts
        // before 0, and otherwise one step back keeps a repeated search from returning its last
        // hit: after a hit at 27 to 30 it goes on from 26.
        if (pos <= 0)
            return CkuvTextCursor();
        --pos;
    }
    CkuvTextCursor cursor;
    CkuvTextBlock block = findBlock(pos);
    if (!(options & SearchBackward)) {
        // Only the first block is entered part way; the max keeps the offset from going negative
        // when the position lies before the block. A position without a valid block skips the loop
        // and gives a null cursor.
        int blockOffset = std::max(0, pos - block.position());
        while (block.isValid()) {
            if (findInBlock(block, expr, blockOffset, options, &cursor))
                return cursor;
            blockOffset = 0;
            block = block.next();
        }
    } else {
        int blockOffset = pos - block.position();
        while (block.isValid()) {
            if (findInBlock(block, expr, blockOffset, options, &cursor))
                return cursor;
            block = block.previous();
            // Enters the earlier block at the end of its text, which is its length less the one
            // extra place. After the first block this is computed on an invalid block, but the
            // loop condition stops before it is used.
            blockOffset = block.length() - 1;
        }
    }
    return CkuvTextCursor();
}

static CkuvRegExp findExpression(const CkuvString &sub, CkuvFlags<CkuvTextDocument::FindFlag> options)
{
    // The case rule is fixed in the expression here. The overloads that take a ready-made
    // expression don't look at SearchCaseSensitive.
    return CkuvRegExp(sub, (options & CkuvTextDocument::SearchCaseSensitive) ? CkuvString::CaseSensitive
                                                                             : CkuvString::CaseInsensitive);
}

CkuvTextCursor CkuvTextDocument::find(const CkuvString &sub, int from, CkuvFlags<FindFlag> options) const
{
    return find(findExpression(sub, options), from, options);
}

// Continues past the current selection, at its end going forward and at its start going backward,
// so passing the last hit back in finds the next one. A null cursor starts at 0, from where a
// backward search returns null at once.
static int findStart(const CkuvTextCursor &from, CkuvFlags<CkuvTextDocument::FindFlag> options)
{
    if (from.isNull())
        return 0;
    return (options & CkuvTextDocument::SearchBackward) ? from.selectionStart() : from.selectionEnd();
}

CkuvTextCursor CkuvTextDocument::find(const CkuvString &sub, const CkuvTextCursor &from,
                                      CkuvFlags<FindFlag> options) const
{
    return find(findExpression(sub, options), findStart(from, options), options);
}

CkuvTextCursor CkuvTextDocument::find(const CkuvRegExp &expr, const CkuvTextCursor &from,
                                      CkuvFlags<FindFlag> options) const
{
    return find(expr, findStart(from, options), options);
}

// ---------------------------------------------------------------- structure

CkuvTextFrame *CkuvTextDocument::rootFrame() const
{
    return d_func()->rootFrame();
}

CkuvTextFrame *CkuvTextDocument::frameAt(int pos) const
{
    return d_func()->frameAt(pos);
}

CkuvTextObject *CkuvTextDocument::object(int objectIndex) const
{
    return d_func()->objectForIndex(objectIndex);
}

CkuvTextObject *CkuvTextDocument::objectForFormat(const CkuvTextFormat &f) const
{
    return d_func()->objectForFormat(f);
}

// Looks a block up by character position, while findBlockByNumber below goes by its place in the
// order of blocks.
CkuvTextBlock CkuvTextDocument::findBlock(int pos) const
{
    return CkuvTextBlock(docHandle(), int(d_func()->blocks.findNode(pos)));
}

CkuvTextBlock CkuvTextDocument::findBlockByNumber(int blockNumber) const
{
    return CkuvTextBlock(docHandle(), int(d_func()->blocks.findNodeByIndex(blockNumber)));
}

CkuvTextBlock CkuvTextDocument::begin() const
{
    return CkuvTextBlock(docHandle(), int(d_func()->blocks.firstNode()));
}

// Built on node 0 instead of a looked-up node, this marks the place after the last block. Use
// lastBlock() for the last real one.
CkuvTextBlock CkuvTextDocument::end() const
{
    return CkuvTextBlock(docHandle(), 0);
}

CkuvTextBlock CkuvTextDocument::firstBlock() const
{
    return begin();
}

CkuvTextBlock CkuvTextDocument::lastBlock() const
{
    return CkuvTextBlock(docHandle(), int(d_func()->blocks.lastNode()));
}

int CkuvTextDocument::blockCount() const
{
    return int(d_func()->blocks.numNodes());
}

int CkuvTextDocument::characterCount() const
{
    return d_func()->length();
}

// A table's format is also a frame format, so the object type is checked inside the frame branch
// to tell them apart. Other formats give null, which the caller must expect.
CkuvTextObject *CkuvTextDocument::createObject(const CkuvTextFormat &f)
{
    if (f.isListFormat())
        return new CkuvTextList(this);
    if (f.isFrameFormat()) {
        if (f.intProperty(CkuvTextFormat::ObjectType) == CkuvTextFormat::TableObject)
            return new CkuvTextTable(this);
        return new CkuvTextFrame(this);
    }
    return nullptr;
}

// ---------------------------------------------------------------- undo

void CkuvTextDocument::undo(CkuvTextCursor *cursor)
{
    // The argument picks the direction, true for undo and false for redo. With a result below 0
    // the caller's cursor is left as it was; otherwise it is replaced by a new one at that
    // position, which drops its old selection.
    const int pos = d_func()->undoRedo(true);
    if (cursor && pos >= 0) {
        *cursor = CkuvTextCursor(this);
        cursor->setPosition(pos);
    }
}

void CkuvTextDocument::redo(CkuvTextCursor *cursor)
{
    const int pos = d_func()->undoRedo(false);
    if (cursor && pos >= 0) {
        *cursor = CkuvTextCursor(this);
        cursor->setPosition(pos);
    }
}

void CkuvTextDocument::undo()
{
    d_func()->undoRedo(true);
}

void CkuvTextDocument::redo()
{
    d_func()->undoRedo(false);
}

void CkuvTextDocument::appendUndoItem(CkuvAbstractUndoItem *item)
{
    d_func()->appendUndoItem(item);
}

void CkuvTextDocument::setUndoRedoEnabled(bool enable)
{
    d_func()->enableUndoRedo(enable);
}

bool CkuvTextDocument::isUndoRedoEnabled() const
{
    return d_func()->isUndoRedoEnabled();
}

bool CkuvTextDocument::isUndoAvailable() const
{
    const KUV_D(CkuvTextDocument);
    // The state value is a place in the undo stack. With a stack of 5 and a state of 3 there are
    // steps to undo below it and steps to redo above it; at 0 nothing can be undone, and at 5
    // nothing can be redone.
    return d->isUndoRedoEnabled() && d->undoStateValue() > 0;
}

bool CkuvTextDocument::isRedoAvailable() const
{
    const KUV_D(CkuvTextDocument);
    return d->isUndoRedoEnabled() && d->undoStateValue() < d->undoStackSize();
}

int CkuvTextDocument::revision() const
{
    return d_func()->undoStateValue();
}

bool CkuvTextDocument::isModified() const
{
    return d_func()->isModified();
}

void CkuvTextDocument::setModified(bool m)
{
    d_func()->setModified(m);
}

void CkuvTextDocument::markContentsDirty(int from, int length)
{
    KUV_D(CkuvTextDocument);
    // Outside a running contents change the mark gets an edit block of its own. Inside one it is
    // just added, so no second block opens and closes midway. The flag is read again below, so
    // begin and end pair up only while documentChange leaves it unchanged.
    if (!d->inContentsChange)
        d->beginEditBlock();
    d->documentChange(from, length);
    if (!d->inContentsChange)
        d->endEditBlock();
}

void CkuvTextDocument::setMaximumBlockCount(int maximum)
{
    KUV_D(CkuvTextDocument);
    d->maximumBlockCount = maximum;
    // Applies the new limit to the present text at once. Undo is then switched off whatever the
    // value, and nothing here turns it on again.
    d->ensureMaximumBlockCount();
    setUndoRedoEnabled(false);
}

int CkuvTextDocument::maximumBlockCount() const
{
    return d_func()->maximumBlockCount;
}

// ---------------------------------------------------------------- page and layout

static void relayoutAll(CkuvTextDocumentPrivate *d)
{
    // Asks the store, not the public documentLayout(), so changing a setting never creates a
    // layout. The call reports nothing removed and the full length added from position 0, which
    // covers the whole document.
    if (d->documentLayout())
        d->documentLayout()->documentChanged(0, 0, d->length());
}

void CkuvTextDocument::setPageSize(const CkuvSizeF &size)
{
    KUV_D(CkuvTextDocument);
    d->pageSize = size;
    relayoutAll(d);
}

CkuvSizeF CkuvTextDocument::pageSize() const
{
    return d_func()->pageSize;
}

void CkuvTextDocument::setTextWidth(double width)
{
    // Replaces the whole page size, so a page height set earlier is lost.
    setPageSize(CkuvSizeF(width, -1.0));
}

double CkuvTextDocument::textWidth() const
{
    return d_func()->pageSize.width();
}

void CkuvTextDocument::setIndentWidth(double width)
{
    d_func()->indentWidth = width;
}

double CkuvTextDocument::indentWidth() const
{
    return d_func()->indentWidth;
}

void CkuvTextDocument::setDefaultFont(const CkuvFont &font)
{
    KUV_D(CkuvTextDocument);
    d->formatCollection()->setDefaultFont(font);
    relayoutAll(d);
}

CkuvFont CkuvTextDocument::defaultFont() const
{
    return d_func()->formatCollection()->defaultFont();
}

void CkuvTextDocument::setDefaultTextOption(const CkuvTextOption &option)
{
    KUV_D(CkuvTextDocument);
    d->defaultTextOption = option;
    relayoutAll(d);
}

CkuvTextOption CkuvTextDocument::defaultTextOption() const
{
    return d_func()->defaultTextOption;
}

void CkuvTextDocument::setUseDesignMetrics(bool b)
{
    KUV_D(CkuvTextDocument);
    // Returning early on an unchanged value saves a relayout of the whole document.
    if (b == d->defaultTextOption.useDesignMetrics())
        return;
    d->defaultTextOption.setUseDesignMetrics(b);
    relayoutAll(d);
}

bool CkuvTextDocument::useDesignMetrics() const
{
    return d_func()->defaultTextOption.useDesignMetrics();
}

// pageCount, size, idealWidth and drawContents all come through here, so even a const query can
// create a layout and change the store.
CkuvAbstractTextDocumentLayout *CkuvTextDocument::documentLayout() const
{
    // The rich-text layout is made on first use.
    CkuvTextDocumentPrivate *d = const_cast<CkuvTextDocumentPrivate *>(d_func());
    if (!d->documentLayout())
        d->setLayout(new CkuvTextDocumentLayout(const_cast<CkuvTextDocument *>(this)));
    return d->documentLayout();
}

void CkuvTextDocument::setDocumentLayout(CkuvAbstractTextDocumentLayout *layout)
{
    d_func()->setLayout(layout);
}

int CkuvTextDocument::pageCount() const
{
    const CkuvAbstractTextDocumentLayout *l = documentLayout();
    return l ? l->pageCount() : 1;
}

CkuvSizeF CkuvTextDocument::size() const
{
    const CkuvAbstractTextDocumentLayout *l = documentLayout();
    return l ? l->documentSize() : CkuvSizeF(0, 0);
}

double CkuvTextDocument::idealWidth() const
{
    CkuvAbstractTextDocumentLayout *l = documentLayout();
    // idealWidth() belongs to the rich-text layout, so the type is tested by class name before the
    // cast. With another layout the current text width is the answer.
    if (l && l->inherits("CkuvTextDocumentLayout"))
        return static_cast<CkuvTextDocumentLayout *>(l)->idealWidth();
    return textWidth();
}

// Digit-by-digit root of a 32-bit value.
static unsigned isqrt32(unsigned v)
{
    // Finds the root bit by bit, from the largest power of four not above v, and rounds down. For
    // v = 10, bit starts at 4: v becomes 6 and root 4. Then bit is 1 and 6 >= 5, so v becomes 1
    // and root 3, the result. For v = 0 the first loop shifts bit to 0 and the second never runs.
    unsigned root = 0;
    unsigned bit = 1u << 30;
    while (bit > v)
        bit >>= 2;
    while (bit) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

unsigned kuvTextAreaRoot(double area)
{
    // The area can exceed the 32-bit range (or be negative or not a number
    // for a broken layout); converting such a double is undefined, so clamp.
    if (!(area > 0))
        return 0;
    if (area >= 4294967295.0)
        area = 4294967295.0;
    return isqrt32(unsigned(area));
}

void CkuvTextDocument::adjustSize()
{
    // The widest text width tried is 80 letters "x" in the default font: 560 if one is 7 wide.
    // Each setTextWidth call redoes an existing layout, so size() has to be read again after it.
    const double m = 80.0 * CkuvFontMetrics(defaultFont()).width(CkuvChar('x'));
    setTextWidth(m);
    CkuvSizeF size = this->size();
    // A zero width would make the root 0 and squeeze the text to no width at all.
    if (size.width() != 0) {
        // The width of a 5:3 rectangle with the measured area. For 560 by 300 the area is 168000,
        // times 5/3 is 280000, and the root is 529.
        const unsigned s1 = kuvTextAreaRoot(5.0 * size.height() * size.width() / 3.0);
        setTextWidth(std::min(double(s1), m));
        size = this->size();
        // Text broken to the new width may turn out taller than 5:3. At 529 by 330, 1587 < 1650
        // holds, so a 2:1 shape is tried: the root of 349140 is 590, which the limit cuts back to
        // 560.
        if (3.0 * s1 < 5.0 * size.height()) {
            const unsigned s2 = kuvTextAreaRoot(2.0 * size.height() * size.width());
            setTextWidth(std::min(double(s2), m));
        }
    }
    // Finally takes the layout's ideal width in place of the computed one.
    setTextWidth(idealWidth());
}

void CkuvTextDocument::drawContents(CkuvPainter *painter, const CkuvRectF &rect)
{
    if (!painter)
        return;
    painter->save();
    CkuvAbstractTextDocumentLayout::PaintContext context;
    // An empty rectangle means no clipping, not drawing nothing. Otherwise the layout gets the
    // area through the context and the painter gets it as a clip that replaces the caller's;
    // restore() brings the caller's clip back.
    if (rect.width() > 0 && rect.height() > 0) {
        context.clipRect = rect;
        painter->setClipRect(rect.toRect(), KUV::ReplaceClip);
    }
    documentLayout()->draw(painter, context);
    painter->restore();
}

// ---------------------------------------------------------------- meta information and resources

CkuvString CkuvTextDocument::metaInformation(int info) const
{
    if (info == DocumentTitle)
        return d_func()->title;
    if (info == DocumentUrl)
        return d_func()->url;
    return CkuvString();
}

// An unknown key is ignored here and reads as an empty string in metaInformation.
void CkuvTextDocument::setMetaInformation(int info, const CkuvString &value)
{
    if (info == DocumentTitle)
        d_func()->title = value;
    else if (info == DocumentUrl)
        d_func()->url = value;
}

// The type is not stored, so a name holds one resource whatever its type, and adding the same name
// again replaces the earlier one.
void CkuvTextDocument::addResource(int, const CkuvUrl &name, const CkuvVariant &resource)
{
    d_func()->resources[name] = resource;
}

CkuvVariant CkuvTextDocument::resource(int type, const CkuvUrl &name) const
{
    const KUV_D(CkuvTextDocument);
    auto it = d->resources.find(name);
    // Added resources win over cached ones, and loadResource is the last resort. An entry holding
    // an invalid value counts as missing and lets the lookup go on. A loaded result isn't stored
    // by this function.
    if (it != d->resources.end() && it->second.isValid())
        return it->second;
    auto cit = d->cachedResources.find(name);
    if (cit != d->cachedResources.end() && cit->second.isValid())
        return cit->second;
    return const_cast<CkuvTextDocument *>(this)->loadResource(type, name);
}

CkuvVariant CkuvTextDocument::loadResource(int, const CkuvUrl &)
{
    return CkuvVariant();
}

// Each branch hands the helper the current value and a function that sets it. Most setters are the
// public ones, so a write through a property has the same effects, such as a relayout, as a direct
// call.
bool CkuvTextDocument::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    KUV_D(CkuvTextDocument);
    if (!name || !argv)
        return false;
    const std::string n = name;
    if (n == "undoRedoEnabled")
        return kuvBoolProperty(call, argv, d->isUndoRedoEnabled(), [d](bool v) { d->enableUndoRedo(v); });
    if (n == "modified")
        return kuvBoolProperty(call, argv, d->isModified(), [d](bool v) { d->setModified(v); });
    if (n == "useDesignMetrics")
        return kuvBoolProperty(call, argv, useDesignMetrics(), [this](bool v) { setUseDesignMetrics(v); });
    // A null setter marks the property as one that can't be written.
    if (n == "blockCount")
        return kuvIntProperty(call, argv, blockCount(), nullptr);
    if (n == "maximumBlockCount")
        return kuvIntProperty(call, argv, maximumBlockCount(), [this](int v) { setMaximumBlockCount(v); });
    if (n == "textWidth")
        return kuvValueProperty<double>(call, argv, textWidth(), [this](double v) { setTextWidth(v); }, "double");
    if (n == "indentWidth")
        return kuvValueProperty<double>(call, argv, indentWidth(), [this](double v) { setIndentWidth(v); }, "double");
    if (n == "pageSize")
        return kuvValueProperty<CkuvSizeF>(call, argv, pageSize(), [this](CkuvSizeF v) { setPageSize(v); },
                                           "CkuvSizeF");
    if (n == "size") // read only when asked: it lays the document out
        return kuvAnswerProperty<CkuvSizeF>(call, argv, "CkuvSizeF", [this] { return size(); }, nullptr);
    if (n == "defaultFont")
        return kuvValueProperty<CkuvFont>(call, argv, defaultFont(), [this](CkuvFont v) { setDefaultFont(v); },
                                          "CkuvFont");
    if (n == "defaultTextOption")
        return kuvValueProperty<CkuvTextOption>(call, argv, defaultTextOption(),
                                                [this](CkuvTextOption v) { setDefaultTextOption(v); },
                                                "CkuvTextOption");
    // Passed on to the base class by name; any other unknown name ends in false.
    if (n == "reregisterTimers")
        return CkuvObject::kuv_metacall(call, name, argv);
    return false;
}

// ---------------------------------------------------------------- free functions

bool mightBeRichText(const CkuvString &text)
{
    if (text.isEmpty())
        return false;
    int start = 0;
    while (start < text.length() && text.at(start).isSpace())
        ++start;
    // Steps over an XML declaration and the white space after it, so that the doctype test below
    // sees what follows.
    if (text.mid(start, 5) == CkuvString("<?xml")) {
        while (start < text.length()) {
            if (text.at(start).unicode() == '?' && start + 2 < text.length() && text.at(start + 1).unicode() == '>') {
                start += 2;
                break;
            }
            ++start;
        }
        while (start < text.length() && text.at(start).isSpace())
            ++start;
    }
    // Compared in lower case, so "<!DOCTYPE" matches in any mix of letter case.
    if (text.mid(start, 5).toLower() == CkuvString("<!doc"))
        return true;
    int open = start;
    while (open < text.length() && text.at(open).unicode() != '<' && text.at(open).unicode() != '\n') {
        if (text.at(open).unicode() == '&' && text.mid(open + 1, 3) == CkuvString("lt;"))
            return true;
        ++open;
    }
    return false;
}

CkuvString convertFromPlainText(const CkuvString &plain, KUV::WhiteSpaceMode mode)
{
    int col = 0;
    CkuvString rich;
    rich += CkuvString("<p>");
    for (int i = 0; i < plain.length(); ++i) {
        const unsigned short ch = plain.at(i).unicode();
        if (ch == '\n') {
            int c = 1;
            // Gathers a run of line breaks, moving i along so that none is handled twice. A single
            // one becomes a line break; a longer run ends the paragraph and adds c - 2 extra
            // breaks. For "a", three newlines and "b", c is 3, so one <br> stands between the two
            // paragraphs.
            while (i + 1 < plain.length() && plain.at(i + 1).unicode() == '\n') {
                ++i;
                ++c;
            }
            if (c == 1) {
                rich += CkuvString("<br>\n");
            } else {
                rich += CkuvString("</p>\n");
                while (--c > 1)
                    rich += CkuvString("<br>\n");
                rich += CkuvString("<p>");
            }
            col = 0;
            continue;
        }
        if (mode == KUV::WhiteSpacePre && ch == '\t') {
            rich += CkuvChar(0xa0);
            ++col;
            while (col % 8) {
                rich += CkuvChar(0xa0);
                ++col;
            }
        } else if (mode == KUV::WhiteSpacePre && plain.at(i).isSpace()) {
            // Markup folds runs of ordinary spaces into one, so in this mode each space is written
            // as a no-break space.
            rich += CkuvChar(0xa0);
        } else if (ch == '<') {
            rich += CkuvString("&lt;");
        } else if (ch == '>') {
            rich += CkuvString("&gt;");
        } else if (ch == '&') {
            rich += CkuvString("&amp;");
        } else {
            rich += plain.at(i);
        }
        ++col;
    }
    if (col != 0)
        rich += CkuvString("</p>");
    return rich;
}

CkuvString escape(const CkuvString &plain)
{
    CkuvString rich;
    // Reserves a tenth more than the input to avoid regrowing for a few replacements: 100
    // characters reserve 110, enough for three "&lt;", which add 3 each.
    rich.reserve(int(plain.length() * 1.1));
    for (int i = 0; i < plain.length(); ++i) {
        // Looks at each input character once and never at its own output, so the "&" of an
        // inserted "&lt;" isn't escaped again: "a<b&c" gives "a&lt;b&amp;c". Quotes pass through
        // unchanged.
        const unsigned short ch = plain.at(i).unicode();
        if (ch == '<')
            rich += CkuvString("&lt;");
        else if (ch == '>')
            rich += CkuvString("&gt;");
        else if (ch == '&')
            rich += CkuvString("&amp;");
        else
            rich += plain.at(i);
    }
    return rich;
}

} // namespace Zarvik
