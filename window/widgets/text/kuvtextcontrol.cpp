// The text control: cursor, keys, mouse selection and links over a document.
// Geometry questions go through the virtual hitTest, blockBoundingRect and
// ensureCursorVisible so that a host that scrolls answers them in its own
// coordinates. GUI thread only.

#include "window/widgets/text/kuvtextcontrol.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvevent.h"
#include "kernel/kuvintproperty_p.h"
#include "kernel/kuvobject_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvstyleoption.h"
#include "window/text/kuvfontmetrics.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextlayout.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtextobject.h"
#include "window/text/kuvtexttable.h"
#include "window/widgets/core/kuvwidget.h"

#include <algorithm>
#include <vector>

namespace Zarvik {

// Keeps the editing state behind the control and turns input events into cursor moves, text edits
// and signals. processEvent maps mouse positions and hands mouse, key and focus events to the
// private handlers, which change the shared cursor, then report format and selection changes and
// request repaints. setContent installs and fills the document, while connectDocument and
// connectLayout forward its signals to the host. Press, double click and drag work together
// through wordSelection, blockSelection and tripleClickTimer. Link navigation reuses the same
// cursor, with cursorIsFocusIndicator marking its selection as link focus. The cursor is released
// before a document owned by the control is deleted.
class CkuvTextControlPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTextControl)
    explicit CkuvTextControlPrivate(CkuvTextControl *q) : q(q) {}

    CkuvTextControl *q;
    // Either a child of the control or a document handed in from outside. setContent tells them
    // apart by the parent and deletes just the former when it replaces the document.
    CkuvTextDocument *document = nullptr;
    // True while the caret is in its visible half of the blink. getPaintContext passes a caret
    // position on only when this and enabled are both set.
    bool blinkPhaseOn = false;
    CkuvTextCursor cursor;
    // Set while the selection marks a focused link rather than text the user selected. Losing
    // focus may then clear the selection, and a mouse press drops it.
    bool cursorIsFocusIndicator = false;
    // The format last announced by updateCurrentCharFormat, kept so that an unchanged format is
    // not announced again.
    CkuvTextCharFormat reportedCharFormat;
    KUV::TextInteractionFlags textInteractionFlags = KUV::TextEditorInteraction;
    CkuvBasicTimer blinkTimer;
    // Runs from a double click for the double-click interval. A press while it is active counts as
    // the third click and selects the block.
    CkuvBasicTimer tripleClickTimer;
    bool buttonDown = false;
    // The value last sent with "copyAvailable(bool)". selectionChanged compares against it to find
    // out whether a selection appeared or went away.
    bool copyAvailableState = false;
    // The word taken by the last double click. While it has a selection, a drag or a Shift press
    // extends by words from it; setCursorPosition with a moving anchor resets it.
    CkuvTextCursor wordSelection;
    // The block taken by a triple click, the starting point for extending by lines. It is
    // consulted after wordSelection, so the triple click has to empty that one.
    CkuvTextCursor blockSelection;
    bool overwriteMode = false;
    bool acceptRichText = true;
    CkuvPalette palette;
    bool focused = false;
    // The application's direction when the control was made; a cleared
    // document's first block takes it.
    int initialLayoutDirection = CkuvApplication::layoutDirection();
    bool enabled = true;
    CkuvString hoveredAnchor;
    CkuvString pressedAnchor;
    // Whether a selection stood when a press was fully handled. A release over a link while text
    // is selected follows the link only if this is set and the link is the one that was pressed.
    bool selectionAtPress = false;
    bool openExternalLinks = false;
    // Set while setContent changes the document, to hold back the "textChanged()" that the
    // document's own change signal would cause.
    bool loadingContent = false;

    void init(const CkuvString &text, CkuvTextDocument *document);
    // With replace, the current document is let go first (deleted when the
    // control made it).
    void setContent(int format, const CkuvString &text, CkuvTextDocument *given, bool replace = false);
    void connectDocument();
    void connectLayout();
    void disconnectDocument();
    // Every format appends plain text: there is no rich-text reader.
    void append(const CkuvString &text, int format);
    void keyPressEvent(CkuvKeyEvent *e);
    bool cursorMoveKeyEvent(CkuvKeyEvent *e);
    void focusEvent(CkuvFocusEvent *e);
    void setBlinkingCursorEnabled(bool on);
    void repaintCursor();
    void repaintOldAndNewSelection(const CkuvTextCursor &old);
    void cursorReplaced(const CkuvTextCursor &old, bool moved);
    void selectionChanged(bool force);
    void updateCurrentCharFormat();
    CkuvRectF rectForPosition(int position) const;
    void setCursorPosition(int position, CkuvTextCursor::MoveMode mode = CkuvTextCursor::AnchorFollows);
    void setCursorPosition(const CkuvPointF &point);
    void mousePressEvent(int button, const CkuvPointF &pos, int modifiers);
    void mouseMoveEvent(int buttons, const CkuvPointF &pos);
    void mouseReleaseEvent(int button, const CkuvPointF &pos);
    void mouseDoubleClickEvent(CkuvEvent *e, int button, const CkuvPointF &pos);
    void extendWordwiseSelection(int position, double x);
    void extendLinewiseSelection(int position);
    void activateLinkUnderCursor(CkuvString target);
    CkuvString anchorForCursor(const CkuvTextCursor &c) const;
    // An editable control takes mouse selection even without TextSelectableByMouse. The double
    // click handler does not use this test and asks for TextSelectableByMouse itself.
    bool mouseSelects() const { return textInteractionFlags & (KUV::TextSelectableByMouse | KUV::TextEditable); }

    void requestUpdate(const CkuvRectF &r) { q->transmit<void, const CkuvRectF &>(r, "updateRequest(const CkuvRectF&)"); }
    void emit0(const char *signal) { q->transmit<void>(signal); }
};

// ================================================================ construction and content

CkuvTextControl::CkuvTextControl(CkuvObject *parent) : CkuvTextControl(new CkuvTextControlPrivate(this), parent) {}

CkuvTextControl::CkuvTextControl(const CkuvString &text, CkuvObject *parent)
    : CkuvTextControl(new CkuvTextControlPrivate(this), parent, text)
{
}

CkuvTextControl::CkuvTextControl(CkuvTextDocument *document, CkuvObject *parent)
    : CkuvTextControl(new CkuvTextControlPrivate(this), parent, CkuvString(), document)
{
}

CkuvTextControl::CkuvTextControl(CkuvTextControlPrivate *dd, CkuvObject *parent, const CkuvString &text,
                                 CkuvTextDocument *document)
    : CkuvObject(dd, parent)
{
    m_className = "CkuvTextControl";
    storeherits("CkuvTextControl");
    // This runs inside the base constructor, so the virtual ensureCursorVisible reached through
    // setContent is this class's own version and not an override from a derived class, which is
    // not constructed yet.
    d_func()->init(text, document);
}

CkuvTextControl::~CkuvTextControl()
{
    KUV_D(CkuvTextControl);
    d->blinkTimer.stop();
    d->tripleClickTimer.stop();
    d->disconnectDocument();
    // The document, a child, goes before the private part: no cursor may
    // outlive it.
    d->cursor = CkuvTextCursor();
    // These two are cursors on the same document as the main one, so they have to be let go along
    // with it.
    d->wordSelection = CkuvTextCursor();
    d->blockSelection = CkuvTextCursor();
}

void CkuvTextControlPrivate::init(const CkuvString &text, CkuvTextDocument *doc)
{
    setContent(1, text, doc);
    // Undo follows the editable flag from the start, and this holds for a document handed in as
    // well. Later calls to setTextInteractionFlags leave the undo setting alone.
    document->setUndoRedoEnabled(textInteractionFlags & KUV::TextEditable);
    q->setCursorWidth(-1);
}

void CkuvTextControlPrivate::disconnectDocument()
{
    // The control receives from its document and layout only.
    CkuvConnection::disconnection(q);
}

