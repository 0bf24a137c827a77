// The splitter: pane limits, the distribution of its length over panes and
// handles, handle drags with collapsing, and its saved state.

#include "window/widgets/containers/kuvsplitter.h"
#include "window/widgets/containers/kuvsplitter_p.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvevent.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Zarvik {

namespace {

// Where along the handle the left button went down; one drag at a time.
int pressOffset = 0;

// The largest length a pane, a handle or the splitter itself is given here; sums of pane maximums
// are cut back to it.
const int Unbounded = 65535;
const kint64 StretchSumLimit = 1 << 24;

int stretchAlong(const CkuvWidget *w, KUV::Orientation o)
{
    const CkuvSizePolicy p = w->sizePolicy();
    return o == KUV::Horizontal ? p.horizontalStretch() : p.verticalStretch();
}

} // namespace

// ---- layout structs

CkuvSplitterLayoutStruct::~CkuvSplitterLayoutStruct() { delete handle; }

// The length is measured once and kept in sizer, where -1 means not yet taken; storeSizes() and
// setSizes() overwrite it later. It serves as a weight as much as a pixel length: a hint of 100
// with stretch 3 gives 300.
int CkuvSplitterLayoutStruct::getWidgetSize(KUV::Orientation o)
{
    if (sizer != -1)
        return sizer;
    const CkuvSize hint = widget->sizeHint();
    const int current = o == KUV::Horizontal ? widget->width() : widget->height();
    const int hintAlong = o == KUV::Horizontal ? hint.width() : hint.height();
    // The present size stands in for an invalid hint, and also for a hint shorter than the size of
    // a widget that was resized explicitly, so that such a widget doesn't shrink to its hint.
    if (hint.width() < 0 || hint.height() < 0 || (hintAlong < current && widget->testAttribute(KUV::WA_Resized)))
        sizer = current;
    else
        sizer = hintAlong;
    const int stretch = stretchAlong(widget, o);
    // Factors 0 and 1 leave the length alone; multiplying by 0 would wipe out the pane's weight.
    if (stretch > 1)
        sizer *= stretch;
    return sizer;
}

int CkuvSplitterLayoutStruct::getHandleSize(KUV::Orientation o) const
{
    const CkuvSize s = handle->sizeHint();
    return o == KUV::Horizontal ? s.width() : s.height();
}

// ---- private part

CkuvSplitterPrivate::~CkuvSplitterPrivate() {}

// Needs the orientation to be set already: the splitter asks to expand along its panes and has
// only a preference across them.
void CkuvSplitterPrivate::init()
{
    KUV_M(CkuvSplitter);
    m->setSizePolicy(orientation == KUV::Horizontal
                         ? CkuvSizePolicy(CkuvSizePolicy::Expanding, CkuvSizePolicy::Preferred)
                         : CkuvSizePolicy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Expanding));
    // With this flag off, setOrientationChange() treats the policy as the default one and may turn
    // it with the orientation.
    m->setAttribute(KUV::WA_WState_OwnSizePolicy, false);
}

int CkuvSplitterPrivate::paneMinimum(CkuvWidget *w) const { return along(kuvSmartMinSize(w)); }

bool CkuvSplitterPrivate::rightToLeft() const
{
    return orientation == KUV::Horizontal && mm_func()->testAttribute(KUV::WA_RightToLeft);
}

CkuvSplitterLayoutStruct *CkuvSplitterPrivate::findWidget(CkuvWidget *w) const
{
    for (CkuvSplitterLayoutStruct *s : list)
        if (s->widget == w)
            return s;
    return nullptr;
}

// The pane's own setting goes first: 1 allows collapsing and 2 defers to childrenCollapsible,
// while a pane set to 0 stays open whatever the splitter says.
bool CkuvSplitterPrivate::collapsible(const CkuvSplitterLayoutStruct *s) const
{
    return s->collapsible == 1 || (s->collapsible == 2 && childrenCollapsible);
}

// Each pane gets a handle of its own, standing in front of it, so pane 0 has one too although it
// is never shown. The entry owns the handle and deletes it; the pane widget is not deleted with
// the entry. An index outside the list appends.
CkuvSplitterLayoutStruct *CkuvSplitterPrivate::insertWidget(int index, CkuvWidget *w)
{
    KUV_M(CkuvSplitter);
    CkuvSplitterLayoutStruct *s = new CkuvSplitterLayoutStruct;
    s->widget = w;
    s->handle = m->createHandle();
    s->handle->setName("kuv_splithandle_" + w->name());
    const int n = int(list.size());
    if (index < 0 || index > n)
        index = n;
    list.insert(list.begin() + index, s);
    if (m->isVisible())
        s->handle->setVisible(true);
    return s;
}

