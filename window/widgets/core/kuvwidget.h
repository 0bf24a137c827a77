/*
 * Gives widgets a thin public interface over a private record, CkuvWidgetPrivate, with two further
 * records made on demand: one for limits, mask, cursor and style, one for data that only windows
 * need. Short overloads build a point, size or rectangle and forward to one main method, so
 * behaviour is changed there. Events enter through event() and reach subclasses in the protected
 * virtual handlers. Palette, font, direction, style and enabled state flow from parent to child,
 * with attributes marking what a widget set itself. The id map, focus and mouse grab are
 * process-wide static pointers, so all calls belong on the GUI thread.
 */
#pragma once
// The base of every visible element: window identity, parent chain, geometry
// and size limits, visibility, focus, mouse grab, and painting into the
// window's backing store.

#include "kernel/kuvobject.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvregion.h"
#include "kernel/tools/kuvsizepolicy.h"
#include "painting/kuvpaintdevice.h"
#include "window/styles/kuvpalette.h"
#include "window/kuvwindowevents.h"

#include <string>

namespace KUV {

// The values are bit positions, not masks, so two attributes cannot be joined with the | operator:
// 1 | 2 gives 3, which is another position.
enum WidgetAttribute {
    WA_Disabled = 0,
    WA_UnderMouse = 1,
    WA_MouseTracking = 2,
    WA_OpaquePaintEvent = 4,
    WA_LaidOut = 7,
    WA_NoSystemBackground = 9,
    WA_UpdatesDisabled = 10,
    WA_Mapped = 11,
    WA_InputMethodEnabled = 14,
    WA_WState_Visible = 15,
    WA_WState_Hidden = 16,
    // Kept apart from WA_Disabled so that a widget switched off itself differs from one that is
    // off through its parent. When the parent is enabled again, a child with only WA_Disabled
    // comes back, while one with this bit stays off. WA_ForceUpdatesDisabled stands in the same
    // relation to WA_UpdatesDisabled.
    WA_ForceDisabled = 32,
    WA_KeyCompression = 33,
    WA_PendingMoveEvent = 34,
    WA_PendingResizeEvent = 35,
    WA_SetPalette = 36,
    WA_SetFont = 37,
    WA_SetCursor = 38,
    WA_Resized = 42,
    WA_Moved = 43,
    WA_LayoutOnEntireRect = 48,
    WA_TransparentForSwipeEvents = 49,
    WA_TransparentForMouseEvents = 51,
    WA_NoMouseReplay = 54,
    WA_DeleteOnClose = 55,
    WA_RightToLeft = 56,
    // Needed beside WA_RightToLeft, because a clear bit there cannot tell an explicit left to
    // right from a direction that was never set.
    WA_SetLayoutDirection = 57,
    WA_NoChildEventsForParent = 58,
    WA_ForceUpdatesDisabled = 59,
    WA_WState_Created = 60,
    WA_WState_InPaintEvent = 62,
    WA_WState_ConfigPending = 64,
    WA_WState_Polished = 66,
    WA_WState_OwnSizePolicy = 68,
    WA_WState_ExplicitShowHide = 69,
    WA_ShowModal = 70,
    WA_MouseNoMask = 71,
    WA_GroupLeader = 72,
    WA_NoMousePropagation = 73,
    WA_Hover = 74,
    WA_QuitOnClose = 76,
    WA_KeyboardFocusChange = 77,
    WA_SetStyle = 86,
    WA_StyleSheet = 97,
    // Matches the private storage: a 32-bit word plus a 96-bit set make 128 bits. A new attribute
    // needs a free number below this, and raising the count means widening the set as well.
    WA_AttributeCount = 128
};

// The kind sits in the low byte and the hints above it. Kinds share bits, for example Dialog is
// 0x3, Popup 0x9 and Tool 0xb, so mask with WindowType_Mask and compare the whole value; testing a
// tool for the Dialog bits would also succeed.
enum WindowType {
    Widget = 0x00000000,
    Window = 0x00000001,
    Dialog = 0x00000002 | Window,
    Popup = 0x00000008 | Window,
    Tool = Popup | Dialog,
    ToolTip = Popup | 0x00000004,
    SplashScreen = ToolTip | Dialog,
    Desktop = 0x00000010 | Window,
    // Leaves out the Window bit 0x1, unlike Dialog, Popup or Desktop, although it shares the 0x10
    // bit with Desktop (0x11).
    SubWindow = 0x00000012,
    WindowType_Mask = 0x000000ff,
    FramelessWindowHint = 0x00000800,
    WindowTitleHint = 0x00001000,
    WindowMinimizeButtonHint = 0x00004000,
    WindowMaximizeButtonHint = 0x00008000,
    // The union of the four hints above: 0x0800 + 0x1000 + 0x4000 + 0x8000 = 0xd800.
    // WindowStaysOnTopHint is not part of it, so masking with this value drops that flag.
    WindowHintsMask = 0x0000d800,
    WindowStaysOnTopHint = 0x00040000
};
// Placed in the enum's own namespace so that argument-dependent lookup finds the operators from
// elsewhere. The flags class lives in the other namespace, hence its full name.
KUV_DECLARE_OPERATORS_FOR_FLAGS(::Zarvik::CkuvFlags<WindowType>)

enum FocusPolicy { NoFocus = 0, TabFocus = 1, ClickFocus = 2, StrongFocus = 11 };

enum FocusReason {
    MouseFocusReason = 0,
    TabFocusReason = 1,
    BacktabFocusReason = 2,
    ActiveWindowFocusReason = 3,
    PopupFocusReason = 4,
    OtherFocusReason = 7
};

} // namespace KUV

