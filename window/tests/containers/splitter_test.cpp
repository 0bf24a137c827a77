// The splitter: size policies, handle visibility, pane insertion, handle
// ranges and snapping, collapsing, sizes, saved state and drawing.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/tests/kuvtestsupport.h"
#include "painting/kuvpainter.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/containers/kuvsplitter.h"
#include "window/widgets/containers/kuvsplitter_p.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;
using kuvtest::Filled;

namespace {

// Checks the splitter's layout arithmetic and its rules against worked pixel numbers. Tests that
// need a known layout call twoPanes(), which puts a red and a blue pane into a 300 pixel wide
// splitter; the 5 pixel handle leaves 295, so sizes of panes that fill it add up to 295. A test
// then changes the layout through moveSplitter(), setSizes(), restoreState() or mouse events and
// reads it back from sizes(), from geometries or from drawn pixels. Pixels are read only after the
// posted events have been delivered. toVector() copies the splitter's size list into a standard
// vector, so that a whole layout is compared in one expectation.
std::vector<int> toVector(const CkuvList<int> &l)
{
    std::vector<int> v;
    for (int i = 0; i < l.size(); ++i)
        v.push_back(l.at(i));
    return v;
}

// ws is declared before host, so the window system exists before the first widget and outlives it;
// keep that order.
struct SplitterTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    // Horizontal, 300 wide, two panes of minimum 50, handle length 5.
    CkuvSplitter *twoPanes(bool show = true)
    {
        host.setGeometry(0, 0, 400, 200);
        CkuvSplitter *s = new CkuvSplitter(KUV::Horizontal, &host);
        s->setGeometry(0, 0, 300, 100);
        s->setHandleWidth(5);
        a = new Filled(0xff0000);
        b = new Filled(0x0000ff);
        a->setMinimumSize(50, 0);
        b->setMinimumSize(50, 0);
        s->addWidget(a);
        s->addWidget(b);
        // Passing false leaves the host hidden, so that a test can change limits or policies
        // before the first layout.
        if (show) {
            host.show();
            kuvtest::deliverPosted();
        }
        return s;
    }
    // Both stay null until twoPanes() has run; tests that build their own splitter must not use
    // them.
    Filled *a = nullptr;
    Filled *b = nullptr;
};

// Only the low byte of the policy word is compared. The explicit Fixed, Expanding policy reads
// 0x70, so the first argument sits in the low four bits and the second in the high four. A
// horizontal splitter's 0x57 is therefore expanding along its width, and 0x75 is the same with the
// axes swapped.
TEST_F(SplitterTest, SizePolicyFollowsOrientationUntilSetExplicitly)
{
    CkuvSplitter h;
    EXPECT_EQ(h.sizePolicy().word() & 0xff, 0x57u);
    EXPECT_EQ(CkuvSplitter(KUV::Vertical).sizePolicy().word() & 0xff, 0x75u);
    h.setOrientation(KUV::Vertical);
    EXPECT_EQ(h.sizePolicy().word() & 0xff, 0x75u);
    h.setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Fixed, CkuvSizePolicy::Expanding));
    // Without the explicit policy this call would bring back 0x57; the 0x70 below shows that
    // turning the splitter no longer touches it.
    h.setOrientation(KUV::Horizontal);
    EXPECT_EQ(h.sizePolicy().word() & 0xff, 0x70u);
}

TEST_F(SplitterTest, HandleVisibilityFollowsShownPanes)
{
    CkuvSplitter *s = twoPanes();
    // Handle 0 sits in front of the first pane, where there is nothing to resize, so it is hidden
    // even with both panes shown.
    EXPECT_TRUE(s->handle(0)->isHidden());
    EXPECT_FALSE(s->handle(1)->isHidden());
    EXPECT_EQ(s->handle(1)->name(), "kuv_splithandle_");
    a->hide();
    s->refresh();
    EXPECT_TRUE(s->handle(1)->isHidden());
    a->show();
    // Pane 0 is shown again first, so this isolates the other side: one hidden neighbour on either
    // side is enough to hide the handle.
    b->hide();
    s->refresh();
    EXPECT_TRUE(s->handle(1)->isHidden());
    // A handle answers with the index of the pane it precedes. Indexes past the end or below zero
    // give null instead of failing.
    EXPECT_EQ(s->indexOf(s->handle(1)), 1);
    EXPECT_EQ(s->widget(2), nullptr);
    EXPECT_EQ(s->handle(-1), nullptr);
}

