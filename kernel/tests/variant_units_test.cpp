// The per-type functions of a value unit take over from the registry once
// they are linked in. This program supplies the point functions itself.

#include "kernel/kuvvariant.h"
#include "kernel/kuvvariant_p.h"

#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;

namespace {

struct TwoInts {
    int x = 0;
    int y = 0;
};

int constructs = 0;
int clears = 0;

} // namespace

namespace Zarvik {

// Fits the payload: built in place.
void construct_point(CkuvVariant::Private *d, const void *copy)
{
    ++constructs;
    new (d->data.raw) TwoInts(copy ? *static_cast<const TwoInts *>(copy) : TwoInts());
}

void clear_point(CkuvVariant::Private *)
{
    ++clears;
}

bool isnull_point(const CkuvVariant::Private *d)
{
    const TwoInts *p = reinterpret_cast<const TwoInts *>(d->data.raw);
    return p->x == 0 && p->y == 0;
}

bool compare_point(const CkuvVariant::Private *a, const CkuvVariant::Private *b)
{
    const TwoInts *p = reinterpret_cast<const TwoInts *>(a->data.raw);
    const TwoInts *q = reinterpret_cast<const TwoInts *>(b->data.raw);
    return p->x == q->x && p->y == q->y;
}

} // namespace Zarvik

TEST(VariantUnits, PointFunctionsServeTheirId)
{
    constructs = clears = 0;
    TwoInts p;
    p.x = 3;
    p.y = 4;
    {
        CkuvVariant v(CkuvVariant::Point, &p);
        EXPECT_EQ(constructs, 1);
        EXPECT_EQ(v.type(), CkuvVariant::Point);
        EXPECT_FALSE(v.isNull());
        EXPECT_EQ(static_cast<const TwoInts *>(v.constData())->y, 4);

        CkuvVariant copy(v); // in the payload: copied through construct
        EXPECT_EQ(constructs, 2);
        EXPECT_TRUE(copy.cmp(v));
        TwoInts other;
        other.x = 1;
        EXPECT_FALSE(CkuvVariant(CkuvVariant::Point, &other).cmp(v));
        EXPECT_TRUE(CkuvVariant(CkuvVariant::Point, nullptr).isNull());
    }
    EXPECT_EQ(clears, constructs);
}
