#include "moldhmi/injeintergrated.h"

#include "moldhmi/inje.h"
#include "moldhmi/injecurve.h"
#include "moldhmi/pageform.h"
#include "ui_injeintergrated.h"

namespace Zarvik {

InjeIntergrated::InjeIntergrated(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_InjeIntergrated)
{
    ui->setupUi(this);
    initBox();
}

// The base destructor deletes the tab widget and with it the hosted pages.
InjeIntergrated::~InjeIntergrated() { delete ui; }

void InjeIntergrated::initBox()
{
    m_settings = new Inje();
    m_curve = new InjeCurve();
    ui->ckuvTabWidget->addTab(m_settings, tr("射出"));
    ui->ckuvTabWidget->addTab(m_curve, tr("射出曲线"));
}

} // namespace Zarvik
