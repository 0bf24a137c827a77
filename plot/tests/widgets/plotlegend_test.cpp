// The legend widget beside a plot and its labels, driven by synthetic taps and keys: entries
// made and dropped with the items' legend data, checkable entries that show and hide curves,
// the label's button modes, and rendering the legend for a report.
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvpointer.h"
#include "painting/kuvpainter.h"
#include "plot/items/kuvplotcurve.h"
#include "plot/tests/plotprobe.h"
#include "plot/tests/plotwidgettest.h"
#include "plot/widgets/kuvplot.h"
#include "plot/widgets/kuvplotlegend.h"
#include "plot/widgets/kuvplotlegendlabel.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Zarvik;

extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

typedef plottest::WidgetTest LegendTest;
const int Left = 1;

void tap(CkuvWidget *w, const CkuvPoint &p = CkuvPoint(3, 3))
{
    CkuvMouseEvent down(CkuvEvent::MouseButtonPress, p, w->mapToGlobal(p), Left, Left, 0);
    CkuvApplicationPlus::sendEvent(w, &down);
    CkuvMouseEvent up(CkuvEvent::MouseButtonRelease, p, w->mapToGlobal(p), Left, 0, 0);
    CkuvApplicationPlus::sendEvent(w, &up);
}

void key(CkuvWidget *w, int type, int k, bool repeat = false)
{
    CkuvKeyEvent e(type, k, 0, 0, repeat);
    CkuvApplicationPlus::sendEvent(w, &e);
}

// An item with any number of legend entries.
class EntriesItem : public CkuvPlotItem {
public:
    explicit EntriesItem(int n) : entries(n) { setItemAttribute(ShowInLegend, true); }
    void draw(CkuvPainter *, const CkuvPlotScaleMap &, const CkuvPlotScaleMap &, const CkuvRectF &) const override {}
    CkuvList<CkuvPlotLegendData> legendData() const override
    {
        CkuvList<CkuvPlotLegendData> list;
        for (int i = 0; i < entries; ++i) {
            CkuvPlotLegendData d;
            d.setValue(CkuvPlotLegendData::TitleRole,
                       CkuvPlotLegendData::fromText(CkuvPlotText(CkuvString::fromUtf8(("entry " + std::to_string(i)).c_str()))));
            if (i == 1)
                d.setValue(CkuvPlotLegendData::ModeRole, CkuvVariant(int(CkuvPlotLegendData::Clickable)));
            list.append(d);
        }
        return list;
    }
    int entries;
};

CkuvPlotCurve *curve(CkuvPlot &plot, const char *title, const CkuvRgba &colour, double offset)
{
    auto *c = new CkuvPlotCurve(title);
    CkuvVector<CkuvPointF> v;
    for (int i = 0; i <= 20; ++i)
        v.append(CkuvPointF(i, offset + 10 * std::sin(i / 3.0)));
    c->setSamples(v);
    c->setPen(colour, 2.0);
    c->attach(&plot);
    return c;
}

CkuvPlotLegendLabel *labelOf(CkuvPlotLegend *legend, CkuvPlot &plot, CkuvPlotItem *item)
{
    return static_cast<CkuvPlotLegendLabel *>(legend->legendWidget(plot.itemToInfo(item)));
}

} // namespace

