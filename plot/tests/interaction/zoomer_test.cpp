// Zooming, rescaling and magnifying a plot, driven by synthetic pointer, key and resize events:
// the zoom stack and its limits, zoom rectangles in plot coordinates, the rescaler's policies and
// the magnifier's factors.
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "plot/interaction/kuvplotmagnifier.h"
#include "plot/interaction/kuvplotpickermachine.h"
#include "plot/interaction/kuvplotrescaler.h"
#include "plot/interaction/kuvplotzoomer.h"
#include "plot/items/kuvplotcurve.h"
#include "plot/tests/plotprobe.h"
#include "plot/tests/plotwidgettest.h"
#include "plot/widgets/kuvplot.h"
#include "plot/widgets/kuvplotcanvas.h"
#include "window/kuvwindowevents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace Zarvik;

extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

typedef plottest::WidgetTest ZoomTest;
const int Left = 1, Right = 2, Mid = 4;

void mouse(CkuvWidget *w, int type, int button, const CkuvPoint &p)
{
    CkuvMouseEvent e(type, p, p, button, type == CkuvEvent::MouseButtonRelease ? 0 : button, 0);
    CkuvApplicationPlus::sendEvent(w, &e);
}

void key(CkuvWidget *w, int k, bool repeat = false)
{
    CkuvKeyEvent e(CkuvEvent::KeyPress, k, 0, 0, repeat);
    CkuvApplicationPlus::sendEvent(w, &e);
}

void drag(CkuvWidget *w, const CkuvPoint &from, const CkuvPoint &to)
{
    mouse(w, CkuvEvent::MouseButtonPress, Left, from);
    mouse(w, CkuvEvent::MouseMove, 0, to);
    mouse(w, CkuvEvent::MouseButtonRelease, Left, to);
}

// A plot with fixed scales 0..100 on both axes and a sine curve.
struct Scene {
    explicit Scene(CkuvWidget *parent) : plot(parent)
    {
        plot.setAxisScale(CkuvPlot::XBottom, 0, 100);
        plot.setAxisScale(CkuvPlot::YLeft, 0, 100);
        auto *curve = new CkuvPlotCurve("sine");
        CkuvVector<CkuvPointF> v;
        for (int i = 0; i <= 200; ++i)
            v.append(CkuvPointF(i / 2.0, 50 + 40 * std::sin(i / 20.0)));
        curve->setSamples(v);
        curve->setPen(CkuvRgba(0, 120, 0), 1.0);
        curve->attach(&plot);
        plot.resize(380, 280);
        plot.show();
        plot.replot();
        kuvtest::flushPosted();
    }
    CkuvPoint at(double x, double y) const
    {
        return CkuvPoint(int(std::lround(plot.canvasMap(CkuvPlot::XBottom).transform(x))),
                         int(std::lround(plot.canvasMap(CkuvPlot::YLeft).transform(y))));
    }
    CkuvPlotInterval x() const { return plot.axisScaleDiv(CkuvPlot::XBottom).interval(); }
    CkuvPlotInterval y() const { return plot.axisScaleDiv(CkuvPlot::YLeft).interval(); }
    CkuvWidget *canvas() { return plot.canvas(); }
    CkuvPlot plot;
};


} // namespace