TEST_F(SplitterTest, ChildrenBecomePanesAndReinsertionMoves)
{
    CkuvSplitter s;
    // Constructing a widget with the splitter as parent is enough to make it a pane; addWidget()
    // is not called here.
    Filled *first = new Filled(0xff0000, &s);
    Filled *second = new Filled(0x00ff00, &s);
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.widget(0), first);
    EXPECT_EQ(s.widget(1), second);
    // Index -1 means the end. The widget is already a pane, so it moves from 0 to 1 and the count
    // stays 2.
    s.insertWidget(-1, first);
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.widget(1), first);
    // Deleting a pane takes it out of the splitter at once, and the pane behind it moves up to
    // index 0.
    delete second;
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.widget(0), first);
}

TEST_F(SplitterTest, RangeAndSnapping)
{
    CkuvSplitter *s = twoPanes();
    int min = -1, max = -1;
    s->getRange(1, &min, &max);
    EXPECT_EQ(min, 0);   // far minimum: pane 0 collapsed
    EXPECT_EQ(max, 295); // far maximum: pane 1 collapsed
    // Positions between the collapsed and the minimum layout snap to one of the two. Within 10
    // pixels of an end the pane collapses: 10 gives 0 and 285 gives 295. One pixel further in, the
    // minimum of 50 wins: 11 gives 50, and 284 gives 295 - 50 = 245. Half the minimum is not the
    // limit, as 20 still gives 50.
    struct {
        int pos, expected;
    } cases[] = {{30, 50}, {20, 50}, {11, 50}, {10, 0}, {284, 245}, {285, 295}, {100, 100}};
    for (auto c : cases)
        EXPECT_EQ(s->closestLegalPosition(c.pos, 1), c.expected) << c.pos;
}

TEST_F(SplitterTest, MovingPastTheMinimumCollapses)
{
    CkuvSplitter *s = twoPanes();
    std::vector<std::pair<int, int>> moved;
    CkuvConnection::connection(s, "splitterMoved(int, int)", nullptr,
                               [&](int pos, int index) { moved.emplace_back(pos, index); });
    // The request for 10 snaps to 0, and the signal carries the position reached, not the one
    // asked for.
    s->moveSplitter(10, 1);
    EXPECT_EQ(toVector(s->sizes()), (std::vector<int>{0, 295}));
    EXPECT_EQ(s->handle(1)->geometry(), CkuvRect(0, 0, 5, 100));
    EXPECT_EQ(b->geometry(), CkuvRect(5, 0, 295, 100));
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{0, 1}}));
    // Room again: the pane comes back at its minimum or more.
    s->moveSplitter(120, 1);
    EXPECT_EQ(toVector(s->sizes()), (std::vector<int>{120, 175}));
}

TEST_F(SplitterTest, NoCollapseWhenChildrenMayNotCollapse)
{
    CkuvSplitter *s = twoPanes(false);
    // Set before the host is shown, so the first layout already knows that panes may not collapse.
    s->setChildrenCollapsible(false);
    host.show();
    kuvtest::deliverPosted();
    int min = -1;
    // Either output pointer of getRange() may be null when only one bound is wanted.
    s->getRange(1, &min, nullptr);
    EXPECT_EQ(min, 50);
    s->moveSplitter(0, 1);
    EXPECT_EQ(toVector(s->sizes()), (std::vector<int>{50, 245}));
    // The default setting still answers "collapsible".
    EXPECT_TRUE(s->isCollapsible(0));
}

TEST_F(SplitterTest, SetSizesCollapsesOnlyCollapsiblePanes)
{
    CkuvSplitter *s = twoPanes();
    s->setSizes(CkuvList<int>{0, 100});
    EXPECT_EQ(s->sizes().at(0), 0);
    s->setCollapsible(0, false);
    EXPECT_FALSE(s->isCollapsible(0));
    // The same request as before, now with pane 0 not collapsible: it is held at its minimum of 50
    // or more instead of 0.
    s->setSizes(CkuvList<int>{0, 100});
    EXPECT_GE(s->sizes().at(0), 50);
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(s->isCollapsible(7));
        EXPECT_EQ(out.text(), "CkuvSplitter::isCollapsible() index 7 out of range\n");
    }
    kuvtest::StdoutCapture out;
    s->setCollapsible(-1, true);
    EXPECT_EQ(out.text(), "CkuvSplitter::setCollapsible() index -1 out of range\n");
}

