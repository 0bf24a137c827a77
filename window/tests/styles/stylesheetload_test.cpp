// Loading style sheets from outside within bounds: devices and pipes are
// refused with one line, each imported file is read once per load however
// often it is imported, a load stops at its budget with one line and keeps
// what it read, the image cache drops the least recently used image, and a
// destroyed widget takes its entries along.

#include "kernel/tests/kuvswappedname.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/styles/kuvcssparser.h"
#include "window/styles/kuvstylesheetstyle.h"
#include "window/styles/kuvstylesheetstyle_p.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/display/kuvlabel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>

using namespace Zarvik;
using namespace Zarvik::KuvCss;
using namespace kuvtest;

namespace {

int lines(const std::string &text) { return int(std::count(text.begin(), text.end(), '\n')); }

const KuvCssRenderRule &labelRule(CkuvWidget *top, CkuvLabel *l)
{
    CkuvStyleSheetStyle *s = static_cast<CkuvStyleSheetStyle *>(top->style());
    EXPECT_TRUE(CkuvStyleSheetStyle::isStyleSheetStyle(s));
    return s->renderRule(l, PseudoClass_Enabled);
}

} // namespace

TEST(SheetLoad, DevicesAndPipesAreRefusedWithTheFailureLineAndTheReason)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has neither devices nor named pipes in its file system";
#else
    WindowSystem ws;
    ScratchDir dir;
    ASSERT_TRUE(dir.enter("csspipe"));
    const std::string pipe = dir.dir() + "/pipe.css";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    CkuvStyleSheetStyle::clearCaches();
    // The failure line as it stands, then a line naming the file and the reason.
    auto refused = [](const std::string &path) {
        return "CkuvCssParser - Failed to load file " + path + "\nCkuvCssParser: " + path +
               ": not a regular file\n";
    };
    for (const std::string &path : {std::string("/dev/zero"), pipe}) {
        StdoutCapture out;
        StyleSheet sheet;
        CkuvCssParser parser(CkuvString::fromStdString(path), true);
        EXPECT_TRUE(parser.parse(&sheet));
        EXPECT_TRUE(sheet.styleRules.empty());
        EXPECT_EQ(out.text(), refused(path));
    }
    // As imports: the same for each, and the sheet's own rules apply.
    CkuvWidget top;
    CkuvLabel *l = new CkuvLabel("x", &top);
    StdoutCapture out;
    top.setStyleSheet("@import '/dev/zero'; @import url(" + pipe + "); CkuvLabel { color: #010203 }");
    EXPECT_EQ(labelRule(&top, l).foreground.color(), CkuvRgba(1, 2, 3));
    EXPECT_EQ(out.text(), refused("/dev/zero") + refused(pipe));
    EXPECT_TRUE(dir.leave());
#endif
}

// Four files, each importing the next 80 times: each is read and parsed
// once (its bad colour reported once), and the rules keep their order: a
// file's rules come after those it imports.
TEST(SheetLoad, EachImportedFileIsReadOncePerLoad)
{
    WindowSystem ws;
    ScratchDir dir;
    ASSERT_TRUE(dir.enter("cssfanout"));
    const char *own[4] = {"CkuvLabel { border: 1px solid #0d0e0f }", "CkuvLabel { color: #0a0b0c }",
                          "CkuvLabel { background-color: #070809 }",
                          "CkuvLabel { color: #010203; background-color: #040506 }"};
    for (int f = 0; f < 4; ++f) {
        std::ofstream out(dir.dir() + "/" + char('a' + f) + ".css");
        for (int k = 0; f < 3 && k < 80; ++k)
            out << "@import '" << char('b' + f) << ".css';\n";
        out << "CkuvLabel[tag=\"none\"] { color: #zz } " << own[f] << "\n";
    }
    CkuvStyleSheetStyle::clearCaches();
    CkuvWidget top;
    CkuvLabel *l = new CkuvLabel("x", &top);
    StdoutCapture out;
    top.setStyleSheet("@import url(" + dir.dir() + "/a.css);");
    const KuvCssRenderRule &r = labelRule(&top, l);
    EXPECT_EQ(r.foreground.color(), CkuvRgba(10, 11, 12));
    EXPECT_EQ(r.background.color(), CkuvRgba(7, 8, 9));
    EXPECT_TRUE(r.hasBorder);
    const std::string text = out.text();
    EXPECT_EQ(lines(text), 4) << text.substr(0, 400);
    EXPECT_EQ(text.find("CkuvRgba::getNamedColor: Could not parse color  #zz\n"), 0u) << text.substr(0, 400);
    EXPECT_TRUE(dir.leave());
}

