/*
 * Gives each test a new link task over a written configuration, a fake interface and empty
 * storage; receive() feeds host frames in and drain() collects what the task queued.
 */
#include "ilomlinkfixture.h"

using namespace Zarvik;

namespace kuvilomtest {

void LinkTest::SetUp()
{
    ScratchTest::SetUp();
    iface.reset(new InterfaceGuard);
    writeConfig();
    ILOM_HEARTBEAT_TIME = 3000;
    fillStorage({});
    makeTask();
}

void LinkTest::TearDown()
{
    // The task goes first, while the fake interface is still installed.
    task.reset();
    iface.reset();
    ScratchTest::TearDown();
}

void LinkTest::makeTask(int checkInterval)
{
    task.reset();
    paths.netInfoFile = "conf/iLomConf.ini";
    paths.checkInterval = checkInterval;
    task.reset(new CkuvTaskiLom(paths));
}

std::vector<Frame> LinkTest::drain()
{
    std::vector<Frame> out;
    CkuvByteArray frame;
    while (task->takeFrame(frame)) {
        Frame f;
        if (frame.isEmpty()) {
            // An empty frame is kept as a default Frame, so counts and positions still match the
            // queue.
            out.push_back(f);
            continue;
        }
        EXPECT_TRUE(splitFrame(frame, f)) << "bad frame";
        out.push_back(f);
    }
    return out;
}

void LinkTest::receive(unsigned int id, const CkuvByteArray &body, unsigned char option)
{
    task->receiveData(hostFrame(id, body, option));
}

} // namespace kuvilomtest
