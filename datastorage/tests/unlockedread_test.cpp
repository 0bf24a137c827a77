// queryValue(id) of the safe storage reads without the item lock: it must
// give what the locked read gives after any sequence of changes, and while
// another thread writes, only values that were written, in their order.

#include "datastorage/kuvsafememorystorage.h"
#include "support/kuvstoragetestsupport.h"

#include <atomic>
#include <random>
#include <thread>

using namespace Zarvik;
using namespace kuvstoragetest;

namespace {

typedef CkuvAbstractDataStorage S;

const unsigned kIds = 48;

// The reference answer: it holds the storage's own mutex and asks the inner memory storage
// directly, so it does not pass through the queryValue(id) of the safe storage that the tests
// check.
CkuvVariant lockedValue(CkuvSafeMemoryStorage &s, unsigned int id)
{
    CkuvMutexLocker<CkuvMutex> guard(s.memoryStorage()->mutex());
    return s.memoryStorage()->queryValue(id);
}

// The same type, null flag and payload (bit for bit where held in place).
::testing::AssertionResult sameValue(const CkuvVariant &a, const CkuvVariant &b)
{
    const CkuvVariant::Private &pa = a.data_ptr();
    const CkuvVariant::Private &pb = b.data_ptr();
    // Type and null flag must agree before any payload is looked at, so a double 2.0 and a
    // LongLong 2 count as different even though they are numerically equal.
    bool same = a.type() == b.type() && a.isNull() == b.isNull();
    // The whole 64-bit member is compared, even for narrower types, so this also tells 0.0 from
    // -0.0. Shared payloads and types beyond Char go to cmp() instead.
    if (same && !pa.is_shared && !pb.is_shared && pa.type <= CkuvVariant::Char)
        same = pa.data.ull == pb.data.ull;
    else if (same)
        same = a.cmp(b);
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "type " << a.type() << " null " << a.isNull() << " \""
                                         << a.toStdString() << "\" against type " << b.type() << " null "
                                         << b.isNull() << " \"" << b.toStdString() << "\"";
}

class UnlockedReadTest : public TempDirTest {
protected:
    // Builds a dictionary of 1 to 48 entries with ids from 1 to 56. Ids are drawn independently,
    // so one can occur twice, and some lie above 49, the highest id that the random steps insert.
    // About one entry in four carries a quoted text with ValueT 10, the others a number with
    // ValueT 3.
    std::string dictionary(std::mt19937 &rng)
    {
        std::string text = "{\"kuv\": [";
        const unsigned n = 1 + rng() % kIds;
        for (unsigned i = 1; i <= n; ++i) {
            const unsigned id = 1 + rng() % (kIds + 8);
            const bool text10 = rng() % 4 == 0;
            text += (i > 1 ? ",\n" : "\n");
            text += "{\"ID\": " + std::to_string(id) + ", \"NameID\": \"n" + std::to_string(id) +
                    "\", \"CommSource\": 1, \"DBSource\": 0, \"RW\": 1, \"Block\": " + std::to_string(rng() % 3) +
                    ", \"ValueT\": " + (text10 ? "10" : "3") + ", \"Value\": " +
                    (text10 ? "\"t" + std::to_string(rng() % 5) + "\"" : std::to_string(rng() % 9)) +
                    ", \"DefValue\": " + (text10 ? "\"d\"" : "0") + ", \"Max\": 100, \"Min\": 0}";
        }
        return text + "]}";
    }
};

CkuvVariant randomValue(std::mt19937 &rng)
{
    switch (rng() % 10) {
    case 0:
        return CkuvVariant();
    case 1:
        // The cast to int comes before the subtraction: in unsigned arithmetic 0 - 3 would wrap
        // round instead of giving -3. The range is -3 to 3.
        return CkuvVariant(int(rng() % 7) - 3);
    case 2:
        return CkuvVariant((long long)(rng() % 9));
    case 3:
        return CkuvVariant((unsigned long long)(rng() % 9));
    case 4:
        return CkuvVariant(double(rng() % 9) / 4);
    case 5:
        return CkuvVariant(std::to_string(rng() % 9));
    case 6:
        return CkuvVariant(std::string("x") + char('a' + rng() % 3));
    case 7:
        return CkuvVariant(bool(rng() % 2));
    case 8:
        return CkuvVariant(CkuvVariant::LongLong);
    default:
        return CkuvVariant(unsigned(rng() % 9));
    }
}

// ValueT is drawn independently of the values, so an item often gets a value of another type than
// it declares. The name is always "n" plus the id, which lets the steps that work by name hit the
// same items as those that work by id.
tagStorageData randomItem(std::mt19937 &rng, unsigned int id)
{
    static const unsigned char types[] = {3, 8, 10, 13, 15, 1, 11};
    const unsigned char t = types[rng() % sizeof(types)];
    tagStorageData r = item(id, "n" + std::to_string(id), t, randomValue(rng), randomValue(rng));
    r.Block = static_cast<unsigned char>(rng() % 3);
    return r;
}

TEST_F(UnlockedReadTest, RandomChangesReadAsTheLockedRead)
{
    size_t unlockedAnswers = 0, checks = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // The generator is seeded afresh in each run, so the seed and step in a failure message
        // lead back to the same sequence in the same build.
        std::mt19937 rng(seed);
        CkuvSafeMemoryStorage s(path("mirror" + std::to_string(seed) + ".db"), nullptr, 0);
        // Seeds 3, 6, 9 and 12 start from a dictionary, the others from a storage that no item has
        // been put into yet.
        if (seed % 3 == 0) {
            writeFile("dict.json", dictionary(rng));
            s.readConfigFile(path("dict.json"), false);
        }
        for (int step = 0; step < 400; ++step) {
            const unsigned id = rng() % (kIds + 2);
            const std::string name = "n" + std::to_string(id);
            const unsigned op = rng() % 20;
            switch (op) {
            case 0: case 1: case 2:
                s.insertData(randomItem(rng, id));
                break;
            case 3: {
                S::DataList list;
                // The count is drawn once, from 0 to 5, so empty lists occur, and the same id may
                // appear twice in one list.
                for (unsigned n = rng() % 6; n > 0; --n)
                    list.push_back(randomItem(rng, rng() % (kIds + 2)));
                s.insertDataList(list);
                break;
            }
            case 4:
                s.deleteData(id);
                break;
            case 5:
                s.deleteData(name);
                break;
            case 6:
                s.deleteDataListBetween(id, id + rng() % 5);
                break;
            case 7:
                s.deleteDataListByField("Block", S::DefaultField, CkuvVariant(unsigned(rng() % 3)), S::Equal);
                break;
            case 8: case 9: case 10:
                s.updateValue(id, randomValue(rng), rng() % 2);
                break;
            case 11:
                s.updateValue(name, randomValue(rng), true);
                break;
            case 12: {
                S::IdList ids;
                S::ValueList values;
                for (unsigned n = rng() % 6; n > 0; --n) {
                    // Each id is pushed together with its value, which keeps both lists the same
                    // length and matched by index.
                    ids.push_back(rng() % (kIds + 2));
                    values.push_back(randomValue(rng));
                }
                s.updateValueList(ids, values, true);
                break;
            }
            case 13:
                s.updateField(id, rng() % 2 ? "Value" : "DefValue", randomValue(rng), true);
                break;
            case 14:
                s.updateField(id, "Dirty", CkuvVariant(unsigned(rng() % 4)), true);
                break;
            case 15: {
                tagStorageData r = randomItem(rng, id);
                // Takes over the ValueT that the storage reports for this id, so the update does
                // not ask for a change of type. It has to follow randomItem(), which sets a random
                // one.
                r.ValueT = s.queryData(id).ValueT;
                s.updateData(r, rng() % 2);
                break;
            }
            case 16:
                // The second draw keeps resets rare: 1 in 20 times 1 in 8 is 1 in 160 steps, or
                // two to three in a run of 400. More of them would leave the storage nearly empty
                // for much of the run.
                if (rng() % 8 == 0)
                    s.reset();
                break;
            case 17:
                if (!s.hasLocalDB())
                    s.memoryStorage()->createLocalDB();
                s.memoryStorage()->syncToMemoryDB();
                break;
            case 18:
                if (rng() % 10 == 0) {
                    writeFile("dict.json", dictionary(rng));
                    s.readConfigFile(path("dict.json"), rng() % 2);
                }
                break;
            default:
                // Only op 19 gets here. hasLocalDB() guards the use of memoryDB(), since a run may
                // reach this step before op 17 has created the local database.
                if (rng() % 6 == 0 && s.hasLocalDB()) {
                    s.memoryStorage()->memoryDB()->sync();
                    s.loadLocalDB();
                }
                break;
            }
            // Every step is followed by a read of ids 0 to 56, so a change that disturbs an item
            // other than its target is noticed too, as are ids that were never inserted.
            for (unsigned i = 0; i <= kIds + 8; ++i) {
                CkuvVariant unlocked;
                // A false return means that the unlocked read declined to answer, which is
                // allowed. The queryValue() check below runs in both cases and so covers the
                // fallback as well.
                if (s.memoryStorage()->readValueUnlocked(i, &unlocked)) {
                    ++unlockedAnswers;
                    ASSERT_TRUE(sameValue(unlocked, lockedValue(s, i)))
                        << "seed " << seed << " step " << step << " op " << op << " id " << i;
                }
                ASSERT_TRUE(sameValue(s.queryValue(i), lockedValue(s, i)))
                    << "seed " << seed << " step " << step << " op " << op << " id " << i;
                // 12 seeds, 400 steps and 57 ids make 273600 checks, so more than 136800 unlocked
                // answers are needed at the end. Without that bound the test would pass even if
                // the unlocked read declined every time.
                ++checks;
            }
        }
    }
    // Most reads took the unlocked path (texts and the like take the lock).
    EXPECT_GT(unlockedAnswers, checks / 2);
}

