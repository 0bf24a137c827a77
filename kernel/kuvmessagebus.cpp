// Threads: emissions may run on any thread. The bus lock guards a bus's
// slots, the graph lock the objects' sender and receiver lists; neither is
// held while a slot runs.

#include "kernel/kuvmessagebus.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvobject.h"
#include "kernel/kuvobject_p.h"

#include <cstring>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <utility>

namespace Zarvik {

void topic_strip_into(const char *s, std::string &out)
{
    out.clear();
    if (!s)
        return;
    for (; *s; ++s) {
        const char c = *s;
        if (c != ' ' && c != '(' && c != ')')
            out += c;
    }
}

std::string topic_strip(const char *s)
{
    std::string r;
    topic_strip_into(s, r);
    return r;
}

bool CkuvMessageBus::erase(const std::string &key, long long id)
{
    bool found = false;
    auto range = slots.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.id() == id) {
            retire(it);
            found = true;
            break;
        }
    }
    auto ir = ids.equal_range(key);
    for (auto it = ir.first; it != ir.second; ++it) {
        if (it->second == id) {
            ids.erase(it);
            break;
        }
    }
    return found;
}

namespace {
struct BusRegistry {
    CkuvMutex lock;
    std::unordered_map<int, CkuvMessageBus *> buses;
    int invalidCount = 0; // guarded by lock
};

BusRegistry &registry()
{
    static BusRegistry *r = new BusRegistry; // outlives every static object
    return *r;
}

std::atomic<int> invalidBuses{0};

} // namespace

CkuvMessageBus *CkuvObject::installMessageBus(int id)
{
    BusRegistry &r = registry();
    CkuvMutexLocker<CkuvMutex> l(&r.lock);
    auto it = r.buses.find(id);
    if (it != r.buses.end()) {
        if (it->second->invalid.load())
            invalidBuses.fetch_sub(1);
        delete it->second;
        r.buses.erase(it);
    }
    CkuvMessageBus *bus = new CkuvMessageBus;
    r.buses.emplace(id, bus);
    return bus;
}

void CkuvObject::setMessageBusInvalid(int id)
{
    BusRegistry &r = registry();
    CkuvMutexLocker<CkuvMutex> l(&r.lock);
    auto it = r.buses.find(id);
    if (it != r.buses.end() && !it->second->invalid.exchange(true))
        invalidBuses.fetch_add(1);
}

void CkuvObject::removeMessageBus(int keep)
{
    if (invalidBuses.load(std::memory_order_relaxed) == 0)
        return;
    BusRegistry &r = registry();
    std::vector<CkuvMessageBus *> dead;
    {
        CkuvMutexLocker<CkuvMutex> l(&r.lock);
        for (auto it = r.buses.begin(); it != r.buses.end();) {
            CkuvMessageBus *bus = it->second;
            // A pinned bus still has an emission running on it (whose slot
            // deleted the sender); it is reclaimed by a later call.
            if (it->first != keep && bus->invalid.load() && bus->pins.load() == 0) {
                dead.push_back(bus);
                it = r.buses.erase(it);
                invalidBuses.fetch_sub(1);
            } else {
                ++it;
            }
        }
    }
    // Slots are destroyed outside the registry lock: their captures may own objects.
    for (CkuvMessageBus *bus : dead)
        delete bus;
}

