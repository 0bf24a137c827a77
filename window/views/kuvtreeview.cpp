// Tree view: the flat list of visible rows, expansion, incremental model
// updates, painting of visible rows only, hit tests, keys and selection.

#include "window/views/kuvtreeview.h"
#include "window/views/kuvtreeview_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvheaderview_p.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <algorithm>
#include <cstdlib>

namespace Zarvik {

// The style's item-view row panel and its hint for filling the empty area
// below the rows with alternating panels.
static const CkuvBaseStyle::PrimitiveElement PrimitivePanelItemViewRow = CkuvBaseStyle::PrimitiveElement(19);
static const CkuvBaseStyle::StyleHint HintItemViewPaintAlternatingRowColorsForEmptyArea = CkuvBaseStyle::StyleHint(68);
static const int FeatureAlternate = 2;

typedef const CkuvModelIndex &I;

CkuvTreeViewPrivate::~CkuvTreeViewPrivate()
{
    openTimer.stop();
}

CkuvModelIndex CkuvTreeViewPrivate::modelIndex(int item, int column) const
{
    if (item < 0 || item >= int(viewItems.size()))
        return CkuvModelIndex();
    const CkuvModelIndex &i = viewItems[item].index;
    return column == 0 ? i : i.sibling(i.row(), column);
}

bool CkuvTreeViewPrivate::isRowHiddenIndex(const CkuvModelIndex &index) const
{
    if (hiddenIndexes.empty())
        return false;
    const CkuvModelIndex i = column0(index);
    for (const CkuvPersistentModelIndex &p : hiddenIndexes)
        if (p == i)
            return true;
    return false;
}

bool CkuvTreeViewPrivate::isSpanning(const CkuvModelIndex &index) const
{
    if (spanningIndexes.empty())
        return false;
    const CkuvModelIndex i = column0(index);
    for (const CkuvPersistentModelIndex &p : spanningIndexes)
        if (p == i)
            return true;
    return false;
}

bool CkuvTreeViewPrivate::isExpandedIndex(const CkuvModelIndex &index) const
{
    const CkuvModelIndex i = column0(index);
    auto it = std::lower_bound(expandedIndexes.begin(), expandedIndexes.end(), i,
                               [](const CkuvPersistentModelIndex &p, const CkuvModelIndex &x) { return p.index() < x; });
    if (it != expandedIndexes.end() && *it == i)
        return true;
    // The order may have drifted after structural changes: fall back to a walk.
    for (const CkuvPersistentModelIndex &p : expandedIndexes)
        if (p == i)
            return true;
    return false;
}

bool CkuvTreeViewPrivate::storeExpanded(const CkuvModelIndex &index)
{
    const CkuvModelIndex i = column0(index);
    if (isExpandedIndex(i))
        return false;
    auto it = std::lower_bound(expandedIndexes.begin(), expandedIndexes.end(), i,
                               [](const CkuvPersistentModelIndex &p, const CkuvModelIndex &x) { return p.index() < x; });
    expandedIndexes.insert(it, CkuvPersistentModelIndex(i));
    return true;
}

static void sortPersistent(std::vector<CkuvPersistentModelIndex> &v)
{
    std::sort(v.begin(), v.end(),
              [](const CkuvPersistentModelIndex &a, const CkuvPersistentModelIndex &b) { return a.index() < b.index(); });
}

int CkuvTreeViewPrivate::indexRowSizeHint(const CkuvModelIndex &index) const
{
    KUV_M(const CkuvTreeView);
    if (!index.isValid())
        return 0;
    CkuvStyleOptionViewItemV4 option = const_cast<CkuvTreeView *>(m)->viewOptions();
    int h = 0;
    const int columns = header ? header->count() : 1;
    const int last = isSpanning(index) ? 0 : columns - 1;
    for (int c = 0; c <= std::max(0, last); ++c) {
        if (header && header->isSectionHidden(c))
            continue;
        const CkuvModelIndex cell = c == 0 ? index : index.sibling(index.row(), c);
        if (!cell.isValid())
            continue;
        if (CkuvAbstractItemDelegate *delegate = delegateForIndex(cell))
            h = std::max(h, delegate->sizeHint(option, cell).height());
    }
    return std::max(1, std::min(h, int(MaximumExtent)));
}

int CkuvTreeViewPrivate::itemHeight(int item) const
{
    if (uniformRowHeights && defaultItemHeight > 0)
        return defaultItemHeight;
    if (item < 0 || item >= int(viewItems.size()))
        return 0;
    CkuvTreeViewItem &e = const_cast<CkuvTreeViewItem &>(viewItems[item]);
    if (e.height <= 0 && e.index.isValid())
        e.height = indexRowSizeHint(e.index);
    return std::max(e.height, 0);
}

int CkuvTreeViewPrivate::parentItem(int item) const
{
    if (item <= 0 || item >= int(viewItems.size()))
        return -1;
    const int level = viewItems[item].level;
    if (level == 0)
        return -1;
    for (int i = item - 1; i >= 0; --i)
        if (viewItems[i].level == level - 1)
            return i;
    return -1;
}

void CkuvTreeViewPrivate::addTotal(int item, int delta)
{
    for (int i = item; i >= 0; i = parentItem(i))
        viewItems[i].total += delta;
}

// Appends to out the visible children of parent, each followed by its own
// subtree when it is expanded (or when all is set, marking it expanded).
static void buildSubtree(CkuvTreeViewPrivate *d, const CkuvModelIndex &parent, int level, bool all,
                         std::vector<CkuvTreeViewItem> &out)
{
    const int n = d->model->rowCount(parent);
    for (int row = 0; row < n; ++row) {
        const CkuvModelIndex idx = d->model->index(row, 0, parent);
        if (!idx.isValid() || d->isRowHiddenIndex(idx))
            continue;
        const size_t at = out.size();
        out.push_back(CkuvTreeViewItem());
        out[at].index = idx;
        out[at].level = level;
        out[at].spanning = d->isSpanning(idx);
        bool open = false;
        if (all) {
            open = true;
            d->collectAll->push_back(idx);
        } else if (!d->expandedIndexes.empty() && d->model->hasChildren(idx)) {
            open = d->isExpandedIndex(idx);
        }
        if (open) {
            out[at].expanded = true;
            if (d->model->hasChildren(idx))
                buildSubtree(d, idx, level + 1, all, out);
            out[at].total = int(out.size() - at - 1);
        }
    }
}

void CkuvTreeViewPrivate::layout(int item)
{
    KUV_ASSERT(item >= -1 && item < int(viewItems.size()));
    const CkuvModelIndex parent = item == -1 ? root.index() : viewItems[item].index;
    const int level = item == -1 ? 0 : viewItems[item].level + 1;
    std::vector<CkuvTreeViewItem> block;
    if (model->hasChildren(parent))
        buildSubtree(this, parent, level, false, block);
    if (item == -1 && uniformRowHeights && !block.empty())
        defaultItemHeight = indexRowSizeHint(block.front().index);
    if (block.empty())
        return;
    viewItems.insert(viewItems.begin() + (item + 1), block.begin(), block.end());
    if (item >= 0)
        addTotal(item, int(block.size()));
}

int CkuvTreeViewPrivate::viewIndex(const CkuvModelIndex &index) const
{
    if (!index.isValid() || viewItems.empty() || index.model() != model)
        return -1;
    const CkuvModelIndex i = column0(index);
    const int n = int(viewItems.size());
    // Most lookups are for the last hit or its neighbours, or for rows on
    // screen: try those first.
    for (int k = lastViewedItem - 1; k <= lastViewedItem + 1; ++k)
        if (k >= 0 && k < n && viewItems[k].index == i) {
            lastViewedItem = k;
            return k;
        }
    const int start = std::max(0, firstVisibleItem() - 100);
    for (int k = start; k < n; ++k)
        if (viewItems[k].index == i) {
            lastViewedItem = k;
            return k;
        }
    for (int k = 0; k < start && k < n; ++k)
        if (viewItems[k].index == i) {
            lastViewedItem = k;
            return k;
        }
    return -1;
}

int CkuvTreeViewPrivate::coordinateForItem(int item) const
{
    const long long v = verticalBar->value();
    const long long h = defaultItemHeight;
    if (verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
        if (uniformRowHeights && defaultItemHeight > 0)
            return clampCoordinate(h * item - v);
        long long y = 0;
        for (int i = 0; i < item; ++i)
            y += itemHeight(i);
        return clampCoordinate(y - v);
    }
    if (uniformRowHeights && defaultItemHeight > 0)
        return clampCoordinate(h * (item - v));
    long long y = 0;
    if (item < v) {
        for (int i = item; i < v; ++i)
            y -= itemHeight(i);
    } else {
        for (int i = int(v); i < item; ++i)
            y += itemHeight(i);
    }
    return clampCoordinate(y);
}

int CkuvTreeViewPrivate::itemAtCoordinate(int y) const
{
    const int n = int(viewItems.size());
    if (n == 0)
        return -1;
    const int v = verticalBar->value();
    const long long at = (long long)y + v; // contents y in per-pixel scrolling
    if (uniformRowHeights && defaultItemHeight > 0) {
        long long i;
        if (verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
            if (at < 0)
                return -1;
            i = at / defaultItemHeight;
        } else {
            i = v + (y >= 0 ? y / defaultItemHeight : -((-(long long)y + defaultItemHeight - 1) / defaultItemHeight));
        }
        return i < 0 || i >= n ? -1 : int(i);
    }
    if (verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
        long long s = 0;
        for (int i = 0; i < n; ++i) {
            s += itemHeight(i);
            if (at < s)
                return i;
        }
        return -1;
    }
    if (y >= 0) {
        if (v >= n)
            return -1;
        long long s = 0;
        for (int i = v; i < n; ++i) {
            s += itemHeight(i);
            if (y < s)
                return i;
        }
        return -1;
    }
    long long s = 0;
    for (int i = v - 1; i >= 0; --i) {
        s -= itemHeight(i);
        if (y >= s)
            return i;
    }
    return -1;
}

int CkuvTreeViewPrivate::firstVisibleItem(int *offset) const
{
    const int n = int(viewItems.size());
    const int v = verticalBar->value();
    if (verticalScrollMode == CkuvAbstractItemView::ScrollPerPixel) {
        if (uniformRowHeights && defaultItemHeight > 0) {
            if (offset)
                *offset = -(v % defaultItemHeight);
            const int i = v / defaultItemHeight;
            return i < n ? i : -1;
        }
        long long s = 0;
        for (int i = 0; i < n; ++i) {
            const int h = itemHeight(i);
            s += h;
            if (v < s) {
                if (offset)
                    *offset = int(s - v - h);
                return i;
            }
        }
        return -1;
    }
    if (offset)
        *offset = 0;
    return v >= 0 && v < n ? v : -1;
}

int CkuvTreeViewPrivate::pageUp(int item) const
{
    const int i = itemAtCoordinate(coordinateForItem(item) - viewportWidget->height());
    return i == -1 ? 0 : i;
}

int CkuvTreeViewPrivate::pageDown(int item) const
{
    const int i = itemAtCoordinate(coordinateForItem(item) + viewportWidget->height());
    return i == -1 ? int(viewItems.size()) - 1 : i;
}

bool CkuvTreeViewPrivate::hasVisibleChildren(const CkuvModelIndex &parent) const
{
    if (!model->hasChildren(parent))
        return false;
    if (hiddenIndexes.empty())
        return true;
    const int n = model->rowCount(parent);
    if (n == 0)
        return true;
    for (int r = 0; r < n; ++r)
        if (!isRowHiddenIndex(model->index(r, 0, parent)))
            return true;
    return false;
}

void CkuvTreeViewPrivate::expand(int item, bool emitSignal)
{
    KUV_M(CkuvTreeView);
    if (item < 0 || item >= int(viewItems.size()) || viewItems[item].expanded)
        return;
    const bool animate = emitSignal && animationsEnabled;
    if (animate) {
        prepareAnimatedOperation(item, AnimatedOperation::Expand);
        // Ending an earlier animation may have changed the list.
        if (item >= int(viewItems.size()) || viewItems[item].expanded)
            return;
    }
    const CkuvAbstractItemView::State old = state;
    state = CkuvAbstractItemView::ExpandingState;
    const CkuvModelIndex index = viewItems[item].index;
    storeExpanded(index);
    viewItems[item].expanded = true;
    layout(item);
    state = old;
    if (animate)
        beginAnimatedOperation();
    else if (emitSignal)
        m->transmit<void, I>(index, "expanded(const CkuvModelIndex&)");
    if (model->canFetchMore(index))
        model->fetchMore(index);
}

void CkuvTreeViewPrivate::collapse(int item, bool emitSignal)
{
    KUV_M(CkuvTreeView);
    if (item < 0 || item >= int(viewItems.size()) || expandedIndexes.empty())
        return;
    const CkuvModelIndex index = viewItems[item].index;
    auto it = std::find_if(expandedIndexes.begin(), expandedIndexes.end(),
                           [&](const CkuvPersistentModelIndex &p) { return p == index; });
    if (it == expandedIndexes.end() || !viewItems[item].expanded)
        return;
    const bool animate = emitSignal && animationsEnabled;
    if (animate) {
        const CkuvPersistentModelIndex kept = *it;
        prepareAnimatedOperation(item, AnimatedOperation::Collapse);
        // Ending an earlier animation may have changed the list.
        it = std::find(expandedIndexes.begin(), expandedIndexes.end(), kept);
        if (item >= int(viewItems.size()) || it == expandedIndexes.end() || !viewItems[item].expanded)
            return;
    }
    const CkuvAbstractItemView::State old = state;
    state = CkuvAbstractItemView::CollapsingState;
    expandedIndexes.erase(it);
    viewItems[item].expanded = false;
    const int total = viewItems[item].total;
    addTotal(item, -total);
    viewItems.erase(viewItems.begin() + item + 1, viewItems.begin() + item + 1 + total);
    state = old;
    if (animate)
        beginAnimatedOperation();
    else if (emitSignal)
        m->transmit<void, I>(index, "collapsed(const CkuvModelIndex&)");
}

int CkuvTreeViewPrivate::blockHeight(int item) const
{
    int h = 0;
    const int end = std::min(item + 1 + viewItems[item].total, int(viewItems.size()));
    for (int i = item + 1; i < end; ++i)
        h += uniformRowHeights && defaultItemHeight > 0 ? defaultItemHeight : itemHeight(i);
    return h;
}

void CkuvTreeViewPrivate::prepareAnimatedOperation(int item, AnimatedOperation::Type type)
{
    // An animation still running ends first, so that its signal is not lost.
    if (state == CkuvAbstractItemView::AnimatingState) {
        timeLine->stop();
        endAnimatedOperation();
    }
    if (item < 0 || item >= int(viewItems.size()))
        return;
    AnimatedOperation &op = animatedOperation;
    op.type = type;
    op.item = item;
    op.index = viewItems[item].index;
    const int rowHeight = uniformRowHeights && defaultItemHeight > 0 ? defaultItemHeight : itemHeight(item);
    op.top = coordinateForItem(item) + rowHeight;
    CkuvRect rect = viewportWidget->rect();
    rect.moveTop(op.top);
    if (type == AnimatedOperation::Collapse) {
        op.height = blockHeight(item);
        rect.setHeight(op.height);
    }
    op.before = renderTreeToPixmap(rect);
}

void CkuvTreeViewPrivate::beginAnimatedOperation()
{
    AnimatedOperation &op = animatedOperation;
    CkuvRect rect = viewportWidget->rect();
    if (op.type == AnimatedOperation::Expand) {
        op.height = op.item < int(viewItems.size()) ? blockHeight(op.item) : 0;
        rect.setHeight(op.height);
    }
    rect.moveTop(op.top);
    op.after = renderTreeToPixmap(rect);
    timeLine->stop();
    timeLine->setDuration(250);
    timeLine->setFrameRange(op.top, op.top + op.height);
    state = CkuvAbstractItemView::AnimatingState;
    timeLine->start();
}

void CkuvTreeViewPrivate::endAnimatedOperation()
{
    KUV_M(CkuvTreeView);
    AnimatedOperation &op = animatedOperation;
    op.before = CkuvImage();
    op.after = CkuvImage();
    state = CkuvAbstractItemView::NoState;
    const CkuvModelIndex index = op.index;
    op.index = CkuvPersistentModelIndex();
    // The row's own index, also when the list was rebuilt meanwhile; a row
    // removed meanwhile gets no signal.
    if (index.isValid())
        m->transmit<void, I>(index, op.type == AnimatedOperation::Collapse ? "collapsed(const CkuvModelIndex&)"
                                                                             : "expanded(const CkuvModelIndex&)");
    m->updateGeometries();
    viewportWidget->update();
}

CkuvImage CkuvTreeViewPrivate::renderTreeToPixmap(const CkuvRect &rect) const
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return CkuvImage();
    CkuvImage image(rect.width(), rect.height(), KUV::FormatArgb32);
    CkuvPainter painter(&image);
    painter.setPen(CkuvPen(KUV::NoLine));
    painter.setBrush(viewportWidget->palette().brush(CkuvPalette::Current, CkuvPalette::Base));
    painter.drawRect(0, 0, rect.width(), rect.height());
    painter.translate(0, -rect.top());
    drawTree(&painter, rect);
    return image;
}

