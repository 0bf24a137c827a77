// Table view: geometry from two headers, spans, painting of the visible
// cells and grid only, hit tests, keys and selection of cells, rows and
// columns.

#include "window/views/kuvtableview.h"
#include "window/views/kuvtableview_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvevent.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvheaderview_p.h"
#include "window/views/kuvviewassert_p.h"
#include "window/widgets/buttons/kuvabstractbutton.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <algorithm>
#include <unordered_set>

namespace Zarvik {

namespace {

// The feature bit that drawAndClipSpans() and paintEvent() set or clear for each cell; drawCell()
// reads it to fill the alternate background before the delegate paints.
const int CellAlternateFeature = 2;
const int LayoutRightToLeft = 1;

// The visual sections a header shows between the pixels from and to, in
// order: an end off the sections is the first or the last one.
void visualSpan(const CkuvHeaderView *header, int from, int to, bool reversed, int *first, int *last)
{
    *first = header->visualIndexAt(from);
    *last = header->visualIndexAt(to);
    // Right to left, the left pixel lies on the higher visual section: pixels that hit sections 5
    // and 2 become first 2 and last 5, so callers can count upwards. The swap has to come before
    // the -1 tests, because a miss at the left edge then means "past the last section" and not
    // "before the first".
    if (reversed)
        std::swap(*first, *last);
    if (*first == -1)
        *first = 0;
    // On a header without sections this leaves first 0 and last -1, so a loop from first to last
    // runs no pass at all.
    if (*last == -1)
        *last = header->count() - 1;
}

// The square where the two headers meet, painted as one header section; a
// click selects everything.
class CkuvTableCornerButton : public CkuvAbstractButton {
public:
    explicit CkuvTableCornerButton(CkuvWidget *parent) : CkuvAbstractButton(parent)
    {
        m_className = "CkuvTableCornerButton";
        storeherits("CkuvTableCornerButton");
    }
    ~CkuvTableCornerButton() override {}

protected:
    void paintEvent(CkuvPaintEvent *) override
    {
        // The corner goes through the same style control as the header sections, with a state made
        // only of enabled, active and pressed. No text or section number is filled in here.
        CkuvStyleOptionHeader opt;
        opt.init(this);
        int state = 0;
        if (isEnabled())
            state |= CkuvStyleOption::StateEnabled;
        if (isActiveWindow())
            state |= CkuvStyleOption::StateActive;
        if (isDown())
            state |= CkuvStyleOption::StateSunken;
        opt.state = state;
        opt.rect = CkuvRect(0, 0, width(), height());
        opt.position = 3;
        CkuvPainter painter(this);
        style()->drawControl(CkuvBaseStyle::ControlHeader, &opt, &painter, this);
    }
};

// A visual position whose section is hidden.
bool sectionHiddenAt(const CkuvHeaderView *header, int visual)
{
    return header->isSectionHidden(header->logicalIndex(visual));
}

// Hidden sections before a visual position: a per-item scroll bar counts
// visible sections only.
int hiddenSectionsBefore(const CkuvHeaderView *header, int visual)
{
    // Each hidden section takes one step off the bar: with visual positions 1 and 3 hidden,
    // position 4 has two hidden before it and stands at bar value 4 - 2 = 2. The walk starts at 0,
    // so the cost grows with the position.
    int hidden = 0;
    for (int v = 0; v < visual; ++v)
        if (sectionHiddenAt(header, v))
            ++hidden;
    return hidden;
}

// Walks back from `visual` while the sections before it still fit in
// `extent` together with `used` pixels; the first visual position shown.
int firstFittingSection(const CkuvHeaderView *header, int visual, int used, int extent)
{
    // The sum is 64 bits wide so that many wide sections cannot overflow it. With sections of 100
    // pixels, visual 5, used 100 and extent 350, the sums are 200, 300 and 400; the last is too
    // large, so the answer is 3 and positions 3, 4 and 5 show in full.
    long long sum = used;
    while (visual > 0) {
        sum += header->sectionSize(header->logicalIndex(visual - 1));
        if (sum > extent)
            break;
        --visual;
    }
    return visual;
}

// Visible sections that fit in `extent`, counted back from the last one.
int fittingFromEnd(const CkuvHeaderView *header, int extent)
{
    // Only whole sections count: with sections of 100 pixels and an extent of 250 the sums are
    // 100, 200 and 300, so the answer is 2. It is 0 when the last shown section alone is larger
    // than the extent, and callers must allow for that.
    int fit = 0;
    long long used = 0;
    for (int v = header->count() - 1; v >= 0; --v) {
        const int l = header->logicalIndex(v);
        if (header->isSectionHidden(l))
            continue;
        used += header->sectionSize(l);
        if (used > extent)
            break;
        ++fit;
    }
    return fit;
}

// Clamped width or height of a header as the view lays it out.
int clampedHeaderExtent(const CkuvHeaderView *header, bool width)
{
    // A hidden header counts as zero pixels, so the viewport margin reserved for it in
    // updateGeometries() disappears.
    if (header->isHidden())
        return 0;
    // The maximum is applied last and wins when the bounds conflict: a minimum of 20, a hint of 35
    // and a maximum of 30 give 30.
    const CkuvSize lo = header->minimumSize(), hint = header->sizeHint(), hi = header->maximumSize();
    return width ? std::min(std::max(lo.width(), hint.width()), hi.width())
                 : std::min(std::max(lo.height(), hint.height()), hi.height());
}

// Scroll bar range and steps for one header over a viewport extent.
void setBarForSections(CkuvScrollBar *bar, CkuvHeaderView *header, int mode, int extent)
{
    const int fit = fittingFromEnd(header, extent);
    // Per item, the bar counts shown sections. With 10 sections of which 2 are hidden, and 3 that
    // fit from the end, the range is 0 to 5; at value 5 the last three are on screen.
    if (mode == CkuvAbstractItemView::ScrollPerItem) {
        const int visible = header->count() - header->hiddenSectionCount();
        bar->setRange(0, visible - fit);
        bar->setPageStep(fit);
        bar->setSingleStep(1);
        // With everything in view there is nothing to scroll, so an offset left over from a
        // smaller viewport or more sections is taken back to zero.
        if (fit >= visible)
            header->setOffset(0);
    } else {
        // Per pixel, the bar value is the header offset itself: a length of 1000 over an extent of
        // 300 gives the range 0 to 700.
        bar->setPageStep(extent);
        bar->setRange(0, header->length() - extent);
        // One step is roughly the size of a section near the end: extent 300 with 2 fitting gives
        // 300 / 3 = 100. Adding 1 to the count also keeps the division defined when no section
        // fits, and the step does not fall below 2 pixels.
        bar->setSingleStep(std::max(extent / (fit + 1), 2));
    }
}

// The header follows its scroll bar; answers the pixels the contents moved.
int followScrollBar(CkuvHeaderView *header, CkuvScrollBar *bar, int mode, int delta, bool reversed)
{
    // Here delta is already in pixels and can be handed back as it came. In the per-item mode
    // below, delta counts bar steps, so the distance has to be measured from the header's offset
    // before and after.
    if (mode != CkuvAbstractItemView::ScrollPerItem) {
        header->setOffset(bar->value());
        return delta;
    }
    const int old = header->offset();
    // At the end of its range the bar asks for the last-section offset, not for the start of the
    // section its value names.
    if (bar->value() == bar->maximum())
        header->setOffsetToLastSection();
    else
        header->setOffsetToSectionPosition(bar->value());
    // Scrolling on from offset 100 to 160 moves the contents by 100 - 160 = -60 pixels, to the
    // left or up. In a right-to-left layout they move the other way, so the sign is turned.
    return reversed ? header->offset() - old : old - header->offset();
}

} // namespace

// ---- spans --------------------------------------------------------------------

CkuvTableViewPrivate::CkuvTableViewPrivate()
{
    // Wrapping is on from the start, so sizeHintForRow() measures each cell at its own column
    // width until setWordWrap(false) is called.
    wrapItemText = true;
}

CkuvTableViewPrivate::~CkuvTableViewPrivate() {}

// A span covers its starting section and then the next shown sections in visual order, so hidden
// ones use up none of its count. Starting at 2 with a count of 3 and section 3 hidden in an
// unmoved header, it holds 2, 4 and 5, and section 3 is answered with false.
bool CkuvTableViewPrivate::spanContainsSection(const CkuvHeaderView *header, int logical, int start, int count) const
{
    // The starting section belongs to its span before anything else is looked at, even when it is
    // hidden or the header does not know it.
    if (logical == start)
        return true;
    const int n = header->count();
    int v = header->visualIndex(start);
    if (v < 0)
        return false;
    int seen = 1;
    while (seen < count) {
        ++v;
        // A span may reach past the last section; what lies beyond simply is not there.
        if (v >= n)
            return false;
        const int l = header->logicalIndex(v);
        if (header->isSectionHidden(l))
            continue;
        ++seen;
        if (l == logical)
            return true;
    }
    return false;
}

// Finds the logical section a span ends on, by the same visual walk as spanContainsSection().
// Starting at 2 with a span of 3 and section 3 hidden, the end is 5. With only four sections and a
// span of 5 from section 2, the walk stops at the last one, 3. A span of 1, or a section the
// header does not know, gives back the starting section.
int CkuvTableViewPrivate::sectionSpanEndLogical(const CkuvHeaderView *header, int logical, int span) const
{
    const int n = header->count();
    int v = header->visualIndex(logical);
    int last = logical;
    int seen = 1;
    while (seen < span && v >= 0) {
        ++v;
        if (v >= n)
            return last;
        last = header->logicalIndex(v);
        if (!header->isSectionHidden(last))
            ++seen;
    }
    return last;
}

int CkuvTableViewPrivate::sectionSpanSize(const CkuvHeaderView *header, int logical, int span) const
{
    // Size is the far edge of the last section less the start of the first: a start at 100 and an
    // end section at 250 that is 50 wide give 250 + 50 - 100 = 200. The sum is taken in 64 bits
    // and clamped, so very long headers do not wrap round.
    const int end = sectionSpanEndLogical(header, logical, span);
    return clampCoordinate((long long)header->sectionPosition(end) + header->sectionSize(end) -
                           header->sectionPosition(logical));
}

// Answers the span that covers a cell, as a copy, so the caller may keep it while the list
// changes. Rows and columns are both tested by spanContainsSection(), which makes the answer
// depend on the present section order and on which sections are hidden.
CkuvTableViewPrivate::Span CkuvTableViewPrivate::span(int row, int column) const
{
    for (const Span &s : spans) {
        // The list is sorted by top row first, so the search can stop at the first span that
        // starts below the row. setSpan() must keep that order.
        if (s.top > row)
            break;
        if ((row == s.top || spanContainsSection(verticalHeader, row, s.top, s.height())) &&
            (column == s.left || spanContainsSection(horizontalHeader, column, s.left, s.width())))
            return s;
    }
    // A cell outside the spans comes back as a span of itself alone. Callers can therefore use the
    // result without asking whether a span was found.
    return Span{row, column, row, column};
}

bool CkuvTableViewPrivate::spansIntersectRow(int row) const
{
    for (const Span &s : spans) {
        if (s.top == row || spanContainsSection(verticalHeader, row, s.top, s.height()))
            return true;
        if (s.top > row)
            break;
    }
    return false;
}

bool CkuvTableViewPrivate::spansIntersectColumn(int column) const
{
    // The list is ordered by top row and not by column, so there is no early end here as there is
    // for rows; a miss looks at every span.
    for (const Span &s : spans)
        if (s.left == column || spanContainsSection(horizontalHeader, column, s.left, s.width()))
            return true;
    return false;
}

bool CkuvTableViewPrivate::spansIntersectRows(const std::vector<int> &rows) const
{
    // An empty list answers false, and a section listed twice only costs a second look.
    // timerEvent() passes its queue of resized sections as it stands.
    for (int row : rows)
        if (spansIntersectRow(row))
            return true;
    return false;
}

bool CkuvTableViewPrivate::spansIntersectColumns(const std::vector<int> &columns) const
{
    for (int column : columns)
        if (spansIntersectColumn(column))
            return true;
    return false;
}

CkuvRect CkuvTableViewPrivate::visualSpanRect(const Span &s) const
{
    // The grid line takes the last pixel column and pixel row of a span, just as it does for a
    // single cell. Two columns of 100 pixels give a rectangle 199 wide with the grid and 200
    // without it.
    const int g = showGrid ? 1 : 0;
    return CkuvRect(horizontalHeader->sectionViewportPosition(s.left), verticalHeader->sectionViewportPosition(s.top),
                    sectionSpanSize(horizontalHeader, s.left, s.width()) - g,
                    sectionSpanSize(verticalHeader, s.top, s.height()) - g);
}

// One span per top-left cell, the list kept sorted: a later call for the
// same cell replaces its span (moving it to its place in the order), a 1 x 1
// call removes it.
bool CkuvTableViewPrivate::setSpan(int row, int column, int rowSpan, int columnSpan)
{
    if (row < 0 || column < 0 || rowSpan < 0 || columnSpan < 0)
        return false;
    // Both ends are inclusive: row 2 with a row span of 3 is stored as top 2 and bottom 4.
    const Span s{row, column, row + rowSpan - 1, column + columnSpan - 1};
    // Top comes first in the order because span(), spansIntersectRow() and the loop below all stop
    // early on it. The other three fields only make the order of spans with the same top row
    // definite.
    auto less = [](const Span &a, const Span &b) {
        if (a.top != b.top)
            return a.top < b.top;
        if (a.bottom != b.bottom)
            return a.bottom < b.bottom;
        return a.left != b.left ? a.left < b.left : a.right < b.right;
    };
    // A span for this cell can only stand among those whose top is not below the row, so the loop
    // ends there. It must leave right after erase(), which invalidates the iterator.
    for (auto it = spans.begin(); it != spans.end() && it->top <= row; ++it) {
        if (it->top == row && it->left == column) {
            spans.erase(it);
            if (rowSpan == 1 && columnSpan == 1)
                return true;
            break;
        }
    }
    // The erased span is not overwritten in place, since a new bottom row may sort it differently
    // among spans with the same top.
    spans.insert(std::lower_bound(spans.begin(), spans.end(), s, less), s);
    return true;
}

bool CkuvTableViewPrivate::headersShareTheModel() const
{
    // Only addresses are compared and the model itself is not called, so the test can be made
    // while a model is going away. rowCountChanged() and columnCountChanged() lay out only when it
    // holds.
    return verticalHeader->model() == model && horizontalHeader->model() == model;
}

// ---- whole rows and columns ---------------------------------------------------

void CkuvTableViewPrivate::selectRow(int row, bool anchor)
{
    selectSection(true, row, anchor);
}

void CkuvTableViewPrivate::selectColumn(int column, bool anchor)
{
    selectSection(false, column, anchor);
}

// The one path for selecting whole rows and whole columns. It picks a current index, asks the view
// for the selection command, moves the current index, updates the anchor and then selects from the
// anchor to the section. A press passes anchor as true, while entering a section with the button
// held passes false and so stretches the selection from the pressed one.
void CkuvTableViewPrivate::selectSection(bool rows, int section, bool anchor)
{
    KUV_M(CkuvTableView);
    // Rows cannot be selected where only columns may be, nor the other way round. With single
    // selection of items a whole section is refused as well, because it would select more than one
    // cell.
    if (selectionBehavior == (rows ? CkuvAbstractItemView::SelectColumns : CkuvAbstractItemView::SelectRows) ||
        (selectionMode == CkuvAbstractItemView::SingleSelection &&
         selectionBehavior == CkuvAbstractItemView::SelectItems))
        return;
    const CkuvModelIndex r = root.index();
    CkuvItemSelectionModel *sm = selectionModel.data();
    // The section number comes from callers unchecked, so it is tested here against the model
    // before an index is made from it.
    if (!sm || section < 0 || section >= (rows ? model->rowCount(r) : model->columnCount(r)))
        return;
    // The new current index sits in the first column (or row) on screen.
    const int across = rows ? horizontalHeader->logicalIndexAt(m->layoutDirection() == LayoutRightToLeft
                                                                   ? viewportWidget->width() : 0)
                            : verticalHeader->logicalIndexAt(0);
    const CkuvModelIndex index = rows ? model->index(section, across, r) : model->index(across, section, r);
    const CkuvItemSelectionModel::SelectionFlags command(CkuvFlag(m->selectionCommand(index, nullptr)));
    // Only the current index moves here; NoUpdate leaves the selection alone, because the command
    // is applied to the whole stretch further down.
    sm->setCurrentIndex(index, CkuvItemSelectionModel::NoUpdate);
    // A reference, so that the assignment below changes the member and the next entered section
    // still finds the anchor.
    int &sectionAnchor = rows ? rowSectionAnchor : columnSectionAnchor;
    // A press on 3 sets the anchor to 3; entering 6 then selects 3 to 6, and going back to 2
    // selects 2 to 3. A command with the Current flag extends from the old anchor and leaves it in
    // place. In single selection the anchor follows each section, so low and high stay equal.
    if ((anchor && !(command & CkuvItemSelectionModel::Current)) ||
        selectionMode == CkuvAbstractItemView::SingleSelection)
        sectionAnchor = section;
    const int low = std::min(sectionAnchor, section), high = std::max(sectionAnchor, section);
    const CkuvModelIndex topLeft = rows ? model->index(low, 0, r) : model->index(0, low, r);
    const CkuvModelIndex bottomRight = rows ? model->index(high, model->columnCount(r) - 1, r)
                                            : model->index(model->rowCount(r) - 1, high, r);
    // After sections were moved, the logical numbers between low and high need not be neighbours
    // on screen. The stretch is then handed to setSelection() as a rectangle of pixels, which maps
    // it back to the sections really seen. A single section needs no such detour.
    const CkuvHeaderView *along = rows ? verticalHeader : horizontalHeader;
    if (along->sectionsMoved() && low != high)
        m->setSelection(m->visualRect(topLeft) | m->visualRect(bottomRight), command);
    else
        sm->select(CkuvItemSelection(topLeft, bottomRight), command);
}

// ---- construction -------------------------------------------------------------

void CkuvTableViewPrivate::init()
{
    KUV_M(CkuvTableView);
    m->setEditTriggers(editTriggers | CkuvAbstractItemView::AnyKeyPressed);
    CkuvHeaderView *vertical = new CkuvHeaderView(KUV::Vertical, m);
    vertical->setClickable(true);
    vertical->setHighlightSections(true);
    // Installed through the public setter, so the default headers get their parent, model and
    // signal connections in the same way as a header set later.
    m->setVerticalHeader(vertical);
    CkuvHeaderView *horizontal = new CkuvHeaderView(KUV::Horizontal, m);
    horizontal->setClickable(true);
    horizontal->setHighlightSections(true);
    m->setHorizontalHeader(horizontal);
    tabKeyNavigation = true;
    CkuvTableCornerButton *corner = new CkuvTableCornerButton(m);
    cornerWidget = corner;
    corner->setFocusPolicy(0);
    CkuvConnection::connection(corner, "clicked()", m, [m]() { m->selectAll(); }, kuvConnectionId(m, "selectAll()"));
}

CkuvTableView::CkuvTableView(CkuvWidget *parent) : CkuvAbstractItemView(new CkuvTableViewPrivate, parent)
{
    construct();
}

CkuvTableView::CkuvTableView(CkuvTableViewPrivate *dd, CkuvWidget *parent) : CkuvAbstractItemView(dd, parent)
{
    construct();
}

// Both constructors end here. After init() the view has two headers, and the setters refuse a null
// one; the other methods rely on that and use the headers without a test.
void CkuvTableView::construct()
{
    KUV_D(CkuvTableView);
    m_className = "CkuvTableView";
    storeherits("CkuvTableView");
    d->init();
    d->viewportWidget->setBackgroundRole(CkuvPalette::Base);
    // The view fills what it repaints itself: nothing below it is redrawn.
    d->viewportWidget->setAttribute(KUV::WA_OpaquePaintEvent, true);
}

CkuvTableView::~CkuvTableView() {}

CkuvHeaderView *CkuvTableView::horizontalHeader() const
{
    return d_func()->horizontalHeader;
}
CkuvHeaderView *CkuvTableView::verticalHeader() const
{
    return d_func()->verticalHeader;
}

// Connection ids are the slot names: connecting again under one replaces
// the earlier connection, and a disconnection removes exactly that one.
static long long tableSlotId(const CkuvTableView *view, const char *slot)
{
    return kuvConnectionId(view, slot);
}

// Pressing and entering need two different ids, because both connections exist side by side and a
// shared id would let one replace the other. setSortingEnabled() must use these same strings to
// take them away again.
static const char *const SelectColumnOnPress = "CkuvTableView::selectColumn(int)";
static const char *const SelectColumnOnEnter = "CkuvTableViewPrivate::selectColumn(int)";
static const char *const SortOnIndicator = "sortByColumn(int)";

static void connectColumnSelection(CkuvTableView *view, CkuvTableViewPrivate *d, CkuvHeaderView *header)
{
    // A press sets the anchor, while an entered column keeps it and extends the selection. Since
    // ids replace, calling this again when the connections already exist does not make a column
    // react twice.
    CkuvConnection::connection(header, "sectionPressed(int)", view, [d](int c) { d->selectColumn(c, true); },
                               tableSlotId(view, SelectColumnOnPress));
    CkuvConnection::connection(header, "sectionEntered(int)", view, [d](int c) { d->selectColumn(c); },
                               tableSlotId(view, SelectColumnOnEnter));
}

void CkuvTableView::setHorizontalHeader(CkuvHeaderView *header)
{
    KUV_D(CkuvTableView);
    // Setting the present header again has to stop here, or the delete below would destroy the
    // header that is about to be installed.
    if (!header || header == d->horizontalHeader)
        return;
    // The old header is deleted only while it is still this view's child; one that has been given
    // another parent belongs to that parent.
    if (d->horizontalHeader && d->horizontalHeader->parent() == this)
        delete d->horizontalHeader;
    d->horizontalHeader = header;
    header->setParent(this);
    // A header that already has a model keeps it together with its selection model. While that
    // model is not the view's own, headersShareTheModel() is false and count changes do not lay
    // out the view.
    if (!header->model()) {
        header->setModel(d->model);
        if (d->selectionModel.data())
            header->setSelectionModel(d->selectionModel.data());
    }
    CkuvConnection::connection(header, "sectionResized(int,int,int)", this,
                               [this](int l, int o, int n) { columnResized(l, o, n); },
                               tableSlotId(this, "CkuvTableView::columnResized(int,int,int)"));
    CkuvConnection::connection(header, "sectionMoved(int,int,int)", this,
                               [this](int l, int o, int n) { columnMoved(l, o, n); },
                               tableSlotId(this, "CkuvTableView::columnMoved(int,int,int)"));
    CkuvConnection::connection(header, "sectionCountChanged(int,int)", this,
                               [this](int o, int n) { columnCountChanged(o, n); },
                               tableSlotId(this, "CkuvTableView::columnCountChanged(int,int)"));
    connectColumnSelection(this, d, header);
    CkuvConnection::connection(header, "sectionHandleDoubleClicked(int)", this,
                               [this](int c) { resizeColumnToContents(c); },
                               tableSlotId(this, "CkuvTableView::resizeColumnToContents(int)"));
    // Any change of the header's geometry comes back to the view's layout, which itself moves the
    // headers. The recursion block in updateGeometries() ends that circle.
    CkuvConnection::connection(header, "geometriesChanged()", this, [this]() { updateGeometries(); },
                               tableSlotId(this, "CkuvTableView::updateGeometries()"));
    // A click on a column header turns its sort indicator while sorting.
    CkuvConnection::connection(header, "sectionClicked(int)", this, [d](int c) {
        // The flag is read at the moment of the click, so this connection can stay in place and
        // setSortingEnabled() need not touch it.
        if (d->sortingEnabled)
            d->horizontalHeader->d_func()->flipSortIndicator(c);
    }, tableSlotId(this, "CkuvHeaderViewPrivate::flipSortIndicator(int)"));
}

void CkuvTableView::setVerticalHeader(CkuvHeaderView *header)
{
    KUV_D(CkuvTableView);
    if (!header || header == d->verticalHeader)
        return;
    // The same ownership rule as for the horizontal header: only a header that is still a child of
    // the view is deleted with the exchange.
    if (d->verticalHeader && d->verticalHeader->parent() == this)
        delete d->verticalHeader;
    d->verticalHeader = header;
    header->setParent(this);
    if (!header->model()) {
        header->setModel(d->model);
        if (d->selectionModel.data())
            header->setSelectionModel(d->selectionModel.data());
    }
    CkuvConnection::connection(header, "sectionResized(int,int,int)", this,
                               [this](int l, int o, int n) { rowResized(l, o, n); },
                               tableSlotId(this, "CkuvTableView::rowResized(int,int,int)"));
    CkuvConnection::connection(header, "sectionMoved(int,int,int)", this,
                               [this](int l, int o, int n) { rowMoved(l, o, n); },
                               tableSlotId(this, "CkuvTableView::rowMoved(int,int,int)"));
    CkuvConnection::connection(header, "sectionCountChanged(int,int)", this,
                               [this](int o, int n) { rowCountChanged(o, n); },
                               tableSlotId(this, "CkuvTableView::rowCountChanged(int,int)"));
    // Row presses and entries stay connected whether or not sorting is on, because sorting takes
    // over only the column header.
    CkuvConnection::connection(header, "sectionPressed(int)", this, [d](int r) { d->selectRow(r, true); },
                               tableSlotId(this, "CkuvTableView::selectRow(int)"));
    CkuvConnection::connection(header, "sectionEntered(int)", this, [d](int r) { d->selectRow(r); },
                               tableSlotId(this, "CkuvTableViewPrivate::selectRow(int)"));
    CkuvConnection::connection(header, "sectionHandleDoubleClicked(int)", this,
                               [this](int r) { resizeRowToContents(r); },
                               tableSlotId(this, "CkuvTableView::resizeRowToContents(int)"));
    CkuvConnection::connection(header, "geometriesChanged()", this, [this]() { updateGeometries(); },
                               tableSlotId(this, "CkuvTableView::updateGeometries()"));
}

int CkuvTableView::rowViewportPosition(int row) const
{
    return d_func()->verticalHeader->sectionViewportPosition(row);
}
int CkuvTableView::rowAt(int y) const
{
    return d_func()->verticalHeader->logicalIndexAt(y);
}
int CkuvTableView::rowHeight(int row) const
{
    return d_func()->verticalHeader->sectionSize(row);
}
void CkuvTableView::setRowHeight(int row, int height)
{
    d_func()->verticalHeader->resizeSection(row, height);
}
int CkuvTableView::columnViewportPosition(int column) const
{
    return d_func()->horizontalHeader->sectionViewportPosition(column);
}
int CkuvTableView::columnAt(int x) const
{
    return d_func()->horizontalHeader->logicalIndexAt(x);
}
int CkuvTableView::columnWidth(int column) const
{
    return d_func()->horizontalHeader->sectionSize(column);
}
void CkuvTableView::setColumnWidth(int column, int width)
{
    d_func()->horizontalHeader->resizeSection(column, width);
}

void CkuvTableView::resizeColumnToContents(int column)
{
    CkuvHeaderView *h = d_func()->horizontalHeader;
    // The wider of cells and header text decides. Without a model the cell hint is -1, so the
    // header's own hint is used. The cell hint looks at the rows on screen, so a longer text
    // further down may still be cut.
    h->resizeSection(column, std::max(sizeHintForColumn(column), h->sectionSizeHint(column)));
}

void CkuvTableView::resizeRowToContents(int row)
{
    CkuvHeaderView *h = d_func()->verticalHeader;
    // With word wrap on, the height found depends on the present column widths; widening a column
    // afterwards does not shrink the row by itself.
    h->resizeSection(row, std::max(sizeHintForRow(row), h->sectionSizeHint(row)));
}

void CkuvTableView::resizeRowsToContents()
{
    d_func()->verticalHeader->resizeSections(CkuvHeaderView::ResizeToContents);
}

void CkuvTableView::resizeColumnsToContents()
{
    d_func()->horizontalHeader->resizeSections(CkuvHeaderView::ResizeToContents);
}

bool CkuvTableView::isRowHidden(int row) const
{
    return d_func()->verticalHeader->isSectionHidden(row);
}
void CkuvTableView::setRowHidden(int row, bool hide)
{
    CkuvHeaderView *h = d_func()->verticalHeader;
    // A number outside the header is ignored, so hiding may be asked for before the model has that
    // many rows.
    if (row >= 0 && row < h->count())
        h->setSectionHidden(row, hide);
}
bool CkuvTableView::isColumnHidden(int column) const
{
    return d_func()->horizontalHeader->isSectionHidden(column);
}
void CkuvTableView::setColumnHidden(int column, bool hide)
{
    CkuvHeaderView *h = d_func()->horizontalHeader;
    if (column >= 0 && column < h->count())
        h->setSectionHidden(column, hide);
}
void CkuvTableView::hideRow(int row)
{
    d_func()->verticalHeader->setSectionHidden(row, true);
}
void CkuvTableView::showRow(int row)
{
    d_func()->verticalHeader->setSectionHidden(row, false);
}
void CkuvTableView::hideColumn(int column)
{
    d_func()->horizontalHeader->setSectionHidden(column, true);
}
void CkuvTableView::showColumn(int column)
{
    d_func()->horizontalHeader->setSectionHidden(column, false);
}

bool CkuvTableView::showGrid() const
{
    return d_func()->showGrid;
}
void CkuvTableView::setShowGrid(bool show)
{
    KUV_D(CkuvTableView);
    // The grid changes how cells are drawn and measured but resizes no section, so a repaint is
    // enough; an unchanged value does not even cost that.
    if (d->showGrid == show)
        return;
    d->showGrid = show;
    d->viewportWidget->update();
}
CkuvPen::PenType CkuvTableView::gridStyle() const
{
    return d_func()->gridStyle;
}
void CkuvTableView::setGridStyle(CkuvPen::PenType style)
{
    KUV_D(CkuvTableView);
    if (d->gridStyle == style)
        return;
    d->gridStyle = style;
    d->viewportWidget->update();
}

bool CkuvTableView::isSortingEnabled() const
{
    return d_func()->sortingEnabled;
}

// While sorting, pressing or entering a column header sorts instead of
// selecting the column.
void CkuvTableView::setSortingEnabled(bool enable)
{
    KUV_D(CkuvTableView);
    CkuvHeaderView *h = d->horizontalHeader;
    // The flag is set before the sort below, so a click on the header acts on the new state from
    // here on.
    d->sortingEnabled = enable;
    h->setSortIndicatorShown(enable);
    if (enable) {
        // Column selection is taken off the header by the same two ids that
        // connectColumnSelection() used; otherwise a click would both sort and select.
        CkuvConnection::disconnection<void, int>(h, "sectionEntered(int)", this, tableSlotId(this, SelectColumnOnEnter));
        CkuvConnection::disconnection<void, int>(h, "sectionPressed(int)", this, tableSlotId(this, SelectColumnOnPress));
        // The order carried by the signal is dropped, because sortByColumn(int) reads it back from
        // the header.
        CkuvConnection::connection(h, "sortIndicatorChanged(int,KUV::SortOrder)", this,
                                   [this](int column, KUV::SortOrder) { sortByColumn(column); },
                                   tableSlotId(this, SortOnIndicator));
        // The table is sorted at once by whatever indicator the header already shows. A section of
        // -1 leaves the model as it is.
        sortByColumn(h->sortIndicatorSection(), h->sortIndicatorOrder());
    } else {
        // Selection by column comes back when sorting is turned off. Calling this while sorting
        // was already off only renews the two connections.
        connectColumnSelection(this, d, h);
        CkuvConnection::disconnection<void, int, KUV::SortOrder>(h, "sortIndicatorChanged(int,KUV::SortOrder)", this,
                                                                 tableSlotId(this, SortOnIndicator));
    }
}

bool CkuvTableView::isCornerButtonEnabled() const
{
    return d_func()->cornerWidget->isEnabled();
}
void CkuvTableView::setCornerButtonEnabled(bool enable)
{
    d_func()->cornerWidget->setEnabled(enable);
}

bool CkuvTableView::wordWrap() const
{
    return d_func()->wrapItemText;
}
// Wrapping changes what fits a section: the headers re-apply their modes.
void CkuvTableView::setWordWrap(bool on)
{
    KUV_D(CkuvTableView);
    if (d->wrapItemText == on)
        return;
    d->wrapItemText = on;
    // Both headers are asked again, since rows and columns whose size follows their contents
    // measure the cells anew.
    d->verticalHeader->resizeSections();
    d->horizontalHeader->resizeSections();
}

void CkuvTableView::setSpan(int row, int column, int rowSpan, int columnSpan)
{
    if (d_func()->setSpan(row, column, rowSpan, columnSpan))
        d_func()->viewportWidget->update();
}
int CkuvTableView::rowSpan(int row, int column) const
{
    // Any cell inside a span answers for the whole span: after setSpan(1, 1, 2, 3) in a plain
    // table, cell (2, 3) reports 2 rows and 3 columns. A cell outside the spans reports 1.
    return d_func()->span(row, column).height();
}
int CkuvTableView::columnSpan(int row, int column) const
{
    return d_func()->span(row, column).width();
}
void CkuvTableView::clearSpans()
{
    d_func()->spans.clear();
    d_func()->viewportWidget->update();
}

void CkuvTableView::selectRow(int row)
{
    // A call from code counts as a press, so it also sets the anchor from which a later drag over
    // the header extends.
    d_func()->selectRow(row, true);
}

void CkuvTableView::selectColumn(int column)
{
    d_func()->selectColumn(column, true);
}

void CkuvTableView::sortByColumn(int column, KUV::SortOrder order)
{
    // The indicator has to be set first, because the call below takes the sort order from the
    // header.
    d_func()->horizontalHeader->setSortIndicator(column, order);
    sortByColumn(column);
}

void CkuvTableView::sortByColumn(int column)
{
    KUV_D(CkuvTableView);
    // No column is marked for sorting, so the model keeps its present order.
    if (column == -1)
        return;
    d->model->sort(column, d->horizontalHeader->sortIndicatorOrder());
}

int CkuvTableView::visualIndex(const CkuvModelIndex &index) const
{
    // Only the row counts: cells of the same row share one value, and it is the model's row number
    // even after rows were moved on screen.
    return index.row();
}

void CkuvTableView::setModel(CkuvAbstractItemModel *model)
{
    KUV_D(CkuvTableView);
    // The headers change over before the base does. In between, d->model is still the former one,
    // so headersShareTheModel() is false for a header that already has the new model, and a count
    // signal sent then starts no layout on mixed models.
    d->verticalHeader->setModel(model);
    d->horizontalHeader->setModel(model);
    CkuvAbstractItemView::setModel(model);
}

void CkuvTableView::setRootIndex(const CkuvModelIndex &index)
{
    KUV_D(CkuvTableView);
    // For the same root the headers keep their sections, sizes and offsets; only the cells are
    // drawn again.
    if (index == d->root.index()) {
        d->viewportWidget->update();
        return;
    }
    // The headers learn the root first, so that a layout made by the base measures the sections of
    // the new root.
    d->verticalHeader->setRootIndex(index);
    d->horizontalHeader->setRootIndex(index);
    CkuvAbstractItemView::setRootIndex(index);
}

void CkuvTableView::setSelectionModel(CkuvItemSelectionModel *selectionModel)
{
    KUV_D(CkuvTableView);
    // A null selection model breaks the contract of this call; without this check it would be
    // passed to both headers as well.
    KUV_VIEW_ASSERT(selectionModel, "selectionModel", "views/kuvtableview", 368);
    d->verticalHeader->setSelectionModel(selectionModel);
    d->horizontalHeader->setSelectionModel(selectionModel);
    CkuvAbstractItemView::setSelectionModel(selectionModel);
}

// ---- section signals ----------------------------------------------------------

void CkuvTableView::columnResized(int column, int, int)
{
    KUV_D(CkuvTableView);
    // Resizes are only queued. A zero timer fires once the pending events are handled, so a drag
    // that sends many signals costs one layout and one repaint. An id of 0 means that no timer is
    // running.
    d->columnsToUpdate.push_back(column);
    if (d->columnResizeTimerID == 0)
        d->columnResizeTimerID = startTimer(0);
}

void CkuvTableView::rowResized(int row, int, int)
{
    KUV_D(CkuvTableView);
    d->rowsToUpdate.push_back(row);
    if (d->rowResizeTimerID == 0)
        d->rowResizeTimerID = startTimer(0);
}

// Resized sections repaint once per pass, from the first one moved onwards.
void CkuvTableView::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvTableView);
    CkuvWidget *vp = d->viewportWidget;
    if (e->timerId() == d->columnResizeTimerID) {
        // Layout comes first, because new sizes can change the bar ranges and with them the header
        // offset; the positions read below must be the final ones.
        updateGeometries();
        killTimer(d->columnResizeTimerID);
        d->columnResizeTimerID = 0;
        CkuvRect rect;
        // A span that takes in a resized column may begin to the left of it, so the strip from the
        // column onwards would not be enough.
        if (!d->spans.empty() && d->spansIntersectColumns(d->columnsToUpdate)) {
            rect = CkuvRect(0, 0, vp->width(), vp->height());
        } else {
            const bool reversed = layoutDirection() == LayoutRightToLeft;
            // What lies after a resized column has shifted. In a viewport 500 wide, a column at x
            // 200 gives the strip from 200 with width 300; right to left, the strip runs from 0 to
            // the column's right edge. The strips of all queued columns are united.
            for (int i = int(d->columnsToUpdate.size()) - 1; i >= 0; --i) {
                const int column = d->columnsToUpdate[size_t(i)];
                const int x = d->horizontalHeader->sectionViewportPosition(column);
                rect |= reversed ? CkuvRect(0, 0, x + d->horizontalHeader->sectionSize(column), vp->height())
                                 : CkuvRect(x, 0, vp->width() - x, vp->height());
            }
        }
        vp->update(rect.normalized());
        d->columnsToUpdate.clear();
    }
    if (e->timerId() == d->rowResizeTimerID) {
        updateGeometries();
        killTimer(d->rowResizeTimerID);
        d->rowResizeTimerID = 0;
        // Starting from the viewport's height means that a row resized entirely below the view
        // leaves a strip of height 0.
        int top = vp->height();
        if (!d->spans.empty() && d->spansIntersectRows(d->rowsToUpdate)) {
            top = 0;
        } else {
            for (int row : d->rowsToUpdate)
                top = std::min(top, d->verticalHeader->sectionViewportPosition(row));
        }
        vp->update(0, top, vp->width(), vp->height() - top);
        d->rowsToUpdate.clear();
    }
    // Every timer event still goes on to the base, since the timers of the base class arrive here
    // too.
    CkuvAbstractItemView::timerEvent(e);
}

