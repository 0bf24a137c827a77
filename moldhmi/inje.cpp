/*
 * Fills the page from a form record held until the page's destruction.
 */
#include "moldhmi/inje.h"

#include "moldhmi/pageform.h"
#include "ui_inje.h"

namespace Zarvik {

Inje::Inje(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_Inje)
{
    ui->setupUi(this);
}

Inje::~Inje() { delete ui; }

} // namespace Zarvik
