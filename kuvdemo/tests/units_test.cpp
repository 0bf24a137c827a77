// The demonstration's units in the test's own process, on one window
// system: the property object, the settings report, the layout screen's
// data-sensor lines, the stack's paging, the form-switching window, the
// generated form, the thread test, the dialog and the speed dial.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "kernel/tests/kuvlooptest.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/kuvtimer.h"
#include "kuvdemo/consoletest.h"
#include "kuvdemo/dialog.h"
#include "kuvdemo/form.h"
#include "kuvdemo/formswitch.h"
#include "kuvdemo/kuvthreadtest.h"
#include "kuvdemo/layout.h"
#include "kuvdemo/propertyunit.h"
#include "kuvdemo/speeddial.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/buttons/kuvradiobutton.h"
#include "window/widgets/containers/kuvstackedwidget.h"
#include "window/widgets/dialogs/kuvdialogbuttonbox.h"
#include "window/widgets/inputs/kuvspinbox.h"

#include "ui_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>

using namespace Zarvik;

namespace {

// Runs the demonstration's units inside the test process, by calling their methods directly,
// emitting a button's signal or sending an event, and then compares printed text, widget state or
// pixels from a window's backing store. The environment registered here is owned by gtest and
// holds the one window system, which the fixture fetches before each test body so that widgets can
// be built there. Posted work runs only when a test pumps or flushes it, or while a modal dialog
// runs its own loop. Widgets without a ui pointer are looked up by name below their parent.
const testing::Environment *const windowSystemOwner = testing::AddGlobalTestEnvironment(new kuvtest::SharedWindowSystem);

class Units : public testing::Test {
protected:
    void SetUp() override { kuvtest::SharedWindowSystem::get(); }
};

template <typename T>
T *child(CkuvObject *root, const std::string &name)
{
    // Depth first, children in order: with duplicate names the first one met wins, which is why
    // callers narrow the root. The root itself is not tested. A child with the right name but
    // another type does not end the search; its own children are still visited.
    for (CkuvObject *o : root->children()) {
        if (o->name() == name && dynamic_cast<T *>(o))
            return dynamic_cast<T *>(o);
        if (T *found = child<T>(o, name))
            return found;
    }
    return nullptr;
}

} // namespace

// "long" and "ulong" travel as the platform's long: a negative value comes
// back whole, and one that does not fit the 32 bits kept is refused.
TEST_F(Units, LongPropertiesKeepTheirSignAndRefuseWhatDoesNotFit)
{
    PropertyUnit unit;
    ASSERT_TRUE(unit.setProperty("longValue", CkuvVariant(-5)));
    EXPECT_EQ(unit.property("longValue").toLongLong(), -5);
    // 4000000000 lies above 2147483647 but below 2^32, so it comes back whole only if nothing on
    // the way squeezes it through a signed 32-bit integer.
    ASSERT_TRUE(unit.setProperty("uLongValue", CkuvVariant(4000000000u)));
    EXPECT_EQ(unit.property("uLongValue").toULongLong(), 4000000000ull);
    // The stored value is what counts here, not the call's answer: cut to 32 bits, 5000000000
    // would be kept as 705032704, while a refusal leaves the earlier -5.
    unit.setProperty("longValue", CkuvVariant(5000000000ll));
    EXPECT_EQ(unit.property("longValue").toLongLong(), -5);
}

