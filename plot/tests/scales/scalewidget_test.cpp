// The axis widget: settings, layout of the scale draw, size hints, colour bar and drawing.
#include "kernel/kuvconnection.h"
#include "painting/kuvpainter.h"
#include "kernel/tools/kuvgradient.h"
#include "plot/scales/kuvplotcolormap.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/scales/kuvplotscaleengine.h"
#include "plot/widgets/kuvplotscalewidget.h"
#include "plot/tests/plotprobe.h"
#include "plot/tests/plotwidgettest.h"
#include "window/styles/kuvpalette.h"

#include <gtest/gtest.h>

using namespace Zarvik;

// Checks the axis widget with exact numbers: defaults and clamping, the division signal, border
// distances, size hints, the colour bar and titles, and finally the painter helpers that fill from
// a widget's background. Widgets are children of the fixture's top widget; a typical check reads a
// value, changes one setting and compares the difference. Drawing goes into an off-screen canvas
// and is judged by pixels or by the area holding ink. LeakSanitizer looks up the function on this
// line by its unmangled name, hence the C linkage, and then ignores leaks whose stack passes
// through libfontconfig.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// TEST_F takes its first argument both as base class and as suite name, so the alias gives these
// tests a suite of their own on the shared fixture, which supplies top and place().
typedef plottest::WidgetTest ScaleWidgetTest;

} // namespace

TEST_F(ScaleWidgetTest, DefaultsAndPolicies)
{
    CkuvPlotScaleWidget left(&top);
    EXPECT_TRUE(left.inherits("CkuvPlotScaleWidget"));
    EXPECT_EQ(left.alignment(), CkuvPlotScaleDraw::LeftScale);
    EXPECT_EQ(left.margin(), 4);
    EXPECT_EQ(left.spacing(), 2);
    EXPECT_EQ(left.title().renderFlags(), 0x1404);
    EXPECT_FALSE(left.isColorBarEnabled());
    EXPECT_EQ(left.colorBarWidth(), 10);
    EXPECT_FALSE(left.colorBarInterval().isValid());
    ASSERT_NE(left.colorMap(), nullptr);
    EXPECT_FALSE(left.testLayoutFlag(CkuvPlotScaleWidget::TitleInverted));
    // The low byte reads 0x30 for this vertical scale and 0x03 once the other widget is turned to
    // the bottom, so a change of alignment has to swap the policy's two halves.
    EXPECT_EQ(left.sizePolicy().word() & 0xff, 0x30u);
    const CkuvPlotTickList majors = left.scaleDraw()->scaleDiv().ticks(CkuvPlotScaleDiv::MajorTick);
    EXPECT_EQ(majors.first(), 0);
    EXPECT_EQ(majors.last(), 100);

    CkuvPlotScaleWidget right(CkuvPlotScaleDraw::RightScale, &top);
    EXPECT_TRUE(right.testLayoutFlag(CkuvPlotScaleWidget::TitleInverted));
    right.setAlignment(CkuvPlotScaleDraw::BottomScale);
    EXPECT_EQ(right.sizePolicy().word() & 0xff, 0x03u);

    // Negative distances are clamped to 0, not rejected: the defaults 4 and 2 do not survive the
    // calls.
    right.setMargin(-3);
    right.setSpacing(-1);
    EXPECT_EQ(right.margin(), 0);
    EXPECT_EQ(right.spacing(), 0);
    // A null draw must not leave the widget without one, since layout and size hints depend on it.
    right.setScaleDraw(nullptr);
    EXPECT_NE(right.scaleDraw(), nullptr);
    // A new draw takes over alignment and division.
    CkuvPlotScaleDraw *sd = new CkuvPlotScaleDraw;
    // The widget owns the draw from here on; the test never deletes sd. The upper bound of 100
    // comes from the default division, handed on by the draw that is replaced.
    right.setScaleDraw(sd);
    EXPECT_EQ(right.scaleDraw(), sd);
    EXPECT_EQ(sd->alignment(), CkuvPlotScaleDraw::BottomScale);
    EXPECT_EQ(sd->scaleDiv().upperBound(), 100);
}

