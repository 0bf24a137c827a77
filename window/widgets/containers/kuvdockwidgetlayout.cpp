// One dock area's row or column of dock widgets, nested rows and columns,
// and the separators between them: placing, previews and drops, separator
// moves, snapshots during drags, and the area's part of the saved state.

#include "window/widgets/containers/kuvdockwidgetlayout.h"

#include "kernel/file/kuvtextstream.h"
#include "kernel/kuvconnection.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/containers/kuvcontainerhelp_p.h"
#include "window/widgets/containers/kuvdocklayoutstate_p.h"
#include "window/widgets/containers/kuvdockwidget.h"
#include "window/widgets/containers/kuvdockwidgetseparator.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Zarvik {

namespace {

// These overloads pick the coordinate or extent that runs along the row or column, so the placing
// code is written once for both orientations. A size of 120 x 40 gives 120 in a horizontal layout
// and 40 in a vertical one.
int alongOf(const CkuvSize &s, KUV::Orientation o) { return o == KUV::Horizontal ? s.width() : s.height(); }
int alongOf(const CkuvPoint &p, KUV::Orientation o) { return o == KUV::Horizontal ? p.x() : p.y(); }
int alongOf(const CkuvRect &r, KUV::Orientation o) { return o == KUV::Horizontal ? r.width() : r.height(); }

// Gives null for a null item, an item without a layout and any other kind of layout, so callers
// use the result itself as the test for nesting. The class name check is what makes the
// static_cast valid.
CkuvDockWidgetLayout *dockLayoutOf(CkuvLayoutItem *item)
{
    CkuvLayout *l = item ? item->layout() : nullptr;
    return l && l->inherits("CkuvDockWidgetLayout") ? static_cast<CkuvDockWidgetLayout *>(l) : nullptr;
}

// Goes through the parent widget, so a nested layout reaches the same main window layout as the
// outer one. The result is null when that widget has no layout or a different kind, and drop()
// then gives up.
CkuvMainWindowLayout *mainLayoutOf(const CkuvLayout *l)
{
    CkuvWidget *w = l->parentWidget();
    CkuvLayout *top = w ? w->layout() : nullptr;
    return top && top->inherits("CkuvMainWindowLayout") ? static_cast<CkuvMainWindowLayout *>(top) : nullptr;
}

void internalError()
{
    std::printf("CkuvDockWidgetLayout: internal error\n");
    std::fflush(stdout);
}

// Brings a dock widget back into its main window.
void dock(CkuvDockWidget *w)
{
    // A dock widget that is already docked is left alone, even if it is hidden.
    if (w->isWindow()) {
        w->setFloating(false);
        w->show();
    }
}

} // namespace

// Works out the half of r that a dropped dock widget would get. The area is both input and output:
// if the wanted side is not allowed, it is replaced by one that is, and callers must go on with
// the new value. An invalid rectangle means that no side fits.
CkuvRect trySplit(KUV::Orientation orientation, int &area, int allowed, const CkuvRect &r, const CkuvPoint &p, int ext)
{
    if (!allowed)
        return CkuvRect();
    const CkuvPoint c = r.center();
    if (!(area & allowed)) {
        if (orientation == KUV::Horizontal) {
            // The wanted side lies across the row, so the sides along the row are tried first,
            // starting with the one nearer to the pointer. If both are barred, the choice falls
            // back to the sides across. That last step tries one side only, which is enough
            // because the callers here bar sides in opposite pairs.
            if (area == KUV::TopDockWidgetArea || area == KUV::BottomDockWidgetArea) {
                area = p.x() < c.x() ? KUV::LeftDockWidgetArea : KUV::RightDockWidgetArea;
                if (!(area & allowed))
                    area = area == KUV::LeftDockWidgetArea ? KUV::RightDockWidgetArea : KUV::LeftDockWidgetArea;
            }
            if (!(area & allowed))
                area = p.y() < c.y() ? KUV::TopDockWidgetArea : KUV::BottomDockWidgetArea;
        } else {
            if (area == KUV::LeftDockWidgetArea || area == KUV::RightDockWidgetArea) {
                area = p.y() < c.y() ? KUV::TopDockWidgetArea : KUV::BottomDockWidgetArea;
                if (!(area & allowed))
                    area = area == KUV::TopDockWidgetArea ? KUV::BottomDockWidgetArea : KUV::TopDockWidgetArea;
            }
            if (!(area & allowed))
                area = p.x() < c.x() ? KUV::LeftDockWidgetArea : KUV::RightDockWidgetArea;
        }
        if (!(area & allowed))
            return CkuvRect();
    }
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    switch (area) {
    // The two halves leave a gap of ext for the separator. With x from 0 to 99 and ext 4, the left
    // half is 0 to 47 and the right half 52 to 99, so 48 to 51 stay free. If the space is odd, the
    // spare pixel goes to the right or bottom half.
    case KUV::LeftDockWidgetArea: return CkuvRect::fromCoords(x1, y1, x1 + (x2 - x1 - ext + 1) / 2 - 1, y2);
    case KUV::RightDockWidgetArea: {
        const int w = x2 - x1 - ext;
        const int l = x2 - w / 2;
        return CkuvRect::fromCoords(l, y1, l + (w + 2) / 2 - 1, y2);
    }
    case KUV::TopDockWidgetArea: return CkuvRect::fromCoords(x1, y1, x2, y1 + (y2 - y1 - ext + 1) / 2 - 1);
    case KUV::BottomDockWidgetArea: {
        const int h = y2 - y1 - ext;
        const int t = y2 - h / 2;
        return CkuvRect::fromCoords(x1, t, x2, t + (h + 2) / 2 - 1);
    }
    default: internalError(); return CkuvRect();
    }
}

