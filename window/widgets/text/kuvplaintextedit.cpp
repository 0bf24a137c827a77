// The plain text edit. It never scrolls vertically by pixels: the view stands
// at a top block and a line of it, and blocks are stacked from there, so no
// operation but the line counting of short documents walks the whole text.
// GUI thread only.

#include "window/widgets/text/kuvplaintextedit.h"
#include "window/widgets/text/kuvplaintextedit_p.h"
#include "window/widgets/text/kuvplaintextdocumentlayout_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvevent.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/text/kuvtextlayout.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Zarvik {

namespace {
// Blocks from which the vertical bar counts blocks instead of lines.
const int BlockModeBlocks = 42;
// The shortest autoscroll period: a pointer far outside must not make the
// timer spin.
const int MinimumAutoScrollMs = 10;
}

CkuvPlainTextEditPrivate::~CkuvPlainTextEditPrivate() {}

// ================================================================ the control

CkuvPlainTextEditControl::CkuvPlainTextEditControl(CkuvPlainTextEdit *edit) : CkuvTextControl(edit), textEdit(edit)
{
    // The edit holds plain text, so the control is told from the start not to take formatted
    // content, for instance from a paste or a drop.
    setAcceptRichText(false);
}

CkuvPlainTextEditControl::~CkuvPlainTextEditControl() = default;

// Lets the control ask for the caret to be shown without knowing how the edit scrolls: the request
// goes to the edit's private part, which works in blocks and lines and honours centerOnScroll.
void CkuvPlainTextEditControl::ensureCursorVisible()
{
    CkuvPlainTextEditPrivate *d = textEdit->d_func();
    d->ensureCursorVisible(d->centerOnScroll);
}

CkuvTextBlock CkuvPlainTextEditControl::firstVisibleBlock() const { return document()->findBlockByNumber(topBlock); }

// Gives a block's rectangle with y = 0 at the top of the top block, not of the document, so a
// result goes stale as soon as topBlock changes. It walks from the top block and adds up heights.
// The walk is bounded to about two viewport heights down and one up, which keeps a far block from
// laying out all the text between. An invalid block gives an empty rectangle.
CkuvRectF CkuvPlainTextEditControl::blockBoundingRect(const CkuvTextBlock &block) const
{
    CkuvTextBlock current = firstVisibleBlock();
    if (!current.isValid() || !block.isValid())
        return CkuvRectF(0, 0, 0, 0);
    CkuvAbstractTextDocumentLayout *layout = document()->documentLayout();
    const double H = textEdit->viewport()->height();
    const int n = block.blockNumber();
    int k = topBlock;
    double off = 0;
    CkuvRectF r = layout->blockBoundingRect(current);
    if (k < n) {
        // With H = 100 and blocks 20 high the walk ends at off = 220, the first value above 200. A
        // block further down is then reported at 220: not its true place, but surely below the
        // viewport.
        while (k != n && off <= 2 * H) {
            off += r.height();
            current = current.next();
            ++k;
            r = layout->blockBoundingRect(current);
        }
    } else if (k > n) {
        // Going up, the height is subtracted after stepping, since off has to name the top edge of
        // the block just entered; going down, the height of the block being left is added.
        while (k != n && off >= -H && current.previous().isValid()) {
            current = current.previous();
            --k;
            r = layout->blockBoundingRect(current);
            off -= r.height();
        }
    }
    // The walk reached the block, so the offset is exact.
    if (k == n)
        return r.translated(0, off);
    // The walk gave up early. The block is placed right next to where it stopped, which tells
    // callers the direction but not the distance. Above the top block its own height comes off as
    // well, so that its bottom edge meets the last block visited.
    r = layout->blockBoundingRect(block);
    if (n < k)
        off -= r.height();
    return r.translated(0, off);
}

// Turns a point in the control's coordinates, y = 0 at the top of the top block, into a document
// position. The accuracy argument is ignored: a point off the text yields the nearest position
// found, and -1 comes back just when there is no top block.
int CkuvPlainTextEditControl::hitTest(const CkuvPointF &point, KUV::HitTestAccuracy) const
{
    CkuvAbstractTextDocumentLayout *layout = document()->documentLayout();
    CkuvTextBlock block = firstVisibleBlock();
    if (!block.isValid())
        return -1;
    CkuvRectF r = layout->blockBoundingRect(block);
    double off = 0;
    // Going down stops at the last block, so a point below the text is answered from that block.
    // The second loop covers points above the top block, which occur while the top block is
    // scrolled or a drag leaves the viewport.
    while (block.next().isValid() && r.y() + r.height() + off < point.y()) {
        off += r.height();
        block = block.next();
        r = layout->blockBoundingRect(block);
    }
    while (block.previous().isValid() && point.y() < off + r.y()) {
        block = block.previous();
        r = layout->blockBoundingRect(block);
        off -= r.height();
    }
    const double y = point.y() - off;
    const CkuvTextLayout *tl = block.layout();
    int p = 0;
    for (int i = 0; i < tl->lineCount(); ++i) {
        const CkuvTextLine line = tl->lineAt(i);
        const CkuvRectF lr = line.naturalTextRect();
        if (lr.y() <= y && y < lr.y() + lr.height()) {
            // In overwrite mode the caret covers a character, so the hit picks the character under
            // the point; otherwise it picks the nearest gap between two characters.
            p = line.xToCursor(point.x(), overwriteMode() ? CkuvTextLine::CursorOnCharacter
                                                          : CkuvTextLine::CursorBetweenCharacters);
            break;
        }
        // No line holds the point yet. A line above it moves the answer to that line's end, a line
        // below can pull it back to that line's start. A point in the bottom margin thus ends up
        // after the last line, one in the top margin at 0.
        if (lr.y() <= y)
            p = std::max(p, line.textStart() + line.textLength());
        else
            p = std::min(p, line.textStart());
    }
    return block.position() + p;
}

// ================================================================ construction

CkuvPlainTextEdit::CkuvPlainTextEdit(CkuvWidget *parent) : CkuvPlainTextEdit(new CkuvPlainTextEditPrivate, parent) {}

// Calls the scroll area's constructor itself instead of delegating, because init() has to run
// exactly once and with the initial text.
CkuvPlainTextEdit::CkuvPlainTextEdit(const std::string &utf8, CkuvWidget *parent)
    : CkuvAbstractScrollArea(new CkuvPlainTextEditPrivate, parent)
{
    m_className = "CkuvPlainTextEdit";
    storeherits("CkuvPlainTextEdit");
    d_func()->init(CkuvString::fromUtf8(utf8.c_str()));
}

CkuvPlainTextEdit::CkuvPlainTextEdit(CkuvPlainTextEditPrivate *dd, CkuvWidget *parent) : CkuvAbstractScrollArea(dd, parent)
{
    m_className = "CkuvPlainTextEdit";
    storeherits("CkuvPlainTextEdit");
    d_func()->init(CkuvString());
}

CkuvPlainTextEdit::~CkuvPlainTextEdit()
{
    KUV_D(CkuvPlainTextEdit);
    d->autoScrollTimer.stop();
    // The layout belongs to the document, which may be shared with other edits and outlive this
    // one. It must not keep a pointer to private data about to be deleted. If another edit drives
    // the layout, its claim stays untouched.
    if (d->documentLayout && d->documentLayout->priv()->drivingView == d)
        d->documentLayout->priv()->drivingView = nullptr;
    // Hidden while the viewport can still reach the scroll area's handlers:
    // hiding from the widget's destructor sends the viewport events that it
    // routes to a scroll area already torn down.
    if (!isHidden())
        hide();
    // The edit's own connections go first: the control and its document
    // go with the children, after the edit's private data is gone.
    CkuvConnection::disconnection(this);
}

