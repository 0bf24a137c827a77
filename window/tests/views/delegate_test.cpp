// Item delegates and the editor factory: eliding, the layout of check,
// decoration and text, painting (pixels), size hints, the editors the
// factory makes and the value round trip through them, the editors' keys
// and focus, and check boxes toggled by presses.

#include "kernel/tests/kuvpngout.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/kuvcontroltest.h"
#include "window/kuvpixmapcache.h"
#include "window/views/kuvcommonitemmodel.h"
#include "window/views/kuvitemdelegate.h"
#include "window/views/kuvitemeditorfactory.h"
#include "window/widgets/buttons/kuvcheckbox.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/inputs/kuvcombobox.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvspinbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {

// Builds the option the tests start from. It sets only the enabled state, so a test that needs
// selection, another direction or another decoration position changes its own copy. The 16 by 16
// decoration size and the rectangle feed the arithmetic expected below. The palette comes from the
// application, and each caller has already set up its WindowSystem.
CkuvStyleOptionViewItem itemOption(const CkuvRect &rect)
{
    CkuvStyleOptionViewItem o;
    o.rect = rect;
    o.state = CkuvStyleOption::StateEnabled;
    o.palette = CkuvApplication::palette();
    o.displayAlignment = 0x81;
    o.decorationSize = CkuvSize(16, 16);
    o.textElideMode = KUV::ElideRight;
    return o;
}

// Reads a pixel as one 32-bit word, so it fits only images with four bytes per pixel, and x and y
// must lie inside the image. Alpha is forced to opaque, so comparisons look at the colour alone:
// pure red reads as 0xffff0000.
kuint32 pixel(const CkuvImage &img, int x, int y)
{
    return reinterpret_cast<const kuint32 *>(img.scanLine(y))[x] | 0xff000000u;
}

// Walks the string sequence by sequence, so a character cut in two fails either at its lead byte
// or at its missing tail. An empty string passes. Only the byte structure is checked, not which
// character it gives.
bool validUtf8(const std::string &s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xE6 >> 4 is 14, so three bytes, and 0xF0 >> 3 is 30, so
        // four. A continuation byte in the lead position, such as 0x98, matches none of the tests
        // and gives 0.
        const int n = c < 0x80 ? 1 : c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : c >> 3 == 30 ? 4 : 0;
        // The length test comes before the tail is read, so a sequence cut off at the end of the
        // string is refused without reading past it.
        if (!n || i + size_t(n) > s.size())
            return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + size_t(k)]) & 0xc0) != 0x80)
                return false;
        i += size_t(n);
    }
    return true;
}

// Signals of a delegate, as text.
struct DelegateLog {
    std::vector<std::string> seen;
    // Both lambdas capture this, so the log must stay at its address and live for as long as the
    // delegate can emit. The order of entries matters to the tests: a commit has to come before
    // the close it belongs to.
    explicit DelegateLog(CkuvItemDelegate *d)
    {
        CkuvConnection::connection(d, "commitData(CkuvWidget*)", nullptr,
                                   [this](CkuvWidget *) { seen.push_back("commit"); });
        CkuvConnection::connection(d, "closeEditor(CkuvWidget*,CkuvAbstractItemDelegate::EndEditHint)", nullptr,
                                   [this](CkuvWidget *, CkuvAbstractItemDelegate::EndEditHint h) {
                                       // The hint is logged as its number, so closing with hint 1
                                       // reads "close:1".
                                       seen.push_back("close:" + std::to_string(int(h)));
                                   });
    }
};

// Makes check boxes edited through their "checked" property and reports its own destruction
// through a counter outside it. That shows who deletes a creator, and when. The counter must
// outlive the creator.
class CountingCreator : public CkuvItemEditorCreator<CkuvCheckBox> {
public:
    explicit CountingCreator(int *deaths) : CkuvItemEditorCreator<CkuvCheckBox>("checked"), m_deaths(deaths) {}
    ~CountingCreator() override { ++*m_deaths; }

private:
    int *m_deaths;
};

// Adds nothing to the factory but the count of its destruction, which shows when the default
// factory is replaced and deleted.
class CountingFactory : public CkuvItemEditorFactory {
public:
    explicit CountingFactory(int *deaths) : m_deaths(deaths) {}
    ~CountingFactory() override { ++*m_deaths; }

private:
    int *m_deaths;
};

} // namespace

