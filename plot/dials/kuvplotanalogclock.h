#pragma once
#include "kernel/time/kuvtime.h"
#include "plot/dials/kuvplotdial.h"
#include "plot/scales/kuvplotroundscaledraw.h"

namespace Zarvik {

// A twelve-hour face labelled with the hours.
class KUV_EXPORT CkuvPlotAnalogClockScaleDraw : public CkuvPlotRoundScaleDraw {
public:
    CkuvPlotText label(double value) const override;
};

// A read-only dial showing a time of day with three hands; its value is the time in seconds
// within twelve hours (0 to 43200). The time is set by the program.
class KUV_EXPORT CkuvPlotAnalogClock : public CkuvPlotDial {
public:
    enum Hand { SecondHand = 0, MinuteHand = 1, HourHand = 2, NHands = 3 };

    explicit CkuvPlotAnalogClock(CkuvWidget *parent = nullptr);
    ~CkuvPlotAnalogClock() override;

    void setTime(const CkuvTime &time);
    void setCurrentTime();

    void setHand(Hand hand, CkuvPlotDialNeedle *needle);
    const CkuvPlotDialNeedle *hand(Hand hand) const;
    CkuvPlotDialNeedle *hand(Hand hand);

    // A clock has hands, not a needle: does nothing, and the needle stays the caller's. One set
    // through the dial's interface is the dial's but never drawn.
    void setNeedle(CkuvPlotDialNeedle *needle);

    // The hands' angles in degrees clockwise from 12 o'clock for the current value.
    static void handAngles(double value, double angles[NHands]);

protected:
    void drawNeedle(CkuvPainter *painter, const CkuvPointF &center, double radius, double direction,
                    CkuvPalette::ColorGroup group) const override;
    virtual void drawHand(CkuvPainter *painter, Hand hand, const CkuvPointF &center, double radius,
                          double direction, CkuvPalette::ColorGroup group) const;

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
