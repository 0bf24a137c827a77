#pragma once
// Input translation of the application: records to widget events, popups
// and the modal stack. GUI thread only.

#include "kernel/kuvlist.h"
#include "kernel/tools/kuvpoint.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvObject;
class CkuvWidget;
class CkuvEventData;
class CkuvMouseEventData;
class CkuvKeyEventData;

class KUV_EXPORT CkuvWidgetInput {
public:
    // One record; 1 consumed, 0 handled, -1 no widget belongs to it.
    static int process(CkuvEventData *record, int &mouseX, int &mouseY);
    static bool translateMouseEvent(CkuvWidget *widget, const CkuvMouseEventData *record, int oldState);
    static bool translateKeyEvent(CkuvWidget *widget, const CkuvKeyEventData *record, bool);
    static CkuvWidget *findWidget(const CkuvList<CkuvObject *> &children, const CkuvPoint &p, bool descend,
                                  int skipAttribute);
    static CkuvWidget *findChildWidget(const CkuvWidget *w, const CkuvPoint &p);
    // The swipe hit test: looks through widgets transparent for swipes and
    // always descends.
    static CkuvWidget *findSwipeWidget(const CkuvList<CkuvObject *> &children, const CkuvPoint &p)
    {
        return findWidget(children, p, true, KUV::WA_TransparentForSwipeEvents);
    }
    static void dispatchEnterLeave(CkuvWidget *enter, CkuvWidget *leave);

    static void openPopup(CkuvWidget *popup);
    static void closePopup(CkuvWidget *popup);
    static bool inPopupMode();
    static void enterModal(CkuvWidget *w);
    static void leaveModal(CkuvWidget *w);
    // The stack alone, without the blocked and unblocked events.
    static void enterModal_sys(CkuvWidget *w);
    static void leaveModal_sys(CkuvWidget *w);
    static bool modalState();
    static bool isBlockedByModal(CkuvWidget *w);
    static bool tryModalHelper(CkuvWidget *widget, CkuvWidget **top);

    // Widgets held in the input state are forgotten when they die.
    static void track(CkuvWidget *w);
    static void reset();
    // The widget under the pointer is forgotten.
    static void clearMouseIn();
};

// The conversion of the window system's pointer and key records.
class CkuvWidgetExtend {
public:
    static bool translateMouseEvent(CkuvWidget *widget, const CkuvMouseEventData *record, int oldState)
    {
        return CkuvWidgetInput::translateMouseEvent(widget, record, oldState);
    }
    static bool translateKeyEvent(CkuvWidget *widget, const CkuvKeyEventData *record, bool flag)
    {
        return CkuvWidgetInput::translateKeyEvent(widget, record, flag);
    }
};

} // namespace Zarvik
