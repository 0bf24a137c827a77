#pragma once
// In-process board of numbered window messages (1000 to 65535): posted from
// any thread, handed on the board's thread to the subscribers' winProc until
// one claims the message; every subscriber also gets message 1001 every 100 ms.

#include "kernel/kuvobject.h"

namespace Zarvik {

class KUV_EXPORT CkuvMessageEvent : public CkuvCustomEvent {
public:
    CkuvMessageEvent(unsigned int message, unsigned short wparam, unsigned int lparam);
    unsigned short wparam() const { return m_wparam; }
    unsigned int lparam() const { return m_lparam; }

private:
    unsigned short m_wparam;
    unsigned int m_lparam;
};

class KUV_EXPORT CkuvWinMessage : public CkuvObject {
public:
    enum { FirstMessage = 1000, TickMessage = 1001, LastMessage = 65535, TickInterval = 100 };

    static CkuvWinMessage *instance();

    explicit CkuvWinMessage(CkuvObject *parent = nullptr);
    ~CkuvWinMessage() override;

    // Subscribers are visited in ascending address order; an object is
    // unsubscribed when it dies.
    static void addSubscriber(CkuvObject *object);
    static void removeSubscriber(CkuvObject *object);
    // Posts the message to the board; any thread.
    static void polish(unsigned int message, unsigned short wparam, unsigned int lparam);

    // The 100 ms tick timer, started by the constructor and killed by the
    // destructor; its id is the tick's wparam.
    int timerId() const { return m_timerId; }

protected:
    void timerEvent(CkuvTimerEvent *event) override;
    void customEvent(CkuvCustomEvent *event) override;

private:
    KUV_DISABLE_COPY(CkuvWinMessage)
    int m_timerId;
};

} // namespace Zarvik