// Left and right are possible if both sizes and a separator fit side by side in r, top and bottom
// if they fit stacked. In a 200 x 100 rectangle with ext 4, sizes 80 x 40 and 100 x 60 need 184 x
// 60 side by side, which fits, but 100 x 104 stacked, which does not.
int getAllowedAreas(const CkuvRect &r, const CkuvSize &a, const CkuvSize &b, int ext)
{
    int allowed = KUV::AllDockWidgetAreas;
    if (!r.contains(CkuvRect(r.topLeft(), CkuvSize(a.width() + b.width() + ext, std::max(a.height(), b.height())))))
        allowed &= ~(KUV::LeftDockWidgetArea | KUV::RightDockWidgetArea);
    if (!r.contains(CkuvRect(r.topLeft(), CkuvSize(std::max(a.width(), b.width()), a.height() + b.height() + ext))))
        allowed &= ~(KUV::TopDockWidgetArea | KUV::BottomDockWidgetArea);
    return allowed;
}

// Searches depth first. On success, layout is the layout that directly holds the dock widget and
// index its place in that layout's list, separators counted. On failure index is -1 and layout is
// unchanged, so callers have to test index.
void locateDockWidget(CkuvDockWidget *dock, CkuvDockWidgetLayout *&layout, int &index)
{
    CkuvDockWidgetLayout *l = layout;
    index = -1;
    if (!l)
        return;
    for (int i = 0; i < l->layout_info.size(); ++i) {
        const CkuvDockWidgetLayoutInfo &info = l->layout_info.at(i);
        if (info.is_sep || !info.item)
            continue;
        if (info.item->widget() == static_cast<CkuvWidget *>(dock)) {
            index = i;
            return;
        }
        if (CkuvDockWidgetLayout *nested = dockLayoutOf(info.item)) {
            CkuvDockWidgetLayout *found = nested;
            locateDockWidget(dock, found, index);
            if (index >= 0) {
                layout = found;
                return;
            }
        }
    }
}

CkuvDockWidgetLayout::CkuvDockWidgetLayout(KUV::DockWidgetArea area, KUV::Orientation orientation)
    : m_area(area), m_orientation(orientation)
{
    m_className = "CkuvDockWidgetLayout";
    storeherits("CkuvDockWidgetLayout");
    // Deleted through the event loop, and only if still empty by then: a
    // generic removal calls on the layout after taking its last item.
    CkuvConnection::connection(this, "emptied()", this, [this]() { deleteLater(); });
}

CkuvDockWidgetLayout::~CkuvDockWidgetLayout()
{
    // The list is emptied before anything is deleted, so code that runs because of a deletion and
    // looks into this layout finds no half-deleted entries. Nested layouts are not deleted in this
    // loop, since they were given this layout as parent object.
    CkuvList<CkuvDockWidgetLayoutInfo> entries = layout_info;
    layout_info.clear();
    for (int i = 0; i < entries.size(); ++i) {
        CkuvDockWidgetLayoutInfo &info = entries[i];
        if (info.is_sep)
            deleteSeparator(info);
        else if (!info.item->layout())
            delete info.item;
    }
    delete save_layout_info;
}

bool CkuvDockWidgetLayout::event(CkuvEvent *e)
{
    // Returning true swallows the request, so the base class does not act on it. A snapshot also
    // blocks deletion, because resetLayoutInfo() may still put the entries back.
    if (e->type() == CkuvEvent::DeferredDelete && (!layout_info.isEmpty() || save_layout_info))
        return true;
    return CkuvLayout::event(e);
}

void CkuvDockWidgetLayout::maybeDelete()
{
    // Deletes at once, not through the event loop, so the caller must not touch the layout after
    // this call.
    if (layout_info.isEmpty())
        delete this;
}

void CkuvDockWidgetLayout::dump() const
{
    for (int i = 0; i < layout_info.size(); ++i)
        if (CkuvDockWidgetLayout *nested = dockLayoutOf(layout_info.at(i).item))
            nested->dump();
}

int CkuvDockWidgetLayout::separatorExtent() const
{
    return CkuvApplication::style()->pixelMetric(CkuvBaseStyle::MetricDockWidgetSeparatorExtent, nullptr, nullptr);
}

void CkuvDockWidgetLayout::deleteSeparator(CkuvDockWidgetLayoutInfo &info)
{
    if (!info.item)
        return;
    // The widget is reached through the item and so has to go first. Clearing the pointer makes a
    // second call on this entry harmless, but copies of the entry, such as those in a snapshot,
    // would still point to the deleted objects.
    delete info.item->widget();
    delete info.item;
    info.item = nullptr;
}

CkuvDockWidgetLayoutInfo CkuvDockWidgetLayout::separatorEntry()
{
    CkuvDockWidgetLayoutInfo sep;
    sep.item = new CkuvWidgetItem(new CkuvDockWidgetSeparator(this, parentWidget()));
    sep.is_sep = true;
    return sep;
}

void CkuvDockWidgetLayout::setOrientation(KUV::Orientation orientation)
{
    m_orientation = orientation;
    invalidate();
}

