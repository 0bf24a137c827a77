#pragma once
// Lets the pointer move and resize a widget without a window frame: a drag
// near an edge or corner resizes it, a drag inside moves it, and the cursor
// shows what a press would do. A keyboard mode steps by 8 pixels.

#include "kernel/kuvobject.h"
#include "kernel/tools/kuvpoint.h"

namespace Zarvik {

class CkuvKeyEvent;
class CkuvMouseEvent;
class CkuvWidget;

class KUV_EXPORT CkuvWidgetResizeHandler : public CkuvObject {
public:
    enum MousePosition { Nowhere, TopLeft, BottomRight, BottomLeft, TopRight, Top, Bottom, Left, Right, Center };
    enum Action { Move = 1, Resize = 2, Any = Move | Resize };

    // `child` is the widget whose size limits apply (the parent itself when null).
    explicit CkuvWidgetResizeHandler(CkuvWidget *parent, CkuvWidget *child = nullptr);
    ~CkuvWidgetResizeHandler() override;

    void setActive(int action, bool on);
    bool isActive(int action = Any) const;
    // Start moving or resizing with the pointer grabbed and the arrow keys.
    void doMove();
    void doResize();

    bool eventFilter(CkuvObject *watched, CkuvEvent *e) override;

    MousePosition mode() const { return m_mode; }
    int range() const { return m_range; }

private:
    void mouseMoveEvent(CkuvMouseEvent *e);
    void keyPressEvent(CkuvKeyEvent *e);
    void setMouseCursor(MousePosition position);
    MousePosition positionAt(const CkuvPoint &p) const;
    void startPress(const CkuvPoint &local);

    CkuvWidget *m_widget;
    CkuvWidget *m_child;
    CkuvPoint m_moveOffset;
    CkuvPoint m_invertedMoveOffset;
    MousePosition m_mode = Nowhere;
    int m_frameWidth = 0;
    int m_extraHeight = 0;
    int m_range = 4;
    bool m_buttonDown = false;
    bool m_moveResizeMode = false;
    bool m_activeForResize = true;
    bool m_sizeProtect = true;
    bool m_movingEnabled = true;
    bool m_activeForMove = true;
};

} // namespace Zarvik