namespace Zarvik {

class CkuvBaseStyle;
// cursor() returns this type by value, which a declaration permits while the class is incomplete;
// code that calls it needs the full definition.
class CkuvCursor;
class CkuvImage;
class CkuvLayout;
class CkuvWidgetPrivate;
class CkuvWidExtra;
class CkuvWinExtra;

class CkuvFocusEvent;
class CkuvMoveEvent;
class CkuvResizeEvent;
class CkuvPaintEvent;
class CkuvSwipeEvent;
class CkuvMouseEvent;
class CkuvKeyEvent;

// With two base classes, the paint device part need not share the widget's address. Convert
// between the types with static_cast or implicitly, never by reinterpreting the pointer.
class KUV_EXPORT CkuvWidget : public CkuvObject, public CkuvPaintDevice {
public:
    KUV_DECLARE_PRIVATE(CkuvWidget)

    explicit CkuvWidget(CkuvWidget *parent = nullptr, int flags = 0);
    ~CkuvWidget() override;

    // Identity and tree.
    int winId() const;
    int windowType() const;
    CkuvFlags<KUV::WindowType> windowFlags() const;
    bool isWindow() const;
    bool isTopLevel() const { return isWindow(); }
    CkuvWidget *parentWidget() const;
    CkuvWidget *window() const;
    bool isAncestorOf(const CkuvWidget *child) const;
    // The id map is created by the application. While it is absent no widget is registered, so no
    // id can lead to one.
    static CkuvWidget *find(int id);
    void setAttribute(int attribute, bool on = true);
    void setMouseTracking(bool on) { setAttribute(KUV::WA_MouseTracking, on); }
    bool testAttribute(int attribute) const;
    void create(int window = 0, bool initializeWindow = true, bool destroyOldWindow = true);
    void destroy(bool destroyWindow = true, bool destroySubWindows = true);
    void setParent(CkuvWidget *parent);
    void setParent(CkuvWidget *parent, int flags);
    void setWindowFlags(int flags);
    virtual void setPrivilege(int level);
    int privilege() const;
    // These six are hooks for subclasses. The base drops what is set and reports 0, so
    // setDataID(5) followed by dataID() gives 0 unless a subclass overrides both.
    virtual void setDataID(unsigned) {}
    virtual void setMaxDataID(unsigned) {}
    virtual void setMinDataID(unsigned) {}
    virtual unsigned dataID() const { return 0; }
    virtual unsigned maxDataID() const { return 0; }
    virtual unsigned minDataID() const { return 0; }
    bool isDesignerMode() const;
    void setDesignerMode(bool on);
    // Drops are not offered in this window system: the setting is accepted and has no effect.
    void setAcceptDrops(bool) {}
    // Tool tips are not shown by this window system, and windows paint into
    // their own shared-memory stores: both settings are accepted and ignored.
    void setToolTipDuration(unsigned) {}
    void setBackingStore(cairo_surface_t *, cairo_device_t *) {}
    void setBackingStore(CkuvImage *image);
    CkuvImage *backingStore() const;
    // The property is picked by name and its value travels through untyped pointers, so the
    // compiler cannot check that caller and property agree on the type.
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    static bool kuv_static_metacall(CkuvWidget *object, CkuvMetaProperty::Call call, const char *name, void **argv);

