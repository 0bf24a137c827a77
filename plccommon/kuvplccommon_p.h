#pragma once

#include "plccommon/kuvplccommon.h"
#include "plccommon/kuvparseplccommon.h"
#include "protocol/kuvplcstoragesink.h"
#include "protocol/kuvplcprotocol.h"
#include "network/kuvaddress.h"
#include "kernel/kuvelapsedtimer.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/thread/kuvwakeup.h"

#include <atomic>
#include <deque>

namespace Zarvik {

class CkuvUdp;
class CkuvTimer;

// Runs the receive side: creates the socket and the check timer on its own
// thread so their notifications arrive there, then runs its event loop.
class CkuvPlcWorkerThread : public CkuvThread {
public:
    explicit CkuvPlcWorkerThread(CkuvPlcCommon *link) : m_link(link) {}
    ~CkuvPlcWorkerThread() override;
    // The thread the link returns to when the loop ends.
    void setHome(CkuvThread *home) { m_home = home; }
    CkuvThread *home() const { return m_home; }

protected:
    void run() override;

private:
    CkuvPlcCommon *m_link;
    CkuvThread *m_home = nullptr;
};

class CkuvPlcCommonPrivate {
public:
    CkuvUdp *socket = nullptr; // the worker thread's; published and withdrawn under mutex
    std::atomic<bool> listening{false};
    CkuvAddress host;
    std::string hostText;
    int socketFd = -1;
    unsigned short hostPort = 0xFFFF;
    CkuvAddress source;
    unsigned short sourcePort = 0xFFFF;
    bool addressesValid = false;
    std::string descriptionFailure; // under mutex: why the link stays offline, with the file's name
    std::unique_ptr<CkuvParsePlcCommon> description;
    CkuvPlcStorageSink sink;
    CkuvPlcProtocolFactory factory{&sink}; // after sink: its frames deliver there
    std::unique_ptr<CkuvPlcWorkerThread> worker;
    int checkOnlineTime = 1000;
    unsigned int cycleTime = 10000;

    std::deque<CkuvByteArray> queue;
    CkuvElapsedTimer receiveClock; // running from the start of the worker
    mutable CkuvRecursiveMutex mutex; // queue, receive clock, mould block, composing
    // Wakes the idle send loop: a frame queued, the socket published, stop.
    CkuvWakeUp sendWake;

    std::atomic<int> lineStatus{0};
    bool moldSetNeeded = true;
    CkuvParseMoldBlock moldBlock;
    std::vector<CkuvParseTrigger> triggers;
    std::atomic<unsigned char> triggerIndex{0};

    std::atomic<unsigned long long> foreign{0};
    std::atomic<unsigned long long> dropped{0};
};

} // namespace Zarvik
