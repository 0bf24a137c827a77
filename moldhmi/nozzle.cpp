/*
 * The page owns its form record, which fills it once on construction.
 */
#include "moldhmi/nozzle.h"

#include "moldhmi/pageform.h"
#include "ui_nozzle.h"

namespace Zarvik {

Nozzle::Nozzle(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_Nozzle)
{
    ui->setupUi(this);
}

Nozzle::~Nozzle() { delete ui; }

} // namespace Zarvik
