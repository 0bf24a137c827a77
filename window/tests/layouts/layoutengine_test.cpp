/*
 * Checks how kuvGeomCalc shares a length among a chain of boxes, first on cases worked out by hand
 * and then against referenceGeomCalc. The chain is input and output at once: the caller fills in
 * hints, limits and stretches, and the call writes size and pos into the same boxes. Comparisons
 * therefore copy the chain before either function runs and pass both the same range, space and
 * spacing. The random generators have fixed seeds, so a failing round can be run again.
 */
#include "window/widgets/layouts/kuvlayoutengine_p.h"

#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/kuvgeomcalcreference.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

using namespace Zarvik;

namespace {

// Builds one box of a chain. The defaults describe a box that may grow up to 65535, has no stretch
// and is neither expanding nor empty; size and pos are left to kuvGeomCalc.
CkuvLayoutStruct box(int hint, int minimum, int maximum = 65535, int stretch = 0, bool expanding = false,
                     bool empty = false)
{
    CkuvLayoutStruct b;
    b.sizeHint = hint;
    b.minimumSize = minimum;
    b.maximumSize = maximum;
    b.stretch = stretch;
    b.expanding = expanding;
    b.empty = empty;
    return b;
}

// One worked case. space is the whole length, spacings included; sizes and positions hold the
// expected result and need one entry for each box of chain.
struct GeomCase {
    const char *name;
    std::vector<CkuvLayoutStruct> chain;
    int space;
    int spacing;
    std::vector<int> sizes;
    std::vector<int> positions;
};

} // namespace

// The argument counts 256ths: 383 is just under 1.5 and gives 1, 384 is 1.5 and gives 2. A half
// goes up, so -384 (-1.5) gives -1 and not -2.
TEST(LayoutEngine, FixedRoundingHalvesAwayOnlyForPositives)
{
    EXPECT_EQ(kuvFixedRound(383), 1);
    EXPECT_EQ(kuvFixedRound(384), 2);
    EXPECT_EQ(kuvFixedRound(-384), -1);
    EXPECT_EQ(kuvFixedRound(0), 0);
    EXPECT_EQ(kuvFixedRound(127), 0);
    EXPECT_EQ(kuvFixedRound(128), 1);
}

TEST(LayoutEngine, WorkedExamples)
{
    // In the case of the clamped box the hints exceed the space by 100. An equal cut of 33 would
    // take the first box below its minimum of 90, so it gives 10 and the others share the
    // remaining 90, which leaves 55 each. When even the minima do not fit, the spacing gives way
    // too: 15 for two boxes with a spacing of 10 becomes 5, a gap of 5, and 5.
    const std::vector<GeomCase> cases = {
        {"below hints shares the overdraft", {box(100, 10), box(100, 10), box(100, 10)}, 240, 0, {80, 80, 80},
         {0, 80, 160}},
        {"below minima cuts to one length", {box(100, 10), box(100, 10), box(100, 10)}, 20, 0, {7, 7, 7},
         {0, 7, 14}},
        {"below minima keeps the smallest", {box(100, 2), box(100, 10), box(100, 20)}, 20, 0, {2, 9, 9}, {0, 2, 11}},
        {"no room at all", {box(10, 10), box(10, 10)}, 0, 0, {0, 0}, {0, 0}},
        {"stretch factors", {box(50, 0, 65535, 1), box(50, 0, 65535, 2)}, 300, 0, {100, 200}, {0, 100}},
        {"equal shares without growth", {box(50, 0), box(50, 0)}, 300, 0, {150, 150}, {0, 150}},
        {"expanding box takes the rest", {box(50, 0), box(50, 0, 65535, 0, true)}, 300, 0, {50, 250}, {0, 50}},
        {"maximum leaves extra space at the ends", {box(20, 0, 50)}, 200, 0, {50}, {75}},
        {"empty box takes no spacing", {box(50, 0), box(0, 0, 0, 0, false, true), box(50, 0)}, 110, 10,
         {50, 0, 50}, {0, 60, 60}},
        {"fixed-point carry spreads the remainder", {box(0, 0), box(0, 0), box(0, 0)}, 100, 0, {33, 34, 33},
         {0, 33, 67}},
        {"clamped box reshares the overdraft", {box(100, 90), box(100, 10), box(100, 10)}, 200, 0, {90, 55, 55},
         {0, 90, 145}},
        {"deficit held at hints", {box(80, 0, 65535, 0, true), box(10, 0, 65535, 0, true)}, 100, 0, {80, 20},
         {0, 80}},
        {"surplus held at maximum", {box(0, 0, 30, 1), box(0, 0, 65535, 1)}, 100, 0, {30, 70}, {0, 30}},
        {"spacing shrinks with the space", {box(100, 10), box(100, 10)}, 15, 10, {5, 5}, {0, 10}},
    };
    for (const GeomCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CkuvLayoutStruct> chain = c.chain;
        kuvGeomCalc(chain, 0, int(chain.size()), 0, c.space, c.spacing);
        ASSERT_EQ(chain.size(), c.sizes.size());
        for (size_t i = 0; i < chain.size(); ++i) {
            EXPECT_EQ(chain[i].size, c.sizes[i]) << "box " << i;
            EXPECT_EQ(chain[i].pos, c.positions[i]) << "box " << i;
        }
    }
}

