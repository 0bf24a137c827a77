// List view: the list-mode flow with optional wrapping, the icon-mode
// engine with a BSP tree over the item rectangles, painting of the items
// under the viewport only, hit tests, keys and selection.

#include "window/views/kuvlistview.h"
#include "window/views/kuvlistview_p.h"

#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace Zarvik {

CkuvListViewPrivate::~CkuvListViewPrivate() {}

CkuvSize CkuvListViewPrivate::itemSize(const CkuvStyleOptionViewItemV4 &option, const CkuvModelIndex &index) const
{
    if (CkuvAbstractItemDelegate *delegate = delegateForIndex(index))
        return delegate->sizeHint(option, index);
    return CkuvSize(0, 0);
}

CkuvPoint CkuvListViewPrivate::offset() const
{
    KUV_M(const CkuvListView);
    return CkuvPoint(m->horizontalOffset(), m->verticalOffset());
}

void CkuvListViewPrivate::layoutItems()
{
    prepareItemsLayout();
    doItemsLayout(std::numeric_limits<int>::max());
}

void CkuvListViewPrivate::prepareItemsLayout()
{
    const int n = std::max(model->rowCount(root.index()), 0);
    // Rows not placed again yet keep their last rectangles here, so that a
    // restart in the middle of a batched layout keeps moved icons.
    if (previousRects.size() < rects.size())
        previousRects.resize(rects.size());
    std::copy(rects.begin(), rects.end(), previousRects.begin());
    rects.clear();
    rects.reserve(size_t(n));
    segmentStartRows.assign(1, 0);
    segmentPositions.clear();
    hidden.resize(size_t(n), false);
    if (int(moved.size()) != n)
        moved.assign(size_t(n), false);
    const int start = viewMode == CkuvListView::IconMode ? spacing : 0;
    batchStartRow = 0;
    batchFlowPos = batchSegPos = start;
    batchDeltaSeg = batchMaxFlow = batchMaxSeg = 0;
    batchUniform = CkuvSize(-1, -1);
    segmentPositions.push_back(start);
    layoutComplete = false;
    tree.destroy();
    visited.clear();
    contents = CkuvSize(0, 0);
}

// Places rows along the flow, breaking into segments when wrapping; in icon
// mode in cells of the grid (or of their own size), wrapping at the
// viewport's edge. The last batch indexes the rectangles in the BSP tree.
// The flow position, segment and extents carry over from one batch to the
// next, so any split into batches gives the rectangles of one pass.
bool CkuvListViewPrivate::doItemsLayout(int delta)
{
    const CkuvModelIndex r = root.index();
    if (int(rects.size()) != batchStartRow || batchStartRow > std::max(model->rowCount(r), 0))
        prepareItemsLayout(); // the rows changed under a running layout
    const int n = std::min(std::max(model->rowCount(r), 0), int(hidden.size()));
    const int first = batchStartRow;
    const int last = first + std::min(std::max(delta, 1), n - first);
    const CkuvStyleOptionViewItemV4 option = mm_func()->viewOptions();
    const bool grid = gridSize.isValid();
    const bool ltr = flow == CkuvListView::LeftToRight;
    const bool icon = viewMode == CkuvListView::IconMode;
    const int segEnd = ltr ? viewportWidget->width() : viewportWidget->height();
    const int segStart = icon ? spacing : 0;
    int flowPos = batchFlowPos, segPos = batchSegPos, deltaSeg = batchDeltaSeg;
    int maxFlow = batchMaxFlow, maxSeg = batchMaxSeg;
    for (int row = first; row < last; ++row) {
        if (hidden[row]) {
            rects.push_back(CkuvRect(flowPos, segPos, 0, 0));
            continue;
        }
        CkuvSize s;
        if (grid) {
            s = gridSize;
        } else if (uniformItemSizes) {
            if (!batchUniform.isValid())
                batchUniform = itemSize(option, model->index(row, column, r));
            s = batchUniform;
        } else {
            s = itemSize(option, model->index(row, column, r));
        }
        const int itemFlow = ltr ? s.width() : s.height();
        const int itemSeg = ltr ? s.height() : s.width();
        if (wrap && flowPos > segStart && flowPos + itemFlow > segEnd) {
            flowPos = segStart;
            segPos += deltaSeg;
            deltaSeg = 0;
            segmentStartRows.push_back(row);
            segmentPositions.push_back(segPos);
        }
        deltaSeg = std::max(deltaSeg, itemSeg + spacing);
        CkuvRect rect = ltr ? CkuvRect(flowPos, segPos, s.width(), s.height())
                            : CkuvRect(segPos, flowPos, s.width(), s.height());
        if (grid && icon) {
            // The item keeps its own size, cut to the cell and centred in it
            // along the flow.
            const CkuvSize own = itemSize(option, model->index(row, column, r));
            const int w = std::min(own.width(), gridSize.width()), h = std::min(own.height(), gridSize.height());
            rect = ltr ? CkuvRect(flowPos + (gridSize.width() - w) / 2, segPos, w, h)
                       : CkuvRect(segPos, flowPos + (gridSize.height() - h) / 2, w, h);
        }
        if (icon && row < int(previousRects.size()) && moved[row])
            rect = previousRects[row];
        rects.push_back(rect);
        maxFlow = std::max({maxFlow, flowPos + itemFlow, ltr ? rect.right() + 1 : rect.bottom() + 1});
        maxSeg = std::max({maxSeg, segPos + itemSeg, ltr ? rect.bottom() + 1 : rect.right() + 1});
        flowPos += itemFlow + spacing;
    }
    batchStartRow = last;
    batchFlowPos = flowPos;
    batchSegPos = segPos;
    batchDeltaSeg = deltaSeg;
    batchMaxFlow = maxFlow;
    batchMaxSeg = maxSeg;
    const int tail = icon ? spacing : 0;
    contents = ltr ? CkuvSize(maxFlow + tail, maxSeg) : CkuvSize(maxSeg, maxFlow + tail);
    if (last < n)
        return false;
    previousRects.clear();
    visited.assign(rects.size(), 0);
    queryMark = 0;
    if (icon) {
        initBspTree(contents);
        for (int row = 0; row < n; ++row)
            if (!rects[row].isEmpty())
                tree.climbTree(rects[row], &CkuvBspTree::insert, CkuvBspTree::Data(row));
    }
    layoutComplete = true;
    return true;
}

