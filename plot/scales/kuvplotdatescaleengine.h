#pragma once
#include "plot/scales/kuvplotdate.h"
#include "plot/scales/kuvplotscaleengine.h"

namespace Zarvik {

// A scale engine for date-time values (ms since the epoch) whose ticks follow the calendar.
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
