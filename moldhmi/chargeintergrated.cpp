#include "moldhmi/chargeintergrated.h"

#include "moldhmi/dcharge.h"
#include "moldhmi/chargecurve.h"
#include "moldhmi/pageform.h"
#include "ui_chargeintergrated.h"

namespace Zarvik {

ChargeIntergrated::ChargeIntergrated(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_ChargeIntergrated)
{
    ui->setupUi(this);
    initBox();
}

// The base destructor deletes the tab widget and with it the hosted pages.
ChargeIntergrated::~ChargeIntergrated() { delete ui; }

void ChargeIntergrated::initBox()
{
    m_settings = new DCharge();
    m_curve = new ChargeCurve();
    ui->ckuvTabWidget->addTab(m_settings, tr("储料"));
    ui->ckuvTabWidget->addTab(m_curve, tr("储料曲线"));
}

} // namespace Zarvik