// Builds control, document and layout and wires them up. The layout is put on the document before
// the control gets it, since layout() casts the control's document layout without a check. The
// control's signals are passed on under the edit's own name, so users of the edit need not know
// the control.
void CkuvPlainTextEditPrivate::init(const CkuvString &text)
{
    KUV_M(CkuvPlainTextEdit);
    control = new CkuvPlainTextEditControl(m);
    CkuvTextDocument *doc = new CkuvTextDocument(control);
    CkuvPlainTextDocumentLayout *l = new CkuvPlainTextDocumentLayout(doc);
    doc->setDocumentLayout(l);
    control->setDocument(doc);
    l->setProperty("cursorWidth", CkuvVariant(1));
    documentLayout = l;
    control->setPalette(m->palette());
    // The bar announces its actions with the action as its own type.
    CkuvConnection::connection(verticalBar, "actionTriggered(CkuvAbstractSlider::SliderAction)", m,
                               std::function<void(CkuvAbstractSlider::SliderAction)>(
                                   [this](CkuvAbstractSlider::SliderAction a) { verticalScrollbarActionTriggered(a, 1); }));
    // A new document size changes the range of both bars. While suppressSizeSignal is set on the
    // layout, as in append(), the code that set it has to call adjustScrollbars() itself.
    CkuvConnection::connection(control, "documentSizeChanged(const CkuvSizeF&)", m,
                               std::function<void(const CkuvSizeF &)>([this](const CkuvSizeF &) { adjustScrollbars(); }));
    CkuvConnection::connection(control, "blockCountChanged(int)", m,
                               std::function<void(int)>([m](int n) { m->transmit<void, int>(n, "blockCountChanged(int)"); }));
    CkuvConnection::connection(control, "updateRequest(const CkuvRectF&)", m,
                               std::function<void(const CkuvRectF &)>([this](const CkuvRectF &r) { repaintContents(r); }));
    // The lambdas keep the bare pointer sig. That holds because it points at string literals,
    // which live as long as the program; names built at run time would dangle here.
    for (const char *sig : {"modificationChanged(bool)", "undoAvailable(bool)", "redoAvailable(bool)", "copyAvailable(bool)"})
        CkuvConnection::connection(control, sig, m,
                                   std::function<void(bool)>([m, sig](bool b) { m->transmit<void, bool>(b, sig); }));
    for (const char *sig : {"textChanged()", "selectionChanged()", "cursorPositionChanged()"})
        CkuvConnection::connection(control, sig, m, std::function<void()>([m, sig]() { m->transmit<void>(sig); }));
    doc->setTextWidth(0);
    doc->setDefaultFont(m->font());
    // Set after the connections are made, so that a size change caused by the initial text already
    // finds its way to adjustScrollbars().
    if (!text.isEmpty())
        control->setPlainText(text);
    horizontalBar->setSingleStep(20);
    verticalBar->setSingleStep(1);
    viewportWidget->setBackgroundRole(CkuvPalette::Base);
    m->setAcceptDrops(true);
    viewportWidget->setCursor(CkuvCursor(4));
    updateDefaultTextOption();
}

// The cast is unchecked. It relies on init() and setDocument(), which let no document with another
// kind of layout into the control.
CkuvPlainTextDocumentLayout *CkuvPlainTextEditPrivate::layout() const
{
    return static_cast<CkuvPlainTextDocumentLayout *>(control->document()->documentLayout());
}

CkuvPlainTextEditControl *CkuvPlainTextEdit::control() const { return d_func()->control; }
CkuvTextDocument *CkuvPlainTextEdit::document() const { return d_func()->control->document(); }

// Swaps the document and puts the view back at its start. A document with a foreign layout is
// refused with a message and the old one stays. Null gives a fresh empty document, created as a
// child of the control.
void CkuvPlainTextEdit::setDocument(CkuvTextDocument *document)
{
    KUV_D(CkuvPlainTextEdit);
    if (document && !document->documentLayout()->inherits("CkuvPlainTextDocumentLayout")) {
        std::printf("CkuvPlainTextEdit::setDocument: Document set does not support CkuvPlainTextDocumentLayout\n");
        std::fflush(stdout);
        return;
    }
    if (!document) {
        document = new CkuvTextDocument(d->control);
        document->setDocumentLayout(new CkuvPlainTextDocumentLayout(document));
    }
    // The old top block number may not exist in the new document, so the view is reset before the
    // control switches.
    d->control->topBlock = 0;
    d->topLine = 0;
    // The claim on the old layout has to be dropped while documentLayout still points at it.
    if (d->documentLayout && d->documentLayout->priv()->drivingView == d)
        d->documentLayout->priv()->drivingView = nullptr;
    d->control->setDocument(document);
    d->documentLayout = d->layout();
    // An edit that already drives the new layout keeps it here; relayoutDocument() below decides
    // by width whether this one takes over.
    if (!d->documentLayout->priv()->drivingView)
        d->documentLayout->priv()->drivingView = d;
    d->updateDefaultTextOption();
    d->relayoutDocument();
    d->adjustScrollbars();
}

// Derives the document's wrap mode from the two settings: no wrapping (0) if line wrapping is off,
// else the low four bits of wordWrapMode. The option is written back only if those bits differ,
// which spares the document a pointless change. It is the document's option, so other edits on the
// same document see it too.
void CkuvPlainTextEditPrivate::updateDefaultTextOption()
{
    CkuvTextDocument *doc = control->document();
    CkuvTextOption option = doc->defaultTextOption();
    const int wanted = lineWrapMode ? (wordWrapMode & 0xf) : 0;
    if ((option.wrapMode() & 0xf) != wanted) {
        option.setWrapMode(wanted);
        doc->setDefaultTextOption(option);
    }
}

// Gives the layout this viewport's width, if this edit may decide it. With two edits 300 and 500
// wide on one document, the wider drives and the text is 500 wide; a resize of the other to 400 is
// ignored, one to 600 makes it the driver. The driving edit itself may also shrink the text.
void CkuvPlainTextEditPrivate::relayoutDocument()
{
    CkuvPlainTextDocumentLayout *l = layout();
    documentLayout = l;
    const double w = viewportWidget->width();
    if (l->priv()->drivingView != this && l->priv()->drivingView && w <= l->textWidth())
        return;
    l->priv()->drivingView = this;
    l->setTextWidth(w);
}

// Tells listeners, such as a side area that follows the text, what changed in the viewport. A dy
// other than 0 means the contents were moved by that many pixels; 0 means the rectangle is to be
// repainted in place.
void CkuvPlainTextEditPrivate::emitUpdateRequest(const CkuvRect &r, int dy)
{
    mm_func()->transmit<void, const CkuvRect &, int>(r, dy, "updateRequest(const CkuvRect&, int)");
}

void CkuvPlainTextEditPrivate::updateViewport()
{
    viewportWidget->update();
    emitUpdateRequest(CkuvRect(0, 0, viewportWidget->width(), viewportWidget->height()), 0);
}

