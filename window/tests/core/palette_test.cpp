/*
 * Checks how palettes derive brushes from a few colours, share their data and combine with a
 * fallback. Brushes are addressed by group and role, and resolveMask holds one bit per role,
 * whatever the group, to tell explicit roles from inherited ones. Copies share a block until one
 * of them is written to; isCopyOf and serialNumber make that sharing visible. Mask and current
 * group belong to the single palette, not to the block, so two palettes can share brushes and
 * still differ in both. resolve uses the mask to choose between a palette's own roles and those of
 * the fallback.
 */
#include "kernel/variant/kuvvariant.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvpalette.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zarvik;

namespace {

typedef CkuvPalette P;

// Compares by colour alone; tests that care about the whole brush compare the brushes themselves.
CkuvRgba colorOf(const CkuvPalette &p, int group, int role)
{
    return p.brush(group, role).color();
}

const CkuvRgba kBlack(0, 0, 0), kWhite(255, 255, 255);

// Roles 0-11 and 16: everything but the four highlight and link defaults.
constexpr kuint32 kColorMask = 0x10fff;

} // namespace

TEST(Palette, FromBlackIsTheLightOnDarkPalette)
{
    const P p(kBlack);
    // Disabled is left out because its text is a darkened shade instead of white, as checked after
    // the loop.
    for (int g : {P::Active, P::Inactive}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(colorOf(p, g, P::WindowText), kWhite);
        EXPECT_EQ(colorOf(p, g, P::Text), kWhite);
        EXPECT_EQ(colorOf(p, g, P::ButtonText), kWhite);
        EXPECT_EQ(colorOf(p, g, P::Base), kBlack);
    }
    EXPECT_EQ(colorOf(p, P::Disabled, P::WindowText), kBlack.dark(200));
    EXPECT_EQ(colorOf(p, P::Disabled, P::Text), kBlack.dark(200));
    for (int g : {P::Active, P::Disabled, P::Inactive}) {
        EXPECT_EQ(colorOf(p, g, P::Window), kBlack);
        EXPECT_EQ(colorOf(p, g, P::Button), kBlack);
        EXPECT_EQ(colorOf(p, g, P::BrightText), kWhite);
        EXPECT_EQ(colorOf(p, g, P::Shadow), kBlack);
        // The highlight and link colours are fixed defaults, not derived from the colour passed
        // in.
        EXPECT_EQ(colorOf(p, g, P::Highlight), CkuvRgba(0, 0, 139));
        EXPECT_EQ(colorOf(p, g, P::HighlightedText), kWhite);
        EXPECT_EQ(colorOf(p, g, P::Link), CkuvRgba(0, 0, 255));
        EXPECT_EQ(colorOf(p, g, P::LinkVisited), CkuvRgba(255, 0, 255));
    }
    // Bits 0 to 11 make 0xfff and bit 16 adds 0x10000. Highlight and link roles have brushes but
    // no bits, so resolve would treat them as not set explicitly.
    EXPECT_EQ(p.resolveMask(), kColorMask);
    EXPECT_EQ(p.currentColorGroup(), 0);
}

TEST(Palette, FromLightColourDerivesShadesAndDarkText)
{
    // A light colour, so the text is expected black on a white base, the reverse of the palette
    // made from black.
    const CkuvRgba bg(200, 180, 160);
    const P p(bg);
    EXPECT_EQ(colorOf(p, P::Active, P::WindowText), kBlack);
    EXPECT_EQ(colorOf(p, P::Active, P::Base), kWhite);
    EXPECT_EQ(colorOf(p, P::Active, P::Light), bg.light(150));
    EXPECT_EQ(colorOf(p, P::Active, P::Dark), bg.dark(200));
    EXPECT_EQ(colorOf(p, P::Active, P::Mid), bg.dark(150));
    // Midlight and alternate base: the channel means of button and light.
    const CkuvRgba l = bg.light(150);
    // Integer division drops the half: if the lighter red were 255, the mean would be (200 + 255)
    // / 2 = 227.
    const CkuvRgba mean((bg.red() + l.red()) / 2, (bg.green() + l.green()) / 2, (bg.blue() + l.blue()) / 2);
    EXPECT_EQ(colorOf(p, P::Inactive, P::Midlight), mean);
    EXPECT_EQ(colorOf(p, P::Inactive, P::AlternateBase), mean);
    // Disabled text is the same shade as the Dark role above.
    EXPECT_EQ(colorOf(p, P::Disabled, P::WindowText), bg.dark(200));
}

