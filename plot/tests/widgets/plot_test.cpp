// The plot widget: construction, axes and their divisions, item attachment and drawing order,
// legend data, the layout of canvas, axes, title and legend, and the canvas.
#include "kernel/kuvconnection.h"
#include "kernel/kuvpointer.h"
#include "painting/kuvpainter.h"
#include "plot/widgets/kuvplot.h"
#include "plot/items/kuvplotabstractlegend.h"
#include "plot/widgets/kuvplotcanvas.h"
#include "plot/widgets/kuvplotlayout.h"
#include "plot/scales/kuvplotscaleengine.h"
#include "plot/widgets/kuvplotscalewidget.h"
#include "plot/items/kuvplottextlabel.h"
#include "plot/tests/plotprobe.h"
#include "plot/tests/plotwidgettest.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvpalette.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Zarvik;

// Drives the plot widget from construction and first showing through axes, items, legends and
// layout to the pixels of its canvas. A typical test builds a plot, attaches items with known
// bounds, replots, delivers posted events and then compares divisions, rectangles or screen
// colours. BoxItem, RecordingLegend and CountingPlot take the place of an application's classes
// and keep a record of what the plot calls. Items are stack objects declared after their plot, so
// they are destroyed before it. LeakSanitizer looks up the function on this line by name and
// ignores leaks that pass through libfontconfig.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

typedef plottest::WidgetTest PlotTest;

// Fills its bounding rectangle in one colour; optional canvas margins.
class BoxItem : public CkuvPlotItem {
public:
    // AutoScaled is switched on so that the rectangle drives the auto-scaled axes; items that must
    // not influence them switch it off again.
    BoxItem(const CkuvRectF &rect, const CkuvRgba &colour, double z = 0) : m_rect(rect), m_colour(colour)
    {
        setItemAttribute(AutoScaled, true);
        setZ(z);
    }
    CkuvRectF boundingRect() const override { return m_rect; }
    void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
              const CkuvRectF &) const override
    {
        ++draws;
        // The maps turn data into canvas pixels. Larger y values lie higher up and so get smaller
        // pixel numbers; normalized() makes sure width and height are positive before drawing.
        const CkuvRectF r = CkuvPlotScaleMap::transform(xMap, yMap, m_rect).normalized();
        // Without a pen no outline is drawn, so every pixel of the box has the brush's colour and
        // can be compared exactly.
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(CkuvBrush(m_colour));
        painter->drawRect(r);
    }
    // Hands out the margins array in the order left, top, right, bottom. The plot asks for it only
    // from items with HasMargins set.
    void getCanvasMarginHint(const CkuvPlotScaleMap &, const CkuvPlotScaleMap &, const CkuvRectF &, double &left,
                             double &top, double &right, double &bottom) const override
    {
        left = margins[0], top = margins[1], right = margins[2], bottom = margins[3];
    }
    // Gives exactly one entry, so a legend that shows this item hears of size 1 and, once it is
    // gone, of size 0.
    CkuvList<CkuvPlotLegendData> legendData() const override
    {
        CkuvPlotLegendData d;
        d.setValue(CkuvPlotLegendData::TitleRole, CkuvVariant(CkuvString::fromUtf8("box")));
        return CkuvList<CkuvPlotLegendData>() << d;
    }
    // A negative margin means no wish: the layout's own value stays.
    double margins[4] = {-1, -1, -1, -1};
    // Mutable because draw() is const and still has to count.
    mutable int draws = 0;

private:
    CkuvRectF m_rect;
    CkuvRgba m_colour;
};

// Records what the plot tells legends and legend-watching items.
class RecordingLegend : public CkuvPlotAbstractLegend {
public:
    explicit RecordingLegend(CkuvWidget *parent = nullptr) : CkuvPlotAbstractLegend(parent) {}
    void renderLegend(CkuvPainter *, const CkuvRectF &, bool) const override {}
    bool isEmpty() const override { return empty; }
    // Keeps just the number of entries of each update, in order, so a test can tell an added item
    // from a removed one.
    void updateLegend(const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &data) override
    {
        sizes.push_back(data.size());
    }
    CkuvSize sizeHint() const override { return hint; }
    int heightForWidth(int) const override { return hint.height(); }
    // Two different extents, so the resulting rectangle shows which orientation the layout asked
    // for.
    int scrollExtent(KUV::Orientation orientation) const override { return orientation == KUV::Horizontal ? 17 : 13; }
    // Tests change hint and empty directly. The plot is not told, so the layout has to be run
    // again before a change shows.
    CkuvSize hint = CkuvSize(60, 40);
    bool empty = false;
    std::vector<int> sizes;
};

// Counts replots and layouts and passes each on to the base class, so the plot behaves as usual.
// Calls made while the base class is being constructed do not reach these overrides, so tests
// compare with a count read just before a step rather than with a fixed total.
class CountingPlot : public CkuvPlot {
public:
    using CkuvPlot::CkuvPlot;
    int replots = 0, layouts = 0;
    void replot() override
    {
        ++replots;
        CkuvPlot::replot();
    }
    void updateLayout() override
    {
        ++layouts;
        CkuvPlot::updateLayout();
    }
};

CkuvPlotTickList majors(const CkuvPlotScaleDiv &d) { return d.ticks(CkuvPlotScaleDiv::MajorTick); }

} // namespace