// Turns a rectangle from the control's coordinates into a viewport update. The edges are rounded
// outwards and widened by one pixel, then clipped: x = 10.4 with width 5.2 becomes 9 to 17.
// Nothing is sent if no part of it is in view.
void CkuvPlainTextEditPrivate::repaintContents(const CkuvRectF &r)
{
    // Written as a negated test so that not only empty rectangles but also widths or heights that
    // are not numbers lead to a full repaint.
    if (!(r.width() > 0 && r.height() > 0)) {
        updateViewport();
        return;
    }
    const int h = horizontalValue(), v = verticalOffset();
    const int W = viewportWidget->width(), H = viewportWidget->height();
    int x0 = int(std::floor(r.x())) - 1, y0 = int(std::floor(r.y())) - 1;
    int x1 = int(std::ceil(r.x() + r.width())) + 1, y1 = int(std::ceil(r.y() + r.height())) + 1;
    x0 = std::max(x0, h);
    y0 = std::max(y0, v);
    x1 = std::min(x1, h + W);
    y1 = std::min(y1, v + H);
    if (x1 <= x0 || y1 <= y0)
        return;
    const CkuvRect b(x0 - h, y0 - v, x1 - x0, y1 - y0);
    viewportWidget->update(b);
    emitUpdateRequest(b, 0);
}

// ================================================================ text

void CkuvPlainTextEdit::setPlainText(const std::string &utf8) { d_func()->control->setPlainText(CkuvString::fromUtf8(utf8.c_str())); }
std::string CkuvPlainTextEdit::toPlainText() const { return document()->toPlainText().toStdString(); }
void CkuvPlainTextEdit::insertPlainText(const std::string &utf8)
{
    d_func()->control->insertPlainText(CkuvString::fromUtf8(utf8.c_str()));
}
void CkuvPlainTextEdit::appendPlainText(const std::string &utf8) { d_func()->append(CkuvString::fromUtf8(utf8.c_str())); }

// Searches from the present text cursor and selects the match by making it the text cursor.
// Without a match, cursor and selection stay as they were.
bool CkuvPlainTextEdit::find(const std::string &utf8, CkuvFlags<CkuvTextDocument::FindFlag> flags)
{
    const CkuvTextCursor found = document()->find(CkuvString::fromUtf8(utf8.c_str()), textCursor(), flags);
    if (found.isNull())
        return false;
    setTextCursor(found);
    return true;
}

void CkuvPlainTextEdit::clear()
{
    KUV_D(CkuvPlainTextEdit);
    // The view is reset before the text goes, so that scrolling set off by the clear does not work
    // with a block number that no longer exists.
    d->maxTopLineAtEnd = 0;
    d->topLine = 0;
    d->control->topBlock = 0;
    d->control->clear();
}

CkuvTextCursor CkuvPlainTextEdit::textCursor() const { return d_func()->control->textCursor(); }
void CkuvPlainTextEdit::setTextCursor(const CkuvTextCursor &c) { d_func()->control->setTextCursor(c); }
void CkuvPlainTextEdit::moveCursor(CkuvTextCursor::MoveOperation op, CkuvTextCursor::MoveMode mode)
{
    d_func()->control->moveCursor(op, mode);
}
void CkuvPlainTextEdit::selectAll() { d_func()->control->selectAll(); }
void CkuvPlainTextEdit::undo() { d_func()->control->undo(); }
void CkuvPlainTextEdit::redo() { d_func()->control->redo(); }
bool CkuvPlainTextEdit::canPaste() const { return d_func()->control->canPaste(); }
CkuvTextCharFormat CkuvPlainTextEdit::currentCharFormat() const { return d_func()->control->currentCharFormat(); }
void CkuvPlainTextEdit::setCurrentCharFormat(const CkuvTextCharFormat &format)
{
    d_func()->control->setCurrentCharFormat(format);
}
void CkuvPlainTextEdit::mergeCurrentCharFormat(const CkuvTextCharFormat &format)
{
    d_func()->control->mergeCurrentCharFormat(format);
}

std::string CkuvPlainTextEdit::documentTitle() const
{
    return document()->metaInformation(CkuvTextDocument::DocumentTitle).toStdString();
}

void CkuvPlainTextEdit::setDocumentTitle(const std::string &utf8)
{
    document()->setMetaInformation(CkuvTextDocument::DocumentTitle, CkuvString::fromUtf8(utf8.c_str()));
}

// Adds text at the end and keeps the view where it is, unless the end was in view; then it
// follows. The block limit and the size signal are held back meanwhile, so that the trimming can
// be matched with the view and the bars are adjusted at most once, afterwards.
void CkuvPlainTextEditPrivate::append(const CkuvString &text)
{
    CkuvTextDocument *doc = control->document();
    CkuvPlainTextDocumentLayout *l = layout();
    // A limit left in force would let the document drop blocks at its start during the append, and
    // topBlock would then silently name a different block.
    const int m = doc->maximumBlockCount();
    if (m)
        doc->setMaximumBlockCount(0);
    const int v = verticalOffset();
    const CkuvRectF last = control->blockBoundingRect(doc->lastBlock());
    // Has to be asked before the append, while the last block is still the old one. Its lowest 8
    // pixels do not count: with a bottom edge at 408, v = 0 and a viewport of 400, 408 - 8 = 400
    // still means the end is in view.
    const bool atEnd = last.y() + last.height() - 8 - v <= viewportWidget->height();
    const CkuvSizeF before = l->documentSize();
    const bool suppressed = l->priv()->suppressSizeSignal;
    l->priv()->suppressSizeSignal = true;
    control->appendPlainText(text);
    if (m > 0 && doc->blockCount() > m) {
        // The first block is about to go, and every later block number drops by one. Lowering
        // topBlock too keeps the same text at the top. With the view at block 0 the removed block
        // is the top one itself, so there is nothing to shift.
        const bool shifted = control->topBlock > 0;
        if (shifted) {
            --control->topBlock;
            emitUpdateRequest(CkuvRect(0, 0, viewportWidget->width(), viewportWidget->height()), 0);
        }
        const bool blockUpdates = l->priv()->suppressBlockUpdates;
        // If the view was shifted, the removed block lay above it and the text on screen does not
        // move, so block updates would repaint for nothing. Otherwise they are left on, because
        // the visible text does change.
        l->priv()->suppressBlockUpdates = shifted;
        CkuvTextCursor c(doc);
        // Selects from the document's start to the start of the second block, so the first block
        // goes together with its separator.
        c.movePosition(CkuvTextCursor::ToNextBlock, CkuvTextCursor::AnchorStays);
        c.removeSelectedText();
        l->priv()->suppressBlockUpdates = blockUpdates;
    }
    if (m > 0)
        doc->setMaximumBlockCount(m);
    l->priv()->suppressSizeSignal = suppressed;
    const CkuvSizeF after = l->documentSize();
    // Sizes are sums of floating point numbers, so they are compared relative to the smaller one.
    // If one of them is 0, the allowance is 0 too and any difference counts.
    auto differs = [](double a, double b) { return std::fabs(a - b) > std::min(std::fabs(a), std::fabs(b)) * 1e-12; };
    if (differs(before.width(), after.width()) || differs(before.height(), after.height()))
        adjustScrollbars();
    if (atEnd) {
        const CkuvTextBlock b = doc->lastBlock();
        // Shows the last position of the text, not the text cursor, which may stand anywhere and
        // is not moved by this.
        ensureVisible(b.position() + b.length() - 1, false, false);
    }
}

// ================================================================ modes and properties

