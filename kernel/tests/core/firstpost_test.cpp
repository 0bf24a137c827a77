// A program of its own: nothing has made the main-thread object before the
// first post of the process.
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvevent.h"
#include "kernel/kuvobject.h"

#include <gtest/gtest.h>

#include <future>

using namespace Zarvik;

TEST(FirstPost, BeforeAnyApplicationDoesNotDeadlock)
{
    auto done = std::async(std::launch::async, [] {
        CkuvObject receiver;
        CkuvApplicationPlus::postEvent(&receiver, new CkuvEvent(1000), false);
        CkuvApplicationPlus::removePostedEvents(&receiver);
        return true;
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "first post deadlocked";
    EXPECT_TRUE(done.get());
}
