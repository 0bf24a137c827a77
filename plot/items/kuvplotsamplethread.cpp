// Threads: see the header. Lock order: only m_lock, never held while sample() runs or an event
// is posted. The pause waits on m_wake under m_lock, so that stop() ends it at once.
#include "plot/items/kuvplotsamplethread.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvevent.h"

#include <cmath>

namespace Zarvik {

CkuvPlotSampleThread::CkuvPlotSampleThread(CkuvObject *parent)
    : CkuvThread(parent), m_interval(1000.0), m_stopped(true), m_running(false), m_receiver(nullptr)
{
}

CkuvPlotSampleThread::~CkuvPlotSampleThread()
{
    stop();
    wait();
}

void CkuvPlotSampleThread::setInterval(double ms) { m_interval = ms < 0.0 || std::isnan(ms) ? 0.0 : ms; }

double CkuvPlotSampleThread::interval() const { return m_interval; }

double CkuvPlotSampleThread::elapsed() const
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    return m_running ? m_clock.elapsed() : 0.0;
}

void CkuvPlotSampleThread::start(Priority priority)
{
    // A thread still running (its loop may not have seen a stop() yet) is left
    // alone: clearing the flag would cancel that stop.
    if (isRunning())
        return;
    // Cleared here rather than in run(): a stop() between start() and run() must win.
    m_stopped = false;
    CkuvThread::start(priority);
}

void CkuvPlotSampleThread::stop()
{
    // Set and woken under the lock: the pause tests the flag under it before each wait, so
    // the wake-up cannot fall between that test and the wait.
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    m_stopped = true;
    m_wake.wakeAll();
}

void CkuvPlotSampleThread::pauseUntil(double deadline)
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    for (;;) {
        if (m_stopped)
            return;
        const double rest = deadline - m_clock.elapsed();
        if (rest <= 0.0)
            return;
        if (rest >= 1.0) {
            // Whole milliseconds on the condition; the fraction below goes to the sleep.
            const double most = 1.0e9;
            m_wake.wait(&m_lock, (unsigned long)(rest < most ? std::floor(rest) : most));
            continue;
        }
        // Less than a millisecond: too short to be worth waking for.
        locker.unlock();
        CkuvThread::usleep((unsigned int)std::floor(rest * 1000.0 + 0.5));
        return;
    }
}

double CkuvPlotSampleThread::clockElapsed() const
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    return m_clock.elapsed();
}

bool CkuvPlotSampleThread::isStopped() const { return m_stopped; }

void CkuvPlotSampleThread::setReceiver(CkuvObject *receiver)
{
    bool tell;
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        m_receiver = receiver;
        // An event on its way to an earlier receiver does not tell this one.
        m_told = receiver && m_pending.size() > m_pendingStart;
        tell = m_told;
    }
    if (tell)
        CkuvApplicationPlus::postEvent(receiver, new CkuvCustomEvent(SamplesReady));
}

CkuvVector<CkuvPointF> CkuvPlotSampleThread::takeSamples()
{
    CkuvVector<CkuvPointF> taken;
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    m_pending.remove(0, m_pendingStart);
    m_pendingStart = 0;
    taken.swap(m_pending);
    m_told = false;
    return taken;
}

void CkuvPlotSampleThread::setQueueLimit(int samples)
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    m_limit = samples < 1 ? 1 : samples;
    const int excess = m_pending.size() - m_pendingStart - m_limit;
    if (excess > 0) {
        m_dropped += excess;
        m_pending.remove(0, m_pendingStart + excess);
        m_pendingStart = 0;
    }
}

int CkuvPlotSampleThread::queueLimit() const
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    return m_limit;
}

long long CkuvPlotSampleThread::droppedSamples() const
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    return m_dropped;
}

void CkuvPlotSampleThread::appendSample(const CkuvPointF &sample)
{
    CkuvObject *tell = nullptr;
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        if (m_pending.size() - m_pendingStart >= m_limit) {
            // Full: the oldest goes. The dropped front is cut off in one step
            // once it is as long as the queue, so each sample costs O(1).
            ++m_pendingStart;
            ++m_dropped;
            if (m_pendingStart >= m_limit) {
                m_pending.remove(0, m_pendingStart);
                m_pendingStart = 0;
            }
        }
        m_pending.append(sample);
        CkuvObject *receiver = m_receiver;
        if (!m_told && receiver) {
            m_told = true;
            tell = receiver;
        }
    }
    // Posted unlocked: the receiver takes the lock in takeSamples().
    if (tell)
        CkuvApplicationPlus::postEvent(tell, new CkuvCustomEvent(SamplesReady));
}

void CkuvPlotSampleThread::run()
{
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        m_clock.start();
        m_running = true;
    }
    // A stop() during a sample ends the loop after it; a stop() during the pause ends the
    // pause at once. Either way no further sample is taken.
    while (!m_stopped) {
        const double t = clockElapsed();
        sample(t / 1000.0);
        const double interval = m_interval;
        if (interval > 0.0)
            pauseUntil(t + interval);
    }
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    m_running = false;
}

} // namespace Zarvik