void CkuvListViewPrivate::initBspTree(const CkuvSize &size)
{
    // An empty area still gets a tree of one pixel: no division by zero.
    const int w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    tree.destroy();
    tree.create(int(rects.size()));
    const CkuvBspTree::Node::Type type = h / w > 2   ? CkuvBspTree::Node::HorizontalPlane
                                         : w / h > 2 ? CkuvBspTree::Node::VerticalPlane
                                                     : CkuvBspTree::Node::Both;
    tree.init(CkuvRect(0, 0, w, h), int(tree.depth()), type, 0);
}

namespace {

struct LeafQuery {
    const std::vector<CkuvRect> *rects;
    std::vector<unsigned> *visited;
    unsigned mark;
    std::vector<int> *found;
};

void addLeaf(CkuvVector<int> &leaf, const CkuvRect &area, unsigned int, CkuvBspTree::Data data)
{
    LeafQuery *q = static_cast<LeafQuery *>(data.ptr);
    for (int k = 0; k < leaf.size(); ++k) {
        const int row = leaf.at(k);
        if (row < 0 || row >= int(q->rects->size()))
            continue;
        // A full-width mark per query: an item in several leaves is
        // reported once however many queries ran before.
        if ((*q->visited)[row] == q->mark || !(*q->rects)[row].intersects(area))
            continue;
        (*q->visited)[row] = q->mark;
        q->found->push_back(row);
    }
}

} // namespace

