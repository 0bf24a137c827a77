#pragma once
// Pending data-sensor events in delivery order, with an index from
// (data id, sensor type) to the one mergeable event of that pair, so that a
// post merges without walking the queue.

#include "kernel/kuvglobal.h"

#include <unordered_map>
#include <vector>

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
                Event *&slot = m_slots[static_cast<std::size_t>(found->second - m_base)];
                delete slot;
                slot = event;
                return;
            }
            m_index.emplace(k, m_base + m_slots.size());
        }
        m_slots.push_back(event);
    }

    // Removes and returns the first event; the caller owns it. Once taken, an
    // event no longer takes merges: a post during its delivery is queued anew.
    Event *takeFirst()
    {
        if (m_head == m_slots.size())
            return nullptr;
        Event *event = m_slots[m_head];
        m_slots[m_head] = nullptr;
        ++m_head;
        if (event->dataMerge() == 1)
            m_index.erase(key(event));
        if (m_head == m_slots.size()) {
            m_base += m_slots.size();
            m_slots.clear();
            m_head = 0;
        } else if (m_head >= 4096 && m_head * 2 >= m_slots.size()) {
            // A queue that never drains still gets its taken prefix back.
            m_slots.erase(m_slots.begin(), m_slots.begin() + static_cast<std::ptrdiff_t>(m_head));
            m_base += m_head;
            m_head = 0;
        }
        return event;
    }

    bool isEmpty() const { return m_head == m_slots.size(); }
    int size() const { return static_cast<int>(m_slots.size() - m_head); }

    void clear()
    {
        for (std::size_t i = m_head; i < m_slots.size(); ++i)
            delete m_slots[i];
        m_base += m_slots.size();
        m_slots.clear();
        m_head = 0;
        m_index.clear();
    }

private:
    static kuint64 key(const Event *e)
    {
        return static_cast<kuint64>(static_cast<kuint32>(e->uid())) << 32 | static_cast<kuint32>(e->sensorType());
    }

    // Slots [m_head, size) are pending, in order; slot i has sequence number
    // m_base + i, which is what the index stores.
    std::vector<Event *> m_slots;
    std::size_t m_head = 0;
    kuint64 m_base = 0;
    std::unordered_map<kuint64, kuint64> m_index;
};

} // namespace Zarvik