TEST_F(LegendTest, CheckableEntriesShowAndHideCurves)
{
    top.resize(520, 300);
    CkuvPlot plot(&top);
    plot.setAxisScale(CkuvPlot::XBottom, 0, 20);
    plot.setAxisScale(CkuvPlot::YLeft, 0, 100);
    CkuvPlotCurve *red = curve(plot, "Pressure", CkuvRgba(220, 0, 0), 20);
    CkuvPlotCurve *blue = curve(plot, "Speed", CkuvRgba(0, 0, 220), 50);
    curve(plot, "Position", CkuvRgba(0, 150, 0), 80);
    auto *legend = new CkuvPlotLegend;
    legend->setDefaultItemMode(CkuvPlotLegendData::Checkable);
    plot.insertLegend(legend, CkuvPlot::LegendRight);
    EXPECT_EQ(legend->maxColumns(), 1u);
    // The column limit is the legend's call, not a property: the frame answers its properties.
    EXPECT_FALSE(legend->property("maxColumns").isValid());
    EXPECT_FALSE(legend->findProperty("maxColumns"));
    // Hiding a curve is the page's decision: the legend only says which entry was checked.
    std::vector<std::string> log;
    CkuvConnection::connection(legend, "checked(const CkuvVariant&, bool, int)", nullptr,
                               std::function<void(const CkuvVariant &, bool, int)>(
                                   [&](const CkuvVariant &info, bool on, int index) {
                                       CkuvPlotItem *item = plot.infoToItem(info);
                                       log.push_back(item->title().text().toStdString() + (on ? " on " : " off ") +
                                                     std::to_string(index));
                                       item->setVisible(!on);
                                       plot.replot();
                                   }));
    plot.resize(500, 280);
    plot.show();
    plot.replot();
    kuvtest::flushPosted();
    ws.savePng("plot_with_legend.png");

    EXPECT_FALSE(legend->isEmpty());
    ASSERT_TRUE(legend->isVisible());
    EXPECT_GT(legend->x(), plot.canvas()->x()); // beside the canvas, on the right
    CkuvPlotLegendLabel *redLabel = labelOf(legend, plot, red);
    ASSERT_NE(redLabel, nullptr);
    EXPECT_EQ(redLabel->plainText(), "Pressure");
    EXPECT_EQ(redLabel->itemMode(), CkuvPlotLegendData::Checkable);
    EXPECT_EQ(legend->itemInfo(redLabel), plot.itemToInfo(red));
    EXPECT_FALSE(redLabel->icon().isNull());
    EXPECT_EQ(redLabel->focusPolicy(), 1);
    // The view that scrolls the labels never takes the focus itself.
    const CkuvWidget *view = nullptr;
    for (CkuvObject *c : legend->children())
        if (c->name() == "CkuvPlotLegendView")
            view = static_cast<const CkuvWidget *>(c);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->focusPolicy(), 0);

    // The red curve's sample at x = 9 is on screen, until its entry is tapped.
    const CkuvWidget *canvas = plot.canvas();
    const CkuvPoint s9 = canvas->mapTo(&top, CkuvPoint(int(std::lround(plot.canvasMap(CkuvPlot::XBottom).transform(9))),
                                                       int(std::lround(plot.canvasMap(CkuvPlot::YLeft).transform(
                                                           20 + 10 * std::sin(3.0))))));
    EXPECT_EQ(ws.logicalPixel(s9.x(), s9.y()), 0xFFDC0000u);
    tap(redLabel);
    kuvtest::flushPosted();
    ws.savePng("plot_with_legend_hidden.png");
    EXPECT_TRUE(redLabel->isChecked());
    EXPECT_FALSE(red->isVisible());
    EXPECT_NE(ws.logicalPixel(s9.x(), s9.y()), 0xFFDC0000u);
    // Space on the focused entry checks it back; auto-repeats do nothing.
    key(redLabel, CkuvEvent::KeyPress, 0x20, true);
    key(redLabel, CkuvEvent::KeyPress, 0x20);
    key(redLabel, CkuvEvent::KeyRelease, 0x20);
    EXPECT_TRUE(red->isVisible());
    tap(labelOf(legend, plot, blue));
    EXPECT_EQ(log, (std::vector<std::string>{"Pressure on 0", "Pressure off 0", "Speed on 0"}));

    // Detaching an item drops its entry; the last one empties the legend.
    blue->detach();
    EXPECT_EQ(legend->legendWidget(plot.itemToInfo(blue)), nullptr);
    delete blue;
    plot.detachItems(0, true);
    EXPECT_TRUE(legend->isEmpty());
}

