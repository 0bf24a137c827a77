// The machine, combined and curve pages of the panel, built headless on the
// memory frame: form contents and focus order, what each page shows on
// screen, what edits by touch and keys write, the tabs of the combined pages
// (switched by taps), and the curves the clamp curve page draws.

#include "kernel/kuvconnection.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "moldhmi/chargecurve.h"
#include "moldhmi/clamp.h"
#include "moldhmi/clampcurve.h"
#include "moldhmi/combinedpage.h"
#include "moldhmi/dcharge.h"
#include "moldhmi/eje.h"
#include "moldhmi/hmifont.h"
#include "moldhmi/inje.h"
#include "moldhmi/injecurve.h"
#include "moldhmi/nozzle.h"
#include "moldhmi/overview.h"
#include "moldhmi/customslider.h"
#include "moldhmi/tests/support/kuvpaneltap.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "plot/widgets/kuvplot.h"
#include "plot/items/kuvplotcurve.h"
#include "sensor/kuvdoublespinboxsensor.h"
#include "sensor/kuvspinboxsensor.h"
#include "sensor/tests/kuvsensortest.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/inputs/kuvcombobox.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/containers/kuvtabbar.h"
#include "window/widgets/containers/kuvtabwidget.h"

#include <sys/stat.h>

#include <functional>
#include <memory>

using namespace Zarvik;
using kuvtest::SensorTest;

namespace {

using Factory = std::function<CkuvWidget *()>;

// Searches depth first: a child is tried, then everything below it, before its next sibling. A
// name match of another type does not end the search, which goes on below that object and beyond
// it. The first hit wins, so where a page and a page inside it share a name, the order of the
// children decides which is returned.
template <class T>
T *child(CkuvObject *root, const std::string &name)
{
    for (CkuvObject *c : root->children()) {
        if (c->name() == name)
            if (T *t = dynamic_cast<T *>(c))
                return t;
        if (T *t = child<T>(c, name))
            return t;
    }
    return nullptr;
}

// Only the page's own children, not those of the pages it hosts.
template <class T>
T *own(CkuvObject *root, const std::string &name)
{
    // No descent here: the combined pages number their value boxes ckuvDoubleSpinBoxSensor_N just
    // as the machine pages do, and a deep search could return a hosted page's box instead. A child
    // with the right name but another type is passed over.
    for (CkuvObject *c : root->children())
        if (c->name() == name)
            if (T *t = dynamic_cast<T *>(c))
                return t;
    return nullptr;
}

// The classes are asked for by name, so the sensor variants derived from these bases count as
// fields too.
bool isField(CkuvWidget *w) { return w->inherits("CkuvAbstractSpinBox") || w->inherits("CkuvComboBox"); }

// The fields of a page in the order the focus chain visits them.
std::vector<std::string> focusOrder(CkuvWidget *page)
{
    std::vector<std::string> out;
    // The chain is a ring that leads back to the page, which ends the walk; the null test covers a
    // chain that breaks off. Labels and other widgets on the way are skipped, as are fields that
    // lie outside the page.
    for (CkuvWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (isField(w) && page->isAncestorOf(w))
            out.push_back(w->name());
    return out;
}

// Names of the decimal inputs first to last: N = 1 has no number.
std::vector<std::string> inputs(std::vector<int> numbers)
{
    std::vector<std::string> out;
    // The numbers keep the order given, so inputs({2, 1}) yields ckuvDoubleSpinBoxSensor_2 and
    // then ckuvDoubleSpinBoxSensor. The expected focus orders rely on this.
    for (int n : numbers)
        out.push_back(n == 1 ? "ckuvDoubleSpinBoxSensor" : "ckuvDoubleSpinBoxSensor_" + std::to_string(n));
    return out;
}

// Both ends are included: range(2, 22) holds 21 numbers. With from greater than to the result is
// empty.
std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int n = from; n <= to; ++n)
        out.push_back(n);
    return out;
}

// Joins name lists so that a focus order can be written as a sum of runs. The left list is taken
// by value and returned, so sums chain and no operand is changed.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A widget's own geometry is relative to its parent, which may be a frame inside the page. Mapping
// the top left corner to the page gives one system of coordinates whatever the nesting; the size
// is taken over as it is.
CkuvRect geometryIn(CkuvWidget *w, CkuvWidget *page)
{
    return CkuvRect(w->mapTo(page, CkuvPoint(0, 0)), w->size());
}

