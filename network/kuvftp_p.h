/*
 * Holds what the queue needs between calls: the commands with their lines and data, and the
 * client's state, error and proxy target. The pending list owns its commands.
 */
#pragma once
// Private part of CkuvFtp and its queued commands.

#include "kernel/kuvobject_p.h"
#include "network/kuvftp.h"
#include "network/kuvftppi_p.h"

#include <atomic>
#include <list>

namespace Zarvik {

class CkuvFtpCommand {
public:
    CkuvFtpCommand(CkuvFtp::Command cmd, const CkuvStringList &raw, CkuvDevice *dev = nullptr);
    CkuvFtpCommand(CkuvFtp::Command cmd, const CkuvStringList &raw, const CkuvByteArray &array);
    ~CkuvFtpCommand();
    CkuvFtpCommand(const CkuvFtpCommand &) = delete;
    CkuvFtpCommand &operator=(const CkuvFtpCommand &) = delete;

    static int nextId();

    int id;
    CkuvFtp::Command command;
    CkuvStringList rawCmds;
    // Points to a CkuvByteArray owned by the command or a CkuvDevice owned by the caller.
    // isByteArray tells which and must be checked before casting.
    void *data;
    bool isByteArray;
    // Set when the command was refused at queueing; it fails when it starts.
    CkuvString refusal;

    static std::atomic<int> idCounter;
};

class CkuvFtpPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvFtp)

    CkuvFtpPrivate();
    ~CkuvFtpPrivate() override;

    int addCommand(CkuvFtpCommand *c);
    void startNextCommand();
    void piFinished(const CkuvString &text);
    void piError(int code, const CkuvString &text);
    void piConnectState(int state);
    void piFtpReply(int code, const CkuvString &text);
    void failCurrent(int code, const CkuvString &text);

    CkuvFtpPI pi;
    std::list<CkuvFtpCommand *> pending;
    // Set while a finished Close waits for the state to become Unconnected.
    bool closeWaitForStateChange;
    int state;
    CkuvFtp::TransferMode transferMode;
    int error;
    CkuvString errorString;
    // Set together with port, only when connecting through a proxy; Login adds both to the user
    // name.
    CkuvString host;
    unsigned short port;
    CkuvString proxyHost;
    unsigned short proxyPort;
};

} // namespace Zarvik
