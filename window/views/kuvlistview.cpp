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
    const int start = viewMode == CkuvListView::IconMode ? layoutSpacing() : 0;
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
    const int spacing = layoutSpacing();
    const int segStart = icon ? spacing : 0;
    // Positions add up in 64 bits; a rectangle takes them clamped so that
    // its far edge still fits an int.
    long long flowPos = batchFlowPos, segPos = batchSegPos, maxFlow = batchMaxFlow, maxSeg = batchMaxSeg;
    int deltaSeg = batchDeltaSeg;
    auto at = [](long long position, int extent) {
        return int(std::min<long long>(position, 2147483647LL - std::max(extent, 0)));
    };
    for (int row = first; row < last; ++row) {
        if (hidden[row]) {
            rects.push_back(ltr ? CkuvRect(at(flowPos, 0), at(segPos, 0), 0, 0) : CkuvRect(at(segPos, 0), at(flowPos, 0), 0, 0));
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
            segmentPositions.push_back(at(segPos, 0));
        }
        deltaSeg = std::max(deltaSeg, itemSeg + spacing);
        CkuvRect rect = ltr ? CkuvRect(at(flowPos, s.width()), at(segPos, s.height()), s.width(), s.height())
                            : CkuvRect(at(segPos, s.width()), at(flowPos, s.height()), s.width(), s.height());
        if (grid && icon) {
            // The item keeps its own size, cut to the cell and centred in it
            // along the flow.
            const CkuvSize own = itemSize(option, model->index(row, column, r));
            const int w = std::min(own.width(), gridSize.width()), h = std::min(own.height(), gridSize.height());
            rect = ltr ? CkuvRect(at(flowPos + (gridSize.width() - w) / 2, w), at(segPos, h), w, h)
                       : CkuvRect(at(segPos, w), at(flowPos + (gridSize.height() - h) / 2, h), w, h);
        }
        if (icon && row < int(previousRects.size()) && moved[row])
            rect = previousRects[row];
        rects.push_back(rect);
        maxFlow = std::max({maxFlow, flowPos + itemFlow, (long long)(ltr ? rect.right() : rect.bottom()) + 1});
        maxSeg = std::max({maxSeg, segPos + itemSeg, (long long)(ltr ? rect.bottom() : rect.right()) + 1});
        flowPos += itemFlow + spacing;
    }
    batchStartRow = last;
    batchFlowPos = flowPos;
    batchSegPos = segPos;
    batchDeltaSeg = deltaSeg;
    batchMaxFlow = maxFlow;
    batchMaxSeg = maxSeg;
    const int tail = icon ? spacing : 0;
    const int flowExtent = clampToInt(maxFlow + tail), segExtent = clampToInt(maxSeg);
    contents = ltr ? CkuvSize(flowExtent, segExtent) : CkuvSize(segExtent, flowExtent);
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

namespace {

// A bar's item positions: the rows' flow positions, or the segments' starts
// and the end of the last one.
struct Positions {
    const CkuvListViewPrivate *d;
    bool segments;
    int count() const
    {
        if (!segments)
            return int(d->rects.size());
        const int n = int(d->segmentPositions.size());
        return n > 0 && d->layoutComplete ? n + 1 : n;
    }
    int operator[](int i) const
    {
        const bool ltr = d->flow == CkuvListView::LeftToRight;
        if (!segments)
            return ltr ? d->rects[size_t(i)].left() : d->rects[size_t(i)].top();
        if (i < int(d->segmentPositions.size()))
            return d->segmentPositions[size_t(i)];
        return ltr ? d->contents.height() : d->contents.width();
    }
    int clamp(int i) const { return std::max(0, std::min(i, count() - 1)); }
};

} // namespace

CkuvRect CkuvListViewPrivate::fullWidth(const CkuvRect &r) const
{
    const int w = std::max(r.width(), std::max(viewportWidget->width(), contents.width()));
    return CkuvRect(-mm_func()->horizontalOffset(), r.top(), w, r.height());
}

CkuvRect CkuvListViewPrivate::mirrored(const CkuvRect &r) const
{
    if (!rightToLeft() || !r.isValid())
        return r;
    const int w = std::max(viewportWidget->width(), contents.width());
    return CkuvRect(w - r.left() - r.width(), r.top(), r.width(), r.height());
}