void CkuvTableView::rowMoved(int, int oldIndex, int newIndex)
{
    KUV_D(CkuvTableView);
    // The bars and header positions are brought up to date before the band to repaint is measured.
    updateGeometries();
    const CkuvHeaderView *h = d->verticalHeader;
    // The header has already moved the section, so these are the rows that now stand at the two
    // ends of the move. With rows of 30 pixels and a move from 1 to 4, the band runs from 30 to
    // 150: everything between the ends has shifted by one place.
    const int oldRow = h->logicalIndex(oldIndex), newRow = h->logicalIndex(newIndex);
    // A span that touches either end can reach out of the band, so the whole viewport is drawn
    // again.
    if (!d->spans.empty() && (d->spansIntersectRow(oldRow) || d->spansIntersectRow(newRow))) {
        d->viewportWidget->update();
        return;
    }
    const int oldTop = h->sectionViewportPosition(oldRow), newTop = h->sectionViewportPosition(newRow);
    const int top = std::min(oldTop, newTop);
    const int bottom = std::max(oldTop + h->sectionSize(oldRow), newTop + h->sectionSize(newRow));
    d->viewportWidget->update(0, top, d->viewportWidget->width(), bottom - top);
}

void CkuvTableView::columnMoved(int, int oldIndex, int newIndex)
{
    KUV_D(CkuvTableView);
    updateGeometries();
    const CkuvHeaderView *h = d->horizontalHeader;
    const int oldColumn = h->logicalIndex(oldIndex), newColumn = h->logicalIndex(newIndex);
    if (!d->spans.empty() && (d->spansIntersectColumn(oldColumn) || d->spansIntersectColumn(newColumn))) {
        d->viewportWidget->update();
        return;
    }
    const int oldLeft = h->sectionViewportPosition(oldColumn), newLeft = h->sectionViewportPosition(newColumn);
    // The smaller left edge and the larger right edge are taken, so it does not matter which way
    // the column was moved or which way the layout runs.
    const int left = std::min(oldLeft, newLeft);
    const int right = std::max(oldLeft + h->sectionSize(oldColumn), newLeft + h->sectionSize(newColumn));
    d->viewportWidget->update(left, 0, right - left, d->viewportWidget->height());
}

