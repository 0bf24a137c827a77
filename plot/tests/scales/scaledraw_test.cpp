// Straight and round scale draws: settings, geometry and pixel probes of what they draw.
#include "kernel/text/kuvlocale.h"
#include "plot/scales/kuvplotroundscaledraw.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "plot/scales/kuvplotscaleengine.h"
#include "plot/tests/plotprobe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zarvik;
using kuvtest::anyInk;
using kuvtest::Canvas;

// LeakSanitizer looks this hook up by its C name, so it needs extern "C" and must stay outside the
// anonymous namespace to keep external linkage.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const CkuvRgba Black(0, 0, 0);
// Black for everything but the last colour, so the ink probes do not depend on which palette role
// a part of the scale uses.
const CkuvPalette Ink(Black, Black, Black, Black, Black, Black, CkuvRgba(255, 255, 255));

// Counts how often labels are formatted; labels read "<value>°C".
class CelsiusScaleDraw : public CkuvPlotScaleDraw {
public:
    mutable int formatted = 0;
    CkuvPlotText label(double value) const override
    {
        ++formatted;
        // The literal is split before "C" because C is a hex digit: written together, the escape
        // would read on as \xB0C and no longer fit a char.
        return CkuvPlotText(CkuvString::fromUtf8((std::to_string(int(value)) + "\xC2\xB0" "C").c_str()));
    }
};

// Passes no step size, so the engine chooses a round one. For 0 to 100, five majors give steps of
// 20, while two give 0, 50 and 100.
CkuvPlotScaleDiv linearDiv(double from, double to, int majors = 5, int minors = 5)
{
    return CkuvPlotLinearScaleEngine().divideScale(from, to, majors, minors);
}

} // namespace

TEST(PlotScaleDraw, Defaults)
{
    CkuvPlotScaleDraw sd;
    for (auto c : {CkuvPlotAbstractScaleDraw::Backbone, CkuvPlotAbstractScaleDraw::Ticks,
                   CkuvPlotAbstractScaleDraw::Labels})
        EXPECT_TRUE(sd.hasComponent(c));
    EXPECT_EQ(sd.spacing(), 4);
    // Indexes 0, 1 and 2 are minor, medium and major ticks. The lengths 4, 6 and 8, pen width 1
    // and spacing 4 are the terms of the extent and position sums in the later tests.
    EXPECT_EQ(sd.tickLength(0), 4);
    EXPECT_EQ(sd.tickLength(1), 6);
    EXPECT_EQ(sd.tickLength(2), 8);
    EXPECT_EQ(sd.penWidth(), 1);
    EXPECT_EQ(sd.alignment(), CkuvPlotScaleDraw::BottomScale);
    EXPECT_EQ(sd.orientation(), 1);
    EXPECT_EQ(sd.length(), 100);
    EXPECT_EQ(sd.scaleMap().p1(), 0);
    EXPECT_EQ(sd.scaleMap().p2(), 100);
}

TEST(PlotScaleDraw, LabelTexts)
{
    // Label texts follow the default locale, so it is pinned to get a point as decimal separator.
    // The setting is process-wide and stays in force after this test.
    CkuvLocale::setDefault(CkuvLocale::c());
    CkuvPlotScaleDraw sd;
    // Labels carry six significant digits: 1234567 is shortened and turns to exponent form, while
    // 0.0001 is still written out.
    const struct { double value; const char *text; } cases[] = {
        {0, "0"}, {2.5, "2.5"}, {-40, "-40"}, {1234567, "1.23457e+06"}, {0.0001, "0.0001"}};
    for (const auto &c : cases)
        EXPECT_EQ(sd.label(c.value).text().toStdString(), c.text);
    // tickLabel() wraps label(): it clears the render flags and asks for the minimum layout, so
    // that the scale alone decides where the text sits.
    const CkuvPlotText &cached = sd.tickLabel(plottest::sans(), 2.5);
    EXPECT_EQ(cached.renderFlags(), 0);
    EXPECT_TRUE(cached.testLayoutAttribute(CkuvPlotText::MinimumLayout));
}