bool CkuvPlainTextEdit::isReadOnly() const { return !(d_func()->control->textInteractionFlags() & KUV::TextEditable); }
// Replaces the whole set of interaction flags, so a set chosen through setTextInteractionFlags()
// is lost. isReadOnly() has no state of its own but looks at the TextEditable flag.
void CkuvPlainTextEdit::setReadOnly(bool on)
{
    d_func()->control->setTextInteractionFlags(on ? KUV::TextSelectableByMouse : KUV::TextEditorInteraction);
}
KUV::TextInteractionFlags CkuvPlainTextEdit::textInteractionFlags() const { return d_func()->control->textInteractionFlags(); }
void CkuvPlainTextEdit::setTextInteractionFlags(KUV::TextInteractionFlags f) { d_func()->control->setTextInteractionFlags(f); }
bool CkuvPlainTextEdit::overwriteMode() const { return d_func()->control->overwriteMode(); }
void CkuvPlainTextEdit::setOverwriteMode(bool on) { d_func()->control->setOverwriteMode(on); }
int CkuvPlainTextEdit::cursorWidth() const { return d_func()->control->cursorWidth(); }
void CkuvPlainTextEdit::setCursorWidth(int width) { d_func()->control->setCursorWidth(width); }
bool CkuvPlainTextEdit::tabChangesFocus() const { return d_func()->tabChangesFocus; }
void CkuvPlainTextEdit::setTabChangesFocus(bool on) { d_func()->tabChangesFocus = on; }

int CkuvPlainTextEdit::tabStopWidth() const { return int(std::lround(document()->defaultTextOption().tabStop())); }

// Negative widths are ignored; 0 is passed on. The tab stop is part of the document's default
// option and so applies to all edits on it.
void CkuvPlainTextEdit::setTabStopWidth(int width)
{
    CkuvTextOption o = document()->defaultTextOption();
    if (width < 0 || o.tabStop() == width)
        return;
    o.setTabStop(width);
    document()->setDefaultTextOption(o);
}

CkuvPlainTextEdit::LineWrapMode CkuvPlainTextEdit::lineWrapMode() const { return LineWrapMode(d_func()->lineWrapMode); }

// The order matters: the wrap option and the width decide how many lines there are, the bars count
// those lines, and bringing the cursor into view needs bars with the right range.
void CkuvPlainTextEdit::setLineWrapMode(LineWrapMode mode)
{
    KUV_D(CkuvPlainTextEdit);
    if (d->lineWrapMode == mode)
        return;
    d->lineWrapMode = mode;
    d->updateDefaultTextOption();
    d->relayoutDocument();
    d->adjustScrollbars();
    d->ensureCursorVisible(d->centerOnScroll);
}

CkuvTextOption::WrapMode CkuvPlainTextEdit::wordWrapMode() const { return d_func()->wordWrapMode; }
// While line wrapping is off the new mode is just remembered; updateDefaultTextOption() applies it
// once setLineWrapMode() turns wrapping on.
void CkuvPlainTextEdit::setWordWrapMode(CkuvTextOption::WrapMode mode)
{
    KUV_D(CkuvPlainTextEdit);
    if (d->wordWrapMode == mode)
        return;
    d->wordWrapMode = mode;
    d->updateDefaultTextOption();
}

bool CkuvPlainTextEdit::backgroundVisible() const { return d_func()->backgroundVisible; }
void CkuvPlainTextEdit::setBackgroundVisible(bool on)
{
    KUV_D(CkuvPlainTextEdit);
    if (d->backgroundVisible == on)
        return;
    d->backgroundVisible = on;
    d->updateViewport();
}
bool CkuvPlainTextEdit::centerOnScroll() const { return d_func()->centerOnScroll; }
void CkuvPlainTextEdit::setCenterOnScroll(bool on) { d_func()->centerOnScroll = on; }
int CkuvPlainTextEdit::maximumBlockCount() const { return document()->maximumBlockCount(); }
void CkuvPlainTextEdit::setMaximumBlockCount(int maximum) { document()->setMaximumBlockCount(maximum); }

// Reads or writes a property by name; names unknown here go on to the scroll area. The present
// value is an argument, so it is worked out even for a write: setting "plainText" this way first
// builds the old text in full.
bool CkuvPlainTextEdit::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!name || !argv)
        return false;
    const std::string n = name;
    if (n == "tabChangesFocus")
        return kuvBoolProperty(call, argv, tabChangesFocus(), [this](bool v) { setTabChangesFocus(v); });
    if (n == "readOnly")
        return kuvBoolProperty(call, argv, isReadOnly(), [this](bool v) { setReadOnly(v); });
    if (n == "overwriteMode")
        return kuvBoolProperty(call, argv, overwriteMode(), [this](bool v) { setOverwriteMode(v); });
    if (n == "documentTitle")
        return kuvValueProperty<std::string>(call, argv, documentTitle(), [this](std::string v) { setDocumentTitle(v); },
                                             "std::string");
    if (n == "undoRedoEnabled")
        return kuvBoolProperty(call, argv, document()->isUndoRedoEnabled(),
                               [this](bool v) { document()->setUndoRedoEnabled(v); });
    if (n == "lineWrapMode")
        return kuvIntProperty(call, argv, lineWrapMode(), [this](int v) { setLineWrapMode(LineWrapMode(v)); }, "LineWrapMode");
    if (n == "wordWrapMode")
        return kuvIntProperty(call, argv, wordWrapMode(), [this](int v) { setWordWrapMode(v); }, "CkuvTextOption::WrapMode");
    if (n == "plainText")
        return kuvValueProperty<std::string>(call, argv, toPlainText(), [this](std::string v) { setPlainText(v); },
                                             "std::string");
    if (n == "tabStopWidth")
        return kuvIntProperty(call, argv, tabStopWidth(), [this](int v) { setTabStopWidth(v); });
    if (n == "cursorWidth")
        return kuvIntProperty(call, argv, cursorWidth(), [this](int v) { setCursorWidth(v); });
    if (n == "textInteractionFlags")
        return kuvIntProperty(call, argv, textInteractionFlags(), [this](int v) { setTextInteractionFlags(v); },
                              "KUV::TextInteractionFlags");
    // Without a setter, as the number of blocks follows from the text.
    if (n == "blockCount")
        return kuvIntProperty(call, argv, blockCount(), nullptr);
    if (n == "maximumBlockCount")
        return kuvIntProperty(call, argv, maximumBlockCount(), [this](int v) { setMaximumBlockCount(v); });
    if (n == "backgroundVisible")
        return kuvBoolProperty(call, argv, backgroundVisible(), [this](bool v) { setBackgroundVisible(v); });
    if (n == "centerOnScroll")
        return kuvBoolProperty(call, argv, centerOnScroll(), [this](bool v) { setCenterOnScroll(v); });
    return CkuvAbstractScrollArea::kuv_metacall(call, name, argv);
}

// ================================================================ where the view stands

bool CkuvPlainTextEditPrivate::blockMode() const { return control->document()->blockCount() >= BlockModeBlocks; }

// The distance scrolled from the left edge. In a right-to-left layout (direction 1) the bar runs
// the other way: with a maximum of 300 and the bar at 100 the contents are scrolled by 200.
int CkuvPlainTextEditPrivate::horizontalValue() const
{
    const int v = horizontalBar->value();
    return mm_func()->layoutDirection() == 1 ? horizontalBar->maximum() - v : v;
}

int CkuvPlainTextEditPrivate::verticalOffset(int block, int line) const
{
    if (line == 0)
        return block == 0 ? -8 : 0;
    const CkuvTextBlock b = control->document()->findBlockByNumber(block);
    if (!b.isValid())
        return 0;
    // The rectangle is not needed. The call is made so that the lines read below have been laid
    // out.
    layout()->blockBoundingRect(b);
    const CkuvTextLayout *tl = b.layout();
    if (tl->lineCount() < line)
        return 0;
    const CkuvRectF r = tl->lineAt(line - 1).naturalTextRect();
    return int(r.y() + r.height());
}

int CkuvPlainTextEditPrivate::verticalOffset() const { return verticalOffset(control->topBlock, topLine); }