void CkuvTextControlPrivate::connectDocument()
{
    CkuvTextControl *c = q;
    // Forwards a bool signal under the same signature. The lambda keeps sig as a bare pointer, so
    // the argument must outlive the connection, as the string literals used below do.
    auto fwdBool = [c](CkuvObject *from, const char *sig) {
        CkuvConnection::connection(from, sig, c, std::function<void(bool)>([c, sig](bool b) { c->transmit<void, bool>(b, sig); }));
    };
    // The layout first: asking for it may make the document's first one,
    // which must not reach the layout-change slot below as well.
    connectLayout();
    // An edit can change the format at the cursor or remove the selection without any cursor call
    // on the control, so both are checked again after each change of the contents.
    CkuvConnection::connection(document, "contentsChanged()", c, std::function<void()>([this]() {
                                   updateCurrentCharFormat();
                                   selectionChanged(false);
                               }));
    CkuvConnection::connection(document, "cursorPositionChanged(const CkuvTextCursor&)", c,
                               std::function<void(const CkuvTextCursor &)>([c, this](const CkuvTextCursor &changed) {
                                   // The document reports moves of cursors in general. The
                                   // isCopyOf test lets through those that concern the control's
                                   // own cursor, which is also why setContent swaps in a null
                                   // cursor while it loads text.
                                   if (changed.isCopyOf(cursor)) {
                                       c->transmit<void>("cursorPositionChanged()");
                                       c->transmit<void>("microFocusChanged()");
                                   }
                               }));
    // A layout installed later is the one whose signals reach the host.
    CkuvConnection::connection(document, "documentLayoutChanged()", c,
                               std::function<void()>([this]() { connectLayout(); }));
    // Loading content announces "textChanged()" once, at its end.
    CkuvConnection::connection(document, "contentsChanged()", c, std::function<void()>([this, c]() {
                                   if (!loadingContent)
                                       c->transmit<void>("textChanged()");
                               }));
    fwdBool(document, "undoAvailable(bool)");
    fwdBool(document, "redoAvailable(bool)");
    fwdBool(document, "modificationChanged(bool)");
    CkuvConnection::connection(document, "blockCountChanged(int)", c, std::function<void(int)>([c](int n) {
                                   c->transmit<void, int>(n, "blockCountChanged(int)");
                               }));
}

// Connects the document's current layout to the control. It runs once from connectDocument and
// again when the document reports a new layout, so repaint and size signals keep reaching the host
// after a change of layout.
void CkuvTextControlPrivate::connectLayout()
{
    CkuvTextControl *c = q;
    CkuvAbstractTextDocumentLayout *layout = document->documentLayout();
    if (!layout)
        return;
    CkuvConnection::connection(layout, "update(const CkuvRectF&)", c,
                               std::function<void(const CkuvRectF &)>([this](const CkuvRectF &r) { requestUpdate(r); }));
    // The layout names a block, not an area. Asking the virtual blockBoundingRect turns it into a
    // rectangle in the host's coordinates, which a scrolling host needs.
    CkuvConnection::connection(layout, "updateBlock(const CkuvTextBlock&)", c,
                               std::function<void(const CkuvTextBlock &)>(
                                   [this](const CkuvTextBlock &b) { requestUpdate(q->blockBoundingRect(b)); }));
    CkuvConnection::connection(layout, "documentSizeChanged(const CkuvSizeF&)", c,
                               std::function<void(const CkuvSizeF &)>([c](const CkuvSizeF &s) {
                                   c->transmit<void, const CkuvSizeF &>(s, "documentSizeChanged(const CkuvSizeF&)");
                               }));
}

// Fills the document, first installing one if there is none or replace is set. Format 0 gives the
// new text the character format the cursor had before; other values insert it without that step. A
// given document with an empty text keeps its contents, because neither the loading nor the
// clearing branch runs.
void CkuvTextControlPrivate::setContent(int format, const CkuvString &text, CkuvTextDocument *given, bool replace)
{
    // Read before the cursor is dropped or reset below, since afterwards the format at the old
    // position could no longer be asked for.
    const CkuvTextCharFormat insertion = cursor.charFormat();
    if (replace) {
        // The order matters: signals are cut first so that deleting the document does not call
        // back into the control, and the cursor is released before the document it refers to.
        disconnectDocument();
        cursor = CkuvTextCursor();
        // A document with another parent belongs to someone else and is merely let go.
        if (document->parent() == q)
            delete document;
        document = nullptr;
    }
    bool clearDocument = true;
    if (!document) {
        palette = CkuvApplication::palette("CkuvTextControl");
        if (given) {
            document = given;
            clearDocument = false;
        } else {
            document = new CkuvTextDocument(q);
        }
        // The cursor must exist before connectDocument, because the slots connected there read it
        // as soon as the document sends a signal.
        cursor = CkuvTextCursor(document);
        connectDocument();
    }
    loadingContent = true;
    // A document handed in keeps its undo stack and its modified state.
    const bool previousUndo = document->isUndoRedoEnabled();
    // Loading the control's own document is not an undoable edit. Undo is switched off here and
    // the earlier setting is restored after the new content and the insertion format are in place.
    if (!given)
        document->setUndoRedoEnabled(false);
    if (!text.isEmpty()) {
        cursor = CkuvTextCursor(); // no cursor signals while loading
        if (format == 0) {
            // Plain text takes the format the cursor had before, in the
            // same edit: the document reports one change.
            CkuvTextCursor all(document);
            all.beginEditBlock();
            document->setPlainText(text);
            document->setUndoRedoEnabled(false);
            all.select(CkuvTextCursor::WholeDocument);
            all.setCharFormat(insertion);
            all.endEditBlock();
        } else {
            document->setPlainText(text);
            document->setUndoRedoEnabled(false);
        }
        document->setModified(false);
    } else if (clearDocument) {
        // With no text the document is emptied, and its first block gets the layout direction
        // recorded when the control was made. The modified flag is reset because setting that
        // direction is itself a change.
        document->clear();
        CkuvTextCursor first(document);
        first.movePosition(CkuvTextCursor::DocumentStart);
        CkuvTextBlockFormat bf;
        bf.setLayoutDirection(initialLayoutDirection);
        first.mergeBlockFormat(bf);
        document->setModified(false);
    }
    cursor = CkuvTextCursor(document);
    // A non-empty insertion format is put back on the fresh cursor, so that typing after
    // setPlainText or clear goes on in the format used before.
    if (insertion.propertyCount())
        cursor.setCharFormat(insertion);
    loadingContent = false;
    // Sent by hand after loadingContent is reset, so listeners hear of the load once and can
    // already read the finished document.
    q->transmit<void>("textChanged()");
    if (!given)
        document->setUndoRedoEnabled(previousUndo);
    updateCurrentCharFormat();
    selectionChanged(false);
    // Setting the insertion format above may count as a change, so the control's own document is
    // marked unmodified once more at the very end.
    if (!given)
        document->setModified(false);
    q->ensureCursorVisible();
    q->transmit<void>("cursorPositionChanged()");
}

CkuvTextDocument *CkuvTextControl::document() const { return d_func()->document; }
void CkuvTextControl::setDocument(CkuvTextDocument *document)
{
    // The current document keeps its text; a null one is replaced by a fresh
    // document of the control's own, never by clearing someone else's.
    if (document != d_func()->document)
        d_func()->setContent(1, CkuvString(), document, true);
}
CkuvVariant CkuvTextControl::loadResource(int, const CkuvUrl &) { return CkuvVariant(); }

void CkuvTextControl::setPlainText(const CkuvString &text) { d_func()->setContent(0, text, nullptr); }
void CkuvTextControl::clear() { d_func()->setContent(1, CkuvString(), nullptr); }
void CkuvTextControl::append(const CkuvString &text) { d_func()->append(text, 2); }
void CkuvTextControl::appendHtml(const CkuvString &text) { d_func()->append(text, 1); }
void CkuvTextControl::appendPlainText(const CkuvString &text) { d_func()->append(text, 0); }
void CkuvTextControl::insertPlainText(const CkuvString &text) { d_func()->cursor.insertText(text); }

void CkuvTextControlPrivate::append(const CkuvString &text, int)
{
    // A separate cursor does the appending, so the user's cursor is not the one sent to the
    // document's end. The edit block joins the new block, the format and the text into one edit.
    CkuvTextCursor tmp(document);
    tmp.beginEditBlock();
    tmp.movePosition(CkuvTextCursor::DocumentEnd);
    // A document with content gets a new block for the appended text. An empty one already has a
    // block to fill, so only the format is set; otherwise the first append would leave a blank
    // paragraph above it.
    if (!document->isEmpty())
        tmp.insertBlock(cursor.blockFormat(), cursor.charFormat());
    else
        tmp.setCharFormat(cursor.charFormat());
    const CkuvTextCharFormat remembered = tmp.charFormat();
    tmp.insertText(text);
    // Without a selection, setCharFormat sets the format for later typing. With one it would
    // reformat the selected text, so the step is left out.
    if (!cursor.hasSelection())
        cursor.setCharFormat(remembered);
    tmp.endEditBlock();
}

void CkuvTextControl::undo()
{
    d_func()->document->undo(&d_func()->cursor);
    ensureCursorVisible();
}

void CkuvTextControl::redo()
{
    d_func()->document->redo(&d_func()->cursor);
    ensureCursorVisible();
}

CkuvTextCursor CkuvTextControl::textCursor() const { return d_func()->cursor; }

