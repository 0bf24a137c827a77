// What widgets inherit from their parents and the application: palette,
// font, layout direction, enabled and updates-enabled state, polishing and
// styles with their shared style-sheet styles.

#include "window/styles/kuvcommonstyle.h"
#include "window/styles/kuvstylesheetstyle.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvdesktopwidget.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

// Shortens the palette's group and role names, so a lookup reads as P::Active with P::Window.
typedef CkuvPalette P;

// Notes the type of an event before passing it to CkuvWidget, so the tests can count events
// without changing how they are handled. Events sent while the CkuvWidget constructor runs are not
// recorded, because virtual calls do not reach this class until its own construction begins.
class Recorder : public CkuvWidget {
public:
    explicit Recorder(CkuvWidget *parent = nullptr, int flags = 0) : CkuvWidget(parent, flags) {}
    std::vector<int> types;
    std::vector<CkuvObject *> polishedChildren;
    bool event(CkuvEvent *e) override
    {
        types.push_back(e->type());
        // Only type 239 is cast to CkuvChildEvent. The child may still be inside its base
        // constructor when this arrives, so the pointer is kept for comparing addresses, not for
        // calling into the child.
        if (e->type() == 239)
            polishedChildren.push_back(static_cast<CkuvChildEvent *>(e)->child());
        return CkuvWidget::event(e);
    }
    int count(int type) const { return int(std::count(types.begin(), types.end(), type)); }
};

// A class of its own, so that class palettes and fonts can be told apart.
class Gauge : public Recorder {
public:
    explicit Gauge(CkuvWidget *parent = nullptr) : Recorder(parent)
    {
        // This body runs after the base constructors, so whatever they look up by class still sees
        // the name of a base class.
        m_className = "Gauge";
        storeherits("Gauge");
    }
};

// Counts what the style does to widgets and answers one metric of its own.
class CountingStyle : public CkuvCommonStyle {
public:
    int polished = 0, unpolished = 0;
    // Counts without calling the common style, so the widget itself is left as it was. Overriding
    // one overload hides the others of that name, hence the using declarations below.
    void polish(CkuvWidget *) override { ++polished; }
    void unpolish(CkuvWidget *) override { ++unpolished; }
    using CkuvCommonStyle::polish;
    using CkuvCommonStyle::unpolish;
    int pixelMetric(PixelMetric m, const CkuvStyleOption *o = nullptr, const CkuvWidget *w = nullptr) const override
    {
        // One metric gets a value of its own and the rest fall through. Reading 77 through a
        // wrapping style therefore shows that the call reached this object.
        return m == MetricDefaultFrameWidth ? 77 : CkuvCommonStyle::pixelMetric(m, o, w);
    }
};

// Names the group explicitly, so the answer does not depend on whether the widget is active or
// disabled at that moment.
CkuvRgba brushColour(const CkuvWidget &w, int group, int role) { return w.palette().brush(group, role).color(); }

// The pixel checks further down rely on these values: 200 is 0xC8, so Red reads back as 0xFFC80000
// and Blue as 0xFF0000C8.
const CkuvRgba Red(200, 0, 0), Blue(0, 0, 200);

// Sets just the Window role, in all groups. Roles left unset stay open to inheritance when the
// palette is given to a widget.
CkuvPalette withWindow(const CkuvRgba &c)
{
    CkuvPalette p;
    p.setBrush(P::All, P::Window, CkuvBrush(c));
    return p;
}

} // namespace

