#include "moldhmi/injecurve.h"

#include "moldhmi/pageform.h"
#include "plot/widgets/kuvplot.h"
#include "window/kuvapplication.h"

namespace Zarvik {

// The form is built by the page itself; the record keeps the one plot.
class Ui_InjeCurve {
public:
    CkuvPlot *ckuvPlot;
};

InjeCurve::InjeCurve(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_InjeCurve)
{
    setName("InjeCurve");
    resize(696, 436);
    ui->ckuvPlot = moldform::place(new CkuvPlot(this), "ckuvPlot", 10, 20, 581, 391);
    ui->ckuvPlot->setFrameShape(CkuvFrame::Frameless);
    ui->ckuvPlot->setFrameShadow(CkuvFrame::FlatShadow);
    setWindowTitle(tr("Form"));
}

InjeCurve::~InjeCurve() { delete ui; }

} // namespace Zarvik
