#pragma once
// Watches one descriptor for reading, writing or exceptions and transmits
// "activated" when it is ready.

#include "kernel/kuvobject.h"

#include "kernel/platform/kuvsockettypes.h"

#include <time.h>

namespace Zarvik {

class KUV_EXPORT CkuvSocketNotifier : public CkuvObject {
public:
    enum Type { Read = 0, Write = 1, Exception = 2 };

    CkuvSocketNotifier(int socket, int type, CkuvObject *parent = nullptr);
    ~CkuvSocketNotifier() override;

    int socket() const { return m_socket; }
    int type() const { return m_type; }
    bool isEnabled() const { return m_enabled; }

    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    virtual void setEnabled(bool enable);

private:
    int m_socket;
    int m_type;
    bool m_enabled;
};

// poll() that sleeps on with the rest of the time-out after a signal.
KUV_EXPORT int safe_poll(pollfd *fds, unsigned long count, const timespec *timeout);

} // namespace Zarvik
