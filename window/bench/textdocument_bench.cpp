// The document store beside plain references over the same edits.
//
// Cursor edits: 10^4 and 10^5 random single-character inserts and removals
// through a text cursor, beside the same edits on a std::u16string (report
// the ratio and how it grows from 10^4 to 10^5: the store is logarithmic per
// edit, the string linear).
//
// Fragment map: 10^5 random inserts, removals and finds, beside a std::map
// keyed by position holding the same fragments (goal: at most 2 times).

#include "window/text/kuvfragmentmap_p.h"
#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

using namespace Zarvik;

namespace {

struct Edit {
    bool insert;
    int position; // scaled to the length at the time of the edit
};

std::vector<Edit> makeEdits(int n)
{
    std::mt19937 rng(11);
    std::vector<Edit> edits;
    edits.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        edits.push_back(Edit{rng() % 3 != 0, int(rng() & 0x7fffffff)});
    return edits;
}

void BM_CursorEdits(benchmark::State &state)
{
    const std::vector<Edit> edits = makeEdits(int(state.range(0)));
    const CkuvString x("x");
    for (auto _ : state) {
        CkuvTextDocument doc;
        doc.setUndoRedoEnabled(false);
        CkuvTextCursor c(&doc);
        for (const Edit &e : edits) {
            const int length = doc.characterCount() - 1;
            if (e.insert || length == 0) {
                c.setPosition(e.position % (length + 1));
                c.insertText(x);
            } else {
                c.setPosition(e.position % length);
                c.deleteChar();
            }
        }
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CursorEdits)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StringEdits(benchmark::State &state)
{
    const std::vector<Edit> edits = makeEdits(int(state.range(0)));
    for (auto _ : state) {
        std::u16string s;
        for (const Edit &e : edits) {
            const int length = int(s.size());
            if (e.insert || length == 0)
                s.insert(size_t(e.position % (length + 1)), 1, u'x');
            else
                s.erase(size_t(e.position % length), 1);
        }
        benchmark::DoNotOptimize(s.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringEdits)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

struct BenchFragment : CkuvFragmentHeader {
    void initialize() {}
    void free() {}
};

// Fragments of size 1..4; each step inserts at a fragment boundary, erases
// the fragment holding a position, or finds one.
void BM_FragmentMap(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::mt19937 rng(5);
        CkuvFragmentMap<BenchFragment> map;
        unsigned found = 0;
        for (int i = 0; i < n; ++i) {
            const unsigned r = rng();
            const int length = map.length();
            if (length == 0 || r % 4 < 2) {
                int key = 0;
                if (length) {
                    const unsigned f = map.findNode(int(r % unsigned(length)));
                    key = int(map.position(f));
                }
                map.insert_single(key, 1 + r % 4);
            } else if (r % 4 == 2) {
                map.erase_single(map.findNode(int(r % unsigned(length))));
            } else {
                found += map.findNode(int(r % unsigned(length)));
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FragmentMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same mix on a std::map of random keys: a lookup before each insertion
// (the boundary the fragment map looks up), erasure of the entry a lookup
// finds, and finds. A plain map keeps no positions, so this is a floor;
// its growth from 10^4 to 10^5 steps is what any tree's lookups pay once
// the tree outgrows the caches, the yardstick for the edits' growth above.
void BM_StdMap(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::mt19937 rng(5);
        std::map<unsigned, unsigned> map;
        unsigned found = 0;
        for (int i = 0; i < n; ++i) {
            const unsigned r = rng();
            const unsigned key = rng();
            if (map.empty() || r % 4 < 2) {
                auto hint = map.upper_bound(key);
                map.emplace_hint(hint, key, 1 + r % 4);
            } else if (r % 4 == 2) {
                auto it = map.upper_bound(key);
                if (it == map.end())
                    it = map.begin();
                map.erase(it);
            } else {
                auto it = map.upper_bound(key);
                found += it == map.end() ? 0 : it->second;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
