// The rich-text document layout. Changes are held back and laid out
// together when geometry is asked for, on drawing or when the event loop
// comes round. Geometry inside is whole pixels: every
// frame keeps its position relative to its parent's content origin and its
// size; a block's text layout keeps its position in its frame. The root
// flow records check points about every 2000 pixels so that edits, drawing
// and hit tests start near where they matter and so that a long document is
// laid out in steps between events. GUI thread only.

#include "window/text/kuvtextdocumentlayout.h"
#include "window/text/kuvtextdocumentlayout_p.h"
#include "window/text/kuvabstracttextdocumentlayout_p.h"

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvevent.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/text/kuvfontmetrics.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextdocument_p.h"
#include "window/text/kuvtextlayout.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtextobject.h"
#include "window/text/kuvtexttable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

namespace Zarvik {

namespace {

// Stands for no page height, no page limit and no known maximum width. It lies far below INT_MAX,
// so adding a padding or a margin to it stays in range, and dividing an ordinary position by it
// gives page 0, which lets the page arithmetic run unchanged in a flow without pages.
const int Unknown = 8388607;
// Extent of an update rectangle that covers everything. layoutFrame starts its dirty area at this
// size, and documentChanged falls back to it when a layout yields no usable rectangle.
const int Whole = 2147483647;

// Running state of one flow. It lives on the stack of layoutFrame or layoutCell, and the frame's
// currentLayoutStruct points to it while layoutFlow runs, which is how positionFloat reaches it
// from inside a line. Edges and y are in the coordinates of the frame or cell being filled.
struct CkuvLayoutStruct {
    CkuvTextFrame *frame = nullptr;
    int leftEdge = 0;
    int rightEdge = 0;
    // Added to y it gives the place on the document's page grid. With originY 700, y 350 and pages
    // of 1000 pixels the flow stands at 1050, which is page 1 counted from 0.
    int originY = 0;
    int y = 0;
    int innerWidth = 0;
    int minimumWidth = 0;
    int maximumWidth = Unknown;
    // Makes layoutBlock break the lines of every block again and makes the root flow ignore its
    // check points. It is needed when the width differs from that of the last layout.
    bool relayoutAll = false;
    int pageHeight = Unknown;
    // Lowest place, measured as originY + y, that content may reach on the current page. The
    // bottom reserve is already taken off.
    int pageLimit = Unknown;
    // Room kept free at the top of a page for the margins, borders, padding and repeated table
    // headers around this flow; bottomReserve is its counterpart at the foot.
    int topReserve = 0;
    int bottomReserve = 0;
    CkuvRectF dirtyRect;
    // Floats of the line being laid out that wait for its end.
    std::vector<CkuvTextFrame *> waitingFloats;

    bool paged() const { return pageHeight != Unknown; }
    // Moves y to the first usable pixel of the next page. With pages of 1000, originY 0, limit
    // 970, bottom reserve 30 and top reserve 20, the limit becomes 1970 and y becomes 970 + 30 +
    // 20 = 1020. The new y comes from the old limit and not from the old y, so pageLimit must
    // belong to the page that y is on, and a second call in a row skips a page.
    void startNextPage()
    {
        const int old = pageLimit;
        pageLimit += pageHeight;
        y = old + bottomReserve + topReserve - originY;
    }
};

// Snapshot of the root flow just before one of its children, enough for layoutFlow to resume
// there. The widths are running values over the children before it, so a resumed layout keeps what
// those contributed. The page limit is not stored because it can be computed from y and originY.
struct CkuvCheckPoint {
    int y;
    int originY;
    int textPosition;
    int minimumWidth;
    int maximumWidth;
    int innerWidth;
};

// Layout results of a frame together with its working state, attached to the frame as its layout
// data. The two dirty flags are separate because a frame gets its size from layoutFrame or from
// its object handler, and its place from the parent's flow or from positionFloat.
class CkuvTextFrameData : public CkuvTextFrameLayoutData {
public:
    CkuvPoint position;
    // Negative until the first layout, so layoutFlow's test whether a new frame fits beside the
    // floats passes and the frame is not pushed down before its real width is known.
    CkuvSize size = CkuvSize(-1, -1);
    int topMargin = 0, bottomMargin = 0, leftMargin = 0, rightMargin = 0, border = 0, padding = 0;
    // An innerHeight of -1 means that the content decides the height. previousInnerWidth is what
    // layoutFrame compares with the new inner width to decide whether lines must be broken again.
    int innerWidth = 0, innerHeight = -1, previousInnerWidth = -1;
    // Sums over the frame and its ancestors, filled in by layoutFrame from the parent's values, so
    // a parent has to have its own set before its children are laid out.
    int pageTopReserve = 0, pageBottomReserve = 0;
    int minimumWidth = 0, maximumWidth = Unknown;
    // Set only while layoutFlow runs for this frame. positionInlineObject tests it and
    // positionFloat asserts it, since a float can be placed only relative to a flow in progress.
    CkuvLayoutStruct *currentLayoutStruct = nullptr;
    // The size is out of date. Drawing and hit testing assert that it is clear for the frames they
    // enter, apart from the root, which they test first.
    bool sizeDirty = true;
    // The frame has no valid place yet. Floats in this state take no room in floatMargins and are
    // not painted, and drawFrame and hitTestFrame pass over such frames.
    bool positionDirty = true;
    // Floats in the order in which they were first placed. The pointers become null when a frame
    // is deleted, so readers check them; markFrames drops the dead ones. For a table this list
    // serves one cell at a time and is emptied by layoutCell.
    std::vector<CkuvPointer<CkuvTextFrame>> floatList;
};

// What a cell's flow gave at one width (and, in a paged flow, one place on
// the page and with one wrap mode): a table lays each cell out once
// unbounded for its column widths and once at its width, and nested tables
// are laid out again by each such layout of their cell; without the cache
// that costs twice per level of nesting. A measure leaves the tables inside
// the cell without rows, so its height counts for nothing else.
struct CkuvCellLayoutKey {
    int width = 0;
    int wrapMode = 0;
    // This and the two reserves stay 0 unless the cell is laid out with page breaks in a paged
    // document. Without pages a cell's result is therefore reused wherever its table moves to.
    int originY = 0;
    int topReserve = 0;
    int bottomReserve = 0;
    bool measure = false;
    bool operator==(const CkuvCellLayoutKey &o) const
    {
        return width == o.width && wrapMode == o.wrapMode && originY == o.originY && topReserve == o.topReserve &&
               bottomReserve == o.bottomReserve && measure == o.measure;
    }
};

struct CkuvCellLayoutCache {
    struct Entry {
        CkuvCellLayoutKey key;
        int y, minimumWidth, maximumWidth, innerWidth;
    };
    // Holds at most four entries, the oldest first; layoutCell removes the front one before it
    // adds a fifth.
    std::vector<Entry> entries;
    // The geometry that the cell's blocks and frames hold now is the one
    // laid out last.
    bool hasLast = false;
    CkuvCellLayoutKey last;
};

// Counts the cell layouts that were really carried out. Answers from the cell cache are not
// included, so its growth shows how well the cache works.
long long cellLayoutCount = 0;

// Extends the frame data with the grid geometry. frameData creates this kind for a table, and the
// static casts in the table code depend on that.
class CkuvTextTableData : public CkuvTextFrameData {
public:
    int cellSpacing = 0;
    int cellPadding = 0;
    double paddingScale = 1.0;
    // columnX and rowY are the left and top edges of the cells inside their borders, in the
    // table's coordinates. cellShift is the offset for vertical alignment, indexed by row *
    // columns + column. rowY is empty until the rows are laid out and stays empty after a
    // measuring layout, so code that may run then checks it first.
    std::vector<int> columnMinimum, columnMaximum, columnWidth, rowHeight, columnX, rowY, cellShift;
    // Height the header rows take again at the top of each further page; 0 without header rows or
    // when they would fill a page.
    int repeatHeight = 0;
    int rows = 0, columns = 0;
    // By cell (row * columns + column); emptied whenever an edit touches the
    // table or its grid changes.
    std::map<int, CkuvCellLayoutCache> cellCache;

    // A padding of any numeric kind counts; other kinds give the default.
    int paddingProperty(const CkuvTextFormat &f, int property) const
    {
        // An unset property, or one that does not convert to a number, leaves ok false and gives
        // the table's cellPadding. Fractions are cut off, so 7.9 counts as 7.
        const CkuvVariant v = f.property(property);
        bool ok = false;
        const double d = v.isValid() ? v.toDouble(&ok) : 0.0;
        return ok ? int(d * paddingScale) : cellPadding;
    }
    int topPadding(const CkuvTextTableCell &c) const { return paddingProperty(c.format(), CkuvTextFormat::TableCellTopPadding); }
    int bottomPadding(const CkuvTextTableCell &c) const
    {
        return paddingProperty(c.format(), CkuvTextFormat::TableCellBottomPadding);
    }
    int leftPadding(const CkuvTextTableCell &c) const { return paddingProperty(c.format(), CkuvTextFormat::TableCellLeftPadding); }
    int rightPadding(const CkuvTextTableCell &c) const
    {
        return paddingProperty(c.format(), CkuvTextFormat::TableCellRightPadding);
    }
    // Spans are clamped to the grid before the far edges are read. With columnX 10, 60, 120 and
    // widths 40, 50, 30, a cell in column 1 that spans two columns starts at 60 and ends at 120 +
    // 30 = 150, so it is 90 wide, and the gap between the two columns belongs to it.
    CkuvRect cellRect(const CkuvTextTableCell &c) const
    {
        const int r = c.row(), col = c.column(), rs = c.rowSpan(), cs = c.columnSpan();
        const int lc = std::min(col + cs, columns) - 1, lr = std::min(r + rs, rows) - 1;
        return CkuvRect(columnX[col], rowY[r], columnX[lc] + columnWidth[lc] - columnX[col],
                        rowY[lr] + rowHeight[lr] - rowY[r]);
    }
    // Origin of the cell's flow, that is its rectangle moved in by the padding and down by the
    // alignment shift. It indexes rowY, so callers make sure the rows are laid out.
    CkuvPoint cellPosition(const CkuvTextTableCell &c) const
    {
        const int r = c.row(), col = c.column();
        return CkuvPoint(columnX[col] + leftPadding(c), rowY[r] + cellShift[col + r * columns] + topPadding(c));
    }
    // innerWidth must already hold the table's real width. Without a fixed height the last row
    // decides: rowY starts below the top margin, so only the bottom margin is added here, whereas
    // a fixed inner height needs both.
    void updateTableSize(int fixedHeight)
    {
        const int bp = 2 * (border + padding);
        size.setWidth(innerWidth + leftMargin + rightMargin + bp);
        if (fixedHeight >= 0)
            size.setHeight(fixedHeight + topMargin + bottomMargin + bp);
        else
            size.setHeight(rowY.back() + rowHeight.back() + cellSpacing + bp + bottomMargin);
    }
};

// Returns the layout data of a frame and creates it on first use, or when the frame holds data of
// another kind. Fresh data is dirty in size and position, so a new frame is laid out without being
// marked. Callers need no null check on the result.
CkuvTextFrameData *frameData(CkuvTextFrame *f)
{
    CkuvTextFrameData *d = dynamic_cast<CkuvTextFrameData *>(f->layoutData());
    if (!d) {
        d = dynamic_cast<CkuvTextTable *>(f) ? new CkuvTextTableData : new CkuvTextFrameData;
        f->setLayoutData(d);
    }
    return d;
}

// Position 0 means in the flow. Of the other values floatMargins and positionFloat take 1 as the
// left side and the rest as the right side.
bool isFloat(CkuvTextFrame *f) { return f->frameFormat().position() != 0; }

// A frame counts from its start marker, one before its first position: a frame whose first
// position is 12 gives 11. The block that ends at 11 may be an empty one that also starts there,
// which is why check points use childStart.
int childPosition(const CkuvTextFrame::iterator &it)
{
    if (it.currentFrame())
        return it.currentFrame()->firstPosition() - 1;
    return it.currentBlock().position();
}

// The first position inside a child: unlike childPosition, a frame and the
// empty block whose separator is the frame's start marker never share it, so
// a check point names one child.
int childStart(const CkuvTextFrame::iterator &it)
{
    if (it.currentFrame())
        return it.currentFrame()->firstPosition();
    return it.currentBlock().position();
}

// Turns a length into whole pixels: fixed 80 gives 80, 30 percent of 500 gives 150, and a variable
// length takes whatever is available. An unknown type gives -1.
int lengthValue(const CkuvTextLength &l, int available)
{
    switch (l.type()) {
    case CkuvTextLength::FixedLength:
        return int(l.rawValue());
    case CkuvTextLength::VariableLength:
        return available;
    case CkuvTextLength::PercentageLength:
        return int(l.rawValue() * available / 100);
    }
    return -1;
}

} // namespace

// Carries a change through the layout. documentChanged calls doLayout, which marks the touched
// frames and runs layoutFrame on the root; that calls layoutFlow, which hands blocks to
// layoutBlock, floats to positionFloat and nested frames back to layoutFrame. A table goes through
// layoutTable and layoutCell, and a cell runs layoutFlow again. The root flow may stop early, and
// the step timer, drawing, hit tests and size queries then continue it from lazyPosition. Drawing
// and hit testing read the geometry left behind and change none of it.
class CkuvTextDocumentLayoutPrivate : public CkuvAbstractTextDocumentLayoutPrivate {
public:
    explicit CkuvTextDocumentLayoutPrivate(CkuvTextDocumentLayout *q) : q(q) {}

    CkuvTextDocumentLayout *q;
    int cursorWidth = 1;
    // -1 breaks lines by pixel width; another value breaks them after that many columns.
    int fixedColumnWidth = -1;
    // The size last announced, so that documentChanged can stay quiet when an edit leaves the size
    // as it was.
    CkuvSizeF reportedSize = CkuvSizeF(-1, -1);
    // Text position up to which the root flow is laid out, or -1 when nothing is pending. It
    // equals the text position of the last check point while a lazy layout is under way.
    int lazyPosition = -1;
    // How many characters the next step tries to cover. documentChanged resets it and layoutStep
    // doubles it, so the first screen appears quickly and a long document does not need thousands
    // of steps.
    int lazyStep = 1000;
    CkuvBasicTimer stepTimer;
    // Started with 0 so that several steps within one round of the event loop lead to a single
    // size report.
    CkuvBasicTimer sizeReportTimer;
    int reportedPageCount = -1;
    double idealWidth = 0;
    // Set by the flow when it meets root content that is not aligned left, or a float in the root.
    // It is cleared only when the document is laid out anew from the start, so removing the last
    // centred block by an ordinary edit leaves it set.
    bool contentHasAlignment = false;
    // Ordered by text position. The first entry is the top of the flow and the last marks how far
    // the layout reaches, which drawFlow uses as its end. The binary searches depend on this
    // order.
    std::vector<CkuvCheckPoint> pointList;
    bool reportProgress = true;
    // True while documentChanged runs. layoutFinished then leaves the size report to
    // documentChanged instead of starting the timer for it.
    bool inChange = false;
    // Set while cells are laid out unbounded for their column widths: only
    // their widths count then, so the tables inside them take their column
    // widths but leave their rows (and stay sizeDirty) for the layout at the
    // cell's own width, which always follows. Without that, each such
    // measure laid the nested tables out at widths of its own, and every
    // level of nesting added widths the level below had to be laid out at.
    bool measuring = false;