TEST_F(Units, PropertyAccessAnswersByExactName)
{
    PropertyUnit unit;
    int cell = 7;
    void *argv[] = {&cell};
    // The property exists and has a type name, yet reading it answers false. The 7 in cell acts as
    // a marker: compared at the end, it shows that no refused read wrote through argv.
    EXPECT_FALSE(unit.kuv_metacall(CkuvMetaProperty::ReadProperty, "reregisterTimers", argv));
    EXPECT_TRUE(unit.kuv_metacall(CkuvMetaProperty::ExistsProperty, "reregisterTimers", argv));
    std::string type;
    void *typeArgv[] = {&type};
    EXPECT_TRUE(unit.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "reregisterTimers", typeArgv));
    EXPECT_EQ(type, "void*");
    EXPECT_FALSE(unit.kuv_metacall(CkuvMetaProperty::ReadProperty, "intvalue", argv));
    EXPECT_FALSE(unit.kuv_metacall(CkuvMetaProperty::ExistsProperty, "IntValue", argv));
    EXPECT_FALSE(unit.kuv_metacall(CkuvMetaProperty::ReadProperty, "intValue", nullptr));
    EXPECT_EQ(cell, 7);

    // Writing the unsigned 64-bit value prints first, also when unchanged.
    kuvtest::StdoutCapture out;
    // 2^64 - 1, the largest value: printed through a signed 64-bit type it would come out as -1.
    unsigned long long same = 18446744073709551615ull;
    void *writeArgv[] = {&same};
    EXPECT_TRUE(unit.kuv_metacall(CkuvMetaProperty::WriteProperty, "uLongLongValue", writeArgv));
    EXPECT_EQ(out.text(), "val: 18446744073709551615\n");

    std::ostringstream s;
    CkuvPolygon polygon;
    s << polygon << '|' << CkuvRect(20, 20, 400, 400);
    polygon.append(CkuvPoint(10, 10));
    polygon.append(CkuvPoint(20, 20));
    polygon.append(CkuvPoint(30, 30));
    s << '|' << polygon;
    // A polygon prints its point count and then every coordinate without separators: 3, then 10
    // 10, 20 20 and 30 30, run together as 3101020203030. An empty one prints just 0, while a
    // rectangle puts spaces between its four numbers.
    EXPECT_EQ(s.str(), "0|20 20 400 400|3101020203030");
}

// The protocol ids print in hexadecimal; integers printed afterwards are
// decimal again.
TEST_F(Units, SettingsReportLeavesTheStreamDecimal)
{
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("kuvdemosettings"));
    ASSERT_EQ(::system("mkdir -p ilom/send x/y"), 0);
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before it is read. The id 10 also checks the parsing: taken as decimal ten, it would print
    // as a.
    std::ofstream("ilom/send/protocol.ini") << "[List]\n1\\id=ff\n2\\id=10\nsize=2\n";
    // The settings are looked up two levels above the working folder, so the run has to start from
    // x/y. The file is written first because its path here is relative to the scratch folder.
    ASSERT_EQ(::chdir("x/y"), 0);
    std::string text;
    {
        kuvtest::StdoutCapture out;
        settingsTests();
        // Printed right after the report on the same stream: a hexadecimal flag left set would
        // turn this 42 into 2a.
        std::cout << 42 << std::endl;
        text = out.text();
    }
    EXPECT_EQ(text, "===================style sheet===============\nPoints/fullScreen\nPoints/touch\n"
                    "arraysize: 2\nvalue: ff\nvalue: 10\n42\n");

    // A size beyond what a frame of the link carries (2^31 - 1): one line,
    // and no loop over two thousand million absent entries.
    ASSERT_EQ(::chdir("../.."), 0);
    // Opening the file again truncates it, so nothing of the first list remains. One entry is
    // really present, which shows that an oversized list is dropped whole and not cut down to what
    // exists.
    std::ofstream("ilom/send/protocol.ini") << "[List]\n1\\id=ff\nsize=2147483647\n";
    ASSERT_EQ(::chdir("x/y"), 0);
    {
        kuvtest::StdoutCapture out;
        settingsTests();
        text = out.text();
    }
    // Comparison starts at the refusal message, skipping the headings checked above. Were the
    // message absent, find() would give npos and substr() would throw, which also fails the test.
    EXPECT_EQ(text.substr(text.find("settingsTests")),
              "settingsTests: protocol.ini: array List of size 2147483647 refused: a frame carries at most 8171 "
              "entries\narraysize: 0\n");
    EXPECT_TRUE(dir.leave());
}

