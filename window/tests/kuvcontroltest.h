#pragma once
// Helpers of the control tests: a window that paints itself in one colour,
// a recorder of signals in emission order, and synthetic input.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "painting/kuvpainter.h"
#include "window/kuvwindowevents.h"
#include "window/tests/kuvwindowtest.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/core/kuvwidget.h"

#include "window/kuvapplication.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace kuvtest {

using namespace Zarvik;

inline void flush() { flushPosted(); }

// A top-level window filled with one colour, for controls to sit on.
class Host : public CkuvWidget {
public:
    explicit Host(kuint32 rgb = 0xffffff) : colour(rgb) {}
    kuint32 colour;

protected:
    void paintEvent(CkuvPaintEvent *) override
    {
        CkuvPainter p(this);
        p.setPen(CkuvPen(KUV::NoLine));
        p.setBrush(CkuvBrush(CkuvRgba(colour >> 16 & 0xff, colour >> 8 & 0xff, colour & 0xff)));
        p.drawRect(0, 0, width(), height());
    }
};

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

inline void focusEvent(CkuvWidget *w, bool in, int reason)
{
    CkuvFocusEvent e(in ? CkuvEvent::FocusIn : CkuvEvent::FocusOut, reason);
    CkuvApplicationPlus::sendEvent(w, &e);
}

// A top-level window painted in the palette's base colour, the background
// of editable controls, for controls to be drawn on.
class BaseWindow : public Host {
public:
    BaseWindow() : Host(basePixel() & 0xffffff) { setGeometry(0, 0, 400, 200); }
    static CkuvRgba base() { return CkuvApplication::palette().brush(CkuvPalette::Active, CkuvPalette::Base).color(); }
    static kuint32 basePixel() { return 0xFF000000u | base().red() << 16 | base().green() << 8 | base().blue(); }
};

// Counts the update requests that reach a widget, and their area.
class UpdateCounter : public CkuvObject {
public:
    int updates = 0;
    CkuvRegion region;
    bool eventFilter(CkuvObject *, CkuvEvent *e) override
    {
        if (e->type() == CkuvEvent::UpdateRequest) {
            ++updates;
            region += static_cast<CkuvPaintEvent *>(e)->region();
        }
        return false;
    }
};

// Signals of any objects as "name" or "name:value" strings, in order.
class Recorder {
public:
    std::vector<std::string> seen;
    void clear() { seen.clear(); }
    void watch0(CkuvObject *o, const char *signal, const std::string &as)
    {
        CkuvConnection::connection(o, signal, nullptr, std::function<void()>([this, as]() { seen.push_back(as); }));
    }
    void watchBool(CkuvObject *o, const char *signal, const std::string &as)
    {
        CkuvConnection::connection(o, signal, nullptr, std::function<void(bool)>([this, as](bool b) {
                                       seen.push_back(as + ":" + (b ? "1" : "0"));
                                   }));
    }
    void watchInt(CkuvObject *o, const char *signal, const std::string &as)
    {
        CkuvConnection::connection(o, signal, nullptr, std::function<void(int)>([this, as](int v) {
                                       seen.push_back(as + ":" + std::to_string(v));
                                   }));
    }
};

inline bool send(CkuvObject *o, CkuvEvent *e) { return CkuvApplicationPlus::sendEvent(o, e); }

// type 2 press, 3 release, 4 double click, 5 move
inline bool mouse(CkuvWidget *w, int type, int x, int y, int button = 1, int buttons = 1)
{
    CkuvMouseEvent e(type, CkuvPoint(x, y), w->mapToGlobal(CkuvPoint(x, y)), button, buttons, 0);
    CkuvApplicationPlus::sendEvent(w, &e);
    return e.isAccepted();
}

inline void press(CkuvWidget *w, int x = 2, int y = 2) { mouse(w, 2, x, y, 1, 1); }
inline void release(CkuvWidget *w, int x = 2, int y = 2) { mouse(w, 3, x, y, 1, 0); }
inline void move(CkuvWidget *w, int x, int y) { mouse(w, 5, x, y, 0, 1); }
inline void click(CkuvWidget *w, int x = 2, int y = 2)
{
    press(w, x, y);
    release(w, x, y);
}
inline bool key(CkuvWidget *w, int code, bool pressed = true, bool autoRepeat = false)
{
    CkuvKeyEvent e(pressed ? 6 : 7, code, 0, code < 0x1000 ? kuint16(code) : 0, autoRepeat);
    send(w, &e);
    return e.isAccepted();
}

// Colour channels of a screen pixel.
inline int red(kuint32 p) { return int(p >> 16 & 0xff); }
inline int green(kuint32 p) { return int(p >> 8 & 0xff); }
inline int blue(kuint32 p) { return int(p & 0xff); }
inline bool isDark(kuint32 p) { return red(p) + green(p) + blue(p) < 3 * 0x60; }
inline bool isWhite(kuint32 p) { return (p & 0xffffff) == 0xffffff; }
// The screen pixel of a palette colour (opaque).
inline kuint32 paletteColour(int role)
{
    return CkuvApplication::palette().brush(CkuvPalette::Current, role).color().rgba() | 0xff000000u;
}
// Host grey: neither the light nor the dark colours of the palette.
const kuint32 HostGrey = 0x808080;
inline bool isHost(kuint32 p) { return (p & 0xffffff) == HostGrey; }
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
