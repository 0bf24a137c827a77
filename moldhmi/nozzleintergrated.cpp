#include "moldhmi/nozzleintergrated.h"

#include "moldhmi/nozzle.h"
#include "moldhmi/pageform.h"
#include "ui_nozzleintergrated.h"

namespace Zarvik {

NozzleIntergrated::NozzleIntergrated(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_NozzleIntergrated)
{
    ui->setupUi(this);
    initBox();
}

// The base destructor deletes the tab widget and with it the hosted pages.
NozzleIntergrated::~NozzleIntergrated() { delete ui; }

void NozzleIntergrated::initBox()
{
    m_settings = new Nozzle();
    ui->ckuvTabWidget->addTab(m_settings, tr("座台"));
}

} // namespace Zarvik
