#pragma once
// Private part of CkuvObject and the process-wide object state.

#include "kernel/kuvlist.h"
#include "kernel/kuvobject.h"
#include "kernel/kuvpointer.h"

#include <atomic>
#include <string>
#include <unordered_map>

namespace Zarvik {

class CkuvThread;
class CkuvThreadInfo;
class CkuvWriteReadLock;

// Process-wide hooks called by the object destructor for objects marked with
// setNeedsCleanup(), before the children are deleted: registries holding
// plain object pointers drop them there. A few slots; returns false when full.
KUV_EXPORT bool kuvRegisterObjectCleanupHook(void (*hook)(CkuvObject *));

class KUV_EXPORT CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvObject)

    CkuvObjectPrivate();
    virtual ~CkuvObjectPrivate();

    int m_thread;
    CkuvObject *mm_ptr;
    CkuvObject *parent;
    CkuvList<CkuvObject *> children;
    bool isWidget;
    bool deleting;
    bool hasTimers;
    bool sendChildEvents;
    bool receiveChildEvents;
    // Set by registries (data sensor, window messages) that must hear of the death.
    std::atomic<bool> needsCleanup;
    std::atomic<int> postedEvents;
    int busId;
    std::string objectName;
    CkuvList<CkuvPointer<CkuvObject> *> eventFilters;
    std::unordered_map<std::string, CkuvVariant> dynamicProperties;

    void setNeedsCleanup() { needsCleanup.store(true, std::memory_order_relaxed); }

    void setParent(CkuvObject *p);
    void moveToThread(CkuvThread *target);
    void setThreadId(CkuvThreadInfo *from, CkuvThreadInfo *to, int id);
    void reregisterTimers(void *list);

    static void addObjects(CkuvObject *o);
    static void removeObjects(CkuvObject *o);
    // The caller holds writeReadLock().
    static bool isValidObject(const CkuvObject *o);
    static CkuvWriteReadLock *writeReadLock();
    // Message buses in the registry (of live objects, and of deleted ones
    // whose last emission has not ended).
    static int messageBusCount();
};

} // namespace Zarvik
