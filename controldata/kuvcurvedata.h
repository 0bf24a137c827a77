#pragma once
// Process curves: samples collected per curve type, each complete curve
// stored in one transaction.

#include "controldata/kuvabstractcontroldata.h"

#include <map>
#include <memory>

namespace Zarvik {

class KUV_EXPORT CkuvCurveData : public CkuvAbstractControlData {
public:
    // The curve being collected for one type.
    struct tagCurveLogs {
        bool saved = false;
        int index = 0;
        std::unique_ptr<std::vector<tagCurveData>> samples{new std::vector<tagCurveData>};
    };

    explicit CkuvCurveData(CkuvObject *parent = nullptr);
    ~CkuvCurveData() override;

    bool addCurveLog(unsigned int type, const tagCurveData &sample) override;
    unsigned int currentCurveLogCount(unsigned int type) const override;
    unsigned int curveLogCount(unsigned int type, int number) const override;
    tagCurveData currentCurveLog(unsigned int type) const override;
    std::vector<tagCurveData> currentCurveLogs(unsigned int type, unsigned int start,
                                               unsigned int count) const override;
    std::vector<tagCurveData> curveLogs(unsigned int type, unsigned int number) const override;
    unsigned int curveLogsCount(unsigned int type) const override;
    bool clearCurveLogs(unsigned int type) override;
    // Stores the held curve in one transaction; false, with the samples kept,
    // when any statement, the BEGIN or the COMMIT fails.
    bool saveCurveLog(unsigned int type) override;

    void prepareCurveTable();

    static std::map<unsigned int, std::unique_ptr<tagCurveLogs>> m_currentCurves;
};

} // namespace Zarvik
