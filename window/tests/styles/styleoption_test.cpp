/*
 * Checks the style option records: their type and version numbers, default values, copies, checked
 * casts and conversions between versions of the same record. The type and version in each record
 * decide what a cast accepts and which fields a conversion may take, so most cases build a record,
 * hand it on through a reference or pointer to an older or base type, and look at what survives. A
 * shared pair of helpers fills the base fields with unusual values and checks them after each
 * copy. The last case fills a record from a live widget and therefore needs a window system.
 */
#include "window/kuvapplication.h"
#include "window/styles/kuvstyleoption.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvwidget.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace Zarvik;

namespace {

typedef CkuvStyleOption O;

// The cast starts from a base pointer, so it has only the record's own numbers to go by. The
// record is default-constructed: the numbers must come from the constructor of T.
template <typename T>
void expectKind(int type, int version)
{
    const T record;
    EXPECT_EQ(record.type, type) << typeid(T).name();
    EXPECT_EQ(record.version, version) << typeid(T).name();
    // Each record is taken as itself.
    EXPECT_EQ(kuvstyleoption_cast<const T *>(static_cast<const O *>(&record)), &record) << typeid(T).name();
}

// A base record filled with values that differ from every default.
void fillBase(O &o)
{
    // Keep these values in step with expectBaseFilled, which repeats them. They must stay away
    // from the defaults, or a field that was not copied would go unnoticed.
    o.state = O::StateEnabled | O::StateHasFocus;
    o.rect = CkuvRect(CkuvPoint(1, 2), CkuvPoint(30, 40));
    o.direction = KUV::RightToLeft;
    o.palette = CkuvPalette(CkuvRgba(200, 10, 10));
    o.font.setFontSize(23);
}

// The direction is compared as a plain number: 1 is what fillBase stored as right to left.
void expectBaseFilled(const O &o)
{
    EXPECT_EQ(o.state, O::StateEnabled | O::StateHasFocus);
    EXPECT_EQ(o.rect, CkuvRect(CkuvPoint(1, 2), CkuvPoint(30, 40)));
    EXPECT_EQ(o.direction, 1);
    EXPECT_EQ(o.palette, CkuvPalette(CkuvRgba(200, 10, 10)));
    EXPECT_EQ(o.font.fontSize(), 23);
}

// Turns a record into a base pointer, so that the casts below start from the base type and not
// from the type they ask for.
const O *asConst(const O &o)
{
    return &o;
}

CkuvStyleOptionViewItemV4 filledViewItem()
{
    CkuvStyleOptionViewItemV4 v;
    fillBase(v);
    v.displayAlignment = 4;
    // Stored as 1, which differs from the default of 2 that RecordDefaults pins.
    v.textElideMode = KUV::ElideRight;
    v.decorationSize = CkuvSize(16, 16);
    v.showDecorationSelected = true;
    v.features = 0x3;
    // Any address that is not null will do, because the tests only compare this pointer.
    v.widget = reinterpret_cast<const CkuvWidget *>(&v);
    v.checkState = 2;
    v.viewItemPosition = 3;
    v.backgroundBrush = CkuvBrush(CkuvRgba(1, 2, 3));
    v.icon = CkuvIcon(CkuvImage(4, 4, KUV::FormatArgb32));
    return v;
}

} // namespace

TEST(StyleOption, BaseDefaults)
{
    // The version comes first and the type second.
    const O o(3, O::OptionButton);
    EXPECT_EQ(o.version, 3);
    EXPECT_EQ(o.type, int(O::OptionButton));
    EXPECT_EQ(o.state, 0);
    EXPECT_TRUE(o.rect.isNull());
    EXPECT_EQ(o.rect.left(), 0);
    // An empty rectangle at 0 has its inclusive right edge at 0 + 0 - 1 = -1.
    EXPECT_EQ(o.rect.right(), -1);
    EXPECT_EQ(o.direction, 0);
    // Stronger than comparing colours: a new record has to hold a copy of the application's
    // palette, not an equal one built separately.
    EXPECT_TRUE(o.palette.isCopyOf(CkuvApplication::palette()));
    EXPECT_EQ(o.font, CkuvFont());
}

