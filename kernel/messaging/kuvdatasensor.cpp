// Threads: writers post from any thread, or queue into their feed under
// their own lock; the sensor's thread delivers. The sensor's lock guards its
// bindings, its queue and its list of feeds; a feed's lock (its owner's)
// guards the feed's queue. No lock is held while a handler runs.

#include "kernel/messaging/kuvdatasensor_p.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvapplicationplus_p.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Zarvik {

namespace {

// Every live sensor, for the object-destruction hook. Lock order: this lock,
// then a sensor's mutex; neither is held while a handler runs.
struct LiveSensors {
    CkuvMutex lock;
    std::vector<CkuvDataSensor *> sensors;
};

LiveSensors &liveSensors()
{
    static LiveSensors *s = new LiveSensors; // objects may die at process exit
    return *s;
}

CkuvMutex &appSensorLock()
{
    static CkuvMutex *m = new CkuvMutex;
    return *m;
}

// The next place among the events queued in feeds. One counter for every
// feed: a queueing that happens before another gets the lower number.
std::atomic<kuint64> feedOrder{0};

} // namespace

CkuvDataSensorEvent::CkuvDataSensorEvent(int uid, SensorType type, DataMerge merge)
    : CkuvEvent(CkuvEvent::DataSensor), m_uid(uid), m_sensorType(type), m_dataMerge(merge)
{
}

CkuvDataSensorEvent::~CkuvDataSensorEvent() = default;

// Writers call this for every change: the lock is only taken to make it.
CkuvDataSensor *CkuvApplicationPlus::dataSensor()
{
    std::atomic<CkuvObject *> &slot = CkuvApplicationPlusPrivate::app_sensor;
    if (CkuvObject *sensor = slot.load(std::memory_order_acquire))
        return static_cast<CkuvDataSensor *>(sensor);
    CkuvMutexLocker<CkuvMutex> guard(&appSensorLock());
    if (!slot.load(std::memory_order_relaxed))
        slot.store(new CkuvDataSensor(nullptr), std::memory_order_release);
    return static_cast<CkuvDataSensor *>(slot.load(std::memory_order_relaxed));
}

void CkuvDataSensorPrivate::objectDestroyed(CkuvObject *object)
{
    LiveSensors &live = liveSensors();
    CkuvMutexLocker<CkuvMutex> guard(&live.lock);
    for (CkuvDataSensor *sensor : live.sensors)
        sensor->d_func()->unbindAll(object);
}

void CkuvDataSensorPrivate::unbindAll(CkuvObject *object)
{
    CkuvMutexLocker<CkuvMutex> locker(&mutex);
    const CkuvList<int> ids = boundIds.values(object);
    if (ids.isEmpty())
        return;
    for (int uid : ids)
        bindings.remove(uid, object);
    boundIds.remove(object);
    ++bindingsChanged;
}

void CkuvDataSensorPrivate::deliverPending()
{
    // Every pending event is delivered in this tick, those posted by handlers
    // or other threads meanwhile included: one event is taken under the lock
    // and delivered unlocked, while events are pending. The events pending
    // when a round starts make that round; after MaxRounds rounds the rest
    // waits for the next tick, so a handler that always posts again (or a
    // writer faster than delivery) cannot hold the sensor's thread. An event
    // not yet taken still takes merges.
    CkuvList<CkuvObject *> receivers;
    for (int round = 0; round < MaxRounds; ++round) {
        int due;
        {
            CkuvMutexLocker<CkuvMutex> locker(&mutex);
            takeFeeds();
            due = pending.size();
        }
        if (due == 0)
            return;
        for (; due > 0; --due) {
            CkuvDataSensorEvent *event;
            kuint64 seen;
            {
                CkuvMutexLocker<CkuvMutex> locker(&mutex);
                takeFeeds();
                // Taken out before delivery: a handler's post for the same id
                // queues a new event instead of replacing the one in hand.
                event = pending.takeFirst();
                if (!event)
                    return;
                receivers = bindings.values(event->uid());
                seen = bindingsChanged;
            }
            for (CkuvObject *object : std::as_const(receivers)) {
                // A handler may unbind or delete objects further down the list.
                {
                    CkuvMutexLocker<CkuvMutex> locker(&mutex);
                    if (bindingsChanged != seen && !isBound(event->uid(), object))
                        continue;
                }
                object->dataSensorEvent(event);
            }
            delete event;
        }
    }
}