// Decides which handles show, then adds up the limits of the shown panes and handles for the
// splitter's own size limits. Without update nothing is laid out, and the work is left for the
// next Show event.
void CkuvSplitterPrivate::recalc(bool update)
{
    KUV_M(CkuvSplitter);
    const int n = int(list.size());
    bool before = false;
    for (int i = 0; i < n; ++i) {
        CkuvSplitterLayoutStruct *s = list[i];
        const bool shown = !s->widget->isHidden();
        // A handle needs a shown pane on both sides. With panes shown, hidden, shown, handles 0
        // and 1 are hidden and handle 2 separates the two panes that remain.
        s->handle->setVisible(i > 0 && shown && before);
        before = before || shown;
    }
    const int fw = 2 * m->frameWidth();
    int minAlong = fw, maxAlong = fw, minAcross = fw, maxAcross = Unbounded;
    bool anyShown = false;
    for (CkuvSplitterLayoutStruct *s : list) {
        if (s->widget->isHidden())
            continue;
        if (!s->handle->isHidden()) {
            minAlong += s->getHandleSize(orientation);
            maxAlong += s->getHandleSize(orientation);
        }
        const CkuvSize smart = kuvSmartMinSize(s->widget);
        // Lengths add up along the splitter, while across it the largest minimum and the smallest
        // maximum decide.
        minAlong += along(smart);
        maxAlong += paneMaximum(s->widget);
        minAcross = std::max(minAcross, across(smart));
        const int maxAcrossOfPane = across(s->widget->maximumSize());
        if (maxAcrossOfPane > 0)
            maxAcross = std::min(maxAcross, maxAcrossOfPane);
        anyShown = true;
    }
    // With no pane to show, a splitter inside a parent is limited to zero so that it takes no
    // room; one without a parent stays unbounded.
    if (!anyShown) {
        maxAlong = Unbounded;
        if (m->parentWidget())
            maxAlong = maxAcross = 0;
    } else {
        maxAlong = std::min(maxAlong, Unbounded);
    }
    if (!update) {
        // event() sees this flag on Show and runs updateHandles() again.
        firstShow = true;
        return;
    }
    // Where the panes' limits contradict each other across the splitter, the minimum wins.
    const int acrossMax = std::max(maxAcross, minAcross);
    if (orientation == KUV::Horizontal)
        m->setMaximumSize(maxAlong, acrossMax);
    else
        m->setMaximumSize(acrossMax, maxAlong);
    // Only a splitter that is a window gets a fixed minimum here; others report theirs through
    // minimumSizeHint().
    if (m->isWindow()) {
        if (orientation == KUV::Horizontal)
            m->setMinimumSize(minAlong, minAcross);
        else
            m->setMinimumSize(minAcross, minAlong);
    }
    doResize();
}

void CkuvSplitterPrivate::updateHandles() { recalc(mm_func()->isVisible()); }

// Spreads the contents length over a chain that alternates handles and panes: handle i is item 2i
// and pane i is item 2i + 1. The sizers are weights here and are not changed by the result, so
// repeated resizes keep the proportions.
void CkuvSplitterPrivate::doResize()
{
    KUV_M(CkuvSplitter);
    const int n = int(list.size());
    if (!n)
        return;
    // If no pane has a stretch factor, all shown and uncollapsed panes share the room by their
    // lengths; otherwise only those with a factor do, and the rest aim at their own length.
    bool noStretch = true;
    for (CkuvSplitterLayoutStruct *s : list)
        if (stretchAlong(s->widget, orientation) > 0)
            noStretch = false;
    // Lengths that share the room by stretch count only as ratios: long ones
    // are scaled down together, so that their sum stays well inside the
    // distribution's int arithmetic.
    const auto sharesByStretch = [&](CkuvSplitterLayoutStruct *s) {
        return !s->widget->isHidden() && !s->collapsed && (noStretch || stretchAlong(s->widget, orientation) > 0);
    };
    kint64 stretchSum = 0;
    for (CkuvSplitterLayoutStruct *s : list)
        if (sharesByStretch(s))
            stretchSum += s->getWidgetSize(orientation);
    // A sum of 40000000 is above the limit of 16777216, so the divisor is 40000000 / 16777216 + 1
    // = 3 and the weights add up to about 13 million.
    const kint64 divisor = stretchSum > StretchSumLimit ? stretchSum / StretchSumLimit + 1 : 1;
    std::vector<CkuvLayoutStruct> chain(size_t(2 * n));
    for (int i = 0; i < n; ++i) {
        CkuvSplitterLayoutStruct *s = list[i];
        // Only shown handles and panes take a share of the room left over.
        CkuvLayoutStruct &h = chain[size_t(2 * i)];
        h.empty = true;
        if (s->handle->isHidden()) {
            h.maximumSize = 0;
        } else {
            // Equal hint, minimum and maximum keep a handle at exactly its own thickness.
            h.sizeHint = h.minimumSize = h.maximumSize = s->getHandleSize(orientation);
            h.empty = false;
        }
        CkuvLayoutStruct &p = chain[size_t(2 * i + 1)];
        p.empty = true;
        if (s->widget->isHidden() || s->collapsed) {
            p.maximumSize = 0;
        } else {
            p.empty = false;
            p.minimumSize = paneMinimum(s->widget);
            p.maximumSize = paneMaximum(s->widget);
            const int length = s->getWidgetSize(orientation);
            if (sharesByStretch(s)) {
                // The lower bound of 1 keeps a short pane from losing its whole share when the
                // weights are scaled down; a length of zero stays zero.
                p.stretch = length > 0 ? int(std::max<kint64>(length / divisor, 1)) : length;
                // Starting from the minimum leaves the rest of the room to be shared by stretch
                // alone.
                p.sizeHint = p.minimumSize;
                p.expanding = true;
            } else {
                // A hint is in pixels: none is longer than the largest widget.
                p.sizeHint = std::min(length, Unbounded);
            }
        }
    }
    const CkuvRect cr = m->contentsRect();
    kuvGeomCalc(chain, 0, 2 * n, leading(cr), along(cr), 0);
    // Collapsing is not judged here, so a pane squeezed by a small splitter does not become
    // collapsed. The handles need no call of their own, as setGeo() places each one from its
    // pane's position.
    for (int i = 0; i < n; ++i)
        setGeo(list[i], chain[size_t(2 * i + 1)].pos, chain[size_t(2 * i + 1)].size, false);
}