TEST_F(PlotTest, ConstructionChildrenAndAxes)
{
    CkuvPlot plot(&top);
    EXPECT_TRUE(plot.inherits("CkuvPlot"));
    EXPECT_FALSE(plot.autoReplot());
    EXPECT_EQ(plot.legend(), nullptr);
    EXPECT_EQ(plot.size(), CkuvSize(200, 200));
    ASSERT_NE(plot.titleLabel(), nullptr);
    EXPECT_EQ(plot.titleLabel()->name(), "CkuvPlotTitle");
    EXPECT_EQ(plot.footerLabel()->name(), "CkuvPlotFooter");
    EXPECT_EQ(plot.titleLabel()->text().renderFlags(), 0x84);
    EXPECT_EQ(plot.titleLabel()->font().fontSize(), 20);
    ASSERT_NE(plot.canvas(), nullptr);
    EXPECT_EQ(plot.canvas()->name(), "CkuvPlotCanvas");
    EXPECT_TRUE(plot.canvas()->inherits("CkuvPlotCanvas"));
    const char *names[] = {"CkuvPlotAxisYLeft", "CkuvPlotAxisYRight", "CkuvPlotAxisXBottom", "CkuvPlotAxisXTop"};
    // Alignment values in the order of the axis ids, left, right, bottom, top. The two numberings
    // differ: the left axis has id 0 but alignment 2.
    const int alignments[] = {2, 3, 0, 1};
    for (int a = 0; a < 4; ++a) {
        // Must stop the test, since the following lines dereference the widget.
        ASSERT_NE(plot.axisWidget(a), nullptr);
        EXPECT_EQ(plot.axisWidget(a)->name(), names[a]);
        EXPECT_EQ(int(plot.axisWidget(a)->alignment()), alignments[a]);
        // Only the left axis, id 0, and the bottom axis, id 2, are on from the start. The widgets
        // of the other two exist all the same.
        EXPECT_EQ(plot.axisEnabled(a), a == 0 || a == 2);
        EXPECT_TRUE(plot.axisAutoScale(a));
        EXPECT_EQ(plot.axisMaxMajor(a), 8);
        EXPECT_EQ(plot.axisMaxMinor(a), 5);
        EXPECT_EQ(plot.axisWidget(a)->margin(), 2);
        EXPECT_EQ(plot.axisWidget(a)->font().fontSize(), 10);
    }
    // Invalid ids answer neutrally.
    for (int bad : {-1, 4, 7}) {
        // The ids cover both sides: -1 just below the range, 4 just past the last axis and 7
        // further out.
        EXPECT_FALSE(CkuvPlot::axisValid(bad));
        EXPECT_EQ(plot.axisWidget(bad), nullptr);
        EXPECT_EQ(plot.axisScaleEngine(bad), nullptr);
        EXPECT_FALSE(plot.axisEnabled(bad));
        EXPECT_EQ(plot.transform(bad, 5.0), 0.0);
        EXPECT_EQ(plot.invTransform(bad, 5), 0.0);
        EXPECT_FALSE(plot.axisInterval(bad).isValid());
    }
    // Setters given a bad id must simply return; nothing is left to compare afterwards.
    plot.setAxisScale(4, 0, 10);
    plot.enableAxis(-1, true);
    // A draw handed over with a bad id is not taken: it stays the caller's to delete.
    std::unique_ptr<CkuvPlotScaleDraw> draw(new CkuvPlotScaleDraw);
    // get() leaves ownership with the unique_ptr. Had the plot kept or deleted the draw, the use
    // below would touch freed memory or reset() would delete it a second time.
    plot.setAxisScaleDraw(4, draw.get());
    plot.setAxisScaleDraw(-1, draw.get());
    draw->setSpacing(3.0);
    EXPECT_EQ(draw->spacing(), 3.0);
    draw.reset();

    // Without items the auto-scaled axes span 0..1000.
    plot.updateAxes();
    EXPECT_EQ(plot.axisScaleDiv(CkuvPlot::YLeft).lowerBound(), 0);
    EXPECT_EQ(plot.axisScaleDiv(CkuvPlot::YLeft).upperBound(), 1000);
    // The default limit of 8 major steps allows at most 9 major ticks, one more than the steps.
    EXPECT_LE(majors(plot.axisScaleDiv(CkuvPlot::XBottom)).size(), 9);
}

// A new plot is divided and laid out when it is first shown, with no replot by hand: shown as
// a child of a shown window, with a window shown later, and as a window of its own. On the
// screen it looks as one replotted by hand does.
TEST_F(PlotTest, ANewPlotIsDividedWhenFirstShown)
{
    // 0 to 1000 in steps of 200 makes five steps, within the default limit of 8.
    const CkuvPlotTickList thousand = CkuvPlotTickList() << 0 << 200 << 400 << 600 << 800 << 1000;
    // Checks the plot's division and also the one in the axis widget's scale draw, as the two are
    // stored apart and must agree. The text names the way of showing that failed.
    auto expectDivided = [&](const CkuvPlot &plot, const char *how) {
        for (int a : {int(CkuvPlot::YLeft), int(CkuvPlot::XBottom)}) {
            const CkuvPlotScaleDiv &div = plot.axisScaleDiv(a);
            EXPECT_EQ(div.lowerBound(), 0) << how << " axis " << a;
            EXPECT_EQ(div.upperBound(), 1000) << how << " axis " << a;
            EXPECT_EQ(majors(div), thousand) << how << " axis " << a;
            EXPECT_EQ(plot.axisWidget(a)->scaleDraw()->scaleDiv(), div) << how << " axis " << a;
        }
    };

    // Two equal plots side by side: one is only shown, the other is also replotted by hand. The
    // second begins at x = 200, so pixel (x, y) of the first belongs to (200 + x, y) of the
    // second.
    CkuvPlot shown(&top), reference(&top);
    shown.setGeometry(0, 0, 200, 150);
    reference.setGeometry(200, 0, 200, 150);
    shown.show();
    reference.show();
    // The checks have to wait until the events posted by showing the plot have been delivered.
    kuvtest::flushPosted();
    expectDivided(shown, "child");
    // Comes after the first plot has been checked, so the replot by hand touches only the
    // reference.
    reference.replot();
    kuvtest::flushPosted();
    ws.savePng("plot_new_shown.png");
    // Laid out for its divisions: the same rectangles as the plot replotted by hand.
    EXPECT_EQ(shown.canvas()->geometry(), reference.canvas()->geometry());
    for (int a : {int(CkuvPlot::YLeft), int(CkuvPlot::XBottom)})
        EXPECT_EQ(shown.axisWidget(a)->geometry(), reference.axisWidget(a)->geometry()) << a;
    // Counts the differing pixels instead of checking each, so a mismatch gives one message rather
    // than up to 30000.
    int differ = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            differ += ws.logicalPixel(x, y) != ws.logicalPixel(200 + x, y);
    EXPECT_EQ(differ, 0);

    // Here the plot itself is never told to show; it becomes visible together with its parent.
    CkuvWidget window;
    window.resize(300, 200);
    CkuvPlot inside(&window);
    inside.resize(300, 200);
    window.show();
    kuvtest::flushPosted();
    expectDivided(inside, "in a window shown later");

    // Without a parent the plot is a window of its own.
    CkuvPlot own;
    own.resize(300, 200);
    own.show();
    kuvtest::flushPosted();
    expectDivided(own, "window");
}

