/*
 * Keeps a scale's division in step with the engine that computes it and the scale draw that stores
 * it. The bounds have no fields of their own: they are read back from the scale draw's division.
 * Changes to a bound, a tick limit or the step size therefore run through rescale, which asks the
 * engine for a new division, hands it to the scale draw and calls scaleChange. A ready-made
 * division skips the engine's computation but ends in the same notification. Replacing the engine
 * or the scale draw does not notify.
 */
#include "plot/widgets/kuvplotabstractscale.h"

#include "plot/scales/kuvplotmath.h"
#include "kernel/kuvintproperty_p.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "plot/scales/kuvplotscaleengine.h"

#include <algorithm>

namespace Zarvik {

// Both pointers start out set and the setters refuse null, so the rest of the class uses them
// without checking.
struct CkuvPlotAbstractScale::PrivateData {
    CkuvPlotScaleEngine *scaleEngine = new CkuvPlotLinearScaleEngine(10);
    CkuvPlotAbstractScaleDraw *scaleDraw = new CkuvPlotScaleDraw;
    int maxMajor = 5;
    int maxMinor = 3;
    double stepSize = 0.0;

    // Engines and scale draws passed to the setters are deleted here too, so they must be heap
    // objects that nobody else deletes.
    ~PrivateData()
    {
        delete scaleEngine;
        delete scaleDraw;
    }
};

CkuvPlotAbstractScale::CkuvPlotAbstractScale(CkuvWidget *parent) : CkuvWidget(parent, 0), d_data(new PrivateData)
{
    m_className = "CkuvPlotAbstractScale";
    storeherits("CkuvPlotAbstractScale");
    // The subclass part does not exist yet, so a scaleChange call made from here reaches this
    // class's empty version and not an override.
    rescale(0.0, 100.0, d_data->stepSize);
}

CkuvPlotAbstractScale::~CkuvPlotAbstractScale() { delete d_data; }

bool CkuvPlotAbstractScale::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // kuv_strcmp counts as true on a match, unlike strcmp. Writes go through the setters, so a
    // property change rebuilds the division just as a direct call does.
    if (name && argv) {
        if (kuv_strcmp(name, "lowerBound"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return lowerBound(); },
                                             [this](double v) { setLowerBound(v); });
        if (kuv_strcmp(name, "upperBound"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return upperBound(); },
                                             [this](double v) { setUpperBound(v); });
        if (kuv_strcmp(name, "scaleMaxMajor"))
            return kuvAnswerProperty<int>(call, argv, "int", [this] { return scaleMaxMajor(); },
                                          [this](int v) { setScaleMaxMajor(v); });
        if (kuv_strcmp(name, "scaleMaxMinor"))
            return kuvAnswerProperty<int>(call, argv, "int", [this] { return scaleMaxMinor(); },
                                          [this](int v) { setScaleMaxMinor(v); });
        if (kuv_strcmp(name, "scaleStepSize"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return scaleStepSize(); },
                                             [this](double v) { setScaleStepSize(v); });
    }
    return CkuvWidget::kuv_metacall(call, name, argv);
}

void CkuvPlotAbstractScale::rescale(double lower, double upper, double stepSize)
{
    const CkuvPlotScaleDiv division =
        d_data->scaleEngine->divideScale(lower, upper, d_data->maxMajor, d_data->maxMinor, stepSize);
    // An unchanged division ends here without scaleChange, so repeating the same bounds causes no
    // notification.
    if (division == d_data->scaleDraw->scaleDiv())
        return;
    // Transformation and division are both in place before scaleChange runs, so an override can
    // already read the new bounds and map.
    d_data->scaleDraw->setTransformation(d_data->scaleEngine->transformation());
    d_data->scaleDraw->setScaleDiv(division);
    scaleChange();
}

void CkuvPlotAbstractScale::setScale(double lower, double upper) { rescale(lower, upper, d_data->stepSize); }

void CkuvPlotAbstractScale::setScale(const CkuvPlotInterval &interval)
{
    rescale(interval.minValue(), interval.maxValue(), d_data->stepSize);
}

// The tick limits and step size are not consulted for a ready-made division. A later change to one
// of them divides the current bounds again and replaces these ticks.
void CkuvPlotAbstractScale::setScale(const CkuvPlotScaleDiv &scaleDiv)
{
    if (scaleDiv == d_data->scaleDraw->scaleDiv())
        return;
    if (d_data->scaleEngine)
        d_data->scaleDraw->setTransformation(d_data->scaleEngine->transformation());
    d_data->scaleDraw->setScaleDiv(scaleDiv);
    scaleChange();
}