void CkuvTextControl::setTextCursor(const CkuvTextCursor &c)
{
    d_func()->cursorIsFocusIndicator = false;
    // Worked out before the assignment below, which would make both positions equal. The anchor
    // does not count: a cursor that differs just in its anchor is repainted but not reported as
    // moved.
    const bool moved = c.position() != d_func()->cursor.position();
    const CkuvTextCursor old = d_func()->cursor;
    d_func()->cursor = c;
    d_func()->cursorReplaced(old, moved);
}

void CkuvTextControl::moveCursor(CkuvTextCursor::MoveOperation op, CkuvTextCursor::MoveMode mode)
{
    // The copy keeps the old range for cursorReplaced, which has to repaint the area the selection
    // is leaving. Unlike setTextCursor, this leaves cursorIsFocusIndicator as it was.
    const CkuvTextCursor old = d_func()->cursor;
    const bool moved = d_func()->cursor.movePosition(op, mode);
    d_func()->cursorReplaced(old, moved);
}

// Follows up a programmatic change of the cursor away from old.
void CkuvTextControlPrivate::cursorReplaced(const CkuvTextCursor &old, bool moved)
{
    updateCurrentCharFormat();
    selectionChanged(false);
    q->ensureCursorVisible();
    repaintOldAndNewSelection(old);
    if (moved)
        emit0("cursorPositionChanged()");
}

void CkuvTextControl::selectAll()
{
    // The selection length before and after decides whether a change is announced. With 50
    // characters and no selection it goes from 0 to 50 and "selectionChanged()" is sent; repeating
    // the call compares 50 with 50 and sends nothing. The method does not ask for the cursor to be
    // made visible, so the view is not scrolled to the document's end.
    const int before = std::abs(d_func()->cursor.position() - d_func()->cursor.anchor());
    d_func()->cursor.select(CkuvTextCursor::WholeDocument);
    d_func()->selectionChanged(std::abs(d_func()->cursor.position() - d_func()->cursor.anchor()) != before);
    d_func()->cursorIsFocusIndicator = false;
    d_func()->requestUpdate(CkuvRectF());
}

// Shifts the indent of the current block or list by delta, never below 0. Outside a list the block
// format changes. Inside one, the list as a whole is shifted when alwaysOnList is set or the
// cursor is in its first item; from a later item a new list with the new indent is created
// instead, so the items before it keep theirs. Indent passes false and outdent true.
static void changeIndent(CkuvTextCursor &cursor, int delta, bool alwaysOnList)
{
    CkuvTextList *list = cursor.currentList();
    if (!list) {
        CkuvTextBlockFormat bf;
        bf.setIndent(std::max(0, cursor.blockFormat().indent() + delta));
        cursor.mergeBlockFormat(bf);
        return;
    }
    CkuvTextListFormat lf = list->format();
    lf.setIndent(std::max(0, lf.indent() + delta));
    if (alwaysOnList || list->itemNumber(cursor.block()) == 0)
        list->setFormat(lf);
    else
        cursor.createList(lf);
}

void CkuvTextControl::indent() { changeIndent(d_func()->cursor, 1, false); }
void CkuvTextControl::outdent() { changeIndent(d_func()->cursor, -1, true); }

void CkuvTextControl::createAutoBulletList()
{
    // The edit block makes the two format changes and the new list one step for undo.
    d_func()->cursor.beginEditBlock();
    CkuvTextBlockFormat bf = d_func()->cursor.blockFormat();
    CkuvTextListFormat lf;
    lf.setStyle(CkuvTextListFormat::ListDisc);
    // The block's indent moves over to the list, one level deeper. A block with indent 2 becomes
    // an item of a list with indent 3 and has its own indent set to 0, so the two do not add up.
    lf.setIndent(bf.indent() + 1);
    bf.setIndent(0);
    d_func()->cursor.setBlockFormat(bf);
    d_func()->cursor.createList(lf);
    d_func()->cursor.endEditBlock();
}

void CkuvTextControl::gotoNextTableCell()
{
    CkuvTextTable *t = d_func()->cursor.currentTable();
    if (!t)
        return;
    const CkuvTextTableCell cell = t->cellAt(d_func()->cursor);
    // The column span is added so that a merged cell is passed in one step. In a table of 3
    // columns, a cell at column 1 spanning 2 gives 3, which wraps to column 0 of the next row.
    int row = cell.row(), column = cell.column() + cell.columnSpan();
    if (column >= t->columns()) {
        column = 0;
        ++row;
        // Moving on from the last cell appends a row, so the cell asked for below exists.
        if (row >= t->rows())
            t->appendRows(1);
    }
    setTextCursor(t->cellAt(row, column).firstCursorPosition());
}

void CkuvTextControl::gotoPreviousTableCell()
{
    CkuvTextTable *t = d_func()->cursor.currentTable();
    if (!t)
        return;
    const CkuvTextTableCell cell = t->cellAt(d_func()->cursor);
    // Stepping left from column 0 gives -1 and continues in the last column of the row above. In
    // the very first cell there is no row above and the cursor stays.
    int row = cell.row(), column = cell.column() - 1;
    if (column < 0) {
        if (row == 0)
            return;
        --row;
        column = t->columns() - 1;
    }
    setTextCursor(t->cellAt(row, column).firstCursorPosition());
}

void CkuvTextControl::_s_deleteSelected()
{
    if ((d_func()->textInteractionFlags & KUV::TextEditable) && d_func()->cursor.hasSelection())
        d_func()->cursor.removeSelectedText();
}

bool CkuvTextControl::find(const CkuvString &text, CkuvFlags<CkuvTextDocument::FindFlag> flags)
{
    // The search starts from the control's cursor and its result becomes the new cursor, so
    // repeated calls walk through the text. A miss returns false and leaves cursor and selection
    // untouched.
    const CkuvTextCursor found = d_func()->document->find(text, d_func()->cursor, flags);
    if (found.isNull())
        return false;
    setTextCursor(found);
    return true;
}

CkuvTextCharFormat CkuvTextControl::currentCharFormat() const { return d_func()->cursor.charFormat(); }

void CkuvTextControl::setCurrentCharFormat(const CkuvTextCharFormat &format)
{
    // With a selection this formats the selected text; without one it sets the format for what is
    // typed next. The update afterwards announces the format if it differs from the last one
    // reported.
    d_func()->cursor.setCharFormat(format);
    d_func()->updateCurrentCharFormat();
}

void CkuvTextControl::mergeCurrentCharFormat(const CkuvTextCharFormat &format)
{
    d_func()->cursor.mergeCharFormat(format);
    d_func()->updateCurrentCharFormat();
}

void CkuvTextControl::setTextWidth(double width) { d_func()->document->setTextWidth(width); }
double CkuvTextControl::textWidth() const { return d_func()->document->textWidth(); }
CkuvSizeF CkuvTextControl::size() const { return d_func()->document->size(); }
void CkuvTextControl::adjustSize() { d_func()->document->adjustSize(); }

void CkuvTextControlPrivate::setCursorPosition(int position, CkuvTextCursor::MoveMode mode)
{
    cursor.setPosition(position, mode);
    // A plain move ends word and line extension, so the next drag selects by character. Keeping
    // the anchor means a selection is being extended, and the starting word or block is still
    // needed.
    if (mode != CkuvTextCursor::AnchorStays) {
        wordSelection = CkuvTextCursor();
        blockSelection = CkuvTextCursor();
    }
}

void CkuvTextControlPrivate::setCursorPosition(const CkuvPointF &point)
{
    const int p = q->hitTest(point, KUV::FuzzyHit);
    if (p != -1)
        cursor.setPosition(p);
}

// ================================================================ flags and properties

KUV::TextInteractionFlags CkuvTextControl::textInteractionFlags() const { return d_func()->textInteractionFlags; }

void CkuvTextControl::setTextInteractionFlags(KUV::TextInteractionFlags flags)
{
    if (flags == d_func()->textInteractionFlags)
        return;
    d_func()->textInteractionFlags = flags;
    // The blink timer runs only while the control has focus. Without focus the new flags are
    // enough, because the next focus-in reads them.
    if (d_func()->focused)
        d_func()->setBlinkingCursorEnabled(flags & KUV::TextEditable);
}

bool CkuvTextControl::overwriteMode() const { return d_func()->overwriteMode; }
void CkuvTextControl::setOverwriteMode(bool on) { d_func()->overwriteMode = on; }
bool CkuvTextControl::acceptRichText() const { return d_func()->acceptRichText; }
void CkuvTextControl::setAcceptRichText(bool on) { d_func()->acceptRichText = on; }
bool CkuvTextControl::openExternalLinks() const { return d_func()->openExternalLinks; }
void CkuvTextControl::setOpenExternalLinks(bool on) { d_func()->openExternalLinks = on; }
bool CkuvTextControl::cursorIsFocusIndicator() const { return d_func()->cursorIsFocusIndicator; }

void CkuvTextControl::setCursorIsFocusIndicator(bool on)
{
    d_func()->cursorIsFocusIndicator = on;
    d_func()->repaintCursor();
}