// Shows a page as a window at the top left and composes it.
void showPage(CkuvWidget *page)
{
    page->move(0, 0);
    page->show();
    // The pixel checks read the frame directly, so the events posted by showing the page must have
    // been worked off before a caller looks at it.
    kuvtest::flushPosted();
}

// Fixture for the page tests. The using declaration makes windowSystem public, because the free
// function expectFieldShown calls it from outside the class. A fatal failure in SetUp keeps the
// test body from running, so no page is built without its font and pictures.
class PagesTest : public SensorTest {
public:
    using SensorTest::windowSystem;

protected:
    void SetUp() override
    {
        // The base set-up goes first: what follows needs the application it provides. The mkdir
        // below also fails if res is already there, so each test has to begin in a folder without
        // one.
        SensorTest::SetUp();
        // The panel's font, so that the pictures show the captions.
        CkuvApplication::setFont(CkuvFont(hmiFontFile()), nullptr);
        // Pictures for the image labels, in the page's relative folder.
        ASSERT_EQ(::mkdir("res", 0755), 0);
        // One plain picture serves for all the names; the tests ask whether a label has a picture,
        // not what it shows. The files must exist before a page is constructed, since FormDetails
        // expects a loaded pixmap straight after construction.
        CkuvImage img(48, 42, KUV::FormatArgb32);
        img.fill(CkuvRgba(0xc0, 0x30, 0x30));
        for (const char *f : {"moldclose", "moldopen", "inject", "hold", "eject_adv", "eject_back", "nozzleadv",
                              "nozzleret", "charge", "cool", "eject"})
            ASSERT_GE(img.toPng(std::string("res/") + f + ".png"), 0);
    }
};

// Pixels of the frame inside a widget's area that match.
int countPixels(const kuvtest::WindowSystem &ws, CkuvWidget *w, const std::function<bool(kuint32)> &match)
{
    // The frame is read in screen coordinates, hence the mapping of the widget's corner. What
    // counts is what the frame shows there, so another window lying over the widget would be
    // counted in its place.
    const CkuvPoint at = w->mapToGlobal(CkuvPoint(0, 0));
    int n = 0;
    for (int y = 0; y < w->height(); ++y)
        for (int x = 0; x < w->width(); ++x)
            n += match(ws.logicalPixel(at.x() + x, at.y() + y)) ? 1 : 0;
    return n;
}

// The top byte is masked off, so only the colour decides and not the alpha value.
bool white(kuint32 p) { return (p & 0xffffff) == 0xffffff; }
bool ink(kuint32 p) { return kuvtest::isDark(p); }

// A spin box on screen: a white field with its number in dark ink.
void expectFieldShown(CkuvWidget *field)
{
    SCOPED_TRACE(field->name());
    // The limits are loose enough for borders, buttons and any font: a field of 80 x 32 has 2560
    // pixels, of which more than 853 must be white and more than 8 dark. A field left blank fails
    // on the ink, one not drawn at all on at least one of the two.
    const int area = field->width() * field->height();
    EXPECT_GT(countPixels(PagesTest::windowSystem(), field, white), area / 3);
    EXPECT_GT(countPixels(PagesTest::windowSystem(), field, ink), 8);
}

// The page is held as a factory, not as a widget, so that it is built only when its turn comes,
// after SetUp has laid down the font and the pictures.
struct MachinePage {
    const char *name;
    Factory make;
    std::vector<std::string> focus;
};

// The focus lists follow the chain, not the numbering: on Clamp the input without a number comes
// last, on DCharge inputs 17 and 18 come after 24, and Nozzle has no input 9 between 8 and 10.
std::vector<MachinePage> machinePages()
{
    return {
        {"Clamp", [] { return new Clamp(nullptr); }, inputs(range(2, 22)) + inputs({1})},
        {"Inje", [] { return new Inje(nullptr); },
         std::vector<std::string>{"turnHoldMode"} + inputs(range(1, 22)) + inputs(range(45, 56))},
        {"DCharge", [] { return new DCharge(nullptr); }, inputs(range(2, 16)) + inputs(range(19, 24)) + inputs({17, 18})},
        {"Eje", [] { return new Eje(nullptr); },
         inputs(range(1, 12)) + std::vector<std::string>{"ckuvComboBox", "ckuvSpinBoxSensor"} + inputs({13})},
        {"Nozzle", [] { return new Nozzle(nullptr); },
         inputs(range(1, 8)) + inputs({10}) + std::vector<std::string>{"ckuvSpinBoxSensor", "ckuvSpinBoxSensor_2"}},
    };
}