TEST_F(ZoomTest, DraggingZoomsToTheRectangleInPlotCoordinates)
{
    Scene s(&top);
    CkuvPlotZoomer zoomer(s.canvas());
    zoomer.setRubberBandPen(CkuvPen(CkuvRgba(200, 0, 0), 1));
    EXPECT_TRUE(zoomer.inherits("CkuvPlotZoomer"));
    EXPECT_EQ(zoomer.trackerMode(), CkuvPicker::ActiveOnly);
    EXPECT_EQ(zoomer.rubberBand(), CkuvPicker::RectRubberBand);
    ASSERT_EQ(zoomer.zoomStack().size(), 1);
    EXPECT_EQ(zoomer.zoomBase(), CkuvRectF(0, 0, 100, 100));
    std::vector<CkuvRectF> zooms;
    CkuvConnection::connection(&zoomer, "zoomed(const CkuvRectF&)", nullptr,
                               std::function<void(const CkuvRectF &)>([&](const CkuvRectF &r) { zooms.push_back(r); }));

    const CkuvPoint a = s.at(20, 30), b = s.at(60, 70);
    const struct {
        CkuvPlotScaleMap x, y;
    } before = {s.plot.canvasMap(CkuvPlot::XBottom), s.plot.canvasMap(CkuvPlot::YLeft)};
    drag(s.canvas(), a, b);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zoomer.zoomRectIndex(), 1);
    // The axes now show the dragged rectangle: the values of the pixels
    // pressed and released, as the maps before the zoom give them.
    EXPECT_NEAR(s.x().minValue(), before.x.invTransform(a.x()), 1e-9);
    EXPECT_NEAR(s.x().maxValue(), before.x.invTransform(b.x()), 1e-9);
    EXPECT_NEAR(s.y().minValue(), before.y.invTransform(a.y()), 1e-9);
    EXPECT_NEAR(s.y().maxValue(), before.y.invTransform(b.y()), 1e-9);
    EXPECT_EQ(zoomer.zoomRect(), zooms[0]);
    kuvtest::flushPosted();
    ws.savePng("plot_zoomed.png");

    // A 5 x 5 pixel drag is grown to 11 x 11 pixels around its centre.
    const CkuvPoint c = s.at(40, 50);
    const CkuvPlotScaleMap xMap = s.plot.canvasMap(CkuvPlot::XBottom);
    const double upp = xMap.sDist() / xMap.pDist();
    drag(s.canvas(), c, c + CkuvPoint(4, 4));
    ASSERT_EQ(zooms.size(), 2u);
    // Eleven pixels, from the first pixel's position to the last one's.
    EXPECT_NEAR(zooms[1].width(), 10 * upp, 1e-6);
    EXPECT_NEAR(zooms[1].left(), xMap.invTransform(c.x() + 2 - 5), 1e-6);
    // A selection of one pixel is rejected: no zoom.
    drag(s.canvas(), c, c);
    EXPECT_EQ(zooms.size(), 2u);
    EXPECT_EQ(zoomer.zoomRectIndex(), 2);

    // Keys and buttons walk the stack: '-' back, '+' forward, Escape and the right button home.
    key(s.canvas(), 0x2D);
    EXPECT_EQ(zoomer.zoomRectIndex(), 1);
    key(s.canvas(), 0x2B);
    EXPECT_EQ(zoomer.zoomRectIndex(), 2);
    key(s.canvas(), 0x1000);
    EXPECT_EQ(zoomer.zoomRectIndex(), 0);
    EXPECT_EQ(s.x().minValue(), 0);
    EXPECT_EQ(s.x().maxValue(), 100);
    zoomer.zoom(+2);
    mouse(s.canvas(), CkuvEvent::MouseButtonRelease, Mid, c);
    EXPECT_EQ(zoomer.zoomRectIndex(), 1);
    mouse(s.canvas(), CkuvEvent::MouseButtonRelease, Right, c);
    EXPECT_EQ(zoomer.zoomRectIndex(), 0);
    EXPECT_EQ(zoomer.zoomStack().size(), 3); // zooming out keeps the rectangles for "forward"
}