TEST(ItemDelegate, ElidedText)
{
    // Each test creates this first, so it is destroyed last, after the fonts, widgets and
    // delegates that follow it.
    WindowSystem ws;
    CkuvFont font;
    const std::string text = "abcdefghijklmnopqrstuvwxyz";
    const int full = CkuvPainter::textWidth(font, text);
    // One pixel more than the text needs: it must come back unchanged, without dots.
    EXPECT_EQ(CkuvAbstractItemDelegate::elidedText(font, full + 1, KUV::ElideRight, text), text);
    EXPECT_EQ(CkuvAbstractItemDelegate::elidedText(font, full + 1, KUV::ElideMiddle, text), text);
    // Two pixels leave no room for a letter, yet the result is the three dots and not an empty
    // string. Mode 3 is shortened here like the others.
    for (int mode : {0, 1, 3})
        EXPECT_EQ(CkuvAbstractItemDelegate::elidedText(font, 2, mode, text), "...") << mode;
    // Eliding in the middle keeps a piece from each end, so strings of two and one characters test
    // the case where neither end has anything left to give.
    EXPECT_EQ(CkuvAbstractItemDelegate::elidedText(font, 2, KUV::ElideMiddle, "ab"), "...");
    EXPECT_EQ(CkuvAbstractItemDelegate::elidedText(font, 2, KUV::ElideMiddle, "a"), "...");
    // Half the full width forces a real cut in each mode, and the ends that survive tell the modes
    // apart: the start for right, the end for left, both for middle.
    const std::string right = CkuvAbstractItemDelegate::elidedText(font, full / 2, KUV::ElideRight, text);
    const std::string left = CkuvAbstractItemDelegate::elidedText(font, full / 2, KUV::ElideLeft, text);
    const std::string middle = CkuvAbstractItemDelegate::elidedText(font, full / 2, KUV::ElideMiddle, text);
    EXPECT_EQ(right.substr(0, 3), "abc");
    EXPECT_EQ(right.substr(right.size() - 3), "...");
    EXPECT_EQ(left.substr(0, 3), "...");
    EXPECT_EQ(left.substr(left.size() - 3), "xyz");
    EXPECT_EQ(middle.front(), 'a');
    EXPECT_EQ(middle.back(), 'z');
    EXPECT_NE(middle.find("..."), std::string::npos);
    // Less than full / 2 + 1 means at most full / 2, so the dots must be counted within the width
    // and not added on top of it.
    for (const std::string &s : {right, left, middle})
        EXPECT_LT(CkuvPainter::textWidth(font, s), full / 2 + 1) << s;
    // Characters beyond the basic plane and other multi-byte ones are never
    // cut in two.
    std::string wide;
    // Each round adds a four-byte and a three-byte sequence, 84 bytes for 24 characters in the
    // end. A cut at an arbitrary byte would nearly always land inside a character.
    for (int i = 0; i < 12; ++i)
        wide += "\xF0\x9F\x98\x80\xE6\xB8\xA9";
    // Widths from 5 upwards in steps of 7 move the cut through the whole string, so it meets both
    // kinds of sequence in each mode.
    for (int w = 5; w < CkuvPainter::textWidth(font, wide); w += 7)
        for (int mode : {0, 1, 2})
            EXPECT_TRUE(validUtf8(CkuvAbstractItemDelegate::elidedText(font, w, mode, wide))) << w << " " << mode;
}

