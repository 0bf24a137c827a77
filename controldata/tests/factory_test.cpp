/*
 * Exercises the factory that hands out control data objects by kind number, and the default
 * answers of their base class. Kinds 0 to 5 are built in, while objects registered under numbers
 * such as 128 or 200 pass into the factory's ownership. Registrations are static state that can
 * exist without a factory instance, so the tests tell ruinInstance, which needs an instance, from
 * shutdown, which does not. One test drives three kinds from three threads over the same database
 * and checks that no number is lost or given twice.
 */
#include "support/kuvcontroldatatestsupport.h"

#include "controldata/kuvcontroldatafactory.h"
#include "database/kuvdbfactory.h"
#include "kernel/tests/kuvtestsupport.h"

#include <atomic>
#include <thread>

using namespace Zarvik;
using kuvcdtest::RawRow;

namespace {

class FactoryTest : public kuvcdtest::ControlDataTest {
protected:
    // Shutdown runs before the base fixture is torn down, so that no data object or registration
    // is carried into the next test.
    void TearDown() override
    {
        CkuvControlDataFactory::shutdown();
        kuvcdtest::ControlDataTest::TearDown();
    }
    // Takes a plain int so that tests can ask for numbers outside the built-in kinds, such as 6 or
    // -1, through the typed interface.
    static CkuvAbstractControlData *get(int kind)
    {
        return CkuvControlDataFactory::get(static_cast<CkuvControlDataFactory::ControlType>(kind));
    }
};

// Counts its destructions.
class Custom : public CkuvAbstractControlData {
public:
    // The counter is a local variable of the test, so the object has to be destroyed before the
    // test body returns; otherwise its destructor would write to a dead variable during TearDown.
    explicit Custom(int *deaths) : m_deaths(deaths) {}
    ~Custom() override { ++*m_deaths; }
    int *m_deaths;
};

TEST_F(FactoryTest, KindsAndTables)
{
    CkuvControlDataFactory *factory = CkuvControlDataFactory::instance();
    EXPECT_EQ(CkuvControlDataFactory::instance(), factory);
    // The position in this array is the kind number: 0 is the alarm data, 2 the curve data and 4
    // the record data, which the thread test relies on.
    const char *classes[] = {"CkuvAlarmData",     "CkuvMoniData",   "CkuvCurveData",
                             "CkuvMoldSetHeader", "CkuvRecordData", "CkuvUserData"};
    for (int kind = 0; kind < 6; ++kind) {
        ASSERT_NE(get(kind), nullptr) << kind;
        EXPECT_EQ(get(kind)->className(), classes[kind]);
        EXPECT_TRUE(get(kind)->inherits("CkuvAbstractControlData"));
    }
    // Repeated lookups return the same object, so state held in memory, such as unsaved samples,
    // is shared by its callers.
    EXPECT_EQ(get(0), get(0));
    EXPECT_EQ(raw("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              (std::vector<RawRow>{{"Alarm"}, {"Curve"}, {"MoldHDR"}, {"Moni"}, {"Record"}, {"User"}}));

    kuvtest::StdoutCapture out;
    // 6 and 127 lie beyond the built-in kinds but below the numbers used for custom ones, and 200
    // is a custom number with nothing registered. Each gives null rather than an object.
    EXPECT_EQ(get(6), nullptr);
    EXPECT_EQ(get(127), nullptr);
    EXPECT_EQ(get(-1), nullptr);
    EXPECT_EQ(get(200), nullptr);
    EXPECT_NE(out.text().find("CkuvControlDataFactory::get: Not Support Type"), std::string::npos);

    CkuvAbstractControlData *alarm = get(0);
    // After the factory is ended and created again, kind 0 must work once more. The old pointer is
    // not compared with the new one, because a new object can land on a freed address.
    CkuvControlDataFactory::ruinInstance();
    CkuvControlDataFactory::instance();
    EXPECT_NE(get(0), nullptr);
    EXPECT_TRUE(get(0)->inherits("CkuvAlarmData"));
    (void)alarm;
}

TEST_F(FactoryTest, CustomKinds)
{
    CkuvControlDataFactory::instance();
    int deaths = 0;
    auto *o = new Custom(&deaths);
    auto *p = new Custom(&deaths);
    {
        kuvtest::StdoutCapture out;
        // A refused registration does not take ownership: p is still alive here and after the
        // duplicate attempt on 200, and is registered at last under 128.
        CkuvControlDataFactory::addCustomControl(static_cast<CkuvControlDataFactory::ControlType>(100), p);
        EXPECT_NE(out.text().find("CkuvControlDataFactory::addCustomControl: Not Support Type"), std::string::npos);
    }
    EXPECT_EQ(get(200), nullptr); // a lookup adds no entry
    CkuvControlDataFactory::addCustomControl(static_cast<CkuvControlDataFactory::ControlType>(200), o);
    EXPECT_EQ(get(200), o);
    {
        kuvtest::StdoutCapture out;
        CkuvControlDataFactory::addCustomControl(static_cast<CkuvControlDataFactory::ControlType>(200), p);
        EXPECT_NE(out.text().find("CkuvControlDataFactory::addCustomControl: Alreay Exist"), std::string::npos);
    }
    EXPECT_EQ(get(200), o);
    {
        kuvtest::StdoutCapture out;
        CkuvControlDataFactory::removeCustomControl(static_cast<CkuvControlDataFactory::ControlType>(300));
        CkuvControlDataFactory::removeCustomControl(static_cast<CkuvControlDataFactory::ControlType>(5));
        // The exact comparison shows that removing 300, a custom number with no entry, is silent,
        // while removing 5, a built-in kind, prints the one message.
        EXPECT_EQ(out.text(), "CkuvControlDataFactory::removeCustomControl: Not Support Type\n");
    }
    CkuvControlDataFactory::removeCustomControl(static_cast<CkuvControlDataFactory::ControlType>(200));
    // Removing an entry deletes its object, so o must not be used from here on.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(get(200), nullptr);

    CkuvControlDataFactory::addCustomControl(static_cast<CkuvControlDataFactory::ControlType>(128), p);
    CkuvControlDataFactory::ruinInstance(); // the factory owns what is registered
    EXPECT_EQ(deaths, 2);
}

TEST_F(FactoryTest, RuinWithoutFactoryKeepsRegisteredObjects)
{
    int deaths = 0;
    auto *q = new Custom(&deaths);
    // Registration needs no factory instance; the entry goes into the static registry and can be
    // looked up at once.
    CkuvControlDataFactory::addCustomControl(static_cast<CkuvControlDataFactory::ControlType>(200), q);
    CkuvControlDataFactory::ruinInstance(); // no factory: nothing happens
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(get(200), q);

    CkuvControlDataFactory::instance();
    CkuvControlDataFactory::ruinInstance(); // the factory's end takes the registered objects along
    EXPECT_EQ(deaths, 1);

    // No instance exists at this point, which would make ruinInstance do nothing, so this death
    // has to come from shutdown.
    CkuvControlDataFactory::addCustomControl(static_cast<CkuvControlDataFactory::ControlType>(200), new Custom(&deaths));
    CkuvControlDataFactory::shutdown(); // the process's end frees them, factory or not
    EXPECT_EQ(deaths, 2);
    kuvtest::StdoutCapture out;
    EXPECT_EQ(get(200), nullptr);
}

TEST_F(FactoryTest, ObjectsShareTheConnectionFromSeveralThreads)
{
    CkuvControlDataFactory::instance();
    // No sync per commit: the test is about interleaving, not durability.
    ASSERT_TRUE(CkuvDBFactory::get(CkuvDBFactory::FileDatabase, "database.db")->exec("PRAGMA synchronous=OFF"));
    const int n = 300;
    // The worker threads count failures in an atomic and leave the checking to the main thread,
    // after both joins.
    std::atomic<int> failures{0};
    std::thread alarms([&] {
        for (int i = 0; i < n; ++i)
            if (!get(0)->addErrorLog(unsigned(i + 1), 1, 0))
                ++failures;
    });
    std::thread records([&] {
        for (int i = 0; i < n; ++i) {
            tagRecordData r;
            r.ID = unsigned(i);
            r.NewValue = CkuvVariant(i + 1);
            r.OldValue = CkuvVariant(i);
            if (!get(4)->addRecordLog(r))
                ++failures;
        }
    });
    // The main thread is the third party. Its saves open transactions on the connection the other
    // two insert through, and errorLogs adds reads in between.
    for (int c = 0; c < 20; ++c) {
        tagCurveData s;
        s.x = c;
        get(2)->addCurveLog(1, s);
        get(2)->addCurveLog(1, s);
        if (!get(2)->saveCurveLog(1))
            ++failures;
        get(0)->errorLogs(0, 10);
    }
    alarms.join();
    records.join();
    EXPECT_EQ(failures.load(), 0);
    // Alarm numbers start at 0, so 300 rows with 300 distinct numbers and a maximum of 299 mean no
    // gap and no duplicate.
    EXPECT_EQ(raw("SELECT count(*), count(DISTINCT \"Index\"), max(\"Index\") FROM Alarm"),
              (std::vector<RawRow>{{"300", "300", "299"}}));
    EXPECT_EQ(raw("SELECT count(*), count(DISTINCT \"Index\") FROM Record"), (std::vector<RawRow>{{"300", "300"}}));
    // Twenty rounds of two samples make 40 rows, and curve numbers start at 1, so the highest is
    // 20.
    EXPECT_EQ(raw("SELECT count(*), max(\"Index\") FROM Curve"), (std::vector<RawRow>{{"40", "20"}}));
}

// Overrides nothing: every operation answers its default.
class Plain : public CkuvAbstractControlData {};

class AbstractControlData : public kuvcdtest::ControlDataTest {};

TEST_F(AbstractControlData, Defaults)
{
    // The answers mean "not done" or "nothing there": false, 0, an empty list, a null pointer, or
    // -1 from login. A derived class can therefore override just the operations it supports.
    Plain plain;
    tagErrorData error;
    EXPECT_FALSE(plain.addErrorLog(1, 1, 0));
    EXPECT_FALSE(plain.addErrorLog(&error));
    EXPECT_FALSE(plain.fixedErrorLog(&error));
    EXPECT_EQ(plain.errorLogCount(), 0u);
    EXPECT_TRUE(plain.errorLogs(0, 10).empty());
    EXPECT_EQ(plain.currentMoniLog().ShotCount, 0u);
    EXPECT_FALSE(plain.saveCurveLog(1));
    EXPECT_TRUE(plain.recordLog(0).NewValue.isNull());
    EXPECT_EQ(plain.login("a", "b"), -1);
    EXPECT_EQ(plain.loginUser(), "NOLOGIN");
    EXPECT_FALSE(plain.logout());
    EXPECT_EQ(plain.moldHDRLogCount(), 0u);
    EXPECT_EQ(plain.currentCustomLog(), nullptr);
    EXPECT_TRUE(plain.customLogs(0, 1).empty());
    EXPECT_FALSE(plain.addMoldLog("x"));
    // Plain does not name itself, so it reports the name of its base class.
    EXPECT_EQ(plain.className(), "CkuvAbstractControlData");
}

} // namespace
