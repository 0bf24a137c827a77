/*
 * Ties a descriptor to the event dispatcher of the notifier's thread: enabling registers the
 * notifier, disabling removes it, and a SockAct event becomes the "activated" transmission. A
 * thread change is handled by switching off at once and queueing the switch-on. safe_poll() stands
 * apart as a wrapper that carries poll() on after signals.
 */
#include "kernel/kuvsocketnotifier.h"

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvintproperty_p.h"

#include "kernel/platform/kuvposix_p.h"

#include <cerrno>
#include <ctime>

namespace Zarvik {

CkuvSocketNotifier::CkuvSocketNotifier(int socket, int type, CkuvObject *parent)
    : CkuvObject(parent), m_socket(socket), m_type(type), m_enabled(true)
{
    m_className = "CkuvSocketNotifier";
    storeherits("CkuvSocketNotifier");
    if (CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance(thread()))
        ed->registerSocketNotifier(this);
}

CkuvSocketNotifier::~CkuvSocketNotifier()
{
    // Unregisters, so that the dispatcher is not left with a pointer to a dead object.
    if (m_socket >= 0 && m_enabled)
        setEnabled(false);
}

void CkuvSocketNotifier::setEnabled(bool enable)
{
    if (m_socket < 0 || m_enabled == enable)
        return;
    // Recorded even when the thread has no dispatcher.
    m_enabled = enable;
    CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance(thread());
    if (!ed)
        return;
    if (enable)
        ed->registerSocketNotifier(this);
    else
        ed->unregisterSocketNotifier(this);
}

bool CkuvSocketNotifier::event(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::ThreadChange && m_enabled) {
        // Registers again on the new thread when the queued write arrives there.
        invokeMethod(this, "enabled", CkuvVariant(true));
        // Leaves m_enabled false, so the queued true counts as a change and setEnabled() does not
        // return early.
        setEnabled(false);
    }
    CkuvObject::event(e);
    if (e->type() == CkuvEvent::SockAct)
        transmit<void, int>(m_socket, "activated");
    return true;
}

bool CkuvSocketNotifier::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // "enabled" is written, not read, through the meta-call.
    if (argv && name && kuv_strcmp(name, "enabled"))
        return kuvAnswerProperty<bool>(call, argv, "bool", std::function<bool()>(),
                                       [this](bool on) { setEnabled(on); });
    return CkuvObject::kuv_metacall(call, name, argv);
}

int safe_poll(pollfd *fds, unsigned long count, const timespec *timeout)
{
    if (!timeout) {
        int r;
        do {
            r = ::poll(fds, count, -1);
        } while (r == -1 && errno == EINTR);
        return r;
    }
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Whole milliseconds, rounded down: 1.5 ms waits 1 ms.
    const long long total = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_nsec / 1000000;
    long long rest = total;
    for (;;) {
        const int r = ::poll(fds, count, static_cast<int>(rest));
        if (r != -1 || errno != EINTR)
            return r;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Measured from the one start, so repeated signals do not prolong the wait. The nanosecond
        // part may be negative: from 1.9 s to 2.1 s gives 1000 - 800 = 200 ms.
        const long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        rest = total - elapsed;
        // At exactly 0 a last poll() still runs, without waiting.
        if (rest < 0)
            return 0;
    }
}

} // namespace Zarvik