TEST_F(LegendTest, EntriesFollowTheLegendData)
{
    CkuvPlot plot(&top);
    auto *legend = new CkuvPlotLegend;
    legend->setDefaultItemMode(CkuvPlotLegendData::Checkable);
    plot.insertLegend(legend, CkuvPlot::LegendBottom);
    EXPECT_EQ(legend->maxColumns(), 0u);
    plot.resize(300, 240);
    plot.show();
    EntriesItem item(3);
    item.attach(&plot);
    const CkuvVariant info = plot.itemToInfo(&item);
    CkuvList<CkuvWidget *> widgets = legend->legendWidgets(info);
    ASSERT_EQ(widgets.size(), 3);
    EXPECT_EQ(static_cast<CkuvPlotLegendLabel *>(widgets[0])->itemMode(), CkuvPlotLegendData::Checkable);
    EXPECT_EQ(static_cast<CkuvPlotLegendLabel *>(widgets[1])->itemMode(), CkuvPlotLegendData::Clickable);
    plot.replot();
    kuvtest::flushPosted();
    EXPECT_TRUE(widgets[2]->isVisible());

    // Two entries for three widgets: the last goes (later, it may be in its own signal), the
    // first two stay and are updated.
    CkuvPointer<CkuvWidget> third(widgets[2]);
    item.entries = 2;
    plot.updateLegend(&item);
    const CkuvList<CkuvWidget *> kept = legend->legendWidgets(info);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0], widgets[0]);
    EXPECT_EQ(kept[1], widgets[1]);
    EXPECT_FALSE(third->isVisible());
    CkuvApplicationPlus::sendPostedEvents(nullptr, CkuvEvent::DeferredDelete);
    EXPECT_TRUE(third.isNull());

    // A clickable entry reports its index through the legend.
    std::vector<int> clicked;
    CkuvConnection::connection(legend, "clicked(const CkuvVariant&, int)", nullptr,
                               std::function<void(const CkuvVariant &, int)>([&](const CkuvVariant &v, int index) {
                                   EXPECT_EQ(v, info);
                                   clicked.push_back(index);
                               }));
    tap(kept[1]);
    EXPECT_EQ(clicked, std::vector<int>{1});

    // An empty list removes the entry.
    item.entries = 0;
    plot.updateLegend(&item);
    EXPECT_TRUE(legend->isEmpty());
    EXPECT_TRUE(legend->legendWidgets(info).isEmpty());
    EXPECT_TRUE(legend->legendWidgets(CkuvVariant()).isEmpty());
    EXPECT_FALSE(legend->itemInfo(nullptr).isValid());
    item.detach();
}

// A legend that the plot hid while it was empty comes back once entries arrive, with nothing
// else to lay the plot out again, and goes when they go.
TEST_F(LegendTest, AnEmptyLegendShowsWhenEntriesArrive)
{
    CkuvPlot plot(&top);
    auto *legend = new CkuvPlotLegend;
    plot.insertLegend(legend, CkuvPlot::LegendRight);
    place(plot, 300, 240);
    plot.replot();
    kuvtest::flushPosted();
    EXPECT_FALSE(legend->isVisible());
    const CkuvRect wide = plot.canvas()->geometry();

    EntriesItem item(2);
    item.attach(&plot);
    kuvtest::flushPosted();
    EXPECT_TRUE(legend->isVisible());
    const CkuvList<CkuvWidget *> widgets = legend->legendWidgets(plot.itemToInfo(&item));
    ASSERT_EQ(widgets.size(), 2);
    EXPECT_TRUE(widgets[0]->isVisible());
    EXPECT_TRUE(widgets[1]->isVisible());
    EXPECT_LT(plot.canvas()->geometry().width(), wide.width());

    item.detach();
    kuvtest::flushPosted();
    EXPECT_FALSE(legend->isVisible());
    EXPECT_EQ(plot.canvas()->geometry(), wide);
}

