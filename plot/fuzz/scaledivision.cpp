// Scale ranges as they arrive from PLC samples: any doubles (NaN, infinities, denormals, huge or
// equal values) into the linear, logarithmic and date engines. Divisions stay bounded and every
// date tick is a representable date.
#include "plot/scales/kuvplotdatescaleengine.h"
#include "plot/scales/kuvplotscaleengine.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <cmath>

using namespace Zarvik;

namespace {

double takeDouble(const uint8_t *&data, size_t &size)
{
    double v = 0.0;
    if (size >= sizeof v) {
        memcpy(&v, data, sizeof v);
        data += sizeof v;
        size -= sizeof v;
    }
    return v;
}

void checkDivision(const CkuvPlotScaleDiv &sd)
{
    // Major ticks are capped at 10000 per division; minor ones at a small multiple of that.
    if (sd.ticks(CkuvPlotScaleDiv::MajorTick).size() > 10001)
        abort();
    if (sd.ticks(CkuvPlotScaleDiv::MinorTick).size() + sd.ticks(CkuvPlotScaleDiv::MediumTick).size() > 400000)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool zonePinned = [] {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        return true;
    }();
    (void)zonePinned;
    if (size < 3)
        return 0;
    const int kind = data[0] % 4;
    const int maxMajor = data[1] % 40;
    const int maxMinor = data[2] % 20;
    data += 3;
    size -= 3;
    double x1 = takeDouble(data, size);
    double x2 = takeDouble(data, size);
    double step = takeDouble(data, size);

    CkuvPlotLinearScaleEngine linear;
    CkuvPlotLogScaleEngine log;
    CkuvPlotDateScaleEngine dateUtc(CkuvDateTime::UTC);
    CkuvPlotDateScaleEngine dateLocal(CkuvDateTime::LocalTime);
    CkuvPlotScaleEngine *engines[] = {&linear, &log, &dateUtc, &dateLocal};
    CkuvPlotScaleEngine *engine = engines[kind];
    if (kind >= 2)
        step = 0.0; // a step hint turns into a step count; the range decides the work

    checkDivision(engine->divideScale(x1, x2, maxMajor, maxMinor, step));
    double a = x1, b = x2, s = 0.0;
    engine->autoScale(maxMajor, a, b, s);
    checkDivision(engine->divideScale(a, b, maxMajor, maxMinor, s));

    if (kind >= 2) {
        const CkuvPlotScaleDiv sd = engine->divideScale(x1, x2, maxMajor, maxMinor);
        for (double t : sd.ticks(CkuvPlotScaleDiv::MajorTick)) {
            const CkuvDateTime dt = CkuvPlotDate::toDateTime(t, CkuvDateTime::UTC);
            if (dt.isValid() && (dt.date() < CkuvPlotDate::minDate() || dt.date() > CkuvPlotDate::maxDate()))
                abort();
        }
    }
    return 0;
}
