/*
 * Lets the user move and resize a widget by dragging, or with the arrow keys once doMove or
 * doResize has been called. An event filter on the widget feeds everything: with no button down,
 * mouse moves pick a mode from the pointer's position; a press records the grab offsets; later
 * moves turn pointer, mode and offsets into a new geometry. The keyboard modes share that path,
 * since arrow keys move the cursor and adjust the offsets. The mode and offsets must therefore be
 * set before a move is handled as a drag.
 */
#include "window/widgets/core/kuvwidgetresizehandler.h"

#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvdesktopwidget.h"
#include "window/widgets/core/kuvwidget.h"

#include <algorithm>

namespace Zarvik {

namespace {
// Keyboard mode: whether the resized edge was chosen for each direction.
bool horizontal_fixed = false;
// Both flags are at file level, so all handlers share them; doResize clears them when it starts.
bool vertical_fixed = false;

// The distance in pixels that one arrow key press moves the cursor.
const int Step = 8;

// The frame width of a frame widget, read by name so that any frame class
// answers; 0 for other widgets.
int frameWidthOf(CkuvWidget *w)
{
    if (!(w->className() == "CkuvFrame" || w->inherits("CkuvFrame")))
        return 0;
    // Receives the value through argv[0]; the result counts only if the call reports success.
    int fw = 0;
    void *argv[] = {&fw};
    return w->kuv_metacall(CkuvMetaProperty::ReadProperty, "frameWidth", argv) ? fw : 0;
}
} // namespace

// The child supplies the size limits; without one the widget itself does. Mouse tracking is needed
// so that moves arrive with no button held, or the edge cursors would not appear. Frames get a
// grab range of at least 4: a frame width of 1 gives 4, a width of 6 gives 6.
CkuvWidgetResizeHandler::CkuvWidgetResizeHandler(CkuvWidget *parent, CkuvWidget *child)
    : CkuvObject(parent), m_widget(parent), m_child(child ? child : parent)
{
    m_className = "CkuvWidgetResizeHandler";
    storeherits("CkuvWidgetResizeHandler");
    m_widget->setAttribute(KUV::WA_MouseTracking);
    if (m_widget->className() == "CkuvFrame" || m_widget->inherits("CkuvFrame"))
        m_range = std::max(frameWidthOf(m_widget), 4);
    m_widget->installEventFilter(this);
}

// Uses m_widget, so the widget must still be valid when the handler is destroyed.
CkuvWidgetResizeHandler::~CkuvWidgetResizeHandler() { m_widget->removeEventFilter(this); }

// Bits absent from action keep their state. Once nothing is active, the cursor is put back so that
// no resize shape stays behind.
void CkuvWidgetResizeHandler::setActive(int action, bool on)
{
    if (action & Move)
        m_activeForMove = on;
    if (action & Resize)
        m_activeForResize = on;
    if (!isActive())
        m_widget->setCursor(CkuvCursor(0));
}

// With both bits given, one active action is enough for true.
bool CkuvWidgetResizeHandler::isActive(int action) const
{
    bool answer = false;
    if (action & Move)
        answer = m_activeForMove;
    if (action & Resize)
        answer = answer || m_activeForResize;
    return answer;
}

// Corners are tested before edges, since a corner point satisfies both edge tests. For a 200 by
// 100 widget with range 4, (3, 2) is TopLeft, (100, 2) is Top and (196, 50) is Right. Center is
// also the answer when resizing is off or the widget is minimized, which leaves only moving.
CkuvWidgetResizeHandler::MousePosition CkuvWidgetResizeHandler::positionAt(const CkuvPoint &p) const
{
    const int w = m_widget->width(), h = m_widget->height(), r = m_range;
    if (m_widget->isMinimized() || !m_activeForResize)
        return Center;
    const bool top = p.y() <= r, bottom = p.y() >= h - r, left = p.x() <= r, right = p.x() >= w - r;
    if (top && left)
        return TopLeft;
    if (bottom && right)
        return BottomRight;
    if (bottom && left)
        return BottomLeft;
    if (top && right)
        return TopRight;
    if (top)
        return Top;
    if (bottom)
        return Bottom;
    if (left)
        return Left;
    if (right)
        return Right;
    return Center;
}

// Keeps the distances from the pointer to the top left and bottom right corners, so the grabbed
// edge does not jump to the pointer. A press at (198, 50) in a 200 by 100 widget gives the offsets
// (198, 50) and (1, 49).
void CkuvWidgetResizeHandler::startPress(const CkuvPoint &local)
{
    m_buttonDown = true;
    m_moveOffset = local;
    m_invertedMoveOffset = CkuvPoint(m_widget->width() - 1, m_widget->height() - 1) - m_moveOffset;
}

// True is returned only for a mouse move while the mode is not Center. Presses, releases and keys
// give false even after they were acted on.
bool CkuvWidgetResizeHandler::eventFilter(CkuvObject *watched, CkuvEvent *e)
{
    KUV_ASSERT_X(watched == m_widget, "widgets/kuvwidgetresizehandler", "o == widget");
    const int t = e->type();
    if (!isActive() || !e->spontaneous() || (t != CkuvEvent::MouseButtonPress && t != CkuvEvent::MouseButtonRelease && t != CkuvEvent::MouseMove && t != CkuvEvent::KeyPress))
        return false;
    // A release is still noted while a popup is open, otherwise the drag would go on after the
    // popup closed.
    if (CkuvApplication::activePopupWidget()) {
        if (t == CkuvEvent::MouseButtonRelease)
            m_buttonDown = false;
        return false;
    }
    switch (t) {
    case CkuvEvent::MouseButtonPress: {
        CkuvMouseEvent *me = static_cast<CkuvMouseEvent *>(e);
        if (m_widget->isMaximized() || me->button() != 1 || !m_widget->rect().contains(me->pos()))
            return false;
        transmit<void>("activate");
        // With the button marked as up, and outside a keyboard mode, mouseMoveEvent only hit tests
        // the press position and sets m_mode. startPress has to follow it, as it marks the button
        // as down.
        m_buttonDown = false;
        mouseMoveEvent(me);
        startPress(me->pos());
        return false;
    }
    case CkuvEvent::MouseButtonRelease:
        // Ends a keyboard mode as well as a drag, and gives back the mouse grabbed by doMove or
        // doResize.
        if (!m_widget->isMaximized() && static_cast<CkuvMouseEvent *>(e)->button() == 1) {
            m_buttonDown = false;
            m_moveResizeMode = false;
            m_widget->releaseMouse();
        }
        return false;
    case CkuvEvent::MouseMove: {
        if (m_widget->isMaximized())
            return false;
        // Moving is narrowed to a held button for this one call, then the caller's setting is
        // restored.
        const bool enabled = m_movingEnabled;
        m_movingEnabled = enabled && m_buttonDown;
        mouseMoveEvent(static_cast<CkuvMouseEvent *>(e));
        m_movingEnabled = enabled;
        return m_mode != Center;
    }
    default:
        keyPressEvent(static_cast<CkuvKeyEvent *>(e));
        return false;
    }
}

void CkuvWidgetResizeHandler::mouseMoveEvent(CkuvMouseEvent *e)
{
    // No drag is running, so only the mode and the cursor follow the pointer.
    if (!m_buttonDown && !m_moveResizeMode) {
        m_mode = positionAt(m_widget->mapFromGlobal(e->globalPos()));
        setMouseCursor(m_mode);
        return;
    }
    if ((m_mode == Center && !m_movingEnabled) || m_widget->testAttribute(KUV::WA_WState_ConfigPending))
        return;
    // A child's geometry is relative to its parent and a window's is global, so the pointer is
    // converted to match. Outside the parent it is held at 0 or above, and at the parent's far
    // edges only with m_sizeProtect: (-10, 50) becomes (0, 50).
    CkuvWidget *parent = m_widget->isWindow() ? nullptr : m_widget->parentWidget();
    CkuvPoint q = parent ? parent->mapFromGlobal(e->globalPos()) : e->globalPos();
    if (parent && !parent->rect().contains(q)) {
        q = CkuvPoint(std::max(q.x(), 0), std::max(q.y(), 0));
        if (m_sizeProtect)
            q = CkuvPoint(std::min(q.x(), parent->width()), std::min(q.y(), parent->height()));
    }
    // Where the bottom right corner (pp) and the top left corner (p) would be if they followed the
    // pointer.
    const CkuvPoint pp = q + m_invertedMoveOffset;
    const CkuvPoint p = q - m_moveOffset;

    CkuvSize ms = m_child->minimumSizeHint().expandedTo(m_child->minimumSize());
    CkuvSize frame(0, 0);
    if (m_child != m_widget)
        frame = CkuvSize(2 * m_frameWidth, 2 * m_frameWidth + m_extraHeight);
    ms += frame;
    CkuvRect g = m_widget->geometry();
    const CkuvSize least = m_widget->minimumSize();
    // The left and top edges stop where the minimum size is reached, so that the opposite edge
    // stays put. With g.right() at 299, p.x() at 250 and a minimum width of 120, the wanted width
    // is 50, so the left edge becomes 300 - 120 = 180.
    const CkuvPoint mp(g.right() + 1 - std::max({g.right() - p.x() + 1, least.width(), ms.width()}),
                       g.bottom() + 1 - std::max({g.bottom() - p.y() + 1, least.height(), ms.height()}));
    switch (m_mode) {
    case TopLeft: g.setLeft(mp.x()), g.setTop(mp.y()); break;
    case BottomRight: g.setRight(pp.x()), g.setBottom(pp.y()); break;
    case BottomLeft: g.setLeft(mp.x()), g.setBottom(pp.y()); break;
    case TopRight: g.setTop(mp.y()), g.setRight(pp.x()); break;
    case Top: g.setTop(mp.y()); break;
    case Bottom: g.setBottom(pp.y()); break;
    case Left: g.setLeft(mp.x()); break;
    case Right: g.setRight(pp.x()); break;
    // Dragging the inside moves the widget.
    case Center: g = CkuvRect(p, g.size()); break;
    default: break;
    }
    // The upper bound is applied last, so it wins if the limits conflict.
    const CkuvSize most = m_child->maximumSize() + frame;
    g.setSize(g.size().expandedTo(least).expandedTo(ms).boundedTo(most));
    if (g == m_widget->geometry())
        return;
    // A child dragged wholly out of its parent keeps its last geometry.
    if (parent && !parent->rect().intersects(g))
        return;
    if (m_widget->isMinimized())
        m_widget->move(g.topLeft());
    else
        m_widget->setGeometry(g);
}

// Children without a cursor of their own are given the default one, so that the edge shape belongs
// to the widget alone. Opposite corners and opposite edges share a shape.
void CkuvWidgetResizeHandler::setMouseCursor(MousePosition position)
{
    for (CkuvObject *o : m_widget->children()) {
        if (!o->isWidget())
            continue;
        CkuvWidget *c = static_cast<CkuvWidget *>(o);
        if (!c->testAttribute(KUV::WA_SetCursor))
            c->setCursor(CkuvCursor(0));
    }
    int shape = 0;
    switch (position) {
    case TopLeft:
    case BottomRight: shape = 8; break;
    case BottomLeft:
    case TopRight: shape = 7; break;
    case Top:
    case Bottom: shape = 5; break;
    case Left:
    case Right: shape = 6; break;
    default: break;
    }
    m_widget->setCursor(CkuvCursor(shape));
}

// Starts a move without a button press. The grab lets the handler follow the pointer outside the
// widget.
void CkuvWidgetResizeHandler::doMove()
{
    if (!m_activeForMove)
        return;
    m_moveResizeMode = true;
    m_mode = Center;
    startPress(m_widget->mapFromGlobal(CkuvCursor::pos()));
    m_widget->grabMouse(CkuvCursor(9));
}

void CkuvWidgetResizeHandler::doResize()
{
    if (!m_activeForResize)
        return;
    m_moveResizeMode = true;
    // Must come before the quadrant test, which reads m_moveOffset. In a 200 by 100 widget a
    // pointer at (50, 80) is left and lower, so the mode is BottomLeft.
    startPress(m_widget->mapFromGlobal(CkuvCursor::pos()));
    const bool left = m_moveOffset.x() < m_widget->width() / 2;
    const bool upper = m_moveOffset.y() < m_widget->height() / 2;
    m_mode = left ? (upper ? TopLeft : BottomLeft) : (upper ? TopRight : BottomRight);
    setMouseCursor(m_mode);
    m_widget->grabMouse(m_widget->cursor());
    horizontal_fixed = vertical_fixed = false;
}

void CkuvWidgetResizeHandler::keyPressEvent(CkuvKeyEvent *e)
{
    if (!m_moveResizeMode)
        return;
    const int key = e->key();
    // All four keys end the mode alike and keep the geometry reached so far; Escape does not
    // restore the old one.
    if (key == KUV::KeySpace || key == KUV::KeyEscape || key == KUV::KeyReturn || key == KUV::KeyEnter) {
        m_moveResizeMode = false;
        m_widget->releaseMouse();
        m_buttonDown = false;
        return;
    }
    if (key != KUV::KeyLeft && key != KUV::KeyUp && key != KUV::KeyRight && key != KUV::KeyDown)
        return;
    const bool horizontal = key == KUV::KeyLeft || key == KUV::KeyRight;
    const bool forward = key == KUV::KeyRight || key == KUV::KeyDown;
    CkuvPoint pos = CkuvCursor::pos();
    const CkuvRect desk = CkuvApplication::desktop()->screenGeometry();
    const int step = forward ? Step : -Step;
    int &coord = horizontal ? pos.rx() : pos.ry();
    coord += step;
    // At the screen edge the cursor can go no further, so the offsets change instead. In
    // BottomRight mode the right key adds 8 to the inverted offset, which puts the right edge 8
    // further out for the same pointer position.
    const int edge = horizontal ? (forward ? desk.right() : desk.left()) : (forward ? desk.bottom() : desk.top());
    if (forward ? coord >= edge : coord <= edge) {
        // The modes whose moving edge lies towards the key grow the offsets.
        MousePosition a, b;
        if (key == KUV::KeyLeft)
            a = TopLeft, b = BottomLeft;
        else if (key == KUV::KeyUp)
            a = TopLeft, b = TopRight;
        else if (key == KUV::KeyRight)
            a = BottomRight, b = TopRight;
        else
            a = BottomRight, b = BottomLeft;
        const int d = (m_mode == a || m_mode == b) ? Step : -Step;
        (horizontal ? m_moveOffset.rx() : m_moveOffset.ry()) += d;
        (horizontal ? m_invertedMoveOffset.rx() : m_invertedMoveOffset.ry()) += d;
    }
    bool &fixed = horizontal ? horizontal_fixed : vertical_fixed;
    // The first arrow key on each axis chooses which edge moves. After Left has chosen the left
    // edge, Right moves that same edge back rather than switching sides.
    if (m_mode != Center && !fixed) {
        fixed = true;
        // Each pair is a mode and its replacement: Left turns BottomRight into BottomLeft. The
        // index key - KeyLeft relies on the key codes running left, up, right, down without gaps.
        static const MousePosition flips[4][2][2] = {
            {{BottomRight, BottomLeft}, {TopRight, TopLeft}},     // left
            {{BottomLeft, TopLeft}, {BottomRight, TopRight}},     // up
            {{BottomLeft, BottomRight}, {TopLeft, TopRight}},     // right
            {{TopLeft, BottomLeft}, {TopRight, BottomRight}},     // down
        };
        for (const auto &flip : flips[key - KUV::KeyLeft])
            if (m_mode == flip[0]) {
                m_mode = flip[1];
                break;
            }
        setMouseCursor(m_mode);
        // Grabbed again so that the grab shows the cursor of the new mode.
        m_widget->grabMouse(m_widget->cursor());
    }
    // Comes last, so that a move caused by it meets the updated mode and offsets.
    CkuvCursor::setPos(pos.x(), pos.y());
}

} // namespace Zarvik
