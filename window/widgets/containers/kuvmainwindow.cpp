// The main window: checks its callers' arguments and forwards to its layout.

#include "window/widgets/containers/kuvmainwindow.h"

#include "kernel/kuvintproperty_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/containers/kuvdockwidget.h"
#include "window/widgets/containers/kuvmainwindowlayout.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <cstdio>
#include <string>

namespace Zarvik {

// Keeps the icon size and tool-button style itself and leaves docking to the main window layout. A
// docking request is checked first, then the dock widget is made a child of this window, then the
// layout records it, and a visible window is laid out at once. The icon size follows the style
// until a caller sets a valid one. Both values can also be reached by property name, which goes
// through the same setters and so sends the same change signals.
class CkuvMainWindowPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvMainWindow)
    ~CkuvMainWindowPrivate() override {}
    int styleIconSize() const
    {
        return mm_func()->style()->pixelMetric(CkuvBaseStyle::MetricToolBarIconSize, nullptr, nullptr);
    }

    // Set in the window's constructor; the public methods use it without a null check.
    CkuvMainWindowLayout *layout = nullptr;
    CkuvSize iconSize;
    // True once a caller has given a size with no negative side; a style change then leaves the
    // icon size alone.
    bool explicitIconSize = false;
    KUV::ToolButtonStyle toolButtonStyle = KUV::ToolButtonIconOnly;
};

CkuvMainWindow::CkuvMainWindow(CkuvWidget *parent, int flags)
    : CkuvWidget(new CkuvMainWindowPrivate, parent, flags | KUV::Window)
{
    KUV_D(CkuvMainWindow);
    m_className = "CkuvMainWindow";
    storeherits("CkuvMainWindow");
    d->layout = new CkuvMainWindowLayout(this);
    const int m = d->styleIconSize();
    // Written straight to the field, so no iconSizeChanged is sent during construction.
    d->iconSize = CkuvSize(m, m);
    d->explicitIconSize = false;
}

CkuvMainWindow::~CkuvMainWindow() {}

CkuvWidget *CkuvMainWindow::centralWidget() const { return d_func()->layout->centralWidget(); }
void CkuvMainWindow::setCentralWidget(CkuvWidget *widget) { d_func()->layout->setCentralWidget(widget); }

void CkuvMainWindow::setCorner(KUV::Corner corner, KUV::DockWidgetArea area)
{
    bool valid = false;
    // A corner may go only to one of the two areas that meet there: the top left one to left or
    // top. Any other pair prints a message and leaves the corner as it was.
    switch (corner) {
    case KUV::TopLeftCorner: valid = area == KUV::LeftDockWidgetArea || area == KUV::TopDockWidgetArea; break;
    case KUV::TopRightCorner: valid = area == KUV::TopDockWidgetArea || area == KUV::RightDockWidgetArea; break;
    case KUV::BottomLeftCorner: valid = area == KUV::LeftDockWidgetArea || area == KUV::BottomDockWidgetArea; break;
    case KUV::BottomRightCorner: valid = area == KUV::BottomDockWidgetArea || area == KUV::RightDockWidgetArea; break;
    }
    if (!valid) {
        std::printf("CkuvMainWindow::setCorner: 'area' is not valid for 'corner'\n");
        std::fflush(stdout);
        return;
    }
    d_func()->layout->setCorner(corner, area);
}

KUV::DockWidgetArea CkuvMainWindow::corner(KUV::Corner corner) const { return d_func()->layout->corner(corner); }

namespace {

// A dock widget from elsewhere becomes a docked child of the window, as
// one made in it is: a window of its own (made without a parent, or
// floating over another window) is docked, and one on screen stays shown.
void adoptDock(CkuvMainWindow *window, CkuvDockWidget *dock)
{
    if (dock->parentWidget() == window)
        return;
    // Read before the reparenting, so that the show() below depends on how the dock widget stood
    // when it came in.
    const bool shown = dock->isVisible();
    // Passing the dock widget's own flags keeps them across the change of parent, so it can still
    // be a window afterwards; the next step then docks it.
    dock->setParent(window, dock->windowFlags());
    if (dock->isWindow())
        dock->setFloating(false);
    if (shown)
        dock->show();
}

} // namespace

void CkuvMainWindow::addDockWidget(KUV::DockWidgetArea area, CkuvDockWidget *dock)
{
    if (!dock || !dock->isAreaAllowed(area)) {
        std::printf("CkuvMainWindow::addDockWidget: specified area is not an allowed area\n");
        std::fflush(stdout);
        return;
    }
    // Top and bottom areas line their dock widgets up in a row, the others in a column.
    const bool across = area == KUV::TopDockWidgetArea || area == KUV::BottomDockWidgetArea;
    addDockWidget(area, dock, across ? KUV::Horizontal : KUV::Vertical);
}

