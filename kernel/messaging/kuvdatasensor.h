#pragma once
// Carries value changes of data ids from any thread to the objects bound to
// them: writers post, and every detect interval the sensor's thread hands each
// pending event to every object bound to its id.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvobject.h"
#include "kernel/variant/kuvvariant.h"

#include <atomic>
#include <vector>

namespace Zarvik {

class CkuvDataSensorPrivate;
class CkuvDataSensor;
class CkuvMutex;

class KUV_EXPORT CkuvDataSensorEvent : public CkuvEvent {
public:
    enum SensorType {
        Unknown = 0,
        Bool = 1,
        Int = 2,
        UInt = 3,
        Double = 4,
        Int64 = 5,
        UInt64 = 6,
        ByteArray = 8,
        Any = 10
    };
    // Merge: the event may replace, or be replaced by, a pending event of the
    // same id and sensor type that allows it too.
    enum DataMerge { NoMerge = 0, Merge = 1 };

    CkuvDataSensorEvent(int uid, SensorType type, DataMerge merge);
    ~CkuvDataSensorEvent() override;

    int uid() const { return m_uid; }
    SensorType sensorType() const { return m_sensorType; }
    DataMerge dataMerge() const { return m_dataMerge; }

private:
    int m_uid;
    SensorType m_sensorType;
    DataMerge m_dataMerge;
};

// The kinds with a value; each fixes its sensor type.
template <typename T, CkuvDataSensorEvent::SensorType Type>
class CkuvValueDataSensorEvent : public CkuvDataSensorEvent {
public:
    CkuvValueDataSensorEvent(int uid, const T &value, DataMerge merge)
        : CkuvDataSensorEvent(uid, Type, merge), m_value(value)
    {
    }
    T value() const { return m_value; }

private:
    T m_value;
};

class CkuvBoolDataSensorEvent : public CkuvValueDataSensorEvent<bool, CkuvDataSensorEvent::Bool> {
public:
    using CkuvValueDataSensorEvent::CkuvValueDataSensorEvent;
};
class CkuvIntDataSensorEvent : public CkuvValueDataSensorEvent<int, CkuvDataSensorEvent::Int> {
public:
    using CkuvValueDataSensorEvent::CkuvValueDataSensorEvent;
};
class CkuvUIntDataSensorEvent : public CkuvValueDataSensorEvent<unsigned int, CkuvDataSensorEvent::UInt> {
public:
    using CkuvValueDataSensorEvent::CkuvValueDataSensorEvent;
};
class CkuvDoubleDataSensorEvent : public CkuvValueDataSensorEvent<double, CkuvDataSensorEvent::Double> {
public:
    using CkuvValueDataSensorEvent::CkuvValueDataSensorEvent;
};
class CkuvInt64DataSensorEvent : public CkuvValueDataSensorEvent<kint64, CkuvDataSensorEvent::Int64> {
public:
    using CkuvValueDataSensorEvent::CkuvValueDataSensorEvent;
};
class CkuvUInt64DataSensorEvent : public CkuvValueDataSensorEvent<kuint64, CkuvDataSensorEvent::UInt64> {
public:
    using CkuvValueDataSensorEvent::CkuvValueDataSensorEvent;
};

class CkuvByteArrayDataSensorEvent
    : public CkuvValueDataSensorEvent<CkuvByteArray, CkuvDataSensorEvent::ByteArray> {
public:
    using CkuvValueDataSensorEvent::CkuvValueDataSensorEvent;
};

// A variant value; the poster gives the sensor type (the memory storage posts Any).
class CkuvAnyDataSensorEvent : public CkuvDataSensorEvent {
public:
    CkuvAnyDataSensorEvent(int uid, const CkuvVariant &value, SensorType type, DataMerge merge)
        : CkuvDataSensorEvent(uid, type, merge), m_value(value)
    {
    }
    CkuvVariant value() const { return m_value; }

private:
    friend class CkuvDataSensor;
    friend class CkuvDataSensorPrivate;
    CkuvVariant m_value;
};

// A writer's own queue of value events (sensor type Any) for the
// application's sensor, filled under the writer's lock instead of the
// sensor's. Before every other use of its pending events the sensor takes the
// queued events of all its feeds in, in the order they were queued (across
// feeds too), each as postValue would have posted it then: the events keep
// their place among all posts, merges included.
// Lock order: live sensors, then a sensor, then a feed's lock.
class KUV_EXPORT CkuvDataSensorFeed {
public:
    // lock guards the queue; the owner holds it around postValue().
    explicit CkuvDataSensorFeed(CkuvMutex *lock);
    // Hands what is still queued to the sensor and detaches; the lock must
    // be free and still alive.
    ~CkuvDataSensorFeed();
    KUV_DISABLE_COPY(CkuvDataSensorFeed)

    // Attaches the feed to the application's sensor (making it if need be)
    // unless it is attached; the sensor then takes what is queued. Call it
    // without holding the lock, on the thread that queued, as soon as it
    // queued, so that the sensor is made where a post would have made it.
    void attach()
    {
        if (!m_sensor.load(std::memory_order_acquire))
            attachSlow();
    }
    // Queues a value event; the caller holds the lock. *mark is the caller's
    // slot for this uid (0 at first): a mergeable event replaces the uid's
    // queued mergeable event through it where the sensor would merge them.
    void postValue(int uid, const CkuvVariant &value, CkuvDataSensorEvent::DataMerge merge, kuint64 *mark);

private:
    friend class CkuvDataSensorPrivate;
    friend class CkuvDataSensor;
    struct tagEntry {
        kuint64 order; // place among the queued events of every feed
        int uid;
        CkuvDataSensorEvent::DataMerge merge;
        CkuvVariant value;
    };
    void attachSlow();

    CkuvMutex *m_lock;
    std::vector<tagEntry> m_entries; // under m_lock
    kuint64 m_base = 1;              // the mark of m_entries[0], under m_lock
    std::atomic<bool> m_queued{false};
    // Written under the live-sensors lock and the sensor's lock.
    std::atomic<CkuvDataSensor *> m_sensor{nullptr};
    // The sensor's side: a taken queue is handled here, then emptied and
    // swapped back (under the sensor's lock), so the queue keeps its memory.
    std::vector<tagEntry> m_taken;
};

class KUV_EXPORT CkuvDataSensor : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvDataSensor)

    explicit CkuvDataSensor(CkuvObject *parent = nullptr);
    ~CkuvDataSensor() override;

    // A newly bound object comes before the objects already bound to the id;
    // a pair is held once. An object is unbound from every id when it dies.
    void bind(int uid, CkuvObject *object);
    void unbind(int uid, CkuvObject *object);
    // Takes the event; callable from any thread.
    void post(CkuvDataSensorEvent *event);
    // The same as posting a CkuvAnyDataSensorEvent; a merge only changes the
    // value of the pending event, so the frequent case allocates nothing.
    void postValue(int uid, const CkuvVariant &value, CkuvDataSensorEvent::SensorType type,
                   CkuvDataSensorEvent::DataMerge merge);
    // Posts a batch of values in order under one lock, as postValue would one by one.
    struct tagSensorValue {
        int uid;
        CkuvVariant value;
        CkuvDataSensorEvent::DataMerge merge;
    };
    void postValues(const std::vector<tagSensorValue> &values, CkuvDataSensorEvent::SensorType type);

    void setDetectTimeInterval(int ms);
    int detectTimeInterval() const;

protected:
    void timerEvent(CkuvTimerEvent *event) override;
};

} // namespace Zarvik
