#include "moldhmi/chargecurve.h"

#include "moldhmi/pageform.h"
#include "plot/kuvplot.h"
#include "ui_chargecurve.h"

namespace Zarvik {

ChargeCurve::ChargeCurve(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_ChargeCurve)
{
    ui->setupUi(this);
    // The plots are 171 px high: ten steps on the y scale would stack their
    // labels a line apart.
    for (CkuvPlot *plot : {ui->ckuvPlot, ui->ckuvPlot_2}) {
        plot->setAxisMaxMajor(CkuvPlot::YLeft, 5);
        plot->updateAxes();
    }
}

ChargeCurve::~ChargeCurve() { delete ui; }

} // namespace Zarvik
