#include "moldhmi/clamp.h"

#include "moldhmi/pageform.h"
#include "ui_clamp.h"

namespace Zarvik {

Clamp::Clamp(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_Clamp)
{
    ui->setupUi(this);
    // The stroke and the first open-position field hear of the stroke's id.
    moldform::bindId(moldform::ClampStrokeId, ui->ckuvDoubleSpinBoxSensor_20);
    moldform::bindId(moldform::ClampStrokeId, ui->ckuvDoubleSpinBoxSensor);
}

Clamp::~Clamp()
{
    // The two stroke registrations live exactly as long as the page.
    if (ui) {
        moldform::unbindId(moldform::ClampStrokeId, ui->ckuvDoubleSpinBoxSensor);
        moldform::unbindId(moldform::ClampStrokeId, ui->ckuvDoubleSpinBoxSensor_20);
        delete ui;
    }
}

} // namespace Zarvik
