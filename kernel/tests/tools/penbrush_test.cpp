/*
 * Checks pens, brushes and gradients as values: what constructors and setters store, when two
 * objects count as equal, and how they travel through a variant. A pen draws with a colour or with
 * a reference brush, and a flag on the pen says which. A brush has a type and separate payloads
 * for colour, image and gradient, which setters and assignment change one at a time. Many checks
 * therefore look at what is left in the fields that are not in use.
 */
#include "kernel/variant/kuvvariant.h"
#include "kernel/tools/kuvpen.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zarvik;

TEST(PenBrush, PenConstructors)
{
    const CkuvRgba black(0, 0, 0, 255), blue(KUV::blue);
    const CkuvBrush brush(KUV::red);
    // The rows are also read by index after the loop, so their order matters.
    struct {
        const char *name;
        CkuvPen pen;
        // Written as plain numbers to pin the values: 0 is no line, 1 the type a pen gets from a
        // colour or brush alone, and 2 the dashed line.
        int type;
        double width;
        CkuvRgba color;
        bool brushFlag;
    } cases[] = {
        {"default", CkuvPen(), 0, 0.0, black, false},
        {"type", CkuvPen(KUV::DashLine), 2, 1.0, black, false},
        {"colour", CkuvPen(blue), 1, 1.0, blue, false},
        {"colour double", CkuvPen(blue, 2.5, KUV::DashLine, KUV::RoundCap, KUV::BevelJoin), 2, 2.5, blue, false},
        {"colour int", CkuvPen(blue, 3), 1, 3.0, blue, false},
        {"brush int", CkuvPen(brush, 2), 1, 2.0, black, true},
        {"brush double", CkuvPen(brush, 1.5), 1, 1.5, black, true},
        {"brush full", CkuvPen(brush, 4.0, KUV::NoLine, KUV::SquareCap, KUV::RoundJoin), 0, 4.0, black, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pen.penType(), c.type);
        EXPECT_DOUBLE_EQ(c.pen.widthF(), c.width);
        EXPECT_EQ(c.pen.color(), c.color);
        EXPECT_EQ(c.pen.isReferenceBrush(), c.brushFlag);
        // A brush pen keeps black as its own colour and finds red only through the brush. A colour
        // pen carries no brush.
        if (c.brushFlag)
            EXPECT_EQ(c.pen.brush().color(), CkuvRgba(KUV::red));
        else
            EXPECT_EQ(c.pen.brush().brushType(), KUV::NoBrush);
    }
    EXPECT_EQ(cases[3].pen.penCap(), KUV::RoundCap);
    EXPECT_EQ(cases[3].pen.penJoin(), KUV::BevelJoin);
    EXPECT_EQ(cases[7].pen.penCap(), KUV::SquareCap);
    // The integer width drops the fraction, so 3.9 reads as 3.
    EXPECT_EQ(CkuvPen(blue, 3.9).width(), 3);
}

TEST(PenBrush, PenTypeDashesAndBrushFlag)
{
    CkuvPen pen;
    EXPECT_FALSE(pen.isValid());
    EXPECT_TRUE(pen.dashes().isEmpty());
    // Leaving the no-line state raises the width from 0 to 1, as a dashed pen of width 0 would
    // otherwise result.
    pen.setPenType(KUV::DashLine);
    EXPECT_DOUBLE_EQ(pen.widthF(), 1.0);
    // No dashes were set, so the dashed type supplies a default pattern of 50 on and 20 off.
    ASSERT_EQ(pen.dashes().size(), 2);
    EXPECT_DOUBLE_EQ(pen.dashes().at(0), 50.0);
    EXPECT_DOUBLE_EQ(pen.dashes().at(1), 20.0);
    pen.setDashOffset(3.5);
    EXPECT_DOUBLE_EQ(pen.dashOffset(), 3.5);
    pen.setWidth(3);
    // Switching to no line clears the width and the dash offset. The constructor differs: the
    // table above keeps a width of 4 with NoLine.
    pen.setPenType(KUV::NoLine);
    EXPECT_DOUBLE_EQ(pen.widthF(), 0.0);
    EXPECT_DOUBLE_EQ(pen.dashOffset(), 0.0);

    pen.setBrush(CkuvBrush(KUV::green));
    EXPECT_TRUE(pen.isReferenceBrush());
    // Setting a colour turns the brush flag off but does not remove the brush.
    pen.setColor(CkuvRgba(KUV::red));
    EXPECT_FALSE(pen.isReferenceBrush());
    EXPECT_EQ(pen.brush().brushType(), KUV::SolidBrush); // kept, not used
}

