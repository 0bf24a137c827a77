/*
 * Sets up the form on the page and deletes the form object with it.
 */
#include "moldhmi/dcharge.h"

#include "moldhmi/pageform.h"
#include "ui_dcharge.h"

namespace Zarvik {

DCharge::DCharge(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_DCharge)
{
    ui->setupUi(this);
}

DCharge::~DCharge() { delete ui; }

} // namespace Zarvik
