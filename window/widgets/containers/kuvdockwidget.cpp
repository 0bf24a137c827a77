// The dock widget, its title bar and the title bar's buttons. Docking,
// previews and drops are the main window layout's; the title bar turns a
// drag into calls on it.

#include "window/widgets/containers/kuvdockwidget.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvicon.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvstyleoption.h"
#include "window/widgets/containers/kuvmainwindowlayout.h"
#include "window/widgets/core/kuvwidget_p.h"
#include "window/widgets/core/kuvwidgetresizehandler.h"
#include "window/widgets/layouts/kuvboxlayout.h"

#include <algorithm>

namespace Zarvik {

// A dock widget stacks a title bar over one content widget, and it floats by becoming a window of
// its own. The features decide which title buttons exist and whether a drag may start. The title
// bar finds the main window's layout through the dock's parent. A press saves that layout's
// arrangement, moves ask it for trial placements, and the release drops the dock into it or lets
// the dock float. Buttons and the double click use toggleTopLevel or close() instead of the drag
// path.
class CkuvDockWidgetPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvDockWidget)
    ~CkuvDockWidgetPrivate() override {}

    // The content, or null when none is set.
    CkuvWidget *widget = nullptr;
    CkuvDockWidget::DockWidgetFeatures features = CkuvDockWidget::AllDockWidgetFeatures;
    KUV::DockWidgetAreas allowedAreas = KUV::AllDockWidgetAreas;
    CkuvVBoxLayout *top = nullptr;
    CkuvVBoxLayout *content = nullptr;
    // Null until init has created it; event and changeEvent test for that.
    CkuvDockWidgetTitle *title = nullptr;
    // Active just while the dock floats; setFloating switches it.
    CkuvWidgetResizeHandler *resizer = nullptr;
};

namespace {

const int FloatingFlags = 0x80b;
const int DockedFlags = 0x800;

int frameMetric(const CkuvWidget *w)
{
    return w->style()->pixelMetric(CkuvBaseStyle::MetricDockWidgetFrameWidth, nullptr, nullptr);
}

// Gives null without a parent, without a layout, or with a layout of another class, so callers
// must test the result. The class name is checked before the unchecked cast.
CkuvMainWindowLayout *mainWindowLayoutOf(const CkuvWidget *dock)
{
    CkuvWidget *p = dock->parentWidget();
    CkuvLayout *l = p ? p->layout() : nullptr;
    return l && l->inherits("CkuvMainWindowLayout") ? static_cast<CkuvMainWindowLayout *>(l) : nullptr;
}

} // namespace

CkuvDockWidget::CkuvDockWidget(CkuvWidget *parent, int flags) : CkuvWidget(new CkuvDockWidgetPrivate, parent, flags)
{
    init(nullptr);
}

CkuvDockWidget::CkuvDockWidget(const std::string &title, CkuvWidget *parent, int flags)
    : CkuvWidget(new CkuvDockWidgetPrivate, parent, flags)
{
    init(&title);
}

// Shared by both constructors. The private data must be in place before the title bar is made,
// because the title bar's constructor reads the dock's features and window title.
void CkuvDockWidget::init(const std::string *title)
{
    KUV_D(CkuvDockWidget);
    m_className = "CkuvDockWidget";
    storeherits("CkuvDockWidget");
    const int m = frameMetric(this);
    d->top = new CkuvVBoxLayout(this);
    d->top->setSpacing(m);
    // The margin is at least 3 even when the style's frame is thinner: a metric of 1 gives spacing
    // 1 and margin 3.
    d->top->setMargin(std::max(m, 3));
    d->title = new CkuvDockWidgetTitle(this);
    d->top->insertWidget(0, d->title);
    d->content = new CkuvVBoxLayout;
    d->top->addLayout(d->content);
    d->resizer = new CkuvWidgetResizeHandler(this);
    d->resizer->setActive(CkuvWidgetResizeHandler::Any, false);
    // Set last, when the title bar exists, so that a title change arriving in changeEvent can
    // reach it.
    if (title)
        setWindowTitle(*title);
}

CkuvDockWidget::~CkuvDockWidget() {}

CkuvWidget *CkuvDockWidget::widget() const { return d_func()->widget; }

// The old widget is taken out of the layout but not deleted here. Null leaves the dock without
// content.
void CkuvDockWidget::setWidget(CkuvWidget *widget)
{
    KUV_D(CkuvDockWidget);
    if (d->widget)
        d->content->removeWidget(d->widget);
    d->widget = widget;
    if (widget)
        d->content->insertWidget(1, widget);
}

