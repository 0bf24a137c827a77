/*
 * Tests CkuvMatrix against cairo, by viewing its six stored doubles as a cairo_matrix_t and by
 * repeating the same steps with cairo's own functions. Points, lines, rectangles, polygons and
 * paths are mapped and compared with values worked out by hand. Integer shapes are treated as sets
 * of pixels, so their far edges follow other rules than the floating-point ones. Near-equality,
 * singular matrices and rounding at the limits of int are covered as well.
 */
#include "kernel/tests/kuvpngout.h"
#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvpath.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>

using namespace Zarvik;

namespace {

const double kPi = 3.141592653589793;

// The arguments come in storage order, with m21 before m12, the same order the constructor takes.
// EXPECT_DOUBLE_EQ allows 4 units in the last place, so an expected 0 is not met by the 6e-17 that
// a computed cosine of 90 degrees leaves.
void expectValues(const CkuvMatrix &m, double m11, double m21, double m12, double m22, double dx, double dy)
{
    EXPECT_DOUBLE_EQ(m.m11(), m11);
    EXPECT_DOUBLE_EQ(m.m21(), m21);
    EXPECT_DOUBLE_EQ(m.m12(), m12);
    EXPECT_DOUBLE_EQ(m.m22(), m22);
    EXPECT_DOUBLE_EQ(m.dx(), dx);
    EXPECT_DOUBLE_EQ(m.dy(), dy);
}

// Reads the matrix in place without copying, so the pointer is good only as long as the matrix
// lives. It relies on dataPtr giving six doubles in the order xx, yx, xy, yy, x0, y0.
const cairo_matrix_t *asCairo(const CkuvMatrix &m)
{
    return reinterpret_cast<const cairo_matrix_t *>(m.dataPtr());
}

} // namespace

TEST(Matrix, StorageOrderIsCairosOrder)
{
    const CkuvMatrix m(1, 2, 3, 4, 5, 6);
    expectValues(m, 1, 2, 3, 4, 5, 6);
    const cairo_matrix_t *c = asCairo(m);
    EXPECT_EQ(c->xx, 1);
    EXPECT_EQ(c->yx, 2);
    EXPECT_EQ(c->xy, 3);
    EXPECT_EQ(c->yy, 4);
    EXPECT_EQ(c->x0, 5);
    EXPECT_EQ(c->y0, 6);
    CkuvMatrix copy(m);
    copy.reset();
    EXPECT_TRUE(copy.isIdentity());
    EXPECT_FALSE(m.isIdentity());
    copy = *&copy; // self-assignment on purpose
    EXPECT_TRUE(copy.isIdentity());
}

// Turns of 90, 270 and -180 degrees must give clean zeros and ones. A positive angle turns
// counter-clockwise on a screen where y points down: 90 degrees takes (1,0) to (0,-1).
TEST(Matrix, ExactRotations)
{
    CkuvMatrix r90;
    r90.rotate(90);
    expectValues(r90, 0, -1, 1, 0, 0, 0);
    CkuvMatrix rm180;
    rm180.rotate(-180);
    expectValues(rm180, -1, 0, 0, -1, 0, 0);
    CkuvMatrix r180;
    r180.rotate(180);
    EXPECT_NEAR(r180.m11(), -1, 1e-15);
    EXPECT_NEAR(r180.m21(), 0, 1e-15);
    EXPECT_NE(r180.m21(), 0.0); // through sine and cosine, not an exact case
    CkuvMatrix r270;
    r270.rotate(270);
    expectValues(r270, 0, 1, -1, 0, 0, 0);
}

// The matrix maps points where cairo draws them for the same six values.
TEST(Matrix, MapsAsCairoDraws)
{
    CkuvMatrix r90;
    r90.rotate(90);
    const CkuvPointF p = r90.map(CkuvPointF(1, 0));
    EXPECT_NEAR(p.x(), 0, 1e-15);
    EXPECT_NEAR(p.y(), -1, 1e-15);

    CkuvMatrix m;
    m.translate(5, 7);
    m.rotate(30);
    m.scale(2, 3);
    m.shear(0.5, 0.25);
    m *= CkuvMatrix(1, 0.1, -0.2, 1, 3, -4);
    const CkuvPointF pts[] = {{0, 0}, {1, 0}, {0, 1}, {-3.5, 12.25}, {1e6, -2e5}};
    for (const CkuvPointF &q : pts) {
        double x = q.x(), y = q.y();
        // Overwrites x and y with the result, so they start as copies and q stays available for
        // the matrix under test.
        cairo_matrix_transform_point(asCairo(m), &x, &y);
        const CkuvPointF mapped = m.map(q);
        EXPECT_DOUBLE_EQ(mapped.x(), x);
        EXPECT_DOUBLE_EQ(mapped.y(), y);
    }
}

