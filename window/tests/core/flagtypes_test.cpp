// Values that are sets of flags read back as their flag-set types, so that a
// caller can keep them in the set and test single flags, while a caller that
// keeps them in an int, and properties read by name, still get the bits.

#include "kernel/tests/kuvflagsettest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/styles/kuvcssparser.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextoption.h"
#include "window/views/kuvabstractitemview.h"
#include "window/views/kuvcommonitemmodel.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvtreeview.h"
#include "window/widgets/containers/kuvdockwidget.h"
#include "window/widgets/dialogs/kuvdialogbuttonbox.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/display/kuvprogressbar.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvspinbox.h"
#include "window/widgets/layouts/kuvboxlayout.h"
#include "window/widgets/layouts/kuvgridlayout.h"
#include "window/widgets/text/kuvplaintextedit.h"
#include "window/widgets/text/kuvtextcontrol.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

using namespace Zarvik;
using namespace Zarvik::KuvCss;

using kuvtest::obj;

// Local shorthands for the expected set types below; the first has no owning class to borrow a
// name from, so it is built straight from the enumeration.
typedef CkuvFlags<KUV::Orientation> Orientations;
typedef CkuvAbstractItemView::EditTriggers EditTriggers;

// These checks stand at namespace scope, outside the tests, and pair a getter call with the exact
// set type expected of it.
KUV_READS_AS_SET(obj<CkuvWidget>().windowFlags(), CkuvFlags<KUV::WindowType>);
KUV_READS_AS_SET(obj<CkuvWindowStateChangeEvent>().oldState(), CkuvFlags<KUV::WindowState>);
KUV_READS_AS_SET(obj<CkuvLayoutItem>().alignment(), KUV::Alignment);
// expandingDirections is virtual, and C++ lets an override change its return type just for class
// pointers and references. The set is a class returned by value, so the base and its overrides
// have to name the same type.
KUV_READS_AS_SET(obj<CkuvLayoutItem>().expandingDirections(), Orientations);
KUV_READS_AS_SET(obj<CkuvWidgetItem>().expandingDirections(), Orientations);
KUV_READS_AS_SET(obj<CkuvSpacerItem>().expandingDirections(), Orientations);
KUV_READS_AS_SET(obj<CkuvLayout>().expandingDirections(), Orientations);
KUV_READS_AS_SET(obj<CkuvBoxLayout>().expandingDirections(), Orientations);
KUV_READS_AS_SET(obj<CkuvGridLayout>().expandingDirections(), Orientations);
KUV_READS_AS_SET(obj<CkuvTextOption>().alignment(), KUV::Alignment);
KUV_READS_AS_SET(obj<CkuvLabel>().alignment(), KUV::Alignment);
KUV_READS_AS_SET(obj<CkuvProgressBar>().alignment(), KUV::Alignment);
KUV_READS_AS_SET(obj<CkuvLineEdit>().alignment(), KUV::Alignment);
KUV_READS_AS_SET(obj<CkuvAbstractSpinBox>().alignment(), KUV::Alignment);
KUV_READS_AS_SET(obj<CkuvTextControl>().textInteractionFlags(), CkuvFlags<KUV::TextInteractionFlag>);
KUV_READS_AS_SET(obj<CkuvPlainTextEdit>().textInteractionFlags(), CkuvFlags<KUV::TextInteractionFlag>);
KUV_READS_AS_SET(obj<CkuvHeaderView>().defaultAlignment(), KUV::Alignment);
// Item flags can be read through an index, a persistent index, an item or the model, and a caller
// may move a value from one to another, so the four getters have to agree on the type.
KUV_READS_AS_SET(obj<CkuvModelIndex>().flags(), KUV::ItemFlags);
KUV_READS_AS_SET(obj<CkuvPersistentModelIndex>().flags(), KUV::ItemFlags);
KUV_READS_AS_SET(obj<CkuvCommonItem>().flags(), KUV::ItemFlags);
KUV_READS_AS_SET(obj<CkuvAbstractItemModel>().flags(CkuvModelIndex()), KUV::ItemFlags);
KUV_READS_AS_SET(obj<CkuvAbstractItemView>().editTriggers(), CkuvFlags<CkuvAbstractItemView::EditTrigger>);
KUV_READS_AS_SET(obj<Declaration>().alignmentValue(), KUV::Alignment);
KUV_READS_AS_SET(obj<CkuvDockWidget>().features(), CkuvFlags<CkuvDockWidget::DockWidgetFeature>);
KUV_READS_AS_SET(obj<CkuvDockWidget>().allowedAreas(), CkuvFlags<KUV::DockWidgetArea>);
KUV_READS_AS_SET(obj<CkuvDialogButtonBox>().standardButtons(), CkuvFlags<CkuvDialogButtonBox::StandardButton>);