std::vector<int> CkuvListViewPrivate::intersectingSet(const CkuvRect &area) const
{
    std::vector<int> found;
    const int n = int(rects.size());
    if (n == 0 || area.isEmpty())
        return found;
    if (viewMode == CkuvListView::IconMode && !layoutComplete) {
        // Batches still running: no tree yet, the rows placed so far are few.
        for (int row = 0; row < n; ++row)
            if (!rects[row].isEmpty() && rects[row].intersects(area))
                found.push_back(row);
        return found;
    }
    if (viewMode == CkuvListView::IconMode) {
        if (++queryMark == 0) {
            std::fill(visited.begin(), visited.end(), 0u);
            queryMark = 1;
        }
        LeafQuery q{&rects, &visited, queryMark, &found};
        const_cast<CkuvBspTree &>(tree).climbTree(area, &addLeaf, CkuvBspTree::Data(static_cast<void *>(&q)));
        std::sort(found.begin(), found.end());
        return found;
    }
    // List mode: rows are in flow order inside each segment, so a binary
    // search finds the first one on the flow axis.
    const bool ltr = flow == CkuvListView::LeftToRight;
    const int segs = int(segmentStartRows.size());
    for (int s = 0; s < segs; ++s) {
        const int first = segmentStartRows[s];
        const int last = s + 1 < segs ? segmentStartRows[s + 1] : n;
        auto flowEnd = [ltr](const CkuvRect &r) { return ltr ? r.left() + r.width() : r.top() + r.height(); };
        const int lo = ltr ? area.left() : area.top();
        const int hi = ltr ? area.right() : area.bottom();
        auto it = std::partition_point(rects.begin() + first, rects.begin() + last,
                                       [&](const CkuvRect &r) { return flowEnd(r) <= lo; });
        for (int row = int(it - rects.begin()); row < last; ++row) {
            const CkuvRect &r = rects[row];
            if ((ltr ? r.left() : r.top()) > hi)
                break;
            if (!r.isEmpty() && r.intersects(area))
                found.push_back(row);
        }
    }
    return found;
}

void CkuvListViewPrivate::rowsRemoved(const CkuvModelIndex &parent, int start, int end)
{
    if (parent == root.index()) {
        auto cut = [start, end](auto &v) {
            if (start < int(v.size()))
                v.erase(v.begin() + start, v.begin() + std::min(int(v.size()), end + 1));
        };
        cut(hidden);
        cut(moved);
    }
    doDelayedItemsLayout();
    CkuvAbstractItemViewPrivate::rowsRemoved(parent, start, end);
}

// ---- the view ---------------------------------------------------------------

CkuvListView::CkuvListView(CkuvWidget *parent) : CkuvAbstractItemView(new CkuvListViewPrivate, parent)
{
    m_className = "CkuvListView";
    storeherits("CkuvListView");
}

CkuvListView::~CkuvListView() {}

#define KUV_LIST_PROPERTY(Type, get, set, field, relayout)                                                             \
    CkuvListView::Type CkuvListView::get() const { return Type(d_func()->field); }                                    \
    void CkuvListView::set(Type value)                                                                                 \
    {                                                                                                                  \
        KUV_D(CkuvListView);                                                                                           \
        if (d->field == int(value))                                                                                    \
            return;                                                                                                    \
        d->field = value;                                                                                              \
        if (relayout)                                                                                                  \
            d->doDelayedItemsLayout();                                                                                 \
    }

KUV_LIST_PROPERTY(Movement, movement, setMovement, movement, false)
KUV_LIST_PROPERTY(Flow, flow, setFlow, flow, true)
KUV_LIST_PROPERTY(ResizeMode, resizeMode, setResizeMode, resizeMode, false)
KUV_LIST_PROPERTY(LayoutMode, layoutMode, setLayoutMode, layoutMode, false)

#undef KUV_LIST_PROPERTY

bool CkuvListView::isWrapping() const
{
    return d_func()->wrap;
}
void CkuvListView::setWrapping(bool enable)
{
    KUV_D(CkuvListView);
    if (d->wrap == enable)
        return;
    d->wrap = enable;
    d->doDelayedItemsLayout();
}
int CkuvListView::spacing() const
{
    return d_func()->spacing;
}
void CkuvListView::setSpacing(int space)
{
    KUV_D(CkuvListView);
    d->spacing = std::max(0, space);
    d->doDelayedItemsLayout();
}
int CkuvListView::batchSize() const
{
    return d_func()->batchSize;
}
void CkuvListView::setBatchSize(int batchSize)
{
    if (batchSize <= 0) {
        std::printf("CkuvListView::setBatchSize: Invalid batchSize (%d)\n", batchSize);
        return;
    }
    d_func()->batchSize = batchSize;
}
CkuvSize CkuvListView::gridSize() const
{
    return d_func()->gridSize;
}
void CkuvListView::setGridSize(const CkuvSize &size)
{
    KUV_D(CkuvListView);
    d->gridSize = size;
    d->doDelayedItemsLayout();
}
CkuvListView::ViewMode CkuvListView::viewMode() const
{
    return ViewMode(d_func()->viewMode);
}
void CkuvListView::setViewMode(ViewMode mode)
{
    KUV_D(CkuvListView);
    if (d->viewMode == mode)
        return;
    d->viewMode = mode;
    d->moved.clear();
    if (mode == IconMode) {
        d->flow = LeftToRight;
        d->wrap = true;
        d->movement = Free;
        d->resizeMode = Adjust;
        if (!d->iconSize.isValid())
            d->iconSize = CkuvSize(32, 32);
        setVerticalScrollMode(ScrollPerPixel);
    } else {
        d->flow = TopToBottom;
        d->wrap = false;
        d->movement = Static;
        d->resizeMode = Fixed;
        d->tree.destroy();
    }
    d->doDelayedItemsLayout();
}
int CkuvListView::modelColumn() const
{
    return d_func()->column;
}
void CkuvListView::setModelColumn(int column)
{
    KUV_D(CkuvListView);
    if (column < 0 || column >= d->model->columnCount(rootIndex()))
        return;
    d->column = column;
    d->doDelayedItemsLayout();
}
bool CkuvListView::uniformItemSizes() const
{
    return d_func()->uniformItemSizes;
}
void CkuvListView::setUniformItemSizes(bool enable)
{
    d_func()->uniformItemSizes = enable;
}
bool CkuvListView::wordWrap() const
{
    return d_func()->wrapItemText;
}
void CkuvListView::setWordWrap(bool on)
{
    KUV_D(CkuvListView);
    d->wrapItemText = on;
    d->doDelayedItemsLayout();
}

