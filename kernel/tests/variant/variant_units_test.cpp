// The per-type functions of a value unit serve their id: a point lives in the
// variant's payload, a rectangle in a shared holder.

#include "kernel/variant/kuvvariant.h"
#include "kernel/variant/kuvvariant_p.h"
#include "kernel/tools/kuvrect.h"

#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;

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