// Turns the lengths reached by a drag into the weights of later layouts; without it the next
// resize would bring back the proportions from before the drag.
void CkuvSplitterPrivate::storeSizes()
{
    for (CkuvSplitterLayoutStruct *s : list)
        s->sizer = along(s->rect);
}

// pos and size count from left to right whatever the layout direction. The rect kept in the entry
// stays in that form, since getRange(), doMove() and sizes() work on it, and only the geometry
// given to the widgets is mirrored.
void CkuvSplitterPrivate::setGeo(CkuvSplitterLayoutStruct *s, int pos, int size, bool allowCollapse)
{
    KUV_M(CkuvSplitter);
    const CkuvRect cr = m->contentsRect();
    const bool horizontal = orientation == KUV::Horizontal;
    const CkuvRect r = horizontal ? CkuvRect::fromCoords(pos, cr.top(), pos + size - 1, cr.bottom())
                                  : CkuvRect::fromCoords(cr.left(), pos, cr.right(), pos + size - 1);
    s->rect = r;
    // A pane counts as collapsed if it was left no length although it has a minimum and is not
    // hidden. A pane whose minimum is zero is just small.
    if (allowCollapse)
        s->collapsed = (size <= 0 && paneMinimum(s->widget) > 0) ? !s->widget->isHidden() : false;
    const int W = cr.width();
    const bool rtl = rightToLeft();
    // Right to left, pixel x of the contents shows at W - 1 - x, as the handles do.
    s->widget->setGeometry(rtl ? CkuvRect::fromCoords(W - 1 - r.right(), r.top(), W - 1 - r.left(), r.bottom()) : r);
    // A hidden handle takes no room in the chain either, so there is nothing to place.
    if (s->handle->isHidden())
        return;
    const CkuvSize hs = s->handle->sizeHint();
    CkuvRect h;
    if (!horizontal)
        h = CkuvRect::fromCoords(cr.left(), pos - hs.height(), cr.right(), pos - 1);
    else if (rtl)
        h = CkuvRect::fromCoords(W - pos, cr.top(), W - pos + hs.width() - 1, cr.bottom());
    else
        h = CkuvRect::fromCoords(pos - hs.width(), cr.top(), pos - 1, cr.bottom());
    s->handle->setGeometry(h);
}

// Walks from index in steps of direction, which is +1 or -1, past hidden panes. collapsibleSize is
// the length gained by collapsing the pane found, so it is 0 for one that must stay open or if
// there is none, when -1 comes back.
int CkuvSplitterPrivate::findWidgetJustBeforeOrJustAfter(int index, int direction, int &collapsibleSize) const
{
    const int n = int(list.size());
    for (int i = index; i >= 0 && i < n; i += direction) {
        CkuvSplitterLayoutStruct *s = list[i];
        if (s->widget->isHidden())
            continue;
        collapsibleSize = collapsible(s) ? paneMinimum(s->widget) : 0;
        return i;
    }
    collapsibleSize = 0;
    return -1;
}

// Adds one pane and its shown handle to the totals on its side of the boundary.
void CkuvSplitterPrivate::addContribution(int index, int *min, int *max, bool mayCollapse) const
{
    CkuvSplitterLayoutStruct *s = list[index];
    if (s->widget->isHidden())
        return;
    if (!s->handle->isHidden()) {
        *min += s->getHandleSize(orientation);
        *max += s->getHandleSize(orientation);
    }
    // A collapsed pane needs no minimum, except next to the moving handle: there getRange() takes
    // the minimum off again for the far limit, so it must be in the sum first.
    if (mayCollapse || !s->collapsed)
        *min += paneMinimum(s->widget);
    *max += paneMaximum(s->widget);
}

