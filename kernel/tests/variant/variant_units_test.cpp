// The per-type functions of a value unit serve their id: a point lives in the
// variant's payload, a rectangle in a shared holder.

#include "kernel/variant/kuvvariant.h"
#include "kernel/variant/kuvvariant_p.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvrgba.h"
#include "kernel/tools/kuvsize.h"

#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;

namespace {

// T's registered id, T back from a variant holding it, a default T from a
// variant holding another type (no conversion reaches these ids).
template <typename T>
void expectCastByName(const T &value, int id)
{
    SCOPED_TRACE(id);
    EXPECT_EQ(CkuvTypeId<T>::kuv_type_id(), id);
    EXPECT_TRUE(CkuvTypeInfo::isRegistered(id));
    const CkuvVariant v(value);
    ASSERT_EQ(v.userType(), id);
    EXPECT_TRUE(kuvvariant_cast<T>(v) == value);
    EXPECT_FALSE(kuvvariant_cast<T>(v) == T());
    EXPECT_TRUE(kuvvariant_cast<T>(CkuvVariant(7)) == T());
    EXPECT_TRUE(kuvvariant_cast<T>(CkuvVariant(CkuvString::fromAscii("7"))) == T());
}

} // namespace

TEST(VariantUnits, PointFunctionsServeTheirId)
{
    const CkuvPoint p(3, 4);
    CkuvVariant v(CkuvVariant::Point, &p);
    EXPECT_EQ(v.type(), CkuvVariant::Point);
    EXPECT_FALSE(v.isNull());
    EXPECT_FALSE(v.data_ptr().is_shared);
    EXPECT_EQ(static_cast<const CkuvPoint *>(v.constData())->y(), 4);

    CkuvVariant copy(v);
    EXPECT_TRUE(copy.cmp(v));
    const CkuvPoint other(1, 0);
    EXPECT_FALSE(CkuvVariant(CkuvVariant::Point, &other).cmp(v));
    EXPECT_TRUE(CkuvVariant(CkuvVariant::Point, nullptr).isNull());
}

TEST(VariantUnits, RectanglesShareOneHolder)
{
    const CkuvRect r(1, 2, 3, 4);
    CkuvVariant v(r);
    EXPECT_TRUE(v.data_ptr().is_shared);
    CkuvVariant copy(v);
    EXPECT_EQ(copy.constData(), v.constData());
    CkuvVariant assigned;
    assigned = copy;
    EXPECT_EQ(assigned.toRect(), r);
}

TEST(VariantUnits, CastsToTypesRegisteredByName)
{
    expectCastByName(CkuvSize(3, 4), CkuvVariant::Size);
    CkuvFont font;
    font.setFontSize(31);
    expectCastByName(font, CkuvVariant::Font);
    expectCastByName(CkuvBrush(CkuvRgba(1, 2, 3)), CkuvVariant::Brush);
    expectCastByName(CkuvRgba(1, 2, 3, 4), CkuvVariant::Color);
    CkuvImage image(2, 2, KUV::FormatArgb32);
    image.fill(CkuvRgba(9, 8, 7));
    expectCastByName(image, CkuvVariant::Image);
}
