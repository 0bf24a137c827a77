#pragma once
// Private parts of the integer and double spin boxes: the typed side of the
// abstract spin box (range, bounding, text conversion, validation).

#include "kernel/text/kuvchar.h"
#include "window/widgets/inputs/kuvabstractspinbox_p.h"
#include "window/widgets/inputs/kuvspinbox.h"

namespace Zarvik {

class KUV_EXPORT CkuvSpinBoxPrivate : public CkuvAbstractSpinBoxPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvSpinBox)

    CkuvSpinBoxPrivate();
    ~CkuvSpinBoxPrivate() override;

    void setRange(const CkuvAny &min, const CkuvAny &max) override;
    void setValue(const CkuvAny &value, EmitPolicy ep, bool doUpdate) override;
    CkuvAny bound(const CkuvAny &value, const CkuvAny &old, int steps) const override;
    std::string textFromValue(const CkuvAny &value) const override;
    CkuvAny valueFromText(const std::string &text) const override;
    CkuvAny getZeroVariant() const override;
    void transmitSignals(EmitPolicy ep, const CkuvAny &old) override;

    // Bounds a sum made in 64 bits, so that stepping near the int limits
    // cannot overflow.
    int boundWide(long long value, const CkuvAny &old, int steps) const;
    int validateAndInterpret(std::string &input, int &pos, CkuvValidator::State &state) const;
    bool isIntermediateValue(const std::string &str) const;

    CkuvChar groupSeparator;
};

class KUV_EXPORT CkuvDoubleSpinBoxPrivate : public CkuvAbstractSpinBoxPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvDoubleSpinBox)

    CkuvDoubleSpinBoxPrivate();
    ~CkuvDoubleSpinBoxPrivate() override;

    void setRange(const CkuvAny &min, const CkuvAny &max) override;
    void setValue(const CkuvAny &value, EmitPolicy ep, bool doUpdate) override;
    CkuvAny bound(const CkuvAny &value, const CkuvAny &old, int steps) const override;
    std::string textFromValue(const CkuvAny &value) const override;
    CkuvAny valueFromText(const std::string &text) const override;
    CkuvAny getZeroVariant() const override;
    void transmitSignals(EmitPolicy ep, const CkuvAny &old) override;

    double validateAndInterpret(std::string &input, int &pos, CkuvValidator::State &state) const;
    bool isIntermediateValue(const std::string &str) const;
    // x to the box's decimals, halves away from zero; non-finite values are
    // left as they are.
    double round(double x) const;

    int decimals = 2;
    CkuvChar delimiter;
    CkuvChar groupSeparator;
};

} // namespace Zarvik