void CkuvTreeViewPrivate::reexpandChildren(const CkuvModelIndex &parent)
{
    std::vector<int> positions;
    for (size_t k = 0; k < expandedIndexes.size();) {
        if (!expandedIndexes[k].isValid()) {
            expandedIndexes.erase(expandedIndexes.begin() + k);
            continue;
        }
        if (expandedIndexes[k].parent() == parent) {
            const int v = viewIndex(expandedIndexes[k].index());
            if (v >= 0)
                positions.push_back(v);
        }
        ++k;
    }
    std::sort(positions.rbegin(), positions.rend());
    for (int p : positions)
        expand(p, false);
}

// The sibling entries of parent's block from list position from on take the
// model's current index of their row: rows shift when rows come and go.
void CkuvTreeViewPrivate::refreshSiblings(int parentItemPos, const CkuvModelIndex &parent, int from)
{
    const int end = parentItemPos < 0 ? int(viewItems.size()) : parentItemPos + 1 + viewItems[parentItemPos].total;
    const int level = parentItemPos < 0 ? 0 : viewItems[parentItemPos].level + 1;
    (void)level;
    std::vector<int> positions;
    for (int i = from; i < end; i += viewItems[i].total + 1)
        positions.push_back(i);
    // Rows of the remaining children in model order: the list keeps that
    // order, skipping hidden rows.
    const int n = model->rowCount(parent);
    int row = 0;
    size_t k = 0;
    // The first refreshed entry follows the previous sibling's row.
    if (from > (parentItemPos < 0 ? 0 : parentItemPos + 1)) {
        int prev = parentItemPos < 0 ? 0 : parentItemPos + 1;
        int last = prev;
        for (int i = prev; i < from; i += viewItems[i].total + 1)
            last = i;
        row = viewItems[last].index.row() + 1;
    }
    for (; row < n && k < positions.size(); ++row) {
        const CkuvModelIndex idx = model->index(row, 0, parent);
        if (isRowHiddenIndex(idx))
            continue;
        viewItems[positions[k]].index = idx;
        ++k;
    }
}