// The first and last box carry marks, -5 and -7, that must survive because only boxes 1 and 2 are
// laid out. These share 100 from position 40 on, 50 each, which puts them at 40 and 90.
TEST(LayoutEngine, LaysOutOnlyTheRangeAndFromTheStart)
{
    std::vector<CkuvLayoutStruct> chain = {box(5, 5), box(50, 0), box(50, 0), box(7, 7)};
    chain[0].size = -5;
    chain[3].size = -7;
    kuvGeomCalc(chain, 1, 2, 40, 100, 0);
    EXPECT_EQ(chain[0].size, -5);
    EXPECT_EQ(chain[3].size, -7);
    EXPECT_EQ(chain[1].pos, 40);
    EXPECT_EQ(chain[2].pos, 90);
}

TEST(LayoutEngine, LengthsFillTheSpaceWhenEveryoneCanGrow)
{
    for (int space = 0; space < 400; space += 7) {
        std::vector<CkuvLayoutStruct> chain = {box(30, 5, 65535, 1), box(60, 20, 65535, 3), box(10, 0, 65535, 2)};
        kuvGeomCalc(chain, 0, 3, 0, space, 4);
        const int total = std::accumulate(chain.begin(), chain.end(), 0,
                                          [](int s, const CkuvLayoutStruct &b) { return s + b.size; });
        // The minima add up to 5 + 20 + 0 = 25 and the two spacings to 8. From 33 on the lengths
        // have to use up the space to the last pixel; below that they are only required not to be
        // negative.
        if (space >= 25 + 8) {
            EXPECT_EQ(total + 8, space) << "space " << space;
        }
        for (const CkuvLayoutStruct &b : chain)
            EXPECT_GE(b.size, 0) << "space " << space;
    }
}

