#include "controldata/kuvmoldsetdata.h"

namespace Zarvik {

CkuvMoldSetData::CkuvMoldSetData(CkuvObject *parent) : CkuvAbstractControlData(parent)
{
    storeherits("CkuvMoldSetData");
}

CkuvMoldSetData::~CkuvMoldSetData() = default;

} // namespace Zarvik