int CkuvTextControl::cursorWidth() const
{
    // The width is stored as a property on the document's layout, not in the control. Controls
    // that share a document therefore share the width, and a layout without the property reads as
    // 1.
    const CkuvVariant v = d_func()->document->documentLayout()->property("cursorWidth");
    return v.isValid() ? v.toInt() : 1;
}

void CkuvTextControl::setCursorWidth(int width)
{
    // -1 stands for the default width of 1; init uses it. Other values are stored as given.
    if (width == -1)
        width = 1;
    d_func()->document->documentLayout()->setProperty("cursorWidth", CkuvVariant(width));
    d_func()->repaintCursor();
}

CkuvPalette CkuvTextControl::palette() const { return d_func()->palette; }
void CkuvTextControl::setPalette(const CkuvPalette &palette) { d_func()->palette = palette; }

bool CkuvTextControl::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!name || !argv)
        return false;
    const std::string n = name;
    if (n == "overwriteMode")
        return kuvBoolProperty(call, argv, d_func()->overwriteMode, [this](bool v) { d_func()->overwriteMode = v; });
    if (n == "acceptRichText")
        return kuvBoolProperty(call, argv, d_func()->acceptRichText, [this](bool v) { d_func()->acceptRichText = v; });
    if (n == "cursorWidth")
        return kuvIntProperty(call, argv, cursorWidth(), [this](int v) { setCursorWidth(v); });
    // The write goes through setTextInteractionFlags, not straight to the field, so that the
    // blinking caret of a focused control follows the change.
    if (n == "textInteractionFlags")
        return kuvIntProperty(call, argv, d_func()->textInteractionFlags, [this](int v) { setTextInteractionFlags(v); },
                              "KUV::TextInteractionFlags");
    if (n == "openExternalLinks")
        return kuvBoolProperty(call, argv, d_func()->openExternalLinks, [this](bool v) { d_func()->openExternalLinks = v; });
    if (n == "reregisterTimers")
        return CkuvObject::kuv_metacall(call, name, argv);
    return false;
}

// ================================================================ events

bool CkuvTextControl::event(CkuvEvent *e) { return CkuvObject::event(e); }

void CkuvTextControl::processEvent(CkuvEvent *e, const CkuvPointF &offset, CkuvWidget *widget)
{
    // The offset is added to the event position: a press at (10, 20) with offset (0, 300) is
    // handled at (10, 320).
    CkuvMatrix m;
    m.translate(offset.x(), offset.y());
    processEvent(e, m, widget);
}

void CkuvTextControl::processEvent(CkuvEvent *e, const CkuvMatrix &matrix, CkuvWidget *)
{
    switch (e->type()) {
    case CkuvEvent::MouseButtonPress:
    case CkuvEvent::MouseButtonRelease:
    case CkuvEvent::MouseButtonDblClick:
    case CkuvEvent::MouseMove: {
        CkuvMouseEvent *me = static_cast<CkuvMouseEvent *>(e);
        // From here on positions are in the coordinates hitTest expects. Key and focus events
        // carry no position and skip the mapping.
        const CkuvPoint p = matrix.map(me->pos());
        const CkuvPointF pos(p.x(), p.y());
        if (e->type() == CkuvEvent::MouseButtonPress)
            d_func()->mousePressEvent(me->button(), pos, me->modifiers());
        else if (e->type() == CkuvEvent::MouseButtonRelease)
            d_func()->mouseReleaseEvent(me->button(), pos);
        else if (e->type() == CkuvEvent::MouseButtonDblClick)
            d_func()->mouseDoubleClickEvent(e, me->button(), pos);
        else
            d_func()->mouseMoveEvent(me->buttons(), pos);
        break;
    }
    case CkuvEvent::KeyPress:
        d_func()->keyPressEvent(static_cast<CkuvKeyEvent *>(e));
        break;
    case CkuvEvent::FocusIn:
    case CkuvEvent::FocusOut:
        d_func()->focusEvent(static_cast<CkuvFocusEvent *>(e));
        break;
    case CkuvEvent::EnabledChange:
        // For this event type the accepted flag carries the new enabled state, so the sender has
        // to set it before passing the event in.
        d_func()->enabled = e->isAccepted();
        break;
    default:
        break;
    }
}

void CkuvTextControl::setFocus(bool focus, int reason)
{
    CkuvFocusEvent e(focus ? CkuvEvent::FocusIn : CkuvEvent::FocusOut, reason);
    processEvent(&e, CkuvPointF(0, 0), nullptr);
}

// Tries the key in a fixed order: cursor movement, following a selected link, then editing. The
// first two work in a read-only control if their flags are set. What is left in a read-only
// control, and characters that cannot be inserted, are ignored so the host can handle the event.
void CkuvTextControlPrivate::keyPressEvent(CkuvKeyEvent *e)
{
    const int key = e->key();
    // Common ending of a handled key. The caret is switched to its visible phase so that it does
    // not vanish while the user types or moves.
    auto finish = [&]() {
        e->accept();
        blinkPhaseOn = true;
        q->ensureCursorVisible();
        updateCurrentCharFormat();
    };
    if ((textInteractionFlags & KUV::TextSelectableByKeyboard) && cursorMoveKeyEvent(e))
        return finish();
    // This stands ahead of the editable test so that Return can follow a link in a read-only view.
    // Without a selection the key falls through and, in an editable control, inserts a new block.
    if ((textInteractionFlags & KUV::LinksAccessibleByKeyboard) && (key == KUV::KeyReturn || key == KUV::KeyEnter) &&
        cursor.hasSelection()) {
        e->accept();
        activateLinkUnderCursor(CkuvString());
        return;
    }
    if (!(textInteractionFlags & KUV::TextEditable)) {
        e->ignore();
        return;
    }
    if (key == KUV::KeyDirectionL || key == KUV::KeyDirectionR) {
        CkuvTextBlockFormat bf;
        bf.setLayoutDirection(key == KUV::KeyDirectionL ? 0 : 1);
        cursor.mergeBlockFormat(bf);
        return finish();
    }
    // Requests a repaint of the current selection before the edit changes it. The null cursor
    // stands for no earlier selection.
    repaintOldAndNewSelection(CkuvTextCursor());
    if (key == KUV::KeyBackspace && (e->modifiers() & ~KUV::ShiftModifier) == 0) {
        const CkuvTextBlockFormat bf = cursor.blockFormat();
        CkuvTextList *list = cursor.currentList();
        // At the start of a block Backspace undoes structure before it deletes text. A list item
        // first leaves its list, an indented block then loses one level per key press (2 to 1 to
        // 0), and only after that is the character before the cursor deleted.
        if (list && cursor.atBlockStart()) {
            list->remove(cursor.block());
        } else if (cursor.atBlockStart() && bf.indent() > 0) {
            CkuvTextBlockFormat nf = bf;
            nf.setIndent(bf.indent() - 1);
            cursor.setBlockFormat(nf);
        } else {
            cursor.deletePreviousChar();
        }
        return finish();
    }
    if (key == KUV::KeyReturn || key == KUV::KeyEnter) {
        // U+2028, the Unicode line separator, breaks the line inside the same block, so the
        // paragraph's format and list item go on. Without Control a new block begins.
        if (e->modifiers() & KUV::ControlModifier)
            cursor.insertText(CkuvString(CkuvChar(0x2028)));
        else
            cursor.insertBlock();
        return finish();
    }
    const kuint16 ch = e->character();
    // Values 0xFFFF and 0 carry no character. Tab (9) is let in by name because it is a control
    // character and would fail isPrint.
    if (ch == 0xFFFF || ch == 0 || !(CkuvChar(ch).isPrint() || ch == 9)) {
        e->ignore();
        return;
    }
    // Overwrite mode removes the next character before inserting. At a block's end that would take
    // the paragraph break and join the next block, so there the text is simply inserted, as it is
    // over a selection.
    if (overwriteMode && !cursor.hasSelection() && !cursor.atBlockEnd())
        cursor.deleteChar();
    cursor.insertText(CkuvString(CkuvChar(ch)));
    selectionChanged(false);
    finish();
}

