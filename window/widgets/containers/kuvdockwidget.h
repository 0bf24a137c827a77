/*
 * Declares a dock widget, the title that carries its buttons and handles its drags, and the button
 * type used there. Features and allowed areas are bit sets, while floating is not stored: a dock
 * widget floats when it is a window, so no second flag can disagree with that. The title points
 * back to its dock widget and holds its float and close buttons, which start out null. Mouse
 * events reach the title, and a drag counts as running for as long as its m_drag pointer is set.
 */
#pragma once
// A child window that a main window arranges in one of its dock areas: one
// content widget under a title bar whose buttons close the dock widget or
// float it, and whose drag moves it to another place or out of the window.

#include "window/widgets/buttons/kuvabstractbutton.h"
#include "window/widgets/containers/kuvdockarea.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

class CkuvDockWidgetPrivate;
class CkuvDockWidgetTitle;
class CkuvSpacerItem;
class CkuvBoxLayout;

class KUV_EXPORT CkuvDockWidget : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvDockWidget)
    enum DockWidgetFeature {
        NoDockWidgetFeatures = 0,
        DockWidgetClosable = 0x1,
        DockWidgetMovable = 0x2,
        DockWidgetFloatable = 0x4,
        // Has to stay the union of the single bits, 1 + 2 + 4 = 7. A further feature needs the
        // next free bit, 0x8, and must be added here too.
        AllDockWidgetFeatures = 0x7
    };
    KUV_DECLARE_FLAGS(DockWidgetFeatures, DockWidgetFeature)

    explicit CkuvDockWidget(CkuvWidget *parent = nullptr, int flags = 0);
    explicit CkuvDockWidget(const std::string &title, CkuvWidget *parent = nullptr, int flags = 0);
    ~CkuvDockWidget() override;

    CkuvWidget *widget() const;
    void setWidget(CkuvWidget *widget);
    DockWidgetFeatures features() const;
    void setFeatures(DockWidgetFeatures features);
    // Accepts a plain int, such as values joined with the bitwise or, and hands it to the typed
    // overload, which does the work.
    void setFeatures(int features) { setFeatures(DockWidgetFeatures(CkuvFlag(features))); }
    KUV::DockWidgetAreas allowedAreas() const;
    void setAllowedAreas(KUV::DockWidgetAreas areas);
    void setAllowedAreas(int areas) { setAllowedAreas(KUV::DockWidgetAreas(CkuvFlag(areas))); }
    // Zero is refused, and a combination passes only if each of its bits is allowed. With allowed
    // areas 0x1, an area of 0x3 leaves 0x2 after masking and is rejected.
    bool isAreaAllowed(int area) const { return area && !(area & ~allowedAreas()); }
    bool isFloating() const { return isWindow(); }
    void setFloating(bool floating);
    CkuvDockWidgetTitle *titleBar() const;

    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    void closeEvent(CkuvCloseEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;

private:
    void init(const std::string *title);
};
KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvDockWidget::DockWidgetFeatures)

class KUV_EXPORT CkuvDockWidgetTitleButton : public CkuvAbstractButton {
public:
    explicit CkuvDockWidgetTitleButton(CkuvWidget *parent);
    ~CkuvDockWidgetTitleButton() override;
    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;

protected:
    void enterEvent(CkuvEvent *e) override;
    void leaveEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
};

class KUV_EXPORT CkuvDockWidgetTitle : public CkuvWidget {
public:
    explicit CkuvDockWidgetTitle(CkuvDockWidget *dock);
    ~CkuvDockWidgetTitle() override;

    void updateButtons();
    void updateWindowTitle();
    void styleChange();
    void toggleTopLevel();
    CkuvDockWidgetTitleButton *floatButton() const { return m_float; }
    CkuvDockWidgetTitleButton *closeButton() const { return m_close; }
    bool isDragging() const { return m_drag != nullptr; }

protected:
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseDoubleClickEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;

private:
    struct DragState;
    CkuvWidget *mainWindowAt(const CkuvPoint &globalPoint) const;

    CkuvDockWidget *m_dock;
    CkuvSpacerItem *m_spacer;
    CkuvDockWidgetTitleButton *m_float = nullptr;
    CkuvDockWidgetTitleButton *m_close = nullptr;
    CkuvBoxLayout *m_box;
    DragState *m_drag = nullptr;
};

} // namespace Zarvik
