/*
 * Small network objects that bind, listen or connect and tie signals to their own member
 * functions, which the event loop then runs. The UDP and TCP servers send back what they read,
 * while the FTP client issues commands and hears of their outcome through done() and
 * stateChange(). Ownership differs: the UDP, server and FTP objects delete their network object in
 * the destructor, but the TCP client's socket is released separately. Progress goes to standard
 * output.
 */
#include "kuvdemo/kuviotest.h"

#include "kernel/file/kuvfile.h"
#include "kernel/kuvconnection.h"
#include "network/kuvaddress.h"
#include "network/kuvftp.h"
#include "network/kuvsocketlayer.h"
#include "network/kuvtcp.h"
#include "network/kuvtcpserver.h"
#include "network/kuvudp.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace Zarvik {

CkuvSocketLayerTest::CkuvSocketLayerTest() : layer(nullptr) {}

// The layer starts out null, and deleting a null pointer does nothing.
CkuvSocketLayerTest::~CkuvSocketLayerTest() { delete layer; }

CkuvUdpTest::CkuvUdpTest(const char *localAddress, unsigned short port) : CkuvObject(nullptr), socket(new CkuvUdp(nullptr))
{
    socket->bind(CkuvAddress(std::string(localAddress)), port, false);
    CkuvUdpTest *self = this;
    CkuvConnection::connection(socket, "readyRead", this, std::function<void()>([self] { self->readPendingDatagrams(); }),
                               IID_GEN(this, "CkuvUdpTest::readPendingDatagrams"));
}

CkuvUdpTest::~CkuvUdpTest() { delete socket; }

// Asks the socket instead of keeping the constructor argument, so a caller that passed 0 can learn
// which port was chosen.
unsigned short CkuvUdpTest::port() const { return socket->localPort(); }

// Loops until nothing is pending, because several datagrams may have arrived by the time the slot
// runs.
void CkuvUdpTest::readPendingDatagrams()
{
    while (socket->hasPendingDatagrams()) {
        std::cout << "UDP read=================> " << std::endl;
        // An invalid socket reports -1: nothing to read, and no buffer of
        // that size.
        const kint64 size = socket->pendingDatagramSize();
        if (size < 0)
            return;
        const int n = int(size);
        // The extra zero byte keeps the text terminated and gives an empty datagram a real buffer:
        // 5 bytes get 6, none get 1.
        std::vector<char> buffer(std::size_t(n) + 1, 0);
        CkuvAddress sender;
        unsigned short senderPort = 0;
        socket->readDatagram(buffer.data(), n, &sender, &senderPort);
        // Printing stops at the first zero byte, but the reply does not: of the five bytes "ab",
        // zero, "cd", only "ab" is shown and all five are sent back.
        std::cout << "size: " << n << " data read:" << std::string(buffer.data(), ::strnlen(buffer.data(), std::size_t(n)))
                  << std::endl;
        socket->writeDatagram(buffer.data(), n, sender, senderPort);
    }
}

CkuvTcpTest::CkuvTcpTest(const char *peer, unsigned short port) : CkuvObject(nullptr)
{
    // Not kept: the socket outlives the test, sends what it has and then
    // deletes itself once it is unconnected.
    CkuvTcp *socket = new CkuvTcp(nullptr);
    // The signal and the check at the end may both call release, and the flag lets only the first
    // one schedule the deletion. It is shared because the lambda is copied into the connection,
    // where a plain bool would be a separate copy that also outlives this constructor's locals.
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);
    auto release = [socket, gone] {
        if (!*gone) {
            *gone = true;
            socket->deleteLater();
        }
    };
    // Connected before the socket is used, so that an early disconnect is not missed.
    CkuvConnection::connection(socket, "disconnected", socket, std::function<void()>(release));
    socket->connectToHost(std::string(peer), port, KUV::ReadWrite);
    // 11 is the length of the greeting without its terminator.
    socket->write("Hello World", 11);
    socket->close();
    // A socket that is already unconnected here may have no disconnect left to report, so it is
    // released directly.
    if (socket->state() == CkuvAbstractSocket::Unconnected)
        release();
}

CkuvTcpTest::~CkuvTcpTest() = default;

void CkuvTcpTest::processReadReady() {}