CkuvDockWidget::DockWidgetFeatures CkuvDockWidget::features() const { return d_func()->features; }

// Unknown bits are dropped before the comparison, so they cannot cause a false change. The signal
// comes last, when the buttons already match the new features.
void CkuvDockWidget::setFeatures(DockWidgetFeatures features)
{
    KUV_D(CkuvDockWidget);
    features &= AllDockWidgetFeatures;
    if (int(features) == int(d->features))
        return;
    d->features = features;
    d->title->updateButtons();
    d->title->update();
    transmit<void, DockWidgetFeatures>(features, "featuresChanged(CkuvDockWidget::DockWidgetFeatures)");
}

KUV::DockWidgetAreas CkuvDockWidget::allowedAreas() const { return d_func()->allowedAreas; }

// Stores and announces the areas; it does not move a dock that already sits in an area no longer
// allowed.
void CkuvDockWidget::setAllowedAreas(KUV::DockWidgetAreas areas)
{
    KUV_D(CkuvDockWidget);
    areas &= KUV::AllDockWidgetAreas;
    if (int(areas) == int(d->allowedAreas))
        return;
    d->allowedAreas = areas;
    transmit<void, KUV::DockWidgetAreas>(areas, "allowedAreasChanged(KUV::DockWidgetAreas)");
}

CkuvDockWidgetTitle *CkuvDockWidget::titleBar() const { return d_func()->title; }

// Being a window is itself the floating state; no separate flag is kept, so a repeated call
// returns at once and sends no signal.
void CkuvDockWidget::setFloating(bool floating)
{
    KUV_D(CkuvDockWidget);
    if (floating == isWindow())
        return;
    // Read before the window flags change, because the show() below must depend on how the dock
    // was before the switch.
    const bool visible = isVisible();
    if (floating) {
        setWindowFlags(FloatingFlags);
        if (CkuvMainWindowLayout *l = mainWindowLayoutOf(this))
            l->invalidate();
    } else {
        setWindowFlags(DockedFlags);
    }
    d->resizer->setActive(CkuvWidgetResizeHandler::Any, floating);
    if (visible)
        show();
    // Sends the state actually reached, not the one asked for.
    transmit<void, bool>(isWindow(), "topLevelChanged(bool)");
}

bool CkuvDockWidget::event(CkuvEvent *e)
{
    KUV_D(CkuvDockWidget);
    // The title test covers a style change that arrives before init has built the title bar and
    // the layouts.
    if (e->type() == CkuvEvent::StyleChange && d->title) {
        const int m = frameMetric(this);
        d->top->setSpacing(m);
        d->top->setMargin(std::max(m, 3));
        d->title->styleChange();
    }
    return CkuvWidget::event(e);
}

bool CkuvDockWidget::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        const std::string n = name;
        if (n == "floating")
            return kuvBoolProperty(call, argv, isWindow(), [this](bool on) { setFloating(on); });
        if (n == "features")
            return kuvIntProperty(call, argv, features(), [this](int v) { setFeatures(v); }, "DockWidgetFeatures");
        if (n == "allowedAreas")
            return kuvIntProperty(call, argv, allowedAreas(), [this](int v) { setAllowedAreas(v); },
                                  "KUV::DockWidgetAreas");
    }
    return CkuvWidget::kuv_metacall(call, name, argv);
}

// Without the closable feature the close is refused whoever asked for it, not just when the title
// button did.
void CkuvDockWidget::closeEvent(CkuvCloseEvent *e)
{
    if (!(features() & DockWidgetClosable))
        e->ignore();
}

// The title bar reserves room for the text, so a new window title must be measured again as well
// as repainted.
void CkuvDockWidget::changeEvent(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::WindowTitleChange && d_func()->title)
        d_func()->title->updateWindowTitle();
    CkuvWidget::changeEvent(e);
}

void CkuvDockWidget::paintEvent(CkuvPaintEvent *)
{
    CkuvPainter p(this);
    CkuvStyleOptionFrame opt;
    opt.init(this);
    style()->drawPrimitive(CkuvBaseStyle::PrimitiveFrameDockWidget, &opt, &p, this);
}

// ---- title buttons ----