// Turns a position counted in items into an index into layout_info, where separators count as
// well. In the list item, separator, item, position 1 gives index 2, and position 2 gives -1.
int CkuvDockWidgetLayout::listIndexOfItem(int position) const
{
    if (position < 0)
        return -1;
    int n = 0;
    for (int i = 0; i < layout_info.size(); ++i)
        if (!layout_info.at(i).is_sep && n++ == position)
            return i;
    return -1;
}

// Keeps the list alternating, with items at even indices and separators at odd ones, a rule that
// drop() and split() rely on when they halve an index. A negative or too large position appends.
// The returned reference is good only until the list changes again.
CkuvDockWidgetLayoutInfo &CkuvDockWidgetLayout::insert(int position, CkuvLayoutItem *item)
{
    CkuvDockWidgetLayoutInfo info;
    info.item = item;
    const int at = listIndexOfItem(position);
    if (at < 0) {
        if (!layout_info.isEmpty())
            layout_info.append(separatorEntry());
        layout_info.append(info);
        return layout_info.last();
    }
    // The new item takes the place of the old one and its separator follows it: A, s, B with N at
    // position 0 becomes N, s2, A, s, B.
    layout_info.insert(at, info);
    layout_info.insert(at + 1, separatorEntry());
    return layout_info[at];
}

void CkuvDockWidgetLayout::addItem(CkuvLayoutItem *item)
{
    // Code that gives a nested layout this parent during a rebuild also calls insert() for it.
    // Accepting it here as well would list the same layout twice.
    if (relayout_type == CkuvInternal::RelayoutRebuild && item->layout())
        return;
    insert(-1, item);
    invalidate();
}

int CkuvDockWidgetLayout::count() const { return layout_info.size(); }

// The index counts items without separators, so in A, s, B index 1 gives B.
CkuvLayoutItem *CkuvDockWidgetLayout::itemAt(int index) const
{
    const int i = listIndexOfItem(index);
    return i < 0 ? nullptr : layout_info.at(i).item;
}

CkuvLayoutItem *CkuvDockWidgetLayout::takeAt(int index)
{
    const int i = listIndexOfItem(index);
    if (i < 0)
        return nullptr;
    CkuvLayoutItem *item = layout_info.takeAt(i).item;
    if (!layout_info.isEmpty()) {
        // One separator has to leave with the item to keep the list alternating: the one that
        // followed it, now at i, or the one before it if the item was last. Taking B from A, s, B,
        // t, C removes t and leaves A, s, C.
        const int s = i < layout_info.size() ? i : i - 1;
        if (layout_info.at(s).is_sep) {
            CkuvDockWidgetLayoutInfo sep = layout_info.takeAt(s);
            // While a snapshot exists it still points to this separator and may bring it back, so
            // the separator has to outlive its removal.
            if (!save_layout_info)
                deleteSeparator(sep);
        } else {
            internalError();
        }
    }
    // A rebuild may take out the last item just to wrap it in a nested layout, so an empty list
    // then does not mean that the layout is finished.
    if (layout_info.isEmpty() && relayout_type != CkuvInternal::RelayoutRebuild) {
        // With a snapshot present, event() would refuse the deferred deletion. A nested layout
        // therefore leaves its parent layout directly, and the parent's own snapshot can still
        // restore it.
        if (save_layout_info) {
            CkuvObject *p = parent();
            if (p && !p->isWidget())
                static_cast<CkuvLayout *>(p)->removeItem(this);
        } else {
            transmit<void>("emptied()");
        }
    }
    return item;
}

// Separators do not count, so a layout whose dock widgets are all hidden is empty and an outer
// layout gives it no space.
bool CkuvDockWidgetLayout::isEmpty() const
{
    for (int i = 0; i < layout_info.size(); ++i) {
        const CkuvDockWidgetLayoutInfo &info = layout_info.at(i);
        if (!info.is_sep && !info.item->isEmpty())
            return false;
    }
    return true;
}

// Adds up the extents along the row and takes the largest across it. Items of 100 x 50 and 60 x 80
// in a horizontal layout, with a shown separator of 4, give 164 x 80.
CkuvSize CkuvDockWidgetLayout::hints(bool minimum) const
{
    const int ext = separatorExtent();
    int along = 0, across = 0;
    for (int i = 0; i < layout_info.size(); ++i) {
        const CkuvDockWidgetLayoutInfo &info = layout_info.at(i);
        if (info.is_sep) {
            const int e = info.item->widget()->isHidden() ? 0 : ext;
            along += e;
            across = std::max(across, e);
            continue;
        }
        const CkuvSize s = minimum ? info.item->minimumSize() : info.item->sizeHint();
        along += alongOf(s, m_orientation);
        across = std::max(across, m_orientation == KUV::Horizontal ? s.height() : s.width());
    }
    return m_orientation == KUV::Horizontal ? CkuvSize(along, across) : CkuvSize(across, along);
}

CkuvSize CkuvDockWidgetLayout::sizeHint() const
{
    // A negative width or height marks the cached value as out of date; invalidate() and
    // resetLayoutInfo() set it to -1.
    if (szHint.width() < 0 || szHint.height() < 0)
        szHint = hints(false);
    return szHint;
}

CkuvSize CkuvDockWidgetLayout::minimumSize() const
{
    if (minSize.width() < 0 || minSize.height() < 0)
        minSize = hints(true);
    return minSize;
}

void CkuvDockWidgetLayout::invalidate()
{
    // A dragging pass must leave the cached sizes as they are, so requests that arrive during it
    // are dropped.
    if (relayout_type == CkuvInternal::RelayoutDragging)
        return;
    CkuvLayout::invalidate();
    szHint = minSize = CkuvSize(-1, -1);
}

