#include "moldhmi/chargeintergrated.h"
#include "moldhmi/clampintergrated.h"
#include "moldhmi/ejeintergrated.h"
#include "moldhmi/injeintergrated.h"
#include "moldhmi/mainwindow.h"
#include "moldhmi/nozzleintergrated.h"

#include "window/widgets/kuvframe.h"

namespace Zarvik {

void createMainWindowPages(CkuvWidget *view, CkuvWidget **pages)
{
    CkuvFrame *overview = new CkuvFrame(view);
    overview->setName("OverView");
    overview->setGeometry(0, 0, 800, 475);
    pages[MainWindow::OverviewPage] = overview;
    pages[MainWindow::ClampPage] = new ClampIntergrated(view);
    pages[MainWindow::InjectionPage] = new InjeIntergrated(view);
    pages[MainWindow::EjectorPage] = new EjeIntergrated(view);
    pages[MainWindow::ChargingPage] = new ChargeIntergrated(view);
    pages[MainWindow::NozzlePage] = new NozzleIntergrated(view);
}

} // namespace Zarvik
