#pragma once
// Temporary folders, raw sqlite reads and data-sensor capture for the
// data-storage tests.

#include "datastorage/kuvabstractdatastorage.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace kuvstoragetest {

// A fresh folder that is also the working directory while the test runs.
class TempDirTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string &name) const { return m_dir + "/" + name; }
    void writeFile(const std::string &name, const std::string &text) const;

    kuvtest::ScratchDir m_scratch;
    const std::string &m_dir = m_scratch.dir();
};

// One row of a raw query, every cell as text ("NULL" for null).
typedef std::vector<std::string> RawRow;
std::vector<RawRow> rawQuery(const std::string &file, const std::string &sql);
bool rawExec(const std::string &file, const std::string &sql);

// Collects the data-sensor events of the ids it is bound to.
struct SensorEvent {
    int uid;
    int type;
    int merge;
    Zarvik::CkuvVariant value;
};

class SensorProbe : public Zarvik::CkuvObject {
public:
    explicit SensorProbe(const std::vector<int> &ids);
    // Delivers what is pending and hands over what arrived since the last call.
    std::vector<SensorEvent> take();
    void dataSensorEvent(Zarvik::CkuvDataSensorEvent *e) override;

private:
    std::vector<SensorEvent> m_events;
};

Zarvik::tagStorageData item(unsigned int id, const std::string &name, unsigned char valueType,
                            const Zarvik::CkuvVariant &value, const Zarvik::CkuvVariant &def = Zarvik::CkuvVariant());

} // namespace kuvstoragetest