TEST(Palette, TwoColoursTakeTextFromTheWindowAndGreyDisabledText)
{
    // A dark button with a light window tells the two sources apart: text chosen by the button
    // would be white, so black text shows that the window decides.
    const CkuvRgba button(10, 20, 30), window(240, 240, 240);
    const P p(button, window);
    EXPECT_EQ(colorOf(p, P::Active, P::WindowText), kBlack);
    EXPECT_EQ(colorOf(p, P::Active, P::Base), kWhite);
    EXPECT_EQ(colorOf(p, P::Active, P::Button), button);
    EXPECT_EQ(colorOf(p, P::Inactive, P::Window), window);
    EXPECT_EQ(colorOf(p, P::Active, P::Light), button.light(150));
    // Disabled text is a neutral grey here, not a shade of the button as with a single colour.
    EXPECT_EQ(colorOf(p, P::Disabled, P::WindowText), CkuvRgba(169, 169, 169));
    EXPECT_EQ(colorOf(p, P::Disabled, P::Text), CkuvRgba(169, 169, 169));
    EXPECT_EQ(p.resolveMask(), kColorMask);

    // The opposite pairing, a white button on a dark window, has to turn text and base round.
    const P dark(kWhite, CkuvRgba(20, 20, 20));
    EXPECT_EQ(colorOf(dark, P::Active, P::Text), kWhite);
    EXPECT_EQ(colorOf(dark, P::Active, P::Base), kBlack);
}

TEST(Palette, SevenColoursUseLightAsBrightTextAndButtonAsWindow)
{
    // The seven colours all differ, so a parameter stored under the wrong role shows up.
    const CkuvRgba wt(1, 2, 3), bu(40, 50, 60), li(200, 210, 220), da(7, 8, 9), mi(90, 90, 90), te(11, 12, 13),
        ba(250, 251, 252);
    const P p(wt, bu, li, da, mi, te, ba);
    for (int g : {P::Active, P::Disabled, P::Inactive}) {
        EXPECT_EQ(colorOf(p, g, P::WindowText), wt);
        EXPECT_EQ(colorOf(p, g, P::BrightText), li);
        EXPECT_EQ(colorOf(p, g, P::Window), bu);
        // Button text follows the general text colour te, not the window text wt.
        EXPECT_EQ(colorOf(p, g, P::ButtonText), te);
        EXPECT_EQ(colorOf(p, g, P::Base), ba);
    }
    EXPECT_EQ(p.resolveMask(), kColorMask);
}

TEST(Palette, FullColourGroupSetsEveryRoleAndItsBit)
{
    // Starting from black leaves bits 12 to 15 clear. Setting the full group must add them:
    // 0x10fff | 0xf000 is 0x1ffff.
    P p(kBlack);
    CkuvBrush b[17];
    // Gives each brush its own colour, such as (5, 10, 15) for 5. The largest channel is 16 * 3 =
    // 48, well within eight bits.
    for (int i = 0; i < 17; ++i)
        b[i] = CkuvBrush(CkuvRgba(kuint8(i), kuint8(i * 2), kuint8(i * 3)));
    p.setColorGroup(P::Disabled, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                    b[13], b[14], b[15], b[16]);
    // Parameter order against role numbers.
    const int roles[17] = {P::WindowText, P::Button,     P::Light,     P::Dark,       P::Mid,
                           P::Text,       P::BrightText, P::Base,      P::AlternateBase, P::Window,
                           P::Midlight,   P::ButtonText, P::Shadow,    P::Highlight,  P::HighlightedText,
                           P::Link,       P::LinkVisited};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(p.brush(P::Disabled, roles[i]), b[i]) << i;
    EXPECT_EQ(p.resolveMask(), 0x1ffffu);
    // The mask bits cover a role in all groups, but the brushes were written to Disabled alone, so
    // Active keeps its white text.
    EXPECT_EQ(colorOf(p, P::Active, P::Text), kWhite);
}

