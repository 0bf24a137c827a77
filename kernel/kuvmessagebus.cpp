// Threads: emissions may run on any thread. The bus lock guards a bus's
// slots, the graph lock the objects' sender and receiver lists; neither is
// held while a slot runs.

#include "kernel/kuvmessagebus.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvobject.h"
#include "kernel/kuvobject_p.h"

#include <cstdint>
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
// A bus is freed when its object goes, or, when a slot of a running
// emission deleted the object, as the last emission on it ends. Only buses
// of such objects wait here (their ids in `invalid`), so freeing never walks
// the live buses.
struct BusRegistry {
    CkuvMutex lock;
    std::unordered_map<int, CkuvMessageBus *> buses;
    std::vector<int> invalid; // guarded by lock
};

BusRegistry &registry()
{
    static BusRegistry *r = new BusRegistry; // outlives every static object
    return *r;
}

std::atomic<int> invalidBuses{0};

// Under the registry lock: takes bus `id` out when its object is gone and no
// emission runs on it; the bus to free (outside the lock), or null.
CkuvMessageBus *takeDeadBus(BusRegistry &r, int id)
{
    auto it = r.buses.find(id);
    if (it == r.buses.end() || !it->second->invalid.load() || it->second->emitting.load() != 0)
        return nullptr;
    CkuvMessageBus *bus = it->second;
    r.buses.erase(it);
    return bus;
}

// Slots are destroyed outside the registry lock: their captures may own
// objects. An emission that just ended may still be leaving the bus lock.
void freeBus(CkuvMessageBus *bus)
{
    if (!bus)
        return;
    bus->lock.lock();
    bus->lock.unlock();
    delete bus;
}

void forgetInvalid(BusRegistry &r, int id)
{
    for (std::size_t i = 0; i < r.invalid.size(); ++i) {
        if (r.invalid[i] == id) {
            r.invalid[i] = r.invalid.back();
            r.invalid.pop_back();
            invalidBuses.fetch_sub(1);
            return;
        }
    }
}

// The last emission on the bus of a deleted object has ended: free the bus
// (found by its id: another thread may have freed it meanwhile).
void reclaimBus(int id)
{
    BusRegistry &r = registry();
    CkuvMessageBus *dead;
    {
        CkuvMutexLocker<CkuvMutex> l(&r.lock);
        dead = takeDeadBus(r, id);
        if (dead)
            forgetInvalid(r, id);
    }
    freeBus(dead);
}

} // namespace

CkuvMessageBus *CkuvObject::installMessageBus(int id)
{
    BusRegistry &r = registry();
    CkuvMessageBus *old = nullptr;
    CkuvMessageBus *bus = new CkuvMessageBus;
    bus->busId = id;
    {
        CkuvMutexLocker<CkuvMutex> l(&r.lock);
        auto it = r.buses.find(id);
        if (it != r.buses.end()) {
            if (it->second->invalid.load())
                forgetInvalid(r, id);
            old = it->second;
            r.buses.erase(it);
        }
        r.buses.emplace(id, bus);
    }
    delete old;
    return bus;
}

void CkuvObject::setMessageBusInvalid(int id)
{
    BusRegistry &r = registry();
    CkuvMessageBus *dead = nullptr;
    {
        CkuvMutexLocker<CkuvMutex> l(&r.lock);
        auto it = r.buses.find(id);
        if (it == r.buses.end() || it->second->invalid.exchange(true))
            return;
        dead = takeDeadBus(r, id);
        if (!dead) {
            // An emission runs on it (a slot is deleting the sender): the
            // last one to end frees it.
            r.invalid.push_back(id);
            invalidBuses.fetch_add(1);
        }
    }
    freeBus(dead);
}

void CkuvObject::removeMessageBus(int keep)
{
    if (invalidBuses.load(std::memory_order_relaxed) == 0)
        return;
    BusRegistry &r = registry();
    std::vector<CkuvMessageBus *> dead;
    {
        CkuvMutexLocker<CkuvMutex> l(&r.lock);
        for (std::size_t i = 0; i < r.invalid.size();) {
            const int id = r.invalid[i];
            CkuvMessageBus *bus = id != keep ? takeDeadBus(r, id) : nullptr;
            if (bus) {
                dead.push_back(bus);
                forgetInvalid(r, id);
            } else {
                ++i;
            }
        }
    }
    for (CkuvMessageBus *bus : dead)
        freeBus(bus);
}

