/*
 * Chooses round bounds and step sizes for a value range and builds the tick lists from them, on a
 * linear or a logarithmic scale. autoScale() widens the range by margins and attributes and aligns
 * it to the step; divideScale() then takes bounds and step and returns a scale division. Inside
 * it, buildTicks() aligns the range outwards, creates major ticks, fills minor and medium ones
 * between them and strips what lies outside the requested range. The logarithmic engine does the
 * same with exponents of its base, and hands ranges shorter than one power to a linear engine.
 */
#include "plot/scales/kuvplotscaleengine.h"
#include "kernel/kuvglobal.h"
#include "plot/scales/kuvplotmath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Zarvik {

// Log ranges are limited to 1e-100 and up before their logarithm is taken, so it stays finite.
static const double LogRangeMin = 1.0e-100;
// Also caps the minor ticks within one major step.
static const int MaxMajorTicks = 10000;

// Number of major ticks for a span of ratio steps: rounded + 1, at most MaxMajorTicks.
// Tiny or non-finite steps from callers must not overflow the count.
static int majorTickCount(double ratio)
{
    if (std::isnan(ratio))
        return 1;
    // Tested before rounding, because a huge or infinite ratio does not fit the int that
    // plotRound() returns.
    if (ratio >= MaxMajorTicks)
        return MaxMajorTicks;
    return std::min(plotRound(ratio) + 1, MaxMajorTicks);
}
static const double LogRangeMax = 1.0e100;

double CkuvPlotScaleArithmetic::ceilEps(double value, double intervalSize)
{
    // A value past a multiple by less than a millionth of the step counts as being on it. With
    // step 5, 10.000001 gives 10 and not 15.
    const double eps = 1.0e-6 * intervalSize;
    return intervalSize * std::ceil((value - eps) / intervalSize);
}

double CkuvPlotScaleArithmetic::floorEps(double value, double intervalSize)
{
    // The mirror case of ceilEps(): with step 5, 9.999999 gives 10 and not 5.
    const double eps = 1.0e-6 * intervalSize;
    return intervalSize * std::floor((value + eps) / intervalSize);
}

double CkuvPlotScaleArithmetic::divideEps(double intervalSize, double numSteps)
{
    if (numSteps == 0.0 || intervalSize == 0.0)
        return 0.0;
    // Slightly shrinking the quotient keeps exact results from tipping over to the next larger
    // step: 10 / 5 becomes 1.999998, for which divideInterval() picks 2 and not 5.
    return (intervalSize - 1.0e-6 * intervalSize) / numSteps;
}

double CkuvPlotScaleArithmetic::divideInterval(double intervalSize, int numSteps, unsigned int base)
{
    if (numSteps <= 0 || intervalSize == 0.0)
        return 0.0;
    const double v = divideEps(intervalSize, numSteps);
    if (v == 0.0)
        return 0.0;
    // Splits the raw step into a power of the base and a fraction from 1 up to the base. For 100
    // in 8 steps v is about 12.5, so p is 1 and the fraction about 1.25.
    const double lx = std::log(std::fabs(v)) / std::log(double(base));
    const double p = std::floor(lx);
    const double fraction = std::pow(double(base), lx - p);
    unsigned int n = base;
    if (base > 1 && fraction <= double(base / 2)) {
        n = base / 2;
        // Halves n by integer division while it still covers the fraction; base 10 offers 10, 5, 2
        // and 1. A fraction of 1.25 ends at 2, so the step is 20 and the 100 is covered in 5
        // steps, within the 8 allowed.
        while (n != 1 && double(n / 2) >= fraction)
            n /= 2;
    }
    double step = n * std::pow(double(base), p);
    return v < 0 ? -step : step;
}

struct CkuvPlotScaleEngine::PrivateData {
    Attributes attributes = NoAttribute;
    // The linear engine adds margins in value units, while the logarithmic one reads them as
    // powers of the base.
    double lowerMargin = 0.0;
    double upperMargin = 0.0;
    double referenceValue = 0.0;
    unsigned int base = 10;
    // Owned; deleted in the destructor or when another one is set.
    CkuvPlotTransform *transform = nullptr;
};

