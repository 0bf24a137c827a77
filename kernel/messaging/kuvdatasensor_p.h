#pragma once
// Private part of the data sensor.

#include "kernel/messaging/kuvdatasensor.h"
#include "kernel/messaging/kuvdatasensorqueue_p.h"
#include "kernel/kuvhash.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/kuvobject_p.h"

namespace Zarvik {

class KUV_EXPORT CkuvDataSensorPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvDataSensor)

    // Guards the bindings and the pending events; never held while a handler
    // runs, so handlers may bind, unbind, post and read any storage.
    CkuvMutex mutex;
    int interval = 200;
    int timerId = 0;
    // id -> objects, newest binding first; and back, to unbind the dead.
    CkuvMultiHash<int, CkuvObject *> bindings;
    CkuvMultiHash<CkuvObject *, int> boundIds;
    kuint64 bindingsChanged = 0; // counts every change of the bindings
    CkuvDataSensorQueue<CkuvDataSensorEvent> pending;
    std::vector<CkuvDataSensorFeed *> feeds; // attached feeds

    // Moves the events queued in the feeds to pending, in their order; the
    // caller holds mutex. Every use of pending calls it first.
    void takeFeeds();

    bool isBound(int uid, CkuvObject *object) const { return bindings.contains(uid, object); }
    void unbindAll(CkuvObject *object);
    // Queues one value event; the caller holds mutex.
    void postValueLocked(int uid, const CkuvVariant &value, CkuvDataSensorEvent::SensorType type,
                         CkuvDataSensorEvent::DataMerge merge);
    // Hands every pending event, in order, to the objects bound to its id,
    // events posted during the delivery included (at most MaxRounds rounds
    // per call). Bound objects are deleted on this thread (or unbound first).
    void deliverPending();
    enum { MaxRounds = 16 };

    static void objectDestroyed(CkuvObject *object);
};

} // namespace Zarvik
