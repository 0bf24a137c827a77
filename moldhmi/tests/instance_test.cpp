// One panel per input fifo: a second one started on the same fifo refuses to
// start and names the running one; the claim goes with the panel, also when
// it is killed, and the fifo tool then finds no panel. The panels run on a
// fifo key of this test's own (KUV_FIFO_KEY).

#include "kernel/messaging/kuvshmfifo.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace Zarvik;

namespace {

pid_t startPanel(const std::string &out)
{
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = kuvtest::startProgram({kuvtest::testProgramDir() + "/../bin/moldhmi"}, fd);
    ::close(fd);
    return pid;
}

// Waits (bounded) until `pid` owns the fifo of `key`.
bool ownsFifo(int key, pid_t pid)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    kuv_shmfifo_owner owner;
    while (!(kuv_shmfifo_owned(key, &owner) && owner.pid == pid)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The fifo tool's exit status and its one line of errors.
int fifoTool(const std::vector<std::string> &args, std::string *errors)
{
    std::vector<std::string> all = {kuvtest::fifoToolPath()};
    all.insert(all.end(), args.begin(), args.end());
    const int fd = ::open("tool.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int status = kuvtest::waitProgram(kuvtest::startProgram(all, fd, fd));
    ::close(fd);
    *errors = kuvtest::readFile("tool.txt");
    return status;
}

class Instance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.enter("moldhmiinstance"));
        kuvtest::removeFifo(key);
        ::setenv("KUV_FIFO_KEY", std::to_string(key).c_str(), 1);
        ::setenv("KUV_FRAMEBUFFER", "memory", 1);
        ::unsetenv("KUV_SCREENSHOT");
    }
    void TearDown() override
    {
        ::unsetenv("KUV_FIFO_KEY");
        kuvtest::removeFifo(key);
        EXPECT_TRUE(dir.leave());
    }
    const int key = kuvtest::programFifoKey();
    kuvtest::ScratchDir dir;
};

} // namespace

TEST_F(Instance, SecondPanelRefusesAndTheClaimEndsWithThePanel)
{
    const pid_t first = startPanel("first.txt");
    ASSERT_TRUE(ownsFifo(key, first)) << kuvtest::readFile("first.txt");

    const pid_t second = startPanel("second.txt");
    EXPECT_EQ(kuvtest::waitProgram(second), 1);
    // The running panel is named as the system names the process (under an
    // emulator, the emulator's name).
    const std::string name = kuvtest::underEmulator() ? "qemu-arm" : "moldhmi";
    EXPECT_EQ(kuvtest::readFile("second.txt"), "CkuvApplication: another panel is running on the input fifo " + std::to_string(key)
                                          + " (pid " + std::to_string(first) + ", " + name + "); not starting\n");

    std::string errors;
    EXPECT_EQ(fifoTool({"led", "set", "3", "on"}, &errors), 0) << errors;

    // A crash leaves the segment behind but not the claim.
    ::kill(first, SIGKILL);
    EXPECT_EQ(kuvtest::waitProgram(first), -1);
    const std::string none = "kuvfifotool: no panel owns the input fifo " + std::to_string(key) + "\n";
    EXPECT_EQ(fifoTool({"led", "get"}, &errors), 1);
    EXPECT_EQ(errors, none);
    EXPECT_EQ(fifoTool({"tap", "10", "10"}, &errors), 1);
    EXPECT_EQ(errors, none);

    const pid_t third = startPanel("third.txt");
    ASSERT_TRUE(ownsFifo(key, third)) << kuvtest::readFile("third.txt");
    EXPECT_EQ(fifoTool({"led", "get"}, &errors), 0) << errors;
    ::kill(third, SIGINT);
    EXPECT_EQ(kuvtest::waitProgram(third), 0) << kuvtest::readFile("third.txt");
    EXPECT_EQ(fifoTool({"led", "get"}, &errors), 1);
    EXPECT_EQ(errors, none);
}