// is_same accepts no conversions, so FindFlags has to be an alias of this very set and not a class
// that merely converts to it.
static_assert(std::is_same<CkuvTextDocument::FindFlags, CkuvFlags<CkuvTextDocument::FindFlag>>::value,
              "the document's find flags have their set's name");
// The built-in operator on two plain enumerators would yield an integer, so this holds just as
// long as an overloaded operator| exists for the enumeration.
static_assert(std::is_same<decltype(CkuvTextDocument::SearchBackward | CkuvTextDocument::SearchCaseSensitive),
                           CkuvTextDocument::FindFlags>::value,
              "find flags combine into it");

// The value extractor hands alignments out as sets (and its other outputs as
// their enumerations) as well as into ints.
static_assert(std::is_same<decltype(std::declval<ValueExtractor &>().extractBackground(
                               nullptr, nullptr, static_cast<Repeat *>(nullptr), static_cast<KUV::Alignment *>(nullptr),
                               static_cast<Origin *>(nullptr), static_cast<Attachment *>(nullptr),
                               static_cast<Origin *>(nullptr))),
                           bool>::value,
              "background alignment as a set");
// A bare nullptr does not say which kind of output is meant, so the cast picks the alignment set.
// The call sits inside decltype and is not executed, which is why null pointers will do as
// arguments.
static_assert(std::is_same<decltype(std::declval<ValueExtractor &>().extractImage(
                               nullptr, static_cast<KUV::Alignment *>(nullptr), nullptr)),
                           bool>::value,
              "image alignment as a set");
// The four leading nulls stand for the edge outputs. Of the two alignments the earlier one is the
// position and the last one the text alignment, the order used in the call further down.
static_assert(std::is_same<decltype(std::declval<ValueExtractor &>().extractPosition(
                               nullptr, nullptr, nullptr, nullptr, static_cast<Origin *>(nullptr),
                               static_cast<KUV::Alignment *>(nullptr), static_cast<PositionMode *>(nullptr),
                               static_cast<KUV::Alignment *>(nullptr))),
                           bool>::value,
              "position alignments as sets");

// An override may name the set.
namespace {
// Compiling this class is itself a check: override is rejected if the base method returns anything
// but the same set type. The first test also calls it through the base class.
class Expanding : public CkuvSpacerItem {
public:
    Expanding() : CkuvSpacerItem(0, 0) {}
    Orientations expandingDirections() const override { return KUV::Horizontal | KUV::Vertical; }
};
} // namespace