CkuvPlotScaleEngine::CkuvPlotScaleEngine(unsigned int base) : d_data(new PrivateData)
{
    // A base of 1 has logarithm 0, which divideInterval() would divide by.
    d_data->base = std::max(base, 2u);
}

CkuvPlotScaleEngine::~CkuvPlotScaleEngine()
{
    delete d_data->transform;
    delete d_data;
}

void CkuvPlotScaleEngine::setAttribute(Attribute attribute, bool on)
{
    if (on)
        d_data->attributes |= attribute;
    else
        d_data->attributes &= ~int(attribute);
}

bool CkuvPlotScaleEngine::testAttribute(Attribute attribute) const
{
    return (int(d_data->attributes) & int(attribute)) != 0;
}

void CkuvPlotScaleEngine::setAttributes(Attributes attributes) { d_data->attributes = attributes; }
CkuvPlotScaleEngine::Attributes CkuvPlotScaleEngine::attributes() const { return d_data->attributes; }
void CkuvPlotScaleEngine::setReference(double reference) { d_data->referenceValue = reference; }
double CkuvPlotScaleEngine::reference() const { return d_data->referenceValue; }

void CkuvPlotScaleEngine::setMargins(double lower, double upper)
{
    // Negative margins become 0, so margins cannot shrink the range.
    d_data->lowerMargin = std::max(lower, 0.0);
    d_data->upperMargin = std::max(upper, 0.0);
}

double CkuvPlotScaleEngine::lowerMargin() const { return d_data->lowerMargin; }
double CkuvPlotScaleEngine::upperMargin() const { return d_data->upperMargin; }
void CkuvPlotScaleEngine::setBase(unsigned int base) { d_data->base = std::max(base, 2u); }
unsigned int CkuvPlotScaleEngine::base() const { return d_data->base; }

void CkuvPlotScaleEngine::setTransformation(CkuvPlotTransform *transform)
{
    // Takes ownership. Setting the same pointer again must do nothing, or the engine would keep a
    // deleted object; null removes the transform.
    if (transform != d_data->transform) {
        delete d_data->transform;
        d_data->transform = transform;
    }
}

CkuvPlotTransform *CkuvPlotScaleEngine::transformation() const
{
    // Hands out a copy() because the stored object is deleted when it is replaced.
    return d_data->transform ? d_data->transform->copy() : nullptr;
}

double CkuvPlotScaleEngine::divideInterval(double intervalSize, int numSteps) const
{
    return CkuvPlotScaleArithmetic::divideInterval(intervalSize, numSteps, d_data->base);
}

bool CkuvPlotScaleEngine::contains(const CkuvPlotInterval &interval, double value) const
{
    if (!interval.isValid())
        return false;
    // The tolerance is a millionth of the width, so a tick at 100.00005 still belongs to 0 to 100.
    const double eps = std::fabs(1.0e-6 * interval.width());
    if (interval.minValue() - value > eps || value - interval.maxValue() > eps)
        return false;
    return true;
}

CkuvPlotTickList CkuvPlotScaleEngine::strip(const CkuvPlotTickList &ticks, const CkuvPlotInterval &interval) const
{
    if (!interval.isValid() || ticks.isEmpty())
        return CkuvPlotTickList();
    // Testing only the two ends relies on sorted ticks: if both are inside, so is everything
    // between them.
    if (contains(interval, ticks.first()) && contains(interval, ticks.last()))
        return ticks;
    CkuvPlotTickList kept;
    for (double t : ticks)
        if (contains(interval, t))
            kept.append(t);
    return kept;
}