void CkuvTableView::rowCountChanged(int, int)
{
    KUV_D(CkuvTableView);
    // A model being destroyed lets go of the headers and the view one by
    // one; until all have, the other header still reads the dying model.
    if (!d->headersShareTheModel())
        return;
    // The ranges are set for the new count first, since that can lower the bar's value. Only then
    // does the header take its offset from the bar; in the other order it could keep an offset
    // past the end.
    updateGeometries();
    if (d->verticalScrollMode == ScrollPerItem)
        d->verticalHeader->setOffsetToSectionPosition(d->verticalBar->value());
    else
        d->verticalHeader->setOffset(d->verticalBar->value());
    d->viewportWidget->update();
}

void CkuvTableView::columnCountChanged(int, int)
{
    KUV_D(CkuvTableView);
    // A model being destroyed lets go of the headers and the view one by
    // one; until all have, the other header still reads the dying model.
    if (!d->headersShareTheModel())
        return;
    updateGeometries();
    // Per item, the bar's value counts sections and has to be turned into a position by the
    // header; per pixel, it is the offset itself.
    if (d->horizontalScrollMode == ScrollPerItem)
        d->horizontalHeader->setOffsetToSectionPosition(d->horizontalBar->value());
    else
        d->horizontalHeader->setOffset(d->horizontalBar->value());
    d->viewportWidget->update();
}