bool CkuvTextControlPrivate::cursorMoveKeyEvent(CkuvKeyEvent *e)
{
    if (cursor.isNull())
        return false;
    const CkuvTextCursor old = cursor;
    const int oldPosition = cursor.position();
    CkuvTextCursor::MoveOperation op;
    switch (e->key()) {
    case KUV::KeyLeft: op = CkuvTextCursor::VisualLeft; break;
    case KUV::KeyUp: op = CkuvTextCursor::LineUp; break;
    case KUV::KeyRight: op = CkuvTextCursor::VisualRight; break;
    case KUV::KeyDown: op = CkuvTextCursor::LineDown; break;
    default: return false;
    }
    // Visual navigation is forced for this one move, so that left and right follow the screen
    // order in mixed-direction text. The cursor's own setting is restored right after.
    const bool visual = cursor.visualNavigation();
    cursor.setVisualNavigation(true);
    // The caret is hidden and its old place repainted before the move; otherwise a caret could
    // stay drawn where the cursor was. The finish step of keyPressEvent shows it again.
    blinkPhaseOn = false;
    repaintCursor();
    const bool moved = cursor.movePosition(op, CkuvTextCursor::AnchorFollows);
    cursor.setVisualNavigation(visual);
    q->ensureCursorVisible();
    if (moved) {
        // A move may succeed without changing the position, for instance when it only drops the
        // selection. The position signal is then left out while "microFocusChanged()" is still
        // sent.
        if (cursor.position() != oldPosition)
            emit0("cursorPositionChanged()");
        emit0("microFocusChanged()");
    }
    selectionChanged(false);
    repaintOldAndNewSelection(old);
    // An arrow key counts as handled even if the cursor could not move, as at the start of the
    // document, so it is accepted and not offered to the editing code.
    return true;
}

void CkuvTextControlPrivate::focusEvent(CkuvFocusEvent *e)
{
    // The selection is painted in a different palette group with and without focus, so its area
    // needs a repaint on both changes.
    requestUpdate(q->selectionRect());
    if (e->getFocus()) {
        // A control that allows keyboard selection but no editing shows a steady caret: the phase
        // is on and no timer is started. Editing adds the blinking.
        blinkPhaseOn = textInteractionFlags & KUV::TextSelectableByKeyboard;
        if (textInteractionFlags & KUV::TextEditable)
            setBlinkingCursorEnabled(true);
    } else {
        blinkTimer.stop();
        blinkPhaseOn = false;
        repaintCursor();
        // A selection that merely marks a focused link goes away with the focus, except for
        // reasons 3 and 4, where it is kept.
        if (cursorIsFocusIndicator && e->reason() != 3 && e->reason() != 4 && cursor.hasSelection())
            cursor.clearSelection();
    }
    focused = e->getFocus();
}

void CkuvTextControlPrivate::setBlinkingCursorEnabled(bool on)
{
    if (on)
        blinkTimer.start(500, q);
    else
        blinkTimer.stop();
    blinkPhaseOn = on;
    repaintCursor();
}

void CkuvTextControl::timerEvent(CkuvTimerEvent *e)
{
    if (e->timerId() == d_func()->blinkTimer.timerId()) {
        d_func()->blinkPhaseOn = !d_func()->blinkPhaseOn;
        // Over a selection the style decides whether the caret blinks at all. If the hint is 0,
        // the phase is forced back to false on each tick and the caret stays hidden.
        if (d_func()->cursor.hasSelection())
            d_func()->blinkPhaseOn &= CkuvApplication::style()->styleHint(CkuvBaseStyle::StyleHint(30)) != 0;
        d_func()->repaintCursor();
    } else if (e->timerId() == d_func()->tripleClickTimer.timerId()) {
        // One tick is enough: the timer's being active is the sign that a third click is still
        // possible.
        d_func()->tripleClickTimer.stop();
    }
}

// ================================================================ signals and repaints

void CkuvTextControlPrivate::repaintCursor() { requestUpdate(q->cursorRect()); }

void CkuvTextControlPrivate::repaintOldAndNewSelection(const CkuvTextCursor &old)
{
    // When a link-focus selection keeps its anchor and frame, only the part between the old and
    // new positions changed. With anchor 10 and a move from 20 to 25, the range 20 to 25 is
    // repainted. In other cases both ranges are repainted separately, and a null old cursor is
    // skipped.
    if (cursor.hasSelection() && old.hasSelection() && cursor.currentFrame() == old.currentFrame() &&
        !cursor.hasComplexSelection() && !old.hasComplexSelection() && cursor.anchor() == old.anchor() &&
        cursorIsFocusIndicator) {
        CkuvTextCursor span = cursor;
        span.setPosition(old.position());
        span.setPosition(cursor.position(), CkuvTextCursor::AnchorStays);
        requestUpdate(q->selectionRect(span));
        return;
    }
    if (!old.isNull())
        requestUpdate(q->selectionRect(old));
    requestUpdate(q->selectionRect());
}

// Sends "selectionChanged()" at once when forced, otherwise just when a selection appears or
// disappears. Growing an existing selection from 5 to 8 characters is therefore announced only
// with force. "copyAvailable(bool)" depends on the appearing or disappearing alone, and the signal
// is not sent twice when both conditions hold.
void CkuvTextControlPrivate::selectionChanged(bool force)
{
    if (force)
        emit0("selectionChanged()");
    const bool has = cursor.hasSelection();
    if (has == copyAvailableState)
        return;
    copyAvailableState = has;
    q->transmit<void, bool>(has, "copyAvailable(bool)");
    if (!force)
        emit0("selectionChanged()");
    emit0("microFocusChanged()");
}

void CkuvTextControlPrivate::updateCurrentCharFormat()
{
    const CkuvTextCharFormat f = cursor.charFormat();
    if (f == reportedCharFormat)
        return;
    reportedCharFormat = f;
    q->transmit<void, const CkuvTextCharFormat &>(f, "currentCharFormatChanged(const CkuvTextCharFormat&)");
    emit0("microFocusChanged()");
}

// ================================================================ geometry

int CkuvTextControl::hitTest(const CkuvPointF &point, KUV::HitTestAccuracy accuracy) const
{
    return d_func()->document->documentLayout()->hitTest(point, accuracy);
}

CkuvRectF CkuvTextControl::blockBoundingRect(const CkuvTextBlock &block) const
{
    return d_func()->document->documentLayout()->blockBoundingRect(block);
}

// Gives the caret's rectangle at a document position. The block's place comes from the virtual
// blockBoundingRect, so a scrolling host gets its own coordinates back. An unknown position yields
// an empty rectangle.
CkuvRectF CkuvTextControlPrivate::rectForPosition(int position) const
{
    const CkuvTextBlock block = document->findBlock(position);
    if (!block.isValid())
        return CkuvRectF();
    const CkuvTextLayout *layout = block.layout();
    const CkuvRectF br = q->blockBoundingRect(block);
    const int rel = position - block.position();
    const CkuvTextLine line = layout->lineForTextPosition(rel);
    // A block whose layout has no line for the position, such as one not laid out yet, still gets
    // a small rectangle at its corner, so scrolling and repainting have something to work with.
    if (!line.isValid())
        return CkuvRectF(br.x(), br.y(), 1, 10);
    const double x = line.cursorToX(rel);
    double w = 0;
    if (overwriteMode) {
        if (rel < line.textLength() - line.textStart())
            w = line.cursorToX(rel + 1) - x;
        else
            w = CkuvFontMetrics(layout->font()).width(CkuvChar(' '));
    }
    // Line coordinates are relative to the block. With the block at (4, 100), the line at y 16 and
    // the cursor at x 12, the caret is at (16, 116); outside overwrite mode it is 1 wide.
    return CkuvRectF(br.x() + x, br.y() + line.y(), w + 1, line.height());
}

CkuvRectF CkuvTextControl::cursorRect(const CkuvTextCursor &c) const
{
    if (c.isNull())
        return CkuvRectF();
    return d_func()->rectForPosition(c.position());
}

CkuvRectF CkuvTextControl::cursorRect() const { return cursorRect(d_func()->cursor); }

// Smallest rectangle around both. One with neither width nor height is skipped, so a default
// rectangle can start a loop without pulling the result to the origin. (0, 0, 10, 20) and (30, 20,
// 5, 20) give (0, 0, 35, 40).
static CkuvRectF unite(const CkuvRectF &a, const CkuvRectF &b)
{
    if (!(a.width() > 0 || a.height() > 0))
        return b;
    if (!(b.width() > 0 || b.height() > 0))
        return a;
    const double l = std::min(a.x(), b.x()), t = std::min(a.y(), b.y());
    const double r = std::max(a.x() + a.width(), b.x() + b.width()), bt = std::max(a.y() + a.height(), b.y() + b.height());
    return CkuvRectF(l, t, r - l, bt - t);
}

