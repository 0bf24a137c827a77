// The item-view demonstration started on the memory screen with an input
// fifo of this test's own: five classes, one expanded by a tap on its
// branch sign into its pupils sorted by score; and the two delegates that
// it defines, in the test's own process. The texts on the screen are read
// by their ink: each row's text against the same text drawn here in the
// demonstration's font.

#include "kernel/tests/kuvpngout.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvimage.h"
#include "painting/kuvpainter.h"
#include "viewdemo/delegates.h"
#include "window/styles/kuvstyleoption.h"
#include "window/tests/kuvwindowtest.h"
#include "window/views/kuvcommonitemmodel.h"
#include "window/widgets/inputs/kuvcombobox.h"
#include "window/widgets/inputs/kuvspinbox.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#endif

#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include <thread>

using namespace Zarvik;

namespace {

// The screenshot's pixel at (x, y), or 1 (no colour of the screen) when
// there is none yet.
kuint32 shot(int x, int y)
{
    if (!kuvtest::hasContent("screen.png"))
        return 1;
    const CkuvImage img(std::string("screen.png"));
    if (img.isNull() || x >= img.width() || y >= img.height())
        return 1;
    return reinterpret_cast<const kuint32 *>(img.scanLine(y))[x] & 0xffffff;
}

const kuint32 White = 0xffffff;

bool dark(const CkuvImage &img, int x, int y)
{
    const kuint32 p = reinterpret_cast<const kuint32 *>(img.scanLine(y))[x];
    return ((p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff)) < 3 * 128;
}

// The dark pixels of an area, cut to their bounding box: one string per
// line, '#' for ink. Empty when the area has none.
std::vector<std::string> ink(const CkuvImage &img, const CkuvRect &area)
{
    int l = area.right() + 1, t = area.bottom() + 1, r = -1, b = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dark(img, x, y)) {
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
            }
    std::vector<std::string> lines;
    for (int y = t; y <= b; ++y) {
        std::string line;
        for (int x = l; x <= r; ++x)
            line += dark(img, x, y) ? '#' : '.';
        lines.push_back(line);
    }
    return lines;
}

// The ink of a text in the demonstration's font, black on white.
std::vector<std::string> textInk(const std::string &text)
{
    CkuvImage img(200, 60, KUV::FormatArgb32);
    img.fill(CkuvRgba(255, 255, 255));
    {
        CkuvPainter p(&img);
        CkuvFont font(std::string("/usr/local/fonts/hwxs.ttf"));
        font.setFontSize(24);
        p.setFont(font);
        p.drawText(10, 10, text);
    }
    return ink(img, CkuvRect(0, 0, 200, 60));
}

// The texts of a column of the view: the ink of each band of lines with ink
// between top and bottom, in the columns left to right.
std::vector<std::vector<std::string>> columnTexts(const CkuvImage &img, int left, int right, int top, int bottom)
{
    std::vector<std::vector<std::string>> texts;
    int start = -1;
    for (int y = top; y <= bottom + 1; ++y) {
        bool any = false;
        for (int x = left; y <= bottom && x <= right && !any; ++x)
            any = dark(img, x, y);
        if (any && start < 0)
            start = y;
        if (!any && start >= 0) {
            texts.push_back(ink(img, CkuvRect(left, start, right - left + 1, y - start)));
            start = -1;
        }
    }
    return texts;
}

// Ends the program when a failed assertion leaves the test early: a program
// left running would hold the test run until its time limit.
class ProgramGuard {
public:
    using Id = decltype(kuvtest::startProgram(std::vector<std::string>{}));
    explicit ProgramGuard(Id id) : m_id(id) {}
    ~ProgramGuard()
    {
        if (!m_armed)
            return;
#if defined(_WIN32)
        kuvtest::endProgram(m_id);
#else
        ::kill(m_id, SIGKILL);
#endif
        kuvtest::waitProgram(m_id);
    }
    void release() { m_armed = false; }
    ProgramGuard(const ProgramGuard &) = delete;
    ProgramGuard &operator=(const ProgramGuard &) = delete;

private:
    Id m_id;
    bool m_armed = true;
};

std::string shown(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

} // namespace