// Counts the lines of the first so many blocks, or of the whole document for a negative number. It
// lays out every block it counts, and this cost is why the bar changes to counting blocks in
// longer documents.
int CkuvPlainTextEditPrivate::lineCount(int blocks) const
{
    CkuvTextDocument *doc = control->document();
    CkuvTextBlock b = doc->firstBlock();
    if (blocks == 0 || !b.isValid())
        return 0;
    int lines = 0;
    for (int i = 0; b.isValid() && (blocks < 0 || i < blocks); ++i, b = b.next()) {
        layout()->ensureBlockLayout(b);
        lines += b.layout()->lineCount();
    }
    return lines;
}

std::pair<int, int> CkuvPlainTextEditPrivate::blockForLineNumber(int line) const
{
    CkuvTextBlock b = control->document()->firstBlock();
    for (; b.isValid(); b = b.next()) {
        layout()->ensureBlockLayout(b);
        const int n = b.layout()->lineCount();
        if (n > line)
            return {b.blockNumber(), line};
        line -= n;
    }
    return {0, 0};
}

// Moves the view to a block and line; negative values count as 0. In a short document it just sets
// the bar to the matching line number, and scrollContentsBy() turns that back into block and line.
// In block mode the bar knows no lines, so the view is moved here and the bar is brought into step
// afterwards.
void CkuvPlainTextEditPrivate::setTopBlock(int block, int line)
{
    block = std::max(0, block);
    line = std::max(0, line);
    if (!blockMode()) {
        verticalBar->setValue(lineCount(block) + line);
        return;
    }
    const int M = verticalBar->maximum();
    // The bar's maximum is the last block allowed at the top, and maxTopLineAtEnd the last line
    // allowed within it; -1 there means no limit. Beyond this, blank space would show below the
    // text.
    if (block > M) {
        block = M;
        line = std::max(maxTopLineAtEnd, 0);
    }
    if (block == M && maxTopLineAtEnd >= 0)
        line = std::min(line, maxTopLineAtEnd);
    if (block == control->topBlock && line == topLine)
        return;
    // Worked out before topBlock changes, because the rectangle is measured from the present top
    // block. From the document's start to block 1, with block 0 being 20 high, dy = -20 - 8 - 0 =
    // -28: the block and the strip above it scroll away.
    const int y = -int(control->blockBoundingRect(control->document()->findBlockByNumber(block)).y());
    const int dy = y + verticalOffset(control->topBlock, topLine) - verticalOffset(block, line);
    control->topBlock = block;
    topLine = line;
    viewportWidget->scroll(0, dy);
    // Comes after topBlock and topLine are set: scrollContentsBy() then finds the view already
    // there and returns, so the contents do not move twice.
    verticalBar->setValue(control->topBlock);
    emitUpdateRequest(CkuvRect(0, 0, viewportWidget->width(), viewportWidget->height()), dy);
}

// Follows the bars. The vertical distance is ignored since it counts lines or blocks, not pixels;
// the new top is read from the bar and the pixels are worked out as in setTopBlock(). In block
// mode topLine is kept, so code that wants another line has to set it before the bar moves.
void CkuvPlainTextEdit::scrollContentsBy(int dx, int)
{
    KUV_D(CkuvPlainTextEdit);
    std::pair<int, int> top;
    if (d->blockMode())
        top = {d->verticalBar->value(), d->topLine};
    else
        top = d->blockForLineNumber(d->verticalBar->value());
    if (dx == 0 && top.first == d->control->topBlock && top.second == d->topLine)
        return;
    if (d->viewportWidget->updatesEnabled() && d->viewportWidget->isVisible()) {
        const int y = -int(d->control->blockBoundingRect(document()->findBlockByNumber(top.first)).y());
        const int dy = y + d->verticalOffset(d->control->topBlock, d->topLine) - d->verticalOffset(top.first, top.second);
        d->control->topBlock = top.first;
        d->topLine = top.second;
        d->viewportWidget->scroll(layoutDirection() == 1 ? -dx : dx, dy);
        d->emitUpdateRequest(CkuvRect(0, 0, d->viewportWidget->width(), d->viewportWidget->height()), dy);
    } else {
        // Nothing is on the screen to move: only the top block follows the bar.
        d->control->topBlock = top.first;
    }
}

void CkuvPlainTextEditPrivate::adjustScrollbars()
{
    // Setting a bar's range may show or hide it, which resizes the viewport and leads from
    // resizeEvent() back here. The nested call returns at once, and the loop below notices the new
    // size instead.
    if (adjusting)
        return;
    adjusting = true;
    // Bars that come or go change the viewport; a few rounds settle it (a
    // width at which one bar needs the other may flip for ever).
    for (int round = 0; round < 3; ++round) {
        const CkuvSize before = viewportWidget->size();
        adjustScrollbarsOnce();
        if (viewportWidget->size() == before)
            break;
    }
    adjusting = false;
}

// One round of setting the bars from the present viewport size. The vertical maximum is the last
// block or line that may stand at the top; the horizontal one is the part of the text's width that
// does not fit.
void CkuvPlainTextEditPrivate::adjustScrollbarsOnce()
{
    CkuvPlainTextDocumentLayout *l = layout();
    // Blocks removed under the view (edits, the document's own block limit)
    // must not leave the top past the end: nothing would be shown.
    if (control->topBlock >= control->document()->blockCount()) {
        control->topBlock = std::max(0, control->document()->blockCount() - 1);
        topLine = 0;
        viewportWidget->update();
    }
    const bool suppressed = l->priv()->suppressSizeSignal;
    // Measuring blocks can change the document size. The signal is held back because the final
    // size is read below anyway; the former flag is put back at the end, as a caller may have set
    // it too.
    l->priv()->suppressSizeSignal = true;
    CkuvTextDocument *doc = control->document();
    const int N = doc->blockCount();
    const bool blocks = blockMode();
    const int H = viewportWidget->height(), W = viewportWidget->width();
    int vmax = (blocks ? N : lineCount(-1)) - 1;
    // With centerOnScroll the very last line may stand at the top, so there is no limit and the
    // whole count less one remains the maximum.
    maxTopLineAtEnd = -1;
    if (!centerOnScroll) {
        maxTopLineAtEnd = 0;
        int extra = 0, acc = 0;
        // Walks up from the end until more than a viewport is filled; extra counts what must not
        // become the top. With 50 one-line blocks of 20 pixels and H = 100, five blocks fit and
        // the sixth does not. So extra goes to 5, back to 4, and vmax = 49 - 4 = 45: blocks 45 to
        // 49 fill the view exactly.
        for (CkuvTextBlock b = doc->lastBlock(); b.isValid(); b = b.previous()) {
            acc += int(l->blockBoundingRect(b).height());
            const int lc = b.layout()->lineCount();
            if (acc > H) {
                int found = -1;
                for (int i = 0; i < lc; ++i)
                    if (int(b.layout()->lineAt(i).naturalTextRect().y()) >= acc - H) {
                        found = i;
                        break;
                    }
                if (found >= 0) {
                    maxTopLineAtEnd = found;
                    if (!blocks)
                        extra += lc - found - 1;
                } else if (b.next().isValid()) {
                    extra -= blocks ? 1 : lc;
                }
                break;
            }
            extra += blocks ? 1 : lc;
        }
        vmax = std::max(0, vmax - extra);
        if (control->topBlock >= vmax) {
            int t = control->topBlock == vmax ? topLine : maxTopLineAtEnd;
            t = std::min(t, maxTopLineAtEnd);
            // The range goes first, as setTopBlock() limits its block to the bar's maximum and
            // would otherwise use the old one.
            verticalBar->setRange(0, std::max(vmax, 0));
            setTopBlock(vmax, t);
        }
    }
    verticalBar->setRange(0, std::max(vmax, 0));
    verticalBar->setPageStep(H / 20);
    horizontalBar->setRange(0, int(l->documentSize().width()) - W);
    horizontalBar->setPageStep(W);
    l->priv()->suppressSizeSignal = suppressed;
}

