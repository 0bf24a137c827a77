// The name registry, the guard macro, the walk order of the validator, the
// custom-widget and database information, and the run's checks of a form.

#include "kernel/tests/kuvswappedname.h"
#include "kernel/tests/kuvtempdir.h"
#include "support/kuvuictest.h"
#include "uiconv/kuvcustomwidgetsinfo.h"
#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvuidatabaseinfo.h"

#include <memory>

using namespace Zarvik;
using namespace kuvuitest;
using kuvtest::TempDir;

// Checks the driver side of the form compiler: how object names are derived and made unique, how
// the guard macro is built, in what order a form's objects are named, what the custom-widget and
// database scans collect, and what a whole run prints or refuses. Tests of single parts call the
// driver or a collector directly. Tests of a run go through compile from the support header, which
// takes the XML as text, or through compileFile below, which writes a real file and opens it by
// path. Names are registered in a driver object, so a test that needs fresh numbering makes a new
// driver.
static CkuvString S(const char *s) { return CkuvString::fromUtf8(s); }

TEST(UiDriver, IfyLowersTheLeadingCapitals)
{
    // A leading Z is dropped and the run of capitals that follows is lowered. ZHBoxLayout loses
    // its Z and HB becomes hb, giving hboxLayout; in ZLCDNumber the run is LCDN, hence lcdnumber.
    // In CkuvSpacerItem the run ends after the C, and a lone Z leaves nothing.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{"ZPushButton", "pushButton"}, {"ZHBoxLayout", "hboxLayout"}, {"ZLCDNumber", "lcdnumber"},
                 {"CkuvSpacerItem", "ckuvSpacerItem"}, {"Z", ""}, {"MyGauge", "myGauge"}};
    for (const auto &c : cases)
        EXPECT_EQ(CkuvUIDriver::ify(S(c.in)).toStdString(), c.out) << c.in;
}

TEST(UiDriver, UniqueNumbersEqualNamesAndMakesIdentifiers)
{
    // The first request gets the bare name, and repeats get a counter that starts at 1.
    CkuvUIDriver d;
    EXPECT_EQ(d.unique(S("button")).toStdString(), "button");
    EXPECT_EQ(d.unique(S("button")).toStdString(), "button1");
    EXPECT_EQ(d.unique(S("button")).toStdString(), "button2");

    // A name that already ends in a number is reserved like any other: button1 is taken first, so
    // the second request for button skips 1 and gets button2.
    CkuvUIDriver e;
    EXPECT_EQ(e.unique(S("button1")).toStdString(), "button1");
    EXPECT_EQ(e.unique(S("button")).toStdString(), "button");
    EXPECT_EQ(e.unique(S("button")).toStdString(), "button2");

    // Names are compared after they have been made identifiers: "my button" turns into my_button,
    // which is taken, so it comes out as my_button1.
    CkuvUIDriver f;
    f.unique(S("my_button"));
    EXPECT_EQ(f.unique(S("my button")).toStdString(), "my_button1");
    f.unique(S("pushButton"));
    // With an empty name the class supplies the base, lowered as ify does it: ZPushButton gives
    // pushButton, which is taken, hence pushButton1. With neither name nor class the base is var.
    EXPECT_EQ(f.unique(CkuvString(), S("ZPushButton")).toStdString(), "pushButton1");
    EXPECT_EQ(f.unique().toStdString(), "var");
    EXPECT_EQ(f.unique().toStdString(), "var1");
    // Names that are no identifiers are made into ones.
    EXPECT_EQ(f.unique(S("2nd")).toStdString(), "_2nd");
    // A C++ keyword cannot name a member, so it gets an underscore at its end.
    EXPECT_EQ(f.unique(S("class")).toStdString(), "class_");
    // Two underscores for ü and ß, which take two bytes apiece in UTF-8, show that characters are
    // replaced and not bytes.
    EXPECT_EQ(f.unique(S("Grüße")).toStdString(), "Gr__e");
    EXPECT_EQ(f.unique(S("a\"b;c")).toStdString(), "a_b_c");
    // The generated code has a setupUi of its own, so a form object of that name has to give way.
    EXPECT_EQ(f.unique(S("setupUi")).toStdString(), "setupUi_");
}

