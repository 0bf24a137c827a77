// Texts as literals, icons, colours and brushes, size policies, the items
// of item widgets, and embedded images.

#include "support/kuvuictest.h"
#include "uiconv/kuvwriteinitialization.h"

using namespace Zarvik;
using namespace kuvuitest;

// Whole literals are compared, outer quotes included, so a missing or an extra escape shows as a
// mismatch. The input goes through fromUtf8() first, and the expected octal escapes are the UTF-8
// bytes of a character, not its code point.
TEST(UiTexts, FixStringEscapesToPlainAscii)
{
    // In "Grüße" the ü is the bytes C3 BC, giving \303\274, and the ß is C3 9F, giving \303\237;
    // an octal escape ends after three digits, so the e that follows stays a letter. A line break
    // closes the literal after \n and reopens it on the next line, and CR LF gives the same single
    // \n as LF alone. The tab passes through raw while the bell becomes \007. Two question marks
    // in a row come out as ?\?, which keeps trigraphs out of the generated literal.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"", "\"\""},
        {"Grüße", "\"Gr\\303\\274\\303\\237e\""},
        {"a\nb", "\"a\\n\"\n\"b\""},
        {"a\r\nb", "\"a\\n\"\n\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"tab\tbell\a", "\"tab\tbell\\007\""},
        {"*/ ?\?=", "\"*/ ?\\?=\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fixString(CkuvString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

// The word true counts in upper or mixed case, while 1 and yes are false, so toBool() isn't a test
// for a non-empty or non-zero value.
TEST(UiTexts, ToBoolAndPropertyMap)
{
    EXPECT_TRUE(toBool(CkuvString::fromLatin1("True")));
    EXPECT_TRUE(toBool(CkuvString::fromLatin1("TRUE")));
    EXPECT_FALSE(toBool(CkuvString::fromLatin1("1")));
    EXPECT_FALSE(toBool(CkuvString::fromLatin1("yes")));

    CkuvDomDocument doc;
    // Two properties share the name text, with the values a and b in document order.
    doc.setContent(CkuvString::fromLatin1("<widget><property name=\"text\"><string>a</string></property>"
                                          "<property name=\"text\"><string>b</string></property></widget>"),
                   false);
    CkuvDomWidget w;
    w.read(doc.documentElement());
    // The map is keyed by property name, so a repeated name leaves one entry and the later
    // property replaces the earlier: two elements go in, size() is 1 and text gives b. A name that
    // isn't there gives a null pointer, which a caller has to check before following it.
    const CkuvHash<CkuvString, CkuvDomProperty *> map = propertyMap(w.elementProperty());
    EXPECT_EQ(map.size(), 1);
    EXPECT_EQ(map.value(CkuvString::fromLatin1("text"))->elementString()->text().toStdString(), "b");
    EXPECT_EQ(map.value(CkuvString::fromLatin1("none")), nullptr);
}

// Variable numbers are part of what is checked. b1 and b2 share icon, b3 gets icon1, b4 icon2 and
// b6 icon4, which leaves icon3 for b5.
TEST(UiIcons, DeclaredOncePerFunctionAndShared)
{
    // The two differ in the resource attribute alone, which doesn't count when icons are compared.
    // The element name chooses the arguments: normaloff becomes Normal with Off, activeon becomes
    // Active with On.
    const std::string icon = "<iconset resource=\"r1\"><normaloff>a.png</normaloff><activeon>ä.png</activeon></iconset>";
    const std::string same = "<iconset resource=\"r2\"><normaloff>a.png</normaloff><activeon>ä.png</activeon></iconset>";
    // After the shared pair come a theme without files, two themes with a fallback file and an
    // icon given as bare text. The order of the buttons matters: a new icon in between would shift
    // the numbers in the expected names.
    const Compiled c = compile(form(W("ZPushButton", "b1", P("icon", icon)) + W("ZPushButton", "b2", P("icon", same)) +
                                    W("ZPushButton", "b3", P("icon", "<iconset theme=\"edit-copy\"/>")) +
                                    W("ZPushButton", "b4", P("icon", "<iconset theme=\"t\"><normaloff>x</normaloff></iconset>")) +
                                    W("ZPushButton", "b5", P("icon", "<iconset theme=\"u\"><normalon>y</normalon></iconset>")) +
                                    W("ZPushButton", "b6", P("icon", "<iconset>plain.png</iconset>"))));
    const std::string body = setupBody(c);
    // The declaration stands right before its first use, after the button's own setName(). In
    // UTF-8 ä is C3 A4, hence \303\244 in the path.
    EXPECT_NE(body.find("    b1->setName(std::string(u8\"b1\"));\n"
                        "    CkuvIcon icon;\n"
                        "    icon.addFile(std::string(\"a.png\"), CkuvSize(), CkuvIcon::Normal, CkuvIcon::Off);\n"
                        "    icon.addFile(std::string(\"\\303\\244.png\"), CkuvSize(), CkuvIcon::Active, CkuvIcon::On);\n"
                        "    b1->setIcon(icon);\n"),
              std::string::npos)
        << body;
    // Nothing stands between setName() and setIcon(): an equal icon that is already declared is
    // used again, without a second declaration or more addFile() calls.
    EXPECT_NE(body.find("    b2->setName(std::string(u8\"b2\"));\n    b2->setIcon(icon);\n"), std::string::npos);
    // With no file to fall back on, the theme icon is built in the declaration itself, without a
    // hasThemeIcon() test.
    EXPECT_NE(body.find("    CkuvIcon icon1(CkuvIcon::fromTheme(std::string(\"edit-copy\")));\n"), std::string::npos);
    // With a fallback the variable has to be declared before the branch, so that both arms can
    // fill it and setIcon() can still use it afterwards. The first such icon also declares
    // iconThemeName with its type.
    EXPECT_NE(body.find("    CkuvIcon icon2;\n"
                        "    std::string iconThemeName = std::string(\"t\");\n"
                        "    if (CkuvIcon::hasThemeIcon(iconThemeName)) {\n"
                        "    icon2 = CkuvIcon::fromTheme(iconThemeName);\n"
                        "    } else {\n"
                        "    icon2.addFile(std::string(\"x\"), CkuvSize(), CkuvIcon::Normal, CkuvIcon::Off);\n"
                        "    }\n"),
              std::string::npos)
        << body;
    // The next theme icon with a fallback assigns to the existing iconThemeName, since a second
    // declaration in the same function wouldn't compile. The four spaces directly before the name
    // keep this search from matching the typed declaration, where std::string comes in between.
    EXPECT_NE(body.find("    iconThemeName = std::string(\"u\");\n"), std::string::npos);
    // An icon of a bare file name is declared too, so its name exists.
    EXPECT_NE(body.find("    CkuvIcon icon4;\n"
                        "    icon4.addFile(std::string(\"plain.png\"), CkuvSize(), CkuvIcon::Normal, CkuvIcon::Off);\n"
                        "    b6->setIcon(icon4);\n"),
              std::string::npos)
        << body;
}

// The C++ compiler joins adjacent string literals, so splitting a long path leaves its value
// unchanged.
TEST(UiIcons, LongTextsAreSplitIntoChunks)
{
    const std::string path(3000, 'p');
    const Compiled c = compile(form(W("ZPushButton", "b", P("icon", "<iconset><normaloff>" + path + "</normaloff></iconset>"))));
    // A chunk holds 1025 characters, so 3000 split into 1025, 1025 and 950; substr(2050) starts
    // after the two full chunks and takes the rest. Continuation lines are indented by eight
    // spaces.
    const std::string expected = "std::string(\"" + path.substr(0, 1025) + "\"\n        \"" + path.substr(1025, 1025) +
                                 "\"\n        \"" + path.substr(2050) + "\")";
    EXPECT_NE(c.code.find("icon.addFile(" + expected + ", CkuvSize()"), std::string::npos);
}

TEST(UiColours, PalettesBrushesAndGradients)
{
    // Green and blue are fixed at 2 and 3, so the red value identifies a colour in the output.
    // Without an alpha argument the attribute is missing and the generated alpha is 255.
    const auto color = [](int r, const char *alpha = nullptr) {
        return std::string("<color") + (alpha ? std::string(" alpha=\"") + alpha + "\"" : std::string()) + "><red>" +
               std::to_string(r) + "</red><green>2</green><blue>3</blue></color>";
    };
    // Bare colours take their position as role number: the first becomes role 0, the second role
    // 1. The colorrole without a role attribute, red 8, adds nothing. Dense4Pattern gives a brush
    // built from its colour alone, and an unknown gradient type gives a default-constructed brush.
    const std::string group =
        "<active>" + color(1) + color(4) + "<colorrole role=\"Window\"><brush>" + color(9) +
        "</brush></colorrole><colorrole><brush>" + color(8) + "</brush></colorrole>"
        "<colorrole role=\"Base\"><brush brushstyle=\"Dense4Pattern\">" + color(7, "0") + "</brush></colorrole>"
        "<colorrole role=\"Text\"><brush brushstyle=\"LinearGradientPattern\"><gradient type=\"LinearGradient\" "
        "startx=\"0\" starty=\"0.5\" endx=\"1\" endy=\"1\" coordinatemode=\"ObjectBoundingMode\" spread=\"PadSpread\">"
        "<gradientstop position=\"0\">" + color(1) + "</gradientstop><gradientstop position=\"1\">" + color(2) +
        "</gradientstop></gradient></brush></colorrole>"
        "<colorrole role=\"Light\"><brush brushstyle=\"RadialGradientPattern\"><gradient type=\"Nonsense\"/></brush>"
        "</colorrole></active>";
    // Window repeats the opaque colour 9 of the first palette, and Dark has the same colour with
    // alpha 0. The last role name is no identifier, so it can't be written after CkuvPalette:: and
    // is left out.
    const std::string second = "<inactive><colorrole role=\"Window\"><brush>" + color(9) + "</brush></colorrole>"
                               "<colorrole role=\"Dark\"><brush>" + color(9, "0") + "</brush></colorrole>"
                               "<colorrole role=\"Evil); x(\"><brush>" + color(9) + "</brush></colorrole></inactive>";
    const Compiled c = compile(form(W("ZLabel", "a", P("palette", "<palette>" + group + "</palette>")) +
                                    W("ZLabel", "b", P("palette", "<palette>" + second + "</palette>"))));
    const std::string body = setupBody(c);
    // One search string covers the block from the declaration to setPalette(), so an extra
    // statement in between fails the test; this also shows that red 8 is absent. Brushes are
    // numbered as they are declared: red 9 is brush, red 7 is brush1, the gradient is brush2 and
    // the unknown gradient is brush3. The gradient has its spread, mode and stops set before
    // brush2 is made from it.
    EXPECT_NE(body.find("    CkuvPalette palette;\n"
                        "    palette.setColor(CkuvPalette::Active, static_cast<CkuvPalette::ColorRole>(0), CkuvRgba(1, 2, 3,255));\n"
                        "    palette.setColor(CkuvPalette::Active, static_cast<CkuvPalette::ColorRole>(1), CkuvRgba(4, 2, 3,255));\n"
                        "    CkuvBrush brush(CkuvRgba(9, 2, 3,255));\n"
                        "    palette.setBrush(CkuvPalette::Active, CkuvPalette::Window, brush);\n"
                        "    CkuvBrush brush1(CkuvRgba(7, 2, 3,0));\n"
                        "    palette.setBrush(CkuvPalette::Active, CkuvPalette::Base, brush1);\n"
                        "    CkuvLinearGradient gradient(0, 0.5, 1, 1);\n"
                        "    gradient.setSpread(CkuvGradient::PadSpread);\n"
                        "    gradient.setCoordinateMode(CkuvGradient::ObjectBoundingMode);\n"
                        "    gradient.setColorAt(0, CkuvRgba(1, 2, 3,255));\n"
                        "    gradient.setColorAt(1, CkuvRgba(2, 2, 3,255));\n"
                        "    CkuvBrush brush2(gradient);\n"
                        "    palette.setBrush(CkuvPalette::Active, CkuvPalette::Text, brush2);\n"
                        "    CkuvBrush brush3;\n"
                        "    palette.setBrush(CkuvPalette::Active, CkuvPalette::Light, brush3);\n"
                        "    a->setPalette(palette);\n"),
              std::string::npos)
        << body;
    // The second palette shares the opaque solid brush; a transparent one of
    // the same colour gets its own.
    EXPECT_NE(body.find("    CkuvPalette palette1;\n"
                        "    palette1.setBrush(CkuvPalette::Inactive, CkuvPalette::Window, brush);\n"
                        "    CkuvBrush brush4(CkuvRgba(9, 2, 3,0));\n"
                        "    palette1.setBrush(CkuvPalette::Inactive, CkuvPalette::Dark, brush4);\n"
                        "    b->setPalette(palette1);\n"),
              std::string::npos)
        << body;
    EXPECT_NE(c.errors.find("gradient type 'Nonsense'"), std::string::npos);
    // The rejected role reaches the errors but not the code: the block of palette1 above goes
    // straight from Dark to setPalette().
    EXPECT_NE(c.errors.find("colour role 'Evil); x('"), std::string::npos);
}

TEST(UiSizePolicies, SharedByEqualPolicies)
{
    // The vertical stretch is fixed at 0, so policies from this helper differ in their size types
    // or their horizontal stretch.
    const auto policy = [](const char *attributes, int horizontal) {
        return P("sizePolicy", std::string("<sizepolicy ") + attributes + "><horstretch>" +
                                   std::to_string(horizontal) + "</horstretch><verstretch>0</verstretch></sizepolicy>");
    };
    // a and b are equal and share sizePolicy; c differs from them in the stretch alone, which is
    // enough for its own sizePolicy1. d gives its types as the numbers 7 and 1 in child elements
    // instead of as names in attributes. For e, "A;" is no identifier.
    const Compiled c = compile(form(W("ZLabel", "a", policy("hsizetype=\"Expanding\" vsizetype=\"Fixed\"", 0)) +
                                    W("ZLabel", "b", policy("hsizetype=\"Expanding\" vsizetype=\"Fixed\"", 0)) +
                                    W("ZLabel", "c", policy("hsizetype=\"Expanding\" vsizetype=\"Fixed\"", 1)) +
                                    W("ZLabel", "d", P("sizePolicy", "<sizepolicy><hsizetype>7</hsizetype>"
                                                                     "<vsizetype>1</vsizetype></sizepolicy>")) +
                                    W("ZLabel", "e", policy("hsizetype=\"A;\" vsizetype=\"B\"", 2))));
    const std::string body = setupBody(c);
    // The stretches belong to the shared policy, but height-for-width is read back from the
    // widget, so the widget keeps the value it already has.
    EXPECT_NE(body.find("    CkuvSizePolicy sizePolicy(CkuvSizePolicy::Expanding, CkuvSizePolicy::Fixed);\n"
                        "    sizePolicy.setHorizontalStretch(0);\n"
                        "    sizePolicy.setVerticalStretch(0);\n"
                        "    sizePolicy.setHeightForWidth(a->sizePolicy().hasHeightForWidth());\n"
                        "    a->setSizePolicy(sizePolicy);\n"),
              std::string::npos);
    // The shared variable needs this one flag refreshed before b takes it; without the line b
    // would get the value read from a.
    EXPECT_NE(body.find("    sizePolicy.setHeightForWidth(b->sizePolicy().hasHeightForWidth());\n"
                        "    b->setSizePolicy(sizePolicy);\n"),
              std::string::npos);
    EXPECT_NE(body.find("    CkuvSizePolicy sizePolicy1(CkuvSizePolicy::Expanding, CkuvSizePolicy::Fixed);\n"
                        "    sizePolicy1.setHorizontalStretch(1);\n"),
              std::string::npos);
    EXPECT_NE(body.find("    CkuvSizePolicy sizePolicy2(static_cast<CkuvSizePolicy::Policy>(7), "
                        "static_cast<CkuvSizePolicy::Policy>(1));\n"),
              std::string::npos);
    // The semicolon right after the name shows that no size types are passed: one unusable name
    // drops both, although B alone would be an identifier.
    EXPECT_NE(body.find("    CkuvSizePolicy sizePolicy3;\n"), std::string::npos);
}

TEST(UiItems, ComboListAndTreeWidgets)
{
    const auto item = [](const std::string &props, const std::string &children = std::string()) {
        return "<item>" + props + children + "</item>";
    };
    const std::string text = P("text", "<string>One</string>");
    // The combo box has an item with text, an empty one and one with an icon, and the second combo
    // box has nothing but an empty item. In the tree, the outer item has two texts in a row, and
    // its child has the icon before the text.
    const Compiled c = compile(form(
        W("ZComboBox", "combo", item(text) + item("") + item(text + P("icon", "<iconset><normaloff>i.png</normaloff></iconset>"))) +
        W("ZComboBox", "empty", item("")) + W("ZListWidget", "list", item(text) + item(P("icon", "<pixmap>p.png</pixmap>"))) +
        W("ZTreeWidget", "tree",
          "<column>" + P("text", "<string>A</string>") + P("icon", "<iconset><normaloff>h.png</normaloff></iconset>") +
              "</column>" + item(P("text", "<string>x</string>") + P("text", "<string>y</string>"),
                                 item(P("icon", "<pixmap>c.png</pixmap>") + P("text", "<string>z</string>"))))));
    // The whole body is compared, so what is missing counts too: the empty combo item gives no
    // addItem(), and the box with just an empty item gets no clear(). In the tree a further text
    // moves on one column, so x goes to 0 and y to 1, while the icon before z shares column 0 with
    // it. List and tree items share one numbering, and a child takes its parent's variable as
    // constructor argument, so the parent has to be created first.
    EXPECT_EQ(translateBody(c),
              "    combo->clear();\n"
              "    combo->addItem(\"One\");\n"
              "    CkuvIcon icon;\n"
              "    icon.addFile(std::string(\"i.png\"), CkuvSize(), CkuvIcon::Normal, CkuvIcon::Off);\n"
              "    combo->addItem(icon, \"One\");\n"
              "    list->clear();\n"
              "\n    CkuvListWidgetItem *__item = new CkuvListWidgetItem(list);\n"
              "    __item->setText(\"One\");\n"
              "\n    CkuvListWidgetItem *__item1 = new CkuvListWidgetItem(list);\n"
              "    __item1->setIcon(CkuvImage(std::string(u8\"p.png\")));\n"
              "    tree->headerItem()->setText(0, \"A\");\n"
              "    tree->clear();\n"
              "\n    CkuvTreeWidgetItem *__item2 = new CkuvTreeWidgetItem(tree);\n"
              "    __item2->setText(0, \"x\");\n"
              "    __item2->setText(1, \"y\");\n"
              "    tree->setExpanded(__item2, true);\n"
              "\n    CkuvTreeWidgetItem *__item3 = new CkuvTreeWidgetItem(__item2);\n"
              "    __item3->setIcon(0, CkuvImage(std::string(u8\"c.png\")));\n"
              "    __item3->setText(0, \"z\");\n");
    // The header's icon is set in setupUi, its text in translateUi. The name is icon1 although
    // icon is declared in the other function, so the numbering runs across both.
    EXPECT_NE(setupBody(c).find("    CkuvIcon icon1;\n"
                                "    icon1.addFile(std::string(\"h.png\"), CkuvSize(), CkuvIcon::Normal, CkuvIcon::Off);\n"
                                "    tree->headerItem()->setIcon(tree->headerItem()->childCount() - 1, icon1);\n"),
              std::string::npos)
        << c.code;
}

TEST(UiItems, LegacyTablesAndDataTables)
{
    // The strings are the connection first and the table second.
    const auto db = [](const std::string &strings) {
        return P("database", "<stringlist>" + strings + "</stringlist>");
    };
    // "(default)" selects the form of the code that names no connection. off has usable strings
    // but switches its code off through frameworkCode, bad has a connection that can't begin a
    // variable name, and half lacks the table.
    const Compiled c = compile(form(
        W("Z3Table", "t") +
        W("Z3Table", "t2", "<column>" + P("text", "<string>c</string>") + P("pixmap", "<pixmap>p</pixmap>") +
                               "</column><row>" + P("text", "<string>r</string>") + "</row>") +
        W("Z3DataTable", "dt", db("<string>(default)</string><string>orders</string>")) +
        W("Z3DataBrowser", "db", db("<string>main</string><string>orders</string>")) +
        W("Z3DataTable", "off", P("frameworkCode", "<bool>false</bool>") + db("<string>(default)</string><string>x</string>")) +
        W("Z3DataTable", "bad", db("<string>a; b</string><string>x</string>")) +
        W("Z3DataTable", "half", db("<string>(default)</string>"))));
    const std::string body = setupBody(c);
    EXPECT_NE(body.find("    t->setNumCols(0);\n"), std::string::npos);
    // The sqlCursor() test leaves a cursor alone that the widget already has. On the default
    // connection the cursor is made from the table name alone.
    EXPECT_NE(body.find("    if (!dt->sqlCursor()) {\n"
                        "        dt->setSqlCursor(new CkuvSqlCursor(\"orders\"), false, true);\n"
                        "        dt->refresh(CkuvDataTable::RefreshAll);\n"
                        "    }\n"),
              std::string::npos);
    // The connection is written as a variable with the suffix Connection, main becoming
    // mainConnection, which is why its name has to be an identifier.
    EXPECT_NE(body.find("    if (!db->sqlCursor()) {\n"
                        "        db->setSqlCursor(new CkuvSqlCursor(\"orders\", true, mainConnection), true);\n"
                        "        db->refresh();\n"
                        "    }\n"),
              std::string::npos);
    EXPECT_EQ(body.find("off->setSqlCursor"), std::string::npos);
    EXPECT_EQ(body.find("bad->setSqlCursor"), std::string::npos);
    // One message each for bad and half; off is skipped without one.
    EXPECT_EQ(c.errors, "invalid database connection\ninvalid database connection\n");
    // An empty table gets explicit zero counts, the columns in setupUi and the rows here. The one
    // row of t2 makes its count 1 and its label goes to section 0, after the count is set. A
    // column with a pixmap passes the image before the text.
    EXPECT_EQ(translateBody(c),
              "    t->setNumRows(0);\n"
              "    t2->horizontalHeader()->setLabel(0, CkuvImage(std::string(u8\"p\")), \"c\");\n"
              "    t2->setNumRows(1);\n"
              "    t2->verticalHeader()->setLabel(0, \"r\");\n");
}

TEST(UiImages, EnumerationDataAndIconFunction)
{
    // Two digits per byte, from 00 to 0c. Thirteen bytes are one more than the twelve on an output
    // line, so the last one wraps.
    std::string hex;
    for (int i = 0; i < 13; ++i)
        hex += "0" + std::string(1, "0123456789abcdef"[i]);
    // After XML unescaping the format of second is a\"b, whose backslash and quote both need
    // escaping in the generated call. The remaining images have an empty name, an odd number of
    // digits, digits that aren't hexadecimal, a length of 99999999 with a single byte of data, and
    // no data at all.
    const Compiled c = compile(form(
        W("ZLabel", "l", P("pixmap", "<pixmap>first</pixmap>")),
        "<images><image name=\"first\"><data format=\"PNG\" length=\"13\">" + hex + "</data></image>"
        "<image name=\"second\"><data format=\"a\\&quot;b\" length=\"1\">ff</data></image>"
        "<image name=\"\"><data format=\"PNG\">00</data></image>"
        "<image name=\"odd\"><data format=\"PNG\">abc</data></image>"
        "<image name=\"nohex\"><data format=\"PNG\">zz</data></image>"
        "<image name=\"packed\"><data format=\"XPM.GZ\" length=\"99999999\">00</data></image>"
        "<image name=\"nodata\"/></images>"));
    // A pixmap named like an embedded image becomes a call of the generated icon() instead of a
    // CkuvImage built from a path.
    EXPECT_NE(setupBody(c).find("    l->setPixmap(icon(first_ID));\n"), std::string::npos);
    // The enumerators, the arrays and the cases must name the same images, here first and second;
    // the others appear in none of them. unknown_ID closes the enumeration and has no case, so it
    // ends in the default branch with an empty pixmap.
    EXPECT_NE(c.code.find("\nprotected:\n    enum IconID\n    {\n        first_ID,\n        second_ID,\n"
                          "        unknown_ID\n    };\n"
                          "    static CkuvPixmap icon(IconID id)\n    {\n"
                          "    static const unsigned char first_data[] = { \n"
                          "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b,\n"
                          "    0x0c\n};\n\n"
                          "    static const unsigned char second_data[] = { \n    0xff\n};\n\n"
                          "    switch (id) {\n"
                          "        case first_ID:  { CkuvImage img; img.loadFromData(first_data, sizeof(first_data), "
                          "\"PNG\"); return CkuvPixmap::fromImage(img); }\n"
                          "        case second_ID:  { CkuvImage img; img.loadFromData(second_data, sizeof(second_data), "
                          "\"a\\\\\\\"b\"); return CkuvPixmap::fromImage(img); }\n"
                          "        default: return CkuvPixmap();\n"
                          "    } // switch\n    } // icon\n\n};\n"),
              std::string::npos)
        << c.code;
    for (const char *name : {"odd", "nohex", "packed", "nodata"})
        EXPECT_NE(c.errors.find(std::string("image '") + name + "' left out"), std::string::npos) << name;

    // Without images the class gets neither the enumeration nor the function, and so no protected
    // section.
    const Compiled none = compile(form(""));
    EXPECT_EQ(none.code.find("protected:"), std::string::npos);
}