TEST_F(LegendTest, LabelButtonModes)
{
    CkuvPlotLegendLabel label(&top);
    place(label, 120, 30);
    std::string log;
    CkuvConnection::connection(&label, "pressed()", nullptr, std::function<void()>([&] { log += "pressed "; }));
    CkuvConnection::connection(&label, "released()", nullptr, std::function<void()>([&] { log += "released "; }));
    CkuvConnection::connection(&label, "clicked()", nullptr, std::function<void()>([&] { log += "clicked "; }));
    CkuvConnection::connection(&label, "checked(bool)", nullptr,
                               std::function<void(bool)>([&](bool on) { log += on ? "checked " : "unchecked "; }));

    // Read-only: no focus, no button shift, taps do nothing.
    CkuvImage icon(20, 30, KUV::FormatArgb32);
    icon.fill(CkuvRgba(0, 0, 255));
    label.setIcon(icon);
    label.setPlainText("Temperature");
    EXPECT_EQ(label.focusPolicy(), 0);
    EXPECT_EQ(label.sizeHint().height(), 34); // the icon height plus 4
    EXPECT_EQ(label.indent(), 2 + 2 + 20 + 2);
    tap(&label);
    EXPECT_EQ(log, "");
    EXPECT_FALSE(label.isChecked());

    label.setItemMode(CkuvPlotLegendData::Clickable);
    EXPECT_EQ(label.focusPolicy(), 1);
    EXPECT_EQ(label.margin(), 4);
    EXPECT_EQ(label.indent(), 2 + 2 + 20 + 2);
    tap(&label);
    key(&label, CkuvEvent::KeyPress, 0x20);
    key(&label, CkuvEvent::KeyPress, 0x20, true);
    key(&label, CkuvEvent::KeyRelease, 0x20, true);
    key(&label, CkuvEvent::KeyRelease, 0x20);
    EXPECT_EQ(log, "pressed released clicked pressed released clicked ");
    EXPECT_FALSE(label.isChecked());

    log.clear();
    label.setItemMode(CkuvPlotLegendData::Checkable);
    label.setChecked(true);
    EXPECT_TRUE(label.isChecked());
    EXPECT_EQ(log, ""); // silent
    tap(&label);
    EXPECT_FALSE(label.isChecked());
    EXPECT_EQ(log, "unchecked ");
    label.setSpacing(-4);
    EXPECT_EQ(label.spacing(), 0);

    // Legend data without a mode leaves the label's mode; with one it sets it.
    CkuvPlotLegendData data;
    data.setValue(CkuvPlotLegendData::TitleRole, CkuvPlotLegendData::fromText(CkuvPlotText(CkuvString::fromUtf8("T2"))));
    label.setData(data);
    EXPECT_EQ(label.itemMode(), CkuvPlotLegendData::Checkable);
    EXPECT_EQ(label.plainText(), "T2");
    EXPECT_EQ(label.text().renderFlags(), 0x81);
    data.setValue(CkuvPlotLegendData::ModeRole, CkuvVariant(0));
    label.setData(data);
    EXPECT_EQ(label.itemMode(), CkuvPlotLegendData::ReadOnly);
}

// A plain label keeps its indent of 2 when it becomes clickable; the icon sits on the integer
// centre of the contents (25 rows: row 12), an 8-row icon on rows 9 to 16.
TEST_F(LegendTest, LabelIndentAndIconRows)
{
    CkuvPlotLegendLabel plain;
    plain.setPlainText("Text");
    const int readOnlyWidth = plain.sizeHint().width();
    plain.setItemMode(CkuvPlotLegendData::Clickable);
    EXPECT_EQ(plain.indent(), 2);
    EXPECT_EQ(plain.sizeHint().width(), readOnlyWidth + 2 * 2 + plain.style()->pixelMetric(CkuvBaseStyle::MetricButtonShiftHorizontal));

    // An entry of a legend whose default mode is read-only gets its indent from the icon
    // (margin 2 + spacing 2) before its data's mode widens the margin.
    CkuvPlot plot(&top);
    CkuvPlotLegend legend;
    EntriesItem item(2);
    legend.updateLegend(plot.itemToInfo(&item), item.legendData());
    const CkuvList<CkuvWidget *> entries = legend.legendWidgets(plot.itemToInfo(&item));
    ASSERT_EQ(entries.size(), 2);
    const CkuvPlotLegendLabel *clickable = static_cast<const CkuvPlotLegendLabel *>(entries[1]);
    EXPECT_EQ(clickable->itemMode(), CkuvPlotLegendData::Clickable);
    EXPECT_EQ(clickable->margin(), 4);
    EXPECT_EQ(clickable->indent(), 4);

    CkuvPlotLegendLabel label(&top);
    label.move(0, 0);
    CkuvImage icon(10, 8, KUV::FormatArgb32);
    icon.fill(CkuvRgba(255, 0, 0));
    label.setIcon(icon);
    place(label, 120, 25);
    ASSERT_EQ(label.contentsRect(), CkuvRect(0, 0, 120, 25));
    label.repaint();
    kuvtest::flushPosted();
    int first = -1, last = -1;
    for (int y = 0; y < 25; ++y)
        if ((ws.logicalPixel(label.margin() + 3, y) & 0xffffffu) == 0xff0000u) {
            if (first < 0)
                first = y;
            last = y;
        }
    EXPECT_EQ(first, 9);
    EXPECT_EQ(last, 16);
}

