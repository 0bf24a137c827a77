#pragma once
// The network test objects: a UDP echo, a TCP client that sends one
// greeting, a TCP echo server, an FTP client, and a holder of a socket
// layer. Constructing one starts its test; the work happens in slots run
// by the event loop of the constructing thread. The fixed endpoints are the
// defaults of the constructors; tests give ports of their own.

#include "kernel/kuvobject.h"
#include "kernel/text/kuvstring.h"

namespace Zarvik {

class CkuvFile;
class CkuvFtp;
class CkuvSocketLayer;
class CkuvTcpServer;
class CkuvUdp;

class CkuvSocketLayerTest {
public:
    CkuvSocketLayerTest();
    virtual ~CkuvSocketLayerTest();

private:
    CkuvSocketLayer *layer;
};

class KUV_EXPORT CkuvUdpTest : public CkuvObject {
public:
    // Loopback by default: an echo on the plant network answers anyone.
    explicit CkuvUdpTest(const char *localAddress = "127.0.0.1", unsigned short port = 3336);
    ~CkuvUdpTest() override;
    void readPendingDatagrams();
    unsigned short port() const;

private:
    CkuvUdp *socket;
};

class KUV_EXPORT CkuvTcpTest : public CkuvObject {
public:
    explicit CkuvTcpTest(const char *peer = "127.0.0.1", unsigned short port = 3334);
    ~CkuvTcpTest() override;
    void processReadReady();
};

class KUV_EXPORT CkuvTcpServerTest : public CkuvObject {
public:
    explicit CkuvTcpServerTest(unsigned short port = 3354);
    ~CkuvTcpServerTest() override;
    void precessNewConnection();
    void processReadReady();
    unsigned short port() const;

private:
    CkuvTcpServer *server;
};

class KUV_EXPORT CkuvFtpTest : public CkuvObject {
public:
    explicit CkuvFtpTest(unsigned short ftpPort = 21);
    ~CkuvFtpTest() override;
    void connect(const CkuvString &host, const CkuvString &user, const CkuvString &password);
    void cd(const CkuvString &dir);
    void download(const CkuvString &dir, const CkuvString &file);
    void upload(const CkuvString &file);
    void done(bool error);
    void stateChange(int state);

private:
    CkuvFtp *ftp;
    CkuvFile *downloadFile;
    unsigned short ftpPort;
};

} // namespace Zarvik