CkuvPlotInterval CkuvPlotScaleEngine::buildInterval(double value) const
{
    // Gives a single value some width: 0 becomes -0.5 to 0.5, and 10 becomes 5 to 15.
    const double delta = (value == 0.0) ? 0.5 : std::fabs(0.5 * value);
    // Compares by subtracting from the limit, since value + delta itself could overflow.
    if (DBL_MAX - delta < value)
        return CkuvPlotInterval(DBL_MAX - delta, DBL_MAX);
    if (-DBL_MAX + delta > value)
        return CkuvPlotInterval(-DBL_MAX, -DBL_MAX + delta);
    return CkuvPlotInterval(value - delta, value + delta);
}

CkuvPlotInterval CkuvPlotScaleEngine::marginedInterval(double x1, double x2) const
{
    CkuvPlotInterval interval = CkuvPlotInterval(x1, x2).normalized();
    // 3 to 7 with margins 1 and 2 becomes 2 to 9. Symmetry and reference are applied after the
    // margins, and the zero width test comes last because any of these steps may already have
    // given the range a width.
    interval.setMinValue(interval.minValue() - lowerMargin());
    interval.setMaxValue(interval.maxValue() + upperMargin());
    if (testAttribute(Symmetric))
        interval = interval.symmetrize(reference());
    if (testAttribute(IncludeReference))
        interval = interval.extend(reference());
    if (interval.width() == 0.0)
        interval = buildInterval(interval.minValue());
    return interval;
}

void CkuvPlotScaleEngine::copySettingsTo(CkuvPlotScaleEngine &other) const
{
    // Base and transform are not copied: the linear helpers inside the logarithmic engine keep
    // their own base 10.
    other.setAttributes(attributes());
    other.setReference(reference());
    other.setMargins(lowerMargin(), upperMargin());
}

// ---- linear ----

CkuvPlotLinearScaleEngine::CkuvPlotLinearScaleEngine(unsigned int base) : CkuvPlotScaleEngine(base) {}
CkuvPlotLinearScaleEngine::~CkuvPlotLinearScaleEngine() = default;

void CkuvPlotLinearScaleEngine::autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const
{
    CkuvPlotInterval interval = marginedInterval(x1, x2);

    // For 3 to 97 with at most 10 steps the width 94 gives step 10, and aligning then yields 0 to
    // 100. Floating keeps 3 to 97.
    stepSize = divideInterval(interval.width(), std::max(maxNumSteps, 1));
    if (!testAttribute(Floating))
        interval = align(interval, stepSize);

    x1 = interval.minValue();
    x2 = interval.maxValue();
    // Inverted swaps the bounds last and makes the step negative; divideScale() uses only its
    // absolute value.
    if (testAttribute(Inverted)) {
        std::swap(x1, x2);
        stepSize = -stepSize;
    }
}

// Takes the aligned value unless it differs from the original only by rounding noise.
static double snapAligned(double value, double aligned)
{
    if (std::fabs(aligned) <= 1.0e-12)
        return aligned;
    if (std::fabs(value - aligned) > 1.0e-12 * std::min(std::fabs(value), std::fabs(aligned)))
        return aligned;
    // Aligning 0.3 to step 0.1 computes 0.30000000000000004; the original 0.3 is kept instead.
    return value;
}

CkuvPlotInterval CkuvPlotLinearScaleEngine::align(const CkuvPlotInterval &interval, double stepSize) const
{
    double x1 = interval.minValue();
    double x2 = interval.maxValue();
    // Each bound moves outwards to a multiple of the step, 12 to 47 with step 10 becoming 10 to
    // 50. A bound within one step of the double limits stays as it is, so it cannot overflow.
    if (-DBL_MAX + stepSize <= x1)
        x1 = snapAligned(x1, CkuvPlotScaleArithmetic::floorEps(x1, stepSize));
    if (DBL_MAX - stepSize >= x2)
        x2 = snapAligned(x2, CkuvPlotScaleArithmetic::ceilEps(x2, stepSize));
    return CkuvPlotInterval(x1, x2);
}

