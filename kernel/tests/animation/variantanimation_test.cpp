/*
 * Checks how an animation turns its time into a value between key values. The fixture's at() sets
 * the time of a 1000 ms animation and reads the value back at once, so ms / 1000 is the progress
 * and nothing depends on a running clock. The tests cover rounding by type, key intervals, values
 * that cannot be computed, custom interpolators and easing. HookedAnimation counts calls of the
 * update hook, to show when reading a null value computes it again.
 */
#include "kernel/animation/kuvvariantanimation.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/tools/kuvline.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvrgba.h"
#include "kernel/tools/kuvsize.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Zarvik;

namespace {

class VariantAnimationTest : public testing::Test {
protected:
    void SetUp() override
    {
        app.reset(new CkuvApplicationPlus);
        anim.reset(new CkuvVariantAnimation);
        anim->setDuration(1000);
    }
    void TearDown() override
    {
        anim.reset();
        app.reset();
    }
    CkuvVariant at(int ms)
    {
        anim->setCurrentTime(ms);
        return anim->currentValue();
    }
    std::unique_ptr<CkuvApplicationPlus> app;
    std::unique_ptr<CkuvVariantAnimation> anim;
};

TEST_F(VariantAnimationTest, NumbersAndPoints)
{
    anim->setStartValue(0);
    anim->setEndValue(100);
    EXPECT_EQ(at(250).toInt(), 25);
    // For int, 99.9 is cut to 99, not rounded.
    EXPECT_EQ(at(999).toInt(), 99);

    anim->setStartValue(10u);
    // The range falls: 10 + (5 - 10) * 0.5 = 7.5, cut to 7. A difference taken in unsigned
    // arithmetic would wrap around instead.
    anim->setEndValue(5u);
    EXPECT_EQ(at(500).userType(), int(CkuvVariant::UInt));
    EXPECT_EQ(at(500).toUInt(), 7u);

    anim->setStartValue(CkuvPoint(0, 0));
    anim->setEndValue(CkuvPoint(10, 10));
    // Points are rounded, unlike ints: 4.5 gives 5 and 4.4 gives 4.
    EXPECT_EQ(at(450).toPoint(), CkuvPoint(5, 5));
    EXPECT_EQ(at(440).toPoint(), CkuvPoint(4, 4));
}

TEST_F(VariantAnimationTest, RegisteredTypesInterpolate)
{
    // The third value is the one expected at progress 0.5. Integer types differ in how they treat
    // a half: the rectangle's right edge 15.5 becomes 15 and the color's 127.5 becomes 127, but
    // the sizes 1.5 and -1.5 become 2 and -1.
    struct Case {
        CkuvVariant from, to, half;
    } cases[] = {
        {CkuvVariant(1.0), CkuvVariant(2.0), CkuvVariant(1.5)},
        {CkuvVariant(CkuvRect::fromCoords(0, 0, 10, 20)), CkuvVariant(CkuvRect::fromCoords(10, 10, 21, 40)),
         CkuvVariant(CkuvRect::fromCoords(5, 5, 15, 30))},
        {CkuvVariant(CkuvRectF(0, 0, 1, 1)), CkuvVariant(CkuvRectF(1, 2, 3, 4)), CkuvVariant(CkuvRectF(0.5, 1, 2, 2.5))},
        {CkuvVariant(CkuvSize(0, 0)), CkuvVariant(CkuvSize(3, -3)), CkuvVariant(CkuvSize(2, -1))},
        {CkuvVariant(CkuvSizeF(0, 0)), CkuvVariant(CkuvSizeF(3, 1)), CkuvVariant(CkuvSizeF(1.5, 0.5))},
        {CkuvVariant(CkuvLine(0, 0, 10, 10)), CkuvVariant(CkuvLine(10, 10, 0, 0)), CkuvVariant(CkuvLine(5, 5, 5, 5))},
        {CkuvVariant(CkuvLineF(0, 0, 1, 1)), CkuvVariant(CkuvLineF(1, 1, 0, 0)), CkuvVariant(CkuvLineF(0.5, 0.5, 0.5, 0.5))},
        {CkuvVariant(CkuvPointF(0, 1)), CkuvVariant(CkuvPointF(1, 0)), CkuvVariant(CkuvPointF(0.5, 0.5))},
        {CkuvVariant(CkuvRgba(0, 255, 10, 255)), CkuvVariant(CkuvRgba(255, 0, 20, 0)), CkuvVariant(CkuvRgba(127, 127, 15, 127))},
    };
    for (const Case &c : cases) {
        anim->setStartValue(c.from);
        anim->setEndValue(c.to);
        const CkuvVariant v = at(500);
        EXPECT_EQ(v.userType(), c.from.userType());
        EXPECT_TRUE(v == c.half) << c.from.typeName();
    }
    EXPECT_EQ(CkuvVariant(CkuvRgba(1, 2, 3)).userType(), int(CkuvVariant::Color));
    const float a = 1.0f, b = 2.0f;
    // Type 135 is built from a float here and read back as one: 1 + (2 - 1) * 0.25 = 1.25, which a
    // float holds exactly.
    anim->setStartValue(CkuvVariant(135, &a));
    anim->setEndValue(CkuvVariant(135, &b));
    EXPECT_EQ(*static_cast<const float *>(at(250).constData()), 1.25f);
}

TEST_F(VariantAnimationTest, KeyValuesAndIntervals)
{
    anim->setKeyValueAt(0, 0.0);
    anim->setKeyValueAt(0.5, 10.0);
    anim->setKeyValueAt(1, 0.0);
    // 750 lies halfway through the second interval, 10 down to 0; 250 lies halfway through the
    // first, so going back must pick the interval again.
    EXPECT_DOUBLE_EQ(at(750).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(at(250).toDouble(), 5.0);
    {
        kuvtest::StdoutCapture out;
        anim->setKeyValueAt(1.5, 3.0);
        EXPECT_EQ(out.text(), "CkuvVariantAnimation::setValueAt: invalid step = 1.500000 \n");
    }
    // An invalid variant removes the key at that step, leaving those at 0 and 1.
    anim->setKeyValueAt(0.5, CkuvVariant());
    EXPECT_EQ(anim->keyValues().size(), 2);
    EXPECT_FALSE(anim->keyValueAt(0.5).isValid());

    CkuvVariantAnimation::KeyValues unsorted;
    unsorted.append(CkuvVariantAnimation::KeyValue(1.0, 8));
    unsorted.append(CkuvVariantAnimation::KeyValue(0.0, 4));
    // The list is given in falling order; the start is still the value at step 0, and halfway from
    // 4 to 8 is 6.
    anim->setKeyValues(unsorted);
    EXPECT_EQ(anim->startValue().toInt(), 4);
    EXPECT_EQ(at(500).toInt(), 6);
}

TEST_F(VariantAnimationTest, MissingOrMismatchedValues)
{
    anim->setEndValue(5);
    EXPECT_FALSE(anim->currentValue().isValid());
    anim->setStartValue(1.0);
    EXPECT_FALSE(at(500).isValid()); // int and double
    kuvtest::StdoutCapture out;
    anim->setDuration(-1);
    EXPECT_EQ(out.text(), "CkuvVariantAnimation::setDuration: cannot set a negative duration \n");
    EXPECT_EQ(anim->duration(), 1000);
}

// Counts the hook's calls; may read the current value from inside it.
class HookedAnimation : public CkuvVariantAnimation {
public:
    int calls = 0;
    bool readInHook = false;
    CkuvVariant seen;

protected:
    void updateCurrentValue(const CkuvVariant &) override
    {
        ++calls;
        if (readInHook)
            seen = currentValue();
    }
};

TEST_F(VariantAnimationTest, NullValueIsRecomputedOnRead)
{
    HookedAnimation a;
    a.setStartValue(CkuvPoint(0, 0));
    a.setEndValue(CkuvPoint(10, 10));
    a.setDuration(100);
    ASSERT_TRUE(a.currentValue().isNull()); // the point (0, 0) is null
    // Turning the animation backward at time 0 moves its loop time to the end, 100, so the read
    // must give the end point rather than (0, 0).
    a.setDirection(CkuvAbstractAnimation::Backward);
    ASSERT_EQ(a.currentLoopTime(), 100);
    EXPECT_EQ(a.currentValue().toPoint(), CkuvPoint(10, 10));

    a.setDirection(CkuvAbstractAnimation::Forward);
    a.setCurrentTime(0);
    const int before = a.calls;
    a.currentValue();
    a.currentValue();
    // Each read of the null point at time 0 runs the hook once more.
    EXPECT_EQ(a.calls - before, 2);

    HookedAnimation b; // a value that is not null is read as it is
    b.setStartValue(1);
    b.setEndValue(11);
    b.setDuration(100);
    const int held = b.calls;
    EXPECT_EQ(b.currentValue().toInt(), 1);
    EXPECT_EQ(b.calls, held);
}

TEST_F(VariantAnimationTest, HookReadingANullValueGetsItOnce)
{
    HookedAnimation a;
    a.readInHook = true;
    a.setDuration(1000);
    a.setStartValue(CkuvPoint(0, 0));
    a.setEndValue(CkuvPoint(10, 10));
    a.setCurrentTime(0);
    EXPECT_EQ(a.seen.toPoint(), CkuvPoint(0, 0));
    a.setStartValue(1);
    a.setEndValue(2.0); // int and double: an invalid value
    const int before = a.calls;
    a.setCurrentTime(500);
    EXPECT_FALSE(a.seen.isValid());
    // The hook itself reads the current value here; a count of one means that this read did not
    // start another update and call the hook from inside itself.
    EXPECT_EQ(a.calls - before, 1);
}

TEST_F(VariantAnimationTest, ZeroDurationGivesTheEndValue)
{
    int changes = 0;
    CkuvConnection::connection(anim.get(), "valueChanged(const CkuvVariant&)", nullptr,
                               [&changes](const CkuvVariant &) { ++changes; });
    anim->setDuration(0);
    anim->setStartValue(3);
    anim->setEndValue(9);
    // A duration of 0 leaves no time to divide by, so the end value is expected at once, without
    // setting a time.
    EXPECT_EQ(anim->currentValue().toInt(), 9);
    EXPECT_GE(changes, 1);
}

CkuvVariant constantInterpolator(const void *, const void *, double) { return CkuvVariant(42); }

TEST_F(VariantAnimationTest, RegisteredInterpolatorReplacesTheBuiltIn)
{
    CkuvVariantAnimation::registerInterpolator(constantInterpolator, CkuvVariant::Int);
    anim->setStartValue(0);
    anim->setEndValue(100);
    EXPECT_EQ(at(500).toInt(), 42);
    // Interpolators are registered for a type, not for one animation; a null function brings the
    // built-in one back, without which later int tests would get 42.
    CkuvVariantAnimation::registerInterpolator(nullptr, CkuvVariant::Int);
    anim->setStartValue(0); // the interval is cached until a key value changes
    EXPECT_EQ(at(600).toInt(), 60);
}

TEST_F(VariantAnimationTest, EasingCurveShapesTheProgress)
{
    anim->setEasingCurve(CkuvEasingCurve(CkuvEasingCurve::InQuad));
    anim->setStartValue(0.0);
    anim->setEndValue(100.0);
    // InQuad squares the progress: 0.5 * 0.5 = 0.25, a quarter of the way to 100.
    EXPECT_DOUBLE_EQ(at(500).toDouble(), 25.0);
    EXPECT_EQ(anim->easingCurve().type(), CkuvEasingCurve::InQuad);
}

} // namespace
