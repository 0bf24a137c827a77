/*
 * Declares a widget that keeps one tab per page. The tab bar holds the current index:
 * setCurrentIndex() goes to the bar, whose currentChanged signal then moves the page stack and is
 * sent on from here. Removal runs the other way, from the stack to the bar. Changes to texts,
 * icons, position or tab shape lay the parts out again while the widget is visible.
 */
#pragma once
// Pages shown one at a time with a tab bar to choose between them; the
// style places the bar, the page area, the frame and the corner widgets.

#include "window/kuvicon.h"
#include "window/widgets/containers/kuvdockarea.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

class CkuvStackedWidget;
class CkuvTabBar;
class CkuvTabWidgetPrivate;
struct CkuvStyleOptionTabWidgetFrame;

class KUV_EXPORT CkuvTabWidget : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvTabWidget)

    enum TabPosition { North = 0, South = 1, West = 2, East = 3 };
    enum TabShape { Rounded = 0, Triangular = 1 };

    explicit CkuvTabWidget(CkuvWidget *parent = nullptr);
    ~CkuvTabWidget() override;

    // Returns the new index, or -1 when page is null; both forms append by passing -1 to
    // insertTab().
    int addTab(CkuvWidget *page, const std::string &text);
    int addTab(CkuvWidget *page, const CkuvIcon &icon, const std::string &text);
    int insertTab(int index, CkuvWidget *page, const std::string &text);
    int insertTab(int index, CkuvWidget *page, const CkuvIcon &icon, const std::string &text);
    void removeTab(int index);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    CkuvWidget *currentWidget() const;
    void setCurrentWidget(CkuvWidget *page);
    int indexOf(CkuvWidget *page) const;
    CkuvWidget *widget(int index) const;

    std::string tabText(int index) const;
    void setTabText(int index, const std::string &text);
    CkuvIcon tabIcon(int index) const;
    void setTabIcon(int index, const CkuvIcon &icon);
    bool isTabEnabled(int index) const;
    void setTabEnabled(int index, bool on);

    CkuvTabBar *tabBar() const;
    // Replaces and deletes the former bar; null or the bar already in use changes nothing.
    void setTabBar(CkuvTabBar *bar);
    TabPosition tabPosition() const;
    void setTabPosition(TabPosition position);
    TabShape tabShape() const;
    void setTabShape(TabShape shape);
    void setCornerWidget(CkuvWidget *widget, KUV::Corner corner = KUV::TopRightCorner);
    CkuvWidget *cornerWidget(KUV::Corner corner = KUV::TopRightCorner) const;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    // Hooks for subclasses, empty here; both run after the bar and the layout have been brought up
    // to date.
    virtual void tabInserted(int index);
    virtual void tabRemoved(int index);

    void keyPressEvent(CkuvKeyEvent *e) override;
    void showEvent(CkuvShowEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
};

} // namespace Zarvik