TEST_F(PlotTest, AxisSettersClampAndRefreshOnChange)
{
    CountingPlot plot(&top);
    // With automatic replot on, the setters take effect at once, so the divisions further down can
    // be read without calling replot().
    plot.setAutoReplot(true);
    plot.setAxisMaxMajor(CkuvPlot::YLeft, 0);
    EXPECT_EQ(plot.axisMaxMajor(CkuvPlot::YLeft), 1);
    plot.setAxisMaxMajor(CkuvPlot::YLeft, 20000);
    EXPECT_EQ(plot.axisMaxMajor(CkuvPlot::YLeft), 10000);
    plot.setAxisMaxMinor(CkuvPlot::YLeft, -4);
    EXPECT_EQ(plot.axisMaxMinor(CkuvPlot::YLeft), 0);
    plot.setAxisMaxMinor(CkuvPlot::YLeft, 500);
    EXPECT_EQ(plot.axisMaxMinor(CkuvPlot::YLeft), 100);
    // The calls that follow pass the values already stored after clamping, 100 and 10000, and must
    // not cause another replot.
    const int replots = plot.replots;
    plot.setAxisMaxMinor(CkuvPlot::YLeft, 100);
    plot.setAxisMaxMajor(CkuvPlot::YLeft, 10000);
    EXPECT_EQ(plot.replots, replots);
    // Back to ordinary counts: ten thousand labelled ticks per layout would
    // only make the rest of the test slow.
    plot.setAxisMaxMajor(CkuvPlot::YLeft, 8);
    plot.setAxisMaxMinor(CkuvPlot::YLeft, 5);

    const int layouts = plot.layouts;
    // The bottom axis is on by default, so this is no change and no layout may run. The top axis
    // is really switched on and costs exactly one.
    plot.enableAxis(CkuvPlot::XBottom, true);
    EXPECT_EQ(plot.layouts, layouts);
    plot.enableAxis(CkuvPlot::XTop, true);
    EXPECT_EQ(plot.layouts, layouts + 1);

    // A fixed scale, a fixed division, and back to following the items.
    BoxItem box(CkuvRectF(10, 20, 30, 40), CkuvRgba(255, 0, 0));
    // The box runs from x = 10 to 10 + 30 = 40 and from y = 20 to 20 + 40 = 60; the axes must take
    // over these bounds once they follow the items.
    box.attach(&plot);
    plot.setAxisScale(CkuvPlot::XBottom, 0, 5);
    EXPECT_FALSE(plot.axisAutoScale(CkuvPlot::XBottom));
    EXPECT_EQ(plot.axisScaleDiv(CkuvPlot::XBottom).upperBound(), 5);
    const CkuvPlotScaleDiv fixed(0, 3, CkuvPlotTickList(), CkuvPlotTickList(), CkuvPlotTickList() << 0 << 3);
    // A division given by hand must arrive unchanged, both in the plot and in the axis widget's
    // draw, even with ticks only at its two ends.
    plot.setAxisScaleDiv(CkuvPlot::XBottom, fixed);
    EXPECT_EQ(plot.axisScaleDiv(CkuvPlot::XBottom), fixed);
    EXPECT_EQ(plot.axisWidget(CkuvPlot::XBottom)->scaleDraw()->scaleDiv(), fixed);
    // Drops the fixed division; with automatic replot the axis is divided from the box again right
    // away.
    plot.setAxisAutoScale(CkuvPlot::XBottom, true);
    EXPECT_EQ(plot.axisScaleDiv(CkuvPlot::XBottom).lowerBound(), 10);
    EXPECT_EQ(plot.axisScaleDiv(CkuvPlot::XBottom).upperBound(), 40);
    EXPECT_EQ(plot.axisScaleDiv(CkuvPlot::YLeft).lowerBound(), 20);
    EXPECT_EQ(plot.axisScaleDiv(CkuvPlot::YLeft).upperBound(), 60);

    // A negative width does not widen the x axis; log engines reach the axis widget.
    BoxItem flat(CkuvRectF(-500, 0, -1, 10), CkuvRgba(0, 255, 0));
    // If the negative width counted, the x axis would have to reach down to -500; it must stay at
    // 10.
    flat.attach(&plot);
    EXPECT_EQ(plot.axisScaleDiv(CkuvPlot::XBottom).lowerBound(), 10);
    plot.setAxisScaleEngine(CkuvPlot::YLeft, new CkuvPlotLogScaleEngine(10));
    // The logarithmic engine brings a transformation, which has to arrive in the map the axis is
    // drawn with, or ticks and items would disagree.
    EXPECT_NE(plot.axisWidget(CkuvPlot::YLeft)->scaleDraw()->scaleMap().transformation(), nullptr);
    // A null engine is ignored, since an axis needs one to be divided at all.
    plot.setAxisScaleEngine(CkuvPlot::YLeft, nullptr);
    EXPECT_NE(plot.axisScaleEngine(CkuvPlot::YLeft), nullptr);
    flat.detach();
    box.detach();
}

