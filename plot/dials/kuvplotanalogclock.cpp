/*
 * Shows a time of day on a dial by storing it as seconds within twelve hours and deriving three
 * hand angles from that one number. Setting a time only changes the dial's value or validity; when
 * the needle is drawn, the value is split into angles and each hand is drawn in turn at its own
 * direction. The clock owns its hands and deletes them when they are replaced or when it is
 * destroyed.
 */
#include "plot/dials/kuvplotanalogclock.h"

#include "kernel/text/kuvlocale.h"
#include "plot/dials/kuvplotdialneedle.h"
#include "plot/scales/kuvplotmath.h"
#include "plot/scales/kuvplotscalediv.h"

#include <cmath>

namespace Zarvik {

CkuvPlotText CkuvPlotAnalogClockScaleDraw::label(double value) const
{
    const double v = value + 1.0, one = 1.0;
    // A relative comparison against zero would fail for tiny rounding errors, so both sides are
    // shifted by one first. Zero reads 12; 10800 reads 3.
    if (std::fabs(v - one) <= 1e-12 * std::min(std::fabs(v), one))
        return CkuvPlotText(CkuvString("12"));
    return CkuvPlotText(CkuvLocale().toString(plotRound(value / 3600.0)));
}

struct CkuvPlotAnalogClock::PrivateData {
    // Indexed by Hand and owned by the clock. A null entry is allowed and is skipped in drawing.
    CkuvPlotDialNeedle *hands[NHands] = {nullptr, nullptr, nullptr};
};

CkuvPlotAnalogClock::CkuvPlotAnalogClock(CkuvWidget *parent) : CkuvPlotDial(parent), d_data(new PrivateData)
{
    m_className = "CkuvPlotAnalogClock";
    storeherits("CkuvPlotAnalogClock");
    setWrapping(true);
    setReadOnly(true);
    // Puts value 0 at the top of the face, since dial angles run clockwise from three o'clock.
    setOrigin(270.0);

    CkuvPlotAnalogClockScaleDraw *sd = new CkuvPlotAnalogClockScaleDraw;
    sd->setSpacing(8.0);
    sd->enableComponent(CkuvPlotAbstractScaleDraw::Backbone, false);
    sd->setTickLength(CkuvPlotScaleDiv::MinorTick, 2.0);
    sd->setTickLength(CkuvPlotScaleDiv::MediumTick, 4.0);
    sd->setTickLength(CkuvPlotScaleDiv::MajorTick, 8.0);
    sd->setPenWidth(1);
    setScaleDraw(sd);
    setTotalSteps(60);

    CkuvList<double> major, minor;
    // Twelve hour ticks with four minor ones between neighbours, 720 s or 6 degrees apart, make
    // the 60 marks of a clock face. No tick is added at 43200, which falls on the same place as 0.
    for (int h = 0; h < 12; ++h) {
        major.append(h * 3600.0);
        for (int m = 1; m <= 4; ++m)
            minor.append(h * 3600.0 + m * 720.0);
    }
    CkuvPlotScaleDiv div(0.0, 43200.0);
    div.setTicks(CkuvPlotScaleDiv::MajorTick, major);
    div.setTicks(CkuvPlotScaleDiv::MinorTick, minor);
    setScale(div);

    const CkuvRgba knob = palette().brush(CkuvPalette::Active, CkuvPalette::Text).color().dark(120);
    for (int i = 0; i < NHands; ++i) {
        const bool second = i == SecondHand;
        CkuvPlotDialSimpleNeedle *n =
            new CkuvPlotDialSimpleNeedle(CkuvPlotDialSimpleNeedle::Arrow, true, second ? knob.dark(120) : knob, knob);
        n->setWidth(second ? 2.0 : 8.0);
        d_data->hands[i] = n;
    }
}

CkuvPlotAnalogClock::~CkuvPlotAnalogClock()
{
    for (CkuvPlotDialNeedle *h : d_data->hands)
        delete h;
    delete d_data;
}

void CkuvPlotAnalogClock::setTime(const CkuvTime &time)
{
    if (!time.isValid()) {
        setValid(false);
        return;
    }
    // 15:20:30 becomes 3 * 3600 + 20 * 60 + 30 = 12030; noon and midnight both become 0.
    setValue((time.hour() % 12) * 3600.0 + time.minute() * 60.0 + time.second());
}

void CkuvPlotAnalogClock::setCurrentTime() { setTime(CkuvTime::currentTime()); }

void CkuvPlotAnalogClock::setHand(Hand hand, CkuvPlotDialNeedle *needle)
{
    if (hand < 0 || hand >= NHands)
        return;
    // Setting the hand already in place must not delete it. Passing null removes the hand.
    if (d_data->hands[hand] != needle)
        delete d_data->hands[hand];
    d_data->hands[hand] = needle;
}

const CkuvPlotDialNeedle *CkuvPlotAnalogClock::hand(Hand hand) const
{
    return hand >= 0 && hand < NHands ? d_data->hands[hand] : nullptr;
}

CkuvPlotDialNeedle *CkuvPlotAnalogClock::hand(Hand hand) { return hand >= 0 && hand < NHands ? d_data->hands[hand] : nullptr; }

void CkuvPlotAnalogClock::setNeedle(CkuvPlotDialNeedle *) {}

// Hour and minute keep their fractions, so those hands creep between marks. For 12030 the hours
// are 3.3417, the minutes 20.5 and the seconds 30, giving 100.25, 123 and 180 degrees.
void CkuvPlotAnalogClock::handAngles(double v, double angles[NHands])
{
    const double hours = v / 3600.0;
    const double minutes = (v - std::floor(hours) * 3600.0) / 60.0;
    const double seconds = v - std::floor(hours) * 3600.0 - std::floor(minutes) * 60.0;
    angles[SecondHand] = seconds * 360.0 / 60.0;
    angles[MinuteHand] = minutes * 360.0 / 60.0;
    angles[HourHand] = hours * 360.0 / 12.0;
}

void CkuvPlotAnalogClock::drawNeedle(CkuvPainter *painter, const CkuvPointF &center, double radius, double,
                                     CkuvPalette::ColorGroup group) const
{
    if (!isValid())
        return;
    double angles[NHands];
    handAngles(value(), angles);
    // The dial's own direction is ignored, as each hand has its own. The hour hand comes last and
    // so lies on top.
    for (int i = 0; i < NHands; ++i)
        drawHand(painter, Hand(i), center, radius, origin() + angles[i] - 360.0, group);
}

void CkuvPlotAnalogClock::drawHand(CkuvPainter *painter, Hand hand, const CkuvPointF &center, double radius,
                                   double direction, CkuvPalette::ColorGroup group) const
{
    if (hand < 0 || hand >= NHands || !d_data->hands[hand])
        return;
    if (hand == HourHand)
        radius = plotRound(0.8 * radius);
    d_data->hands[hand]->draw(painter, center, radius, direction, group);
}

} // namespace Zarvik