CkuvPlotScaleDiv CkuvPlotLinearScaleEngine::divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                                        double stepSize) const
{
    CkuvPlotInterval interval = CkuvPlotInterval(x1, x2).normalized();
    // Two finite bounds can differ by more than a double holds; the difference is then infinite
    // and no ticks can be built.
    if (interval.maxValue() - interval.minValue() > DBL_MAX) {
        kuvDebug("CkuvPlotLinearScaleEngine::divideScale: overflow");
        return CkuvPlotScaleDiv();
    }
    if (interval.width() <= 0)
        return CkuvPlotScaleDiv();

    stepSize = std::fabs(stepSize);
    // A step of 0 asks for an automatic one from maxMajorSteps; any other step is used as passed.
    if (stepSize == 0.0)
        stepSize = divideInterval(interval.width(), std::max(maxMajorSteps, 1));

    CkuvPlotScaleDiv scaleDiv;
    if (stepSize != 0.0) {
        CkuvPlotTickList ticks[CkuvPlotScaleDiv::NTickTypes];
        buildTicks(interval, stepSize, maxMinorSteps, ticks);
        // The division keeps the requested interval, not the aligned one that buildTicks() works
        // with.
        scaleDiv = CkuvPlotScaleDiv(interval, ticks);
    }
    // Ticks are built in increasing order, so a decreasing request is met by reversing the result.
    if (x1 > x2)
        scaleDiv.invert();
    return scaleDiv;
}

void CkuvPlotLinearScaleEngine::buildTicks(const CkuvPlotInterval &interval, double stepSize, int maxMinorSteps,
                                           CkuvPlotTickList ticks[CkuvPlotScaleDiv::NTickTypes]) const
{
    // Starting from the aligned range also gives minor ticks to the incomplete steps at the ends.
    // For 3 to 97 with step 10, majors run from 0 to 100 and strip() leaves 10 to 90, while minor
    // ticks between 3 and 10 remain. Strip before building minor ticks and those would be lost.
    const CkuvPlotInterval bounding = align(interval, stepSize);
    ticks[CkuvPlotScaleDiv::MajorTick] = buildMajorTicks(bounding, stepSize);
    if (maxMinorSteps > 0)
        buildMinorTicks(ticks[CkuvPlotScaleDiv::MajorTick], maxMinorSteps, stepSize,
                        ticks[CkuvPlotScaleDiv::MinorTick], ticks[CkuvPlotScaleDiv::MediumTick]);
    const double eps = std::fabs(1.0e-6 * stepSize);
    for (int i = 0; i < CkuvPlotScaleDiv::NTickTypes; ++i) {
        ticks[i] = strip(ticks[i], interval);
        // Rounding can leave a tiny number where zero belongs, such as -0.3 + 3 * 0.1 = 5.6e-17;
        // it is set to exactly 0.
        for (double &t : ticks[i])
            if (std::fabs(t) <= eps)
                t = 0.0;
    }
}

CkuvPlotTickList CkuvPlotLinearScaleEngine::buildMajorTicks(const CkuvPlotInterval &interval, double stepSize) const
{
    const int numTicks = majorTickCount(interval.width() / stepSize);
    CkuvPlotTickList ticks;
    ticks.append(interval.minValue());
    // Multiplying by i avoids the error that repeated addition would build up. Both ends are
    // appended as exact bounds: 0 to 100 with step 20 has ratio 5 and so 6 ticks.
    for (int i = 1; i < numTicks - 1; ++i)
        ticks.append(interval.minValue() + i * stepSize);
    ticks.append(interval.maxValue());
    return ticks;
}