TEST_F(PlotTest, ItemsAttachInZOrderAndDrawOnTheCanvas)
{
    CkuvPlot plot(&top);
    // The items live on the stack, so the plot must never delete them.
    plot.setAutoDelete(false);
    std::vector<std::pair<CkuvPlotItem *, bool>> attached;
    CkuvConnection::connection(&plot, "itemAttached(CkuvPlotItem*, bool)", &plot,
                               std::function<void(CkuvPlotItem *, bool)>([&](CkuvPlotItem *i, bool on) {
                                   attached.emplace_back(i, on);
                               }));
    BoxItem back(CkuvRectF(0, 0, 100, 100), CkuvRgba(0, 0, 255), 1);
    BoxItem front(CkuvRectF(25, 25, 50, 50), CkuvRgba(255, 0, 0), 5);
    BoxItem hidden(CkuvRectF(40, 40, 20, 20), CkuvRgba(0, 255, 0), 9);
    hidden.setVisible(false);
    // Attached in an order other than their z values 1, 5 and 9, so the list's order can only come
    // from z.
    front.attach(&plot);
    back.attach(&plot);
    hidden.attach(&plot);
    // A hidden item is still attached and listed; it is merely left out when drawing.
    ASSERT_EQ(plot.itemList().size(), 3);
    EXPECT_EQ(plot.itemList().at(0), &back);
    EXPECT_EQ(plot.itemList().at(1), &front);
    ASSERT_EQ(attached.size(), 3u);
    // The signal follows the order of attaching, not z, so front comes first.
    EXPECT_EQ(attached[0], std::make_pair(static_cast<CkuvPlotItem *>(&front), true));
    EXPECT_EQ(front.plot(), &plot);

    plot.resize(300, 240);
    plot.show();
    plot.replot();
    // Two passes, because handling the first round of events can post further ones.
    CkuvApplicationPlus::sendPostedEvents();
    CkuvApplicationPlus::sendPostedEvents();
    const CkuvWidget *canvas = plot.canvas();
    const CkuvRect cg = canvas->geometry();
    ASSERT_TRUE(cg.isValid());
    // Tests only for more than zero, as the number of repaints is not fixed.
    EXPECT_GT(back.draws, 0);
    EXPECT_EQ(hidden.draws, 0);
    ws.savePng("plot_items.png");
    // The canvas maps the items' data onto its contents: blue edge, red middle (drawn later).
    const CkuvPoint centre = canvas->mapTo(&top, CkuvPoint(cg.width() / 2, cg.height() / 2));
    // The canvas centre is near (50, 50) in data, inside all three boxes. Red proves that front is
    // drawn after back and that hidden, which would be green on top, is not drawn.
    EXPECT_EQ(ws.logicalPixel(centre.x(), centre.y()), 0xFFFF0000u);
    // (10, 10) lies in back only. transform() gives canvas coordinates, so the point is mapped to
    // the top widget before its pixel is read.
    const double x10 = plot.transform(CkuvPlot::XBottom, 10), y10 = plot.transform(CkuvPlot::YLeft, 10);
    const CkuvPoint p10 = canvas->mapTo(&top, CkuvPoint(int(x10), int(y10)));
    EXPECT_EQ(ws.logicalPixel(p10.x(), p10.y()), 0xFF0000FFu);
    // int() cuts off part of a pixel, hence the tolerance.
    EXPECT_NEAR(plot.invTransform(CkuvPlot::XBottom, int(x10)), 10.0, 1.0);

    front.detach();
    EXPECT_EQ(attached.back(), std::make_pair(static_cast<CkuvPlotItem *>(&front), false));
    EXPECT_EQ(plot.itemList().size(), 2);
    // Takes off the two remaining items in one call, without deleting them.
    plot.detachItems(0, false);
    EXPECT_TRUE(plot.itemList().isEmpty());
}

TEST_F(PlotTest, LegendDataReachesLegendAndWatchingItems)
{
    CkuvPlot plot(&top);
    // Created without a parent and never deleted here: inserting it makes it a child of the plot,
    // which then owns it.
    RecordingLegend *legend = new RecordingLegend;
    plot.insertLegend(legend, CkuvPlot::LegendRight);
    EXPECT_EQ(plot.legend(), legend);
    EXPECT_EQ(legend->parent(), &plot);
    EXPECT_EQ(plot.plotLayout()->legendPosition(), CkuvPlot::LegendRight);
    EXPECT_EQ(plot.plotLayout()->legendRatio(), 0.5);

    BoxItem box(CkuvRectF(0, 0, 1, 1), CkuvRgba(1, 2, 3));
    // Without this attribute the item's entry would not be listed and the sizes below would not
    // reach 1.
    box.setItemAttribute(CkuvPlotItem::ShowInLegend, true);
    box.attach(&plot);
    ASSERT_FALSE(legend->sizes.empty());
    EXPECT_EQ(legend->sizes.back(), 1);
    box.detach();
    EXPECT_EQ(legend->sizes.back(), 0); // the entry goes away

    // Items that watch legends hear of other items.
    struct Watcher : BoxItem {
        // WatchLegends makes the plot pass other items' legend data to updateLegend(). The empty
        // rectangle keeps the watcher itself from showing anything.
        Watcher() : BoxItem(CkuvRectF(), CkuvRgba()) { setItemInterest(WatchLegends, true); }
        void updateLegend(const CkuvPlotItem *item, const CkuvList<CkuvPlotLegendData> &data) override
        {
            seen.push_back(std::make_pair(item, data.size()));
        }
        std::vector<std::pair<const CkuvPlotItem *, int>> seen;
    } watcher;
    watcher.setItemAttribute(CkuvPlotItem::AutoScaled, false);
    // The box is attached before the watcher, so the watcher must be told on attaching about items
    // already there.
    box.attach(&plot);
    watcher.attach(&plot);
    ASSERT_FALSE(watcher.seen.empty());
    EXPECT_EQ(watcher.seen.back().first, &box);
    EXPECT_EQ(watcher.seen.back().second, 1);
    plot.updateLegend(&box);
    EXPECT_EQ(watcher.seen.back().first, &box);
    // A null item must be accepted without harm.
    plot.updateLegend(nullptr);
    watcher.detach();
    box.detach();

    // The same legend again only moves it; a new one replaces it (deleting the old, a child).
    plot.insertLegend(legend, CkuvPlot::LegendBottom, 5.0);
    EXPECT_EQ(plot.legend(), legend);
    // The ratio 5.0 is limited to 1.0.
    EXPECT_EQ(plot.plotLayout()->legendRatio(), 1.0);
    // A guarded pointer turns null when its object is deleted. The plain legend pointer must not
    // be used after the next insertion.
    CkuvPointer<CkuvPlotAbstractLegend> old(legend);
    RecordingLegend *outside = new RecordingLegend(&top);
    plot.insertLegend(outside, CkuvPlot::LegendTop);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(outside->parent(), &plot); // adopted
    // A legend handed back to another parent survives its removal.
    outside->setParent(&top);
    // Only a legend that is still the plot's child goes with its removal; this one now belongs to
    // the top widget.
    CkuvPointer<CkuvPlotAbstractLegend> kept(outside);
    plot.insertLegend(nullptr);
    EXPECT_EQ(plot.legend(), nullptr);
    EXPECT_FALSE(kept.isNull());

    // Item info round trip.
    const CkuvVariant info = plot.itemToInfo(&box);
    // The box is detached by now, yet the info must still lead back to it. A variant holding a
    // number leads to null.
    EXPECT_EQ(plot.infoToItem(info), &box);
    EXPECT_EQ(plot.infoToItem(CkuvVariant(5)), nullptr);
}