CkuvDataSensor::CkuvDataSensor(CkuvObject *parent) : CkuvObject(new CkuvDataSensorPrivate, parent)
{
    m_className = "CkuvDataSensor";
    storeherits("CkuvDataSensor");
    static const bool hooked = kuvRegisterObjectCleanupHook(&CkuvDataSensorPrivate::objectDestroyed);
    KUV_ASSERT(hooked);
    KUV_D(CkuvDataSensor);
    d->timerId = startTimer(d->interval);
    LiveSensors &live = liveSensors();
    CkuvMutexLocker<CkuvMutex> guard(&live.lock);
    live.sensors.push_back(this);
}

CkuvDataSensor::~CkuvDataSensor()
{
    KUV_D(CkuvDataSensor);
    {
        LiveSensors &live = liveSensors();
        CkuvMutexLocker<CkuvMutex> guard(&live.lock);
        live.sensors.erase(std::remove(live.sensors.begin(), live.sensors.end(), this), live.sensors.end());
        // What the feeds hold is pending for this sensor and goes with it;
        // a feed attaches again to the next sensor.
        CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
        for (CkuvDataSensorFeed *feed : d->feeds) {
            CkuvMutexLocker<CkuvMutex> feedLocker(feed->m_lock);
            feed->m_base += feed->m_entries.size();
            feed->m_entries.clear();
            feed->m_queued.store(false, std::memory_order_relaxed);
            feed->m_sensor.store(nullptr, std::memory_order_relaxed);
        }
        d->feeds.clear();
    }
    if (d->timerId > 0)
        killTimer(d->timerId);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    d->pending.clear();
}

void CkuvDataSensor::bind(int uid, CkuvObject *object)
{
    if (!object)
        return;
    KUV_D(CkuvDataSensor);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    if (d->isBound(uid, object))
        return;
    d->bindings.insert(uid, object); // in front of the older bindings of uid
    d->boundIds.insert(object, uid);
    ++d->bindingsChanged;
    object->d_func()->setNeedsCleanup();
}

void CkuvDataSensor::unbind(int uid, CkuvObject *object)
{
    KUV_D(CkuvDataSensor);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    if (d->bindings.remove(uid, object) == 0)
        return;
    d->boundIds.remove(object, uid);
    ++d->bindingsChanged;
}

void CkuvDataSensor::post(CkuvDataSensorEvent *event)
{
    if (!event)
        return;
    KUV_D(CkuvDataSensor);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    d->takeFeeds();
    d->pending.post(event);
}

void CkuvDataSensorPrivate::postValueLocked(int uid, const CkuvVariant &value, CkuvDataSensorEvent::SensorType type,
                                            CkuvDataSensorEvent::DataMerge merge)
{
    if (merge == CkuvDataSensorEvent::Merge) {
        // Only value events of type Any are posted as such; other events of
        // type Any that merge are replaced as post() would.
        CkuvDataSensorEvent *event = pending.mergeable(uid, type);
        if (event && typeid(*event) == typeid(CkuvAnyDataSensorEvent)) {
            static_cast<CkuvAnyDataSensorEvent *>(event)->m_value = value;
            return;
        }
    }
    pending.post(new CkuvAnyDataSensorEvent(uid, value, type, merge));
}

void CkuvDataSensor::postValue(int uid, const CkuvVariant &value, CkuvDataSensorEvent::SensorType type,
                               CkuvDataSensorEvent::DataMerge merge)
{
    KUV_D(CkuvDataSensor);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    d->takeFeeds();
    d->postValueLocked(uid, value, type, merge);
}

void CkuvDataSensor::postValues(const std::vector<tagSensorValue> &values, CkuvDataSensorEvent::SensorType type)
{
    if (values.empty())
        return;
    KUV_D(CkuvDataSensor);
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    d->takeFeeds();
    for (const tagSensorValue &v : values)
        d->postValueLocked(v.uid, v.value, type, v.merge);
}