void CkuvDockWidgetLayout::relayout(CkuvInternal::RelayoutType type)
{
    // The type holds for this single pass and the earlier one returns afterwards, so calls may be
    // nested. Passing the current rectangle is enough, since setGeometry() redoes its work even
    // when the rectangle is the same.
    const CkuvInternal::RelayoutType previous = relayout_type;
    relayout_type = type;
    setGeometry(geometry());
    relayout_type = previous;
}

// Divides the length of the row among its visible entries and stores the result in each entry. A
// pass of type RelayoutDragging stops before anything is stored, shown or moved.
void CkuvDockWidgetLayout::setGeometry(const CkuvRect &r)
{
    CkuvLayout::setGeometry(r);
    const bool moving = relayout_type != CkuvInternal::RelayoutDragging;
    // The separator before an item shows when that item and an earlier one
    // take space.
    if (moving) {
        // With A hidden and B and C visible, the separator before B is hidden, as nothing visible
        // comes earlier, and the one before C is shown.
        bool earlier = false;
        for (int i = 0; i < layout_info.size(); ++i) {
            const CkuvDockWidgetLayoutInfo &info = layout_info.at(i);
            if (info.is_sep)
                continue;
            const bool shown = !info.item->isEmpty();
            if (i > 0 && layout_info.at(i - 1).is_sep)
                layout_info.at(i - 1).item->widget()->setVisible(shown && earlier);
            earlier = earlier || shown;
        }
    }
    const int ext = separatorExtent();
    // Empty entries are left out of the distribution: a hidden dock widget and
    // its hidden separator take no space at all.
    std::vector<CkuvLayoutStruct> chain;
    // Since entries can be left out, a place in chain differs from the index in layout_info. This
    // list leads from one back to the other when the results are stored.
    std::vector<int> entryOf;
    for (int i = 0; i < layout_info.size(); ++i) {
        const CkuvDockWidgetLayoutInfo &info = layout_info.at(i);
        CkuvLayoutStruct s;
        if (info.is_sep) {
            if (info.item->widget()->isHidden() && !info.keep_size)
                continue;
            s.sizeHint = s.minimumSize = s.maximumSize = ext;
        } else if (info.keep_size && relayout_type != CkuvInternal::RelayoutNormal && info.cur_size > 0) {
            // Equal minimum, hint and maximum pin the entry to its size. This is tested before
            // isEmpty(), so drop() can reserve room for an entry whose item still counts as empty.
            // Normal passes ignore keep_size.
            s.sizeHint = s.minimumSize = s.maximumSize = info.cur_size;
        } else if (info.item->isEmpty()) {
            continue;
        } else {
            s.minimumSize = alongOf(info.item->minimumSize(), m_orientation);
            s.maximumSize = alongOf(info.item->maximumSize(), m_orientation);
            CkuvWidget *w = info.item->widget();
            const CkuvSizePolicy policy = w ? w->sizePolicy() : CkuvSizePolicy::fromWord(85);
            const int p = m_orientation == KUV::Horizontal ? policy.horizontalPolicy() : policy.verticalPolicy();
            // A cur_size of -1 means that no size has been given yet, so the size hint stands in.
            // Otherwise the last size is the starting point, which is how sizes set by moving a
            // separator survive later passes.
            const int hint = info.cur_size == -1 ? alongOf(info.item->sizeHint(), m_orientation) : info.cur_size;
            if (p & CkuvSizePolicy::GrowFlag) {
                s.expanding = true;
                // Items that can grow start from their minimum and share the remaining space in
                // proportion to their previous sizes, so the proportions roughly hold when the
                // window is resized.
                s.stretch = hint;
                s.sizeHint = s.minimumSize;
            } else {
                s.sizeHint = std::max(s.minimumSize, hint);
            }
            // If an item reports a minimum above its maximum, the maximum wins.
            s.minimumSize = std::min(s.minimumSize, s.maximumSize);
        }
        chain.push_back(s);
        entryOf.push_back(i);
    }
    if (chain.empty())
        return;
    // Positions are counted from 0, the start of this layout, and entryRect() adds the origin. The
    // spacing is 0 because separators are entries of their own.
    kuvGeomCalc(chain, 0, int(chain.size()), 0, alongOf(r, m_orientation), 0);
    if (!moving)
        return;
    for (size_t k = 0; k < chain.size(); ++k) {
        const CkuvLayoutStruct &s = chain[k];
        // Entries left out of the chain keep their old numbers, so a hidden dock widget asks for
        // its former size when it is shown again. The limits stored here are the ones that
        // constrain() works with later.
        CkuvDockWidgetLayoutInfo &info = layout_info[entryOf[k]];
        info.start = s.pos;
        info.cur_size = s.size;
        info.minimum = s.minimumSize;
        info.maximum = s.maximumSize;
        info.item->setGeometry(entryRect(info));
    }
}

CkuvRect CkuvDockWidgetLayout::entryRect(const CkuvDockWidgetLayoutInfo &info) const
{
    const CkuvRect r = geometry();
    if (m_orientation == KUV::Horizontal)
        return CkuvRect(r.left() + info.start, r.top(), info.cur_size, r.height());
    return CkuvRect(r.left(), r.top() + info.start, r.width(), info.cur_size);
}