    CkuvTextDocument *doc() const { return q->document(); }
    CkuvTextFrame *root() const { return doc()->rootFrame(); }
    bool lazy() const { return lazyPosition != -1; }
    // A page height of 0 or less means no pages.
    int pageHeight() const
    {
        // Cutting to whole pixels comes before the test, so a height of 0.5 also counts as no
        // pages. The result is used as a divisor and must not be 0.
        const int h = int(doc()->pageSize().height());
        return h > 0 ? h : Unknown;
    }
    bool pageSizeNull() const { return pageSizeNull(doc()->docHandle()); }
    // Read in place: a copy of the size is a call each way on every edit.
    static bool pageSizeNull(const CkuvTextDocumentPrivate *store)
    {
        const CkuvSizeF &size = store->pageSize;
        return size.width() == 0 && size.height() == 0;
    }

    // Change and lazy layout.
    void markFrames(CkuvTextFrame *f, int from, int oldLength, int length);
    CkuvRectF doLayout(int from, int oldLength, int length);
    void layoutStep();
    void ensureLayoutedByPosition(int pos);
    void ensureLayouted(int y);
    void layoutFinished();

    // Frames, flows and blocks.
    CkuvRectF layoutFrame(CkuvTextFrame *f, int from, int to, int parentY);
    CkuvRectF layoutFrame(CkuvTextFrame *f, int from, int to, int width, int height, int parentY);
    void layoutFlow(CkuvTextFrame::iterator it, CkuvLayoutStruct *ls, int from, int to, int width);
    void layoutBlock(const CkuvTextBlock &b, CkuvLayoutStruct *ls, int from, int to, const CkuvTextBlockFormat *previous);
    void floatMargins(int y, const CkuvLayoutStruct *ls, int *left, int *right) const;
    int findY(int yFrom, const CkuvLayoutStruct *ls, int required) const;
    // Beside a line (lineWidth its text before the float's object, -1 for
    // none) without room for both, the float waits for the line's end.
    void positionFloat(CkuvTextFrame *f, int lineWidth = -1);
    // The inline objects (U+FFFC) of a block's layout from `from` to `to`.
    template <typename F>
    void forInlineObjects(const CkuvTextBlock &b, int from, int to, F f) const;
    int blockIndent(const CkuvTextBlockFormat &f) const;
    CkuvTextFrame::iterator frameIteratorForTextPosition(int pos) const;
    CkuvTextFrame::iterator frameIteratorForYPosition(int y) const;
    int flowPosition(const CkuvTextFrame::iterator &it) const;

    // Tables.
    void layoutTable(CkuvTextTable *t, int from, int to, int parentY);
    void computeColumns(CkuvTextTable *t, CkuvTextTableData *td, int available, int from, int to);
    CkuvLayoutStruct layoutCell(CkuvTextTable *t, const CkuvTextTableCell &cell, int width, int from, int to,
                                CkuvTextTableData *td, int originY, bool withPageBreaks);

    // Hit tests and drawing.
    enum HitPoint { HitBefore = 0, HitAfter = 1, HitInside = 2, HitExact = 3 };
    // HitBefore and HitAfter say that the point lies outside the piece, towards its start or its
    // end. HitInside means it lies on the piece but beside its text, and HitExact that it lies on
    // text or on an object. A flow goes on searching after the first two and stops at the others.
    HitPoint hitTestFrame(CkuvTextFrame *f, CkuvPoint p, int *position, int accuracy) const;
    HitPoint hitTestFlow(CkuvTextFrame::iterator it, HitPoint initial, CkuvPoint p, int *position, int accuracy) const;
    HitPoint hitTestTable(CkuvTextTable *t, CkuvPoint p, int *position, int accuracy) const;
    HitPoint hitTestBlock(const CkuvTextBlock &b, CkuvPoint p, int *position, int accuracy) const;
    void drawFrame(CkuvPointF offset, CkuvPainter *p, const CkuvAbstractTextDocumentLayout::PaintContext &c,
                   CkuvTextFrame *f) const;
    // floats: the floating frames drawn after the flow (a cell's own); null
    // for the frame's float list.
    void drawFlow(CkuvPointF offset, CkuvPainter *p, const CkuvAbstractTextDocumentLayout::PaintContext &c,
                  CkuvTextFrame::iterator it, CkuvTextFrame *f,
                  const std::vector<CkuvPointer<CkuvTextFrame>> *floats = nullptr) const;
    void drawBlock(CkuvPointF offset, CkuvPainter *p, const CkuvAbstractTextDocumentLayout::PaintContext &c,
                   const CkuvTextBlock &b) const;
    void drawListItem(CkuvPointF offset, CkuvPainter *p, const CkuvAbstractTextDocumentLayout::PaintContext &c,
                      const CkuvTextBlock &b, const CkuvTextCharFormat *selectionFormat) const;
    void drawBorder(CkuvPainter *p, const CkuvRectF &r, int topMargin, int bottomMargin, int border,
                    const CkuvBrush &brush) const;
    CkuvPoint frameOffset(CkuvTextFrame *f) const;
};

// ================================================================ changes and lazy layout

CkuvTextDocumentLayout::CkuvTextDocumentLayout(CkuvTextDocument *doc)
    : CkuvAbstractTextDocumentLayout(new CkuvTextDocumentLayoutPrivate(this), doc),
      d(static_cast<CkuvTextDocumentLayoutPrivate *>(d_ptr))
{
    m_className = "CkuvTextDocumentLayout";
    storeherits("CkuvTextDocumentLayout");
}

CkuvTextDocumentLayout::~CkuvTextDocumentLayout()
{
    // The private part goes with the object; its timers stop now.
    d->stepTimer.stop();
    d->sizeReportTimer.stop();
}

// Drops the line breaks of the touched blocks, then lays out either the change alone or, when the
// change covers the whole document, the first step of a fresh lazy layout. The size signal goes
// out before the update signal, so a receiver that repaints on the second already knows the new
// extent.
void CkuvTextDocumentLayout::documentChanged(int from, int oldLength, int length)
{
    CkuvTextDocumentPrivate *store = document()->docHandle();
    // A removal (length 0) clears the block it joined and no more: a table
    // outside the change keeps its cells' lines, as it is not laid out again.
    const unsigned first = store->blocks.findNode(from);
    // The last touched block is the one holding the last character: a change of 5 characters at 10
    // ends in the block that contains 14.
    const unsigned end = length <= 1 ? first : store->blocks.findNode(from + length - 1);
    for (unsigned n = first; n; n = store->blocks.next(n)) {
        if (CkuvTextLayout *l = store->blocks.fragment(n)->layout)
            l->clearLayout();
        if (n == end)
            break;
    }
    // With a page size of 0 by 0 there is no width to lay out for. The stale lines are gone, and
    // the text is broken once a size is set and a new change arrives.
    if (CkuvTextDocumentLayoutPrivate::pageSizeNull(store))
        return;
    d->lazyStep = 1000;
    CkuvRectF update;
    d->sizeReportTimer.stop();
    d->inChange = true;
    const int L = document()->characterCount();
    const bool wasReporting = d->reportProgress;
    // Changes above 4 percent of the document report their size. Of 200 characters, a change of 10
    // gives 5 and reports, while 8 gives 4 and does not. A smaller change reports only if a lazy
    // layout that was already reporting is still under way.
    if (L < 1 || std::max(oldLength, length) * 100 / L > 4)
        d->reportProgress = true;
    else
        d->reportProgress = d->lazy() && wasReporting;
    if (oldLength != 0 || length != L) {
        // Brings the layout up to the change first. Without it the search for a check point at or
        // after `from` would find none, and the root flow would start over from the top.
        if (d->lazy() && from >= d->lazyPosition)
            d->ensureLayoutedByPosition(from);
        update = doLayout(from, oldLength, length);
    } else {
        // The change covers the whole document, so nothing of the old flow can be reused. Setting
        // lazyPosition to 0 turns on lazy layout; one step runs here and the step timer does the
        // rest.
        d->contentHasAlignment = false;
        d->lazyPosition = 0;
        d->pointList.clear();
        d->layoutStep();
    }
    if (!d->stepTimer.isActive() && d->lazy())
        d->stepTimer.start(10, this);
    d->inChange = false;
    if (d->reportProgress) {
        const CkuvSizeF s = dynamicDocumentSize();
        // Equal up to a tiny relative error, measured against the smaller value. A zero therefore
        // equals nothing but zero.
        auto same = [](double a, double b) { return std::fabs(a - b) <= std::min(std::fabs(a), std::fabs(b)) * 1e-12; };
        if (!same(s.width(), d->reportedSize.width()) || !same(s.height(), d->reportedSize.height())) {
            d->reportedSize = s;
            transmit<void, const CkuvSizeF &>(s, "documentSizeChanged(const CkuvSizeF&)");
        }
    }
    // A rectangle without area carries no usable information, as after a fresh start, so the whole
    // document is repainted.
    if (!(update.width() > 0 && update.height() > 0))
        update = CkuvRectF(0, 0, Whole, Whole);
    transmit<void, const CkuvRectF &>(update, "update(const CkuvRectF&)");
}

CkuvRectF CkuvTextDocumentLayout::doLayout(int from, int oldLength, int length)
{
    return d->doLayout(from, oldLength, length);
}

void CkuvTextDocumentLayout::layoutFinished() { d->layoutFinished(); }

// Marks a frame and its descendants as far as the change touches them. An untouched frame ends the
// descent, so it and what it contains keep their sizes, and layoutFlow then only moves it.
void CkuvTextDocumentLayoutPrivate::markFrames(CkuvTextFrame *f, int from, int oldLength, int length)
{
    // A change that covers no character (a new format of an empty frame)
    // still touches the frames around its position. A table begins at its
    // start marker, which holds its first cell's format.
    const int first = f->firstPosition() - (dynamic_cast<CkuvTextTable *>(f) ? 1 : 0);
    // The change is taken as at least one character long. A change at 20 with both lengths 0 thus
    // touches a frame with positions 15 to 20, but not one that ends at 19.
    if (!(first < from + std::max(1, std::max(oldLength, length)) && f->lastPosition() >= from))
        return;
    CkuvTextFrameData *fd = frameData(f);
    fd->floatList.erase(std::remove_if(fd->floatList.begin(), fd->floatList.end(),
                                       [](const CkuvPointer<CkuvTextFrame> &p) { return p.isNull(); }),
                        fd->floatList.end());
    fd->positionDirty = true;
    fd->sizeDirty = true;
    // Cached cell results describe the old text. They would otherwise be found again under the
    // same width.
    if (CkuvTextTableData *td = dynamic_cast<CkuvTextTableData *>(fd))
        td->cellCache.clear();
    for (CkuvTextFrame *child : f->childFrames())
        markFrames(child, from, oldLength, length);
}

// Lays out the part of the root that the change touches and returns the area to repaint. Both
// edits and lazy steps pass through here; a step poses as a change that runs from lazyPosition to
// the end of the text.
CkuvRectF CkuvTextDocumentLayoutPrivate::doLayout(int from, int oldLength, int length)
{
    CkuvTextFrame *r = root();
    markFrames(r, from, oldLength, length);
    CkuvRectF update(0, 0, 0, 0);
    CkuvTextFrameData *fd = frameData(r);
    if (fd->sizeDirty)
        update = layoutFrame(r, from, from + length, 0);
    // No flow places the root frame, so its flag is cleared here.
    fd->positionDirty = false;
    // layoutFlow has set lazyPosition by now: -1 means that it reached the end. Otherwise the size
    // so far is reported when the event loop comes round.
    if (!lazy())
        layoutFinished();
    else if (reportProgress)
        sizeReportTimer.start(0, q);
    return update;
}

// Ends a lazy layout. The step timer repeats until it is stopped here, and later changes start
// with reporting turned on.
void CkuvTextDocumentLayoutPrivate::layoutFinished()
{
    stepTimer.stop();
    if (!inChange)
        sizeReportTimer.start(0, q);
    reportProgress = true;
}

void CkuvTextDocumentLayoutPrivate::layoutStep()
{
    // The test keeps the sum of position and step from overflowing. If it fails, this step does
    // nothing.
    if (lazy() && lazyPosition <= INT_MAX - lazyStep)
        ensureLayoutedByPosition(lazyPosition + lazyStep);
    // The steps grow 1000, 2000, 4000 and so on up to 200000, which is reached after eight
    // doublings.
    lazyStep = std::min(lazyStep * 2, 200000);
}

// Repeats layouts until the position is covered or nothing is pending. layoutFlow ends a step only
// at a check point beyond lazyPosition, or else sets it to -1, so the loop comes to an end.
// INT_MAX as position lays out the whole document.
void CkuvTextDocumentLayoutPrivate::ensureLayoutedByPosition(int pos)
{
    while (lazy() && lazyPosition < pos)
        doLayout(lazyPosition, 0, INT_MAX - lazyPosition);
}

// Works by height instead of text position: the last check point tells how far down the geometry
// is final. A y below the end of the document simply completes the layout.
void CkuvTextDocumentLayoutPrivate::ensureLayouted(int y)
{
    while (lazy() && (pointList.empty() || pointList.back().y < y))
        layoutStep();
}

void CkuvTextDocumentLayout::ensureLayouted(double y) const
{
    d->ensureLayouted(int(y));
}

void CkuvTextDocumentLayout::timerEvent(CkuvTimerEvent *e)
{
    // The step timer keeps firing until layoutFinished stops it, so one step is done per firing
    // and events are handled in between.
    if (e->timerId() == d->stepTimer.timerId()) {
        if (d->lazy())
            d->layoutStep();
    } else if (e->timerId() == d->sizeReportTimer.timerId()) {
        // The size is sent here without comparing it to the last report. Stopping the timer
        // afterwards makes it fire once per start.
        d->reportedSize = dynamicDocumentSize();
        transmit<void, const CkuvSizeF &>(d->reportedSize, "documentSizeChanged(const CkuvSizeF&)");
        d->sizeReportTimer.stop();
        // While the layout is incomplete the page count would be too low, so it is announced only
        // at the end and only when it differs.
        if (!d->lazy() && dynamicPageCount() != d->reportedPageCount) {
            d->reportedPageCount = dynamicPageCount();
            transmit<void, int>(d->reportedPageCount, "pageCountChanged(int)");
        }
    } else {
        CkuvObject::timerEvent(e);
    }
}

// Size of what is laid out so far, without continuing the layout. During a lazy layout the height
// still grows; documentSize finishes the work first and then reads the same value.
CkuvSizeF CkuvTextDocumentLayout::dynamicDocumentSize() const
{
    const CkuvTextFrameData *fd = frameData(document()->rootFrame());
    return CkuvSizeF(fd->size.width(), fd->size.height());
}

// One page when the document has no page height. Otherwise a started page counts in full: a height
// of 2100 on pages of 1000 gives 3.
int CkuvTextDocumentLayout::dynamicPageCount() const
{
    const double h = document()->pageSize().height();
    if (!(h > 0))
        return 1;
    return int(std::ceil(dynamicDocumentSize().height() / h));
}

CkuvSizeF CkuvTextDocumentLayout::documentSize() const
{
    // Can take long on a large document, since it completes a pending lazy layout before
    // returning.
    d->ensureLayoutedByPosition(INT_MAX);
    return dynamicDocumentSize();
}

int CkuvTextDocumentLayout::pageCount() const
{
    d->ensureLayoutedByPosition(INT_MAX);
    return dynamicPageCount();
}

double CkuvTextDocumentLayout::idealWidth() const
{
    d->ensureLayoutedByPosition(INT_MAX);
    return d->idealWidth;
}

// Does not continue the layout, so during a lazy layout the answer covers just the part done so
// far.
bool CkuvTextDocumentLayout::contentHasAlignment() const
{
    return d->contentHasAlignment;
}

// Progress in percent, counted in characters: position 500 of 2000 gives 25. The product is formed
// in 64 bits so that a long document does not overflow it. A layout that has not begun also gives
// 100, because lazyPosition starts at -1.
int CkuvTextDocumentLayout::layoutStatus() const
{
    if (!d->lazy())
        return 100;
    const int L = std::max(1, document()->characterCount());
    return int((long long)d->lazyPosition * 100 / L);
}

void CkuvTextDocumentLayout::setCursorWidth(int width) { d->cursorWidth = width; }
int CkuvTextDocumentLayout::cursorWidth() const { return d->cursorWidth; }
// Takes effect when lines are next broken; this call starts no layout of its own.
void CkuvTextDocumentLayout::setFixedColumnWidth(int width) { d->fixedColumnWidth = width; }

// Serves the properties by name. The last two value properties have no setter and are read-only.
// idealWidth() is evaluated before the kind of call is looked at, so any call with that name
// completes the layout.
bool CkuvTextDocumentLayout::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!name || !argv)
        return false;
    const std::string n = name;
    if (n == "cursorWidth")
        return kuvIntProperty(call, argv, d->cursorWidth, [this](int v) { d->cursorWidth = v; });
    if (n == "idealWidth")
        return kuvValueProperty<double>(call, argv, idealWidth(), nullptr, "double");
    if (n == "contentHasAlignment")
        return kuvBoolProperty(call, argv, contentHasAlignment(), nullptr);
    if (n == "reregisterTimers")
        return CkuvObject::kuv_metacall(call, name, argv);
    return false;
}

