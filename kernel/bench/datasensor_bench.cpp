// One PLC cycle: 5,000 data ids posted (each twice, so half the posts merge)
// and then delivered in order.
// - The data sensor (post under its mutex, a tick delivering to one bound
//   object per id) beside the same work done with std::mutex, std::deque and
//   std::unordered_map for the index and the bindings.
// - The pending queue alone beside a queue indexed with std::unordered_map,
//   and the plain walk from the front.

#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor_p.h"
#include "kernel/messaging/kuvdatasensorqueue_p.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

using namespace Zarvik;

namespace {

constexpr int Ids = 5000;

struct BenchEvent {
    BenchEvent(int uid, double value) : m_uid(uid), value(value) {}
    int uid() const { return m_uid; }
    int sensorType() const { return 4; }
    int dataMerge() const { return 1; }
    int m_uid;
    double value;
};

template <typename Event>
kuint64 keyOf(const Event *e)
{
    return static_cast<kuint64>(static_cast<kuint32>(e->uid())) << 32 | static_cast<kuint32>(e->sensorType());
}

// Reference: a deque of events and a std::unordered_map from (id, type) to
// the sequence number of the mergeable event.
template <typename Event>
class StdIndexedQueue {
public:
    void post(Event *e)
    {
        if (e->dataMerge() == 1) {
            auto found = m_index.find(keyOf(e));
            if (found != m_index.end()) {
                Event *&slot = m_queue[found->second - m_base];
                delete slot;
                slot = e;
                return;
            }
            m_index.emplace(keyOf(e), m_base + m_queue.size());
        }
        m_queue.push_back(e);
    }
    Event *takeFirst()
    {
        if (m_queue.empty())
            return nullptr;
        Event *e = m_queue.front();
        m_queue.pop_front();
        ++m_base;
        if (e->dataMerge() == 1)
            m_index.erase(keyOf(e));
        return e;
    }

private:
    std::deque<Event *> m_queue;
    std::size_t m_base = 0;
    std::unordered_map<kuint64, std::size_t> m_index;
};

// The walk from the front that an unindexed queue needs for every post.
class LinearQueue {
public:
    void post(BenchEvent *e)
    {
        for (BenchEvent *&pending : m_queue) {
            if (pending->uid() == e->uid() && pending->sensorType() == e->sensorType()) {
                delete pending;
                pending = e;
                return;
            }
        }
        m_queue.push_back(e);
    }
    BenchEvent *takeFirst()
    {
        if (m_queue.empty())
            return nullptr;
        BenchEvent *e = m_queue.front();
        m_queue.pop_front();
        return e;
    }

private:
    std::deque<BenchEvent *> m_queue;
};

template <typename Queue>
void cycle(benchmark::State &state)
{
    const int ids = static_cast<int>(state.range(0));
    Queue queue;
    double sink = 0;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            for (int id = 0; id < ids; ++id)
                queue.post(new BenchEvent(id, id + round));
        }
        while (BenchEvent *e = queue.takeFirst()) {
            sink += e->value;
            delete e;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * ids * 2);
}

void BM_IndexedQueue(benchmark::State &state) { cycle<CkuvDataSensorQueue<BenchEvent>>(state); }
void BM_StdUnorderedMapQueue(benchmark::State &state) { cycle<StdIndexedQueue<BenchEvent>>(state); }
void BM_LinearWalkQueue(benchmark::State &state) { cycle<LinearQueue>(state); }

// ---- whole sensor ----

class Display : public CkuvObject {
public:
    double sum = 0;
    void dataSensorEvent(CkuvDataSensorEvent *e) override
    {
        sum += static_cast<CkuvDoubleDataSensorEvent *>(e)->value();
    }
};

// Reference sensor: the same rules with standard containers.
class StdSensor {
public:
    void bind(int uid, CkuvObject *o) { m_bindings[uid].insert(m_bindings[uid].begin(), o); }
    void post(CkuvDataSensorEvent *e)
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        m_queue.post(e);
    }
    void deliver()
    {
        for (;;) {
            std::lock_guard<std::recursive_mutex> guard(m_mutex);
            CkuvDataSensorEvent *e = m_queue.takeFirst();
            if (!e)
                return;
            auto b = m_bindings.find(e->uid());
            if (b != m_bindings.end()) {
                const std::vector<CkuvObject *> receivers = b->second;
                for (CkuvObject *o : receivers)
                    o->dataSensorEvent(e);
            }
            delete e;
        }
    }

private:
    std::recursive_mutex m_mutex;
    StdIndexedQueue<CkuvDataSensorEvent> m_queue;
    std::unordered_map<int, std::vector<CkuvObject *>> m_bindings;
};

template <typename Sensor, typename Deliver>
void sensorCycle(benchmark::State &state, Sensor &sensor, Deliver deliver)
{
    const int ids = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Display>> displays;
    for (int id = 0; id < ids; ++id) {
        displays.emplace_back(new Display);
        sensor.bind(id, displays.back().get());
    }
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            for (int id = 0; id < ids; ++id)
                sensor.post(new CkuvDoubleDataSensorEvent(id, id + round, CkuvDataSensorEvent::Merge));
        }
        deliver();
    }
    benchmark::DoNotOptimize(displays.front()->sum);
    state.SetItemsProcessed(state.iterations() * ids * 2);
}

void BM_DataSensor(benchmark::State &state)
{
    CkuvApplicationPlus app;
    {
        CkuvDataSensor sensor;
        sensorCycle(state, sensor, [&] { sensor.d_func()->deliverPending(); });
    }
}

void BM_StdDataSensor(benchmark::State &state)
{
    CkuvApplicationPlus app;
    StdSensor sensor;
    sensorCycle(state, sensor, [&] { sensor.deliver(); });
}

} // namespace

BENCHMARK(BM_DataSensor)->Arg(Ids);
BENCHMARK(BM_StdDataSensor)->Arg(Ids);
BENCHMARK(BM_IndexedQueue)->Arg(Ids);
BENCHMARK(BM_StdUnorderedMapQueue)->Arg(Ids);
BENCHMARK(BM_LinearWalkQueue)->Arg(Ids)->Unit(benchmark::kMillisecond);