// One writer changes values, inserts and deletes items (the slot table grows
// under the readers); the readers see per id only written values, never an
// older one after a newer one, and at the end the last ones.
TEST_F(UnlockedReadTest, ReadersSeeWrittenValuesInWriteOrder)
{
    CkuvSafeMemoryStorage s(path("threads.db"), nullptr, 0);
    const unsigned kBase = 64, kRounds = 300;
    S::DataList base;
    // Each base item starts with its id as value and later gets round * 1000 + id. The remainder
    // by 1000 thus names the item and a larger number means a later write: 300005 is id 5 in round
    // 300. This needs kBase to stay below 1000.
    for (unsigned id = 1; id <= kBase; ++id)
        base.push_back(item(id, "n" + std::to_string(id), 3, CkuvVariant((long long)id)));
    s.insertDataList(base);

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    auto reader = [&](unsigned first) {
        // Each reader keeps its own record of the last value per id, so order is judged within one
        // thread and never between the two.
        std::vector<long long> last(kBase + 1, 0);
        while (!done.load(std::memory_order_acquire)) {
            for (unsigned k = 0; k < kBase; ++k) {
                // The readers go round the ids half a cycle apart: with first = 32 the order is 33
                // to 64, then 1 to 32.
                const unsigned id = (first + k) % kBase + 1;
                const CkuvVariant v = s.queryValue(id);
                const long long x = v.toLongLong();
                // An absent item fails the type check, as base items are never deleted. Reading
                // the same value twice is fine, only a smaller one is a failure.
                if (v.type() != CkuvVariant::LongLong || x % 1000 != id || x < last[id])
                    failures.fetch_add(1);
                last[id] = x;
                // Items the writer adds and deletes: present or not, never torn.
                const CkuvVariant extra = s.queryValue(kBase + 1 + id * 7);
                if (extra.isValid() && (extra.type() != CkuvVariant::LongLong ||
                                        extra.toLongLong() != (long long)(kBase + 1 + id * 7)))
                    failures.fetch_add(1);
            }
        }
    };
    // Nothing between here and the joins may return early, because destroying a std::thread that
    // is still joinable ends the program.
    std::thread r1(reader, 0), r2(reader, kBase / 2);
    unsigned next = kBase + 1;
    for (unsigned round = 1; round <= kRounds; ++round) {
        S::IdList ids;
        S::ValueList values;
        for (unsigned id = 1; id <= kBase; ++id) {
            // Every third id is changed through the list update and the rest one by one, so both
            // write paths run against the readers.
            if (id % 3 == 0) {
                ids.push_back(id);
                values.push_back(CkuvVariant((long long)(round * 1000 + id)));
            } else {
                s.updateValue(id, CkuvVariant((long long)(round * 1000 + id)), true);
            }
        }
        s.updateValueList(ids, values, true);
        for (int k = 0; k < 8; ++k, ++next)
            s.insertData(item(next, "n" + std::to_string(next), 3, CkuvVariant((long long)next)));
        // next has already moved past the new items: round 1 inserts 65 to 72, leaves next at 73
        // and deletes 68.
        s.deleteData(next - 5);
        if (round % 50 == 0) {
            if (!s.hasLocalDB())
                s.memoryStorage()->createLocalDB();
            s.memoryStorage()->syncToMemoryDB();
        }
    }
    // Must come before the joins, since the readers leave their loop only once they see the flag.
    done.store(true, std::memory_order_release);
    r1.join();
    r2.join();
    EXPECT_EQ(failures.load(), 0);
    for (unsigned id = 1; id <= kBase; ++id)
        EXPECT_EQ(s.queryValue(id).toLongLong(), (long long)(kRounds * 1000 + id));
    // After 300 rounds next is 2465, so 2460 is the item deleted last and 2461 its neighbour,
    // which must have survived.
    EXPECT_FALSE(s.queryValue(next - 5).isValid());
    EXPECT_EQ(s.queryValue(next - 4).toLongLong(), (long long)(next - 4));
}


