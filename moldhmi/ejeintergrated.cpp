#include "moldhmi/ejeintergrated.h"

#include "moldhmi/eje.h"
#include "moldhmi/pageform.h"
#include "ui_ejeintergrated.h"

namespace Zarvik {

EjeIntergrated::EjeIntergrated(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_EjeIntergrated)
{
    ui->setupUi(this);
    initBox();
}

// The base destructor deletes the tab widget and with it the hosted pages.
EjeIntergrated::~EjeIntergrated() { delete ui; }

void EjeIntergrated::initBox()
{
    m_settings = new Eje();
    ui->ckuvTabWidget->addTab(m_settings, tr("托模"));
}

} // namespace Zarvik
