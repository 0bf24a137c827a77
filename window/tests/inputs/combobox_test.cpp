// The combo box: items, the current choice and its signals, findData, the
// value properties the item editors use, keys, the drop-down list, drawing.

#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvstyleoption.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/inputs/kuvcombobox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {
void fill(CkuvComboBox &box, std::initializer_list<const char *> texts)
{
    for (const char *t : texts)
        box.insertItem(box.count(), CkuvIcon(), t, CkuvVariant());
}
} // namespace

TEST(ComboBox, ItemsAndTheCurrentChoice)
{
    WindowSystem ws;
    CkuvComboBox box;
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), "");
    std::vector<int> changes;
    CkuvConnection::connection(&box, "currentIndexChanged(int)", nullptr, [&changes](int i) { changes.push_back(i); });
    fill(box, {"使用", "不用"});
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.currentText(), "使用");
    // Inserting before the current item keeps that item current.
    box.insertItem(0, CkuvIcon(), "first", CkuvVariant(7));
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.itemData(0), CkuvVariant(7));
    EXPECT_EQ(box.itemData(0, CkuvComboBox::TextRole).toStdString(), "first");
    box.insertItem(99, CkuvIcon(), "last", CkuvVariant());
    EXPECT_EQ(box.itemText(3), "last");
    EXPECT_EQ(box.itemText(4), "");

    box.setCurrentIndex(2);
    box.setCurrentIndex(2);
    box.setCurrentIndex(9); // ignored
    EXPECT_EQ(box.currentText(), "不用");
    box.setCurrentIndex(-1);
    EXPECT_EQ(box.currentText(), "");
    EXPECT_EQ(changes, (std::vector<int>{0, 1, 2, -1}));

    // findData: texts through role 0, case by flag 0x10, user data by role.
    EXPECT_EQ(box.findData(CkuvVariant(std::string("不用")), 0, KUV::MatchCaseSensitive), 2);
    EXPECT_EQ(box.findData(CkuvVariant(std::string("FIRST")), 0, KUV::MatchCaseSensitive), -1);
    EXPECT_EQ(box.findData(CkuvVariant(std::string("FIRST")), 0, KUV::MatchExactly), 0);
    EXPECT_EQ(box.findData(CkuvVariant(7)), 0);
    EXPECT_EQ(box.findData(CkuvVariant(8)), -1);

    box.setEditable(false);
    box.setFrame(false);
    EXPECT_FALSE(box.hasFrame());
    CkuvStyleOptionComboBox opt;
    box.setCurrentIndex(1);
    box.initStyleOption(&opt);
    EXPECT_FALSE(opt.frame);
    EXPECT_EQ(opt.currentText, "使用");
}

TEST(ComboBox, ValuePropertiesOfTheItemEditors)
{
    WindowSystem ws;
    CkuvComboBox flag;
    fill(flag, {"False", "True"});
    // A bool value written as the current item picks False or True.
    EXPECT_TRUE(flag.setProperty("currentItem", CkuvVariant(true)));
    EXPECT_EQ(flag.currentText(), "True");
    EXPECT_EQ(flag.property("currentItem").toInt(), 1);

    CkuvComboBox any;
    EXPECT_TRUE(any.setProperty("contents", CkuvVariant(std::string("Mould 3"))));
    EXPECT_EQ(any.currentText(), "Mould 3");
    EXPECT_EQ(any.count(), 1);
    EXPECT_TRUE(any.setProperty("contents", CkuvVariant(std::string("Mould 3"))));
    EXPECT_EQ(any.count(), 1);
    EXPECT_EQ(any.property("contents").toStdString(), "Mould 3");
    EXPECT_TRUE(any.findProperty("geometry"));
}

TEST(ComboBox, KeysAndTheDropDownList)
{
    WindowSystem ws;
    Host host;
    host.setGeometry(0, 0, 300, 200);
    CkuvComboBox *box = new CkuvComboBox(&host);
    box->setGeometry(10, 10, 120, 26);
    fill(*box, {"Manual", "Semi", "Auto"});
    host.show();
    CkuvApplication::setActiveWindow(&host);
    box->setFocus();
    std::vector<int> activated;
    CkuvConnection::connection(box, "activated(int)", nullptr, [&activated](int i) { activated.push_back(i); });
    key(box, 0x1015);
    key(box, 0x1015);
    key(box, 0x1015); // already the last
    EXPECT_EQ(box->currentText(), "Auto");
    key(box, 0x1013);
    EXPECT_EQ(box->currentText(), "Semi");
    EXPECT_EQ(activated, (std::vector<int>{1, 2, 1}));

    press(box, 20, 10);
    ASSERT_TRUE(box->isPopupVisible());
    flush();
    ws.savePng("combobox-open.png");
    CkuvWidget *list = CkuvApplication::activePopupWidget();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->geometry().top(), 36);
    // A release on the third row chooses it and closes the list.
    const int row = list->height() / 3;
    mouse(list, 3, 10, 2 * row + row / 2, 1, 0);
    EXPECT_FALSE(box->isPopupVisible());
    EXPECT_EQ(box->currentText(), "Auto");
    EXPECT_EQ(activated.back(), 2);

    // Escape closes the list without a choice.
    box->showPopup();
    key(list, 0x1000);
    EXPECT_FALSE(box->isPopupVisible());
    EXPECT_EQ(box->currentText(), "Auto");
    // An empty box opens nothing.
    CkuvComboBox empty(&host);
    empty.showPopup();
    EXPECT_FALSE(empty.isPopupVisible());
}

