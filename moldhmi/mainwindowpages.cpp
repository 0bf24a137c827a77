#include "moldhmi/chargeintergrated.h"
#include "moldhmi/clampintergrated.h"
#include "moldhmi/ejeintergrated.h"
#include "moldhmi/injeintergrated.h"
#include "moldhmi/mainwindow.h"
#include "moldhmi/nozzleintergrated.h"
#include "moldhmi/overview.h"

namespace Zarvik {

void createMainWindowPages(CkuvWidget *view, CkuvWidget **pages)
{
    pages[MainWindow::OverviewPage] = new OverView(view);
    pages[MainWindow::ClampPage] = new ClampIntergrated(view);
    pages[MainWindow::InjectionPage] = new InjeIntergrated(view);
    pages[MainWindow::ChargingPage] = new ChargeIntergrated(view);
    pages[MainWindow::EjectorPage] = new EjeIntergrated(view);
    pages[MainWindow::NozzlePage] = new NozzleIntergrated(view);
}

} // namespace Zarvik