TEST_F(PagesTest, MachinePagesSizeNamesAndFocusOrder)
{
    for (const MachinePage &m : machinePages()) {
        SCOPED_TRACE(m.name);
        // The page is destroyed at the end of each round, so it no longer covers the frame when
        // the next one is shown at the same place.
        std::unique_ptr<CkuvWidget> page(m.make());
        EXPECT_EQ(page->name(), m.name);
        EXPECT_EQ(page->size(), CkuvSize(696, 436));
        EXPECT_EQ(page->windowTitle(), "Form");
        EXPECT_EQ(focusOrder(page.get()), m.focus);
        showPage(page.get());
        windowSystem().savePng(std::string("moldhmi_") + m.name + ".png");
        // Every number field of the page is drawn where it lies.
        for (const std::string &name : m.focus) {
            CkuvWidget *f = child<CkuvWidget>(page.get(), name);
            ASSERT_NE(f, nullptr) << name;
            // Combo boxes are left out, as the check looks for ink inside the field and a list may
            // be empty: turnHoldMode has no entries when the form is built.
            if (f->inherits("CkuvAbstractSpinBox"))
                expectFieldShown(f);
        }
    }
}

TEST_F(PagesTest, FormDetails)
{
    Clamp clamp(nullptr);
    CkuvDoubleSpinBoxSensor *stroke = child<CkuvDoubleSpinBoxSensor>(&clamp, "ckuvDoubleSpinBoxSensor");
    ASSERT_NE(stroke, nullptr);
    // Rectangles are in page coordinates. For input 20 below, 120, 330 on the page less the
    // frame's 10, 230 puts it at 110, 100 inside the frame.
    EXPECT_EQ(geometryIn(stroke, &clamp), CkuvRect(140, 10, 160, 32));
    EXPECT_EQ(stroke->suffix(), "mm");
    // Open-group input 20 sits under the frame at 10, 230.
    EXPECT_EQ(geometryIn(child<CkuvWidget>(&clamp, "ckuvDoubleSpinBoxSensor_20"), &clamp), CkuvRect(120, 330, 80, 32));
    EXPECT_EQ(child<CkuvDoubleSpinBoxSensor>(&clamp, "ckuvDoubleSpinBoxSensor_11")->decimals(), 3);
    EXPECT_EQ(child<CkuvDoubleSpinBoxSensor>(&clamp, "ckuvDoubleSpinBoxSensor_22")->decimals(), 3);
    EXPECT_EQ(child<CkuvDoubleSpinBoxSensor>(&clamp, "ckuvDoubleSpinBoxSensor_12")->decimals(), 2);
    EXPECT_EQ(child<CkuvLabel>(&clamp, "ckuvLabel_19")->text(), "五段");
    EXPECT_EQ(child<CkuvLabel>(&clamp, "ckuvLabel_21")->text(), "一段");

    Inje inje(nullptr);
    EXPECT_EQ(child<CkuvComboBox>(&inje, "turnHoldMode")->count(), 0);
    for (int n : {21, 46, 48, 50, 53, 55, 56})
        EXPECT_EQ(child<CkuvDoubleSpinBoxSensor>(&inje, inputs({n})[0])->decimals(), 3) << n;
    EXPECT_EQ(geometryIn(child<CkuvWidget>(&inje, "segInje1"), &inje).x(), 570);
    EXPECT_EQ(geometryIn(child<CkuvWidget>(&inje, "segHold1"), &inje), CkuvRect(570, 290, 80, 32));

    DCharge charge(nullptr);
    // Page coordinates again: the label starts at 340 and input 21 at 330, so the caption begins
    // 10 pixels below the top edge of its field.
    EXPECT_EQ(geometryIn(child<CkuvWidget>(&charge, "ckuvLabel_28"), &charge).y(), 230 + 110);
    EXPECT_EQ(geometryIn(child<CkuvWidget>(&charge, "ckuvDoubleSpinBoxSensor_21"), &charge).y(), 230 + 100);

    Eje eje(nullptr);
    CkuvLabel *back = child<CkuvLabel>(&eje, "ckuvLabel_5");
    // A fatal check, because the next line dereferences the pixmap.
    ASSERT_NE(back->pixmap(), nullptr); // the empty caption leaves the picture
    EXPECT_FALSE(back->pixmap()->isNull());
    EXPECT_EQ(child<CkuvDoubleSpinBoxSensor>(&eje, "ckuvDoubleSpinBoxSensor_13")->decimals(), 2);
    EXPECT_EQ(child<CkuvDoubleSpinBoxSensor>(&eje, "ckuvDoubleSpinBoxSensor_9")->suffix(), "s");

    Nozzle nozzle(nullptr);
    CkuvDoubleSpinBoxSensor *hold = child<CkuvDoubleSpinBoxSensor>(&nozzle, "ckuvDoubleSpinBoxSensor_10");
    // This is the preset that UnboundFieldsWriteNothing relies on: the form sets a value other
    // than zero while it is being built.
    EXPECT_DOUBLE_EQ(hold->value(), 19000.0);
    EXPECT_DOUBLE_EQ(hold->maximum(), 65535.0);
    EXPECT_EQ(hold->suffix(), "bar");
    EXPECT_EQ(child<CkuvLabel>(&nozzle, "ckuvLabel_7")->text(), "四段");
    EXPECT_EQ(child<CkuvSpinBoxSensor>(&nozzle, "ckuvSpinBoxSensor")->maximum(), 99);
}

