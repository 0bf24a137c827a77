#pragma once
// Helpers for the dial-type control tests: user input through the widget's event entry, a
// picture of a shown widget taken from its window's backing store, and signal logs.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "plot/tests/plotprobe.h"
#include "plot/tests/plotwidgettest.h"
#include "window/kuvwindowevents.h"

#include <cstdio>
#include <string>
#include <vector>

namespace dialtest {

using namespace Zarvik;

inline void press(CkuvWidget &w, int key, bool autoRepeat = false)
{
    CkuvKeyEvent e(CkuvEvent::KeyPress, key, 0, 0, autoRepeat);
    CkuvApplicationPlus::sendEvent(&w, &e);
}

inline void mouse(CkuvWidget &w, int type, int x, int y)
{
    CkuvMouseEvent e(type, CkuvPoint(x, y), CkuvPoint(x, y), 1, type == CkuvEvent::MouseButtonRelease ? 0 : 1, 0);
    CkuvApplicationPlus::sendEvent(&w, &e);
}

inline void drag(CkuvWidget &w, const std::vector<CkuvPoint> &path)
{
    mouse(w, CkuvEvent::MouseButtonPress, path.front().x(), path.front().y());
    for (std::size_t i = 1; i < path.size(); ++i)
        mouse(w, CkuvEvent::MouseMove, path[i].x(), path[i].y());
    mouse(w, CkuvEvent::MouseButtonRelease, path.back().x(), path.back().y());
}

// What the widget shows, cut out of its window's backing store after pending paints.
inline CkuvImage picture(CkuvWidget &w)
{
    w.update();
    CkuvApplicationPlus::sendPostedEvents();
    const CkuvImage *store = w.window()->backingStore();
    if (!store)
        return CkuvImage(w.width(), w.height(), KUV::FormatArgb32);
    const CkuvPoint at = w.mapTo(w.window(), CkuvPoint(0, 0));
    return store->copy(CkuvRect(at.x(), at.y(), w.width(), w.height()));
}

inline kuint32 px(const CkuvImage &image, int x, int y) { return kuvtest::pixel(image, x, y); }

// Channels within tol of each other (antialiased edges, gradients).
inline bool near(kuint32 a, kuint32 b, int tol = 24)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tol)
            return false;
    return true;
}

// Records double and plain signals in order as "name value" or "name".
struct SignalLog {
    std::vector<std::string> events;
    void watchDouble(CkuvObject *o, const char *signal)
    {
        const std::string name = std::string(signal).substr(0, std::string(signal).find('('));
        CkuvConnection::connection(o, signal, o, std::function<void(double)>([this, name](double v) {
                                       char buf[80];
                                       std::snprintf(buf, sizeof buf, "%s %g", name.c_str(), v);
                                       events.push_back(buf);
                                   }));
    }
    void watchPlain(CkuvObject *o, const char *signal)
    {
        const std::string name = std::string(signal).substr(0, std::string(signal).find('('));
        CkuvConnection::connection(o, signal, o, std::function<void()>([this, name] { events.push_back(name); }));
    }
};

} // namespace dialtest