// Expects p relative to the layout's top left corner and returns a list index with the side of
// that item the pointer is on. Separators and empty items are passed over, so a point on a
// separator belongs to the next visible item.
std::pair<int, int> CkuvDockWidgetLayout::locate(const CkuvPoint &p) const
{
    const int a = alongOf(p, m_orientation);
    for (int i = 0; i < layout_info.size(); ++i) {
        const CkuvDockWidgetLayoutInfo &info = layout_info.at(i);
        if (info.is_sep || info.item->isEmpty() || a >= info.start + info.cur_size - 1)
            continue;
        const CkuvRect r = entryRect(info).translated(-geometry().left(), -geometry().top());
        const CkuvPoint c = r.center();
        int area;
        // The larger distance from the centre decides: 50 to the right and 10 below gives the
        // right side. Equal distances go to top or bottom.
        if (std::abs(p.y() - c.y()) < std::abs(p.x() - c.x()))
            area = p.x() < c.x() ? KUV::LeftDockWidgetArea : KUV::RightDockWidgetArea;
        else
            area = p.y() < c.y() ? KUV::TopDockWidgetArea : KUV::BottomDockWidgetArea;
        return std::make_pair(i, area);
    }
    // Past the last visible item, the answer is the far side of the last entry. An empty list
    // would give index -1, so place() and drop() check for that before calling.
    return std::make_pair(layout_info.size() - 1,
                          int(m_orientation == KUV::Horizontal ? KUV::RightDockWidgetArea : KUV::BottomDockWidgetArea));
}

// Returns where the dock widget would land, in global coordinates, or an invalid rectangle if it
// cannot land here. This is more than a preview: moving over a neighbour in the same row swaps the
// two entries for real.
CkuvRect CkuvDockWidgetLayout::place(CkuvDockWidget *dock, const CkuvRect &, const CkuvPoint &globalPoint)
{
    CkuvWidget *pw = parentWidget();
    if (!pw || layout_info.isEmpty())
        return CkuvRect();
    const CkuvPoint p = pw->mapFromGlobal(globalPoint);
    std::pair<int, int> at = locate(p - geometry().topLeft());
    const int index = at.first;
    int area = at.second;
    CkuvDockWidgetLayoutInfo &target = layout_info[index];
    if (CkuvDockWidgetLayout *nested = dockLayoutOf(target.item))
        return nested->place(dock, CkuvRect(), globalPoint);
    const int ext = separatorExtent();
    const CkuvRect tr = target.item->geometry();
    int allowed = getAllowedAreas(tr, dock->minimumSizeHint(), target.item->minimumSize(), ext);
    // Set when the dragged dock widget already takes space in this very row, where dragging means
    // reordering and not splitting.
    int own = -1;
    for (int i = 0; i < layout_info.size(); ++i) {
        const CkuvDockWidgetLayoutInfo &info = layout_info.at(i);
        if (!info.is_sep && info.item->widget() == static_cast<CkuvWidget *>(dock) && !info.item->isEmpty())
            own = i;
    }
    if (own >= 0) {
        if (own == index)
            return CkuvRect(pw->mapToGlobal(tr.topLeft()), tr.size());
        const int c = alongOf(tr.center(), m_orientation);
        const int a = alongOf(p, m_orientation);
        // The swap waits until the pointer has passed the target's middle in the direction of
        // travel. Swapping at the edge could put a larger neighbour back under the pointer and
        // make the two change places again and again.
        if ((index > own && a > c) || (index < own && a < c)) {
            std::swap(layout_info[index], layout_info[own]);
            relayout(CkuvInternal::RelayoutNormal);
            const CkuvRect nr = layout_info.at(index).item->geometry();
            // The snapshot takes over the new order, or the next resetLayoutInfo() would undo the
            // swap.
            if (save_layout_info)
                *save_layout_info = layout_info;
            return CkuvRect(pw->mapToGlobal(nr.topLeft()), nr.size());
        }
        // Splitting a neighbour along the row would only reorder it, which the swap above does, so
        // just the sides across the row remain.
        allowed &= m_orientation == KUV::Horizontal ? ~(KUV::LeftDockWidgetArea | KUV::RightDockWidgetArea)
                                                    : ~(KUV::TopDockWidgetArea | KUV::BottomDockWidgetArea);
    }
    CkuvRect r = trySplit(m_orientation, area, allowed, tr, p, ext);
    if (!r.isValid())
        return CkuvRect();
    const CkuvSize m = dock->minimumSizeHint();
    // Half of the target can be smaller than the dock widget's minimum, so the rectangle may reach
    // beyond the target.
    r.setWidth(std::max(r.width(), m.width()));
    r.setHeight(std::max(r.height(), m.height()));
    return CkuvRect(pw->mapToGlobal(r.topLeft()), r.size());
}