// Edited by touch and keys, a field without a data id changes on screen
// only: nothing reaches the storage's records.
TEST_F(PagesTest, UnboundFieldsWriteNothing)
{
    kuvpanel::Tapper tapper;
    // Counted before the page exists, so that a write caused by the preset during construction
    // would show in the comparison at the end.
    const unsigned before = records()->recordLogCount();
    Nozzle page(nullptr); // its preset value goes nowhere
    showPage(&page);
    CkuvDoubleSpinBoxSensor *speed = child<CkuvDoubleSpinBoxSensor>(&page, "ckuvDoubleSpinBoxSensor");
    // Four pixels from the right end of the text box, so that the tap sets the cursor behind the
    // old text and Backspace can eat it from the end.
    const CkuvPoint textAt = speed->lineEdit()->mapToGlobal(CkuvPoint(speed->lineEdit()->width() - 4, 10));
    ASSERT_TRUE(tapper.tap(textAt));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return speed->hasFocus(); }));
    const std::string old = speed->lineEdit()->text();
    // Two strokes more than the old text has bytes: "0.00" would get six. Strokes on an empty
    // field do no harm, whereas a digit left over would join the 42 typed next.
    for (size_t i = 0; i < old.size() + 2; ++i)
        ASSERT_TRUE(tapper.stroke(0x1003)); // Backspace
    ASSERT_TRUE(tapper.type("42"));
    // Return ends the entry, so the value can be read with the focus still on the field.
    ASSERT_TRUE(tapper.stroke(0x1004)); // Return
    EXPECT_DOUBLE_EQ(speed->value(), 42.0);
    kuvtest::flushPosted();
    expectFieldShown(speed);

    // Tapping the next field takes the focus from the first; a whole-number
    // field takes no decimal point.
    CkuvSpinBoxSensor *mode = child<CkuvSpinBoxSensor>(&page, "ckuvSpinBoxSensor");
    ASSERT_TRUE(tapper.tap(mode->lineEdit()->mapToGlobal(CkuvPoint(mode->lineEdit()->width() - 4, 10))));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return mode->hasFocus(); }));
    EXPECT_FALSE(speed->hasFocus());
    ASSERT_TRUE(tapper.type("1.5"));
    ASSERT_TRUE(tapper.stroke(0x1004));
    EXPECT_EQ(mode->lineEdit()->text().find('.'), std::string::npos);
    kuvtest::flushPosted();
    windowSystem().savePng("moldhmi_Nozzle_typed.png");
    // Compared only after both fields were edited and the posted events worked off, so a write
    // that is merely delayed is caught as well.
    EXPECT_EQ(records()->recordLogCount(), before);
}