TEST(Palette, DefaultSharesTheApplicationPalette)
{
    const P app = CkuvApplication::palette();
    const P p;
    EXPECT_TRUE(p.isCopyOf(app));
    EXPECT_EQ(p.serialNumber(), app.serialNumber());
    // A default palette has brushes but no explicit roles. It still equals the one made from
    // black, whose mask is kColorMask, because equality ignores masks.
    EXPECT_EQ(p.resolveMask(), 0u);
    EXPECT_EQ(p, P(kBlack));
}

TEST(Palette, SetBrushForAllDetachesAndMarksOnlyItsRole)
{
    const P original;
    P p(original);
    const CkuvBrush red(CkuvRgba(255, 0, 0));
    // The palette shares its block at this point, so the write must first give it a block of its
    // own; otherwise the original would turn red too.
    p.setBrush(P::All, P::Text, red);
    for (int g : {P::Active, P::Disabled, P::Inactive})
        EXPECT_EQ(p.brush(g, P::Text), red);
    EXPECT_EQ(p.resolveMask(), 1u << P::Text);
    EXPECT_NE(p.serialNumber(), original.serialNumber());
    EXPECT_FALSE(p.isCopyOf(original));
    EXPECT_EQ(colorOf(original, P::Active, P::Text), kWhite);

    // A block of its own is changed in place.
    const int serial = p.serialNumber();
    // The serial number identifies the block, not its contents, so it stays the same when an
    // unshared block is written.
    p.setBrush(P::Inactive, P::Base, red);
    EXPECT_EQ(p.serialNumber(), serial);
    EXPECT_EQ(p.brush(P::Inactive, P::Base), red);
    EXPECT_EQ(colorOf(p, P::Active, P::Base), kBlack);
    // Writing the Inactive group alone still marks the role as a whole, since the mask has no bits
    // per group.
    EXPECT_EQ(p.resolveMask(), (1u << P::Text) | (1u << P::Base));
}

TEST(Palette, GroupRules)
{
    P p(kBlack);
    const CkuvBrush red(CkuvRgba(255, 0, 0));
    p.setBrush(P::Inactive, P::Window, red);
    // Current stands for Active until another group is chosen, so the red Inactive window is not
    // seen yet.
    EXPECT_EQ(p.brush(P::Current, P::Window), p.brush(P::Active, P::Window));
    p.setCurrentColorGroup(P::Inactive);
    EXPECT_EQ(p.brush(P::Current, P::Window), red);
    // Without a group argument the current group is read.
    EXPECT_EQ(p.brush(P::Window), red);

    // Setting through Current writes the current group.
    const CkuvBrush blue(CkuvRgba(0, 0, 255));
    p.setBrush(P::Current, P::Base, blue);
    EXPECT_EQ(p.brush(P::Inactive, P::Base), blue);
    EXPECT_EQ(colorOf(p, P::Active, P::Base), kBlack);

    struct {
        int group;
        const char *message;
    } bad[] = {{3, "CkuvPalette::brush: Unkown ColorGroup:3\n"},
               {-1, "CkuvPalette::brush: Unkown ColorGroup:-1\n"},
               {5, "CkuvPalette::brush: Unkown ColorGroup:5\n"}};
    for (const auto &c : bad) {
        // A new capture for each pass keeps the messages apart, so the text must match one message
        // exactly.
        kuvtest::StdoutCapture out;
        const CkuvBrush &b = p.brush(c.group, P::Window);
        EXPECT_EQ(out.text(), c.message);
        // Comparing addresses shows that an unknown group yields the Active brush itself. It is
        // Active and not the current group, which is Inactive by now.
        EXPECT_EQ(&b, &p.brush(P::Active, P::Window));
    }
    {
        kuvtest::StdoutCapture out;
        // Writing follows the same rule: the message is printed, Active receives the brush and
        // Disabled keeps its derived shade.
        p.setBrush(7, P::Mid, red);
        EXPECT_EQ(out.text(), "CkuvPalette::setBrush: Unkown ColorGroup:7\n");
        EXPECT_EQ(p.brush(P::Active, P::Mid), red);
        EXPECT_EQ(colorOf(p, P::Disabled, P::Mid), kBlack.dark(150));
    }
}