// ---- geometry and scrolling ---------------------------------------------------

void CkuvTableView::updateGeometries()
{
    KUV_D(CkuvTableView);
    // Setting margins and header geometry can make a header report changed geometry, which is
    // connected back to this method. The block turns such inner calls into nothing.
    if (d->geometryRecursionBlock)
        return;
    d->geometryRecursionBlock = true;
    CkuvHeaderView *vh = d->verticalHeader;
    CkuvHeaderView *hh = d->horizontalHeader;
    const int width = clampedHeaderExtent(vh, true);
    const int height = clampedHeaderExtent(hh, false);
    const bool reversed = layoutDirection() == LayoutRightToLeft;
    // The margins make room for the headers and have to be set before the viewport's geometry is
    // read below.
    if (reversed)
        setViewportMargins(0, height, width, 0);
    else
        setViewportMargins(width, height, 0, 0);

    const CkuvRect vg = d->viewportWidget->geometry();
    // The vertical header touches the viewport's leading edge. Left to right, a viewport at 40
    // with a header 40 wide puts the header at 0. Right to left, a viewport over pixels 0 to 299
    // has right() 299, so the header starts at 300.
    const int verticalLeft = reversed ? vg.right() + 1 : vg.left() - width;
    vh->setGeometry(verticalLeft, vg.top(), width, vg.height());
    // A hidden header gets its own geometry pass by a direct call, and the same holds for the
    // horizontal one below; the bars are computed from both, shown or not.
    if (vh->isHidden())
        vh->updateGeometries();
    hh->setGeometry(vg.left(), vg.top() - height, vg.width(), height);
    if (hh->isHidden())
        hh->updateGeometries();
    // The corner exists only where both headers meet, so one hidden header is enough to remove it.
    if (vh->isHidden() || hh->isHidden()) {
        d->cornerWidget->hide();
    } else {
        d->cornerWidget->show();
        d->cornerWidget->setGeometry(verticalLeft, vg.top() - height, width, height);
    }

    // With room for every section the bars may go: use the largest viewport.
    CkuvSize vsize = d->viewportWidget->size();
    const CkuvSize most = maximumViewportSize();
    if (most.width() >= hh->length() && most.height() >= vh->length())
        vsize = most;
    setBarForSections(d->horizontalBar, hh, d->horizontalScrollMode, vsize.width());
    setBarForSections(d->verticalBar, vh, d->verticalScrollMode, vsize.height());

    d->geometryRecursionBlock = false;
    CkuvAbstractItemView::updateGeometries();
}