// Counts the events that reach it and ignores what they carry. The test waits on this count
// instead of on a fixed time.
class Watcher : public CkuvObject {
public:
    void dataSensorEvent(CkuvDataSensorEvent *) override { ++seen; }
    int seen = 0;
};

// Posting only queues the value; it is delivered once the event loop runs, so callers pump until
// the watcher has counted it.
void post2(int value)
{
    CkuvApplicationPlus::dataSensor()->postValue(2, CkuvVariant(value), CkuvDataSensorEvent::Any,
                                                 CkuvDataSensorEvent::DataMerge(0));
}

TEST_F(PagesTest, ClampBindingsLiveAsLongAsThePage)
{
    Watcher watcher; // bound to id 2 beside the page, to know the tick came
    CkuvApplicationPlus::dataSensor()->bind(2, &watcher);
    Clamp *page = new Clamp(nullptr);
    CkuvDoubleSpinBoxSensor *stroke = child<CkuvDoubleSpinBoxSensor>(page, "ckuvDoubleSpinBoxSensor");
    // A mark that differs from both the posted 55 and the initial 0: if the event were shown in
    // the field, the value would no longer be 7.
    stroke->setValue(7);
    // Events of id 2 reach the two fields, which have no id of their own.
    post2(55);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return watcher.seen == 1; }));
    EXPECT_DOUBLE_EQ(stroke->value(), 7.0);
    EXPECT_DOUBLE_EQ(child<CkuvDoubleSpinBoxSensor>(page, "ckuvDoubleSpinBoxSensor_20")->value(), 0.0);
    // Deleted by hand in mid-test, because the destructor has to undo the page's bindings. One
    // left over would send the next event to a destroyed object.
    delete page;
    // Nothing is left bound: a later event reaches only the watcher.
    post2(56);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return watcher.seen == 2; }));
    // The watcher lives on the stack, so its binding must end before the test returns.
    CkuvApplicationPlus::dataSensor()->unbind(2, &watcher);
}

// What is expected of a combined page: its tab titles from left to right, its height, and how many
// read-only value boxes it has itself. The boxes are numbered from 1 without gaps.
struct Combined {
    const char *name;
    Factory make;
    std::vector<std::string> tabs;
    int height;
    int displays;
};