TEST(WidgetPalette, ChildrenFollowParentButWindowsAndOwnEntriesStay)
{
    // Declared ahead of the widgets, so it is destroyed after them: locals go in reverse order.
    // For the same reason a child on the stack comes after its parent.
    WindowSystem ws;
    Recorder top;
    Recorder child(&top);
    Recorder grandchild(&child);
    Recorder dialog(&top, KUV::Dialog);
    CkuvPalette own;
    own.setBrush(P::All, P::Base, CkuvBrush(Blue));
    // Only Base is the grandchild's own. Its Window entry still comes from above, which is why it
    // later shows red for Window and blue for Base.
    grandchild.setPalette(own);
    EXPECT_TRUE(grandchild.testAttribute(KUV::WA_SetPalette));
    // Taken before the parent changes, so the later check compares against the dialog's earlier
    // colour and not against an assumed default.
    const CkuvRgba dialogWindow = brushColour(dialog, P::Active, P::Window);

    top.setPalette(withWindow(Red));
    EXPECT_EQ(brushColour(child, P::Active, P::Window), Red);
    EXPECT_EQ(brushColour(grandchild, P::Active, P::Window), Red);
    EXPECT_EQ(brushColour(grandchild, P::Active, P::Base), Blue);
    EXPECT_EQ(brushColour(dialog, P::Active, P::Window), dialogWindow);
    // The attribute marks a palette set on the widget itself; an inherited colour must not set it,
    // or the child would look as if it had chosen one.
    EXPECT_FALSE(child.testAttribute(KUV::WA_SetPalette));
    // The change is announced once to the child, while the dialog, a window although it has a
    // parent, is passed over.
    EXPECT_EQ(child.count(68), 1);
    EXPECT_EQ(dialog.count(68), 0);

    // The same palette again changes nothing and says nothing.
    top.setPalette(withWindow(Red));
    // The counts run from construction, so 1 is still the event of the first call.
    EXPECT_EQ(top.count(68), 1);
    EXPECT_EQ(child.count(68), 1);

    // A child made later starts from the parent's palette.
    Recorder late(&top);
    EXPECT_EQ(brushColour(late, P::Active, P::Window), Red);
}

TEST(WidgetPalette, CurrentGroupFollowsTheWidgetState)
{
    WindowSystem ws;
    Recorder top;
    Recorder child(&top);
    EXPECT_EQ(child.palette().currentColorGroup(), P::Active); // hidden and enabled
    // Showing matters here: a hidden, enabled widget reports Active, and the same widget shown in
    // a window that is not active reports Inactive.
    top.show();
    EXPECT_EQ(child.palette().currentColorGroup(), P::Inactive);
    CkuvApplication::setActiveWindow(&top);
    EXPECT_EQ(child.palette().currentColorGroup(), P::Active);
    // The window is still the active one, so this shows that the disabled state takes precedence
    // over activation.
    child.setEnabled(false);
    EXPECT_EQ(child.palette().currentColorGroup(), P::Disabled);
}

TEST(WidgetPalette, BackgroundAndForegroundRoles)
{
    WindowSystem ws;
    Recorder top;
    Recorder child(&top);
    Recorder grandchild(&child);
    // No widget in the chain has set a role yet, so the walk up through the parents ends with
    // Window.
    EXPECT_EQ(grandchild.backgroundRole(), P::Window);
    child.setBackgroundRole(P::Base);
    EXPECT_EQ(grandchild.backgroundRole(), P::Base);
    EXPECT_EQ(child.count(68), 1);
    // A role set on the widget itself stops the walk at once: Dark holds here while the parent has
    // Base and the window Button.
    grandchild.setBackgroundRole(P::Dark);
    top.setBackgroundRole(P::Button);
    EXPECT_EQ(grandchild.backgroundRole(), P::Dark);
    EXPECT_EQ(child.backgroundRole(), P::Base);
    // A window ends the walk.
    Recorder dialog(&child, KUV::Dialog);
    // The parent answers Base, yet the dialog does not ask it.
    EXPECT_EQ(dialog.backgroundRole(), P::Window);

    // Pairs each background role with the foreground derived from it while none is set. Dark and
    // Shadow share Light, and Mid gets the same WindowText as Window.
    const struct {
        int background, foreground;
    } derived[] = {{P::Button, P::ButtonText}, {P::Dark, P::Light},   {P::Shadow, P::Light},
                   {P::Base, P::Text},         {P::Highlight, P::HighlightedText}, {P::Window, P::WindowText},
                   {P::Mid, P::WindowText}};
    for (const auto &c : derived) {
        child.setBackgroundRole(c.background);
        EXPECT_EQ(child.foregroundRole(), c.foreground) << c.background;
    }
    // The loop left the background at Mid, which alone would give WindowText; an explicit
    // foreground role overrides the derived one.
    child.setForegroundRole(P::Link);
    EXPECT_EQ(child.foregroundRole(), P::Link);
}