// How many positions one page of length covers, counted back from the end.
int CkuvListViewPrivate::perItemScrollingPageSteps(int length, int bounds, bool wrapped, int lastStep) const
{
    const Positions positions{this, wrapped};
    const int n = positions.count();
    if (n == 0 || length >= bounds)
        return n;
    if (uniformItemSizes) {
        if (n < 2)
            return 0;
        for (int i = 1; i < n; ++i)
            if (positions[i] > 0)
                return length / positions[i];
        return 0;
    }
    long long pos = (long long)length - (bounds - positions[n - 1]);
    if (n < 2 || pos < 0)
        return 1;
    pos -= lastStep;
    int count = 0;
    for (int i = n - 2;; --i) {
        ++count;
        if (i <= 0 || pos < 0)
            break;
        pos -= positions[i] - positions[i - 1];
    }
    return count;
}

int CkuvListViewPrivate::perItemScrollToValue(int row, int scrollValue, int length, int hint, int orientation,
                                              int extent) const
{
    if (row < 0 || row >= int(rects.size()))
        return scrollValue;
    const Positions flowAt{this, false};
    if (!wrap) {
        const int bottom = flowAt[row];
        int top = row;
        while (top > 0 && bottom - flowAt[top - 1] + extent <= length)
            --top;
        const int count = row - top + 1;
        switch (hint) {
        case CkuvAbstractItemView::PositionAtTop: return row;
        case CkuvAbstractItemView::PositionAtBottom: return row - count + 1;
        case CkuvAbstractItemView::PositionAtCenter: return row - count / 2;
        default: return scrollValue;
        }
    }
    const int flowOrientation = flow == CkuvListView::LeftToRight ? KUV::Horizontal : KUV::Vertical;
    if (orientation == flowOrientation)
        return flowAt[row]; // across wrapped segments the bar counts pixels
    if (segmentStartRows.empty())
        return scrollValue;
    const int segment =
        int(std::upper_bound(segmentStartRows.begin(), segmentStartRows.end(), row) - segmentStartRows.begin()) - 1;
    const Positions segAt{this, true};
    const int bottom = segAt[std::max(segment, 0)];
    int left = std::max(segment, 0);
    while (left > scrollValue && left > 0 && bottom - segAt[left - 1] + extent <= length)
        --left;
    const int count = segment - left + 1;
    switch (hint) {
    case CkuvAbstractItemView::PositionAtTop: return segment;
    case CkuvAbstractItemView::PositionAtBottom: return segment - count + 1;
    case CkuvAbstractItemView::PositionAtCenter: return segment - count / 2;
    default: return scrollValue;
    }
}

int CkuvListViewPrivate::perItemValue(int row, int scrollValue, int length, bool before, bool after, int hint,
                                      int orientation, int extent) const
{
    const int value = Positions{this, false}.clamp(scrollValue);
    if (before)
        return perItemScrollToValue(row, value, length, CkuvAbstractItemView::PositionAtTop, orientation, extent);
    if (after)
        return perItemScrollToValue(row, value, length, CkuvAbstractItemView::PositionAtBottom, orientation, extent);
    if (hint != CkuvAbstractItemView::EnsureVisible)
        return perItemScrollToValue(row, value, length, hint, orientation, extent);
    return value;
}

int CkuvListViewPrivate::verticalScrollToValue(const CkuvModelIndex &index, const CkuvRect &rect, int hint) const
{
    const int areaBottom = viewportWidget->height() - 1;
    const int s = spacing;
    const int value = verticalBar->value();
    const bool above = hint == CkuvAbstractItemView::EnsureVisible && rect.top() < 0;
    const bool below = hint == CkuvAbstractItemView::EnsureVisible && rect.bottom() > areaBottom;
    if (viewMode == CkuvListView::IconMode || verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
        if (above || hint == CkuvAbstractItemView::PositionAtTop)
            return value + rect.top() - s;
        if (below || hint == CkuvAbstractItemView::PositionAtBottom)
            return value + std::min(rect.top() - s, rect.bottom() + s - areaBottom);
        if (hint == CkuvAbstractItemView::PositionAtCenter)
            return value + (rect.top() - s) - (areaBottom + rect.top() - rect.bottom() - 2 * s) / 2;
        return value;
    }
    return perItemValue(index.row(), value, viewportWidget->height(), above, below, hint, KUV::Vertical,
                        rect.height());
}

