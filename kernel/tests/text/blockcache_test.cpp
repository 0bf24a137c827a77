// The per-thread pools of small string and byte-array blocks: texts edited
// at random (grown, shrunk, squeezed, shared and detached, made from raw
// data, dropped on another thread) keep their contents, and every block
// serves the whole class it is kept in: a block too small for its class
// shows as an overflow under AddressSanitizer (whose builds run this program
// a second time with the pools on, KUV_BLOCK_POOL=1) and natively as
// another text's contents overwritten. Blocks dropped on another thread go
// back to the pool they came from and serve its thread's next texts.
// Run under ThreadSanitizer too (scripts/sanitize.sh tsan).

#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvstring.h"
#include "kernel/thread/kuvblockpool_p.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvwaitcondition.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Zarvik;

namespace {

// What the randomized run needs of each text type, with its reference.
struct StringKind {
    using Text = CkuvString;
    using Ref = std::u16string;
    using Unit = char16_t;
    // Blocks of 26 + 2 (n + 1) bytes: the largest pooled one holds 238 units.
    static constexpr int Longest = 320;
    static Text make(const Ref &r) { return CkuvString(reinterpret_cast<const CkuvChar *>(r.data()), int(r.size())); }
    static Text raw(const Unit *p, int n) { return CkuvString::fromRawData(reinterpret_cast<const CkuvChar *>(p), n); }
    static Ref ref(const Text &t) { return Ref(reinterpret_cast<const Unit *>(t.constData()), std::size_t(t.size())); }
    static Unit *units(Text &t) { return reinterpret_cast<Unit *>(t.data()); }
    static void insert(Text &t, int i, const Ref &r) { t.insert(i, reinterpret_cast<const CkuvChar *>(r.data()), int(r.size())); }
    static Unit unit(unsigned v) { return Unit(0x100 + v % 0x2000); }
};

struct ByteKind {
    using Text = CkuvByteArray;
    using Ref = std::string;
    using Unit = char;
    // Blocks of 24 + n + 1 bytes: the largest pooled one holds 479 bytes.
    static constexpr int Longest = 640;
    static Text make(const Ref &r) { return CkuvByteArray(r.data(), int(r.size())); }
    static Text raw(const Unit *p, int n) { return CkuvByteArray::fromRawData(p, n); }
    static Ref ref(const Text &t) { return Ref(t.constData(), std::size_t(t.size())); }
    static Unit *units(Text &t) { return t.data(); }
    static void insert(Text &t, int i, const Ref &r) { t.insert(i, make(r)); }
    static Unit unit(unsigned v) { return Unit('!' + v % 90); }
};

// Texts handed to a thread that checks and drops them.
template <typename K>
class Dropper {
public:
    // wrong counts the texts that arrived changed (read it after the join).
    explicit Dropper(int *wrong) : m_wrong(wrong), m_thread([this] { run(); }) {}
    ~Dropper()
    {
        put({});
        m_thread.join();
    }
    void put(std::vector<std::pair<typename K::Text, typename K::Ref>> batch)
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        m_batches.push_back(std::move(batch));
        m_ready.wakeAll();
    }
private:
    void run()
    {
        for (;;) {
            std::vector<std::pair<typename K::Text, typename K::Ref>> batch;
            {
                CkuvMutexLocker<CkuvMutex> locker(&m_lock);
                while (m_batches.empty())
                    m_ready.wait(&m_lock);
                batch = std::move(m_batches.front());
                m_batches.pop_front();
            }
            if (batch.empty())
                return;
            for (const auto &p : batch)
                *m_wrong += K::ref(p.first) != p.second;
            batch.clear(); // the blocks go back to the editing thread's pools
        }
    }

    CkuvMutex m_lock;
    CkuvWaitCondition m_ready;
    std::deque<std::vector<std::pair<typename K::Text, typename K::Ref>>> m_batches;
    int *m_wrong;
    std::thread m_thread;
};

template <typename K>
class RandomEdits {
public:
    using Text = typename K::Text;
    using Ref = typename K::Ref;

    explicit RandomEdits(unsigned seed) : m_rng(seed)
    {
        for (int i = 0; i < 600; ++i)
            m_rawUnits.push_back(K::unit(unsigned(i) * 7));
    }

    // Runs steps edits; returns a description of the first difference, empty
    // when there is none.
    std::string run(int steps)
    {
        int droppedWrong = 0;
        std::string fault;
        {
            Dropper<K> dropper(&droppedWrong);
            fault = edits(steps, &dropper);
        }
        if (fault.empty() && droppedWrong)
            fault = std::to_string(droppedWrong) + " texts changed on their way to the other thread";
        return fault;
    }

private:
    static constexpr int Slots = 24;

    std::string edits(int steps, Dropper<K> *dropper)
    {
        std::vector<std::pair<Text, Ref>> outgoing;
        for (int step = 0; step < steps; ++step) {
            const int i = pick(Slots);
            const int op = pick(12);
            edit(op, i, &outgoing);
            if (outgoing.size() >= 8)
                dropper->put(std::move(outgoing)), outgoing.clear();
            if (K::ref(m_texts[i]) != m_refs[i])
                return "step " + std::to_string(step) + ", edit " + std::to_string(op) + ": slot " + std::to_string(i);
            // Every slot: a block written past its end shows in a neighbour.
            if (step % 16 == 0)
                for (int k = 0; k < Slots; ++k)
                    if (K::ref(m_texts[k]) != m_refs[k])
                        return "step " + std::to_string(step) + ", edit " + std::to_string(op) + ": slot " + std::to_string(k) + " overwritten";
        }
        outgoing.clear();
        return {};
    }

    int pick(int n) { return int(m_rng() % unsigned(n)); }