void CkuvPlotLinearScaleEngine::buildMinorTicks(const CkuvPlotTickList &majorTicks, int maxMinorSteps,
                                                double stepSize, CkuvPlotTickList &minorTicks,
                                                CkuvPlotTickList &mediumTicks) const
{
    double minStep = divideInterval(stepSize, maxMinorSteps);
    if (minStep == 0.0)
        return;
    const double k = std::ceil(std::fabs(stepSize / minStep));
    // If whole minor steps overshoot the major step, it is halved instead. Step 5 with 3 minor
    // steps suggests 2, but 3 * 2 exceeds 5, so 2.5 is used.
    if (plotFuzzyCompare(k * std::fabs(minStep), std::fabs(stepSize), stepSize) > 0)
        minStep = 0.5 * stepSize;
    if (minStep == 0.0)
        return;

    const double perStep = std::ceil(std::fabs(stepSize / minStep));
    // Negated so that a NaN also returns here, before the conversion to int.
    if (!(perStep <= MaxMajorTicks)) // denormal steps: nothing sensible to add
        return;
    const int numTicks = int(perStep) - 1;
    // An odd number of ticks has a middle one, which becomes the medium tick: step 10 in 10 parts
    // gives 9 ticks, with index 4 at 5.
    const int medIndex = (numTicks % 2) ? numTicks / 2 : -1;
    const double eps = std::fabs(1.0e-6 * stepSize);
    // The last major tick gets followers too; they lie beyond the aligned range and strip()
    // removes them later.
    for (double m : majorTicks) {
        double v = m;
        for (int j = 0; j < numTicks; ++j) {
            v += minStep;
            const double stored = std::fabs(v) <= eps ? 0.0 : v;
            if (j == medIndex)
                mediumTicks.append(stored);
            else
                minorTicks.append(stored);
        }
    }
}

// ---- logarithmic ----

CkuvPlotLogScaleEngine::CkuvPlotLogScaleEngine(unsigned int base) : CkuvPlotScaleEngine(base)
{
    // Ownership goes to the base class, which deletes the transform.
    setTransformation(new CkuvPlotLogTransform);
}

CkuvPlotLogScaleEngine::~CkuvPlotLogScaleEngine() = default;

double CkuvPlotLogScaleEngine::logBase(double v) const { return std::log(v) / std::log(double(base())); }

void CkuvPlotLogScaleEngine::autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const
{
    if (x1 > x2)
        std::swap(x1, x2);
    const double b = double(base());
    // A margin is an exponent here: 10 to 1000 with margins of 1 in base 10 becomes 1 to 10000.
    CkuvPlotInterval interval(x1 / std::pow(b, lowerMargin()), x2 * std::pow(b, upperMargin()));

    // A range shorter than one power would hold at most one major tick, so linear scaling is tried
    // first. If its rounding stretches the range to a full power, the code goes on with the
    // logarithmic interval and overwrites x1, x2 and stepSize.
    if (interval.maxValue() / interval.minValue() < b) {
        CkuvPlotLinearScaleEngine linear(10);
        copySettingsTo(linear);
        linear.autoScale(maxNumSteps, x1, x2, stepSize);
        CkuvPlotInterval li = CkuvPlotInterval(x1, x2).normalized().limited(LogRangeMin, LogRangeMax);
        if (li.maxValue() / li.minValue() < b) {
            stepSize = stepSize < 0 ? -logBase(std::fabs(stepSize)) : logBase(stepSize);
            return;
        }
    }

    // Ratios need a positive reference, so the default 0 is replaced by 1.
    double logRef = 1.0;
    if (reference() > LogRangeMin / 2)
        logRef = std::min(reference(), LogRangeMax / 2);

    if (testAttribute(Symmetric)) {
        // Symmetry means equal ratios on both sides: 10 to 1000 around 1 gives d = 1000 and the
        // range 0.001 to 1000.
        const double d = std::max(interval.maxValue() / logRef, logRef / interval.minValue());
        interval.setInterval(logRef / d, logRef * d);
    }
    if (testAttribute(IncludeReference))
        interval = interval.extend(logRef);

    interval = interval.limited(LogRangeMin, LogRangeMax);
    if (interval.width() == 0.0)
        interval = buildInterval(interval.minValue());

    // The step counts powers of the base. 1 to 1000000 with 3 steps gives 2, so the majors are 1,
    // 100, 10000 and 1000000. Less than 1 is raised to 1, which leaves whole powers between
    // neighboring ticks.
    stepSize = divideInterval(logBase(interval.maxValue()) - logBase(interval.minValue()), std::max(maxNumSteps, 1));
    if (stepSize < 1.0)
        stepSize = 1.0;
    if (!testAttribute(Floating))
        interval = align(interval, stepSize);

    x1 = interval.minValue();
    x2 = interval.maxValue();
    if (testAttribute(Inverted)) {
        std::swap(x1, x2);
        stepSize = -stepSize;
    }
}