CkuvTcpServerTest::CkuvTcpServerTest(unsigned short port) : CkuvObject(nullptr), server(new CkuvTcpServer(nullptr))
{
    // When listening fails the object stays alive, but no handler is attached and it accepts
    // nobody.
    if (!server->listen(CkuvAddress(CkuvAddress::AnyIPv4), port)) {
        std::cout << "tcp server error..." << std::endl;
        return;
    }
    CkuvTcpServerTest *self = this;
    CkuvConnection::connection(server, "newConnection", this, std::function<void()>([self] { self->precessNewConnection(); }),
                               IID_GEN(this, "CkuvTcpServerTest::precessNewConnection()"));
}

CkuvTcpServerTest::~CkuvTcpServerTest() { delete server; }

unsigned short CkuvTcpServerTest::port() const { return server->serverPort(); }

void CkuvTcpServerTest::precessNewConnection()
{
    CkuvTcp *socket = server->nextPendingConnection();
    if (!socket)
        return;
    CkuvTcpServerTest *self = this;
    // Every accepted socket shares this one slot, which finds out through sender() which of them
    // has data.
    CkuvConnection::connection(socket, "readyRead", this, std::function<void()>([self] { self->processReadReady(); }),
                               IID_GEN(this, "CkuvTcpServerTest::processReadReady()"));
}

void CkuvTcpServerTest::processReadReady()
{
    // The cast gives null when the slot is called directly or by some other kind of object; there
    // is then nothing to echo.
    CkuvTcp *socket = dynamic_cast<CkuvTcp *>(sender());
    if (!socket)
        return;
    std::printf("available=%d\n", int(socket->bytesAvailable()));
    std::fflush(stdout);
    socket->write(socket->readAll());
}

CkuvFtpTest::CkuvFtpTest(unsigned short port)
    : CkuvObject(nullptr), ftp(new CkuvFtp(nullptr)), downloadFile(nullptr), ftpPort(port)
{
    CkuvFtpTest *self = this;
    // The signal names include their argument types, and each lambda takes the matching argument
    // and passes it on.
    CkuvConnection::connection(ftp, "done(bool)", this, std::function<void(bool)>([self](bool e) { self->done(e); }),
                               IID_GEN(this, "CkuvFtpTest::done(bool)"));
    CkuvConnection::connection(ftp, "stateChanged(int)", this,
                               std::function<void(int)>([self](int s) { self->stateChange(s); }),
                               IID_GEN(this, "CkuvFtpTest::stateChange(int)"));
}

// The client, and with it the download files, go with the test.
CkuvFtpTest::~CkuvFtpTest() { delete ftp; }

// Call this before cd(), download() or upload(), which assume a session. The login is issued
// straight after the connect, without waiting for its outcome.
void CkuvFtpTest::connect(const CkuvString &host, const CkuvString &user, const CkuvString &password)
{
    ftp->connectToHost(host, ftpPort);
    ftp->login(user, password);
}

void CkuvFtpTest::cd(const CkuvString &dir) { ftp->cd(dir); }

void CkuvFtpTest::download(const CkuvString &dir, const CkuvString &file)
{
    // An earlier download file is dropped, still open: a transfer queued
    // for it writes into it when its turn comes. Every download file
    // belongs to the client, so they go with it.
    downloadFile = new CkuvFile(file, ftp);
    if (downloadFile->open(KUV::WriteOnly)) {
        ftp->cd(dir);
        ftp->get(file, downloadFile, CkuvFtp::Binary);
    }
    // Issued even when the local file could not be opened, so the session ends either way;
    // otherwise it follows the transfer in the queue.
    ftp->close();
}

void CkuvFtpTest::upload(const CkuvString &file)
{
    CkuvFile local(file);
    // The whole content is handed over as a byte array, because the local file object is gone when
    // this function returns and the transfer may run later. The same name serves as the remote
    // name.
    if (local.open(KUV::ReadOnly))
        ftp->put(local.readAll(), file, CkuvFtp::Binary);
    ftp->close();
}

void CkuvFtpTest::done(bool error)
{
    if (error)
        std::cout << ftp->errorString().toAscii().constData() << std::endl;
    // Null as long as download() has not been called, as in a session that only uploads.
    if (downloadFile)
        downloadFile->close();
}

void CkuvFtpTest::stateChange(int state)
{
    std::printf("state=%d\n", state);
    // Flushed so that each state shows at once, even when the output goes to a file or pipe.
    std::fflush(stdout);
}

} // namespace Zarvik
