/*
 * Declares the control side of the FTP client, which queues command lines, sends one at a time and
 * lets the reply, together with the state of the data connection in dtp, decide when the next may
 * go.
 */
#pragma once
// Protocol interpreter of the FTP client: the control connection.

#include "kernel/kuvobject.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"
#include "network/kuvftpdtp_p.h"
#include "network/kuvtcp.h"

namespace Zarvik {

class KUV_EXPORT CkuvFtpPI : public CkuvObject {
public:
    enum State { Begin = 0, Idle = 1, Waiting = 2, Success = 3, Failure = 4 };
    enum AbortState { AbortNone = 0, AbortStarted = 1, WaitForAbortToFinish = 2 };

    explicit CkuvFtpPI(CkuvObject *parent = nullptr);
    ~CkuvFtpPI() override;

    void connectToHost(const CkuvString &host, unsigned short port);
    bool sendCommands(const CkuvStringList &cmds);
    void clearPendingCommands();
    void abort();
    void delayedCloseFinished();

    // Longest reply text kept; the rest of a longer reply is dropped.
    static const int maxReplyLength = 65536;

    bool rawCommand;
    // Starts true; a refused EPSV or EPRT turns it off, and PASV or PORT is used from then on.
    bool transferConnectionExtended;
    CkuvFtpDTP dtp;
    CkuvTcp commandSocket;
    CkuvString replyText;
    // Digit values, not characters: reply 226 is held as 2, 2, 6.
    char replyCode[3];
    int state;
    int abortState;
    // Entries need their own CRLF, except PORT, which is rebuilt when sent.
    CkuvStringList pendingCommands;
    CkuvString currentCmd;
    bool waitForDtpToConnect;
    bool waitForDtpToClose;

private:
    void hostFound();
    void connected();
    void connectionClosed();
    void readyRead();
    void error(CkuvAbstractSocket::SocketError e);
    void dtpConnectState(int s);
    bool startNextCmd();
    bool processReply();
    void appendReply(const CkuvString &text);
    void emitError(int code, const CkuvString &text);
};

} // namespace Zarvik