TEST(Matrix, OperationsMatchCairosOwn)
{
    CkuvMatrix m;
    m.translate(10, -4);
    m.rotate(30);
    m.scale(2, 0.5);
    m.translate(3, 1);
    cairo_matrix_t c;
    cairo_matrix_init_identity(&c);
    cairo_matrix_translate(&c, 10, -4);
    // cairo takes radians and turns the x axis towards the y axis, so the angle is converted and
    // its sign reversed to match rotate(30).
    cairo_matrix_rotate(&c, -30 * kPi / 180);
    cairo_matrix_scale(&c, 2, 0.5);
    cairo_matrix_translate(&c, 3, 1);
    const double *v = m.dataPtr();
    const double expected[6] = {c.xx, c.yx, c.xy, c.yy, c.x0, c.y0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(v[i], expected[i], 1e-12) << i;

    // This matrix first, then the other.
    CkuvMatrix a, b;
    a.scale(2, 2);
    b.translate(5, 0);
    // Scaling first gives (2,2) and the shift then (7,2). In the opposite order x would be (1 + 5)
    // * 2 = 12.
    const CkuvPointF p = (a * b).map(CkuvPointF(1, 1));
    EXPECT_DOUBLE_EQ(p.x(), 7);
    EXPECT_DOUBLE_EQ(p.y(), 2);
    a *= b;
    EXPECT_EQ(a, CkuvMatrix(2, 0, 0, 2, 5, 0));

    // Translation after a rotation moves along the rotated x axis.
    CkuvMatrix r;
    r.rotate(90);
    r.translate(10, 0);
    EXPECT_NEAR(r.dx(), 0, 1e-12);
    EXPECT_NEAR(r.dy(), -10, 1e-12);
}

// A point of the drawn shape maps back into the shape.
TEST(Matrix, HitTestLandsOnTheDrawing)
{
    CkuvMatrix m;
    m.translate(50, 50);
    m.rotate(60);
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t *cr = cairo_create(s);
    cairo_set_matrix(cr, asCairo(m));
    cairo_rectangle(cr, 0, 0, 40, 10);
    cairo_fill(cr);
    cairo_destroy(cr);
    // cairo needs a flush before the pixel memory is read directly.
    cairo_surface_flush(s);
    cairo_surface_write_to_png(s, kuvtest::pngPath("matrix_hittest.png").c_str());
    const unsigned char *data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    auto alphaAt = [&](const CkuvPointF &p) {
        // Byte 3 of a pixel is its alpha on little-endian machines. The point must fall inside the
        // 100 x 100 surface; (35,5), for example, maps to about (71.8, 22.2).
        return data[int(p.y()) * stride + int(p.x()) * 4 + 3];
    };
    EXPECT_EQ(alphaAt(m.map(CkuvPointF(35, 5))), 255);
    EXPECT_EQ(alphaAt(m.map(CkuvPointF(35, -5))), 0);
    const CkuvMatrix inv = m.inverted();
    const CkuvPointF back = inv.map(m.map(CkuvPointF(35, 5)));
    EXPECT_NEAR(back.x(), 35, 1e-12);
    EXPECT_NEAR(back.y(), 5, 1e-12);
    cairo_surface_destroy(s);
}

// The cases bracket the tolerances. A difference of 1e-13 still counts as equal and 1e-11 does
// not, while isScaling is coarser and ignores a factor of 1.000001. A scale of 1e-7 both ways has
// the determinant 1e-14, which is too small to invert.
TEST(Matrix, Predicates)
{
    EXPECT_TRUE(CkuvMatrix().isIdentity());
    EXPECT_TRUE(CkuvMatrix(1, 0, 0, 1, 1e-13, 0).isIdentity());
    EXPECT_FALSE(CkuvMatrix().isScaling());
    EXPECT_FALSE(CkuvMatrix(1.000001, 0, 0, 1, 0, 0).isScaling());
    EXPECT_TRUE(CkuvMatrix(1.1, 0, 0, 1, 0, 0).isScaling());
    EXPECT_FALSE(CkuvMatrix(1, 5, 5, 1, 0, 0).isScaling()); // shear is not looked at
    EXPECT_TRUE(CkuvMatrix(2, 0, 0, 2, 0, 0).isInvertable());
    EXPECT_FALSE(CkuvMatrix(1e-7, 0, 0, 1e-7, 0, 0).isInvertable());
    EXPECT_TRUE(CkuvMatrix(1, 0, 0, 1, 0, 0) == CkuvMatrix(1 + 1e-13, 0, 0, 1, 0, 0));
    EXPECT_FALSE(CkuvMatrix(1, 0, 0, 1, 0, 0) == CkuvMatrix(1 + 1e-11, 0, 0, 1, 0, 0));
}

TEST(Matrix, Inversion)
{
    bool ok = true;
    // A matrix that cannot be inverted yields the identity, and its shift of (3,4) is dropped too.
    // The flag starts true here and is false before the next call, so both outcomes prove that it
    // was written.
    const CkuvMatrix singular = CkuvMatrix(1e-7, 0, 0, 1e-7, 3, 4).inverted(&ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(singular.isIdentity());
    CkuvMatrix m;
    m.translate(3, -2);
    m.rotate(33);
    m.scale(2, 4);
    m.shear(0.3, 0);
    const CkuvMatrix inv = m.inverted(&ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE((m * inv).isIdentity());
    const CkuvPointF p = inv.map(m.map(CkuvPointF(7, -11)));
    EXPECT_NEAR(p.x(), 7, 1e-12);
    EXPECT_NEAR(p.y(), -11, 1e-12);
}

// Halves round upwards and not away from zero: 2.5 becomes 3 but -2.5 becomes -2. Values beyond
// int stop at its limits and NaN becomes 0. Mapping an integer point rounds likewise, so (2.5,
// 1.5) becomes (3,2).
TEST(Matrix, Rounding)
{
    const struct {
        double v;
        int expected;
    } cases[] = {{0.5, 1},   {0.49, 0},   {-0.5, 0},   {-0.51, -1}, {-2.5, -2},
                 {2.5, 3},   {-3.0, -3},  {1e10, INT_MAX}, {-1e10, INT_MIN},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), INT_MAX}};
    for (const auto &c : cases)
        EXPECT_EQ(kuvRound(c.v), c.expected) << c.v;
    CkuvMatrix m;
    m.translate(0.5, -0.5);
    EXPECT_EQ(m.map(CkuvPoint(2, 2)), CkuvPoint(3, 2));
}

TEST(Matrix, MapRectangles)
{
    CkuvMatrix flip;
    flip.scale(-1, 1);
    // Pixels 0 to 9 cover the span from 0 to 10. Mirrored, that is -10 to 0, which is pixels -10
    // to -1; mapping the edge numbers alone would give -9 to 0.
    const CkuvRect r = flip.mapRect(CkuvRect::fromCoords(0, 0, 9, 9));
    EXPECT_EQ(r.left(), -10);
    EXPECT_EQ(r.right(), -1);
    EXPECT_EQ(r.top(), 0);
    EXPECT_EQ(r.bottom(), 9);

    CkuvMatrix scaled(2, 0, 0, 3, 1, 1);
    // The corner goes to (1 * 2 + 1, 1 * 3 + 1) = (3,4) and the size is scaled without the shift.
    // Under the mirror below, the result is turned round so that the width stays positive.
    EXPECT_EQ(scaled.mapRect(CkuvRectF(1, 1, 2, 2)), CkuvRectF(3, 4, 4, 6));
    EXPECT_EQ(flip.mapRect(CkuvRectF(1, 1, 2, 2)), CkuvRectF(-3, 1, 2, 2));

    CkuvMatrix r90;
    r90.rotate(90);
    // Corners (0,0), (10,0), (10,5), (0,5) go to (0,0), (0,-10), (5,-10), (5,0).
    EXPECT_EQ(r90.mapRect(CkuvRectF(0, 0, 10, 5)), CkuvRectF(0, -10, 5, 10));
    const CkuvRect ri = r90.mapRect(CkuvRect(0, 0, 10, 5));
    EXPECT_EQ(ri, CkuvRect::fromCoords(0, -10, 4, -1));
    EXPECT_EQ(ri.width(), 5);
    EXPECT_EQ(ri.height(), 10);
}

TEST(Matrix, MapLinesAndPolygons)
{
    CkuvMatrix t(1, 0, 0, 1, 2, 3);
    EXPECT_EQ(t.mapLine(CkuvLine(0, 0, 1, 1)), CkuvLine(2, 3, 3, 4));
    EXPECT_EQ(t.mapLine(CkuvLineF(0, 0, 0.5, 1)), CkuvLineF(2, 3, 2.5, 4));

    CkuvPolygonF pf;
    pf << CkuvPointF(0, 0) << CkuvPointF(1, 2);
    const CkuvPolygonF mf = t.map(pf);
    ASSERT_EQ(mf.size(), 2);
    EXPECT_EQ(mf.at(1), CkuvPointF(3, 5));

    EXPECT_TRUE(t.map(CkuvPolygon()).isEmpty());
    // Points on the pixels 0..9 cover the twenty pixels 0..19 after a 2x scale.
    CkuvMatrix s2(2, 0, 0, 2, 0, 0);
    const int square[] = {0, 0, 9, 0, 9, 9, 0, 9};
    const CkuvPolygon out = s2.map(CkuvPolygon(4, square));
    ASSERT_EQ(out.size(), 4);
    // Mapping the points themselves would end at 9 * 2 = 18 and lose the last column and row.
    EXPECT_EQ(out.boundingRect(), CkuvRect::fromCoords(0, 0, 19, 19));
    const CkuvPolygon tri = t.map(CkuvPolygon(3, std::initializer_list<int>{0, 0, 4, 0, 0, 4}.begin()));
    EXPECT_EQ(tri.at(0), CkuvPoint(2, 3));
    EXPECT_EQ(tri.at(1), CkuvPoint(6, 3));
    EXPECT_EQ(tri.at(2), CkuvPoint(2, 7));
}

TEST(Matrix, MapPaths)
{
    CkuvPath path;
    path.addRect(CkuvRectF(0, 0, 10, 5));
    EXPECT_EQ(CkuvMatrix().map(path), path);
    EXPECT_EQ(path.boundingRect(), CkuvRectF(0, 0, 10, 5)); // caches the bounds

    // The bounds of the source were cached just before, so the mapped path must work out its own
    // and not carry the old ones along. Point 2 is the far corner, (10,5) moved to (13,9).
    const CkuvPath moved = path * CkuvMatrix(1, 0, 0, 1, 3, 4);
    ASSERT_EQ(moved.elementCount(), path.elementCount());
    EXPECT_EQ(moved.pointAt(2), CkuvPointF(13, 9));
    EXPECT_EQ(moved.boundingRect(), CkuvRectF(3, 4, 10, 5));
    EXPECT_EQ(path.pointAt(2), CkuvPointF(10, 5)); // the source stays

    CkuvMatrix r90;
    r90.rotate(90);
    const CkuvPath turned = r90.map(path);
    const CkuvRectF b = turned.boundingRect();
    EXPECT_NEAR(b.x(), 0, 1e-12);
    EXPECT_NEAR(b.y(), -10, 1e-12);
    EXPECT_NEAR(b.width(), 5, 1e-12);
    EXPECT_NEAR(b.height(), 10, 1e-12);
}

// The text lists m12 before m21, unlike the constructor, so the second argument 2 is printed as
// m21.
TEST(Matrix, TextOutput)
{
    std::ostringstream out;
    out << CkuvMatrix(1, 2, 3, 4, 5.5, 6);
    EXPECT_EQ(out.str(), "m11: 1 m12: 3 m21: 2 m22: 4 dx: 5.5 dy: 6");
}
