// The form model: reading form elements into typed objects, the dispatch and
// ownership rules shared by every class, and writing the objects back.

#include "uiconv/kuvui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Zarvik;

// Feeds small pieces of XML to the typed form model and compares what the objects hold and what
// they write back. The text goes through parsed into a document, readXml fills a model object from
// its root element, and written turns the object into a document and then into text, which compact
// strips of layout. EXPECT_XML sends the expected text through the same parser and serialiser, so
// a failure means a difference in content or element order and not in formatting. The first tests
// show the shared rules on the root element, the later ones go through the other groups of
// classes, and the last reads and writes a whole form.
static CkuvDomElement parsed(CkuvDomDocument &doc, const std::string &xml)
{
    CkuvString error;
    EXPECT_TRUE(doc.setContent(CkuvString::fromStdString(xml), false, &error)) << error.toStdString();
    return doc.documentElement();
}

// The caller names T, and the root tag of the text is not compared with it: both resourceicon and
// iconset are read as CkuvDomResourceIcon below. The document is gone when this returns, so the
// tests rely on read having taken over what the object needs.
template <class T> static std::unique_ptr<T> readXml(const std::string &xml)
{
    CkuvDomDocument doc;
    std::unique_ptr<T> object(new T);
    object->read(parsed(doc, xml));
    return object;
}

// The serialiser's layout (line breaks, a blank before '>') stripped, so that
// expectations read like the forms they come from.
static std::string compact(const CkuvString &text)
{
    std::string out;
    const std::string s = text.toStdString();
    for (size_t i = 0; i < s.size(); ++i) {
        // Line breaks go wherever they stand, in text too, while a blank goes just before a
        // closing bracket or a slash. Text in a test form that contains such a pair would be
        // changed as well.
        if (s[i] == '\n' || (s[i] == ' ' && i + 1 < s.size() && (s[i + 1] == '>' || s[i + 1] == '/')))
            continue;
        out += s[i];
    }
    // An element holding one empty text node prints as an open and a close
    // tag; a parsed empty element prints as "<x/>".
    std::string result;
    // Searches for an open tag directly followed by a close tag. In <a></a> the match is at index
    // 2, the tag opens at 0, the name is a, and </a> follows at 3, so the pair is replaced by <a/>
    // and the search goes on at 7.
    size_t i = 0;
    for (size_t close; (close = out.find("></", i)) != std::string::npos;) {
        const size_t open = out.rfind('<', close);
        const std::string name = out.substr(open + 1, close - open - 1);
        const std::string end = "</" + name + ">";
        // A name with a blank, an equals sign or a quote belongs to a tag with attributes, and one
        // with a slash to a closing or already empty tag; these are left as they are. The
        // comparison with i keeps out a tag that has been copied already.
        if (open >= i && name.find_first_of(" =\"/") == std::string::npos && out.compare(close + 1, end.size(), end) == 0) {
            result += out.substr(i, close - i) + "/>";
            i = close + 1 + end.size();
        } else {
            // Copies up to and including the bracket, so the close tag behind it opens the next
            // stretch.
            result += out.substr(i, close + 1 - i);
            i = close + 1;
        }
    }
    return result + out.substr(i);
}

// With an empty tag the class chooses the element name itself. write returns an element that hangs
// nowhere, so it has to be appended to the document before the document can print it.
template <class T> static std::string written(const T &object, const char *tag = "")
{
    CkuvDomDocument doc;
    doc.appendChild(object.write(doc, CkuvString(tag)));
    return compact(doc.toString(0));
}

// Read and written back: the text must come out as it went in.
template <class T> static std::string roundTrip(const std::string &xml, const char *tag = "")
{
    return written(*readXml<T>(xml), tag);
}

static std::string str(const CkuvString &s) { return s.toStdString(); }

// The expected text passed through the same parser and serialiser, which
// settle attribute order and empty-element form.
static std::string canonical(const std::string &xml)
{
    CkuvDomDocument doc;
    parsed(doc, xml);
    return compact(doc.toString(0));
}

// Just the expected side is made canonical here. The actual side has to come from written or
// roundTrip, which have already been through compact.
#define EXPECT_XML(actual, expected) EXPECT_EQ(actual, canonical(expected))

// ---- the common pattern, shown on the root ----

TEST(UiModelPattern, NamesMatchElementsInAnyCaseAttributesExactly)
{
    // UI, Widget and AUTHOR are found in spite of their capitals. The attribute Version is not
    // taken for version, so it stays unset, while stdsetdef in its exact spelling is read.
    auto ui = readXml<CkuvDomUI>("<UI Version=\"4.0\" stdsetdef=\"1\"><Widget class=\"CkuvWidget\"/>"
                                 "<AUTHOR>me</AUTHOR></UI>");
    ASSERT_NE(ui->elementWidget(), nullptr);
    EXPECT_EQ(str(ui->elementWidget()->attributeClass()), "CkuvWidget");
    EXPECT_EQ(str(ui->elementAuthor()), "me");
    EXPECT_FALSE(ui->hasAttributeVersion());
    EXPECT_TRUE(ui->hasAttributeStdSetDef());
    EXPECT_EQ(ui->attributeStdSetDef(), 1);
}

TEST(UiModelPattern, LaterOccurrencesWin)
{
    // A single child that occurs twice is replaced and not collected: the widget is b and the
    // author is 2.
    auto ui = readXml<CkuvDomUI>("<ui><widget name=\"a\"/><author>1</author><widget name=\"b\"/>"
                                 "<author>2</author></ui>");
    ASSERT_NE(ui->elementWidget(), nullptr);
    EXPECT_EQ(str(ui->elementWidget()->attributeName()), "b");
    EXPECT_EQ(str(ui->elementAuthor()), "2");
}

TEST(UiModelPattern, MalformedIntegerAttributeIsPresentWithZero)
{
    // No number at all, one step beyond the int range at either end, empty, and with a fraction:
    // the value is 0 in these cases but the attribute counts as present. A 0 together with the
    // flag therefore does not prove that the form said 0.
    for (const char *text : {"abc", "2147483648", "-2147483649", "", "1.5"}) {
        auto ui = readXml<CkuvDomUI>(std::string("<ui stdsetdef=\"") + text + "\"/>");
        EXPECT_TRUE(ui->hasAttributeStdSetDef()) << text;
        EXPECT_EQ(ui->attributeStdSetDef(), 0) << text;
    }
    // The lowest int itself is still in range. It is written as a subtraction because 2147483648
    // does not fit an int before the minus sign is applied.
    EXPECT_EQ(readXml<CkuvDomUI>("<ui stdsetdef=\"-2147483648\"/>")->attributeStdSetDef(), -2147483647 - 1);
}