TEST_F(PlotTest, LayoutOfCanvasAxesTitleAndLegend)
{
    CkuvPlot plot(&top);
    plottest::WidgetTest::place(plot, 300, 200);
    plot.replot();
    CkuvApplicationPlus::sendPostedEvents();
    CkuvPlotLayout *layout = plot.plotLayout();
    // These are copies from the layout as it stands now; after the title or legend changes, the
    // rectangles have to be read again.
    const CkuvRectF canvas = layout->canvasRect();
    const CkuvRectF left = layout->scaleRect(CkuvPlot::YLeft), bottom = layout->scaleRect(CkuvPlot::XBottom);
    // No legend, title or footer: the canvas takes what the axes leave.
    EXPECT_TRUE(layout->titleRect().isEmpty());
    EXPECT_TRUE(layout->footerRect().isEmpty());
    EXPECT_TRUE(layout->legendRect().isEmpty());
    // A disabled axis has an empty rectangle, and so does an id out of range.
    EXPECT_TRUE(layout->scaleRect(CkuvPlot::YRight).isEmpty());
    EXPECT_TRUE(layout->scaleRect(7).isEmpty());
    // The axes and the canvas touch without a gap. With no right axis the canvas reaches to the
    // plot's frame.
    EXPECT_EQ(canvas.x(), left.x() + left.width());
    EXPECT_EQ(canvas.y() + canvas.height(), bottom.y());
    EXPECT_EQ(canvas.x() + canvas.width(), 300 - plot.frameWidth());
    EXPECT_EQ(plot.canvas()->geometry(), canvas.toRect());
    EXPECT_FALSE(plot.titleLabel()->isVisibleTo(&plot));

    // A title above, centred over the canvas when only one y axis shows.
    plot.setTitle(std::string("Einspritzdruck \xC2\xB0"));
    // Read straight after setTitle(), without delivering events: the change must have run the
    // layout already.
    const CkuvRectF title = layout->titleRect();
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(title.x(), layout->canvasRect().x());
    EXPECT_EQ(title.width(), layout->canvasRect().width());
    EXPECT_TRUE(plot.titleLabel()->isVisibleTo(&plot));
    EXPECT_EQ(plot.title().text().toStdString(), "Einspritzdruck \xC2\xB0");
    // An empty title hides its label again.
    plot.setTitle(std::string());
    EXPECT_FALSE(plot.titleLabel()->isVisibleTo(&plot));

    // The x axis leaves the corner shared with the left axis to it.
    const CkuvRegion mask = plot.axisWidget(CkuvPlot::XBottom)->mask();
    const CkuvRect bottomGeom = plot.axisWidget(CkuvPlot::XBottom)->geometry();
    const CkuvRect leftGeom = plot.axisWidget(CkuvPlot::YLeft)->geometry();
    // The mask is in the bottom axis's own coordinates, so its origin is subtracted from the
    // shared corner. The check is skipped when the two widgets do not overlap.
    if (leftGeom.intersects(bottomGeom)) {
        const CkuvRect shared = leftGeom & bottomGeom;
        EXPECT_FALSE(mask.contains(CkuvPoint(shared.x() - bottomGeom.x(), shared.y() - bottomGeom.y())));
    }
    // Makes sure the mask keeps the middle of the axis, so that an empty mask cannot pass.
    EXPECT_TRUE(mask.contains(CkuvPoint(bottomGeom.width() / 2, 2)));

    // A legend takes its room on its side; an empty one takes none.
    RecordingLegend *legend = new RecordingLegend;
    plot.insertLegend(legend, CkuvPlot::LegendRight);
    // The width comes from the legend's hint of 60 by 40, which fits beside the canvas.
    EXPECT_EQ(layout->legendRect().width(), 60);
    EXPECT_LT(layout->canvasRect().x() + layout->canvasRect().width(), layout->legendRect().x());
    // A legend taller than the room gets the scroll bar's extent, unless asked not to.
    legend->hint = CkuvSize(60, 1000);
    // Changing the hint does not notify the plot, so the layout is run by hand over the plot's
    // contents.
    layout->activate(&plot, CkuvRectF(plot.contentsRect()));
    // The hint of 1000 is far higher than the plot, so room for a scroll bar is added: 60 plus 17,
    // the extent returned for the horizontal orientation.
    EXPECT_EQ(layout->legendRect().width(), 60 + 17);
    layout->activate(&plot, CkuvRectF(plot.contentsRect()), CkuvPlotLayout::SkipScrollBars);
    EXPECT_EQ(layout->legendRect().width(), 60);
    // Below the canvas a legend is never thinner than the vertical scroll extent.
    legend->hint = CkuvSize(60, 2);
    plot.insertLegend(legend, CkuvPlot::LegendBottom);
    // The hint's height of 2 is raised to 13, the extent returned for the vertical orientation.
    EXPECT_EQ(layout->legendRect().height(), 13);
    // Leaves the legend out for this run only; the legend itself stays inserted.
    layout->activate(&plot, CkuvRectF(plot.contentsRect()), CkuvPlotLayout::SkipLegend);
    EXPECT_TRUE(layout->legendRect().isEmpty());
    legend->empty = true;
    // Goes through the plot rather than the layout, because the legend widget must be hidden as
    // well.
    plot.updateLayout();
    EXPECT_TRUE(layout->legendRect().isEmpty());
    EXPECT_FALSE(legend->isVisibleTo(&plot));
}

