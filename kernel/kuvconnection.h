#pragma once
// Connecting callables to named signals of objects.

#include "kernel/kuvobject.h"

#include <cstdint>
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
    // the sender (or its bus) is null, which is said on standard output.
    // Connecting again with the same signal, slot type and id replaces the
    // earlier slot.
    template <typename F>
    static long long connection(CkuvObject *sender, const std::string &signal, CkuvObject *receiver, F slot,
                                long long id = -1)
    {
        typedef typename kuvdetail::SlotTraits<typename std::decay<F>::type>::Wrapper Wrapper;
        const std::string topic = topic_strip(signal.c_str());
        if (!sender || !sender->m_bus) {
            refused(sender, signal, receiver);
            return -1;
        }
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
    // One line naming the sender's class (or its absence) and the signal.
    static void refused(const CkuvObject *sender, const std::string &signal, const CkuvObject *receiver);
    static void markReceivers(CkuvObject *sender, CkuvObject *mark);
    static void link(CkuvObject *sender, CkuvObject *receiver, const std::string &key, long long id);
    // Refreshes object's m_hasReceivers; the caller holds the graph lock.
    static void noteReceivers(CkuvObject *object);
};

// The connection id of a (receiver, slot text) pair, used by generated
// forms: the receiver's address and the text's bytes are mixed over all 64
// bits, so connecting the same slot of the same receiver again replaces the
// first connection and different pairs do not share an id. Bit 62 is set
// and the sign bit clear, so these ids neither go negative nor meet the
// small ids a bus counts out.
inline long long kuvConnectionId(const void *receiver, const char *text)
{
    unsigned long long h = 14695981039346656037ull;
    for (const char *c = text; c && *c; ++c)
        h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    h ^= static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(receiver)) + 0x9e3779b97f4a7c15ull +
         (h << 6) + (h >> 2);
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 31;
    return static_cast<long long>((h & 0x3fffffffffffffffull) | 0x4000000000000000ull);
}

} // namespace Zarvik

#define IID_GEN(receiver, text) ::Zarvik::kuvConnectionId((receiver), (text))
