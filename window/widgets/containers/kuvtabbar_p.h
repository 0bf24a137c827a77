/*
 * Keeps the state behind the tab bar: the tabs with their unscrolled rectangles, the current and
 * pressed indexes, the scroll offset and the two scroll buttons. The axis helpers read the shape,
 * so the same code can serve rows and columns. Both indexes start at -1, which validIndex()
 * rejects.
 */
#pragma once

#include "kernel/kuvlist.h"
#include "window/styles/kuvstyleoption.h"
#include "window/widgets/containers/kuvtabbar.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

class CkuvToolButton;

class KUV_EXPORT CkuvTabBarPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTabBar)

    struct Tab {
        bool enabled = true;
        std::string text;
        std::string toolTip;
        CkuvIcon icon;
        // In unscrolled bar coordinates.
        CkuvRect rect;
        CkuvVariant data;
    };

    ~CkuvTabBarPrivate() override;

    void init();
    bool validIndex(int index) const { return index >= 0 && index < int(tabList.size()); }
    bool vertical() const { return shape == 2 || shape == 3 || shape == 6 || shape == 7; }
    int extraWidth() const;
    void refresh();
    void layoutTabs();
    void makeVisible(int index);
    // The scroll buttons: towards the start (left) or the end.
    void scrollTabs(bool towardsStart);
    int indexAtPos(const CkuvPoint &p) const;
    void getStyleOption(int index, CkuvStyleOptionTab *option) const;
    // Picks the edge nearest the bar's start on its own axis: a tab at left 0, top 40 gives 40 in
    // RoundedWest and 0 in RoundedNorth.
    int leading(const CkuvRect &r) const { return vertical() ? r.top() : r.left(); }
    int trailing(const CkuvRect &r) const { return vertical() ? r.bottom() : r.right(); }
    int available() const;
    void updateButtonsEnabled();

    int currentIndex = -1;
    int pressedIndex = -1;
    CkuvTabBar::Shape shape = CkuvTabBar::RoundedNorth;
    bool layoutDirty = false;
    bool drawBase = true;
    int scrollOffset = 0;
    std::vector<Tab> tabList;
    CkuvToolButton *rightButton = nullptr;
    CkuvToolButton *leftButton = nullptr;
};

} // namespace Zarvik
