/*
 * Queues posted events and, on each tick of a sensor's timer, hands them one by one to the objects
 * bound to their ids. Bindings are kept in two directions, id to objects and object to ids, and
 * both change together under the sensor's mutex. A process-wide list of live sensors lets the
 * object-destruction hook drop a dying object from each of them. Delivery holds the list's lock
 * and the mutex while handlers run, so handlers may post, bind, unbind or delete objects on the
 * same thread.
 */
#include "kernel/kuvdatasensor_p.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvapplicationplus_p.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Zarvik {

namespace {

// Every live sensor, for the object-destruction hook. Lock order: this lock,
// then a sensor's mutex. Delivery takes both, as a handler that deletes an
// object runs the hook, which takes both too.
struct LiveSensors {
    std::recursive_mutex lock;
    std::vector<CkuvDataSensor *> sensors;
};

LiveSensors &liveSensors()
{
    static LiveSensors *s = new LiveSensors; // objects may die at process exit
    return *s;
}

std::mutex &appSensorLock()
{
    static std::mutex m;
    return m;
}

} // namespace

CkuvDataSensorEvent::CkuvDataSensorEvent(int uid, SensorType type, DataMerge merge)
    : CkuvEvent(CkuvEvent::DataSensor), m_uid(uid), m_sensorType(type), m_dataMerge(merge)
{
}

CkuvDataSensorEvent::~CkuvDataSensorEvent() = default;

CkuvDataSensor *CkuvApplicationPlus::dataSensor()
{
    // Two threads asking first at the same time must not each create a sensor.
    std::lock_guard<std::mutex> guard(appSensorLock());
    if (!CkuvApplicationPlusPrivate::app_sensor)
        CkuvApplicationPlusPrivate::app_sensor = new CkuvDataSensor(nullptr);
    return static_cast<CkuvDataSensor *>(CkuvApplicationPlusPrivate::app_sensor);
}

void CkuvDataSensorPrivate::objectDestroyed(CkuvObject *object)
{
    LiveSensors &live = liveSensors();
    std::lock_guard<std::recursive_mutex> guard(live.lock);
    for (CkuvDataSensor *sensor : live.sensors)
        sensor->d_func()->unbindAll(object);
}

void CkuvDataSensorPrivate::unbindAll(CkuvObject *object)
{
    CkuvMutexLocker<CkuvRecursiveMutex> locker(&mutex);
    // The reverse map limits the work to the object's own ids: bound to 3 and 7, it costs two
    // removals, however many other ids have bindings.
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
    // Both locks are released and retaken between events, giving other threads a chance to post or
    // bind. The loop ends only on an empty queue, so events posted by handlers go out in the same
    // call.
    for (;;) {
        std::lock_guard<std::recursive_mutex> guard(liveSensors().lock);
        CkuvMutexLocker<CkuvRecursiveMutex> locker(&mutex);
        // Taken out before delivery: a handler's post for the same id queues
        // a new event instead of replacing the one being delivered.
        CkuvDataSensorEvent *event = pending.takeFirst();
        if (!event)
            return;
        const CkuvList<CkuvObject *> receivers = bindings.values(event->uid());
        // If the count is 5 here and a handler's unbind makes it 6, each remaining receiver is
        // looked up again before its pointer is used. While the count stands still, the lookup is
        // skipped.
        const kuint64 seen = bindingsChanged;
        for (CkuvObject *object : receivers) {
            // A handler may unbind or delete objects further down the list.
            if (bindingsChanged != seen && !isBound(event->uid(), object))
                continue;
            object->dataSensorEvent(event);
        }
        delete event;
    }
}

CkuvDataSensor::CkuvDataSensor(CkuvObject *parent) : CkuvObject(new CkuvDataSensorPrivate, parent)
{
    m_className = "CkuvDataSensor";
    storeherits("CkuvDataSensor");
    // The static registers the hook once, with the first sensor, however many follow.
    static const bool hooked = kuvRegisterObjectCleanupHook(&CkuvDataSensorPrivate::objectDestroyed);
    KUV_ASSERT(hooked);
    KUV_D(CkuvDataSensor);
    d->timerId = startTimer(d->interval);
    LiveSensors &live = liveSensors();
    std::lock_guard<std::recursive_mutex> guard(live.lock);
    live.sensors.push_back(this);
}

CkuvDataSensor::~CkuvDataSensor()
{
    KUV_D(CkuvDataSensor);
    {
        // Leaving the list comes first: it waits for a running delivery or hook, and afterwards no
        // hook can reach this sensor. The inner block releases the list lock before the mutex is
        // taken.
        LiveSensors &live = liveSensors();
        std::lock_guard<std::recursive_mutex> guard(live.lock);
        live.sensors.erase(std::remove(live.sensors.begin(), live.sensors.end(), this), live.sensors.end());
    }
    if (d->timerId > 0)
        killTimer(d->timerId);
    CkuvMutexLocker<CkuvRecursiveMutex> locker(&d->mutex);
    d->pending.clear();
}

void CkuvDataSensor::bind(int uid, CkuvObject *object)
{
    if (!object)
        return;
    KUV_D(CkuvDataSensor);
    CkuvMutexLocker<CkuvRecursiveMutex> locker(&d->mutex);
    // A repeated binding is ignored, so an object receives an event once per id.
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
    CkuvMutexLocker<CkuvRecursiveMutex> locker(&d->mutex);
    if (d->bindings.remove(uid, object) == 0)
        return;
    // Only this pair goes; the object's other ids stay bound.
    d->boundIds.remove(object, uid);
    ++d->bindingsChanged;
}

// Takes ownership of the event. Two posts with merge value 1 and the same id and type before a
// tick deliver only the second, in the first one's place.
void CkuvDataSensor::post(CkuvDataSensorEvent *event)
{
    if (!event)
        return;
    KUV_D(CkuvDataSensor);
    CkuvMutexLocker<CkuvRecursiveMutex> locker(&d->mutex);
    d->pending.post(event);
}

void CkuvDataSensor::setDetectTimeInterval(int ms)
{
    KUV_D(CkuvDataSensor);
    // Restarting the timer for an unchanged interval would postpone the next delivery.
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