namespace {

// A random chain in one of a few shapes: small values (many ties and clamps),
// wide values, or boxes close to their minimum.
std::vector<CkuvLayoutStruct> randomChain(std::mt19937 &rng, int count)
{
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int shape = pick(0, 2);
    const int top = shape == 0 ? 20 : shape == 1 ? 65535 : 400;
    const int stretchChance = pick(0, 4);
    std::vector<CkuvLayoutStruct> chain(static_cast<size_t>(count));
    for (CkuvLayoutStruct &b : chain) {
        b.sizeHint = pick(0, top);
        b.minimumSize = shape == 2 ? std::max(0, b.sizeHint - pick(0, 30)) : pick(0, top);
        if (pick(0, 9) == 0)
            b.minimumSize = b.sizeHint + pick(0, 20);
        // The maximum is drawn without regard to the minimum and can lie below it, so limits that
        // contradict each other are part of the comparison.
        b.maximumSize = pick(0, 3) == 0 ? 65535 : pick(0, top + 50);
        b.stretch = pick(0, 4) < stretchChance ? pick(0, pick(0, 1) ? 3 : 255) : 0;
        if (pick(0, 49) == 0) {
            // Odd values a caller might pass: negative lengths and stretches.
            b.sizeHint = pick(-10, 0);
            b.minimumSize = pick(-10, 0);
            b.stretch = pick(-3, 0);
        }
        b.expanding = pick(0, 3) == 0;
        b.empty = pick(0, 7) == 0;
        // Leftovers as if from an earlier layout: the outcome has to match the reference whatever
        // they are, also for boxes outside the range.
        b.done = pick(0, 1);
        b.pos = pick(-100, 100);
        b.size = pick(-100, 100);
    }
    return chain;
}

// A space somewhere around the chain's thresholds: below the minima, between
// minima and hints, above the hints, or far above the maxima.
int randomSpace(std::mt19937 &rng, const std::vector<CkuvLayoutStruct> &chain, int start, int count, int spacing)
{
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int hints = 0;
    int minima = 0;
    int maxima = 0;
    for (int i = start; i < start + count; ++i) {
        hints += chain[size_t(i)].smartSizeHint();
        minima += chain[size_t(i)].minimumSize;
        // The cap bounds the sum: 4000 boxes make 400 million at the most, and three times that,
        // as used below, still fits an int.
        maxima += std::min(chain[size_t(i)].maximumSize, 100000);
    }
    // An empty range has no gaps; without the max() a count of 0 would subtract one spacing.
    const int spacings = spacing * std::max(0, count - 1);
    // A minimum can be above its hint, so either sum can be the larger; ordering them keeps the
    // lower bound of the draw below its upper one.
    const int lo = std::min(minima, hints) + spacings;
    const int hi = std::max(minima, hints) + spacings;
    switch (pick(0, 5)) {
    case 0:
        return pick(-50, std::max(0, lo));
    case 1:
    case 2:
        return pick(lo, hi);
    case 3:
        return pick(hi, hi + hi / 2 + 10);
    case 4:
        return pick(hi, std::max(hi, maxima + spacings) * 3 + 100);
    default:
        return hi + pick(-3, 3);
    }
}

} // namespace

TEST(LayoutEngine, MatchesTheReferenceOnRandomChains)
{
    std::mt19937 rng(20261213);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int rounds = kuvtest::scaledRuns(20000);
    for (int round = 0; round < rounds; ++round) {
        const int size = pick(0, 9) == 0 ? pick(1, 1000) : pick(0, 3) == 0 ? pick(0, 3) : pick(1, 40);
        std::vector<CkuvLayoutStruct> chain = randomChain(rng, size);
        const int start = pick(0, std::min(2, size));
        // As a rule the range runs to the end of the chain; one time in ten its length is drawn,
        // and it may then be empty.
        const int count = pick(0, 9) == 0 ? pick(0, size - start) : size - start;
        const int spacing = pick(0, 2) == 0 ? 0 : pick(0, 3) == 0 ? pick(-5, 5) : pick(0, 30);
        const int space = randomSpace(rng, chain, start, count, spacing);
        const int pos = pick(-20, 20);
        std::vector<CkuvLayoutStruct> expected = chain;
        kuvtest::referenceGeomCalc(expected, start, count, pos, space, spacing);
        kuvGeomCalc(chain, start, count, pos, space, spacing);
        for (size_t i = 0; i < chain.size(); ++i) {
            const CkuvLayoutStruct &a = chain[i];
            const CkuvLayoutStruct &e = expected[i];
            // The inputs are compared as well as the results, in and outside the range, so a write
            // to a field or box that the reference leaves alone is found too.
            if (a.size != e.size || a.pos != e.pos || a.done != e.done || a.stretch != e.stretch ||
                a.sizeHint != e.sizeHint || a.minimumSize != e.minimumSize || a.maximumSize != e.maximumSize ||
                a.expanding != e.expanding || a.empty != e.empty) {
                ADD_FAILURE() << "round " << round << " boxes " << size << " start " << start << " count " << count
                              << " space " << space << " spacing " << spacing << ": box " << i << " got size "
                              << a.size << " pos " << a.pos << " done " << a.done << ", expected size " << e.size
                              << " pos " << e.pos << " done " << e.done;
                return;
            }
        }
    }
}