TEST(ItemDelegate, LayoutOfCheckDecorationAndText)
{
    WindowSystem ws;
    CkuvItemDelegate d;
    const CkuvStyleOptionViewItem o = itemOption(CkuvRect(10, 20, 200, 40));
    CkuvRect check, pixmap, text(0, 0, 50, 16);
    // The rectangles go in holding the sizes wanted and come out holding the places given. With no
    // check and no pixmap, the 50 by 16 text grows to the whole item.
    d.doLayout(o, &check, &pixmap, &text, false);
    EXPECT_EQ(text, o.rect);

    CkuvStyleOptionViewItem top = o;
    top.decorationPosition = 2;
    // The last call wrote its results into these rectangles, so each new layout has to start from
    // fresh sizes.
    check = CkuvRect();
    pixmap = CkuvRect(0, 0, 16, 16);
    text = CkuvRect(0, 0, 50, 16);
    d.doLayout(top, &check, &pixmap, &text, false);
    // The decoration goes above the text and takes its 16 pixels of height plus 3 more. The text
    // therefore starts at 20 + 19 = 39 and keeps 40 - 19 = 21 of the height.
    EXPECT_EQ(text.top(), 20 + 19);
    EXPECT_EQ(text.height(), 40 - 19);

    // Right to left: the check sits at the right edge, the text left of it.
    CkuvStyleOptionViewItem rtl = o;
    rtl.direction = KUV::RightToLeft;
    check = CkuvRect(0, 0, 13, 13);
    pixmap = CkuvRect();
    text = CkuvRect(0, 0, 50, 16);
    d.doLayout(rtl, &check, &pixmap, &text, false);
    EXPECT_GT(check.left(), text.right());
    EXPECT_LE(check.right(), o.rect.right());
    EXPECT_EQ(text.left(), o.rect.left());

    {
        StdoutCapture out;
        CkuvStyleOptionViewItem bad = o;
        bad.decorationPosition = 7;
        // The text rectangle is made valid again first. Finding it invalid afterwards then proves
        // that doLayout cleared it for the unknown position, besides printing the message.
        text = CkuvRect(0, 0, 50, 16);
        d.doLayout(bad, &check, &pixmap, &text, false);
        EXPECT_FALSE(text.isValid());
        EXPECT_NE(out.text().find("doLayout: decoration position is invalid"), std::string::npos);
    }

    CkuvCommonItemModel m(1, 1);
    m.setData(m.index(0, 0), CkuvVariant("size"), 0);
    const CkuvSize hint = d.sizeHint(o, m.index(0, 0));
    // The text itself is measured with the option's font, and 2 pixels of width are added. The
    // height depends on the font size and not on the 40 pixel high item.
    EXPECT_EQ(hint.width(), CkuvPainter::textWidth(o.font, "size") + 2);
    EXPECT_EQ(hint.height(), o.font.fontSize() + 8);

    // The editor takes the display area less 2 pixels right and below; the
    // text is measured as for the size hint, font size + 8 high, which shows
    // with the decoration below the text.
    BaseWindow host;
    CkuvLineEdit editor(&host);
    m.setData(m.index(0, 0), CkuvVariant("edit"), 2);
    d.updateEditorGeometry(&editor, o, m.index(0, 0));
    // The item is 200 by 40 and loses 2 pixels each way, while its top left corner stays put.
    EXPECT_EQ(editor.geometry(), CkuvRect(10, 20, 198, 38));
    CkuvStyleOptionViewItem bottom = o;
    bottom.decorationPosition = 3;
    d.updateEditorGeometry(&editor, bottom, m.index(0, 0));
    // The height now follows the text and not the item. For a font size of 12 it would be 12 + 8 +
    // 1 - 2 = 19 instead of 38.
    EXPECT_EQ(editor.geometry(), CkuvRect(10, 20, 198, o.font.fontSize() + 8 + 1 - 2));
}

TEST(ItemDelegate, PaintsBackgroundCheckTextAndSelection)
{
    WindowSystem ws;
    CkuvItemDelegate d;
    CkuvCommonItemModel m(2, 1);
    const CkuvModelIndex a = m.index(0, 0);
    m.setData(a, CkuvVariant("Recipe 7 with a long name that will not fit"), 0);
    // The background is red on a white image, so a pixel shows whether the delegate filled it or
    // left it alone.
    m.setData(a, CkuvVariant(CkuvRgba(0xff, 0, 0)), KUV::BackgroundRole);
    m.setData(a, CkuvVariant(2), KUV::CheckStateRole);
    const CkuvModelIndex b = m.index(1, 0);
    m.setData(b, CkuvVariant("selected"), 0);

    CkuvImage img(200, 80, KUV::ImageFormat(0));
    img.fill(CkuvRgba(0xff, 0xff, 0xff));
    {
        // The inner scope ends the painter before the image is saved and its pixels are read.
        CkuvPainter p(&img);
        d.paint(&p, itemOption(CkuvRect(0, 0, 200, 40)), a);
        CkuvStyleOptionViewItem sel = itemOption(CkuvRect(0, 40, 200, 40));
        sel.state |= CkuvStyleOption::StateSelected;
        sel.showDecorationSelected = true;
        d.paint(&p, sel, b);
    }
    img.toPng(pngPath("itemdelegate.png"));
    // Background: red away from check and text.
    EXPECT_EQ(pixel(img, 195, 35), 0xffff0000u);
    // The last two columns and rows of the item are left alone.
    EXPECT_EQ(pixel(img, 199, 39), 0xffffffffu);
    // The check box sits at the left, vertically centred: ink in its middle.
    bool checkInk = false;
    // Rows 12 to 27 lie around row 20, the middle of the item, so a box drawn at the top or bottom
    // would leave no ink here.
    for (int y = 12; y < 28; ++y)
        for (int x = 0; x < 20; ++x)
            checkInk |= isDark(pixel(img, x, y));
    EXPECT_TRUE(checkInk);
    // The text is drawn right of the check, elided to the item.
    int ink = 0;
    // Starting at column 30 keeps the ink of the check box out of the count. More than 20 dark
    // pixels are asked for, so a stray dot does not pass for text.
    for (int y = 5; y < 35; ++y)
        for (int x = 30; x < 190; ++x)
            ink += isDark(pixel(img, x, y));
    EXPECT_GT(ink, 20);
    // The selected item is filled with the highlight colour.
    const kuint32 highlight =
        CkuvApplication::palette().brush(CkuvPalette::Active, CkuvPalette::Highlight).color().rgba() | 0xff000000u;
    // The expected colour comes from the Active group, although the option has only the enabled
    // and selected states set. The point lies far right of the short text, so it shows the fill
    // and not a letter.
    EXPECT_EQ(pixel(img, 195, 75), highlight);
}

