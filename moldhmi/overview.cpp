#include "moldhmi/overview.h"

#include "moldhmi/pageform.h"
#include "ui_overview.h"

namespace Zarvik {

namespace {

// Drives the progress bars; one panel has one overview, so it is shared.
int s_step = 10;

} // namespace

OverView::OverView(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_OverView)
{
    ui->setupUi(this);
    moldform::bindId(moldform::OverviewDisplayId, ui->ckuvDoubleSpinBoxSensor_22);
    // The range first: binding loads the current value, which the form's
    // narrower range would clip until the next change. The field takes its
    // id's whole unsigned 32-bit range.
    ui->ckuvDoubleSpinBoxSensor_2->setMaximum(4294967295.0);
    ui->ckuvDoubleSpinBoxSensor_2->setDataID(moldform::EjectorRowId);
    ui->ckuvDoubleSpinBoxSensor->setDataID(moldform::ClampPositionId);
    startTimer(100);
}

OverView::~OverView()
{
    if (ui) {
        moldform::unbindId(moldform::OverviewDisplayId, ui->ckuvDoubleSpinBoxSensor_22);
        delete ui;
    }
}

void OverView::timerEvent(CkuvTimerEvent *)
{
    for (CkuvObject *c : children())
        if (c->isWidget())
            static_cast<CkuvWidget *>(c)->update();

    // Four steps per tick; the bars clamp what lies beyond their bounds.
    CustomSlider *rest[] = {ui->modlProgress_2, ui->modlProgress_3, ui->modlProgress_4};
    for (int k = 1; k <= 4; ++k) {
        ui->modlProgress->setValue(s_step + 10 * k);
        if (k > 1)
            s_step += 10 * (k - 1);
        for (int b = 0; b < 3; ++b)
            rest[b]->setValue(s_step + 15 + 5 * b);
    }
    if (s_step >= 400)
        s_step = 10;
}

} // namespace Zarvik