bool CkuvListView::isRowHidden(int row) const
{
    return d_func()->rowHidden(row);
}

void CkuvListView::setRowHidden(int row, bool hide)
{
    KUV_D(CkuvListView);
    if (row < 0 || row >= d->model->rowCount(rootIndex()) || hide == d->rowHidden(row))
        return;
    if (int(d->hidden.size()) <= row)
        d->hidden.resize(size_t(row) + 1, false);
    d->hidden[row] = hide;
    d->doDelayedItemsLayout();
}

void CkuvListView::setPositionForIndex(const CkuvPoint &position, const CkuvModelIndex &index)
{
    KUV_D(CkuvListView);
    if (d->movement == Static || !d->isIndexValid(index) || index.parent() != rootIndex() ||
        index.column() != d->column || d->viewMode != IconMode)
        return;
    d->executePostedLayout();
    const int row = index.row();
    if (row >= int(d->rects.size()))
        return;
    viewport()->update(visualRect(index));
    const CkuvRect old = d->rects[row];
    if (d->layoutComplete)
        d->tree.climbTree(old, &CkuvBspTree::remove, CkuvBspTree::Data(row));
    CkuvRect now(position.x(), position.y(), old.width(), old.height());
    if (d->movement == Snap && d->gridSize.isValid())
        now.moveTo(position.x() - position.x() % d->gridSize.width(), position.y() - position.y() % d->gridSize.height());
    d->rects[row] = now;
    if (d->layoutComplete)
        d->tree.climbTree(now, &CkuvBspTree::insert, CkuvBspTree::Data(row));
    if (int(d->moved.size()) != int(d->rects.size()))
        d->moved.assign(d->rects.size(), false);
    d->moved[row] = true;
    const CkuvSize before = d->contents;
    d->contents = CkuvSize(std::max(before.width(), now.right() + 1), std::max(before.height(), now.bottom() + 1));
    viewport()->update(visualRect(index));
    if (d->contents != before)
        updateGeometries();
}

CkuvRect CkuvListView::rectForIndex(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvListView);
    const_cast<CkuvListViewPrivate *>(d)->executePostedLayout();
    if (!d->isIndexValid(index) || index.parent() != rootIndex() || index.column() != d->column ||
        index.row() >= int(d->rects.size()) || d->rowHidden(index.row()))
        return CkuvRect();
    return d->rects[index.row()];
}

CkuvSize CkuvListView::contentsSize() const
{
    return d_func()->contents;
}

CkuvRect CkuvListView::visualRect(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvListView);
    CkuvRect r = rectForIndex(index);
    if (!r.isValid())
        return r;
    const CkuvPoint off = d->offset();
    r.translate(-off.x(), -off.y());
    // A list-mode item without wrapping fills the viewport's width.
    if (d->viewMode == ListMode && !d->wrap && d->flow == TopToBottom)
        r.setWidth(std::max(r.width(), d->viewportWidget->width()));
    return r;
}