    // Geometry.
    const CkuvRect &geometry() const;
    CkuvRect frameGeometry() const;
    CkuvSize frameSize() const;
    CkuvPoint pos() const;
    int x() const;
    int y() const;
    int width() const;
    int height() const;
    CkuvSize size() const;
    CkuvRect rect() const;
    CkuvRect contentsRect() const;
    void getContentsMargins(int *left, int *top, int *right, int *bottom) const;
    void setContentsMargins(int left, int top, int right, int bottom);
    CkuvPoint mapToGlobal(const CkuvPoint &p) const;
    CkuvPoint mapFromGlobal(const CkuvPoint &p) const;
    CkuvPoint mapToParent(const CkuvPoint &p) const;
    CkuvPoint mapFromParent(const CkuvPoint &p) const;
    CkuvPoint mapTo(const CkuvWidget *ancestor, const CkuvPoint &p) const;
    CkuvPoint mapFrom(const CkuvWidget *ancestor, const CkuvPoint &p) const;
    CkuvWidget *childAt(const CkuvPoint &p) const;
    CkuvWidget *childAt(int x, int y) const { return childAt(CkuvPoint(x, y)); }
    CkuvRect childrenRect() const;
    CkuvRegion childrenRegion() const;
    CkuvRegion mask() const;
    void setMask(const CkuvRegion &region);
    void clearMask();
    CkuvSize minimumSize() const;
    CkuvSize maximumSize() const;
    CkuvSize sizeIncrement() const;
    CkuvSize baseSize() const;
    CkuvSizePolicy sizePolicy() const;
    virtual CkuvSize sizeHint() const;
    virtual CkuvSize minimumSizeHint() const;
    virtual int heightForWidth(int w) const;
    void move(const CkuvPoint &p);
    void move(int x, int y) { move(CkuvPoint(x, y)); }
    void resize(const CkuvSize &s);
    void resize(int w, int h) { resize(CkuvSize(w, h)); }
    void setGeometry(const CkuvRect &r);
    void setGeometry(int x, int y, int w, int h) { setGeometry(CkuvRect(x, y, w, h)); }
    void setMinimumSize(int w, int h);
    void setMinimumSize(const CkuvSize &s) { setMinimumSize(s.width(), s.height()); }
    void setMinimumWidth(int w);
    void setMinimumHeight(int h);
    // The stored maximum starts at 65535 in both directions and the minimum at 0, so a widget
    // without limits of its own still has finite numbers to compare with.
    void setMaximumSize(int w, int h);
    void setMaximumSize(const CkuvSize &s) { setMaximumSize(s.width(), s.height()); }
    void setFixedSize(int w, int h);
    void setFixedSize(const CkuvSize &s) { setFixedSize(s.width(), s.height()); }
    void setFixedWidth(int w);
    void setFixedHeight(int h);
    // Increment and base size are stored in unsigned 16-bit fields of the window record, which
    // gives a usable range of 0 to 65535.
    void setSizeIncrement(int w, int h);
    void setSizeIncrement(const CkuvSize &s) { setSizeIncrement(s.width(), s.height()); }
    void setBaseSize(int w, int h);
    void setBaseSize(const CkuvSize &s) { setBaseSize(s.width(), s.height()); }
    // Until one is set, the stored policy is Preferred in both directions.
    void setSizePolicy(const CkuvSizePolicy &policy);
    void adjustSize();
    void updateGeometry();

