#pragma once
// Helpers of the container tests: delivering posted events and a widget
// that paints itself in one colour.

#include "kernel/kuvapplicationplus.h"
#include "painting/kuvpainter.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvwidget.h"

namespace kuvtest {

using namespace Zarvik;

// Delivers posted events (layout requests, updates) until none are left.
inline void deliverPosted()
{
    for (int i = 0; i < 10 && kuvCurrentThreadPostedEventsCount() > 0; ++i)
        CkuvApplicationPlus::sendPostedEvents();
}

// Fills itself with one colour; an optional 20-pixel mark of another
// colour sits at its origin, to see where it was moved to.
class Filled : public CkuvWidget {
public:
    explicit Filled(kuint32 rgb = 0xff0000, CkuvWidget *parent = nullptr) : CkuvWidget(parent), colour(rgb) {}
    kuint32 colour;
    kuint32 mark = 0;

protected:
    void paintEvent(CkuvPaintEvent *) override
    {
        CkuvPainter p(this);
        p.setPen(CkuvPen(KUV::NoLine));
        fill(p, colour, width(), height());
        if (mark)
            fill(p, mark, 20, 20);
    }

private:
    static void fill(CkuvPainter &p, kuint32 rgb, int w, int h)
    {
        p.setBrush(CkuvBrush(CkuvRgba(rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff)));
        p.drawRect(0, 0, w, h);
    }
};

} // namespace kuvtest
