#pragma once
#include "plot/scales/kuvplotdate.h"
#include "plot/scales/kuvplotscaleengine.h"

namespace Zarvik {

// A scale engine for date-time values (ms since the epoch) whose ticks follow the calendar.
// Minor and medium ticks below a week's major step lie a whole number of minor steps after
// their major tick in real time, then take the same local-time correction as the major
// ticks; they are not the major tick's time of day advanced with a wrap round midnight.
// So a two-day step with six-hour minor steps puts its medium tick on the midnight between
// the major ticks (a wrap would put it on the major tick and repeat the minor ones), and on
// the day of a clock change the minor ticks stay at 06:00, 12:00 and 18:00 on the wall
// clock (a wrap, corrected by the change of offset, would put them an hour off). Where the
// clock goes back, the repeated hour gets its own minor tick as well.
class KUV_EXPORT CkuvPlotDateScaleEngine : public CkuvPlotLinearScaleEngine {
public:
    explicit CkuvPlotDateScaleEngine(CkuvDateTime::TimeSpec spec = CkuvDateTime::LocalTime);
    ~CkuvPlotDateScaleEngine() override;

    void setTimeSpec(CkuvDateTime::TimeSpec spec);
    CkuvDateTime::TimeSpec timeSpec() const;
    void setUtcOffset(int seconds);
    int utcOffset() const;
    void setWeek0Type(CkuvPlotDate::Week0Type type);
    CkuvPlotDate::Week0Type week0Type() const;
    void setMaxWeeks(int weeks);
    int maxWeeks() const;

    void autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const override;
    CkuvPlotScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                 double stepSize = 0.0) const override;

    virtual CkuvPlotDate::IntervalType intervalType(const CkuvDateTime &from, const CkuvDateTime &to,
                                                    int maxSteps) const;
    virtual CkuvDateTime alignDate(const CkuvDateTime &dateTime, double stepSize,
                                   CkuvPlotDate::IntervalType type, bool up) const;

    CkuvDateTime toDateTime(double value) const;

private:
    CkuvPlotScaleDiv buildScaleDiv(const CkuvDateTime &from, const CkuvDateTime &to, int maxMajorSteps,
                                   int maxMinorSteps, CkuvPlotDate::IntervalType type) const;

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