// The other bound is read from the current division: with 0 to 100 in place, a value of 20 asks
// the engine for 20 to 100.
void CkuvPlotAbstractScale::setLowerBound(double value) { rescale(value, upperBound(), d_data->stepSize); }

void CkuvPlotAbstractScale::setUpperBound(double value) { rescale(lowerBound(), value, d_data->stepSize); }

double CkuvPlotAbstractScale::lowerBound() const { return d_data->scaleDraw->scaleDiv().lowerBound(); }

double CkuvPlotAbstractScale::upperBound() const { return d_data->scaleDraw->scaleDiv().upperBound(); }

// The bounds may run downwards: for a division from 100 to 0, lowerBound is 100 while minimum is
// 0.
double CkuvPlotAbstractScale::minimum() const { return std::min(lowerBound(), upperBound()); }

double CkuvPlotAbstractScale::maximum() const { return std::max(lowerBound(), upperBound()); }

void CkuvPlotAbstractScale::setScaleMaxMajor(int ticks)
{
    if (ticks != d_data->maxMajor) {
        d_data->maxMajor = ticks;
        updateScaleDraw();
    }
}

int CkuvPlotAbstractScale::scaleMaxMajor() const { return d_data->maxMajor; }

void CkuvPlotAbstractScale::setScaleMaxMinor(int ticks)
{
    if (ticks != d_data->maxMinor) {
        d_data->maxMinor = ticks;
        updateScaleDraw();
    }
}

int CkuvPlotAbstractScale::scaleMaxMinor() const { return d_data->maxMinor; }

void CkuvPlotAbstractScale::setScaleStepSize(double stepSize)
{
    if (stepSize != d_data->stepSize) {
        d_data->stepSize = stepSize;
        updateScaleDraw();
    }
}

double CkuvPlotAbstractScale::scaleStepSize() const { return d_data->stepSize; }

void CkuvPlotAbstractScale::setScaleEngine(CkuvPlotScaleEngine *engine)
{
    // Null and the engine already in use are ignored; the latter would otherwise be deleted and
    // then kept. The existing division stays until something divides again.
    if (engine && engine != d_data->scaleEngine) {
        delete d_data->scaleEngine;
        d_data->scaleEngine = engine;
    }
}

const CkuvPlotScaleEngine *CkuvPlotAbstractScale::scaleEngine() const { return d_data->scaleEngine; }

CkuvPlotScaleEngine *CkuvPlotAbstractScale::scaleEngine() { return d_data->scaleEngine; }

void CkuvPlotAbstractScale::setAbstractScaleDraw(CkuvPlotAbstractScaleDraw *scaleDraw)
{
    if (!scaleDraw || scaleDraw == d_data->scaleDraw)
        return;
    // The division is carried over first because it is read from the old scale draw, which the
    // next line destroys.
    scaleDraw->setScaleDiv(d_data->scaleDraw->scaleDiv());
    delete d_data->scaleDraw;
    d_data->scaleDraw = scaleDraw;
}

const CkuvPlotAbstractScaleDraw *CkuvPlotAbstractScale::abstractScaleDraw() const { return d_data->scaleDraw; }

CkuvPlotAbstractScaleDraw *CkuvPlotAbstractScale::abstractScaleDraw() { return d_data->scaleDraw; }

// This and scaleMap refer to data reached through the current scale draw, so do not hold the
// result across setAbstractScaleDraw.
const CkuvPlotScaleDiv &CkuvPlotAbstractScale::scaleDiv() const { return d_data->scaleDraw->scaleDiv(); }

const CkuvPlotScaleMap &CkuvPlotAbstractScale::scaleMap() const { return d_data->scaleDraw->scaleMap(); }

// Rounding to a whole position lets neighbouring values share one, so invTransform need not return
// the value you started with.
int CkuvPlotAbstractScale::transform(double value) const { return plotRound(scaleMap().transform(value)); }

double CkuvPlotAbstractScale::invTransform(int position) const { return scaleMap().invTransform(position); }

bool CkuvPlotAbstractScale::isInverted() const { return scaleMap().isInverted(); }

// Divides the present bounds again, which is how new tick limits or a new step size take effect.
void CkuvPlotAbstractScale::updateScaleDraw() { rescale(lowerBound(), upperBound(), d_data->stepSize); }

void CkuvPlotAbstractScale::scaleChange() {}

} // namespace Zarvik