TEST_F(ScaleWidgetTest, DivisionSignalAndBorderDistances)
{
    CkuvPlotScaleWidget w(CkuvPlotScaleDraw::BottomScale, &top);
    int changes = 0;
    CkuvConnection::connection(&w, "scaleDivChanged()", &w, std::function<void()>([&changes] { ++changes; }));
    const CkuvPlotScaleDiv div = CkuvPlotLinearScaleEngine().divideScale(0, 50, 5, 2);
    w.setScaleDiv(div);
    // An equal division counts as no change, so the second call must not emit and the counter
    // stays at 1.
    w.setScaleDiv(div);
    EXPECT_EQ(changes, 1);

    place(w, 300, 40);
    int h0 = 0, h1 = 0;
    w.getBorderDistHint(h0, h1);
    // Distances above the draw's hints move the scale in from both ends.
    const int start = h0 + 5, end = h1 + 7;
    // Read before the distances change, so that the checks see only the difference: the start
    // grows by 5, which moves the scale by 5, and both ends together take 5 + 7 = 12 from its
    // length.
    const double x0 = w.scaleDraw()->pos().x(), len0 = w.scaleDraw()->length();
    w.setBorderDist(start, end);
    EXPECT_EQ(w.startBorderDist(), start);
    EXPECT_EQ(w.endBorderDist(), end);
    EXPECT_EQ(w.scaleDraw()->pos().x(), x0 + 5);
    EXPECT_EQ(w.scaleDraw()->length(), len0 - 12);

    // Minimum border distances raise the hint.
    w.setMinBorderDist(20, 30);
    // Both getters answer through reference parameters, so the zeros are overwritten. The hint
    // rises to 20 and 30 because these exceed what the draw itself needs.
    int s = 0, e = 0;
    w.getBorderDistHint(s, e);
    EXPECT_EQ(s, 20);
    EXPECT_EQ(e, 30);
    w.getMinBorderDist(s, e);
    EXPECT_EQ(e, 30);
}

TEST_F(ScaleWidgetTest, SizeHintsTitleAndColorBar)
{
    CkuvPlotScaleWidget w(&top);
    // The size without colour bar or title is the base for the sums that follow.
    const CkuvSize plain = w.minimumSizeHint();
    EXPECT_EQ(w.sizeHint(), plain);
    // An enabled colour bar takes no room while its interval is invalid.
    w.setColorBarEnabled(true);
    EXPECT_EQ(w.minimumSizeHint().width(), plain.width());
    // The widget takes over the new colour map; the test keeps no pointer to it. The valid
    // interval is what makes the enabled bar count.
    w.setColorMap(CkuvPlotInterval(0, 100), new CkuvPlotLinearColorMap);
    // The bar adds its default width of 10 and the spacing of 2; at width 20 the spacing stays the
    // same, giving 22.
    EXPECT_EQ(w.minimumSizeHint().width(), plain.width() + 10 + 2);
    w.setColorBarWidth(20);
    EXPECT_EQ(w.minimumSizeHint().width(), plain.width() + 20 + 2);
    // Switching the bar off gives the room back even though its map and interval stay set.
    w.setColorBarEnabled(false);
    EXPECT_EQ(w.minimumSizeHint().width(), plain.width());

    // Vertical scales are dim wide and (length + 2) high.
    EXPECT_EQ(plain.width(), w.dimForLength(plain.height() - 2, CkuvFont()));

    // Titles: alignment flags top and bottom are dropped, equal titles change nothing.
    CkuvPlotText t(CkuvString::fromUtf8("Temperatur \xC2\xB0" "C"));
    // 0x1424 goes in and 0x1404 must come back: just the 0x20 bit is dropped, the rest is kept.
    t.setRenderFlags(0x1404 | 0x20);
    w.setTitle(t);
    EXPECT_EQ(w.title().renderFlags(), 0x1404);
    // The literal is split before the C because a hex escape swallows every hex digit after it;
    // \xB0C would be read as one number too large for a char.
    EXPECT_EQ(w.title().text().toStdString(), "Temperatur \xC2\xB0" "C");
    w.setTitle(std::string("Druck \xC2\xB0"));
    EXPECT_EQ(w.title().text().toStdString(), "Druck \xC2\xB0");
}

