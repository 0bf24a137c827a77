#include "moldhmi/mainwindow.h"

#include "window/widgets/kuvframe.h"

namespace Zarvik {

void createMainWindowPages(CkuvWidget *view, CkuvWidget **pages)
{
    static const char *const names[MainWindow::PageCount] = {"OverView", "ClampIntergrated", "InjeIntergrated",
                                                              "ChargeIntergrated", "EjeIntergrated", "NozzleIntergrated"};
    for (int p = 0; p < MainWindow::PageCount; ++p) {
        CkuvFrame *page = new CkuvFrame(view);
        page->setName(names[p]);
        page->setGeometry(0, 0, 800, 475);
        pages[p] = page;
    }
}

} // namespace Zarvik
