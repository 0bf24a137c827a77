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
    // Cleared here rather than in run(): a stop() between start() and run() must win.
    m_stopped = false;
    CkuvThread::start(priority);
}

void CkuvPlotSampleThread::stop()
{
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    m_stopped = true;
    m_wake.wakeAll();
}

bool CkuvPlotSampleThread::isStopped() const { return m_stopped; }

void CkuvPlotSampleThread::setReceiver(CkuvObject *receiver) { m_receiver = receiver; }

CkuvVector<CkuvPointF> CkuvPlotSampleThread::takeSamples()
{
    CkuvVector<CkuvPointF> taken;
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    taken.swap(m_pending);
    return taken;
}

void CkuvPlotSampleThread::appendSample(const CkuvPointF &sample)
{
    bool first;
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        first = m_pending.isEmpty();
        m_pending.append(sample);
    }
    // Posted unlocked: the receiver takes the lock in takeSamples().
    CkuvObject *receiver = m_receiver;
    if (first && receiver)
        CkuvApplicationPlus::postEvent(receiver, new CkuvCustomEvent(SamplesReady));
}

void CkuvPlotSampleThread::run()
{
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        m_clock.start();
        m_running = true;
    }
    while (!m_stopped) {
        const double t = elapsed();
        sample(t / 1000.0);
        const double interval = m_interval;
        if (interval > 0.0) {
            CkuvMutexLocker<CkuvMutex> locker(&m_lock);
            const double rest = interval - (m_clock.elapsed() - t);
            if (rest > 0.0 && !m_stopped) {
                const unsigned long ms = (unsigned long)std::ceil(rest);
                m_wake.wait(&m_lock, ms);
            }
        }
    }
    CkuvMutexLocker<CkuvMutex> locker(&m_lock);
    m_running = false;
}

} // namespace Zarvik
