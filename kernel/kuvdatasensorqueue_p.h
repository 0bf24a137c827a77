#pragma once
// Pending data-sensor events in delivery order, with an index from
// (data id, sensor type) to the one mergeable event of that pair, so that a
// post merges without walking the queue.

#include "kernel/kuvlist.h"

#include <unordered_map>

namespace Zarvik {

// Event needs uid(), sensorType() and dataMerge(); the queue owns its events.
// Not locked: the data sensor holds its mutex around every call.
template <typename Event>
class CkuvDataSensorQueue {
public:
    CkuvDataSensorQueue() = default;
    ~CkuvDataSensorQueue() { clear(); }
    KUV_DISABLE_COPY(CkuvDataSensorQueue)

    // A mergeable event replaces the pending mergeable event of its id and
    // type in place; anything else goes to the end.
    void post(Event *event)
    {
        if (event->dataMerge() == 1) {
            const kuint64 k = key(event);
            auto found = m_index.find(k);
            if (found != m_index.end()) {
                Event *&slot = m_pending[static_cast<int>(found->second - m_taken)];
                delete slot;
                slot = event;
                return;
            }
            m_index.emplace(k, m_taken + static_cast<kuint64>(m_pending.size()));
        }
        m_pending.append(event);
    }

    // Removes and returns the first event; the caller owns it. Once taken, an
    // event no longer takes merges: a post during its delivery is queued anew.
    Event *takeFirst()
    {
        if (m_pending.isEmpty())
            return nullptr;
        Event *event = m_pending.takeFirst();
        ++m_taken;
        if (event->dataMerge() == 1)
            m_index.erase(key(event));
        return event;
    }

    bool isEmpty() const { return m_pending.isEmpty(); }
    int size() const { return m_pending.size(); }

    void clear()
    {
        for (Event *event : m_pending)
            delete event;
        m_taken += static_cast<kuint64>(m_pending.size());
        m_pending.clear();
        m_index.clear();
    }

private:
    static kuint64 key(const Event *e)
    {
        return static_cast<kuint64>(static_cast<kuint32>(e->uid())) << 32 | static_cast<kuint32>(e->sensorType());
    }

    // The pending event at list index i has the sequence number m_taken + i
    // (m_taken counts the events taken from the front); the index stores
    // sequence numbers, which taking from the front leaves valid.
    CkuvList<Event *> m_pending;
    kuint64 m_taken = 0;
    std::unordered_map<kuint64, kuint64> m_index;
};

} // namespace Zarvik