TEST(UiModelPattern, TextJoinsTheTextNodesBetweenChildren)
{
    // The author element splits the text into abc and def, which are joined with nothing in
    // between.
    auto ui = readXml<CkuvDomUI>("<ui>abc<author>x</author>def</ui>");
    EXPECT_EQ(str(ui->text()), "abcdef");
    EXPECT_EQ(str(ui->elementAuthor()), "x");
    // Written back as one text node after the children.
    EXPECT_XML(written(*ui), "<ui><author>x</author><comment></comment><exportmacro></exportmacro><class></class>"
                            "<pixmapfunction></pixmapfunction>abcdef</ui>");
}

TEST(UiModelPattern, ReadingIntoAFilledObjectMerges)
{
    CkuvDomDocument doc;
    CkuvDomUI ui;
    // read does not empty the object first. The second form gives a widget and nothing else, so
    // the widget is replaced while the custom widgets and the version stay from the first.
    ui.read(parsed(doc, "<ui version=\"4.0\"><widget name=\"a\"/><customwidgets><customwidget/></customwidgets>"
                        "text</ui>"));
    CkuvDomDocument second;
    ui.read(parsed(second, "<ui><widget name=\"b\"/></ui>"));
    EXPECT_EQ(str(ui.elementWidget()->attributeName()), "b");
    ASSERT_NE(ui.elementCustomWidgets(), nullptr);
    EXPECT_EQ(ui.elementCustomWidgets()->elementCustomWidget().size(), 1);
    EXPECT_TRUE(ui.hasAttributeVersion());
    EXPECT_EQ(str(ui.attributeVersion()), "4.0");
    // Text does not follow that rule: the second form has none, and the text of the first is gone.
    EXPECT_EQ(str(ui.text()), "");

    // Lists grow.
    CkuvDomWidget w;
    CkuvDomDocument d1, d2;
    // Child lists are added to and not replaced, so two reads with one entry each leave two.
    w.read(parsed(d1, "<widget><widget/><zorder>a</zorder></widget>"));
    w.read(parsed(d2, "<widget><widget/><zorder>b</zorder></widget>"));
    EXPECT_EQ(w.elementWidget().size(), 2);
    EXPECT_EQ(w.elementZOrder().size(), 2);
}

TEST(UiModelPattern, WriteTagNames)
{
    CkuvDomUI ui;
    // The five text children are written although nothing was set, whereas the widget and the
    // other child objects are left out until they exist.
    EXPECT_XML(written(ui), "<ui><author></author><comment></comment><exportmacro></exportmacro><class></class>"
                           "<pixmapfunction></pixmapfunction></ui>");
    // A tag that is passed in gets lowered: UI becomes ui and AddAction becomes addaction. Without
    // one the class uses its own name, such as layoutitem.
    EXPECT_EQ(written(ui, "UI").substr(0, 4), "<ui>");
    EXPECT_XML(written(CkuvDomLayoutItem()), "<layoutitem/>");
    EXPECT_XML(written(CkuvDomGradientStop()), "<gradientstop/>");
    EXPECT_XML(written(CkuvDomActionRef(), "AddAction"), "<addaction/>");

    // Each valued child holds one (empty) text node.
    CkuvDomDocument doc;
    const CkuvDomElement e = ui.write(doc, CkuvString());
    const CkuvDomNode author = e.firstChild();
    EXPECT_EQ(str(author.toElement().tagName()), "author");
    EXPECT_TRUE(author.firstChild().isText());
    // write makes the element but puts it into no tree; that is left to the caller.
    EXPECT_TRUE(e.parentNode().isNull());
}

TEST(UiModelPattern, NegativeIntegerAttributeWritten)
{
    auto ui = readXml<CkuvDomUI>("<ui stdsetdef=\"-1\"/>");
    // Looks at the attribute on the element itself, so neither the serialiser nor compact plays a
    // part.
    CkuvDomDocument doc;
    EXPECT_EQ(str(ui->write(doc, CkuvString()).attribute(CkuvString("stdsetdef"))), "-1");
}

TEST(UiModelPattern, ClearAllResetsAttributesAndChildrenButKeepsValuedText)
{
    auto ui = readXml<CkuvDomUI>("<ui version=\"4.0\" stdsetdef=\"3\"><author>me</author><widget/><tabstops/>"
                                 "<connections/>t</ui>");
    // clear(false) drops the child objects and leaves attributes and text. clear(true) resets
    // those as well, the numbers going back to 0. The author outlasts both calls, so an object
    // that is cleared and read again still has its old valued strings unless the new form gives
    // them.
    ui->clear(false);
    EXPECT_EQ(ui->elementWidget(), nullptr);
    EXPECT_TRUE(ui->hasAttributeVersion());
    EXPECT_EQ(str(ui->text()), "t");
    ui->clear(true);
    EXPECT_FALSE(ui->hasAttributeVersion());
    EXPECT_FALSE(ui->hasAttributeStdSetDef());
    EXPECT_EQ(ui->attributeStdSetDef(), 0);
    EXPECT_EQ(ui->elementWidget(), nullptr);
    EXPECT_EQ(ui->elementTabStops(), nullptr);
    EXPECT_EQ(ui->elementConnections(), nullptr);
    EXPECT_EQ(str(ui->elementAuthor()), "me");
    EXPECT_EQ(str(ui->text()), "");
}

TEST(UiModelPattern, SettersTakeOwnershipAndReplaceLists)
{
    CkuvDomUI ui;
    ui.setElementWidget(new CkuvDomWidget);
    ui.setElementWidget(new CkuvDomWidget); // the first is deleted (checked by the leak sanitizer)
    ui.setElementWidget(ui.elementWidget()); // storing the held object again keeps it
    ASSERT_NE(ui.elementWidget(), nullptr);
    // Reads from the object after it was stored over itself. A setter that deleted the old pointer
    // without comparing would leave a dangling one here.
    EXPECT_TRUE(ui.elementWidget()->elementWidget().isEmpty());
    CkuvDomProperty p;
    p.setElementFont(new CkuvDomFont);
    p.setElementFont(p.elementFont());
    ASSERT_NE(p.elementFont(), nullptr);
    // The same check for a class that holds one of several kinds of value, where setting a value
    // also means dropping the former one.
    EXPECT_EQ(p.elementFont()->elementPointSize(), 0);
    ui.setElementWidget(nullptr);
    EXPECT_EQ(ui.elementWidget(), nullptr);

    CkuvDomWidget w;
    CkuvList<CkuvDomWidget *> children;
    children.append(new CkuvDomWidget);
    w.setElementWidget(children);
    // Copied before the list is replaced. The list setter does not delete the former children,
    // unlike the setter for a single child, so without this copy nothing could reach the child to
    // delete it.
    CkuvList<CkuvDomWidget *> former = w.elementWidget();
    w.setElementWidget(CkuvList<CkuvDomWidget *>());
    EXPECT_TRUE(w.elementWidget().isEmpty());
    // The former list left the widget's ownership.
    ASSERT_EQ(former.size(), 1);
    delete former.first();
}