TEST(ItemDelegate, DecorationsColoursAndTintCache)
{
    WindowSystem ws;
    CkuvItemDelegate d;
    const CkuvStyleOptionViewItem o = itemOption(CkuvRect(0, 0, 100, 20));
    const CkuvImage red = d.decoration(o, CkuvVariant(CkuvRgba(0xff, 0, 0)));
    const CkuvImage blue = d.decoration(o, CkuvVariant(CkuvRgba(0, 0, 0xff)));
    // The pixels below are read at 5, 5, so the test stops here if the swatch has another size. It
    // is 20 wide, not the 16 of the option's decoration size.
    ASSERT_EQ(red.width(), 20);
    EXPECT_NE(red.serialNumber(), blue.serialNumber());
    EXPECT_EQ(pixel(red, 5, 5), 0xffff0000u);
    EXPECT_EQ(pixel(blue, 5, 5), 0xff0000ffu);
    // Tinted once, then taken from the pixmap cache under the swatch's key.
    const std::string key = std::to_string(red.serialNumber()) + "-1";
    // Nothing is cached yet, so the entry found after the next call was put there by selected().
    EXPECT_EQ(CkuvPixmapCache::find(key), nullptr);
    const CkuvImage t1 = CkuvItemDelegate::selected(red, o.palette, true);
    ASSERT_NE(CkuvPixmapCache::find(key), nullptr);
    EXPECT_NE(pixel(t1, 5, 5), 0xffff0000u);
    // The cached image is painted over with a colour no tint would give. If the next call returns
    // 0xff010203, it took the image from the cache. The blue swatch has its own key and must not
    // get that colour.
    CkuvPixmapCache::find(key)->fill(CkuvRgba(1, 2, 3));
    EXPECT_EQ(pixel(CkuvItemDelegate::selected(red, o.palette, true), 5, 5), 0xff010203u);
    EXPECT_NE(pixel(CkuvItemDelegate::selected(blue, o.palette, true), 5, 5), 0xff010203u);
}