TEST(WidgetEnabled, PropagationKeepsExplicitlyDisabledChildren)
{
    WindowSystem ws;
    Recorder top;
    Recorder a(&top), b(&top);
    Recorder aa(&a);
    Recorder dialog(&top, KUV::Dialog);
    // Disabling b directly records its own wish, which must survive the parent being disabled and
    // enabled again.
    b.setEnabled(false);
    EXPECT_EQ(b.count(102), 1);

    top.setEnabled(false);
    // Child windows follow too.
    for (Recorder *w : {&top, &a, &b, &aa, &dialog})
        EXPECT_FALSE(w->isEnabled());
    // The flag stands for an explicit request only. An inherited disabled state leaves it clear,
    // and that is how the dialog comes back when top is enabled.
    EXPECT_FALSE(dialog.testAttribute(KUV::WA_ForceDisabled));
    EXPECT_EQ(dialog.count(102), 1);
    EXPECT_EQ(b.count(102), 1); // already disabled: no second event
    EXPECT_EQ(aa.count(102), 1);
    // isEnabledTo leaves the state of the named ancestor out of account. So aa counts as enabled
    // up to top although top is disabled, while b fails through its own request.
    EXPECT_TRUE(aa.isEnabledTo(&a));
    EXPECT_TRUE(aa.isEnabledTo(&top));
    EXPECT_FALSE(b.isEnabledTo(&top));

    // Enabling travels down to a, aa and the dialog, but stops at b, whose own request still
    // stands.
    top.setEnabled(true);
    EXPECT_TRUE(a.isEnabled());
    EXPECT_TRUE(aa.isEnabled());
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_FALSE(b.isEnabled());
    // Enabling a child of a disabled parent only takes back its own wish.
    top.setEnabled(false);
    b.setEnabled(true);
    EXPECT_FALSE(b.isEnabled());
    // Although b is still disabled through top, its own request is gone, so the next enabling of
    // top reaches it.
    EXPECT_FALSE(b.testAttribute(KUV::WA_ForceDisabled));
    top.setEnabled(true);
    EXPECT_TRUE(b.isEnabled());

    // A re-parented child takes its new parent's state.
    Recorder off;
    off.setEnabled(false);
    Recorder *moved = new Recorder(&top);
    Recorder *movedChild = new Recorder(moved);
    // The new parent's state has to reach the whole subtree that moves, hence the check on
    // movedChild. The flag stays clear because neither of them asked to be disabled.
    moved->setParent(&off);
    EXPECT_FALSE(moved->isEnabled());
    EXPECT_FALSE(movedChild->isEnabled());
    EXPECT_FALSE(moved->testAttribute(KUV::WA_ForceDisabled));
}

TEST(WidgetEnabled, UpdatesEnabledPropagatesLikeEnabled)
{
    WindowSystem ws;
    Recorder top;
    Recorder a(&top), b(&top);
    Recorder dialog(&top, KUV::Dialog);
    // Turned off on b itself before top is, so that turning top back on can be seen to leave b
    // alone.
    b.setUpdateEnables(false);
    top.setUpdateEnables(false);
    EXPECT_FALSE(a.updateEnables());
    EXPECT_FALSE(dialog.updateEnables());
    top.setUpdateEnables(true);
    EXPECT_TRUE(a.updateEnables());
    EXPECT_TRUE(dialog.updateEnables());
    EXPECT_FALSE(b.updateEnables());
    // A property write passes the address of the new value in argv[0]. The property is called
    // updatesEnabled, unlike its setter, and writing true takes back b's own request.
    bool value = true;
    void *argv[] = {&value};
    EXPECT_TRUE(b.kuv_metacall(CkuvMetaProperty::WriteProperty, "updatesEnabled", argv));
    EXPECT_TRUE(b.updateEnables());
}