// Carries out steps and pages in terms of text lines before the bar applies its own slider
// position. Moves to either end are left to the bar.
void CkuvPlainTextEditPrivate::verticalScrollbarActionTriggered(int action, int steps)
{
    CkuvTextDocument *doc = control->document();
    switch (action) {
    case CkuvAbstractSlider::SliderSingleStepAdd:
        for (int i = 0; i < steps; ++i) {
            const CkuvTextBlock b = doc->findBlockByNumber(control->topBlock);
            layout()->ensureBlockLayout(b);
            if (topLine + 1 < b.layout()->lineCount()) {
                setTopBlock(control->topBlock, topLine + 1);
            } else {
                CkuvTextBlock n = b.next();
                while (n.isValid() && !n.isVisible())
                    n = n.next();
                if (n.isValid())
                    setTopBlock(n.blockNumber(), 0);
            }
        }
        break;
    case CkuvAbstractSlider::SliderSingleStepSub:
        for (int i = 0; i < steps; ++i) {
            if (topLine > 0) {
                setTopBlock(control->topBlock, topLine - 1);
            } else {
                CkuvTextBlock p = doc->findBlockByNumber(control->topBlock).previous();
                while (p.isValid() && !p.isVisible())
                    p = p.previous();
                if (p.isValid()) {
                    // The block above may not have been laid out yet, and its line count is needed
                    // to enter it at its last line.
                    layout()->ensureBlockLayout(p);
                    setTopBlock(p.blockNumber(), std::max(0, p.layout()->lineCount() - 1));
                }
            }
        }
        break;
    case CkuvAbstractSlider::SliderPageStepAdd:
        pageUpDown(true);
        break;
    case CkuvAbstractSlider::SliderPageStepSub:
        pageUpDown(false);
        break;
    case CkuvAbstractSlider::SliderMove:
        // In block mode the bar gives just the block. Dragged to its end, the view has to show the
        // last line of the text, so the top line is set here for scrollContentsBy() to pick up.
        if (blockMode() && verticalBar->sliderPosition() == verticalBar->maximum())
            topLine = std::max(0, maxTopLineAtEnd);
        return;
    default:
        return;
    }
    // The bar moves on to its slider position after this: keep it where the
    // view now stands.
    verticalBar->setSliderPosition(blockMode() ? control->topBlock : lineCount(control->topBlock) + topLine);
}

// Pages by pixels, then settles on a whole line. Heights are measured from the top of the present
// top block, so target is the top edge wanted in those terms.
void CkuvPlainTextEditPrivate::pageUpDown(bool down)
{
    // The line that is a viewport height further becomes the top line.
    const int H = viewportWidget->height();
    CkuvTextDocument *doc = control->document();
    CkuvTextBlock b = doc->findBlockByNumber(control->topBlock);
    layout()->ensureBlockLayout(b);
    int target = verticalOffset() + (down ? H : -H);
    if (down) {
        int passed = 0;
        // From the document's start with H = 100, target is 92. With blocks of 20, four are passed
        // (80) and 12 remain, inside block 4. That line was cut off by the lower edge and now
        // comes to the top, so no text is skipped.
        while (b.isValid() && target >= passed + int(layout()->blockBoundingRect(b).height())) {
            passed += int(layout()->blockBoundingRect(b).height());
            // Less than a page is left, so the view stays where it is.
            if (!b.next().isValid())
                return;
            b = b.next();
        }
        const int rest = target - passed;
        const CkuvTextLayout *tl = b.layout();
        int line = std::max(0, tl->lineCount() - 1);
        for (int i = 0; i < tl->lineCount(); ++i) {
            const CkuvRectF r = tl->lineAt(i).naturalTextRect();
            if (r.y() + r.height() > rest) {
                line = i;
                break;
            }
        }
        setTopBlock(b.blockNumber(), line);
    } else {
        int passed = 0;
        while (target < passed && b.previous().isValid()) {
            b = b.previous();
            passed -= int(layout()->blockBoundingRect(b).height());
        }
        // Upwards the first line starting at or below the target is taken, which keeps the move
        // within one page. From block 5 with H = 90 and blocks of 20, passed is -100 and rest 10;
        // block 0 starts too high, so block 1 becomes the top.
        const int rest = target - passed;
        const CkuvTextLayout *tl = b.layout();
        for (int i = 0; i < tl->lineCount(); ++i)
            if (tl->lineAt(i).naturalTextRect().y() >= rest) {
                setTopBlock(b.blockNumber(), i);
                return;
            }
        if (b.next().isValid())
            setTopBlock(b.blockNumber() + 1, 0);
    }
}

// Scrolls so that the line holding a position is in view, or does nothing if it already is. With
// center the line goes to the middle; forceCenter moves it even when it is visible.
void CkuvPlainTextEditPrivate::ensureVisible(int position, bool center, bool forceCenter)
{
    CkuvTextDocument *doc = control->document();
    CkuvTextBlock block = doc->findBlock(position);
    if (!block.isValid())
        return;
    const CkuvRectF br = control->blockBoundingRect(block);
    const CkuvTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return;
    const double y = br.y() + line.naturalTextRect().y();
    const double bottom = y + line.height();
    const int v = verticalOffset(), H = viewportWidget->height();
    // The height wanted between the new top edge and the bottom of the line: H puts the line at
    // the lower edge, H / 2 above the middle. It stays negative if no search for a top line is
    // needed, either because the line is visible or because it was made the top line directly.
    int depth = -1;
    if (bottom >= v + H)
        depth = center ? H / 2 : H;
    else if (forceCenter)
        depth = center ? H / 2 : H;
    else if (y < v) {
        if (center)
            depth = H / 2;
        else
            setTopBlock(block.blockNumber(), line.lineNumber());
    }
    if (depth < 0)
        return;
    const CkuvRectF lr = line.naturalTextRect();
    // Collects height upwards until depth is reached; acc then runs from the top of block to the
    // bottom of the line. For block 10, blocks of 20 and depth 100, it stops at block 6 with acc =
    // 100.
    double acc = lr.y() + lr.height();
    while (depth > acc && block.previous().isValid()) {
        block = block.previous();
        acc += layout()->blockBoundingRect(block).height();
    }
    // At block 0 the view starts 8 pixels above the text, which pushes the line down by as much
    // and has to be counted.
    const double m = block.blockNumber() == 0 ? 8 : 0;
    const CkuvTextLayout *tl = block.layout();
    int l = tl->lineCount();
    for (int i = 0; i < tl->lineCount(); ++i)
        if (tl->lineAt(i).naturalTextRect().y() >= acc + m - depth) {
            l = i;
            break;
        }
    // No line of this block starts low enough. With depth 90 in the case above, block 6 would have
    // to start at 10, so block 7 becomes the top.
    if (l == tl->lineCount() && block.next().isValid()) {
        setTopBlock(block.blockNumber() + 1, 0);
        return;
    }
    setTopBlock(block.blockNumber(), l);
}