TEST(UiDriver, ElementsKeepTheirNameAndRegisterOnce)
{
    // The element itself is the key. Asking again for the same widget returns the stored name and
    // uses up no number, which the next call of unique shows by giving var1 and not var2.
    CkuvUIDriver d;
    CkuvDomWidget w;
    const CkuvString first = d.findOrInsertWidget(&w);
    EXPECT_EQ(first.toStdString(), "var");
    EXPECT_EQ(d.findOrInsertWidget(&w), first);
    EXPECT_EQ(d.unique().toStdString(), "var1");
    EXPECT_EQ(d.widgetByName(first), &w);

    CkuvDomLayout layout;
    const CkuvString layoutName = d.findOrInsertLayout(&layout);
    // Widgets and layouts are looked up separately, so the name of a layout finds no widget.
    EXPECT_EQ(d.widgetByName(layoutName), nullptr);
    EXPECT_EQ(d.layoutByName(layoutName), &layout);

    CkuvDomSpacer s1, s2;
    // A spacer without a name takes the lowered class name CkuvSpacerItem as its base, and the
    // counter tells the two apart.
    EXPECT_EQ(d.findOrInsertSpacer(&s1).toStdString(), "ckuvSpacerItem");
    EXPECT_EQ(d.findOrInsertSpacer(&s2).toStdString(), "ckuvSpacerItem1");
}

TEST(UiDriver, HeaderFileNameIsAMacroName)
{
    // Folders are left out, the file name is cut at its first dot, put in capitals and given _H,
    // so dir/my.form.ui keeps just my and gives MY_H. A hyphen becomes an underscore and a leading
    // digit gets one in front, because the result has to be a valid macro name. An empty name
    // falls back to NONAME_H.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{"", "NONAME_H"},       {"dir/my.form.ui", "MY_H"}, {"ui_form.h", "UI_FORM_H"},
                 {"form.ui", "FORM_H"}, {"my-form.ui", "MY_FORM_H"}, {"1st.ui", "_1ST_H"}};
    for (const auto &c : cases)
        EXPECT_EQ(CkuvUIDriver::headerFileName(S(c.in)).toStdString(), c.out) << c.in;
}

TEST(UiValidator, NamesInWalkOrderWhateverTheWritersAsk)
{
    // The child comes before the layout's button, and an action group's
    // action right after the group.
    const Compiled c = compile(form("<widget class=\"ZPushButton\"/>"
                                    "<actiongroup name=\"g\"><action name=\"a\"/></actiongroup>"
                                    "<action name=\"a\"/>"
                                    "<layout class=\"ZVBoxLayout\"><item><widget class=\"ZPushButton\"/></item></layout>"
                                    "<layout class=\"ZHBoxLayout\"><item><widget class=\"ZLabel\"/></item></layout>"));
    ASSERT_TRUE(c.ok);
    // The text compared runs from the public label to the first blank line, which is the list of
    // members. Two actions are called a, so one of them becomes a1. The two buttons have no name
    // and get pushButton and pushButton1, the child widget before the one in the layout. The
    // numbers are given out during the walk, so a change in walk order would rename members in the
    // generated code.
    EXPECT_EQ(between(c.code, "public:\n", "\n\n"),
              "    CkuvAction *a;\n"
              "    CkuvActionGroup *g;\n"
              "    CkuvAction *a1;\n"
              "    CkuvPushButton *pushButton;\n"
              "    CkuvVBoxLayout *vboxLayout;\n"
              "    CkuvPushButton *pushButton1;");
    EXPECT_EQ(c.code.find("hboxLayout"), std::string::npos) << "only the first layout is walked";
    EXPECT_EQ(c.code.find("label"), std::string::npos);
}