TEST(WidgetLayoutDirection, FlipsDescendantsThatDidNotChoose)
{
    WindowSystem ws;
    Recorder top;
    Recorder a(&top), b(&top);
    Recorder aa(&a), ba(&b);
    // An explicit direction pins b, and ba takes its direction from b rather than from top, so
    // neither turns to 1 with the rest.
    b.setLayoutDirection(0);
    top.setLayoutDirection(1);
    EXPECT_EQ(a.layoutDirection(), 1);
    EXPECT_EQ(aa.layoutDirection(), 1);
    EXPECT_EQ(b.layoutDirection(), 0);
    EXPECT_EQ(ba.layoutDirection(), 0);
    // Type 59 goes to the widgets whose direction really changed: one each for top and aa, none
    // for ba.
    EXPECT_EQ(top.count(59), 1);
    EXPECT_EQ(aa.count(59), 1);
    EXPECT_EQ(ba.count(59), 0);

    // Dropping the choice takes over the parent's direction at once, and ba follows in the same
    // call.
    b.unsetLayoutDirection();
    EXPECT_EQ(b.layoutDirection(), 1);
    EXPECT_EQ(ba.layoutDirection(), 1);

    // A new child and a re-parented one take the parent's direction.
    Recorder late(&top);
    EXPECT_EQ(late.layoutDirection(), 1);
    Recorder *other = new Recorder;
    // Built without a parent, so its direction can only come from aa, two levels below the window
    // that set it.
    other->setParent(&aa);
    EXPECT_EQ(other->layoutDirection(), 1);
}

TEST(WidgetFont, ChildrenResolveAgainstTheirParent)
{
    WindowSystem ws;
    Recorder top;
    Recorder child(&top);
    Recorder grandchild(&child);
    // Only the bold attribute is set on this font, which leaves the size to be inherited.
    CkuvFont bold;
    bold.setBold(true);
    grandchild.setFont(bold);
    EXPECT_TRUE(grandchild.testAttribute(KUV::WA_SetFont));

    CkuvFont big;
    big.setFontSize(31);
    top.setFont(big);
    EXPECT_EQ(child.font().fontSize(), 31);
    EXPECT_FALSE(child.testAttribute(KUV::WA_SetFont));
    // The grandchild's font is merged entry by entry: size 31 from top through child, bold from
    // its own request.
    EXPECT_EQ(grandchild.font().fontSize(), 31);
    EXPECT_TRUE(grandchild.font().bold());
    EXPECT_EQ(child.count(69), 1);
    // Painters opened on the widget start with its font.
    EXPECT_EQ(static_cast<CkuvPaintDevice &>(child).font().fontSize(), 31);

    // Setting the font a widget already has is no change, so the child hears nothing and its count
    // stays at 1.
    top.setFont(top.font());
    EXPECT_EQ(child.count(69), 1);
}

TEST(WidgetPolish, OnceAtConstructionAndAnnouncedToTheParent)
{
    WindowSystem ws;
    Recorder top;
    Recorder *child = new Recorder(&top);
    // Polished inside the base constructor, before this class sees events.
    EXPECT_TRUE(child->testAttribute(KUV::WA_WState_Polished));
    // The parent hears of the polishing through an event of type 239, recorded even though the
    // child was not fully built at the time.
    ASSERT_EQ(top.polishedChildren.size(), 1u);
    EXPECT_EQ(top.polishedChildren[0], child);
    // A repeated call must do nothing. The polish during construction went unrecorded, so a count
    // of 0 here means that there was no second one.
    child->ensurePolished();
    EXPECT_EQ(child->count(254), 0);
    delete child;
}

TEST(WidgetPolish, ClassPalettesAndFontsApplyWhenShown)
{
    WindowSystem ws;
    CkuvFont small;
    small.setFontSize(9);
    CkuvApplication::setFont(small, "Gauge");
    CkuvApplication::setPalette(withWindow(Blue), "Gauge");
    CkuvApplication::setPalette(withWindow(Red), "Gauge"); // the first one stays
    Recorder top;
    Gauge gauge(&top);
    // The control: same parent and same moment of showing, but without the Gauge name, so neither
    // class setting may touch it.
    Recorder plain(&top);
    // At construction the class is not known yet; showing applies it.
    EXPECT_NE(gauge.font().fontSize(), 9);
    top.show();
    EXPECT_EQ(gauge.font().fontSize(), 9);
    EXPECT_NE(plain.font().fontSize(), 9);
    EXPECT_EQ(brushColour(gauge, P::Active, P::Window), Blue);
    EXPECT_NE(brushColour(plain, P::Active, P::Window), Blue);
}

