/*
 * Defines the event objects that carry pointer, key, focus, geometry, paint and window-state
 * changes, with the key, button, modifier and state values they use. An event is filled by its
 * constructor and then read through accessors, with the type in the base class telling related
 * events apart. The paint family shares one class that stores the area, and its subclasses supply
 * another type and, in one case, a window id. Move and resize events can have their new value
 * replaced, and a paint event can absorb another one.
 */
#pragma once
// Events that the window system and the application deliver besides mouse
// and key events.

#include "kernel/kuvevent.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvregion.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace KUV {

// Key codes carried by key events; printable keys use their character code.
enum Key {
    // The same value as the space character; the named keys after it start at 0x1000, clear of the
    // 8-bit character codes.
    KeySpace = 0x20,
    KeyEscape = 0x1000,
    KeyTab = 0x1001,
    KeyBacktab = 0x1002,
    KeyBackspace = 0x1003,
    KeyReturn = 0x1004,
    KeyEnter = 0x1005,
    KeyInsert = 0x1007,
    KeyHome = 0x1010,
    KeyEnd = 0x1011,
    KeyLeft = 0x1012,
    KeyUp = 0x1013,
    KeyRight = 0x1014,
    KeyDown = 0x1015,
    KeyPageUp = 0x1016,
    KeyPageDown = 0x1017,
    KeyShift = 0x1020,
    KeyControl = 0x1021,
    KeyAlt = 0x1023,
    KeyUndo = 0x103D,
    KeyDirectionL = 0x1059,
    KeyDirectionR = 0x1060
};

// Pointer buttons, as the state word of pointer records carries them.
enum MouseButton { NoButton = 0, LeftButton = 1, RightButton = 2, MidButton = 4 };

// Bits of the modifier word that key and pointer events carry.
enum KeyboardModifier {
    // These bits lie far above the key codes listed here, the largest of which is 0x1060, so the
    // two never overlap. Shift together with Control gives 0x06000000.
    NoModifier = 0,
    ShiftModifier = 0x02000000,
    ControlModifier = 0x04000000,
    AltModifier = 0x08000000
};
// The flags template lives in another namespace, so its name is written in full from the global
// scope.
KUV_DECLARE_OPERATORS_FOR_FLAGS(::Zarvik::CkuvFlags<KeyboardModifier>)

// Window states; a state-change event carries the old one as a set of these bits.
enum WindowState { WindowNoState = 0, WindowMinimized = 1, WindowMaximized = 2, WindowFullScreen = 4, WindowActive = 8 };
KUV_DECLARE_OPERATORS_FOR_FLAGS(::Zarvik::CkuvFlags<WindowState>)

} // namespace KUV