TEST_F(ScaleWidgetTest, ColorBarRectanglesAndDrawing)
{
    CkuvPlotScaleWidget w(CkuvPlotScaleDraw::BottomScale, &top);
    w.setColorMap(CkuvPlotInterval(0, 100), new CkuvPlotLinearColorMap(CkuvRgba(0, 0, 0), CkuvRgba(0, 0, 255)));
    w.setColorBarEnabled(true);
    place(w, 200, 60);
    w.setBorderDist(10, 20);
    const CkuvRectF r = w.colorBarRect(CkuvRectF(0, 0, 200, 60));
    // x is the start distance 10, y the margin 4, the height the default bar width 10. The width
    // is 200 - 10 - 20 + 1 = 171, as the bar covers both end pixels of the scale.
    EXPECT_EQ(r, CkuvRectF(10, 4, 171, 10));
    CkuvPlotScaleWidget left(CkuvPlotScaleDraw::LeftScale, &top);
    left.setBorderDist(3, 3);
    // Beside a left scale the bar is measured from the widget's right edge, x = 36, and its height
    // is 100 - 3 - 3 + 1 = 95. The bar is not enabled on this widget: the rectangle is worked out
    // regardless.
    EXPECT_EQ(left.colorBarRect(CkuvRectF(0, 0, 50, 100)), CkuvRectF(50 - 4 - 10, 3, 10, 95));

    kuvtest::Canvas c(200, 60);
    // Draws straight into the canvas's painter, so the widget need not be shown.
    w.draw(&c.painter);
    plottest::keepPng(c.image, "scalewidget_colorbar");
    // The bar runs from black at the left to blue at the right, below the backbone.
    EXPECT_GT(kuvtest::pixel(c.image, 175, 10) & 0xff, 200u);
    EXPECT_LT(kuvtest::pixel(c.image, 12, 10) & 0xff, 40u);
    // Margin, bar and spacing lie between the widget's top edge and the backbone (y = 16).
    EXPECT_FALSE(kuvtest::anyInk(c.image, 50, 0, 150, 4));
    // Margin 4, bar 10 and spacing 2 add up to 16, the backbone's row. Row 14 comes right after
    // the bar and must stay empty.
    EXPECT_TRUE(kuvtest::anyInk(c.image, 50, 16, 150, 17));
    EXPECT_FALSE(kuvtest::anyInk(c.image, 50, 14, 150, 15));
}

