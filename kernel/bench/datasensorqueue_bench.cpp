// One PLC cycle: 5,000 data ids posted (each twice, so half the posts merge)
// and then delivered in order. The indexed pending queue beside a queue
// indexed with std::unordered_map, and the plain walk from the front.

#include "kernel/kuvdatasensorqueue_p.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <list>
#include <unordered_map>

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

kuint64 keyOf(const BenchEvent *e)
{
    return static_cast<kuint64>(static_cast<kuint32>(e->uid())) << 32 | static_cast<kuint32>(e->sensorType());
}

// Reference: a deque of events and a std::unordered_map from (id, type) to
// the sequence number of the mergeable event.
class StdIndexedQueue {
public:
    void post(BenchEvent *e)
    {
        auto found = m_index.find(keyOf(e));
        if (found != m_index.end()) {
            BenchEvent *&slot = m_queue[found->second - m_base];
            delete slot;
            slot = e;
            return;
        }
        m_index.emplace(keyOf(e), m_base + m_queue.size());
        m_queue.push_back(e);
    }
    BenchEvent *takeFirst()
    {
        if (m_queue.empty())
            return nullptr;
        BenchEvent *e = m_queue.front();
        m_queue.pop_front();
        ++m_base;
        m_index.erase(keyOf(e));
        return e;
    }

private:
    std::deque<BenchEvent *> m_queue;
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
void BM_StdUnorderedMapQueue(benchmark::State &state) { cycle<StdIndexedQueue>(state); }
void BM_LinearWalkQueue(benchmark::State &state) { cycle<LinearQueue>(state); }

} // namespace

BENCHMARK(BM_IndexedQueue)->Arg(Ids);
BENCHMARK(BM_StdUnorderedMapQueue)->Arg(Ids);
BENCHMARK(BM_LinearWalkQueue)->Arg(Ids)->Unit(benchmark::kMillisecond);