TEST(PlotScaleDraw, SettersBound)
{
    CkuvPlotScaleDraw sd;
    // The magnitude is raised to at least 10 and the sign kept: -3 becomes -10. Zero counts as
    // positive and becomes 10.
    const struct { double in, out; } lengths[] = {{3, 10}, {-3, -10}, {0, 10}, {-50, -50}, {250, 250}};
    for (auto l : lengths) {
        sd.setLength(l.in);
        EXPECT_EQ(sd.length(), l.out) << l.in;
    }
    // Tick lengths are limited to the range 0 to 1000.
    sd.setTickLength(CkuvPlotScaleDiv::MajorTick, 2000);
    EXPECT_EQ(sd.tickLength(CkuvPlotScaleDiv::MajorTick), 1000);
    EXPECT_EQ(sd.maxTickLength(), 1000);
    // There is no tick type 5, so the setter stores nothing and the getter answers 0.
    sd.setTickLength(5, 3);
    EXPECT_EQ(sd.tickLength(5), 0);
    sd.setTickLength(CkuvPlotScaleDiv::MinorTick, -1);
    EXPECT_EQ(sd.tickLength(CkuvPlotScaleDiv::MinorTick), 0);
    sd.setSpacing(-1);
    EXPECT_EQ(sd.spacing(), 0);
    sd.setMinimumExtent(-5);
    EXPECT_EQ(sd.minimumExtent(), 0);

    // A zero pen width still counts as one pixel of backbone.
    sd.setPenWidth(-2);
    EXPECT_EQ(sd.penWidth(), 0);
    // With labels and ticks off only the backbone adds to the extent, which leaves the single
    // pixel.
    sd.enableComponent(CkuvPlotAbstractScaleDraw::Labels, false);
    sd.enableComponent(CkuvPlotAbstractScaleDraw::Ticks, false);
    EXPECT_EQ(sd.extent(plottest::sans()), 1);
    // Disabled ticks add no length here: position 0, one pixel of pen, and the spacing that was
    // clamped to 0.
    EXPECT_EQ(sd.labelPosition(0).y(), 0 + 1 + 0);

    sd.enableComponent(CkuvPlotAbstractScaleDraw::Backbone, false);
    // With all components off the computed extent is 0, so the minimum decides.
    sd.setMinimumExtent(17);
    EXPECT_EQ(sd.extent(plottest::sans()), 17);
    // Starting at -1 shows that both results are written even though no labels are enabled.
    int start = -1, end = -1;
    sd.getBorderDistHint(plottest::sans(), start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);

    // Vertical scales grow upwards.
    sd.setAlignment(CkuvPlotScaleDraw::LeftScale);
    // The position is the upper end of a vertical scale: the lower bound maps to 10 + 200 = 210,
    // the upper bound to 10. The map must follow each of these setters.
    sd.move(CkuvPointF(40, 10));
    sd.setLength(200);
    EXPECT_EQ(sd.orientation(), 2);
    EXPECT_EQ(sd.scaleMap().p1(), 210);
    EXPECT_EQ(sd.scaleMap().p2(), 10);
}

TEST(PlotScaleDraw, BackboneOffsetWithWidePen)
{
    // Pen width 3 with rounding: a left backbone at x = 10 is centred on x = 9 (pixels 7..9),
    // a right one on x = 11 (pixels 9..11).
    const struct { CkuvPlotScaleDraw::Alignment alignment; int first, last; const char *png; } cases[] = {
        {CkuvPlotScaleDraw::LeftScale, 7, 9, "backbone_left"}, {CkuvPlotScaleDraw::RightScale, 9, 11, "backbone_right"}};
    for (const auto &c : cases) {
        CkuvPlotScaleDraw sd;
        sd.setAlignment(c.alignment);
        // Only the backbone stays, so each inked column in the probed row belongs to it.
        sd.enableComponent(CkuvPlotAbstractScaleDraw::Ticks, false);
        sd.enableComponent(CkuvPlotAbstractScaleDraw::Labels, false);
        sd.setPenWidth(3);
        sd.move(CkuvPointF(10, 5));
        sd.setLength(30);
        Canvas cv(30, 40);
        sd.draw(&cv.painter, Ink);
        plottest::keepPng(cv.image, c.png);
        // Row 20 crosses the backbone, which runs from y = 5 to 35. Checking every column catches
        // a line that is too wide as well as one that is shifted.
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(anyInk(cv.image, x, 20, x + 1, 21), x >= c.first && x <= c.last) << c.png << " x " << x;
    }
}