// Each kind prints its value in its own format; a null event prints nothing.
TEST_F(Units, LayoutPrintsEachSensorKindInItsFormat)
{
    Layout layout(nullptr);
    kuvtest::StdoutCapture out;
    // Sent before the others, so that anything printed for it would stand ahead of the first
    // expected line.
    layout.dataSensorEvent(nullptr);
    CkuvDoubleDataSensorEvent d(1001, 100.98, CkuvDataSensorEvent::Merge);
    CkuvIntDataSensorEvent i(1005, 1006, CkuvDataSensorEvent::Merge);
    // The values are picked to expose a wrong cast: 5000000000 cut to 32 bits gives 705032704, and
    // 4000000000 read as a signed int gives -294967296.
    CkuvUInt64DataSensorEvent big(1, 5000000000ull, CkuvDataSensorEvent::NoMerge);
    CkuvInt64DataSensorEvent negative(1, -5000000000ll, CkuvDataSensorEvent::NoMerge);
    CkuvUIntDataSensorEvent u(1, 4000000000u, CkuvDataSensorEvent::NoMerge);
    CkuvBoolDataSensorEvent b(1, true, CkuvDataSensorEvent::NoMerge);
    // The list type is spelled out because the elements are pointers to different classes, from
    // which no common type would be deduced.
    for (CkuvDataSensorEvent *e : std::initializer_list<CkuvDataSensorEvent *>{&d, &i, &big, &negative, &u, &b})
        layout.dataSensorEvent(e);
    EXPECT_EQ(out.text(), "dataSensorEvent uid=1001 100.980000....\n"
                          "dataSensorEvent uid=1005 1006....\n"
                          "dataSensorEvent uid=1 5000000000....\n"
                          "dataSensorEvent uid=1 -5000000000....\n"
                          "dataSensorEvent uid=1 4000000000....\n"
                          "dataSensorEvent uid=1 1....\n");
}

TEST_F(Units, LayoutScreenChecksItsLastRadioButtonOnly)
{
    // Nothing is shown or clicked here, so the checked state is what construction alone leaves
    // behind.
    Layout layout(nullptr);
    for (const char *n : {"btn", "btn1", "btn2"})
        EXPECT_FALSE(child<CkuvRadioButton>(&layout, n)->isChecked()) << n;
    EXPECT_TRUE(child<CkuvRadioButton>(&layout, "btn3")->isChecked());
}

TEST_F(Units, StackPagesStopAtBothEnds)
{
    Stack stack(nullptr);
    CkuvStackedWidget *pages = child<CkuvStackedWidget>(&stack, "stacked");
    ASSERT_NE(pages, nullptr);
    stack.prevClicked();
    EXPECT_EQ(pages->currentIndex(), 0);
    // With three pages, the third step forward finds index 2 already reached and must neither wrap
    // to 0 nor run past the end.
    const int after[] = {1, 2, 2};
    for (int expected : after) {
        stack.nextClicked();
        EXPECT_EQ(pages->currentIndex(), expected);
    }
    // Two steps back from index 2 lead to 0, the starting point the button check below needs.
    stack.prevClicked();
    stack.prevClicked();
    EXPECT_EQ(pages->currentIndex(), 0);
    // The button reacts on its press.
    child<CkuvPushButton>(&stack, "pushbtn1")->transmit<void>("pressed()");
    // Starting from page 0 makes the step visible; on the last page a working button would leave
    // the index as it was.
    EXPECT_EQ(pages->currentIndex(), 1);
}

TEST_F(Units, FormSwitchDecidesByTheButtonsName)
{
    FormSwitch window(nullptr);
    // One letter for each screen that would show, so two at once give a string such as LS and none
    // gives an empty one. Visibility is asked relative to the window because the window itself is
    // never shown in this test.
    auto visible = [&] {
        return std::string(window.layoutScreen->isVisibleTo(&window) ? "L" : "") +
               (window.splitterScreen->isVisibleTo(&window) ? "S" : "") +
               (window.stackScreen->isVisibleTo(&window) ? "K" : "");
    };
    EXPECT_EQ(visible(), "L");
    // The stack screen has buttons of the same names: the toolbar's.
    CkuvPushButton *first = child<CkuvPushButton>(child<CkuvFrame>(&window, "toolbar"), "pushbtn");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isChecked());
    // A button that is not part of the window, so only its name can steer the switch.
    CkuvPushButton stranger(nullptr);
    const struct {
        const char *name;
        const char *shown;
    } steps[] = {{"pushbtn1", "S"}, {"pushbtn2", "K"}, {"pushbtn3", "K"}, {"pushbtn", "L"}, {"other", "L"}};
    for (const auto &s : steps) {
        stranger.setName(s.name);
        window.click(&stranger);
        EXPECT_EQ(visible(), s.shown) << s.name;
    }
    window.click(nullptr);
    EXPECT_EQ(visible(), "L");
    EXPECT_FALSE(window.eventFilter(window.stackScreen, nullptr));
}

