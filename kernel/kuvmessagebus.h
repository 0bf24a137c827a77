#pragma once
// Per-object store of the slots connected to its signals, keyed by the
// stripped signature followed by the slot wrapper's mangled type name.
// Threads: the bus lock guards the store only. The slot list of a signal is
// copied under the lock into an immutable snapshot that emissions then read
// without the lock (see CkuvMessageBus::Snapshot); slots run with no lock held.

#include "kernel/kuvany.hpp"
#include "kernel/thread/kuvmutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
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

// A signal signature measured and hashed once, for an emitter that sends it
// often: an emission through it neither measures nor hashes the text, and
// returns at once when no slot of its topic was ever connected to the sender.
// The text is not copied: it must outlive the object (a literal does).
class KUV_EXPORT CkuvSignal {
public:
    explicit CkuvSignal(const char *signature);
    const char *signature() const { return m_text; }

private:
    friend class CkuvObject;
    CkuvSignal(const char *text, std::size_t length, std::uint64_t spelling, std::uint64_t topicBit)
        : m_text(text), m_length(length), m_spelling(spelling), m_topicBit(topicBit)
    {}
    const char *m_text;
    std::size_t m_length;
    std::uint64_t m_spelling; // CkuvMessageBus::spellingHash of the text
    std::uint64_t m_topicBit; // CkuvMessageBus::topicBit of the stripped text; all bits: unknown
};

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
    ~CkuvMessageBus();
    KUV_DISABLE_COPY(CkuvMessageBus)

    // The caller holds the lock. Returns the id used.
    template <typename F>
    long long add(const std::string &topic, F slot, long long id = -1)
    {
        topics.fetch_or(topicBit(topic.data(), topic.size()), std::memory_order_release);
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
        forgetSnapshots();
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
        forgetSnapshots();
        if (emitting.load() > 0) {
            it->second.setId(DeadId);
            dead.push_back(it);
            retired.fetch_add(1, std::memory_order_release);
            sweepPending.store(true, std::memory_order_relaxed);
        } else {
            slots.erase(it);
        }
    }
    // Erases the dead slots and frees the dropped snapshots; the caller holds
    // the lock and no emission runs.
    void sweep();

    SlotMap slots;
    std::multimap<std::string, long long, std::less<>> ids;
    // The live slots of one key when the snapshot was made. Immutable once
    // published; freed only while no emission runs on the bus.
    // Found by the signature as the emitter spells it: "v(int)" and "v( int )"
    // have a snapshot each, of the same slots.
    struct Snapshot {
        struct Slot {
            CkuvAny *any;
            void *data; // the wrapper; null when the slot holds another type
        };
        std::string signal;             // as spelled by the emitter
        const std::type_info *wrapper;  // slot wrapper type
        std::size_t hash;
        unsigned retiredStamp;          // retired when made
        std::vector<Slot> live;
    };
    enum { SnapshotSlots = 8 };
    // The first of the two slots a hash may use (see makeSnapshot).
    static std::size_t pairOf(std::size_t hash) { return hash % SnapshotSlots & ~std::size_t(1); }
    // The hash that picks a signal's snapshot slot (spelling and wrapper),
    // from the part that depends on the spelling only.
    static std::uint64_t spellingHash(const char *signal, std::size_t length);
    static std::size_t snapshotHash(std::uint64_t spelling, const std::type_info &wrapper);
    static std::size_t snapshotHash(const char *signal, std::size_t length, const std::type_info &wrapper)
    {
        return snapshotHash(spellingHash(signal, length), wrapper);
    }
    // One of 64 bits for a stripped topic.
    static std::uint64_t topicBit(const char *topic, std::size_t length);
    // Made under the lock by an emission that found no snapshot for its key.
    Snapshot *makeSnapshot(const char *signal, std::size_t length, const std::type_info &wrapper, std::size_t hash);
    // Unpublishes every snapshot; the caller holds the lock. Called whenever
    // the slots change.
    void forgetSnapshots();
    // Frees or (while emissions run) keeps for sweep() a snapshot no longer published.
    void dropSnapshot(Snapshot *s);

    CkuvMutex lock;
    int nextId = 0;
    // The object's bus id in the registry (set when installed).
    int busId = 0;
    // The object is gone; the bus is freed as the last emission on it ends.
    std::atomic<bool> invalid{false};
    // Emissions running (on any thread, nested ones included). Raised before
    // an emission reads a snapshot and lowered as its last touch of the bus:
    // while it is above zero no slot or snapshot is freed and the bus is never
    // reclaimed. Its loads and the snapshot loads and stores are sequentially
    // consistent: a writer that unpublishes and then reads zero knows that no
    // emission can still reach what it unpublished.
    std::atomic<int> emitting{0};
    std::atomic<Snapshot *> snapshots[SnapshotSlots] = {};
    // Slots and snapshots dropped while emissions ran; guarded by the lock.
    std::vector<SlotMap::iterator> dead;
    std::vector<Snapshot *> deadSnapshots;
    std::atomic<bool> sweepPending{false};
    // Counts retirements, so an emission only takes the lock to see whether a
    // slot of its list died when one did.
    std::atomic<unsigned> retired{0};
    // The topic bits of every slot ever added (never cleared): an emission
    // whose bit is missing has no slot to call, and on a bus that never had a
    // slot (most objects) every emission returns before it takes the lock.
    // Set before the slot is added, so an emission ordered after the
    // connection sees it.
    std::atomic<std::uint64_t> topics{0};
};

} // namespace Zarvik
