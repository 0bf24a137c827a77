#pragma once
// What the panel's page sources share beside their compiled forms: placing a
// widget the page builds itself, and the pages' registrations with the data
// sensor. The compiled forms lean on it for the alignment flags.

#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "window/widgets/layouts/kuvlayoutitem.h"
#include "window/widgets/core/kuvwidget.h"

namespace moldform {

using namespace Zarvik;

// Machine data ids the pages bind in code; the forms carry the others.
enum DataId : unsigned {
    ClampStrokeId = 2,          // the clamp stroke and the first open position
    OverviewDisplayId = 33,     // the overview's lower actual-value display
    EjectorRowId = 0x20000097,  // the overview's ejector row; unsigned 32-bit values
    ClampPositionId = 0x4200018E,
};

template <class W>
W *place(W *w, const char *name, int x, int y, int width, int height)
{
    w->setName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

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