// Scrolls in each direction only if the caret's rectangle leaves the viewport there. Sideways it
// puts the caret in the middle: at x = 500 in a viewport 400 wide, the value becomes 500 - 200 =
// 300, mirrored for right-to-left layouts.
void CkuvPlainTextEditPrivate::ensureCursorVisible(bool center)
{
    KUV_M(CkuvPlainTextEdit);
    const CkuvRect cr = m->cursorRect();
    const int H = viewportWidget->height(), W = viewportWidget->width();
    if (cr.top() < 0 || cr.bottom() > H - 1)
        ensureVisible(control->textCursor().position(), center, false);
    if (cr.left() < 0 || cr.right() > W - 1) {
        const int x = horizontalValue() + (cr.left() + cr.right()) / 2 - W / 2;
        horizontalBar->setValue(m->layoutDirection() == 1 ? horizontalBar->maximum() - x : x);
    }
}

CkuvTextBlock CkuvPlainTextEdit::firstVisibleBlock() const { return d_func()->control->firstVisibleBlock(); }
// Measured from the top block and so dependent on scrolling; add contentOffset() to get viewport
// coordinates. blockBoundingRect() below gives the bare rectangle, independent of the view.
CkuvRectF CkuvPlainTextEdit::blockBoundingGeometry(const CkuvTextBlock &b) const { return d_func()->control->blockBoundingRect(b); }
CkuvRectF CkuvPlainTextEdit::blockBoundingRect(const CkuvTextBlock &b) const { return d_func()->layout()->blockBoundingRect(b); }
int CkuvPlainTextEdit::blockCount() const { return document()->blockCount(); }

// Where the top block's origin lies in the viewport. It is the negative of eventOffset(), which
// takes viewport points to the control's coordinates.
CkuvPointF CkuvPlainTextEdit::contentOffset() const
{
    return CkuvPointF(-d_func()->horizontalValue(), -d_func()->verticalOffset());
}

CkuvPointF CkuvPlainTextEditPrivate::eventOffset() const { return CkuvPointF(horizontalValue(), verticalOffset()); }

CkuvAbstractTextDocumentLayout::PaintContext CkuvPlainTextEdit::getPaintContext() const
{
    return d_func()->control->getPaintContext(viewport());
}

CkuvTextCursor CkuvPlainTextEdit::cursorForPosition(const CkuvPoint &pos) const
{
    KUV_D(const CkuvPlainTextEdit);
    return d->control->cursorForPosition(CkuvPointF(pos.x() + d->horizontalValue(), pos.y() + d->verticalOffset()));
}

// The caret's rectangle in viewport coordinates; a null cursor gives an empty one. A part left of
// x = 0 is cut off: x = -1 with width 3 becomes x = 0 with width 2.
CkuvRect CkuvPlainTextEdit::cursorRect(const CkuvTextCursor &cursor) const
{
    KUV_D(const CkuvPlainTextEdit);
    if (cursor.isNull())
        return CkuvRect();
    CkuvRectF r = d->control->cursorRect(cursor);
    if (r.x() < 0)
        r = CkuvRectF(0, r.y(), r.width() + r.x(), r.height());
    const CkuvRect ir(int(std::floor(r.x() + 0.5)), int(std::floor(r.y() + 0.5)), int(std::floor(r.width() + 0.5)),
                      int(std::floor(r.height() + 0.5)));
    return ir.translated(-d->horizontalValue(), -d->verticalOffset());
}

CkuvRect CkuvPlainTextEdit::cursorRect() const { return cursorRect(textCursor()); }
void CkuvPlainTextEdit::ensureCursorVisible() { d_func()->ensureCursorVisible(d_func()->centerOnScroll); }
void CkuvPlainTextEdit::centerCursor() { d_func()->ensureVisible(textCursor().position(), true, true); }

// ================================================================ events

bool CkuvPlainTextEdit::event(CkuvEvent *e) { return CkuvAbstractScrollArea::event(e); }

// An editable edit gives all keys to the control. A read-only one uses Space and Shift+Space for
// paging before the control sees them, and handles Home and End itself if the control did not
// accept them and no modifier is held.
void CkuvPlainTextEdit::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvPlainTextEdit);
    if (!isReadOnly()) {
        d->control->processEvent(e, d->eventOffset(), viewport());
        return;
    }
    if (e->key() == KUV::KeySpace) {
        e->accept();
        d->verticalBar->triggerAction(e->modifiers() & KUV::ShiftModifier ? CkuvAbstractSlider::SliderPageStepSub
                                                                  : CkuvAbstractSlider::SliderPageStepAdd);
        return;
    }
    d->control->processEvent(e, d->eventOffset(), viewport());
    if (e->isAccepted())
        return;
    if (e->modifiers()) {
        CkuvAbstractScrollArea::keyPressEvent(e);
        return;
    }
    if (e->key() == KUV::KeyHome) {
        d->verticalBar->triggerAction(CkuvAbstractSlider::SliderToMinimum);
        e->accept();
    } else if (e->key() == KUV::KeyEnd) {
        d->verticalBar->triggerAction(CkuvAbstractSlider::SliderToMaximum);
        e->accept();
    } else {
        CkuvAbstractScrollArea::keyPressEvent(e);
    }
}

void CkuvPlainTextEdit::keyReleaseEvent(CkuvKeyEvent *) {}

// Refusing the move while the text is editable leaves the Tab key to the text. A read-only edit
// has no use for it and lets the focus go on.
bool CkuvPlainTextEdit::focusNextPrevChild(bool next)
{
    if (!d_func()->tabChangesFocus && !isReadOnly())
        return false;
    return CkuvAbstractScrollArea::focusNextPrevChild(next);
}

void CkuvPlainTextEdit::mousePressEvent(CkuvMouseEvent *e)
{
    d_func()->control->processEvent(e, d_func()->eventOffset(), viewport());
}

void CkuvPlainTextEdit::mouseDoubleClickEvent(CkuvMouseEvent *e)
{
    d_func()->control->processEvent(e, d_func()->eventOffset(), viewport());
}

// The control gets the event first and extends the selection. A drag with the left button outside
// the viewport then starts the autoscroll timer; one already running is not restarted, or steady
// movement would keep it from firing.
void CkuvPlainTextEdit::mouseMoveEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvPlainTextEdit);
    d->control->processEvent(e, d->eventOffset(), viewport());
    if (!(e->buttons() & 1))
        return;
    d->dragPosition = e->pos();
    if (CkuvRect(0, 0, d->viewportWidget->width(), d->viewportWidget->height()).contains(e->pos())) {
        d->autoScrollTimer.stop();
    } else if (!d->autoScrollTimer.isActive()) {
        d->autoScrollInterval = 100;
        d->autoScrollTimer.start(100, this);
    }
}

void CkuvPlainTextEdit::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvPlainTextEdit);
    d->control->processEvent(e, d->eventOffset(), viewport());
    if (d->autoScrollTimer.isActive()) {
        d->autoScrollTimer.stop();
        // The drag may end with the pointer outside the viewport, so the caret is brought into
        // view once more, without centring.
        d->ensureCursorVisible(false);
    }
}