// Two pairs of limits for the handle in front of pane index: min and max keep the neighbours open,
// farMin and farMax also let them collapse. An index without a movable handle leaves the outputs
// untouched. Two collapsible panes of minimum 50 with large maximums and a handle of 5 in a length
// of 300 give min 50, max 245, farMin 0 and farMax 295.
void CkuvSplitterPrivate::getRange(int index, int *farMin, int *min, int *max, int *farMax) const
{
    KUV_M(const CkuvSplitter);
    const int n = int(list.size());
    if (index <= 0 || index >= n)
        return;
    int collapsibleBefore = 0, collapsibleAfter = 0;
    const int idBefore = findWidgetJustBeforeOrJustAfter(index - 1, -1, collapsibleBefore);
    const int idAfter = findWidgetJustBeforeOrJustAfter(index, +1, collapsibleAfter);
    int minBefore = 0, maxBefore = 0, minAfter = 0, maxAfter = 0;
    for (int i = 0; i < index; ++i)
        addContribution(i, &minBefore, &maxBefore, i == idBefore);
    for (int i = index; i < n; ++i)
        addContribution(i, &minAfter, &maxAfter, i == idAfter);
    const CkuvRect cr = m->contentsRect();
    const int start = leading(cr);
    const int size = along(cr);
    // Each limit is bound from both sides: the panes in front need their minimum, and those behind
    // can't grow past their maximum to fill what is left.
    const int lo = start + std::max(minBefore, size - maxAfter);
    const int hi = start + std::min(maxBefore, size - minAfter);
    if (min)
        *min = lo;
    if (max)
        *max = hi;
    // The far limit opens up only if the other side can grow enough to take the room the collapsed
    // pane gives up.
    if (farMin)
        *farMin = minBefore - collapsibleBefore >= size - maxAfter ? lo - collapsibleBefore : lo;
    if (farMax)
        *farMax = size - (minAfter - collapsibleAfter) <= maxBefore ? hi + collapsibleAfter : hi;
}

// Returns the nearest position the handle may take. All four pointers are read here and must not
// be null, and the index must be valid, as getRange() fills them only then.
int CkuvSplitterPrivate::adjustPos(int pos, int index, int *farMin, int *min, int *max, int *farMax) const
{
    getRange(index, farMin, min, max, farMax);
    // Distances in 64 bits: a position may come from anywhere in the int range.
    if (pos < *min) {
        // Past the limit the handle stays there until the pull is over half the pane and at least
        // 40 pixels, or the whole pane if that is shorter. With min 50 and farMin 0, position 11
        // gives 50 (39 past it) and position 10 gives 0.
        const long long d = (long long)*min - pos, e = (long long)*min - *farMin;
        return (d > e / 2 && d >= std::min<long long>(e, 40)) ? *farMin : *min;
    }
    if (pos > *max) {
        const long long d = (long long)pos - *max, e = (long long)*farMax - *max;
        return (d > e / 2 && d >= std::min<long long>(e, 40)) ? *farMax : *max;
    }
    return pos;
}

// Works out positions and lengths on one side of the boundary without touching a widget, so
// moveSplitter() can run both sides from the old rects before placing anything. Hidden panes are
// stepped over and their slots stay as they were.
void CkuvSplitterPrivate::doMove(bool backward, int pos, int index, int delta, bool mayCollapse, int *positions,
                                 int *lengths)
{
    const int n = int(list.size());
    // Iterative form of the pass: each pane takes what it can and hands the
    // rest of the way to its neighbour.
    while (index >= 0 && index < n) {
        CkuvSplitterLayoutStruct *s = list[index];
        if (s->widget->isHidden()) {
            index += backward ? -delta : delta;
            mayCollapse = true;
            continue;
        }
        const int hs = s->handle->isHidden() ? 0 : s->getHandleSize(orientation);
        // Each pane tries to keep its far edge and let its near edge follow. Forward, a pane
        // covering 105 to 299 with a handle of 5 and pos 150 gets 299 - 150 - 5 + 1 = 145,
        // starting at 155.
        int length = backward ? pos - leading(s->rect) : trailing(s->rect) - pos - hs + 1;
        // A pane left with some length gets at least its minimum, which also reopens a collapsed
        // one. With no length left it goes to zero if it is collapsed already or may collapse.
        if (length > 0 || (!s->collapsed && !mayCollapse))
            length = std::max(std::min(length, paneMaximum(s->widget)), paneMinimum(s->widget));
        else
            length = 0;
        if (backward) {
            positions[index] = pos - length;
            lengths[index] = length;
            // What the pane could not take moves the boundary on: the pane in front now ends where
            // this pane's handle begins.
            pos = pos - length - hs;
            index -= delta;
        } else {
            positions[index] = pos + hs;
            lengths[index] = length;
            pos = pos + hs + length;
            index += delta;
        }
        mayCollapse = true;
    }
}

void CkuvSplitterPrivate::setOrientationChange(KUV::Orientation o)
{
    KUV_M(CkuvSplitter);
    // A policy set from outside keeps its axes. The default one is turned, and the flag is cleared
    // again so that the next change turns it too.
    if (!m->testAttribute(KUV::WA_WState_OwnSizePolicy)) {
        CkuvSizePolicy sp = m->sizePolicy();
        sp.transpose();
        m->setSizePolicy(sp);
        m->setAttribute(KUV::WA_WState_OwnSizePolicy, false);
    }
    // Set before the handles are updated, since the limits and the layout read the new axis from
    // here. The sizers are kept and now apply along that axis.
    orientation = o;
    for (CkuvSplitterLayoutStruct *s : list)
        s->handle->setOrientation(o);
    updateHandles();
}

