#pragma once
// The generated demonstration form (forms/form.ui): radio buttons, check
// boxes, a line edit, spin boxes and a push button. A form named "form" or
// "form1" jumps to a place of its own when pressed.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_Form;
class CkuvTime;

class KUV_EXPORT Form : public CkuvWidget {
public:
    explicit Form(CkuvWidget *parent = nullptr);
    ~Form() override;

    Ui_Form *ui;

protected:
    void mousePressEvent(CkuvMouseEvent *event) override;

private:
    CkuvTime *startTime;
};

} // namespace Zarvik
