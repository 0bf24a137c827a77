/*
 * Unlinks a still posted event on destruction, so its queue keeps no dangling pointer.
 */
#include "kernel/kuvevent.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvapplicationplus_p.h"

namespace Zarvik {

CkuvEvent::~CkuvEvent()
{
    if (m_queue)
        CkuvApplicationPlusPrivate::removePostedEvent(this);
}

} // namespace Zarvik