TEST_F(PagesTest, CombinedPagesHostTheirPages)
{
    const std::vector<Combined> all = {
        {"ClampIntergrated", [] { return new ClampIntergrated(); }, {"模座", "开关模曲线"}, 475, 7},
        {"InjeIntergrated", [] { return new InjeIntergrated(); }, {"射出", "射出曲线"}, 475, 8},
        {"ChargeIntergrated", [] { return new ChargeIntergrated(); }, {"储料", "储料曲线"}, 475, 6},
        {"EjeIntergrated", [] { return new EjeIntergrated(); }, {"托模"}, 475, 7},
        {"NozzleIntergrated", [] { return new NozzleIntergrated(); }, {"座台"}, 476, 6},
    };
    for (const Combined &c : all) {
        SCOPED_TRACE(c.name);
        // A plain pointer, since deleting the page is itself part of the test and happens at the
        // end of the round.
        CkuvWidget *page = c.make();
        EXPECT_EQ(page->name(), c.name);
        EXPECT_EQ(page->size(), CkuvSize(800, c.height));
        CkuvTabWidget *tabs = child<CkuvTabWidget>(page, "ckuvTabWidget");
        ASSERT_NE(tabs, nullptr);
        // Fatal, because the loop below takes the expected title by the tab's index and would read
        // past the list if there were more tabs than titles.
        ASSERT_EQ(tabs->count(), int(c.tabs.size()));
        EXPECT_EQ(tabs->currentIndex(), 0);
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_EQ(tabs->tabText(i), c.tabs[size_t(i)]);
        for (int n = 1; n <= c.displays; ++n) {
            CkuvDoubleSpinBoxSensor *d = own<CkuvDoubleSpinBoxSensor>(page, inputs({n})[0]);
            ASSERT_NE(d, nullptr) << n;
            EXPECT_TRUE(d->isReadOnly()) << n;
            EXPECT_EQ(d->geometry().x(), 710) << n;
            // bottom() is the last row inside the rectangle, so one is added to get the edge. On a
            // page 475 high the last row a box may use is 474.
            EXPECT_LE(d->geometry().bottom() + 1, c.height) << n;
        }
        EXPECT_EQ(own<CkuvDoubleSpinBoxSensor>(page, "ckuvDoubleSpinBoxSensor")->text(), "0cnt");

        showPage(page);
        windowSystem().savePng(std::string("moldhmi_") + c.name + ".png");
        // The actual values down the right edge are drawn, and the settings
        // page's tab carries its title in ink.
        for (int n = 1; n <= c.displays; ++n)
            expectFieldShown(own<CkuvDoubleSpinBoxSensor>(page, inputs({n})[0]));
        CkuvTabBar *bar = tabs->tabBar();
        // The rectangle is in the tab bar's coordinates and includes its right and bottom edge,
        // hence the <= in both loops and the mapping of each point to the screen.
        const CkuvRect first = bar->tabRect(0);
        int titleInk = 0;
        for (int y = first.top(); y <= first.bottom(); ++y)
            for (int x = first.left(); x <= first.right(); ++x)
                titleInk += ink(windowSystem().logicalPixel(bar->mapToGlobal(CkuvPoint(x, y)).x(),
                                                            bar->mapToGlobal(CkuvPoint(x, y)).y()))
                    ? 1
                    : 0;
        EXPECT_GT(titleInk, 10);
        // Eje and Nozzle have a single tab, so there is nothing to switch to and only their
        // deletion is left to check.
        if (tabs->count() > 1) {
            // A tap on the second tab shows the curve page.
            kuvpanel::Tapper tapper;
            const CkuvRect second = bar->tabRect(1);
            ASSERT_TRUE(tapper.tap(bar->mapToGlobal(second.center())));
            ASSERT_TRUE(kuvtest::pumpUntil([&] { return tabs->currentIndex() == 1; }));
            kuvtest::flushPosted();
            // The tab widget shows one page at a time: the new page must be visible and the old
            // one hidden, not merely covered.
            EXPECT_TRUE(tabs->widget(1)->isVisible());
            EXPECT_FALSE(tabs->widget(0)->isVisible());
            windowSystem().savePng(std::string("moldhmi_") + c.name + "_curve.png");
            // A tap elsewhere, so that the next page's tab tap is no
            // double-click of this one.
            ASSERT_TRUE(tapper.tap(page->mapToGlobal(CkuvPoint(page->width() - 4, page->height() - 4))));
        }

        // Deleting the page deletes each hosted page once.
        int deleted = 0;
        // Connected just before the deletion, so nothing earlier is counted. The counter is held
        // by reference and belongs to this round, so the hosted pages must be gone before the
        // round ends.
        for (int i = 0; i < tabs->count(); ++i)
            CkuvConnection::connection(tabs->widget(i), "destroyed(CkuvObject*)", nullptr,
                                       std::function<void(CkuvObject *)>([&deleted](CkuvObject *) { ++deleted; }));
        // Read beforehand, because the tab widget goes away together with the page. For Clamp the
        // count is 2: fewer signals mean that a hosted page outlived its host.
        const int hosted = tabs->count();
        delete page;
        EXPECT_EQ(deleted, hosted);
    }
}

bool blue(kuint32 p) { return (p & 0xffffff) == 0x0000ff; }
// A range instead of one value, because the open curve is drawn with antialiasing and its edges
// blend with the ground. 0x00ffff passes; pure blue fails on green, and white fails on red, so
// neither the other curve nor a white ground is counted.
bool cyanish(kuint32 p) { return (p >> 16 & 0xff) < 0x60 && (p >> 8 & 0xff) > 0xc0 && (p & 0xff) > 0xc0; }