TEST(ViewDemo, ShowsTheClassesAndExpandsOneOnATap)
{
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("viewdemo"));
    const int key = kuvtest::programFifoKey();
    kuvtest::removeFifo(key);
    ::setenv("KUV_FIFO_KEY", std::to_string(key).c_str(), 1);
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::setenv("KUV_SCREENSHOT", "screen.png", 1);
    const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto pid = kuvtest::startProgram({kuvtest::testProgramDir() + "/../bin/viewdemo", "ignored"}, out, out);
    ::close(out);
    ProgramGuard guard(pid);

    // The view's white rows, the grey desktop beside the view.
    EXPECT_TRUE(kuvtest::waitFor([] { return shot(300, 300) == White && shot(700, 300) != White && shot(700, 300) != 1; }))
        << kuvtest::readFile("out.txt");
    const CkuvImage start(std::string("screen.png"));
    start.toPng(kuvtest::pngPath("viewdemo_start.png"));
    EXPECT_EQ(shot(598, 100), White); // no scroll bar: five rows fit
    // The five classes in their order, class0 first (right of the branch signs, x 32 on).
    const std::vector<std::vector<std::string>> classes = columnTexts(start, 32, 185, 48, 400);
    ASSERT_EQ(classes.size(), 5u);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(classes[c], textInk("class" + std::to_string(c))) << "row " << c << ":\n" << shown(classes[c]);

    // A tap on class0's branch sign: twenty pupils, and a scroll bar.
    const int fd = ::open("tool.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The release waits for the panel's next poll of the fifo, however slow the run.
    const std::vector<std::string> tool = {kuvtest::fifoToolPath(), "-t", "30000", "tap", "22", "62"};
    EXPECT_EQ(kuvtest::waitProgram(kuvtest::startProgram(tool, fd, fd)), 0) << kuvtest::readFile("tool.txt");
    ::close(fd);
    EXPECT_TRUE(kuvtest::waitFor([] { return shot(598, 100) != White && shot(598, 100) != 1; }));
    const CkuvImage expanded(std::string("screen.png"));
    expanded.toPng(kuvtest::pngPath("viewdemo_expanded.png"));
    // class0, then its pupils by score, highest first: name9 and name19 with
    // 90, name8 and name18 with 80, ... (the ten rows that fit whole).
    const std::vector<std::vector<std::string>> names = columnTexts(expanded, 51, 185, 80, 396);
    const std::vector<std::vector<std::string>> scores = columnTexts(expanded, 192, 580, 80, 396);
    EXPECT_EQ(columnTexts(expanded, 32, 185, 48, 78).front(), textInk("class0"));
    ASSERT_GE(names.size(), 10u);
    ASSERT_GE(scores.size(), 10u);
    for (int row = 0; row < 10; ++row) {
        const int score = 90 - row / 2 * 10;
        const std::string name = "name" + std::to_string(score / 10 + (row % 2 ? 10 : 0));
        EXPECT_EQ(names[row], textInk(name)) << "row " << row << ", " << name << ":\n" << shown(names[row]);
        EXPECT_EQ(scores[row], textInk(std::to_string(score))) << "row " << row << ", " << score << ":\n"
                                                                << shown(scores[row]);
    }

    guard.release();
#if defined(_WIN32)
    // Windows gives a test no signal to send another program: it is ended
    // at once.
    kuvtest::endProgram(pid);
    kuvtest::waitProgram(pid);
#else
    // A service stop ends it as an interrupt does.
    ::kill(pid, SIGTERM);
    EXPECT_EQ(kuvtest::waitProgram(pid), 0) << kuvtest::readFile("out.txt");
#endif
    ::unsetenv("KUV_FIFO_KEY");
    ::unsetenv("KUV_SCREENSHOT");
    kuvtest::removeFifo(key);
    EXPECT_TRUE(dir.leave());
}

class Delegates : public testing::Test {
protected:
    void SetUp() override { kuvtest::SharedWindowSystem::get(); }
};

const testing::Environment *const windowSystemOwner = testing::AddGlobalTestEnvironment(new kuvtest::SharedWindowSystem);

TEST_F(Delegates, SpinBoxEditsZeroToHundredInTheEditRole)
{
    CkuvCommonItemModel model;
    model.appendRow(new CkuvCommonItem("70"));
    const CkuvModelIndex index = model.index(0, 0);
    SpinBoxDelegate delegate(nullptr);
    CkuvWidget parent(nullptr, 0);
    CkuvStyleOptionViewItem option;
    option.rect = CkuvRect(5, 6, 70, 20);
    std::unique_ptr<CkuvWidget> editor(delegate.createEditor(&parent, option, index));
    CkuvSpinBox *box = dynamic_cast<CkuvSpinBox *>(editor.get());
    ASSERT_NE(box, nullptr);
    delegate.setEditorData(box, index);
    EXPECT_EQ(box->value(), 70);
    box->setValue(150);
    EXPECT_EQ(box->value(), 100);
    box->setValue(-3);
    EXPECT_EQ(box->value(), 0);
    box->setValue(42);
    delegate.setModelData(box, &model, index);
    EXPECT_EQ(model.data(index, 2).toInt(), 42);
    delegate.updateEditorGeometry(box, option, index);
    EXPECT_EQ(box->geometry(), option.rect);
}

TEST_F(Delegates, ComboBoxOffersTwoFixedEntries)
{
    CkuvCommonItemModel model;
    model.appendRow(new CkuvCommonItem("不用"));
    model.appendRow(new CkuvCommonItem("other"));
    ComboBoxDelegate delegate(nullptr);
    CkuvWidget parent(nullptr, 0);
    CkuvStyleOptionViewItem option;
    std::unique_ptr<CkuvWidget> editor(delegate.createEditor(&parent, option, model.index(0, 0)));
    CkuvComboBox *box = dynamic_cast<CkuvComboBox *>(editor.get());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "使用");
    EXPECT_EQ(box->itemText(1), "不用");
    EXPECT_FALSE(box->isEditable());
    delegate.setEditorData(box, model.index(0, 0));
    EXPECT_EQ(box->currentIndex(), 1);
    box->setCurrentIndex(0);
    delegate.setModelData(box, &model, model.index(1, 0));
    EXPECT_EQ(model.data(model.index(1, 0), 2).toString().toStdString(), "使用");
}