// ---- the splitter

CkuvSplitter::CkuvSplitter(CkuvWidget *parent) : CkuvSplitter(KUV::Horizontal, parent) {}

CkuvSplitter::CkuvSplitter(KUV::Orientation orientation, CkuvWidget *parent)
    : CkuvFrame(new CkuvSplitterPrivate, parent, 0)
{
    m_className = "CkuvSplitter";
    storeherits("CkuvSplitter");
    d_func()->orientation = orientation;
    d_func()->init();
}

CkuvSplitter::~CkuvSplitter()
{
    KUV_D(CkuvSplitter);
    while (!d->list.empty()) {
        CkuvSplitterLayoutStruct *s = d->list.front();
        // The entry leaves the list before it is deleted: its handle is a child of the splitter,
        // and removing that child can call back into childEvent(), which walks the list.
        d->list.erase(d->list.begin());
        delete s;
    }
}

void CkuvSplitter::addWidget(CkuvWidget *widget) { insertWidget(count(), widget); }

// Adds a pane, or moves one that is in the list already. Null and the splitter itself are ignored.
void CkuvSplitter::insertWidget(int index, CkuvWidget *w)
{
    KUV_D(CkuvSplitter);
    if (!w || w == this)
        return;
    const bool blocked = d->blockChildAdd;
    // Both setParent() and the creation of the handle add a child. Without the block, childEvent()
    // would insert the pane a second time and take the handle for a pane. The former value is put
    // back at the end, so nested calls stay blocked.
    d->blockChildAdd = true;
    // Decided before the widget changes parent, as that can alter its hidden state. A widget
    // hidden explicitly stays hidden.
    const bool show = isVisible() && (!w->isHidden() || !w->testAttribute(KUV::WA_WState_ExplicitShowHide));
    if (w->parentWidget() != this)
        w->setParent(this);
    if (show)
        w->setVisible(true);
    const int n = int(d->list.size());
    int i = 0;
    while (i < n && d->list[i]->widget != w)
        ++i;
    if (i < n) {
        // A pane that only moves leaves the count unchanged, so the last valid index is n - 1 and
        // not n.
        if (index < 0 || index > n - 1)
            index = n - 1;
        CkuvSplitterLayoutStruct *s = d->list[i];
        d->list.erase(d->list.begin() + i);
        d->list.insert(d->list.begin() + index, s);
    } else {
        d->insertWidget(index, w);
    }
    d->recalc(isVisible());
    d->blockChildAdd = blocked;
}

int CkuvSplitter::count() const { return int(d_func()->list.size()); }

CkuvWidget *CkuvSplitter::widget(int index) const
{
    const KUV_D(CkuvSplitter);
    return index >= 0 && index < count() ? d->list[index]->widget : nullptr;
}

CkuvSplitterHandle *CkuvSplitter::handle(int index) const
{
    const KUV_D(CkuvSplitter);
    return index >= 0 && index < count() ? d->list[index]->handle : nullptr;
}

// Finds a pane by its widget or by its handle; the handle depends on the second to learn which
// boundary it moves.
int CkuvSplitter::indexOf(CkuvWidget *w) const
{
    const KUV_D(CkuvSplitter);
    for (int i = 0; i < count(); ++i)
        if (d->list[i]->widget == w || d->list[i]->handle == w)
            return i;
    return -1;
}

KUV::Orientation CkuvSplitter::orientation() const { return d_func()->orientation; }

void CkuvSplitter::setOrientation(KUV::Orientation orientation)
{
    if (orientation != d_func()->orientation)
        d_func()->setOrientationChange(orientation);
}

bool CkuvSplitter::opaqueResize() const { return d_func()->opaque; }
void CkuvSplitter::setOpaqueResize(bool on) { d_func()->opaque = on; }
bool CkuvSplitter::childrenCollapsible() const { return d_func()->childrenCollapsible; }
void CkuvSplitter::setChildrenCollapsible(bool on) { d_func()->childrenCollapsible = on; }

// Overrides childrenCollapsible for this one pane. It changes what later drags and setSizes() may
// do and does not open or close the pane now.
void CkuvSplitter::setCollapsible(int index, bool on)
{
    if (index < 0 || index >= count()) {
        std::printf("CkuvSplitter::setCollapsible() index %d out of range\n", index);
        std::fflush(stdout);
        return;
    }
    d_func()->list[index]->collapsible = on ? 1 : 0;
}

bool CkuvSplitter::isCollapsible(int index) const
{
    if (index < 0 || index >= count()) {
        std::printf("CkuvSplitter::isCollapsible() index %d out of range\n", index);
        std::fflush(stdout);
        return false;
    }
    return d_func()->list[index]->collapsible != 0;
}

// A stored width of zero or less means none was set, and the style decides.
int CkuvSplitter::handleWidth() const
{
    const int w = d_func()->handleWidth;
    return w > 0 ? w : style()->pixelMetric(CkuvBaseStyle::MetricSplitterWidth, nullptr, this);
}