TEST_F(PagesTest, CurvePages)
{
    ClampCurve clamp(nullptr);
    EXPECT_EQ(clamp.size(), CkuvSize(696, 436));
    CkuvPlot *close = child<CkuvPlot>(&clamp, "moldCloseCurve");
    CkuvPlot *open = child<CkuvPlot>(&clamp, "moldOpenCurve");
    ASSERT_TRUE(close && open);
    // Exactly one curve in each plot, checked before first() is called. The list is filtered by
    // item type, which is what makes the static casts below valid.
    ASSERT_EQ(close->itemList(CkuvPlotItem::Rtti_PlotCurve).size(), 1);
    ASSERT_EQ(open->itemList(CkuvPlotItem::Rtti_PlotCurve).size(), 1);
    CkuvPlotCurve *closeCurve = static_cast<CkuvPlotCurve *>(close->itemList(CkuvPlotItem::Rtti_PlotCurve).first());
    CkuvPlotCurve *openCurve = static_cast<CkuvPlotCurve *>(open->itemList(CkuvPlotItem::Rtti_PlotCurve).first());
    EXPECT_EQ(closeCurve->style(), CkuvPlotCurve::CurveSteps);
    EXPECT_EQ(openCurve->style(), CkuvPlotCurve::CurveLines);
    EXPECT_TRUE(openCurve->testRenderHint(CkuvPlotItem::Antialiased));
    EXPECT_EQ(openCurve->pen().penCap(), KUV::RoundCap);
    EXPECT_EQ(openCurve->pen().penJoin(), KUV::RoundJoin);
    EXPECT_EQ(closeCurve->pen().penCap(), KUV::ButtCap);
    // Fatal, because sample(5) reads the last of the six points.
    ASSERT_EQ(closeCurve->dataSize(), 6u);
    EXPECT_EQ(closeCurve->sample(5), CkuvPointF(14.18, 8.8));

    showPage(&clamp);
    // Replotted after the page is shown, when the canvases have their final size, and flushed
    // afterwards so that the frame holds the new drawing before pixels are counted.
    close->replot();
    open->replot();
    kuvtest::flushPosted();
    windowSystem().savePng("moldhmi_ClampCurve.png");
    EXPECT_GT(countPixels(windowSystem(), close->canvas(), blue), 50);
    // Each plot is also searched for the other's colour, so a curve attached to the wrong plot is
    // noticed even though both hold six samples.
    EXPECT_EQ(countPixels(windowSystem(), close->canvas(), cyanish), 0);
    EXPECT_GT(countPixels(windowSystem(), open->canvas(), cyanish), 50);
    EXPECT_EQ(countPixels(windowSystem(), open->canvas(), blue), 0);

    // Each curve holds its own copy of the samples.
    closeCurve->setSamples(CkuvVector<CkuvPointF>());
    // Emptying the close curve must leave the open one with all its six points; with shared data
    // it would drop to 0.
    EXPECT_EQ(openCurve->dataSize(), 6u);
    clamp.hide();

    InjeCurve inje(nullptr);
    ChargeCurve charge(nullptr);
    EXPECT_EQ(inje.name(), "InjeCurve");
    EXPECT_EQ(charge.name(), "ChargeCurve");
    for (CkuvPlot *p : {child<CkuvPlot>(&inje, "ckuvPlot"), child<CkuvPlot>(&charge, "ckuvPlot"),
                        child<CkuvPlot>(&charge, "ckuvPlot_2")}) {
        // The injection and charge plots start without any items, so it is the whole item list
        // that must be empty, not just the curves.
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->itemList().isEmpty());
    }
    EXPECT_EQ(child<CkuvLabel>(&charge, "ckuvLabel_3")->text(), "转速");
}

// Sends the page a timer event directly. It is handled before the call returns, so a test can step
// the bars one at a time without waiting for the page's own timer.
void tick(CkuvWidget *page)
{
    CkuvTimerEvent e(0);
    CkuvApplicationPlus::sendEvent(page, &e);
}