// Returns an area that covers the selection and may be larger than it, for repainting and
// scrolling. Selected table cells give the whole table, and an empty selection gives the caret's
// rectangle.
CkuvRectF CkuvTextControl::selectionRect(const CkuvTextCursor &c) const
{
    CkuvRectF r = d_func()->rectForPosition(c.selectionStart());
    if (c.hasComplexSelection() && c.currentTable())
        return d_func()->document->documentLayout()->frameBoundingRect(c.currentTable());
    if (!c.hasSelection())
        return r;
    const CkuvTextBlock sb = d_func()->document->findBlock(c.selectionStart());
    const CkuvTextBlock eb = d_func()->document->findBlock(c.selectionEnd());
    if (sb.isValid() && sb == eb && sb.layout()->lineCount() > 0) {
        const CkuvTextLayout *l = sb.layout();
        const int a = l->lineForTextPosition(c.selectionStart() - sb.position()).lineNumber();
        const int b = l->lineForTextPosition(c.selectionEnd() - sb.position()).lineNumber();
        const CkuvRectF br = blockBoundingRect(sb);
        r = CkuvRectF();
        // Within one block the full rectangles of the touched lines are joined, not just the
        // selected part. The minimum and maximum let the loop run upwards whatever the order of
        // the two lines.
        for (int i = std::min(a, b); i <= std::max(a, b); ++i) {
            const CkuvRectF lr = l->lineAt(i).rect();
            r = unite(r, CkuvRectF(lr.x() + br.x(), lr.y() + br.y(), lr.width(), lr.height()));
        }
    } else {
        // Over several blocks the height runs from the start caret to the end caret. Lines in
        // between can be wider than either, so the rectangle takes the full width of the frame
        // further down.
        r = unite(r, d_func()->rectForPosition(c.selectionEnd()));
        if (CkuvTextFrame *f = c.currentFrame()) {
            // Child frames placed out of the normal flow can reach beyond the two caret lines, so
            // those lying wholly inside the selection are added.
            for (CkuvTextFrame *child : f->childFrames())
                if (child->firstPosition() >= c.selectionStart() && child->lastPosition() <= c.selectionEnd() &&
                    child->frameFormat().position() != 0)
                    r = unite(r, d_func()->document->documentLayout()->frameBoundingRect(child));
            const CkuvRectF fr = d_func()->document->documentLayout()->frameBoundingRect(f);
            r = CkuvRectF(fr.x(), r.y(), fr.width(), r.height());
        }
    }
    // One unit on each side leaves room for edges drawn just outside the exact rectangle. An empty
    // rectangle is not grown, which keeps it recognisable as empty.
    if (r.width() > 0 && r.height() > 0)
        r = r.adjusted(-1, -1, 1, 1);
    return r;
}

CkuvRectF CkuvTextControl::selectionRect() const { return selectionRect(d_func()->cursor); }

CkuvTextCursor CkuvTextControl::cursorForPosition(const CkuvPointF &pos) const
{
    const int p = hitTest(pos, KUV::FuzzyHit);
    CkuvTextCursor c(d_func()->document);
    // A miss (-1) becomes position 0, so the caller gets a usable cursor in either case.
    c.setPosition(p < 0 ? 0 : p);
    return c;
}

void CkuvTextControl::ensureCursorVisible()
{
    const CkuvRectF r = d_func()->rectForPosition(d_func()->cursor.position());
    // The request is widened by 5 on both sides, so the caret does not end up tight against the
    // view's edge. A caret at x 20 with width 1 asks for 15 to 26.
    transmit<void, const CkuvRectF &>(CkuvRectF(r.x() - 5, r.y(), r.width() + 10, r.height()),
                                      "visibilityRequest(const CkuvRectF&)");
    d_func()->emit0("microFocusChanged()");
}

// ================================================================ painting

CkuvAbstractTextDocumentLayout::PaintContext CkuvTextControl::getPaintContext(CkuvWidget *widget) const
{
    CkuvAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = d_func()->palette;
    if (d_func()->blinkPhaseOn && d_func()->enabled)
        ctx.caretPosition = d_func()->cursor.position();
    if (d_func()->cursor.hasSelection()) {
        CkuvAbstractTextDocumentLayout::Selection sel;
        sel.cursor = d_func()->cursor;
        // The colours follow the control's own focus state, which focusEvent maintains, so an
        // unfocused control shows its selection in the inactive group.
        const int group = d_func()->focused ? CkuvPalette::Active : CkuvPalette::Inactive;
        sel.format.setBackground(d_func()->palette.brush(group, CkuvPalette::Highlight));
        sel.format.setForeground(d_func()->palette.brush(group, CkuvPalette::HighlightedText));
        CkuvBaseStyle *style = widget ? widget->style() : CkuvApplication::style();
        CkuvStyleOption option;
        if (widget)
            option.init(widget);
        // If the style wants it, the selection is marked to be painted over the full width of the
        // line and not just behind the text.
        if (style && style->styleHint(CkuvBaseStyle::StyleHint(31), &option, widget))
            sel.format.setProperty(CkuvTextFormat::FullWidthSelection, CkuvVariant(true));
        ctx.selectionList.append(sel);
    }
    return ctx;
}

void CkuvTextControl::drawContents(CkuvPainter *painter, const CkuvRectF &clip, CkuvWidget *widget)
{
    painter->save();
    CkuvAbstractTextDocumentLayout::PaintContext ctx = getPaintContext(widget);
    if (clip.width() > 0 && clip.height() > 0) {
        // Adding 0.999 before the cut rounds a fractional size up: 10.2 becomes 11 while 10 stays
        // 10. The clip is intersected with the one already set, so drawing stays within the
        // caller's area, and the restore below removes it.
        painter->setClipRect(CkuvRect(int(clip.x()), int(clip.y()), int(clip.width() + 0.999), int(clip.height() + 0.999)),
                             KUV::IntersectClip);
        ctx.clipRect = clip;
    }
    d_func()->document->documentLayout()->draw(painter, ctx);
    painter->restore();
}

// ================================================================ mouse and links

void CkuvTextControlPrivate::mousePressEvent(int button, const CkuvPointF &pos, int modifiers)
{
    if (textInteractionFlags & KUV::LinksAccessibleByMouse) {
        // Remembered before the button and selection tests, so links work in a control that does
        // not let the mouse select. The release compares against it.
        pressedAnchor = q->anchorAt(pos);
        if (cursorIsFocusIndicator) {
            cursorIsFocusIndicator = false;
            repaintOldAndNewSelection(CkuvTextCursor());
            cursor.clearSelection();
        }
    }
    if (button != 1 || !mouseSelects())
        return;
    cursorIsFocusIndicator = false;
    const CkuvTextCursor old = cursor;
    const int oldPosition = cursor.position();
    buttonDown = true;
    if (tripleClickTimer.isActive()) {
        cursor.movePosition(CkuvTextCursor::ToBlockStart);
        cursor.movePosition(CkuvTextCursor::ToBlockEnd, CkuvTextCursor::AnchorStays);
        // With the pressed link forgotten, the release of a triple click on a link finds a
        // selection but no matching link and does not follow it.
        pressedAnchor = CkuvString();
        tripleClickTimer.stop();
        // The block is where a drag now extends line by line.
        blockSelection = cursor;
        wordSelection = CkuvTextCursor();
    } else {
        const int p = q->hitTest(pos, KUV::FuzzyHit);
        if (p == -1)
            return;
        // Shift alone extends what is there, in the unit of the last multiple click: words, lines
        // or characters. Shift together with another modifier counts as a plain press.
        if (modifiers == KUV::ShiftModifier) {
            if (wordSelection.hasSelection())
                extendWordwiseSelection(p, pos.x());
            else if (blockSelection.hasSelection())
                extendLinewiseSelection(p);
            else
                setCursorPosition(p, CkuvTextCursor::AnchorStays);
        } else {
            // A press exactly on selected text leaves the selection standing instead of placing
            // the cursor. A fuzzy hit beside the text is not enough, so a press in the empty space
            // next to a line still moves the cursor.
            if (cursor.hasSelection() && p >= cursor.selectionStart() && p <= cursor.selectionEnd() &&
                q->hitTest(pos, KUV::ExactHit) != -1)
                return;
            blinkPhaseOn = false;
            repaintCursor();
            setCursorPosition(p);
        }
    }
    // Only an editable control asks to be scrolled to the cursor on a press, so clicking in a
    // read-only view does not shift the text under the pointer.
    if (textInteractionFlags & KUV::TextEditable) {
        q->ensureCursorVisible();
        if (cursor.position() != oldPosition)
            emit0("cursorPositionChanged()");
        updateCurrentCharFormat();
    } else if (cursor.position() != oldPosition) {
        emit0("cursorPositionChanged()");
    }
    selectionChanged(false);
    repaintOldAndNewSelection(old);
    selectionAtPress = cursor.hasSelection();
}