// ---- widgets, layouts, layout items ----

TEST(UiModelWidgets, LayoutWritesPropertiesBeforeItemsAndIgnoresLayoutItemTag)
{
    // Of the three cells two are kept, because a layout reads children called item and passes over
    // layoutitem. The property stands last in this text and first in the written one, as the order
    // is fixed by the class.
    auto layout = readXml<CkuvDomLayout>("<layout class=\"CkuvGridLayout\" rowstretch=\"1,2\">"
                                         "<item row=\"0\"><widget/></item><layoutitem><widget/></layoutitem>"
                                         "<item/><property name=\"spacing\"><number>4</number></property></layout>");
    ASSERT_EQ(layout->elementItem().size(), 2);
    ASSERT_EQ(layout->elementProperty().size(), 1);
    EXPECT_EQ(str(layout->attributeRowStretch()), "1,2");
    EXPECT_XML(written(*layout), "<layout class=\"CkuvGridLayout\" rowstretch=\"1,2\"><property name=\"spacing\">"
                                "<number>4</number></property><item row=\"0\"><widget/></item><item/></layout>");
}

TEST(UiModelWidgets, ItemMeansWhatItsParentSays)
{
    // The tag item stands for two types, and the parent that reads it decides. Below a widget it
    // is a CkuvDomItem with properties and further items; below a layout it is a CkuvDomLayoutItem
    // that holds a widget, a layout or a spacer.
    auto widget = readXml<CkuvDomWidget>("<widget><item><property name=\"text\"><string>a</string></property>"
                                         "<item><item/></item></item><layout><item><spacer/></item></layout></widget>");
    ASSERT_EQ(widget->elementItem().size(), 1);
    const CkuvDomItem *outer = widget->elementItem().first();
    EXPECT_EQ(outer->elementProperty().size(), 1);
    ASSERT_EQ(outer->elementItem().size(), 1);
    EXPECT_EQ(outer->elementItem().first()->elementItem().size(), 1);
    ASSERT_EQ(widget->elementLayout().size(), 1);
    const CkuvDomLayoutItem *cell = widget->elementLayout().first()->elementItem().first();
    EXPECT_EQ(cell->kind(), CkuvDomLayoutItem::Spacer);
}

TEST(UiModelWidgets, LayoutItemHoldsTheLastChoice)
{
    // A cell holds one thing. The layout comes after the widget, so it takes its place and kind
    // changes with it.
    auto item = readXml<CkuvDomLayoutItem>("<layoutitem row=\"2\" column=\"1\"><widget/><layout name=\"l\"/>"
                                           "</layoutitem>");
    EXPECT_EQ(item->kind(), CkuvDomLayoutItem::Layout);
    EXPECT_EQ(item->elementWidget(), nullptr);
    ASSERT_NE(item->elementLayout(), nullptr);
    EXPECT_FALSE(item->hasAttributeRowSpan());
    // The tag is passed in because the class would call itself layoutitem, a name that a layout
    // does not read back.
    EXPECT_XML(written(*item, "item"), "<item row=\"2\" column=\"1\"><layout name=\"l\"/></item>");

    // A setter follows the same rule as reading: the new content sets kind, and the former content
    // is dropped.
    item->setElementSpacer(new CkuvDomSpacer);
    EXPECT_EQ(item->kind(), CkuvDomLayoutItem::Spacer);
    EXPECT_EQ(item->elementLayout(), nullptr);
    item->clear(true);
    EXPECT_EQ(item->kind(), CkuvDomLayoutItem::Empty);
    EXPECT_FALSE(item->hasAttributeRow());
    // The value 0 is also a proper row, so hasAttributeRow has to be asked to tell a cell in row 0
    // from one without a row.
    EXPECT_EQ(item->attributeRow(), 0);

    auto empty = readXml<CkuvDomLayoutItem>("<item/>");
    EXPECT_EQ(empty->kind(), CkuvDomLayoutItem::Empty);
    EXPECT_XML(written(*empty), "<layoutitem/>");
}

TEST(UiModelWidgets, LayoutDefaultConvertsLayoutFunctionKeepsText)
{
    // The same two attributes have different types in the two classes. CkuvDomLayoutDefault holds
    // numbers, so "wide" is present with the value 0. CkuvDomLayoutFunction holds strings, so
    // "wide" is kept and written back.
    auto def = readXml<CkuvDomLayoutDefault>("<layoutdefault spacing=\"wide\" margin=\"9\"/>");
    EXPECT_TRUE(def->hasAttributeSpacing());
    EXPECT_EQ(def->attributeSpacing(), 0);
    EXPECT_EQ(def->attributeMargin(), 9);
    auto fn = readXml<CkuvDomLayoutFunction>("<layoutfunction spacing=\"wide\" margin=\"9\"/>");
    EXPECT_EQ(str(fn->attributeSpacing()), "wide");
    EXPECT_XML(written(*fn), "<layoutfunction spacing=\"wide\" margin=\"9\"/>");
}

TEST(UiModelWidgets, WidgetWritesInTableOrder)
{
    // The children are mixed up on purpose, to show that the written order comes from the class.
    // The x inside addaction is not known there and does not come back.
    const std::string in = "<widget class=\"CkuvTableWidget\" name=\"w\"><widget name=\"child\"/>"
                           "<zorder>child</zorder><class>A</class><class>B</class><addaction name=\"act\"><x/></addaction>"
                           "<action name=\"act\"/><actiongroup name=\"g\"/><layout/><item/><column><property name=\"c\"/>"
                           "</column><row><property name=\"r\"/></row><attribute name=\"a\"/><property name=\"p\"/></widget>";
    auto w = readXml<CkuvDomWidget>(in);
    // The name class is used twice on a widget, as an attribute and as a child element. The
    // attribute and the list of A and B are kept apart.
    EXPECT_EQ(str(w->attributeClass()), "CkuvTableWidget");
    EXPECT_EQ(w->elementClass().size(), 2);
    ASSERT_EQ(w->elementRow().size(), 1);
    EXPECT_EQ(w->elementRow().first()->elementProperty().size(), 1);
    EXPECT_XML(written(*w), "<widget class=\"CkuvTableWidget\" name=\"w\"><class>A</class><class>B</class>"
                           "<property name=\"p\"/><attribute name=\"a\"/><row><property name=\"r\"/></row>"
                           "<column><property name=\"c\"/></column><item/><layout/><widget name=\"child\"/>"
                           "<action name=\"act\"/><actiongroup name=\"g\"/><addaction name=\"act\"/>"
                           "<zorder>child</zorder></widget>");
}