TEST(Palette, IsEqualComparesTwoGroups)
{
    P p(kBlack);
    // The groups made from black differ in their disabled text, so Active equals Inactive but not
    // Disabled.
    EXPECT_TRUE(p.isEqual(P::Active, P::Inactive));
    EXPECT_FALSE(p.isEqual(P::Active, P::Disabled));
    EXPECT_TRUE(p.isEqual(P::Disabled, P::Disabled));
    p.setCurrentColorGroup(P::Disabled);
    EXPECT_TRUE(p.isEqual(P::Current, P::Disabled));
    p.setBrush(P::Inactive, P::Link, CkuvBrush(kWhite));
    EXPECT_FALSE(p.isEqual(P::Active, P::Inactive));

    kuvtest::StdoutCapture out;
    // Unknown groups compare as Active would: 9 equals Active, while -2 differs from Inactive
    // because of the link brush changed above. The number in brackets tells which argument was
    // wrong.
    EXPECT_TRUE(p.isEqual(9, P::Active));
    EXPECT_FALSE(p.isEqual(P::Inactive, -2));
    EXPECT_EQ(out.text(), "CkuvPalette::brush: Unkown ColorGroup(1):9\n"
                          "CkuvPalette::brush: Unkown ColorGroup(2):-2\n");
}

TEST(Palette, EqualityCopiesAndSerialNumbers)
{
    const P a(kBlack), b(kBlack);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.isCopyOf(b));
    EXPECT_NE(a.serialNumber(), b.serialNumber());
    // Serial numbers grow with each new block, and b was built after a.
    EXPECT_GT(b.serialNumber(), a.serialNumber());

    P c(a);
    EXPECT_TRUE(c.isCopyOf(a));
    EXPECT_EQ(c.serialNumber(), a.serialNumber());
    // The write separates c from a, and one differing brush in one group is enough to make them
    // unequal.
    c.setBrush(P::Disabled, P::Shadow, CkuvBrush(kWhite));
    EXPECT_FALSE(c == a);
    // Masks and current groups play no part.
    P d(a);
    // init empties the mask, so d now differs from a in both mask and current group but not in
    // brushes.
    d.init();
    d.setCurrentColorGroup(P::Inactive);
    EXPECT_TRUE(d == a);
}

TEST(Palette, AssignmentKeepsOwnStateOnlyWhenAlreadySharing)
{
    const P a(kBlack);
    P t(a);
    t.init();
    t.setCurrentColorGroup(P::Disabled);
    // Both already share a block, so the assignment changes nothing: t keeps its empty mask and
    // Disabled group instead of taking kColorMask and group 0 from a.
    t = a;
    EXPECT_EQ(t.resolveMask(), 0u);
    EXPECT_EQ(t.currentColorGroup(), int(P::Disabled));

    P other(kWhite);
    other.setCurrentColorGroup(P::Inactive);
    // Here the blocks differ, so block, mask and current group are all taken over.
    t = other;
    EXPECT_TRUE(t.isCopyOf(other));
    EXPECT_EQ(t.resolveMask(), kColorMask);
    EXPECT_EQ(t.currentColorGroup(), int(P::Inactive));
    t = *&t; // self-assignment on purpose
    EXPECT_TRUE(t.isCopyOf(other));
}

TEST(Palette, ResolveWithEmptyMaskSharesTheFallback)
{
    P fallback(CkuvRgba(100, 150, 200));
    fallback.setCurrentColorGroup(P::Inactive);
    P own(kBlack);
    // With the mask emptied, the black brushes no longer count as explicit and the fallback
    // supplies everything.
    own.init();
    const P r = own.resolve(fallback);
    EXPECT_TRUE(r.isCopyOf(fallback));
    EXPECT_EQ(r.serialNumber(), fallback.serialNumber());
    // The result takes the fallback's block and current group but not its mask, which stays empty
    // like that of own.
    EXPECT_EQ(r.resolveMask(), 0u);
    EXPECT_EQ(r.currentColorGroup(), int(P::Inactive));

    // Equal brushes and masks share as well.
    const P twin(CkuvRgba(100, 150, 200));
    // The twin has its own block and a different current group; neither prevents sharing when
    // brushes and masks match.
    EXPECT_TRUE(twin.resolve(fallback).isCopyOf(fallback));
}