// Sum of the frame positions from the frame up to the root, with the cell
// origins of the tables passed on the way.
CkuvPoint CkuvTextDocumentLayoutPrivate::frameOffset(CkuvTextFrame *f) const
{
    CkuvPoint off;
    // The same text position finds the cell in each table on the way up, because it lies inside
    // the frame and so inside every cell around it.
    const int first = f->firstPosition();
    for (CkuvTextFrame *p = f; p; p = p->parentFrame()) {
        off += frameData(p)->position;
        CkuvTextTable *t = dynamic_cast<CkuvTextTable *>(p->parentFrame());
        if (t) {
            const CkuvTextTableCell cell = t->cellAt(first);
            CkuvTextTableData *td = static_cast<CkuvTextTableData *>(frameData(t));
            // A table that was only measured has no rows yet and adds no cell origin.
            if (cell.isValid() && !td->rowY.empty())
                off += td->cellPosition(cell);
        }
    }
    return off;
}

CkuvRectF CkuvTextDocumentLayout::frameBoundingRect(CkuvTextFrame *frame) const
{
    if (d->pageSizeNull() || !frame)
        return CkuvRectF(0, 0, 0, 0);
    // Completes the layout first, since a position or size further down may still be open.
    d->ensureLayoutedByPosition(INT_MAX);
    const CkuvTextFrameData *fd = frameData(frame);
    const CkuvPoint o = d->frameOffset(frame);
    return CkuvRectF(o.x(), o.y(), fd->size.width(), fd->size.height());
}

CkuvRectF CkuvTextDocumentLayout::blockBoundingRect(const CkuvTextBlock &block) const
{
    if (d->pageSizeNull() || !block.isValid())
        return CkuvRectF(0, 0, 0, 0);
    // Needs the flow only as far as the end of this block, so asking for an early block of a long
    // document stays cheap.
    d->ensureLayoutedByPosition(block.position() + block.length());
    CkuvTextFrame *f = document()->frameAt(block.position());
    CkuvPoint o = f ? d->frameOffset(f) : CkuvPoint();
    // A block directly in a cell has the table itself as its frame. frameOffset adds cell origins
    // only for frames that stand inside a table, so the cell's own origin is added here.
    if (CkuvTextTable *t = dynamic_cast<CkuvTextTable *>(f)) {
        const CkuvTextTableCell cell = t->cellAt(block.position());
        const CkuvTextTableData *td = static_cast<const CkuvTextTableData *>(frameData(t));
        if (cell.isValid() && !td->rowY.empty())
            o += td->cellPosition(cell);
    }
    const CkuvTextLayout *l = block.layout();
    const CkuvRectF br = l->boundingRect();
    return CkuvRectF(o.x() + l->position().x(), o.y() + l->position().y(), br.width(), br.height());
}

// ================================================================ frames, flows and blocks

CkuvRectF CkuvTextDocumentLayoutPrivate::layoutFrame(CkuvTextFrame *f, int from, int to, int parentY)
{
    // Resolves the frame's width and height against its parent, then calls the overload below. The
    // root takes its width from the page size.
    CkuvTextFrame *parent = f->parentFrame();
    const int available = parent ? std::max(0, frameData(parent)->innerWidth) : std::max(0, int(doc()->pageSize().width()));
    const CkuvTextFrameFormat ff = f->frameFormat();
    const int width = lengthValue(ff.width(), available);
    // -1 means that the parent's height is not fixed. A percentage of it then stays -1 and the
    // content decides; with a base of 400, 25 percent gives 100.
    int base = -1;
    if (parent && frameData(parent)->innerHeight != -1)
        base = frameData(parent)->innerHeight;
    const CkuvTextLength hl = ff.height();
    int height = -1;
    if (hl.type() == CkuvTextLength::FixedLength)
        height = int(hl.rawValue());
    else if (hl.type() == CkuvTextLength::VariableLength)
        height = base;
    else if (base != -1)
        height = int(base * hl.rawValue() / 100);
    return layoutFrame(f, from, to, width, height, parentY);
}

// Width and height are outer sizes with margins, borders and padding included, and a height of -1
// lets the content decide. The margins and page reserves are stored before the flow runs, because
// the flow's page limits and the reserves of nested frames are computed from them.
CkuvRectF CkuvTextDocumentLayoutPrivate::layoutFrame(CkuvTextFrame *f, int from, int to, int width, int height,
                                                      int parentY)
{
    CkuvTextFrameData *fd = frameData(f);
    const CkuvTextFrameFormat ff = f->frameFormat();
    fd->topMargin = int(ff.topMargin());
    fd->bottomMargin = int(ff.bottomMargin());
    fd->leftMargin = int(ff.leftMargin());
    fd->rightMargin = int(ff.rightMargin());
    fd->border = int(ff.border());
    fd->padding = int(ff.padding());
    const int bp = fd->border + fd->padding;
    CkuvTextFrame *parent = f->parentFrame();
    if (!parent) {
        fd->pageTopReserve = fd->topMargin + bp;
        fd->pageBottomReserve = fd->bottomMargin + bp;
    } else {
        const CkuvTextFrameData *pd = frameData(parent);
        // Reserves add up inwards. A parent reserve of 20 with a margin of 5, a border of 1 and a
        // padding of 4 gives 30, so text of the inner frame keeps clear of both frames' edges on
        // each page.
        fd->pageTopReserve = pd->pageTopReserve + fd->topMargin + bp;
        fd->pageBottomReserve = pd->pageBottomReserve + fd->bottomMargin + bp;
        if (CkuvTextTable *pt = dynamic_cast<CkuvTextTable *>(parent)) {
            const CkuvTextTableData *td = static_cast<const CkuvTextTableData *>(pd);
            // Inside a table the cell spacing, the table's border and the repeated header also
            // stand between the page edge and the frame.
            const int extra = td->cellSpacing + td->border + td->repeatHeight;
            (void)pt;
            fd->pageTopReserve += extra;
            fd->pageBottomReserve += extra;
        }
    }
    fd->innerHeight = height == -1 ? -1 : height - 2 * bp - fd->topMargin - fd->bottomMargin;
    // A frame without text, such as the one of an inline object, has no flow. The size that
    // resizeInlineObject gave it is left as it is.
    if (f->lastPosition() < f->firstPosition()) {
        fd->sizeDirty = false;
        return CkuvRectF();
    }
    fd->innerWidth = width - 2 * bp - fd->leftMargin - fd->rightMargin;
    if (CkuvTextTable *t = dynamic_cast<CkuvTextTable *>(f)) {
        // layoutTable sets the size and the widths itself, and clears sizeDirty unless it is only
        // measuring.
        layoutTable(t, from, to, parentY);
        return CkuvRectF(0, 0, 0, 0);
    }
    CkuvLayoutStruct ls;
    ls.frame = f;
    ls.leftEdge = fd->leftMargin + bp;
    ls.rightEdge = ls.leftEdge + fd->innerWidth;
    // Reads the frame's own position, so the parent's flow has to set that before it calls here.
    ls.originY = parentY + fd->position.y();
    ls.y = fd->topMargin + bp;
    // A new inner width makes the existing line breaks useless; with the same width, untouched
    // blocks keep their lines.
    ls.relayoutAll = fd->previousInnerWidth != fd->innerWidth;
    ls.dirtyRect = CkuvRectF(0, 0, Whole, Whole);
    fd->previousInnerWidth = fd->innerWidth;
    ls.pageHeight = pageHeight();
    // Counts from 1, so the product is the end of the page: an origin of 2500 on pages of 1000
    // gives page 3 and a limit of 3000 less the bottom reserve.
    const int page = ls.originY / ls.pageHeight + 1;
    ls.pageLimit = ls.paged() ? page * ls.pageHeight - fd->pageBottomReserve : Unknown;
    ls.topReserve = fd->pageTopReserve;
    ls.bottomReserve = fd->pageBottomReserve;
    if (!parent)
        idealWidth = 0;
    layoutFlow(f->begin(), &ls, from, to, 0);
    // Child frames count with their full width, as a wide table or float can reach further right
    // than the lines do.
    int m = ls.innerWidth;
    for (CkuvTextFrame *child : f->childFrames())
        m = std::max(m, frameData(child)->size.width());
    const int marginWidth = 2 * bp + fd->leftMargin + fd->rightMargin;
    if (!parent)
        idealWidth = m + marginWidth;
    fd->minimumWidth = ls.minimumWidth;
    fd->maximumWidth = ls.maximumWidth;
    // A positive inner width decides the frame's width even if the content is wider. Without one
    // the widest content does, which is how a page size without a width grows to its text.
    int actual = std::max(m, fd->innerWidth);
    if (fd->innerWidth > 0)
        actual = fd->innerWidth;
    // ls.y already contains the top margin, border and padding, so the content-driven height adds
    // only those at the bottom.
    const int h = fd->innerHeight == -1 ? ls.y + bp + fd->bottomMargin
                                        : fd->innerHeight + 2 * bp + fd->topMargin + fd->bottomMargin;
    fd->size = CkuvSize(marginWidth + actual, h);
    fd->sizeDirty = false;
    return ls.dirtyRect;
}

// Finds the last child that starts at or before the position, and the first child if none does. It
// walks from the start of the root and costs time in proportion to the children passed.
CkuvTextFrame::iterator CkuvTextDocumentLayoutPrivate::frameIteratorForTextPosition(int pos) const
{
    CkuvTextFrame::iterator it = root()->begin(), found = it;
    for (; !it.atEnd(); ++it) {
        if (childStart(it) > pos)
            break;
        found = it;
    }
    return found;
}

// Entry point for drawing and hit tests near y. It falls back to the first child whenever the
// check points give no answer, which is slower but misses nothing.
CkuvTextFrame::iterator CkuvTextDocumentLayoutPrivate::frameIteratorForYPosition(int y) const
{
    const CkuvTextFrameData *fd = frameData(root());
    if (pointList.empty() || y < 0 || y > fd->size.height())
        return root()->begin();
    // Finds the first point at or below y and then steps back one. With points at 0, 2100 and
    // 4300, a y of 3000 first gives 4300 and then 2100, the last point above y.
    auto it = std::lower_bound(pointList.begin(), pointList.end(), y,
                               [](const CkuvCheckPoint &c, int v) { return c.y < v; });
    if (it == pointList.end())
        return root()->begin();
    if (it != pointList.begin())
        --it;
    return frameIteratorForTextPosition(root()->firstPosition() + it->textPosition);
}

// Top of the first line of a child within its flow, or of the frame itself. The page break code
// uses it to see whether the beginning of a frame or cell still fits on the page. An empty flow
// gives 0.
int CkuvTextDocumentLayoutPrivate::flowPosition(const CkuvTextFrame::iterator &it) const
{
    if (it.atEnd())
        return 0;
    if (it.currentFrame())
        return frameData(it.currentFrame())->position.y();
    const CkuvTextLayout *l = it.currentBlock().layout();
    const int y = int(l->position().y());
    return l->lineCount() ? y + int(l->lineAt(0).y()) : y;
}