// Long chains squeezed to (or just above) their minima: every box is a
// candidate for clamping at once, the widest bookkeeping the sharing needs.
TEST(LayoutEngine, LongChainsAtTheirMinimaMatchTheReference)
{
    for (int count = 20; count <= 70; count += 5) {
        for (int slack = 0; slack <= 2; ++slack) {
            std::vector<CkuvLayoutStruct> chain;
            for (int i = 0; i < count; ++i)
                chain.push_back(box(3 + i % 2, 2 + i % 2));
            // Even boxes have hint 3 and minimum 2, odd ones 4 and 3, so the minima add up to 2 *
            // count + count / 2. For 25 boxes that is 50 + 12 = 62, while the hints want 87; each
            // box can give just one pixel.
            const int space = 2 * count + count / 2 + slack;
            std::vector<CkuvLayoutStruct> expected = chain;
            kuvtest::referenceGeomCalc(expected, 0, count, 0, space, 0);
            kuvGeomCalc(chain, 0, count, 0, space, 0);
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(chain[size_t(i)].size, expected[size_t(i)].size) << count << " boxes, box " << i;
                ASSERT_EQ(chain[size_t(i)].pos, expected[size_t(i)].pos) << count << " boxes, box " << i;
            }
        }
    }
}

// Long chains of every kind beside the reference: many boxes giving the same
// amount (the share then often stays the same from one clamp to the next),
// gives spread far wider than the chain is long (most are taken in late and
// out of order), and a mixture; with room below the minima, between minima
// and hints, and above the hints.
TEST(LayoutEngine, LongMixedChainsMatchTheReference)
{
    std::mt19937 rng(52007);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 36; ++round) {
        // Every fourth round allows up to 4000 boxes. As the kinds repeat every three rounds, each
        // kind gets three of these nine rounds.
        const int count = pick(25, round % 4 == 0 ? 4000 : 1500);
        const int kind = round % 3;
        std::vector<CkuvLayoutStruct> chain(static_cast<size_t>(count));
        for (CkuvLayoutStruct &b : chain) {
            b.sizeHint = kind == 0 ? pick(20, 59) : kind == 1 ? pick(0, 65535) : pick(0, 3) == 0 ? pick(0, 9000) : pick(20, 40);
            // Outside the wide kind a box can give about half its hint: with a hint of 40 the
            // minimum is 20 to 22 and the box gives 18 to 20. Hints from a narrow range thus
            // produce many equal amounts.
            b.minimumSize = kind == 1 ? pick(0, b.sizeHint) : b.sizeHint / 2 + pick(0, 2);
            if (pick(0, 19) == 0)
                b.minimumSize = b.sizeHint + pick(0, 5);
            b.maximumSize = pick(0, 4) == 0 ? b.sizeHint + pick(0, 20) : 65535;
            b.stretch = pick(0, 2) == 0 ? pick(1, 4) : 0;
            b.expanding = pick(0, 6) == 0;
            b.empty = pick(0, 30) == 0;
        }
        const int spacing = pick(0, 6);
        const int space = randomSpace(rng, chain, 0, count, spacing);
        std::vector<CkuvLayoutStruct> expected = chain;
        kuvtest::referenceGeomCalc(expected, 0, count, 0, space, spacing);
        kuvGeomCalc(chain, 0, count, 0, space, spacing);
        for (int i = 0; i < count; ++i) {
            const CkuvLayoutStruct &a = chain[size_t(i)];
            const CkuvLayoutStruct &e = expected[size_t(i)];
            // One wrong size can shift the boxes after it, so the test stops at the first
            // difference.
            ASSERT_TRUE(a.size == e.size && a.pos == e.pos && a.done == e.done)
                << "round " << round << " boxes " << count << " space " << space << " spacing " << spacing
                << ": box " << i << " got size " << a.size << " pos " << a.pos << ", expected size " << e.size
                << " pos " << e.pos;
        }
    }
}
