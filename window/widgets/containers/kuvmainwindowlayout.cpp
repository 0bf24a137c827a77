// The main window's layout: corner ownership, the two distributions of
// width and height over areas and centre, size hints and placing.

#include "window/widgets/containers/kuvmainwindowlayout.h"

#include "window/kuvapplication.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"
#include "window/widgets/containers/kuvmainwindow.h"

#include <algorithm>
#include <cstdio>

namespace Zarvik {

namespace {

const int Unbounded = INT_MAX;

// Width for left and right, height for top and bottom.
int along(const CkuvSize &s, int pos) { return pos < 2 ? s.width() : s.height(); }
// The other one.
int across(const CkuvSize &s, int pos) { return pos < 2 ? s.height() : s.width(); }

bool storedSizeSet(const CkuvSize &s) { return s.width() >= 1 && s.height() >= 1; }

} // namespace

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
        setName(window->name() + "_layout");
        window->setLayout(this);
    }
}

CkuvMainWindowLayout::~CkuvMainWindowLayout()
{
    for (int i = 0; i < NPOSITIONS; ++i) {
        CkuvMainWindowLayoutInfo &info = layout_info[i];
        delete info.item;
        if (info.sep)
            delete info.sep->widget();
        delete info.sep;
    }
    delete save_layout_info;
}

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
    CkuvMainWindowLayoutInfo &centre = layout_info[Center];
    delete centre.item;
    centre.item = nullptr;
    if (widget) {
        addChildWidget(widget);
        centre.item = new CkuvWidgetItem(widget);
    }
    centre.size = CkuvSize(-1, -1);
    invalidate();
}

void CkuvMainWindowLayout::relayout(CkuvInternal::RelayoutType type)
{
    const CkuvRect r = geometry();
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
    szHint = minSize = CkuvSize(-1, -1);
}

void CkuvMainWindowLayout::addItem(CkuvLayoutItem *)
{
    std::printf("CkuvMainWindowLayout: please use the public CkuvMainWindow API instead.\n");
    std::fflush(stdout);
}

CkuvLayoutItem *CkuvMainWindowLayout::itemAt(int index) const
{
    int n = 0;
    for (int i = 0; i < NPOSITIONS; ++i)
        if (CkuvLayoutItem *item = layout_info.at(i).item)
            if (n++ == index)
                return item;
    return nullptr;
}

CkuvLayoutItem *CkuvMainWindowLayout::takeAt(int index)
{
    int n = 0;
    for (int i = 0; i < NPOSITIONS; ++i) {
        CkuvMainWindowLayoutInfo &info = layout_info[i];
        if (!info.item || n++ != index)
            continue;
        CkuvLayoutItem *item = info.item;
        if (!save_layout_info) {
            info.size = CkuvSize(-1, -1);
            if (info.sep)
                delete info.sep->widget();
            delete info.sep;
        }
        info.item = nullptr;
        info.sep = nullptr;
        return item;
    }
    return nullptr;
}

int CkuvMainWindowLayout::count() const
{
    int n = 0;
    for (int i = 0; i < NPOSITIONS; ++i)
        if (layout_info.at(i).item)
            ++n;
    return n;
}

void CkuvMainWindowLayout::saveLayoutInfo()
{
    KUV_ASSERT(!save_layout_info);
    save_layout_info = new CkuvVector<CkuvMainWindowLayoutInfo>(layout_info);
}

void CkuvMainWindowLayout::resetLayoutInfo()
{
    KUV_ASSERT(save_layout_info);
    layout_info = *save_layout_info;
}

void CkuvMainWindowLayout::discardLayoutInfo()
{
    KUV_ASSERT(save_layout_info);
    delete save_layout_info;
    save_layout_info = nullptr;
}

