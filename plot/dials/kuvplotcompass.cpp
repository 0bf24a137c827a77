/*
 * Turns a dial into a compass: directions in degrees from north, labels looked up in a map, and an
 * optional rose behind the needle. The scale draw normalises a tick's value before looking up its
 * text. The dial's origin ties the rest together: it places north at the top, converts keypad
 * digits into values and gives the rose its direction. The compass owns the rose.
 */
#include "plot/dials/kuvplotcompass.h"

#include "plot/dials/kuvplotcompassrose.h"
#include "plot/scales/kuvplotmath.h"
#include "window/kuvwindowevents.h"

#include <cmath>

namespace Zarvik {

namespace {

CkuvMap<double, CkuvString> defaultLabels()
{
    return CkuvMap<double, CkuvString>{{0.0, "N"},    {45.0, "NE"},  {90.0, "E"},   {135.0, "SE"},
                                       {180.0, "S"}, {225.0, "SW"}, {270.0, "W"}, {315.0, "NW"}};
}

} // namespace

CkuvPlotCompassScaleDraw::CkuvPlotCompassScaleDraw() : d_labels(defaultLabels())
{
    enableComponent(Backbone, false);
    enableComponent(Ticks, false);
}

CkuvPlotCompassScaleDraw::CkuvPlotCompassScaleDraw(const CkuvMap<double, CkuvString> &labels) : d_labels(labels)
{
    enableComponent(Backbone, false);
    enableComponent(Ticks, false);
}

CkuvPlotCompassScaleDraw::~CkuvPlotCompassScaleDraw() = default;

void CkuvPlotCompassScaleDraw::setLabelMap(const CkuvMap<double, CkuvString> &labels)
{
    d_labels = labels;
    // Labels cached from the old map would otherwise stay in use.
    invalidateCache();
}

CkuvMap<double, CkuvString> CkuvPlotCompassScaleDraw::labelMap() const { return d_labels; }

// The map is searched by exact key, so the value is tidied first: a rounding error around zero
// becomes 0, and -90 becomes 270, labelled W. A value without an entry gets an empty text; with
// the default map that includes 360.
CkuvPlotText CkuvPlotCompassScaleDraw::label(double value) const
{
    const double v = value + 1.0;
    if (std::fabs(v - 1.0) <= 1e-12 * std::min(std::fabs(v), 1.0))
        value = 0.0;
    if (value < 0.0)
        value += 360.0;
    if (d_labels.contains(value))
        return CkuvPlotText(d_labels.value(value), CkuvPlotText::AutoText);
    return CkuvPlotText();
}

struct CkuvPlotCompass::PrivateData {
    CkuvPlotCompassRose *rose = nullptr;
};

CkuvPlotCompass::CkuvPlotCompass(CkuvWidget *parent) : CkuvPlotDial(parent), d_data(new PrivateData)
{
    m_className = "CkuvPlotCompass";
    storeherits("CkuvPlotCompass");
    setScaleDraw(new CkuvPlotCompassScaleDraw);
    setOrigin(270.0);
    setWrapping(true);
    setScaleMaxMajor(36);
    setScaleMaxMinor(10);
    // Labels stand on major ticks only: majors every 45 degrees put one on each of the eight
    // directions of the label map (36 steps of 10 would leave NE, SE, SW and NW unlabelled).
    setScaleStepSize(45.0);
    setScale(0.0, 360.0);
    setTotalSteps(360);
}

CkuvPlotCompass::~CkuvPlotCompass()
{
    delete d_data->rose;
    delete d_data;
}

void CkuvPlotCompass::setRose(CkuvPlotCompassRose *rose)
{
    // Setting the same rose again must not delete it. Null removes the rose, and drawRose then
    // draws nothing.
    if (rose == d_data->rose)
        return;
    delete d_data->rose;
    d_data->rose = rose;
    update();
}

const CkuvPlotCompassRose *CkuvPlotCompass::rose() const { return d_data->rose; }
CkuvPlotCompassRose *CkuvPlotCompass::rose() { return d_data->rose; }

void CkuvPlotCompass::keyPressEvent(CkuvKeyEvent *e)
{
    if (isReadOnly())
        return;
    const int key = e->key();
    if (key < '1' || key > '9') { // digits take their character codes
        CkuvPlotDial::keyPressEvent(e);
        return;
    }
    // Digits are used up here even when the needle does not rotate; they do not reach the dial.
    if (mode() != RotateNeedle)
        return;
    // Dial angles of the digits by their place on a numeric keypad; 5 has none.
    static const double angles[9] = {135.0, 90.0, 45.0, 180.0, -1.0, 0.0, 225.0, 270.0, 315.0};
    const double angle = angles[key - 0x31];
    if (angle < 0.0)
        return;
    // The table holds dial angles, clockwise from three o'clock, while the value counts from the
    // origin. With origin 270, key 8 gives 270 - 270 = 0 (north), and key 6 gives 0 - 270 = -270,
    // normalised to 90 (east).
    setValue(plotNormalizeDegrees(angle - origin()));
}

void CkuvPlotCompass::drawScaleContents(CkuvPainter *painter, const CkuvPointF &center, double radius) const
{
    double north = origin();
    if (isValid() && mode() == RotateScale)
        north -= value();
    // When the scale rotates, the rose must turn with it, so the value is taken off the origin.
    // Subtracting from 360 reverses the sense of rotation: origin 270 gives 90 with a rotating
    // needle, and 180 with a rotating scale at value 90.
    drawRose(painter, center, radius - 4.0, 360.0 - north, needleColorGroup());
}

void CkuvPlotCompass::drawRose(CkuvPainter *painter, const CkuvPointF &center, double radius, double north,
                               CkuvPalette::ColorGroup group) const
{
    if (d_data->rose)
        d_data->rose->draw(painter, center, radius, north, group);
}

} // namespace Zarvik