void CkuvTreeViewPrivate::rowsRemoved(const CkuvModelIndex &parent, int start, int end)
{
    KUV_M(CkuvTreeView);
    (void)start;
    (void)end;
    if (!delayedLayout && removedBlock[1] >= -1 && removedBlock[0] != -2) {
        const int p = removedBlock[0];
        const int at = removedBlock[1];
        if (at >= 0)
            refreshSiblings(p, parent, at);
    }
    removedBlock[0] = removedBlock[1] = -1;
    for (size_t k = 0; k < expandedIndexes.size();)
        if (!expandedIndexes[k].isValid())
            expandedIndexes.erase(expandedIndexes.begin() + k);
        else
            ++k;
    if (viewItems.empty())
        defaultItemHeight = -1;
    m->updateGeometries();
    viewportWidget->update();
}

void CkuvTreeViewPrivate::columnsChanged()
{
    viewItems.clear();
    doDelayedItemsLayout();
}

void CkuvTreeViewPrivate::modelLayoutChanged()
{
    viewItems.clear();
    sortPersistent(expandedIndexes);
    doDelayedItemsLayout();
}

void CkuvTreeViewPrivate::modelAboutToBeReset()
{
    viewItems.clear();
}

// ---- the view ---------------------------------------------------------------

CkuvTreeView::CkuvTreeView(CkuvWidget *parent) : CkuvAbstractItemView(new CkuvTreeViewPrivate, parent)
{
    initialize();
}

CkuvTreeView::CkuvTreeView(CkuvTreeViewPrivate *dd, CkuvWidget *parent) : CkuvAbstractItemView(dd, parent)
{
    initialize();
}

void CkuvTreeView::initialize()
{
    m_className = "CkuvTreeView";
    storeherits("CkuvTreeView");
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    CkuvHeaderView *h = new CkuvHeaderView(KUV::Horizontal, this);
    h->setMovable(true);
    h->setStretchLastSection(true);
    h->setDefaultAlignment(0x81);
    setHeader(h);
    KUV_D(CkuvTreeView);
    CkuvConnection::connection(d->timeLine, "frameChanged(int)", this, [d](int) { d->viewportWidget->update(); });
    CkuvConnection::connection(d->timeLine, "finished()", this, [d]() { d->endAnimatedOperation(); });
}

bool CkuvTreeView::isAnimated() const
{
    return d_func()->animationsEnabled;
}

void CkuvTreeView::setAnimated(bool enable)
{
    d_func()->animationsEnabled = enable;
}

bool CkuvTreeView::wordWrap() const
{
    return d_func()->wrapItemText;
}

void CkuvTreeView::setWordWrap(bool on)
{
    KUV_D(CkuvTreeView);
    if (d->wrapItemText == on)
        return;
    d->wrapItemText = on;
    d->doDelayedItemsLayout();
}

int CkuvTreeView::autoExpandDelay() const
{
    return d_func()->autoExpandDelay;
}

void CkuvTreeView::setAutoExpandDelay(int delay)
{
    d_func()->autoExpandDelay = delay;
}

CkuvTreeView::~CkuvTreeView() {}

CkuvHeaderView *CkuvTreeView::header() const
{
    return d_func()->header;
}

void CkuvTreeView::setHeader(CkuvHeaderView *header)
{
    KUV_D(CkuvTreeView);
    if (!header || header == d->header)
        return;
    if (d->header && d->header->parent() == this)
        delete d->header;
    d->header = header;
    header->setParent(this);
    if (!header->model())
        header->setModel(model());
    if (selectionModel())
        header->setSelectionModel(selectionModel());
    CkuvConnection::connection(header, "sectionResized(int,int,int)", this, [this](int, int, int) {
        updateGeometries();
        viewport()->update();
    });
    CkuvConnection::connection(header, "sectionMoved(int,int,int)", this, [this](int, int, int) {
        viewport()->update();
    });
    CkuvConnection::connection(header, "sectionCountChanged(int,int)", this, [this, d](int, int) {
        // While a model is being deleted the header may drop it first.
        if (d->header->model() == model())
            updateGeometries();
    });
    CkuvConnection::connection(header, "sectionHandleDoubleClicked(int)", this,
                               [this](int l) { resizeColumnToContents(l); });
    // The header's height follows its font and visibility: the rows move.
    CkuvConnection::connection(header, "geometriesChanged()", this, [this]() { updateGeometries(); });
    CkuvConnection::connection(header, "sectionClicked(int)", this, [d](int l) {
        if (d->sortingEnabled)
            d->header->d_func()->flipSortIndicator(l);
    });
    CkuvConnection::connection(header, "sortIndicatorChanged(int,KUV::SortOrder)", this,
                               [this, d](int l, KUV::SortOrder) {
                                   if (d->sortingEnabled)
                                       sortByColumn(l);
                               });
    updateGeometries();
}

