#include "moldhmi/combinedpage.h"
#include "moldhmi/mainwindow.h"
#include "moldhmi/overview.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_mainwindow.h"

namespace Zarvik {

namespace {

template <const CombinedPage::Form &form>
CkuvWidget *makeCombined(CkuvWidget *view)
{
    return new CombinedPage(form, view);
}

CkuvWidget *makeOverview(CkuvWidget *view) { return new OverView(view); }

} // namespace

const MainWindow::PageEntry MainWindow::pageTable[PageCount] = {
    {&Ui_MainWindow::overView, "状态显示", &makeOverview},
    {&Ui_MainWindow::moldBtn, "模座", &makeCombined<ClampForm>},
    {&Ui_MainWindow::injeBtn, "射出", &makeCombined<InjectionForm>},
    {&Ui_MainWindow::chargeBtn, "储料", &makeCombined<ChargingForm>},
    {&Ui_MainWindow::ejeBtn, "托模", &makeCombined<EjectorForm>},
    {&Ui_MainWindow::nozzleBtn, "座台", &makeCombined<NozzleForm>},
};

} // namespace Zarvik
