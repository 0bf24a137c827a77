#pragma once
// Event dispatcher of the GUI thread: the plain dispatcher plus the window
// system's event records and outgoing commands on every pass.

#include "kernel/kuveventdispatcher.h"

#include <deque>

namespace Zarvik {

class CkuvEventData;

class KUV_EXPORT CkuvEventDispatcherExtend : public CkuvEventDispatcher {
public:
    explicit CkuvEventDispatcherExtend(CkuvObject *parent = nullptr);
    ~CkuvEventDispatcherExtend() override;

    // Flag bit 0 excludes user input (mouse and key records wait).
    bool processEvents(CkuvEventLoop::ProcessEventsFlags flags) override;
    bool hasPendingEvents() override;
    void flush() override;

    int deferredCount() const { return int(m_deferred.size()); }

private:
    // -1 when the record went to a filter; else processEventData's result.
    int handle(CkuvEventData *record, int *handled);

    std::deque<CkuvEventData *> m_deferred;
};

} // namespace Zarvik
