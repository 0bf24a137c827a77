/*
 * Defines the mappings between scale values and the domain where a scale map works linearly. A
 * value goes through bounded() to fit the valid range, then transform(), and invTransform() leads
 * back.
 */
#pragma once
#include "kernel/kuvglobal.h"

namespace Zarvik {

// Maps scale values into the linear domain in which a scale map interpolates.
class KUV_EXPORT CkuvPlotTransform {
public:
    CkuvPlotTransform() = default;
    virtual ~CkuvPlotTransform();
    virtual double bounded(double value) const { return value; }
    virtual double transform(double value) const = 0;
    virtual double invTransform(double value) const = 0;
    // Returns a new object of the same concrete class, which the caller has to delete.
    virtual CkuvPlotTransform *copy() const = 0;

protected:
    // Protected, so that a copy through the base cannot cut off derived data such as the exponent.
    CkuvPlotTransform(const CkuvPlotTransform &) = default;
    CkuvPlotTransform &operator=(const CkuvPlotTransform &) = default;
};

class KUV_EXPORT CkuvPlotNullTransform : public CkuvPlotTransform {
public:
    double transform(double value) const override { return value; }
    double invTransform(double value) const override { return value; }
    CkuvPlotTransform *copy() const override;
};

class KUV_EXPORT CkuvPlotLogTransform : public CkuvPlotTransform {
public:
    // Within these limits the logarithm stays finite, at about -345.4 to 345.4.
    static const double LogMin;
    static const double LogMax;
    double bounded(double value) const override;
    double transform(double value) const override;
    double invTransform(double value) const override;
    CkuvPlotTransform *copy() const override;
};

class KUV_EXPORT CkuvPlotPowerTransform : public CkuvPlotTransform {
public:
    // The exponent must not be zero, because transform() raises to 1.0 / exponent.
    explicit CkuvPlotPowerTransform(double exponent) : m_exponent(exponent) {}
    double exponent() const { return m_exponent; }
    double transform(double value) const override;
    double invTransform(double value) const override;
    CkuvPlotTransform *copy() const override;

private:
    double m_exponent;
};

} // namespace Zarvik
