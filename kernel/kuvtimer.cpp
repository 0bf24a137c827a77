/*
 * In CkuvTimer a running timer has a non-negative m_id: every restart kills the old id first, and
 * a start that yields 0 or less is stored as -1. A time-out enters through timerEvent and goes out
 * as "timeOut"; the single-shot class then deletes itself.
 */
#include "kernel/kuvtimer.h"

#include "kernel/kuvabstracteventdispatcher.h"

namespace Zarvik {

CkuvTimer::CkuvTimer(CkuvObject *parent) : CkuvObject(parent), m_interval(0), m_id(-1), m_single(false)
{
    m_className = "CkuvTimer";
    storeherits("CkuvTimer");
}

CkuvTimer::~CkuvTimer()
{
    if (m_id >= 0)
        killTimer(m_id);
}

void CkuvTimer::start(int ms)
{
    if (ms > 0)
        setInterval(ms);
    if (m_id >= 0)
        killTimer(m_id);
    const int id = startTimer(m_interval);
    m_id = id > 0 ? id : -1;
}

void CkuvTimer::stop()
{
    if (m_id >= 0)
        killTimer(m_id);
    m_id = -1;
}

void CkuvTimer::setInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = ms;
    if (m_id >= 0) {
        killTimer(m_id);
        const int id = startTimer(m_interval);
        m_id = id > 0 ? id : -1;
    }
}

void CkuvTimer::timerEvent(CkuvTimerEvent *e)
{
    if (e->timerId() != m_id)
        return;
    if (m_single && m_id >= 0) {
        // Stopped before the transmit, so a handler sees the timer inactive and can start it
        // again.
        killTimer(m_id);
        m_id = -1;
    }
    transmit<void>("timeOut");
}

CkuvSingleShotTimer::CkuvSingleShotTimer() : CkuvObject(CkuvAbstractEventDispatcher::instance()), m_id(-1)
{
    m_className = "CkuvSingleShotTimer";
    storeherits("CkuvSingleShotTimer");
}

CkuvSingleShotTimer::~CkuvSingleShotTimer()
{
    if (m_id > 0)
        killTimer(m_id);
}

void CkuvSingleShotTimer::timerEvent(CkuvTimerEvent *)
{
    if (m_id > 0)
        killTimer(m_id);
    // Cleared so that the destructor, run by the delete below, does not kill the id again.
    m_id = -1;
    transmit<void>("timeOut");
    delete this;
}

} // namespace Zarvik