// Lays out the children from top to bottom; each starts at ls->y and leaves ls->y below itself. In
// the root it can resume at a check point and can stop early. A non-zero width comes from
// layoutCell and is imposed on the frames inside the cell, while 0 lets them resolve their own.
void CkuvTextDocumentLayoutPrivate::layoutFlow(CkuvTextFrame::iterator it, CkuvLayoutStruct *ls, int from, int to,
                                               int width)
{
    CkuvTextFrameData *fd = frameData(ls->frame);
    fd->currentLayoutStruct = ls;
    const bool inRoot = ls->frame == root();
    if (inRoot) {
        // Looks for the first check point at or after the change and then goes back one, so the
        // layout resumes before the changed text. With points at 0, 1500 and 3100, a change at
        // 2000 resumes at 1500 and one at exactly 1500 resumes at 0.
        auto found = pointList.end();
        if (!ls->relayoutAll && !pointList.empty())
            found = std::lower_bound(pointList.begin(), pointList.end(), from,
                                     [](const CkuvCheckPoint &c, int v) { return c.textPosition < v; });
        if (found == pointList.end() || ls->relayoutAll || pointList.empty()) {
            // Start over: the single point left describes the untouched top of the flow, so
            // pointList.back() is valid in the loop below.
            pointList.clear();
            pointList.push_back({ls->y, ls->originY, 0, ls->minimumWidth, ls->maximumWidth, ls->innerWidth});
        } else {
            if (found != pointList.begin())
                --found;
            ls->y = found->y;
            ls->originY = found->originY;
            ls->minimumWidth = found->minimumWidth;
            ls->maximumWidth = found->maximumWidth;
            ls->innerWidth = found->innerWidth;
            // The limit of the page on which the flow resumes: y + originY of 2300 on pages of
            // 1000 gives 3000 less the bottom reserve.
            if (ls->paged())
                ls->pageLimit = ls->pageHeight * ((ls->y + ls->originY) / ls->pageHeight + 1) - ls->bottomReserve;
            it = frameIteratorForTextPosition(found->textPosition);
            // The later points describe the old geometry and are recorded again as the flow passes
            // them.
            pointList.erase(found + 1, pointList.end());
        }
    }
    bool stopped = false;
    int widestBlock = 0;
    CkuvTextBlockFormat previousFormat;
    bool previousIsBlock = false;
    CkuvTextFrame *previousTable = nullptr;
    for (; !it.atEnd(); ++it) {
        const int pos = childPosition(it);
        if (inRoot) {
            int l, r;
            floatMargins(ls->y, ls, &l, &r);
            // A point is set only where no float narrows the room. A layout that resumes there can
            // then go on without the floats above it.
            if (std::abs(ls->y - pointList.back().y) > 2000 && l == ls->leftEdge && r == ls->rightEdge)
                pointList.push_back(
                    {ls->y, ls->originY, childStart(it), ls->minimumWidth, ls->maximumWidth, ls->innerWidth});
            // A step ends only past a check point beyond where it began, so
            // each step makes progress however long its blocks are.
            if (lazy() && pos > lazyPosition + lazyStep && pointList.back().textPosition > lazyPosition) {
                stopped = true;
                break;
            }
        }
        if (CkuvTextFrame *cf = it.currentFrame()) {
            CkuvTextFrameData *cd = frameData(cf);
            // A float takes no height in the flow. An object float has had its size from its
            // handler already and goes straight to placement.
            if (isFloat(cf)) {
                if (cd->sizeDirty)
                    layoutFrame(cf, from, to, 0);
                positionFloat(cf);
                previousIsBlock = false;
                continue;
            }
            const CkuvTextFrameFormat cff = cf->frameFormat();
            // The low bit asks for a page break before the frame; the 0x10 bit tested after it
            // asks for one behind.
            if ((cff.pageBreakPolicy() & 1) && ls->paged())
                ls->startNextPage();
            int left, right;
            floatMargins(ls->y, ls, &left, &right);
            left = std::max(left, ls->leftEdge);
            right = std::min(right, ls->rightEdge);
            // Uses the width from the frame's previous layout. A frame that does not fit beside
            // the floats moves down until it does.
            if (right - left < cd->size.width()) {
                ls->y = findY(ls->y, ls, cd->size.width());
                floatMargins(ls->y, ls, &left, &right);
            }
            CkuvTextTable *table = dynamic_cast<CkuvTextTable *>(cf);
            int align = 1;
            if (table) {
                align = table->format().alignment() & 0x1f;
                if (inRoot && !(align & 1))
                    contentHasAlignment = true;
            }
            // Has to come before layOut, because layoutFrame derives the frame's place on the page
            // grid from it.
            cd->position = CkuvPoint(left, ls->y);
            // With pages the breaks inside the frame depend on where it stands, so a frame is laid
            // out again even if its content is unchanged.
            if (pageHeight() != Unknown)
                cd->sizeDirty = true;
            auto layOut = [&]() {
                if (!cd->sizeDirty)
                    return;
                // In a cell the frame gets the cell's width and a height from its content.
                // Elsewhere its own format decides both.
                if (width)
                    layoutFrame(cf, from, to, width, -1, ls->originY);
                else
                    layoutFrame(cf, from, to, ls->originY);
            };
            layOut();
            if (ls->paged()) {
                int firstLine = 0;
                if (table) {
                    const CkuvTextTableData *td = static_cast<const CkuvTextTableData *>(cd);
                    firstLine = td->rowY.empty() ? 0 : td->rowY[0];
                } else {
                    firstLine = flowPosition(cf->begin());
                }
                // If even the first line or row begins past the limit, the frame moves to the next
                // page as a whole. The second layout is needed since the breaks inside were
                // computed for the old place. A frame whose start fits stays and breaks inside.
                if (firstLine + cd->position.y() + ls->originY > ls->pageLimit) {
                    ls->startNextPage();
                    cd->position = CkuvPoint(left, ls->y);
                    cd->sizeDirty = true;
                    layOut();
                }
            }
            const int room = right - left;
            // Bit 2 aligns a table to the right edge and bit 4 centres it. The x position is still
            // `left` here, so the right-aligned result is rightEdge less the width.
            if (cd->size.width() < room) {
                if (align & 2)
                    cd->position.rx() += ls->rightEdge - cd->size.width() - left;
                else if (align & 4)
                    cd->position.rx() += (ls->rightEdge - cd->size.width() - left) / 2;
            }
            ls->y += cd->size.height();
            // The frame may have run over several pages, so the limit is computed afresh from
            // where it ended.
            if (ls->paged())
                ls->pageLimit = ls->pageHeight * ((ls->y + ls->originY) / ls->pageHeight + 1) - ls->bottomReserve;
            cd->positionDirty = false;
            if ((cff.pageBreakPolicy() & 0x10) && ls->paged())
                ls->startNextPage();
            ls->minimumWidth = std::max(ls->minimumWidth, cd->minimumWidth);
            ls->maximumWidth = std::min(ls->maximumWidth, cd->maximumWidth);
            previousIsBlock = false;
            previousTable = table;
            continue;
        }
        const CkuvTextBlock block = it.currentBlock();
        const CkuvTextBlockFormat bf = block.blockFormat();
        if ((bf.pageBreakPolicy() & 1) && ls->paged())
            ls->startNextPage();
        const int yBefore = ls->y;
        const int limitBefore = ls->pageLimit;
        // Sets the flow's maximum width aside so that layoutBlock starts from 0 and leaves the
        // width of this block alone. widestBlock collects the results and the saved value is put
        // back below.
        const int maxAside = ls->maximumWidth;
        ls->maximumWidth = 0;
        layoutBlock(block, ls, from, to, previousIsBlock ? &previousFormat : nullptr);
        if (inRoot && !(block.layout()->textOption().alignment() & 1))
            contentHasAlignment = true;
        CkuvTextFrame::iterator next = it;
        ++next;
        CkuvTextTable *nextTable = next.atEnd() ? nullptr : dynamic_cast<CkuvTextTable *>(next.currentFrame());
        // Holds nothing but its separator and shows nothing, neither a rule nor a background, so
        // it can give up its height beside a table.
        const bool plainEmpty = block.length() == 1 && !bf.hasProperty(CkuvTextFormat::HorizontalRulerWidth) &&
                                !bf.hasProperty(CkuvTextFormat::BackgroundBrush);
        if (plainEmpty && nextTable && nextTable->firstPosition() - 1 == block.position()) {
            // The empty block whose end is the table's start marker takes
            // only the collapsed margin.
            ls->y = yBefore + int(std::max(previousIsBlock ? previousFormat.bottomMargin() : 0.0, bf.topMargin()));
            ls->pageLimit = limitBefore;
        } else if (block.length() == 1 && previousTable && block.position() == previousTable->lastPosition() + 1) {
            const CkuvTextFrameData *td = frameData(previousTable);
            CkuvTextLayout *tl = block.layout();
            tl->setPosition(CkuvPointF(td->position.x() + td->size.width(),
                                       td->position.y() + td->size.height() - tl->boundingRect().height()));
            ls->y = yBefore;
            ls->pageLimit = limitBefore;
        } else if (previousTable && block.position() == previousTable->lastPosition() + 1 &&
                   block.text().startsWith(CkuvChar(0x2028)) && block.layout()->lineCount() > 1) {
            // The line the separator ends goes up beside the table, to its
            // bottom-right corner; the block's text follows right below.
            CkuvTextLayout *tl = block.layout();
            const int h = int(tl->lineAt(0).height());
            // If the block crossed to another page, its breaks were made for a start one line too
            // low, so it is laid out again from a higher start. Passing the block's own range
            // makes layoutBlock break its lines anew. Without a page change, moving the whole
            // block up by the line is enough.
            if (ls->pageLimit != limitBefore) {
                ls->y = yBefore - h;
                ls->pageLimit = limitBefore;
                layoutBlock(block, ls, block.position(), block.position() + block.length(),
                            previousIsBlock ? &previousFormat : nullptr);
            } else {
                ls->y -= h;
                tl->setPosition(CkuvPointF(tl->position().x(), tl->position().y() - h));
            }
            const CkuvTextFrameData *td = frameData(previousTable);
            // Line positions are relative to the text layout, so the layout's own position is
            // subtracted from the target.
            tl->lineAt(0).setPosition(CkuvPointF(td->position.x() + td->size.width() - tl->position().x(),
                                                 td->position.y() + td->size.height() - h - tl->position().y()));
        }
        if ((bf.pageBreakPolicy() & 0x10) && ls->paged())
            ls->startNextPage();
        widestBlock = std::max(widestBlock, ls->maximumWidth);
        ls->maximumWidth = maxAside;
        previousFormat = bf;
        previousIsBlock = true;
        previousTable = nullptr;
    }
    // When no frame has set a maximum, the widest block alone gives it. Blocks without any width
    // leave it Unknown.
    if (ls->maximumWidth == Unknown && widestBlock != 0)
        ls->maximumWidth = widestBlock;
    else
        ls->maximumWidth = std::max(ls->maximumWidth, widestBlock);
    // The frame reaches down to the end of its floats. A table is left out, since layoutCell does
    // this for the floats of each cell.
    if (!dynamic_cast<CkuvTextTable *>(ls->frame)) {
        for (const CkuvPointer<CkuvTextFrame> &fl : fd->floatList) {
            if (fl.isNull())
                continue;
            const CkuvTextFrameData *fld = frameData(fl.data());
            if (!fld->positionDirty)
                ls->y = std::max(ls->y, fld->position.y() + fld->size.height());
        }
    }
    if (inRoot) {
        if (!fd->floatList.empty())
            contentHasAlignment = true;
        // Records how far the layout counts as final. Children laid out after the last check point
        // are visited again by the next step.
        if (stopped) {
            lazyPosition = pointList.back().textPosition;
        } else {
            lazyPosition = -1;
            // Closing point at the end of the text. Its y is the full height of the flow, which
            // lets searches by height or by position end at it.
            pointList.push_back({ls->y, ls->originY, doc()->characterCount(), ls->minimumWidth, ls->maximumWidth,
                                 ls->innerWidth});
        }
    }
    fd->currentLayoutStruct = nullptr;
}

// Levels of the block and of its list add up: 1 and 2 with an indent width of 40 give 120 pixels.
int CkuvTextDocumentLayoutPrivate::blockIndent(const CkuvTextBlockFormat &f) const
{
    int level = f.indent();
    if (CkuvTextObject *o = doc()->objectForFormat(f))
        if (CkuvTextList *list = dynamic_cast<CkuvTextList *>(o))
            level += list->format().indent();
    return level ? int(level * doc()->indentWidth()) : 0;
}

// True for a table as well, not just for frames below one. During a cell layout ls->frame is the
// table itself.
static bool insideTable(const CkuvTextFrame *f)
{
    for (; f; f = f->parentFrame())
        if (dynamic_cast<const CkuvTextTable *>(f))
            return true;
    return false;
}

// Places one block at ls->y and moves ls->y to its end. Lines are broken again only when needed
// and otherwise just moved. The block's own bottom margin is not added here; the following block
// adds it as part of the collapsed margin.
void CkuvTextDocumentLayoutPrivate::layoutBlock(const CkuvTextBlock &block, CkuvLayoutStruct *ls, int from, int to,
                                                const CkuvTextBlockFormat *previous)
{
    const CkuvTextBlockFormat bf = block.blockFormat();
    CkuvTextLayout *tl = block.layout();
    // Adjoining margins collapse to the larger one: a bottom margin of 12 above a top margin of 8
    // gives 12. After a frame, or at the start of the flow, no top margin is added.
    if (previous)
        ls->y += int(std::max(previous->bottomMargin(), bf.topMargin()));
    const CkuvTextOption defaults = doc()->defaultTextOption();
    const int direction = bf.hasProperty(CkuvTextFormat::LayoutDirection) ? bf.intProperty(CkuvTextFormat::LayoutDirection)
                                                                           : defaults.textDirection();
    const int indent = blockIndent(bf);
    int leftExtra, rightExtra;
    // The indent goes to the side on which the text starts, while the left and right margins stay
    // where they are in either direction.
    if (direction == 0) {
        leftExtra = indent + int(bf.leftMargin());
        rightExtra = int(bf.rightMargin());
    } else {
        leftExtra = int(bf.leftMargin());
        rightExtra = indent + int(bf.rightMargin());
    }
    // Taken before the layout changes. The height serves the page test below, and the old position
    // tells later whether the block moved.
    const int previousHeight = int(tl->boundingRect().height());
    const CkuvPointF previousPosition = tl->position();
    tl->setPosition(CkuvPointF(ls->leftEdge, ls->y));
    const int startY = ls->y;
    const int blockStart = block.position();
    // Lines are broken again if the width changed, if there are none, if the change touches the
    // block, or if at its old height it would cross the end of the page.
    const bool relayout = ls->relayoutAll || tl->lineCount() == 0 ||
                          (blockStart + block.length() > from && blockStart <= to) ||
                          (ls->paged() && ls->originY + ls->y + previousHeight > ls->pageLimit);
    // Room for the line at the current y, so it must be called again whenever y changes. Float and
    // indent do not add up: with the frame's edge at 10, an indent of 40 and a float reaching to
    // 90, the line starts at 90, and at 50 once it is below the float.
    auto margins = [&](bool first, int *left, int *right) {
        floatMargins(ls->y, ls, left, right);
        *left = std::max(*left, ls->leftEdge + leftExtra);
        *right = std::min(*right, ls->rightEdge - rightExtra);
        // The text indent applies to the first line only, on the side where the text starts.
        if (first) {
            const int ti = int(bf.textIndent());
            if (direction == 0)
                *left += ti;
            else
                *right -= ti;
        }
    };
    if (relayout) {
        CkuvTextOption option = defaults;
        option.setTextDirection(direction);
        if (bf.hasProperty(CkuvTextFormat::TabPositions))
            option.setTabs(bf.tabPositions());
        int align = bf.hasProperty(CkuvTextFormat::BlockAlignment) ? bf.alignment() : defaults.alignment();
        if (!align)
            align = 1;
        // In right-to-left text left and right trade places: 1 ^ 3 is 2 and 2 ^ 3 is 1. The 0x10
        // bit keeps the side as given.
        if (direction == 1 && (align & 3) && !(align & 0x10))
            align ^= 3;
        option.setAlignment(align);
        // Such blocks break only at explicit line ends, so their lines can be wider than the
        // frame.
        if (bf.nonBreakableLines() || doc()->pageSize().width() < 0)
            option.setWrapMode(CkuvTextOption::ManualWrap);
        const int blockWrap = option.wrapMode();
        tl->setTextOption(option);
        tl->beginLayout();
        // Inline objects take their handlers' sizes before the lines are
        // broken; the layout keeps them (and so its items) from then on.
        bool objects = false;
        forInlineObjects(block, 0, block.length(), [&](CkuvTextInlineObject item, int pos) {
            q->resizeInlineObject(item, pos, q->format(pos));
            objects = true;
        });
        if (objects)
            tl->setCacheEnabled(true);
        auto wrapMode = [&](int mode) {
            CkuvTextOption o = tl->textOption();
            o.setWrapMode(mode);
            tl->setTextOption(o);
        };
        bool first = true;
        // Each line gets its width, then places its floats, then may be broken again, moved below
        // floats or moved to the next page, and only then is fixed in place. The order matters,
        // since each of these steps can change the room that the next one sees.
        for (CkuvTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
            int left, right;
            margins(first, &left, &right);
            if (fixedColumnWidth != -1)
                line.setNumColumns(fixedColumnWidth, right - left);
            else
                line.setLineWidth(right - left);
            // Floating objects of the line take their place; the margins
            // then narrow where they stand.
            if (objects) {
                // positionInlineObject ignores objects that have a width. A float that does not
                // fit beside the text before it is put into waitingFloats instead of being placed.
                const int lineStart = line.textStart();
                forInlineObjects(block, lineStart, lineStart + line.textLength(),
                                 [&](CkuvTextInlineObject item, int pos) { q->positionInlineObject(item, pos, q->format(pos)); });
            }
            margins(first, &left, &right);
            if (fixedColumnWidth == -1 && line.naturalTextWidth() > right - left) {
                // A word wider than the room breaks anywhere when the block
                // allows that; the lines after it wrap at words again.
                ls->waitingFloats.clear();
                if (blockWrap == CkuvTextOption::WrapAtWordBoundaryOrAnywhere)
                    wrapMode(CkuvTextOption::WrapAnywhere);
                // Breaks the line again, now with the narrower room and possibly inside a word.
                line.setLineWidth(right - left);
                // Still too wide: the line goes below the floats that narrow it. If it does not
                // fit there either it gets its natural width and sticks out, so the loop always
                // moves on.
                if (line.naturalTextWidth() > right - left) {
                    ls->waitingFloats.clear();
                    ls->y = findY(ls->y, ls, int(line.naturalTextWidth()));
                    margins(first, &left, &right);
                    line.setLineWidth(std::max(line.naturalTextWidth(), double(right - left)));
                }
                if (blockWrap == CkuvTextOption::WrapAtWordBoundaryOrAnywhere)
                    wrapMode(CkuvTextOption::WordWrap);
            }
            // A line is not split between pages. If its bottom passes the limit it moves to the
            // next page, where other floats may stand, hence the new margins.
            if (ls->paged() && ls->originY + ls->y + int(line.height()) > ls->pageLimit) {
                ls->startNextPage();
                margins(first, &left, &right);
            }
            // Relative to the text layout, which was put at leftEdge and startY.
            line.setPosition(CkuvPointF(left - ls->leftEdge, ls->y - startY));
            ls->y += int(line.height());
            ls->innerWidth = std::max(ls->innerWidth, int(line.x() + line.naturalTextWidth()) + rightExtra);
            // ls->y is now below the line, which is where the waiting floats may go. Without a
            // line width positionFloat adds nothing to waitingFloats, so the vector does not
            // change under this loop.
            for (CkuvTextFrame *waiting : ls->waitingFloats)
                positionFloat(waiting);
            ls->waitingFloats.clear();
            first = false;
        }
        tl->endLayout();
    } else {
        // Keeps the breaks and the x positions and only stacks the lines anew from the block's new
        // top, moving a line to the next page where it would cross the limit.
        for (int i = 0; i < tl->lineCount(); ++i) {
            CkuvTextLine line = tl->lineAt(i);
            ls->innerWidth = std::max(ls->innerWidth, int(line.x() + line.naturalTextWidth()) + rightExtra);
            if (ls->paged() && ls->originY + ls->y + int(line.height()) > ls->pageLimit)
                ls->startNextPage();
            line.setPosition(CkuvPointF(line.x(), ls->y - startY));
            ls->y += int(line.height());
        }
        // Narrows the area to repaint. A kept block before the change moves its top down, and a
        // kept block behind it that did not move cuts it off. If the first ends at 100 and the
        // second starts at 160, the band from 100 to 160 remains.
        CkuvRectF &r = ls->dirtyRect;
        if (r.width() > 0 && r.height() > 0 && block.length() > 1) {
            const double bottom = r.y() + r.height();
            if (from >= blockStart + block.length() && r.y() < ls->y)
                r.setRect(r.x(), ls->y, r.width(), bottom - ls->y);
            else if (to < blockStart && bottom > startY && tl->position() == previousPosition)
                r.setHeight(startY - r.y()); // a block that moved is part of the change
        }
    }
    ls->minimumWidth = std::max(ls->minimumWidth, int(tl->minimumWidth()) + leftExtra + rightExtra);
    // A cell's natural width becomes its column's width: it includes the
    // room the line breaker keeps free, or the cell's text would wrap there.
    const int text = int(tl->maximumWidth());
    const bool breakable = text > 0 && tl->textOption().wrapMode() != CkuvTextOption::ManualWrap;
    const int breakRoom = breakable && insideTable(ls->frame) ? CkuvTextEngine::lineBreakMargin + 1 : 0;
    const int w = leftExtra + rightExtra + text + breakRoom;
    // Unknown is larger than any real width, so it is replaced and not compared.
    if (w > 0)
        ls->maximumWidth = ls->maximumWidth == Unknown ? w : std::max(ls->maximumWidth, w);
}