TEST(ItemDelegate, EditRoundTripThroughTheDefaultEditors)
{
    WindowSystem ws;
    BaseWindow host;
    CkuvItemDelegate d;
    CkuvCommonItemModel m(6, 1);
    const CkuvStyleOptionViewItem o = itemOption(CkuvRect(0, 0, 200, 30));
    // The type of the start value picks the editor. The typed value is put into the editor's value
    // property, and the expected one is what the model must hold after the write back. Typed and
    // expected differ in kind on purpose: text "2027-05-06" must return as a date, and combo box
    // index 1 as true.
    struct Case {
        CkuvVariant start;
        const char *editorClass;
        CkuvVariant typed;
        CkuvVariant expected;
    } cases[] = {
        {CkuvVariant(5), "CkuvSpinBox", CkuvVariant(42), CkuvVariant(42)},
        {CkuvVariant(2.5), "CkuvDoubleSpinBox", CkuvVariant(7.25), CkuvVariant(7.25)},
        {CkuvVariant(std::string("mould A")), "CkuvLineEdit", CkuvVariant(std::string("mould B")),
         CkuvVariant(std::string("mould B"))},
        {CkuvVariant(CkuvString::fromStdString("text")), "CkuvLineEdit", CkuvVariant(std::string("changed")),
         CkuvVariant(CkuvString::fromStdString("changed"))},
        {CkuvVariant(false), "CkuvComboBox", CkuvVariant(1), CkuvVariant(true)},
        {CkuvVariant(CkuvDate(2026, 3, 4)), "CkuvLineEdit", CkuvVariant(std::string("2027-05-06")),
         CkuvVariant(CkuvDate(2027, 5, 6))},
    };
    int row = 0;
    for (const Case &c : cases) {
        const CkuvModelIndex index = m.index(row++, 0);
        m.setData(index, c.start, 2);
        // The editor has a parent and is also held by the pointer. It is destroyed at the end of
        // each round, while the host still exists.
        std::unique_ptr<CkuvWidget> editor(d.createEditor(&host, o, index));
        ASSERT_TRUE(editor) << c.editorClass;
        EXPECT_TRUE(editor->inherits(c.editorClass)) << c.editorClass;
        d.setEditorData(editor.get(), index);
        // The delegate was given no factory, so the default one names the property to read and
        // write. It is asked with the type of the model's value, not with the class of the editor.
        const std::string name =
            CkuvItemEditorFactory::defaultFactory()->valuePropertyName(c.start.type()).toStdString();
        // What the editor shows is the model's value.
        CkuvVariant shown = editor->property(name);
        EXPECT_TRUE(shown.isValid()) << c.editorClass;
        // Two editors show the value in another form: the date as ISO text, and false as index 0
        // of the combo box. The others must show the same text as the model's value.
        if (c.start.type() == CkuvVariant::Date)
            EXPECT_EQ(shown.toStdString(), "2026-03-04");
        else if (c.start.type() == CkuvVariant::Bool)
            EXPECT_EQ(shown.toInt(), 0);
        else
            EXPECT_EQ(shown.toString(), c.start.toString()) << c.editorClass;
        ASSERT_TRUE(editor->setProperty(name, c.typed)) << c.editorClass;
        d.setModelData(editor.get(), &m, index);
        const CkuvVariant stored = m.data(index, 2);
        // The type is checked apart from the value, so that a string left in place of a CkuvString
        // or a date is reported as such.
        EXPECT_EQ(stored.type(), c.expected.type()) << c.editorClass;
        EXPECT_TRUE(stored == c.expected) << c.editorClass << " " << stored.toStdString();
    }
    // The bool editor offers False and True.
    const CkuvModelIndex flag = m.index(4, 0);
    std::unique_ptr<CkuvWidget> box(d.createEditor(&host, o, flag));
    ASSERT_EQ(static_cast<CkuvComboBox *>(box.get())->count(), 2);
    EXPECT_EQ(static_cast<CkuvComboBox *>(box.get())->itemText(1), "True");
    // An invalid index has no value to choose an editor by, so no editor is made.
    EXPECT_EQ(d.createEditor(&host, o, CkuvModelIndex()), nullptr);
}

TEST(ItemDelegate, AnEditorValueOfAnotherKindIsNotWritten)
{
    WindowSystem ws;
    BaseWindow host;
    CkuvItemDelegate d;
    CkuvCommonItemModel m(1, 1);
    const CkuvModelIndex index = m.index(0, 0);
    CkuvImage picture(4, 4, KUV::ImageFormat(0));
    picture.fill(CkuvRgba(0, 0xff, 0));
    m.setData(index, CkuvVariant(picture), 2);
    std::unique_ptr<CkuvWidget> editor(d.createEditor(&host, itemOption(CkuvRect(0, 0, 50, 20)), index));
    ASSERT_TRUE(editor && editor->inherits("CkuvLabel"));
    // The label never received the picture, as setEditorData is not called. All it has to offer is
    // text, which must not replace the image in the model.
    static_cast<CkuvLabel *>(editor.get())->setText("not a picture");
    d.setModelData(editor.get(), &m, index);
    const CkuvVariant stored = m.data(index, 2);
    ASSERT_EQ(stored.type(), CkuvVariant::Image);
    // An equal serial number shows that the model still holds the same image and not just some
    // image.
    EXPECT_EQ(stored.toImage().serialNumber(), picture.serialNumber());

    // A date typed as text that is no date leaves the date alone.
    m.setData(index, CkuvVariant(CkuvDate(2026, 1, 2)), 2);
    std::unique_ptr<CkuvWidget> edit(d.createEditor(&host, itemOption(CkuvRect(0, 0, 50, 20)), index));
    ASSERT_TRUE(edit && edit->inherits("CkuvLineEdit"));
    static_cast<CkuvLineEdit *>(edit.get())->setText("soon");
    d.setModelData(edit.get(), &m, index);
    EXPECT_TRUE(m.data(index, 2) == CkuvVariant(CkuvDate(2026, 1, 2)));
}