void CkuvMainWindow::addDockWidget(KUV::DockWidgetArea area, CkuvDockWidget *dock, KUV::Orientation orientation)
{
    // A value naming several areas lands in the left one (the layout reads
    // it so), which the dock must allow too. The window itself, or one of
    // its ancestors, is never taken in.
    const KUV::DockWidgetArea landing = CkuvMainWindowLayout::areaOf(CkuvMainWindowLayout::positionOf(area));
    // The null test has to come first, as the later tests call into the dock widget. Refusing an
    // ancestor keeps the parent chain from becoming a loop when adoptDock() reparents.
    if (!dock || !dock->isAreaAllowed(area) || !dock->isAreaAllowed(landing) ||
        static_cast<CkuvWidget *>(dock) == this || dock->isAncestorOf(this)) {
        std::printf("CkuvMainWindow::addDockWidget: specified 'area' is not an allowed area \n");
        std::fflush(stdout);
        return;
    }
    adoptDock(this, dock);
    KUV_D(CkuvMainWindow);
    d->layout->addDockWidget(area, dock, orientation);
    // A hidden window only has the entry recorded here, with no layout pass.
    if (isVisible())
        d->layout->relayout(CkuvInternal::RelayoutNormal);
}

void CkuvMainWindow::splitDockWidget(CkuvDockWidget *after, CkuvDockWidget *dock, KUV::Orientation orientation)
{
    KUV_D(CkuvMainWindow);
    if (!after || !dock || after == dock)
        return;
    // The new dock widget goes into whatever area the first one is in, so that area decides
    // whether it is allowed. The test comes before adoptDock(), so a refused call leaves the dock
    // widget with its old parent.
    const KUV::DockWidgetArea area = d->layout->dockWidgetArea(after);
    if (area == KUV::NoDockWidgetArea || !dock->isAreaAllowed(area)) {
        std::printf("CkuvMainWindow::splitDockWidget, specified 'area' is not an allowed area\n");
        std::fflush(stdout);
        return;
    }
    adoptDock(this, dock);
    d->layout->splitDockWidget(after, dock, orientation);
    if (isVisible())
        d->layout->relayout(CkuvInternal::RelayoutNormal);
}

void CkuvMainWindow::removeDockWidget(CkuvDockWidget *dock)
{
    if (dock)
        d_func()->layout->removeRecursive(dock);
}

KUV::DockWidgetArea CkuvMainWindow::dockWidgetArea(CkuvDockWidget *dock) const
{
    return d_func()->layout->dockWidgetArea(dock);
}
CkuvSize CkuvMainWindow::iconSize() const { return d_func()->iconSize; }

void CkuvMainWindow::setIconSize(const CkuvSize &size)
{
    KUV_D(CkuvMainWindow);
    CkuvSize s = size;
    // One negative side is enough to ask for the style's size: if the style's metric is 24, a
    // request for (-1, 16) gives 24 by 24.
    if (s.width() < 0 || s.height() < 0) {
        const int m = d->styleIconSize();
        s = CkuvSize(m, m);
    }
    if (s != d->iconSize) {
        d->iconSize = s;
        transmit<void, const CkuvSize &>(d->iconSize, "iconSizeChanged(const CkuvSize &)");
    }
    // Tests the size as passed in, not the one worked out above. Testing the latter would mark the
    // style's own size as the caller's choice, and later style changes would no longer update it.
    d->explicitIconSize = size.width() >= 0 && size.height() >= 0;
}

KUV::ToolButtonStyle CkuvMainWindow::toolButtonStyle() const { return d_func()->toolButtonStyle; }

void CkuvMainWindow::setToolButtonStyle(KUV::ToolButtonStyle style)
{
    KUV_D(CkuvMainWindow);
    if (style == d->toolButtonStyle)
        return;
    d->toolButtonStyle = style;
    transmit<void, KUV::ToolButtonStyle>(style, "toolButtonStyleChanged(KUV::ToolButtonStyle)");
}

CkuvByteArray CkuvMainWindow::saveState(int) const { return CkuvByteArray(); }
bool CkuvMainWindow::restoreState(const CkuvByteArray &, int) { return false; }

bool CkuvMainWindow::event(CkuvEvent *e)
{
    // The negative size makes setIconSize() fetch the new style's metric, send the signal if the
    // value differs, and leave explicitIconSize false, so the next style change is followed too.
    if (e->type() == CkuvEvent::StyleChange && !d_func()->explicitIconSize)
        setIconSize(CkuvSize(-1, -1));
    return CkuvWidget::event(e);
}

bool CkuvMainWindow::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        const std::string n = name;
        // Reads and writes by name use the getter and setter, so a write behaves like a direct
        // call; names not matched here go on to the base class.
        if (n == "iconSize")
            return kuvValueProperty<CkuvSize>(call, argv, iconSize(), [this](CkuvSize s) { setIconSize(s); }, "CkuvSize");
        if (n == "toolButtonStyle")
            return kuvIntProperty(call, argv, toolButtonStyle(),
                                  [this](int v) { setToolButtonStyle(KUV::ToolButtonStyle(v)); },
                                  "KUV::ToolButtonStyle");
    }
    return CkuvWidget::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
