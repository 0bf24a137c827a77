#include "moldhmi/chargecurve.h"

#include "moldhmi/pageform.h"
#include "ui_chargecurve.h"

namespace Zarvik {

ChargeCurve::ChargeCurve(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_ChargeCurve)
{
    ui->setupUi(this);
}

ChargeCurve::~ChargeCurve() { delete ui; }

} // namespace Zarvik
