// Every class of the window library that records itself in the class-name
// chain answers its own name from className(), whatever it derives from.

#include "window/styles/kuvcommonstyle.h"
#include "window/styles/kuvstylesheetstyle.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/buttons/kuvabstractbutton.h"
#include "window/widgets/buttons/kuvcheckbox.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/buttons/kuvradiobutton.h"
#include "window/widgets/buttons/kuvtoolbutton.h"
#include "window/widgets/containers/kuvabstractscrollarea.h"
#include "window/widgets/containers/kuvmainwindow.h"
#include "window/widgets/containers/kuvscrollarea.h"
#include "window/widgets/containers/kuvsplitter.h"
#include "window/widgets/containers/kuvstackedwidget.h"
#include "window/widgets/containers/kuvtabbar.h"
#include "window/widgets/containers/kuvtabwidget.h"
#include "window/widgets/core/kuvfocusframe.h"
#include "window/widgets/core/kuvsizegrip.h"
#include "window/widgets/core/kuvsplashscreen.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidgetresizehandler.h"
#include "window/widgets/display/kuvframe.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/display/kuvmovie.h"
#include "window/widgets/display/kuvprogressbar.h"
#include "window/widgets/inputs/kuvabstractslider.h"
#include "window/widgets/inputs/kuvabstractspinbox.h"
#include "window/widgets/inputs/kuvcombobox.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvscrollbar.h"
#include "window/widgets/inputs/kuvslider.h"
#include "window/widgets/inputs/kuvspinbox.h"
#include "window/widgets/inputs/kuvvalidator.h"
#include "window/widgets/layouts/kuvboxlayout.h"
#include "window/widgets/layouts/kuvgridlayout.h"
#include "window/widgets/layouts/kuvstackedlayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Zarvik;

namespace {

// Makes the object under test; objects given the host die with it, others
// are handed back in owned.
typedef std::function<CkuvObject *(CkuvWidget *host, std::unique_ptr<CkuvObject> &owned)> Maker;

// For classes whose constructor takes the parent alone. The host owns the new object, so owned
// stays empty; filling it as well would delete the object twice.
template <typename T> Maker child()
{
    return [](CkuvWidget *host, std::unique_ptr<CkuvObject> &) -> CkuvObject * { return new T(host); };
}

// For classes made without a parent. No host will delete the object, so owned takes it at once and
// the caller gets a plain pointer that is valid only as long as owned holds it.
template <typename T> Maker alone()
{
    return [](CkuvWidget *, std::unique_ptr<CkuvObject> &owned) -> CkuvObject * {
        owned.reset(new T);
        return owned.get();
    };
}

} // namespace