// Left and right limits of the room at height y. A float covers its top pixel but not its bottom
// one: at 100 with a height of 50 it counts from 100 to 149, so a line at 150 has the full width.
// Floats without a valid place are left out.
void CkuvTextDocumentLayoutPrivate::floatMargins(int y, const CkuvLayoutStruct *ls, int *left, int *right) const
{
    *left = ls->leftEdge;
    *right = ls->rightEdge;
    for (const CkuvPointer<CkuvTextFrame> &f : frameData(ls->frame)->floatList) {
        if (f.isNull())
            continue;
        const CkuvTextFrameData *fd = frameData(f.data());
        if (fd->positionDirty || !(fd->position.y() <= y && y < fd->position.y() + fd->size.height()))
            continue;
        if (f->frameFormat().position() == 1)
            *left = std::max(*left, fd->position.x() + fd->size.width());
        else
            *right = std::min(*right, fd->position.x());
    }
}

// Finds the first y at or below yFrom with enough room between the floats. It jumps from one lower
// edge to the next: with floats that end at 120 and 180 it tries 120 and then 180. Each jump goes
// strictly down, so the search ends.
int CkuvTextDocumentLayoutPrivate::findY(int yFrom, const CkuvLayoutStruct *ls, int required) const
{
    // More than the full width can never become free, so the demand is cut to that.
    required = std::min(required, ls->rightEdge - ls->leftEdge);
    for (;;) {
        int left, right;
        floatMargins(yFrom, ls, &left, &right);
        if (right - left >= required)
            return yFrom;
        int next = INT_MAX;
        for (const CkuvPointer<CkuvTextFrame> &f : frameData(ls->frame)->floatList) {
            if (f.isNull())
                continue;
            const CkuvTextFrameData *fd = frameData(f.data());
            const int bottom = fd->position.y() + fd->size.height();
            if (!fd->positionDirty && fd->position.y() <= yFrom && yFrom < bottom)
                next = std::min(next, bottom);
        }
        // No float stands at this height, so going further down cannot gain anything.
        if (next == INT_MAX)
            return yFrom;
        yFrom = next;
    }
}

template <typename F>
void CkuvTextDocumentLayoutPrivate::forInlineObjects(const CkuvTextBlock &b, int from, int to, F f) const
{
    CkuvTextEngine *e = b.layout()->engine();
    // The items exist only after this call. The callback gets the item's index in the engine and
    // the object's position in the document, whereas from and to count within the block.
    e->itemize();
    const CkuvString &text = e->layoutString();
    for (int i = 0; i < e->layoutData->items.size(); ++i) {
        const CkuvScriptItem &item = e->layoutData->items.at(i);
        if (item.position < from || item.position >= to || item.flags != CkuvScriptItem::ObjectItem ||
            text.at(item.position).unicode() != 0xfffc)
            continue;
        f(CkuvTextInlineObject(i, e), b.position() + item.position);
    }
}

// Asks the object's handler for its size before the lines are broken. For an object that stands
// for a frame, the size also goes into the frame data, which saves the flow from laying that frame
// out.
void CkuvTextDocumentLayout::resizeInlineObject(CkuvTextInlineObject item, int posInDocument,
                                                const CkuvTextFormat &format)
{
    CkuvTextObjectInterface *handler = handlerForObject(format.objectType());
    if (!handler)
        return;
    const CkuvSizeF s = handler->objectSize(document(), posInDocument, format);
    if (CkuvTextFrame *frame = dynamic_cast<CkuvTextFrame *>(document()->objectForFormat(format))) {
        CkuvTextFrameData *fd = frameData(frame);
        fd->sizeDirty = false;
        fd->size = CkuvSize(int(std::lround(s.width())), int(std::lround(s.height())));
        // Minimum and maximum are the same because the object can neither shrink nor grow.
        fd->minimumWidth = fd->maximumWidth = int(std::lround(s.width()));
        // A float takes no room in the line itself. The zero width is also the sign by which
        // positionInlineObject recognises it.
        if (isFloat(frame)) {
            item.setWidth(0);
            item.setAscent(0);
            item.setDescent(0);
            return;
        }
    }
    item.setWidth(s.width());
    // A centred object 40 high reaches 20 above and 20 below the base line; otherwise it stands on
    // the base line with its full height.
    if (format.intProperty(CkuvTextFormat::TextVerticalAlignment) == CkuvTextCharFormat::AlignMiddle) {
        item.setAscent(s.height() / 2);
        item.setDescent(s.height() / 2);
    } else {
        item.setAscent(s.height());
        item.setDescent(0);
    }
}

void CkuvTextDocumentLayout::positionInlineObject(CkuvTextInlineObject item, int posInDocument,
                                                  const CkuvTextFormat &format)
{
    if (item.width() != 0 || !handlerForObject(format.objectType()))
        return;
    CkuvTextFrame *frame = dynamic_cast<CkuvTextFrame *>(document()->objectForFormat(format));
    // Without a running flow in the parent there is no y to place the float at, and positionFloat
    // would assert.
    if (!frame || !frameData(frame->parentFrame())->currentLayoutStruct)
        return;
    const CkuvTextBlock b = document()->findBlock(posInDocument);
    const CkuvTextLayout *tl = b.layout();
    if (tl->lineCount() > 0 && frame->firstPosition() >= b.position() &&
        frame->lastPosition() < b.position() + b.length()) {
        // The line is laid out whole before its objects are placed: what
        // stands before the object counts as the line so far.
        const CkuvTextLine last = tl->lineAt(tl->lineCount() - 1);
        // Width of the text in front of the object, measured from the start of the line.
        // positionFloat uses it to decide whether the float fits beside that text.
        d->positionFloat(frame, int(last.cursorToX(posInDocument - b.position()) - last.x()));
    } else {
        d->positionFloat(frame);
    }
}

// Places a float at the current y of its parent's flow, or as far below as it needs for its width,
// and registers it in floatList so that later lines make room for it.
void CkuvTextDocumentLayoutPrivate::positionFloat(CkuvTextFrame *f, int lineWidth)
{
    CkuvTextFrame *parent = f->parentFrame();
    CkuvTextFrameData *pd = frameData(parent);
    CkuvLayoutStruct *ls = pd->currentLayoutStruct;
    KUV_ASSERT(ls);
    // A float is placed again on each new layout, but it may stand in the list once only.
    if (std::none_of(pd->floatList.begin(), pd->floatList.end(),
                     [f](const CkuvPointer<CkuvTextFrame> &p) { return p.data() == f; }))
        pd->floatList.push_back(f);
    CkuvTextFrameData *fd = frameData(f);
    if (lineWidth >= 0) {
        int left, right;
        floatMargins(ls->y, ls, &left, &right);
        // With 300 pixels free, a float of 120 and 200 pixels of text before it need 320, so the
        // float waits and layoutBlock places it below the line.
        if (right - left < fd->size.width() + lineWidth) {
            if (std::find(ls->waitingFloats.begin(), ls->waitingFloats.end(), f) == ls->waitingFloats.end())
                ls->waitingFloats.push_back(f);
            return;
        }
    }
    int y = ls->y;
    // A float that would cross the end of the page moves to the next one and takes the flow with
    // it, because startNextPage changes ls->y.
    if (ls->paged() && ls->originY + y + fd->size.height() > ls->pageLimit) {
        ls->startNextPage();
        y = ls->y;
    }
    fd->positionDirty = true; // not counted by its own margins
    y = findY(y, ls, fd->size.width());
    int left, right;
    floatMargins(y, ls, &left, &right);
    fd->position = f->frameFormat().position() == 1 ? CkuvPoint(left, y) : CkuvPoint(right - fd->size.width(), y);
    fd->positionDirty = false;
    ls->minimumWidth = std::max(ls->minimumWidth, fd->minimumWidth);
    ls->maximumWidth = std::min(ls->maximumWidth, fd->maximumWidth);
}

// ================================================================ tables

long long kuvTextTableCellLayouts() { return cellLayoutCount; }

// Lays out one cell at the given width, or takes the result from the cache. Called without page
// breaks it delivers the widths for the columns; with them it also has to leave the cell's blocks
// and frames in place for drawing, even in a document without pages.
CkuvLayoutStruct CkuvTextDocumentLayoutPrivate::layoutCell(CkuvTextTable *t, const CkuvTextTableCell &cell, int width,
                                                           int from, int to, CkuvTextTableData *td, int originY,
                                                           bool withPageBreaks)
{
    CkuvCellLayoutKey key;
    key.width = width;
    key.wrapMode = doc()->defaultTextOption().wrapMode();
    key.measure = measuring;
    if (withPageBreaks && pageHeight() != Unknown) {
        // rowY is empty while the columns are being computed, so the offset of the row is read
        // only if it is there.
        key.originY = originY + (td->rowY.empty() ? 0 : td->rowY[cell.row()]);
        key.topReserve = td->pageTopReserve;
        key.bottomReserve = td->pageBottomReserve;
    }
    // A measuring layout needs only the numbers; a layout at the cell's
    // width also needs the cell's blocks and frames to hold that geometry.
    CkuvCellLayoutCache &cache = td->cellCache[cell.row() * td->columns + cell.column()];
    // Tells whether the blocks in the cell still hold the geometry of exactly this key. If another
    // layout came after it, a final layout must run again although its numbers are known.
    const bool geometryKept = cache.hasLast && cache.last == key;
    for (const CkuvCellLayoutCache::Entry &e : cache.entries) {
        if (!(e.key == key) || (withPageBreaks && !geometryKept))
            continue;
        // Only the numbers are filled in, which is all that the callers read. Nothing in the cell
        // is touched.
        CkuvLayoutStruct hit;
        hit.frame = t;
        hit.rightEdge = width;
        hit.y = e.y;
        hit.minimumWidth = e.minimumWidth;
        hit.maximumWidth = e.maximumWidth;
        hit.innerWidth = e.innerWidth;
        return hit;
    }
    ++cellLayoutCount;
    CkuvLayoutStruct ls;
    ls.frame = t;
    ls.leftEdge = 0;
    ls.rightEdge = width;
    ls.relayoutAll = true;
    // Place of the cell's content on the page grid: the table's origin, the top of the row and the
    // cell's top padding.
    ls.originY = originY + (td->rowY.empty() ? 0 : td->rowY[cell.row()]) + td->topPadding(cell);
    ls.pageHeight = withPageBreaks ? pageHeight() : Unknown;
    const int page = (ls.originY + ls.y) / ls.pageHeight;
    ls.topReserve = td->pageTopReserve + td->cellSpacing + td->border + td->topPadding(cell);
    ls.bottomReserve = td->pageBottomReserve + td->cellSpacing + td->border + td->bottomPadding(cell);
    if (ls.paged()) {
        ls.pageLimit = ls.pageHeight + page * ls.pageHeight - ls.bottomReserve;
        // A cell that begins inside the top reserve of its page starts below it. With pages of
        // 1000, an origin of 2010 and a reserve of 30, y becomes 2000 + 30 - 2010 = 20.
        ls.y = std::max(ls.y, page * ls.pageHeight + ls.topReserve - ls.originY);
    }
    const int first = cell.firstPosition(), last = cell.lastPosition();
    std::vector<CkuvTextFrame *> children;
    // The frames in this cell are marked dirty because the width may differ from that of their
    // last layout, and layoutFlow skips clean frames.
    for (CkuvTextFrame *c : t->childFrames())
        if (c->firstPosition() >= first && c->lastPosition() <= last) {
            frameData(c)->sizeDirty = true;
            children.push_back(c);
        }
    layoutFlow(cell.begin(), &ls, from, to, width);
    int widest = 0;
    for (CkuvTextFrame *c : children) {
        const CkuvTextFrameData *cd = frameData(c);
        // Floats of the cell extend its height here, as layoutFlow leaves this out for a table.
        if (isFloat(c))
            ls.y = std::max(ls.y, cd->position.y() + cd->size.height());
        widest = std::max(widest, cd->minimumWidth);
    }
    if (widest > ls.maximumWidth)
        ls.maximumWidth = widest;
    // All cells use the table's float list in turn. Floats left in it would narrow the lines of
    // the next cell.
    frameData(t)->floatList.clear();
    cache.entries.erase(std::remove_if(cache.entries.begin(), cache.entries.end(),
                                       [&](const CkuvCellLayoutCache::Entry &e) { return e.key == key; }),
                        cache.entries.end());
    // The widths a layout asks for are few: unbounded, the cell's own, and
    // in a paged flow a place or two on the page.
    if (cache.entries.size() >= 4)
        cache.entries.erase(cache.entries.begin());
    cache.entries.push_back({key, ls.y, ls.minimumWidth, ls.maximumWidth, ls.innerWidth});
    cache.hasLast = true;
    cache.last = key;
    return ls;
}