int CkuvTreeView::indentation() const
{
    return d_func()->indent;
}
void CkuvTreeView::setIndentation(int i)
{
    KUV_D(CkuvTreeView);
    if (i == d->indent)
        return;
    d->indent = i;
    viewport()->update();
}
bool CkuvTreeView::rootIsDecorated() const
{
    return d_func()->rootDecoration;
}
void CkuvTreeView::setRootIsDecorated(bool show)
{
    KUV_D(CkuvTreeView);
    if (show == d->rootDecoration)
        return;
    d->rootDecoration = show;
    viewport()->update();
}
bool CkuvTreeView::uniformRowHeights() const
{
    return d_func()->uniformRowHeights;
}
void CkuvTreeView::setUniformRowHeights(bool uniform)
{
    d_func()->uniformRowHeights = uniform;
}
bool CkuvTreeView::itemsExpandable() const
{
    return d_func()->itemsExpandable;
}
void CkuvTreeView::setItemsExpandable(bool enable)
{
    d_func()->itemsExpandable = enable;
}
bool CkuvTreeView::expandsOnDoubleClick() const
{
    return d_func()->expandsOnDoubleClick;
}
void CkuvTreeView::setExpandsOnDoubleClick(bool enable)
{
    d_func()->expandsOnDoubleClick = enable;
}
bool CkuvTreeView::isSortingEnabled() const
{
    return d_func()->sortingEnabled;
}
void CkuvTreeView::setSortingEnabled(bool enable)
{
    KUV_D(CkuvTreeView);
    d->header->setSortIndicatorShown(enable);
    d->header->setClickable(enable);
    d->sortingEnabled = enable;
    if (enable)
        sortByColumn(d->header->sortIndicatorSection(), d->header->sortIndicatorOrder());
}
bool CkuvTreeView::allColumnsShowFocus() const
{
    return d_func()->allColumnsShowFocus;
}
void CkuvTreeView::setAllColumnsShowFocus(bool enable)
{
    d_func()->allColumnsShowFocus = enable;
    viewport()->update();
}
bool CkuvTreeView::isHeaderHidden() const
{
    return d_func()->header->isHidden();
}
void CkuvTreeView::setHeaderHidden(bool hide)
{
    if (hide)
        d_func()->header->hide();
    else
        d_func()->header->show();
    updateGeometries();
}

void CkuvTreeView::sortByColumn(int column, KUV::SortOrder order)
{
    KUV_D(CkuvTreeView);
    const bool was = d->sortingEnabled;
    d->sortingEnabled = true; // the indicator's signal sorts
    if (d->header->sortIndicatorSection() == column && d->header->sortIndicatorOrder() == order)
        d->model->sort(column, order);
    else
        d->header->setSortIndicator(column, order);
    d->sortingEnabled = was;
}

void CkuvTreeView::sortByColumn(int column)
{
    KUV_D(CkuvTreeView);
    if (column == -1)
        return;
    d->model->sort(column, d->header->sortIndicatorOrder());
}

int CkuvTreeView::rowHeight(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    const int item = d->viewIndex(index);
    return item < 0 ? 0 : d->itemHeight(item);
}

int CkuvTreeView::visualIndex(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    return d->viewIndex(index);
}

int CkuvTreeView::columnViewportPosition(int column) const
{
    return d_func()->header->sectionViewportPosition(column);
}
int CkuvTreeView::columnWidth(int column) const
{
    return d_func()->header->sectionSize(column);
}
void CkuvTreeView::setColumnWidth(int column, int width)
{
    d_func()->header->resizeSection(column, width);
}
void CkuvTreeView::resizeColumnToContents(int column)
{
    CkuvHeaderView *h = d_func()->header;
    if (column < 0 || column >= h->count())
        return;
    h->resizeSection(column, std::max(sizeHintForColumn(column), h->sectionSizeHint(column)));
}

int CkuvTreeView::columnAt(int x) const
{
    return d_func()->header->logicalIndexAt(x);
}
bool CkuvTreeView::isColumnHidden(int column) const
{
    return d_func()->header->isSectionHidden(column);
}
void CkuvTreeView::setColumnHidden(int column, bool hide)
{
    CkuvHeaderView *h = d_func()->header;
    if (column < 0 || column >= h->count())
        return;
    h->setSectionHidden(column, hide);
}
void CkuvTreeView::hideColumn(int column)
{
    d_func()->header->setSectionHidden(column, true);
}
void CkuvTreeView::showColumn(int column)
{
    d_func()->header->setSectionHidden(column, false);
}

bool CkuvTreeView::isRowHidden(int row, const CkuvModelIndex &parent) const
{
    KUV_D(const CkuvTreeView);
    return d->isRowHiddenIndex(d->model->index(row, 0, parent));
}

void CkuvTreeView::setRowHidden(int row, const CkuvModelIndex &parent, bool hide)
{
    KUV_D(CkuvTreeView);
    const CkuvModelIndex index = d->model->index(row, 0, parent);
    if (!index.isValid() || hide == d->isRowHiddenIndex(index))
        return;
    if (hide) {
        d->hiddenIndexes.push_back(CkuvPersistentModelIndex(index));
        // Cut the row and its subtree from the list.
        const int item = d->viewIndex(index);
        if (item >= 0 && !d->delayedLayout) {
            const int n = 1 + d->viewItems[item].total;
            const int p = d->parentItem(item);
            d->viewItems.erase(d->viewItems.begin() + item, d->viewItems.begin() + item + n);
            if (p >= 0)
                d->addTotal(p, -n);
        }
    } else {
        for (size_t k = 0; k < d->hiddenIndexes.size(); ++k)
            if (d->hiddenIndexes[k] == index) {
                d->hiddenIndexes.erase(d->hiddenIndexes.begin() + k);
                break;
            }
        d->viewItems.clear();
        d->doDelayedItemsLayout();
    }
    updateGeometries();
    viewport()->update();
}

bool CkuvTreeView::isFirstColumnSpanned(int row, const CkuvModelIndex &parent) const
{
    KUV_D(const CkuvTreeView);
    return d->isSpanning(d->model->index(row, 0, parent));
}

void CkuvTreeView::setFirstColumnSpanned(int row, const CkuvModelIndex &parent, bool span)
{
    KUV_D(CkuvTreeView);
    const CkuvModelIndex index = d->model->index(row, 0, parent);
    if (!index.isValid() || span == d->isSpanning(index))
        return;
    if (span) {
        d->spanningIndexes.push_back(CkuvPersistentModelIndex(index));
    } else {
        for (size_t k = 0; k < d->spanningIndexes.size(); ++k)
            if (d->spanningIndexes[k] == index) {
                d->spanningIndexes.erase(d->spanningIndexes.begin() + k);
                break;
            }
    }
    const int item = d->viewIndex(index);
    if (item >= 0) {
        d->viewItems[item].spanning = span;
        d->viewItems[item].height = 0;
    }
    viewport()->update();
}

bool CkuvTreeView::isExpanded(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    return index.isValid() && d->isExpandedIndex(index);
}

void CkuvTreeView::setExpanded(const CkuvModelIndex &index, bool expand)
{
    if (expand)
        this->expand(index);
    else
        collapse(index);
}

void CkuvTreeView::expand(const CkuvModelIndex &index)
{
    KUV_D(CkuvTreeView);
    if (!d->isIndexValid(index))
        return;
    d->executePostedLayout();
    const int item = d->viewIndex(index);
    if (item != -1) {
        d->expand(item, true);
        if (d->state != AnimatingState) {
            updateGeometries();
            viewport()->update();
        }
    } else if (d->storeExpanded(index)) {
        transmit<void, I>(index, "expanded(const CkuvModelIndex&)");
    }
}

void CkuvTreeView::collapse(const CkuvModelIndex &index)
{
    KUV_D(CkuvTreeView);
    if (!d->isIndexValid(index))
        return;
    d->executePostedLayout();
    const int item = d->viewIndex(index);
    if (item != -1) {
        d->collapse(item, true);
        if (d->state != AnimatingState) {
            updateGeometries();
            viewport()->update();
        }
        return;
    }
    const CkuvModelIndex i = d->column0(index);
    for (size_t k = 0; k < d->expandedIndexes.size(); ++k)
        if (d->expandedIndexes[k] == i) {
            d->expandedIndexes.erase(d->expandedIndexes.begin() + k);
            transmit<void, I>(index, "collapsed(const CkuvModelIndex&)");
            return;
        }
}

void CkuvTreeView::expandAll()
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    d->clearExpanded();
    d->delayedLayout = false;
    // One depth-first pass: every row is listed once, expanded.
    std::vector<CkuvTreeViewItem> items;
    std::vector<CkuvModelIndex> all;
    d->collectAll = &all;
    buildSubtree(d, rootIndex(), 0, true, items);
    d->collectAll = nullptr;
    d->viewItems.swap(items);
    if (d->uniformRowHeights && !d->viewItems.empty())
        d->defaultItemHeight = d->indexRowSizeHint(d->viewItems.front().index);
    // Made persistent in index order: each lands at the end of the model's
    // sorted store instead of moving what is there.
    std::sort(all.begin(), all.end());
    d->expandedIndexes.reserve(all.size());
    for (const CkuvModelIndex &i : all)
        d->expandedIndexes.push_back(CkuvPersistentModelIndex(i));
    updateGeometries();
    viewport()->update();
}