void CkuvListView::scrollTo(const CkuvModelIndex &index, ScrollHint hint)
{
    KUV_D(CkuvListView);
    const CkuvRect r = rectForIndex(index);
    if (!r.isValid())
        return;
    updateGeometries();
    if (d->perItem()) {
        const int row = index.row();
        const int v = d->verticalBar->value();
        const int vh = d->viewportWidget->height();
        int value = v;
        if (hint == PositionAtTop || (hint == EnsureVisible && row < v)) {
            value = row;
        } else if (hint != EnsureVisible || r.bottom() + 1 - verticalOffset() > vh) {
            const int room = hint == PositionAtCenter ? (vh + r.height()) / 2 : vh;
            int first = row;
            while (first > 0 && r.bottom() + 1 - d->rects[first - 1].top() <= room)
                --first;
            value = first;
        }
        d->verticalBar->setValue(value);
        return;
    }
    const CkuvPoint off = d->offset();
    const int vw = d->viewportWidget->width(), vh = d->viewportWidget->height();
    int x = off.x(), y = off.y();
    if (r.left() < x)
        x = r.left();
    else if (r.right() + 1 > x + vw)
        x = r.right() + 1 - vw;
    if (hint == PositionAtTop || (hint == EnsureVisible && r.top() < y))
        y = r.top();
    else if (hint == PositionAtBottom || (hint == EnsureVisible && r.bottom() + 1 > y + vh))
        y = r.bottom() + 1 - vh;
    else if (hint == PositionAtCenter)
        y = r.top() + r.height() / 2 - vh / 2;
    d->horizontalBar->setValue(x);
    d->verticalBar->setValue(y);
}

CkuvModelIndex CkuvListView::indexAt(const CkuvPoint &point) const
{
    KUV_D(const CkuvListView);
    const_cast<CkuvListViewPrivate *>(d)->executePostedLayout();
    const CkuvPoint off = d->offset();
    CkuvRect probe(point.x() + off.x(), point.y() + off.y(), 1, 1);
    if (d->viewMode == ListMode && !d->wrap && d->flow == TopToBottom)
        probe = CkuvRect(0, point.y() + off.y(), std::max(1, d->contents.width()), 1);
    const std::vector<int> rows = d->intersectingSet(probe);
    if (rows.empty())
        return CkuvModelIndex();
    return d->model->index(rows.back(), d->column, rootIndex());
}

void CkuvListView::reset()
{
    KUV_D(CkuvListView);
    d->rects.clear();
    d->hidden.clear();
    d->moved.clear();
    d->tree.destroy();
    d->layoutComplete = false;
    CkuvAbstractItemView::reset();
}

void CkuvListView::setRootIndex(const CkuvModelIndex &index)
{
    KUV_D(CkuvListView);
    d->hidden.clear();
    d->moved.clear();
    CkuvAbstractItemView::setRootIndex(index);
}

void CkuvListView::doItemsLayout()
{
    KUV_D(CkuvListView);
    if (d->layoutMode == Batched && d->model->columnCount(rootIndex()) >= 1) {
        // Rows follow batch by batch on zero-interval timer events; until
        // then painting and queries see the rows placed so far.
        d->prepareItemsLayout();
        if (!d->batchLayoutTimer.isActive())
            d->batchLayoutTimer.start(0, this);
    } else {
        d->batchLayoutTimer.stop();
        d->layoutItems();
    }
    CkuvAbstractItemView::doItemsLayout();
}

void CkuvListView::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvListView);
    if (e->timerId() == d->batchLayoutTimer.timerId() && d->batchLayoutTimer.isActive()) {
        // A layout asked for since (rows inserted or removed) starts over.
        d->executePostedLayout();
        if (d->batchLayoutTimer.isActive() && d->doItemsLayout(d->batchSize)) {
            d->batchLayoutTimer.stop();
            updateGeometries();
        }
        d->viewportWidget->update();
    }
    CkuvAbstractItemView::timerEvent(e);
}

void CkuvListView::dataChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight)
{
    KUV_D(CkuvListView);
    if (!d->uniformItemSizes && !d->gridSize.isValid())
        d->doDelayedItemsLayout();
    CkuvAbstractItemView::dataChanged(topLeft, bottomRight);
}

void CkuvListView::rowsInserted(const CkuvModelIndex &parent, int start, int end)
{
    KUV_D(CkuvListView);
    if (parent == rootIndex()) {
        auto open = [start, end](std::vector<bool> &v) {
            if (start <= int(v.size()))
                v.insert(v.begin() + start, size_t(end - start + 1), false);
        };
        open(d->hidden);
        open(d->moved);
        d->doDelayedItemsLayout();
    }
    CkuvAbstractItemView::rowsInserted(parent, start, end);
}

