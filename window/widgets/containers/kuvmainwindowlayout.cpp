// The main window's layout: corner ownership, the two distributions of
// width and height over areas and centre, size hints and placing.

#include "window/widgets/containers/kuvmainwindowlayout.h"

#include "window/kuvapplication.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"
#include "kernel/file/kuvtextstream.h"
#include "window/widgets/containers/kuvcontainerhelp_p.h"
#include "window/widgets/containers/kuvdocklayoutstate_p.h"
#include "window/widgets/containers/kuvdockwidget.h"
#include "window/widgets/containers/kuvdockwidgetlayout.h"
#include "window/widgets/containers/kuvdockwidgetseparator.h"
#include "window/widgets/containers/kuvmainwindow.h"

#include <algorithm>
#include <cstdio>

namespace Zarvik {

namespace {

// Used as the centre's maximum when there is no central item, so the centre can take whatever the
// areas leave.
const int Unbounded = INT_MAX;

// Width for left and right, height for top and bottom.
int along(const CkuvSize &s, int pos) { return pos < 2 ? s.width() : s.height(); }
// The other one.
int across(const CkuvSize &s, int pos) { return pos < 2 ? s.height() : s.width(); }

// Both dimensions must be at least 1. The (-1, -1) of a fresh slot and a size such as (200, 0)
// count as unset, and the callers then fall back to the item's size hint.
bool storedSizeSet(const CkuvSize &s) { return s.width() >= 1 && s.height() >= 1; }

} // namespace

// Inverse of areaOf(), which gives 1 << position. Since 0 also maps to Left, a caller for which 0
// means "no area" has to test for it first, as placeDockWidget() and dropDockWidget() do.
int CkuvMainWindowLayout::positionOf(int area)
{
    switch (area) {
    case KUV::RightDockWidgetArea: return Right;
    case KUV::TopDockWidgetArea: return Top;
    case KUV::BottomDockWidgetArea: return Bottom;
    default: return Left;
    }
}

CkuvMainWindowLayout::CkuvMainWindowLayout(CkuvMainWindow *window) : layout_info(NPOSITIONS)
{
    m_className = "CkuvMainWindowLayout";
    storeherits("CkuvMainWindowLayout");
    // Installed once fully made: installing asks for the items.
    if (window) {
        // layoutForArea() builds the names of the area layouts from this one.
        setName(window->name() + "_layout");
        window->setLayout(this);
    }
}

CkuvMainWindowLayout::~CkuvMainWindowLayout()
{
    // The slots are cleared first: a dock layout being deleted asks this
    // layout to forget it.
    const CkuvVector<CkuvMainWindowLayoutInfo> slots = layout_info;
    for (int i = 0; i < NPOSITIONS; ++i)
        layout_info[i] = CkuvMainWindowLayoutInfo();
    for (int i = 0; i < NPOSITIONS; ++i) {
        const CkuvMainWindowLayoutInfo &info = slots.at(i);
        delete info.item;
        // The separator widget is reached through its item, so it has to be deleted before the
        // item.
        if (info.sep)
            delete info.sep->widget();
        delete info.sep;
    }
    // Frees only the copied slots. The items they point to are not owned by the snapshot.
    delete save_layout_info;
}

// An area's stored size along its own direction includes this strip: with a strip of 4, an area
// whose layout needs 100 takes at least 104. Code that mixes stored sizes with item hints must add
// the strip to the hints.
int CkuvMainWindowLayout::separatorExtent() const
{
    // The application's style, as the areas' separators use it.
    return CkuvApplication::style()->pixelMetric(CkuvBaseStyle::MetricDockWidgetSeparatorExtent, nullptr, nullptr);
}

CkuvWidget *CkuvMainWindowLayout::centralWidget() const
{
    CkuvLayoutItem *item = layout_info.at(Center).item;
    return item ? item->widget() : nullptr;
}

void CkuvMainWindowLayout::setCentralWidget(CkuvWidget *widget)
{
    // Only the centre slot changes, the areas keep their sizes. A null widget leaves the slot
    // without an item, and the centre then has a minimum of 0 and no upper bound.
    CkuvMainWindowLayoutInfo &centre = layout_info[Center];
    delete centre.item;
    centre.item = nullptr;
    if (widget) {
        addChildWidget(widget);
        centre.item = new CkuvWidgetItem(widget);
    }
    // Drops the size the previous widget had, so that the next setGeometry() starts from the new
    // widget's size hint.
    centre.size = CkuvSize(-1, -1);
    invalidate();
}

// Runs setGeometry() again on the present rectangle with the given type in force. The type is put
// back afterwards, so a call made inside another pass does not change the mode of the outer one.
void CkuvMainWindowLayout::relayout(CkuvInternal::RelayoutType type)
{
    const CkuvRect r = geometry();
    // Without a valid rectangle there is no space to distribute, so the work is left to update()
    // and the type is not applied.
    if (!r.isValid()) {
        update();
        return;
    }
    const CkuvInternal::RelayoutType previous = relayout_type;
    relayout_type = type;
    setGeometry(r);
    relayout_type = previous;
}

void CkuvMainWindowLayout::invalidate()
{
    // A drag preview relayouts with temporary items; the caches stay.
    if (relayout_type == CkuvInternal::RelayoutDragging)
        return;
    CkuvLayout::invalidate();
    // A negative size marks a cache as empty; sizeHint() and minimumSize() compute it again when
    // next asked.
    szHint = minSize = CkuvSize(-1, -1);
}

// An item needs a slot and this call names none, so the item is neither stored nor deleted. Items
// enter through setCentralWidget() and layoutForArea().
void CkuvMainWindowLayout::addItem(CkuvLayoutItem *)
{
    std::printf("CkuvMainWindowLayout: please use the public CkuvMainWindow API instead.\n");
    std::fflush(stdout);
}

// The index counts filled slots only, in position order, and separators are not counted. With just
// a left area and a centre, index 0 is the left area and index 1 the centre.
CkuvLayoutItem *CkuvMainWindowLayout::itemAt(int index) const
{
    int n = 0;
    for (int i = 0; i < NPOSITIONS; ++i)
        if (CkuvLayoutItem *item = layout_info.at(i).item)
            if (n++ == index)
                return item;
    return nullptr;
}

// Uses the same numbering as itemAt(). The slot lets go of the returned item without deleting it,
// so the caller has to deal with it. An index out of range gives null and changes nothing.
CkuvLayoutItem *CkuvMainWindowLayout::takeAt(int index)
{
    int n = 0;
    for (int i = 0; i < NPOSITIONS; ++i) {
        CkuvMainWindowLayoutInfo &info = layout_info[i];
        // The counter moves only on filled slots, because the first test cuts the second one short
        // on an empty slot.
        if (!info.item || n++ != index)
            continue;
        // The slot is cleared first: deleting the separator tells this
        // layout about a removed child, and the slot's item may be a dock
        // layout on its way out.
        CkuvLayoutItem *item = info.item;
        CkuvLayoutItem *sep = info.sep;
        info.item = nullptr;
        info.sep = nullptr;
        // While a snapshot exists, its copy of the slot still points to this separator and
        // resetLayoutInfo() may bring it back, so the separator must survive and the size is left
        // alone.
        if (!save_layout_info) {
            info.size = CkuvSize(-1, -1);
            if (sep)
                delete sep->widget();
            delete sep;
        }
        return item;
    }
    return nullptr;
}

// Counts the same filled slots that itemAt() and takeAt() number.
int CkuvMainWindowLayout::count() const
{
    int n = 0;
    for (int i = 0; i < NPOSITIONS; ++i)
        if (layout_info.at(i).item)
            ++n;
    return n;
}

namespace {

// Null for an empty slot and for an item that is not a dock layout, so callers must test the
// result. The class name check is what makes the static cast valid.
CkuvDockWidgetLayout *areaLayout(const CkuvMainWindowLayoutInfo &info)
{
    CkuvLayout *l = info.item ? info.item->layout() : nullptr;
    return l && l->inherits("CkuvDockWidgetLayout") ? static_cast<CkuvDockWidgetLayout *>(l) : nullptr;
}

} // namespace

// A snapshot taken while one exists replaces it; resetting or discarding
// without one does nothing.
void CkuvMainWindowLayout::saveLayoutInfo()
{
    delete save_layout_info;
    // Copies the slots but not the items: snapshot and live table point to the same objects. That
    // is why takeAt() and removeRecursive() delete nothing while a snapshot exists.
    save_layout_info = new CkuvVector<CkuvMainWindowLayoutInfo>(layout_info);
    for (int i = 0; i < 4; ++i)
        if (CkuvDockWidgetLayout *l = areaLayout(layout_info.at(i)))
            l->saveLayoutInfo();
}

void CkuvMainWindowLayout::resetLayoutInfo()
{
    if (!save_layout_info)
        return;
    // The slots come back first, so that the loop below reaches the area layouts of the snapshot
    // and not those in use until now. The snapshot itself stays, and a later reset can use it
    // again.
    layout_info = *save_layout_info;
    for (int i = 0; i < 4; ++i)
        if (CkuvDockWidgetLayout *l = areaLayout(layout_info.at(i)))
            l->resetLayoutInfo();
}

void CkuvMainWindowLayout::discardLayoutInfo()
{
    if (!save_layout_info)
        return;
    delete save_layout_info;
    // Must become null, since other methods read a non-null pointer as a drag in progress:
    // restoreState() would go on refusing and removeRecursive() would go on keeping items.
    save_layout_info = nullptr;
    for (int i = 0; i < 4; ++i)
        if (CkuvDockWidgetLayout *l = areaLayout(layout_info.at(i)))
            l->discardLayoutInfo();
}

// Gives the area's dock layout, making it and its separator on first use, so it does not return
// null. The slot's size is left as it is, which lets restoreState() set the size before calling
// this.
CkuvDockWidgetLayout *CkuvMainWindowLayout::layoutForArea(KUV::DockWidgetArea area)
{
    const int pos = positionOf(area);
    CkuvMainWindowLayoutInfo &info = layout_info[pos];
    if (CkuvDockWidgetLayout *l = areaLayout(info))
        return l;
    // Taken from the position and not from the argument, so that an unknown area gets a layout
    // that calls itself left, in agreement with the slot it sits in.
    const KUV::DockWidgetArea a = areaOf(pos);
    // Left and right areas stack their dock widgets vertically, top and bottom areas line them up
    // horizontally.
    CkuvDockWidgetLayout *l =
        new CkuvDockWidgetLayout(a, pos < 2 ? KUV::Vertical : KUV::Horizontal);
    l->setParent(this);
    // The area value is written in hexadecimal: for a layout named "main_layout" and the area at
    // position Top, the name is "main_layout_dockwidgetLayout4".
    l->setName(name() + "_dockwidgetLayout" + CkuvString::number(int(a), 16).toStdString());
    info.item = l;
    info.sep = new CkuvWidgetItem(new CkuvDockWidgetSeparator(l, parentWidget()));
    return l;
}

void CkuvMainWindowLayout::addDockWidget(KUV::DockWidgetArea area, CkuvDockWidget *dock, KUV::Orientation orientation)
{
    // Taken out first, so the dock widget is never listed in two places. This can delete an area
    // layout that becomes empty, so layoutForArea() has to be asked afterwards.
    removeRecursive(dock);
    layoutForArea(area)->extend(dock, orientation);
    invalidate();
}

void CkuvMainWindowLayout::splitDockWidget(CkuvDockWidget *after, CkuvDockWidget *dock, KUV::Orientation orientation)
{
    // Done before the area of the other dock widget is looked up, because the removal can delete
    // layouts and change the tree.
    removeRecursive(dock);
    const KUV::DockWidgetArea area = dockWidgetArea(after);
    if (area == KUV::NoDockWidgetArea)
        return;
    // A horizontal split puts the new dock widget to the right of the existing one, a vertical
    // split puts it below.
    layoutForArea(area)->split(after, dock,
                               orientation == KUV::Horizontal ? KUV::RightDockWidgetArea : KUV::BottomDockWidgetArea);
    invalidate();
}

// Searches the four areas and stops at the first hit. For a dock widget that is in none of them it
// does nothing, so callers need not check beforehand.
void CkuvMainWindowLayout::removeRecursive(CkuvDockWidget *dock)
{
    for (int pos = 0; pos < 4; ++pos) {
        CkuvDockWidgetLayout *l = areaLayout(layout_info.at(pos));
        int index = -1;
        // On a hit, l is the layout that directly holds the dock widget, which may be nested
        // inside the area's own layout; a negative index means not found.
        Zarvik::locateDockWidget(dock, l, index);
        if (index < 0)
            continue;
        // The index found counts two places for each item, takeAt() counts one: index 4 is item 2.
        CkuvLayoutItem *item = l->takeAt(index / 2);
        // With a snapshot, the item and any emptied layouts stay alive, since the snapshot still
        // refers to them and a reset needs them.
        if (save_layout_info) {
            l->invalidate();
        } else {
            delete item;
            // Layouts left without entries go now, innermost first.
            while (l && l->layout_info.isEmpty() && !l->hasSnapshot()) {
                CkuvObject *p = l->parent();
                // A parent that is not a widget is a layout, and it must let go of the emptied
                // layout before that is deleted, or it would keep a dangling pointer.
                if (p && !p->isWidget())
                    static_cast<CkuvLayout *>(p)->removeItem(l);
                delete l;
                // The climb goes on only through dock layouts. When the parent is the main
                // window's layout, l becomes null and the loop ends.
                l = p && p->inherits("CkuvDockWidgetLayout") ? static_cast<CkuvDockWidgetLayout *>(p) : nullptr;
            }
            if (l)
                l->invalidate();
        }
        invalidate();
        return;
    }
}

// Finds nested dock widgets too. When none of the areas holds the dock widget, it prints a message
// and returns NoDockWidgetArea, which splitDockWidget() takes as a reason to stop.
KUV::DockWidgetArea CkuvMainWindowLayout::dockWidgetArea(CkuvDockWidget *dock) const
{
    for (int pos = 0; pos < 4; ++pos) {
        CkuvDockWidgetLayout *l = areaLayout(layout_info.at(pos));
        int index = -1;
        Zarvik::locateDockWidget(dock, l, index);
        if (index >= 0)
            return areaOf(pos);
    }
    std::printf("CkuvMainWindow::dockWidgetArea: dockwidget' is not managed by this main window.\n");
    std::fflush(stdout);
    return KUV::NoDockWidgetArea;
}

// Decides in three steps: an occupied area under the pointer, then a centre edge at most 49 pixels
// away, then floating or the side the pointer leans to. Only the first step asks whether the area
// is allowed, so callers must check the result themselves.
int CkuvMainWindowLayout::locateDockWidget(CkuvDockWidget *dock, const CkuvPoint &globalPoint) const
{
    CkuvWidget *w = parentWidget();
    if (!w)
        return 0;
    const CkuvPoint p = w->mapFromGlobal(globalPoint);
    for (int pos = 0; pos < 4; ++pos) {
        const CkuvMainWindowLayoutInfo &info = layout_info.at(pos);
        // Empty areas are passed over because they show nothing to drop on; they are reached
        // through the edge distances below.
        if (!info.item || !dock->isAreaAllowed(areaOf(pos)) || info.item->isEmpty())
            continue;
        if (info.item->geometry().contains(p) || (info.sep && info.sep->geometry().contains(p)))
            return areaOf(pos);
    }
    const CkuvLayoutItem *centre = layout_info.at(Center).item;
    // Without a central item the whole window serves as the reference. The corners are inclusive,
    // hence the width and height less 1.
    const CkuvRect ref = centre ? centre->geometry() : CkuvRect::fromCoords(0, 0, w->width() - 1, w->height() - 1);
    const int dl = std::abs(p.x() - ref.left()), dr = std::abs(p.x() - ref.right());
    const int dt = std::abs(p.y() - ref.top()), db = std::abs(p.y() - ref.bottom());
    const int m = std::min({dl, dr, dt, db});
    // Away from the edges a floatable dock widget floats. Others go to the side with the larger
    // offset from the middle: with a reference of (0, 0) to (399, 299), the point (300, 180) is
    // 101 off horizontally and 31 vertically, so it goes right.
    if (m > 49) {
        if (dock->features() & CkuvDockWidget::DockWidgetFloatable)
            return 0;
        const CkuvPoint c = ref.center();
        if (std::abs(c.x() - p.x()) > std::abs(c.y() - p.y()))
            return p.x() >= c.x() ? KUV::RightDockWidgetArea : KUV::LeftDockWidgetArea;
        return p.y() >= c.y() ? KUV::BottomDockWidgetArea : KUV::TopDockWidgetArea;
    }
    // The nearest edge; near two edges, the owner of their corner.
    auto cornerOwner = [this](KUV::Corner c) { return int(corners[c]); };
    // Left and right are tested before top and bottom and so win a tie. A corner outranks the
    // nearest edge: 10 pixels from the left and 30 from the top gives the owner of the top left
    // corner, which may be the top area.
    if (m == dl || m == dr) {
        const bool left = m == dl;
        if (dt <= 49)
            return cornerOwner(left ? KUV::TopLeftCorner : KUV::TopRightCorner);
        if (db <= 49)
            return cornerOwner(left ? KUV::BottomLeftCorner : KUV::BottomRightCorner);
        return left ? KUV::LeftDockWidgetArea : KUV::RightDockWidgetArea;
    }
    const bool top = m == dt;
    if (dl <= 49)
        return cornerOwner(top ? KUV::TopLeftCorner : KUV::BottomLeftCorner);
    if (dr <= 49)
        return cornerOwner(top ? KUV::TopRightCorner : KUV::BottomRightCorner);
    return top ? KUV::TopDockWidgetArea : KUV::BottomDockWidgetArea;
}

CkuvRect CkuvMainWindowLayout::placeDockWidget(CkuvDockWidget *dock, const CkuvRect &r, const CkuvPoint &globalPoint)
{
    const int area = locateDockWidget(dock, globalPoint);
    if (!area || !dock->isAreaAllowed(area))
        return CkuvRect();
    const int pos = positionOf(area);
    if (layout_info.at(pos).item && !layout_info.at(pos).item->isEmpty()) {
        CkuvDockWidgetLayout *l = areaLayout(layout_info.at(pos));
        return l ? l->place(dock, r, globalPoint) : CkuvRect();
    }
    // Taking the dock widget out invalidates this layout, which forgets its
    // rectangle; the preview lays out the rectangle the window has now.
    const CkuvRect current = geometry();
    removeRecursive(dock);
    // The base class version only, so the rectangle is known again without this class distributing
    // and placing anything yet.
    if (current.isValid())
        CkuvLayout::setGeometry(current);
    CkuvMainWindowLayoutInfo &info = layout_info[pos];
    // Kept so that the slot can be put back exactly after the preview, whether or not it held an
    // item.
    const CkuvMainWindowLayoutInfo before = info;
    CkuvMainWindowLayoutItem *stand = new CkuvMainWindowLayoutItem(dock, r);
    info.item = stand;
    info.size = r.size();
    info.placeholder = true;
    relayout(CkuvInternal::RelayoutDragging);
    const CkuvSize cached = minSize;
    minSize = CkuvSize(-1, -1);
    const CkuvSize m = minimumSize();
    minSize = cached;
    CkuvRect result;
    CkuvWidget *w = parentWidget();
    // Without a rectangle nothing was laid out: no place to show.
    if (w && current.isValid() && m.width() <= w->width() && m.height() <= w->height())
        result = CkuvRect(w->mapToGlobal(stand->geometry().topLeft()), stand->geometry().size());
    layout_info[pos] = before;
    delete stand;
    return result;
}

// Chooses the area the same way as placeDockWidget(), so with the same arguments and layout the
// drop lands where the preview showed it. A result of 0 or an area that is not allowed leaves
// everything as it was.
void CkuvMainWindowLayout::dropDockWidget(CkuvDockWidget *dock, const CkuvRect &r, const CkuvPoint &globalPoint)
{
    const int area = locateDockWidget(dock, globalPoint);
    if (!area || !dock->isAreaAllowed(area))
        return;
    const int pos = positionOf(area);
    if (layout_info.at(pos).item && !layout_info.at(pos).item->isEmpty()) {
        if (CkuvDockWidgetLayout *l = areaLayout(layout_info.at(pos)))
            l->drop(dock, r, globalPoint);
        invalidate();
        relayout(CkuvInternal::RelayoutNormal);
        return;
    }
    // Must precede layoutForArea(), since the removal can delete an emptied layout, including one
    // in the target area.
    removeRecursive(dock);
    layoutForArea(areaOf(pos))->addWidget(dock);
    // The dragged size becomes the preferred size of the area; setGeometry() uses its width or
    // height, kept between the area's minimum and maximum.
    layout_info[pos].size = r.size();
    invalidate();
    relayout(CkuvInternal::RelayoutNormal);
    // A dock widget that is still a window of its own was floating and has to be turned back into
    // a docked one, then shown.
    if (dock->isWindow()) {
        dock->setFloating(false);
        dock->show();
    }
    if (layout_info.at(pos).sep)
        layout_info.at(pos).sep->widget()->show();
}

int CkuvMainWindowLayout::constrainedDelta(CkuvDockWidgetLayout *dockLayout, int delta)
{
    // During a drag the start sizes come from the snapshot, so delta counts from the beginning of
    // the drag and not from the previous step.
    CkuvVector<CkuvMainWindowLayoutInfo> table = save_layout_info ? *save_layout_info : layout_info;
    static const int order[4] = {Left, Top, Right, Bottom};
    int pos = -1;
    for (int p : order)
        if (table.at(p).item && table.at(p).item->layout() == static_cast<CkuvLayout *>(dockLayout)) {
            pos = p;
            break;
        }
    if (pos < 0)
        return 0;
    // Right and bottom areas grow when their inner edge moves left or up, so a pointer move of -30
    // is a growth of 30 for them.
    const int sign = pos == Right || pos == Bottom ? -1 : 1;
    const int opp = pos == Left ? Right : pos == Right ? Left : pos == Top ? Bottom : Top;
    const int ext = separatorExtent();
    auto dim = [pos](const CkuvSize &s) { return pos < 2 ? s.width() : s.height(); };
    auto setDim = [pos](CkuvSize &s, int v) {
        if (pos < 2)
            s.setWidth(v);
        else
            s.setHeight(v);
    };
    CkuvMainWindowLayoutInfo &self = table[pos];
    CkuvMainWindowLayoutInfo &centre = table[Center];
    CkuvMainWindowLayoutInfo &other = table[opp];
    const int cur = dim(self.size);
    // A negative size means the slot has not been laid out yet, and there is nothing to trade.
    if (cur < 0 || dim(centre.size) < 0)
        return 0;
    // Computed in 64 bits, because a maximum near INT_MAX plus the strip would overflow an int.
    // The strip is added because the stored size contains it.
    const long long lo = ext + dim(self.item->minimumSize()), hi = ext + dim(self.item->maximumSize());
    long long d = (long long)delta * sign;
    // Limits the change to what the area itself allows: at 200 with limits 104 and 304, a request
    // of 150 becomes 104.
    d = std::max(lo - cur, std::min(d, hi - cur));
    const int cmin = centre.item ? dim(centre.item->minimumSize()) : 0;
    const long long cmax = centre.item ? dim(centre.item->maximumSize()) : Unbounded;
    const bool hasOther = other.item && dim(other.size) >= 0;
    const int omin = hasOther ? ext + dim(other.item->minimumSize()) : 0;
    const long long omax = hasOther ? ext + dim(other.item->maximumSize()) : 0;
    int csize = dim(centre.size), osize = hasOther ? dim(other.size) : 0;
    long long moved = 0;
    if (d > 0) {
        // Growth is taken from the centre down to its minimum, then from the opposite area. With a
        // request of 100, a centre of 260 and a minimum of 200, the centre gives 60 and the
        // opposite area up to 40. The lower bound of 0 keeps a centre already below its minimum
        // from adding a negative share.
        const long long fromCentre = std::min<long long>(d, std::max(0, csize - cmin));
        const long long fromOther = hasOther ? std::min<long long>(d - fromCentre, std::max(0, osize - omin)) : 0;
        csize -= int(fromCentre);
        osize -= int(fromOther);
        moved = fromCentre + fromOther;
    } else if (d < 0) {
        const long long give = -d;
        // Shrinking hands the space to the centre up to its maximum, and the rest to the opposite
        // area. What neither can take is not given up, so the move may be smaller than asked.
        const long long toCentre = std::min<long long>(give, std::max<long long>(0, cmax - csize));
        const long long toOther = hasOther ? std::min<long long>(give - toCentre, std::max<long long>(0, omax - osize)) : 0;
        csize += int(toCentre);
        osize += int(toOther);
        moved = -(toCentre + toOther);
    }
    // The area gains exactly what the others lose, so the sum of the three sizes stays the same.
    setDim(self.size, cur + int(moved));
    setDim(centre.size, csize);
    if (hasOther)
        setDim(other.size, osize);
    // Written even when nothing moved: with a snapshot this returns the sizes to those at the
    // start of the drag, undoing earlier steps.
    layout_info = table;
    return int(moved) * sign;
}

// Reports only whether the sizes changed, not by how much, but applies the change just as
// constrainedDelta() does.
int CkuvMainWindowLayout::constrain(CkuvDockWidgetLayout *dockLayout, int delta)
{
    return constrainedDelta(dockLayout, delta) != 0 ? 1 : 0;
}

// Writes a marker, the number of areas, for each area its position, width, height and the block of
// its dock layout, and last the size of the centre. The order is the file format, so a change here
// needs the same change in the reader.
void CkuvMainWindowLayout::saveState(CkuvTextStream &stream) const
{
    // Keeps sizes between -1, which stands for unset, and the largest size allowed in a state: -7
    // is written as -1.
    const auto bounded = [](int v) { return std::max(-1, std::min(v, int(KuvStateMaxSize))); };
    kuvStateWriteCode(stream, KuvStateMainWindowMarker);
    int count = 0;
    // Uses the same test as the writing loop below; if the two differed, the count would not match
    // the number of blocks.
    for (int pos = 0; pos < 4; ++pos)
        if (areaLayout(layout_info.at(pos)))
            ++count;
    kuvStateWriteInt(stream, count);
    for (int pos = 0; pos < 4; ++pos) {
        const CkuvMainWindowLayoutInfo &info = layout_info.at(pos);
        CkuvDockWidgetLayout *l = areaLayout(info);
        if (!l)
            continue;
        kuvStateWriteInt(stream, pos);
        kuvStateWriteInt(stream, bounded(info.size.width()));
        kuvStateWriteInt(stream, bounded(info.size.height()));
        l->saveState(stream);
    }
    const CkuvSize c = layout_info.at(Center).size;
    kuvStateWriteInt(stream, bounded(c.width()));
    kuvStateWriteInt(stream, bounded(c.height()));
}

bool CkuvMainWindowLayout::restoreState(CkuvTextStream &stream)
{
    CkuvMainWindowState state;
    CkuvLayoutStateReader reader(stream);
    // The whole state is read into a plain structure before any slot is touched, which is why a
    // refused state changes nothing.
    if (!reader.readMainWindow(state)) {
        std::printf("CkuvMainWindowLayout::restoreState: state refused: %s\n", reader.error());
        std::fflush(stdout);
        return false;
    }
    // A drag holds a snapshot of the slots; the state waits for its end.
    if (save_layout_info) {
        std::printf("CkuvMainWindowLayout::restoreState: refused during a drag\n");
        std::fflush(stdout);
        return false;
    }
    CkuvList<CkuvDockWidget *> docks;
    kuvCollectDescendants(parentWidget(), "CkuvDockWidget", docks);
    // Keeps the old area layouts and separators reachable after the slots are cleared. They are
    // needed below to find where a dock widget was, and are deleted only after that.
    const CkuvVector<CkuvMainWindowLayoutInfo> saved = layout_info;
    for (int pos = 0; pos < 4; ++pos)
        layout_info[pos] = CkuvMainWindowLayoutInfo();
    CkuvList<CkuvDockWidget *> unplaced = docks;
    for (const CkuvMainWindowState::Area &a : state.areas) {
        // Set before the layout is made: layoutForArea() fills in item and separator and keeps
        // this size.
        layout_info[a.position].size = CkuvSize(a.width, a.height);
        layoutForArea(areaOf(a.position))->applyState(a.block, unplaced);
    }
    layout_info[Center].size = CkuvSize(state.centreWidth, state.centreHeight);
    // Dock widgets the state does not name go back to the area that held them.
    for (int i = 0; i < unplaced.size(); ++i) {
        CkuvDockWidget *dock = unplaced.at(i);
        for (int pos = 0; pos < 4; ++pos) {
            CkuvDockWidgetLayout *l = areaLayout(saved.at(pos));
            int index = -1;
            Zarvik::locateDockWidget(dock, l, index);
            if (index < 0)
                continue;
            layoutForArea(areaOf(pos))->extend(dock, pos < 2 ? KUV::Vertical : KUV::Horizontal);
            break;
        }
    }
    // Last, because the search above still walks these old layouts. The centre is left out, as its
    // item stays in use.
    for (int pos = 0; pos < 4; ++pos) {
        const CkuvMainWindowLayoutInfo &old = saved.at(pos);
        if (old.sep)
            delete old.sep->widget();
        delete old.sep;
        delete old.item;
    }
    // Set before invalidate(), which does nothing while the type is still dragging.
    relayout_type = CkuvInternal::RelayoutNormal;
    invalidate();
    return true;
}

// Fills one end of a distribution chain from an area. The slot must have an item; for an empty
// area only the flag is set, and the caller's other values stay.
void CkuvMainWindowLayout::initLayoutStruct(CkuvLayoutStruct &s, int pos, int ext) const
{
    const CkuvMainWindowLayoutInfo &info = layout_info.at(pos);
    s.empty = info.item->isEmpty();
    if (s.empty)
        return;
    s.minimumSize = ext + along(info.item->minimumSize(), pos);
    s.maximumSize = ext + along(info.item->maximumSize(), pos);
    // A stored size already contains the separator strip, a size hint does not: with a strip of 4,
    // a stored 180 stays 180 and a hint of 150 becomes 154.
    const int preferred = storedSizeSet(info.size) ? along(info.size, pos) : ext + along(info.item->sizeHint(), pos);
    s.sizeHint = std::max(s.minimumSize, std::min(preferred, s.maximumSize));
}

// Passes the needs of an area that lies across the chain on to the centre. The chain (left,
// centre, right), for example, must leave the top area enough width; how much of that falls on the
// centre depends on the corners the area owns.
void CkuvMainWindowLayout::fixMinMax(CkuvLayoutStruct *chain, int pos) const
{
    // Corners at the two ends of an area and the neighbours that meet there.
    static const struct {
        KUV::Corner c1, c2;
        int n1, n2;
    } table[4] = {
        {KUV::TopLeftCorner, KUV::BottomLeftCorner, Top, Bottom},
        {KUV::TopRightCorner, KUV::BottomRightCorner, Top, Bottom},
        {KUV::TopLeftCorner, KUV::TopRightCorner, Left, Right},
        {KUV::BottomLeftCorner, KUV::BottomRightCorner, Left, Right},
    };
    const CkuvLayoutItem *item = layout_info.at(pos).item;
    if (!item)
        return;
    const KUV::DockWidgetArea area = areaOf(pos);
    // A corner counts only when the neighbour there has an item; otherwise the area gains no
    // length from it.
    const bool own1 = corners[table[pos].c1] == area && layout_info.at(table[pos].n1).item;
    const bool own2 = corners[table[pos].c2] == area && layout_info.at(table[pos].n2).item;
    // The dimension that lies across the chain: height for left and right.
    const int minD = across(item->minimumSize(), pos);
    const int maxD = across(item->maximumSize(), pos);
    CkuvLayoutStruct &middle = chain[1];
    // Owning neither corner, the area is exactly as long as the centre, so both its limits apply
    // to the centre directly.
    if (!own1 && !own2) {
        middle.minimumSize = std::max(middle.minimumSize, minD);
        middle.maximumSize = std::min(middle.maximumSize, maxD);
    } else if (own1 && own2) {
        // The area spans the whole chain, so it puts no limit on the centre alone.
        return;
    } else if (own1) {
        // The neighbour's share is taken off first: a top area needing 300 that owns the left
        // corner, beside a left area of at least 104, asks the centre for 196.
        middle.minimumSize = std::max(middle.minimumSize, minD - chain[0].minimumSize);
    } else {
        middle.minimumSize = std::max(middle.minimumSize, minD - chain[2].minimumSize);
    }
}

// Works out the sizes along both directions, turns them into area rectangles by corner ownership,
// then places the items. Only a normal pass moves the real items and separators; other passes
// update the stored sizes and place nothing but placeholders.
void CkuvMainWindowLayout::setGeometry(const CkuvRect &r)
{
    CkuvLayout::setGeometry(r);
    const int ext = separatorExtent();
    const bool normal = relayout_type == CkuvInternal::RelayoutNormal;
    if (normal)
        for (int i = 0; i < 4; ++i) {
            const CkuvMainWindowLayoutInfo &info = layout_info.at(i);
            if (info.item && info.sep && info.sep->widget())
                info.sep->widget()->setVisible(!info.item->isEmpty());
        }
    CkuvMainWindowLayoutInfo &centre = layout_info[Center];
    const CkuvLayoutItem *c = centre.item;
    // One distribution across (left, centre, right), one down (top, centre, bottom).
    for (int dir = 0; dir < 2; ++dir) {
        const int first = dir == 0 ? Left : Top, last = dir == 0 ? Right : Bottom;
        std::vector<CkuvLayoutStruct> chain(3);
        if (layout_info.at(first).item)
            initLayoutStruct(chain[0], first, ext);
        else
            chain[0].empty = true;
        if (layout_info.at(last).item)
            initLayoutStruct(chain[2], last, ext);
        else
            chain[2].empty = true;
        CkuvLayoutStruct &m = chain[1];
        m.empty = false;
        m.minimumSize = c ? along(c->minimumSize(), first) : 0;
        m.maximumSize = c ? along(c->maximumSize(), first) : Unbounded;
        const int preferred = storedSizeSet(centre.size) ? along(centre.size, first) : (c ? along(c->sizeHint(), first) : 0);
        // Has to come before the hint is clamped below, since the areas lying across may raise the
        // centre's minimum or lower its maximum.
        fixMinMax(chain.data(), dir == 0 ? Top : Left);
        fixMinMax(chain.data(), dir == 0 ? Bottom : Right);
        m.sizeHint = std::max(m.minimumSize, std::min(preferred, m.maximumSize));
        m.stretch = m.sizeHint;
        const int space = dir == 0 ? r.width() : r.height();
        // No room is set apart for separators, because initLayoutStruct() has already counted each
        // strip in its area.
        kuvGeomCalc(chain, 0, 3, 0, space, 0);
        auto store = [&](CkuvSize &s, int value) {
            if (dir == 0)
                s.setWidth(value);
            else
                s.setHeight(value);
        };
        if (!chain[0].empty)
            store(layout_info[first].size, chain[0].size);
        if (!chain[2].empty)
            store(layout_info[last].size, chain[2].size);
        // After the first direction a fresh centre reads (w, -1), which storedSizeSet() still
        // takes as unset, so the second direction starts from the size hint too.
        store(centre.size, chain[1].size);
    }

    // Area rectangles; each corner square goes to its owner and the other
    // area stops at the owner's edge.
    auto extent = [&](int pos) {
        const CkuvMainWindowLayoutInfo &info = layout_info.at(pos);
        // An empty area has no extent, so its corner squares vanish and its neighbours reach the
        // outer edge.
        return info.item && !info.item->isEmpty() ? along(info.size, pos) : 0;
    };
    const int lw = extent(Left), rw = extent(Right), th = extent(Top), bh = extent(Bottom);
    const int X1 = r.left(), Y1 = r.top(), X2 = r.right(), Y2 = r.bottom();
    CkuvRect rects[4];
    // With an 800 by 600 rectangle at the origin, a left width of 200, a top height of 100 and no
    // bottom area, a left area not owning the top corner covers (0, 100) to (199, 599). Owning it,
    // the area starts at y 0 and the top area starts at x 200.
    rects[Left] = CkuvRect::fromCoords(X1, corners[KUV::TopLeftCorner] == KUV::LeftDockWidgetArea ? Y1 : Y1 + th,
                                       X1 + lw - 1,
                                       corners[KUV::BottomLeftCorner] == KUV::LeftDockWidgetArea ? Y2 : Y2 - bh);
    rects[Right] = CkuvRect::fromCoords(X2 - rw + 1,
                                        corners[KUV::TopRightCorner] == KUV::RightDockWidgetArea ? Y1 : Y1 + th, X2,
                                        corners[KUV::BottomRightCorner] == KUV::RightDockWidgetArea ? Y2 : Y2 - bh);
    rects[Top] = CkuvRect::fromCoords(corners[KUV::TopLeftCorner] == KUV::TopDockWidgetArea ? X1 : X1 + lw, Y1,
                                      corners[KUV::TopRightCorner] == KUV::TopDockWidgetArea ? X2 : X2 - rw,
                                      Y1 + th - 1);
    rects[Bottom] = CkuvRect::fromCoords(corners[KUV::BottomLeftCorner] == KUV::BottomDockWidgetArea ? X1 : X1 + lw,
                                         Y2 - bh + 1,
                                         corners[KUV::BottomRightCorner] == KUV::BottomDockWidgetArea ? X2 : X2 - rw,
                                         Y2);
    for (int pos = 0; pos < 4; ++pos) {
        CkuvMainWindowLayoutInfo &info = layout_info[pos];
        if (!info.item)
            continue;
        const CkuvRect a = rects[pos];
        // The full rectangle, strip included, is stored; constrainedDelta() and the next
        // distribution count on that.
        info.size = a.size();
        // The separator strip lies on the area's inner edge.
        CkuvRect item = a, sep = a;
        switch (pos) {
        case Left: item.setRight(a.right() - ext), sep.setLeft(a.right() - ext + 1); break;
        case Right: item.setLeft(a.left() + ext), sep.setRight(a.left() + ext - 1); break;
        case Top: item.setBottom(a.bottom() - ext), sep.setTop(a.bottom() - ext + 1); break;
        default: item.setTop(a.top() + ext), sep.setBottom(a.top() + ext - 1); break;
        }
        if (normal) {
            info.item->setGeometry(item);
            if (info.sep)
                info.sep->setGeometry(sep);
        } else if (info.placeholder) {
            info.item->setGeometry(item);
        }
    }
    const CkuvRect middle = CkuvRect::fromCoords(X1 + lw, Y1 + th, X2 - rw, Y2 - bh);
    // Stored in a preview pass as well, whereas the central item itself moves only in a normal
    // one.
    centre.size = middle.size();
    if (normal && centre.item)
        centre.item->setGeometry(middle);
}

// Computes the size hint or the minimum of the whole layout from those of the slots, using the
// same corner ownership as setGeometry().
CkuvSize CkuvMainWindowLayout::areaHints(bool minimum) const
{
    const int ext = separatorExtent();
    CkuvSize h[NPOSITIONS];
    int sep[4] = {0, 0, 0, 0};
    for (int i = 0; i < NPOSITIONS; ++i) {
        const CkuvLayoutItem *item = layout_info.at(i).item;
        h[i] = item ? (minimum ? item->minimumSize() : item->sizeHint()) : CkuvSize(0, 0);
        // The strip is counted only for an area whose hint has both dimensions above zero. The
        // centre has no strip.
        if (i < 4 && item && h[i].width() > 0 && h[i].height() > 0)
            sep[i] = ext;
    }
    const CkuvSize &L = h[Left], &R = h[Right], &T = h[Top], &B = h[Bottom], &C = h[Center];
    auto owns = [&](KUV::Corner c, KUV::DockWidgetArea a) { return corners[c] == a; };
    // The widest of the top, middle and bottom rows. A side area adds to the top or bottom row
    // only where it owns the corner: with top 500, left 100, centre 300 and right 100, the width
    // before strips is 500, or 600 if the left area owns the top corner.
    const int w = sep[Left] + sep[Right] +
                  std::max({T.width() + (owns(KUV::TopLeftCorner, KUV::LeftDockWidgetArea) ? L.width() : 0) +
                                (owns(KUV::TopRightCorner, KUV::RightDockWidgetArea) ? R.width() : 0),
                            C.width() + L.width() + R.width(),
                            B.width() + (owns(KUV::BottomLeftCorner, KUV::LeftDockWidgetArea) ? L.width() : 0) +
                                (owns(KUV::BottomRightCorner, KUV::RightDockWidgetArea) ? R.width() : 0)});
    // The same by columns: top and bottom heights add to a side column only at the corners they
    // own.
    const int hgt = sep[Top] + sep[Bottom] +
                    std::max({L.height() + (owns(KUV::TopLeftCorner, KUV::TopDockWidgetArea) ? T.height() : 0) +
                                  (owns(KUV::BottomLeftCorner, KUV::BottomDockWidgetArea) ? B.height() : 0),
                              C.height() + T.height() + B.height(),
                              R.height() + (owns(KUV::TopRightCorner, KUV::TopDockWidgetArea) ? T.height() : 0) +
                                  (owns(KUV::BottomRightCorner, KUV::BottomDockWidgetArea) ? B.height() : 0)});
    return CkuvSize(w, hgt);
}

// Computed on the first call and kept until invalidate() empties it.
CkuvSize CkuvMainWindowLayout::sizeHint() const
{
    if (szHint.width() < 0 || szHint.height() < 0)
        szHint = areaHints(false);
    return szHint;
}

CkuvSize CkuvMainWindowLayout::minimumSize() const
{
    // placeDockWidget() relies on this test: it stores a negative size to force a new computation.
    if (minSize.width() < 0 || minSize.height() < 0)
        minSize = areaHints(true);
    return minSize;
}

} // namespace Zarvik
