// Threads: see the header. Lock order: only m_lock, never held while sample() runs or an event
// is posted.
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
    m_stopped = true;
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
    // The flag is tested once per pass: a stop() during a sample or a pause ends the loop
    // after both, without another sample.
    while (!m_stopped) {
        const double t = clockElapsed();
        sample(t / 1000.0);
        const double interval = m_interval;
        if (interval > 0.0) {
            const double rest = interval - (clockElapsed() - t);
            if (rest > 0.0) {
                double us = std::floor(rest * 1000.0 + 0.5);
                // usleep takes 32 bits of microseconds: a longer pause goes in parts.
                const double most = 1.0e9;
                for (; us > most; us -= most)
                    CkuvThread::usleep((unsigned int)most);
                CkuvThread::usleep((unsigned int)us);
            }
        }
    }
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    m_running = false;
}

} // namespace Zarvik