// ---- actions ----

TEST(UiModelActions, GroupsNestAndWriteInTableOrder)
{
    // The children stand in another order than the written one, in which a group has its actions
    // first, then nested groups, then properties. Nesting has to survive as well: b and c stay in
    // the inner group, a in the outer.
    auto group = readXml<CkuvDomActionGroup>(
        "<actiongroup name=\"g\"><property name=\"p\"/><actiongroup name=\"n\"><action name=\"b\"/>"
        "<action name=\"c\"/></actiongroup><action name=\"a\"/></actiongroup>");
    ASSERT_EQ(group->elementActionGroup().size(), 1);
    EXPECT_EQ(group->elementActionGroup().first()->elementAction().size(), 2);
    EXPECT_XML(written(*group), "<actiongroup name=\"g\"><action name=\"a\"/><actiongroup name=\"n\">"
                               "<action name=\"b\"/><action name=\"c\"/></actiongroup><property name=\"p\"/>"
                               "</actiongroup>");
    // In an action the properties come before the attribute elements, again whatever the order in
    // the form.
    EXPECT_XML(roundTrip<CkuvDomAction>("<action menu=\"m\"><attribute name=\"a\"/><property name=\"p\"/></action>"),
              "<action menu=\"m\"><property name=\"p\"/><attribute name=\"a\"/></action>");
    // An attribute given as empty text is written back, so empty and absent stay different.
    EXPECT_XML(roundTrip<CkuvDomAction>("<action name=\"\"/>"), "<action name=\"\"/>");
}

// ---- custom widgets, tab stops ----

TEST(UiModelCustomWidgets, DefaultsAreWrittenAndSizePolicyDataUsesItsParentsTag)
{
    // Class, extends, container and pixmap are written even when the form has left them out, as
    // empty text or 0. The size hint, size policy and property list appear just when the form had
    // them.
    EXPECT_XML(roundTrip<CkuvDomCustomWidget>("<customwidget><header location=\"global\">a.h</header>"
                                             "<class>X</class></customwidget>"),
              "<customwidget><class>X</class><extends></extends><header location=\"global\">a.h</header>"
              "<container>0</container><pixmap></pixmap></customwidget>");
    // Contains two near misses, sizepolicydata and propertydata, next to the names that are really
    // read, and a second header to take the place of the first.
    auto cw = readXml<CkuvDomCustomWidget>(
        "<customwidget><container>1</container><header>a.h</header><header>b.h</header>"
        "<sizepolicydata><hordata>3</hordata></sizepolicydata><sizepolicy><hordata>5</hordata></sizepolicy>"
        "<sizehint><width>10</width><height>20</height></sizehint><properties><propertydata type=\"x\"/>"
        "<property type=\"int\">speed</property></properties></customwidget>");
    EXPECT_EQ(cw->elementContainer(), 1);
    EXPECT_EQ(str(cw->elementHeader()->text()), "b.h");
    // The 5 comes from sizepolicy. The 3 inside sizepolicydata was passed over, although that
    // would be the name suggested by the type of the data.
    EXPECT_EQ(cw->elementSizePolicy()->elementHorData(), 5);
    EXPECT_EQ(cw->elementSizePolicy()->elementVerData(), 0);
    EXPECT_EQ(cw->elementSizeHint()->elementHeight(), 20);
    ASSERT_EQ(cw->elementProperties()->elementProperty().size(), 1);
    EXPECT_EQ(str(cw->elementProperties()->elementProperty().first()->attributeType()), "int");
    EXPECT_XML(written(*cw), "<customwidget><class></class><extends></extends><header>b.h</header>"
                            "<sizehint><width>10</width><height>20</height></sizehint><container>1</container>"
                            "<sizepolicy><hordata>5</hordata><verdata>0</verdata></sizepolicy><pixmap></pixmap>"
                            "<properties><property type=\"int\">speed</property></properties></customwidget>");
    // A container value that is no number becomes 0, the same value that is written for a widget
    // without the element.
    EXPECT_EQ(readXml<CkuvDomCustomWidget>("<customwidget><container>one</container></customwidget>")
                  ->elementContainer(),
              0);
    // The names are out of alphabetical order because the sequence is the content of this list:
    // sorting it would change the order of the stops.
    EXPECT_XML(roundTrip<CkuvDomTabStops>("<tabstops><tabstop>c</tabstop><tabstop>a</tabstop><tabstop>b</tabstop>"
                                         "</tabstops>"),
              "<tabstops><tabstop>c</tabstop><tabstop>a</tabstop><tabstop>b</tabstop></tabstops>");
}

// ---- connections ----

TEST(UiModelConnections, ReadAndWrite)
{
    // An empty connection writes its four strings and no hints.
    EXPECT_XML(written(CkuvDomConnection()), "<connection><sender></sender><signal></signal><receiver></receiver>"
                                            "<slot></slot></connection>");
    // connectionhints and connectionhint are not names that are read here. The second hints
    // element replaces the first, so the hint of type a is gone and the two typed s and untyped
    // remain.
    auto c = readXml<CkuvDomConnections>(
        "<connections><connection><slot>close()</slot><sender>b</sender><signal>clicked()</signal>"
        "<receiver>w</receiver><connectionhints><hint/></connectionhints><hints><hint type=\"a\"/></hints>"
        "<hints><connectionhint/><hint type=\"s\"><x>120</x></hint><hint><x>ten</x><y>-3</y></hint></hints>"
        "</connection><connection/></connections>");
    ASSERT_EQ(c->elementConnection().size(), 2);
    const CkuvDomConnection *first = c->elementConnection().first();
    ASSERT_NE(first->elementHints(), nullptr);
    const CkuvList<CkuvDomConnectionHint *> &hints = first->elementHints()->elementHint();
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints.at(0)->elementX(), 120);
    // A coordinate that is missing and one that is no number both end up as 0, and both are then
    // written out, as the expected text below shows.
    EXPECT_EQ(hints.at(0)->elementY(), 0);
    EXPECT_EQ(hints.at(1)->elementX(), 0);
    EXPECT_XML(written(*first), "<connection><sender>b</sender><signal>clicked()</signal><receiver>w</receiver>"
                               "<slot>close()</slot><hints><hint type=\"s\"><x>120</x><y>0</y></hint>"
                               "<hint><x>0</x><y>-3</y></hint></hints></connection>");
}