TEST(ItemEditorFactory, CreatorsFallbacksAndTheDefault)
{
    WindowSystem ws;
    BaseWindow host;
    int creatorDeaths = 0;
    {
        // The factory leaves the creators still registered to their owner.
        std::unique_ptr<CountingCreator> first(new CountingCreator(&creatorDeaths));
        std::unique_ptr<CountingCreator> second(new CountingCreator(&creatorDeaths));
        {
            // The factory dies at the end of the inner block, before its two creators do. The
            // count of 0 after it and 2 after the outer block shows that only the unique pointers
            // deleted them.
            CkuvItemEditorFactory gone;
            gone.registerEditor(CkuvVariant::Int, first.get());
            gone.registerEditor(CkuvVariant::Double, second.get());
        }
        EXPECT_EQ(creatorDeaths, 0);
    }
    EXPECT_EQ(creatorDeaths, 2);
    creatorDeaths = 0;
    CkuvItemEditorFactory own;
    // This creator is handed over without an owner here. It is deleted when another one is
    // registered for the same type, which is the single death counted below.
    own.registerEditor(CkuvVariant::Bool, new CountingCreator(&creatorDeaths));
    // Declared after the factory and therefore destroyed before it. That works because the
    // factory's destructor leaves registered creators alone.
    std::unique_ptr<CountingCreator> kept(new CountingCreator(&creatorDeaths));
    own.registerEditor(CkuvVariant::Bool, kept.get());
    EXPECT_EQ(creatorDeaths, 1);
    EXPECT_EQ(own.valuePropertyName(CkuvVariant::Bool).toStdString(), "checked");
    // No creator for Int was registered here, so the answer comes from the default factory.
    EXPECT_EQ(own.valuePropertyName(CkuvVariant::Int).toStdString(), "value");

    CkuvItemDelegate d;
    d.setItemEditorFactory(&own);
    CkuvCommonItemModel m(2, 1);
    const CkuvStyleOptionViewItem o = itemOption(CkuvRect(0, 0, 50, 20));
    m.setData(m.index(0, 0), CkuvVariant(true), 2);
    // The same bool value got a combo box from the default factory. A check box here shows that
    // the delegate asks its own factory first.
    std::unique_ptr<CkuvWidget> check(d.createEditor(&host, o, m.index(0, 0)));
    ASSERT_TRUE(check && check->inherits("CkuvCheckBox"));
    d.setEditorData(check.get(), m.index(0, 0));
    EXPECT_TRUE(static_cast<CkuvCheckBox *>(check.get())->isChecked());
    static_cast<CkuvCheckBox *>(check.get())->setChecked(false);
    d.setModelData(check.get(), &m, m.index(0, 0));
    // The "checked" property comes back as a bool, so the model keeps its type through the edit.
    EXPECT_EQ(m.data(m.index(0, 0), 2).type(), CkuvVariant::Bool);
    EXPECT_FALSE(m.data(m.index(0, 0), 2).toBool());
    m.setData(m.index(1, 0), CkuvVariant(3), 2);
    std::unique_ptr<CkuvWidget> spin(d.createEditor(&host, o, m.index(1, 0)));
    // For a type its own factory does not know, the delegate still gets the default editor.
    EXPECT_TRUE(spin && spin->inherits("CkuvSpinBox"));

    int factoryDeaths = 0;
    // The default factory belongs to the class once it is set: the second call deletes the first
    // factory, and the null pointer deletes the second and brings the built-in one back. That last
    // call is also needed because the counter is a local variable, which a factory left installed
    // would outlive.
    CkuvItemEditorFactory::setDefaultFactory(new CountingFactory(&factoryDeaths));
    CkuvItemEditorFactory::setDefaultFactory(new CountingFactory(&factoryDeaths));
    EXPECT_EQ(factoryDeaths, 1);
    CkuvItemEditorFactory::setDefaultFactory(nullptr);
    EXPECT_EQ(factoryDeaths, 2);
    EXPECT_EQ(CkuvItemEditorFactory::defaultFactory()->valuePropertyName(CkuvVariant::Double).toStdString(), "value");
}

