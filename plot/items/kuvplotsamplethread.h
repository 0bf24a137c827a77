#pragma once
// Threads: run() and sample() run on the sample thread; start, stop, setInterval, elapsed,
// setReceiver and takeSamples are called from other threads (normally the GUI thread). The
// lock guards the clock and the queue of handed-over samples; it is held for a few
// instructions only, never while sample() or any receiver runs.

#include "kernel/kuvevent.h"
#include "kernel/kuvvector.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/thread/kuvwaitcondition.h"
#include "kernel/tools/kuvpoint.h"
#include "plot/items/kuvplotsystemclock.h"

#include <atomic>

namespace Zarvik {

// Calls sample() every interval milliseconds with the seconds since the thread started. A
// subclass produces its samples there and hands them to the GUI thread with appendSample();
// the receiver gets one SamplesReady event per batch and collects the batch with takeSamples().
// The queue holds at most queueLimit() samples: when the receiver falls behind, the oldest are
// dropped (and counted) so that the newest always reach it.
// A subclass stops and waits for the thread in its own destructor (sample() is pure).
class KUV_EXPORT CkuvPlotSampleThread : public CkuvThread {
public:
    // The event type of the posted event (a user event type).
    static constexpr int SamplesReady = CkuvEvent::User + 0x5a3;
    enum { DefaultQueueLimit = 65536 };

    explicit CkuvPlotSampleThread(CkuvObject *parent = nullptr);
    ~CkuvPlotSampleThread() override;

    // Milliseconds between the starts of two samples; negative values become 0 (no pause).
    void setInterval(double ms);
    double interval() const;
    // Milliseconds since the thread started; 0 while stopped.
    double elapsed() const;

    // Starts the thread; a stop() from now on is never lost, even before run() begins. While
    // the thread still runs (a stop() pending included) it changes nothing.
    void start(Priority priority = InheritPriority);
    // Ends the loop: a sample under way is finished, a pause is cut short, no sample follows.
    void stop();
    bool isStopped() const;

    // The object told of new samples by a posted SamplesReady event (it must outlive the
    // thread's run); null: nobody is told. Samples already waiting are announced to it at once.
    void setReceiver(CkuvObject *receiver);
    // The samples handed over since the last call, oldest first.
    CkuvVector<CkuvPointF> takeSamples();
    // The most samples kept for the receiver (at least 1).
    void setQueueLimit(int samples);
    int queueLimit() const;
    // Samples dropped unread because the queue was full, since the thread was made.
    long long droppedSamples() const;

protected:
    void run() override;
    // Called on the sample thread.
    virtual void sample(double elapsedSeconds) = 0;
    // Queues a sample for the receiver; posts SamplesReady unless one is already on its way.
    void appendSample(const CkuvPointF &sample);

private:
    double clockElapsed() const;
    // Waits until the clock reads `deadline` ms or stop() is called.
    void pauseUntil(double deadline);

    CkuvPlotSystemClock m_clock;
    std::atomic<double> m_interval;
    std::atomic<bool> m_stopped;
    std::atomic<bool> m_running;
    std::atomic<CkuvObject *> m_receiver;
    mutable CkuvMutex m_lock;
    CkuvWaitCondition m_wake; // stop() wakes the pause
    CkuvVector<CkuvPointF> m_pending;
    int m_pendingStart = 0; // samples at the front of m_pending already dropped
    int m_limit = DefaultQueueLimit;
    long long m_dropped = 0;
    bool m_told = false; // a SamplesReady is on its way and no takeSamples() since
};

} // namespace Zarvik