TEST(UiCustomWidgets, ExtendsLooksOneLevelDeep)
{
    CkuvDomDocument doc;
    // MyGauge is listed twice with different bases, and MyTool2 extends a class that is custom
    // itself; the checks below turn on these rows.
    doc.setContent(CkuvString::fromStdString(
                       "<ui version=\"4.0\"><widget class=\"ZWidget\"/><customwidgets>"
                       "<customwidget><class>MyGauge</class><extends>ZWidget</extends></customwidget>"
                       "<customwidget><class>MyGauge</class><extends>ZComboBox</extends></customwidget>"
                       "<customwidget><class>MyTool</class><extends>ZToolButton</extends></customwidget>"
                       "<customwidget><class>MyTool2</class><extends>MyTool</extends></customwidget>"
                       "</customwidgets></ui>"),
                   false);
    CkuvDomUI ui;
    ui.read(doc.documentElement());
    CkuvUIDriver driver;
    CkuvFormCompiler run(&driver);
    CkuvCustomWidgetsInfo info(&driver);
    info.acceptUI(&ui);
    // A class counts as extending itself, and needs no custom entry for that.
    EXPECT_TRUE(info.extends(S("ZComboBox"), S("ZComboBox")));
    // The later entry for MyGauge replaces the earlier one, so it is a ZComboBox and no longer a
    // ZWidget.
    EXPECT_TRUE(info.extends(S("MyGauge"), S("ZComboBox")));
    EXPECT_FALSE(info.extends(S("MyGauge"), S("ZWidget")));
    EXPECT_TRUE(info.extends(S("MyTool"), S("ZToolButton")));
    // MyTool2 names MyTool, and the entry of MyTool is not followed any further, so ZToolButton is
    // not found.
    EXPECT_FALSE(info.extends(S("MyTool2"), S("ZToolButton")));
    EXPECT_EQ(info.realClassName(S("Line")).toStdString(), "CkuvFrame");
    EXPECT_EQ(info.realClassName(S("ZFrame")).toStdString(), "ZFrame");
    EXPECT_EQ(info.realClassName(S("CkuvLabel")).toStdString(), "CkuvLabel");

    // The run's class tests rest on the same information.
    EXPECT_FALSE(run.isButton(S("MyTool")));
    // The run learns the custom widgets of the form in write, so isButton changes its answer for
    // MyTool across this call. The generated code goes to standard output, where it is captured
    // and dropped.
    testing::internal::CaptureStdout();
    run.write(&ui);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(run.isButton(S("MyTool")));
    EXPECT_FALSE(run.isButton(S("MyTool2")));
    // Neither of these classes is in the form's custom list, so the answers do not depend on it.
    EXPECT_TRUE(run.isContainer(S("ZTabWidget")));
    EXPECT_TRUE(run.isMenu(S("ZPopupMenu")));
}

TEST(UiDataBaseInfo, CollectsBindingsAndStopsWhereTheyEnd)
{
    // Opens a named widget with its database property and leaves the widget element open, so that
    // further widgets can be nested in it. The closing tag is up to the caller.
    const auto db = [](const char *name, const char *strings) {
        return std::string("<widget class=\"ZWidget\" name=\"") + name +
               "\"><property name=\"database\"><stringlist>" + strings + "</stringlist></property>";
    };
    CkuvDomDocument doc;
    // The strings stand for connection, table and field, in this order. Widget a gives all three
    // and its child inner is visited, which adds c3. Widget c gives a connection and nothing more,
    // and its child deep is not reached, so c5 is missing. The widget called hidden sits below one
    // whose frameworkCode is false, so c4 is missing too.
    doc.setContent(CkuvString::fromStdString(
                       "<ui version=\"4.0\"><widget class=\"ZWidget\">" +
                       db("a", "<string>c1</string><string>t1</string><string>f1</string>") +
                       db("inner", "<string>c3</string>") + "</widget></widget>" +
                       db("b", "<string>c1</string><string>t2</string>") + "</widget>" +
                       "<widget class=\"ZWidget\"><property name=\"frameworkCode\"><bool>false</bool></property>" +
                       db("hidden", "<string>c4</string>") + "</widget></widget>" +
                       db("c", "<string>c2</string>") + db("deep", "<string>c5</string>") +
                       "</widget></widget></widget></ui>"),
                   false);
    CkuvDomUI ui;
    ui.read(doc.documentElement());
    CkuvUIDriver driver;
    CkuvUIDataBaseInfo info(&driver);
    info.acceptUI(&ui);
    CkuvStringList connections = info.connections();
    // Two widgets name c1, yet the count is 3, so a connection is listed once.
    EXPECT_EQ(connections.size(), 3);
    EXPECT_TRUE(connections.contains(S("c1")));
    EXPECT_TRUE(connections.contains(S("c2")));
    EXPECT_TRUE(connections.contains(S("c3")));
    // Widgets a and b both bind to c1, so its tables come from both. As b names no field, f1
    // stands alone.
    EXPECT_EQ(info.tables(S("c1")).join(S(",")).toStdString(), "t1,t2");
    EXPECT_EQ(info.fields(S("c1")).join(S(",")).toStdString(), "f1");
}

