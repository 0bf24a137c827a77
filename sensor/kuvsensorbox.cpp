/*
 * Reads and writes single values by id, which keeps the data distribution's header out of the
 * shared one.
 */
#include "sensor/kuvsensorbox_p.h"

#include "datatransfer/kuvdatadistribute.h"

namespace Zarvik {
namespace kuvsensor {

CkuvVariant storedValue(unsigned int id) { return CkuvDataDistributeFactory::get()->value(id); }

bool writeValue(unsigned int id, const CkuvVariant &value)
{
    return CkuvDataDistributeFactory::get()->setValue(id, value, true, true);
}

} // namespace kuvsensor
} // namespace Zarvik