CkuvPlotInterval CkuvPlotLogScaleEngine::align(const CkuvPlotInterval &interval, double stepSize) const
{
    const double lmin = logBase(interval.minValue());
    const double lmax = logBase(interval.maxValue());
    const double eps = std::fabs(1.0e-6 * stepSize);
    // Aligns exponents instead of values: 3 to 2000 in base 10 with step 1 has exponents 0.48 and
    // 3.3, which become 0 and 4, so 1 to 10000.
    double x1 = CkuvPlotScaleArithmetic::floorEps(lmin, stepSize);
    if (std::fabs(x1 - lmin) <= eps)
        x1 = lmin;
    double x2 = CkuvPlotScaleArithmetic::ceilEps(lmax, stepSize);
    if (std::fabs(x2 - lmax) <= eps)
        x2 = lmax;
    const double b = double(base());
    return CkuvPlotInterval(std::pow(b, x1), std::pow(b, x2));
}

CkuvPlotScaleDiv CkuvPlotLogScaleEngine::divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                                     double stepSize) const
{
    // The limited interval also supplies the bounds of the result.
    CkuvPlotInterval interval = CkuvPlotInterval(x1, x2).normalized().limited(LogRangeMin, LogRangeMax);
    if (interval.width() <= 0)
        return CkuvPlotScaleDiv();

    if (interval.maxValue() / interval.minValue() < double(base())) {
        CkuvPlotLinearScaleEngine linear(10);
        copySettingsTo(linear);
        // Passes 0 so that the linear engine finds its own step, since stepSize here is in powers
        // of the base and not in value units.
        return linear.divideScale(x1, x2, maxMajorSteps, maxMinorSteps, 0.0);
    }

    stepSize = std::fabs(stepSize);
    if (stepSize == 0.0) {
        stepSize = divideInterval(logBase(interval.maxValue()) - logBase(interval.minValue()),
                                  std::max(maxMajorSteps, 1));
        if (stepSize < 1.0)
            stepSize = 1.0;
    }

    CkuvPlotTickList ticks[CkuvPlotScaleDiv::NTickTypes];
    buildTicks(interval, stepSize, maxMinorSteps, ticks);
    CkuvPlotScaleDiv scaleDiv(interval, ticks);
    if (x1 > x2)
        scaleDiv.invert();
    return scaleDiv;
}

void CkuvPlotLogScaleEngine::buildTicks(const CkuvPlotInterval &interval, double stepSize, int maxMinorSteps,
                                        CkuvPlotTickList ticks[CkuvPlotScaleDiv::NTickTypes]) const
{
    const CkuvPlotInterval bounding = align(interval, stepSize);
    ticks[CkuvPlotScaleDiv::MajorTick] = buildMajorTicks(bounding, stepSize);
    if (maxMinorSteps > 0)
        buildMinorTicks(ticks[CkuvPlotScaleDiv::MajorTick], maxMinorSteps, stepSize,
                        ticks[CkuvPlotScaleDiv::MinorTick], ticks[CkuvPlotScaleDiv::MediumTick]);
    for (int i = 0; i < CkuvPlotScaleDiv::NTickTypes; ++i)
        ticks[i] = strip(ticks[i], interval);
}