int CkuvObjectPrivate::messageBusCount()
{
    BusRegistry &r = registry();
    CkuvMutexLocker<CkuvMutex> l(&r.lock);
    return int(r.buses.size());
}

namespace {
bool isBlank(char c) { return c == ' ' || c == '(' || c == ')'; }

// Whether signal, stripped, is the topic of length bytes.
bool strippedEquals(const char *signal, const char *topic, std::size_t length)
{
    const char *t = topic;
    const char *const end = t + length;
    for (; *signal; ++signal) {
        const char c = *signal;
        if (isBlank(c))
            continue;
        if (t == end || *t != c)
            return false;
        ++t;
    }
    return t == end;
}

// Lowers the emission count as the emission's last touch of the bus; the
// last emission to end sweeps what died meanwhile, and frees the bus when a
// slot deleted its object.
void endEmission(CkuvMessageBus *bus)
{
    // Read before the count is lowered: from then on the bus may be freed.
    const bool orphan = bus->invalid.load();
    const int id = bus->busId;
    int before;
    if (bus->sweepPending.load(std::memory_order_relaxed)) {
        CkuvMutexLocker<CkuvMutex> l(&bus->lock);
        if (bus->emitting.load() == 1)
            bus->sweep();
        before = bus->emitting.fetch_sub(1);
        // A bus reclaimed meanwhile waits for this lock before it is freed.
    } else {
        before = bus->emitting.fetch_sub(1);
    }
    if (before == 1 && orphan)
        reclaimBus(id);
}
} // namespace

CkuvMessageBus::~CkuvMessageBus()
{
    for (auto &slot : snapshots)
        delete slot.load();
    for (Snapshot *s : deadSnapshots)
        delete s;
}

namespace {
std::uint64_t load8(const char *p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Equal bytes; short signatures are compared as two overlapping words.
bool sameBytes(const char *a, const char *b, std::size_t n)
{
    if (n >= 8 && n <= 16)
        return ((load8(a) ^ load8(b)) | (load8(a + n - 8) ^ load8(b + n - 8))) == 0;
    return std::memcmp(a, b, n) == 0;
}
} // namespace

std::uint64_t CkuvMessageBus::spellingHash(const char *signal, std::size_t length)
{
    // Only spreads signals over the slots (a match is checked byte by byte):
    // the first and last eight bytes and the length are enough, and cheap.
    std::uint64_t h = std::uint64_t(length) << 48;
    if (length >= 8) {
        const std::uint64_t last = load8(signal + length - 8);
        h ^= load8(signal) ^ (last << 29 | last >> 35);
    } else {
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < length; ++i)
            w |= std::uint64_t(static_cast<unsigned char>(signal[i])) << (8 * i);
        h ^= w;
    }
    return h;
}

std::size_t CkuvMessageBus::snapshotHash(std::uint64_t spelling, const std::type_info &wrapper)
{
    std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&wrapper)) ^ spelling;
    h *= 0x9e3779b97f4a7c15ull;
    // The well-mixed top bits pick the slot; a 32-bit size_t keeps the low
    // half, so the top half is folded into it there.
    h ^= h >> 59;
    if (sizeof(std::size_t) < sizeof(h))
        h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

std::uint64_t CkuvMessageBus::topicBit(const char *topic, std::size_t length)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < length; ++i)
        h = (h ^ static_cast<unsigned char>(topic[i])) * 0x100000001b3ull;
    return std::uint64_t(1) << (h >> 58);
}

CkuvSignal::CkuvSignal(const char *signature)
    : m_text(signature ? signature : ""), m_length(std::strlen(m_text)),
      m_spelling(CkuvMessageBus::spellingHash(m_text, m_length))
{
    const std::string topic = topic_strip(m_text);
    m_topicBit = CkuvMessageBus::topicBit(topic.data(), topic.size());
}