void CkuvTextControlPrivate::mouseMoveEvent(int buttons, const CkuvPointF &pos)
{
    if (textInteractionFlags & KUV::LinksAccessibleByMouse) {
        const CkuvString a = q->anchorAt(pos);
        // Sent when the link under the pointer changes, with or without a button held. Leaving a
        // link sends an empty string.
        if (a != hoveredAnchor) {
            hoveredAnchor = a;
            q->transmit<void, const CkuvString &>(a, "linkHovered(const CkuvString&)");
        }
    }
    if (!(buttons & 1) || !mouseSelects())
        return;
    // A drag counts only if it began with a press here. The double click handler does not set
    // buttonDown, so a word or block selection also lets the drag through.
    if (!buttonDown && !wordSelection.hasSelection() && !blockSelection.hasSelection())
        return;
    const CkuvTextCursor old = cursor;
    const int oldPosition = cursor.position();
    const int p = q->hitTest(pos, KUV::FuzzyHit);
    if (p == -1)
        return;
    if (wordSelection.hasSelection())
        extendWordwiseSelection(p, pos.x());
    else if (blockSelection.hasSelection())
        extendLinewiseSelection(p);
    else
        setCursorPosition(p, CkuvTextCursor::AnchorStays);
    if (cursor.position() != oldPosition)
        emit0("cursorPositionChanged()");
    if (textInteractionFlags & KUV::TextEditable)
        updateCurrentCharFormat();
    selectionChanged(false);
    repaintOldAndNewSelection(old);
}

void CkuvTextControlPrivate::mouseReleaseEvent(int button, const CkuvPointF &pos)
{
    const CkuvTextCursor old = cursor;
    const int oldPosition = cursor.position();
    buttonDown = false;
    repaintOldAndNewSelection(old);
    if (cursor.position() != oldPosition)
        emit0("cursorPositionChanged()");
    if ((textInteractionFlags & KUV::LinksAccessibleByMouse) && button == 1) {
        const CkuvString a = q->anchorAt(pos);
        // Without a selection a release on a link follows it. With one, the user may just have
        // finished selecting, so the link must be the one pressed and the selection must have
        // stood at the press already.
        if (!a.isEmpty() && (!cursor.hasSelection() || (a == pressedAnchor && selectionAtPress))) {
            const int p = q->hitTest(pos, KUV::ExactHit);
            if (p != -1) {
                setCursorPosition(p);
                // Copied out and cleared before activation, so the finished click leaves no
                // pressed link behind. An empty target makes activateLinkUnderCursor look the link
                // up at the cursor.
                const CkuvString t = pressedAnchor;
                pressedAnchor = CkuvString();
                activateLinkUnderCursor(t);
            }
        }
    }
}

void CkuvTextControlPrivate::mouseDoubleClickEvent(CkuvEvent *e, int button, const CkuvPointF &pos)
{
    if (button != 1 || !(textInteractionFlags & KUV::TextSelectableByMouse)) {
        e->ignore();
        return;
    }
    const CkuvTextCursor old = cursor;
    const int p = q->hitTest(pos, KUV::FuzzyHit);
    if (p != -1)
        cursor.setPosition(p);
    bool word = false;
    const CkuvTextBlock b = cursor.block();
    const CkuvTextLine line = b.layout()->lineForTextPosition(cursor.position() - b.position());
    // On an empty line there is no word to take: the cursor is placed without a selection and the
    // two signals at the end are left out.
    if (line.isValid() && line.textLength() > 0) {
        cursor.select(CkuvTextCursor::WordAtCursor);
        word = true;
    }
    repaintOldAndNewSelection(old);
    cursorIsFocusIndicator = false;
    wordSelection = cursor;
    tripleClickTimer.start(CkuvApplication::doubleClickInterval(), q);
    if (word) {
        selectionChanged(false);
        emit0("cursorPositionChanged()");
    }
}

// Extends from the double-clicked word to the word around p. Back inside the first word, the
// selection returns to just that word. The method leaves the cursor as it is when the target word
// is empty or runs over two lines, or when x lies outside it.
void CkuvTextControlPrivate::extendWordwiseSelection(int p, double x)
{
    if (p >= wordSelection.selectionStart() && p <= wordSelection.selectionEnd()) {
        q->setTextCursor(wordSelection);
        return;
    }
    CkuvTextCursor c = wordSelection;
    c.setPosition(p, CkuvTextCursor::AnchorStays);
    if (!c.movePosition(CkuvTextCursor::ToWordStart, CkuvTextCursor::AnchorStays) && c.position() != p) {
        // A word start at p itself is no failure.
    }
    const int wordStart = c.position();
    const CkuvTextBlock block = c.block();
    const double blockX = q->blockBoundingRect(block).x();
    const CkuvTextLine line = block.layout()->lineForTextPosition(wordStart - block.position());
    if (!line.isValid())
        return;
    const double startX = line.cursorToX(wordStart - block.position()) + blockX;
    if (!c.movePosition(CkuvTextCursor::ToWordEnd, CkuvTextCursor::AnchorStays))
        return;
    const int wordEnd = c.position();
    const CkuvTextLine endLine = block.layout()->lineForTextPosition(wordEnd - block.position());
    if (!endLine.isValid() || endLine.textStart() != line.textStart() || wordEnd == wordStart)
        return;
    const double endX = line.cursorToX(wordEnd - block.position()) + blockX;
    if (x < startX || x > endX)
        return;
    // The anchor goes to the far side of the first word, so that word stays selected in both
    // directions. With a word from 10 to 15, p at 22 anchors at 10, and p at 3 anchors at 15.
    if (p < wordSelection.position())
        cursor.setPosition(wordSelection.selectionEnd());
    else
        cursor.setPosition(wordSelection.selectionStart());
    // The nearer edge of the target word wins. For a word from 20 to 26 drawn from x 200 to 260, x
    // 215 selects up to 20 and x 240 up to 26.
    cursor.setPosition(x - startX < endX - x ? wordStart : wordEnd, CkuvTextCursor::AnchorStays);
    // Forced, because extending an existing selection is not announced otherwise. The caller's
    // unforced selectionChanged afterwards finds the state already up to date and sends nothing
    // more.
    if (textInteractionFlags & KUV::TextSelectableByMouse)
        selectionChanged(true);
}

// Extends a triple-clicked block by lines and keeps the block itself selected. For a block from 40
// to 60, p at 30 anchors at 60 and goes to the start of that line; p at 75 anchors at 40 and goes
// to the end of that line. Inside the block, the original selection returns.
void CkuvTextControlPrivate::extendLinewiseSelection(int p)
{
    if (p >= blockSelection.selectionStart() && p <= blockSelection.selectionEnd()) {
        q->setTextCursor(blockSelection);
        return;
    }
    if (p < blockSelection.position()) {
        cursor.setPosition(blockSelection.selectionEnd());
        cursor.setPosition(p, CkuvTextCursor::AnchorStays);
        cursor.movePosition(CkuvTextCursor::ToLineStart, CkuvTextCursor::AnchorStays);
    } else {
        cursor.setPosition(blockSelection.selectionStart());
        cursor.setPosition(p, CkuvTextCursor::AnchorStays);
        cursor.movePosition(CkuvTextCursor::ToLineEnd, CkuvTextCursor::AnchorStays);
    }
    if (textInteractionFlags & KUV::TextSelectableByMouse)
        selectionChanged(true);
}

CkuvString CkuvTextControlPrivate::anchorForCursor(const CkuvTextCursor &c) const
{
    if (!c.hasSelection())
        return CkuvString();
    CkuvTextCursor t = c;
    t.setPosition(c.selectionStart());
    // A cursor reports the format of the character before it. One step past the selection start
    // therefore asks about the first selected character and not the one ahead of the selection.
    t.movePosition(CkuvTextCursor::ToNextChar);
    const CkuvTextCharFormat f = t.charFormat();
    if (f.isAnchor() && !f.anchorHref().isEmpty())
        return f.anchorHref();
    return CkuvString();
}

