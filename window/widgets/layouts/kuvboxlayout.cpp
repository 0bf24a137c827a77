/*
 * Places items one after another in a row or column and answers size questions for the whole line.
 * Each added widget, layout or spacer becomes an entry. setup() merges the entries' sizes into a
 * chain of boxes and cached totals; it runs lazily, when a size query or setGeometry() finds the
 * layout dirty. setGeometry() then has kuvGeomCalc() divide the space along the line and gives
 * each item its rectangle. A change to the entries must end in invalidate(), because the chain and
 * the cached heights were computed from the entries as they were.
 */
#include "window/widgets/layouts/kuvboxlayout.h"

#include "window/widgets/layouts/kuvlayout_p.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"
#include "window/widgets/core/kuvwidget.h"

#include <algorithm>
#include <vector>

namespace Zarvik {

namespace {

struct CkuvBoxLayoutItem {
    CkuvBoxLayoutItem(CkuvLayoutItem *i, int s = 0, bool made = false) : item(i), stretch(s), layoutMade(made) {}
    CkuvLayoutItem *item;
    // Zero leaves the choice to the widget's own size policy, which setup() looks up.
    int stretch;
    // Spacings, stretches and struts the layout made itself.
    bool layoutMade;
};

// Relies on the order of Direction: 0 and 1 run along a row, 2 and 3 along a column.
bool isHorizontal(int dir) { return dir < 2; }

} // namespace

class CkuvBoxLayoutPrivate : public CkuvLayoutPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvBoxLayout)

    ~CkuvBoxLayoutPrivate() override;
    void setup();
    void setupIfDirty()
    {
        if (dirty)
            setup();
    }
    void calcHfw(int w);
    void insert(int index, CkuvBoxLayoutItem *entry);

    std::vector<CkuvBoxLayoutItem *> entries;
    // One box per entry, in the same order, so chain[i] belongs to entries[i]; empty while the
    // layout is dirty.
    std::vector<CkuvLayoutStruct> chain;
    // The three cached sizes exclude the margins; the public getters add those.
    CkuvSize sizeHint = CkuvSize(-1, -1);
    CkuvSize minSize = CkuvSize(-1, -1);
    CkuvSize maxSize = CkuvSize(-1, -1);
    int expandingDirs = 0;
    bool hasHfw = false;
    bool dirty = true;
    // Width without margins for which the two heights below were computed; invalidate() sets it
    // back to -1.
    int hfwWidth = -1;
    int hfwHeight = -1;
    int hfwMinHeight = -1;
    int dir = 0;
};

CkuvBoxLayoutPrivate::~CkuvBoxLayoutPrivate() {}

// Inserts the entry before index. A negative or too large index appends, which is how the add
// methods use -1; with 3 entries, index 7 becomes 3.
void CkuvBoxLayoutPrivate::insert(int index, CkuvBoxLayoutItem *entry)
{
    if (index < 0 || index > int(entries.size()))
        index = int(entries.size());
    entries.insert(entries.begin() + index, entry);
    // Goes through the public object so that its override drops the chain, which no longer matches
    // the entries one to one.
    mm_func()->invalidate();
}