CkuvMessageBus::Snapshot *CkuvMessageBus::makeSnapshot(const char *signal, std::size_t length,
                                                       const std::type_info &wrapper, std::size_t hash)
{
    if (slots.empty()) {
        // Not kept: most objects only ever emit their destruction, to nobody.
        static Snapshot *const none = new Snapshot{std::string(), nullptr, 0, 0, {}};
        return none;
    }
    // Two slots per hash: the new snapshot goes first and the one there moves
    // second, so two signals emitted in turn that meet in one pair (a model's
    // "about to" and "done" signals) keep a snapshot each instead of
    // rebuilding one on every emission; the one second before goes.
    std::atomic<Snapshot *> &slot = snapshots[pairOf(hash)];
    std::atomic<Snapshot *> &second = snapshots[pairOf(hash) + 1];
    Snapshot *s = nullptr;
    if (slot.load()) {
        Snapshot *moved = slot.load();
        s = second.exchange(moved);
    }
    // The one this replaces is reused in place when no other emission can
    // reach it (the caller is the only one running).
    if (s && emitting.load() != 1) {
        deadSnapshots.push_back(s);
        sweepPending.store(true, std::memory_order_relaxed);
        s = nullptr;
    }
    if (!s)
        s = new Snapshot;
    s->signal.assign(signal, length);
    s->wrapper = &wrapper;
    s->hash = hash;
    s->retiredStamp = retired.load(std::memory_order_relaxed);
    s->live.clear();
    // A plain local: emissions run at process exit too, after thread-local
    // objects are gone.
    std::string key;
    topic_strip_into(signal, key);
    key += wrapper.name();
    for (auto it = slots.lower_bound(std::string_view(key)); it != slots.end() && it->first == key; ++it) {
        CkuvAny &any = it->second;
        if (any.id() != DeadId)
            s->live.push_back(Snapshot::Slot{&any, any.type() == wrapper ? any.data() : nullptr});
    }
    slot.store(s);
    return s;
}

void CkuvMessageBus::forgetSnapshots()
{
    for (auto &slot : snapshots)
        if (Snapshot *s = slot.exchange(nullptr))
            dropSnapshot(s);
}

void CkuvMessageBus::dropSnapshot(Snapshot *s)
{
    if (emitting.load() == 0) {
        delete s;
    } else {
        deadSnapshots.push_back(s);
        sweepPending.store(true, std::memory_order_relaxed);
    }
}

void CkuvMessageBus::sweep()
{
    for (SlotMap::iterator it : dead)
        slots.erase(it);
    dead.clear();
    for (Snapshot *s : deadSnapshots)
        delete s;
    deadSnapshots.clear();
    sweepPending.store(false, std::memory_order_relaxed);
}

// An emission that calls no slot still sets its receivers' current sender
// and takes it back: each receiver is left with none, also one that an outer
// emission had marked.
void CkuvObject::passReceivers()
{
    if (m_hasReceivers.load(std::memory_order_relaxed)) {
        CkuvConnection::markReceivers(this, this);
        CkuvConnection::markReceivers(this, nullptr);
    }
}

void CkuvObject::transmitCore(const char *signal, const std::type_info &wrapper, SlotThunk thunk, void *ctx)
{
    if (!signal)
        signal = "";
    const std::size_t length = std::strlen(signal);
    // The topic is not worked out per emission: every bit counts as set.
    transmitCore(CkuvSignal(signal, length, CkuvMessageBus::spellingHash(signal, length), ~std::uint64_t(0)), wrapper,
                 thunk, ctx);
}

