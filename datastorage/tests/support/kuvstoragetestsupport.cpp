#include "kuvstoragetestsupport.h"

#include "kernel/kuvdatasensor_p.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace Zarvik;

namespace kuvstoragetest {

void TempDirTest::SetUp()
{
    ASSERT_TRUE(m_scratch.enter("kuvstorage"));
    // One application for the whole program: storages handed out by the
    // factory keep their mirror workers running to the end of the process.
    static CkuvApplicationPlus *app = new CkuvApplicationPlus;
    (void)app;
}

void TempDirTest::TearDown()
{
    if (!m_scratch.leave())
        ADD_FAILURE() << "chdir back failed";
}

void TempDirTest::writeFile(const std::string &name, const std::string &text) const
{
    std::ofstream out(path(name), std::ios::binary);
    out << text;
}

std::vector<RawRow> rawQuery(const std::string &file, const std::string &sql)
{
    std::vector<RawRow> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << file;
        return rows;
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            RawRow row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char *t = sqlite3_column_text(stmt, i);
                row.push_back(t ? reinterpret_cast<const char *>(t) : "NULL");
            }
            rows.push_back(row);
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

bool rawExec(const std::string &file, const std::string &sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK && sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

SensorProbe::SensorProbe(const std::vector<int> &ids)
{
    for (int id : ids)
        CkuvApplicationPlus::dataSensor()->bind(id, this);
}

std::vector<SensorEvent> SensorProbe::take()
{
    CkuvApplicationPlus::dataSensor()->d_func()->deliverPending();
    std::vector<SensorEvent> out;
    out.swap(m_events);
    return out;
}

void SensorProbe::dataSensorEvent(CkuvDataSensorEvent *e)
{
    CkuvVariant value;
    if (e->sensorType() == CkuvDataSensorEvent::Any)
        value = static_cast<CkuvAnyDataSensorEvent *>(e)->value();
    m_events.push_back({e->uid(), int(e->sensorType()), int(e->dataMerge()), value});
}

tagStorageData item(unsigned int id, const std::string &name, unsigned char valueType, const CkuvVariant &value,
                    const CkuvVariant &def)
{
    tagStorageData r;
    r.ID = id;
    r.NameID = name;
    r.ValueT = valueType;
    r.Value = value;
    r.DefValue = def;
    return r;
}

} // namespace kuvstoragetest