TEST_F(Units, GeneratedFormPressClicksTheRadioButton)
{
    Form form(nullptr);
    EXPECT_EQ(form.name(), "Form");
    EXPECT_EQ(form.windowTitle(), "Form");
    EXPECT_EQ(form.width(), 451);
    EXPECT_EQ(form.height(), 627);
    EXPECT_FALSE(form.ui->spinBox->isEnabled());
    EXPECT_TRUE(form.ui->radioButton_3->isEnabled());
    EXPECT_EQ(form.ui->radioButton_3->minimumSize(), CkuvSize(120, 40));
    EXPECT_EQ(form.ui->radioButton_3->maximumSize(), CkuvSize(300, 81));
    EXPECT_EQ(form.ui->radioButton->font().fontSize(), 20);
    EXPECT_EQ(form.ui->checkBox->font().fontSize(), 21);
    EXPECT_FALSE(form.ui->radioButton->isChecked());
    // Emits the signal directly, without a mouse event. The radio button was found unchecked just
    // before, so its new state comes from this press.
    form.ui->pushButton->transmit<void>("pressed()");
    EXPECT_TRUE(form.ui->radioButton->isChecked());
}

// The counter starts at 0 whatever the memory held before.
TEST_F(Units, ThreadTestCountsFromZero)
{
    alignas(CkuvThreadTest) unsigned char storage[sizeof(CkuvThreadTest)];
    // Fills the memory with a known non-zero pattern before the object is built in it; fresh
    // memory may happen to be zero and would hide a counter that the constructor does not set.
    std::memset(storage, 0xab, sizeof storage);
    CkuvThreadTest *t = new (storage) CkuvThreadTest(nullptr);
    std::string text;
    {
        kuvtest::StdoutCapture out;
        // The arguments 9, 0 and -1 leave no trace in the output: the count rises by one per call
        // whatever is passed.
        t->printHello(9);
        t->printHello(0);
        t->printHello(-1);
        text = out.text();
    }
    // The object was built in a local buffer, so its destructor is called by hand; delete would
    // try to free memory that never came from the heap.
    t->~CkuvThreadTest();
    EXPECT_EQ(text, "print Hello count: 0\nprint Hello count: 1\nprint Hello count: 2\n");
}

namespace {

class Receiver : public CkuvObject {
public:
    void dataSensorEvent(CkuvDataSensorEvent *e) override
    {
        // Other event kinds, and a null event, fail the cast and are ignored. Values are appended
        // in order of arrival, so an event delivered twice would show as a second entry.
        if (const CkuvIntDataSensorEvent *i = dynamic_cast<CkuvIntDataSensorEvent *>(e))
            values.push_back(i->value());
    }
    std::vector<int> values;
};

} // namespace

TEST_F(Units, ThreadPostsOneEventAndRunsItsLoop)
{
    Receiver r;
    // Bound before the thread starts, since its event could otherwise arrive while nobody is
    // registered for 1005.
    CkuvApplicationPlus::dataSensor()->bind(1005, &r);
    CkuvThreadTest t(nullptr);
    t.start();
    EXPECT_TRUE(kuvtest::pumpUntil([&] { return !r.values.empty(); }));
    t.quit();
    EXPECT_TRUE(t.wait());
    // Once the thread has ended it can post nothing more; this flush delivers whatever is still
    // queued, so the comparison proves exactly one event and not merely a first one.
    kuvtest::flushPosted();
    EXPECT_EQ(r.values, std::vector<int>{1006});
    // The data sensor is shared by the application and was given the address of a local object, so
    // the binding has to go before r does.
    CkuvApplicationPlus::dataSensor()->unbind(1005, &r);
}