TEST_F(ZoomTest, StackLimitsAndExplicitStacks)
{
    Scene s(&top);
    CkuvPlotZoomer zoomer(s.canvas());
    int signals = 0;
    CkuvConnection::connection(&zoomer, "zoomed(const CkuvRectF&)", nullptr,
                               std::function<void(const CkuvRectF &)>([&](const CkuvRectF &) { ++signals; }));
    // The same rectangle twice pushes once and emits once.
    zoomer.zoom(CkuvRectF(10, 10, 50, 50));
    zoomer.zoom(CkuvRectF(60, 60, -50, -50)); // normalised: the same
    EXPECT_EQ(zoomer.zoomStack().size(), 2);
    EXPECT_EQ(signals, 1);
    zoomer.zoom(CkuvRectF(20, 20, 10, 10));
    zoomer.zoom(CkuvRectF(22, 22, 5, 5));
    ASSERT_EQ(zoomer.zoomStack().size(), 4);
    EXPECT_EQ(zoomer.zoomRectIndex(), 3);

    // Offsets are clamped to the stack; each call emits, even without a change.
    signals = 0;
    zoomer.zoom(+5);
    EXPECT_EQ(zoomer.zoomRectIndex(), 3);
    zoomer.zoom(-2);
    EXPECT_EQ(zoomer.zoomRectIndex(), 1);
    zoomer.zoom(-5);
    EXPECT_EQ(zoomer.zoomRectIndex(), 0);
    EXPECT_EQ(signals, 3);
    zoomer.zoom(3);

    // A depth of 1 zooms out to index 1 and drops what is above it.
    zoomer.setMaxStackDepth(1);
    EXPECT_EQ(zoomer.zoomRectIndex(), 1);
    EXPECT_EQ(zoomer.zoomStack().size(), 2);
    EXPECT_EQ(zoomer.zoomRect(), CkuvRectF(10, 10, 50, 50));
    // At the depth limit neither a new rectangle nor a drag zooms further.
    zoomer.zoom(CkuvRectF(30, 30, 5, 5));
    drag(s.canvas(), s.at(20, 20), s.at(40, 40));
    EXPECT_EQ(zoomer.zoomStack().size(), 2);
    EXPECT_FALSE(zoomer.isActive());

    // A stack deeper than the limit is refused; with room, the index past the end takes the top.
    CkuvStack<CkuvRectF> stack;
    stack.push(CkuvRectF(0, 0, 100, 100));
    stack.push(CkuvRectF(10, 10, 80, 80));
    stack.push(CkuvRectF(20, 20, 60, 60));
    zoomer.setZoomStack(stack, stack.size());
    EXPECT_EQ(zoomer.zoomStack().size(), 2);
    zoomer.setMaxStackDepth(-1);
    zoomer.setZoomStack(stack, stack.size());
    EXPECT_EQ(zoomer.zoomRectIndex(), 2);
    EXPECT_EQ(s.x().minValue(), 20);
    EXPECT_EQ(s.x().maxValue(), 80);
    zoomer.setZoomStack(CkuvStack<CkuvRectF>());
    EXPECT_EQ(zoomer.zoomStack().size(), 3);

    // Moving the current rectangle keeps it inside the base.
    zoomer.moveBy(50, -50);
    EXPECT_EQ(zoomer.zoomRect(), CkuvRectF(40, 0, 60, 60));
    EXPECT_EQ(s.y().minValue(), 0);
    EXPECT_EQ(s.y().maxValue(), 60);
}

TEST_F(ZoomTest, DescendingAxisKeepsItsDirectionAndNewAxesResetTheBase)
{
    Scene s(&top);
    s.plot.setAxisScale(CkuvPlot::YLeft, 100, 0);
    s.plot.replot();
    CkuvPlotZoomer zoomer(s.canvas());
    EXPECT_EQ(zoomer.zoomBase(), CkuvRectF(0, 0, 100, 100));
    zoomer.zoom(CkuvRectF(10, 20, 30, 40));
    EXPECT_EQ(s.plot.axisScaleDiv(CkuvPlot::YLeft).lowerBound(), 60);
    EXPECT_EQ(s.plot.axisScaleDiv(CkuvPlot::YLeft).upperBound(), 20);

    s.plot.enableAxis(CkuvPlot::XTop, true);
    s.plot.setAxisScale(CkuvPlot::XTop, -5, 5);
    s.plot.replot();
    zoomer.setAxis(CkuvPlot::XTop, CkuvPlot::YLeft);
    EXPECT_EQ(zoomer.zoomStack().size(), 1);
    EXPECT_EQ(zoomer.zoomBase().left(), -5);

    // A zoomer on a canvas without a plot changes nothing.
    CkuvWidget loose(&top);
    CkuvPlotZoomer lone(&loose);
    EXPECT_TRUE(lone.zoomStack().isEmpty());
    lone.zoom(CkuvRectF(0, 0, 1, 1));
    lone.zoom(-1);
    lone.setZoomBase(true);
    EXPECT_EQ(lone.zoomStack().size(), 1); // zoom(rect) pushes without a plot, nothing is drawn
}