// Lengths given to setSizes count as ratios however long they are, and a
// handle width is kept as set; lengths near the int limit still share the
// room without overflowing.
TEST_F(SplitterTest, LongLengthsAndWideHandlesAreKept)
{
    CkuvSplitter *s = twoPanes();
    // The 295 free pixels are split by ratio and rounded so that the sum stays 295. For 2000 to
    // 1000 the shares are 196.7 and 98.3, laid as 197 and 98; two equal lengths get 147.5 each,
    // laid as 148 and 147. The last case would overflow if the two lengths were added as int.
    const struct {
        std::vector<int> given, laid;
    } cases[] = {
        {{2000, 1000}, {197, 98}},
        {{200000, 100000}, {197, 98}},
        {{70000, 65535}, {152, 143}},
        {{2147483647, 2147483647}, {148, 147}},
    };
    for (const auto &c : cases) {
        s->setSizes(CkuvList<int>{c.given[0], c.given[1]});
        EXPECT_EQ(toVector(s->sizes()), c.laid) << c.given[0];
    }

    s->setHandleWidth(70000);
    EXPECT_EQ(s->handleWidth(), 70000);
    CkuvVector<CkuvAny> state = s->saveState();
    EXPECT_EQ(state.at(4).anyCast<int>(), 70000);
    s->setHandleWidth(5);
    EXPECT_TRUE(s->restoreState(state));
    EXPECT_EQ(s->handleWidth(), 70000);
}

TEST_F(SplitterTest, StretchFactorSetsBothStretchBytes)
{
    CkuvSplitter *s = twoPanes(false);
    a->setSizePolicy(CkuvSizePolicy::fromWord(0x57));
    s->setStretchFactor(0, 2);
    EXPECT_EQ(a->sizePolicy().word(), 0x02020057u);
    // 300 is 0x12c, and each stretch field is one byte, so 0x2c is what remains in both. The
    // policy bits 0x57 below them stay as they were.
    s->setStretchFactor(0, 300);
    EXPECT_EQ(a->sizePolicy().word(), 0x2c2c0057u);
    s->setStretchFactor(9, 3);
}

TEST_F(SplitterTest, DragWithoutOpaqueResizeMovesOnRelease)
{
    CkuvSplitter *s = twoPanes();
    s->setOpaqueResize(false);
    const std::vector<int> before = toVector(s->sizes());
    int signals = 0;
    CkuvConnection::connection(s, "splitterMoved(int, int)", nullptr, [&](int, int) { ++signals; });
    CkuvSplitterHandle *h = s->handle(1);
    // The handle is gripped 2 pixels from its left edge. That offset is taken off the pointer
    // position, so dropping at splitter x 102 puts the handle at 100.
    const CkuvPoint start = h->mapToGlobal(CkuvPoint(2, 10));
    CkuvMouseEvent press(2, CkuvPoint(2, 10), start, 1, 1, 0);
    CkuvApplicationPlus::sendEvent(h, &press);
    const CkuvPoint to = s->mapToGlobal(CkuvPoint(102, 10));
    CkuvMouseEvent move(5, h->mapFromGlobal(to), to, 0, 1, 0);
    CkuvApplicationPlus::sendEvent(h, &move);
    EXPECT_EQ(toVector(s->sizes()), before);
    EXPECT_EQ(signals, 0);
    CkuvMouseEvent release(3, h->mapFromGlobal(to), to, 1, 0, 0);
    CkuvApplicationPlus::sendEvent(h, &release);
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(s->sizes().at(0), 100);
}

TEST_F(SplitterTest, RightToLeftDragMirrorsThePosition)
{
    CkuvSplitter *s = twoPanes();
    s->setAttribute(KUV::WA_RightToLeft);
    // The handle's moveSplitter() takes a visual position and mirrors it in the 300 pixel width:
    // 300 - 200 = 100. The splitter's own moveSplitter(), used in the next test, takes the
    // position already counted from pane 0.
    s->handle(1)->moveSplitter(200);
    EXPECT_EQ(s->sizes().at(0), 100);
}

TEST_F(SplitterTest, RightToLeftPanesFillTheSplitterExactly)
{
    CkuvSplitter *s = twoPanes();
    s->setAttribute(KUV::WA_RightToLeft);
    s->moveSplitter(100, 1);
    kuvtest::deliverPosted();
    ws.savePng("splitter-rtl.png");
    // Pane 0 takes the right 100 pixels, the handle the 5 before, pane 1 the rest.
    EXPECT_EQ(a->geometry(), CkuvRect(200, 0, 100, 100));
    EXPECT_EQ(s->handle(1)->geometry(), CkuvRect(195, 0, 5, 100));
    EXPECT_EQ(b->geometry(), CkuvRect(0, 0, 195, 100));
    // Pixels 0 and 194 are the first and last columns of pane 1, 200 and 299 those of pane 0, so a
    // shift by one pixel would show.
    EXPECT_EQ(ws.logicalPixel(0, 50), 0xFF0000FFu);
    EXPECT_EQ(ws.logicalPixel(194, 50), 0xFF0000FFu);
    EXPECT_EQ(ws.logicalPixel(200, 50), 0xFFFF0000u);
    EXPECT_EQ(ws.logicalPixel(299, 50), 0xFFFF0000u);
}