void CkuvTableView::scrollContentsBy(int dx, int dy)
{
    KUV_D(CkuvTableView);
    // Scrolling ends a pending auto-scroll step.
    d->scrollTimer.stop();
    const bool reversed = layoutDirection() == LayoutRightToLeft;
    if (reversed)
        dx = -dx;
    // The bar's steps are replaced by the pixels the contents really moved. Per item, one step may
    // be 20 pixels or 200, and the viewport below has to be scrolled by pixels.
    if (dx)
        dx = followScrollBar(d->horizontalHeader, d->horizontalBar, d->horizontalScrollMode, dx, reversed);
    if (dy)
        dy = followScrollBar(d->verticalHeader, d->verticalBar, d->verticalScrollMode, dy, false);
    // Repaints already asked for are made where the contents were.
    d->scrollDelayOffset = CkuvPoint(-dx, -dy);
    d->viewportWidget->update(d->updateRegion);
    d->updateRegion = CkuvRegion();
    d->scrollDelayOffset = CkuvPoint(0, 0);
    d->viewportWidget->scroll(dx, dy);
    // The top and left grid lines drawn while a header is hidden scroll in
    // from the edge: their band is painted anew.
    if (d->showGrid) {
        // With contents moved down by 30, the line that was at the top edge now lies at y 30, so
        // the band from 30 to 59 is repainted. Without this the old edge line would stay visible
        // in the middle of the cells.
        if (dy > 0 && d->horizontalHeader->isHidden() && d->verticalScrollMode == ScrollPerItem)
            d->viewportWidget->update(0, dy, d->viewportWidget->width(), dy);
        if (dx > 0 && d->verticalHeader->isHidden() && d->horizontalScrollMode == ScrollPerItem)
            d->viewportWidget->update(dx, 0, dx, d->viewportWidget->height());
    }
}

int CkuvTableView::horizontalOffset() const
{
    // The header's offset and not the bar's value, because per item the bar counts sections and
    // not pixels.
    return d_func()->horizontalHeader->offset();
}

int CkuvTableView::verticalOffset() const
{
    return d_func()->verticalHeader->offset();
}

// The largest delegate hint over the crossing sections on screen; with
// wrapping, each cell is measured at its own width.
int CkuvTableView::sizeHintForRow(int row) const
{
    KUV_D(const CkuvTableView);
    if (!d->model)
        return -1;
    const CkuvHeaderView *hh = d->horizontalHeader;
    const CkuvModelIndex root = d->root.index();
    // Off the sections the header answers -1, which becomes the first section here.
    int first = std::max(hh->visualIndexAt(0), 0);
    int last = hh->visualIndexAt(d->viewportWidget->width());
    // The columns end before the viewport does, so the walk goes on to the model's last column.
    if (last == -1)
        last = d->model->columnCount(root) - 1;
    CkuvStyleOptionViewItemV4 option = viewOptions();
    int hint = 0;
    for (int v = first; v <= last; ++v) {
        const int column = hh->logicalIndex(v);
        if (hh->isSectionHidden(column))
            continue;
        const CkuvModelIndex index = d->model->index(row, column, root);
        if (!index.isValid())
            continue;
        // The delegate needs the real cell width to know where lines break. Without wrapping, the
        // rectangle stays as viewOptions() gave it.
        if (d->wrapItemText)
            option.rect = CkuvRect(hh->sectionViewportPosition(column), d->verticalHeader->sectionViewportPosition(row),
                                   hh->sectionSize(column), d->verticalHeader->sectionSize(row));
        if (CkuvAbstractItemDelegate *delegate = itemDelegate(index))
            hint = std::max(hint, delegate->sizeHint(option, index).height());
    }
    // Cells are painted one pixel smaller than their section to leave room for the grid line, so
    // that pixel is added to the hint.
    return d->showGrid ? hint + 1 : hint;
}

int CkuvTableView::sizeHintForColumn(int column) const
{
    KUV_D(const CkuvTableView);
    if (!d->model)
        return -1;
    const CkuvHeaderView *vh = d->verticalHeader;
    const CkuvModelIndex root = d->root.index();
    int first = std::max(vh->visualIndexAt(0), 0);
    int last = vh->visualIndexAt(d->viewportWidget->height());
    // Before the view is shown, the viewport's height says little about which rows will be seen,
    // so the walk runs to the model's last row. On a long model the cost grows with the row count.
    if (!isVisible() || last == -1)
        last = d->model->rowCount(root) - 1;
    const CkuvStyleOptionViewItemV4 option = viewOptions();
    int hint = 0;
    for (int v = first; v <= last; ++v) {
        const int row = vh->logicalIndex(v);
        if (vh->isSectionHidden(row))
            continue;
        const CkuvModelIndex index = d->model->index(row, column, root);
        if (!index.isValid())
            continue;
        if (CkuvAbstractItemDelegate *delegate = itemDelegate(index))
            hint = std::max(hint, delegate->sizeHint(option, index).width());
    }
    return d->showGrid ? hint + 1 : hint;
}

// ---- painting -----------------------------------------------------------------

CkuvBitArray CkuvTableViewPrivate::drawAndClipSpans(const CkuvRect &area, CkuvPainter *painter,
                                                    const CkuvStyleOptionViewItemV4 &option)
{
    const CkuvModelIndex r = root.index();
    const int rowCount = model->rowCount(r), columnCount = model->columnCount(r);
    // One bit for each model cell, found at row * columnCount + column: with 4 columns, cell (2,
    // 1) is bit 9. paintEvent() computes the same number, so both places must change together.
    CkuvBitArray covered(rowCount * columnCount);
    CkuvRegion region(CkuvRect(0, 0, viewportWidget->width(), viewportWidget->height()));
    for (const Span &s : spans) {
        // The bits are set before the visibility tests below. A span that is then not drawn still
        // marks its cells, and paintEvent() leaves them out. The loops stop at the model's edge,
        // as a span may be larger than the model.
        for (int row = std::max(s.top, 0); row <= s.bottom && row < rowCount; ++row)
            for (int column = std::max(s.left, 0); column <= s.right && column < columnCount; ++column)
                covered.setBit(row * columnCount + column);
        if (verticalHeader->isSectionHidden(s.top) || horizontalHeader->isSectionHidden(s.left))
            continue;
        const CkuvModelIndex index = model->index(s.top, s.left, r);
        if (!index.isValid())
            continue;
        const CkuvRect rect = visualSpanRect(s).translated(scrollDelayOffset.x(), scrollDelayOffset.y());
        if (!rect.intersects(area))
            continue;
        CkuvStyleOptionViewItemV4 opt = option;
        opt.rect = rect;
        // A span has a single shade for all its rows, chosen by the number of its top row.
        if (alternatingColors && (s.top & 1))
            opt.features |= CellAlternateFeature;
        else
            opt.features &= ~CellAlternateFeature;
        drawCell(painter, opt, index);
        // Each painted span is cut out of the region that becomes the clip. The clip stays set
        // while the rest of this exposed rectangle is painted, so grid lines do not run through a
        // span either.
        region -= rect;
    }
    // Cells painted later cannot paint over a span.
    painter->setClipRegion(region);
    return covered;
}

void CkuvTableViewPrivate::drawCell(CkuvPainter *painter, const CkuvStyleOptionViewItemV4 &option,
                                    const CkuvModelIndex &index)
{
    KUV_M(CkuvTableView);
    // paintEvent() uses one option for all its cells, so the selected, disabled and focus states
    // are set on a copy; otherwise they would carry over into the next cell.
    CkuvStyleOptionViewItemV4 opt = option;
    opt.index = index;
    if (selectionModel.data() && selectionModel->isSelected(index))
        opt.state |= CkuvStyleOption::StateSelected;
    // A disabled view leaves its palette and state as they are. In an enabled one the model
    // decides cell by cell, and a disabled item loses the state bit as well as its colours.
    if (option.state & CkuvStyleOption::StateEnabled) {
        if (!(model->flags(index) & KUV::ItemIsEnabled)) {
            opt.state &= ~CkuvStyleOption::StateEnabled;
            opt.palette.setCurrentColorGroup(CkuvPalette::Disabled);
        } else {
            opt.palette.setCurrentColorGroup(CkuvPalette::Active);
        }
    }
    const CkuvModelIndex current = m->currentIndex();
    // The focus may sit on the view or on its viewport, and either makes the current cell show it.
    // An invalid current index matches nothing.
    if (index == current && (m->hasFocus() || viewportWidget->hasFocus()) && current.isValid())
        opt.state |= CkuvStyleOption::StateHasFocus;
    // The shade is laid under the delegate's painting. Pen and brush are put back afterwards,
    // because the caller goes on using the same painter.
    if (opt.features & CellAlternateFeature) {
        painter->save();
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(opt.palette.brush(CkuvPalette::Current, CkuvPalette::AlternateBase));
        painter->drawRect(CkuvRectF(opt.rect.x(), opt.rect.y(), opt.rect.width(), opt.rect.height()));
        painter->restore();
    }
    CkuvAbstractItemDelegate *delegate = m->itemDelegate(index);
    // Without a delegate the cell ends here, with at most its alternate background filled.
    if (!delegate)
        return;
    // Under an open editor only the editor's own area is painted.
    if (CkuvWidget *editor = m->indexWidget(index)) {
        painter->save();
        // ReplaceClip drops the clip that holds the spans out, for this one cell; restore() brings
        // it back.
        painter->setClipRect(editor->geometry(), KUV::ReplaceClip);
        delegate->paint(painter, opt, index);
        painter->restore();
    } else {
        delegate->paint(painter, opt, index);
    }
}