    // Layout: the widget owns it; a second one is refused.
    void setLayout(CkuvLayout *layout);
    CkuvLayout *layout() const;

    // Visibility and window state.
    virtual void setVisible(bool visible);
    // show() and hide() are not virtual. A subclass that must intercept both overrides
    // setVisible().
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    bool isVisible() const;
    // Visible and hidden are separate attributes, so do not treat this as the plain negation of
    // isVisible().
    bool isHidden() const;
    bool isVisibleTo(const CkuvWidget *ancestor) const;
    bool close();
    void setWindowTitle(const std::string &title);
    std::string windowTitle() const;
    // The private record has a byte for the state and a second copy in the high four bits of the
    // focus policy byte, where only values 0 to 15 fit.
    void setWindowState(int state);
    int windowState() const;
    void overrideWindowState(int state);
    bool isMinimized() const;
    bool isMaximized() const;
    bool isFullScreen() const;
    void showMinimized();
    void showMaximized();
    void showFullScreen();
    void showNormal();
    void raise();
    void lower();
    void stackUnder(CkuvWidget *w);

    // Enabled and updates-enabled state; a child follows its parent unless
    // it was switched off itself.
    bool isEnabled() const;
    bool isEnabledTo(const CkuvWidget *ancestor) const;
    void setEnabled(bool on);
    bool updatesEnabled() const;
    bool updateEnables() const { return updatesEnabled(); }
    void setUpdateEnables(bool on);
    void setUpdatesEnabled(bool on) { setUpdateEnables(on); }

    // Palette, font, layout direction and style come from the parent (a
    // window's from the application) unless the widget sets them itself.
    const CkuvPalette &palette() const;
    void setPalette(const CkuvPalette &palette);
    int backgroundRole() const;
    // An explicit role counts as a background of the widget's own, so it then fills itself. The
    // role is stored in one byte, with NColorRoles meaning not set.
    void setBackgroundRole(int role);
    int foregroundRole() const;
    void setForegroundRole(int role);
    const CkuvFont &font() const;
    void setFont(const CkuvFont &font);
    // 0 left to right, 1 right to left.
    int layoutDirection() const;
    void setLayoutDirection(int direction);
    void unsetLayoutDirection();
    void ensurePolished() const;
    // The widget's own style, else the application's.
    CkuvBaseStyle *style() const;
    // The widget does not own a style passed here; the caller must keep it alive for as long as
    // the widget uses it.
    void setStyle(CkuvBaseStyle *style);
    std::string styleSheet() const;
    // The style made for a sheet is shared by count and sits in the same single field as one given
    // to setStyle(), so the record cannot hold both.
    void setStyleSheet(const std::string &text);

    // Focus.
    void setFocus(int reason = KUV::OtherFocusReason);
    void clearFocus();
    bool hasFocus() const;
    CkuvWidget *focusWidget() const;
    // Widgets store only a forward link, so finding the one before means walking the chain.
    CkuvWidget *nextInFocusChain() const;
    CkuvWidget *focusProxy() const;
    // The proxy is held by a guarded pointer and may be deleted before this widget, which then
    // simply has none.
    void setFocusProxy(CkuvWidget *w);
    int focusPolicy() const;
    // The policy shares a byte with the window state and has four bits, so 15 is the largest value
    // that fits. StrongFocus, 11 or binary 1011, contains both TabFocus (1) and ClickFocus (2).
    void setFocusPolicy(int policy);
    static void setTabOrder(CkuvWidget *first, CkuvWidget *second);
    bool isActiveWindow() const;
    void activeWindow();

