#include "moldhmi/chargecurve.h"

#include "moldhmi/pageform.h"
#include "plot/widgets/kuvplot.h"
#include "ui_chargecurve.h"

namespace Zarvik {

ChargeCurve::ChargeCurve(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_ChargeCurve)
{
    ui->setupUi(this);
    // The plots hold no curve and are never replotted: without this their
    // scales keep the widgets' first division, ten steps whose labels stack
    // a line apart on a 171-px plot, not the plot's own.
    for (CkuvPlot *plot : {ui->ckuvPlot, ui->ckuvPlot_2})
        plot->updateAxes();
}

ChargeCurve::~ChargeCurve() { delete ui; }

} // namespace Zarvik