// Repeats the steps of place() for the same point and then changes the layout. The target search,
// the barred sides and the call to trySplit() have to match those in place(), or the dock widget
// lands somewhere other than the preview showed.
void CkuvDockWidgetLayout::drop(CkuvDockWidget *dockWidget, const CkuvRect &, const CkuvPoint &globalPoint)
{
    CkuvWidget *pw = parentWidget();
    CkuvMainWindowLayout *ml = mainLayoutOf(this);
    if (!pw || !ml || layout_info.isEmpty())
        return;
    const CkuvPoint p = pw->mapFromGlobal(globalPoint);
    std::pair<int, int> at = locate(p - geometry().topLeft());
    int area = at.second;
    CkuvLayoutItem *targetItem = layout_info.at(at.first).item;
    if (CkuvDockWidgetLayout *nested = dockLayoutOf(targetItem)) {
        nested->drop(dockWidget, CkuvRect(), globalPoint);
        return;
    }
    CkuvDockWidget *targetDock = static_cast<CkuvDockWidget *>(targetItem->widget());
    if (targetDock == dockWidget) {
        dock(dockWidget);
        return;
    }
    const int ext = separatorExtent();
    const CkuvRect tr = targetItem->geometry();
    int allowed = getAllowedAreas(tr, dockWidget->minimumSizeHint(), targetItem->minimumSize(), ext);
    for (int i = 0; i < layout_info.size(); ++i) {
        const CkuvDockWidgetLayoutInfo &info = layout_info.at(i);
        if (!info.is_sep && info.item->widget() == static_cast<CkuvWidget *>(dockWidget) && !info.item->isEmpty())
            allowed &= m_orientation == KUV::Horizontal ? ~(KUV::LeftDockWidgetArea | KUV::RightDockWidgetArea)
                                                        : ~(KUV::TopDockWidgetArea | KUV::BottomDockWidgetArea);
    }
    const CkuvRect r = trySplit(m_orientation, area, allowed, tr, p, ext);
    // Nothing has been changed up to here, so a drop that does not fit leaves the dock widget
    // where it was.
    if (!r.isValid())
        return;
    // Removes the entry the dock widget may still have elsewhere in the main window, as a floating
    // one can keep its entry. This may shift indices in this list too, so the target is looked up
    // again by its item and the earlier index is not reused.
    ml->removeRecursive(dockWidget);
    const bool alongRow = m_orientation == KUV::Horizontal
                              ? (area == KUV::LeftDockWidgetArea || area == KUV::RightDockWidgetArea)
                              : (area == KUV::TopDockWidgetArea || area == KUV::BottomDockWidgetArea);
    if (alongRow) {
        int index = -1;
        for (int i = 0; i < layout_info.size(); ++i)
            if (layout_info.at(i).item == targetItem)
                index = i;
        if (index < 0)
            return internalError();
        const int u = alongOf(r, m_orientation);
        // The target pays for the new entry and its separator, so the other entries keep their
        // sizes. A target of 200 with ext 4 splits into u = 98, and 200 - 102 leaves 98 for the
        // target.
        layout_info[index].cur_size = std::max(1, layout_info.at(index).cur_size - (ext + u));
        const bool after = area == KUV::RightDockWidgetArea || area == KUV::BottomDockWidgetArea;
        addChildWidget(dockWidget);
        // Items sit at even indices, so index / 2 is the item position: for the item at index 2,
        // position 1 puts the newcomer before it and position 2 after it.
        CkuvDockWidgetLayoutInfo &entry = insert(index / 2 + (after ? 1 : 0), new CkuvWidgetItem(dockWidget));
        entry.cur_size = u;
        // Holds the new entry at the previewed size during the rebuild pass. The flag is cleared
        // right after, so that the entry can shrink and grow like the others.
        entry.keep_size = true;
        relayout(CkuvInternal::RelayoutRebuild);
        for (int i = 0; i < layout_info.size(); ++i)
            layout_info[i].keep_size = false;
        invalidate();
    } else {
        split(targetDock, dockWidget, KUV::DockWidgetArea(area));
    }
    dock(dockWidget);
}

// Adds a dock widget at the end, in the given direction. If that differs from the present one, the
// old entries move together into a nested layout: a row of A and B extended vertically by C
// becomes a column holding that row above C.
void CkuvDockWidgetLayout::extend(CkuvDockWidget *dock, KUV::Orientation orientation)
{
    if (relayout_type != CkuvInternal::RelayoutNormal)
        return internalError();
    if (orientation != m_orientation && !layout_info.isEmpty()) {
        relayout_type = CkuvInternal::RelayoutRebuild;
        CkuvDockWidgetLayout *nested = new CkuvDockWidgetLayout(m_area, m_orientation);
        nested->setParent(this);
        nested->setName(name() + "_nestedCopy");
        CkuvList<CkuvDockWidgetLayoutInfo> entries = layout_info;
        layout_info.clear();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].is_sep) {
                // A separator is tied to the layout that made it, so the old ones go and
                // nested->insert() creates new ones. The entries are new as well, so the old sizes
                // are not carried over.
                deleteSeparator(entries[i]);
            } else {
                if (CkuvLayout *l = entries[i].item->layout())
                    l->setParent(nested);
                nested->insert(-1, entries[i].item);
            }
        }
        m_orientation = orientation;
        insert(-1, nested);
        relayout_type = CkuvInternal::RelayoutNormal;
    }
    m_orientation = orientation;
    invalidate();
    addWidget(dock);
}