void CkuvListView::rowsAboutToBeRemoved(const CkuvModelIndex &parent, int start, int end)
{
    CkuvAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void CkuvListView::updateGeometries()
{
    KUV_D(CkuvListView);
    // While batches run the contents are partial: the bars keep their ranges
    // until the last batch, else a bar that comes and goes would resize the
    // viewport and start a wrapped layout over and over.
    if (d->geometryRecursionBlock || d->batchLayoutTimer.isActive())
        return;
    d->geometryRecursionBlock = true;
    const int vw = d->viewportWidget->width(), vh = d->viewportWidget->height();
    if (d->perItem()) {
        const int n = int(d->rects.size());
        int fit = 0;
        for (int row = n - 1, used = 0; row >= 0; --row) {
            used += d->rects[row].height();
            if (used > vh)
                break;
            ++fit;
        }
        d->verticalBar->setRange(0, std::max(0, n - fit));
        d->verticalBar->setPageStep(std::max(1, fit));
        d->verticalBar->setSingleStep(1);
    } else {
        d->verticalBar->setRange(0, std::max(0, d->contents.height() - vh));
        d->verticalBar->setPageStep(vh);
        d->verticalBar->setSingleStep(20);
    }
    d->horizontalBar->setRange(0, std::max(0, d->contents.width() - vw));
    d->horizontalBar->setPageStep(vw);
    d->horizontalBar->setSingleStep(20);
    d->geometryRecursionBlock = false;
    CkuvAbstractItemView::updateGeometries();
}

void CkuvListView::scrollContentsBy(int, int)
{
    d_func()->viewportWidget->update();
    CkuvAbstractItemView::updateGeometries();
}

void CkuvListView::resizeEvent(CkuvResizeEvent *e)
{
    KUV_D(CkuvListView);
    CkuvAbstractItemView::resizeEvent(e);
    // Wrapped items flow again into the new width.
    if (d->wrap && (d->resizeMode == Adjust || d->viewMode == ListMode))
        d->doDelayedItemsLayout();
}

int CkuvListView::horizontalOffset() const
{
    return d_func()->horizontalBar->value();
}

int CkuvListView::verticalOffset() const
{
    KUV_D(const CkuvListView);
    const int v = d->verticalBar->value();
    if (!d->perItem())
        return v;
    if (d->rects.empty())
        return 0;
    // The bar may still carry a value from before the model shrank.
    return d->rects[d->clampRow(v)].top();
}

bool CkuvListView::isIndexHidden(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvListView);
    return d->rowHidden(index.row());
}

void CkuvListView::paintEvent(CkuvPaintEvent *e)
{
    KUV_D(CkuvListView);
    d->executePostedLayout();
    CkuvPainter painter(d->viewportWidget);
    const CkuvPoint off = d->offset();
    CkuvRect area = e->rect().translated(off.x(), off.y());
    const bool fullWidth = d->viewMode == ListMode && !d->wrap && d->flow == TopToBottom;
    if (fullWidth)
        area = CkuvRect(0, area.top(), std::max(1, d->contents.width()), area.height());
    const std::vector<int> rows = d->intersectingSet(area);
    const CkuvStyleOptionViewItemV4 base = viewOptions();
    CkuvItemSelectionModel *sm = d->selectionModel.data();
    const CkuvModelIndex current = currentIndex();
    const CkuvModelIndex root = rootIndex();
    const CkuvPalette &pal = base.palette;
    const int group = (base.state & CkuvStyleOption::StateEnabled) ? CkuvPalette::Active : CkuvPalette::Disabled;
    for (int row : rows) {
        const CkuvModelIndex index = d->model->index(row, d->column, root);
        CkuvStyleOptionViewItemV4 option = base;
        option.rect = d->rects[row].translated(-off.x(), -off.y());
        if (fullWidth)
            option.rect.setWidth(std::max(option.rect.width(), d->viewportWidget->width()));
        option.index = index;
        if (sm && sm->isSelected(index))
            option.state |= CkuvStyleOption::StateSelected;
        if (index == current && hasFocus())
            option.state |= CkuvStyleOption::StateHasFocus;
        if (d->alternatingColors && (row & 1)) {
            painter.setPen(CkuvPen(KUV::NoLine));
            painter.setBrush(pal.brush(group, CkuvPalette::AlternateBase));
            painter.drawRect(option.rect.x(), option.rect.y(), option.rect.width(), option.rect.height());
        }
        if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(index))
            delegate->paint(&painter, option, index);
    }
}

