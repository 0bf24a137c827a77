#pragma once
// One timer id of another object; not an object itself.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class CkuvObject;

class KUV_EXPORT CkuvBasicTimer {
public:
    CkuvBasicTimer() : m_id(0) {}
    ~CkuvBasicTimer()
    {
        if (m_id)
            stop();
    }
    bool isActive() const { return m_id != 0; }
    int timerId() const { return m_id; }
    // The object receives the timer events.
    void start(int ms, CkuvObject *object);
    void stop();

private:
    int m_id;
};

} // namespace Zarvik