// Compiles a form file through the driver, as the front end does.
static Compiled compileFile(const TempDir &dir, const std::string &xml, bool *written = nullptr)
{
    // Repeated calls with the same dir write over the same form.ui.
    const std::string path = dir.file("form.ui");
    FILE *f = fopen(path.c_str(), "w");
    fputs(xml.c_str(), f);
    fclose(f);
    // Unlike compile in the support header, this leaves the guard option as it is. With no output
    // name set, the expected guard comes from the input name: form.ui gives FORM_H.
    CkuvUIDriver driver;
    driver.option().copyrightHeader = 0;
    Compiled result;
    CkuvString text;
    testing::internal::CaptureStderr();
    {
        // The inner block ends the stream before text is read, so the result does not depend on
        // what the stream may still hold.
        CkuvTextStream stream(&text, KUV::WriteOnly);
        result.ok = driver.compile(CkuvString::fromStdString(path), &stream);
    }
    result.errors = testing::internal::GetCapturedStderr();
    result.code = text.toStdString();
    if (written)
        *written = !result.code.empty();
    return result;
}

TEST(UiRun, RefusesBrokenOldAndEmptyFormsBeforeWritingAnything)
{
    TempDir dir;
    // An old version, a missing one and one that is no number give the same message. A form
    // without a widget and one that breaks off in the middle fail too, with nothing on standard
    // error.
    const struct {
        const char *xml;
        const char *message;
    } cases[] = {
        {"<ui version=\"3.3\"><widget class=\"ZWidget\"/></ui>",
         "kuvuic: file generated with too old version of form editor\n"},
        {"<ui><widget class=\"ZWidget\"/></ui>", "kuvuic: file generated with too old version of form editor\n"},
        {"<ui version=\"nan\"><widget class=\"ZWidget\"/></ui>",
         "kuvuic: file generated with too old version of form editor\n"},
        {"<ui version=\"4.0\"><class>X</class></ui>", ""},
        {"<ui version=\"4.0\"><widget", ""},
    };
    for (const auto &c : cases) {
        const Compiled r = compileFile(dir, c.xml);
        EXPECT_FALSE(r.ok) << c.xml;
        EXPECT_EQ(r.code, "") << c.xml;
        EXPECT_EQ(r.errors, c.message) << c.xml;
    }
    // An XML declaration and a comment ahead of the ui element are accepted.
    const Compiled good = compileFile(dir, "<?xml version=\"1.0\"?><!-- x --><ui version=\"4.0\"><class>F</class>"
                                           "<widget class=\"ZWidget\" name=\"F\"/></ui>");
    EXPECT_TRUE(good.ok) << good.errors;
    // Searching backwards from position 0 can match nowhere but at the very start, which makes
    // this a test of the prefix.
    EXPECT_EQ(good.code.rfind("#ifndef FORM_H\n#define FORM_H\n\n", 0), 0u) << good.code;
    EXPECT_EQ(good.code.substr(good.code.size() - 16), "#endif //FORM_H\n");
}