TEST(PenBrush, PenEquality)
{
    CkuvPen a{CkuvRgba(KUV::red)}, b{CkuvRgba(KUV::red)};
    a.setDashes(CkuvVector<double>{1, 2});
    EXPECT_EQ(a, b); // dashes count only for dashed pens
    a.setPenType(KUV::DashLine);
    b.setPenType(KUV::DashLine);
    // The dashes given to a while it was solid come into play now: 1, 2 against the default
    // pattern of b.
    EXPECT_NE(a, b);
    b.setDashes(CkuvVector<double>{1, 2});
    EXPECT_EQ(a, b);
    b.setDashOffset(1);
    EXPECT_NE(a, b);

    CkuvPen c{CkuvRgba(KUV::red)}, d{CkuvRgba(KUV::blue)};
    EXPECT_NE(c, d);
    d.setWidthF(2);
    // With the colour equal again, only the width of 2 still differs. Next the width goes back to
    // 1 and the cap changes, so each inequality rests on one property.
    d.setColor(CkuvRgba(KUV::red));
    EXPECT_NE(c, d);
    d.setWidthF(1);
    d.setPenCap(KUV::RoundCap);
    EXPECT_NE(c, d);

    // A brush pen compares brushes; the right side's flag is not looked at.
    CkuvPen e(CkuvBrush(KUV::green), 1);
    CkuvPen f(CkuvRgba(0, 0, 0));
    f.setBrush(CkuvBrush(KUV::green));
    // This clears the flag of f while its green brush stays. With e on the left, the brushes are
    // compared and match. With f on the left, the colours are compared, and blue differs from the
    // black of e.
    f.setColor(CkuvRgba(KUV::blue));
    EXPECT_EQ(e, f);
    EXPECT_NE(f, e);

    // Copies are deep.
    CkuvPen g(e);
    g.setWidth(7);
    EXPECT_DOUBLE_EQ(e.widthF(), 1.0);
    // The reference makes the next line a self-assignment, which must not lose the width.
    const CkuvPen &same = g;
    g = same;
    EXPECT_DOUBLE_EQ(g.widthF(), 7.0);
}

TEST(PenBrush, BrushTypesAndOpacity)
{
    CkuvLinearGradient opaque(0, 0, 10, 0);
    opaque.addStop(0, CkuvRgba(KUV::red));
    opaque.addStop(1, CkuvRgba(KUV::blue));
    CkuvLinearGradient seeThrough(opaque);
    // An alpha of 254 is one short of opaque, and a single such stop is enough to make the
    // gradient brush not opaque.
    seeThrough.addStop(0.5, CkuvRgba(1, 2, 3, 254));
    struct {
        const char *name;
        CkuvBrush brush;
        int type;
        // Having no brush, an image or a gradient without stops counts as opaque. A solid brush
        // made from the type alone does not, as it was given no colour.
        bool opaque;
    } cases[] = {
        {"none", CkuvBrush(), 0, true},
        {"type only", CkuvBrush(KUV::SolidBrush), 1, false},
        {"named", CkuvBrush(KUV::red), 1, true},
        {"transparent", CkuvBrush(KUV::transparent), 1, false},
        {"half", CkuvBrush(CkuvRgba(1, 2, 3, 128)), 1, false},
        {"image", CkuvBrush(CkuvImage(2, 2, KUV::FormatArgb32)), 2, true},
        {"gradient", CkuvBrush(opaque), 3, true},
        {"gradient alpha", CkuvBrush(seeThrough), 3, false},
        {"no stops", CkuvBrush(CkuvLinearGradient()), 3, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.brush.brushType(), c.type);
        EXPECT_EQ(c.brush.isOpaque(), c.opaque);
        // Validity depends on the type alone, so the transparent brush is valid too.
        EXPECT_EQ(c.brush.isValid(), c.type != 0);
    }
}

TEST(PenBrush, BrushCopiesAndEquality)
{
    const CkuvBrush solid(KUV::red);
    EXPECT_EQ(CkuvBrush(solid), solid);
    EXPECT_EQ(CkuvBrush(), CkuvBrush());
    EXPECT_NE(CkuvBrush(KUV::red), CkuvBrush(KUV::blue));
    EXPECT_NE(CkuvBrush(KUV::red), CkuvBrush());

    CkuvLinearGradient linear(0, 0, 1, 1);
    linear.addStop(0.5, CkuvRgba(KUV::red));
    const CkuvBrush gradient{linear};
    const CkuvBrush gradientCopy(gradient);
    // A copy carries the same gradient, yet two gradient brushes are never equal.
    EXPECT_EQ(gradientCopy.brushType(), KUV::GradientBrush);
    EXPECT_EQ(gradientCopy.gradient().type(), KUV::LinearGradient);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gradientCopy.gradient().geometry(i), linear.geometry(i)) << i;
    EXPECT_TRUE(gradientCopy.gradient().stops() == linear.stops());
    EXPECT_NE(gradientCopy, gradient);
    const CkuvImage img(2, 2, KUV::FormatArgb32);
    const CkuvBrush image(img), imageCopy(image);
    // Image brushes follow the same rule as gradient brushes: a copy is not equal to its source,
    // although both hold the same image.
    EXPECT_NE(image, imageCopy);
    EXPECT_EQ(imageCopy.image(), img); // the pixels are shared

    // Assignment takes the type and its payload only.
    CkuvBrush target(KUV::green);
    target = gradient;
    EXPECT_EQ(target.brushType(), KUV::GradientBrush);
    // The green from before the assignment remains, since a gradient brush hands over only its
    // type and gradient.
    EXPECT_EQ(target.color(), CkuvRgba(KUV::green));
    target.setImage(img);
    EXPECT_EQ(target.brushType(), KUV::ImageBrush);
    // Setting an image switches the type but leaves the earlier gradient in place.
    EXPECT_EQ(target.gradient().type(), KUV::LinearGradient);
    // A brush of a payload type that was never given one carries the empty payload.
    const CkuvBrush bare(KUV::GradientBrush);
    EXPECT_FALSE(bare.gradient().isValid());
    EXPECT_TRUE(bare.isOpaque());
    EXPECT_FALSE(CkuvBrush().image().isValid());
    // The empty gradient replaces the old one, while the image set earlier is not touched.
    target = bare;
    EXPECT_FALSE(target.gradient().isValid());
    EXPECT_EQ(target.image(), img);
    target = CkuvBrush(KUV::ImageBrush);
    EXPECT_FALSE(target.image().isValid());
}