// OK and Cancel end a modal run of the dialog with their result.
TEST_F(Units, DialogButtonsEndItsModalRun)
{
    for (int which : {int(CkuvDialogButtonBox::Ok), int(CkuvDialogButtonBox::Cancel)}) {
        Dialog dialog(nullptr);
        EXPECT_EQ(dialog.width(), 400);
        EXPECT_EQ(dialog.height(), 300);
        EXPECT_EQ(dialog.ui->buttonBox->geometry(), CkuvRect(30, 140, 341, 32));
        CkuvPushButton *button = dialog.ui->buttonBox->button(CkuvDialogButtonBox::StandardButton(which));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(dialog.ui->buttonBox->buttons().size(), 2);
        CkuvTimer timer;
        timer.setSingleShot(true);
        // exec() does not return until the dialog ends, so the click is arranged beforehand and
        // fires from the dialog's own loop.
        CkuvConnection::connection(&timer, "timeOut()", &dialog, std::function<void()>([button] { button->click(); }));
        timer.start(10);
        EXPECT_EQ(dialog.exec(), which == CkuvDialogButtonBox::Ok ? 1 : 0);
    }
}

TEST_F(Units, SpeedDialKeepsItsLabel)
{
    SpeedDial dial(nullptr);
    EXPECT_EQ(dial.label(), CkuvString("km/h"));
    dial.setLabel("mph");
    EXPECT_EQ(dial.label(), CkuvString("mph"));
}

namespace {

// A shown widget's picture, from its window's backing store.
CkuvImage picture(CkuvWidget &w)
{
    // update() only requests a repaint; flushing the posted events carries it out, so that the
    // store read next holds the current picture.
    w.update();
    kuvtest::flushPosted();
    const CkuvImage *store = w.window()->backingStore();
    if (!store)
        return CkuvImage();
    // The store covers the whole window, so the widget's place inside it is needed to cut out its
    // part; for a top-level widget that is (0, 0).
    const CkuvPoint at = w.mapTo(w.window(), CkuvPoint(0, 0));
    return store->copy(CkuvRect(at.x(), at.y(), w.width(), w.height()));
}

// Pixels in `box` of `image` that pass `test`.
template <typename F>
int count(const CkuvImage &image, const CkuvRect &box, F test)
{
    int n = 0;
    // Both limits are inclusive. The box must lie within the image, whose pixels are read as
    // 32-bit values without a bounds check.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const kuint32 c = reinterpret_cast<const kuint32 *>(image.scanLine(y))[x];
            // The pixel is split into 8-bit channels: 0x006aff, for example, reaches the test as
            // 0, 106, 255.
            n += test(int(c >> 16) & 0xff, int(c >> 8) & 0xff, int(c) & 0xff) ? 1 : 0;
        }
    return n;
}

} // namespace

// The label sits at the bottom of the scale's inner area, centred, in the
// font's colour (black here); the centre above it holds no text.
TEST_F(Units, SpeedDialDrawsItsLabelAtTheBottomCentre)
{
    SpeedDial dial(nullptr);
    dial.setGeometry(CkuvRect(0, 0, 300, 300));
    dial.show();
    const CkuvImage image = picture(dial);
    ASSERT_FALSE(image.isNull());
    image.toPng(kuvtest::pngPath("kuvdemo_speeddial.png"));
    auto ink = [](int r, int g, int b) { return r < 60 && g < 60 && b < 60; };
    // The box is centred on x = 150, the middle of the 300-pixel dial. A lower bound of ten dark
    // pixels leaves the exact glyph shapes open.
    EXPECT_GT(count(image, CkuvRect(125, 225, 50, 30), ink), 10);
    EXPECT_EQ(count(image, CkuvRect(160, 170, 40, 40), ink), 0);
    // The face's translucent green beside the scale.
    const kuint32 face = reinterpret_cast<const kuint32 *>(image.scanLine(150))[10];
    EXPECT_GT(int(face >> 8) & 0xff, int(face >> 16) & 0xff);
}