void CkuvPlainTextEdit::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvPlainTextEdit);
    if (e->timerId() != d->autoScrollTimer.timerId())
        return;
    // The pointer stays where the last drag event left it until it moves.
    const CkuvPoint pos = d->dragPosition;
    CkuvMouseEvent move(5, pos, d->viewportWidget->mapToGlobal(pos), 1, 1, 0);
    // Replays the last drag position, so that the selection grows over the text the previous tick
    // scrolled in, even with the pointer at rest.
    mouseMoveEvent(&move);
    const int W = d->viewportWidget->width(), H = d->viewportWidget->height();
    // The distance outside the viewport, the same on either side: negative inside, 0 on the first
    // pixel outside. With H = 100, y = 109 and y = -10 both give 9.
    const int deltaY = std::max(pos.y(), H - 1 - pos.y()) - H;
    const int deltaX = std::max(pos.x(), W - 1 - pos.x()) - W;
    const int delta = std::max(deltaX, deltaY);
    if (delta < 0)
        return;
    // The further out, the faster: 7 gives 4900 / 49 = 100 ms, joining the fixed 100 below it, 9
    // gives 60 ms, and 30 would give 5 but is held at the minimum of 10.
    const int interval = delta <= 6 ? 100 : std::max(MinimumAutoScrollMs, 4900 / (delta * delta));
    d->autoScrollInterval = interval;
    d->autoScrollTimer.start(interval, this);
    if (deltaY > 0)
        d->verticalBar->triggerAction(pos.y() < (H - 1) / 2 ? CkuvAbstractSlider::SliderSingleStepSub
                                                            : CkuvAbstractSlider::SliderSingleStepAdd);
    if (deltaX > 0)
        d->horizontalBar->triggerAction(pos.x() < (W - 1) / 2 ? CkuvAbstractSlider::SliderSingleStepSub
                                                              : CkuvAbstractSlider::SliderSingleStepAdd);
}

void CkuvPlainTextEdit::focusInEvent(CkuvFocusEvent *e)
{
    CkuvAbstractScrollArea::focusInEvent(e);
    d_func()->control->processEvent(e, d_func()->eventOffset(), viewport());
}

void CkuvPlainTextEdit::focusOutEvent(CkuvFocusEvent *e)
{
    CkuvAbstractScrollArea::focusOutEvent(e);
    d_func()->control->processEvent(e, d_func()->eventOffset(), viewport());
}

void CkuvPlainTextEdit::showEvent(CkuvShowEvent *)
{
    KUV_D(CkuvPlainTextEdit);
    // Just the first show scrolls to the cursor; later ones leave the view where the user had it.
    if (d->showCursorOnInitialShow) {
        d->showCursorOnInitialShow = false;
        d->ensureCursorVisible(d->centerOnScroll);
    }
}

void CkuvPlainTextEdit::changeEvent(CkuvEvent *e)
{
    KUV_D(CkuvPlainTextEdit);
    CkuvAbstractScrollArea::changeEvent(e);
    switch (e->type()) {
    case CkuvEvent::ApplicationFontChange:
    case CkuvEvent::FontChange:
        document()->setDefaultFont(font());
        break;
    case CkuvEvent::ActivationChange:
        // A window that loses activation in mid-drag may never see the button released, and the
        // timer would go on scrolling.
        if (!isActiveWindow())
            d->autoScrollTimer.stop();
        break;
    case CkuvEvent::EnabledChange:
        // The accepted flag is made to carry the new enabled state along to the control.
        e->setAccepted(isEnabled());
        d->control->processEvent(e, d->eventOffset(), viewport());
        break;
    case CkuvEvent::PaletteChange:
        d->control->setPalette(palette());
        break;
    default:
        break;
    }
}

void CkuvPlainTextEdit::resizeEvent(CkuvResizeEvent *e)
{
    KUV_D(CkuvPlainTextEdit);
    // Only the width affects the line breaks. They have to be renewed before the bars are
    // adjusted, which count the resulting lines.
    if (e->oldSize().width() != e->size().width())
        d->relayoutDocument();
    d->adjustScrollbars();
}

// Paints from the top block downwards until the viewport is filled or the text ends. The offset
// runs along with the blocks and starts negative if the top block is partly scrolled out.
void CkuvPlainTextEdit::paintEvent(CkuvPaintEvent *e)
{
    KUV_D(CkuvPlainTextEdit);
    CkuvPainter painter(viewport());
    const CkuvRect er = e->rect();
    const int H = d->viewportWidget->height();
    CkuvPointF offset = contentOffset();
    const CkuvAbstractTextDocumentLayout::PaintContext context = d->control->getPaintContext(viewport());
    const bool editable = !isReadOnly();
    const bool overwrite = d->control->overwriteMode();
    const int cursorWidth = d->control->cursorWidth();
    CkuvPlainTextDocumentLayout *l = d->layout();
    CkuvTextBlock block = firstVisibleBlock();
    bool ranOut = true;
    while (block.isValid()) {
        // Asked for before the block's lines are used, as a block scrolled in for the first time
        // may not be laid out yet.
        const CkuvRectF r = l->blockBoundingRect(block);
        if (!block.isVisible()) {
            offset = CkuvPointF(offset.x(), offset.y() + r.height());
            block = block.next();
            continue;
        }
        const double top = offset.y() + r.y();
        if (top + r.height() >= er.top() && top <= er.bottom()) {
            const CkuvTextLayout *tl = block.layout();
            const int p = block.position(), len = block.length();
            CkuvVector<CkuvTextFormatRange> ranges;
            for (int i = 0; i < context.selectionList.size(); ++i) {
                const CkuvAbstractTextDocumentLayout::Selection &sel = context.selectionList.at(i);
                const int s = sel.cursor.selectionStart(), en = sel.cursor.selectionEnd();
                // Cuts the selection to this block, in positions counted from its start. A block
                // at 100 of length 11 with a selection from 105 to 130 gets start 5 and length 11
                // - 5 = 6, the separator included.
                if (s - p < len && s - p < en - p && en - p > 0) {
                    CkuvTextFormatRange fr;
                    fr.start = std::max(0, s - p);
                    fr.length = std::min(len, en - p) - fr.start;
                    fr.format = sel.format;
                    ranges.append(fr);
                } else if (!sel.cursor.hasSelection() && sel.format.hasProperty(CkuvTextFormat::FullWidthSelection) &&
                           block.contains(sel.cursor.position())) {
                    const CkuvTextLine line = tl->lineForTextPosition(sel.cursor.position() - p);
                    CkuvTextFormatRange fr;
                    fr.start = line.textStart();
                    // On the block's last line the separator is taken in as well, so the range
                    // reaches the block's end.
                    fr.length = line.textLength() + (line.textStart() + line.textLength() == len - 1 ? 1 : 0);
                    fr.format = sel.format;
                    ranges.append(fr);
                }
            }
            const int c = context.caretPosition;
            bool drawCursor = editable && c >= p && c < p + len;
            // In overwrite mode the caret is a character drawn in swapped colours. At the end of
            // the block there is no character to swap, so the thin caret is drawn there instead.
            if (drawCursor && overwrite && c + 1 != p + len) {
                CkuvTextFormatRange fr;
                fr.start = c - p;
                fr.length = 1;
                fr.format.setBackground(context.palette.brush(CkuvPalette::Current, CkuvPalette::Text));
                fr.format.setForeground(context.palette.brush(CkuvPalette::Current, CkuvPalette::Base));
                ranges.append(fr);
                drawCursor = false;
            }
            tl->draw(&painter, offset, ranges, CkuvRectF(er.x(), er.y(), er.width(), er.height()));
            if (drawCursor)
                tl->drawCursor(&painter, offset, c - p, cursorWidth);
        }
        offset = CkuvPointF(offset.x(), offset.y() + r.height());
        if (offset.y() > H) {
            ranOut = false;
            break;
        }
        block = block.next();
    }
    // Fills the area below the last block. This applies only if the text ended before the viewport
    // did, and if the view may run past the end or the whole text fits.
    if (ranOut && d->backgroundVisible && er.bottom() >= offset.y() &&
        (d->centerOnScroll || d->verticalBar->maximum() == d->verticalBar->minimum())) {
        painter.setPen(CkuvPen(KUV::NoLine));
        painter.setBrush(palette().brush(4, 10));
        painter.drawRect(er.left(), int(offset.y()), er.width(), er.bottom() - int(offset.y()) + 1);
    }
}

} // namespace Zarvik