void CkuvSplitter::setHandleWidth(int width)
{
    d_func()->handleWidth = width;
    d_func()->updateHandles();
}

void CkuvSplitter::setStretchFactor(int index, int stretch)
{
    CkuvWidget *w = widget(index);
    if (!w)
        return;
    // The low 16 bits of the policy are kept and the factor goes into both stretch bytes, so it
    // holds in either orientation: 3 adds 0x03030000. The mask keeps the low 8 bits, so 256
    // becomes 0.
    const kuint32 word = (w->sizePolicy().word() & 0xffffu) + kuint32(stretch & 0xff) * 0x01010000u;
    w->setSizePolicy(CkuvSizePolicy::fromWord(word));
}

CkuvList<int> CkuvSplitter::sizes() const
{
    const KUV_D(CkuvSplitter);
    CkuvList<int> out;
    for (CkuvSplitterLayoutStruct *s : d->list)
        out.append(d->along(s->rect));
    return out;
}

// Takes one length per pane in order. Missing and negative entries count as 0, and entries beyond
// the last pane are ignored. The lengths then act as weights in doResize(), so they need not add
// up to the splitter's length.
void CkuvSplitter::setSizes(const CkuvList<int> &list)
{
    KUV_D(CkuvSplitter);
    for (int i = 0; i < count(); ++i) {
        CkuvSplitterLayoutStruct *s = d->list[i];
        s->collapsed = false;
        s->sizer = i < list.size() ? std::max(list.at(i), 0) : 0;
        const int m = d->paneMinimum(s->widget);
        if (s->sizer > 0) {
            s->sizer = std::max(s->sizer, m);
        } else if (m > 0 && d->collapsible(s)) {
            s->collapsed = true;
        } else {
            s->sizer = m;
        }
    }
    d->doResize();
}

// restoreState() reads these values by position and checks their types, so order and types have to
// change in both places together.
CkuvVector<CkuvAny> CkuvSplitter::saveState() const
{
    CkuvVector<CkuvAny> state;
    state.append(CkuvAny(255));
    state.append(CkuvAny(0));
    state.append(CkuvAny(sizes()));
    state.append(CkuvAny(childrenCollapsible()));
    // This is the width in effect, so a width that came from the style is restored as one set
    // explicitly.
    state.append(CkuvAny(handleWidth()));
    state.append(CkuvAny(opaqueResize()));
    state.append(CkuvAny(int(orientation())));
    return state;
}

bool CkuvSplitter::restoreState(const CkuvVector<CkuvAny> &state)
{
    KUV_D(CkuvSplitter);
    // A state from elsewhere is checked whole before anything changes.
    static const std::type_info *const types[] = {&typeid(int), &typeid(int), &typeid(CkuvList<int>), &typeid(bool),
                                                  &typeid(int), &typeid(bool), &typeid(int)};
    // A longer state is accepted and what follows the seventh value is ignored.
    if (state.size() < 7)
        return false;
    for (int i = 0; i < 7; ++i)
        if (state.at(i).type() != *types[i])
            return false;
    if (state.at(0).anyCast<int>() != 255 || state.at(1).anyCast<int>() != 0)
        return false;
    // Checked as a number before it is cast, so the orientation is one of the two known values.
    const int o = state.at(6).anyCast<int>();
    if (o != KUV::Horizontal && o != KUV::Vertical)
        return false;
    setSizes(state.at(2).anyCast<CkuvList<int>>());
    d->childrenCollapsible = state.at(3).anyCast<bool>();
    d->handleWidth = state.at(4).anyCast<int>();
    d->updateHandles();
    d->opaque = state.at(5).anyCast<bool>();
    if (o != d->orientation)
        d->setOrientationChange(KUV::Orientation(o));
    // updateHandles() lays out only a visible splitter; this call places the panes in a hidden one
    // as well.
    d->doResize();
    return true;
}

void CkuvSplitter::refresh() { d_func()->recalc(true); }
void CkuvSplitter::setRubberBand(int) {}

// Gives the far limits, so the range includes the positions at which a neighbour is collapsed.
void CkuvSplitter::getRange(int index, int *min, int *max) const { d_func()->getRange(index, min, nullptr, nullptr, max); }

int CkuvSplitter::closestLegalPosition(int pos, int index)
{
    if (index <= 0 || index >= count())
        return pos;
    int farMin, min, max, farMax;
    return d_func()->adjustPos(pos, index, &farMin, &min, &max, &farMax);
}