void CkuvMainWindowLayout::initLayoutStruct(CkuvLayoutStruct &s, int pos, int ext) const
{
    const CkuvMainWindowLayoutInfo &info = layout_info.at(pos);
    s.empty = info.item->isEmpty();
    if (s.empty)
        return;
    s.minimumSize = ext + along(info.item->minimumSize(), pos);
    s.maximumSize = ext + along(info.item->maximumSize(), pos);
    const int preferred = storedSizeSet(info.size) ? along(info.size, pos) : ext + along(info.item->sizeHint(), pos);
    s.sizeHint = std::max(s.minimumSize, std::min(preferred, s.maximumSize));
}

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
    const bool own1 = corners[table[pos].c1] == area && layout_info.at(table[pos].n1).item;
    const bool own2 = corners[table[pos].c2] == area && layout_info.at(table[pos].n2).item;
    // The dimension that lies across the chain: height for left and right.
    const int minD = across(item->minimumSize(), pos);
    const int maxD = across(item->maximumSize(), pos);
    CkuvLayoutStruct &middle = chain[1];
    if (!own1 && !own2) {
        middle.minimumSize = std::max(middle.minimumSize, minD);
        middle.maximumSize = std::min(middle.maximumSize, maxD);
    } else if (own1 && own2) {
        return;
    } else if (own1) {
        middle.minimumSize = std::max(middle.minimumSize, minD - chain[0].minimumSize);
    } else {
        middle.minimumSize = std::max(middle.minimumSize, minD - chain[2].minimumSize);
    }
}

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
        fixMinMax(chain.data(), dir == 0 ? Top : Left);
        fixMinMax(chain.data(), dir == 0 ? Bottom : Right);
        m.sizeHint = std::max(m.minimumSize, std::min(preferred, m.maximumSize));
        m.stretch = m.sizeHint;
        const int space = dir == 0 ? r.width() : r.height();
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
        store(centre.size, chain[1].size);
    }

    // Area rectangles; each corner square goes to its owner and the other
    // area stops at the owner's edge.
    auto extent = [&](int pos) {
        const CkuvMainWindowLayoutInfo &info = layout_info.at(pos);
        return info.item && !info.item->isEmpty() ? along(info.size, pos) : 0;
    };
    const int lw = extent(Left), rw = extent(Right), th = extent(Top), bh = extent(Bottom);
    const int X1 = r.left(), Y1 = r.top(), X2 = r.right(), Y2 = r.bottom();
    CkuvRect rects[4];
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
    centre.size = middle.size();
    if (normal && centre.item)
        centre.item->setGeometry(middle);
}

CkuvSize CkuvMainWindowLayout::areaHints(bool minimum) const
{
    const int ext = separatorExtent();
    CkuvSize h[NPOSITIONS];
    int sep[4] = {0, 0, 0, 0};
    for (int i = 0; i < NPOSITIONS; ++i) {
        const CkuvLayoutItem *item = layout_info.at(i).item;
        h[i] = item ? (minimum ? item->minimumSize() : item->sizeHint()) : CkuvSize(0, 0);
        if (i < 4 && item && h[i].width() > 0 && h[i].height() > 0)
            sep[i] = ext;
    }
    const CkuvSize &L = h[Left], &R = h[Right], &T = h[Top], &B = h[Bottom], &C = h[Center];
    auto owns = [&](KUV::Corner c, KUV::DockWidgetArea a) { return corners[c] == a; };
    const int w = sep[Left] + sep[Right] +
                  std::max({T.width() + (owns(KUV::TopLeftCorner, KUV::LeftDockWidgetArea) ? L.width() : 0) +
                                (owns(KUV::TopRightCorner, KUV::RightDockWidgetArea) ? R.width() : 0),
                            C.width() + L.width() + R.width(),
                            B.width() + (owns(KUV::BottomLeftCorner, KUV::LeftDockWidgetArea) ? L.width() : 0) +
                                (owns(KUV::BottomRightCorner, KUV::RightDockWidgetArea) ? R.width() : 0)});
    const int hgt = sep[Top] + sep[Bottom] +
                    std::max({L.height() + (owns(KUV::TopLeftCorner, KUV::TopDockWidgetArea) ? T.height() : 0) +
                                  (owns(KUV::BottomLeftCorner, KUV::BottomDockWidgetArea) ? B.height() : 0),
                              C.height() + T.height() + B.height(),
                              R.height() + (owns(KUV::TopRightCorner, KUV::TopDockWidgetArea) ? T.height() : 0) +
                                  (owns(KUV::BottomRightCorner, KUV::BottomDockWidgetArea) ? B.height() : 0)});
    return CkuvSize(w, hgt);
}

CkuvSize CkuvMainWindowLayout::sizeHint() const
{
    if (szHint.width() < 0 || szHint.height() < 0)
        szHint = areaHints(false);
    return szHint;
}

CkuvSize CkuvMainWindowLayout::minimumSize() const
{
    if (minSize.width() < 0 || minSize.height() < 0)
        minSize = areaHints(true);
    return minSize;
}

} // namespace Zarvik