void CkuvTableView::paintEvent(CkuvPaintEvent *e)
{
    KUV_D(CkuvTableView);
    CkuvStyleOptionViewItemV4 option = viewOptions();
    const CkuvPoint offset = d->scrollDelayOffset;
    // One pixel of each section goes to the grid line. Cell sizes below are reduced by it, and the
    // lines are drawn exactly on that pixel.
    const int g = d->showGrid ? 1 : 0;
    const kuint32 gridColour = kuint32(style()->styleHint(CkuvBaseStyle::HintTableGridLineColor, &option, this));
    const CkuvPen gridPen(CkuvRgba::fromRgba(gridColour), 1, d->gridStyle, KUV::ButtCap, KUV::MiterJoin);
    const bool alternate = d->alternatingColors;
    const bool rightToLeft = layoutDirection() == LayoutRightToLeft;
    CkuvHeaderView *vh = d->verticalHeader;
    CkuvHeaderView *hh = d->horizontalHeader;
    const CkuvModelIndex root = d->root.index();
    const int columnCount = d->model->columnCount(root);
    const int rowCount = d->model->rowCount(root);
    CkuvWidget *vp = d->viewportWidget;
    CkuvPainter painter(vp);
    const CkuvRect exposed = e->rect();
    // The viewport is marked as opaque, so everything exposed has to be filled here first,
    // including the area beyond the last row and column. The fill comes before the early return so
    // that an empty table is still cleared.
    painter.setPen(CkuvPen(KUV::NoLine));
    painter.setBrush(vp->palette().brush(CkuvPalette::Current, CkuvPalette::Base));
    painter.drawRect(exposed.x(), exposed.y(), exposed.width(), exposed.height());
    if (hh->count() == 0 || vh->count() == 0 || !itemDelegate())
        return;

    // The last pixel that the sections cover.
    const int x = hh->length() - hh->offset() - 1;
    // With a length of 1000 and an offset of 700, the rows end at pixel 299; what is exposed below
    // that needs only the background.
    const int y = vh->length() - vh->offset() - 1;
    // Cells already painted in this event, by model row and column: only
    // the cells on screen are ever entered.
    std::unordered_set<long long> drawn;

    const CkuvVector<CkuvRect> rects = e->region().rects();
    for (const CkuvRect &exposedRect : rects) {
        CkuvRect rect = exposedRect.translated(offset.x(), offset.y());
        // The exposed rectangle is cut to the rows: with rows ending at 299, a bottom of 399
        // becomes 299. Without the cut, the vertical grid lines would run on into the empty area.
        if (unsigned(rect.bottom()) >= unsigned(y))
            rect.setBottom(y);
        // Right to left, the columns hang on the viewport's right edge, so the empty area is on
        // the left and that side is cut instead.
        if (rightToLeft) {
            if (unsigned(rect.left()) < unsigned(vp->width() - x))
                rect.setLeft(vp->width() - x);
        } else if (unsigned(rect.right()) >= unsigned(x)) {
            rect.setRight(x);
        }
        // Stays empty when there are no spans; the bits are read only behind the same test,
        // further down.
        CkuvBitArray spanSet;
        if (!d->spans.empty())
            spanSet = d->drawAndClipSpans(rect, &painter, option);

        int firstColumn = 0, lastColumn = 0;
        visualSpan(hh, rect.left(), rect.right(), rightToLeft, &firstColumn, &lastColumn);
        int bottom = vh->visualIndexAt(rect.bottom());
        if (bottom == -1)
            bottom = vh->count() - 1;

        // Alternate colours count only the rows shown above the first one.
        int top = 0;
        bool alternateRow = false;
        // With hidden rows, the parity of the visual position no longer gives alternating stripes,
        // so the rows are counted from the start. Take rows of 30, position 1 hidden with size 0,
        // and offset 60: the walk stops at position 3 with two shown rows passed, so the shade is
        // plain, where the parity of 3 would have made it alternate.
        if (alternate && vh->hiddenSectionCount() > 0) {
            const unsigned scrolled = unsigned(vh->offset());
            unsigned sum = 0;
            for (;;) {
                sum += unsigned(vh->sectionSize(vh->logicalIndex(top)));
                if (sum > scrolled || top >= bottom)
                    break;
                if (!sectionHiddenAt(vh, top))
                    alternateRow = !alternateRow;
                ++top;
            }
        } else {
            // Nothing is hidden, so the visual position itself tells the shade: odd positions get
            // the alternate one.
            top = vh->visualIndexAt(rect.top());
            alternateRow = alternate && (top & 1);
        }
        // No row lies under this rectangle, so neither cells nor grid lines are drawn for it.
        if (top == -1 || top > bottom)
            continue;

        for (int v = top; v <= bottom; ++v) {
            const int row = vh->logicalIndex(v);
            if (vh->isSectionHidden(row))
                continue;
            const int rowY = vh->sectionViewportPosition(row) + offset.y();
            const int rowHeight = vh->sectionSize(row) - g;
            for (int u = firstColumn; u <= lastColumn; ++u) {
                const int column = hh->logicalIndex(u);
                // The header and the model may disagree on their counts for a moment, so the
                // limits are tested again before an index is asked for.
                if (hh->isSectionHidden(column) || row >= rowCount || column < 0 || column >= columnCount)
                    continue;
                const int bit = row * columnCount + column;
                if (!d->spans.empty() && spanSet.testBit(bit))
                    continue;
                // Two exposed rectangles can cut the same cell. insert() reports false the second
                // time, and the cell is not painted twice.
                if (!drawn.insert(bit).second)
                    continue;
                const CkuvModelIndex index = d->model->index(row, column, root);
                if (!index.isValid())
                    continue;
                option.rect = CkuvRect(hh->sectionViewportPosition(column) + offset.x(), rowY,
                                       hh->sectionSize(column) - g, rowHeight);
                if (alternate) {
                    if (alternateRow)
                        option.features |= CellAlternateFeature;
                    else
                        option.features &= ~CellAlternateFeature;
                }
                d->drawCell(&painter, option, index);
            }
            // Only shown rows get this far, since hidden ones leave the loop above; the stripes
            // therefore stay regular across a gap.
            alternateRow = !alternateRow && alternate;
        }

        if (!d->showGrid)
            continue;
        // Hidden rows at the end are dropped, so the line loop ends on a row that is really shown.
        while (bottom >= top && sectionHiddenAt(vh, bottom))
            --bottom;
        const CkuvPen savedPen = painter.pen();
        painter.setPen(gridPen);
        // A line covers the pixel row (or column) it is drawn on.
        const double left = rect.left(), right = rect.right() + 1.0;
        const double upper = rect.top(), lower = rect.bottom() + 1.0;
        for (int v = top; v <= bottom; ++v) {
            const int row = vh->logicalIndex(v);
            if (vh->isSectionHidden(row))
                continue;
            // The line lies on the last pixel of the row: a row at 60 with height 30 has its line
            // at 89, while its cells are painted from 60 to 88.
            const int yLine = vh->sectionViewportPosition(row) + vh->sectionSize(row) - g + offset.y();
            // Adding half a pixel puts the line through the middle of its pixel row, so a pen of
            // width 1 covers that row and not halves of two.
            painter.drawLine(left, yLine + 0.5, right, yLine + 0.5);
        }
        for (int u = firstColumn; u <= lastColumn; ++u) {
            const int column = hh->logicalIndex(u);
            if (hh->isSectionHidden(column))
                continue;
            // Left to right, the line is on the column's last pixel; right to left, it is on the
            // first.
            int xLine = hh->sectionViewportPosition(column) + offset.x();
            if (!rightToLeft)
                xLine += hh->sectionSize(column) - g;
            painter.drawLine(xLine + 0.5, upper, xLine + 0.5, lower);
        }
        // Without a header the first row (column) has no line above it:
        // per item, the top (left) edge always starts a section.
        if (hh->isHidden() && d->verticalScrollMode == ScrollPerItem)
            painter.drawLine(left, 0.5, right, 0.5);
        if (vh->isHidden() && d->horizontalScrollMode == ScrollPerItem)
            painter.drawLine(0.5, upper, 0.5, lower);
        painter.setPen(savedPen);
    }
}

// ---- hit tests, navigation and selection -----------------------------------------

CkuvModelIndex CkuvTableView::indexAt(const CkuvPoint &point) const
{
    KUV_D(const CkuvTableView);
    // A layout still waiting is carried out first, so the headers know the present sections before
    // they are asked what lies under the point.
    const_cast<CkuvTableViewPrivate *>(d)->executePostedLayout();
    int row = d->verticalHeader->logicalIndexAt(point.y());
    int column = d->horizontalHeader->logicalIndexAt(point.x());
    // The point is beyond the last row or column, and the answer is the invalid index.
    if (row < 0 || column < 0)
        return CkuvModelIndex();
    // A point anywhere in a span means its top-left cell, the one that is painted and can be
    // current.
    if (!d->spans.empty()) {
        const CkuvTableViewPrivate::Span s = d->span(row, column);
        row = s.top;
        column = s.left;
    }
    return d->model->index(row, column, d->root.index());
}

// Only the top-left cell of a span is a visible index.
bool CkuvTableView::isIndexHidden(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTableView);
    KUV_VIEW_ASSERT(d_func()->isIndexValid(index), "d_func()->isIndexValid(index)", "views/kuvtableview", 1759);
    if (isRowHidden(index.row()) || isColumnHidden(index.column()))
        return true;
    if (!d->spans.empty()) {
        const CkuvTableViewPrivate::Span s = d->span(index.row(), index.column());
        return s.top != index.row() || s.left != index.column();
    }
    return false;
}

CkuvRect CkuvTableView::visualRect(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTableView);
    // The order of the tests matters: isIndexHidden() requires a valid index, so validity is asked
    // first. A hidden cell, a cell covered by a span or an index under another parent gives an
    // empty rectangle.
    if (!d->isIndexValid(index) || index.parent() != d->root.index() || isIndexHidden(index))
        return CkuvRect();
    const_cast<CkuvTableViewPrivate *>(d)->executePostedLayout();
    // Once there are spans, plain cells take this way too; span() answers with the cell alone and
    // the result is the same as below.
    if (!d->spans.empty())
        return d->visualSpanRect(d->span(index.row(), index.column()));
    const int g = d->showGrid ? 1 : 0;
    return CkuvRect(columnViewportPosition(index.column()), rowViewportPosition(index.row()),
                    columnWidth(index.column()) - g, rowHeight(index.row()) - g);
}

CkuvModelIndexList CkuvTableView::selectedIndexes() const
{
    KUV_D(const CkuvTableView);
    CkuvModelIndexList out;
    if (!d->selectionModel.data())
        return out;
    const CkuvModelIndex root = d->root.index();
    const CkuvModelIndexList all = d->selectionModel->selectedIndexes();
    // The selection model may hold hidden cells, cells covered by a span or cells of another
    // parent. They stay selected there but are not reported by the view.
    for (const CkuvModelIndex &index : all)
        if (!isIndexHidden(index) && index.parent() == root)
            out.append(index);
    return out;
}