int CkuvListViewPrivate::horizontalScrollToValue(const CkuvModelIndex &index, const CkuvRect &rect, int hint) const
{
    const int width = viewportWidget->width();
    const int areaRight = width - 1;
    const int value = horizontalBar->value();
    const bool rtl = rightToLeft();
    const bool leftOf = rect.left() < 0 && (!rtl || rect.right() < areaRight);
    const bool rightOf = rect.right() > areaRight && (rtl || rect.left() > 0);
    if (viewMode == CkuvListView::IconMode || horizontalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
        if (!rtl) {
            if (hint == CkuvAbstractItemView::PositionAtCenter)
                return value + rect.left() - (areaRight + rect.left() - rect.right()) / 2;
            if (leftOf)
                return value + rect.left();
            if (rightOf)
                return value + std::min(rect.left(), rect.right() - width);
            return value;
        }
        if (hint == CkuvAbstractItemView::PositionAtCenter)
            return value + (areaRight + rect.left() - rect.right()) / 2 - rect.left();
        if (leftOf)
            return value - rect.left();
        if (rightOf)
            return value + std::min(rect.left(), width - rect.right());
        return value;
    }
    return perItemValue(index.row(), value, width, leftOf, rightOf, hint, KUV::Horizontal, rect.width());
}

bool CkuvListViewPrivate::enabledRow(int row) const
{
    return model->flags(model->index(row, column, root.index())) & KUV::ItemIsEnabled;
}

void CkuvListViewPrivate::removeCurrentAndDisabled(std::vector<int> *rows, int current) const
{
    rows->erase(std::remove_if(rows->begin(), rows->end(),
                               [this, current](int r) { return r == current || !enabledRow(r); }),
                rows->end());
}

// The candidate nearest to target: along the shared column or row, else
// by the distance of the centres on both axes.
CkuvModelIndex CkuvListViewPrivate::closestIndex(const CkuvRect &target, const std::vector<int> &candidates) const
{
    int best = -1;
    long long bestDistance = 0;
    const CkuvPoint t = target.center();
    for (int row : candidates) {
        const CkuvRect item = mirrored(rects[size_t(row)]);
        const CkuvPoint c = item.center();
        long long distance;
        if ((t.x() >= item.left() && t.x() < item.right()) || (c.x() >= target.left() && c.x() < target.right()))
            distance = std::abs((long long)c.y() - t.y());
        else if ((t.y() >= item.top() && t.y() < item.bottom()) || (c.y() >= target.top() && c.y() < target.bottom()))
            distance = std::abs((long long)c.x() - t.x());
        else
            distance = std::abs((long long)c.x() - t.x()) + std::abs((long long)c.y() - t.y());
        if (best < 0 || distance < bestDistance) {
            best = row;
            bestDistance = distance;
        }
    }
    return best < 0 ? CkuvModelIndex() : model->index(best, column, root.index());
}

void CkuvListViewPrivate::updateElasticBand()
{
    const CkuvPoint off = offset();
    const CkuvRect band = CkuvRect(pressedPosition, dragPosition + off).normalized();
    CkuvRect dirty = (elasticBand.isValid() ? band.united(elasticBand) : band).translated(-off.x(), -off.y());
    if (viewMode == CkuvListView::ListMode && !wrap) {
        // List rows span the view: so does what they repaint.
        if (flow == CkuvListView::TopToBottom)
            dirty = CkuvRect(0, dirty.top(), viewportWidget->width(), dirty.height());
        else
            dirty = CkuvRect(dirty.left(), 0, dirty.width(), viewportWidget->height());
    }
    viewportWidget->update(dirty);
    elasticBand = band;
}

// ---- the view ---------------------------------------------------------------

CkuvListView::CkuvListView(CkuvWidget *parent) : CkuvAbstractItemView(new CkuvListViewPrivate, parent)
{
    m_className = "CkuvListView";
    storeherits("CkuvListView");
    setSelectionMode(SingleSelection);
}

CkuvListView::~CkuvListView() {}