TEST_F(PlotTest, CanvasAlignedToScales)
{
    CkuvPlot plot(&top);
    plottest::WidgetTest::place(plot, 300, 200);
    plot.replot();
    CkuvPlotLayout *layout = plot.plotLayout();
    layout->setAlignCanvasToScales(true);
    // Alignment only takes effect when the layout runs again.
    layout->activate(&plot, CkuvRectF(plot.contentsRect()));
    const CkuvRectF canvas = layout->canvasRect();
    const CkuvRectF left = layout->scaleRect(CkuvPlot::YLeft), bottom = layout->scaleRect(CkuvPlot::XBottom);
    EXPECT_EQ(left.x() + left.width(), canvas.x());
    EXPECT_EQ(bottom.y(), canvas.y() + canvas.height());
    // The bottom scale starts where its start border distance puts its first tick on the canvas edge.
    const int start = plot.axisWidget(CkuvPlot::XBottom)->startBorderDist();
    // With a start distance of 12 and contents beginning 2 pixels inside the canvas, the scale
    // would start 10 pixels left of the canvas.
    EXPECT_EQ(bottom.x(), canvas.x() - start + plot.canvas()->contentsRect().x());
    // Aligned canvases keep no margin in their maps.
    plot.updateLayout();
    // The right axis is not enabled, yet it still has a map. p1 is the pixel of the lower bound,
    // so without a margin it sits on the bottom edge of the contents.
    const CkuvPlotScaleMap map = plot.canvasMap(CkuvPlot::YRight);
    EXPECT_EQ(map.p1(), plot.canvas()->contentsRect().bottom());
}

TEST_F(PlotTest, FocusChainAndSizeHints)
{
    CkuvPlot plot(&top);
    // plot, title, top axis, left axis, canvas, right axis, bottom axis, footer.
    const CkuvWidget *chain[] = {&plot,
                                 plot.titleLabel(),
                                 plot.axisWidget(CkuvPlot::XTop),
                                 plot.axisWidget(CkuvPlot::YLeft),
                                 plot.canvas(),
                                 plot.axisWidget(CkuvPlot::YRight),
                                 plot.axisWidget(CkuvPlot::XBottom),
                                 plot.footerLabel()};
    // Checks the seven links between the eight widgets. Where the footer leads is left open, since
    // that depends on what else is in the window.
    for (int i = 0; i + 1 < 8; ++i)
        EXPECT_EQ(chain[i]->nextInFocusChain(), chain[i + 1]) << i;
    EXPECT_EQ(plot.titleLabel()->focusPolicy(), KUV::NoFocus); // policies restored

    // The height hint counts the ticks of the left axis, so the axis must be divided first.
    plot.updateAxes();
    const CkuvSize min = plot.minimumSizeHint(), hint = plot.sizeHint();
    EXPECT_GE(hint.width(), min.width());
    // 40 pixels for each major step of the left axis.
    const int steps = majors(plot.axisScaleDiv(CkuvPlot::YLeft)).size() - 1;
    // The axis's own minimum height is taken off because the steps replace it rather than add to
    // it.
    EXPECT_GE(hint.height(), min.height() + steps * 40 - plot.axisWidget(CkuvPlot::YLeft)->minimumSizeHint().height());
}

TEST_F(PlotTest, ExtremeItemBoundsKeepTheAxesSane)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // In order: not a number, infinite size, infinite origin and size, finite values close to the
    // largest double, a single point, and values so small that they are subnormal.
    const CkuvRectF cases[] = {CkuvRectF(nan, nan, nan, nan),   CkuvRectF(0, 0, inf, inf),
                               CkuvRectF(-inf, -inf, inf, inf), CkuvRectF(-1e308, -1e308, 1.7e308, 1.7e308),
                               CkuvRectF(5, 5, 0, 0),           CkuvRectF(1e-320, 1e-320, 1e-320, 1e-320)};
    for (const CkuvRectF &r : cases) {
        // A new plot for each case, so no division is carried over from the one before.
        CkuvPlot plot(&top);
        BoxItem box(r, CkuvRgba(0, 0, 255));
        box.attach(&plot);
        plottest::WidgetTest::place(plot, 200, 150);
        plot.replot();
        CkuvApplicationPlus::sendPostedEvents();
        for (int axis : {int(CkuvPlot::YLeft), int(CkuvPlot::XBottom)}) {
            const CkuvPlotScaleDiv &div = plot.axisScaleDiv(axis);
            int ticks = 0;
            for (int type = 0; type < CkuvPlotScaleDiv::NTickTypes; ++type)
                ticks += div.ticks(type).size();
            // The largest settings allow 10000 major steps with up to 100 minor ticks each, so a
            // major tick and its minors make 101 per step. The major ticks alone can reach 10001.
            EXPECT_LE(ticks, 10000 * 101) << r.x() << " " << r.width();
            EXPECT_LE(majors(div).size(), 10001) << r.x() << " " << r.width();
        }
        box.detach();
    }
}