TEST(StyleOption, RecordsCarryTheirTypeAndVersion)
{
    // The numbers are written out and not taken from the enumeration, so that renumbering a type
    // fails here. Versions of one record share a type and differ only in the second number, as
    // with the frame's 5, 1 and 5, 2.
    expectKind<CkuvStyleOptionFocusRect>(1, 1);
    expectKind<CkuvStyleOptionFrame>(5, 1);
    expectKind<CkuvStyleOptionFrameV2>(5, 2);
    expectKind<CkuvStyleOptionButton>(2, 1);
    expectKind<CkuvStyleOptionTab>(3, 1);
    expectKind<CkuvStyleOptionMenuItem>(4, 1);
    expectKind<CkuvStyleOptionProgressBar>(6, 1);
    expectKind<CkuvStyleOptionProgressBarV2>(6, 2);
    expectKind<CkuvStyleOptionToolBox>(7, 1);
    expectKind<CkuvStyleOptionHeader>(8, 1);
    expectKind<CkuvStyleOptionDockWidget>(10, 1);
    expectKind<CkuvStyleOptionDockWidgetV2>(10, 2);
    expectKind<CkuvStyleOptionViewItem>(12, 1);
    expectKind<CkuvStyleOptionViewItemV2>(12, 2);
    expectKind<CkuvStyleOptionViewItemV3>(12, 3);
    expectKind<CkuvStyleOptionViewItemV4>(12, 4);
    expectKind<CkuvStyleOptionTabWidgetFrame>(13, 1);
    expectKind<CkuvStyleOptionTabBarBase>(14, 1);
    expectKind<CkuvStyleOptionRubberBand>(15, 1);
    // The complex records carry numbers from 0xf0001 up, apart from the plain ones, which here end
    // at 15.
    expectKind<CkuvStyleOptionSlider>(0xf0001, 1);
    expectKind<CkuvStyleOptionSpinBox>(0xf0002, 1);
    expectKind<CkuvStyleOptionToolButton>(0xf0003, 1);
    expectKind<CkuvStyleOptionComboBox>(0xf0004, 1);
    expectKind<CkuvStyleOptionTitleBar>(0xf0006, 1);
    expectKind<CkuvStyleOptionGroupBox>(0xf0007, 1);
}