// Replaces the entry of after with a nested layout that runs the other way and holds both dock
// widgets. The search descends into nested layouts, so l may be a level below this one.
void CkuvDockWidgetLayout::split(CkuvDockWidget *after, CkuvDockWidget *dock, KUV::DockWidgetArea area)
{
    CkuvDockWidgetLayout *l = this;
    int index = -1;
    locateDockWidget(after, l, index);
    if (index < 0 || relayout_type != CkuvInternal::RelayoutNormal ||
        (area != KUV::LeftDockWidgetArea && area != KUV::RightDockWidgetArea && area != KUV::TopDockWidgetArea &&
         area != KUV::BottomDockWidgetArea))
        return internalError();
    // In rebuild mode, taking out the only item does not announce the layout as empty, which would
    // schedule it for deletion. If l is this layout, previous is already the rebuild type, and the
    // last line of the method brings back the normal one.
    relayout_type = CkuvInternal::RelayoutRebuild;
    const CkuvInternal::RelayoutType previous = l->relayout_type;
    l->relayout_type = CkuvInternal::RelayoutRebuild;
    // Read before the removal, which drops the entry. The nested layout inherits the size, so its
    // neighbours need not move.
    const int size = l->layout_info.at(index).cur_size;
    l->removeWidget(after);
    CkuvDockWidgetLayout *nested = new CkuvDockWidgetLayout(
        area, l->orientation() == KUV::Horizontal ? KUV::Vertical : KUV::Horizontal);
    nested->setParent(l);
    nested->setName(name() + "_nestedLayout");
    l->insert(index / 2, nested).cur_size = size;
    l->relayout_type = previous;
    l->invalidate();
    // Left and top put the new dock widget first, right and bottom put it second.
    if (area == KUV::LeftDockWidgetArea || area == KUV::TopDockWidgetArea) {
        nested->addWidget(dock);
        nested->addWidget(after);
    } else {
        nested->addWidget(after);
        nested->addWidget(dock);
    }
    relayout_type = CkuvInternal::RelayoutNormal;
}

bool CkuvDockWidgetLayout::hasSeparator(const CkuvDockWidgetSeparator *separator) const
{
    for (int i = 0; i < layout_info.size(); ++i) {
        const CkuvDockWidgetLayoutInfo &info = layout_info.at(i);
        if (info.is_sep && info.item->widget() == static_cast<const CkuvWidget *>(separator))
            return true;
    }
    return false;
}

// Moves a separator by up to delta and returns the movement that the limits allow. Only sizes in
// the list change, so the widgets stay where they are until the next layout pass.
CkuvPoint CkuvDockWidgetLayout::constrain(CkuvDockWidgetSeparator *separator, int delta)
{
    CkuvList<CkuvDockWidgetLayoutInfo> list;
    // The first run finds how far the separator can go, the second applies just that. With delta
    // 50, 40 to spare on the giving side and room for 30 on the other, the first run ends with 30.
    // Without a second run, 40 would have been taken and 30 handed out.
    for (int run = 0; run < 2; ++run) {
        // Each run starts from the snapshot if there is one, so delta counts from the moment of
        // the snapshot and not from the previous move.
        list = save_layout_info ? *save_layout_info : layout_info;
        int s = -1;
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).is_sep && list.at(i).item->widget() == static_cast<CkuvWidget *>(separator))
                s = i;
        if (s < 0)
            return CkuvPoint(0, 0);
        // The side the separator moves into gives up space down to its
        // minimums; the other side takes what was given up to its maximums.
        const int giveDir = delta > 0 ? 1 : -1;
        int remaining = std::abs(delta);
        // The nearest item gives first, and those further away follow once it is at its minimum.
        for (int i = s + giveDir; remaining > 0 && i >= 0 && i < list.size(); i += giveDir) {
            CkuvDockWidgetLayoutInfo &info = list[i];
            if (info.is_sep || info.item->isEmpty())
                continue;
            const int take = std::min(remaining, std::max(0, info.cur_size - info.minimum));
            info.cur_size -= take;
            remaining -= take;
        }
        int given = std::abs(delta) - remaining;
        int moved = 0;
        for (int i = s - giveDir; given > 0 && i >= 0 && i < list.size(); i -= giveDir) {
            CkuvDockWidgetLayoutInfo &info = list[i];
            if (info.is_sep || info.item->isEmpty())
                continue;
            // A negative maximum stands for no limit.
            const int room = info.maximum < 0 ? given : std::max(0, info.maximum - info.cur_size);
            const int add = std::min(given, room);
            info.cur_size += add;
            given -= add;
            moved += add;
        }
        delta = giveDir * moved;
    }
    layout_info = list;
    return m_orientation == KUV::Horizontal ? CkuvPoint(delta, 0) : CkuvPoint(0, delta);
}

// Copies the entries but not their items, so both lists point to the same objects. An older
// snapshot is replaced.
void CkuvDockWidgetLayout::saveLayoutInfo()
{
    delete save_layout_info;
    save_layout_info = new CkuvList<CkuvDockWidgetLayoutInfo>(layout_info);
    for (int i = 0; i < layout_info.size(); ++i)
        if (CkuvDockWidgetLayout *nested = dockLayoutOf(layout_info.at(i).item))
            nested->saveLayoutInfo();
}

void CkuvDockWidgetLayout::resetLayoutInfo()
{
    if (!save_layout_info)
        return;
    // The snapshot is kept, so the layout can go back to it many times in one drag. The loop below
    // then visits the nested layouts of the restored list.
    layout_info = *save_layout_info;
    for (int i = 0; i < layout_info.size(); ++i)
        if (CkuvDockWidgetLayout *nested = dockLayoutOf(layout_info.at(i).item))
            nested->resetLayoutInfo();
    // Clears the cached sizes directly, because invalidate() does nothing while the type is
    // RelayoutDragging.
    szHint = minSize = CkuvSize(-1, -1);
}

void CkuvDockWidgetLayout::discardLayoutInfo()
{
    if (!save_layout_info)
        return;
    delete save_layout_info;
    save_layout_info = nullptr;
    for (int i = 0; i < layout_info.size(); ++i)
        if (CkuvDockWidgetLayout *nested = dockLayoutOf(layout_info.at(i).item))
            nested->discardLayoutInfo();
}