void CkuvObject::transmitCore(const CkuvSignal &resolved, const std::type_info &wrapper, SlotThunk thunk, void *ctx)
{
    const char *const signal = resolved.m_text;
    static const char destroyedTopic[] = "destroyedCkuvObject*";
    if (m_signalsBlocked && !strippedEquals(signal, destroyedTopic, sizeof destroyedTopic - 1))
        return;
    CkuvMessageBus *bus = m_bus;
    // A bus that never had a slot has no topic bit at all.
    if (!bus || !(bus->topics.load(std::memory_order_acquire) & resolved.m_topicBit)) {
        passReceivers();
        return;
    }
    typedef CkuvMessageBus::Snapshot Snapshot;
    // Counted for the whole emission: a slot may delete this object, and
    // the bus must outlive the walk over its slots. Raised before the
    // snapshot is read (see CkuvMessageBus::emitting).
    bus->emitting.fetch_add(1);
    const std::size_t length = resolved.m_length;
    const std::size_t hash = CkuvMessageBus::snapshotHash(resolved.m_spelling, wrapper);
    // The slots of this emission as they were when it began: slots connected
    // later are not called by it; erased ones stay (dead) until the last
    // emission on the bus ends.
    auto matches = [&](const Snapshot *s) {
        return s && s->hash == hash && s->wrapper == &wrapper && s->signal.size() == length &&
               sameBytes(s->signal.data(), signal, length);
    };
    const std::size_t pair = CkuvMessageBus::pairOf(hash);
    Snapshot *snap = bus->snapshots[pair].load();
    if (!matches(snap))
        snap = bus->snapshots[pair + 1].load();
    if (!matches(snap)) {
        try {
            CkuvMutexLocker<CkuvMutex> l(&bus->lock);
            snap = bus->makeSnapshot(signal, length, wrapper, hash);
        } catch (...) {
            endEmission(bus);
            throw;
        }
    }
    if (snap->live.empty()) {
        endEmission(bus);
        passReceivers();
        return;
    }
    if (m_hasReceivers.load(std::memory_order_relaxed))
        CkuvConnection::markReceivers(this, this);
    for (const Snapshot::Slot &slot : snap->live) {
        if (bus->retired.load(std::memory_order_acquire) != snap->retiredStamp) {
            CkuvMutexLocker<CkuvMutex> l(&bus->lock);
            if (slot.any->id() == CkuvMessageBus::DeadId)
                continue;
        }
        if (!slot.data) {
            CkuvAny::reportBadCast(wrapper, slot.any->type());
            endEmission(bus);
            throw std::bad_cast();
        }
        try {
            thunk(ctx, slot.data);
        } catch (...) {
            endEmission(bus);
            throw;
        }
        if (bus->invalid.load(std::memory_order_relaxed)) {
            // The slot destroyed the sender: touch nothing of it any more.
            endEmission(bus);
            return;
        }
    }
    endEmission(bus);
    if (m_hasReceivers.load(std::memory_order_relaxed))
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

// A connection that can never be reached would leave its receiver waiting
// with no hint.
void CkuvConnection::refused(const CkuvObject *sender, const std::string &signal, const CkuvObject *receiver)
{
    auto classOf = [](const CkuvObject *o) {
        const std::string name = o ? o->className() : std::string("none");
        return name.empty() ? std::string("CkuvObject") : name;
    };
    if (sender)
        kuvDebug("CkuvConnection::connection: %s is being destroyed; signal \"%s\" not connected",
                 classOf(sender).c_str(), signal.c_str());
    else
        kuvDebug("CkuvConnection::connection: no sender for signal \"%s\" (receiver %s)", signal.c_str(),
                 classOf(receiver).c_str());
}

void CkuvConnection::link(CkuvObject *sender, CkuvObject *receiver, const std::string &key, long long id)
{
    CkuvMutexLocker<CkuvMutex> l(graphLock());
    if (!sender->m_receivers.contains(receiver))
        sender->m_receivers.append(receiver);
    if (receiver) {
        sender->m_hasReceivers.store(true, std::memory_order_relaxed);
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
        noteReceivers(s);
    }
    for (CkuvObject *r : std::as_const(object->m_receivers)) {
        if (!r)
            continue;
        r->m_senders.removeAll(object);
        r->m_receivers.removeAll(object);
        noteReceivers(r);
        // Records naming the dying sender would point at freed memory.
        for (int i = r->m_slotRecords.size() - 1; i >= 0; --i)
            if (r->m_slotRecords.at(i).sender == object)
                r->m_slotRecords.removeAt(i);
    }
    object->m_receivers.clear();
    object->m_senders.clear();
    object->m_slotRecords.clear();
    object->m_hasReceivers.store(false, std::memory_order_relaxed);
}

void CkuvConnection::noteReceivers(CkuvObject *object)
{
    bool any = false;
    for (CkuvObject *r : std::as_const(object->m_receivers))
        any = any || r;
    object->m_hasReceivers.store(any, std::memory_order_relaxed);
}

} // namespace Zarvik