void CkuvTreeView::collapseAll()
{
    KUV_D(CkuvTreeView);
    d->clearExpanded();
    d->viewItems.clear();
    doItemsLayout();
}

void CkuvTreeView::expandToDepth(int depth)
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    d->clearExpanded();
    d->delayedLayout = false;
    d->layout(-1);
    for (size_t i = 0; i < d->viewItems.size(); ++i) {
        if (unsigned(d->viewItems[i].level) > unsigned(depth) || d->viewItems[i].expanded)
            continue;
        d->viewItems[i].expanded = true;
        d->storeExpanded(d->viewItems[i].index);
        d->layout(int(i));
    }
    updateGeometries();
    viewport()->update();
}

CkuvModelIndex CkuvTreeView::indexAbove(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    const int i = d->viewIndex(index);
    return i > 0 ? d->modelIndex(i - 1, index.column()) : CkuvModelIndex();
}

CkuvModelIndex CkuvTreeView::indexBelow(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    const int i = d->viewIndex(index);
    return i >= 0 ? d->modelIndex(i + 1, index.column()) : CkuvModelIndex();
}

void CkuvTreeView::setModel(CkuvAbstractItemModel *model)
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    d->clearExpanded();
    d->hiddenIndexes.clear();
    d->spanningIndexes.clear();
    d->defaultItemHeight = -1;
    d->header->setModel(model);
    CkuvAbstractItemView::setModel(model);
}

void CkuvTreeView::setSelectionModel(CkuvItemSelectionModel *selectionModel)
{
    KUV_D(CkuvTreeView);
    if (!selectionModel)
        return;
    d->header->setSelectionModel(selectionModel);
    CkuvAbstractItemView::setSelectionModel(selectionModel);
}

void CkuvTreeView::setRootIndex(const CkuvModelIndex &index)
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    d->header->setRootIndex(index);
    CkuvAbstractItemView::setRootIndex(index);
}

void CkuvTreeView::reset()
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    d->clearExpanded();
    d->hiddenIndexes.clear();
    d->spanningIndexes.clear();
    d->defaultItemHeight = -1;
    CkuvAbstractItemView::reset();
}

void CkuvTreeView::doItemsLayout()
{
    KUV_D(CkuvTreeView);
    d->viewItems.clear();
    sortPersistent(d->expandedIndexes);
    for (size_t k = 0; k < d->expandedIndexes.size();)
        if (!d->expandedIndexes[k].isValid())
            d->expandedIndexes.erase(d->expandedIndexes.begin() + k);
        else
            ++k;
    if (d->model->hasChildren(rootIndex()))
        d->layout(-1);
    CkuvAbstractItemView::doItemsLayout();
    d->header->doItemsLayout();
}

void CkuvTreeView::selectAll()
{
    KUV_D(CkuvTreeView);
    if (!d->selectionModel.data())
        return;
    d->executePostedLayout();
    if (d->viewItems.empty())
        return;
    d->select(d->viewItems.front().index, d->viewItems.back().index,
              CkuvItemSelectionModel::ClearAndSelect | CkuvItemSelectionModel::Rows);
}

void CkuvTreeView::dataChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight)
{
    KUV_D(CkuvTreeView);
    if (!d->delayedLayout && topLeft.isValid()) {
        const int rows = bottomRight.row() - topLeft.row() + 1;
        if (rows > 64) {
            for (CkuvTreeViewItem &e : d->viewItems)
                e.height = 0;
        } else {
            for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
                const int i = d->viewIndex(topLeft.sibling(r, 0));
                if (i >= 0)
                    d->viewItems[i].height = 0;
                if (i == 0 && d->uniformRowHeights)
                    d->defaultItemHeight = d->indexRowSizeHint(d->viewItems[0].index);
            }
        }
    }
    CkuvAbstractItemView::dataChanged(topLeft, bottomRight);
}

void CkuvTreeView::rowsInserted(const CkuvModelIndex &parent, int start, int end)
{
    KUV_D(CkuvTreeView);
    if (d->delayedLayout) {
        CkuvAbstractItemView::rowsInserted(parent, start, end);
        return;
    }
    const bool atRoot = parent == rootIndex();
    const int p = atRoot ? -1 : d->viewIndex(parent);
    if (!atRoot && (p < 0 || !d->viewItems[p].expanded)) {
        if (p >= 0)
            viewport()->update();
        CkuvAbstractItemView::rowsInserted(parent, start, end);
        return;
    }
    const int level = atRoot ? 0 : d->viewItems[p].level + 1;
    const int blockEnd = atRoot ? int(d->viewItems.size()) : p + 1 + d->viewItems[p].total;
    int pos = atRoot ? 0 : p + 1;
    while (pos < blockEnd && d->viewItems[pos].index.row() < start)
        pos += d->viewItems[pos].total + 1;
    std::vector<CkuvTreeViewItem> block;
    for (int row = start; row <= end; ++row) {
        const CkuvModelIndex idx = d->model->index(row, 0, parent);
        if (!idx.isValid() || d->isRowHiddenIndex(idx))
            continue;
        CkuvTreeViewItem e;
        e.index = idx;
        e.level = level;
        block.push_back(e);
    }
    const bool wasEmpty = d->viewItems.empty();
    d->viewItems.insert(d->viewItems.begin() + pos, block.begin(), block.end());
    if (p >= 0)
        d->addTotal(p, int(block.size()));
    d->refreshSiblings(p, parent, pos + int(block.size()));
    if (wasEmpty && d->uniformRowHeights && !d->viewItems.empty())
        d->defaultItemHeight = d->indexRowSizeHint(d->viewItems.front().index);
    CkuvAbstractItemView::rowsInserted(parent, start, end);
}

void CkuvTreeView::rowsAboutToBeRemoved(const CkuvModelIndex &parent, int start, int end)
{
    KUV_D(CkuvTreeView);
    CkuvAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    d->removedBlock[0] = d->removedBlock[1] = -1;
    if (d->delayedLayout)
        return;
    const bool atRoot = parent == rootIndex();
    const int p = atRoot ? -1 : d->viewIndex(parent);
    if (!atRoot && (p < 0 || !d->viewItems[p].expanded))
        return;
    const int blockEnd = atRoot ? int(d->viewItems.size()) : p + 1 + d->viewItems[p].total;
    int a = atRoot ? 0 : p + 1;
    while (a < blockEnd && d->viewItems[a].index.row() < start)
        a += d->viewItems[a].total + 1;
    int b = a;
    while (b < blockEnd && d->viewItems[b].index.row() <= end)
        b += d->viewItems[b].total + 1;
    // One cut for the whole block, however many rows it holds.
    if (b > a) {
        d->viewItems.erase(d->viewItems.begin() + a, d->viewItems.begin() + b);
        if (p >= 0)
            d->addTotal(p, a - b);
    }
    d->removedBlock[0] = p;
    d->removedBlock[1] = a;
    d->lastViewedItem = 0;
}

CkuvRect CkuvTreeView::visualRect(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    if (!d->isIndexValid(index) || isIndexHidden(index))
        return CkuvRect();
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    const int item = d->viewIndex(index);
    if (item < 0)
        return CkuvRect();
    const bool spanning = d->viewItems[item].spanning;
    int x = spanning ? 0 : columnViewportPosition(index.column());
    int w = spanning ? d->header->length() : columnWidth(index.column());
    if (index.column() == 0 || spanning) {
        const int i = d->branchIndent(item);
        x += i;
        w -= i;
    }
    return CkuvRect(x, d->coordinateForItem(item), w, d->itemHeight(item));
}