    // Short pieces mostly, now and then one that passes the largest class.
    Ref piece()
    {
        const int n = pick(10) == 0 ? pick(K::Longest) : pick(48);
        Ref r;
        const unsigned base = m_rng();
        for (int k = 0; k < n; ++k)
            r.push_back(K::unit(base + unsigned(k)));
        return r;
    }

    void keepShort(int i)
    {
        if (int(m_refs[i].size()) > K::Longest) {
            m_texts[i].truncate(K::Longest / 4);
            m_refs[i].resize(std::size_t(K::Longest / 4));
        }
    }

    void edit(int op, int i, std::vector<std::pair<Text, Ref>> *outgoing)
    {
        Text &t = m_texts[i];
        Ref &r = m_refs[i];
        const int size = int(r.size());
        switch (op) {
        case 0: { // append
            const Ref p = piece();
            t.append(K::make(p));
            r += p;
            keepShort(i);
            break;
        }
        case 1: { // insert
            const Ref p = piece();
            const int at = pick(size + 1);
            K::insert(t, at, p);
            r.insert(std::size_t(at), p);
            keepShort(i);
            break;
        }
        case 2: { // remove
            const int at = pick(size + 1), n = pick(size + 1);
            t.remove(at, n);
            r.erase(std::size_t(at), std::size_t(n));
            break;
        }
        case 3: { // shrink: truncate, then now and then squeeze
            const int n = pick(size + 1);
            t.truncate(n);
            r.resize(std::size_t(n));
            if (pick(2))
                t.squeeze();
            break;
        }
        case 4: { // grow or shrink the capacity directly (realloc keeps at most its size)
            const int cap = pick(2) ? pick(K::Longest * 2) : pick(64);
            t.realloc(cap);
            if (cap < size)
                r.resize(std::size_t(cap));
            break;
        }
        case 5: // reserve, which may move the block to another class
            t.reserve(size + pick(K::Longest));
            break;
        case 6: { // fill the whole capacity: writes every unit the block should hold
            t.resize(t.capacity());
            typename K::Unit *u = K::units(t);
            r.resize(std::size_t(t.size()));
            for (int k = 0; k < t.size(); ++k)
                u[k] = r[std::size_t(k)] = K::unit(unsigned(k + i));
            if (t.constData()[t.size()] != 0)
                m_texts[i] = Text(); // reported through the comparison below
            break;
        }
        case 7: { // share with another slot; later edits of either detach
            const int j = pick(Slots);
            m_texts[j] = t;
            m_refs[j] = r;
            break;
        }
        case 8: { // raw data, detached on the next edit
            const int n = pick(int(m_rawUnits.size()));
            t = K::raw(m_rawUnits.data(), n);
            r.assign(m_rawUnits.data(), std::size_t(n));
            break;
        }
        case 9: // dropped on the other thread after a check there
            outgoing->emplace_back(std::move(t), r);
            t = Text();
            r.clear();
            break;
        case 10: { // a new text in a block from the pools
            const Ref p = piece();
            t = K::make(p);
            r = p;
            break;
        }
        default: { // grow by resize, new units written through data()
            const int n = size + pick(K::Longest / 2);
            t.resize(n);
            if (t.size() != n)
                return;
            typename K::Unit *u = K::units(t);
            r.resize(std::size_t(n));
            for (int k = size; k < n; ++k)
                u[k] = r[std::size_t(k)] = K::unit(unsigned(k));
            break;
        }
        }
    }

    std::mt19937 m_rng;
    Text m_texts[Slots];
    Ref m_refs[Slots];
    std::vector<typename K::Unit> m_rawUnits;
};

template <typename K>
void runRandomEdits(unsigned seed)
{
    std::string fault;
    {
        RandomEdits<K> edits(seed);
        fault = edits.run(kuvtest::scaledRuns(60000));
    }
    EXPECT_EQ(fault, "");
}

TEST(BlockCache, StringsKeepTheirTextThroughRandomEdits)
{
    runRandomEdits<StringKind>(1);
    runRandomEdits<StringKind>(2);
}

TEST(BlockCache, ByteArraysKeepTheirBytesThroughRandomEdits)
{
    runRandomEdits<ByteKind>(3);
    runRandomEdits<ByteKind>(4);
}

// Strings and byte arrays of one class share its blocks, wherever they are
// dropped.
TEST(BlockCache, BlocksDroppedOnAnotherThreadGoBackToTheirPool)
{
    if (!CkuvBlockPool::active())
        GTEST_SKIP() << "the pools are off in this build";
    const int count = 3000;
    std::vector<CkuvString> made;
    std::vector<CkuvByteArray> again;
    std::size_t carved = 0;
    CkuvMutex lock;
    CkuvWaitCondition changed;
    int stage = 0;
    auto waitFor = [&](int s) {
        CkuvMutexLocker<CkuvMutex> locker(&lock);
        while (stage != s)
            changed.wait(&lock);
    };
    auto enter = [&](int s) {
        CkuvMutexLocker<CkuvMutex> locker(&lock);
        stage = s;
        changed.wakeAll();
    };
    std::thread maker([&] {
        // 26 + 2 * 41 and 24 + 81 bytes: both in the class of 112.
        for (int i = 0; i < count; ++i)
            made.emplace_back(40, CkuvChar('x'));
        carved = CkuvBlockPool::blocksOfThisThread();
        enter(1);
        waitFor(2);
        for (int i = 0; i < count; ++i)
            again.emplace_back(80, 'y');
        EXPECT_EQ(CkuvBlockPool::blocksOfThisThread(), carved) << "the returned blocks serve the thread's next texts";
        enter(3);
    });
    waitFor(1);
    made.clear();
    enter(2);
    waitFor(3);
    maker.join();
    again.clear();
}

} // namespace
