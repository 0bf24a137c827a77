#include "moldhmi/clamp.h"

#include "moldhmi/pageform.h"
#include "ui_clamp.h"

namespace Zarvik {

Clamp::Clamp(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_Clamp)
{
    ui->setupUi(this);
    // The stroke and the first open-position field hear of data id 2.
    moldform::bindId(2, ui->ckuvDoubleSpinBoxSensor_20);
    moldform::bindId(2, ui->ckuvDoubleSpinBoxSensor);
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
