#pragma once
// Pending data-sensor events in delivery order, with an index from
// (data id, sensor type) to the one mergeable event of that pair, so that a
// post merges without walking the queue.

#include "kernel/kuvhash.h"
#include "kernel/kuvlist.h"

namespace Zarvik {

// Event needs uid(), sensorType() and dataMerge(); the queue owns its events.
// Not locked: the data sensor holds its mutex around every call.
template <typename Event>
class CkuvDataSensorQueue {
public:
    // Private blocks from the start: posting threads then never detach from
    // the containers' shared empty blocks, which every thread touches.
    CkuvDataSensorQueue()
    {
        m_pending.append(nullptr);
        m_pending.removeFirst();
        resetIndex();
    }
    ~CkuvDataSensorQueue() { clear(); }
    KUV_DISABLE_COPY(CkuvDataSensorQueue)

    // The pending mergeable event of (uid, type) that a mergeable post would
    // replace, or null.
    Event *mergeable(int uid, int type)
    {
        auto found = m_index.find(key(uid, type));
        if (found == m_index.end() || found.value() < m_taken)
            return nullptr;
        return m_pending[static_cast<int>(found.value() - m_taken)];
    }

    // A mergeable event replaces the pending mergeable event of its id and
    // type in place; anything else goes to the end.
    void post(Event *event)
    {
        if (event->dataMerge() == 1) {
            const kuint64 k = key(event->uid(), event->sensorType());
            auto found = m_index.find(k);
            if (found != m_index.end() && found.value() >= m_taken) {
                Event *&slot = m_pending[static_cast<int>(found.value() - m_taken)];
                delete slot;
                slot = event;
                return;
            }
            const kuint64 seq = m_taken + static_cast<kuint64>(m_pending.size());
            if (found != m_index.end())
                found.value() = seq;
            else
                m_index.insert(k, seq);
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
        // Entries of taken events stay in the index (sequence numbers below
        // m_taken are dead), so the ids of the next cycle reuse their nodes.
        // A drained queue drops the index when it has grown large.
        if (m_pending.isEmpty() && m_index.size() > MaxIdleIndex)
            resetIndex();
        return event;
    }

    bool isEmpty() const { return m_pending.isEmpty(); }
    int size() const { return m_pending.size(); }

    void clear()
    {
        for (Event *event : m_pending)
            delete event;
        m_taken += static_cast<kuint64>(m_pending.size());
        while (!m_pending.isEmpty())
            m_pending.removeFirst();
        resetIndex();
    }

private:
    enum { MaxIdleIndex = 1 << 16 };

    void resetIndex()
    {
        m_index = CkuvHash<kuint64, kuint64>();
        m_index.reserve(64);
    }

    // The id in the low half: the 64-bit key hash keeps consecutive ids in
    // consecutive buckets.
    static kuint64 key(int uid, int type)
    {
        return static_cast<kuint64>(static_cast<kuint32>(type)) << 32 | static_cast<kuint32>(uid);
    }

    // The pending event at list index i has the sequence number m_taken + i
    // (m_taken counts the events taken from the front). The index maps
    // (id, type) to the sequence number of the last mergeable event queued
    // for it; that event is pending, and merges, while the number is at least
    // m_taken.
    CkuvList<Event *> m_pending;
    kuint64 m_taken = 0;
    CkuvHash<kuint64, kuint64> m_index;
};

} // namespace Zarvik
