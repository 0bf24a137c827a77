/*
 * Declares an abstract engine that turns a value range into scale bounds, a step size and tick
 * lists, with a linear and a logarithmic implementation. autoScale() and divideScale() are the two
 * entry points each implementation supplies; the base class holds the settings both share. In the
 * protected signatures an interval and a step yield the major ticks, and those in turn feed the
 * minor and medium ones.
 */
#pragma once
#include "kernel/kuvflags.h"
#include "plot/scales/kuvplotinterval.h"
#include "plot/scales/kuvplotscalediv.h"
#include "plot/scales/kuvplottransform.h"

namespace Zarvik {

// Static functions over plain doubles, usable without an engine. divideInterval() takes the base
// as an argument here, while the engine's member of the same name has no such parameter.
class KUV_EXPORT CkuvPlotScaleArithmetic {
public:
    static double ceilEps(double value, double intervalSize);
    static double floorEps(double value, double intervalSize);
    static double divideEps(double intervalSize, double numSteps);
    static double divideInterval(double intervalSize, int numSteps, unsigned int base);
};

// Picks round bounds for a range and divides it into minor, medium and major ticks.
class KUV_EXPORT CkuvPlotScaleEngine {
public:
    // Each value is a separate bit, so attributes combine: IncludeReference | Inverted is 1 | 8 =
    // 9. A new attribute needs the next free bit, 16.
    enum Attribute { NoAttribute = 0, IncludeReference = 1, Symmetric = 2, Floating = 4, Inverted = 8 };
    KUV_DECLARE_FLAGS(Attributes, Attribute)

    explicit CkuvPlotScaleEngine(unsigned int base = 10);
    virtual ~CkuvPlotScaleEngine();
    // Copying is disabled because d_data is a raw pointer; a memberwise copy would leave two
    // engines holding the same private data.
    CkuvPlotScaleEngine(const CkuvPlotScaleEngine &) = delete;
    CkuvPlotScaleEngine &operator=(const CkuvPlotScaleEngine &) = delete;

    // x1, x2 and stepSize are non-const references, so an implementation can hand its results back
    // through the caller's own variables. Pass copies if the original range is still needed.
    virtual void autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const = 0;
    // C++ takes a default argument from the static type of the call, not from the override that
    // runs. The 0.0 here and in both subclasses must therefore stay equal, or the step would
    // depend on the pointer type used.
    virtual CkuvPlotScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                         double stepSize = 0.0) const = 0;

    void setAttribute(Attribute attribute, bool on = true);
    bool testAttribute(Attribute attribute) const;
    void setAttributes(Attributes attributes);
    Attributes attributes() const;

    void setReference(double reference);
    double reference() const;

    void setMargins(double lower, double upper);
    double lowerMargin() const;
    double upperMargin() const;

    void setBase(unsigned int base);
    unsigned int base() const;

    void setTransformation(CkuvPlotTransform *transform);
    CkuvPlotTransform *transformation() const;

protected:
    double divideInterval(double intervalSize, int numSteps) const;
    bool contains(const CkuvPlotInterval &interval, double value) const;
    CkuvPlotTickList strip(const CkuvPlotTickList &ticks, const CkuvPlotInterval &interval) const;
    CkuvPlotInterval buildInterval(double value) const;
    // (x1, x2) normalized, widened by the margins, made symmetric about or
    // extended to the reference as the attributes ask, never of width 0.
    CkuvPlotInterval marginedInterval(double x1, double x2) const;
    // Copies attributes, reference and margins onto another engine.
    void copySettingsTo(CkuvPlotScaleEngine &other) const;

private:
    // Defined outside the header, so settings can be added without changing the size of the engine
    // or its subclasses.
    struct PrivateData;
    PrivateData *d_data;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvPlotScaleEngine::Attributes)

class KUV_EXPORT CkuvPlotLinearScaleEngine : public CkuvPlotScaleEngine {
public:
    explicit CkuvPlotLinearScaleEngine(unsigned int base = 10);
    ~CkuvPlotLinearScaleEngine() override;

    void autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const override;
    CkuvPlotScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                 double stepSize = 0.0) const override;

protected:
    // Not virtual: the linear and logarithmic classes each declare their own align() and tick
    // builders, and a change to one set does not reach the other.
    CkuvPlotInterval align(const CkuvPlotInterval &interval, double stepSize) const;
    // The array parameter is really a pointer, so the compiler does not check its length; the
    // caller must provide NTickTypes lists.
    void buildTicks(const CkuvPlotInterval &interval, double stepSize, int maxMinorSteps,
                    CkuvPlotTickList ticks[CkuvPlotScaleDiv::NTickTypes]) const;
    CkuvPlotTickList buildMajorTicks(const CkuvPlotInterval &interval, double stepSize) const;
    // Needs the finished major ticks as input, so they have to be built first. Results come back
    // through the last two references.
    void buildMinorTicks(const CkuvPlotTickList &majorTicks, int maxMinorSteps, double stepSize,
                         CkuvPlotTickList &minorTicks, CkuvPlotTickList &mediumTicks) const;
};

class KUV_EXPORT CkuvPlotLogScaleEngine : public CkuvPlotScaleEngine {
public:
    explicit CkuvPlotLogScaleEngine(unsigned int base = 10);
    ~CkuvPlotLogScaleEngine() override;

    void autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const override;
    CkuvPlotScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                 double stepSize = 0.0) const override;

protected:
    CkuvPlotInterval align(const CkuvPlotInterval &interval, double stepSize) const;
    void buildTicks(const CkuvPlotInterval &interval, double stepSize, int maxMinorSteps,
                    CkuvPlotTickList ticks[CkuvPlotScaleDiv::NTickTypes]) const;
    CkuvPlotTickList buildMajorTicks(const CkuvPlotInterval &interval, double stepSize) const;
    void buildMinorTicks(const CkuvPlotTickList &majorTicks, int maxMinorSteps, double stepSize,
                         CkuvPlotTickList &minorTicks, CkuvPlotTickList &mediumTicks) const;

private:
    double logBase(double v) const;
};

} // namespace Zarvik