void CkuvTreeView::scrollTo(const CkuvModelIndex &index, ScrollHint hint)
{
    KUV_D(CkuvTreeView);
    if (!d->isIndexValid(index))
        return;
    d->executePostedLayout();
    updateGeometries();
    const int item = d->viewIndex(index);
    if (item < 0)
        return;
    const int vh = d->viewportWidget->height();
    if (d->verticalScrollMode == ScrollPerItem) {
        const int top = d->verticalBar->value();
        int bottomFirst = item; // the first item when index sits at the bottom
        for (int y = d->itemHeight(item); bottomFirst > 0 && y + d->itemHeight(bottomFirst - 1) <= vh;)
            y += d->itemHeight(--bottomFirst);
        int centreFirst = item;
        for (int y = d->itemHeight(item) / 2; centreFirst > 0 && y + d->itemHeight(centreFirst - 1) <= vh / 2;)
            y += d->itemHeight(--centreFirst);
        int value = top;
        if (hint == PositionAtTop || (hint == EnsureVisible && item < top))
            value = item;
        else if (hint == PositionAtBottom || (hint == EnsureVisible && item >= top && bottomFirst > top))
            value = bottomFirst;
        else if (hint == PositionAtCenter)
            value = centreFirst;
        d->verticalBar->setValue(value);
    } else {
        const int y = d->coordinateForItem(item) + d->verticalBar->value();
        const int h = d->itemHeight(item);
        int value = d->verticalBar->value();
        if (hint == PositionAtTop || (hint == EnsureVisible && y < value))
            value = y;
        else if (hint == PositionAtBottom || (hint == EnsureVisible && y + h > value + vh))
            value = y + h - vh;
        else if (hint == PositionAtCenter)
            value = y + h / 2 - vh / 2;
        d->verticalBar->setValue(value);
    }
    // Horizontally the cell comes into view as far as it fits.
    const int x = d->header->sectionPosition(index.column());
    const int w = d->header->sectionSize(index.column());
    const int vw = d->viewportWidget->width();
    const int hv = d->horizontalBar->value();
    if (x < hv)
        d->horizontalBar->setValue(x);
    else if (x + w > hv + vw)
        d->horizontalBar->setValue(std::min(x, x + w - vw));
}

CkuvModelIndex CkuvTreeView::indexAt(const CkuvPoint &point) const
{
    KUV_D(const CkuvTreeView);
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    const int item = d->itemAtCoordinate(point.y());
    if (item < 0)
        return CkuvModelIndex();
    if (d->viewItems[item].spanning)
        return point.x() < d->header->length() - d->header->offset() ? d->viewItems[item].index : CkuvModelIndex();
    const int column = d->header->logicalIndexAt(point.x());
    if (column < 0)
        return CkuvModelIndex();
    return d->modelIndex(item, column);
}

int CkuvTreeView::sizeHintForColumn(int column) const
{
    KUV_D(const CkuvTreeView);
    const_cast<CkuvTreeViewPrivate *>(d)->executePostedLayout();
    int w = 0;
    int offset = 0;
    int first = d->firstVisibleItem(&offset);
    if (first < 0)
        return -1;
    CkuvStyleOptionViewItemV4 option = const_cast<CkuvTreeView *>(this)->viewOptions();
    // The rows on screen decide.
    int y = offset;
    for (int i = first; i < int(d->viewItems.size()) && y < d->viewportWidget->height(); ++i) {
        const CkuvModelIndex idx = d->modelIndex(i, column);
        if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(idx)) {
            int cw = delegate->sizeHint(option, idx).width();
            if (column == 0)
                cw += d->branchIndent(i);
            w = std::max(w, cw);
        }
        y += d->itemHeight(i);
    }
    return w;
}

void CkuvTreeView::updateGeometries()
{
    KUV_D(CkuvTreeView);
    if (d->geometryRecursionBlock || !d->header)
        return;
    d->geometryRecursionBlock = true;
    const int hh = d->header->isHidden() ? 0 : std::max(d->header->sizeHint().height(), 1);
    setViewportMargins(0, hh, 0, 0);
    const CkuvRect vg = d->viewportWidget->geometry();
    d->header->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);
    d->header->resizeSections();
    const int vh = d->viewportWidget->height();
    const int n = int(d->viewItems.size());
    if (d->verticalScrollMode == ScrollPerItem) {
        int fit = 0;
        long long y = 0;
        for (int i = n - 1; i >= 0; --i) {
            y += d->itemHeight(i);
            if (y > vh)
                break;
            ++fit;
        }
        d->verticalBar->setRange(0, std::max(0, n - fit));
        d->verticalBar->setPageStep(std::max(1, fit));
        d->verticalBar->setSingleStep(1);
    } else {
        long long total = 0;
        if (d->uniformRowHeights && d->defaultItemHeight > 0)
            total = (long long)n * d->defaultItemHeight;
        else
            for (int i = 0; i < n; ++i)
                total += d->itemHeight(i);
        d->verticalBar->setRange(0, CkuvTreeViewPrivate::clampToInt(std::max(0LL, total - vh)));
        d->verticalBar->setPageStep(vh);
        d->verticalBar->setSingleStep(std::max(1, n ? d->itemHeight(0) : 1));
    }
    const int vw = d->viewportWidget->width();
    d->horizontalBar->setRange(0, std::max(0, d->header->length() - vw));
    d->horizontalBar->setPageStep(vw);
    d->horizontalBar->setSingleStep(20);
    d->header->setOffset(d->horizontalBar->value());
    d->geometryRecursionBlock = false;
    CkuvAbstractItemView::updateGeometries();
}

void CkuvTreeView::scrollContentsBy(int dx, int)
{
    KUV_D(CkuvTreeView);
    if (dx)
        d->header->setOffset(d->horizontalBar->value());
    d->viewportWidget->update();
    CkuvAbstractItemView::updateGeometries(); // the editor follows
}

int CkuvTreeView::horizontalOffset() const
{
    return d_func()->header->offset();
}

int CkuvTreeView::verticalOffset() const
{
    KUV_D(const CkuvTreeView);
    const int v = d->verticalBar->value();
    if (d->verticalScrollMode == ScrollPerPixel)
        return v;
    if (d->uniformRowHeights && d->defaultItemHeight > 0)
        return CkuvTreeViewPrivate::clampToInt((long long)d->defaultItemHeight * v);
    if (v >= int(d->viewItems.size()))
        return 0;
    long long y = 0;
    for (int i = 0; i < v; ++i)
        y += d->itemHeight(i);
    return CkuvTreeViewPrivate::clampToInt(y);
}

bool CkuvTreeView::isIndexHidden(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    return isColumnHidden(index.column()) || d->isRowHiddenIndex(index);
}

void CkuvTreeView::setSelection(const CkuvRect &rect, int command)
{
    KUV_D(CkuvTreeView);
    if (!d->selectionModel.data() || rect.isNull())
        return;
    d->executePostedLayout();
    const bool rtl = layoutDirection() == 1;
    const int top = std::min(rect.top(), rect.bottom()), bottom = std::max(rect.top(), rect.bottom());
    int left = std::min(rect.left(), rect.right()), right = std::max(rect.left(), rect.right());
    if (rtl)
        std::swap(left, right);
    CkuvModelIndex topLeft = indexAt(CkuvPoint(left, top));
    CkuvModelIndex bottomRight = indexAt(CkuvPoint(right, bottom));
    if (!topLeft.isValid() && !bottomRight.isValid()) {
        if (command & CkuvItemSelectionModel::Clear)
            d->selectionModel->clear();
        return;
    }
    if (d->viewItems.empty())
        return;
    if (!topLeft.isValid())
        topLeft = d->viewItems.front().index;
    if (!bottomRight.isValid()) {
        const CkuvModelIndex last = d->viewItems.back().index;
        bottomRight = last.sibling(last.row(), d->header->logicalIndex(d->header->count() - 1));
    }
    d->select(topLeft, bottomRight, command);
}

std::vector<std::pair<int, int>> CkuvTreeViewPrivate::columnRanges(const CkuvModelIndex &topIndex,
                                                                  const CkuvModelIndex &bottomIndex) const
{
    const int a = header->visualIndex(topIndex.column()), b = header->visualIndex(bottomIndex.column());
    std::vector<int> columns;
    for (int v = std::min(a, b); v <= std::max(a, b); ++v) {
        const int l = header->logicalIndex(v);
        if (l >= 0 && !header->isSectionHidden(l))
            columns.push_back(l);
    }
    std::sort(columns.begin(), columns.end());
    std::vector<std::pair<int, int>> out;
    std::pair<int, int> run(-2, -2);
    for (int c : columns) {
        if (c != run.second + 1) {
            if (run.first != -2)
                out.push_back(run);
            run.first = c;
        }
        run.second = c;
    }
    if (run.first != -2)
        out.push_back(run);
    return out;
}