TEST(ItemDelegate, EditorKeysAndFocusCommitAndClose)
{
    WindowSystem ws;
    BaseWindow host;
    CkuvLineEdit other(&host);
    other.setGeometry(0, 100, 100, 20);
    CkuvItemDelegate d;
    DelegateLog log(&d);
    CkuvCommonItemModel m(1, 1);
    m.setData(m.index(0, 0), CkuvVariant(std::string("x")), 2);
    const CkuvStyleOptionViewItem o = itemOption(CkuvRect(0, 0, 100, 20));
    // The test installs no event filter itself. That the keys below reach the log shows that
    // createEditor put the delegate on the editor. Made before the host is shown, the editor
    // appears together with it.
    std::unique_ptr<CkuvWidget> editor(d.createEditor(&host, o, m.index(0, 0)));
    host.show();
    CkuvApplication::setActiveWindow(&host);
    flush();

    // Keys that end the edit commit first and then close, except Escape, which closes without a
    // commit. The number after "close:" tells the view where to go next, so Tab and Backtab must
    // differ. An ordinary letter gives no signal and is left to the editor.
    struct Case {
        int key;
        std::vector<std::string> expected;
    } cases[] = {
        {KUV::KeyEscape, {"close:4"}},
        {KUV::KeyTab, {"commit", "close:1"}},
        {KUV::KeyBacktab, {"commit", "close:2"}},
        {KUV::KeyReturn, {"commit", "close:3"}},
        {KUV::KeyEnter, {"commit", "close:3"}},
        {'a', {}},
    };
    for (const Case &c : cases) {
        log.seen.clear();
        // First the key takes the normal way through the editor's event filter, then the filter is
        // called directly to see what it returns. The signals only reach the log and nothing
        // deletes the editor, so one editor serves all the cases.
        key(editor.get(), c.key);
        EXPECT_EQ(log.seen, c.expected) << c.key;
        // The filter's answer: handled exactly when it closed the editor.
        log.seen.clear();
        CkuvKeyEvent press(CkuvEvent::KeyPress, c.key, 0);
        EXPECT_EQ(d.eventFilter(editor.get(), &press), !c.expected.empty()) << c.key;
        EXPECT_EQ(log.seen, c.expected) << c.key;
    }
    // Not a widget, or not a key or focus event: not handled.
    CkuvObject plain;
    CkuvKeyEvent escape(CkuvEvent::KeyPress, KUV::KeyEscape, 0);
    CkuvKeyEvent released(CkuvEvent::KeyRelease, KUV::KeyEscape, 0);
    log.seen.clear();
    // Escape would close an editor, so a refusal here can only come from the object not being a
    // widget. The next call has the right object but a key release.
    EXPECT_FALSE(d.eventFilter(&plain, &escape));
    EXPECT_FALSE(d.eventFilter(editor.get(), &released));
    EXPECT_TRUE(log.seen.empty());

    // Focus moving to another widget of the same window keeps the edit.
    editor->setFocusPolicy(KUV::StrongFocus);
    other.setFocusPolicy(KUV::StrongFocus);
    editor->setFocus();
    flush();
    ASSERT_TRUE(editor->hasFocus());
    log.seen.clear();
    other.setFocus();
    flush();
    // A change of focus commits like Tab, but closes with hint 0, so it asks for no move to
    // another item.
    EXPECT_EQ(log.seen, (std::vector<std::string>{"commit", "close:0"}));

    // Opening the list of a combo box editor keeps editing.
    m.setData(m.index(0, 0), CkuvVariant(true), 2);
    std::unique_ptr<CkuvWidget> box(d.createEditor(&host, o, m.index(0, 0)));
    ASSERT_TRUE(box && box->inherits("CkuvComboBox"));
    box->setGeometry(0, 50, 100, 20);
    // This editor is made after the host was shown, so it has to be shown itself before it can
    // take the focus.
    box->show();
    box->setFocus();
    flush();
    ASSERT_TRUE(box->hasFocus());
    log.seen.clear();
    static_cast<CkuvComboBox *>(box.get())->showPopup();
    flush();
    // This proves that the focus really left the combo box. Without it, the empty log could just
    // mean that no focus-out happened.
    EXPECT_FALSE(box->hasFocus());
    EXPECT_TRUE(log.seen.empty());
    static_cast<CkuvComboBox *>(box.get())->hidePopup();
}

// An editor that counts the focus-outs it is given itself.
class FocusCountingEdit : public CkuvLineEdit {
public:
    explicit FocusCountingEdit(CkuvWidget *parent) : CkuvLineEdit(parent) {}
    int focusOuts = 0;

protected:
    // Runs only if the event filter lets the event through, so the counter tells a focus-out taken
    // by the delegate from one passed on. The base class is still called to keep the normal
    // behaviour of the line edit.
    void focusOutEvent(CkuvFocusEvent *e) override
    {
        ++focusOuts;
        CkuvLineEdit::focusOutEvent(e);
    }
};