TEST(PlotLayout, SettersClamp)
{
    // The layout works on its own, without a plot or any widget, so a plain TEST is enough.
    CkuvPlotLayout layout;
    EXPECT_EQ(layout.legendPosition(), CkuvPlot::LegendBottom);
    EXPECT_EQ(layout.spacing(), 5);
    layout.setLegendPosition(CkuvPlot::LegendLeft, 5.0);
    EXPECT_EQ(layout.legendRatio(), 1.0);
    // A ratio of zero or less selects the default for the position: 0.5 beside the canvas, 0.33
    // above it.
    layout.setLegendPosition(CkuvPlot::LegendLeft, 0);
    EXPECT_EQ(layout.legendRatio(), 0.5);
    layout.setLegendPosition(CkuvPlot::LegendTop, -1);
    EXPECT_EQ(layout.legendRatio(), 0.33);
    // Position 7 is not in the enumeration, so the whole call is ignored: the ratio 0.9 must not
    // be stored either.
    layout.setLegendPosition(CkuvPlot::LegendPosition(7), 0.9);
    EXPECT_EQ(layout.legendPosition(), CkuvPlot::LegendTop);
    EXPECT_EQ(layout.legendRatio(), 0.33);
    // Margins below -1 become -1, and without an axis the call sets all four.
    layout.setCanvasMargin(-5);
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(layout.canvasMargin(a), -1);
    // Axis 9 does not exist: nothing is stored, and reading it gives 0 rather than the -1 that the
    // real axes hold.
    layout.setCanvasMargin(3, 9);
    EXPECT_EQ(layout.canvasMargin(9), 0);
    layout.setSpacing(-3);
    EXPECT_EQ(layout.spacing(), 0);
    layout.setAlignCanvasToScale(2, true);
    EXPECT_TRUE(layout.alignCanvasToScale(2));
    EXPECT_FALSE(layout.alignCanvasToScale(8));
}

TEST_F(PlotTest, CanvasMarginsFromItems)
{
    CkuvPlot plot(&top);
    plottest::WidgetTest::place(plot, 300, 200);
    BoxItem box(CkuvRectF(0, 0, 10, 10), CkuvRgba(0, 0, 0));
    box.setItemAttribute(CkuvPlotItem::HasMargins, true);
    // A margin of 0 is a real wish and replaces the 4 set below, whereas -1 leaves it alone.
    box.margins[0] = 0;  // left: 0
    box.margins[1] = -1; // top: unchanged
    // Part pixels are rounded up, so 7.2 becomes 8. The bottom margin keeps its default of -1.
    box.margins[2] = 7.2;
    box.attach(&plot);
    plot.plotLayout()->setCanvasMargin(4);
    // The item's wishes are applied on top of the layout's margins, so the 4 has to be set first.
    plot.updateCanvasMargins();
    EXPECT_EQ(plot.plotLayout()->canvasMargin(CkuvPlot::YLeft), 0);
    EXPECT_EQ(plot.plotLayout()->canvasMargin(CkuvPlot::XTop), 4);
    EXPECT_EQ(plot.plotLayout()->canvasMargin(CkuvPlot::YRight), 8);
    box.detach();

    // Without a canvas, replot only updates the axes.
    plot.setCanvas(nullptr);
    EXPECT_EQ(plot.canvas(), nullptr);
    plot.replot();
    // Without a canvas there are no pixels to map to, so the map keeps its default end point.
    EXPECT_EQ(plot.canvasMap(CkuvPlot::XBottom).p2(), CkuvPlotScaleMap().p2());
}

TEST_F(PlotTest, CanvasAttributesAndProperties)
{
    CkuvPlot plot(&top);
    CkuvPlotCanvas *canvas = static_cast<CkuvPlotCanvas *>(plot.canvas());
    EXPECT_EQ(canvas->plot(), &plot);
    EXPECT_TRUE(canvas->testPaintAttribute(CkuvPlotCanvas::BackingStore));
    EXPECT_TRUE(canvas->testPaintAttribute(CkuvPlotCanvas::Opaque));
    EXPECT_FALSE(canvas->testPaintAttribute(CkuvPlotCanvas::ImmediatePaint));
    EXPECT_EQ(canvas->borderRadius(), 0.0);
    // The backing store is enabled, but it is not created until the canvas has been painted.
    EXPECT_EQ(canvas->backingStore(), nullptr);
    EXPECT_EQ(canvas->frameStyle(), 0x32);
    EXPECT_EQ(canvas->lineWidth(), 2);
    EXPECT_TRUE(canvas->testAttribute(KUV::WA_OpaquePaintEvent));
    // The paint attribute carries the widget attribute with it; if the two drifted apart, the
    // window system would go on treating the canvas as opaque.
    canvas->setPaintAttribute(CkuvPlotCanvas::Opaque, false);
    EXPECT_FALSE(canvas->testAttribute(KUV::WA_OpaquePaintEvent));
    CkuvEvent polish(253);
    // Handling this event must not turn the opaque attribute back on once it has been switched
    // off.
    canvas->event(&polish);
    EXPECT_FALSE(canvas->testAttribute(KUV::WA_OpaquePaintEvent));
    canvas->setBorderRadius(-3);
    EXPECT_EQ(canvas->borderRadius(), 0.0);
    // The property goes through the same clamping as the setter and reports success even when the
    // value is limited to 0.
    EXPECT_TRUE(canvas->setProperty("borderRadius", CkuvVariant(-2.0)));
    EXPECT_EQ(canvas->borderRadius(), 0.0);
    EXPECT_TRUE(canvas->setProperty("borderRadius", CkuvVariant(6.0)));
    EXPECT_EQ(canvas->property("borderRadius").toDouble(), 6.0);

    // The rounded clip is inset by half the frame width.
    canvas->setBorderRadius(5);
    const CkuvRectF bounds = canvas->borderPath(CkuvRect(0, 0, 100, 50)).controlPointRect();
    // The frame is 2 wide, so the path moves in by 1 on each side: 100 by 50 becomes 98 by 48,
    // starting at (1, 1).
    EXPECT_EQ(bounds, CkuvRectF(1, 1, 98, 48));

    // Canvas background through the plot.
    plot.setCanvasBackground(CkuvBrush(CkuvRgba(10, 20, 30)));
    // Decimal 10, 20 and 30 are 0a, 14 and 1e in hex, with full alpha in front.
    EXPECT_EQ(plot.canvasBackground().color().rgba(), 0xff0a141eu);
    EXPECT_EQ(plot.property("canvasBackground").isValid(), true);

    // A canvas outside a plot has no plot.
    CkuvPlotCanvas loose(nullptr);
    EXPECT_EQ(loose.plot(), nullptr);
}