TEST(StyleOption, RecordDefaults)
{
    const CkuvStyleOptionFocusRect focus;
    // The focus rectangle is the exception among the records checked here: its state does not
    // start at zero.
    EXPECT_EQ(focus.state, int(O::StateKeyboardFocusChange));
    EXPECT_EQ(focus.backgroundColor.rgba(), 0u);
    // A size of (-1, -1) is invalid and so means that no size was chosen, which (0, 0) could not
    // express.
    EXPECT_EQ(CkuvStyleOptionButton().iconSize, CkuvSize(-1, -1));
    EXPECT_TRUE(CkuvStyleOptionMenuItem().menuHasCheckableItems);
    EXPECT_TRUE(CkuvStyleOptionMenuItem().menuRect.isNull());
    EXPECT_EQ(CkuvStyleOptionHeader().orientation, 1);
    EXPECT_EQ(CkuvStyleOptionViewItem().textElideMode, 2);
    EXPECT_EQ(CkuvStyleOptionViewItem().decorationSize, CkuvSize(-1, -1));
    EXPECT_EQ(CkuvStyleOptionViewItemV3().widget, nullptr);
    EXPECT_EQ(CkuvStyleOptionViewItemV4().backgroundBrush, CkuvBrush());
    EXPECT_EQ(CkuvStyleOptionTabWidgetFrame().leftCornerWidgetSize, CkuvSize(-1, -1));
    EXPECT_TRUE(CkuvStyleOptionTabBarBase().selectedTabRect.isNull());
    const CkuvStyleOptionSlider slider;
    // All bits set: every sub-control is wanted until the caller narrows the mask, while none is
    // active.
    EXPECT_EQ(slider.subControls, -1);
    EXPECT_EQ(slider.activeSubControls, 0);
    EXPECT_EQ(slider.orientation, 1);
    EXPECT_EQ(slider.notchTarget, 0.0);
    EXPECT_EQ(CkuvStyleOptionSpinBox().buttonSymbols, 1);
    EXPECT_FALSE(CkuvStyleOptionSpinBox().frame);
    EXPECT_EQ(CkuvStyleOptionToolButton().arrowType, 2);
    EXPECT_EQ(CkuvStyleOptionToolButton().pos, CkuvPoint(0, 0));
    EXPECT_TRUE(CkuvStyleOptionComboBox().frame);
    // The icons start null and go with a copy.
    EXPECT_TRUE(CkuvStyleOptionMenuItem().icon.isNull());
    EXPECT_TRUE(CkuvStyleOptionToolBox().icon.isNull());
    EXPECT_TRUE(CkuvStyleOptionComboBox().currentIcon.isNull());
    CkuvStyleOptionComboBox combo;
    combo.currentIcon = CkuvIcon(CkuvImage(4, 4, KUV::FormatArgb32));
    // Equal serial numbers show that the copy refers to the same icon and not to a second one with
    // the same picture.
    EXPECT_EQ(CkuvStyleOptionComboBox(combo).currentIcon.serialNumber(), combo.currentIcon.serialNumber());
    CkuvStyleOptionMenuItem item;
    item.icon = combo.currentIcon;
    CkuvStyleOptionToolBox box;
    box.icon = combo.currentIcon;
    EXPECT_FALSE(CkuvStyleOptionMenuItem(item).icon.isNull());
    EXPECT_FALSE(CkuvStyleOptionToolBox(box).icon.isNull());
    EXPECT_EQ(CkuvStyleOptionGroupBox().textAlignment, 1);
    const CkuvStyleOptionProgressBarV2 bar;
    EXPECT_EQ(bar.orientation, 1);
    EXPECT_FALSE(bar.invertedAppearance || bar.bottomToTop || bar.textVisible);
    const CkuvStyleOptionDockWidgetV2 dock;
    EXPECT_FALSE(dock.closable || dock.movable || dock.floatable || dock.verticalTitleBar);
    // The hint return record has a type number of its own, 0xf001, outside the option types listed
    // above.
    const CkuvStyleHintReturnMask mask;
    EXPECT_EQ(mask.version, 1);
    EXPECT_EQ(mask.type, 0xf001);
    EXPECT_TRUE(mask.region.isEmpty());
}

TEST(StyleOption, CopyingTheBaseGivesABaseRecord)
{
    CkuvStyleOptionButton button;
    fillBase(button);
    // Copying into the base type keeps the common fields only. Type and version fall back to the
    // base's 0 and 1, because the button's fields are gone and a record still claiming to be a
    // button would mislead a cast.
    const O copy(button);
    EXPECT_EQ(copy.version, 1);
    EXPECT_EQ(copy.type, 0);
    expectBaseFilled(copy);
    // Type 0 does not match the button, so the cast back is refused; a cast to the base type
    // accepts the record.
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionButton *>(&copy), nullptr);
    EXPECT_EQ(kuvstyleoption_cast<const O *>(&copy), &copy);

    // Assignment takes the common fields and keeps the target's numbers.
    O target(4, O::OptionSlider);
    target = button;
    // Version 4 and the slider type were set at construction. Taking the button's numbers would
    // make the target claim fields it does not have.
    EXPECT_EQ(target.version, 4);
    EXPECT_EQ(target.type, int(O::OptionSlider));
    expectBaseFilled(target);
}

TEST(StyleOption, CopyingARecordKeepsItsKindAndLeavesTheSourceAlone)
{
    CkuvStyleOptionSlider slider;
    fillBase(slider);
    slider.maximum = 99;
    slider.subControls = 0x4;
    // Unlike the copy into the base type, a copy into the same type keeps type, version and the
    // slider's own fields.
    CkuvStyleOptionSlider copy(slider);
    EXPECT_EQ(copy.type, int(O::OptionSlider));
    EXPECT_EQ(copy.version, 1);
    EXPECT_EQ(copy.maximum, 99);
    EXPECT_EQ(copy.subControls, 0x4);
    expectBaseFilled(copy);

    // Changing the copy, palette included, never reaches the caller's record.
    copy.rect = CkuvRect();
    copy.state = 0;
    copy.maximum = 1;
    // Palettes may share their data, so this write must separate the copy first; otherwise the
    // source would fail the check below.
    copy.palette.setBrush(CkuvPalette::All, CkuvPalette::Window, CkuvBrush(CkuvRgba(0, 255, 0)));
    expectBaseFilled(slider);
    EXPECT_EQ(slider.maximum, 99);

    CkuvStyleOptionFocusRect focus;
    // Differs from the focus rectangle's default state, so the copy must carry the state over and
    // not start again from the default.
    focus.state = O::StateEnabled;
    CkuvStyleOptionFocusRect focusCopy(focus);
    EXPECT_EQ(focusCopy.state, int(O::StateEnabled));
    EXPECT_EQ(focusCopy.type, int(O::OptionFocusRect));
}