namespace {

void resizePlot(Scene &s, int w, int h)
{
    s.plot.resize(w, h);
    kuvtest::flushPosted();
}

CkuvSize canvasSize(Scene &s) { return s.canvas()->contentsRect().size(); }

struct OpenRescaler : CkuvPlotRescaler {
    void rescaleFor(const CkuvSize &oldSize, const CkuvSize &newSize) const { rescale(oldSize, newSize); }
};

} // namespace

TEST_F(ZoomTest, RescalerExpandsTheReferenceAxisAndKeepsTheAspectRatio)
{
    Scene s(&top);
    CkuvPlotRescaler rescaler(s.canvas(), CkuvPlot::XBottom, CkuvPlotRescaler::RescaleExpanding);
    EXPECT_TRUE(rescaler.inherits("CkuvPlotRescaler"));
    EXPECT_EQ(rescaler.plot(), &s.plot);
    rescaler.setAspectRatio(0.0);
    rescaler.setExpandingDirection(CkuvPlotRescaler::ExpandUpward);
    const CkuvSize before = canvasSize(s);
    resizePlot(s, 380 + before.width(), 280); // the canvas takes all the extra width
    const CkuvSize after = canvasSize(s);
    ASSERT_EQ(after.width(), 2 * before.width());
    EXPECT_EQ(s.x().minValue(), 0);
    EXPECT_NEAR(s.x().maxValue(), 200, 1e-9);
    EXPECT_EQ(s.y().maxValue(), 100); // not synchronised

    // A canvas of no width changes no scale.
    const CkuvPlotInterval x = s.x();
    static_cast<OpenRescaler &>(static_cast<CkuvPlotRescaler &>(rescaler)).rescaleFor(after, CkuvSize(0, 100));
    EXPECT_EQ(s.x(), x);

    // Aspect ratio 1 on the left axis: on a square canvas both axes show the same range.
    rescaler.setAspectRatio(CkuvPlot::YLeft, 1.0);
    rescaler.setExpandingDirection(CkuvPlot::XBottom, CkuvPlotRescaler::ExpandBothWays);
    resizePlot(s, 260, 240);
    const CkuvSize square = canvasSize(s);
    EXPECT_NEAR(s.x().width() / square.width(), s.y().width() / square.height(), 1e-9);

    // Negative ratios are stored as 0: only the reference axis follows.
    rescaler.setAspectRatio(-3);
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(rescaler.aspectRatio(a), 0.0);
    EXPECT_EQ(rescaler.expandingDirection(9), CkuvPlotRescaler::ExpandBothWays);
    EXPECT_EQ(rescaler.aspectRatio(9), 0.0);
    EXPECT_FALSE(rescaler.intervalHint(-1).isValid());
    // Axis ids outside 0..3 are refused rather than used as indexes.
    rescaler.setReferenceAxis(7);
    EXPECT_EQ(rescaler.referenceAxis(), CkuvPlot::XBottom);

    // A disabled rescaler does not react.
    rescaler.setEnabled(false);
    const CkuvPlotInterval held = s.x();
    resizePlot(s, 300, 250);
    EXPECT_EQ(s.x(), held);
}