// A setter records that the program chose the value (flag), even when it
// equals the current one, so that view mode changes keep it.
#define KUV_LIST_PROPERTY(Type, get, set, field, flag, relayout)                                                       \
    CkuvListView::Type CkuvListView::get() const { return Type(d_func()->field); }                                    \
    void CkuvListView::set(Type value)                                                                                 \
    {                                                                                                                  \
        KUV_D(CkuvListView);                                                                                           \
        d->modeProperties |= flag;                                                                                     \
        if (d->field == int(value))                                                                                    \
            return;                                                                                                    \
        d->field = value;                                                                                              \
        if (relayout)                                                                                                  \
            d->doDelayedItemsLayout();                                                                                 \
    }

KUV_LIST_PROPERTY(Movement, movement, setMovement, movement, CkuvListViewPrivate::MovementProperty, false)
KUV_LIST_PROPERTY(Flow, flow, setFlow, flow, CkuvListViewPrivate::FlowProperty, true)
KUV_LIST_PROPERTY(ResizeMode, resizeMode, setResizeMode, resizeMode, CkuvListViewPrivate::ResizeModeProperty, false)
KUV_LIST_PROPERTY(LayoutMode, layoutMode, setLayoutMode, layoutMode, 0, false)

#undef KUV_LIST_PROPERTY

bool CkuvListView::isWrapping() const
{
    return d_func()->wrap;
}
void CkuvListView::setWrapping(bool enable)
{
    KUV_D(CkuvListView);
    d->modeProperties |= CkuvListViewPrivate::WrapProperty;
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
    d->modeProperties |= CkuvListViewPrivate::SpacingProperty;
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
    d->modeProperties |= CkuvListViewPrivate::GridSizeProperty;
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
    // Also for the mode in force: whatever the program did not set itself
    // goes back to the mode's defaults, and the layout starts over.
    d->viewMode = mode;
    d->moved.clear();
    // What the program set itself stays; the rest takes the mode's defaults.
    const int set = d->modeProperties;
    const bool icon = mode == IconMode;
    if (!(set & CkuvListViewPrivate::WrapProperty))
        d->wrap = icon;
    if (!(set & CkuvListViewPrivate::SpacingProperty))
        d->spacing = 0;
    if (!(set & CkuvListViewPrivate::GridSizeProperty))
        d->gridSize = CkuvSize(-1, -1);
    if (!(set & CkuvListViewPrivate::FlowProperty))
        d->flow = icon ? LeftToRight : TopToBottom;
    if (!(set & CkuvListViewPrivate::MovementProperty))
        d->movement = icon ? Free : Static;
    if (!(set & CkuvListViewPrivate::ResizeModeProperty))
        d->resizeMode = Fixed;
    if (icon) {
        if (!d->iconSize.isValid())
            d->iconSize = CkuvSize(32, 32);
    } else {
        if (!(set & CkuvListViewPrivate::SelectionRectProperty))
            d->showElasticBand = false;
        d->tree.destroy();
    }
    d->doDelayedItemsLayout();
}

void CkuvListView::clearPropertyFlags()
{
    d_func()->modeProperties = 0;
}

bool CkuvListView::isSelectionRectVisible() const
{
    return d_func()->showElasticBand;
}

void CkuvListView::setSelectionRectVisible(bool show)
{
    KUV_D(CkuvListView);
    d->modeProperties |= CkuvListViewPrivate::SelectionRectProperty;
    d->showElasticBand = show;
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
    return d->mirrored(d->rects[index.row()]);
}

CkuvSize CkuvListView::contentsSize() const
{
    return d_func()->contents;
}

void CkuvListView::resizeContents(int width, int height)
{
    d_func()->contents = CkuvSize(width, height);
}

int CkuvListView::visualIndex(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvListView);
    const_cast<CkuvListViewPrivate *>(d)->executePostedLayout();
    if (!d->isIndexValid(index) || index.parent() != rootIndex() || index.column() != d->column ||
        index.row() >= int(d->rects.size()) || d->rowHidden(index.row()))
        return -1;
    return index.row();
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
        r = d->fullWidth(r);
    return r;
}