// Past one of its counts a load stops with one line naming it; the rules
// read before apply.
TEST(SheetLoad, ALoadStopsAtItsBudgetAndKeepsWhatItRead)
{
    auto repeat = [](const std::string &s, int n) {
        std::string out;
        out.reserve(s.size() * size_t(n));
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::string first = "CkuvLabel { color: #010203 }\n";
    const struct {
        std::string text;
        const char *what;
        size_t rules;
    } cases[] = {
        // One selector of 6 MB: cut at the tokens.
        {first + repeat("a ", 3 * 1024 * 1024) + "{}", "1048576 tokens", 1},
        {first + repeat("a ", 70000) + "{}", "65536 selector parts", 1},
        {first + repeat("a{}", 16384), "16384 rules", 16384},
        {first + "a {" + repeat("b:1;", 131072) + "}", "131072 declarations", 1},
    };
    for (const auto &c : cases) {
        StdoutCapture out;
        StyleSheet sheet;
        CkuvCssParser parser(CkuvString::fromStdString(c.text));
        EXPECT_FALSE(parser.parse(&sheet)) << c.what;
        EXPECT_EQ(out.text(), std::string("CkuvCssParser: a style sheet load holds at most ") + c.what +
                                  "; the rest is refused\n");
        ASSERT_EQ(sheet.styleRules.size(), c.rules) << c.what;
        EXPECT_EQ(sheet.styleRules[0].declarations[0].property.toStdString(), "color");
    }

    // The same through a widget's sheet: one line, and the first rule applies.
    WindowSystem ws;
    CkuvStyleSheetStyle::clearCaches();
    CkuvWidget top;
    CkuvLabel *l = new CkuvLabel("x", &top);
    StdoutCapture out;
    top.setStyleSheet(cases[0].text);
    EXPECT_EQ(labelRule(&top, l).foreground.color(), CkuvRgba(1, 2, 3));
    EXPECT_EQ(lines(out.text()), 1) << out.text();

    // 70 distinct imports (all missing): 64 are tried, then the files run out.
    std::string imports;
    for (int i = 0; i < 70; ++i)
        imports += "@import 'none" + std::to_string(i) + ".css';\n";
    StdoutCapture files;
    top.setStyleSheet(imports + first);
    EXPECT_EQ(labelRule(&top, l).foreground.color(), CkuvRgba(1, 2, 3));
    const std::string text = files.text();
    EXPECT_EQ(lines(text), 65);
    EXPECT_NE(text.find("none63.css\nCkuvCssParser: a style sheet load holds at most 64 files; the rest is refused\n"),
              std::string::npos)
        << text;
}

// A sheet image is decoded from the bytes the gate read and checked: a file
// put in its place afterwards is not read.
TEST(SheetLoad, AnImageIsTheFileTheGateRead)
{
    WindowSystem ws;
    ScratchDir dir;
    ASSERT_TRUE(dir.enter("cssimageswap"));
    const std::string image = dir.dir() + "/tile.png";
    CkuvImage tile(3, 2, KUV::FormatArgb32);
    tile.fill(CkuvRgba(0, 0, 255));
    ASSERT_EQ(tile.toPng(image), 0);
    std::ofstream(dir.dir() + "/swapped.png") << "no picture";
    const SwappedName swap(image, dir.dir() + "/swapped.png");
    CkuvStyleSheetStyle::clearCaches();
    CkuvWidget top;
    CkuvLabel *l = new CkuvLabel("x", &top);
    StdoutCapture out;
    top.setStyleSheet("CkuvLabel { background: url(" + image + ") #0a0b0c }");
    EXPECT_EQ(labelRule(&top, l).backgroundImage.size(), CkuvSize(3, 2));
    EXPECT_EQ(out.text(), "");
    CkuvStyleSheetStyle::clearCaches();
    EXPECT_TRUE(dir.leave());
}

// An image that does not load is reported once while it is cached; after
// as many other images as the cache holds it has gone, and is tried (and
// reported) again.
TEST(SheetCaches, TheLeastRecentlyUsedImageGoesFirst)
{
    WindowSystem ws;
    CkuvStyleSheetStyle::clearCaches();
    auto load = [](const std::string &image) {
        CkuvWidget top;
        CkuvLabel *l = new CkuvLabel("x", &top);
        StdoutCapture out;
        top.setStyleSheet("CkuvLabel { background: url(" + image + ") #0a0b0c }");
        labelRule(&top, l);
        return out.text();
    };
    EXPECT_EQ(lines(load("gone0.png")), 1);
    EXPECT_EQ(load("gone0.png"), "");
    for (int i = 1; i < 64; ++i)
        load("gone" + std::to_string(i) + ".png");
    // gone0 is the least recently used of 64: one more pushes it out.
    EXPECT_EQ(load("gone63.png"), "");
    EXPECT_EQ(lines(load("gone64.png")), 1);
    EXPECT_EQ(load("gone1.png"), "");
    EXPECT_EQ(load("gone0.png"), "CkuvStyleSheetStyle: cannot load image gone0.png\n");
}

TEST(SheetCaches, ADestroyedWidgetTakesItsEntriesAlong)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setStyleSheet("CkuvLabel { color: #010203 }");
    CkuvStyleSheetStyle *s = static_cast<CkuvStyleSheetStyle *>(top.style());
    ASSERT_TRUE(CkuvStyleSheetStyle::isStyleSheetStyle(s));
    const size_t before = s->widgetEntryCount();
    CkuvLabel *l = new CkuvLabel("x", &top);
    s->renderRule(l, PseudoClass_Enabled);
    EXPECT_EQ(s->widgetEntryCount(), before + 1);
    delete l;
    EXPECT_EQ(s->widgetEntryCount(), before);
}
