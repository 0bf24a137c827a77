#pragma once
// The top-level window of an application: a central widget with dock areas
// around it, and the icon size and tool-button style it offers to its tool
// buttons. Its layout does the geometry.

#include "kernel/kuvbytearray.h"
#include "window/widgets/containers/kuvdockarea.h"
#include "window/widgets/buttons/kuvtoolbutton.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvDockWidget;
class CkuvMainWindowPrivate;

class KUV_EXPORT CkuvMainWindow : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvMainWindow)

    // Always a window: the window bit is added to the flags.
    explicit CkuvMainWindow(CkuvWidget *parent = nullptr, int flags = 0);
    CkuvMainWindow(CkuvWidget *parent, CkuvFlags<KUV::WindowType> flags) : CkuvMainWindow(parent, int(flags)) {}
    ~CkuvMainWindow() override;

    CkuvWidget *centralWidget() const;
    void setCentralWidget(CkuvWidget *widget);
    void setCorner(KUV::Corner corner, KUV::DockWidgetArea area);
    KUV::DockWidgetArea corner(KUV::Corner corner) const;

    void addDockWidget(KUV::DockWidgetArea area, CkuvDockWidget *dock);
    void addDockWidget(KUV::DockWidgetArea area, CkuvDockWidget *dock, KUV::Orientation orientation);
    void splitDockWidget(CkuvDockWidget *after, CkuvDockWidget *dock, KUV::Orientation orientation);
    // Takes the dock widget out of the layout; it is not deleted.
    void removeDockWidget(CkuvDockWidget *dock);
    KUV::DockWidgetArea dockWidgetArea(CkuvDockWidget *dock) const;

    CkuvSize iconSize() const;
    void setIconSize(const CkuvSize &size);
    KUV::ToolButtonStyle toolButtonStyle() const;
    void setToolButtonStyle(KUV::ToolButtonStyle style);

    // Placeholders that keep nothing: saveState returns an empty array and
    // restoreState changes nothing and returns false, whatever the version.
    // The dock arrangement is saved and restored by the main window layout,
    // CkuvMainWindowLayout::saveState / restoreState on a CkuvTextStream.
    CkuvByteArray saveState(int version = 0) const;
    bool restoreState(const CkuvByteArray &state, int version = 0);

    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
};

} // namespace Zarvik