TEST(ComboBoxDraw, FrameArrowAndText)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 300, 80);
    CkuvComboBox *box = new CkuvComboBox(&host);
    box->setGeometry(10, 10, 150, 28);
    fill(*box, {"Injection"});
    host.show();
    flush();
    ws.savePng("combobox.png");
    EXPECT_FALSE(isHost(ws.logicalPixel(12, 12)));
    EXPECT_TRUE(isHost(ws.logicalPixel(5, 5)));
    // Some text is drawn at the left of the field, in the text colour.
    bool inked = false;
    const kuint32 text = paletteColour(CkuvPalette::Text);
    for (int x = 14; x < 80 && !inked; ++x)
        for (int y = 14; y < 34 && !inked; ++y)
            inked = ws.logicalPixel(x, y) == text;
    EXPECT_TRUE(inked);
    const CkuvSize hint = box->sizeHint();
    EXPECT_GT(hint.width(), 40);
    EXPECT_EQ(box->minimumSizeHint(), hint);
}

// The current item's icon sits at the leading end of the field and the text
// moves past it, by the icon's width and 4.
TEST(ComboBoxDraw, CurrentIconBeforeTheText)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 300, 100);
    CkuvImage square(16, 16, KUV::FormatArgb32);
    square.fill(CkuvRgba(0xff, 0x00, 0xff));
    CkuvComboBox *plain = new CkuvComboBox(&host);
    plain->setGeometry(10, 10, 150, 28);
    fill(*plain, {"Injection"});
    CkuvComboBox *marked = new CkuvComboBox(&host);
    marked->setGeometry(10, 50, 150, 28);
    marked->addItem(CkuvIcon(square), "Injection");
    host.show();
    flush();
    ws.savePng("combobox-icon.png");

    CkuvStyleOptionComboBox opt;
    marked->initStyleOption(&opt);
    EXPECT_FALSE(opt.currentIcon.isNull());
    ASSERT_EQ(opt.iconSize, CkuvSize(16, 16));
    const CkuvRect edit = marked->style()->subControlRect(CkuvBaseStyle::ComplexComboBox, &opt,
                                                          CkuvBaseStyle::SubComboBoxEditField, marked);
    // The icon is centred in the first 20 columns of the field.
    const int midY = 50 + edit.top() + edit.height() / 2;
    EXPECT_EQ(ws.logicalPixel(10 + edit.left() + 10, midY), 0xFFFF00FFu);
    EXPECT_EQ(ws.logicalPixel(10 + edit.left() + 2, midY), 0xFFFF00FFu);
    EXPECT_EQ(ws.logicalPixel(10 + edit.left() + 17, midY), 0xFFFF00FFu);
    EXPECT_NE(ws.logicalPixel(10 + edit.left() + 18, midY), 0xFFFF00FFu);
    EXPECT_NE(ws.logicalPixel(10 + edit.left() + 10, 10 + edit.top() + edit.height() / 2), 0xFFFF00FFu);

    // The first inked column of the same text, with and without the icon.
    const kuint32 text = paletteColour(CkuvPalette::Text);
    auto firstInk = [&](int top) {
        for (int x = 10 + edit.left(); x < 160; ++x)
            for (int y = top + edit.top(); y <= top + edit.bottom(); ++y)
                if (ws.logicalPixel(x, y) == text)
                    return x;
        return -1;
    };
    const int plainInk = firstInk(10);
    ASSERT_GT(plainInk, 0);
    EXPECT_EQ(firstInk(50), plainInk + 20);
}

// The calls a generated form's translateUi makes: clear, then addItem with
// and without an icon; running it again gives the same items, not twice.
TEST(ComboBox, AddItemAndClearAsGeneratedFormsUseThem)
{
    WindowSystem ws;
    CkuvComboBox box;
    std::vector<int> changes;
    CkuvConnection::connection(&box, "currentIndexChanged(int)", nullptr, [&changes](int i) { changes.push_back(i); });
    box.clear(); // an empty box: nothing to announce
    EXPECT_TRUE(changes.empty());
    for (int run = 0; run < 2; ++run) {
        box.clear();
        box.addItem("bar");
        box.addItem(CkuvIcon(), "MPa", CkuvVariant(2));
        EXPECT_EQ(box.count(), 2);
        EXPECT_EQ(box.itemText(0), "bar");
        EXPECT_EQ(box.itemText(1), "MPa");
        EXPECT_EQ(box.itemData(1), CkuvVariant(2));
        EXPECT_EQ(box.currentIndex(), 0);
    }
    EXPECT_EQ(changes, (std::vector<int>{0, -1, 0}));

    box.setCurrentIndex(1);
    box.showPopup();
    ASSERT_TRUE(box.isPopupVisible());
    box.clear();
    EXPECT_FALSE(box.isPopupVisible());
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), "");
    EXPECT_EQ(box.itemText(0), "");
}