// The form compiled and the dependencies listed are those of the file the
// gate opened and checked: a file put in its place afterwards is not read.
TEST(UiRun, ReadsTheFileTheGateOpened)
{
    TempDir dir;
    // The two forms differ in class name and include, so both the code and the dependency list
    // tell which of them was read.
    const std::string swapped = dir.file("swapped.ui");
    FILE *f = fopen(swapped.c_str(), "w");
    fputs("<ui version=\"4.0\"><includes><include>swapped.h</include></includes><class>Swapped</class>"
          "<widget class=\"ZWidget\" name=\"Swapped\"/></ui>",
          f);
    fclose(f);
    // Made before the compile and alive to the end of the test, so it exists during both the
    // compile and the dependency listing.
    const kuvtest::SwappedName swap(dir.file("form.ui"), swapped);
    const Compiled r = compileFile(dir, "<ui version=\"4.0\"><includes><include>checked.h</include></includes>"
                                        "<class>Checked</class><widget class=\"ZWidget\" name=\"Checked\"/></ui>");
    EXPECT_TRUE(r.ok) << r.errors;
    EXPECT_NE(r.code.find("Checked"), std::string::npos) << r.code;
    EXPECT_EQ(r.code.find("Swapped"), std::string::npos) << r.code;
    CkuvUIDriver driver;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(driver.printDependencies(CkuvString::fromStdString(dir.file("form.ui"))));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "checked.h\n");
}

TEST(UiRun, BannerAndGuard)
{
    // compile turns banner and guard off before it calls its setup function, so they can be turned
    // on again here. Both file names are set because they are used in different places: the banner
    // quotes the input without its folder, and the guard is built from the output, UI_FORM_H and
    // not FORM_H.
    const auto options = [](CkuvOption &o) {
        o.copyrightHeader = 1;
        o.headerProtection = 1;
        o.inputFile = CkuvString::fromLatin1("dir/form.ui");
        o.outputFile = CkuvString::fromLatin1("ui_form.h");
    };
    const Compiled plain = compile(form(""), options);
    // This check ends at "Created: " and the next one starts behind that line, because the time
    // between them changes from run to run.
    EXPECT_EQ(plain.code.rfind("/********************************************************************************\n"
                               "** Form generated by reading ui file 'form.ui'\n**\n** Created: ",
                               0),
              0u)
        << plain.code;
    EXPECT_NE(plain.code.find("\n** by: KUV User Interface Compiler Version 1\n**\n"
                              "** WARNING!!!!! All changes made in this file will be lost when recompiling ui file!\n"
                              "********************************************************************************/\n\n"
                              "#ifndef UI_FORM_H\n#define UI_FORM_H\n\n#include"),
              std::string::npos)
        << plain.code;
    EXPECT_EQ(plain.code.substr(plain.code.size() - 19), "#endif //UI_FORM_H\n");

    // A comment cannot end the banner early, and stays plain ASCII.
    const Compiled commented =
        compile("<ui version=\"4.0\"><comment>a */ int x; /* é</comment><class>Form</class>"
                "<widget class=\"ZWidget\" name=\"Form\"/></ui>",
                options);
    // A blank is put between star and slash in both marks, so neither can end or open a C comment.
    // The letter é is written as its two UTF-8 bytes in octal, 303 and 251.
    EXPECT_EQ(commented.code.rfind("/*\na * / int x; / * \\303\\251\n*/\n/****", 0), 0u) << commented.code;
}

TEST(UiRun, DependencyListing)
{
    TempDir dir;
    const std::string path = dir.file("deps.ui");
    FILE *f = fopen(path.c_str(), "w");
    // The empty include and the custom widget without a header are there to show that both are
    // passed over: two lines come out, not four.
    fputs("<ui version=\"4.0\"><includes><include>a.h</include><include></include></includes>"
          "<customwidgets><customwidget><class>B</class><header>b.h</header></customwidget>"
          "<customwidget><class>C</class></customwidget></customwidgets><widget class=\"ZWidget\"/></ui>",
          f);
    fclose(f);
    CkuvUIDriver driver;
    driver.option().dependencies = 1;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(driver.printDependencies(CkuvString::fromStdString(path)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a.h\nb.h\n");
    // Nothing has created missing.ui in this folder, so the listing has no file to open and
    // reports failure.
    EXPECT_FALSE(driver.printDependencies(CkuvString::fromStdString(dir.file("missing.ui"))));
}