// ---- properties ----

struct KindCase {
    // The value element by itself; the test puts the property element around it.
    const char *xml;
    // The kind that reading xml must give. Its numeric value is checked too, against the position
    // of the row.
    CkuvDomProperty::Kind kind;
};

// One canonical value element of each kind: read, the kind is known, and it
// is written back unchanged.
TEST(UiModelProperty, EveryKindRoundTrips)
{
    // The rows follow the order of the enumeration, beginning with Bool as 1 and ending with
    // DateTime as 23. A new kind has to go into the table at the place that matches its value.
    const KindCase cases[] = {
        {"<bool>yes</bool>", CkuvDomProperty::Bool},
        {"<color alpha=\"128\"><red>255</red><green>0</green><blue>7</blue></color>", CkuvDomProperty::Color},
        {"<cstring>abc</cstring>", CkuvDomProperty::Cstring},
        {"<cursor>13</cursor>", CkuvDomProperty::Cursor},
        {"<cursorshape>ArrowCursor</cursorshape>", CkuvDomProperty::CursorShape},
        {"<enum>AlignLeft</enum>", CkuvDomProperty::Enum},
        {"<font><family>Sans</family><pointsize>9</pointsize><weight>75</weight><italic>false</italic>"
         "<bold>true</bold><underline>false</underline><strikeout>true</strikeout></font>",
         CkuvDomProperty::Font},
        {"<iconset theme=\"t\" resource=\"r.qrc\"><normaloff>a.png</normaloff><selectedon resource=\"x\">b.png"
         "</selectedon>c.png</iconset>",
         CkuvDomProperty::IconSet},
        {"<pixmap resource=\"r.qrc\">a.png</pixmap>", CkuvDomProperty::Pixmap},
        {"<palette><active><colorrole role=\"Base\"><brush brushstyle=\"SolidPattern\"><color><red>1</red>"
         "<green>2</green><blue>3</blue></color></brush></colorrole><color><red>4</red><green>5</green>"
         "<blue>6</blue></color></active><disabled/></palette>",
         CkuvDomProperty::Palette},
        {"<point><x>-1</x><y>2</y></point>", CkuvDomProperty::Point},
        {"<rect><x>0</x><y>0</y><width>100</width><height>30</height></rect>", CkuvDomProperty::Rect},
        {"<set>A|B</set>", CkuvDomProperty::Set},
        {"<sizepolicy hsizetype=\"Expanding\" vsizetype=\"Fixed\"><hsizetype>7</hsizetype><vsizetype>0</vsizetype>"
         "<horstretch>1</horstretch><verstretch>0</verstretch></sizepolicy>",
         CkuvDomProperty::SizePolicy},
        {"<size><width>3</width><height>4</height></size>", CkuvDomProperty::Size},
        {"<string notr=\"true\">Hello</string>", CkuvDomProperty::String},
        {"<stringlist><string>a</string><string>b</string></stringlist>", CkuvDomProperty::StringList},
        {"<number>-5</number>", CkuvDomProperty::Number},
        {"<float>2.5</float>", CkuvDomProperty::Float},
        {"<double>0.1234567</double>", CkuvDomProperty::Double},
        {"<date><year>2026</year><month>13</month><day>1</day></date>", CkuvDomProperty::Date},
        {"<time><hour>1</hour><minute>2</minute><second>3</second></time>", CkuvDomProperty::Time},
        {"<datetime><hour>1</hour><minute>2</minute><second>3</second><year>4</year><month>5</month><day>6</day>"
         "</datetime>",
         CkuvDomProperty::DateTime},
    };
    int number = 1;
    for (const KindCase &c : cases) {
        const std::string xml = std::string("<property name=\"p\" stdset=\"0\">") + c.xml + "</property>";
        auto p = readXml<CkuvDomProperty>(xml);
        EXPECT_EQ(p->kind(), c.kind) << c.xml;
        // Ties the number of a kind to its row, so that moving an enumerator shows up here even if
        // reading and writing still agree with each other.
        EXPECT_EQ(int(c.kind), number++);
        // Values are kept as the form gives them: the bool "yes" does not turn into true, and
        // month 13 is not refused.
        EXPECT_XML(written(*p), xml);
    }
}

TEST(UiModelProperty, LastValueWinsAndTextMembersSurvive)
{
    // Three value elements compete and the last one, the number, decides the kind. The font object
    // is dropped, while the string from enum can still be read. It does not show up in the written
    // text, since that follows the kind.
    auto p = readXml<CkuvDomProperty>("<property><enum>AlignLeft</enum><font/><Number>3</Number>tail</property>");
    EXPECT_EQ(p->kind(), CkuvDomProperty::Number);
    EXPECT_EQ(p->elementNumber(), 3);
    EXPECT_EQ(p->elementFont(), nullptr);
    EXPECT_EQ(str(p->elementEnum()), "AlignLeft");
    // The class serves for property and attribute elements alike, so the caller says which tag to
    // write.
    EXPECT_XML(written(*p, "Attribute"), "<attribute><number>3</number>tail</attribute>");

    p->setElementString(new CkuvDomString);
    EXPECT_EQ(p->kind(), CkuvDomProperty::String);
    // Changing the kind puts the number back to 0, unlike the enum text above.
    EXPECT_EQ(p->elementNumber(), 0);
    // A null pointer still switches the kind to Font. There is no object to write then, so the
    // element comes out with its text and no value child.
    p->setElementFont(nullptr);
    EXPECT_EQ(p->kind(), CkuvDomProperty::Font);
    EXPECT_XML(written(*p), "<property>tail</property>");
    p->clear(true);
    EXPECT_EQ(p->kind(), CkuvDomProperty::Empty);
    EXPECT_XML(written(*p), "<property/>");
}

TEST(UiModelProperty, MalformedNumbersBecomeZero)
{
    // The rule is the one for integer attributes: out of range, no number and empty text give 0,
    // and reading goes on.
    for (const char *text : {"2147483648", "ten", ""})
        EXPECT_EQ(readXml<CkuvDomProperty>(std::string("<property><number>") + text + "</number></property>")
                      ->elementNumber(),
                  0)
            << text;
    EXPECT_EQ(readXml<CkuvDomProperty>("<property><double>x</double></property>")->elementDouble(), 0.0);
}