TEST(StyleOption, CastsCheckTypeAndVersion)
{
    const CkuvStyleOptionSlider slider;
    const CkuvStyleOptionSpinBox spin;
    const CkuvStyleOptionFrame frame;
    const CkuvStyleOptionFrameV2 frame2;
    const CkuvStyleOptionViewItemV3 item3;
    const CkuvStyleOptionButton button;
    const O *none = nullptr;

    // A null pointer gives null, even when casting to the base type, which accepts every other
    // record here.
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionSpinBox *>(none), nullptr);
    EXPECT_EQ(kuvstyleoption_cast<const O *>(none), nullptr);
    // Both records are complex, but their types differ, and that alone refuses the cast.
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionSpinBox *>(asConst(slider)), nullptr);
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionSpinBox *>(asConst(spin)), &spin);
    // An older record never stands in for a newer one: its fields end sooner.
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionFrameV2 *>(asConst(frame)), nullptr);
    // The same rule with higher numbers: version 3 is below the 4 asked for.
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionViewItemV4 *>(asConst(item3)), nullptr);
    // A newer record stands in for an older one of its type.
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionFrame *>(asConst(frame2)), &frame2);
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionViewItem *>(asConst(item3)), &item3);
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionViewItemV2 *>(asConst(item3)), &item3);
    // Every complex record is a complex option; a plain one is not.
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionComplex *>(asConst(slider)), &slider);
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionComplex *>(asConst(spin)), &spin);
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionComplex *>(asConst(button)), nullptr);
    EXPECT_EQ(kuvstyleoption_cast<const O *>(asConst(button)), &button);
    // A base record claiming a type is refused when its version is too old.
    const O claim(0, O::OptionButton);
    EXPECT_EQ(kuvstyleoption_cast<const CkuvStyleOptionButton *>(&claim), nullptr);

    CkuvStyleOptionSlider writable;
    // The cast also has to work on a pointer that is not const and give back a writable record.
    O *base = &writable;
    CkuvStyleOptionSlider *s = kuvstyleoption_cast<CkuvStyleOptionSlider *>(base);
    ASSERT_EQ(s, &writable);
    EXPECT_EQ(kuvstyleoption_cast<CkuvStyleOptionSpinBox *>(base), nullptr);
}

TEST(StyleOption, FrameAndDockConversions)
{
    CkuvStyleOptionFrame frame;
    fillBase(frame);
    frame.lineWidth = 2;
    frame.midLineWidth = 1;
    // Version 1 has no features field, so the new record takes its default of 0 and still calls
    // itself version 2.
    const CkuvStyleOptionFrameV2 fromV1(frame);
    EXPECT_EQ(fromV1.version, 2);
    EXPECT_EQ(fromV1.type, 5);
    EXPECT_EQ(fromV1.lineWidth, 2);
    EXPECT_EQ(fromV1.midLineWidth, 1);
    EXPECT_EQ(fromV1.features, 0);
    expectBaseFilled(fromV1);

    CkuvStyleOptionFrameV2 frame2;
    frame2.features = 1;
    frame2.lineWidth = 3;
    // The reference has the older static type, so the assignment below goes through the conversion
    // from version 1. Only the version number in the record reveals that the features are there.
    const CkuvStyleOptionFrame &asV1 = frame2;
    CkuvStyleOptionFrameV2 target;
    target.features = 7;
    // The features go from 7 to 1, taken from the source, although the source is seen as version
    // 1.
    target = asV1;
    EXPECT_EQ(target.features, 1);
    EXPECT_EQ(target.lineWidth, 3);
    // A real version 1 record has no features to give, so the field returns to 0; the old value
    // must not linger. The target's version stays 2.
    target = frame;
    EXPECT_EQ(target.features, 0);
    EXPECT_EQ(target.version, 2);

    CkuvStyleOptionDockWidget dock;
    dock.title = "Tools";
    dock.movable = true;
    const CkuvStyleOptionDockWidgetV2 dock2(dock);
    EXPECT_EQ(dock2.title, "Tools");
    EXPECT_TRUE(dock2.movable);
    EXPECT_FALSE(dock2.verticalTitleBar);
    EXPECT_EQ(dock2.version, 2);
    CkuvStyleOptionDockWidgetV2 vertical;
    vertical.verticalTitleBar = true;
    CkuvStyleOptionDockWidgetV2 other;
    // The cast forces the conversion from the older type, and the flag still arrives because the
    // record says version 2.
    other = static_cast<const CkuvStyleOptionDockWidget &>(vertical);
    EXPECT_TRUE(other.verticalTitleBar);
}

