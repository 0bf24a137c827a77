#pragma once
// Object timers that transmit "timeOut".

#include "kernel/kuvobject.h"

namespace Zarvik {

class KUV_EXPORT CkuvTimer : public CkuvObject {
public:
    explicit CkuvTimer(CkuvObject *parent = nullptr);
    ~CkuvTimer() override;

    // A positive ms becomes the interval; the timer (re)starts.
    void start(int ms = -1);
    void stop();
    void setInterval(int ms);
    int interval() const { return m_interval; }
    int timerId() const { return m_id; }
    bool isActive() const { return m_id >= 0; }
    void setSingleShot(bool single) { m_single = single; }
    bool isSingleShot() const { return m_single; }

protected:
    void timerEvent(CkuvTimerEvent *e) override;

private:
    int m_interval;
    int m_id;
    bool m_single;
};

// Deletes itself after its first time-out. Lives on the calling thread's
// dispatcher; its user connects "timeOut" and starts a timer on it.
class KUV_EXPORT CkuvSingleShotTimer : public CkuvObject {
public:
    CkuvSingleShotTimer();
    ~CkuvSingleShotTimer() override;
    void setTimerId(int id) { m_id = id; }
    int timerId() const { return m_id; }

protected:
    void timerEvent(CkuvTimerEvent *e) override;

private:
    int m_id;
};

} // namespace Zarvik