TEST_F(ScaleWidgetTest, PainterHelpersUseTheWidgetsBackground)
{
    CkuvWidget w(&top);
    w.resize(100, 50);
    CkuvPalette pal = w.palette();
    pal.setBrush(CkuvPalette::All, CkuvPalette::Window, CkuvBrush(CkuvRgba(0, 128, 0)));
    w.setPalette(pal);

    kuvtest::Canvas c(60, 40);
    // The fill must keep to the given rectangle: (15, 15) lies inside, while the ten columns left
    // of it stay untouched.
    CkuvPlotPainter::drawBackgound(&c.painter, CkuvRectF(10, 10, 20, 20), &w);
    EXPECT_EQ(kuvtest::pixel(c.image, 15, 15), 0xff008000u);
    EXPECT_FALSE(kuvtest::anyInk(c.image, 0, 0, 10, 40));

    CkuvImage image(10, 10, KUV::FormatArgb32);
    // With a plain colour the offset (30, 20) makes no difference to the result; the gradient
    // below is what shows whether it is used.
    CkuvPlotPainter::fillPixmap(&w, image, CkuvPoint(30, 20));
    EXPECT_EQ(kuvtest::pixel(image, 5, 5), 0xff008000u);

    // A gradient spans the whole widget: the piece at the right edge is the right end's colour.
    CkuvLinearGradient g(0, 0, 100, 0);
    g.addStop(0, CkuvRgba(0, 0, 0));
    g.addStop(1, CkuvRgba(0, 0, 250));
    pal.setBrush(CkuvPalette::All, CkuvPalette::Window, CkuvBrush(g));
    w.setPalette(pal);
    CkuvImage left(10, 10, KUV::FormatArgb32), right(10, 10, KUV::FormatArgb32);
    // Pixel 5 of the left piece sits at x = 5 of the widget, blue about 12; the same pixel of the
    // right piece sits at 90 + 5 = 95, blue about 237. Without the offset both pieces would look
    // alike.
    CkuvPlotPainter::fillPixmap(&w, left, CkuvPoint(0, 0));
    CkuvPlotPainter::fillPixmap(&w, right, CkuvPoint(90, 0));
    EXPECT_LT(kuvtest::pixel(left, 5, 5) & 0xff, 20u);
    EXPECT_GT(kuvtest::pixel(right, 5, 5) & 0xff, 220u);

    // A translucent background goes over the window colour.
    pal.setBrush(CkuvPalette::All, CkuvPalette::Window, CkuvBrush(CkuvRgba(0, 0, 255)));
    pal.setBrush(CkuvPalette::All, CkuvPalette::Base, CkuvBrush(CkuvRgba(255, 0, 0, 128)));
    w.setPalette(pal);
    // The role selects which palette brush is the background, here the half-transparent red in
    // Base, while Window holds the opaque blue underneath.
    w.setBackgroundRole(CkuvPalette::Base);
    CkuvImage blend(4, 4, KUV::FormatArgb32);
    // Starts fully transparent, so the opaque alpha checked below can only come from the window
    // colour being laid down first. Red at alpha 128 then leaves both channels near 128.
    blend.fill(CkuvRgba(0, 0, 0, 0));
    CkuvPlotPainter::fillPixmap(&w, blend);
    const kuint32 px = kuvtest::pixel(blend, 1, 1);
    EXPECT_EQ(px >> 24, 0xffu);
    EXPECT_GT((px >> 16) & 0xff, 100u); // red over
    EXPECT_GT(px & 0xff, 100u);         // blue

    kuvtest::Canvas f(100, 50);
    CkuvPlotPainter::drawFocusRect(&f.painter, &w);
    plottest::keepPng(f.image, "focusrect");
    EXPECT_TRUE(kuvtest::anyInk(f.image, 0, 0, 100, 50));
}

TEST_F(ScaleWidgetTest, TitlesRunAlongTheScale)
{
    CkuvPlotScaleWidget right(CkuvPlotScaleDraw::RightScale, &top);
    right.setTitle(std::string("Druck \xC2\xB0" "C"));
    place(right, 80, 200);
    const CkuvSize hint = right.minimumSizeHint();
    EXPECT_GT(hint.width(), right.dimForLength(200, right.font()) - right.titleHeightForWidth(200) - 1);

    // The flag changes which way the title reads, but in both directions it must run along the
    // vertical scale and clear the labels.
    for (bool inverted : {true, false}) {
        right.setLayoutFlag(CkuvPlotScaleWidget::TitleInverted, inverted);
        kuvtest::Canvas c(80, 200);
        right.drawTitle(&c.painter, CkuvPlotScaleDraw::RightScale, CkuvRectF(0, 0, 80, 200));
        plottest::keepPng(c.image, inverted ? "scalewidget_title_inverted" : "scalewidget_title");
        // Only the title is drawn on this canvas, so the box around the ink is the text's own
        // extent.
        const CkuvRect ink = plottest::inkBox(c.image);
        ASSERT_TRUE(ink.isValid()) << inverted;
        EXPECT_GT(ink.height(), 2 * ink.width()) << inverted; // turned by a quarter
        EXPECT_GE(ink.x(), 30) << inverted;                  // beyond the ticks and labels
    }

    // The title adds its height across the scale, measured at the scale's length.
    CkuvPlotScaleWidget bottom(CkuvPlotScaleDraw::BottomScale, &top);
    const CkuvSize plain = bottom.minimumSizeHint();
    bottom.setTitle(std::string("Zeit"));
    const CkuvSize titled = bottom.minimumSizeHint();
    EXPECT_EQ(titled.width(), plain.width());
    // The title is measured at the scale's length, which is the widget's width less 2, and is set
    // apart by one spacing. The width must not change, however long the title is.
    EXPECT_EQ(titled.height(), plain.height() + bottom.titleHeightForWidth(plain.width() - 2) + bottom.spacing());
}