// Spreads s over the columns from `first` as the minimum does: each column in
// turn gets s divided by the columns left, and s shrinks by what it holds.
static void distribute(std::vector<int> &target, const std::vector<int> &floor, int first, int span, int s)
{
    // Example: 100 over three empty columns gives 33, then 67 / 2 = 33, then 34, which adds up to
    // 100 again. If the first column already holds 80, the others share the 20 that are left and
    // get 10 each. The columns after the point where s is used up keep their values.
    int w = s / span;
    for (int k = 0; k < span; ++k) {
        const int c = first + k;
        target[c] = std::max(std::max(target[c], w), floor[c]);
        s -= target[c];
        if (s <= 0 || k == span - 1)
            break;
        w = s / (span - k - 1);
    }
}

// Finds the column widths in three stages. Each cell is measured without a bound for its minimum
// and natural width; then fixed, percentage and variable columns take their first share; then what
// remains goes to the variable columns. Finally the left edges are derived from the widths.
void CkuvTextDocumentLayoutPrivate::computeColumns(CkuvTextTable *t, CkuvTextTableData *td, int available, int from,
                                                   int to)
{
    const int columns = td->columns, rows = td->rows;
    const CkuvTextTableFormat tf = t->format();
    CkuvVector<CkuvTextLength> constraints = tf.columnWidthConstraints();
    td->columnWidth.assign(columns, 0);
    td->columnMinimum.assign(columns, 1);
    td->columnMaximum.assign(columns, Unknown);
    const std::vector<int> zero(columns, 0);
    for (int i = 0; i < columns; ++i) {
        for (int r = 0; r < rows; ++r) {
            const CkuvTextTableCell cell = t->cellAt(r, i);
            // A cell that spans rows or columns is returned for each of its places but is measured
            // only at its top-left one.
            if (!cell.isValid() || cell.column() != i || cell.row() != r)
                continue;
            const int span = std::min(cell.columnSpan(), columns - i);
            const int pw = td->leftPadding(cell) + td->rightPadding(cell);
            // Saved and put back because this call may itself run inside the measuring of an outer
            // table's cell.
            const bool outerMeasure = measuring;
            measuring = true;
            const CkuvLayoutStruct ls = layoutCell(t, cell, Unknown, from, to, td, 0, false);
            measuring = outerMeasure;
            distribute(td->columnMinimum, zero, i, span, ls.minimumWidth + pw);
            int s = td->columnMaximum[i];
            if (ls.maximumWidth != Unknown) {
                const int x = ls.maximumWidth + pw;
                s = s == Unknown ? x : std::max(s, x);
            }
            // The spread uses the minimum widths as a floor, so a column's maximum does not drop
            // below its minimum as known at this point.
            if (s != Unknown) {
                std::vector<int> maxima(columns, 0);
                distribute(maxima, td->columnMinimum, i, span, s);
                for (int k = 0; k < span; ++k)
                    td->columnMaximum[i + k] = maxima[i + k];
            }
        }
    }
    int remaining = available;
    int P = 0, variable = 0;
    for (int i = 0; i < columns; ++i) {
        const CkuvTextLength c = i < constraints.size() ? constraints.at(i) : CkuvTextLength();
        // A fixed width gives way to the content's minimum, and the larger value also becomes the
        // minimum for what follows.
        if (c.type() == CkuvTextLength::FixedLength) {
            td->columnMinimum[i] = td->columnWidth[i] = std::max(td->columnMinimum[i], int(c.rawValue()));
            remaining -= td->columnWidth[i];
        } else if (c.type() == CkuvTextLength::PercentageLength) {
            P += int(c.rawValue());
        } else {
            td->columnWidth[i] = td->columnMinimum[i];
            remaining -= td->columnWidth[i];
            ++variable;
        }
    }
    // Percentages that sum to nothing cannot share anything (and would divide
    // by zero): such columns keep their minimum.
    for (int i = 0; i < columns; ++i) {
        const CkuvTextLength c = i < constraints.size() ? constraints.at(i) : CkuvTextLength();
        if (c.type() != CkuvTextLength::PercentageLength)
            continue;
        if (P <= 0) {
            td->columnWidth[i] = td->columnMinimum[i];
            remaining -= td->columnWidth[i];
            continue;
        }
        const int allotted = available * P / 100;
        // The columns share P percent of the space by weight. With 600 available and columns of 20
        // and 30 percent, P is 50 and allotted is 300, so they get 120 and 180. The product is
        // formed in 64 bits.
        const int w = int((long long)allotted * int(c.rawValue()) / P);
        if (w < td->columnMinimum[i]) {
            td->columnWidth[i] = td->columnMinimum[i];
        } else {
            // Keeps the minimum of the columns to the right free, so that a wide percentage does
            // not squeeze them out. The column's own minimum still comes first.
            int after = 0;
            for (int j = i + 1; j < columns; ++j)
                after += td->columnMinimum[j];
            td->columnWidth[i] = std::max(td->columnMinimum[i], std::min(w, remaining - after));
        }
        remaining -= td->columnWidth[i];
    }
    if (variable && remaining > 0) {
        auto isVariable = [&](int i) {
            return (i < constraints.size() ? constraints.at(i) : CkuvTextLength()).type() == CkuvTextLength::VariableLength;
        };
        // Every pass walks all of them: a column already at its maximum takes
        // nothing but still counts among the columns left in the pass.
        std::vector<int> known;
        for (int i = 0; i < columns; ++i)
            if (isVariable(i) && td->columnMaximum[i] != Unknown)
                known.push_back(i);
        // Columns grow towards their maximum. With widths 50 and 50, maxima 60 and 200 and 100
        // left, the first takes 10 and the second the remaining 90. The loop ends when nothing is
        // left or a whole pass changes nothing.
        for (int last = -1; remaining > 0 && remaining != last;) {
            last = remaining;
            for (size_t k = 0; k < known.size() && remaining > 0; ++k) {
                const int i = known[k];
                const int grow = std::min(td->columnMaximum[i] - td->columnWidth[i], remaining / int(known.size() - k));
                td->columnWidth[i] += grow;
                remaining -= grow;
            }
        }
        // A table with a width of its own must fill it, so the rest is spread evenly even beyond
        // the maxima. The division may leave a few pixels unused. A table with a variable width
        // stays as narrow as its content.
        if (tf.width().type() != CkuvTextLength::VariableLength && remaining > 0) {
            const int share = remaining / variable;
            for (int i = 0; i < columns; ++i)
                if (isVariable(i))
                    td->columnWidth[i] += share;
        }
    }
    td->columnX.assign(columns, 0);
    // The doubled border is that of the table and that of the cell. With a border of 1, spacing 2
    // and no margin or padding the first column starts at 4, and after a width of 50 the next
    // starts at 4 + 50 + 2 + 2 = 58.
    td->columnX[0] = td->leftMargin + 2 * td->border + td->padding + td->cellSpacing;
    for (int i = 1; i < columns; ++i)
        td->columnX[i] = td->columnX[i - 1] + td->columnWidth[i - 1] + 2 * td->border + td->cellSpacing;
}

// Computes the columns, then the rows from top to bottom with their page breaks, then the vertical
// alignment of the cells. A measuring layout stops after the columns. The default wrap mode of the
// document may be changed on the way, and both exits put it back.
void CkuvTextDocumentLayoutPrivate::layoutTable(CkuvTextTable *t, int from, int to, int parentY)
{
    CkuvTextTableData *td = static_cast<CkuvTextTableData *>(frameData(t));
    KUV_ASSERT_X(td->sizeDirty, "CkuvTextDocumentLayout::layoutTable", "td->sizeDirty");
    const CkuvTextTableFormat tf = t->format();
    // The cache is indexed by row * columns + column, so with another number of columns an index
    // would name a different cell.
    if (td->rows != std::max(1, t->rows()) || td->columns != std::max(1, t->columns()))
        td->cellCache.clear();
    td->rows = std::max(1, t->rows());
    td->columns = std::max(1, t->columns());
    const int rows = td->rows, columns = td->columns;
    td->cellSpacing = int(tf.cellSpacing());
    td->cellPadding = int(tf.cellPadding());
    td->paddingScale = 1.0;
    // An empty rowY tells layoutCell and cellPosition's callers that no row has a place yet. Old
    // values here would shift the cells while the columns are measured.
    td->rowY.clear();
    td->rowHeight.assign(rows, 0);
    td->cellShift.assign(rows * columns, 0);
    // The room left for cell content: three columns with a border of 1 and a spacing of 2 in a
    // width of 400 leave 400 - 6 - 8 = 386.
    const int available = td->innerWidth - 2 * columns * td->border - (columns + 1) * td->cellSpacing;
    computeColumns(t, td, available, from, to);
    int tableWidth = td->columnX.back() + td->columnWidth.back() + td->cellSpacing - td->leftMargin;
    // Too wide with words kept whole: cells may break anywhere, for this
    // table's layout only.
    CkuvTextDocumentPrivate *store = doc()->docHandle();
    const int documentWrap = store->defaultTextOption.wrapMode();
    if (documentWrap == CkuvTextOption::WrapAtWordBoundaryOrAnywhere && tableWidth > td->innerWidth) {
        // The change is visible to the whole document store while this table is laid out. The wrap
        // mode is part of the cell cache's key, so results of the two modes do not mix.
        store->defaultTextOption.setWrapMode(CkuvTextOption::WrapAnywhere);
        computeColumns(t, td, available, from, to);
        tableWidth = td->columnX.back() + td->columnWidth.back() + td->cellSpacing - td->leftMargin;
    }
    // From here on the table's real width replaces the width it was offered. updateTableSize
    // builds the outer size from it.
    td->innerWidth = tableWidth;
    int minimum = td->columnX[0], maximum = td->columnX[0];
    for (int i = 0; i < columns; ++i) {
        minimum += td->columnMinimum[i] + 2 * td->border + td->cellSpacing;
        // A column without a natural width still takes its minimum.
        const int natural = td->columnMaximum[i] != Unknown ? td->columnMaximum[i] : td->columnMinimum[i];
        maximum += natural + 2 * td->border + td->cellSpacing;
    }
    td->minimumWidth = minimum + td->rightMargin + td->padding;
    td->maximumWidth = maximum + td->rightMargin + td->padding;
    // Returns with sizeDirty still set and rowY still empty, so the layout at the cell's own width
    // does the rows.
    if (measuring) {
        store->defaultTextOption.setWrapMode(documentWrap);
        return;
    }
    // Rows.
    const int P = pageHeight();
    const int originY = parentY + td->position.y();
    const int startPage = originY / P;
    // At least one row stays a body row, so a table with a single row has no headers.
    const int headers = std::min(tf.headerRowCount(), rows - 1);
    td->repeatHeight = 0;
    // One entry more than there are rows, so that the loop can store the top of the next row
    // without a test; the extra one is dropped afterwards.
    td->rowY.assign(rows + 1, 0);
    td->rowY[0] = td->topMargin + 2 * td->border + td->padding + td->cellSpacing;
    std::vector<int> contentHeight(rows * columns, 0);
    // For each column, the bottom that a cell spanning several rows asks for. It is applied when
    // the loop reaches the last of those rows.
    std::vector<int> spanBottom(columns, 0);
    bool restarted = false;
    for (int i = 0; i < rows; ++i) {
        bool again = true;
        // The second attempt is for a row that was moved to the next page. There is no third, so a
        // row too tall for any page cannot loop.
        for (int attempt = 0; again && attempt < 2; ++attempt) {
            again = false;
            // These three are in the table's coordinates. With originY 0 and pages of 1000, a row
            // at 1200 has its page end at 2000; limit lies above that by the reserve, the spacing
            // and the border, and pageTop lies below 1000 likewise.
            const int pageEnd = ((originY + td->rowY[i]) / P) * P + P;
            const int limit = pageEnd - td->pageBottomReserve - originY - td->cellSpacing - td->border;
            const int pageTop = pageEnd - P + td->pageTopReserve - originY + td->cellSpacing + td->border;
            if (P != Unknown) {
                // A row that begins past the usable part goes to the top of the next page, and one
                // inside the top reserve is pushed below it.
                if (td->rowY[i] > limit)
                    td->rowY[i] = pageTop + P;
                else if (td->rowY[i] < pageTop)
                    td->rowY[i] = pageTop;
            }
            // The headers and the first body row stay together with the table's start. If one of
            // them spills over, the whole table begins again on the next page, once only.
            if (P != Unknown && i <= headers && (originY + td->rowY[i]) / P > startPage && !restarted) {
                restarted = true;
                td->rowY[0] = ((originY + td->rowY[0]) / P + 1) * P + td->pageTopReserve - originY + td->cellSpacing +
                              td->border;
                // The loop's increment turns this into row 0, after the test for i < 0 has skipped
                // the rest of the body.
                i = -1;
                break;
            }
            td->rowHeight[i] = 0;
            // canStay becomes true as soon as one cell's first line begins above the limit; a row
            // without such a cell has no content to show on this page.
            bool laidOut = false, canStay = false;
            for (int c = 0; c < columns; ++c) {
                const CkuvTextTableCell cell = t->cellAt(i, c);
                if (!cell.isValid() || cell.column() != c)
                    continue;
                if (cell.row() != i) {
                    // The last spanned row grows until the spanning cell fits: if that cell needs
                    // to reach 300 and the row starts at 260, the row is at least 40 high.
                    if (cell.row() + cell.rowSpan() - 1 == i)
                        td->rowHeight[i] = std::max(td->rowHeight[i], spanBottom[c] - td->rowY[i]);
                    continue;
                }
                const int lc = std::min(c + cell.columnSpan(), columns) - 1;
                // From the left edge of the cell to the right edge of its last column, less the
                // padding. The borders and spacing between spanned columns are part of it.
                const int w = td->columnX[lc] + td->columnWidth[lc] - td->columnX[c] - td->leftPadding(cell) -
                              td->rightPadding(cell);
                const CkuvLayoutStruct ls = layoutCell(t, cell, w, from, to, td, originY, true);
                laidOut = true;
                const int h = ls.y + td->topPadding(cell) + td->bottomPadding(cell);
                if (cell.rowSpan() <= 1)
                    td->rowHeight[i] = std::max(td->rowHeight[i], h);
                else
                    spanBottom[c] = td->rowY[i] + h;
                contentHeight[c + i * columns] = ls.y;
                if (td->rowY[i] + td->topPadding(cell) + flowPosition(cell.begin()) < limit)
                    canStay = true;
            }
            if (P != Unknown && laidOut && !canStay && attempt == 0) {
                // The previous body row is stretched down to the limit, so that its cells fill the
                // page before the break.
                if (i > 0 && i - 1 >= headers)
                    td->rowHeight[i - 1] = std::max(td->rowHeight[i - 1], limit - td->rowY[i - 1]);
                td->rowY[i] = pageTop + P;
                again = true;
            }
        }
        if (i < 0)
            continue;
        if (headers > 0 && i == headers - 1) {
            // The headers are complete at this point. Their height joins the table's top reserve,
            // so rows and cells on later pages begin below the repeated headers. Headers as tall
            // as a page are not repeated.
            const int h = td->rowY[i] + td->rowHeight[i] + td->cellSpacing + 2 * td->border - td->rowY[0];
            td->repeatHeight = h < P ? h : 0;
            td->pageTopReserve += td->repeatHeight;
        }
        td->rowY[i + 1] = td->rowY[i] + td->rowHeight[i] + 2 * td->border + td->cellSpacing;
    }
    td->rowY.resize(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const CkuvTextTableCell cell = t->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue;
            const int lr = std::min(r + cell.rowSpan(), rows) - 1;
            // Space left in the cell when its rows are taller than its content. Alignment 3 puts
            // half of it above the content and 5 all of it: 30 spare pixels shift the text by 15
            // or 30. Every grid place the cell covers gets the same shift.
            const int free = td->rowY[lr] + td->rowHeight[lr] - td->rowY[r] - contentHeight[c + r * columns] -
                             td->topPadding(cell) - td->bottomPadding(cell);
            const int va = cell.format().verticalAlignment();
            const int shift = va == 3 ? free / 2 : va == 5 ? free : 0;
            for (int rr = r; rr <= lr; ++rr)
                for (int cc = c; cc < std::min(c + cell.columnSpan(), columns); ++cc)
                    td->cellShift[cc + rr * columns] = shift;
        }
    td->updateTableSize(td->innerHeight);
    td->sizeDirty = false;
    store->defaultTextOption.setWrapMode(documentWrap);
}