TEST(PenBrush, GradientStops)
{
    CkuvRadialGradient g(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(g.type(), KUV::RadialGradient);
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(g.geometry(i), i + 1);
    // The six values fill slots 0 to 5; an index beyond them reads as 0.
    EXPECT_DOUBLE_EQ(g.geometry(6), 0);
    // Negative and NaN positions are refused, while 1.5 is accepted although it lies above 1. The
    // accepted stops keep the order in which they were added, 1.0, 0.0, 1.5, and are not sorted.
    g.addStop(-0.5, CkuvRgba(KUV::red));
    g.addStop(std::nan(""), CkuvRgba(KUV::red));
    g.addStop(1.0, CkuvRgba(KUV::red));
    g.addStop(0.0, CkuvRgba(KUV::blue));
    g.addStop(1.5, CkuvRgba(KUV::green));
    ASSERT_EQ(g.size(), 3);
    EXPECT_DOUBLE_EQ(g.gradientStopDataAt(0).position, 1.0);
    EXPECT_DOUBLE_EQ(g.gradientStopDataAt(1).position, 0.0);
    EXPECT_DOUBLE_EQ(g.gradientStopDataAt(2).position, 1.5);
    // Index 3 is just past the last stop. The position of -1 marks a missing stop and cannot be
    // mistaken for a real one added through addStop, which refuses negatives.
    for (int outside : {-1, 3, 5}) {
        const CkuvGradientStopData s = g.gradientStopDataAt(outside);
        EXPECT_DOUBLE_EQ(s.position, -1.0);
        EXPECT_EQ(s.color, CkuvRgba(0, 0, 0, 1));
    }

    EXPECT_EQ(g.spread(), KUV::SpreadNone);
    g.setSpread(KUV::SpreadReflect);
    // A value that names no spread mode is ignored and the previous mode stays.
    g.setSpread(9);
    EXPECT_EQ(g.spread(), KUV::SpreadReflect);

    // A gradient held by value keeps its geometry and stops.
    CkuvGradient copy;
    // Assigning the radial gradient to the base type must not lose anything: all six geometry
    // values and the stops have to live in the base.
    copy = g;
    // Emptying the source afterwards shows that the copy has its own stops.
    g.setStops(CkuvVector<CkuvGradientStopData>());
    EXPECT_EQ(copy.size(), 3);
    EXPECT_EQ(g.size(), 0);
    EXPECT_DOUBLE_EQ(copy.geometry(5), 6);
    EXPECT_EQ(CkuvBrush(copy).gradient().spread(), KUV::SpreadReflect);
    const CkuvLinearGradient line(CkuvPointF(1, 2), CkuvPointF(3, 4));
    EXPECT_EQ(line.finalStop(), CkuvPointF(3, 4));
    EXPECT_FALSE(CkuvGradient().isValid());
}

TEST(PenBrush, Variants)
{
    const CkuvPen pen(CkuvRgba(KUV::red), 2);
    const CkuvVariant vp(pen);
    EXPECT_EQ(vp.userType(), 77);
    EXPECT_EQ(vp.toPen(), pen);
    EXPECT_FALSE(vp.isNull());
    // A default pen has the no-line type and makes a null variant, just as a default brush does
    // below.
    EXPECT_TRUE(CkuvVariant(CkuvPen()).isNull());
    EXPECT_TRUE(vp.cmp(CkuvVariant(CkuvPen(CkuvRgba(KUV::red), 2))));
    // A variant that holds something else converts to a default pen instead of failing.
    EXPECT_EQ(CkuvVariant(1).toPen().penType(), KUV::NoLine);

    const CkuvBrush brush(KUV::blue);
    const CkuvVariant vb(brush);
    EXPECT_EQ(vb.userType(), 66);
    EXPECT_EQ(vb.toBrush(), brush);
    EXPECT_TRUE(CkuvVariant(CkuvBrush()).isNull());
    EXPECT_FALSE(vb.isNull());
    EXPECT_EQ(CkuvVariant(CkuvString("x")).toBrush().brushType(), KUV::NoBrush);

    CkuvVariant copy(vb);
    // Replaces a held brush with a pen, so the variant has to change its type as well as its
    // content.
    copy = vp;
    EXPECT_EQ(copy.toPen().widthF(), 2.0);
}