// Main means along the line and cross means across it, so one loop serves rows and columns. Main
// sizes add up, while the largest cross minimum and hint count. Three visible items with hints 20,
// 30 and 40 and a spacing of 5 give a main hint of 20 + 5 + 30 + 5 + 40 = 100.
void CkuvBoxLayoutPrivate::setup()
{
    const bool horizontal = isHorizontal(dir);
    const int spacing = effectiveSpacing();
    int mainMax = 0, crossMax = KuvLayoutMax, mainMin = 0, crossMin = 0, mainHint = 0, crossHint = 0;
    bool mainExpanding = false, crossExpanding = false;
    hasHfw = false;
    chain.assign(entries.size(), CkuvLayoutStruct());
    bool earlierVisible = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        CkuvBoxLayoutItem *e = entries[i];
        CkuvLayoutItem *item = e->item;
        const CkuvSize max = item->maximumSize();
        const CkuvSize min = item->minimumSize();
        const CkuvSize hint = item->sizeHint();
        const int exp = item->expandingDirections();
        const bool empty = item->isEmpty();
        // The gap is charged to the later item of a visible pair, so empty items add no spacing
        // and the first visible one has none before it.
        const int gap = (!empty && earlierVisible) ? spacing : 0;
        // A hidden widget must not hold the cross maximum down; a spacer may.
        const bool ignore = empty && item->widget();
        const bool mainExp = exp & (horizontal ? KUV::Horizontal : KUV::Vertical);
        const bool crossExp = exp & (horizontal ? KUV::Vertical : KUV::Horizontal);
        const bool expand = mainExp || e->stretch > 0;
        mainExpanding = mainExpanding || expand;
        const int mainOf[3] = {horizontal ? max.width() : max.height(), horizontal ? min.width() : min.height(),
                               horizontal ? hint.width() : hint.height()};
        const int crossOf[3] = {horizontal ? max.height() : max.width(), horizontal ? min.height() : min.width(),
                                horizontal ? hint.height() : hint.width()};
        mainMax += gap + mainOf[0];
        mainMin += gap + mainOf[1];
        mainHint += gap + mainOf[2];
        // Until an item expands across the line, the smallest maximum is the limit. The first
        // expanding item replaces that limit and later ones can only raise it. Maxima of 100
        // fixed, 500 expanding and 80 fixed end at 500.
        if (!ignore) {
            if (crossExpanding) {
                if (crossExp)
                    crossMax = std::max(crossMax, crossOf[0]);
            } else if (crossExp) {
                crossMax = crossOf[0];
                crossExpanding = true;
            } else {
                crossMax = std::min(crossMax, crossOf[0]);
            }
        }
        crossMin = std::max(crossMin, crossOf[1]);
        crossHint = std::max(crossHint, crossOf[2]);
        CkuvLayoutStruct &b = chain[i];
        b.sizeHint = mainOf[2];
        b.maximumSize = mainOf[0];
        b.minimumSize = mainOf[1];
        b.expanding = expand;
        b.empty = empty;
        // An explicit stretch wins over the one in the widget's size policy; an item with neither
        // gets 0.
        if (e->stretch)
            b.stretch = e->stretch;
        else if (CkuvWidget *w = item->widget())
            b.stretch = horizontal ? w->sizePolicy().horizontalStretch() : w->sizePolicy().verticalStretch();
        else
            b.stretch = 0;
        if (item->hasHeightForWidth())
            hasHfw = true;
        if (!empty)
            earlierVisible = true;
    }
    expandingDirs = (mainExpanding ? (horizontal ? KUV::Horizontal : KUV::Vertical) : 0) |
                    (crossExpanding ? (horizontal ? KUV::Vertical : KUV::Horizontal) : 0);
    // Where limits conflict, the minimum wins, because the maximum is raised to it before the hint
    // is cut to the maximum. A minimum of 80 with a maximum of 50 gives a maximum of 80.
    crossHint = std::max(crossHint, crossMin);
    mainHint = std::max(mainHint, mainMin);
    minSize = horizontal ? CkuvSize(mainMin, crossMin) : CkuvSize(crossMin, mainMin);
    maxSize = (horizontal ? CkuvSize(mainMax, crossMax) : CkuvSize(crossMax, mainMax)).expandedTo(minSize);
    sizeHint = (horizontal ? CkuvSize(mainHint, crossHint) : CkuvSize(crossHint, mainHint)).boundedTo(maxSize);
    dirty = false;
}

// Fills the height cache for width w, given without margins; setup() must have run. In a row the
// widths are shared out first, since an item's height can depend on the width it gets, and the
// tallest item decides. In a column each item is asked for the full width and the heights add up.
void CkuvBoxLayoutPrivate::calcHfw(int w)
{
    const int spacing = effectiveSpacing();
    int h = 0, mh = 0;
    if (isHorizontal(dir)) {
        kuvGeomCalc(chain, 0, int(chain.size()), 0, w, spacing);
        for (size_t i = 0; i < entries.size(); ++i) {
            CkuvLayoutItem *item = entries[i]->item;
            const int length = chain[i].size;
            const bool hfw = item->hasHeightForWidth();
            const int itemHfw = hfw ? item->heightForWidth(length) : 0;
            h = std::max(h, hfw ? itemHfw : item->sizeHint().height());
            mh = std::max(mh, hfw ? itemHfw : item->minimumSize().height());
        }
    } else {
        bool earlierVisible = false;
        for (CkuvBoxLayoutItem *e : entries) {
            CkuvLayoutItem *item = e->item;
            const bool hfw = item->hasHeightForWidth();
            const int itemHfw = hfw ? item->heightForWidth(w) : 0;
            h += hfw ? itemHfw : item->sizeHint().height();
            mh += hfw ? itemHfw : item->minimumSize().height();
            if (!item->isEmpty()) {
                if (earlierVisible) {
                    h += spacing;
                    mh += spacing;
                }
                earlierVisible = true;
            }
        }
    }
    hfwWidth = w;
    hfwHeight = h;
    hfwMinHeight = mh;
}