CkuvDockWidgetTitleButton::CkuvDockWidgetTitleButton(CkuvWidget *parent) : CkuvAbstractButton(parent)
{
    m_className = "CkuvDockWidgetTitleButton";
    storeherits("CkuvDockWidgetTitleButton");
    // Clicking a title button leaves the keyboard focus where it was.
    setFocusPolicy(KUV::NoFocus);
}

CkuvDockWidgetTitleButton::~CkuvDockWidgetTitleButton() {}

// A square around the longer side of the icon: an image of 16 by 10 gives 20 by 20. The extra 4
// matches the 2 pixels paintEvent leaves on each side. Without an icon just those 4 remain.
CkuvSize CkuvDockWidgetTitleButton::sizeHint() const
{
    const CkuvIcon i = icon();
    if (i.isNull())
        return CkuvSize(4, 4);
    const int s = style()->pixelMetric(CkuvBaseStyle::MetricSmallIconSize, nullptr, this);
    const CkuvImage img = i.pixmap(CkuvSize(s, s));
    const int side = std::max(img.width(), img.height()) + 4;
    return CkuvSize(side, side);
}

CkuvSize CkuvDockWidgetTitleButton::minimumSizeHint() const { return sizeHint(); }

void CkuvDockWidgetTitleButton::enterEvent(CkuvEvent *)
{
    if (isEnabled())
        update();
}

void CkuvDockWidgetTitleButton::leaveEvent(CkuvEvent *)
{
    if (isEnabled())
        update();
}

void CkuvDockWidgetTitleButton::paintEvent(CkuvPaintEvent *)
{
    CkuvPainter p(this);
    CkuvStyleOption opt;
    opt.init(this);
    opt.state = CkuvStyleOption::StateAutoRaise;
    // The raised look is for an enabled button that is neither checked nor held down. On and
    // sunken are added separately and can occur together.
    if (isEnabled() && !isChecked() && !isDown())
        opt.state |= CkuvStyleOption::StateRaised;
    if (isChecked())
        opt.state |= CkuvStyleOption::StateOn;
    if (isDown())
        opt.state |= CkuvStyleOption::StateSunken;
    style()->drawPrimitive(CkuvBaseStyle::PrimitivePanelButtonTool, &opt, &p, this);
    const int s = style()->pixelMetric(CkuvBaseStyle::MetricSmallIconSize, nullptr, this);
    const CkuvImage img = icon().pixmap(CkuvSize(s, s), isEnabled() ? CkuvIcon::Normal : CkuvIcon::Disabled,
                                        CkuvIcon::Off);
    if (!img.isNull())
        style()->drawItemPixmap(&p, rect().adjusted(2, 2, -2, -2), KUV::AlignCenter, img);
}

// ---- title bar ----

struct CkuvDockWidgetTitle::DragState {
    // The dock's global rectangle at the press. Targets are computed from it, not from the
    // previous step.
    CkuvRect origin;
    // The rectangle found by the latest move: a slot in the layout, the floating target, or the
    // origin if the dock may not float.
    CkuvRect current;
    // Distance from the dock's top left corner to the pointer at the press.
    CkuvPoint offset;
    // True from the start, so a release without any move in between can still go to the layout.
    bool canDrop = true;
};

// The spacer takes index 0 and holds the room for the title text, with the buttons inserted after
// it. Spacer and box must exist before the two update calls, which use them.
CkuvDockWidgetTitle::CkuvDockWidgetTitle(CkuvDockWidget *dock) : CkuvWidget(dock, 0), m_dock(dock)
{
    m_className = "CkuvDockWidgetTitle";
    storeherits("CkuvDockWidgetTitle");
    setSizePolicy(CkuvSizePolicy::fromWord(1));
    m_spacer = new CkuvSpacerItem(0, 0, CkuvSizePolicy::Policy(7), CkuvSizePolicy::Fixed);
    m_box = new CkuvBoxLayout(CkuvBoxLayout::LeftToRight, this);
    m_box->setMargin(frameMetric(this));
    m_box->setSpacing(0);
    m_box->addItem(m_spacer);
    updateButtons();
    updateWindowTitle();
}

// Frees the state of a drag that was still running.
CkuvDockWidgetTitle::~CkuvDockWidgetTitle() { delete m_drag; }