// Numbers are written in the shortest form that reads back to the same value.
TEST(UiModelProperty, FloatingPointValuesRoundTripExactly)
{
    // 2.0 loses its fraction and 90 gets no exponent, while 0.30000000000000004 needs its full
    // length because 0.3 reads back as a different double. The last row is the largest finite
    // double.
    const struct {
        const char *in;
        const char *out;
    } doubles[] = {{"0.1234567", "0.1234567"}, {"2.0", "2"}, {"0.1", "0.1"}, {"1e-07", "1e-07"},
                   {"123456789012", "123456789012"}, {"90", "90"}, {"1234567", "1234567"}, {"0.30000000000000004", "0.30000000000000004"},
                   {"-0.5", "-0.5"}, {"1.7976931348623157e+308", "1.7976931348623157e+308"}};
    for (const auto &d : doubles) {
        auto p = readXml<CkuvDomProperty>(std::string("<property><double>") + d.in + "</double></property>");
        EXPECT_XML(written(*p), std::string("<property><double>") + d.out + "</double></property>") << d.in;
        // Reads the written text once more and compares the values exactly, since matching text
        // alone would not prove that no digits were lost.
        auto again = readXml<CkuvDomProperty>(written(*p));
        EXPECT_EQ(again->elementDouble(), p->elementDouble()) << d.in;
    }
    // 0.1 has to come out as 0.1 and not with the extra digits that a float shows once it is
    // widened to double. In the last row input and output are two spellings of the largest float,
    // so the text differs and the value does not.
    const struct {
        const char *in;
        const char *out;
    } floats[] = {{"2.5", "2.5"}, {"0.1", "0.1"}, {"1e+38", "1e+38"}, {"0.33333334", "0.33333334"},
                  {"3.4028234e+38", "3.402823466e+38"}};
    for (const auto &f : floats) {
        auto p = readXml<CkuvDomProperty>(std::string("<property><float>") + f.in + "</float></property>");
        // A value that failed to read would be 0 before and after and so pass the comparison
        // below; zero is ruled out first.
        EXPECT_NE(p->elementFloat(), 0.0f) << f.in;
        EXPECT_XML(written(*p), std::string("<property><float>") + f.out + "</float></property>");
        EXPECT_EQ(readXml<CkuvDomProperty>(written(*p))->elementFloat(), p->elementFloat()) << f.in;
    }
}

// ---- colours, brushes, gradients ----

TEST(UiModelColours, GroupsPalettesAndBrushes)
{
    // Missing colour parts are written as 0, so one red child grows into the full three.
    EXPECT_XML(roundTrip<CkuvDomColor>("<color><red>1</red></color>"),
              "<color><red>1</red><green>0</green><blue>0</blue></color>");
    // Roles are written before plain colours, and both colours are kept in their order because a
    // group holds a list of them.
    EXPECT_XML(roundTrip<CkuvDomColorGroup>("<colorgroup><color><red>1</red></color><colorrole role=\"r\"/>"
                                           "<color><red>2</red></color></colorgroup>"),
              "<colorgroup><colorrole role=\"r\"/><color><red>1</red><green>0</green><blue>0</blue></color>"
              "<color><red>2</red><green>0</green><blue>0</blue></color></colorgroup>");
    // The second active group is empty and replaces the first together with its colour. It is
    // written before disabled, and the inactive group, which was not given, is left out.
    EXPECT_XML(roundTrip<CkuvDomPalette>("<palette><disabled/><active><color/></active><active/></palette>"),
              "<palette><active/><disabled/></palette>");

    // A brush holds one of several contents, like a layout cell: the gradient comes later, so the
    // colour is dropped.
    auto brush = readXml<CkuvDomBrush>("<brush><color/><gradient type=\"LinearGradient\"/></brush>");
    EXPECT_EQ(brush->kind(), CkuvDomBrush::Gradient);
    EXPECT_EQ(brush->elementColor(), nullptr);
    EXPECT_XML(roundTrip<CkuvDomBrush>("<brush brushstyle=\"SolidPattern\"/>"), "<brush brushstyle=\"SolidPattern\"/>");

    auto textured = readXml<CkuvDomBrush>("<brush><texture><pixmap>a.png</pixmap></texture></brush>");
    ASSERT_EQ(textured->kind(), CkuvDomBrush::Texture);
    // The texture is itself a CkuvDomProperty with a kind of its own, written under the tag
    // texture. The brush kind says that there is a texture, and the inner kind says that it is a
    // pixmap.
    EXPECT_EQ(textured->elementTexture()->kind(), CkuvDomProperty::Pixmap);
    EXPECT_XML(written(*textured), "<brush><texture><pixmap>a.png</pixmap></texture></brush>");

    // Handing a child over leaves the holder without it.
    CkuvDomGradient *g = brush->takeElementGradient();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(brush->kind(), CkuvDomBrush::Empty);
    // What a take call returns belongs to the caller, so it has to be deleted here. The brush
    // taken from the role below goes into a unique_ptr for the same reason.
    delete g;
    auto role = readXml<CkuvDomColorRole>("<colorrole><brush/><brush brushstyle=\"x\"/></colorrole>");
    EXPECT_EQ(str(role->elementBrush()->attributeBrushStyle()), "x");
    std::unique_ptr<CkuvDomBrush> taken(role->takeElementBrush());
    EXPECT_EQ(role->elementBrush(), nullptr);
    role->setElementBrush(new CkuvDomBrush);
    // In contrast to taking, this returns nothing and the test keeps no pointer, so releasing the
    // brush is up to its holder.
    role->clearElementBrush();
    EXPECT_EQ(role->elementBrush(), nullptr);
}

TEST(UiModelColours, GradientNumbers)
{
    auto g = readXml<CkuvDomGradient>(
        "<gradient type=\"LinearGradient\" radius=\"0.1234567\" startx=\"0.5\" angle=\"wide\">"
        "<gradientstop position=\"0.25\"><color><red>1</red></color></gradientstop><gradientstop/>"
        "<gradientstop position=\"1\"/></gradient>");
    // Malformed real numbers follow the rule for integers: present, with the value 0. The output
    // below therefore has angle="0" in place of "wide".
    EXPECT_TRUE(g->hasAttributeAngle());
    EXPECT_EQ(g->attributeAngle(), 0.0);
    // The middle stop has no position and is written back without one, since a missing attribute
    // gets no default, unlike a missing number child such as green.
    ASSERT_EQ(g->elementGradientStop().size(), 3);
    EXPECT_EQ(g->elementGradientStop().first()->attributePosition(), 0.25);
    EXPECT_XML(written(*g), "<gradient startx=\"0.5\" radius=\"0.1234567\" angle=\"0\" type=\"LinearGradient\">"
                           "<gradientstop position=\"0.25\"><color><red>1</red><green>0</green><blue>0</blue>"
                           "</color></gradientstop><gradientstop/><gradientstop position=\"1\"/></gradient>");
    g->clear(true);
    // The flag is what tells that the type is gone: clear leaves its string in place, while the
    // radius returns to 0. Code that reads the type has to ask hasAttributeType first.
    EXPECT_FALSE(g->hasAttributeType());
    EXPECT_EQ(str(g->attributeType()), "LinearGradient");
    EXPECT_EQ(g->attributeRadius(), 0.0);
    EXPECT_TRUE(g->elementGradientStop().isEmpty());
}