// Moves the boundary in front of pane index: the position is made legal, both sides are computed
// from the old rects, and then the panes are placed, the new lengths stored and the signal sent
// with the position actually taken.
void CkuvSplitter::moveSplitter(int pos, int index)
{
    KUV_D(CkuvSplitter);
    // Handle 0 is never shown; there is no boundary in front of pane 0.
    if (index <= 0 || index >= count())
        return;
    int farMin, min, max, farMax;
    pos = d->adjustPos(pos, index, &farMin, &min, &max, &farMax);
    const int oldPos = d->leading(d->list[index]->rect);
    const int n = count();
    std::vector<int> positions(size_t(n), 0), lengths(size_t(n), 0);
    // A legal position beyond max can only be farMax, so the pane behind the handle may collapse;
    // likewise one below min lets the pane in front do so.
    d->doMove(false, pos, index, 1, pos > max, positions.data(), lengths.data());
    d->doMove(true, pos, index - 1, 1, pos < min, positions.data(), lengths.data());
    auto place = [&](int i) {
        CkuvSplitterLayoutStruct *s = d->list[i];
        if (!s->widget->isHidden())
            d->setGeo(s, positions[size_t(i)], lengths[size_t(i)], true);
    };
    // Panes are placed in the direction of the move, so that each one enters room its neighbour
    // has already left.
    if (pos < oldPos)
        for (int i = 0; i < n; ++i)
            place(i);
    else
        for (int i = n - 1; i >= 0; --i)
            place(i);
    d->storeSizes();
    transmit<void, int, int>(pos, index, "splitterMoved(int, int)");
}

CkuvSplitterHandle *CkuvSplitter::createHandle() { return new CkuvSplitterHandle(d_func()->orientation, this); }

namespace {

// Adds up the children along the splitter and takes the largest across it. Shown handles are
// children too and so are counted: panes of 100 by 80 and 150 by 60 with a handle of 5 by 5 give
// 255 by 80.
CkuvSize childrenHint(const CkuvSplitter *sp, KUV::Orientation o, bool minimum)
{
    int along = 0, across = 0;
    for (CkuvObject *c : sp->children()) {
        if (!c->inherits("CkuvWidget"))
            continue;
        CkuvWidget *w = static_cast<CkuvWidget *>(c);
        // A window owned by the splitter (a dialog, say) lies elsewhere on the
        // screen: counting it would ask for room the splitter never uses.
        if (w->isHidden() || w->isWindow())
            continue;
        const CkuvSize s = minimum ? kuvSmartMinSize(w) : w->sizeHint();
        // An invalid size means the child has no wish, and adding it would make the sum smaller.
        if (s.width() < 0 || s.height() < 0)
            continue;
        along += o == KUV::Horizontal ? s.width() : s.height();
        across = std::max(across, o == KUV::Horizontal ? s.height() : s.width());
    }
    return o == KUV::Horizontal ? CkuvSize(along, across) : CkuvSize(across, along);
}

} // namespace

CkuvSize CkuvSplitter::sizeHint() const { return childrenHint(this, orientation(), false); }
CkuvSize CkuvSplitter::minimumSizeHint() const { return childrenHint(this, orientation(), true); }

bool CkuvSplitter::event(CkuvEvent *e)
{
    KUV_D(CkuvSplitter);
    switch (int(e->type())) {
    case CkuvEvent::Show:
        // Catches up on a recalc() that was put off while the splitter was not visible.
        if (d->firstShow) {
            d->firstShow = false;
            d->updateHandles();
        }
        break;
    case CkuvEvent::LayoutRequest: d->updateHandles(); break;
    default: break;
    }
    return CkuvWidget::event(e);
}

// Makes a widget created with the splitter as its parent into a pane, and drops the entry of a
// pane that leaves.
void CkuvSplitter::childEvent(CkuvChildEvent *e)
{
    KUV_D(CkuvSplitter);
    CkuvObject *child = e->child();
    if (e->added()) {
        if (d->blockChildAdd || !child || !child->inherits("CkuvWidget"))
            return;
        CkuvWidget *w = static_cast<CkuvWidget *>(child);
        // Windows owned by the splitter are no panes, and a widget already in the list must not
        // get a second entry.
        if (w->isWindow() || d->findWidget(w))
            return;
        insertWidget(count(), w);
    } else if (e->removed()) {
        for (size_t i = 0; i < d->list.size(); ++i) {
            CkuvSplitterLayoutStruct *s = d->list[i];
            if (s->widget != child)
                continue;
            // Erased before the delete, because deleting the entry removes its handle from the
            // children and can lead back here.
            d->list.erase(d->list.begin() + long(i));
            delete s;
            d->doResize();
            return;
        }
    }
}

void CkuvSplitter::changeEvent(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::StyleChange)
        d_func()->updateHandles();
    CkuvFrame::changeEvent(e);
}

void CkuvSplitter::resizeEvent(CkuvResizeEvent *) { d_func()->doResize(); }

bool CkuvSplitter::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        const std::string n = name;
        // A number other than Vertical is taken as Horizontal, so no undefined orientation gets
        // in.
        if (n == "orientation")
            return kuvIntProperty(call, argv, orientation(),
                                  [this](int v) { setOrientation(v == KUV::Vertical ? KUV::Vertical : KUV::Horizontal); },
                                  "KUV::Orientation");
        if (n == "opaqueResize")
            return kuvBoolProperty(call, argv, opaqueResize(), [this](bool on) { setOpaqueResize(on); });
        if (n == "handleWidth")
            return kuvIntProperty(call, argv, handleWidth(), [this](int v) { setHandleWidth(v); });
        if (n == "childrenCollapsible")
            return kuvBoolProperty(call, argv, childrenCollapsible(), [this](bool on) { setChildrenCollapsible(on); });
    }
    return CkuvFrame::kuv_metacall(call, name, argv);
}

