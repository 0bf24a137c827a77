/*
 * Fills two plots in the constructor from one list of six points. Each plot gets a frameless
 * canvas and an attached curve, and is replotted last, once samples, style and pen are set. The
 * first shows the points as blue steps, the second as an antialiased cyan line.
 */
#include "moldhmi/clampcurve.h"

#include "moldhmi/pageform.h"
#include "ui_clampcurve.h"
#include "plot/widgets/kuvplotcanvas.h"
#include "plot/items/kuvplotcurve.h"

namespace Zarvik {

namespace {

// A frameless canvas for one of the plots; the plot deletes its old one.
void newCanvas(CkuvPlot *plot)
{
    CkuvPlotCanvas *canvas = new CkuvPlotCanvas();
    canvas->setFrameShape(CkuvFrame::Frameless);
    plot->setCanvas(canvas);
}

} // namespace

ClampCurve::ClampCurve(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_ClampCurve)
{
    ui->setupUi(this);

    // The plots own their attached curves.
    CkuvPlotCurve *close = new CkuvPlotCurve(std::string());
    newCanvas(ui->moldCloseCurve);
    close->attach(ui->moldCloseCurve);
    CkuvVector<CkuvPointF> samples;
    samples.append(CkuvPointF(2, 6));
    samples.append(CkuvPointF(4, 10));
    samples.append(CkuvPointF(5, 4.5));
    samples.append(CkuvPointF(8.8, 12.15));
    samples.append(CkuvPointF(12.1, 16.88));
    samples.append(CkuvPointF(14.18, 8.8));
    close->setSamples(samples);
    close->setStyle(CkuvPlotCurve::CurveSteps);
    close->setPen(CkuvPen(CkuvRgba(KUV::blue), 1, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin));
    // The curve is complete by now; settings made after this call would need another replot to be
    // sure of showing.
    ui->moldCloseCurve->replot();

    CkuvPlotCurve *open = new CkuvPlotCurve(std::string());
    newCanvas(ui->moldOpenCurve);
    open->attach(ui->moldOpenCurve);
    open->setSamples(samples);
    open->setStyle(CkuvPlotCurve::CurveLines);
    open->setRenderHint(CkuvPlotItem::Antialiased, true);
    CkuvPen pen(CkuvRgba(KUV::cyan), 1, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin);
    // Replaces the butt cap given to the constructor above, as the next line replaces the miter
    // join.
    pen.setPenCap(KUV::RoundCap);
    pen.setPenJoin(KUV::RoundJoin);
    open->setPen(pen);
    ui->moldOpenCurve->replot();
}

ClampCurve::~ClampCurve() { delete ui; }

} // namespace Zarvik