// ---- fonts, size policies, value records, strings ----

TEST(UiModelValues, FontBooleansAndDefaults)
{
    // The word must be true in small letters: bold is set, whereas "True" and "1" give false. The
    // members missing from the form are written with 0 or false, so the output has all seven
    // children.
    EXPECT_XML(roundTrip<CkuvDomFont>("<font><bold>true</bold><family>Sans</family><italic>True</italic>"
                                     "<underline>1</underline></font>"),
              "<font><family>Sans</family><pointsize>0</pointsize><weight>0</weight><italic>false</italic>"
              "<bold>true</bold><underline>false</underline><strikeout>false</strikeout></font>");
}

TEST(UiModelValues, SizePolicyFlagsTellWhatTheFormGave)
{
    // The size types may be given as attributes with names or as child elements with numbers, and
    // separate flags tell which of the two the form used. The children are written as 0 even
    // though their flags are off, so the flags and not the numbers have to be asked.
    auto attrs = readXml<CkuvDomSizePolicy>("<sizepolicy hsizetype=\"Expanding\" vsizetype=\"Fixed\"/>");
    EXPECT_TRUE(attrs->hasAttributeHSizeType());
    EXPECT_FALSE(attrs->hasElementHSizeType());
    EXPECT_XML(written(*attrs), "<sizepolicy hsizetype=\"Expanding\" vsizetype=\"Fixed\"><hsizetype>0</hsizetype>"
                               "<vsizetype>0</vsizetype><horstretch>0</horstretch><verstretch>0</verstretch>"
                               "</sizepolicy>");
    // Two of the four children are given, and the flags of the other two stay off, although all
    // four can be read as numbers.
    auto kids = readXml<CkuvDomSizePolicy>("<sizepolicy><hsizetype>7</hsizetype><verstretch>1</verstretch>"
                                           "</sizepolicy>");
    EXPECT_TRUE(kids->hasElementHSizeType());
    EXPECT_TRUE(kids->hasElementVerStretch());
    EXPECT_FALSE(kids->hasElementVSizeType());
    EXPECT_FALSE(kids->hasElementHorStretch());
    EXPECT_FALSE(kids->hasAttributeHSizeType());
    // clear(false) resets the child numbers and their flags, because they count as content of the
    // element and not as attributes.
    kids->clear(false);
    EXPECT_FALSE(kids->hasElementHSizeType());
    EXPECT_EQ(kids->elementHSizeType(), 0);
    // Setting a value from code raises the flag just as reading it from a form does.
    kids->setElementHorStretch(2);
    EXPECT_TRUE(kids->hasElementHorStretch());
}

TEST(UiModelValues, RecordsWriteInTableOrder)
{
    // The children are given in reverse, so a writer that kept the order of the form would fail
    // here.
    EXPECT_XML(roundTrip<CkuvDomRect>("<rect><height>4</height><width>3</width><y>2</y><x>1</x></rect>"),
              "<rect><x>1</x><y>2</y><width>3</width><height>4</height></rect>");
    // Time comes before date in the written order, and the parts that were not given are filled in
    // with 0.
    EXPECT_XML(roundTrip<CkuvDomDateTime>("<datetime><year>2026</year><second>5</second></datetime>"),
              "<datetime><hour>0</hour><minute>0</minute><second>5</second><year>2026</year><month>0</month>"
              "<day>0</day></datetime>");
    // The list keeps its strings as bare text, so the notr mark of the first one is not written
    // back. A single string value is a CkuvDomString and does keep it, as the table of kinds
    // shows.
    auto list = readXml<CkuvDomStringList>("<stringlist><string notr=\"true\">a</string><string>b</string>"
                                           "<string>c</string></stringlist>");
    EXPECT_EQ(list->elementString().size(), 3);
    EXPECT_XML(written(*list), "<stringlist><string>a</string><string>b</string><string>c</string></stringlist>");

    // The b element is not known inside a string and is passed over, and the text on its two sides
    // is joined to "Hello".
    auto s = readXml<CkuvDomString>("<string notr=\"true\">Hel<b/>lo</string>");
    EXPECT_EQ(str(s->text()), "Hello");
    // Text goes with the attributes: clear(false) leaves it alone and clear(true) removes it
    // together with notr.
    s->clear(false);
    EXPECT_EQ(str(s->text()), "Hello");
    s->clear(true);
    EXPECT_EQ(str(s->text()), "");
    EXPECT_FALSE(s->hasAttributeNotr());
}

// ---- resources, images, includes, icons ----

TEST(UiModelResources, IncludesResourcesImages)
{
    // The location is written for the include that had one and is not made up for the other.
    EXPECT_XML(roundTrip<CkuvDomIncludes>("<includes><include location=\"global\">a.h</include><include>b.h</include>"
                                         "</includes>"),
              "<includes><include location=\"global\">a.h</include><include>b.h</include></includes>");
    // Only include children are read here, so the resource element disappears in the output.
    auto res = readXml<CkuvDomResources>("<resources name=\"n\"><include location=\"a.qrc\"/><resource/></resources>");
    EXPECT_EQ(res->elementInclude().size(), 1);
    EXPECT_XML(written(*res), "<resources name=\"n\"><include location=\"a.qrc\"/></resources>");

    // The second data element replaces the first with its attributes. The length is stored as the
    // form gives it and not measured: 1234 stands beside a text of four characters.
    auto image = readXml<CkuvDomImage>("<image name=\"image0\"><data format=\"PNG\">first</data>"
                                       "<data format=\"XPM.GZ\" length=\"1234\">789c</data></image>");
    ASSERT_NE(image->elementData(), nullptr);
    EXPECT_EQ(image->elementData()->attributeLength(), 1234);
    EXPECT_XML(written(*image),
              "<image name=\"image0\"><data format=\"XPM.GZ\" length=\"1234\">789c</data></image>");
    // The tag imagedata is no child name of this list, so it is dropped, while the image without a
    // name is kept.
    EXPECT_XML(roundTrip<CkuvDomImages>("<images><image/><imagedata/></images>"), "<images><image/></images>");
    // A length that is no number is again present with the value 0, so the flag alone does not
    // vouch for a usable length.
    auto bad = readXml<CkuvDomImageData>("<imagedata length=\"abc\"/>");
    EXPECT_TRUE(bad->hasAttributeLength());
    EXPECT_EQ(bad->attributeLength(), 0);
}