// ---- the handle

CkuvSplitterHandle::CkuvSplitterHandle(KUV::Orientation orientation, CkuvSplitter *parent)
    : CkuvWidget(new CkuvSplitterHandlePrivate, parent, 0)
{
    m_className = "CkuvSplitterHandle";
    storeherits("CkuvSplitterHandle");
    d_func()->splitter = parent;
    setOrientation(orientation);
}

CkuvSplitterHandle::~CkuvSplitterHandle() {}

KUV::Orientation CkuvSplitterHandle::orientation() const { return d_func()->orientation; }

// The orientation is that of the splitter: a horizontal handle stands between panes side by side
// and is dragged along x.
void CkuvSplitterHandle::setOrientation(KUV::Orientation orientation)
{
    d_func()->orientation = orientation;
    setCursor(CkuvCursor(orientation == KUV::Horizontal ? 12 : 11));
}

bool CkuvSplitterHandle::opaqueResize() const { return d_func()->splitter->opaqueResize(); }
CkuvSplitter *CkuvSplitterHandle::splitter() const { return d_func()->splitter; }

// Takes a position as seen on screen and mirrors it for right to left, since the splitter counts
// from left to right: in a width of 300, 200 becomes 100.
void CkuvSplitterHandle::moveSplitter(int pos)
{
    CkuvSplitter *s = splitter();
    if (s->testAttribute(KUV::WA_RightToLeft) && orientation() == KUV::Horizontal)
        pos = s->contentsRect().width() - pos;
    s->moveSplitter(pos, s->indexOf(this));
}

int CkuvSplitterHandle::closestLegalPosition(int pos)
{
    CkuvSplitter *s = splitter();
    const int index = s->indexOf(this);
    if (s->testAttribute(KUV::WA_RightToLeft) && orientation() == KUV::Horizontal) {
        const int W = s->contentsRect().width();
        // Mirrored on the way in and back again: in a width of 300, 200 is asked as 100, and a
        // legal 120 comes back as 180.
        return W - s->closestLegalPosition(W - pos, index);
    }
    return s->closestLegalPosition(pos, index);
}

CkuvSize CkuvSplitterHandle::sizeHint() const
{
    CkuvSplitter *s = splitter();
    const int stored = s->d_func()->handleWidth;
    CkuvBaseStyle *style = s->style();
    // The width is kept as set; the handle, like any widget, is at most 65535 long.
    const int hw = stored > 0 ? std::min(stored, Unbounded)
                              : style->pixelMetric(CkuvBaseStyle::MetricSplitterWidth, nullptr, s);
    CkuvStyleOption opt(0, 0);
    opt.init(s);
    opt.state = 0;
    // The hint is square, so the same thickness holds in either orientation; the style may change
    // it and the global strut is the lower bound.
    return style->sizeFromContents(CkuvBaseStyle::ContentsSplitter, &opt, CkuvSize(hw, hw), s)
        .expandedTo(CkuvApplication::globalStrut());
}

bool CkuvSplitterHandle::event(CkuvEvent *e) { return CkuvWidget::event(e); }

void CkuvSplitterHandle::mousePressEvent(CkuvMouseEvent *e)
{
    if (e->button() == 1)
        pressOffset = orientation() == KUV::Horizontal ? e->x() : e->y();
}

namespace {
int dragTarget(const CkuvSplitterHandle *h, const CkuvMouseEvent *e)
{
    // Measured in the splitter and not in the handle, because the handle itself moves under the
    // pointer during an opaque drag.
    const CkuvPoint p = h->splitter()->mapFromGlobal(e->globalPos());
    // Taking off the press offset keeps the grabbed point under the pointer: pressed 3 pixels into
    // the handle, a pointer at 103 asks for 100.
    return (h->orientation() == KUV::Horizontal ? p.x() : p.y()) - pressOffset;
}
} // namespace

void CkuvSplitterHandle::mouseMoveEvent(CkuvMouseEvent *e)
{
    if (!(e->buttons() & 1))
        return;
    if (opaqueResize())
        moveSplitter(dragTarget(this, e));
}

void CkuvSplitterHandle::mouseReleaseEvent(CkuvMouseEvent *e)
{
    // Without opaque resizing the panes stay put during the drag and move once, when the button is
    // released.
    if (!opaqueResize() && e->button() == 1)
        moveSplitter(dragTarget(this, e));
}

void CkuvSplitterHandle::paintEvent(CkuvPaintEvent *)
{
    CkuvSplitter *s = splitter();
    CkuvPainter p(this);
    CkuvStyleOption opt(0, 0);
    opt.rect = rect();
    opt.palette = palette();
    opt.state = orientation() == KUV::Horizontal ? CkuvStyleOption::StateHorizontal : 0;
    if (isEnabled())
        opt.state |= CkuvStyleOption::StateEnabled;
    s->style()->drawControl(CkuvBaseStyle::ControlElement(29), &opt, &p, s);
}

} // namespace Zarvik