void CkuvDataSensorPrivate::takeFeeds()
{
    bool queued = false;
    for (CkuvDataSensorFeed *feed : feeds) {
        if (!feed->m_queued.load(std::memory_order_acquire))
            continue;
        CkuvMutexLocker<CkuvMutex> locker(feed->m_lock);
        feed->m_taken.swap(feed->m_entries);
        feed->m_base += feed->m_taken.size();
        feed->m_queued.store(false, std::memory_order_relaxed);
        queued = true;
    }
    if (!queued)
        return;
    // Merge the feeds' queues by their order (there is mostly one feed).
    std::vector<size_t> next(feeds.size(), 0);
    for (;;) {
        size_t first = feeds.size();
        for (size_t i = 0; i < feeds.size(); ++i) {
            const std::vector<CkuvDataSensorFeed::tagEntry> &taken = feeds[i]->m_taken;
            if (next[i] < taken.size() &&
                (first == feeds.size() || taken[next[i]].order < feeds[first]->m_taken[next[first]].order))
                first = i;
        }
        if (first == feeds.size())
            break;
        const CkuvDataSensorFeed::tagEntry &e = feeds[first]->m_taken[next[first]++];
        postValueLocked(e.uid, e.value, CkuvDataSensorEvent::Any, e.merge);
    }
    for (CkuvDataSensorFeed *feed : feeds)
        feed->m_taken.clear();
}

CkuvDataSensorFeed::CkuvDataSensorFeed(CkuvMutex *lock) : m_lock(lock) {}

CkuvDataSensorFeed::~CkuvDataSensorFeed()
{
    LiveSensors &live = liveSensors();
    CkuvMutexLocker<CkuvMutex> guard(&live.lock);
    CkuvDataSensor *sensor = m_sensor.load(std::memory_order_relaxed);
    if (!sensor)
        return;
    CkuvDataSensorPrivate *d = sensor->d_func();
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    d->takeFeeds();
    d->feeds.erase(std::remove(d->feeds.begin(), d->feeds.end(), this), d->feeds.end());
}

void CkuvDataSensorFeed::attachSlow()
{
    CkuvDataSensor *sensor = CkuvApplicationPlus::dataSensor();
    LiveSensors &live = liveSensors();
    CkuvMutexLocker<CkuvMutex> guard(&live.lock);
    if (m_sensor.load(std::memory_order_relaxed) ||
        std::find(live.sensors.begin(), live.sensors.end(), sensor) == live.sensors.end())
        return;
    CkuvDataSensorPrivate *d = sensor->d_func();
    CkuvMutexLocker<CkuvMutex> locker(&d->mutex);
    d->feeds.push_back(this);
    m_sensor.store(sensor, std::memory_order_release);
    // What was queued while detached (the last sensor went meanwhile) goes
    // to this one.
    m_queued.store(true, std::memory_order_release);
}

void CkuvDataSensorFeed::postValue(int uid, const CkuvVariant &value, CkuvDataSensorEvent::DataMerge merge,
                                   kuint64 *mark)
{
    if (merge == CkuvDataSensorEvent::Merge && *mark >= m_base && *mark - m_base < m_entries.size()) {
        tagEntry &e = m_entries[size_t(*mark - m_base)];
        // The sensor would merge the two unless another feed queued an event
        // since e, which may be a mergeable one of this uid.
        const kuint64 since = m_entries.size() - size_t(*mark - m_base);
        if (e.uid == uid && feedOrder.load(std::memory_order_relaxed) == e.order + since) {
            e.value = value;
            return;
        }
    }
    m_entries.push_back({feedOrder.fetch_add(1, std::memory_order_relaxed), uid, merge, value});
    if (merge == CkuvDataSensorEvent::Merge)
        *mark = m_base + m_entries.size() - 1;
    if (m_entries.size() == 1)
        m_queued.store(true, std::memory_order_release);
}

void CkuvDataSensor::setDetectTimeInterval(int ms)
{
    KUV_D(CkuvDataSensor);
    if (ms == d->interval)
        return;
    d->interval = ms;
    if (d->timerId > 0)
        killTimer(d->timerId);
    d->timerId = startTimer(ms);
}

int CkuvDataSensor::detectTimeInterval() const
{
    return d_func()->interval;
}

void CkuvDataSensor::timerEvent(CkuvTimerEvent *)
{
    d_func()->deliverPending();
}

} // namespace Zarvik