TEST(PlotScaleDraw, BottomScaleTicksAndLabels)
{
    CkuvPlotScaleDraw sd;
    sd.setScaleDiv(linearDiv(0, 100, 5, 5)); // majors every 20, medium every 10, minor every 5
    sd.move(CkuvPointF(10, 10));
    sd.setLength(200);
    Canvas cv(230, 60);
    cv.painter.setFont(plottest::sans(12));
    sd.draw(&cv.painter, Ink);
    plottest::keepPng(cv.image, "scale_bottom");

    // One-pixel lines at x cover pixel column x.
    const int major = 10 + 2 * 40;  // value 40
    // The scale has 2 pixels per unit and starts at x = 10, so value 50 lands on column 110.
    const int medium = 10 + 2 * 50; // value 50
    const int minor = 10 + 2 * 45;  // value 45
    // A tick runs from the backbone row 10 to 10 + 1 + length, both ends included.
    EXPECT_TRUE(anyInk(cv.image, major, 16, major + 1, 20));
    // The major tick ends on row 10 + 1 + 8 = 19. By the same sum the medium tick ends on row 17
    // and the minor one on row 15.
    EXPECT_FALSE(anyInk(cv.image, major, 20, major + 1, 22));
    EXPECT_TRUE(anyInk(cv.image, medium, 15, medium + 1, 18));
    EXPECT_FALSE(anyInk(cv.image, medium, 18, medium + 1, 20));
    EXPECT_TRUE(anyInk(cv.image, minor, 12, minor + 1, 16));
    EXPECT_FALSE(anyInk(cv.image, minor, 16, minor + 1, 18));
    // Columns 102 to 108 lie between the minor tick at 100 and the medium one at 110; row 10 is
    // left out because the backbone fills it.
    EXPECT_FALSE(anyInk(cv.image, minor + 2, 11, minor + 9, 17)); // nothing between ticks
    EXPECT_TRUE(anyInk(cv.image, 15, 10, 200, 11));             // backbone
    // Labels start below ticks and spacing (10 + 1 + 8 + 4) and centre on their tick.
    EXPECT_FALSE(anyInk(cv.image, 0, 20, 230, 23));
    EXPECT_TRUE(anyInk(cv.image, major - 8, 23, major + 8, 45));

    const CkuvFont f = plottest::sans(12);
    // The rectangle is relative to the label position, not to the canvas: centred horizontally on
    // the tick and starting at its y.
    const CkuvRectF r = sd.labelRect(f, 40);
    EXPECT_NEAR(r.left(), -0.5 * r.width(), 1e-9);
    EXPECT_EQ(r.top(), 0);
    EXPECT_GT(sd.extent(f), 1 + 8 + 4);
    // The sum is label height, spacing, longest tick and pen width.
    EXPECT_EQ(sd.extent(f), sd.maxLabelHeight(f) + 4 + 8 + 1);
    // Major ticks closer together than a label is wide would make neighbouring labels overlap.
    EXPECT_GE(sd.minLabelDist(f), int(r.width()));
    int start, end;
    sd.getBorderDistHint(f, start, end);
    // The first label is centred on the start of the backbone, so half of its width, rounded up to
    // whole pixels, sticks out beyond it.
    EXPECT_EQ(start, int(std::ceil(0.5 * sd.labelRect(f, 0).width())));
    EXPECT_GT(sd.minLength(f), start + end);
}

