#include "moldhmi/clampintergrated.h"

#include "moldhmi/clamp.h"
#include "moldhmi/clampcurve.h"
#include "moldhmi/pageform.h"
#include "ui_clampintergrated.h"

namespace Zarvik {

ClampIntergrated::ClampIntergrated(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_ClampIntergrated)
{
    ui->setupUi(this);
    initBox();
}

// The base destructor deletes the tab widget and with it the hosted pages.
ClampIntergrated::~ClampIntergrated() { delete ui; }

void ClampIntergrated::initBox()
{
    m_settings = new Clamp();
    m_curve = new ClampCurve();
    ui->ckuvTabWidget->addTab(m_settings, tr("模座"));
    ui->ckuvTabWidget->addTab(m_curve, tr("开关模曲线"));
}

} // namespace Zarvik