// Brings the buttons in line with the features: missing ones are made, unwanted ones deleted, and
// the others left alone, so repeated calls do no harm.
void CkuvDockWidgetTitle::updateButtons()
{
    const int f = m_dock->features();
    if (f & CkuvDockWidget::DockWidgetFloatable) {
        if (!m_float) {
            m_float = new CkuvDockWidgetTitleButton(this);
            m_float->setIcon(CkuvIcon(style()->standardPixmap(CkuvBaseStyle::StandardPixmap(2), nullptr, this)));
            CkuvConnection::connection(m_float, "clicked()", this, [this]() { toggleTopLevel(); },
                                       IID_GEN(this, "CkuvDockWidgetTitle::toggleTopLevel()"));
            m_box->insertWidget(1, m_float);
            // The button may be added to a dock already on screen, so it is shown here explicitly.
            if (!m_dock->isHidden())
                m_float->show();
        }
    } else if (m_float) {
        delete m_float;
        // Reset because styleChange and the next updateButtons use the pointer to tell whether the
        // button exists.
        m_float = nullptr;
    }
    if (f & CkuvDockWidget::DockWidgetClosable) {
        if (!m_close) {
            m_close = new CkuvDockWidgetTitleButton(this);
            m_close->setIcon(CkuvIcon(style()->standardPixmap(CkuvBaseStyle::PixmapTitleBarCloseButton, nullptr, this)));
            // The button asks the dock to close, so closeEvent still has its say.
            CkuvConnection::connection(m_close, "clicked()", m_dock, [this]() { m_dock->close(); },
                                       IID_GEN(m_dock, "CkuvDockWidget::close()"));
            m_box->insertWidget(2, m_close);
            if (!m_dock->isHidden())
                m_close->show();
        }
    } else if (m_close) {
        delete m_close;
        m_close = nullptr;
    }
}

// Sizes the spacer to the text plus the margin on both sides: a text 50 wide, font size 12 and
// margin 2 give 54 by 16. The box is invalidated so that it takes up the new size.
void CkuvDockWidgetTitle::updateWindowTitle()
{
    const int m = m_box->margin();
    const int w = CkuvPainter::textWidth(font(), m_dock->windowTitle());
    m_spacer->changeSize(w + 2 * m, font().fontSize() + 2 * m, CkuvSizePolicy::Policy(7), CkuvSizePolicy::Fixed);
    m_box->invalidate();
    update();
}

void CkuvDockWidgetTitle::styleChange()
{
    // The margin must be set before updateWindowTitle, which reads it back from the box.
    m_box->setMargin(frameMetric(this));
    updateWindowTitle();
    if (m_float)
        m_float->setIcon(CkuvIcon(style()->standardPixmap(CkuvBaseStyle::StandardPixmap(2), nullptr, this)));
    if (m_close)
        m_close->setIcon(CkuvIcon(style()->standardPixmap(CkuvBaseStyle::PixmapTitleBarCloseButton, nullptr, this)));
}

void CkuvDockWidgetTitle::paintEvent(CkuvPaintEvent *)
{
    CkuvPainter p(this);
    CkuvStyleOptionDockWidget opt;
    opt.rect = rect();
    opt.palette = palette();
    opt.state = isEnabled() ? CkuvStyleOption::StateEnabled : 0;
    opt.title = m_dock->windowTitle();
    const int f = m_dock->features();
    opt.closable = f & CkuvDockWidget::DockWidgetClosable;
    opt.movable = f & CkuvDockWidget::DockWidgetMovable;
    opt.floatable = f & CkuvDockWidget::DockWidgetFloatable;
    style()->drawControl(CkuvBaseStyle::ControlDockWidgetTitle, &opt, &p, this);
}

// Switches between docked and floating. The new place is taken before the switch, one title bar
// height right and down: with a title 20 high, a dock at (100, 100) floats at (120, 120).
void CkuvDockWidgetTitle::toggleTopLevel()
{
    const CkuvPoint p = m_dock->mapToGlobal(CkuvPoint(height(), height()));
    if (m_dock->isVisible()) {
        // Hidden first, so that setFloating finds the dock invisible and does not show it itself;
        // the dock then appears after the move, already in place.
        m_dock->hide();
        m_dock->setFloating(!m_dock->isWindow());
        if (m_dock->isWindow())
            m_dock->move(p);
        m_dock->show();
    } else {
        m_dock->setFloating(!m_dock->isWindow());
        if (m_dock->isWindow())
            m_dock->move(p);
    }
}

void CkuvDockWidgetTitle::mouseDoubleClickEvent(CkuvMouseEvent *e)
{
    if (e->button() == 1)
        toggleTopLevel();
}