// Geometry of a vertical scale first, then how often label() runs, which shows when the label
// cache is dropped.
TEST(PlotScaleDraw, LeftScaleUtf8LabelsAndCache)
{
    CelsiusScaleDraw sd;
    sd.setAlignment(CkuvPlotScaleDraw::LeftScale);
    sd.setScaleDiv(linearDiv(0, 100, 2, 0));
    sd.move(CkuvPointF(80, 10));
    sd.setLength(100);
    Canvas cv(100, 130);
    cv.painter.setFont(plottest::sans(12));
    sd.draw(&cv.painter, Ink);
    plottest::keepPng(cv.image, "scale_left_celsius");

    // "100°C" at the top, right-aligned before the ticks; nothing right of the backbone.
    const CkuvFont f = plottest::sans(12);
    const CkuvRectF r = sd.labelRect(f, 100);
    // Left of the backbone a label ends at its position and is centred vertically on its tick.
    EXPECT_NEAR(r.right(), 0, 1e-9);
    EXPECT_NEAR(r.top(), -0.5 * r.height(), 1e-9);
    // Going left from the backbone at 80: pen 1, major tick 8, spacing 4, so labels end at x = 67.
    const int labelRight = 80 - 1 - 8 - 4;
    EXPECT_TRUE(anyInk(cv.image, labelRight - int(r.width()), 2, labelRight + 1, 18));
    // Columns 68 to 70 are the gap between the labels and the ticks, which begin at 71.
    EXPECT_FALSE(anyInk(cv.image, labelRight + 1, 0, 80 - 9, 130));
    EXPECT_FALSE(anyInk(cv.image, 81, 0, 100, 130));

    const int formatted = sd.formatted;
    // One call each for 0, 50 and 100; the labelRect() call above was answered from the cache.
    EXPECT_EQ(formatted, 3);
    sd.draw(&cv.painter, Ink);
    EXPECT_EQ(sd.formatted, formatted); // cached
    // Setting a division drops the cache even when it equals the old one, so all three labels are
    // formatted again and the count becomes 6.
    sd.setScaleDiv(linearDiv(0, 100, 2, 0));
    sd.draw(&cv.painter, Ink);
    EXPECT_EQ(sd.formatted, 2 * formatted);
    sd.invalidateCache();
    // Labels are formatted on demand: after the cache is cleared, asking for one rectangle formats
    // just that label, giving 7.
    sd.labelRect(f, 50);
    EXPECT_EQ(sd.formatted, 2 * formatted + 1);
}

// Labels in the text colour, ticks and backbone in the window-text colour; a subclass
// that draws more overrides the palette form.
TEST(PlotScaleDraw, DrawTakesItsColoursFromThePalette)
{
    // Counts the calls and then lets the base class draw, so the pixels below are still the normal
    // output.
    struct Counted : CkuvPlotScaleDraw {
        mutable int calls = 0;
        void draw(CkuvPainter *painter, const CkuvPalette &palette) const override
        {
            ++calls;
            CkuvPlotScaleDraw::draw(painter, palette);
        }
    } sd;
    sd.setAlignment(CkuvPlotScaleDraw::LeftScale);
    sd.setScaleDiv(linearDiv(0, 100, 2, 0));
    sd.move(CkuvPointF(80, 10));
    sd.setLength(100);
    CkuvPalette pal = Ink;
    pal.setBrush(CkuvPalette::All, CkuvPalette::Text, CkuvBrush(CkuvRgba(255, 0, 0)));
    pal.setBrush(CkuvPalette::All, CkuvPalette::WindowText, CkuvBrush(CkuvRgba(0, 0, 255)));
    Canvas cv(100, 130);
    cv.painter.setFont(plottest::sans(12));
    // Drawing through the abstract base shows that the call is virtual and reaches the override.
    const CkuvPlotAbstractScaleDraw &base = sd;
    base.draw(&cv.painter, pal);
    EXPECT_EQ(sd.calls, 1);
    // The mask drops the alpha byte. A left backbone of width 1 at x = 80 fills column 79.
    EXPECT_EQ(kuvtest::pixel(cv.image, 79, 60) & 0xffffffu, 0x0000ffu); // backbone
    bool red = false;
    // Columns below 70 are clear of the ticks, so pure red there can only be label text. One fully
    // covered pixel is enough, as glyph edges may be blended.
    for (int y = 0; y < 130 && !red; ++y)
        for (int x = 0; x < 70 && !red; ++x)
            red = (kuvtest::pixel(cv.image, x, y) & 0xffffffu) == 0xff0000u;
    EXPECT_TRUE(red); // a label
}