void CkuvTreeViewPrivate::select(const CkuvModelIndex &topIndex, const CkuvModelIndex &bottomIndex, int command)
{
    CkuvItemSelection selection;
    const int top = viewIndex(topIndex), bottom = viewIndex(bottomIndex);
    for (const std::pair<int, int> &columns : columnRanges(topIndex, bottomIndex)) {
        const int left = columns.first, right = columns.second;
        auto cells = [&](const CkuvModelIndex &i) {
            return CkuvItemSelectionRange(i.sibling(i.row(), left), i.sibling(i.row(), right));
        };
        CkuvModelIndex previous;
        CkuvItemSelectionRange current;
        std::vector<CkuvItemSelectionRange> stack; // ranges of parents whose children come first
        for (int i = top; i >= 0 && i <= bottom; ++i) {
            const CkuvModelIndex index = modelIndex(i);
            const CkuvModelIndex parent = model->parent(index);
            const bool hadPrevious = isIndexValid(previous);
            const CkuvModelIndex previousParent = hadPrevious ? model->parent(previous) : CkuvModelIndex();
            if (hadPrevious && parent == previousParent) {
                if (std::abs(previous.row() - index.row()) < 2) {
                    current = CkuvItemSelectionRange(current.topLeft().index(), index.sibling(index.row(), right));
                } else {
                    // A hidden row lies between: the run ends.
                    if (current.isValid())
                        selection.append(current);
                    current = cells(index);
                }
            } else if (hadPrevious && model->index(previous.row(), 0, previousParent) == parent) {
                stack.push_back(current);
                current = cells(index);
            } else {
                if (current.isValid())
                    selection.append(current);
                // Back out to the run of this row's parent; runs of deeper
                // levels left behind are complete.
                while (!stack.empty() && stack.back().parent() != parent) {
                    if (stack.back().isValid())
                        selection.append(stack.back());
                    stack.pop_back();
                }
                if (stack.empty()) {
                    current = cells(index);
                } else {
                    current = CkuvItemSelectionRange(stack.back().topLeft().index(), index.sibling(index.row(), right));
                    stack.pop_back();
                }
            }
            previous = index;
        }
        if (current.isValid())
            selection.append(current);
        for (const CkuvItemSelectionRange &r : stack)
            if (r.isValid())
                selection.append(r);
    }
    if (selectionModel.data())
        selectionModel->select(selection, command);
}

CkuvRegion CkuvTreeView::visualRegionForSelection(const CkuvItemSelection &selection) const
{
    KUV_D(const CkuvTreeView);
    if (selection.isEmpty())
        return CkuvRegion();
    // Rows of a range need not be adjacent on screen: the whole viewport is
    // repainted, which costs one paint of the visible rows.
    return CkuvRegion(d->viewportWidget->rect());
}

CkuvModelIndexList CkuvTreeView::selectedIndexes() const
{
    return CkuvAbstractItemView::selectedIndexes();
}

void CkuvTreeView::paintEvent(CkuvPaintEvent *e)
{
    KUV_D(CkuvTreeView);
    d->executePostedLayout();
    CkuvPainter painter(d->viewportWidget);
    CkuvRect area = e->rect();
    // While a row slides open or shut nothing is drawn below it.
    if (d->state == AnimatingState)
        area = area.intersected(CkuvRect(0, 0, d->viewportWidget->width(), std::max(d->animatedOperation.top, 0)));
    if (!area.isEmpty())
        d->drawTree(&painter, area);
}

void CkuvTreeViewPrivate::drawTree(CkuvPainter *painter, const CkuvRect &area) const
{
    KUV_M(const CkuvTreeView);
    int y = 0;
    const int first = firstVisibleItem(&y);
    CkuvStyleOptionViewItemV4 option = m->viewOptions();
    const int w = std::max(header->length() - header->offset(), 0);
    const int bottom = area.bottom() + 1;
    if (first < 0 || header->count() == 0 || !itemDelegate.data()) {
        paintAlternatingRowColors(painter, &option, 0, 0, area.bottom());
        return;
    }
    const int n = int(viewItems.size());
    int i = first;
    for (; i < n && y < bottom; ++i) {
        const int h = itemHeight(i);
        if (y + h > area.top() && y <= area.bottom()) {
            option.rect = CkuvRect(0, y, w, h);
            m->drawRow(painter, option, viewItems[i].index);
        }
        y += h;
    }
    if (i == n && y <= area.bottom())
        paintAlternatingRowColors(painter, &option, n, y, area.bottom());
}

void CkuvTreeViewPrivate::paintAlternatingRowColors(CkuvPainter *painter, CkuvStyleOptionViewItemV4 *option,
                                                    int current, int y, int bottom) const
{
    KUV_M(const CkuvTreeView);
    if (!alternatingColors || !m->style()->styleHint(HintItemViewPaintAlternatingRowColorsForEmptyArea, option, m))
        return;
    int rowHeight = defaultItemHeight;
    if (rowHeight <= 0 && itemDelegate.data())
        rowHeight = itemDelegate->sizeHint(*option, CkuvModelIndex()).height();
    if (rowHeight <= 0)
        return;
    const int width = viewportWidget->width();
    for (; y <= bottom; y += rowHeight, ++current) {
        option->rect = CkuvRect(0, y, width, rowHeight);
        if (current & 1)
            option->features |= FeatureAlternate;
        else
            option->features &= ~FeatureAlternate;
        m->style()->drawPrimitive(PrimitivePanelItemViewRow, option, painter, m);
    }
}

void CkuvTreeView::drawRow(CkuvPainter *painter, const CkuvStyleOptionViewItemV4 &base,
                           const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    const int item = d->viewIndex(index);
    if (item < 0)
        return;
    CkuvItemSelectionModel *sm = d->selectionModel.data();
    const CkuvModelIndex current = currentIndex();
    const bool rowCurrent = current.isValid() && current.row() == index.row() && current.parent() == index.parent();
    const bool spanning = d->viewItems[item].spanning;
    const int y = base.rect.top(), h = base.rect.height();
    const int count = d->header->count();
    const int vw = d->viewportWidget->width();
    int vFirst = d->header->visualIndexAt(0), vLast = d->header->visualIndexAt(vw - 1);
    if (vFirst < 0)
        vFirst = 0;
    if (vLast < 0)
        vLast = count - 1;
    const CkuvPalette &pal = base.palette;
    const int group = (base.state & CkuvStyleOption::StateEnabled) ? CkuvPalette::Active : CkuvPalette::Disabled;
    if (d->alternatingColors && (item & 1)) {
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(pal.brush(group, CkuvPalette::AlternateBase));
        painter->drawRect(0, y, vw, h);
    }
    for (int v = vFirst; v <= vLast; ++v) {
        const int l = d->header->logicalIndex(v);
        if (l < 0 || d->header->isSectionHidden(l))
            continue;
        if (spanning && l != 0)
            continue;
        CkuvModelIndex cell = l == 0 ? index : index.sibling(index.row(), l);
        if (!cell.isValid())
            continue;
        CkuvStyleOptionViewItemV4 option = base;
        int x = spanning ? -d->header->offset() : d->header->sectionViewportPosition(l);
        int cw = spanning ? d->header->length() : d->header->sectionSize(l);
        const bool selected = sm && sm->isSelected(cell);
        if (l == 0) {
            const int indent = d->branchIndent(item);
            const CkuvRect branches(x, y, indent, h);
            if (selected && d->selectionBehavior == SelectRows) {
                painter->setPen(CkuvPen(KUV::NoLine));
                painter->setBrush(pal.brush(group, CkuvPalette::Highlight));
                painter->drawRect(branches.x(), branches.y(), branches.width(), branches.height());
            }
            drawBranches(painter, branches, index);
            x += indent;
            cw -= indent;
        }
        option.rect = CkuvRect(x, y, cw, h);
        option.index = cell;
        if (selected)
            option.state |= CkuvStyleOption::StateSelected;
        if (hasFocus() && (cell == current || (d->allColumnsShowFocus && rowCurrent)))
            option.state |= CkuvStyleOption::StateHasFocus;
        if (d->viewItems[item].expanded)
            option.state |= CkuvStyleOption::StateOpen;
        if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(cell))
            delegate->paint(painter, option, cell);
    }
}

