#pragma once
// What the fixed page forms share: each helper constructs one widget under
// its parent, names it, places it and gives it the properties its kind has on
// every form. Captions are set later, by the form's translateUi.

#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "kernel/tools/kuvimage.h"
#include "sensor/kuvdoublespinboxsensor.h"
#include "sensor/kuvspinboxsensor.h"
#include "window/kuvapplication.h"
#include "window/widgets/kuvframe.h"
#include "window/widgets/kuvlabel.h"

#include <string>

namespace moldform {

using namespace Zarvik;

enum {
    Centred = 0x84,        // horizontally and vertically
    LeftCentred = 0x81,    // left, vertically centred
    InputFocus = 11,       // tab and click: what the focus chain needs
    StageWidth = 80,
    RowHeight = 32,
};

template <class W>
W *place(W *w, const char *name, int x, int y, int width, int height)
{
    w->setName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

// A framed group; shadow 0 leaves the frame's own shadow.
inline CkuvFrame *group(CkuvWidget *parent, const char *name, int x, int y, int w, int h, int shape, int shadow)
{
    CkuvFrame *f = place(new CkuvFrame(parent), name, x, y, w, h);
    f->setFrameShape(CkuvFrame::Shape(shape));
    if (shadow)
        f->setFrameShadow(CkuvFrame::Shadow(shadow));
    return f;
}

// A caption; alignment 0 keeps the label's default.
inline CkuvLabel *caption(CkuvWidget *parent, const char *name, int x, int y, int w, int h, int shape, int alignment = 0)
{
    CkuvLabel *l = place(new CkuvLabel(parent), name, x, y, w, h);
    if (shape >= 0)
        l->setFrameShape(CkuvFrame::Shape(shape));
    if (alignment)
        l->setAlignment(alignment);
    return l;
}

// A picture from a file of the working folder; a missing file leaves the
// label empty.
inline CkuvLabel *image(CkuvWidget *parent, const char *name, int x, int y, int w, int h, const char *file,
                        bool scaled = false)
{
    CkuvLabel *l = place(new CkuvLabel(parent), name, x, y, w, h);
    l->setFrameShape(CkuvFrame::Frameless);
    l->setScaledContents(scaled);
    l->setAlignment(Centred);
    l->setPixmap(CkuvImage(file));
    return l;
}

// A decimal setting; decimals < 0 keeps the spin box default.
inline CkuvDoubleSpinBoxSensor *input(CkuvWidget *parent, const char *name, int x, int y, int w = StageWidth,
                                      int h = RowHeight, int decimals = -1)
{
    CkuvDoubleSpinBoxSensor *s = place(new CkuvDoubleSpinBoxSensor(parent), name, x, y, w, h);
    s->setFocusPolicy(InputFocus);
    s->setAlignment(Centred);
    if (decimals >= 0)
        s->setDecimals(decimals);
    return s;
}

inline CkuvSpinBoxSensor *wholeInput(CkuvWidget *parent, const char *name, int x, int y, int w, int h,
                                     bool centred)
{
    CkuvSpinBoxSensor *s = place(new CkuvSpinBoxSensor(parent), name, x, y, w, h);
    s->setFocusPolicy(InputFocus);
    if (centred)
        s->setAlignment(Centred);
    return s;
}

// A read-only actual value; decimals < 0 keeps the default.
inline CkuvDoubleSpinBoxSensor *display(CkuvWidget *parent, const char *name, int x, int y, int w, int h,
                                        int decimals)
{
    CkuvDoubleSpinBoxSensor *s = place(new CkuvDoubleSpinBoxSensor(parent), name, x, y, w, h);
    s->setFrame(false);
    s->setAlignment(Centred);
    s->setReadOnly(true);
    s->setButtonSymbols(CkuvAbstractSpinBox::NoSymbols);
    if (decimals >= 0)
        s->setDecimals(decimals);
    return s;
}

// The actual-value column of a combined page: captions over read-only
// displays at x 710.
inline CkuvLabel *valueCaption(CkuvWidget *page, const char *name, int y, int w = 80)
{
    return caption(page, name, 710, y, w, 24, 2, Centred);
}

inline CkuvDoubleSpinBoxSensor *valueDisplay(CkuvWidget *page, const char *name, int y, int decimals)
{
    return display(page, name, 710, y, 80, 24, decimals);
}

// The separator line between the tabs and the value column.
inline CkuvFrame *separator(CkuvWidget *page, int y, int h) { return group(page, "ckuvFrame_3", 700, y, 16, h, 5, 0); }

// Registration of a widget with the data sensor; nothing without one.
inline void bindId(int id, CkuvObject *o)
{
    if (CkuvDataSensor *sensor = CkuvApplicationPlus::dataSensor())
        sensor->bind(id, o);
}

inline void unbindId(int id, CkuvObject *o)
{
    if (CkuvDataSensor *sensor = CkuvApplicationPlus::dataSensor())
        sensor->unbind(id, o);
}

} // namespace moldform
