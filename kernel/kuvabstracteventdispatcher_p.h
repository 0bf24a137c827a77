/*
 * Holds the dispatcher's private state, the installed event filter, in a form that subclasses can
 * extend.
 */
#pragma once

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvobject_p.h"

namespace Zarvik {

class KUV_EXPORT CkuvAbstractEventDispatcherPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractEventDispatcher)

    CkuvAbstractEventDispatcher::EventFilter eventFilter = nullptr;
};

} // namespace Zarvik