// ================================================================ hit testing

int CkuvTextDocumentLayout::hitTest(const CkuvPointF &point, KUV::HitTestAccuracy accuracy) const
{
    // A lazy layout is continued only as far down as the point.
    d->ensureLayouted(int(point.y()));
    CkuvTextFrame *root = document()->rootFrame();
    // The root has no geometry yet, for example while the page size is still 0 by 0.
    if (frameData(root)->sizeDirty)
        return -1;
    int position = 0;
    const auto h = d->hitTestFrame(root, CkuvPoint(int(point.x()), int(point.y())), &position, accuracy);
    // An exact test accepts only text or an object under the point. The other tests return the
    // nearest position, kept within the root frame.
    if (accuracy == KUV::ExactHit && h != CkuvTextDocumentLayoutPrivate::HitExact)
        return -1;
    return std::max(0, std::min(position, root->lastPosition()));
}

// Expects p in the parent's coordinates and returns a document position. Outside the frame the
// result is the place just before or behind it; inside, floating objects are tried first and then
// the table or the flow.
CkuvTextDocumentLayoutPrivate::HitPoint CkuvTextDocumentLayoutPrivate::hitTestFrame(CkuvTextFrame *f, CkuvPoint p,
                                                                                   int *position, int accuracy) const
{
    const CkuvTextFrameData *fd = frameData(f);
    // Position stays unchanged here, so the caller's flow goes on with the next child.
    if (fd->positionDirty && f != root())
        return HitAfter;
    KUV_ASSERT_X(!fd->sizeDirty, "CkuvTextDocumentLayout::hitTest", "!fd->sizeDirty");
    p -= fd->position;
    // The root frame takes every point: its flow finds the nearest position.
    if (f != root()) {
        if (p.x() < 0 || p.y() < 0) {
            *position = f->firstPosition() - 1;
            return HitBefore;
        }
        if (p.y() > fd->size.height() || p.x() > fd->size.width()) {
            *position = f->lastPosition() + 1;
            return HitAfter;
        }
    }
    // A frame without text is hit as a whole, and its position is that of the object character in
    // front of it.
    if (f->lastPosition() < f->firstPosition()) {
        *position = f->firstPosition() - 1;
        return HitExact;
    }
    CkuvTextTable *t = dynamic_cast<CkuvTextTable *>(f);
    // Floating object frames (no text of their own) lie over the text.
    for (CkuvTextFrame *cf : f->childFrames()) {
        if (!isFloat(cf) || cf->lastPosition() >= cf->firstPosition() || frameData(cf)->sizeDirty)
            continue;
        CkuvPoint fp = p;
        if (t) {
            const CkuvTextTableData *td = static_cast<const CkuvTextTableData *>(fd);
            const CkuvTextTableCell cell = t->cellAt(cf->firstPosition());
            if (!cell.isValid() || td->rowY.empty())
                continue;
            // Positions of frames in a cell are relative to the cell's content, so the cell's
            // origin is taken off too.
            fp -= td->cellPosition(cell);
        }
        int pos = 0;
        if (hitTestFrame(cf, fp, &pos, accuracy) == HitExact) {
            *position = pos;
            return HitExact;
        }
    }
    if (t)
        return hitTestTable(t, p, position, accuracy);
    // In the root the search starts at the check point above the point; in other frames it starts
    // at the first child.
    const CkuvTextFrame::iterator it = f == root() ? frameIteratorForYPosition(p.y()) : f->begin();
    *position = it.atEnd() ? f->firstPosition() : childPosition(it);
    return hitTestFlow(it, HitBefore, p, position, accuracy);
}

// Goes through the children until one claims the point. Until then position holds the best answer
// so far: pieces behind the point can only lower it and pieces before the point can only raise it,
// so a point between two blocks ends at their boundary.
CkuvTextDocumentLayoutPrivate::HitPoint CkuvTextDocumentLayoutPrivate::hitTestFlow(CkuvTextFrame::iterator it,
                                                                                  HitPoint initial, CkuvPoint p,
                                                                                  int *position, int accuracy) const
{
    for (; !it.atEnd(); ++it) {
        int pos = *position;
        HitPoint h;
        if (CkuvTextFrame *cf = it.currentFrame()) {
            if (isFloat(cf))
                continue;
            h = hitTestFrame(cf, p, &pos, accuracy);
        } else {
            const CkuvTextBlock b = it.currentBlock();
            h = hitTestBlock(b, p, &pos, accuracy);
            CkuvTextFrame::iterator next = it;
            ++next;
            // The empty block before a table lies over the table's top edge. Skipping it lets the
            // table answer for points there.
            if ((h == HitInside || h == HitExact) && b.length() == 1 && !next.atEnd() &&
                dynamic_cast<CkuvTextTable *>(next.currentFrame()))
                continue;
        }
        if (h == HitBefore) {
            if (pos < *position)
                *position = pos;
        } else if (h == HitAfter) {
            if (pos > *position)
                *position = pos;
        } else {
            *position = pos;
            return h;
        }
    }
    return initial;
}

CkuvTextDocumentLayoutPrivate::HitPoint CkuvTextDocumentLayoutPrivate::hitTestTable(CkuvTextTable *t, CkuvPoint p,
                                                                                   int *position, int accuracy) const
{
    const CkuvTextTableData *td = static_cast<const CkuvTextTableData *>(frameData(t));
    if (td->rowY.empty() || td->columnX.empty())
        return HitBefore;
    // Takes the last row whose top is above the point, so a gap between rows belongs to the row
    // above and a point over the first row counts for row 0. Columns work the same way.
    int row = 0, column = 0;
    for (int r = 0; r < int(td->rowY.size()); ++r)
        if (td->rowY[r] < p.y())
            row = r;
    for (int c = 0; c < int(td->columnX.size()); ++c)
        if (td->columnX[c] < p.x())
            column = c;
    const CkuvTextTableCell cell = t->cellAt(row, column);
    if (!cell.isValid())
        return HitBefore;
    *position = cell.firstPosition();
    const HitPoint h = hitTestFlow(cell.begin(), HitInside, p - td->cellPosition(cell), position, accuracy);
    if (h == HitExact)
        return h;
    // Below the cell's text the nearest place is the end of the cell. The table still claims the
    // point, so the surrounding flow stops here.
    if (h == HitAfter)
        *position = cell.lastPosition();
    return HitInside;
}

CkuvTextDocumentLayoutPrivate::HitPoint CkuvTextDocumentLayoutPrivate::hitTestBlock(const CkuvTextBlock &b,
                                                                                   CkuvPoint p, int *position,
                                                                                   int accuracy) const
{
    const CkuvTextLayout *tl = b.layout();
    const CkuvRectF area = tl->boundingRect().translated(tl->position().x(), tl->position().y());
    *position = b.position();
    // The block covers its full width for this test: only the height decides between before, after
    // and inside.
    if (p.y() < area.top())
        return HitBefore;
    if (p.y() > area.top() + area.height()) {
        *position += b.length();
        return HitAfter;
    }
    const double y = p.y() - tl->position().y();
    const double x = p.x() - tl->position().x();
    int offset = 0;
    for (int i = 0; i < tl->lineCount(); ++i) {
        const CkuvTextLine line = tl->lineAt(i);
        if (line.y() > y)
            continue;
        if (line.y() + line.height() < y) {
            // Remembers the end of the last line above the point, in case the point falls into a
            // gap between lines.
            offset = line.textStart() + line.textLength();
            continue;
        }
        const CkuvRectF nr = line.naturalTextRect();
        const HitPoint h = x >= nr.x() && x <= nr.x() + nr.width() ? HitExact : HitInside;
        // Accuracy 0 asks for the character under the point, other values for the nearest gap
        // between characters where a cursor can stand.
        offset = line.xToCursor(x, accuracy == 0 ? CkuvTextLine::CursorOnCharacter : CkuvTextLine::CursorBetweenCharacters);
        *position += offset;
        return h;
    }
    *position += offset;
    return HitInside;
}

// ================================================================ drawing

void CkuvTextDocumentLayout::draw(CkuvPainter *painter, const PaintContext &context)
{
    CkuvTextFrame *root = document()->rootFrame();
    if (frameData(root)->sizeDirty)
        return;
    const CkuvRectF &clip = context.clipRect;
    // With a clip it is enough to lay out down to its lower edge. Without one the whole document
    // is drawn and must be complete.
    if (clip.width() > 0 && clip.height() > 0)
        d->ensureLayouted(int(clip.y() + clip.height()));
    else
        d->ensureLayoutedByPosition(INT_MAX);
    d->drawFrame(CkuvPointF(0, 0), painter, context, root);
}

void CkuvTextDocumentLayout::drawInlineObject(CkuvPainter *painter, const CkuvRectF &rect, CkuvTextInlineObject item,
                                              int posInDocument, const CkuvTextFormat &format)
{
    if (format.type() != CkuvTextFormat::CharFormat)
        return;
    CkuvTextFrame *frame = dynamic_cast<CkuvTextFrame *>(document()->objectForFormat(format));
    // Floating frames are painted by drawFlow at the place positionFloat gave them, not at their
    // character in the line.
    if (frame && frame->frameFormat().position() != 0)
        return;
    CkuvAbstractTextDocumentLayout::drawInlineObject(painter, rect, item, posInDocument, format);
}

static bool validClip(const CkuvRectF &r) { return r.width() > 0 && r.height() > 0; }

void CkuvTextDocumentLayoutPrivate::drawFrame(CkuvPointF offset, CkuvPainter *painter,
                                              const CkuvAbstractTextDocumentLayout::PaintContext &context,
                                              CkuvTextFrame *f) const
{
    const CkuvTextFrameData *fd = frameData(f);
    // A frame that no flow has placed yet has no valid coordinates to draw at.
    if (fd->positionDirty && f != root())
        return;
    KUV_ASSERT_X(!fd->sizeDirty, "CkuvTextDocumentLayout::drawFrame", "!fd->sizeDirty");
    // From here on offset is the frame's own origin, to which the positions of its children are
    // relative.
    offset += CkuvPointF(fd->position.x(), fd->position.y());
    const CkuvRectF area(offset.x(), offset.y(), fd->size.width(), fd->size.height());
    const CkuvRectF &clip = context.clipRect;
    if (validClip(clip) && !area.intersects(clip))
        return;
    if (fd->border > 0) {
        const CkuvRectF br(offset.x() + fd->leftMargin, offset.y() + fd->topMargin,
                           fd->size.width() - 2 * fd->border - fd->leftMargin - fd->rightMargin + fd->border,
                           fd->size.height() - 2 * fd->border - fd->topMargin - fd->bottomMargin + fd->border);
        drawBorder(painter, br, fd->pageTopReserve, fd->pageBottomReserve, fd->border, f->frameFormat().borderBrush());
    }
    CkuvTextTable *t = dynamic_cast<CkuvTextTable *>(f);
    if (!t) {
        // The root starts at the check point above the clip, so the cost of drawing does not grow
        // with the text before it.
        drawFlow(offset, painter, context, f == root() ? frameIteratorForYPosition(int(clip.y())) : f->begin(), f);
        return;
    }
    const CkuvTextTableData *td = static_cast<const CkuvTextTableData *>(fd);
    const int rows = td->rows, columns = td->columns;
    const int P = pageHeight();
    // Draws one cell, moved down by dy for a repeated header. The context is copied because the
    // selections are adapted to the cell.
    auto drawCell = [&](const CkuvTextTableCell &cell, double dy) {
        CkuvAbstractTextDocumentLayout::PaintContext cc = context;
        for (int s = 0; s < cc.selectionList.size(); ++s) {
            CkuvAbstractTextDocumentLayout::Selection &sel = cc.selectionList[s];
            // Without this property a cursor with no selection does not highlight a full line
            // inside a cell.
            sel.format.clearProperty(CkuvTextFormat::FullWidthSelection);
            if (sel.cursor.currentTable() != t || !sel.cursor.hasComplexSelection())
                continue;
            int r0, nr, c0, nc;
            sel.cursor.selectedTableCells(&r0, &nr, &c0, &nc);
            // In a selection of whole cells, a cell outside the rectangle shows none of it, and a
            // cell inside is selected from its first to its last position.
            if (r0 < 0 || cell.row() < r0 || cell.row() >= r0 + nr || cell.column() < c0 || cell.column() >= c0 + nc) {
                sel.cursor.clearSelection();
                continue;
            }
            // An empty cell would give an empty selection and stay unmarked, so one more position
            // is taken.
            const int last = cell.lastPosition() > cell.firstPosition() ? cell.lastPosition() : cell.firstPosition() + 1;
            sel.cursor.setPosition(last);
            sel.cursor.setPosition(cell.firstPosition(), CkuvTextCursor::AnchorStays);
        }
        const CkuvRect cr = td->cellRect(cell);
        const CkuvRectF rect(offset.x() + cr.x(), offset.y() + cr.y() + dy, cr.width(), cr.height());
        if (validClip(clip) && !rect.adjusted(-td->border, -td->border, td->border, td->border).intersects(clip))
            return;
        if (td->border > 0) {
            const CkuvRectF br(rect.x() - td->border, rect.y() - td->border, rect.width() + td->border,
                               rect.height() + td->border);
            drawBorder(painter, br, td->cellSpacing + td->pageTopReserve + td->border,
                       td->border + td->cellSpacing + td->pageBottomReserve, td->border, t->format().borderBrush());
        }
        const CkuvPoint cp = td->cellPosition(cell);
        // The table's float list holds none after layout: a cell draws the
        // floating frames that stand in it.
        std::vector<CkuvPointer<CkuvTextFrame>> cellFloats;
        for (CkuvTextFrame *cf : t->childFrames())
            if (isFloat(cf) && cf->firstPosition() > cell.firstPosition() && cf->lastPosition() <= cell.lastPosition())
                cellFloats.push_back(cf);
        drawFlow(CkuvPointF(offset.x() + cp.x(), offset.y() + cp.y() + dy), painter, cc, cell.begin(), t, &cellFloats);
    };
    const int headers = std::min(t->format().headerRowCount(), rows - 1);
    if (headers > 0 && P != Unknown) {
        // The first page is the one after the page the table begins on. A table from 300 to 2300
        // on pages of 1000 repeats its headers on pages 1 and 2.
        const int firstPage = int(offset.y()) / P + 1, lastPage = int(offset.y() + fd->size.height()) / P;
        for (int page = firstPage; page <= lastPage; ++page) {
            // Moves row 0 to the top of the page. pageTopReserve already contains the headers'
            // height, so that is taken off again, and rowY[0] and the table's offset cancel the
            // place where the cell would normally be drawn.
            const double dy = page * P + td->pageTopReserve - td->repeatHeight + td->cellSpacing + td->border -
                              td->rowY[0] - offset.y();
            for (int r = 0; r < headers; ++r)
                for (int c = 0; c < columns; ++c) {
                    const CkuvTextTableCell cell = t->cellAt(r, c);
                    if (cell.isValid() && cell.row() == r && cell.column() == c)
                        drawCell(cell, dy);
                }
        }
    }
    int firstRow = 0, lastRow = rows - 1;
    if (validClip(clip)) {
        const double top = clip.y() - offset.y(), bottom = clip.y() + clip.height() - offset.y();
        // The row before the first one that starts inside the clip may still reach into it, hence
        // r - 1.
        for (int r = 0; r < rows; ++r)
            if (td->rowY[r] >= top) {
                firstRow = std::max(0, r - 1);
                break;
            }
        for (int r = 0; r < rows; ++r)
            if (td->rowY[r] > bottom) {
                lastRow = r;
                break;
            }
    }
    // Cells that span down into the first visible row begin further up, so drawing starts at the
    // topmost of them.
    for (int c = 0; c < columns; ++c) {
        const CkuvTextTableCell cell = t->cellAt(firstRow, c);
        if (cell.isValid())
            firstRow = std::min(firstRow, cell.row());
    }
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = 0; c < columns; ++c) {
            const CkuvTextTableCell cell = t->cellAt(r, c);
            // A spanning cell is drawn once, in its own first row, or in firstRow if it started
            // above that.
            if (cell.isValid() && cell.column() == c && (cell.row() == r || r == firstRow))
                drawCell(cell, 0);
        }
}