void CkuvTableView::scrollTo(const CkuvModelIndex &index, ScrollHint hint)
{
    KUV_D(CkuvTableView);
    if (!d->isIndexValid(index) || index.parent() != d->root.index() || isIndexHidden(index))
        return;
    CkuvTableViewPrivate::Span span{index.row(), index.column(), index.row(), index.column()};
    if (!d->spans.empty())
        span = d->span(index.row(), index.column());
    CkuvHeaderView *hh = d->horizontalHeader;
    CkuvHeaderView *vh = d->verticalHeader;

    // Horizontal.
    {
        const int column = index.column();
        int width = d->viewportWidget->width();
        const int offset = hh->offset();
        const int position = hh->sectionPosition(column);
        int visual = hh->visualIndex(column);
        // For a span, the whole extent has to come into view and not just its first column.
        const int cellWidth = d->spans.empty() ? hh->sectionSize(column)
                                                : d->sectionSpanSize(hh, column, span.width());
        // Horizontally only PositionAtCenter is treated in its own way; the other hints scroll
        // just as far as needed to show the column.
        if (d->horizontalScrollMode == ScrollPerItem) {
            const bool centre = hint == PositionAtCenter;
            // A viewport of 300 at offset 100 ends before a column at 350 that is 100 wide, since
            // 350 - 100 + 100 is more than 300. The first section to show is then found by walking
            // back from the column. For centring, the walk gets only half the width, so the cell
            // ends near the middle.
            if (centre || width < position - offset + cellWidth) {
                if (centre)
                    width /= 2;
                visual = firstFittingSection(hh, visual, cellWidth, width);
                d->horizontalBar->setValue(visual - hiddenSectionsBefore(hh, visual));
            } else if (position - offset < 0) {
                d->horizontalBar->setValue(visual - hiddenSectionsBefore(hh, visual));
            }
        } else if (hint == PositionAtCenter) {
            // At position 500, a cell 100 wide in a viewport of 300 gives 500 - 100 = 400, which
            // leaves 100 pixels on each side.
            d->horizontalBar->setValue(position - (width - cellWidth) / 2);
        } else if (width < cellWidth || position - offset < 0) {
            d->horizontalBar->setValue(position);
        } else if (width < position - offset + cellWidth) {
            // The least scroll that shows the end: position 350, width 300 and a cell of 100 give
            // 150, and the viewport's last pixel, 449, is the cell's last one.
            d->horizontalBar->setValue(position - width + cellWidth);
        }
    }

    // Vertical.
    {
        const int row = index.row();
        int height = d->viewportWidget->height();
        const int offset = vh->offset();
        const int position = vh->sectionPosition(row);
        int visual = vh->visualIndex(row);
        const int cellHeight = d->spans.empty() ? vh->sectionSize(row) : d->sectionSpanSize(vh, row, span.height());
        const bool perItem = d->verticalScrollMode == ScrollPerItem;
        CkuvScrollBar *bar = d->verticalBar;
        // Tells whether EnsureVisible has been dealt with. A cell already in view leaves it false
        // and nothing scrolls, because the block below serves only the other hints.
        bool done = false;
        if (height < cellHeight || position - offset < 0) {
            // Taller than the viewport, or beginning above it.
            if (hint == EnsureVisible) {
                bar->setValue(perItem ? visual - hiddenSectionsBefore(vh, visual) : position);
                done = true;
            }
        } else if (hint == EnsureVisible && height < position - offset + cellHeight) {
            // Ending below the viewport.
            if (perItem) {
                visual = firstFittingSection(vh, visual, cellHeight, height);
                bar->setValue(visual - hiddenSectionsBefore(vh, visual));
            } else {
                bar->setValue(position - height + cellHeight);
            }
            done = true;
        }
        if (!done && hint != EnsureVisible) {
            // All three fixed positions use one walk: at the top the row itself comes first, at
            // the bottom the walk may fill the whole height, and for the centre it may fill half
            // of it.
            if (perItem) {
                if (hint == PositionAtCenter)
                    height /= 2;
                if (hint != PositionAtTop)
                    visual = firstFittingSection(vh, visual, cellHeight, height);
                bar->setValue(visual - hiddenSectionsBefore(vh, visual));
            } else if (hint == PositionAtTop) {
                bar->setValue(position);
            } else if (hint == PositionAtBottom) {
                bar->setValue(position - height + cellHeight);
            } else {
                bar->setValue(position - (height - cellHeight) / 2);
            }
        }
    }
    // The rectangle is taken after both bars were set, so it is where the cell stands now and not
    // where it was.
    setDirtyRegion(visualRect(index));
}

CkuvModelIndex CkuvTableView::moveCursor(CursorAction cursorAction, CkuvFlags<KUV::KeyboardModifier> modifiers)
{
    KUV_D(CkuvTableView);
    CkuvHeaderView *vh = d->verticalHeader;
    CkuvHeaderView *hh = d->horizontalHeader;
    const CkuvModelIndex root = d->root.index();
    // bottom and right are visual positions, moved back over hidden sections to the last ones
    // shown. If either reaches -1, there is no cell to go to.
    int bottom = d->model->rowCount(root) - 1;
    while (bottom >= 0 && sectionHiddenAt(vh, bottom))
        --bottom;
    int right = d->model->columnCount(root) - 1;
    while (right >= 0 && sectionHiddenAt(hh, right))
        --right;
    if (bottom == -1 || right == -1)
        return CkuvModelIndex();

    const CkuvModelIndex current = currentIndex();
    // Without a current item, any key leads to the first shown cell. Row and column are counted
    // here by model number and not by place on screen.
    if (!current.isValid()) {
        int column = 0;
        while (column < right && isColumnHidden(column))
            ++column;
        int row = 0;
        while (row < bottom && isRowHidden(row))
            ++row;
        return d->model->index(row, column, root);
    }

    const int visualRow = vh->visualIndex(current.row());
    const int visualColumn = hh->visualIndex(current.column());
    // A current index the headers do not show (another parent) goes nowhere.
    if (visualRow == -1 || visualColumn == -1)
        return CkuvModelIndex();
    // Left and right are exchanged once here, so the cases below can think in rising visual
    // columns.
    if (layoutDirection() == LayoutRightToLeft) {
        if (cursorAction == MoveLeft)
            cursorAction = MoveRight;
        else if (cursorAction == MoveRight)
            cursorAction = MoveLeft;
    }
    int firstRow = 0;
    while (firstRow < bottom && sectionHiddenAt(vh, firstRow))
        ++firstRow;
    int firstColumn = 0;
    while (firstColumn < right && sectionHiddenAt(hh, firstColumn))
        ++firstColumn;
    const bool withSpans = !d->spans.empty();
    // From here to the end, r and c are visual positions, starting on the current cell. Each case
    // changes only what it moves, and logical numbers return just before the index is made.
    int r = visualRow, c = visualColumn;

    auto moveLeft = [&]() {
        c = visualColumn - 1;
        while (c > 0 && sectionHiddenAt(hh, c))
            --c;
        // The cell reached may lie inside a span, so the move goes to the span's top-left cell,
        // which can also change the row.
        if (withSpans) {
            const CkuvTableViewPrivate::Span s = d->span(current.row(), hh->logicalIndex(c));
            r = vh->visualIndex(s.top);
            c = hh->visualIndex(s.left);
        }
    };
    auto moveRight = [&]() {
        // The step starts from the far end of the current span: on a span over visual columns 2 to
        // 4 it leads to 5, not to the covered 3.
        if (withSpans) {
            const CkuvTableViewPrivate::Span s = d->span(current.row(), current.column());
            c = hh->visualIndex(d->sectionSpanEndLogical(hh, s.left, s.width())) + 1;
        } else {
            c = visualColumn + 1;
        }
        while (c < right && sectionHiddenAt(hh, c))
            ++c;
        if (withSpans)
            r = vh->visualIndex(d->span(current.row(), hh->logicalIndex(c)).top);
    };

    switch (cursorAction) {
    case MoveUp:
        r = visualRow - 1;
        while (r > 0 && sectionHiddenAt(vh, r))
            --r;
        if (withSpans) {
            const CkuvTableViewPrivate::Span s = d->span(vh->logicalIndex(r), current.column());
            r = vh->visualIndex(s.top);
            c = hh->visualIndex(s.left);
        }
        break;
    case MoveDown:
        if (withSpans) {
            const CkuvTableViewPrivate::Span s = d->span(current.row(), current.column());
            // As to the right, the step begins after the last row of the current span; from rows 2
            // to 4 it leads to 5.
            r = vh->visualIndex(d->sectionSpanEndLogical(vh, s.top, s.height())) + 1;
        } else {
            r = visualRow + 1;
        }
        while (r < bottom && sectionHiddenAt(vh, r))
            ++r;
        if (withSpans)
            c = hh->visualIndex(d->span(vh->logicalIndex(r), current.column()).left);
        break;
    case MoveLeft:
        moveLeft();
        break;
    case MoveRight:
        moveRight();
        break;
    case MoveHome:
        c = firstColumn;
        if (modifiers & KUV::ControlModifier)
            r = firstRow;
        break;
    case MoveEnd:
        c = right;
        if (modifiers & KUV::ControlModifier)
            r = bottom;
        break;
    case MovePageUp: {
        // A page is measured in pixels, so rows of different height are treated fairly. Above the
        // first row the header answers a negative number, which the limits turn into the first
        // shown row.
        int newRow = vh->logicalIndexAt(visualRect(current).top() - d->viewportWidget->height());
        newRow = std::max(std::min(std::max(newRow, firstRow), bottom), 0);
        return d->model->index(newRow, current.column(), root);
    }
    case MovePageDown: {
        const int newRow = vh->logicalIndexAt(visualRect(current).bottom() + d->viewportWidget->height());
        // Below the last row the header finds nothing, and the page ends on the last shown row.
        return d->model->index(newRow < 0 ? bottom : std::min(newRow, bottom), current.column(), root);
    }
    case MoveNext:
        // After the last shown column the move goes on at the start of the next row, and after the
        // last row at the top of the table again; hidden rows are passed over.
        if (visualColumn == right) {
            c = firstColumn;
            r = visualRow == bottom ? 0 : visualRow + 1;
            while (r < bottom && sectionHiddenAt(vh, r))
                ++r;
        } else {
            moveRight();
        }
        break;
    case MovePrevious: {
        int first = 0;
        while (first < right && isColumnHidden(first))
            ++first;
        // The mirror of MoveNext: before the first column comes the last column of the row above,
        // and before the first row the last row.
        if (first == visualColumn) {
            c = right;
            r = visualRow == firstRow ? bottom : visualRow - 1;
            if (r >= 1)
                while (r > 0 && sectionHiddenAt(vh, r))
                    --r;
        } else {
            moveLeft();
        }
        break;
    }
    }

    const int rowL = vh->logicalIndex(r), columnL = hh->logicalIndex(c);
    // A step over an edge leaves a position without a section, and the model then has no such
    // index; the invalid index tells the caller that there is nowhere to go.
    if (!d->model->hasIndex(rowL, columnL, root))
        return CkuvModelIndex();
    const CkuvModelIndex result = d->model->index(rowL, columnL, root);
    return isIndexHidden(result) ? CkuvModelIndex() : result;
}