TEST_F(SplitterTest, StateRoundTripAndRefusals)
{
    CkuvSplitter *s = twoPanes();
    s->moveSplitter(120, 1);
    CkuvVector<CkuvAny> state = s->saveState();
    ASSERT_EQ(state.size(), 7);
    EXPECT_EQ(state.at(0).anyCast<int>(), 255);
    EXPECT_EQ(state.at(4).anyCast<int>(), 5);
    EXPECT_EQ(state.at(6).anyCast<int>(), 1);

    s->moveSplitter(200, 1);
    ASSERT_TRUE(s->restoreState(state));
    EXPECT_EQ(toVector(s->sizes()), (std::vector<int>{120, 175}));

    // Refused states change nothing.
    s->moveSplitter(200, 1);
    const std::vector<int> now = toVector(s->sizes());
    // Each bad state breaks one rule: a wrong first entry, a list that has the right marker but
    // only two entries, a string in entry 2, and an orientation of 9. All are refused before
    // anything is applied, so the sizes set just above remain.
    CkuvVector<CkuvAny> badMarker = state;
    badMarker[0] = CkuvAny(254);
    CkuvVector<CkuvAny> shortState;
    shortState.append(CkuvAny(255));
    shortState.append(CkuvAny(0));
    CkuvVector<CkuvAny> wrongType = state;
    wrongType[2] = CkuvAny(std::string("120,175"));
    CkuvVector<CkuvAny> badOrientation = state;
    badOrientation[6] = CkuvAny(9);
    for (const CkuvVector<CkuvAny> *bad : {&badMarker, &shortState, &wrongType, &badOrientation}) {
        EXPECT_FALSE(s->restoreState(*bad));
        EXPECT_EQ(toVector(s->sizes()), now);
        EXPECT_EQ(s->orientation(), KUV::Horizontal);
    }
}

// Room the panes cannot take is shared out among the gaps beside shown
// handles and panes only: 95 pixels over four gaps place pane 0 at 23 and
// pane 1 at 174, its handle just before it.
TEST_F(SplitterTest, RoomBeyondThePaneMaximaGoesToTheGapsOfShownItems)
{
    // Not shown yet, so no maximum of the splitter keeps it at 205.
    CkuvSplitter *s = twoPanes(false);
    a->setMaximumSize(100, 1000);
    b->setMaximumSize(100, 1000);
    kuvtest::deliverPosted();
    s->setSizes(CkuvList<int>{100, 100});
    // The numbers below hold only at the full width: 300 - 5 - 200 leaves the 95 pixels to share.
    // A quarter of that is 23.75, which puts pane 0 at 23.
    ASSERT_EQ(s->contentsRect().width(), 300);
    EXPECT_EQ(a->geometry().x(), 23);
    EXPECT_EQ(s->handle(1)->geometry().x(), 169);
    EXPECT_EQ(b->geometry().x(), 174);
    EXPECT_EQ(toVector(s->sizes()), (std::vector<int>{100, 100}));
}

TEST_F(SplitterTest, AllPanesHiddenGivesZeroMaximum)
{
    CkuvSplitter *s = twoPanes();
    a->hide();
    b->hide();
    s->refresh();
    EXPECT_EQ(s->maximumSize().width(), 0);
    // With no pane shown, only the frame on both sides is left to count in the height.
    EXPECT_EQ(s->maximumSize().height(), 2 * s->frameWidth());
}

TEST_F(SplitterTest, DrawsPanesSideBySide)
{
    CkuvSplitter *s = twoPanes();
    s->moveSplitter(100, 1);
    kuvtest::deliverPosted();
    ws.savePng("splitter.png");
    // Red covers columns 0 to 99, the handle 100 to 104 and blue 105 to 299. Host and splitter
    // both start at 0, so window pixels equal splitter positions.
    EXPECT_EQ(ws.logicalPixel(50, 50), 0xFFFF0000u);
    EXPECT_EQ(ws.logicalPixel(99, 50), 0xFFFF0000u);
    EXPECT_EQ(ws.logicalPixel(106, 50), 0xFF0000FFu);
    EXPECT_EQ(ws.logicalPixel(299, 50), 0xFF0000FFu);
}

} // namespace
