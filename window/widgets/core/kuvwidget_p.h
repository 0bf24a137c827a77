#pragma once
// Private parts of CkuvWidget: its data record, the two lazily made extra
// records and the process-wide id map. Everything runs on the GUI thread.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvpointer.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/core/kuvwidget.h"

#include <bitset>
#include <string>
#include <unordered_map>

namespace Zarvik {

class CkuvBackingStore;
class CkuvBaseStyle;
class CkuvFocusFrame;
class CkuvLayout;

struct CkuvWidgetData {
    int winid = 0;
    kuint32 attributes = 0;
    kuint32 window_flags = 0;
    kuint8 window_state = 0;
    // low 4 bits the focus policy, high 4 bits the window state as stored
    kuint8 focus_policy = 0;
    // bit 0 closing, 1 showing in progress, 2 window state being set, 3 frame strut out of date
    kuint8 state_flags = 0;
    int reserved = -1;
    int privilege = 0;
    CkuvRect crect;
    // The resolved palette and font.
    CkuvPalette pal;
    CkuvFont fnt;
};

class CkuvWinExtra {
public:
    std::string title;
    CkuvRect normalGeometry = CkuvRect(0, 0, -2, -2);
    kuint16 incw = 0, inch = 0;
    int frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    kuint8 opacity = 255;
    int savedFlags = 0;
    kuint16 basew = 0, baseh = 0;
    CkuvBackingStore *backingStore = nullptr;
    CkuvPoint backingOrigin;
    CkuvRegion dirty;
    bool inGeometryChange = false;
};

class CkuvWidExtra {
public:
    ~CkuvWidExtra();
    int minw = 0, minh = 0;
    int maxw = 65535, maxh = 65535;
    // Guarded: a proxy deleted first leaves the widget with none.
    CkuvPointer<CkuvWidget> focusProxy;
    CkuvCursor *cursor = nullptr;
    CkuvWinExtra *topextra = nullptr;
    CkuvRegion mask;
    // A style-sheet style is shared by count; any other is not owned.
    CkuvBaseStyle *style = nullptr;
    std::string styleSheet;
    CkuvSizePolicy sizePolicy = CkuvSizePolicy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Preferred);
    kuint8 explicitMin = 0;
};

// Appends to `list` the descendants of `parent`, each before its own
// children, whose class is or inherits `className` and whose name contains
// `name` (any name when it is empty).
KUV_EXPORT void kuv_findchild_helper(const CkuvObject *parent, const std::string &name, const char *className,
                                     CkuvList<CkuvObject *> *list);

class KUV_EXPORT CkuvWidgetPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvWidget)

    CkuvWidgetPrivate();
    ~CkuvWidgetPrivate() override;

    void init(CkuvWidget *parent, int flags);
    void createWindow(int id);
    void setWinId(int id);
    CkuvWidExtra *createWidExtra();
    CkuvWinExtra *createWinExtra();
    void deleteWidExtra();
    CkuvWinExtra *topData() const { return extra ? extra->topextra : nullptr; }
    CkuvWinExtra *windowTopData() const;

    // Geometry and visibility.
    void setGeometry_sys(int x, int y, int w, int h, bool isMove);
    void setGeometryRefreshing(const CkuvRect &r, bool isMove);
    void resizeKeepingFlags(int w, int h);
    CkuvRegion requestedRegion() const;
    void requestedWindowRegion(const CkuvRegion &screenRegion);
    void show_helper();
    void hide_helper();
    void showChildren(bool spontaneous);
    void hideChildren(bool spontaneous);
    void stackChanged(bool top);
    // Activates the parent's layout (for a non-window), then the own one.
    void activateLayouts();

    // Inherited state.
    void setPalette(const CkuvPalette &palette);
    void resolvePalette();
    void propagatePaletteChange();
    void setFont(const CkuvFont &font);
    void resolveFont();
    void resolveFont(const CkuvFont &font);
    void setLayoutDirection_helper(int direction);
    void resolveLayoutDirection();
    void setEnabled(bool on);
    void setUpdatesEnabled(bool on);
    void setStyle_helper(CkuvBaseStyle *style, bool propagate);
    void inheritStyle();
    // The polish event: re-resolves what the widget's class sets.
    void polish();

    // Focus chain.
    void unlinkFocus();
    void reparentFocusWidgets(CkuvWidget *oldWindow);
    static void setApplicationFocus(CkuvWidget *w, int reason);
    // The application's one focus frame, made on first use when asked to.
    static CkuvFocusFrame *focusFrame(bool create);
    // Deletes a focus frame that no widget owns.
    static void dropFocusFrame();

    // Painting.
    CkuvRect clipRect() const;
    void blendToDisplay(const CkuvRegion &screenRegion);
    void doPaint(const CkuvRegion &region);
    void paintHierarchy(const CkuvRegion &region);
    void paintHierarchyOnScreen(const CkuvRegion &region);
    // Background of the current colour group and background role.
    const CkuvBrush &backgroundBrush() const;
    // A window, sub-window, explicit role or own palette entry: fills itself.
    bool hasOwnBackground() const;
    bool isOpaqueWindow() const;
    bool fillsBackground() const;
    void fillBackground(const CkuvRect &rect);
    bool isBackgroundInherited() const;
    // The window system composes backgrounds and sizes windows itself:
    // these have nothing to do here.
    void composeBackground(const CkuvRect &) {}
    void updateSystemBackground() {}
    void setConstraints() {}
    // The background fill of a paint event over the rectangle inside a
    // one-pixel border.
    void paintBackground();
    void updateInheritedBackground();
    void updatePropagatedBackground(const CkuvRegion *region = nullptr);
    CkuvPoint offsetInWindow() const;
    // Horizontal plus vertical gap between a point and a rectangle (0 inside).
    static int pointToRect(const CkuvPoint &p, const CkuvRect &r);
    // The strut comes from the last geometry change; for a hidden window or
    // the desktop the out-of-date mark follows the visibility.
    void updateFrameStrut();
    static int screenWidth();
    static int screenHeight();

    CkuvWidgetData data;
    std::bitset<96> highAttributes;
    CkuvWidExtra *extra = nullptr;
    CkuvWidget *focus_next = nullptr;
    CkuvWidget *focus_child = nullptr;
    int leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
    bool designerMode = false;
    // Colour roles; NColorRoles means not set.
    kuint8 fg_role = CkuvPalette::NColorRoles;
    kuint8 bg_role = CkuvPalette::NColorRoles;
    const CkuvWidget *polished = nullptr;
    CkuvLayout *layout = nullptr;

    // Created by the application; nothing is registered while it is absent.
    static std::unordered_map<int, CkuvWidget *> *mapper;
    static int nextChildId;
    static CkuvWidget *mouseGrab;
    static CkuvWidget *pressGrab;
    static CkuvWidget *focusWidget;
    static CkuvWidget *activeWindow;
    static bool tabAllWidgets;
    static bool inTabKeyEvent;
};

// Sends a plain event of the type to the widget.
inline void kuvSendTo(CkuvWidget *w, int type)
{
    CkuvEvent e(type);
    CkuvApplicationPlus::sendEvent(w, &e);
}

// Calls f on every child widget; the list is copied since handlers may
// change the children.
template <typename F>
void kuvForEachChildWidget(const CkuvWidget *w, F f)
{
    const CkuvList<CkuvObject *> kids = w->children();
    for (CkuvObject *o : kids)
        if (o->isWidget())
            f(static_cast<CkuvWidget *>(o));
}

} // namespace Zarvik