void CkuvListView::scrollTo(const CkuvModelIndex &index, ScrollHint hint)
{
    KUV_D(CkuvListView);
    if (index.parent() != rootIndex() || index.column() != d->column)
        return;
    updateGeometries();
    const CkuvRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    if (hint == EnsureVisible && d->viewportWidget->rect().contains(rect)) {
        viewport()->update(rect);
        return;
    }
    if (d->flow == TopToBottom || d->wrap)
        d->verticalBar->setValue(d->verticalScrollToValue(index, rect, hint));
    if (d->flow == LeftToRight || d->wrap)
        d->horizontalBar->setValue(d->horizontalScrollToValue(index, rect, hint));
}

CkuvModelIndex CkuvListView::indexAt(const CkuvPoint &point) const
{
    KUV_D(const CkuvListView);
    const_cast<CkuvListViewPrivate *>(d)->executePostedLayout();
    const CkuvPoint off = d->offset();
    CkuvRect probe = d->mirrored(CkuvRect(point.x() + off.x(), point.y() + off.y(), 1, 1));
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
    const CkuvModelIndex root = rootIndex();
    if (d->model->rowCount(root) < 1 || d->model->columnCount(root) < 1) {
        d->horizontalBar->setRange(0, 0);
        d->verticalBar->setRange(0, 0);
    } else {
        const CkuvSize step = d->itemSize(viewOptions(), d->model->index(0, d->column, root));
        const CkuvSize csize = d->contents;
        CkuvSize vsize = d->viewportWidget->size();
        const CkuvSize most = maximumViewportSize();
        if (most.width() >= csize.width() && most.height() >= csize.height())
            vsize = most;
        auto set = [d](CkuvScrollBar *bar, bool perItem, int view, int contents, int itemExtent) {
            if (perItem) {
                // The bar counts rows along the flow, or segments across it.
                const Positions positions{d, d->wrap};
                const int n = positions.count();
                if (n < 2) {
                    bar->setRange(0, 0);
                    return;
                }
                const int pages =
                    d->perItemScrollingPageSteps(view, contents, d->wrap, positions[n - 1] - positions[n - 2]);
                bar->setSingleStep(1);
                bar->setPageStep(pages);
                bar->setRange(0, std::max(0, n - pages));
            } else {
                bar->setSingleStep(std::max(1, itemExtent + d->spacing));
                bar->setPageStep(view);
                bar->setRange(0, std::max(0, contents - view));
            }
        };
        set(d->horizontalBar, d->horizontalPerItem(), vsize.width(), csize.width(), step.width());
        set(d->verticalBar, d->verticalPerItem(), vsize.height(), csize.height(), step.height());
    }
    d->geometryRecursionBlock = false;
    CkuvAbstractItemView::updateGeometries();
    if (d->movement == Static && !d->wrap) {
        // A bar that is always off leaves the contents at the viewport's size.
        d->layoutChildren();
        if (d->flow == TopToBottom && horizontalScrollBarPolicy() == KUV::ScrollBarAlwaysOff) {
            d->contents = CkuvSize(d->viewportWidget->width(), d->contents.height());
            d->horizontalBar->setRange(0, 0);
        } else if (d->flow == LeftToRight && verticalScrollBarPolicy() == KUV::ScrollBarAlwaysOff) {
            d->contents = CkuvSize(d->contents.width(), d->viewportWidget->height());
            d->verticalBar->setRange(0, 0);
        }
    }
}

void CkuvListView::scrollContentsBy(int, int)
{
    KUV_D(CkuvListView);
    d->viewportWidget->update();
    // A rubber band keeps its pressed corner in the contents; its other
    // corner stays under the pointer while the contents move.
    if (d->state == DragSelectingState && d->dragPosition.x() >= 0) {
        if (d->showElasticBand && d->selectionMode > SingleSelection)
            d->updateElasticBand();
        d->updateDragSelection();
    }
    CkuvAbstractItemView::updateGeometries();
}

void CkuvListView::mouseMoveEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvListView);
    CkuvAbstractItemView::mouseMoveEvent(e);
    if (d->state == DragSelectingState && d->showElasticBand && d->selectionMode > SingleSelection &&
        (e->buttons() & 1))
        d->updateElasticBand();
}

