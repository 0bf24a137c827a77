#pragma once
// One timer id of another object; not an object itself.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class CkuvObject;

class KUV_EXPORT CkuvBasicTimer {
public:
    // No destructor stops the timer: the id belongs to the object's timers,
    // which run on until stop() or until the object itself is destroyed.
    CkuvBasicTimer() : m_id(0) {}
    bool isActive() const { return m_id != 0; }
    int timerId() const { return m_id; }
    // The object receives the timer events.
    void start(int ms, CkuvObject *object);
    void stop();

private:
    int m_id;
};

} // namespace Zarvik