void CkuvTableView::setSelection(const CkuvRect &rect, CkuvFlags<CkuvItemSelectionModel::SelectionFlag> command)
{
    KUV_D(CkuvTableView);
    const bool rightToLeft = layoutDirection() == LayoutRightToLeft;
    // The rectangle of a drag may have its corners in any order, so the edges are sorted before
    // the two corner cells are looked up.
    const int low = std::min(rect.left(), rect.right()), high = std::max(rect.left(), rect.right());
    // Right to left, the lower columns are on the right, so the right edge is taken for the
    // top-left cell.
    const int x1 = rightToLeft ? high : low, x2 = rightToLeft ? low : high;
    const CkuvModelIndex tl = indexAt(CkuvPoint(x1, std::min(rect.top(), rect.bottom())));
    const CkuvModelIndex br = indexAt(CkuvPoint(x2, std::max(rect.top(), rect.bottom())));
    CkuvItemSelectionModel *sm = d->selectionModel.data();
    // If either corner misses the cells, the selection is left as it was and not cleared.
    if (!sm || !tl.isValid() || !br.isValid())
        return;
    CkuvHeaderView *vh = d->verticalHeader;
    CkuvHeaderView *hh = d->horizontalHeader;
    const CkuvModelIndex root = d->root.index();
    const bool verticalMoved = vh->sectionsMoved(), horizontalMoved = hh->sectionsMoved();
    CkuvItemSelection selection;
    if (!d->spans.empty()) {
        // indexAt() has turned each corner into the top-left cell of its span, so the two may have
        // changed places; smallest and largest visual positions are therefore taken afresh.
        int top = std::min(vh->visualIndex(tl.row()), vh->visualIndex(br.row()));
        int bottom = std::max(vh->visualIndex(tl.row()), vh->visualIndex(br.row()));
        int left = std::min(hh->visualIndex(tl.column()), hh->visualIndex(br.column()));
        int right = std::max(hh->visualIndex(tl.column()), hh->visualIndex(br.column()));
        // Grow over every span the rectangle touches until nothing changes.
        for (bool grown = true; grown;) {
            grown = false;
            for (const CkuvTableViewPrivate::Span &s : d->spans) {
                const int t = vh->visualIndex(s.top), l = hh->visualIndex(s.left);
                const int b = vh->visualIndex(d->sectionSpanEndLogical(vh, s.top, s.height()));
                const int r = hh->visualIndex(d->sectionSpanEndLogical(hh, s.left, s.width()));
                if (t > bottom || l > right || b < top || r < left)
                    continue;
                if (t < top || l < left || b > bottom || r > right) {
                    top = std::min(top, t);
                    left = std::min(left, l);
                    bottom = std::max(bottom, b);
                    right = std::max(right, r);
                    grown = true;
                    // The search starts over after each growth, because the larger block can touch
                    // a span that was passed before. Rows 0 to 1 grow to 3 over a span of rows 1
                    // to 3, and only then reach a span of rows 3 to 4. Each growth takes in more
                    // of the table, so it comes to an end.
                    break;
                }
            }
        }
        // The block is whole on screen but not in the model, since sections may be moved, so it is
        // put together from single cells.
        for (int u = left; u <= right; ++u)
            for (int v = top; v <= bottom; ++v)
                selection.append(
                    CkuvItemSelectionRange(d->model->index(vh->logicalIndex(v), hh->logicalIndex(u), root)));
    } else if (verticalMoved && horizontalMoved) {
        for (int u = hh->visualIndex(tl.column()); u <= hh->visualIndex(br.column()); ++u)
            for (int v = vh->visualIndex(tl.row()); v <= vh->visualIndex(br.row()); ++v)
                selection.append(
                    CkuvItemSelectionRange(d->model->index(vh->logicalIndex(v), hh->logicalIndex(u), root)));
    } else if (horizontalMoved) {
        // Only columns were moved, so rows next to each other on screen are also neighbours in the
        // model, and one range for each column is enough.
        for (int u = hh->visualIndex(tl.column()); u <= hh->visualIndex(br.column()); ++u) {
            const int column = hh->logicalIndex(u);
            selection.append(CkuvItemSelectionRange(d->model->index(tl.row(), column, root),
                                                    d->model->index(br.row(), column, root)));
        }
    } else if (verticalMoved) {
        // The same with the roles exchanged: one range for each row, over the unmoved columns.
        for (int v = vh->visualIndex(tl.row()); v <= vh->visualIndex(br.row()); ++v) {
            const int row = vh->logicalIndex(v);
            selection.append(CkuvItemSelectionRange(d->model->index(row, tl.column(), root),
                                                    d->model->index(row, br.column(), root)));
        }
    } else {
        // With nothing moved, screen and model agree, and the two corners describe the block
        // completely.
        selection.append(CkuvItemSelectionRange(tl, br));
    }
    sm->select(selection, command);
}

void CkuvTableViewPrivate::trimHiddenSelections(CkuvItemSelectionRange *range) const
{
    // Cuts hidden rows and columns off the edges of a range, leaving hidden ones in its middle.
    // Rows 2 to 6 with 2, 3 and 6 hidden become 4 to 5. The range must be valid on entry; if
    // nothing of it is shown, an invalid range comes back.
    KUV_VIEW_ASSERT(range && range->isValid(), "range && range->isValid()", "views/kuvtableview", 72);
    int top = range->top(), left = range->left(), bottom = range->bottom(), right = range->right();
    while (bottom >= top && verticalHeader->isSectionHidden(bottom))
        --bottom;
    while (right >= left && horizontalHeader->isSectionHidden(right))
        --right;
    if (top > bottom || left > right) {
        *range = CkuvItemSelectionRange();
        return;
    }
    while (verticalHeader->isSectionHidden(top) && top <= bottom)
        ++top;
    while (horizontalHeader->isSectionHidden(left) && left <= right)
        ++left;
    if (top > bottom || left > right) {
        *range = CkuvItemSelectionRange();
        return;
    }
    const CkuvModelIndex parent = range->parent();
    *range = CkuvItemSelectionRange(model->index(top, left, parent), model->index(bottom, right, parent));
}

// The logical sections a header shows over extent pixels of the viewport,
// hidden ones left out.
static std::vector<int> shownSections(const CkuvHeaderView *header, int extent, bool reversed)
{
    int first = 0, last = 0;
    // The last pixel of the viewport is extent - 1: an extent of 300 covers pixels 0 to 299.
    visualSpan(header, 0, extent - 1, reversed, &first, &last);
    std::vector<int> out;
    for (int v = first; v <= last; ++v) {
        const int logical = header->logicalIndex(v);
        if (logical >= 0 && !header->isSectionHidden(logical))
            out.push_back(logical);
    }
    return out;
}

CkuvRegion CkuvTableViewPrivate::changedRegion(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight) const
{
    // With spans or moved sections the cells count one by one: only those
    // on screen are looked at, so that a change of many rows costs what the
    // viewport shows.
    const bool cellwise = !spans.empty() || verticalHeader->sectionsMoved() || horizontalHeader->sectionsMoved();
    // A single cell, or a table without spans or moved sections, is left to the base, which needs
    // only the two corners.
    if (topLeft == bottomRight || !cellwise)
        return CkuvAbstractItemViewPrivate::changedRegion(topLeft, bottomRight);
    const CkuvItemSelectionRange range(topLeft, bottomRight);
    CkuvRegion region;
    if (!range.isValid() || range.parent() != root.index())
        return region;
    KUV_M(const CkuvTableView);
    const CkuvModelIndex r = root.index();
    const std::vector<int> columns =
        shownSections(horizontalHeader, viewportWidget->width(), m->layoutDirection() == LayoutRightToLeft);
    for (int row : shownSections(verticalHeader, viewportWidget->height(), false))
        for (int column : columns) {
            // A span is drawn as its top-left cell.
            const Span s = span(row, column);
            // The test is on the span's top-left cell and not on the cell met on screen. A change
            // to the top-left cell thus repaints its span even when that cell itself is scrolled
            // out of view, while a change to a covered cell asks for nothing. The same rectangle
            // may be added several times, which does not change the region.
            if (s.top >= range.top() && s.top <= range.bottom() && s.left >= range.left() && s.left <= range.right())
                region += m->visualRect(model->index(s.top, s.left, r));
        }
    return region;
}

CkuvRegion CkuvTableView::visualRegionForSelection(const CkuvItemSelection &selection) const
{
    KUV_D(const CkuvTableView);
    CkuvRegion region;
    if (selection.isEmpty())
        return region;
    const CkuvHeaderView *vh = d->verticalHeader;
    const CkuvHeaderView *hh = d->horizontalHeader;
    const CkuvModelIndex root = d->root.index();
    const bool verticalMoved = vh->sectionsMoved(), horizontalMoved = hh->sectionsMoved();
    for (const CkuvItemSelectionRange &range : selection) {
        if (!range.isValid() || range.parent() != root)
            continue;
        // No two cells need be neighbours on screen here, so each is added by its own rectangle;
        // the cost grows with the size of the selected range and not with the viewport.
        if (!d->spans.empty() || (verticalMoved && horizontalMoved)) {
            for (int r = range.top(); r <= range.bottom(); ++r)
                for (int c = range.left(); c <= range.right(); ++c)
                    region += visualRect(d->model->index(r, c, root));
        } else if (verticalMoved) {
            // Only rows were moved: the columns form one unbroken stretch, so each row adds a
            // single strip. The edges are sorted because right to left the first column lies to
            // the right, and 1 is taken off because the second corner of a rectangle belongs to
            // it.
            const int a = hh->sectionViewportPosition(range.left());
            const int b = hh->sectionViewportPosition(range.right()) + hh->sectionSize(range.right());
            for (int r = range.top(); r <= range.bottom(); ++r) {
                const int y = vh->sectionViewportPosition(r);
                region += CkuvRect(CkuvPoint(std::min(a, b), y), CkuvPoint(std::max(a, b) - 1, y + vh->sectionSize(r) - 1));
            }
        } else if (horizontalMoved) {
            // The same for moved columns: one upright strip for each column, over the unbroken
            // stretch of rows.
            const int a = vh->sectionViewportPosition(range.top());
            const int b = vh->sectionViewportPosition(range.bottom()) + vh->sectionSize(range.bottom());
            for (int c = range.left(); c <= range.right(); ++c) {
                const int x = hh->sectionViewportPosition(c);
                region += CkuvRect(CkuvPoint(x, std::min(a, b)), CkuvPoint(x + hh->sectionSize(c) - 1, std::max(a, b) - 1));
            }
        } else {
            // visualRect() is empty for a hidden cell, so a hidden corner would shrink the union
            // of the two corner rectangles. A trimmed copy has shown cells at both corners, and
            // the caller's range stays as it was.
            CkuvItemSelectionRange trimmed = range;
            d->trimHiddenSelections(&trimmed);
            region += visualRect(trimmed.topLeft()) | visualRect(trimmed.bottomRight());
        }
    }
    return region;
}

CkuvStyleOptionViewItemV4 CkuvTableView::viewOptions() const
{
    CkuvStyleOptionViewItemV4 option = CkuvAbstractItemView::viewOptions();
    option.showDecorationSelected = true;
    return option;
}

bool CkuvTableView::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    KUV_D(CkuvTableView);
    // The table's own properties go through their setters, so a write by name repaints, sorts or
    // lays out just like a direct call. Other names, and calls without a name or arguments, are
    // passed to the base.
    if (name && argv) {
        const std::string n = name;
        if (n == "showGrid")
            return kuvBoolProperty(call, argv, d->showGrid, [this](bool v) { setShowGrid(v); });
        if (n == "gridStyle")
            return kuvIntProperty(call, argv, d->gridStyle, [this](int v) { setGridStyle(CkuvPen::PenType(v)); },
                                  "CkuvPen::PenType");
        if (n == "sortingEnabled")
            return kuvBoolProperty(call, argv, d->sortingEnabled, [this](bool v) { setSortingEnabled(v); });
        if (n == "wordWrap")
            return kuvBoolProperty(call, argv, d->wrapItemText, [this](bool v) { setWordWrap(v); });
        if (n == "cornerButtonEnabled")
            return kuvBoolProperty(call, argv, isCornerButtonEnabled(), [this](bool v) { setCornerButtonEnabled(v); });
    }
    return CkuvAbstractItemView::kuv_metacall(call, name, argv);
}

// Selection, current item and scroll-bar actions are the base's.
void CkuvTableView::selectionChanged(const CkuvItemSelection &selected, const CkuvItemSelection &deselected)
{
    CkuvAbstractItemView::selectionChanged(selected, deselected);
}

void CkuvTableView::currentChanged(const CkuvModelIndex &current, const CkuvModelIndex &previous)
{
    CkuvAbstractItemView::currentChanged(current, previous);
}

void CkuvTableView::verticalScrollbarAction(int action)
{
    CkuvAbstractItemView::verticalScrollbarAction(action);
}

void CkuvTableView::horizontalScrollbarAction(int action)
{
    CkuvAbstractItemView::horizontalScrollbarAction(action);
}

} // namespace Zarvik