CkuvModelIndex CkuvListView::moveCursor(CursorAction action, int)
{
    KUV_D(CkuvListView);
    d->executePostedLayout();
    const int n = int(d->rects.size());
    const CkuvModelIndex root = rootIndex();
    auto visible = [d, n](int from, int step) {
        for (int r = from; r >= 0 && r < n; r += step)
            if (!d->rowHidden(r))
                return r;
        return -1;
    };
    const int first = visible(0, 1), last = visible(n - 1, -1);
    if (first < 0)
        return CkuvModelIndex();
    const CkuvModelIndex current = currentIndex();
    if (!current.isValid() || current.row() >= n || d->rowHidden(current.row()))
        return d->model->index(first, d->column, root);
    const int row = current.row();
    const CkuvRect r = d->rects[row];
    // The nearest item in a direction, among those in the band the current
    // item casts that way (signed: up and left go towards smaller values).
    auto nearest = [&](int dx, int dy) {
        const CkuvRect bounds(0, 0, std::max(d->contents.width(), r.right() + 1),
                              std::max(d->contents.height(), r.bottom() + 1));
        CkuvRect band;
        if (dx > 0)
            band = CkuvRect(r.right() + 1, r.top(), bounds.width() - r.right() - 1, r.height());
        else if (dx < 0)
            band = CkuvRect(0, r.top(), r.left(), r.height());
        else if (dy > 0)
            band = CkuvRect(r.left(), r.bottom() + 1, r.width(), bounds.height() - r.bottom() - 1);
        else
            band = CkuvRect(r.left(), 0, r.width(), r.top());
        int best = -1;
        long long bestDist = 0;
        for (int c : d->intersectingSet(band)) {
            if (c == row || d->rowHidden(c))
                continue;
            const CkuvPoint a = d->rects[c].center(), b = r.center();
            const long long dist = (long long)(a.x() - b.x()) * (a.x() - b.x()) + (long long)(a.y() - b.y()) * (a.y() - b.y());
            if (best < 0 || dist < bestDist) {
                best = c;
                bestDist = dist;
            }
        }
        return best;
    };
    int target = row;
    const bool linear = d->viewMode == ListMode;
    const bool ttb = d->flow == TopToBottom;
    switch (action) {
    case MoveUp:
        target = linear && ttb ? visible(row - 1, -1) : nearest(0, -1);
        break;
    case MoveDown:
        target = linear && ttb ? visible(row + 1, 1) : nearest(0, 1);
        break;
    case MoveLeft:
        target = linear && !ttb ? visible(row - 1, -1) : nearest(-1, 0);
        break;
    case MoveRight:
        target = linear && !ttb ? visible(row + 1, 1) : nearest(1, 0);
        break;
    case MovePrevious: target = visible(row - 1, -1); break;
    case MoveNext: target = visible(row + 1, 1); break;
    case MoveHome: target = first; break;
    case MoveEnd: target = last; break;
    case MovePageUp:
    case MovePageDown: {
        const int step = action == MovePageUp ? -1 : 1;
        const int extent = ttb ? d->viewportWidget->height() : d->viewportWidget->width();
        const int pos = (ttb ? r.top() : r.left()) + step * extent;
        target = step < 0 ? first : last;
        for (int c = row; c >= 0 && c < n; c += step) {
            if (d->rowHidden(c))
                continue;
            const int p = ttb ? d->rects[c].top() : d->rects[c].left();
            if ((step < 0 && p < pos) || (step > 0 && p > pos))
                break;
            target = c;
        }
        break;
    }
    }
    if (target < 0)
        target = row;
    return d->model->index(target, d->column, root);
}