TEST_F(PlotTest, CanvasPaintsBackgroundItemsAndBorder)
{
    CkuvPlot plot(&top);
    plot.setCanvasBackground(CkuvBrush(CkuvRgba(255, 255, 255)));
    BoxItem box(CkuvRectF(0, 0, 100, 100), CkuvRgba(0, 0, 255));
    box.attach(&plot);
    // The axes run from -100 to 200 while the box covers 0 to 100, so background shows all round
    // it.
    plot.setAxisScale(CkuvPlot::XBottom, -100, 200);
    plot.setAxisScale(CkuvPlot::YLeft, -100, 200);
    plottest::WidgetTest::place(plot, 320, 240);
    plot.replot();
    CkuvApplicationPlus::sendPostedEvents();
    CkuvApplicationPlus::sendPostedEvents();
    ws.savePng("plot_canvas.png");
    const CkuvWidget *canvas = plot.canvas();
    const CkuvPoint tl = canvas->mapTo(&top, CkuvPoint(0, 0));
    const CkuvRect cr = canvas->contentsRect();
    // Background inside the border, border at the edge, item in the middle.
    EXPECT_EQ(ws.logicalPixel(tl.x() + cr.x() + 1, tl.y() + cr.y() + 1), 0xFFFFFFFFu);
    EXPECT_NE(ws.logicalPixel(tl.x(), tl.y() + 20), 0xFFFFFFFFu);
    const CkuvPoint mid = canvas->mapTo(&top, CkuvPoint(int(plot.transform(CkuvPlot::XBottom, 50)),
                                                        int(plot.transform(CkuvPlot::YLeft, 50))));
    EXPECT_EQ(ws.logicalPixel(mid.x(), mid.y()), 0xFF0000FFu);

    // Rounded corners without a frame: the corner shows the plot's background, not the canvas's.
    CkuvPlotCanvas *pc = static_cast<CkuvPlotCanvas *>(plot.canvas());
    // The frame goes first, or the corner pixel would show the border instead of what lies outside
    // the rounding.
    pc->setLineWidth(0);
    pc->setBorderRadius(40);
    plot.replot();
    CkuvApplicationPlus::sendPostedEvents();
    CkuvApplicationPlus::sendPostedEvents();
    ws.savePng("plot_canvas_rounded.png");
    const CkuvPoint corner = canvas->mapTo(&top, CkuvPoint(0, 0));
    // With a radius of 40 the canvas's corner point lies outside the arc. Halfway down, 20 pixels
    // in, the edge is straight and still left of the box, so the canvas colour must be there.
    EXPECT_NE(ws.logicalPixel(corner.x(), corner.y()), 0xFFFFFFFFu);
    EXPECT_EQ(ws.logicalPixel(corner.x() + 20, corner.y() + canvas->height() / 2), 0xFFFFFFFFu);
}

// The plot's legend-data signal reaches the legend under the slot name
// "CkuvPlotAbstractLegend::updateLegend(…)" and legend-watching items under
// "CkuvPlot::updateLegendItems(…)", both with the plot as receiver: disconnecting one name
// silences exactly that one.
TEST_F(PlotTest, LegendDataConnectionsGoByTheirSlotNames)
{
    // Adds up the entries of all updates, so a watcher that is never called stays at 0.
    struct Watcher : BoxItem {
        Watcher() : BoxItem(CkuvRectF(), CkuvRgba()) { setItemInterest(WatchLegends, true); }
        void updateLegend(const CkuvPlotItem *, const CkuvList<CkuvPlotLegendData> &data) override
        {
            entries += data.size();
        }
        int entries = 0;
    };
    // The names are strings the compiler cannot check. A misspelt one would show in the counts: an
    // entry expected to be missing would still arrive.
    const char *const legendSlot =
        "CkuvPlotAbstractLegend::updateLegend(const CkuvVariant&, const CkuvList<CkuvPlotLegendData>&)";
    const char *const itemsSlot =
        "CkuvPlot::updateLegendItems(const CkuvVariant &, const CkuvList<CkuvPlotLegendData>& )";
    // Expected totals for one attached box: with nothing cut both sides hear of it once, and with
    // a name cut only the other side does.
    struct Case {
        const char *cut;
        int legendEntries, watcherEntries;
    } cases[] = {{nullptr, 1, 1}, {legendSlot, 0, 1}, {itemsSlot, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cut ? c.cut : "none disconnected");
        CkuvPlot plot(&top);
        RecordingLegend *legend = new RecordingLegend;
        plot.insertLegend(legend, CkuvPlot::LegendRight);
        Watcher watcher;
        watcher.setItemAttribute(CkuvPlotItem::AutoScaled, false);
        watcher.attach(&plot);
        // Cut after the legend and the watcher are in place but before the box is attached, so the
        // box's single announcement meets the reduced set of connections.
        if (c.cut)
            CkuvConnection::disconnection<void, const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &>(
                &plot, "legendDataChanged(const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &)", &plot,
                IID_GEN(&plot, c.cut));
        BoxItem box(CkuvRectF(0, 0, 1, 1), CkuvRgba(1, 2, 3));
        box.setItemAttribute(CkuvPlotItem::ShowInLegend, true);
        box.attach(&plot);
        int legendEntries = 0;
        // Sums up rather than reading the last element, because a legend that was cut off may have
        // recorded nothing at all.
        for (int n : legend->sizes)
            legendEntries += n;
        EXPECT_EQ(legendEntries, c.legendEntries);
        EXPECT_EQ(watcher.entries, c.watcherEntries);
        // Detached only after the counts are compared, since detaching announces legend data
        // again.
        box.detach();
        watcher.detach();
    }
}