TEST(ApplicationLook, ClassPaletteLookupByNameOrder)
{
    WindowSystem ws;
    class Both : public Recorder {
    public:
        Both()
        {
            // Stored in the opposite of alphabetical order, so the lookup below can tell name
            // order from storing order.
            storeherits("Zeta");
            storeherits("Alpha");
            m_className = "Both";
        }
    } both;
    CkuvApplication::setPalette(withWindow(Red), "Zeta");
    CkuvApplication::setPalette(withWindow(Blue), "Alpha");
    // Both names have a palette. Alpha wins because it sorts first, although Zeta was stored
    // first.
    EXPECT_EQ(CkuvApplication::palette(&both).brush(P::Active, P::Window).color(), Blue);
    EXPECT_EQ(CkuvApplication::palette("Zeta").brush(P::Active, P::Window).color(), Red);
    // A name without a palette of its own falls back to the application's.
    EXPECT_TRUE(CkuvApplication::palette("Nothing").isCopyOf(CkuvApplication::palette()));
    // A palette without class replaces the class palettes.
    CkuvApplication::setPalette(withWindow(Blue));
    EXPECT_TRUE(CkuvApplication::palette(&both).isCopyOf(CkuvApplication::palette()));
}

TEST(WidgetStyle, OwnStyleIsPolishedAndOthersUseTheApplicationStyle)
{
    WindowSystem ws;
    CountingStyle style;
    Recorder top;
    Recorder child(&top);
    EXPECT_EQ(child.style(), CkuvApplication::style());
    // Setting a style polishes the widget straight away and announces it with an event of type 70.
    // The style remains the test's own object on the stack.
    top.setStyle(&style);
    EXPECT_EQ(top.style(), &style);
    EXPECT_TRUE(top.testAttribute(KUV::WA_SetStyle));
    EXPECT_EQ(style.polished, 1);
    EXPECT_EQ(top.count(70), 1);
    EXPECT_EQ(child.style(), CkuvApplication::style()); // no sheet: nothing is passed on
    // Null takes away the widget's own style: the old one gets to unpolish the widget, and the
    // application style answers again.
    top.setStyle(nullptr);
    EXPECT_EQ(style.unpolished, 1);
    EXPECT_EQ(top.style(), CkuvApplication::style());
}

TEST(WidgetStyle, StyleSheetStyleIsSharedByTheChildrenAndReleased)
{
    WindowSystem ws;
    CountingStyle base;
    Recorder top;
    Recorder *child = new Recorder(&top);
    top.setStyle(&base);
    // The sheet wraps the style that top already has, and the same wrapper is then handed to the
    // child instead of a second one.
    top.setStyleSheet("* { color: red }");
    // The cast comes before the check, so no member of the sheet style may be read until the
    // assertion below has confirmed the type.
    CkuvStyleSheetStyle *sheet = static_cast<CkuvStyleSheetStyle *>(top.style());
    ASSERT_TRUE(CkuvStyleSheetStyle::isStyleSheetStyle(sheet));
    EXPECT_EQ(sheet->base, &base);
    EXPECT_EQ(child->style(), sheet);
    // One reference each for top and child. Parenting late adds a third, and deleting it gives
    // that one back.
    EXPECT_EQ(sheet->refCount(), 2);
    EXPECT_TRUE(top.testAttribute(KUV::WA_StyleSheet));
    EXPECT_TRUE(child->testAttribute(KUV::WA_StyleSheet));
    // Every call goes to the wrapped style.
    EXPECT_EQ(sheet->pixelMetric(CkuvBaseStyle::MetricDefaultFrameWidth), 77);

    // A child made later takes the shared style when it is re-parented in.
    Recorder *late = new Recorder;
    late->setParent(&top);
    EXPECT_EQ(late->style(), sheet);
    EXPECT_EQ(sheet->refCount(), 3);
    delete late;
    EXPECT_EQ(sheet->refCount(), 2);

    top.setStyleSheet("");
    EXPECT_EQ(top.style(), &base);
    // The child had the shared wrapper but no style of its own; base was set on top alone, so the
    // child drops to the application style.
    EXPECT_EQ(child->style(), CkuvApplication::style());
    delete child;
}