// Climbs from the widget under the pointer to a main window, but stops at the first window on the
// way. A pointer over a floating dock therefore gives null, even if that dock belongs to a main
// window.
CkuvWidget *CkuvDockWidgetTitle::mainWindowAt(const CkuvPoint &globalPoint) const
{
    CkuvWidget *w = CkuvApplication::widgetAt(globalPoint);
    while (w && !w->inherits("CkuvMainWindow") && !w->isWindow())
        w = w->parentWidget();
    return w && w->inherits("CkuvMainWindow") ? w : nullptr;
}

void CkuvDockWidgetTitle::mousePressEvent(CkuvMouseEvent *e)
{
    CkuvMainWindowLayout *l = mainWindowLayoutOf(m_dock);
    // A second press during a drag keeps the first drag.
    if (e->button() != 1 || !(m_dock->features() & CkuvDockWidget::DockWidgetMovable) || !l || m_drag)
        return;
    // Comes before the first trial placement, since each trial is followed by resetLayoutInfo.
    l->saveLayoutInfo();
    m_drag = new DragState;
    m_drag->origin = m_drag->current = CkuvRect(m_dock->mapToGlobal(CkuvPoint(0, 0)), m_dock->size());
    // Mapped to the dock because the title bar lies inside its margins. With the dock at (100,
    // 100) and a press at global (110, 105) the offset is (10, 5), so a pointer at (150, 145) puts
    // the dock at (140, 140).
    m_drag->offset = mapTo(m_dock, e->pos());
}

void CkuvDockWidgetTitle::mouseMoveEvent(CkuvMouseEvent *e)
{
    if (!m_drag)
        return;
    CkuvMainWindowLayout *l = mainWindowLayoutOf(m_dock);
    const CkuvPoint pointer = e->globalPos();
    CkuvRect target = m_drag->origin;
    target.moveTo(pointer - m_drag->offset);
    // Just the dock's own main window can take it; over another one the drag is treated as
    // outside.
    if (l && mainWindowAt(pointer) == m_dock->parentWidget()) {
        const CkuvRect r = l->placeDockWidget(m_dock, target, pointer);
        // Runs whether or not the trial gave a valid rectangle, so no trial arrangement is carried
        // into the next move.
        l->resetLayoutInfo();
        if (r.isValid()) {
            m_drag->canDrop = true;
            m_drag->current = r;
            return;
        }
    }
    // No slot here: the dock would float at the pointer, or stay at its origin when it may not
    // float.
    m_drag->canDrop = false;
    m_drag->current = (m_dock->features() & CkuvDockWidget::DockWidgetFloatable) ? target : m_drag->origin;
}

// Ends the drag in one of three ways: a drop into the layout, floating at the target, or no change
// when neither is possible.
void CkuvDockWidgetTitle::mouseReleaseEvent(CkuvMouseEvent *e)
{
    if (e->button() != 1 || !m_drag)
        return;
    CkuvMainWindowLayout *l = mainWindowLayoutOf(m_dock);
    if (l)
        l->discardLayoutInfo();
    // Hiding, dropping or making the dock a window can move the focus. The guarded pointer also
    // covers the focused widget being destroyed meanwhile.
    CkuvPointer<CkuvWidget> focus(CkuvApplication::focusWidget());
    DragState *drag = m_drag;
    // Cleared before the dock is moved, so mouse events arriving during the drop find no running
    // drag. The state itself lives until the delete below.
    m_drag = nullptr;
    const CkuvPoint pointer = e->globalPos();
    CkuvRect target = drag->origin;
    target.moveTo(pointer - drag->offset);
    // canDrop comes from the last move, so the release position is tested again.
    if (drag->canDrop && l && mainWindowAt(pointer) == m_dock->parentWidget()) {
        l->dropDockWidget(m_dock, target, pointer);
    } else if (m_dock->features() & CkuvDockWidget::DockWidgetFloatable) {
        if (m_dock->isWindow()) {
            m_dock->setGeometry(target);
        } else {
            // Hidden during the switch, so the dock first appears as a window at the target and
            // not at its old place.
            m_dock->hide();
            m_dock->setFloating(true);
            m_dock->setGeometry(target);
            m_dock->show();
        }
    }
    delete drag;
    if (focus)
        focus->setFocus(KUV::OtherFocusReason);
}

} // namespace Zarvik
