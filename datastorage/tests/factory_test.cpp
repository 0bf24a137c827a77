/*
 * Checks which storage the factory hands out for each kind, that a repeated request returns the
 * same object, and what survives when the factory or its storages go. The storages are held apart
 * from the factory instance, so ruinInstance drops the factory alone, while shutdown deletes the
 * storages as well. The tests that ask the factory for storages therefore end with shutdown and
 * leave none to the next test. The last test goes without the factory and checks the empty answers
 * of the base and file storages and the copy and move of a record.
 */
#include "datastorage/kuvdbstoragefactory.h"
#include "datastorage/kuvfiledatastorage.h"
#include "datastorage/kuvsafememorystorage.h"
#include "support/kuvstoragetestsupport.h"

using namespace Zarvik;
using namespace kuvstoragetest;

namespace {

typedef CkuvAbstractDataStorage S;

class FactoryTest : public TempDirTest {};

TEST_F(FactoryTest, OneStoragePerKind)
{
    CkuvDBStorageFactory *f = CkuvDBStorageFactory::instance();
    EXPECT_EQ(f, CkuvDBStorageFactory::instance());
    CkuvAbstractDataStorage *safe = f->get(2);
    ASSERT_NE(safe, nullptr);
    EXPECT_EQ(safe, f->get(2));
    EXPECT_TRUE(safe->inherits("CkuvSafeMemoryStorage"));
    // Kind 1 and the memory storage wrapped by kind 2 are two separate objects.
    EXPECT_NE(f->get(1), static_cast<CkuvSafeMemoryStorage *>(safe)->memoryStorage());
    EXPECT_TRUE(f->get(1)->inherits("CkuvMemoryDataStorage"));
    EXPECT_TRUE(f->get(0)->inherits("CkuvFileDataStorage"));
    EXPECT_EQ(f->get(3), nullptr);
    EXPECT_EQ(f->get(-1), nullptr);

    // The safe storage reaches its memory storage, which mirrors into kuvmem.db.
    writeFile("d.json", R"({"kuv": [{"ID": 7, "NameID": "seven", "CommSource": 1, "ValueT": 3, "Value": 1}]})");
    safe->readConfigFile("d.json", false);
    // The return value is the one replaced: the 1 read from the JSON, not the new 2.
    EXPECT_EQ(safe->updateValue(7u, CkuvVariant(2), true).toInt(), 1);
    EXPECT_EQ(static_cast<CkuvSafeMemoryStorage *>(safe)->commSourceList(S::NameList{"seven"}), S::IdList{1});
    EXPECT_TRUE(safe->hasLocalDB());
    // The rebuild is written by a thread of the mirror; a sync waits for it.
    EXPECT_TRUE(static_cast<CkuvSafeMemoryStorage *>(safe)->memoryStorage()->memoryDB()->sync());
    // The row still holds 1, because the update to 2 is a pending change in the storage and has
    // not been handed to the mirror yet.
    EXPECT_EQ(rawQuery(path("kuvmem.db"), "SELECT ID, Value FROM kuv"), (std::vector<RawRow>{{"7", "1"}}));
    EXPECT_TRUE(static_cast<CkuvSafeMemoryStorage *>(safe)->loadLocalDB());
    // Loading the mirror replaces the 2 in memory with the mirrored 1.
    EXPECT_EQ(safe->queryValue(7u).toInt(), 1);
    CkuvDBStorageFactory::shutdown();
}

TEST_F(FactoryTest, ShutdownDeletesTheStoragesAndKeepsTheirLastWrites)
{
    writeFile("d.json", R"({"kuv": [{"ID": 7, "NameID": "seven", "CommSource": 1, "ValueT": 3, "Value": 1},
                                     {"ID": 8, "NameID": "eight", "CommSource": 1, "ValueT": 3, "Value": 1}]})");
    CkuvAbstractDataStorage *safe = CkuvDBStorageFactory::instance()->get(2);
    safe->readConfigFile("d.json", false);
    // A second kind is created so that shutdown has more than one storage to delete.
    CkuvDBStorageFactory::instance()->get(0);
    // Written just before the end: neither the storage's nor the mirror's
    // tick has run since.
    safe->updateValue(7u, CkuvVariant(70), true);
    safe->updateValue(8u, CkuvVariant(80), true);
    CkuvDBStorageFactory::shutdown();
    EXPECT_EQ(rawQuery(path("kuvmem.db"), "SELECT ID, Value FROM kuv ORDER BY ID"),
              (std::vector<RawRow>{{"7", "70"}, {"8", "80"}}));
    // A later request makes a new storage, which reads the mirror back.
    CkuvAbstractDataStorage *again = CkuvDBStorageFactory::instance()->get(2);
    // With true the mirror's values win over the file: ID 8 comes back as 80, although d.json
    // still says 1.
    again->readConfigFile("d.json", true);
    EXPECT_EQ(again->queryValue(8u).toInt(), 80);
    CkuvDBStorageFactory::shutdown();
    CkuvDBStorageFactory::shutdown(); // nothing left: harmless
}