namespace Zarvik {

// Pointer events (types 2 press, 3 release, 4 double-click, 5 move).
class KUV_EXPORT CkuvMouseEvent : public CkuvEvent {
public:
    // The type is stored unchecked, so the caller must pass one of the pointer types.
    CkuvMouseEvent(int type, const CkuvPoint &pos, const CkuvPoint &globalPos, int button, int buttons, int modifiers)
        : CkuvEvent(type), m_pos(pos), m_global(globalPos), m_button(button), m_buttons(buttons), m_modifiers(modifiers)
    {
    }
    ~CkuvMouseEvent() override;
    const CkuvPoint &pos() const { return m_pos; }
    const CkuvPoint &globalPos() const { return m_global; }
    int x() const { return m_pos.x(); }
    int y() const { return m_pos.y(); }
    int button() const { return m_button; }
    int buttons() const { return m_buttons; }
    int modifiers() const { return m_modifiers; }

private:
    CkuvPoint m_pos;
    CkuvPoint m_global;
    int m_button;
    int m_buttons;
    int m_modifiers;
};

// Key events (types 6 press, 7 release); the character keeps all 16 bits.
class KUV_EXPORT CkuvKeyEvent : public CkuvEvent {
public:
    // With the defaults the event has character 0, is not an auto-repeat and has a count of 1.
    CkuvKeyEvent(int type, int key, int modifiers, kuint16 character = 0, bool autoRepeat = false, int count = 1)
        : CkuvEvent(type), m_key(key), m_modifiers(modifiers), m_char(character), m_autoRepeat(autoRepeat), m_count(count)
    {
    }
    ~CkuvKeyEvent() override;
    int key() const { return m_key; }
    int modifiers() const { return m_modifiers; }
    kuint16 character() const { return m_char; }
    bool isAutoRepeat() const { return m_autoRepeat; }
    int count() const { return m_count; }

private:
    int m_key;
    int m_modifiers;
    kuint16 m_char;
    bool m_autoRepeat;
    int m_count;
};

// Serves both directions of a focus change. getFocus() and loseFocus() derive their answer from
// the event type, so there is no separate flag that could disagree with it; for a type that is
// neither FocusIn nor FocusOut both return false.
class KUV_EXPORT CkuvFocusEvent : public CkuvEvent {
public:
    CkuvFocusEvent(int type, int reason) : CkuvEvent(type), m_reason(reason) {}
    ~CkuvFocusEvent() override;
    int reason() const { return m_reason; }
    bool getFocus() const { return type() == CkuvEvent::FocusIn; }
    bool loseFocus() const { return type() == CkuvEvent::FocusOut; }

private:
    int m_reason;
};

// Holds the position before and after a move. setPos() replaces only the new position, so an event
// can be brought up to date while oldPos() still gives the starting point.
class KUV_EXPORT CkuvMoveEvent : public CkuvEvent {
public:
    CkuvMoveEvent(const CkuvPoint &pos, const CkuvPoint &oldPos) : CkuvEvent(CkuvEvent::Move), m_pos(pos), m_old(oldPos) {}
    ~CkuvMoveEvent() override;
    const CkuvPoint &pos() const { return m_pos; }
    const CkuvPoint &oldPos() const { return m_old; }
    void setPos(const CkuvPoint &p) { m_pos = p; }

private:
    CkuvPoint m_pos;
    CkuvPoint m_old;
};

// Works like the move event: setSize() replaces the new size and leaves oldSize() as it was.
class KUV_EXPORT CkuvResizeEvent : public CkuvEvent {
public:
    CkuvResizeEvent(const CkuvSize &size, const CkuvSize &oldSize)
        : CkuvEvent(CkuvEvent::Resize), m_size(size), m_old(oldSize)
    {
    }
    ~CkuvResizeEvent() override;
    const CkuvSize &size() const { return m_size; }
    const CkuvSize &oldSize() const { return m_old; }
    void setSize(const CkuvSize &s) { m_size = s; }

private:
    CkuvSize m_size;
    CkuvSize m_old;
};

// Takes its type from the caller, since the class does not fix one of its own.
class KUV_EXPORT CkuvSwipeEvent : public CkuvEvent {
public:
    CkuvSwipeEvent(int type, const CkuvPoint &pos) : CkuvEvent(type), m_pos(pos) {}
    ~CkuvSwipeEvent() override;
    const CkuvPoint &pos() const { return m_pos; }

private:
    CkuvPoint m_pos;
};

// Carries an area to paint as a region together with a rectangle around it. The public
// constructors fix the type to Paint; subclasses call the protected ones with their own type and
// so inherit the area and unite().
class KUV_EXPORT CkuvPaintEvent : public CkuvEvent {
public:
    explicit CkuvPaintEvent(const CkuvRegion &region) : CkuvPaintEvent(CkuvEvent::Paint, region) {}
    explicit CkuvPaintEvent(const CkuvRect &rect) : CkuvPaintEvent(CkuvEvent::Paint, rect) {}
    ~CkuvPaintEvent() override;
    const CkuvRect &rect() const { return m_rect; }
    const CkuvRegion &region() const { return m_region; }
    kuint8 flag() const { return m_flag; }
    // Folds another waiting request of the same kind into this one.
    void unite(const CkuvPaintEvent &other);

protected:
    CkuvPaintEvent(int type, const CkuvRegion &region);
    CkuvPaintEvent(int type, const CkuvRect &rect);

private:
    // Follows m_region as its bounds, so code that needs only the extent does not have to ask the
    // region.
    CkuvRect m_rect;
    CkuvRegion m_region;
    kuint8 m_flag;
};

// Differs from a paint event only in its type, UpdateRequest; the area and the merging are
// inherited.
class KUV_EXPORT CkuvUpdateEvent : public CkuvPaintEvent {
public:
    explicit CkuvUpdateEvent(const CkuvRegion &region) : CkuvPaintEvent(CkuvEvent::UpdateRequest, region) {}
    explicit CkuvUpdateEvent(const CkuvRect &rect) : CkuvPaintEvent(CkuvEvent::UpdateRequest, rect) {}
    ~CkuvUpdateEvent() override;
};

// Again only the type differs, here PaintOnScreen, so unite() must not be used to mix it with
// other kinds: it does not compare types.
class KUV_EXPORT CkuvPaintOnScreenEvent : public CkuvPaintEvent {
public:
    explicit CkuvPaintOnScreenEvent(const CkuvRegion &region) : CkuvPaintEvent(CkuvEvent::PaintOnScreen, region) {}
    explicit CkuvPaintOnScreenEvent(const CkuvRect &rect) : CkuvPaintEvent(CkuvEvent::PaintOnScreen, rect) {}
    ~CkuvPaintOnScreenEvent() override;
};

// Adds a window id to the area. unite() merges only the area and neither compares nor changes the
// ids, so two of these may be merged only when their winId() is equal.
class KUV_EXPORT CkuvRepaintSurfaceEvent : public CkuvPaintEvent {
public:
    CkuvRepaintSurfaceEvent(int winId, const CkuvRegion &region)
        : CkuvPaintEvent(CkuvEvent::RepaintSurface, region), m_winId(winId)
    {
    }
    CkuvRepaintSurfaceEvent(int winId, const CkuvRect &rect)
        : CkuvPaintEvent(CkuvEvent::RepaintSurface, rect), m_winId(winId)
    {
    }
    ~CkuvRepaintSurfaceEvent() override;
    int winId() const { return m_winId; }

private:
    int m_winId;
};

// Carries only the state before the change; a receiver that needs the new state has to get it
// elsewhere.
class KUV_EXPORT CkuvWindowStateChangeEvent : public CkuvEvent {
public:
    explicit CkuvWindowStateChangeEvent(int oldState) : CkuvEvent(CkuvEvent::WindowStateChange), m_old(oldState) {}
    ~CkuvWindowStateChangeEvent() override;
    // The stored int is wrapped in CkuvFlag to build the flag set. An old value of 3, for
    // instance, means minimised and maximised together.
    CkuvFlags<KUV::WindowState> oldState() const { return CkuvFlags<KUV::WindowState>(CkuvFlag(m_old)); }

private:
    int m_old;
};

// Events that carry nothing beyond their type.
class KUV_EXPORT CkuvShowEvent : public CkuvEvent {
public:
    CkuvShowEvent() : CkuvEvent(CkuvEvent::Show) {}
    ~CkuvShowEvent() override;
};
class KUV_EXPORT CkuvHideEvent : public CkuvEvent {
public:
    CkuvHideEvent() : CkuvEvent(CkuvEvent::Hide) {}
    ~CkuvHideEvent() override;
};
class KUV_EXPORT CkuvCloseEvent : public CkuvEvent {
public:
    CkuvCloseEvent() : CkuvEvent(CkuvEvent::Close) {}
    ~CkuvCloseEvent() override;
};

// A wheel turn (type 31); nothing produces it yet, but the viewport routes
// it to the bar of its orientation.
class KUV_EXPORT CkuvWheelEvent : public CkuvEvent {
public:
    // The delta keeps its sign as passed, and the direction it applies to is given separately by
    // the orientation.
    CkuvWheelEvent(int delta, KUV::Orientation orientation)
        : CkuvEvent(Wheel), m_delta(delta), m_orientation(orientation)
    {
    }
    ~CkuvWheelEvent() override;
    int delta() const { return m_delta; }
    KUV::Orientation orientation() const { return m_orientation; }

private:
    int m_delta;
    KUV::Orientation m_orientation;
};

} // namespace Zarvik
