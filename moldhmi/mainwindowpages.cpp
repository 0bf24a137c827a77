/*
 * Supplies the static table through which the main window makes, titles and connects its pages.
 * Each row pairs a button with a factory that makes its page under the given view.
 */
#include "moldhmi/combinedpage.h"
#include "moldhmi/mainwindow.h"
#include "moldhmi/overview.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_mainwindow.h"

namespace Zarvik {

namespace {

template <class Page>
CkuvWidget *make(CkuvWidget *view)
{
    return new Page(view);
}

} // namespace

// Indexed directly by Page, so the rows must stand in the enum's order: ChargingPage is 3, and row
// 3 holds chargeBtn. Swapping two rows would open the wrong page without any compile error.
const MainWindow::PageEntry MainWindow::pageTable[PageCount] = {
    {&Ui_MainWindow::overView, "状态显示", &make<OverView>, &MainWindow::overView_onToggled,
     "MainWindow::overView_onToggled(bool checked)"},
    {&Ui_MainWindow::moldBtn, "模座", &make<ClampIntergrated>, &MainWindow::moldBtn_onToggled,
     "MainWindow::moldBtn_onToggled(bool checked)"},
    {&Ui_MainWindow::injeBtn, "射出", &make<InjeIntergrated>, &MainWindow::injeBtn_onToggled,
     "MainWindow::injeBtn_onToggled(bool checked)"},
    {&Ui_MainWindow::chargeBtn, "储料", &make<ChargeIntergrated>, &MainWindow::chargeBtn_onToggled,
     "MainWindow::chargeBtn_onToggled(bool checked)"},
    {&Ui_MainWindow::ejeBtn, "托模", &make<EjeIntergrated>, &MainWindow::ejeBtn_onToggled,
     "MainWindow::ejeBtn_onToggled(bool checked)"},
    {&Ui_MainWindow::nozzleBtn, "座台", &make<NozzleIntergrated>, &MainWindow::nozzleBtn_onToggled,
     "MainWindow::nozzleBtn_onToggled(bool checked)"},
};

} // namespace Zarvik