TEST_F(ZoomTest, RescalerPoliciesAndIntervalMath)
{
    typedef CkuvPlotRescaler R;
    const CkuvPlotInterval i(10, 20);
    EXPECT_EQ(R::expandInterval(i, 30, R::ExpandUpward), CkuvPlotInterval(10, 40));
    EXPECT_EQ(R::expandInterval(i, 30, R::ExpandDownward), CkuvPlotInterval(-10, 20));
    EXPECT_EQ(R::expandInterval(i, 30, R::ExpandBothWays), CkuvPlotInterval(0, 30));

    Scene s(&top);
    R fixed(s.canvas(), CkuvPlot::XBottom, R::RescaleFixed);
    fixed.setAspectRatio(0.0);
    resizePlot(s, 300, 200);
    EXPECT_EQ(s.x(), CkuvPlotInterval(0, 100));
    fixed.setEnabled(false);

    // Fitting: every axis shows at least its hint, at one scale for both directions.
    R fitting(s.canvas(), CkuvPlot::XBottom, R::RescaleFitting);
    fitting.setAspectRatio(0.0);
    fitting.setAspectRatio(CkuvPlot::YLeft, 1.0);
    fitting.setIntervalHint(CkuvPlot::XBottom, CkuvPlotInterval(0, 10));
    fitting.setIntervalHint(CkuvPlot::YLeft, CkuvPlotInterval(0, 10));
    fitting.setExpandingDirection(CkuvPlotRescaler::ExpandBothWays);
    fitting.rescale();
    const CkuvSize c = canvasSize(s);
    const double perPixel = 10.0 / std::min(c.width(), c.height());
    EXPECT_NEAR(s.x().width(), perPixel * c.width(), 1e-9);
    EXPECT_NEAR(s.y().width(), perPixel * c.height(), 1e-9);
    EXPECT_NEAR(s.x().minValue() + s.x().width() / 2, 5, 1e-9); // centred on the hint
    EXPECT_GT(fitting.pixelDist(CkuvPlot::XBottom, c), 0.0);
    EXPECT_EQ(fitting.pixelDist(CkuvPlot::XTop, c), 0.0);
}

namespace {

class RecordingMagnifier : public CkuvPlotMagnifier {
public:
    using CkuvPlotMagnifier::CkuvPlotMagnifier;
    std::vector<double> factors;

protected:
    void rescale(double factor) override { factors.push_back(factor); }
};

} // namespace

TEST_F(ZoomTest, MagnifierFactorsFromDragsAndKeys)
{
    CkuvWidget area(&top);
    place(area, 100, 100);
    area.setAttribute(KUV::WA_MouseTracking, false);
    RecordingMagnifier m(&area);
    mouse(&area, CkuvEvent::MouseButtonPress, Right, CkuvPoint(10, 10));
    EXPECT_TRUE(area.testAttribute(KUV::WA_MouseTracking));
    for (const CkuvPoint &p : {CkuvPoint(10, 11), CkuvPoint(15, 11), CkuvPoint(10, 12), CkuvPoint(10, 13),
                               CkuvPoint(10, 9)})
        mouse(&area, CkuvEvent::MouseMove, 0, p);
    mouse(&area, CkuvEvent::MouseButtonRelease, Right, CkuvPoint(10, 9));
    EXPECT_FALSE(area.testAttribute(KUV::WA_MouseTracking)); // as before the press
    ASSERT_EQ(m.factors.size(), 4u);
    EXPECT_EQ(m.factors[0], 0.95);
    EXPECT_EQ(m.factors[2], 0.95);
    EXPECT_DOUBLE_EQ(m.factors[3], 1 / 0.95); // dragging up zooms out

    m.factors.clear();
    mouse(&area, CkuvEvent::MouseButtonPress, Left, CkuvPoint(10, 10));
    mouse(&area, CkuvEvent::MouseMove, 0, CkuvPoint(10, 30));
    mouse(&area, CkuvEvent::MouseButtonRelease, Left, CkuvPoint(10, 30));
    key(&area, 0x2B);
    key(&area, 0x2D);
    key(&area, 'x');
    ASSERT_EQ(m.factors.size(), 2u);
    EXPECT_EQ(m.factors[0], 0.9);
    EXPECT_DOUBLE_EQ(m.factors[1], 1 / 0.9);

    m.setEnabled(false);
    key(&area, 0x2B);
    EXPECT_EQ(m.factors.size(), 2u);
    int button = 0, mods = 0;
    m.getMouseButton(button, mods);
    EXPECT_EQ(button, Right);
}