TEST(UiModelResources, IconStatesWriteInFixedOrder)
{
    auto theme = readXml<CkuvDomResourceIcon>("<resourceicon theme=\"edit\"/>");
    EXPECT_TRUE(theme->hasAttributeTheme());
    EXPECT_FALSE(theme->hasAttributeResource());

    // normaloff is given twice and the later file, n.png, wins. It is written before selectedon
    // even though the form has them the other way round.
    auto icon = readXml<CkuvDomResourceIcon>("<iconset><selectedon>s.png</selectedon><normaloff>a.png</normaloff>"
                                             "<normaloff>n.png</normaloff></iconset>");
    EXPECT_TRUE(icon->hasElementNormalOff());
    EXPECT_FALSE(icon->hasElementActiveOn());
    EXPECT_XML(written(*icon, "iconset"),
              "<iconset><normaloff>n.png</normaloff><selectedon>s.png</selectedon></iconset>");
    // Setting a null pointer raises the flag all the same. Nothing can be written for it, so
    // activeon is missing from the text below although hasElementActiveOn says true.
    icon->setElementActiveOn(nullptr);
    EXPECT_TRUE(icon->hasElementActiveOn());
    // Clearing takes back both the icon and its flag, unlike setting null.
    icon->clearElementNormalOff();
    EXPECT_FALSE(icon->hasElementNormalOff());
    EXPECT_XML(written(*icon, "iconset"), "<iconset><selectedon>s.png</selectedon></iconset>");
    // The states are child elements, so clear(false) is enough to lower their flags.
    icon->clear(false);
    EXPECT_FALSE(icon->hasElementSelectedOn());
}

// ---- a whole form ----

// A form using every element kind, written as the model writes it: read and
// written again it must come out identical.
TEST(UiModelForm, WholeFormRoundTrips)
{
    // The same text is input and expectation, so it has to be spelled the way the model writes it:
    // children in the order of their class, numbers in shortest form such as 1e-07, and members
    // that are written even when unset, such as the weight of a font or the container of a custom
    // widget, filled in. A new child element belongs here at its place in the written order.
    const std::string form =
        "<ui version=\"4.0\" stdsetdef=\"1\"><author>a</author><comment>c</comment><exportmacro>M</exportmacro>"
        "<class>Form</class><widget class=\"CkuvMainWindow\" name=\"Form\"><property name=\"geometry\"><rect>"
        "<x>0</x><y>0</y><width>800</width><height>600</height></rect></property>"
        "<attribute name=\"title\"><string>t</string></attribute>"
                "<layout class=\"CkuvGridLayout\" name=\"grid\" stretch=\"1\" rowstretch=\"0\" columnstretch=\"0\" "
        "rowminimumheight=\"1\" columnminimumwidth=\"2\"><property name=\"spacing\"><number>6</number></property>"
        "<attribute name=\"a\"><bool>true</bool></attribute>"
        "<item row=\"0\" column=\"0\" rowspan=\"1\" colspan=\"2\"><widget class=\"CkuvLabel\" name=\"label\">"
        "<property name=\"font\"><font><family>Sans</family><pointsize>9</pointsize><weight>50</weight>"
        "<italic>false</italic><bold>true</bold><underline>false</underline><strikeout>false</strikeout></font>"
        "</property><property name=\"palette\"><palette><active><colorrole role=\"Base\"><brush "
        "brushstyle=\"LinearGradientPattern\"><gradient startx=\"0\" starty=\"0.1\" endx=\"1\" endy=\"1e-07\" "
        "centralx=\"0.5\" centraly=\"0.5\" focalx=\"0.25\" focaly=\"0.75\" radius=\"0.1234567\" angle=\"90\" "
        "type=\"LinearGradient\" spread=\"PadSpread\" coordinatemode=\"StretchToDeviceMode\"><gradientstop "
        "position=\"0\"><color alpha=\"255\"><red>0</red><green>0</green><blue>0</blue></color></gradientstop>"
        "</gradient></brush></colorrole></active><inactive/><disabled/></palette></property>"
        "<property name=\"icon\"><iconset resource=\"r.qrc\"><normaloff resource=\"r.qrc\">a.png</normaloff>"
        "</iconset></property></widget></item><item><layout class=\"CkuvBoxLayout\"/></item><item><spacer "
        "name=\"sp\"><property name=\"sizeHint\" stdset=\"0\"><size><width>20</width><height>40</height></size>"
        "</property></spacer></item></layout>"
        "<widget class=\"CkuvTableWidget\" name=\"table\"><row><property name=\"text\"><string>r</string>"
        "</property></row><column><property name=\"text\"><string>c</string></property></column>"
        "<item><property name=\"text\"><string>i</string></property><item/></item></widget>"
        "<action name=\"actOpen\" menu=\"m\"><property name=\"text\">"
        "<string>Open</string></property></action><actiongroup name=\"g\"><action name=\"actA\"/>"
        "<actiongroup name=\"h\"/></actiongroup><addaction name=\"actOpen\"/><zorder>table</zorder></widget>"
        "<layoutdefault spacing=\"6\" margin=\"9\"/><layoutfunction spacing=\"sp\" margin=\"mg\"/>"
        "<pixmapfunction>pix</pixmapfunction><customwidgets><customwidget><class>CkuvDial</class>"
        "<extends>CkuvWidget</extends><header location=\"local\">dial.h</header><sizehint><width>1</width>"
        "<height>2</height></sizehint><container>1</container><sizepolicy><hordata>5</hordata>"
        "<verdata>7</verdata></sizepolicy><pixmap>d.png</pixmap><properties><property type=\"int\">value"
        "</property></properties></customwidget></customwidgets><tabstops><tabstop>table</tabstop>"
        "</tabstops><images><image name=\"image0\"><data format=\"XPM.GZ\" length=\"4\">abcd</data></image>"
        "</images><includes><include location=\"global\" impldecl=\"in implementation\">x.h</include>"
        "</includes><resources name=\"res\"><include location=\"r.qrc\"/></resources><connections><connection>"
        "<sender>a</sender><signal>s()</signal><receiver>b</receiver><slot>t()</slot><hints><hint type=\"sourcelabel\">"
        "<x>1</x><y>2</y></hint></hints></connection></connections></ui>";
    // The expected side goes through the serialiser, so this does not test the order of
    // attributes, but an element that is lost, added or moved makes it fail.
    EXPECT_XML(roundTrip<CkuvDomUI>(form), form);
}