void CkuvTreeView::drawBranches(CkuvPainter *painter, const CkuvRect &rect, const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTreeView);
    const int item = d->viewIndex(index);
    if (item < 0)
        return;
    const int level = d->viewItems[item].level;
    CkuvStyleOption opt;
    opt.init(this);
    const int indent = d->indent;
    int x = rect.right() + 1 - indent;
    // The row's own column, then one column per ancestor level leftwards.
    CkuvModelIndex cur = index;
    const CkuvModelIndex root = rootIndex();
    for (int lv = level; lv >= (d->rootDecoration ? 0 : 1) && x >= rect.left(); --lv, x -= indent) {
        const CkuvModelIndex parent = d->model->parent(cur);
        const bool sibling = cur.row() + 1 < d->model->rowCount(parent);
        opt.rect = CkuvRect(x, rect.top(), indent, rect.height());
        opt.state = isEnabled() ? int(CkuvStyleOption::StateEnabled) : 0;
        if (lv == level) {
            opt.state |= CkuvStyleOption::StateItem;
            if (sibling)
                opt.state |= CkuvStyleOption::StateSibling;
            if (d->itemsExpandable && d->hasVisibleChildren(index))
                opt.state |= CkuvStyleOption::StateChildren;
            if (d->viewItems[item].expanded)
                opt.state |= CkuvStyleOption::StateOpen;
        } else if (sibling) {
            opt.state |= CkuvStyleOption::StateSibling;
        }
        style()->drawPrimitive(CkuvBaseStyle::PrimitiveIndicatorBranch, &opt, painter, this);
        if (parent == root)
            break;
        cur = parent;
    }
}

void CkuvTreeView::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvTreeView);
    if (e->timerId() == d->openTimer.timerId()) {
        // A drag rested over a row: it opens or closes.
        const CkuvPoint pos = d->viewportWidget->mapFromGlobal(CkuvCursor::pos());
        if (d->state == DraggingState && d->viewportWidget->rect().contains(pos)) {
            const CkuvModelIndex index = indexAt(pos);
            if (isExpanded(index))
                collapse(index);
            else
                expand(index);
        }
        d->openTimer.stop();
    }
    CkuvAbstractItemView::timerEvent(e);
}

void CkuvTreeView::mousePressEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvTreeView);
    if (d->state == AnimatingState)
        return;
    d->executePostedLayout();
    const int item = d->itemAtCoordinate(e->y());
    if (item >= 0 && e->button() == 1 && d->itemsExpandable) {
        // A press on the row's own branch indicator opens or closes it.
        const int x0 = d->header->sectionViewportPosition(0);
        const int right = x0 + d->branchIndent(item);
        if (!d->header->isSectionHidden(0) && e->x() >= right - d->indent && e->x() < right &&
            d->hasVisibleChildren(d->viewItems[item].index)) {
            if (d->viewItems[item].expanded)
                collapse(d->viewItems[item].index);
            else
                expand(d->viewItems[item].index);
            return;
        }
    }
    CkuvAbstractItemView::mousePressEvent(e);
}

void CkuvTreeView::mouseDoubleClickEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvTreeView);
    const int item = d->itemAtCoordinate(e->y());
    if (item < 0)
        return;
    const CkuvModelIndex index = indexAt(e->pos());
    CkuvAbstractItemView::mouseDoubleClickEvent(e);
    if (d->state == EditingState || !d->expandsOnDoubleClick || !d->itemsExpandable || !index.isValid())
        return;
    const int again = d->viewIndex(index);
    if (again < 0)
        return;
    if (d->viewItems[again].expanded)
        collapse(index);
    else if (d->hasVisibleChildren(d->viewItems[again].index))
        expand(index);
}

void CkuvTreeView::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvTreeView);
    const CkuvModelIndex current = currentIndex();
    if (current.isValid() && d->itemsExpandable) {
        if (e->key() == '*') {
            // Expands the current row's whole subtree.
            std::vector<CkuvModelIndex> stack{current};
            while (!stack.empty()) {
                const CkuvModelIndex p = stack.back();
                stack.pop_back();
                expand(p);
                const int n = d->model->rowCount(p);
                for (int r = 0; r < n; ++r) {
                    const CkuvModelIndex c = d->model->index(r, 0, p);
                    if (d->model->hasChildren(c))
                        stack.push_back(c);
                }
            }
            return;
        }
        if (e->key() == '+') {
            expand(current);
            return;
        }
        if (e->key() == '-') {
            collapse(current);
            return;
        }
    }
    CkuvAbstractItemView::keyPressEvent(e);
}

CkuvModelIndex CkuvTreeView::moveCursor(CursorAction action, int)
{
    KUV_D(CkuvTreeView);
    d->executePostedLayout();
    const int n = int(d->viewItems.size());
    if (n == 0)
        return CkuvModelIndex();
    const CkuvModelIndex current = currentIndex();
    int column = current.isValid() ? current.column() : 0;
    int item = d->viewIndex(current);
    if (item < 0)
        return d->modelIndex(0, d->header->logicalIndex(0) >= 0 ? d->header->logicalIndex(0) : 0);
    switch (action) {
    case MoveUp:
    case MovePrevious:
        item = std::max(0, item - 1);
        break;
    case MoveDown:
    case MoveNext:
        item = std::min(n - 1, item + 1);
        break;
    case MoveLeft:
        if (d->viewItems[item].expanded && d->itemsExpandable && column == d->header->logicalIndex(0)) {
            collapse(d->viewItems[item].index);
            return current;
        } else if (d->selectionBehavior == SelectItems && d->header->visualIndex(column) > 0) {
            column = d->header->logicalIndex(d->header->visualIndex(column) - 1);
        } else {
            const int p = d->parentItem(item);
            if (p >= 0)
                item = p;
        }
        break;
    case MoveRight:
        if (!d->viewItems[item].expanded && d->itemsExpandable && d->hasVisibleChildren(d->viewItems[item].index)) {
            expand(d->viewItems[item].index);
            return current;
        } else if (d->viewItems[item].expanded && d->viewItems[item].total > 0) {
            item = item + 1;
        } else if (d->selectionBehavior == SelectItems && d->header->visualIndex(column) + 1 < d->header->count()) {
            column = d->header->logicalIndex(d->header->visualIndex(column) + 1);
        }
        break;
    case MoveHome: item = 0; break;
    case MoveEnd: item = n - 1; break;
    case MovePageUp: item = d->pageUp(item); break;
    case MovePageDown: item = d->pageDown(item); break;
    }
    return d->modelIndex(item, column);
}

bool CkuvTreeView::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    KUV_D(CkuvTreeView);
    if (name && argv) {
        const std::string n = name;
        if (n == "indentation")
            return kuvIntProperty(call, argv, d->indent, [this](int v) { setIndentation(v); });
        if (n == "rootIsDecorated")
            return kuvBoolProperty(call, argv, d->rootDecoration, [this](bool v) { setRootIsDecorated(v); });
        if (n == "uniformRowHeights")
            return kuvBoolProperty(call, argv, d->uniformRowHeights, [this](bool v) { setUniformRowHeights(v); });
        if (n == "itemsExpandable")
            return kuvBoolProperty(call, argv, d->itemsExpandable, [this](bool v) { setItemsExpandable(v); });
        if (n == "sortingEnabled")
            return kuvBoolProperty(call, argv, d->sortingEnabled, [this](bool v) { setSortingEnabled(v); });
        if (n == "expandsOnDoubleClick")
            return kuvBoolProperty(call, argv, d->expandsOnDoubleClick, [this](bool v) { setExpandsOnDoubleClick(v); });
        if (n == "allColumnsShowFocus")
            return kuvBoolProperty(call, argv, d->allColumnsShowFocus, [this](bool v) { setAllColumnsShowFocus(v); });
        if (n == "animated")
            return kuvBoolProperty(call, argv, d->animationsEnabled, [this](bool v) { setAnimated(v); });
        if (n == "headerHidden")
            return kuvBoolProperty(call, argv, isHeaderHidden(), [this](bool v) { setHeaderHidden(v); });
        if (n == "wordWrap")
            return kuvBoolProperty(call, argv, d->wrapItemText, [this](bool v) { setWordWrap(v); });
        if (n == "autoExpandDelay")
            return kuvIntProperty(call, argv, d->autoExpandDelay, [this](int v) { setAutoExpandDelay(v); });
    }
    return CkuvAbstractItemView::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