// Events of the canvas's children reach the canvas's filters too: the overlays a zoomer shows
// while dragging must not look like canvas resizes to a rescaler on the same canvas.
TEST_F(ZoomTest, RescalerIgnoresResizesOfTheCanvasChildren)
{
    Scene s(&top);
    CkuvPlotRescaler rescaler(s.canvas(), CkuvPlot::XBottom, CkuvPlotRescaler::RescaleExpanding);
    rescaler.setAspectRatio(0.0);
    CkuvPicker picker(CkuvPicker::RectRubberBand, CkuvPicker::AlwaysOn, s.canvas());
    picker.setStateMachine(new CkuvPlotPickerDragRectMachine);
    picker.setRubberBandPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
    picker.setTrackerPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
    mouse(s.canvas(), CkuvEvent::MouseButtonPress, Left, s.at(20, 20));
    mouse(s.canvas(), CkuvEvent::MouseMove, 0, s.at(50, 50));
    ASSERT_NE(picker.rubberBandOverlay(), nullptr);
    EXPECT_EQ(s.x(), CkuvPlotInterval(0, 100));
    EXPECT_EQ(picker.pickedPoints().first(), s.at(20, 20));
    kuvtest::flushPosted();
    EXPECT_EQ(s.x(), CkuvPlotInterval(0, 100));
    mouse(s.canvas(), CkuvEvent::MouseButtonRelease, Left, s.at(50, 50));
    // A child of another size, resized: not the canvas.
    CkuvWidget child(s.canvas());
    child.resize(50, 20);
    child.show();
    kuvtest::flushPosted();
    child.resize(70, 30);
    kuvtest::flushPosted();
    EXPECT_EQ(s.x(), CkuvPlotInterval(0, 100));
    EXPECT_EQ(picker.pickedPoints().first(), s.at(20, 20));
}

// Without a pointer: Return starts the rectangle at the zoomer's own pointer, held arrow keys
// stretch it, Return again zooms.
TEST_F(ZoomTest, KeyboardAloneZooms)
{
    Scene s(&top);
    CkuvPlotZoomer zoomer(s.canvas());
    const CkuvPoint start = s.at(20, 20);
    const CkuvPlotScaleMap before = s.plot.canvasMap(CkuvPlot::XBottom);
    const double upp = before.sDist() / before.pDist();
    const CkuvPlotScaleMap beforeY = s.plot.canvasMap(CkuvPlot::YLeft);
    const double yUpp = std::fabs(beforeY.sDist() / beforeY.pDist());
    mouse(s.canvas(), CkuvEvent::MouseMove, 0, start);
    key(s.canvas(), 0x1004);
    ASSERT_TRUE(zoomer.isActive());
    for (int i = 0; i < 10; ++i) {
        key(s.canvas(), 0x1014, true); // right, 5 pixels each
        key(s.canvas(), 0x1013, true); // up
    }
    EXPECT_EQ(zoomer.pointerPosition(), start + CkuvPoint(50, -50));
    EXPECT_EQ(zoomer.selection().last(), start + CkuvPoint(50, -50));
    key(s.canvas(), 0x1004);
    EXPECT_FALSE(zoomer.isActive());
    ASSERT_EQ(zoomer.zoomRectIndex(), 1);
    EXPECT_NEAR(s.x().minValue(), before.invTransform(start.x()), 1e-9);
    EXPECT_NEAR(s.x().width(), 50 * upp, 1e-9);
    EXPECT_NEAR(s.y().width(), 50 * yUpp, 1e-9);
}