// Each object is asked through a CkuvObject pointer, so the answer has to come from the object
// itself and not from the type the caller sees. A new class needs one more row: child if it is
// built from a parent alone, alone if it has a default constructor, or a lambda of its own if it
// needs other arguments.
TEST(ClassName, IsTheMostDerivedClass)
{
    // Set up before the first widget is made and kept until the last case has cleaned up.
    kuvtest::WindowSystem ws;
    struct Case {
        // Serves both as the expected answer and as the label that tells which row failed.
        const char *name;
        Maker make;
    } cases[] = {
        {"CkuvWidget", child<CkuvWidget>()},
        {"CkuvCommonStyle", alone<CkuvCommonStyle>()},
        {"CkuvStyleSheetStyle", alone<CkuvStyleSheetStyle>()},
        {"CkuvFrame", child<CkuvFrame>()},
        {"CkuvLabel", child<CkuvLabel>()},
        {"CkuvProgressBar", child<CkuvProgressBar>()},
        {"CkuvMovie", alone<CkuvMovie>()},
        {"CkuvPushButton", child<CkuvPushButton>()},
        {"CkuvCheckBox", child<CkuvCheckBox>()},
        {"CkuvRadioButton", child<CkuvRadioButton>()},
        {"CkuvToolButton", child<CkuvToolButton>()},
        {"CkuvButtonGroup", child<CkuvButtonGroup>()},
        {"CkuvAbstractSlider", child<CkuvAbstractSlider>()},
        {"CkuvSlider", child<CkuvSlider>()},
        {"CkuvScrollBar", child<CkuvScrollBar>()},
        {"CkuvAbstractSpinBox", child<CkuvAbstractSpinBox>()},
        {"CkuvSpinBox", child<CkuvSpinBox>()},
        {"CkuvDoubleSpinBox", child<CkuvDoubleSpinBox>()},
        {"CkuvComboBox", child<CkuvComboBox>()},
        {"CkuvLineEdit", child<CkuvLineEdit>()},
        {"CkuvIntValidator", alone<CkuvIntValidator>()},
        {"CkuvDoubleValidator", alone<CkuvDoubleValidator>()},
        {"CkuvRegExpValidator", alone<CkuvRegExpValidator>()},
        {"CkuvAbstractScrollArea", child<CkuvAbstractScrollArea>()},
        {"CkuvScrollArea", child<CkuvScrollArea>()},
        {"CkuvStackedWidget", child<CkuvStackedWidget>()},
        {"CkuvTabBar", child<CkuvTabBar>()},
        {"CkuvTabWidget", child<CkuvTabWidget>()},
        {"CkuvSplitter", child<CkuvSplitter>()},
        {"CkuvSplitterHandle",
         [](CkuvWidget *host, std::unique_ptr<CkuvObject> &) -> CkuvObject * {
             // A handle needs an orientation and a splitter, which child cannot supply. The
             // splitter is given the host as its parent, so owned has nothing to hold.
             return new CkuvSplitterHandle(KUV::Horizontal, new CkuvSplitter(host));
         }},
        {"CkuvMainWindow", child<CkuvMainWindow>()},
        {"CkuvMainWindowLayout",
         [](CkuvWidget *host, std::unique_ptr<CkuvObject> &) -> CkuvObject * {
             // The main window makes this layout itself, so it is fetched from a new window
             // instead of being constructed here. It belongs to that window and must not go into
             // owned.
             return (new CkuvMainWindow(host))->layout();
         }},
        {"CkuvHBoxLayout", child<CkuvHBoxLayout>()},
        {"CkuvVBoxLayout", child<CkuvVBoxLayout>()},
        {"CkuvBoxLayout",
         [](CkuvWidget *host, std::unique_ptr<CkuvObject> &) -> CkuvObject * {
             // This constructor wants a direction before the parent, so child does not fit. The
             // row checks that the base class answers its own name, and not that of the horizontal
             // or vertical layout above.
             return new CkuvBoxLayout(CkuvBoxLayout::TopToBottom, host);
         }},
        {"CkuvGridLayout", child<CkuvGridLayout>()},
        {"CkuvStackedLayout", child<CkuvStackedLayout>()},
        {"CkuvSizeGrip", child<CkuvSizeGrip>()},
        {"CkuvFocusFrame", child<CkuvFocusFrame>()},
        {"CkuvWidgetResizeHandler", child<CkuvWidgetResizeHandler>()},
        {"CkuvSplashScreen", alone<CkuvSplashScreen>()},
    };
    // Every row gets a new host, so a layout is always set on a widget that has none yet, and
    // nothing is left over from the row before.
    for (const Case &c : cases) {
        CkuvWidget host;
        // Declared after the host, so an object held here is destroyed before the host is.
        std::unique_ptr<CkuvObject> owned;
        CkuvObject *o = c.make(&host, owned);
        // The lines below use the pointer, so a null one ends the whole test; the later checks
        // only note a failure and let the remaining rows run.
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->className(), c.name);
        // A class counts as inheriting itself, so its own name must be found as well as the names
        // of its bases.
        EXPECT_TRUE(o->inherits(c.name)) << c.name;
    }
}
