#pragma once
#include "kernel/kuvelapsedtimer.h"

namespace Zarvik {

// A millisecond clock on the monotonic timer; not running until start().
class KUV_EXPORT CkuvPlotSystemClock {
public:
    CkuvPlotSystemClock();
    virtual ~CkuvPlotSystemClock();

    // True once the clock has been started (the timer is valid), false before.
    bool isNull() const;
    void start();
    // Whole milliseconds since the previous start; the clock starts again.
    double restart();
    // Milliseconds since start, with fractions.
    double elapsed() const;

private:
    CkuvElapsedTimer m_timer;
};

} // namespace Zarvik