// Focus lost to another window: the delegate commits and closes the editor
// and takes the event (the editor never sees it). Within the active window
// the edit is kept too, but the editor still has its own focus-out.
TEST(ItemDelegate, FocusLostToAnotherWindowIsTakenByTheDelegate)
{
    WindowSystem ws;
    BaseWindow host, elsewhere;
    elsewhere.setGeometry(0, 300, 200, 100);
    CkuvLineEdit there(&elsewhere);
    FocusCountingEdit editor(&host);
    CkuvLineEdit other(&host);
    other.setGeometry(0, 100, 100, 20);
    CkuvItemDelegate d;
    DelegateLog log(&d);
    // This editor was not made by createEditor, so the delegate has to be installed as its filter
    // by hand.
    editor.installEventFilter(&d);
    host.show();
    elsewhere.show();
    CkuvApplication::setActiveWindow(&host);
    editor.setFocus();
    flush();
    ASSERT_TRUE(editor.hasFocus());

    CkuvApplication::setActiveWindow(&elsewhere);
    flush();
    ASSERT_FALSE(host.isActiveWindow());
    EXPECT_EQ(log.seen, (std::vector<std::string>{"commit", "close:0"}));
    EXPECT_EQ(editor.focusOuts, 0);
    // The answer itself, for a focus-out while the window is inactive.
    log.seen.clear();
    // The host is still inactive at this point, so the filter meets the same situation as above
    // and its return value can be read.
    CkuvFocusEvent out(CkuvEvent::FocusOut, KUV::ActiveWindowFocusReason);
    EXPECT_TRUE(d.eventFilter(&editor, &out));
    EXPECT_EQ(log.seen, (std::vector<std::string>{"commit", "close:0"}));

    // Back in the window, the focus moves on to a neighbour.
    CkuvApplication::setActiveWindow(&host);
    editor.setFocus();
    flush();
    ASSERT_TRUE(editor.hasFocus());
    log.seen.clear();
    // Reset only once the editor has the focus again, so that the count covers nothing but the
    // next move.
    editor.focusOuts = 0;
    other.setFocus();
    flush();
    EXPECT_EQ(log.seen, (std::vector<std::string>{"commit", "close:0"}));
    // The log is the same as for the other window, so this counter alone separates the two cases:
    // 1 here, where the event went on to the editor, and 0 there.
    EXPECT_EQ(editor.focusOuts, 1);
}

TEST(ItemDelegate, PressOnTheCheckBoxFlipsTheCheckState)
{
    WindowSystem ws;
    BaseWindow host;
    CkuvItemDelegate d;
    CkuvCommonItemModel m(1, 1);
    // The item goes into the model through setItem. The pointer is kept to switch the check box
    // off at the end.
    CkuvCommonItem *item = new CkuvCommonItem("check me");
    item->setCheckable(true);
    item->setData(CkuvVariant(1), KUV::CheckStateRole);
    m.setItem(0, 0, item);
    const CkuvStyleOptionViewItem o = itemOption(CkuvRect(0, 0, 200, 30));
    // The delegate is asked where the box lies, so the test does not depend on its size. A point
    // half its width in and at 15, half the item's height of 30, hits it: x is 6 for a box 13
    // wide.
    const CkuvRect box = d.check(o, o.rect, m.data(m.index(0, 0), KUV::CheckStateRole));
    ASSERT_TRUE(box.isValid());
    const CkuvPoint inside(box.width() / 2, 15);
    // This press is on the item but outside the box, and the release that follows is inside it.
    // Neither may be handled.
    CkuvMouseEvent far(2, CkuvPoint(150, 15), CkuvPoint(150, 15), 1, 1, 0);
    EXPECT_FALSE(d.editorEvent(&far, &m, o, m.index(0, 0)));
    CkuvMouseEvent release(3, inside, inside, 1, 0, 0);
    EXPECT_FALSE(d.editorEvent(&release, &m, o, m.index(0, 0)));
    CkuvMouseEvent on(2, inside, inside, 1, 1, 0);
    EXPECT_TRUE(d.editorEvent(&on, &m, o, m.index(0, 0)));
    // The start state 1 goes to 0. This also shows that the two refused events changed nothing:
    // had one of them flipped the state to 0 before, this press would have given 2.
    EXPECT_EQ(m.data(m.index(0, 0), KUV::CheckStateRole).toInt(), 0);
    CkuvMouseEvent twice(4, inside, inside, 1, 1, 0);
    EXPECT_TRUE(d.editorEvent(&twice, &m, o, m.index(0, 0)));
    // A double click counts as a press of its own and turns 0 into 2, so two quick clicks flip the
    // state twice.
    EXPECT_EQ(m.data(m.index(0, 0), KUV::CheckStateRole).toInt(), 2);
    item->setCheckable(false);
    // The same press that worked before is refused once the item is not checkable, although it
    // still has a check state.
    EXPECT_FALSE(d.editorEvent(&on, &m, o, m.index(0, 0)));
}
