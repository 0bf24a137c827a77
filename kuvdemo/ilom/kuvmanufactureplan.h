#pragma once
// The machine's production plans, kept in the tables ProductPlan and
// ProductPlanHDR of the control database, with the current plan in memory.

#include "kernel/thread/kuvmutex.h"
#include "kernel/kuvobject.h"

#include <string>

namespace Zarvik {

class CkuvSqliteDB;

#pragma pack(push, 1)
struct tagPRODUCTPLAN {
    char PlanScheduleNumber[18];
    char MoldName[18];
    char MoldID[40];
    char MoldColor[18];
    char MoldMaterial[18];
    unsigned int PlanProductCount;
    unsigned short UnitCount;
    unsigned int PlanBeginDate;
    unsigned long long PlanBeginTime;
    unsigned int PlanEndDate;
    unsigned long long PlanEndTime;
    unsigned short PlanScheduleStatus;
    unsigned int GoodProductCount;
    unsigned int BadProductCount;
    unsigned int FactBeginDate;
    unsigned long long FactBeginTime;
    unsigned int FactEndDate;
    unsigned long long FactEndTime;
    unsigned int LastPauseDate;
    unsigned long long LastPauseTime;
    unsigned int SortNo;
};
#pragma pack(pop)
static_assert(sizeof(tagPRODUCTPLAN) == 192, "a plan record is 192 bytes");

struct tagPRODUCTPLANHDR {
    unsigned short Count;
    unsigned short Status;
    short Pos; // position of the current plan, -1 for none
};

// Counters kept for the caller; [5] is the units still open, [6] the running total.
struct tagUSRPRODUCTS {
    unsigned int counters[7];
};

// Text of a fixed-width field: up to its first zero byte, at most its width.
KUV_EXPORT std::string kuvPlanText(const char *field, int width);
// Writes text into a field of the given width, cut to it, zero-filled behind.
KUV_EXPORT void kuvSetPlanText(char *field, int width, const std::string &text);

class KUV_EXPORT CkuvManufacturePlan : public CkuvObject {
public:
    enum { PlanNumberWidth = 18, MessageProductCount = 1531 };

    static CkuvManufacturePlan *instance();

    explicit CkuvManufacturePlan(CkuvObject *parent = nullptr);
    // The store on a given connection (the instance takes "database.db").
    explicit CkuvManufacturePlan(CkuvSqliteDB *db, CkuvObject *parent = nullptr);
    ~CkuvManufacturePlan() override;
    int winProc(unsigned int, unsigned short, unsigned int) override { return 0; }

    bool preparePlanHDRTable();
    bool preparePlanTable();
    void initPlan();
    void resetPlan();

    tagPRODUCTPLAN *plan(int position);
    tagPRODUCTPLAN *plan(const std::string &number);
    unsigned int planPos(unsigned int id);
    tagPRODUCTPLAN *currentPlan();
    void updateCurrentPlan(const tagPRODUCTPLAN &plan);
    void setCurrentPlan(const std::string &number);
    bool saveCurrentPlan();
    bool savePlan(const tagPRODUCTPLAN &plan);
    bool savePlanToDB(const tagPRODUCTPLAN &plan);
    void deletePlan(const std::string &number);
    bool deletePlanFromDB(const std::string &number);
    void savePlanHDRInfo();
    bool savePlanHDRInfoToDB(const tagPRODUCTPLANHDR &header);
    tagPRODUCTPLANHDR *planHDRInfo() { return &m_header; }
    unsigned short count() const { return m_header.Count; }
    int entrySize() const { return int(sizeof(tagPRODUCTPLAN)); }
    int totalSize() const { return int(m_header.Count) * entrySize(); }
    void setUsrProducts(const tagUSRPRODUCTS &products);
    tagUSRPRODUCTS *usrProducts() { return &m_products; }
    void setProductCount(int units);
    void setProductStatus(unsigned short) {}
    void setScheduleStatus(int, int) {}
    // The ID of the plan the last look-up found; all ones when none.
    unsigned int workingID() const { return m_workingID; }

private:
    void construct();
    // Looks the plan up into the working plan; false when there is none.
    bool findPlan(const std::string &number);
    bool saveCurrentPlanLocked();
    bool execute(const char *sql);

    CkuvSqliteDB *m_db;
    tagPRODUCTPLAN m_current;
    tagPRODUCTPLAN m_working;
    tagPRODUCTPLANHDR m_header;
    tagUSRPRODUCTS m_products;
    unsigned int m_workingID;
    CkuvRecursiveMutex m_lock;
};

} // namespace Zarvik
