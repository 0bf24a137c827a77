#pragma once
// Per-object store of the slots connected to its signals, keyed by the
// stripped signature followed by the slot wrapper's mangled type name.
// Threads: the bus lock guards the store only. An emission copies the list
// of its slots under the lock and calls them with no lock held.

#include "kernel/kuvany.hpp"
#include "kernel/thread/kuvmutex.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace Zarvik {

class CkuvObject;

// The signature without blanks and parentheses: "pressed()" and "pressed" meet.
KUV_EXPORT std::string topic_strip(const char *s);
// Same into a caller's buffer (cleared first); no allocation once it is big enough.
KUV_EXPORT void topic_strip_into(const char *s, std::string &out);

// One connection in which an object is the receiver. The sender is kept so
// that the receiver's clean-up can only erase its own slot.
struct MessageData {
    std::string key;
    long long id;
    CkuvObject *sender;
};

class KUV_EXPORT CkuvMessageBus {
public:
    CkuvMessageBus() = default;
    KUV_DISABLE_COPY(CkuvMessageBus)

    // The caller holds the lock. Returns the id used.
    template <typename F>
    long long add(const std::string &topic, F slot, long long id = -1)
    {
        std::string key = topic;
        key += typeid(F).name();
        CkuvAny any(std::move(slot));
        if (id == -1)
            id = nextId++;
        any.setId(id);
        auto range = slots.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.id() == id) {
                retire(it);
                slots.emplace_hint(slots.upper_bound(key), key, std::move(any));
                return id;
            }
        }
        slots.emplace_hint(range.second, key, std::move(any));
        ids.emplace(key, id);
        return id;
    }

    // Erases the first slot of key with this id and its index entry.
    bool erase(const std::string &key, long long id);

    typedef std::multimap<std::string, CkuvAny, std::less<>> SlotMap;
    // Connection id of a slot erased while an emission runs.
    static constexpr long long DeadId = -0x7fffffffffffffffLL - 1;

    // Erases a slot. While an emission runs the entry may be in its copied
    // list: it only dies (is skipped from now on) and is erased when the last
    // running emission on this bus ends.
    void retire(SlotMap::iterator it)
    {
        if (emitting > 0) {
            it->second.setId(DeadId);
            dead.push_back(it);
            retired.fetch_add(1, std::memory_order_release);
        } else {
            slots.erase(it);
        }
    }
    void sweep()
    {
        for (SlotMap::iterator it : dead)
            slots.erase(it);
        dead.clear();
    }

    SlotMap slots;
    std::multimap<std::string, long long, std::less<>> ids;
    CkuvMutex lock;
    int nextId = 0;
    std::atomic<bool> invalid{false};
    // Emissions running on this bus; a pinned bus is never reclaimed.
    std::atomic<int> pins{0};
    // Emissions running (on any thread, nested ones included) and the slots
    // erased meanwhile; both guarded by the lock.
    int emitting = 0;
    std::vector<SlotMap::iterator> dead;
    // Counts retirements, so an emission only takes the lock to see whether a
    // slot of its list died when one did.
    std::atomic<unsigned> retired{0};
};

} // namespace Zarvik