CkuvPlotTickList CkuvPlotLogScaleEngine::buildMajorTicks(const CkuvPlotInterval &interval, double stepSize) const
{
    const double width = logBase(interval.maxValue()) - logBase(interval.minValue());
    const int numTicks = majorTickCount(width / stepSize);
    const double lxmin = std::log(interval.minValue());
    const double lxmax = std::log(interval.maxValue());
    // Equal steps in the logarithm are equal ratios between ticks. 1 to 10000 with step 1 gives 5
    // ticks: 1, 10, 100, 1000 and 10000. With a count of 1 this divides by zero, but the loop then
    // does not run and lstep goes unused.
    const double lstep = (lxmax - lxmin) / double(numTicks - 1);
    CkuvPlotTickList ticks;
    ticks.append(interval.minValue());
    for (int i = 1; i < numTicks - 1; ++i)
        ticks.append(std::exp(lxmin + double(i) * lstep));
    ticks.append(interval.maxValue());
    return ticks;
}

void CkuvPlotLogScaleEngine::buildMinorTicks(const CkuvPlotTickList &majorTicks, int maxMinorSteps, double stepSize,
                                             CkuvPlotTickList &minorTicks, CkuvPlotTickList &mediumTicks) const
{
    const double b = double(base());
    // Steps of about one power are filled with evenly spaced values; larger steps are filled with
    // the powers they skip.
    if (stepSize < 1.1) {
        const double minStep = divideInterval(stepSize, maxMinorSteps + 1);
        if (minStep == 0.0)
            return;
        const int numSteps = plotRound(stepSize / minStep);
        if (numSteps > MaxMajorTicks)
            return;
        const int mediumIndex = (numSteps > 2 && numSteps % 2 == 0) ? numSteps / 2 : -1;
        // Spacing as a multiple of the major tick. Nine minor steps in base 10 give numSteps 10
        // and s = 1, hence 2 to 9 times the tick; four give numSteps 5 and s = 2, hence 2, 4, 6
        // and 8 times.
        const double s = b / numSteps;
        for (int i = 0; i < majorTicks.size() - 1; ++i) {
            const double v = majorTicks[i];
            if (s >= 1.0) {
                // When s is 1 the first tick would fall on the major tick itself, so it is
                // skipped.
                if (!(std::fabs(s - 1.0) <= 1.0e-12 * std::min(std::fabs(s), 1.0)))
                    minorTicks.append(v * s);
                for (int j = 2; j < numSteps; ++j)
                    minorTicks.append(v * j * s);
            } else {
                for (int j = 1; j < numSteps; ++j) {
                    // With more parts than the base, the gap up to the next power is split evenly.
                    // Base 2 with 3 minor steps gives 1.25, 1.5 and 1.75 after a major tick at 1,
                    // with 1.5 as the medium tick.
                    const double tick = v + j * v * (b - 1) / numSteps;
                    if (j == mediumIndex)
                        mediumTicks.append(tick);
                    else
                        minorTicks.append(tick);
                }
            }
        }
    } else {
        double minStep = divideInterval(stepSize, maxMinorSteps);
        if (minStep == 0.0)
            return;
        // Minor steps below one power are raised to 1, so the ticks stay on whole powers from the
        // major tick.
        if (minStep < 1.0)
            minStep = 1.0;
        // Step 3 with 5 minor steps allowed gives minStep 1 and two ticks, at 10 and 100 times the
        // major tick in base 10.
        int numTicks = plotRound(stepSize / minStep) - 1;
        if (numTicks > MaxMajorTicks)
            return;
        // Minor steps that overshoot the major step are dropped altogether: step 8 with minStep 5
        // would need 10.
        if ((numTicks + 1) * minStep - stepSize > std::fabs(1.0e-6 * stepSize))
            numTicks = 0;
        if (numTicks < 1)
            return;
        // Only an odd count from 3 up has a medium tick: step 4 with minStep 1 has 3 ticks, and
        // the second is medium.
        const int mediumIndex = (numTicks > 2 && numTicks % 2) ? numTicks / 2 : -1;
        const double factor = std::max(std::pow(b, minStep), b);
        for (double tick : majorTicks) {
            double t = tick;
            for (int j = 0; j < numTicks; ++j) {
                t *= factor;
                if (j == mediumIndex)
                    mediumTicks.append(t);
                else
                    minorTicks.append(t);
            }
        }
    }
}

} // namespace Zarvik