TEST(FlagTypes, SetsReadBackWhatWasWrittenAndIntsStillTakeThem)
{
    // Declared before the widgets, so it is destroyed after them; locals go in reverse order.
    kuvtest::WindowSystem ws;

    // The same getter is read into a set and into an int to show that one return type serves both
    // kinds of caller.
    CkuvWidget window(nullptr, KUV::Window | KUV::FramelessWindowHint);
    const CkuvFlags<KUV::WindowType> wf = window.windowFlags();
    const int wfBits = window.windowFlags();
    EXPECT_TRUE(wf.testFlag(KUV::FramelessWindowHint));
    EXPECT_FALSE(window.windowFlags().testFlag(KUV::WindowStaysOnTopHint));
    EXPECT_EQ(wfBits, 0x801);
    // Adding a flag to the set keeps those already there: 0x801 with 0x40000 added gives 0x40801.
    window.setWindowFlags(window.windowFlags() | KUV::WindowStaysOnTopHint);
    EXPECT_EQ(int(window.windowFlags()), 0x40801);

    // The event is given two states and must return both: 9 is 8 + 1, one bit for either state.
    const CkuvWindowStateChangeEvent change(KUV::WindowMinimized | KUV::WindowActive);
    EXPECT_TRUE(change.oldState().testFlag(KUV::WindowActive));
    EXPECT_EQ(int(change.oldState()), 9);

    CkuvWidgetItem item(&window);
    // The two alignments occupy separate bits, 0x20 and 0x01, hence the 0x21 expected from the int
    // read.
    item.setAlignment(KUV::AlignLeft | KUV::AlignTop);
    const KUV::Alignment ia = item.alignment();
    EXPECT_TRUE(ia.testFlag(KUV::AlignLeft));
    EXPECT_TRUE(item.alignment().testFlag(KUV::AlignTop));
    EXPECT_FALSE(item.alignment().testFlag(KUV::AlignHCenter));
    const int iaBits = item.alignment();
    EXPECT_EQ(iaBits, 0x21);

    const Expanding spacer;
    // Going through the base reference proves that the override is reached by virtual dispatch and
    // its set comes back whole.
    const CkuvLayoutItem &asItem = spacer;
    EXPECT_TRUE(asItem.expandingDirections().testFlag(KUV::Vertical));
    // The horizontal policy expands and the vertical one is fixed, so just the horizontal
    // direction may be reported. CkuvSizePolicy::Expanding is a policy value, unrelated to the
    // class above.
    CkuvSpacerItem wide(10, 10, CkuvSizePolicy::Expanding, CkuvSizePolicy::Fixed);
    const int wideBits = wide.expandingDirections();
    EXPECT_EQ(wideBits, int(KUV::Horizontal));

    CkuvLabel label(&window);
    // The setter still takes a plain int. 0x84 is 0x80 + 0x04, and the property read must give the
    // same number although the getter returns a set.
    label.setAlignment(0x84);
    EXPECT_TRUE(label.alignment().testFlag(KUV::AlignHCenter));
    EXPECT_EQ(label.property("alignment").toInt(), 0x84);
    // 0x22 shares no bit with the former 0x84, so a write that merged instead of replacing would
    // show up as 0xa6.
    EXPECT_TRUE(label.setProperty("alignment", CkuvVariant(0x22)));
    EXPECT_EQ(int(label.alignment()), 0x22);

    CkuvPlainTextEdit edit(&window);
    // The value 1 carries the mouse selection flag without TextEditable, which makes the edit
    // read-only. Adding TextEditable below contributes 0x10 and gives 0x11.
    edit.setTextInteractionFlags(1);
    EXPECT_TRUE(edit.textInteractionFlags().testFlag(KUV::TextSelectableByMouse));
    EXPECT_TRUE(edit.isReadOnly());
    edit.setTextInteractionFlags(KUV::TextSelectableByMouse | KUV::TextEditable);
    const int tiBits = edit.textInteractionFlags();
    EXPECT_EQ(tiBits, 0x11);
    EXPECT_EQ(edit.property("textInteractionFlags").toInt(), 0x11);

    CkuvCommonItemModel model(1, 1);
    // The item is handed to the model and not deleted here. Editing is switched off before any
    // flags are read, so the index, the persistent index and the item all report the changed set.
    model.setItem(0, 0, new CkuvCommonItem("a"));
    model.item(0, 0)->setEditable(false);
    const CkuvModelIndex index = model.index(0, 0);
    const KUV::ItemFlags itemFlags = index.flags();
    EXPECT_FALSE(itemFlags.testFlag(KUV::ItemIsEditable));
    EXPECT_TRUE(CkuvPersistentModelIndex(index).flags().testFlag(KUV::ItemIsEnabled));
    const int itemBits = model.item(0, 0)->flags();
    // 45 is 32 + 8 + 4 + 1.
    EXPECT_EQ(itemBits, 45);

    CkuvTreeView view(&window);
    // The two triggers have the bits 8 and 2, so the property read by name gives 10, while a
    // trigger that was not set tests false.
    view.setEditTriggers(CkuvAbstractItemView::DoubleClicked | CkuvAbstractItemView::EditKeyPressed);
    const EditTriggers triggers = view.editTriggers();
    EXPECT_TRUE(triggers.testFlag(CkuvAbstractItemView::EditKeyPressed));
    EXPECT_FALSE(view.editTriggers().testFlag(CkuvAbstractItemView::AnyKeyPressed));
    EXPECT_EQ(view.property("editTriggers").toInt(), 10);
}

