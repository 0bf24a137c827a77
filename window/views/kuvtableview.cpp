// Table view: geometry from two headers, spans, painting of the visible
// cells and grid only, hit tests, keys and selection of cells, rows and
// columns.

#include "window/views/kuvtableview.h"
#include "window/views/kuvtableview_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvheaderview_p.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <algorithm>
#include <functional>

namespace Zarvik {

namespace {

// The square where the two headers meet: a press selects everything.
class CkuvTableCornerButton : public CkuvWidget {
public:
    explicit CkuvTableCornerButton(CkuvTableView *view) : CkuvWidget(view), table(view)
    {
        m_className = "CkuvTableCornerButton";
        storeherits("CkuvTableCornerButton");
        setFocusPolicy(0);
    }
    bool enabled = true;

protected:
    void mousePressEvent(CkuvMouseEvent *e) override
    {
        if (e->button() == 1 && enabled)
            table->selectAll();
    }
    void paintEvent(CkuvPaintEvent *) override
    {
        CkuvPainter p(this);
        CkuvStyleOptionHeader opt;
        opt.init(this);
        opt.state |= CkuvStyleOption::StateRaised;
        opt.rect = rect();
        opt.position = 3;
        style()->drawControl(CkuvBaseStyle::ControlHeaderSection, &opt, &p, this);
    }

private:
    CkuvTableView *table;
};

// Largest delegate hint (height, or width) of the cells of one row or column;
// only the sections of the crossing header that are on screen decide.
int largestHintAcross(const CkuvTableViewPrivate *d, const CkuvHeaderView *across, int extent,
                      const CkuvStyleOptionViewItemV4 &option, const std::function<CkuvModelIndex(int)> &cell,
                      bool height)
{
    int size = 0;
    int first = across->visualIndexAt(0), last = across->visualIndexAt(extent - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = across->count() - 1;
    for (int v = first; v <= last; ++v) {
        const int section = across->logicalIndex(v);
        if (section < 0 || across->isSectionHidden(section))
            continue;
        const CkuvModelIndex idx = cell(section);
        if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(idx)) {
            const CkuvSize hint = delegate->sizeHint(option, idx);
            size = std::max(size, height ? hint.height() : hint.width());
        }
    }
    return size;
}

} // namespace

CkuvTableViewPrivate::~CkuvTableViewPrivate() {}

bool CkuvTableViewPrivate::spanContainsSection(const CkuvHeaderView *header, int logical, int start, int count) const
{
    if (logical == start)
        return true;
    const int n = header->count();
    int v = header->visualIndex(start);
    if (v < 0)
        return false;
    int seen = 1;
    while (seen < count) {
        ++v;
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
    const int end = sectionSpanEndLogical(header, logical, span);
    return clampCoordinate((long long)header->sectionPosition(end) + header->sectionSize(end) -
                           header->sectionPosition(logical));
}

CkuvTableViewPrivate::Span CkuvTableViewPrivate::span(int row, int column) const
{
    for (const Span &s : spans) {
        if (s.top > row)
            break;
        if ((row == s.top || spanContainsSection(verticalHeader, row, s.top, s.height())) &&
            (column == s.left || spanContainsSection(horizontalHeader, column, s.left, s.width())))
            return s;
    }
    return Span{row, column, row, column};
}

bool CkuvTableViewPrivate::hasSpan(int row, int column) const
{
    if (spans.empty())
        return false;
    const Span s = span(row, column);
    return s.height() > 1 || s.width() > 1;
}

bool CkuvTableViewPrivate::spansIntersectRow(int row) const
{
    for (const Span &s : spans) {
        if (s.top > row)
            break;
        if (s.top == row || spanContainsSection(verticalHeader, row, s.top, s.height()))
            return true;
    }
    return false;
}

bool CkuvTableViewPrivate::spansIntersectColumn(int column) const
{
    for (const Span &s : spans)
        if (s.left == column || spanContainsSection(horizontalHeader, column, s.left, s.width()))
            return true;
    return false;
}

CkuvRect CkuvTableViewPrivate::visualSpanRect(const Span &s) const
{
    const int g = showGrid ? 1 : 0;
    return CkuvRect(horizontalHeader->sectionViewportPosition(s.left), verticalHeader->sectionViewportPosition(s.top),
                    sectionSpanSize(horizontalHeader, s.left, s.width()) - g,
                    sectionSpanSize(verticalHeader, s.top, s.height()) - g);
}

// One span per top-left cell, kept sorted by (top, left): a later call for
// the same cell replaces the span, a 1 x 1 call removes it.
bool CkuvTableViewPrivate::setSpan(int row, int column, int rowSpan, int columnSpan)
{
    if (row < 0 || column < 0 || rowSpan < 0 || columnSpan < 0)
        return false;
    if (rowSpan == 0 || columnSpan == 0) {
        kuvDebug("CkuvTableView::setSpan: a span of %d x %d cells at (%d, %d) is refused", rowSpan, columnSpan, row,
                 column);
        return false;
    }
    const Span s{row, column, row + rowSpan - 1, column + columnSpan - 1};
    auto it = std::lower_bound(spans.begin(), spans.end(), s, [](const Span &a, const Span &b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    if (it != spans.end() && it->top == row && it->left == column) {
        if (rowSpan == 1 && columnSpan == 1)
            spans.erase(it);
        else
            *it = s;
        return true;
    }
    spans.insert(it, s);
    return true;
}

CkuvRect CkuvTableViewPrivate::cellRect(int row, int column) const
{
    const int g = showGrid ? 1 : 0;
    return CkuvRect(horizontalHeader->sectionViewportPosition(column), verticalHeader->sectionViewportPosition(row),
                    horizontalHeader->sectionSize(column) - g, verticalHeader->sectionSize(row) - g);
}

void CkuvTableViewPrivate::selectSection(bool rows, int section, int modifiers, bool anchorHere)
{
    KUV_M(CkuvTableView);
    CkuvItemSelectionModel *s = selectionModel.data();
    const CkuvModelIndex r = root.index();
    if (!s || section < 0 || selectionMode == CkuvAbstractItemView::NoSelection ||
        (rows && selectionBehavior == CkuvAbstractItemView::SelectColumns) ||
        (!rows && selectionBehavior == CkuvAbstractItemView::SelectRows))
        return;
    const int n = rows ? model->columnCount(r) : model->rowCount(r);
    if (n <= 0)
        return;
    const CkuvModelIndex current = s->currentIndex();
    const CkuvModelIndex index = rows ? model->index(section, std::max(0, current.column()), r)
                                      : model->index(std::max(0, current.row()), section, r);
    int &anchor = rows ? rowSectionAnchor : columnSectionAnchor;
    const bool extend = (!anchorHere || (modifiers & KUV::ShiftModifier)) && anchor >= 0 &&
                        selectionMode != CkuvAbstractItemView::SingleSelection;
    if (!extend)
        anchor = section;
    const int a = std::min(anchor, section), b = std::max(anchor, section);
    const CkuvItemSelection sel(rows ? model->index(a, 0, r) : model->index(0, a, r),
                                rows ? model->index(b, n - 1, r) : model->index(n - 1, b, r));
    int command = CkuvItemSelectionModel::ClearAndSelect;
    if ((modifiers & KUV::ControlModifier) || selectionMode == CkuvAbstractItemView::MultiSelection)
        command = CkuvItemSelectionModel::Toggle;
    s->setCurrentIndex(index, CkuvItemSelectionModel::NoUpdate);
    s->select(sel, command | (rows ? CkuvItemSelectionModel::Rows : CkuvItemSelectionModel::Columns));
    m->viewport()->update();
}

void CkuvTableViewPrivate::connectHeader(CkuvHeaderView *header)
{
    KUV_M(CkuvTableView);
    const bool rows = header->orientation() == KUV::Vertical;
    CkuvConnection::connection(header, "sectionResized(int,int,int)", m, [m](int, int, int) {
        m->updateGeometries();
        m->viewport()->update();
    });
    CkuvConnection::connection(header, "sectionMoved(int,int,int)", m, [m](int, int, int) {
        m->updateGeometries();
        m->viewport()->update();
    });
    CkuvConnection::connection(header, "sectionCountChanged(int,int)", m, [m, header](int, int) {
        if (header->model() == m->model())
            m->updateGeometries();
    });
    // While sorting, a press on a column header sorts instead of selecting.
    CkuvConnection::connection(header, "sectionPressed(int)", m, [this, rows](int section) {
        if (!rows && sortingEnabled)
            return;
        selectSection(rows, section, CkuvApplication::keyboardModifiers());
    });
    CkuvConnection::connection(header, "sectionEntered(int)", m, [this, rows](int section) {
        if (!rows && sortingEnabled)
            return;
        selectSection(rows, section, CkuvApplication::keyboardModifiers(), false);
    });
    CkuvConnection::connection(header, "geometriesChanged()", m, [m]() { m->updateGeometries(); });
    if (rows) {
        CkuvConnection::connection(header, "sectionHandleDoubleClicked(int)", m,
                                   [m](int l) { m->resizeRowToContents(l); });
    } else {
        CkuvConnection::connection(header, "sectionHandleDoubleClicked(int)", m,
                                   [m](int l) { m->resizeColumnToContents(l); });
        CkuvConnection::connection(header, "sectionClicked(int)", m, [this](int l) {
            if (sortingEnabled)
                horizontalHeader->d_func()->flipSortIndicator(l);
        });
        CkuvConnection::connection(header, "sortIndicatorChanged(int,KUV::SortOrder)", m,
                                   [this, m](int l, KUV::SortOrder) {
                                       if (sortingEnabled)
                                           m->sortByColumn(l);
                                   });
    }
}

// ---- the view ---------------------------------------------------------------

CkuvTableView::CkuvTableView(CkuvWidget *parent) : CkuvAbstractItemView(new CkuvTableViewPrivate, parent)
{
    construct();
}

CkuvTableView::CkuvTableView(CkuvTableViewPrivate *dd, CkuvWidget *parent) : CkuvAbstractItemView(dd, parent)
{
    construct();
}

void CkuvTableView::construct()
{
    KUV_D(CkuvTableView);
    m_className = "CkuvTableView";
    storeherits("CkuvTableView");
    // Typing into a cell edits it; Tab walks the cells.
    setEditTriggers(editTriggers() | AnyKeyPressed);
    CkuvHeaderView *h = new CkuvHeaderView(KUV::Horizontal, this);
    h->setClickable(true);
    h->setHighlightSections(true);
    setHorizontalHeader(h);
    CkuvHeaderView *v = new CkuvHeaderView(KUV::Vertical, this);
    v->setClickable(true);
    v->setHighlightSections(true);
    setVerticalHeader(v);
    setTabKeyNavigation(true);
    d->cornerWidget = new CkuvTableCornerButton(this);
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

void CkuvTableView::setHorizontalHeader(CkuvHeaderView *header)
{
    KUV_D(CkuvTableView);
    if (!header || header == d->horizontalHeader)
        return;
    if (d->horizontalHeader && d->horizontalHeader->parent() == this)
        delete d->horizontalHeader;
    d->horizontalHeader = header;
    header->setParent(this);
    if (!header->model())
        header->setModel(model());
    if (selectionModel())
        header->setSelectionModel(selectionModel());
    d->connectHeader(header);
}

void CkuvTableView::setVerticalHeader(CkuvHeaderView *header)
{
    KUV_D(CkuvTableView);
    if (!header || header == d->verticalHeader)
        return;
    if (d->verticalHeader && d->verticalHeader->parent() == this)
        delete d->verticalHeader;
    d->verticalHeader = header;
    header->setParent(this);
    if (!header->model())
        header->setModel(model());
    if (selectionModel())
        header->setSelectionModel(selectionModel());
    d->connectHeader(header);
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
void CkuvTableView::resizeColumnToContents(int column)
{
    CkuvHeaderView *h = d_func()->horizontalHeader;
    if (column < 0 || column >= h->count())
        return;
    h->resizeSection(column, std::max(sizeHintForColumn(column), h->sectionSizeHint(column)));
}

void CkuvTableView::resizeRowToContents(int row)
{
    CkuvHeaderView *h = d_func()->verticalHeader;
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
bool CkuvTableView::isRowHidden(int row) const
{
    return d_func()->verticalHeader->isSectionHidden(row);
}
void CkuvTableView::setRowHidden(int row, bool hide)
{
    CkuvHeaderView *h = d_func()->verticalHeader;
    if (row >= 0 && row < h->count())
        h->setSectionHidden(row, hide);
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
bool CkuvTableView::showGrid() const
{
    return d_func()->showGrid;
}
void CkuvTableView::setShowGrid(bool show)
{
    KUV_D(CkuvTableView);
    if (d->showGrid == show)
        return;
    d->showGrid = show;
    viewport()->update();
}
int CkuvTableView::gridStyle() const
{
    return d_func()->gridStyle;
}
void CkuvTableView::setGridStyle(int style)
{
    KUV_D(CkuvTableView);
    if (d->gridStyle == style)
        return;
    d->gridStyle = style;
    viewport()->update();
}
bool CkuvTableView::isSortingEnabled() const
{
    return d_func()->sortingEnabled;
}
void CkuvTableView::setSortingEnabled(bool enable)
{
    KUV_D(CkuvTableView);
    d->horizontalHeader->setSortIndicatorShown(enable);
    d->sortingEnabled = enable;
    if (enable)
        sortByColumn(d->horizontalHeader->sortIndicatorSection(), d->horizontalHeader->sortIndicatorOrder());
}
bool CkuvTableView::isCornerButtonEnabled() const
{
    return d_func()->cornerEnabled;
}
void CkuvTableView::setCornerButtonEnabled(bool enable)
{
    KUV_D(CkuvTableView);
    d->cornerEnabled = enable;
    static_cast<CkuvTableCornerButton *>(d->cornerWidget)->enabled = enable;
}
bool CkuvTableView::wordWrap() const
{
    return d_func()->wordWrap;
}
void CkuvTableView::setWordWrap(bool on)
{
    d_func()->wordWrap = on;
    viewport()->update();
}

void CkuvTableView::setSpan(int row, int column, int rowSpan, int columnSpan)
{
    if (d_func()->setSpan(row, column, rowSpan, columnSpan))
        viewport()->update();
}
int CkuvTableView::rowSpan(int row, int column) const
{
    return d_func()->span(row, column).height();
}
int CkuvTableView::columnSpan(int row, int column) const
{
    return d_func()->span(row, column).width();
}
void CkuvTableView::clearSpans()
{
    d_func()->spans.clear();
    viewport()->update();
}

void CkuvTableView::selectRow(int row)
{
    d_func()->selectSection(true, row, 0);
}

void CkuvTableView::selectColumn(int column)
{
    d_func()->selectSection(false, column, 0);
}

void CkuvTableView::sortByColumn(int column, KUV::SortOrder order)
{
    KUV_D(CkuvTableView);
    const bool was = d->sortingEnabled;
    d->sortingEnabled = true;
    if (d->horizontalHeader->sortIndicatorSection() == column && d->horizontalHeader->sortIndicatorOrder() == order)
        d->model->sort(column, order);
    else
        d->horizontalHeader->setSortIndicator(column, order);
    d->sortingEnabled = was;
}

void CkuvTableView::sortByColumn(int column)
{
    KUV_D(CkuvTableView);
    if (column == -1)
        return;
    d->model->sort(column, d->horizontalHeader->sortIndicatorOrder());
}

int CkuvTableView::visualIndex(const CkuvModelIndex &index) const
{
    return index.row();
}

void CkuvTableView::setModel(CkuvAbstractItemModel *model)
{
    KUV_D(CkuvTableView);
    d->horizontalHeader->setModel(model);
    d->verticalHeader->setModel(model);
    CkuvAbstractItemView::setModel(model);
    d->horizontalHeader->setSelectionModel(selectionModel());
    d->verticalHeader->setSelectionModel(selectionModel());
}

void CkuvTableView::setSelectionModel(CkuvItemSelectionModel *selectionModel)
{
    KUV_D(CkuvTableView);
    CkuvAbstractItemView::setSelectionModel(selectionModel);
    d->horizontalHeader->setSelectionModel(selectionModel);
    d->verticalHeader->setSelectionModel(selectionModel);
}

void CkuvTableView::setRootIndex(const CkuvModelIndex &index)
{
    KUV_D(CkuvTableView);
    d->horizontalHeader->setRootIndex(index);
    d->verticalHeader->setRootIndex(index);
    CkuvAbstractItemView::setRootIndex(index);
}

void CkuvTableView::doItemsLayout()
{
    KUV_D(CkuvTableView);
    CkuvAbstractItemView::doItemsLayout();
    d->horizontalHeader->doItemsLayout();
    d->verticalHeader->doItemsLayout();
    updateGeometries();
}

CkuvRect CkuvTableView::visualRect(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTableView);
    if (!d->isIndexValid(index) || index.parent() != rootIndex() || isIndexHidden(index))
        return CkuvRect();
    if (d->hasSpan(index.row(), index.column()))
        return d->visualSpanRect(d->span(index.row(), index.column()));
    return d->cellRect(index.row(), index.column());
}

CkuvModelIndex CkuvTableView::indexAt(const CkuvPoint &point) const
{
    KUV_D(const CkuvTableView);
    const_cast<CkuvTableViewPrivate *>(d)->executePostedLayout();
    int r = rowAt(point.y()), c = columnAt(point.x());
    if (r < 0 || c < 0)
        return CkuvModelIndex();
    if (!d->spans.empty()) {
        const CkuvTableViewPrivate::Span s = d->span(r, c);
        r = s.top;
        c = s.left;
    }
    return d->model->index(r, c, rootIndex());
}

int CkuvTableView::sizeHintForRow(int row) const
{
    KUV_D(const CkuvTableView);
    const CkuvModelIndex root = rootIndex();
    const int h = largestHintAcross(d, d->horizontalHeader, d->viewportWidget->width(), viewOptions(),
                                    [&](int c) { return d->model->index(row, c, root); }, true);
    return h + (d->showGrid ? 1 : 0);
}

int CkuvTableView::sizeHintForColumn(int column) const
{
    KUV_D(const CkuvTableView);
    const CkuvModelIndex root = rootIndex();
    const int w = largestHintAcross(d, d->verticalHeader, d->viewportWidget->height(), viewOptions(),
                                    [&](int r) { return d->model->index(r, column, root); }, false);
    return w + (d->showGrid ? 1 : 0);
}

// Sections that fit, counted back from the last one, for per-item bars.
static int fittingFromEnd(const CkuvHeaderView *h, int extent)
{
    int fit = 0;
    long long used = 0;
    for (int v = h->count() - 1; v >= 0; --v) {
        used += h->sectionSize(h->logicalIndex(v));
        if (used > extent)
            break;
        ++fit;
    }
    return fit;
}

void CkuvTableView::updateGeometries()
{
    KUV_D(CkuvTableView);
    if (d->geometryRecursionBlock || !d->horizontalHeader || !d->verticalHeader)
        return;
    d->geometryRecursionBlock = true;
    const int vw = d->verticalHeader->isHidden() ? 0 : std::max(d->verticalHeader->sizeHint().width(), 1);
    const int hh = d->horizontalHeader->isHidden() ? 0 : std::max(d->horizontalHeader->sizeHint().height(), 1);
    setViewportMargins(vw, hh, 0, 0);
    const CkuvRect vg = d->viewportWidget->geometry();
    d->horizontalHeader->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);
    d->verticalHeader->setGeometry(vg.left() - vw, vg.top(), vw, vg.height());
    d->cornerWidget->setGeometry(vg.left() - vw, vg.top() - hh, vw, hh);
    d->cornerWidget->setVisible(vw > 0 && hh > 0);
    d->horizontalHeader->resizeSections();
    d->verticalHeader->resizeSections();
    const int vpw = vg.width(), vph = vg.height();
    if (d->verticalScrollMode == ScrollPerItem) {
        const int n = d->verticalHeader->count() - d->verticalHeader->hiddenSectionCount();
        const int fit = fittingFromEnd(d->verticalHeader, vph);
        d->verticalBar->setRange(0, std::max(0, n - fit));
        d->verticalBar->setPageStep(std::max(1, fit));
        d->verticalBar->setSingleStep(1);
    } else {
        d->verticalBar->setRange(0, std::max(0, d->verticalHeader->length() - vph));
        d->verticalBar->setPageStep(vph);
        d->verticalBar->setSingleStep(std::max(1, d->verticalHeader->defaultSectionSize()));
    }
    if (d->horizontalScrollMode == ScrollPerItem) {
        const int n = d->horizontalHeader->count() - d->horizontalHeader->hiddenSectionCount();
        const int fit = fittingFromEnd(d->horizontalHeader, vpw);
        d->horizontalBar->setRange(0, std::max(0, n - fit));
        d->horizontalBar->setPageStep(std::max(1, fit));
        d->horizontalBar->setSingleStep(1);
    } else {
        d->horizontalBar->setRange(0, std::max(0, d->horizontalHeader->length() - vpw));
        d->horizontalBar->setPageStep(vpw);
        d->horizontalBar->setSingleStep(20);
    }
    d->horizontalHeader->setOffset(horizontalOffset());
    d->verticalHeader->setOffset(verticalOffset());
    d->geometryRecursionBlock = false;
    CkuvAbstractItemView::updateGeometries();
}

void CkuvTableView::scrollContentsBy(int, int)
{
    KUV_D(CkuvTableView);
    d->horizontalHeader->setOffset(horizontalOffset());
    d->verticalHeader->setOffset(verticalOffset());
    d->viewportWidget->update();
    CkuvAbstractItemView::updateGeometries();
}

// The offset of the first shown section: per item, the value counts the
// visible sections.
static int itemOffset(const CkuvHeaderView *h, int value)
{
    if (value <= 0)
        return 0;
    int seen = 0;
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (h->isSectionHidden(l))
            continue;
        if (seen == value)
            return h->sectionPosition(l);
        ++seen;
    }
    return std::max(0, h->length());
}

int CkuvTableView::horizontalOffset() const
{
    KUV_D(const CkuvTableView);
    const int v = d->horizontalBar->value();
    if (d->horizontalScrollMode == ScrollPerPixel)
        return v;
    if (d->horizontalHeader->hiddenSectionCount() == 0)
        return v < d->horizontalHeader->count() ? d->horizontalHeader->sectionPosition(d->horizontalHeader->logicalIndex(v)) : 0;
    return itemOffset(d->horizontalHeader, v);
}

int CkuvTableView::verticalOffset() const
{
    KUV_D(const CkuvTableView);
    const int v = d->verticalBar->value();
    if (d->verticalScrollMode == ScrollPerPixel)
        return v;
    if (d->verticalHeader->hiddenSectionCount() == 0)
        return v < d->verticalHeader->count() ? d->verticalHeader->sectionPosition(d->verticalHeader->logicalIndex(v)) : 0;
    return itemOffset(d->verticalHeader, v);
}

bool CkuvTableView::isIndexHidden(const CkuvModelIndex &index) const
{
    KUV_D(const CkuvTableView);
    if (isRowHidden(index.row()) || isColumnHidden(index.column()))
        return true;
    if (!d->spans.empty()) {
        const CkuvTableViewPrivate::Span s = d->span(index.row(), index.column());
        return s.top != index.row() || s.left != index.column();
    }
    return false;
}

void CkuvTableView::scrollTo(const CkuvModelIndex &index, ScrollHint hint)
{
    KUV_D(CkuvTableView);
    if (!d->isIndexValid(index) || index.parent() != rootIndex() || isIndexHidden(index))
        return;
    updateGeometries();
    auto bring = [this, hint](CkuvHeaderView *h, CkuvScrollBar *bar, int logical, int mode, int extent) {
        const int pos = h->sectionPosition(logical);
        const int size = h->sectionSize(logical);
        const int off = h == d_func()->horizontalHeader ? horizontalOffset() : verticalOffset();
        if (mode == ScrollPerPixel) {
            int value = bar->value();
            if (hint == PositionAtTop || (hint == EnsureVisible && pos < off))
                value = pos;
            else if (hint == PositionAtBottom || (hint == EnsureVisible && pos + size > off + extent))
                value = pos + size - extent;
            else if (hint == PositionAtCenter)
                value = pos + size / 2 - extent / 2;
            bar->setValue(value);
            return;
        }
        // Per item: the value is the count of visible sections before.
        const int target = h->visualIndex(logical);
        int visibleBefore = 0;
        for (int v = 0; v < target; ++v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                ++visibleBefore;
        int value = bar->value();
        if (hint == PositionAtTop || (hint == EnsureVisible && pos < off)) {
            value = visibleBefore;
        } else if (hint == PositionAtBottom || hint == PositionAtCenter ||
                   (hint == EnsureVisible && pos + size > off + extent)) {
            const int room = hint == PositionAtCenter ? (extent + size) / 2 : extent;
            int used = size, first = visibleBefore;
            for (int v = target - 1; v >= 0; --v) {
                const int l = h->logicalIndex(v);
                if (h->isSectionHidden(l))
                    continue;
                if (used + h->sectionSize(l) > room)
                    break;
                used += h->sectionSize(l);
                --first;
            }
            value = first;
        }
        bar->setValue(value);
    };
    int row = index.row(), column = index.column();
    bring(d->verticalHeader, d->verticalBar, row, d->verticalScrollMode, d->viewportWidget->height());
    bring(d->horizontalHeader, d->horizontalBar, column, d->horizontalScrollMode, d->viewportWidget->width());
    viewport()->update();
}

void CkuvTableView::paintEvent(CkuvPaintEvent *e)
{
    KUV_D(CkuvTableView);
    d->executePostedLayout();
    CkuvHeaderView *vh = d->verticalHeader;
    CkuvHeaderView *hh = d->horizontalHeader;
    CkuvPainter painter(d->viewportWidget);
    const CkuvRect area = e->rect();
    painter.setPen(CkuvPen(KUV::NoLine));
    painter.setBrush(d->viewportWidget->palette().brush(CkuvPalette::Current, CkuvPalette::Base));
    painter.drawRect(area.x(), area.y(), area.width(), area.height());
    if (vh->count() == 0 || hh->count() == 0)
        return;
    int top = vh->visualIndexAt(area.top()), bottom = vh->visualIndexAt(area.bottom());
    int left = hh->visualIndexAt(area.left()), right = hh->visualIndexAt(area.right());
    if (top < 0)
        top = 0;
    if (bottom < 0)
        bottom = vh->count() - 1;
    if (left < 0)
        left = 0;
    if (right < 0)
        right = hh->count() - 1;
    const CkuvModelIndex root = rootIndex();
    CkuvStyleOptionViewItemV4 option = viewOptions();
    const CkuvPalette &pal = option.palette;
    const int group = (option.state & CkuvStyleOption::StateEnabled) ? CkuvPalette::Active : CkuvPalette::Disabled;
    CkuvItemSelectionModel *sm = d->selectionModel.data();
    const CkuvModelIndex current = currentIndex();
    auto drawCell = [&](const CkuvModelIndex &index, const CkuvRect &rect, int visualRow) {
        CkuvStyleOptionViewItemV4 opt = option;
        opt.rect = rect;
        opt.index = index;
        if (sm && sm->isSelected(index))
            opt.state |= CkuvStyleOption::StateSelected;
        if (index == current && hasFocus())
            opt.state |= CkuvStyleOption::StateHasFocus;
        if (d->alternatingColors && (visualRow & 1)) {
            painter.setPen(CkuvPen(KUV::NoLine));
            painter.setBrush(pal.brush(group, CkuvPalette::AlternateBase));
            painter.drawRect(rect.x(), rect.y(), rect.width(), rect.height());
        }
        if (CkuvAbstractItemDelegate *delegate = d->delegateForIndex(index))
            delegate->paint(&painter, opt, index);
    };
    // Cells of the visible window only; cells under a span are painted with it.
    const bool anySpans = !d->spans.empty();
    for (int v = top; v <= bottom; ++v) {
        const int r = vh->logicalIndex(v);
        if (r < 0 || vh->isSectionHidden(r))
            continue;
        const bool rowSpans = anySpans && d->spansIntersectRow(r);
        for (int u = left; u <= right; ++u) {
            const int c = hh->logicalIndex(u);
            if (c < 0 || hh->isSectionHidden(c))
                continue;
            if (rowSpans && d->hasSpan(r, c))
                continue;
            drawCell(d->model->index(r, c, root), d->cellRect(r, c), v);
        }
    }
    // The grid: one line after each visible row and column.
    if (d->showGrid) {
        const int gridHint = style()->styleHint(CkuvBaseStyle::HintTableGridLineColor, &option, this);
        const kuint32 g = kuint32(gridHint);
        CkuvPen pen(CkuvRgba(g >> 16 & 0xff, g >> 8 & 0xff, g & 0xff), 1,
                    d->gridStyle == KUV::DashLine ? KUV::DashLine : KUV::SolidLine);
        painter.setPen(pen);
        const int x1 = hh->length() - hh->offset() - 1;
        const int y1 = vh->length() - vh->offset() - 1;
        for (int v = top; v <= bottom; ++v) {
            const int r = vh->logicalIndex(v);
            if (r < 0 || vh->isSectionHidden(r))
                continue;
            const int y = vh->sectionViewportPosition(r) + vh->sectionSize(r) - 1;
            painter.drawLine(area.left(), y + 0.5, std::min(area.right(), x1) + 1, y + 0.5);
        }
        for (int u = left; u <= right; ++u) {
            const int c = hh->logicalIndex(u);
            if (c < 0 || hh->isSectionHidden(c))
                continue;
            const int x = hh->sectionViewportPosition(c) + hh->sectionSize(c) - 1;
            painter.drawLine(x + 0.5, area.top(), x + 0.5, std::min(area.bottom(), y1) + 1);
        }
    }
    // Spans over the visible window, painted once each over their block.
    if (anySpans) {
        const CkuvRect vr = d->viewportWidget->rect();
        for (const CkuvTableViewPrivate::Span &s : d->spans) {
            if (s.height() == 1 && s.width() == 1)
                continue;
            if (vh->isSectionHidden(s.top) || hh->isSectionHidden(s.left))
                continue;
            const CkuvRect rect = d->visualSpanRect(s);
            if (!rect.intersects(vr) || !rect.intersects(area))
                continue;
            painter.setPen(CkuvPen(KUV::NoLine));
            painter.setBrush(pal.brush(group, CkuvPalette::Base));
            painter.drawRect(rect.x(), rect.y(), rect.width(), rect.height());
            drawCell(d->model->index(s.top, s.left, root), rect, vh->visualIndex(s.top));
        }
    }
}

CkuvModelIndex CkuvTableView::moveCursor(CursorAction action, int modifiers)
{
    KUV_D(CkuvTableView);
    CkuvHeaderView *vh = d->verticalHeader;
    CkuvHeaderView *hh = d->horizontalHeader;
    const int rows = vh->count(), columns = hh->count();
    const CkuvModelIndex root = rootIndex();
    auto firstVisible = [](CkuvHeaderView *h, int from, int step) {
        for (int v = from; v >= 0 && v < h->count(); v += step)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                return v;
        return -1;
    };
    const int topRow = firstVisible(vh, 0, 1), lastRow = firstVisible(vh, rows - 1, -1);
    const int firstCol = firstVisible(hh, 0, 1), lastCol = firstVisible(hh, columns - 1, -1);
    if (topRow < 0 || firstCol < 0)
        return CkuvModelIndex();
    const CkuvModelIndex current = currentIndex();
    if (!current.isValid() || current.parent() != root)
        return d->model->index(vh->logicalIndex(topRow), hh->logicalIndex(firstCol), root);
    // Movement leaves a span from its edges.
    const CkuvTableViewPrivate::Span s = d->span(current.row(), current.column());
    const int sTop = vh->visualIndex(s.top), sLeft = hh->visualIndex(s.left);
    const int sBottom = vh->visualIndex(d->sectionSpanEndLogical(vh, s.top, s.height()));
    const int sRight = hh->visualIndex(d->sectionSpanEndLogical(hh, s.left, s.width()));
    int vr = vh->visualIndex(current.row()), vc = hh->visualIndex(current.column());
    if (vr < 0 || vc < 0)
        return CkuvModelIndex();
    switch (action) {
    case MoveUp: {
        const int v = firstVisible(vh, sTop - 1, -1);
        if (v < 0)
            return CkuvModelIndex(); // nothing above
        vr = v;
        break;
    }
    case MoveDown: {
        const int v = firstVisible(vh, sBottom + 1, 1);
        if (v < 0)
            return CkuvModelIndex();
        vr = v;
        break;
    }
    case MoveLeft: {
        const int v = firstVisible(hh, sLeft - 1, -1);
        if (v < 0)
            return CkuvModelIndex();
        vc = v;
        break;
    }
    case MoveRight: {
        const int v = firstVisible(hh, sRight + 1, 1);
        if (v < 0)
            return CkuvModelIndex();
        vc = v;
        break;
    }
    case MoveHome:
        vc = firstCol;
        if (modifiers & KUV::ControlModifier)
            vr = topRow;
        break;
    case MoveEnd:
        vc = lastCol;
        if (modifiers & KUV::ControlModifier)
            vr = lastRow;
        break;
    case MovePageUp: {
        const int y = rowViewportPosition(current.row()) - d->viewportWidget->height();
        const int l = rowAt(std::max(y, 0));
        vr = l >= 0 && y > -vh->offset() ? vh->visualIndex(l) : topRow;
        break;
    }
    case MovePageDown: {
        const int y = rowViewportPosition(current.row()) + d->viewportWidget->height();
        const int l = rowAt(y);
        vr = l >= 0 ? vh->visualIndex(l) : lastRow;
        break;
    }
    case MoveNext: {
        const int v = firstVisible(hh, sRight + 1, 1);
        if (v >= 0) {
            vc = v;
        } else {
            const int r = firstVisible(vh, sBottom + 1, 1);
            vr = r >= 0 ? r : topRow;
            vc = firstCol;
        }
        break;
    }
    case MovePrevious: {
        const int v = firstVisible(hh, sLeft - 1, -1);
        if (v >= 0) {
            vc = v;
        } else {
            const int r = firstVisible(vh, sTop - 1, -1);
            vr = r >= 0 ? r : lastRow;
            vc = lastCol;
        }
        break;
    }
    }
    int r = vh->logicalIndex(vr), c = hh->logicalIndex(vc);
    if (r < 0 || c < 0)
        return CkuvModelIndex();
    if (!d->spans.empty()) {
        const CkuvTableViewPrivate::Span t = d->span(r, c);
        r = t.top;
        c = t.left;
    }
    return d->model->index(r, c, root);
}

void CkuvTableView::setSelection(const CkuvRect &rect, int command)
{
    KUV_D(CkuvTableView);
    CkuvItemSelectionModel *sm = d->selectionModel.data();
    CkuvHeaderView *vh = d->verticalHeader;
    CkuvHeaderView *hh = d->horizontalHeader;
    if (!sm || vh->count() == 0 || hh->count() == 0)
        return;
    const CkuvRect r = rect.normalized();
    auto at = [](CkuvHeaderView *h, int pos, bool low) {
        const int v = h->visualIndexAt(pos);
        if (v >= 0)
            return v;
        return (low && pos < 0) || (!low && pos < 0) ? 0 : h->count() - 1;
    };
    int top = at(vh, r.top(), true), bottom = at(vh, r.bottom(), false);
    int left = at(hh, r.left(), true), right = at(hh, r.right(), false);
    // Grow over every span the rectangle touches until nothing changes.
    for (bool grew = !d->spans.empty(); grew;) {
        grew = false;
        for (const CkuvTableViewPrivate::Span &s : d->spans) {
            const int st = vh->visualIndex(s.top), sl = hh->visualIndex(s.left);
            const int sb = vh->visualIndex(d->sectionSpanEndLogical(vh, s.top, s.height()));
            const int sr = hh->visualIndex(d->sectionSpanEndLogical(hh, s.left, s.width()));
            if (st < 0 || sl < 0 || sb < top || st > bottom || sr < left || sl > right)
                continue;
            if (st < top || sb > bottom || sl < left || sr > right) {
                top = std::min(top, st);
                bottom = std::max(bottom, sb);
                left = std::min(left, sl);
                right = std::max(right, sr);
                grew = true;
            }
        }
    }
    const CkuvModelIndex root = rootIndex();
    CkuvItemSelection sel;
    if (!vh->sectionsMoved() && !hh->sectionsMoved()) {
        sel.append(CkuvItemSelectionRange(d->model->index(top, left, root), d->model->index(bottom, right, root)));
    } else {
        // Moved sections: each visual row becomes its own ranges of
        // logically adjacent columns.
        for (int v = top; v <= bottom; ++v) {
            const int row = vh->logicalIndex(v);
            for (int u = left; u <= right; ++u) {
                const int c = hh->logicalIndex(u);
                sel.append(CkuvItemSelectionRange(d->model->index(row, c, root)));
            }
        }
    }
    sm->select(sel, command);
}

CkuvRegion CkuvTableView::visualRegionForSelection(const CkuvItemSelection &selection) const
{
    KUV_D(const CkuvTableView);
    CkuvRegion region;
    const CkuvRect vr = d->viewportWidget->rect();
    for (const CkuvItemSelectionRange &r : selection) {
        if (!r.isValid() || r.parent() != rootIndex())
            continue;
        if (d->verticalHeader->sectionsMoved() || d->horizontalHeader->sectionsMoved() || !d->spans.empty())
            return CkuvRegion(vr);
        const CkuvRect a = d->cellRect(r.top(), r.left());
        const CkuvRect b = d->cellRect(r.bottom(), r.right());
        region += a.united(b).intersected(vr);
    }
    return region;
}

CkuvModelIndexList CkuvTableView::selectedIndexes() const
{
    return CkuvAbstractItemView::selectedIndexes();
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
    if (name && argv) {
        const std::string n = name;
        if (n == "showGrid")
            return kuvBoolProperty(call, argv, d->showGrid, [this](bool v) { setShowGrid(v); });
        if (n == "sortingEnabled")
            return kuvBoolProperty(call, argv, d->sortingEnabled, [this](bool v) { setSortingEnabled(v); });
        if (n == "wordWrap")
            return kuvBoolProperty(call, argv, d->wordWrap, [this](bool v) { setWordWrap(v); });
        if (n == "cornerButtonEnabled")
            return kuvBoolProperty(call, argv, d->cornerEnabled, [this](bool v) { setCornerButtonEnabled(v); });
        if (n == "gridStyle")
            return kuvIntProperty(call, argv, d->gridStyle, [this](int v) { setGridStyle(v); }, "KUV::PenType");
    }
    return CkuvAbstractItemView::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