TEST(WidgetStyle, SheetStyleWithoutBaseUsesTheApplicationStyle)
{
    WindowSystem ws;
    Recorder w;
    w.setStyleSheet("x");
    CkuvStyleSheetStyle *sheet = static_cast<CkuvStyleSheetStyle *>(w.style());
    ASSERT_TRUE(CkuvStyleSheetStyle::isStyleSheetStyle(sheet));
    // The widget had no style of its own to wrap, so base stays null and baseStyle() supplies the
    // application's whenever it is asked.
    EXPECT_EQ(sheet->base, nullptr);
    EXPECT_EQ(sheet->baseStyle(), CkuvApplication::style());
    EXPECT_EQ(sheet->pixelMetric(CkuvBaseStyle::MetricDefaultTopLevelMargin), 11);

    // A wrapped style deleted under the wrapper leaves it on the application's.
    CountingStyle *gone = new CountingStyle;
    CkuvStyleSheetStyle wrapper(gone);
    EXPECT_EQ(wrapper.pixelMetric(CkuvBaseStyle::MetricDefaultFrameWidth), 77);
    delete gone;
    // The pointer clears itself when the style goes, so the wrapper does not keep a dangling
    // address.
    EXPECT_EQ(wrapper.base, nullptr);
    EXPECT_EQ(wrapper.baseStyle(), CkuvApplication::style());
}

TEST(ApplicationLook, StyleSheetWrapsAndUnwrapsTheApplicationStyle)
{
    WindowSystem ws;
    // Kept to show later that the very same object returns, not an equal copy.
    CkuvBaseStyle *plain = CkuvApplication::style();
    CkuvApplication::setStyleSheet("* { }");
    CkuvBaseStyle *wrapped = CkuvApplication::style();
    ASSERT_TRUE(CkuvStyleSheetStyle::isStyleSheetStyle(wrapped));
    // base is a guarded pointer, so data() is needed to compare the raw address.
    EXPECT_EQ(static_cast<CkuvStyleSheetStyle *>(wrapped)->base.data(), plain);
    // With an application sheet a widget's own style is wrapped too.
    CountingStyle own;
    Recorder w;
    w.setStyle(&own);
    ASSERT_TRUE(CkuvStyleSheetStyle::isStyleSheetStyle(w.style()));
    EXPECT_EQ(static_cast<CkuvStyleSheetStyle *>(w.style())->base, &own);
    w.setStyle(nullptr);

    CkuvApplication::setStyleSheet("");
    EXPECT_EQ(CkuvApplication::style(), plain);

    CkuvCommonStyle *next = new CkuvCommonStyle;
    CkuvApplication::setStyle(next);
    EXPECT_EQ(CkuvApplication::style(), next);
}

