/*
 * Construction passes on the parent and records the class name; data operations stay as inherited.
 */
#include "controldata/kuvmoldsetdata.h"

namespace Zarvik {

CkuvMoldSetData::CkuvMoldSetData(CkuvObject *parent) : CkuvAbstractControlData(parent)
{
    m_className = "CkuvMoldSetData";
    storeherits("CkuvMoldSetData");
}

CkuvMoldSetData::~CkuvMoldSetData() = default;

} // namespace Zarvik
