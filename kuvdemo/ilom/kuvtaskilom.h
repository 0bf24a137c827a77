#pragma once
// The factory-host link: a comm source whose thread pumps queued frames onto
// a UDP socket, while a worker thread owns the socket and a check timer,
// receives and checks every datagram, answers and dispatches it, and walks
// the link through its start-up exchanges.

#include "kuvdemo/ilom/kuvilomconfig.h"
#include "kuvdemo/ilom/kuvilomnetwork.h"
#include "protocol/kuvabstractcommsource.h"

#include <atomic>
#include <string>

namespace Zarvik {

class CkuvTaskiLomPrivate;
class CkuvDataSensorEvent;

// Three times the host's heartbeat period, in ms; 3000 until the host sets it.
KUV_EXPORT extern std::atomic<int> ILOM_HEARTBEAT_TIME;

// Where the link finds its files, and how often it checks. Defaults are the
// panel's; tests point them into a scratch folder.
struct tagiLomPaths {
    std::string configFile = "./ilom/config/ilomconfig.ini";
    std::string netInfoFile = "/conf/iLomConf.ini";
    int checkInterval = 250; // ms; 0 leaves the check timer stopped
};

class KUV_EXPORT CkuvTaskiLom : public CkuvAbstractCommSource {
public:
    enum { iLomCommType = 17 };
    // Protocol ids the link sends by itself.
    enum : unsigned int { ErrorReplyID = 0x01000000, AddressRequestID = 0x01000001, DynamicVersionRequestID = 0x01000004 };
    // Online-check state bits.
    enum : unsigned int {
        WaitLink = 0x01, BindSocket = 0x02, AskDynamicVersion = 0x04, DynamicUpdate = 0x08,
        AddressExchange = 0x10, TimeUnconfirmed = 0x20, Restarted = 0x40, StartBits = 0x77
    };

    explicit CkuvTaskiLom(CkuvObject *parent = nullptr);
    explicit CkuvTaskiLom(const tagiLomPaths &paths, CkuvObject *parent = nullptr);
    ~CkuvTaskiLom() override;

    void init();
    void readConfig();
    void restartiLom();
    // mode 0 with id 0 empties the queue; mode 1 composes the static send
    // entry id; other modes compose dynamic member id.
    void send(unsigned int id, unsigned char mode);
    void sendData(const CkuvByteArray &frame);
    void receiveData(const CkuvByteArray &datagram);
    void processReceive();
    // Worker thread only, like everything else that touches the socket.
    bool openDevice();
    void closeDevice();
    int lineStatus() const override;

    void checkOnLine();
    int winProc(unsigned int message, unsigned short word, unsigned int value) override;
    void dataSensorEvent(CkuvDataSensorEvent *event) override;
    void listenParams();
    void cancelListenParams();
    void initDynamicFamily();

    CkuvAddress localAddress(const std::string &name);
    void setLocalAddress(const std::string &name, const CkuvAddress &address);
    tagiLomInfo localNetInfoConfiguration();
    void setLocalNetInfoConfiguration(const tagiLomInfo &info);

    // Takes the first queued frame, composing it now when it was deferred;
    // false when the queue is empty. The task thread sends what it takes.
    bool takeFrame(CkuvByteArray &frame);
    int queuedFrames() const;
    unsigned int protocolErrorCode() const;
    tagiLomInfo networkSettings() const;
    CkuvByteArray controllerID() const;
    // Runs fn with the configuration under the family lock.
    template <typename F>
    void withConfig(F fn);

    // The link keeps no machine values of its own.
    using CkuvAbstractCommSource::values;
    using CkuvAbstractCommSource::writeValues;
    CkuvByteArray values(int) const { return CkuvByteArray(); }
    void writeValues(int, CkuvByteArray) {}

    CkuvTaskiLomPrivate *data_func() { return d_ptr; }
    CkuvTaskiLomPrivate *d_func() { return d_ptr; }
    const CkuvTaskiLomPrivate *d_func() const { return d_ptr; }

protected:
    void run() override;

private:
    void lockFamily();
    void unlockFamily();
    CkuviLomConfig &configUnlocked();

    CkuvTaskiLomPrivate *d_ptr;
    std::atomic<bool> m_stop{false};
};

template <typename F>
void CkuvTaskiLom::withConfig(F fn)
{
    lockFamily();
    fn(configUnlocked());
    unlockFamily();
}

} // namespace Zarvik
