// The demonstration program: console tests of the framework, then the
// factory-host link, the form-switching window and a sample production
// plan. Files are named relative to the working folder; the command line
// is not read.

#include "database/kuvdbfactory.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/messaging/kuvwinmessage.h"
#include "kernel/tools/kuvfont.h"
#include "kuvdemo/consoletest.h"
#include "kuvdemo/formswitch.h"
#include "kuvdemo/ilom/kuvmanufactureplan.h"
#include "kuvdemo/ilom/kuvtaskilom.h"
#include "kuvdemo/propertyunit.h"
#include "kuvdemo/stylesheettest.h"
#include "window/kuvapplication.h"

#include <cstring>
#include <iostream>
#include <memory>

using namespace Zarvik;

int main(int, char **)
{
    listTest();
    std::cout << "hmi run ..." << std::endl;

    CkuvApplication app(0, nullptr);
    CkuvFont font(std::string("SimYou.ttf"));
    font.setFontSize(20);
    font.setColor(CkuvRgba(128, 0, 0, 128));
    CkuvApplication::setFont(font, nullptr);
    CkuvApplication::setApplicationWindowSize(CkuvSize(800, 600));

    StyleSheetTest sheet("test.css");
    propertyTest();
    settingsTests();

    std::unique_ptr<CkuvTaskiLom> link(new CkuvTaskiLom(nullptr));
    link->start(CkuvThread::InheritPriority);
    CkuvWinMessage::polish(1016, 0, 0);

    std::unique_ptr<FormSwitch> window(new FormSwitch(nullptr));
    window->setGeometry(CkuvRect(0, 0, 800, 600));
    window->setVisible(true);

    tagPRODUCTPLAN plan;
    std::memset(&plan, 0, sizeof plan);
    kuvSetPlanText(plan.PlanScheduleNumber, sizeof plan.PlanScheduleNumber, "sz000003");
    kuvSetPlanText(plan.MoldName, sizeof plan.MoldName, "KUV");
    kuvSetPlanText(plan.MoldID, sizeof plan.MoldID, "KUV");
    kuvSetPlanText(plan.MoldColor, sizeof plan.MoldColor, "blue");
    kuvSetPlanText(plan.MoldMaterial, sizeof plan.MoldMaterial, "plastic");
    plan.PlanProductCount = 1000;
    plan.UnitCount = 10;
    plan.PlanScheduleStatus = 10;
    plan.GoodProductCount = 100;
    plan.BadProductCount = 10;
    plan.FactBeginDate = 11119109;
    plan.FactBeginTime = 1222212112121ull;
    // A plan that is already stored (a second run) is still made current;
    // one that could not be stored is not found and changes nothing.
    CkuvManufacturePlan::instance()->savePlan(plan);
    CkuvManufacturePlan::instance()->setCurrentPlan("sz000003");

    const int code = CkuvApplication::exec();
    window.reset();
    link.reset();
    CkuvDBStorageFactory::shutdown();
    CkuvDBFactory::shutdown();
    return code;
}
