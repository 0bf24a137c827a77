#include "moldhmi/clamp.h"

#include "moldhmi/ui_clamp.h"

namespace Zarvik {

Clamp::Clamp(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_Clamp)
{
    ui->setupUi(this);
}

Clamp::~Clamp()
{
    // The two id-2 registrations live exactly as long as the page.
    if (ui) {
        moldform::unbindId(2, ui->ckuvDoubleSpinBoxSensor);
        moldform::unbindId(2, ui->ckuvDoubleSpinBoxSensor_20);
        delete ui;
    }
}

} // namespace Zarvik