// ---- construction ----

CkuvBoxLayout::CkuvBoxLayout(Direction direction, CkuvWidget *parent)
    : CkuvBoxLayout(new CkuvBoxLayoutPrivate, direction, parent)
{
}

CkuvBoxLayout::CkuvBoxLayout(CkuvBoxLayoutPrivate *dd, Direction direction, CkuvWidget *parent)
    : CkuvLayout(dd, nullptr, parent)
{
    // Runs after the base constructor and before the body of a derived one, so the most derived
    // class sets the name last.
    m_className = "CkuvBoxLayout";
    storeherits("CkuvBoxLayout");
    d_func()->dir = direction;
}

CkuvBoxLayout::~CkuvBoxLayout()
{
    // The entries are plain pointers and the private class's destructor is empty, so they have to
    // be dealt with here.
    kuvDeleteEntries(d_func()->entries);
}

CkuvHBoxLayout::CkuvHBoxLayout(CkuvWidget *parent) : CkuvBoxLayout(LeftToRight, parent)
{
    m_className = "CkuvHBoxLayout";
    storeherits("CkuvHBoxLayout");
}
CkuvHBoxLayout::~CkuvHBoxLayout() {}

CkuvVBoxLayout::CkuvVBoxLayout(CkuvWidget *parent) : CkuvBoxLayout(TopToBottom, parent)
{
    m_className = "CkuvVBoxLayout";
    storeherits("CkuvVBoxLayout");
}
CkuvVBoxLayout::~CkuvVBoxLayout() {}

// ---- items ----

void CkuvBoxLayout::addItem(CkuvLayoutItem *item) { insertItem(-1, item); }

void CkuvBoxLayout::insertItem(int index, CkuvLayoutItem *item)
{
    d_func()->insert(index, new CkuvBoxLayoutItem(item));
}

void CkuvBoxLayout::addWidget(CkuvWidget *w, int stretch, int alignment) { insertWidget(-1, w, stretch, alignment); }

void CkuvBoxLayout::insertWidget(int index, CkuvWidget *w, int stretch, int alignment)
{
    if (!w) {
        kuvDebug("CkuvLayout: Cannot add null widget");
        return;
    }
    addChildWidget(w);
    CkuvWidgetItem *item = new CkuvWidgetItem(w);
    item->setAlignment(alignment);
    d_func()->insert(index, new CkuvBoxLayoutItem(item, stretch));
}

void CkuvBoxLayout::addLayout(CkuvLayout *l, int stretch) { insertLayout(-1, l, stretch); }

void CkuvBoxLayout::insertLayout(int index, CkuvLayout *l, int stretch)
{
    addChildLayout(l);
    // A layout that kept its old parent stays out of this one.
    if (l->parent() != this)
        return;
    d_func()->insert(index, new CkuvBoxLayoutItem(l, stretch));
}

void CkuvBoxLayout::addSpacing(int size) { insertSpacing(-1, size); }

// The length lies along the line and is fixed. The entry is marked as made by the layout so that
// setDirection() may turn it.
void CkuvBoxLayout::insertSpacing(int index, int size)
{
    CkuvSpacerItem *s = isHorizontal(d_func()->dir)
                            ? new CkuvSpacerItem(size, 0, CkuvSizePolicy::Fixed, CkuvSizePolicy::Minimum)
                            : new CkuvSpacerItem(0, size, CkuvSizePolicy::Minimum, CkuvSizePolicy::Fixed);
    d_func()->insert(index, new CkuvBoxLayoutItem(s, 0, true));
}

void CkuvBoxLayout::addStretch(int stretch) { insertStretch(-1, stretch); }

// Even with stretch 0 the spacer still expands along the line through its policy.
void CkuvBoxLayout::insertStretch(int index, int stretch)
{
    CkuvSpacerItem *s = isHorizontal(d_func()->dir)
                            ? new CkuvSpacerItem(0, 0, CkuvSizePolicy::Expanding, CkuvSizePolicy::Minimum)
                            : new CkuvSpacerItem(0, 0, CkuvSizePolicy::Minimum, CkuvSizePolicy::Expanding);
    d_func()->insert(index, new CkuvBoxLayoutItem(s, stretch, true));
}

// The counterpart of a spacing: the size lies across the line, so it asks for thickness and no
// length.
void CkuvBoxLayout::addStrut(int size)
{
    CkuvSpacerItem *s = isHorizontal(d_func()->dir)
                            ? new CkuvSpacerItem(0, size, CkuvSizePolicy::Fixed, CkuvSizePolicy::Minimum)
                            : new CkuvSpacerItem(size, 0, CkuvSizePolicy::Minimum, CkuvSizePolicy::Fixed);
    d_func()->insert(-1, new CkuvBoxLayoutItem(s, 0, true));
}