void CkuvTextDocumentLayoutPrivate::drawFlow(CkuvPointF offset, CkuvPainter *painter,
                                             const CkuvAbstractTextDocumentLayout::PaintContext &context,
                                             CkuvTextFrame::iterator it, CkuvTextFrame *f,
                                             const std::vector<CkuvPointer<CkuvTextFrame>> *floats) const
{
    const bool inRoot = f == root();
    // Children past the last check point may have no final geometry, so drawing stops there. With
    // a clip it stops at the first check point below the clip.
    int stopAt = INT_MAX;
    if (inRoot && !pointList.empty()) {
        stopAt = pointList.back().textPosition;
        if (validClip(context.clipRect)) {
            const double bottom = context.clipRect.y() + context.clipRect.height();
            for (const CkuvCheckPoint &c : pointList)
                if (c.y >= bottom) {
                    stopAt = std::min(stopAt, c.textPosition);
                    break;
                }
        }
    }
    CkuvTextFrame *previousTable = nullptr;
    CkuvTextBlock cursorBlock;
    for (; !it.atEnd(); ++it) {
        // Past the laid-out part, or past the check point below the clip.
        if (inRoot && childPosition(it) >= stopAt)
            break;
        if (CkuvTextFrame *cf = it.currentFrame()) {
            if (!isFloat(cf))
                drawFrame(offset, painter, context, cf);
            previousTable = dynamic_cast<CkuvTextTable *>(cf);
            continue;
        }
        const CkuvTextBlock b = it.currentBlock();
        // Each drawn block says where its flow is drawn, on standard output.
        kuvDebug("offset: %g %g", offset.x(), offset.y());
        CkuvTextFrame::iterator next = it;
        ++next;
        const CkuvTextTable *nextTable = next.atEnd() ? nullptr : dynamic_cast<CkuvTextTable *>(next.currentFrame());
        const int caret = context.caretPosition;
        // The empty block behind a table sits at the table's corner and is drawn without
        // selections.
        if (previousTable && b.length() == 1 && b.position() == previousTable->lastPosition() + 1) {
            CkuvAbstractTextDocumentLayout::PaintContext cc = context;
            cc.selectionList.clear();
            drawBlock(offset, painter, cc, b);
        } else if (nextTable && b.length() == 1 && nextTable->firstPosition() - 1 == b.position() && caret == b.position()) {
            // The empty block before a table shares the table's top: its
            // cursor goes over the table, once the table is drawn.
            CkuvAbstractTextDocumentLayout::PaintContext cc = context;
            cc.caretPosition = -1;
            drawBlock(offset, painter, cc, b);
            cursorBlock = b;
        } else {
            drawBlock(offset, painter, context, b);
        }
        previousTable = nullptr;
    }
    if (cursorBlock.isValid()) {
        painter->save();
        painter->setPen(CkuvPen(context.palette.brush(CkuvPalette::Current, CkuvPalette::Text).color()));
        cursorBlock.layout()->drawCursor(painter, offset, 0, cursorWidth);
        painter->restore();
    }
    for (const CkuvPointer<CkuvTextFrame> &fl : floats ? *floats : frameData(f)->floatList) {
        if (fl.isNull() || frameData(fl.data())->positionDirty)
            continue;
        // The object character stands just before the frame's first position, and its format names
        // the handler that paints the frame.
        const int pos = fl->firstPosition() - 1;
        CkuvTextCharFormat cf;
        const CkuvTextBlock fb = doc()->findBlock(pos);
        for (CkuvTextBlock::iterator fi = fb.begin(); !fi.atEnd(); ++fi)
            if (fi.fragment().contains(pos))
                cf = fi.fragment().charFormat();
        CkuvTextObjectInterface *handler = q->handlerForObject(cf.objectType());
        if (handler) {
            const CkuvTextFrameData *fld = frameData(fl.data());
            handler->paintObject(painter,
                                 CkuvRectF(offset.x() + fld->position.x(), offset.y() + fld->position.y(),
                                           fld->size.width(), fld->size.height()),
                                 doc(), pos, cf);
        }
    }
}

void CkuvTextDocumentLayoutPrivate::drawBlock(CkuvPointF offset, CkuvPainter *painter,
                                              const CkuvAbstractTextDocumentLayout::PaintContext &context,
                                              const CkuvTextBlock &b) const
{
    const CkuvTextLayout *tl = b.layout();
    const CkuvRectF area = tl->boundingRect().translated(tl->position().x() + offset.x(), tl->position().y() + offset.y());
    const CkuvRectF &clip = context.clipRect;
    // Only the height is tested, since a list marker lies outside the block's own lines to the
    // side.
    if (validClip(clip) && (area.y() > clip.y() + clip.height() || area.y() + area.height() < clip.y()))
        return;
    const int start = b.position(), length = b.length();
    CkuvVector<CkuvTextFormatRange> ranges;
    const CkuvTextCharFormat *selectionFormat = nullptr;
    for (int i = 0; i < context.selectionList.size(); ++i) {
        const CkuvAbstractTextDocumentLayout::Selection &sel = context.selectionList.at(i);
        // Relative to the block and then cut to it: in a block at 100 with 20 characters, a
        // selection from 90 to 110 gives s = -10 and e = 10, so the range covers 0 to 10.
        const int s = sel.cursor.selectionStart() - start, e = sel.cursor.selectionEnd() - start;
        if (s < length && s < e && e > 0) {
            CkuvTextFormatRange r;
            r.start = std::max(0, s);
            r.length = std::min(e, length) - r.start;
            r.format = sel.format;
            ranges.append(r);
            // A selection that began before this block also runs over its list marker, so the
            // marker takes the selection's colours.
            if (s < 0)
                selectionFormat = &sel.format;
        } else if (!sel.cursor.hasSelection() && sel.format.boolProperty(CkuvTextFormat::FullWidthSelection) &&
                   b.contains(sel.cursor.position())) {
            const CkuvTextLine line = tl->lineForTextPosition(sel.cursor.position() - start);
            if (line.isValid()) {
                CkuvTextFormatRange r;
                r.start = line.textStart();
                // On the block's last line the separator is included, so the range is one longer
                // than the visible text.
                r.length = line.textLength() + (line.textStart() + line.textLength() == length - 1 ? 1 : 0);
                r.format = sel.format;
                ranges.append(r);
            }
        }
    }
    CkuvTextList *list = b.textList();
    if (list && list->format().style() != CkuvTextListFormat::ListStyleUndefined)
        drawListItem(offset, painter, context, b, selectionFormat);
    // The cursor (and whatever draws with the pen) takes the palette's text
    // colour; the caller's pen comes back afterwards.
    const CkuvPen previousPen = painter->pen();
    painter->setPen(CkuvPen(context.palette.brush(CkuvPalette::Text).color()));
    tl->draw(painter, offset, ranges, validClip(clip) ? clip : CkuvRectF());
    const int caret = context.caretPosition;
    if (caret >= start && caret < start + length)
        tl->drawCursor(painter, offset, caret - start, cursorWidth);
    const CkuvTextBlockFormat bf = b.blockFormat();
    if (bf.hasProperty(CkuvTextFormat::HorizontalRulerWidth)) {
        const CkuvTextLength l = bf.lengthProperty(CkuvTextFormat::HorizontalRulerWidth);
        // The rule is a fixed width, the full block or a percentage of it, and is centred within
        // the block. In an empty block it runs through the middle of the line, otherwise below the
        // text.
        const int w = l.type() == CkuvTextLength::FixedLength      ? int(l.rawValue())
                      : l.type() == CkuvTextLength::VariableLength ? int(area.width())
                                                                   : int(l.rawValue() * area.width() / 100);
        if (w > 0) {
            painter->save();
            painter->setPen(CkuvPen(context.palette.brush(CkuvPalette::Current, CkuvPalette::Dark).color()));
            const double x = area.x() + (area.width() - w) / 2;
            const double y = length == 1 ? area.y() + area.height() / 2 : area.y() + area.height();
            painter->drawLine(x, y, x + w, y);
            painter->restore();
        }
    }
    painter->setPen(previousPen);
}

void CkuvTextDocumentLayoutPrivate::drawListItem(CkuvPointF offset, CkuvPainter *painter,
                                                 const CkuvAbstractTextDocumentLayout::PaintContext &context,
                                                 const CkuvTextBlock &b, const CkuvTextCharFormat *selectionFormat) const
{
    const CkuvTextLayout *tl = b.layout();
    const CkuvTextLine first = tl->lineAt(0);
    KUV_ASSERT_X(first.isValid(), "CkuvTextDocumentLayout::drawListItem", "firstLine.isValid()");
    const CkuvTextBlockFormat bf = b.blockFormat();
    CkuvTextList *list = b.textList();
    // A style set on the block itself takes precedence over that of the list.
    const CkuvTextListFormat::Style style = bf.hasProperty(CkuvTextFormat::ListStyle)
                                                ? CkuvTextListFormat::Style(bf.intProperty(CkuvTextFormat::ListStyle))
                                                : list->format().style();
    // The marker's font is that of the block's first character.
    CkuvTextFormat atStart = q->format(b.position());
    atStart.resolveFont(tl->font());
    const CkuvFont font = atStart.font();
    const CkuvFontMetrics fm(font);
    const bool rtl = bf.intProperty(CkuvTextFormat::LayoutDirection) == 1;
    const CkuvRectF nr = first.naturalTextRect();
    // Edge of the first line's text at which the marker is placed: the left edge, or the right one
    // in right-to-left text.
    double x = int(nr.x()) + int(offset.x() + tl->position().x());
    if (rtl)
        x += nr.width();
    CkuvString itemText;
    double w, h;
    // Styles in this range have a label made of text, whose width and height come from the font.
    // The others are shapes a third of the line spacing in size.
    if (style <= CkuvTextListFormat::ListDecimal && style >= CkuvTextListFormat::ListUpperAlpha) {
        itemText = list->itemText(b);
        w = fm.width(itemText);
        h = fm.height();
    } else {
        w = h = fm.lineSpacing() / 3;
    }
    const double space = fm.width(CkuvChar(' '));
    // The marker stands outside the text with the width of one space between them: text at 40, a
    // marker of 12 and a space of 4 put it at 24.
    x = rtl ? x + space : x - w - space;
    const double y = int(offset.y() + tl->position().y()) + int(first.y()) + fm.height() / 2 - h / 2;
    const CkuvRectF r(x, y, w, h);
    painter->save();
    painter->setAntialiased(CkuvPainter::AntialiasMode(4));
    const CkuvBrush text = context.palette.brush(CkuvPalette::Current, CkuvPalette::Text);
    // The marker's pen (and its number's colour): a selection's foreground,
    // else the foreground of the block's first character, else the text's.
    CkuvRgba ink = text.color();
    // The selection's background is painted first, so that the marker comes out on top of it.
    if (selectionFormat) {
        ink = selectionFormat->foreground().color();
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(selectionFormat->background());
        painter->drawRect(r);
    } else {
        const CkuvTextCharFormat first = q->format(b.position());
        if (first.hasProperty(CkuvTextFormat::ForegroundBrush) && first.foreground().brushType() != KUV::NoBrush)
            ink = first.foreground().color();
    }
    painter->setPen(CkuvPen(ink));
    switch (style) {
    case CkuvTextListFormat::ListDisc:
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(text);
        painter->drawEllipse(r);
        break;
    case CkuvTextListFormat::ListCircle:
        painter->setBrush(CkuvBrush());
        painter->drawEllipse(r);
        break;
    case CkuvTextListFormat::ListSquare:
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(text);
        painter->drawRect(r);
        break;
    default: {
        CkuvTextLayout marker(itemText, font);
        CkuvTextOption o(1 | 0x10);
        o.setTextDirection(rtl ? 1 : 0);
        marker.setTextOption(o);
        marker.beginLayout();
        // One line without a width: a width of the label's own advance ends
        // the line early (the line keeps a margin), and the rest is never
        // drawn.
        CkuvTextLine l = marker.createLine();
        if (l.isValid())
            l.setNumColumns(INT_MAX);
        marker.endLayout();
        CkuvFont inked = painter->font();
        inked.setColor(ink);
        painter->setFont(inked);
        marker.draw(painter, r.topLeft());
        break;
    }
    }
    painter->restore();
}

// Draws a border from filled bars. A border that runs over several pages is drawn as a closed box
// on each of them, which leaves the page margins free.
void CkuvTextDocumentLayoutPrivate::drawBorder(CkuvPainter *painter, const CkuvRectF &rect, int topMargin,
                                               int bottomMargin, int border, const CkuvBrush &brush) const
{
    painter->save();
    painter->setAntialiased(CkuvPainter::AntialiasMode(4));
    painter->setPen(CkuvPen(KUV::NoLine));
    painter->setBrush(brush);
    const int P = pageHeight();
    // The edges are rounded before the bars are formed, so that the four bars meet without gaps.
    // They are filled with the brush and have no outline.
    auto band = [&](double top, double bottom) {
        const double x = std::round(rect.x()), w = std::round(rect.width());
        top = std::round(top);
        bottom = std::round(bottom);
        painter->drawRect(x, top, w, border);
        painter->drawRect(x, bottom - border, w, border);
        painter->drawRect(x, top, border, bottom - top);
        painter->drawRect(x + w - border, top, border, bottom - top);
    };
    const double bottom = rect.y() + rect.height() + border;
    if (P == Unknown || int(rect.y()) / P == int(bottom) / P) {
        band(rect.y(), bottom);
    } else {
        for (int page = int(rect.y()) / P; page <= int(bottom) / P; ++page) {
            // With pages of 1000, margins of 20 and a border of 2, a box from 900 to 2100 is drawn
            // as 900 to 980, 1018 to 1980 and 2018 to 2100.
            const double top = std::max(rect.y(), double(page * P + topMargin - border));
            const double end = std::min(bottom, double((page + 1) * P - bottomMargin));
            // Skips a page on which nothing is left of the box between the margins.
            if (end > top)
                band(top, end);
        }
    }
    painter->restore();
}

} // namespace Zarvik
