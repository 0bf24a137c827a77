/*
 * A page that sets up its form and later deletes the form object.
 */
#include "moldhmi/eje.h"

#include "moldhmi/pageform.h"
#include "ui_eje.h"

namespace Zarvik {

Eje::Eje(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_Eje)
{
    ui->setupUi(this);
}

Eje::~Eje() { delete ui; }

} // namespace Zarvik