TEST(FlagTypes, ExtractedAlignmentsAsSetsAndOutputsAsTheirTypes)
{
    StyleSheet sheet;
    CkuvCssParser parser(
        CkuvString::fromUtf8("a { background: no-repeat right bottom; text-align: center; image-position: top }"));
    // One rule's declarations stand for a widget's.
    ASSERT_TRUE(parser.parse(&sheet));
    // Two extractors work on the same declarations, one filling typed outputs and the other ints,
    // so that their results can be compared.
    ValueExtractor fromSet(sheet.styleRules.at(0).declarations);
    ValueExtractor fromInt(sheet.styleRules.at(0).declarations);
    CkuvBrush brush;
    CkuvString image;
    // The starting values matter: the rule names a repeat and a position, which must replace them,
    // but no origin, clip or attachment, which must survive the call.
    Repeat repeat = Repeat_XY;
    Origin origin = Origin_Padding, clip = Origin_Border;
    Attachment attachment = Attachment_Scroll;
    KUV::Alignment set = KUV::AlignLeft;
    int intRepeat = 4, bits = 1, intOrigin = 1, intAttachment = 2, intClip = 2;
    EXPECT_TRUE(fromSet.extractBackground(&brush, &image, &repeat, &set, &origin, &attachment, &clip));
    EXPECT_TRUE(fromInt.extractBackground(&brush, &image, &intRepeat, &bits, &intOrigin, &intAttachment, &intClip));
    // "right bottom" sets both alignment flags, and the int output has to hold the same bits as
    // the set.
    EXPECT_TRUE(set.testFlag(KUV::AlignRight) && set.testFlag(KUV::AlignBottom));
    EXPECT_EQ(int(set), bits);
    EXPECT_EQ(repeat, Repeat_None);
    EXPECT_EQ(int(repeat), intRepeat);
    EXPECT_EQ(origin, Origin_Padding) << "kept where no declaration sets it";
    EXPECT_EQ(attachment, Attachment_Scroll);

    int l = 0, t = 0, r = 0, b = 0;
    PositionMode mode = PositionMode_Static;
    // The rule has no position property, so position and mode keep these starting values. The call
    // still returns true, and the text alignment is filled from "text-align: center".
    KUV::Alignment position = KUV::AlignTop, text;
    EXPECT_TRUE(fromSet.extractPosition(&l, &t, &r, &b, &origin, &position, &mode, &text));
    EXPECT_EQ(int(position), int(KUV::AlignTop)) << "kept where no declaration sets it";
    EXPECT_EQ(mode, PositionMode_Static);
    EXPECT_TRUE(text.testFlag(KUV::AlignHCenter));

    CkuvIcon icon;
    CkuvSize size;
    KUV::Alignment imagePlace;
    // image-position alone is enough for a true result; the rule names neither an image nor a size
    // for it.
    EXPECT_TRUE(fromSet.extractImage(&icon, &imagePlace, &size));
    EXPECT_TRUE(imagePlace.testFlag(KUV::AlignTop));
}