TEST(Palette, ResolveKeepsExplicitRolesAndTakesTheRest)
{
    const P fallback(CkuvRgba(100, 150, 200));
    // A default palette starts with an empty mask, so after the two writes Button is its one
    // explicit role.
    P own;
    const CkuvBrush red(CkuvRgba(255, 0, 0)), green(CkuvRgba(0, 255, 0));
    own.setBrush(P::Active, P::Button, red);
    own.setBrush(P::Disabled, P::Button, green);
    own.setCurrentColorGroup(P::Disabled);
    const P r = own.resolve(fallback);
    // Mixing two sources needs a new block, so the serial number matches neither of them.
    EXPECT_NE(r.serialNumber(), own.serialNumber());
    EXPECT_NE(r.serialNumber(), fallback.serialNumber());
    EXPECT_EQ(r.resolveMask(), 1u << P::Button);
    // The current group comes from own here, unlike the case with an empty mask, where the
    // fallback's is used.
    EXPECT_EQ(r.currentColorGroup(), int(P::Disabled));
    EXPECT_EQ(r.brush(P::Active, P::Button), red);
    EXPECT_EQ(r.brush(P::Disabled, P::Button), green);
    // The untouched group of an explicit role stays this palette's own.
    EXPECT_EQ(r.brush(P::Inactive, P::Button), own.brush(P::Inactive, P::Button));
    for (int g : {P::Active, P::Disabled, P::Inactive})
        for (int role = 0; role < P::NColorRoles; ++role) {
            if (role == P::Button)
                continue;
            EXPECT_EQ(r.brush(g, role), fallback.brush(g, role)) << g << " " << role;
        }
    // The source palettes are untouched.
    EXPECT_EQ(own.brush(P::Active, P::Window), CkuvApplication::palette().brush(P::Active, P::Window));
}

TEST(Palette, CopiesOnWriteOnly)
{
    P a(kBlack);
    const int serial = a.serialNumber();
    // Detaching a block nobody else shares does nothing, so the serial number stays.
    a.detach();
    EXPECT_EQ(a.serialNumber(), serial);
    P b(a);
    // Now the block is shared: b moves to a new one with equal brushes, while a keeps the old
    // block and number.
    b.detach();
    EXPECT_NE(b.serialNumber(), serial);
    EXPECT_EQ(a.serialNumber(), serial);
    EXPECT_TRUE(a == b);
}

TEST(Palette, TravelsInAVariant)
{
    P p(CkuvRgba(10, 20, 30));
    p.setCurrentColorGroup(P::Inactive);
    const CkuvVariant v(p);
    EXPECT_EQ(v.userType(), 68);
    EXPECT_EQ(std::string(v.typeName()), "CkuvPalette");
    EXPECT_FALSE(v.isNull());
    // The variant keeps the block shared and carries the current group along with it.
    const P back = v.toPalette();
    EXPECT_TRUE(back.isCopyOf(p));
    EXPECT_EQ(back.currentColorGroup(), int(P::Inactive));
    EXPECT_TRUE(kuvvariant_cast<CkuvPalette>(v).isCopyOf(p));

    // Equal palettes make equal variants; copies of the variant keep the value.
    EXPECT_TRUE(v == CkuvVariant(P(CkuvRgba(10, 20, 30))));
    EXPECT_FALSE(v == CkuvVariant(P(kBlack)));
    CkuvVariant copy(v);
    EXPECT_TRUE(copy.toPalette().isCopyOf(p));

    // Anything else reads as the default palette.
    EXPECT_TRUE(CkuvVariant(5).toPalette().isCopyOf(CkuvApplication::palette()));
    EXPECT_TRUE(CkuvVariant().toPalette().isCopyOf(P()));
}

TEST(PaletteDeathTest, RoleOutOfRangeStops)
{
    const P p(kBlack);
    // Roles run from 0 to 16, so 17 is the first one past the end. Unlike an unknown group, a bad
    // role has no fallback and ends the process.
    KUV_EXPECT_DEATH_OUT(p.brush(P::Active, 17), "styles/kuvpalette");
    P q(kBlack);
    // Writing checks the lower bound as well, here with -1.
    KUV_EXPECT_DEATH_OUT(q.setBrush(P::Active, -1, CkuvBrush()), "styles/kuvpalette");
}
