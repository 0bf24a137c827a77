#pragma once
// A row or column of tabs, one of them current. Tabs that do not fit are
// scrolled by two small buttons at the far end; the style draws every tab.

#include "kernel/variant/kuvvariant.h"
#include "window/kuvicon.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

class CkuvTabBarPrivate;
struct CkuvStyleOptionTab;

class KUV_EXPORT CkuvTabBar : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvTabBar)

    // 0-3 north, south, west, east; 4-7 the same sides in the style's
    // second drawing family. 2, 3, 6 and 7 stack their tabs vertically.
    enum Shape : int {
        RoundedNorth = 0,
        RoundedSouth = 1,
        RoundedWest = 2,
        RoundedEast = 3,
        TriangularNorth = 4,
        TriangularSouth = 5,
        TriangularWest = 6,
        TriangularEast = 7
    };

    explicit CkuvTabBar(CkuvWidget *parent = nullptr);
    ~CkuvTabBar() override;

    int addTab(const std::string &text);
    int addTab(const CkuvIcon &icon, const std::string &text);
    int insertTab(int index, const std::string &text);
    int insertTab(int index, const CkuvIcon &icon, const std::string &text);
    void removeTab(int index);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    Shape shape() const;
    void setShape(Shape shape);
    bool drawBase() const;
    void setDrawBase(bool on);

    std::string tabText(int index) const;
    void setTabText(int index, const std::string &text);
    CkuvIcon tabIcon(int index) const;
    void setTabIcon(int index, const CkuvIcon &icon);
    std::string tabToolTip(int index) const;
    void setTabToolTip(int index, const std::string &text);
    CkuvVariant tabData(int index) const;
    void setTabData(int index, const CkuvVariant &data);
    bool isTabEnabled(int index) const;
    void setTabEnabled(int index, bool on);
    CkuvRect tabRect(int index) const;

    virtual CkuvSize tabSizeHint(int index) const;
    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    virtual void tabInserted(int index);
    virtual void tabRemoved(int index);
    virtual void tabLayoutChange();

    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    void showEvent(CkuvShowEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
};

} // namespace Zarvik