void CkuvListView::setSelection(const CkuvRect &rect, int command)
{
    KUV_D(CkuvListView);
    CkuvItemSelectionModel *sm = d->selectionModel.data();
    if (!sm)
        return;
    d->executePostedLayout();
    const CkuvPoint off = d->offset();
    CkuvRect area = rect.normalized().translated(off.x(), off.y());
    if (area.isEmpty())
        area.setSize(CkuvSize(std::max(area.width(), 1), std::max(area.height(), 1)));
    if (d->viewMode == ListMode && !d->wrap && d->flow == TopToBottom)
        area = CkuvRect(0, area.top(), std::max(1, d->contents.width()), area.height());
    const std::vector<int> rows = d->intersectingSet(area);
    const CkuvModelIndex root = rootIndex();
    CkuvItemSelection sel;
    for (size_t k = 0; k < rows.size();) {
        size_t j = k;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        sel.append(CkuvItemSelectionRange(d->model->index(rows[k], d->column, root),
                                          d->model->index(rows[j], d->column, root)));
        k = j + 1;
    }
    if (sel.isEmpty() && !(command & CkuvItemSelectionModel::Clear))
        return;
    sm->select(sel, command);
}

CkuvRegion CkuvListView::visualRegionForSelection(const CkuvItemSelection &selection) const
{
    KUV_D(const CkuvListView);
    CkuvRegion region;
    const CkuvRect vr = d->viewportWidget->rect();
    for (const CkuvItemSelectionRange &r : selection) {
        if (!r.isValid() || r.parent() != rootIndex() || r.left() > d->column || r.right() < d->column)
            continue;
        // Only the rows that can be on screen are looked at.
        if (r.height() > 256)
            return CkuvRegion(vr);
        for (int row = r.top(); row <= r.bottom(); ++row)
            region += visualRect(d->model->index(row, d->column, rootIndex())).intersected(vr);
    }
    return region;
}

CkuvModelIndexList CkuvListView::selectedIndexes() const
{
    KUV_D(const CkuvListView);
    CkuvModelIndexList out;
    if (!d->selectionModel.data())
        return out;
    for (const CkuvModelIndex &i : d->selectionModel->selectedIndexes())
        if (i.column() == d->column && !isIndexHidden(i))
            out.append(i);
    return out;
}

CkuvStyleOptionViewItemV4 CkuvListView::viewOptions() const
{
    KUV_D(const CkuvListView);
    CkuvStyleOptionViewItemV4 option = CkuvAbstractItemView::viewOptions();
    if (d->viewMode == IconMode) {
        option.decorationSize = d->iconSize.isValid() ? d->iconSize : CkuvSize(32, 32);
        option.decorationPosition = 2; // above the text
        option.decorationAlignment = KUV::AlignCenter;
        option.displayAlignment = KUV::AlignHCenter | KUV::AlignTop;
    }
    option.showDecorationSelected = d->viewMode == IconMode;
    return option;
}

bool CkuvListView::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    KUV_D(CkuvListView);
    if (name && argv) {
        const std::string n = name;
        if (n == "movement")
            return kuvIntProperty(call, argv, d->movement, [this](int v) { setMovement(Movement(v)); }, "Movement");
        if (n == "flow")
            return kuvIntProperty(call, argv, d->flow, [this](int v) { setFlow(Flow(v)); }, "Flow");
        if (n == "isWrapping")
            return kuvBoolProperty(call, argv, d->wrap, [this](bool v) { setWrapping(v); });
        if (n == "resizeMode")
            return kuvIntProperty(call, argv, d->resizeMode,
                                  [this](int v) { setResizeMode(ResizeMode(v)); }, "ResizeMode");
        if (n == "layoutMode")
            return kuvIntProperty(call, argv, d->layoutMode,
                                  [this](int v) { setLayoutMode(LayoutMode(v)); }, "LayoutMode");
        if (n == "spacing")
            return kuvIntProperty(call, argv, d->spacing, [this](int v) { setSpacing(v); });
        if (n == "batchSize")
            return kuvIntProperty(call, argv, d->batchSize, [this](int v) { setBatchSize(v); });
        if (n == "viewMode")
            return kuvIntProperty(call, argv, d->viewMode, [this](int v) { setViewMode(ViewMode(v)); }, "ViewMode");
        if (n == "modelColumn")
            return kuvIntProperty(call, argv, d->column, [this](int v) { setModelColumn(v); });
        if (n == "uniformItemSizes")
            return kuvBoolProperty(call, argv, d->uniformItemSizes, [this](bool v) { setUniformItemSizes(v); });
        if (n == "wordWrap")
            return kuvBoolProperty(call, argv, d->wrapItemText, [this](bool v) { setWordWrap(v); });
        if (n == "gridSize")
            return kuvValueProperty<CkuvSize>(call, argv, d->gridSize,
                                              [this](CkuvSize v) { setGridSize(v); }, "CkuvSize");
    }
    return CkuvAbstractItemView::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
