#pragma once
// The panel's UDP link to the machine's PLC: a send loop on its own thread,
// and a worker thread whose event loop owns the socket and the online check.

#include "protocol/kuvabstractcommsource.h"

#include <atomic>
#include <memory>

namespace Zarvik {

class CkuvPlcCommonPrivate;
class CkuvPlcProtocolFactory;

class KUV_EXPORT CkuvPlcCommon : public CkuvAbstractCommSource {
public:
    explicit CkuvPlcCommon(CkuvObject *parent = nullptr);
    ~CkuvPlcCommon() override;

    void setCommonFile(std::string fileName) override;
    int uploadParam(const std::vector<std::string> &nameIds) override;
    int uploadParam(const std::string &nameId) override;
    int uploadParam(const std::vector<unsigned int> &ids) override;
    int uploadParam(unsigned int id) override;
    int uploadParam(const CkuvByteArray &ids) override;
    int downloadParam(const std::map<std::string, CkuvVariant> &values) override;
    int downloadParam(const std::string &nameId, const CkuvVariant &value) override;
    int downloadParam(const std::map<unsigned int, CkuvVariant> &values) override;
    int downloadParam(unsigned int id, const CkuvVariant &value) override;
    int downloadParam(const CkuvByteArray &records) override;
    int downloadAction(const std::vector<unsigned int> &ids) override;
    int downloadAction(unsigned int id) override;
    int downloadAction(const CkuvByteArray &ids) override;
    int downloadTrigger(const CkuvParseTrigger &trigger) override;
    int downloadMoldSet(const CkuvParseMoldBlock &block) override;
    using CkuvAbstractCommSource::downloadMoldSet;
    int lineStatus() const override;

    // False when the frame is over 1460 bytes: it is reported and not queued.
    bool prepareData(const CkuvByteArray &frame);
    void sendData(const CkuvByteArray &frame);
    static int ID(const CkuvByteArray &frame);
    // Reads at most MaxDatagramsPerRead datagrams; the socket notifies again
    // while more are pending.
    void processReceive();
    enum { MaxDatagramsPerRead = 64 };
    void receiveData(const CkuvByteArray &frame);
    void checkOnLine();

    void requestActual();
    void requestAlarm(unsigned int errorId, unsigned char state);
    void requestTrigger();
    void requestTriggerConfirm(unsigned int groupId);
    void requestMoldSetStatus();
    void packMoldSetData();
    void checkActual(int validCount);
    void checkAlarm(int errorId, unsigned char state);
    void checkLineStatus(int status);
    void checkMoldSet(int taken);
    void checkMoldSetStatus(int total);
    void checkTrigger(int groupId);
    void checkTriggerConfirm(int groupId);

    // Datagrams refused because they did not come from the PLC's address and port.
    unsigned long long foreignDatagrams() const;
    // Frames dropped from the send queue when the PLC fell silent.
    unsigned long long droppedFrames() const;
    // Whether the worker's socket is bound and listening.
    bool isListening() const;
    // The file and the reason when the last description could not be used
    // (the link stays offline); empty when it was taken.
    std::string descriptionFailure() const;

protected:
    void run() override;
    bool event(CkuvEvent *e) override;

private:
    friend class CkuvPlcWorkerThread;
    int queueComposed(int code, const CkuvByteArray &in, void *extra);
    std::unique_ptr<CkuvPlcCommonPrivate> d;
    std::atomic<bool> m_stop{false};
};

} // namespace Zarvik