TEST(StyleOption, ProgressBarConversions)
{
    CkuvStyleOptionProgressBar bar;
    fillBase(bar);
    bar.minimum = -5;
    bar.maximum = 50;
    bar.progress = 20;
    bar.text = "40%";
    bar.textAlignment = 4;
    bar.textVisible = true;
    // The fields of version 1 are copied one for one; orientation 1 and the two false flags are
    // defaults that version 2 adds.
    const CkuvStyleOptionProgressBarV2 fromV1(bar);
    EXPECT_EQ(fromV1.version, 2);
    EXPECT_EQ(fromV1.minimum, -5);
    EXPECT_EQ(fromV1.maximum, 50);
    EXPECT_EQ(fromV1.progress, 20);
    EXPECT_EQ(fromV1.text, "40%");
    EXPECT_EQ(fromV1.textAlignment, 4);
    EXPECT_TRUE(fromV1.textVisible);
    EXPECT_EQ(fromV1.orientation, 1);
    EXPECT_FALSE(fromV1.invertedAppearance);
    EXPECT_FALSE(fromV1.bottomToTop);
    expectBaseFilled(fromV1);

    CkuvStyleOptionProgressBarV2 vertical;
    vertical.orientation = KUV::Vertical;
    vertical.invertedAppearance = true;
    vertical.bottomToTop = true;
    // Without the cast this would be an ordinary copy. Through the older type, the constructor has
    // to notice version 2 before it reads the newer fields.
    const CkuvStyleOptionProgressBarV2 viaBase(static_cast<const CkuvStyleOptionProgressBar &>(vertical));
    EXPECT_EQ(viaBase.orientation, 2);
    EXPECT_TRUE(viaBase.invertedAppearance && viaBase.bottomToTop);
    // Assigning an older record resets the newer fields.
    CkuvStyleOptionProgressBarV2 target(vertical);
    target = bar;
    EXPECT_EQ(target.orientation, 1);
    EXPECT_FALSE(target.invertedAppearance || target.bottomToTop);
}

// The view item's index starts as the invalid index; its icon as the null icon.
TEST(StyleOption, ViewItemIndexAndIcon)
{
    const CkuvStyleOptionViewItemV4 v;
    EXPECT_EQ(v.index.row(), -1);
    EXPECT_EQ(v.index.column(), -1);
    EXPECT_EQ(v.index.internalPointer(), nullptr);
    EXPECT_EQ(v.index.model(), nullptr);
    EXPECT_FALSE(v.index.isValid());
    EXPECT_EQ(v.index, CkuvModelIndex());
    // Two invalid indexes are equal, so neither may sort before the other.
    EXPECT_FALSE(v.index < CkuvModelIndex());
    EXPECT_TRUE(v.icon.isNull());
}