void CkuvObject::transmitCore(const char *signal, const std::type_info &wrapper, SlotThunk thunk, void *ctx)
{
    // Key = stripped signature + wrapper name, built without allocating for
    // the usual short signatures.
    const char *tname = wrapper.name();
    // The wrapper's name length, kept for the wrapper of the last emission
    // on this thread (a program emits few kinds over and over).
    thread_local const std::type_info *lastWrapper = nullptr;
    thread_local std::size_t lastLength = 0;
    if (lastWrapper != &wrapper) {
        lastLength = std::strlen(tname);
        lastWrapper = &wrapper;
    }
    const std::size_t tlen = lastLength;
    char stackKey[256];
    std::string heapKey;
    std::size_t n = 0;
    char *key = stackKey;
    // Stripped in one pass while it fits; a longer signature is measured first.
    const char *rest = signal ? signal : "";
    for (; *rest && n + tlen + 1 < sizeof stackKey; ++rest) {
        const char c = *rest;
        if (c != ' ' && c != '(' && c != ')')
            key[n++] = c;
    }
    if (*rest) {
        heapKey.resize(n + std::strlen(rest) + tlen + 1);
        std::memcpy(&heapKey[0], stackKey, n);
        key = &heapKey[0];
        for (; *rest; ++rest) {
            const char c = *rest;
            if (c != ' ' && c != '(' && c != ')')
                key[n++] = c;
        }
    }
    static const char destroyedKey[] = "destroyedCkuvObject*";
    if (m_signalsBlocked && !(n == sizeof destroyedKey - 1 && std::memcmp(key, destroyedKey, n) == 0))
        return;
    std::memcpy(key + n, tname, tlen);
    n += tlen;
    const std::string_view keyView(key, n);

    CkuvConnection::markReceivers(this, this);

    CkuvMessageBus *bus = m_bus;
    if (bus) {
        // Pinned for the whole emission: a slot may delete this object, and
        // the bus must outlive the walk over its slots.
        bus->pins.fetch_add(1);
        typedef CkuvMessageBus::SlotMap::iterator It;
        // The slots of this emission, copied under the lock. Slots connected
        // later are not called by it; erased ones stay in the map (dead)
        // until the last emission on the bus ends.
        enum { Inline = 8 };
        It inlineSlots[Inline];
        std::vector<It> moreSlots;
        int count = 0;
        unsigned retiredAtStart;
        {
            CkuvMutexLocker<CkuvMutex> l(&bus->lock);
            ++bus->emitting;
            retiredAtStart = bus->retired.load(std::memory_order_relaxed);
            for (It it = bus->slots.lower_bound(keyView);
                 it != bus->slots.end() && std::string_view(it->first) == keyView; ++it) {
                if (it->second.id() == CkuvMessageBus::DeadId)
                    continue;
                if (count < Inline)
                    inlineSlots[count] = it;
                else
                    moreSlots.push_back(it);
                ++count;
            }
        }
        auto finish = [bus] {
            {
                CkuvMutexLocker<CkuvMutex> l(&bus->lock);
                if (--bus->emitting == 0 && !bus->dead.empty())
                    bus->sweep();
            }
            bus->pins.fetch_sub(1);
        };
        for (int i = 0; i < count; ++i) {
            const It it = i < Inline ? inlineSlots[i] : moreSlots[size_t(i - Inline)];
            if (bus->retired.load(std::memory_order_acquire) != retiredAtStart) {
                CkuvMutexLocker<CkuvMutex> l(&bus->lock);
                if (it->second.id() == CkuvMessageBus::DeadId)
                    continue;
            }
            CkuvAny &slot = it->second;
            if (slot.type() != wrapper) {
                CkuvAny::reportBadCast(wrapper, slot.type());
                finish();
                throw std::bad_cast();
            }
            try {
                thunk(ctx, slot.data());
            } catch (...) {
                finish();
                throw;
            }
            if (bus->invalid.load(std::memory_order_relaxed)) {
                // The slot destroyed the sender: touch nothing of it any more.
                finish();
                return;
            }
        }
        finish();
    }
    CkuvConnection::markReceivers(this, nullptr);
}

// Sets (or, with null, clears) the current sender of every receiver of
// sender. Clearing leaves a receiver alone that another emission has marked
// since.
void CkuvConnection::markReceivers(CkuvObject *sender, CkuvObject *mark)
{
    CkuvMutexLocker<CkuvMutex> l(graphLock());
    for (CkuvObject *r : std::as_const(sender->m_receivers)) {
        if (!r)
            continue;
        if (mark) {
            r->m_currentSender.store(mark, std::memory_order_relaxed);
        } else {
            CkuvObject *expected = sender;
            r->m_currentSender.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
        }
    }
}
CkuvMutex *CkuvConnection::graphLock()
{
    static CkuvMutex *lock = new CkuvMutex; // objects may die at process exit
    return lock;
}

void CkuvConnection::link(CkuvObject *sender, CkuvObject *receiver, const std::string &key, long long id)
{
    CkuvMutexLocker<CkuvMutex> l(graphLock());
    if (!sender->m_receivers.contains(receiver))
        sender->m_receivers.append(receiver);
    if (receiver) {
        if (!receiver->m_senders.contains(sender))
            receiver->m_senders.append(sender);
        receiver->m_slotRecords.append(MessageData{key, id, sender});
    }
}

void CkuvConnection::disconnection(CkuvObject *object)
{
    if (!object)
        return;
    CkuvMutexLocker<CkuvMutex> l(graphLock());
    // Only the object's own slots are erased: each record names its sender.
    for (const MessageData &rec : std::as_const(object->m_slotRecords)) {
        CkuvObject *s = rec.sender;
        if (!s || !s->m_bus || !object->m_senders.contains(s))
            continue;
        CkuvMutexLocker<CkuvMutex> busLock(&s->m_bus->lock);
        s->m_bus->erase(rec.key, rec.id);
    }
    for (CkuvObject *s : std::as_const(object->m_senders)) {
        if (!s)
            continue;
        s->m_receivers.removeAll(object);
        s->m_senders.removeAll(object);
    }
    for (CkuvObject *r : std::as_const(object->m_receivers)) {
        if (!r)
            continue;
        r->m_senders.removeAll(object);
        r->m_receivers.removeAll(object);
        // Records naming the dying sender would point at freed memory.
        for (int i = r->m_slotRecords.size() - 1; i >= 0; --i)
            if (r->m_slotRecords.at(i).sender == object)
                r->m_slotRecords.removeAt(i);
    }
    object->m_receivers.clear();
    object->m_senders.clear();
    object->m_slotRecords.clear();
}

} // namespace Zarvik
