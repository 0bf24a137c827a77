#pragma once
// A link task on the test configuration, its check timer stopped, with the
// fake interface installed.

#include "ilomtestsupport.h"
#include "kuvdemo/ilom/kuvtaskilom.h"
#include "kuvdemo/ilom/kuvtaskilom_p.h"

#include <memory>

namespace kuvilomtest {

class LinkTest : public ScratchTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds the task after writeConfig; called by SetUp with the defaults.
    void makeTask(int checkInterval = 0);
    Zarvik::CkuvTaskiLomPrivate *d() { return task->d_func(); }
    // Every queued frame, in order, checked and split.
    std::vector<Frame> drain();
    // Runs the receive handlers of one static entry over a body.
    void receive(unsigned int id, const Zarvik::CkuvByteArray &body, unsigned char option = 0);

    std::unique_ptr<InterfaceGuard> iface;
    std::unique_ptr<Zarvik::CkuvTaskiLom> task;
    Zarvik::tagiLomPaths paths;
};

} // namespace kuvilomtest