TEST(StyleOption, ViewItemConversionsTakeEveryFieldTheSourceHas)
{
    const CkuvStyleOptionViewItemV4 v4 = filledViewItem();
    // Hides the real type from the constructors below; what they may read depends on the version
    // stored in the record.
    const CkuvStyleOptionViewItem &asV1 = v4;

    const CkuvStyleOptionViewItemV4 to4(asV1);
    EXPECT_EQ(to4.version, 4);
    EXPECT_EQ(to4.displayAlignment, 4);
    EXPECT_EQ(to4.textElideMode, 1);
    EXPECT_EQ(to4.decorationSize, CkuvSize(16, 16));
    EXPECT_TRUE(to4.showDecorationSelected);
    EXPECT_EQ(to4.features, 0x3);
    EXPECT_EQ(to4.widget, v4.widget);
    EXPECT_EQ(to4.checkState, 2);
    EXPECT_EQ(to4.viewItemPosition, 3);
    // The background brush and the icon do not come along in a conversion from the older type,
    // even though this source has them. The other version 4 fields checked above do.
    EXPECT_EQ(to4.backgroundBrush, CkuvBrush());
    EXPECT_TRUE(to4.icon.isNull());
    EXPECT_EQ(to4.index, v4.index);
    expectBaseFilled(to4);

    // Taking a newer source into an older type copies up to the target's own fields; the version
    // is the target's 2, not the source's 4.
    const CkuvStyleOptionViewItemV2 to2(asV1);
    EXPECT_EQ(to2.version, 2);
    EXPECT_EQ(to2.features, 0x3);

    // From an older source the newer fields keep their defaults.
    CkuvStyleOptionViewItemV2 v2;
    v2.features = 0x1;
    const CkuvStyleOptionViewItemV4 from2(v2);
    EXPECT_EQ(from2.features, 0x1);
    EXPECT_EQ(from2.widget, nullptr);
    EXPECT_EQ(from2.checkState, 0);
    EXPECT_EQ(from2.viewItemPosition, 0);
    // The braces matter: with empty parentheses the line would declare a function and not an
    // object.
    const CkuvStyleOptionViewItemV3 from1(CkuvStyleOptionViewItem{});
    EXPECT_EQ(from1.features, 0);
    EXPECT_EQ(from1.version, 3);

    // Assignment from an older record resets the fields it lacks.
    CkuvStyleOptionViewItemV4 target = filledViewItem();
    // The target begins with features 3, a widget and check state 2. It ends with the source's
    // features 1, a null widget and check state 0, and keeps its own version.
    target = v2;
    EXPECT_EQ(target.features, 0x1);
    EXPECT_EQ(target.widget, nullptr);
    EXPECT_EQ(target.checkState, 0);
    EXPECT_EQ(target.version, 4);

    // A full copy takes everything, the brush included.
    const CkuvStyleOptionViewItemV4 copy(v4);
    // Here the source is seen as version 4, so the plain copy applies and the brush arrives,
    // unlike in the conversion above.
    EXPECT_EQ(copy.backgroundBrush, CkuvBrush(CkuvRgba(1, 2, 3)));
    EXPECT_EQ(copy.checkState, 2);
}

// Filling from a widget: the rectangle starts at (1, 1) and keeps the right and
// bottom edges; the direction is left to right whatever the widget's.
TEST(StyleOption, InitFromAWidget)
{
    // Declared before the widgets, so it exists before they are made and outlives them.
    kuvtest::WindowSystem ws;
    CkuvWidget top;
    // Not deleted here: the parent owns it and destroys it at the end of the test.
    CkuvWidget *w = new CkuvWidget(&top);
    w->resize(100, 30);
    w->setLayoutDirection(1);
    w->setEnabled(false);
    O o;
    // A state set beforehand, to show that init replaces the state and does not add to it.
    o.state = O::StateSunken;
    o.init(w);
    EXPECT_EQ(o.rect.left(), 1);
    EXPECT_EQ(o.rect.top(), 1);
    // A width of 100 puts the inclusive right edge at 99, and a height of 30 puts the bottom at
    // 29. Only left and top move from 0 to 1.
    EXPECT_EQ(o.rect.right(), 99);
    EXPECT_EQ(o.rect.bottom(), 29);
    EXPECT_EQ(o.direction, 0);
    // The widget is disabled, so no enabled bit is set, and the sunken bit from before is gone.
    EXPECT_EQ(o.state, 0);
    EXPECT_EQ(o.palette, w->palette());
    EXPECT_EQ(o.font.fontSize(), w->font().fontSize());

    w->setEnabled(true);
    // The same record can be filled again; the state follows the widget's present condition.
    o.init(w);
    EXPECT_EQ(o.state, int(O::StateEnabled));
}
