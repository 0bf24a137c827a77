/*
 * Implements the logarithmic and power mappings, each with its inverse. The logarithm is taken
 * unchecked, so values should pass through bounded() first.
 */
#include "plot/scales/kuvplottransform.h"

#include <cmath>

namespace Zarvik {

const double CkuvPlotLogTransform::LogMin = 1e-150;
const double CkuvPlotLogTransform::LogMax = 1e150;

CkuvPlotTransform::~CkuvPlotTransform() = default;

CkuvPlotTransform *CkuvPlotNullTransform::copy() const { return new CkuvPlotNullTransform; }

double CkuvPlotLogTransform::bounded(double value) const
{
    if (value > LogMax)
        return LogMax;
    // The negated test also catches NaN, for which every comparison is false; 0 and -5 become
    // 1e-150 as well.
    if (!(value > LogMin)) // NaN ends here too
        return LogMin;
    return value;
}

double CkuvPlotLogTransform::transform(double value) const { return std::log(value); }
double CkuvPlotLogTransform::invTransform(double value) const { return std::exp(value); }
CkuvPlotTransform *CkuvPlotLogTransform::copy() const { return new CkuvPlotLogTransform; }

double CkuvPlotPowerTransform::transform(double value) const
{
    // pow() gives NaN for a negative base with a fractional exponent, so the sign is set aside and
    // restored: with exponent 2, -9 becomes -3.
    if (value < 0.0)
        return -std::pow(-value, 1.0 / m_exponent);
    return std::pow(value, 1.0 / m_exponent);
}

double CkuvPlotPowerTransform::invTransform(double value) const
{
    // Keeps the sign that squaring would lose: -3 goes back to -9, not 9.
    if (value < 0.0)
        return -std::pow(-value, m_exponent);
    return std::pow(value, m_exponent);
}

CkuvPlotTransform *CkuvPlotPowerTransform::copy() const { return new CkuvPlotPowerTransform(m_exponent); }

} // namespace Zarvik