void CkuvDockWidgetLayout::saveState(CkuvTextStream &stream) const
{
    const auto bounded = [](int v) { return std::max(-1, std::min(v, int(KuvStateMaxSize))); };
    const auto coordinate = [](int v) {
        return std::max(-int(KuvStateMaxCoordinate), std::min(v, int(KuvStateMaxCoordinate)));
    };
    kuvStateWriteCode(stream, KuvStateDockLayoutMarker);
    kuvStateWriteCode(stream, m_orientation);
    // Counts the items alone: five list entries are three items and two separators, and (5 + 1) /
    // 2 = 3. An empty list gives 0.
    kuvStateWriteInt(stream, (layout_info.size() + 1) / 2);
    for (int i = 0; i < layout_info.size(); ++i) {
        const CkuvDockWidgetLayoutInfo &info = layout_info.at(i);
        if (info.is_sep)
            continue;
        CkuvLayoutItem *item = info.item;
        const int docked[4] = {bounded(info.start), bounded(info.cur_size), bounded(info.minimum),
                               bounded(info.maximum)};
        if (CkuvWidget *w = item->widget()) {
            kuvStateWriteCode(stream, KuvStateDockWidgetMarker);
            // The title stands in for a missing name, and applyState() looks for a match in the
            // same order.
            const std::string name = w->name().empty() ? w->windowTitle() : w->name();
            kuvStateWriteText(stream, CkuvString::fromStdString(name));
            // Bit 1 means not hidden and bit 2 floating. The second tells applyState() how to read
            // the four numbers that follow: as a window's position and size, or as start, size,
            // minimum and maximum.
            kuvStateWriteCode(stream, (w->isHidden() ? 0 : 1) | (w->isWindow() ? 2 : 0));
            if (w->isWindow()) {
                const CkuvRect g = w->geometry();
                const int floating[4] = {coordinate(g.x()), coordinate(g.y()), std::max(0, bounded(g.width())),
                                         std::max(0, bounded(g.height()))};
                for (int n : floating)
                    kuvStateWriteInt(stream, n);
            } else {
                for (int n : docked)
                    kuvStateWriteInt(stream, n);
            }
        } else if (CkuvDockWidgetLayout *nested = dockLayoutOf(item)) {
            kuvStateWriteCode(stream, KuvStateDockLayoutMarker);
            // These numbers describe the entry in this layout. The nested layout then writes its
            // own block, which begins with the marker again.
            for (int n : docked)
                kuvStateWriteInt(stream, n);
            nested->saveState(stream);
        }
    }
}

bool CkuvDockWidgetLayout::restoreState(CkuvTextStream &stream)
{
    CkuvDockStateBlock block;
    CkuvLayoutStateReader reader(stream);
    // The whole block is read before the layout is touched, so input that cannot be read changes
    // nothing.
    if (!reader.readBlock(block, 1)) {
        std::printf("CkuvDockWidgetLayout::restoreState: %s\n", reader.error());
        std::fflush(stdout);
        return false;
    }
    CkuvList<CkuvDockWidget *> docks;
    kuvCollectDescendants(parentWidget(), "CkuvDockWidget", docks);
    applyState(block, docks);
    return true;
}

// Appends the saved entries to those already present and recurses for nested blocks. The list of
// dock widgets is shared by all levels, and each one placed is taken out, so that two saved
// entries with the same name cannot claim the same dock widget.
void CkuvDockWidgetLayout::applyState(const CkuvDockStateBlock &block, CkuvList<CkuvDockWidget *> &docks)
{
    const CkuvInternal::RelayoutType previous = relayout_type;
    relayout_type = CkuvInternal::RelayoutRebuild;
    m_orientation = KUV::Orientation(block.orientation);
    for (const CkuvDockStateEntry &e : block.entries) {
        if (e.nested) {
            CkuvDockWidgetLayout *nested = new CkuvDockWidgetLayout(m_area, m_orientation);
            nested->setParent(this);
            nested->setName(name() + "_nestedLayout");
            CkuvDockWidgetLayoutInfo &info = insert(-1, nested);
            info.start = e.numbers[0];
            info.cur_size = e.numbers[1];
            info.minimum = e.numbers[2];
            info.maximum = e.numbers[3];
            nested->applyState(*e.block, docks);
            continue;
        }
        const std::string name = e.name.toStdString();
        CkuvDockWidget *found = nullptr;
        // All names are compared before any title, so a dock widget with the right name wins over
        // an earlier one that merely has it as title.
        for (int i = 0; i < docks.size() && !found; ++i)
            if (docks.at(i)->name() == name)
                found = docks.at(i);
        for (int i = 0; i < docks.size() && !found; ++i)
            if (docks.at(i)->windowTitle() == name)
                found = docks.at(i);
        // An entry whose dock widget no longer exists is skipped, and the rest are still restored.
        if (!found)
            continue;
        docks.removeOne(found);
        addChildWidget(found);
        CkuvDockWidgetLayoutInfo &info = insert(-1, new CkuvWidgetItem(found));
        if (e.flags & 2) {
            // The dock widget stays hidden while it becomes a window and gets its position and
            // size; the saved visibility is applied last. Its entry remains in the list although
            // it floats.
            found->hide();
            found->setFloating(true);
            found->move(e.numbers[0], e.numbers[1]);
            found->resize(e.numbers[2], e.numbers[3]);
        } else {
            info.start = e.numbers[0];
            info.cur_size = e.numbers[1];
            info.minimum = e.numbers[2];
            info.maximum = e.numbers[3];
            found->setFloating(false);
        }
        found->setVisible(e.flags & 1);
    }
    relayout_type = previous;
    invalidate();
}

} // namespace Zarvik