// Announces a link and selects its text first if nothing is selected. An empty target is looked up
// at the start of the selection or at the cursor; if there is no link either, nothing is changed
// or sent.
void CkuvTextControlPrivate::activateLinkUnderCursor(CkuvString target)
{
    const CkuvTextCursor old = cursor;
    if (target.isEmpty()) {
        CkuvTextCursor t = cursor;
        t.setPosition(cursor.selectionStart());
        t.movePosition(CkuvTextCursor::ToNextChar);
        target = t.charFormat().anchorHref();
        if (target.isEmpty())
            return;
    }
    if (!cursor.hasSelection()) {
        // Select the whole run of the link around the cursor.
        const CkuvTextBlock b = cursor.block();
        std::vector<CkuvTextFragment> frags;
        for (CkuvTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            frags.push_back(it.fragment());
        int found = -1;
        // The range is half open, so a cursor on the border of two fragments belongs to the one
        // that follows.
        for (int i = 0; i < int(frags.size()); ++i)
            if (frags[i].position() <= cursor.position() && cursor.position() < frags[i].position() + frags[i].length())
                found = i;
        if (found >= 0) {
            int first = found, last = found;
            // A link is split into fragments wherever its formatting changes. With fragments 5 to
            // 9, 9 to 12 and 12 to 20 sharing one target and the cursor at 10, the search grows
            // from the middle one and selects 5 to 20.
            while (first > 0 && frags[first - 1].charFormat().anchorHref() == target)
                --first;
            while (last + 1 < int(frags.size()) && frags[last + 1].charFormat().anchorHref() == target)
                ++last;
            cursor.setPosition(frags[first].position());
            cursor.setPosition(frags[last].position() + frags[last].length(), CkuvTextCursor::AnchorStays);
        }
    }
    // With focus, the link's selection stays as its focus mark; without it, no mark should remain
    // and the selection is cleared. The signal goes out last, when the cursor state is settled for
    // whatever the receiver does.
    if (focused) {
        cursorIsFocusIndicator = true;
    } else {
        cursorIsFocusIndicator = false;
        cursor.clearSelection();
    }
    repaintOldAndNewSelection(old);
    q->transmit<void, const CkuvString &>(target, "linkActivated(const CkuvString&)");
}

CkuvString CkuvTextControl::anchorAt(const CkuvPointF &pos) const
{
    // The exact test keeps the empty space beside a line from counting as part of a link there.
    const int p = hitTest(pos, KUV::ExactHit);
    if (p < 0)
        return CkuvString();
    const CkuvTextBlock b = d_func()->document->findBlock(p);
    for (CkuvTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(p)) {
            const CkuvTextCharFormat f = it.fragment().charFormat();
            return f.isAnchor() ? f.anchorHref() : CkuvString();
        }
    return CkuvString();
}

// Looks for the first block or fragment carrying the anchor name and returns its top with x 0. An
// unknown or empty name gives (0, 0), the same as an anchor at the very top, so a caller cannot
// tell them apart.
CkuvPointF CkuvTextControl::anchorPosition(const CkuvString &name) const
{
    if (name.isEmpty())
        return CkuvPointF(0, 0);
    auto named = [&name](const CkuvTextCharFormat &f) {
        if (!f.isAnchor())
            return false;
        const CkuvVariant v = f.property(CkuvTextFormat::AnchorName);
        // An anchor may hold several names as a list or a single one as a string, so both forms
        // are compared.
        if (v.canConvert(CkuvVariant::StringList))
            return v.toStringList().contains(name);
        return v.toString() == name;
    };
    CkuvRectF r;
    for (CkuvTextBlock b = d_func()->document->firstBlock(); b.isValid() && r.isNull(); b = b.next()) {
        if (named(b.charFormat())) {
            r = d_func()->rectForPosition(b.position());
            break;
        }
        for (CkuvTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            if (named(it.fragment().charFormat())) {
                r = d_func()->rectForPosition(it.fragment().position());
                break;
            }
    }
    if (r.width() > 0 && r.height() > 0)
        return CkuvPointF(0, r.y());
    return CkuvPointF(0, 0);
}

CkuvString CkuvTextControl::anchorAtCursor() const { return d_func()->anchorForCursor(d_func()->cursor); }

namespace {

CkuvString anchorTarget(const CkuvTextFragment &f)
{
    const CkuvTextCharFormat cf = f.charFormat();
    return cf.isAnchor() ? cf.anchorHref() : CkuvString();
}

std::vector<CkuvTextFragment> fragmentsOf(const CkuvTextBlock &b)
{
    std::vector<CkuvTextFragment> frags;
    if (b.isValid())
        for (CkuvTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            frags.push_back(it.fragment());
    return frags;
}

} // namespace

// Finds the nearest link after or before start and returns it as a selection in result.
// Neighbouring fragments with the same target are taken as one link. On failure result is left
// untouched. The control's own cursor is not moved; that is up to the caller.
bool CkuvTextControl::findNextPrevAnchor(const CkuvTextCursor &start, bool next, CkuvTextCursor &result)
{
    // Runs never cross a paragraph separator: each block is searched on its own.
    int runStart = -1, runEnd = -1;
    if (next) {
        const int from = start.selectionEnd();
        bool firstBlock = true;
        for (CkuvTextBlock b = d_func()->document->findBlock(from); b.isValid() && runStart < 0; b = b.next()) {
            const std::vector<CkuvTextFragment> frags = fragmentsOf(b);
            const int n = int(frags.size());
            int i = 0;
            // Fragments beginning before the end of the start selection belong to text already
            // passed. This applies to the first block alone; later blocks are searched from their
            // beginning.
            while (firstBlock && i < n && frags[i].position() < from)
                ++i;
            firstBlock = false;
            for (; i < n; ++i) {
                const CkuvString t = anchorTarget(frags[i]);
                if (t.isEmpty())
                    continue;
                runStart = frags[i].position();
                int j = i + 1;
                while (j < n && anchorTarget(frags[j]) == t)
                    ++j;
                // A block's length counts its paragraph separator. A link reaching the end of a
                // block at 100 with length 21 therefore ends at 120.
                runEnd = j < n ? frags[j].position() : b.position() + b.length() - 1;
                break;
            }
        }
    } else {
        const int from = std::max(0, start.selectionStart() - 1);
        CkuvTextBlock b = d_func()->document->findBlock(from);
        std::vector<CkuvTextFragment> frags = fragmentsOf(b);
        int i;
        if (b.isValid() && from == b.position()) {
            i = frags.empty() ? -1 : 0;
        } else {
            i = int(frags.size()) - 1;
            // Skips fragments whose last character lies after from. With a selection starting at
            // 30, from is 29: a fragment from 25 to 30 has its last character at 29 and is kept,
            // while one reaching 31 is skipped.
            while (i >= 0 && frags[i].position() + frags[i].length() - 1 > from)
                --i;
        }
        // A start inside the block's first fragment leaves nothing to look at
        // here; the search goes on in the blocks before it.
        while (b.isValid() && runStart < 0) {
            for (; i >= 0; --i) {
                const CkuvString t = anchorTarget(frags[i]);
                if (t.isEmpty())
                    continue;
                runStart = frags[i].position() + frags[i].length();
                int j = i - 1;
                while (j >= 0 && anchorTarget(frags[j]) == t)
                    --j;
                runEnd = j >= 0 ? frags[j].position() + frags[j].length() : std::max(0, b.position());
                break;
            }
            if (runStart >= 0)
                break;
            b = b.previous();
            frags = fragmentsOf(b);
            i = int(frags.size()) - 1;
        }
    }
    if (runStart < 0)
        return false;
    // A backward result stands at the run's beginning, its anchor at the end.
    result = d_func()->cursor;
    result.setPosition(runStart);
    result.setPosition(runEnd, CkuvTextCursor::AnchorStays);
    return true;
}

bool CkuvTextControl::setFocusToAnchor(const CkuvTextCursor &c)
{
    if (!(d_func()->textInteractionFlags & KUV::LinksAccessibleByKeyboard))
        return false;
    // The selection must begin on a link. Otherwise false is returned before the cursor or the
    // focus mark changes.
    if (d_func()->anchorForCursor(c).isEmpty())
        return false;
    // The old selection's area has to be requested before the cursor changes, since afterwards it
    // can no longer be worked out from the cursor.
    d_func()->requestUpdate(selectionRect());
    d_func()->cursor.setPosition(c.selectionStart());
    d_func()->cursor.setPosition(c.selectionEnd(), CkuvTextCursor::AnchorStays);
    d_func()->cursorIsFocusIndicator = true;
    const CkuvRectF r = selectionRect();
    d_func()->requestUpdate(r);
    // Asks for the whole link to be shown, where ensureCursorVisible would ask just for the caret
    // at its end.
    transmit<void, const CkuvRectF &>(r, "visibilityRequest(const CkuvRectF&)");
    return true;
}

bool CkuvTextControl::setFocusToNextOrPreviousAnchor(bool next)
{
    if (!(d_func()->textInteractionFlags & KUV::LinksAccessibleByKeyboard))
        return false;
    d_func()->requestUpdate(selectionRect());
    // Without a selection there is no current link, so the search starts at the document's
    // beginning, or at its end when going backwards, wherever the cursor stood.
    if (!d_func()->cursor.hasSelection()) {
        d_func()->cursor = CkuvTextCursor(d_func()->document);
        if (!next)
            d_func()->cursor.movePosition(CkuvTextCursor::DocumentEnd);
    }
    CkuvTextCursor found;
    if (findNextPrevAnchor(d_func()->cursor, next, found)) {
        d_func()->cursor = found;
        d_func()->cursorIsFocusIndicator = true;
    } else {
        // Past the last link the selection is dropped and false is returned. The next call then
        // finds no selection and starts over from the document's end or beginning, so repeated
        // calls go round.
        d_func()->cursor.clearSelection();
    }
    if (!d_func()->cursor.hasSelection())
        return false;
    const CkuvRectF r = selectionRect();
    d_func()->requestUpdate(r);
    transmit<void, const CkuvRectF &>(r, "visibilityRequest(const CkuvRectF&)");
    return true;
}

} // namespace Zarvik