    // Mouse grab and cursor.
    void grabMouse();
    void grabMouse(const CkuvCursor &cursor);
    void releaseMouse();
    // One static pointer holds the explicit grab, so there is at most one grabber in the process.
    // The grab made by a press has its own pointer.
    static CkuvWidget *mouseGrabber();
    CkuvCursor cursor() const;
    void setCursor(const CkuvCursor &cursor);
    void unsetCursor();

    // Painting.
    void update();
    void update(const CkuvRect &r);
    // The last two arguments are width and height, not the right and bottom edges.
    void update(int x, int y, int w, int h) { update(CkuvRect(x, y, w, h)); }
    void update(const CkuvRegion &region);
    void repaint();
    void repaint(const CkuvRect &r);
    void repaint(int x, int y, int w, int h) { repaint(CkuvRect(x, y, w, h)); }
    void repaint(const CkuvRegion &region);
    CkuvRegion visibleRegion() const;
    void scroll(int dx, int dy);
    void scroll(int dx, int dy, const CkuvRect &r);
    void paintBackground();

    // An override should hand events it does not deal with to the base version, or the handlers
    // below are not reached.
    bool event(CkuvEvent *e) override;

protected:
    // Lets a subclass supply a record derived from CkuvWidgetPrivate, so that its own data and the
    // widget's live in one object.
    CkuvWidget(CkuvWidgetPrivate *dd, CkuvWidget *parent, int flags);

    // The empty bodies leave the event as it came, so an override of one of these loses nothing by
    // not calling the base.
    virtual void mousePressEvent(CkuvMouseEvent *) {}
    virtual void mouseReleaseEvent(CkuvMouseEvent *) {}
    virtual void mouseDoubleClickEvent(CkuvMouseEvent *) {}
    virtual void mouseMoveEvent(CkuvMouseEvent *) {}
    virtual void swipeEvent(CkuvSwipeEvent *) {}
    // The key handlers have a base implementation, unlike the mouse ones, so an override should
    // pass on keys it does not use.
    virtual void keyPressEvent(CkuvKeyEvent *e);
    virtual void keyReleaseEvent(CkuvKeyEvent *e);
    virtual void focusInEvent(CkuvFocusEvent *) {}
    virtual void focusOutEvent(CkuvFocusEvent *) {}
    virtual void enterEvent(CkuvEvent *) {}
    virtual void leaveEvent(CkuvEvent *) {}
    virtual void moveEvent(CkuvMoveEvent *) {}
    virtual void closeEvent(CkuvCloseEvent *) {}
    virtual void showEvent(CkuvShowEvent *) {}
    virtual void hideEvent(CkuvHideEvent *) {}
    // Also not empty in the base: call it from an override to keep the standard reaction to the
    // change.
    virtual void changeEvent(CkuvEvent *e);
    virtual void paintEvent(CkuvPaintEvent *) {}
    virtual void resizeEvent(CkuvResizeEvent *) {}
    virtual bool focusNextPrevChild(bool next);

private:
    // Friends may call the protected handlers through a CkuvWidget pointer. Access is checked
    // against that type, so this works even where a subclass makes its override private.
    friend class CkuvWidgetPrivate;
    friend class CkuvApplication;
    friend class CkuvWidgetInput;
};

// The palette a widget has when it sets none: its class's application
// palette completed from the parent's.
KUV_EXPORT CkuvPalette kuv_naturalWidgetPalette(const CkuvWidget *widget);

} // namespace Zarvik
