#pragma once
// Helpers of the control tests: posted-event flushing, key and pointer
// events sent straight to a widget, and a white window to put controls on.

#include "kernel/kuvapplicationplus.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvpalette.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/kuvwidget.h"

#include <cstdlib>

namespace kuvtest {

using namespace Zarvik;

// Sends a key press; returns whether the widget accepted it.
inline bool pressKey(CkuvWidget *w, int key, kuint16 character = 0, bool autoRepeat = false)
{
    CkuvKeyEvent e(6, key, 0, character, autoRepeat);
    CkuvApplicationPlus::sendEvent(w, &e);
    return e.isAccepted();
}

inline bool releaseKey(CkuvWidget *w, int key, bool autoRepeat = false)
{
    CkuvKeyEvent e(7, key, 0, 0, autoRepeat);
    CkuvApplicationPlus::sendEvent(w, &e);
    return e.isAccepted();
}

inline void typeText(CkuvWidget *w, const std::string &ascii)
{
    for (char c : ascii)
        pressKey(w, 0x20 <= c && c < 0x7f ? int(c) : 0, kuint16(static_cast<unsigned char>(c)));
}

// type 2 press, 3 release, 4 double click, 5 move
inline bool mouse(CkuvWidget *w, int type, int x, int y, int button = 1, int buttons = 1)
{
    CkuvMouseEvent e(type, CkuvPoint(x, y), w->mapToGlobal(CkuvPoint(x, y)), button, buttons, 0);
    CkuvApplicationPlus::sendEvent(w, &e);
    return e.isAccepted();
}

inline void focusEvent(CkuvWidget *w, bool in, int reason)
{
    CkuvFocusEvent e(in ? KuvFocusInEvent : KuvFocusOutEvent, reason);
    CkuvApplicationPlus::sendEvent(w, &e);
}

// A top-level window painted in the palette's base colour, the background
// of editable controls, for controls to be drawn on.
class BaseWindow : public CkuvWidget {
public:
    BaseWindow() { setGeometry(0, 0, 400, 200); }
    static CkuvRgba base() { return CkuvApplication::palette().brush(CkuvPalette::Active, CkuvPalette::Base).color(); }
    static kuint32 basePixel() { return 0xFF000000u | base().red() << 16 | base().green() << 8 | base().blue(); }

protected:
    void paintEvent(CkuvPaintEvent *) override
    {
        CkuvPainter p(this);
        p.setPen(CkuvPen(KUV::NoLine));
        p.setBrush(CkuvBrush(base()));
        p.drawRect(0, 0, width(), height());
    }
};

// Whether a pixel is far from the base colour: ink of text or lines.
inline bool isInk(kuint32 argb)
{
    const kuint32 b = BaseWindow::basePixel();
    int d = 0;
    for (int shift : {0, 8, 16})
        d += std::abs(int((argb >> shift) & 0xff) - int((b >> shift) & 0xff));
    return d > 120;
}

} // namespace kuvtest