void CkuvListView::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvListView);
    CkuvAbstractItemView::mouseReleaseEvent(e);
    d->dragPosition = CkuvPoint(-1, -1);
    if (d->showElasticBand && d->elasticBand.isValid()) {
        const CkuvPoint off = d->offset();
        viewport()->update(d->elasticBand.translated(-off.x(), -off.y()));
        d->elasticBand = CkuvRect();
    }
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
    KUV_D(const CkuvListView);
    const int v = d->horizontalBar->value();
    const int most = d->horizontalBar->maximum();
    const bool rtl = d->rightToLeft();
    if (d->horizontalPerItem()) {
        const Positions positions{d, d->wrap};
        if (positions.count() > 0) {
            const int position = positions[positions.clamp(v)];
            return rtl ? positions[positions.clamp(most)] - position : position;
        }
    }
    return rtl ? most - v : v;
}

int CkuvListView::verticalOffset() const
{
    KUV_D(const CkuvListView);
    const int v = d->verticalBar->value();
    if (!d->verticalPerItem())
        return v;
    // The list-mode layout starts at 0: no leading spacing to take off.
    const Positions positions{d, d->wrap};
    return v >= 0 && v < positions.count() ? positions[v] : 0;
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
    CkuvRect area = d->mirrored(e->rect().translated(off.x(), off.y()));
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
        option.rect = d->mirrored(d->rects[row]).translated(-off.x(), -off.y());
        if (fullWidth)
            option.rect = d->fullWidth(option.rect);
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
    const CkuvModelIndex root = rootIndex();
    const CkuvModelIndex current = currentIndex();
    const int rows = d->model->rowCount(root);
    if (!current.isValid()) {
        for (int row = 0; row < rows; ++row)
            if (!d->rowHidden(row) && d->enabledRow(row))
                return d->model->index(row, d->column, root);
        return CkuvModelIndex();
    }
    const CkuvRect initial = rectForIndex(current);
    if (!initial.isValid())
        return d->model->index(0, d->column, root);
    CkuvRect r = initial;
    if (d->gridSize.isValid())
        r.setSize(d->gridSize);
    const CkuvSize contents = d->contents;
    // Steps r away from the current item, a rectangle at a time, until it
    // meets enabled items; the nearest of them is the answer.
    auto search = [&](int dx, int dy) -> CkuvModelIndex {
        for (;;) {
            r.translate(dx * r.width(), dy * r.height());
            if ((dx < 0 && r.right() <= 0) || (dx > 0 && r.left() >= contents.width()) ||
                (dy < 0 && r.bottom() <= 0) || (dy > 0 && r.top() >= contents.height()) || r.isEmpty())
                return current; // nothing further that way
            if (r.left() < 0)
                r.setLeft(0);
            if (r.top() < 0)
                r.setTop(0);
            if (r.right() >= contents.width())
                r.setRight(contents.width());
            if (r.bottom() >= contents.height())
                r.setBottom(contents.height());
            std::vector<int> found = d->intersectingSet(d->mirrored(r));
            d->removeCurrentAndDisabled(&found, current.row());
            if (!found.empty())
                return d->closestIndex(initial, found);
        }
    };
    const int page = d->viewportWidget->height();
    switch (action) {
    case MoveLeft: return search(-1, 0);
    case MoveRight: return search(1, 0);
    case MoveUp:
    case MovePrevious: return search(0, -1);
    case MoveDown:
    case MoveNext: return search(0, 1);
    case MovePageUp:
        r.translate(0, 2 * r.height() - page);
        if (r.top() < r.height())
            r.moveTop(r.height());
        return search(0, -1);
    case MovePageDown:
        r.translate(0, page - 2 * r.height());
        if (r.bottom() > contents.height() - r.height())
            r.moveTop(contents.height() - r.height() - r.height() + 1);
        return search(0, 1);
    case MoveHome: return d->model->index(0, d->column, root);
    case MoveEnd: return d->model->index(d->batchStartRow - 1, d->column, root);
    }
    return current;
}

void CkuvListView::setSelection(const CkuvRect &rect, int command)
{
    KUV_D(CkuvListView);
    CkuvItemSelectionModel *sm = d->selectionModel.data();
    if (!sm)
        return;
    d->executePostedLayout();
    const CkuvPoint off = d->offset();
    CkuvRect area = d->mirrored(rect.normalized().translated(off.x(), off.y()));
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
        if (n == "selectionRectVisible")
            return kuvBoolProperty(call, argv, d->showElasticBand, [this](bool v) { setSelectionRectVisible(v); });
    }
    return CkuvAbstractItemView::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
