// The item-view demonstration started on the memory screen with an input
// fifo of this test's own: five classes, one expanded by a tap on its
// branch sign into its pupils sorted by score; and the two delegates that
// it defines, in the test's own process.

#include "kernel/tests/kuvpngout.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/tools/kuvimage.h"
#include "viewdemo/delegates.h"
#include "window/styles/kuvstyleoption.h"
#include "window/tests/kuvwindowtest.h"
#include "window/views/kuvcommonitemmodel.h"
#include "window/widgets/inputs/kuvcombobox.h"
#include "window/widgets/inputs/kuvspinbox.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace Zarvik;

namespace {

// The screenshot's pixel at (x, y), or 1 (no colour of the screen) when
// there is none yet.
kuint32 shot(int x, int y)
{
    struct stat st;
    if (::stat("screen.png", &st) != 0 || st.st_size == 0)
        return 1;
    const CkuvImage img(std::string("screen.png"));
    if (img.isNull() || x >= img.width() || y >= img.height())
        return 1;
    return reinterpret_cast<const kuint32 *>(img.scanLine(y))[x] & 0xffffff;
}

template <typename F>
bool waitFor(F cond)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return cond();
}

const kuint32 White = 0xffffff;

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
    const pid_t pid = kuvtest::startProgram({kuvtest::testProgramDir() + "/../bin/viewdemo", "ignored"}, out, out);
    ::close(out);

    // The view's white rows with a text in the first (class0's row), the
    // grey desktop beside the view.
    EXPECT_TRUE(waitFor([] { return shot(300, 300) == White && shot(700, 300) != White && shot(700, 300) != 1; }))
        << kuvtest::readFile("out.txt");
    CkuvImage(std::string("screen.png")).toPng(kuvtest::pngPath("viewdemo_start.png"));
    EXPECT_EQ(shot(598, 100), White); // no scroll bar: five rows fit

    // A tap on class0's branch sign: twenty pupils, and a scroll bar.
    const int fd = ::open("tool.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(kuvtest::waitProgram(kuvtest::startProgram({kuvtest::fifoToolPath(), "tap", "22", "62"}, fd, fd)), 0)
        << kuvtest::readFile("tool.txt");
    ::close(fd);
    EXPECT_TRUE(waitFor([] { return shot(598, 100) != White && shot(598, 100) != 1; }));
    CkuvImage(std::string("screen.png")).toPng(kuvtest::pngPath("viewdemo_expanded.png"));

    // A service stop ends it as an interrupt does.
    ::kill(pid, SIGTERM);
    EXPECT_EQ(kuvtest::waitProgram(pid), 0) << kuvtest::readFile("out.txt");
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
