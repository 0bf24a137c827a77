#pragma once
// The private part of the spin boxes: the embedded editor, prefix and
// suffix, the type-erased value and range, the press state with its repeat
// timers, and the cache of the last validated text. GUI thread only.

#include "kernel/kuvany.hpp"
#include "kernel/text/kuvstring.h"
#include "window/styles/kuvstyleoption.h"
#include "window/widgets/inputs/kuvabstractspinbox.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <string>
#include <typeinfo>

namespace Zarvik {

class CkuvSpinBoxValidator;

// The held T, or T() when the any holds something else.
template <typename T>
T kuvAnyValue(const CkuvAny &a)
{
    return a.type() == typeid(T) ? a.anyCast<T>() : T();
}

// Length in UTF-16 units, the unit of the line edit's positions.
inline int kuvUnits(const std::string &s) { return CkuvString::fromStdString(s).size(); }

class KUV_EXPORT CkuvAbstractSpinBoxPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractSpinBox)
    typedef CkuvAbstractSpinBox::EmitPolicy EmitPolicy;

    enum PressFlags { PressKeyboard = 0x1, PressMouse = 0x2, PressUp = 0x10, PressDown = 0x20 };

    CkuvAbstractSpinBoxPrivate();
    ~CkuvAbstractSpinBoxPrivate() override;

    virtual void setRange(const CkuvAny &min, const CkuvAny &max);
    virtual void setValue(const CkuvAny &value, EmitPolicy ep, bool doUpdate);
    virtual CkuvAny bound(const CkuvAny &value, const CkuvAny &old, int steps) const;
    virtual std::string textFromValue(const CkuvAny &value) const;
    virtual CkuvAny valueFromText(const std::string &text) const;
    virtual CkuvAny getZeroVariant() const;
    virtual CkuvStyleOptionSpinBox getStyleOption() const;
    virtual void transmitSignals(EmitPolicy ep, const CkuvAny &old);
    virtual void interpret(EmitPolicy ep);
    virtual void editorCursorPositionChanged(int oldPos, int newPos);

    void update();
    void updateSpinBox();
    void reset();
    void updateEdit();
    bool specialValue() const;
    std::string stripped(const std::string &text, int *pos = nullptr) const;
    void editorTextChanged(const std::string &text);
    int newHoverControl(const CkuvPoint &pos);
    bool updateHoverControl(const CkuvPoint &pos);
    void updateState(bool up);
    // Presses the allowed button under the pointer; false over neither.
    bool pressHoveredButton();
    CkuvRect editRect() const;
    void clearCache() const;
    static bool sameValue(const CkuvAny &a, const CkuvAny &b);

    CkuvLineEdit *edit = nullptr;
    std::string prefix;
    std::string suffix;
    std::string specialValueText;
    CkuvAny value;
    CkuvAny minimum;
    CkuvAny maximum;
    CkuvAny singleStep;
    int repeatTimerId = -1;
    int repeatInterval = 100;
    int delayTimerId = -1;
    int delayInterval = 500;
    int pressState = 0;
    bool textStale = true;
    // The last validated text and its result; validation is const.
    mutable std::string cacheText = std::string(1, '\x01');
    mutable CkuvAny cacheValue;
    mutable CkuvValidator::State cacheState = CkuvValidator::Invalid;
    bool emitPending = false;
    bool readOnly = false;
    bool wrapping = false;
    bool cursorGuard = false;
    bool frame = true;
    int hoverSubControl = 0;
    CkuvRect hoverArea;
    int buttonSymbols = CkuvAbstractSpinBox::ArrowSymbols;
    CkuvSpinBoxValidator *validator = nullptr;
};

// Checks typed text for its spin box: puts back a prefix or suffix that the
// typing removed, then asks the spin box.
class KUV_EXPORT CkuvSpinBoxValidator : public CkuvValidator {
public:
    CkuvSpinBoxValidator(CkuvAbstractSpinBox *spinBox, CkuvAbstractSpinBoxPrivate *spinBoxPrivate);
    ~CkuvSpinBoxValidator() override;
    State validate(std::string &input, int &pos) const override;
    void fixup(std::string &input) const override;

private:
    CkuvAbstractSpinBox *spinBox;
    CkuvAbstractSpinBoxPrivate *spinBoxPrivate;
};

} // namespace Zarvik