TEST_F(LegendTest, RendersItsEntriesIntoARectangle)
{
    CkuvPlot plot(&top);
    curve(plot, "Pressure", CkuvRgba(220, 0, 0), 20);
    curve(plot, "Speed", CkuvRgba(0, 0, 220), 50);
    auto *legend = new CkuvPlotLegend;
    legend->setFont(plottest::sans(12));
    plot.insertLegend(legend, CkuvPlot::LegendRight);
    plot.show();
    plot.replot();
    kuvtest::flushPosted();

    CkuvImage image(160, 80, KUV::FormatArgb32);
    image.fill(CkuvRgba(0, 0, 0, 0));
    {
        CkuvPainter painter(&image);
        legend->renderLegend(&painter, CkuvRectF(10, 10, 140, 60), false);
    }
    plottest::keepPng(image, "legend_rendered");
    const CkuvRect ink = plottest::inkBox(image);
    EXPECT_TRUE(CkuvRect(10, 10, 140, 60).contains(ink)) << ink.x() << "," << ink.y();
    // The two icons are drawn in their curves' colours.
    int reds = 0, blues = 0;
    for (int y = 10; y < 70; ++y)
        for (int x = 10; x < 150; ++x) {
            const kuint32 p = kuvtest::pixel(image, x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            reds += r > 150 && g < 60 && b < 60;
            blues += b > 150 && r < 60 && g < 60;
        }
    EXPECT_GT(reds, 0);
    EXPECT_GT(blues, 0);
}

// The legend hears its labels under the slot names "CkuvPlotLegend::itemClicked()" and
// "CkuvPlotLegend::itemChecked(bool)": disconnecting that name from the legend silences the
// label, and only that label's signal.
TEST_F(LegendTest, LabelsReachTheLegendUnderTheirSlotNames)
{
    struct Case {
        const char *name;
        int mode;
        bool cut;
        int clicks, checks;
    } cases[] = {
        {"CkuvPlotLegend::itemClicked()", CkuvPlotLegendData::Clickable, false, 1, 0},
        {"CkuvPlotLegend::itemClicked()", CkuvPlotLegendData::Clickable, true, 0, 0},
        {"CkuvPlotLegend::itemChecked(bool)", CkuvPlotLegendData::Checkable, false, 0, 1},
        {"CkuvPlotLegend::itemChecked(bool)", CkuvPlotLegendData::Checkable, true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.cut ? " disconnected" : " connected"));
        CkuvPlot plot(&top);
        auto *legend = new CkuvPlotLegend;
        legend->setDefaultItemMode(CkuvPlotLegendData::Mode(c.mode));
        plot.insertLegend(legend, CkuvPlot::LegendRight);
        plot.show();
        EntriesItem item(1);
        item.attach(&plot);
        CkuvWidget *label = legend->legendWidget(plot.itemToInfo(&item));
        ASSERT_NE(label, nullptr);
        int clicks = 0, checks = 0;
        CkuvConnection::connection(legend, "clicked(const CkuvVariant&, int)", nullptr,
                                   std::function<void(const CkuvVariant &, int)>([&](const CkuvVariant &, int) { ++clicks; }));
        CkuvConnection::connection(legend, "checked(const CkuvVariant&, bool, int)", nullptr,
                                   std::function<void(const CkuvVariant &, bool, int)>(
                                       [&](const CkuvVariant &, bool, int) { ++checks; }));
        if (c.cut) {
            const long long id = IID_GEN(legend, c.name);
            if (c.mode == CkuvPlotLegendData::Clickable)
                CkuvConnection::disconnection<void>(label, "clicked()", legend, id);
            else
                CkuvConnection::disconnection<void, bool>(label, "checked(bool)", legend, id);
        }
        tap(label);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(checks, c.checks);
        item.detach();
    }
}