TEST_F(PagesTest, OverviewShowsLiveValuesAndRunsItsBars)
{
    // The stored values are there before the page is made, since it must show them straight after
    // construction, without any event.
    item(0x4200018E, 120);
    item(0x20000097, 300);
    // Taken after the two items are set up, so that only writes by the page itself can change the
    // count.
    const unsigned before = records()->recordLogCount();
    std::unique_ptr<OverView> page(new OverView(nullptr));
    EXPECT_EQ(page->name(), "OverView");
    EXPECT_EQ(page->size(), CkuvSize(800, 475));
    CkuvDoubleSpinBoxSensor *mold = own<CkuvDoubleSpinBoxSensor>(page.get(), "ckuvDoubleSpinBoxSensor");
    CkuvDoubleSpinBoxSensor *eject = own<CkuvDoubleSpinBoxSensor>(page.get(), "ckuvDoubleSpinBoxSensor_2");
    ASSERT_TRUE(mold && eject);
    EXPECT_TRUE(mold->isReadOnly());
    EXPECT_DOUBLE_EQ(mold->value(), 120.0);
    EXPECT_DOUBLE_EQ(mold->maximum(), 380.0);
    EXPECT_DOUBLE_EQ(eject->value(), 300.0);
    // 4294967295 is the largest unsigned 32-bit number. A double holds it exactly, so comparing
    // for equality further down is sound.
    EXPECT_DOUBLE_EQ(eject->maximum(), 4294967295.0);
    EXPECT_EQ(mold->text(), "120.00mm");
    // Presetting the form wrote nothing.
    EXPECT_EQ(records()->recordLogCount(), before);

    // A new machine value shows after the data sensor's tick, up to the
    // top of the unsigned 32-bit range.
    for (long long v : {333LL, 4294967295LL}) {
        // The value changes in the storage, not in the field, so it has to travel through the data
        // sensor. A 64-bit type carries it because 4294967295 does not fit a signed 32-bit
        // integer, where the same bits would read -1.
        CkuvDBStorageFactory::instance()->get(2)->updateValue(0x20000097, CkuvVariant(v), false);
        ASSERT_TRUE(kuvtest::pumpUntil([&] { return eject->value() == double(v); })) << v;
    }

    // Bars: the counter runs through seven states; the tick that starts at
    // 10 leaves bars 2 to 4 at 85, 90 and 95.
    CustomSlider *bars[] = {own<CustomSlider>(page.get(), "modlProgress_2"), own<CustomSlider>(page.get(), "modlProgress_3"),
                            own<CustomSlider>(page.get(), "modlProgress_4")};
    ASSERT_TRUE(bars[0] && bars[1] && bars[2]);
    EXPECT_FALSE(bars[0]->isEnabled());
    int ticks = 0;
    // The state the counter is in is unknown here, so ticks are sent until bar 2 reads 85. At most
    // seven go out, one for each state; a seventh miss leaves ticks at 7 and fails the check
    // below. No event loop runs in between, so the page's own timer cannot add a tick.
    do
        tick(page.get());
    while (bars[0]->value() != 85.0 && ++ticks < 7);
    ASSERT_LT(ticks, 7);
    EXPECT_DOUBLE_EQ(bars[1]->value(), 90.0);
    EXPECT_DOUBLE_EQ(bars[2]->value(), 95.0);
    tick(page.get());
    EXPECT_DOUBLE_EQ(bars[0]->value(), 145.0);
    // Six more after the one that gave 145 make seven since 85, a full round, so the bar must be
    // back at 85.
    for (int i = 0; i < 6; ++i)
        tick(page.get());
    EXPECT_DOUBLE_EQ(bars[0]->value(), 85.0);

    page->move(0, 0);
    page->show();
    kuvtest::flushPosted();
    windowSystem().savePng("moldhmi_OverView.png");
}

// The bars run from construction on, before the page is ever shown and
// after it is hidden again.
TEST_F(PagesTest, OverviewBarsRunShownOrHidden)
{
    std::unique_ptr<OverView> page(new OverView(nullptr));
    CustomSlider *bar = own<CustomSlider>(page.get(), "modlProgress_2");
    ASSERT_NE(bar, nullptr);
    // The order matters: the first round needs a page that was never shown, the second one that
    // was shown and hidden again.
    for (bool shownBefore : {false, true}) {
        SCOPED_TRACE(shownBefore);
        if (shownBefore) {
            showPage(page.get());
            page->hide();
            kuvtest::flushPosted();
        }
        ASSERT_FALSE(page->isVisible());
        // Read after any showing and hiding is finished, so only a later change counts. No tick is
        // sent by hand here: pumping the event loop must let the page's own timer move the bar.
        const double was = bar->value();
        EXPECT_TRUE(kuvtest::pumpUntil([&] { return bar->value() != was; }));
    }
}

} // namespace
