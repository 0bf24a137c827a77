#pragma once
// Connecting callables to named signals of objects.

#include "kernel/kuvobject.h"

#include <functional>
#include <string>
#include <type_traits>

namespace Zarvik {

namespace kuvdetail {
// The wrapper std::function<void(A...)> of a callable's argument list.
template <typename F>
struct SlotTraits : SlotTraits<decltype(&F::operator())> {};
template <typename R, typename... A>
struct SlotTraits<R (*)(A...)> {
    typedef std::function<void(A...)> Wrapper;
};
template <typename R, typename... A>
struct SlotTraits<R(A...)> : SlotTraits<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct SlotTraits<R (C::*)(A...)> : SlotTraits<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct SlotTraits<R (C::*)(A...) const> : SlotTraits<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct SlotTraits<R (C::*)(A...) noexcept> : SlotTraits<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct SlotTraits<R (C::*)(A...) const noexcept> : SlotTraits<R (*)(A...)> {};
template <typename R, typename... A>
struct SlotTraits<std::function<R(A...)>> : SlotTraits<R (*)(A...)> {};
} // namespace kuvdetail

class KUV_EXPORT CkuvConnection {
public:
    // Connects slot to signal of sender; returns the connection id, -1 when
    // the sender (or its bus) is null. Connecting again with the same
    // signal, slot type and id replaces the earlier slot.
    template <typename F>
    static long long connection(CkuvObject *sender, const std::string &signal, CkuvObject *receiver, F slot,
                                long long id = -1)
    {
        typedef typename kuvdetail::SlotTraits<typename std::decay<F>::type>::Wrapper Wrapper;
        const std::string topic = topic_strip(signal.c_str());
        if (!sender || !sender->m_bus)
            return -1;
        CkuvMessageBus *bus = sender->m_bus;
        bus->lock.lock();
        id = bus->add(topic, Wrapper(std::move(slot)), id);
        bus->lock.unlock();
        link(sender, receiver, topic + typeid(Wrapper).name(), id);
        return id;
    }

    // Removes one connection of signal whose slot has the signature R(A...).
    template <typename R, typename... A>
    static void disconnection(CkuvObject *sender, const std::string &signal, CkuvObject *receiver, long long id)
    {
        KUV_UNUSED(receiver);
        if (!sender || !sender->m_bus)
            return;
        CkuvMessageBus *bus = sender->m_bus;
        bus->lock.lock();
        bus->erase(topic_strip(signal.c_str()) + typeid(std::function<void(A...)>).name(), id);
        bus->lock.unlock();
    }

    // Removes every connection in which object is the receiver and unlinks it
    // from its senders and receivers.
    static void disconnection(CkuvObject *object);

    // Guards every object's senders, receivers and slot records. Taken
    // before a bus lock, never while a slot runs.
    static CkuvMutex *graphLock();

private:
    friend class CkuvObject;
    static void markReceivers(CkuvObject *sender, CkuvObject *mark);
    static void link(CkuvObject *sender, CkuvObject *receiver, const std::string &key, long long id);
};

} // namespace Zarvik
