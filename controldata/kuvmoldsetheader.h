#pragma once
// The list of stored mould sets, one header row per set.

#include "controldata/kuvabstractcontroldata.h"

namespace Zarvik {

class KUV_EXPORT CkuvMoldSetHeader : public CkuvAbstractControlData {
public:
    explicit CkuvMoldSetHeader(CkuvObject *parent = nullptr);
    ~CkuvMoldSetHeader() override;

    // True when the header row was stored; the mould-set data is then asked
    // to add the set's data.
    bool addMoldHDRLog(const tagMoldHDR &header) override;
    bool modifyMoldHDRLog(const tagMoldHDR &header) override;
    unsigned int moldHDRLogCount() override;
    tagMoldHDR moldHDRLog(unsigned int index) const override;
    std::vector<tagMoldHDR> moldHDRLogs(unsigned int start, unsigned int count) override;
    bool restoreMoldHDRLog(const std::string &name) override;
    // True when the delete statement completed; the mould-set data is then
    // asked to delete the set's data.
    bool deleteMoldHDRLog(const std::string &name) override;
    bool restoreFromFile(const std::string &fileName) override;
    bool saveToFile(const std::string &fileName) override;

    void prepareMoldHDRTable();

    // The number the next header receives: one above the highest ever stored.
    static unsigned int m_index;
    static CkuvAbstractControlData *m_moldData;
};

} // namespace Zarvik
