/*
 * Puts two typed editors, one for int and one for double, on top of a common abstract spin box.
 * Numbers become text in textFromValue and text becomes numbers in valueFromText, while validate
 * and fixup work on text still being edited. The typed state sits in the private classes, which
 * take and return values as CkuvAny where the abstract base calls them.
 */
#pragma once
// The concrete spin boxes: a 32-bit integer value, and a double value shown
// and rounded with a fixed number of decimals (0 to 13).

#include "window/widgets/inputs/kuvabstractspinbox.h"

#include <string>

namespace Zarvik {

// Only named here, so including this header does not pull in the private classes.
class CkuvSpinBoxPrivate;
class CkuvDoubleSpinBoxPrivate;

class KUV_EXPORT CkuvSpinBox : public CkuvAbstractSpinBox {
public:
    KUV_DECLARE_PRIVATE(CkuvSpinBox)

    explicit CkuvSpinBox(CkuvWidget *parent = nullptr);
    ~CkuvSpinBox() override;

    int value() const;
    int minimum() const;
    int maximum() const;
    int singleStep() const;
    std::string prefix() const;
    std::string suffix() const;
    void setPrefix(const std::string &prefix);
    void setSuffix(const std::string &suffix);
    std::string cleanText() const;
    void setSingleStep(int step);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);

    // Text and position are non-const references, so a check may rewrite what is being edited
    // although the method itself is const.
    CkuvValidator::State validate(std::string &input, int &pos) const override;
    void fixup(std::string &input) const override;
    void stepBy(int steps) override;
    int stepEnabled() const override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    // This and textFromValue are a pair: a subclass that changes one must change the other, or its
    // own text cannot be read back.
    virtual int valueFromText(const std::string &text) const;
    virtual std::string textFromValue(int value) const;
    virtual void setValue(int value);
};

class KUV_EXPORT CkuvDoubleSpinBox : public CkuvAbstractSpinBox {
public:
    KUV_DECLARE_PRIVATE(CkuvDoubleSpinBox)

    explicit CkuvDoubleSpinBox(CkuvWidget *parent = nullptr);
    ~CkuvDoubleSpinBox() override;

    double value() const;
    double minimum() const;
    double maximum() const;
    double singleStep() const;
    int decimals() const;
    // Sets the digits that the private round() keeps. With 2, the starting count, 0.125 becomes
    // 0.13 and -0.125 becomes -0.13.
    void setDecimals(int decimals);
    std::string prefix() const;
    std::string suffix() const;
    void setPrefix(const std::string &prefix);
    void setSuffix(const std::string &suffix);
    std::string cleanText() const;
    void setSingleStep(double step);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setRange(double minimum, double maximum);

    CkuvValidator::State validate(std::string &input, int &pos) const override;
    void fixup(std::string &input) const override;
    void stepBy(int steps) override;
    int stepEnabled() const override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    virtual double valueFromText(const std::string &text) const;
    virtual std::string textFromValue(double value) const;
    virtual void setValue(double value);
};

} // namespace Zarvik