// Reloading the dictionary while readers read without the lock: an item in
// both the old and the new dictionary never reads as absent, one that went
// away reads as absent afterwards, one that came reads as present.
TEST_F(UnlockedReadTest, ReloadKeepsItemsThatStayPresent)
{
    // Ids 1..300 stay; 301..400 are only in the first, 401..500 only in the second.
    auto dictionaryOf = [](bool first) {
        std::string text = "{\"kuv\": [";
        for (unsigned id = 1; id <= 500; ++id) {
            // Skips the ids that belong to the other dictionary. With first true, 350 is kept and
            // 450 skipped; with first false it is the reverse. Each dictionary ends up with 400
            // entries.
            if (id > 300 && (id <= 400) != first)
                continue;
            text += std::string(id > 1 ? ",\n" : "\n") + "{\"ID\": " + std::to_string(id) + ", \"NameID\": \"n" +
                    std::to_string(id) +
                    "\", \"CommSource\": 1, \"DBSource\": 0, \"RW\": 1, \"Block\": 0, \"ValueT\": 3, \"Value\": " +
                    std::to_string(id) + ", \"DefValue\": 0, \"Max\": 100000, \"Min\": 0}";
        }
        return text + "]}";
    };
    writeFile("first.json", dictionaryOf(true));
    writeFile("second.json", dictionaryOf(false));
    CkuvSafeMemoryStorage s(path("reload.db"), nullptr, 0);
    s.readConfigFile(path("first.json"), false);

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread reader([&] {
        while (!done.load(std::memory_order_acquire))
            for (unsigned id = 1; id <= 500; ++id) {
                const CkuvVariant v = s.queryValue(id);
                // Ids above 300 may come and go during a reload, so absence counts as a failure
                // only up to 300. A value that is present must equal its id in either case.
                if ((id <= 300 && !v.isValid()) || (v.isValid() && v.toUInt() != id))
                    failures.fetch_add(1);
            }
    });
    // Rounds 3, 7 and so on up to 39 load the second dictionary, so the test covers reloads of the
    // same content as well as switches both ways. The checks at the end rely on the last round
    // being one of these; a new round count should stay a multiple of 4.
    for (int round = 0; round < 40; ++round)
        s.readConfigFile(path(round % 4 == 3 ? "second.json" : "first.json"), false);
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    // The last reload was the second dictionary.
    EXPECT_EQ(s.queryValue(300u).toUInt(), 300u);
    EXPECT_FALSE(s.queryValue(301u).isValid());
    EXPECT_EQ(s.queryValue(500u).toUInt(), 500u);
}

} // namespace
