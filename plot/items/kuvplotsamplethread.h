#pragma once
// Threads: run() and sample() run on the sample thread; start, stop, setInterval, elapsed,
// setReceiver and takeSamples are called from other threads (normally the GUI thread). The
// lock guards the clock and the queue of handed-over samples; it is held for a few
// instructions only, never while sample() or any receiver runs.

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
// A subclass stops and waits for the thread in its own destructor (sample() is pure).
class KUV_EXPORT CkuvPlotSampleThread : public CkuvThread {
public:
    // The event type of the posted event (a user event type).
    static constexpr int SamplesReady = 1000 + 0x5a3;

    explicit CkuvPlotSampleThread(CkuvObject *parent = nullptr);
    ~CkuvPlotSampleThread() override;

    // Milliseconds between the starts of two samples; negative values become 0 (no pause).
    void setInterval(double ms);
    double interval() const;
    // Milliseconds since the thread started; 0 while stopped.
    double elapsed() const;

    // Starts the thread; a stop() from now on is never lost, even before run() begins.
    void start(Priority priority = InheritPriority);
    // Ends the loop after the current sample; wakes a pause at once.
    void stop();
    bool isStopped() const;

    // The object told of new samples by a posted SamplesReady event (it must outlive the
    // thread's run); null: nobody is told.
    void setReceiver(CkuvObject *receiver);
    // The samples handed over since the last call, oldest first.
    CkuvVector<CkuvPointF> takeSamples();

protected:
    void run() override;
    // Called on the sample thread.
    virtual void sample(double elapsedSeconds) = 0;
    // Queues a sample for the receiver; posts SamplesReady when the queue was empty.
    void appendSample(const CkuvPointF &sample);

private:
    CkuvPlotSystemClock m_clock;
    std::atomic<double> m_interval;
    std::atomic<bool> m_stopped;
    std::atomic<bool> m_running;
    std::atomic<CkuvObject *> m_receiver;
    mutable CkuvMutex m_lock;
    CkuvWaitCondition m_wake;
    CkuvVector<CkuvPointF> m_pending;
};

} // namespace Zarvik