// Sets the stretch of the first entry whose item the test accepts.
template <typename Test>
static bool setEntryStretch(CkuvBoxLayout *l, std::vector<CkuvBoxLayoutItem *> &entries, Test test, int stretch)
{
    for (CkuvBoxLayoutItem *e : entries) {
        if (test(e->item)) {
            e->stretch = stretch;
            l->invalidate();
            return true;
        }
    }
    return false;
}

bool CkuvBoxLayout::setStretchFactor(CkuvWidget *w, int stretch)
{
    // The null test matters: an item may report no widget, and a null w would match the first such
    // item.
    return w && setEntryStretch(this, d_func()->entries, [w](CkuvLayoutItem *i) { return i->widget() == w; }, stretch);
}

bool CkuvBoxLayout::setStretchFactor(CkuvLayout *l, int stretch)
{
    return l && setEntryStretch(this, d_func()->entries, [l](CkuvLayoutItem *i) { return i->layout() == l; }, stretch);
}

void CkuvBoxLayout::setStretch(int index, int stretch)
{
    KUV_D(CkuvBoxLayout);
    if (index < 0 || index >= int(d->entries.size()))
        return;
    d->entries[size_t(index)]->stretch = stretch;
    invalidate();
}

int CkuvBoxLayout::stretch(int index) const
{
    const CkuvBoxLayoutPrivate *d = d_func();
    return index >= 0 && index < int(d->entries.size()) ? d->entries[size_t(index)]->stretch : 0;
}

void CkuvBoxLayout::setDirection(Direction direction)
{
    KUV_D(CkuvBoxLayout);
    if (d->dir == direction)
        return;
    // Only spacers made by the layout need turning, and only when the axis changes, so LeftToRight
    // to RightToLeft skips this. d->dir must still hold the old direction here.
    if (isHorizontal(d->dir) != isHorizontal(direction)) {
        const bool toHorizontal = isHorizontal(direction);
        for (CkuvBoxLayoutItem *e : d->entries) {
            CkuvSpacerItem *s = e->layoutMade ? e->item->spacerItem() : nullptr;
            if (!s)
                continue;
            if (s->expandingDirections()) {
                if (toHorizontal)
                    s->changeSize(0, 0, CkuvSizePolicy::Expanding, CkuvSizePolicy::Minimum);
                else
                    s->changeSize(0, 0, CkuvSizePolicy::Minimum, CkuvSizePolicy::Expanding);
            } else {
                // Width and height trade places: a spacing of 8 in a row, 8 by 0, becomes 0 by 8
                // in a column, and a strut of 0 by 20 becomes 20 by 0.
                const CkuvSize hint = s->sizeHint();
                if (toHorizontal)
                    s->changeSize(hint.height(), hint.width(), CkuvSizePolicy::Fixed, CkuvSizePolicy::Minimum);
                else
                    s->changeSize(hint.height(), hint.width(), CkuvSizePolicy::Minimum, CkuvSizePolicy::Fixed);
            }
        }
    }
    d->dir = direction;
    invalidate();
}

CkuvBoxLayout::Direction CkuvBoxLayout::direction() const { return Direction(d_func()->dir); }

int CkuvBoxLayout::count() const { return int(d_func()->entries.size()); }

CkuvLayoutItem *CkuvBoxLayout::itemAt(int index) const { return kuvEntryItem(d_func()->entries, index); }

CkuvLayoutItem *CkuvBoxLayout::takeAt(int index)
{
    CkuvLayoutItem *item = kuvTakeEntry(d_func()->entries, index);
    if (item)
        invalidate();
    return item;
}

// ---- sizes ----

static CkuvBoxLayoutPrivate *ready(const CkuvBoxLayout *l)
{
    // The size getters are const but fill the cache on demand, hence the cast.
    CkuvBoxLayoutPrivate *d = const_cast<CkuvBoxLayout *>(l)->d_func();
    d->setupIfDirty();
    return d;
}

CkuvSize CkuvBoxLayout::sizeHint() const
{
    const int m2 = 2 * margin();
    const CkuvSize s = ready(this)->sizeHint;
    return CkuvSize(s.width() + m2, s.height() + m2);
}

CkuvSize CkuvBoxLayout::minimumSize() const
{
    const int m2 = 2 * margin();
    const CkuvSize s = ready(this)->minSize;
    return CkuvSize(s.width() + m2, s.height() + m2);
}

