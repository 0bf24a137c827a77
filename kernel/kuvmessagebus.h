#pragma once
// Per-object store of the slots connected to its signals, keyed by the
// stripped signature followed by the slot wrapper's mangled type name.

#include "kernel/kuvany.hpp"
#include "kernel/kuvmutex.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>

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
                slots.erase(it);
                slots.emplace_hint(slots.upper_bound(key), key, std::move(any));
                ++generation;
                return id;
            }
        }
        slots.emplace_hint(range.second, key, std::move(any));
        ids.emplace(key, id);
        ++generation;
        return id;
    }

    // Erases the first slot of key with this id and its index entry.
    bool erase(const std::string &key, long long id);

    std::multimap<std::string, CkuvAny, std::less<>> slots;
    std::multimap<std::string, long long, std::less<>> ids;
    CkuvRecursiveMutex lock;
    int nextId = 0;
    std::atomic<bool> invalid{false};
    // Emissions running on this bus; a pinned bus is never reclaimed.
    std::atomic<int> pins{0};
    // Bumped on every change of the slots, so an emission knows to re-find its place.
    unsigned generation = 0;
};

} // namespace Zarvik