TEST(PlotScaleDraw, RotatedLabelsLandInTheirRectangles)
{
    CkuvPlotScaleDraw sd;
    // A single major tick gives a single label, and with ticks and backbone off the ink box of the
    // whole canvas is the box of that label.
    sd.setScaleDiv(CkuvPlotScaleDiv(0, 100, CkuvPlotTickList(), CkuvPlotTickList(), CkuvPlotTickList() << 50));
    sd.enableComponent(CkuvPlotAbstractScaleDraw::Ticks, false);
    sd.enableComponent(CkuvPlotAbstractScaleDraw::Backbone, false);
    sd.move(CkuvPointF(20, 100));
    sd.setLength(160);
    sd.setLabelRotation(-90);
    sd.setLabelAlignment(CkuvFlag(1 | 0x80));
    const CkuvFont f = plottest::sans(12);
    // Moves the relative label rectangle to its place on the canvas, so that it can be compared
    // with the ink.
    const CkuvRectF r = sd.labelRect(f, 50).translated(sd.labelPosition(50).x(), sd.labelPosition(50).y());
    EXPECT_GT(r.height(), r.width()); // text turned on its side
    Canvas cv(200, 200);
    cv.painter.setFont(f);
    sd.draw(&cv.painter, Ink);
    plottest::keepPng(cv.image, "scale_rotated");
    const CkuvRect ink = plottest::inkBox(cv.image);
    ASSERT_TRUE(ink.isValid());
    // One pixel of tolerance on each side allows for truncation to whole pixels and blended glyph
    // edges.
    EXPECT_GE(ink.left(), int(r.left()) - 1);
    EXPECT_LE(ink.right(), int(r.right()) + 1);
    EXPECT_GE(ink.top(), int(r.top()) - 1);
    EXPECT_LE(ink.bottom(), int(r.bottom()) + 1);
}

TEST(PlotRoundScaleDraw, AnglesArcAndLabels)
{
    CkuvPlotRoundScaleDraw rd;
    EXPECT_EQ(rd.scaleMap().p1(), -135);
    EXPECT_EQ(rd.scaleMap().p2(), 135);
    // Equal angles would map every value to the same direction, so the range is widened by one
    // degree on each side.
    rd.setAngleRange(30, 30);
    EXPECT_EQ(rd.scaleMap().p1(), 29);
    EXPECT_EQ(rd.scaleMap().p2(), 31);
    // Back to a span of 270 degrees, because the drawing below relies on it.
    rd.setAngleRange(-135, 135);

    // The majors are 0, 50 and 100. Value 50 is the middle of the range and maps to angle 0, which
    // is 12 o'clock.
    rd.setScaleDiv(linearDiv(0, 100, 4, 0));
    rd.moveCenter(CkuvPointF(100, 100));
    // With centre (100, 100) and radius 50 the arc passes through (100, 50) and (50, 100); (100,
    // 150) falls into the 90 degree gap.
    rd.setRadius(50);
    Canvas cv(200, 200);
    cv.painter.setFont(plottest::sans(12));
    rd.draw(&cv.painter, Ink);
    plottest::keepPng(cv.image, "scale_round");

    // The arc covers 12 o'clock and 9 o'clock but leaves the bottom open.
    EXPECT_TRUE(anyInk(cv.image, 98, 49, 103, 52));
    EXPECT_TRUE(anyInk(cv.image, 49, 98, 52, 103));
    EXPECT_FALSE(anyInk(cv.image, 95, 148, 106, 152));
    // The tick of 50 points straight up, its label above it.
    EXPECT_TRUE(anyInk(cv.image, 99, 43, 102, 49));
    EXPECT_TRUE(anyInk(cv.image, 90, 20, 111, 38));

    const CkuvFont f = plottest::sans(12);
    // "100" is the widest of the three labels, so its size decides the extent.
    const CkuvSizeF s = rd.tickLabel(f, 100).textSize(f);
    // The larger side of the label counts, since labels stand all around the arc; tick length, pen
    // width and spacing are added to it.
    EXPECT_EQ(rd.extent(f), std::max(s.width(), s.height()) + 8 + 1 + 4);
    rd.enableComponent(CkuvPlotAbstractScaleDraw::Labels, false);
    rd.enableComponent(CkuvPlotAbstractScaleDraw::Ticks, false);
    rd.enableComponent(CkuvPlotAbstractScaleDraw::Backbone, false);
    // As with the straight scale, the minimum takes over once nothing is enabled.
    rd.setMinimumExtent(12);
    EXPECT_EQ(rd.extent(f), 12);
}
