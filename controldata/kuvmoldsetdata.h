#pragma once
// The data of stored mould sets; the delivered object keeps none.

#include "controldata/kuvabstractcontroldata.h"

namespace Zarvik {

class KUV_EXPORT CkuvMoldSetData : public CkuvAbstractControlData {
public:
    explicit CkuvMoldSetData(CkuvObject *parent = nullptr);
    ~CkuvMoldSetData() override;
};

} // namespace Zarvik