CkuvSize CkuvBoxLayout::maximumSize() const
{
    return d_func()->maximumWithMargins(ready(this)->maxSize);
}

CkuvFlags<KUV::Orientation> CkuvBoxLayout::expandingDirections() const
{
    return CkuvFlags<KUV::Orientation>(CkuvFlag(ready(this)->expandingDirs));
}
bool CkuvBoxLayout::hasHeightForWidth() const { return ready(this)->hasHfw; }

int CkuvBoxLayout::heightForWidth(int w) const
{
    CkuvBoxLayoutPrivate *d = ready(this);
    if (!d->hasHfw)
        return -1;
    const int m2 = 2 * margin();
    if (w - m2 != d->hfwWidth)
        d->calcHfw(w - m2);
    return d->hfwHeight + m2;
}

int CkuvBoxLayout::minimumHeightForWidth(int w) const
{
    // Called for its effect on the cache, which also holds the minimum height.
    heightForWidth(w);
    const CkuvBoxLayoutPrivate *d = d_func();
    return d->hasHfw ? d->hfwMinHeight + 2 * margin() : -1;
}

void CkuvBoxLayout::invalidate()
{
    KUV_D(CkuvBoxLayout);
    d->hfwWidth = -1;
    d->hfwHeight = -1;
    d->dirty = true;
    d->chain.clear();
    CkuvLayout::invalidate();
}

// ---- placing ----

void CkuvBoxLayout::setGeometry(const CkuvRect &r)
{
    KUV_D(CkuvBoxLayout);
    if (!d->dirty && r == geometry())
        return;
    // Read before the base class call, so that the old edges can be compared with the new ones
    // below.
    const CkuvRect old = geometry();
    CkuvLayout::setGeometry(r);
    d->setupIfDirty();
    const CkuvRect cr = alignment() ? alignmentRect(r) : r;
    const int m = margin();
    const CkuvRect s(CkuvPoint(cr.left() + m, cr.top() + m), CkuvPoint(cr.right() - m, cr.bottom() - m));
    // Works on a copy: the heights filled in below hold for this width only and must not reach the
    // cached chain.
    std::vector<CkuvLayoutStruct> a = d->chain;
    const int n = int(a.size());
    // In a column the width of each item is already known, so its height for that width replaces
    // both hint and minimum. In a row the lengths are widths and need no such step.
    if (!isHorizontal(d->dir) && d->hasHfw) {
        for (int i = 0; i < n; ++i) {
            CkuvLayoutItem *item = d->entries[size_t(i)]->item;
            if (item->hasHeightForWidth())
                a[size_t(i)].sizeHint = a[size_t(i)].minimumSize = item->heightForWidth(s.width());
        }
    }
    // A right-to-left parent turns a row around for display only; d->dir keeps what the caller
    // set. A RightToLeft row in such a parent thus runs from left to right.
    int visual = d->dir;
    const CkuvWidget *pw = parentWidget();
    if (pw && pw->testAttribute(KUV::WA_RightToLeft) && isHorizontal(visual))
        visual = visual == LeftToRight ? RightToLeft : LeftToRight;
    const bool horizontal = isHorizontal(visual);
    kuvGeomCalc(a, 0, n, horizontal ? s.left() : s.top(), horizontal ? s.width() : s.height(),
                d->effectiveSpacing());
    // Items on the side that grows move first.
    const bool reverse =
        horizontal ? ((r.right() > old.right()) != (visual == RightToLeft)) : (r.bottom() > old.bottom());
    for (int j = 0; j < n; ++j) {
        const int i = reverse ? n - 1 - j : j;
        CkuvLayoutItem *item = d->entries[size_t(i)]->item;
        const int p = a[size_t(i)].pos;
        const int len = a[size_t(i)].size;
        // kuvGeomCalc() counts from the left or top, so the reversed directions mirror the
        // position. With s from 0 to 99, p = 10 and len = 30 the result is 0 + 99 - 10 - 30 + 1 =
        // 60: the item covers 60 to 89 and leaves 10 free on the right.
        switch (visual) {
        case LeftToRight: item->setGeometry(CkuvRect(p, s.top(), len, s.height())); break;
        case RightToLeft: item->setGeometry(CkuvRect(s.left() + s.right() - p - len + 1, s.top(), len, s.height())); break;
        case TopToBottom: item->setGeometry(CkuvRect(s.left(), p, s.width(), len)); break;
        default: item->setGeometry(CkuvRect(s.left(), s.top() + s.bottom() - p - len + 1, s.width(), len)); break;
        }
    }
}

} // namespace Zarvik
