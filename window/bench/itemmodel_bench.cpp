// The common item model with 100,000 rows of two cells: building it, lookup
// by row, data() of every cell, and removing every other row while 1,000
// persistent indexes are alive; the same records in a std::vector as the
// reference for lookup, data() and removal.

#include "window/views/kuvcommonitemmodel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Times an item model and a plain vector on the same records, pairing each model benchmark with at
// least one vector one. Both sides take their texts from textOf() and number rows from 0, and the
// lookups share one random row sequence, so the timings differ by container and not by data.
// Lookup and data() benchmarks fill their container before the timed loop, the insert ones fill it
// inside, and the removal ones refill it with the clock paused.
const int Rows = 100000;

struct Record {
    std::string text;
    int value;
};

std::string textOf(int r)
{
    return "mould " + std::to_string(r);
}

// Column 0 gets the text and column 1 the row number, set under role 0, the role that
// BM_ModelDataEveryCell reads back.
void fill(CkuvCommonItemModel *model, int rows)
{
    model->setColumnCount(2);
    for (int r = 0; r < rows; ++r) {
        CkuvCommonItem *value = new CkuvCommonItem;
        value->setData(CkuvVariant(r), 0);
        model->appendRow(CkuvList<CkuvCommonItem *>{new CkuvCommonItem(textOf(r)), value});
    }
}

std::vector<Record> records(int rows)
{
    std::vector<Record> v;
    // With the room reserved up front, BM_VectorInsertRows never pays for regrowing the vector.
    v.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r)
        v.push_back(Record{textOf(r), r});
    return v;
}

std::vector<int> randomRows(int count)
{
    // The fixed seed gives every caller the same rows, so model and vector lookups follow one
    // access pattern.
    std::mt19937 gen(49);
    // Both bounds are inclusive, hence Rows - 1.
    std::uniform_int_distribution<int> pick(0, Rows - 1);
    std::vector<int> rows(static_cast<size_t>(count));
    for (int &r : rows)
        r = pick(gen);
    return rows;
}

void BM_ModelInsertRows(benchmark::State &state)
{
    for (auto _ : state) {
        // The model lives inside the loop body, so its destruction is timed too, as is the
        // vector's in BM_VectorInsertRows.
        CkuvCommonItemModel model;
        fill(&model, Rows);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ModelInsertRows)->Unit(benchmark::kMillisecond);

void BM_VectorInsertRows(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<Record> v = records(Rows);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_VectorInsertRows)->Unit(benchmark::kMillisecond);

void BM_ModelLookupByRow(benchmark::State &state)
{
    CkuvCommonItemModel model;
    fill(&model, Rows);
    const std::vector<int> rows = randomRows(4096);
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps i over the 4096 prepared rows (4096 & 4095 is 0), so the count in
        // randomRows() must stay a power of two and match it.
        const CkuvModelIndex index = model.index(rows[i++ & 4095], 0);
        benchmark::DoNotOptimize(model.itemFromIndex(index));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModelLookupByRow);

void BM_VectorLookupByRow(benchmark::State &state)
{
    const std::vector<Record> v = records(Rows);
    const std::vector<int> rows = randomRows(4096);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(&v[size_t(rows[i++ & 4095])]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorLookupByRow);

// The same lookup reading the record, as the model reads its table: the
// reference above computes an address and touches no memory.
void BM_VectorLookupByRowRead(benchmark::State &state)
{
    const std::vector<Record> v = records(Rows);
    const std::vector<int> rows = randomRows(4096);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(v[size_t(rows[i++ & 4095])].value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorLookupByRowRead);

void BM_ModelDataEveryCell(benchmark::State &state)
{
    CkuvCommonItemModel model;
    fill(&model, Rows);
    for (auto _ : state) {
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < 2; ++c) {
                const CkuvVariant v = model.data(model.index(r, c), 0);
                benchmark::DoNotOptimize(v);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows * 2);
}
BENCHMARK(BM_ModelDataEveryCell)->Unit(benchmark::kMillisecond);

void BM_VectorDataEveryCell(benchmark::State &state)
{
    const std::vector<Record> v = records(Rows);
    for (auto _ : state) {
        for (const Record &rec : v) {
            // Building a variant per cell matches model.data(), which returns one by value.
            const CkuvVariant text(rec.text);
            const CkuvVariant value(rec.value);
            benchmark::DoNotOptimize(text);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows * 2);
}
BENCHMARK(BM_VectorDataEveryCell)->Unit(benchmark::kMillisecond);

void BM_ModelRemoveEveryOtherRowWith1000Persistent(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<CkuvCommonItemModel>();
        fill(model.get(), Rows);
        std::vector<CkuvPersistentModelIndex> alive;
        // The step is 100, so the indexes sit on rows 1, 101, up to 99901. All are odd and outlive
        // the removal of the even rows; a changed Rows must keep this step even and above zero.
        for (int r = 0; r < Rows; r += Rows / 1000)
            alive.emplace_back(model->index(r + 1, r % 2));
        state.ResumeTiming();
        // Going from the back leaves the lower even rows at their old numbers: 99998 goes first,
        // then 99996, down to 0. Going forward, each removal would shift the rows still to be
        // removed.
        for (int r = Rows - 2; r >= 0; r -= 2)
            model->removeRows(r, 1);
        benchmark::DoNotOptimize(alive.front().row());
        state.PauseTiming();
        // The indexes are released before their model, and both with the clock paused, so teardown
        // stays out of the result.
        alive.clear();
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Rows / 2);
}
BENCHMARK(BM_ModelRemoveEveryOtherRowWith1000Persistent)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_VectorRemoveEveryOtherRow(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Record> v = records(Rows);
        state.ResumeTiming();
        // Same order as for the model; each erase moves all records behind r down by one.
        for (int r = Rows - 2; r >= 0; r -= 2)
            v.erase(v.begin() + r);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * Rows / 2);
}
BENCHMARK(BM_VectorRemoveEveryOtherRow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