TEST_F(FactoryTest, KindsByEnumerationAndByNumber)
{
    // The kind's own type picks the storage; plain numbers keep working.
    CkuvAbstractDataStorage *(CkuvDBStorageFactory::*byKind)(S::DataOperatorType) = &CkuvDBStorageFactory::get;
    CkuvDBStorageFactory *f = CkuvDBStorageFactory::instance();
    CkuvAbstractDataStorage *safe = (f->*byKind)(S::SafeMemoryStorage);
    ASSERT_NE(safe, nullptr);
    EXPECT_EQ(safe, f->get(2));
    EXPECT_EQ(f->get(S::FileStorage), f->get(0));
    // A number outside the known kinds gives null through the enumeration overload too.
    EXPECT_EQ((f->*byKind)(static_cast<S::DataOperatorType>(3)), nullptr);
    CkuvDBStorageFactory::shutdown();
}

TEST_F(FactoryTest, RuinInstanceKeepsTheStorages)
{
    CkuvAbstractDataStorage *safe = CkuvDBStorageFactory::instance()->get(2);
    CkuvAbstractDataStorage *file = CkuvDBStorageFactory::instance()->get(0);
    // This value exists in the storage object itself, so finding it later proves that the object
    // was kept and not rebuilt.
    safe->insertData(item(5, "five", 3, CkuvVariant(55)));
    CkuvDBStorageFactory::ruinInstance();
    EXPECT_EQ(CkuvDBStorageFactory::m_factory, nullptr);
    CkuvDBStorageFactory *again = CkuvDBStorageFactory::instance();
    EXPECT_EQ(again->get(2), safe);
    EXPECT_EQ(again->get(0), file);
    EXPECT_EQ(safe->queryValue(5u).toInt(), 55);
    CkuvDBStorageFactory::shutdown(); // deletes what the first factory made
    EXPECT_EQ(CkuvDBStorageFactory::sm_dbstorage, nullptr);
}

TEST_F(FactoryTest, BaseAndFileStoragesAnswerEmpty)
{
    CkuvAbstractDataStorage base;
    CkuvFileDataStorage file;
    // The cast gives both list elements one type, which the deduction of the braced list needs.
    for (CkuvAbstractDataStorage *s : {&base, static_cast<CkuvAbstractDataStorage *>(&file)}) {
        // Both storages ignore the insert, so each query below answers as if the record did not
        // exist.
        s->insertData(item(1, "a", 3, CkuvVariant(1)));
        EXPECT_EQ(s->nameID(1), "");
        EXPECT_EQ(s->ID("a"), 0u);
        EXPECT_FALSE(s->queryValue(1u).isValid());
        EXPECT_EQ(s->queryData(1u).ID, 0u);
        EXPECT_TRUE(s->queryDataList(0u, S::NotEqual).empty());
        EXPECT_TRUE(s->queryValueList(S::IdList{1}).empty());
        EXPECT_FALSE(s->updateValue(1u, CkuvVariant(1), false).isValid());
        EXPECT_FALSE(s->hasLocalDB());
        EXPECT_FALSE(s->loadLocalDB(true));
    }
    EXPECT_EQ(base.mutex(), nullptr);
    EXPECT_NE(file.mutex(), nullptr);
    // Called without an argument the file storage reports success, unlike the call with true
    // through the base pointer above.
    EXPECT_TRUE(file.loadLocalDB());
    EXPECT_TRUE(file.readDBFile("x.db"));

    S::setMoldSetIDList({3, 4});
    EXPECT_EQ(S::moldSetIDList(), (S::IdList{3, 4}));

    tagStorageData r = item(9, "name", 3, CkuvVariant());
    r.Extra[7] = CkuvVariant(5);
    tagStorageData copy = r;
    EXPECT_EQ(copy.Extra[7].toInt(), 5);
    tagStorageData moved = std::move(r);
    EXPECT_EQ(moved.NameID, "name");
    // The standard leaves a moved-from string unspecified; the record is held to an empty one.
    EXPECT_TRUE(r.NameID.empty());
}

} // namespace