TEST(WidgetBackground, FilledByWindowsAndWidgetsWithTheirOwnBackground)
{
    WindowSystem ws;
    Recorder top;
    top.setPalette(withWindow(Red));
    // Children are placed relative to this corner. The pixel at (40 + 20, 30 + 20) is therefore
    // (20, 20) in the window and (10, 10) inside the first child.
    top.setGeometry(40, 30, 200, 100);
    Recorder *inherits = new Recorder(&top);
    inherits->setGeometry(10, 10, 40, 40);
    Recorder *ownRole = new Recorder(&top);
    ownRole->setGeometry(60, 10, 40, 40);
    CkuvPalette base = top.palette();
    base.setBrush(P::All, P::Base, CkuvBrush(Blue));
    ownRole->setPalette(base);
    // Both steps are needed: the blue sits in the Base entry, and only the role makes Base the
    // background.
    ownRole->setBackgroundRole(P::Base);
    Recorder *ownEntry = new Recorder(&top);
    ownEntry->setGeometry(110, 10, 40, 40);
    ownEntry->setPalette(withWindow(CkuvRgba(0, 200, 0)));
    Recorder *noFill = new Recorder(&top);
    noFill->setGeometry(160, 10, 30, 40);
    // The widget has a blue of its own, but the attribute forbids the fill, so the window's red
    // must remain visible there.
    noFill->setPalette(withWindow(Blue));
    noFill->setAttribute(KUV::WA_NoSystemBackground);
    top.show();
    // Painting is posted, not done at once, so it has to be carried out before pixels are read.
    kuvtest::flushPosted();
    ws.savePng("widget-backgrounds.png");
    EXPECT_EQ(ws.logicalPixel(40 + 5, 30 + 5), 0xFFC80000u);        // the window's own fill
    EXPECT_EQ(ws.logicalPixel(40 + 20, 30 + 20), 0xFFC80000u);      // inherited: the parent shows
    EXPECT_EQ(ws.logicalPixel(40 + 70, 30 + 20), 0xFF0000C8u);      // explicit role
    EXPECT_EQ(ws.logicalPixel(40 + 120, 30 + 20), 0xFF00C800u);     // own palette entry
    EXPECT_EQ(ws.logicalPixel(40 + 170, 30 + 20), 0xFFC80000u);     // no fill asked for
    // Only see-through backgrounds count as inherited: a solid one asks the
    // parent, and a window paints its own.
    EXPECT_FALSE(inherits->d_func()->isBackgroundInherited());
    EXPECT_FALSE(ownRole->d_func()->isBackgroundInherited());
    // Same colour as before but with alpha 100 of 255; the transparency alone turns the answer to
    // true.
    ownEntry->setPalette(withWindow(CkuvRgba(0, 200, 0, 100)));
    EXPECT_TRUE(ownEntry->d_func()->isBackgroundInherited());

    // A see-through child, filling or painting itself, leaves the parent's
    // fill beneath it: a window filled under it only where children cover
    // theirs would show the old red there.
    Recorder *selfPainted = new Recorder(&top);
    selfPainted->setGeometry(160, 60, 30, 30);
    selfPainted->setPalette(withWindow(CkuvRgba(0, 200, 0, 100)));
    selfPainted->setAttribute(KUV::WA_OpaquePaintEvent);
    // The window is already visible by now, so a child made this late has to be shown by its own
    // call.
    selfPainted->show();
    // An opaque child that promises to paint itself but paints nothing has
    // the window's new fill beneath it, not what the store held before.
    Recorder *paintsNothing = new Recorder(&top);
    paintsNothing->setGeometry(110, 60, 40, 30);
    paintsNothing->setPalette(withWindow(CkuvRgba(0, 200, 0)));
    paintsNothing->setAttribute(KUV::WA_OpaquePaintEvent);
    paintsNothing->show();

    // A palette change is painted at the next pass.
    top.setPalette(withWindow(Blue));
    kuvtest::flushPosted();
    EXPECT_EQ(ws.logicalPixel(40 + 20, 30 + 20), 0xFF0000C8u);
    // This point is (130, 75) in the window, so inside paintsNothing, which spans 110 to 149
    // across and 60 to 89 down. Its own green must not appear.
    EXPECT_EQ(ws.logicalPixel(40 + 130, 30 + 75), 0xFF0000C8u);
    // One point in each see-through child. No red may remain from the old fill, and some blue must
    // show through: green of alpha 100 over blue 200 leaves about 200 * 155 / 255 = 121.
    for (const CkuvPoint &p : {CkuvPoint(40 + 120, 30 + 20), CkuvPoint(40 + 170, 30 + 70)}) {
        const kuint32 px = ws.logicalPixel(p.x(), p.y());
        EXPECT_EQ(px >> 16 & 0xff, 0u) << std::hex << px;
        EXPECT_GT(px & 0xff, 0u) << std::hex << px;
    }
}