TEST_F(Units, DialogShowsOkAndCancelInOneRow)
{
    Dialog dialog(nullptr);
    dialog.show();
    const CkuvImage image = picture(dialog);
    ASSERT_FALSE(image.isNull());
    image.toPng(kuvtest::pngPath("kuvdemo_dialog.png"));
    CkuvPushButton *ok = dialog.ui->buttonBox->button(CkuvDialogButtonBox::Ok);
    CkuvPushButton *cancel = dialog.ui->buttonBox->button(CkuvDialogButtonBox::Cancel);
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancel->text(), "Cancel");
    // Both positions are mapped to the dialog, which gives them a common origin for comparing rows
    // and for the containment check against the box's geometry.
    EXPECT_EQ(ok->mapTo(&dialog, CkuvPoint(0, 0)).y(), cancel->mapTo(&dialog, CkuvPoint(0, 0)).y());
    EXPECT_TRUE(CkuvRect(30, 140, 341, 32).contains(CkuvRect(ok->mapTo(&dialog, CkuvPoint(0, 0)), ok->size())));
    dialog.hide();
}

// Building the main window waits in its modal dialog until the dialog
// ends (here its Cancel, clicked from the loop that the dialog runs).
TEST_F(Units, MainWindowWaitsForItsDialogAndTakesTheFormAsCentre)
{
    bool sawDialog = false;
    CkuvTimer timer;
    timer.setSingleShot(true);
    // The timer serves as its own receiver because the dialog does not exist yet; the main
    // window's constructor creates it. The flag is set only if a Dialog is the active modal widget
    // when the timer fires.
    CkuvConnection::connection(&timer, "timeOut()", &timer, std::function<void()>([&sawDialog] {
        Dialog *d = dynamic_cast<Dialog *>(CkuvApplication::activeModalWidget());
        if (d) {
            sawDialog = true;
            d->ui->buttonBox->button(CkuvDialogButtonBox::Cancel)->click();
        }
    }));
    // Has to be started before the window is built: the constructor blocks in the dialog, and this
    // single shot is what ends it.
    timer.start(10);
    MainWindow window(nullptr);
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(window.name(), "MainWindow");
    EXPECT_EQ(window.windowTitle(), "MainWindow");
    EXPECT_EQ(window.width(), 560);
    EXPECT_EQ(window.height(), 800);
    EXPECT_NE(dynamic_cast<Form *>(window.centralWidget()), nullptr);
    EXPECT_EQ(window.ui->centralWidget->parentWidget(), &window);

    // A press resizes it to 600..799 by 400..479.
    CkuvMouseEvent press(CkuvEvent::MouseButtonPress, CkuvPoint(5, 5), CkuvPoint(5, 5), 1, 1, 0);
    CkuvApplicationPlus::sendEvent(&window, &press);
    // Bounds instead of exact sizes. The starting size of 560 by 800 lies outside both ranges, so
    // a press that changed nothing would fail.
    EXPECT_GE(window.width(), 600);
    EXPECT_LE(window.width(), 799);
    EXPECT_GE(window.height(), 400);
    EXPECT_LE(window.height(), 479);
}

// Only forms named "form" and "form1" jump when pressed.
TEST_F(Units, FormJumpsOnlyUnderItsTwoNames)
{
    CkuvWidget area(nullptr, 0);
    area.resize(800, 600);
    const struct {
        const char *name;
        // The one-pixel range for "Form" means it must stay at (7, 9). The other two cover x 400
        // to 599 with y 200 to 279, and x 100 to 299 with y 80 to 159; they neither overlap nor
        // contain the starting point, so a missing or mixed-up jump is caught.
        CkuvRect range;
    } cases[] = {{"Form", CkuvRect(7, 9, 1, 1)}, {"form1", CkuvRect(400, 200, 200, 80)}, {"form", CkuvRect(100, 80, 200, 80)}};
    for (const auto &c : cases) {
        Form *form = new Form(&area);
        form->move(7, 9);
        form->setName(c.name);
        CkuvMouseEvent press(CkuvEvent::MouseButtonPress, CkuvPoint(1, 1), CkuvPoint(1, 1), 1, 1, 0);
        // Delivered at once and not queued, so the new position can be read on the next line.
        CkuvApplicationPlus::sendEvent(form, &press);
        EXPECT_TRUE(c.range.contains(form->pos())) << c.name;
        delete form;
    }
}
