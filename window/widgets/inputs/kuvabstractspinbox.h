/*
 * Gathers what the spin boxes have in common: an embedded editor, stepping, button presses and key
 * handling. The state sits in the private object, so the widget itself declares no data. Typed
 * text passes through validate() and fixup(), while steps pass through stepBy() and stepEnabled();
 * these are virtual, so a derived class can set its own rules. A derived class hands its own
 * private object to the protected constructor.
 */
#pragma once
// The base of the spin boxes: one value shown as text in an embedded line
// edit beside up and down buttons drawn by the style. The value, range and
// step are held type-erased; the derived classes give them their type.

#include "window/widgets/inputs/kuvvalidator.h"
#include "kernel/kuvflags.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

class CkuvAbstractSpinBoxPrivate;
class CkuvLineEdit;

class KUV_EXPORT CkuvAbstractSpinBox : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvAbstractSpinBox)

    enum ButtonSymbols { NoSymbols = 0, ArrowSymbols = 1, PlusMinusSymbols = 2 };
    // The values are separate bits: both directions together give 3, and 0 allows neither.
    enum StepEnabledFlag { StepNone = 0, CanStepUp = 1, CanStepDown = 2 };
    // The private class passes this policy from interpret() and setValue() on to
    // transmitSignals().
    enum EmitPolicy { EmitOnChange = 0, EmitAlways = 1, EmitNever = 2 };

    explicit CkuvAbstractSpinBox(CkuvWidget *parent = nullptr);
    ~CkuvAbstractSpinBox() override;

    CkuvLineEdit *lineEdit() const;
    std::string text() const;
    std::string specialValueText() const;
    void setSpecialValueText(const std::string &text);
    bool wrapping() const;
    void setWrapping(bool on);
    bool isReadOnly() const;
    void setReadOnly(bool on);
    bool hasFrame() const;
    void setFrame(bool on);
    ButtonSymbols buttonSymbols() const;
    void setButtonSymbols(ButtonSymbols symbols);
    KUV::Alignment alignment() const;
    void setAlignment(int alignment);
    // Forwards to the int overload, so a flag combination and a plain number take the same path.
    void setAlignment(CkuvFlags<KUV::AlignmentFlag> alignment) { setAlignment(int(alignment)); }
    void selectAll();
    void stepUp();
    void stepDown();
    void interpretText();

    // Both arguments are in-out: an override may rewrite the text and move the cursor, even though
    // the call is const.
    virtual CkuvValidator::State validate(std::string &input, int &pos) const;
    virtual void fixup(std::string &input) const;
    virtual void stepBy(int steps);
    virtual void clear();
    // CanStepUp and CanStepDown flags.
    virtual int stepEnabled() const;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    CkuvAbstractSpinBox(CkuvAbstractSpinBoxPrivate *dd, CkuvWidget *parent);
    void setLineEdit(CkuvLineEdit *edit);

    void timerEvent(CkuvTimerEvent *e) override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    void keyReleaseEvent(CkuvKeyEvent *e) override;
    void focusInEvent(CkuvFocusEvent *e) override;
    void focusOutEvent(CkuvFocusEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
    void closeEvent(CkuvCloseEvent *e) override;
    void showEvent(CkuvShowEvent *e) override;
    void hideEvent(CkuvHideEvent *e) override;
    void changeEvent(CkuvEvent *e) override;

private:
    // Lets the private class reach init() and the protected members, such as the event handlers.
    friend class CkuvAbstractSpinBoxPrivate;
    void init();
};

} // namespace Zarvik