TEST(WidgetStyle, OptionTakesTheWidgetState)
{
    WindowSystem ws;
    Recorder top;
    Recorder child(&top);
    child.setGeometry(5, 6, 70, 20);
    child.setLayoutDirection(1);
    child.setPalette(withWindow(Red));
    CkuvFont big;
    big.setFontSize(27);
    child.setFont(big);
    CkuvStyleOption opt;
    opt.init(&child);
    // The window is neither shown nor active yet, so the enabled bit stands alone.
    EXPECT_EQ(opt.state, int(CkuvStyleOption::StateEnabled));
    EXPECT_EQ(opt.direction, 0); // widgets that draw mirrored set it themselves
    // The rectangle is in the widget's own coordinates: the position (5, 6) plays no part, and the
    // size 70 by 20 gives the far edges 69 and 19.
    EXPECT_EQ(opt.rect, CkuvRect::fromCoords(1, 1, 69, 19));
    EXPECT_EQ(opt.palette.brush(P::Active, P::Window).color(), Red);
    EXPECT_EQ(opt.font.fontSize(), 27);
    top.show();
    CkuvApplication::setActiveWindow(&top);
    child.setFocusPolicy(KUV::StrongFocus);
    child.setFocus();
    child.setEnabled(false);
    opt.init(&child);
    // init() builds the state afresh, so the enabled bit of the first call is gone. The focus
    // asked for before disabling leaves no bit either; only the active window counts.
    EXPECT_EQ(opt.state, int(CkuvStyleOption::StateActive));
}

TEST(DesktopWidget, OneScreenWhoseGeometryIsTakenOnce)
{
    WindowSystem ws;
    CkuvDesktopWidget *desktop = CkuvApplication::desktop();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(CkuvApplication::desktop(), desktop);
    EXPECT_EQ(desktop->windowType(), KUV::Desktop);
    EXPECT_EQ(desktop->winId(), -2);
    EXPECT_TRUE(desktop->isVisible());
    EXPECT_EQ(desktop->name(), "desktop");
    EXPECT_EQ(desktop->numScreens(), 1);
    // With a single screen the index makes no difference: 5 here, and -1 and 3 below, lead to the
    // same one.
    EXPECT_EQ(desktop->screen(5), desktop);
    EXPECT_EQ(desktop->screenGeometry(-1), CkuvRect(0, 0, 800, 600));
    EXPECT_EQ(desktop->availableGeometry(3), CkuvRect(0, 0, 800, 600));
    // Resizing the desktop widget must not alter the screen geometry that was taken earlier.
    desktop->resize(100, 100);
    EXPECT_EQ(desktop->screenGeometry(), CkuvRect(0, 0, 800, 600));
    EXPECT_EQ(kuv_maxWindowRect, CkuvRect(0, 0, 800, 600));
    // The desktop as a parent means no parent.
    Recorder w(desktop);
    EXPECT_EQ(w.parentWidget(), nullptr);
    EXPECT_TRUE(w.isWindow());
}

namespace {
class SharingStyle : public CkuvCommonStyle {
public:
    int styleHint(StyleHint h, const CkuvStyleOption *o = nullptr, const CkuvWidget *w = nullptr,
                  CkuvStyleHintReturn *r = nullptr) const override
    {
        // Hint 25 is the sole difference from the common style, so a change in the dialog's
        // activation below can be put down to it.
        return h == 25 ? 1 : CkuvCommonStyle::styleHint(h, o, w, r);
    }
};
} // namespace

TEST(WidgetActivation, AStyleCanShareActivationWithDialogs)
{
    WindowSystem ws;
    Recorder main;
    Recorder tool(nullptr, KUV::Dialog);
    Recorder modal(nullptr, KUV::Dialog);
    modal.setAttribute(KUV::WA_ShowModal);
    main.show();
    tool.show();
    CkuvApplication::setActiveWindow(&main);
    EXPECT_FALSE(tool.isActiveWindow());

    // No window is activated here: the dialog's answer changes with the style alone, as main is
    // already active.
    CkuvApplication::setStyle(new SharingStyle);
    EXPECT_TRUE(tool.isActiveWindow());
    EXPECT_FALSE(modal.isActiveWindow());
    const int before = tool.count(56);
    // Activation is taken away first, so that making main active again is a real change. The count
    // was read before both calls, so the gain adds one event of type 56 and the loss none.
    CkuvApplication::setActiveWindow(nullptr);
    CkuvApplication::setActiveWindow(&main);
    EXPECT_EQ(tool.count(56), before + 1); // the shared activation is announced too
}
