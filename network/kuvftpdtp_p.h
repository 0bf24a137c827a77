#pragma once
// Data transfer process of the FTP client: one data connection per
// transfer, passive (connect) or active (listen and accept).

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvobject.h"
#include "kernel/text/kuvstring.h"
#include "network/kuvabstractsocket.h"
#include "network/kuvtcpserver.h"
#include "network/kuvurlinfo.h"

namespace Zarvik {

class CkuvDevice;
class CkuvFtpPI;
class CkuvTcp;

class KUV_EXPORT CkuvFtpDTP : public CkuvObject {
public:
    enum ConnectState { DtpConnected = 1, DtpClosed = 2, DtpHostNotFound = 3, DtpConnectionRefused = 4 };

    CkuvFtpDTP(CkuvFtpPI *pi, CkuvObject *parent = nullptr);
    ~CkuvFtpDTP() override;

    void setData(CkuvByteArray *data);
    void setDevice(CkuvDevice *device);
    void clearData();
    void setBytesTotal(long long total);

    void connectToHost(const CkuvString &host, unsigned short port);
    int setupListener(const CkuvAddress &address);
    int state() const;
    long long bytesAvailable() const;
    long long read(char *data, long long maxlen);
    CkuvByteArray readAll();
    void writeData();
    void abortConnection();

    // Error text of the transfer (a listing error, a failed local write, a
    // short transfer); read and cleared by the interpreter.
    CkuvString errorText() const { return err; }
    void clearError() { err = CkuvString(); }

    static bool parseDir(const CkuvString &line, const CkuvString &userName, CkuvUrlInfo *info);

    // Largest listing line kept while waiting for its line end.
    static const int maxLineLength = 65536;

private:
    void connectSocket();
    void socketConnected();
    void socketReadyRead();
    void socketError(CkuvAbstractSocket::SocketError e);
    void socketConnectionClosed();
    void socketBytesWritten(long long n);
    void setupSocket();
    void progress(long long done);
    bool writeToDevice(const char *data, long long size);

    CkuvTcp *socket;
    CkuvTcpServer listener;
    CkuvFtpPI *pi;
    CkuvString err;
    long long bytesDone;
    long long bytesTotal;
    bool callWriteData;
    void *data;
    bool isByteArray;
    CkuvByteArray bytesFromSocket;
    // The server's 1yz reply to STOR came before its data connection.
    bool uploadRequested;
};

} // namespace Zarvik
