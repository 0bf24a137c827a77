/*
 * Input helpers build an event by hand and send it directly to the widget, so a test can check the
 * outcome as soon as the call returns. Painting goes through the event loop instead: install a
 * PaintSpy on the widget, call settle() to drop the early paints, make the change, deliver posted
 * events, then read the regions.
 */
#pragma once
// Helpers of the item view tests: models, synthetic input and pixels.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuveventloop.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/views/kuvabstractitemview.h"
#include "window/views/kuvcommonitemmodel.h"

#include <string>
#include <vector>

namespace kuvtest {

using namespace Zarvik;

const int Shift = 0x02000000;
const int Control = 0x04000000;

inline void click(CkuvAbstractItemView *view, const CkuvPoint &p, int modifiers = 0)
{
    // Points are in viewport coordinates, and the viewport, not the view, receives the events.
    CkuvWidget *vp = view->viewport();
    CkuvMouseEvent press(2, p, vp->mapToGlobal(p), 1, 1, modifiers);
    CkuvApplicationPlus::sendEvent(vp, &press);
    CkuvMouseEvent release(3, p, vp->mapToGlobal(p), 1, 0, modifiers);
    CkuvApplicationPlus::sendEvent(vp, &release);
}

inline void doubleClick(CkuvWidget *target, const CkuvPoint &p)
{
    CkuvMouseEvent e(4, p, target->mapToGlobal(p), 1, 1, 0);
    CkuvApplicationPlus::sendEvent(target, &e);
}

inline void mouse(CkuvWidget *target, int type, const CkuvPoint &p, int buttons, int modifiers = 0)
{
    // A move (type 5) names no changed button; buttons tells what is held, so a drag passes 1 and
    // its release 0.
    CkuvMouseEvent e(type, p, target->mapToGlobal(p), type == 5 ? 0 : 1, buttons, modifiers);
    CkuvApplicationPlus::sendEvent(target, &e);
}

inline void key(CkuvWidget *target, int k, int modifiers = 0, kuint16 ch = 0)
{
    CkuvKeyEvent e(6, k, modifiers, ch);
    CkuvApplicationPlus::sendEvent(target, &e);
}

// A model of rows x columns whose cells read "r,c".
inline CkuvCommonItemModel *gridModel(int rows, int columns)
{
    CkuvCommonItemModel *m = new CkuvCommonItemModel(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m->setItem(r, c, new CkuvCommonItem(std::to_string(r) + "," + std::to_string(c)));
    // The caller owns the model; the cell at row 2, column 1 reads "2,1".
    return m;
}

// Records the paint events a widget receives.
struct PaintSpy : CkuvObject {
    std::vector<CkuvRegion> regions;
    bool eventFilter(CkuvObject *, CkuvEvent *e) override
    {
        if (int(e->type()) == CkuvEvent::Paint)
            regions.push_back(static_cast<CkuvPaintEvent *>(e)->region());
        // False lets the event go on, so the watched widget still paints.
        return false;
    }
    CkuvRegion all() const
    {
        CkuvRegion r;
        for (const CkuvRegion &x : regions)
            r += x;
        return r;
    }
    // Lets the first paints and layouts end (three quiet passes in a row),
    // then forgets them.
    void settle()
    {
        // Any paint resets the count: with paints in passes one and two, the loop ends after pass
        // five. The cap of 100 stops a widget that keeps repainting from hanging the test.
        for (int quiet = 0, pass = 0; quiet < 3 && pass < 100; ++pass) {
            const size_t before = regions.size();
            CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, 20);
            quiet = regions.size() == before ? quiet + 1 : 0;
        }
        regions.clear();
    }
};

inline kuint32 rgb(kuint32 argb)
{
    // Forces full alpha, so 0x002878c8 becomes 0xff2878c8.
    return argb | 0xff000000u;
}

} // namespace kuvtest
