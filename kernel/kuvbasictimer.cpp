/*
 * Keeps one timer id at a time: restarting unregisters the previous id first, and a null object
 * leaves the timer inactive.
 */
#include "kernel/kuvbasictimer.h"

#include "kernel/kuvabstracteventdispatcher.h"

namespace Zarvik {

void CkuvBasicTimer::start(int ms, CkuvObject *object)
{
    stop();
    if (object)
        m_id = object->startTimer(ms);
}

void CkuvBasicTimer::stop()
{
    if (m_id) {
        if (CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance())
            ed->unregisterTimer(m_id);
    }
    m_id = 0;
}

} // namespace Zarvik
