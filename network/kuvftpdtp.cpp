/*
 * Moves file contents and listings over the FTP data connection. The socket is either opened by
 * connectToHost or accepted from the listener in setupSocket, and connectSocket ties both kinds to
 * the same handlers. Incoming bytes go to a device, to parseDir for a LIST, or stay in the socket
 * until the user reads them; outgoing ones are fed by writeData, paced by bytesWritten. The path
 * taken depends on pi->currentCmd and on the data pointer, which is set before the transfer and
 * not owned here.
 */
#include "network/kuvftpdtp_p.h"

#include "kernel/file/kuvdevice.h"
#include "kernel/kuvconnection.h"
#include "network/kuvftppi_p.h"
#include "network/kuvtcp.h"

namespace Zarvik {

CkuvFtpDTP::CkuvFtpDTP(CkuvFtpPI *p, CkuvObject *parent)
    : CkuvObject(parent),
      socket(nullptr),
      listener(this),
      pi(p),
      bytesDone(0),
      bytesTotal(0),
      callWriteData(false),
      data(nullptr),
      isByteArray(false),
      uploadRequested(false)
{
    m_className = "CkuvFtpDTP";
    storeherits("CkuvFtpDTP");
    listener.setName("CkuvFtpDTP active state server");
    CkuvConnection::connection(&listener, "newConnection()", this, [this]() { setupSocket(); },
                               IID_GEN(this, "CkuvFtpDTP::setupSocket()"));
}

CkuvFtpDTP::~CkuvFtpDTP()
{
    // The data socket goes with this object: it reports nothing any more.
    if (socket)
        socket->blockSignals(true);
}

void CkuvFtpDTP::setData(CkuvByteArray *array)
{
    data = array;
    isByteArray = true;
}

void CkuvFtpDTP::setDevice(CkuvDevice *device)
{
    data = device;
    isByteArray = false;
}

void CkuvFtpDTP::clearData()
{
    data = nullptr;
    isByteArray = false;
}

void CkuvFtpDTP::setBytesTotal(long long total)
{
    bytesTotal = total;
    // Counting starts afresh with each total, so this has to come before the first byte is moved.
    bytesDone = 0;
    transmit<void, kint64, kint64>(0, total, "dataTransferProgress(int64, int64)");
}

void CkuvFtpDTP::progress(long long done)
{
    transmit<void, kint64, kint64>(done, bytesTotal, "dataTransferProgress(int64, int64)");
}

void CkuvFtpDTP::connectSocket()
{
    CkuvConnection::connection(socket, "connected()", this, [this]() { socketConnected(); },
                               IID_GEN(this, "CkuvFtpDTP::socketConnected()"));
    CkuvConnection::connection(socket, "readyRead()", this, [this]() { socketReadyRead(); },
                               IID_GEN(this, "CkuvFtpDTP::socketReadyRead()"));
    CkuvConnection::connection(socket, "error(CkuvAbstractSocket::SocketError)", this,
                               [this](CkuvAbstractSocket::SocketError e) { socketError(e); },
                               IID_GEN(this, "CkuvFtpDTP::socketError(CkuvAbstractSocket::SocketError)"));
    CkuvConnection::connection(socket, "disconnected()", this, [this]() { socketConnectionClosed(); },
                               IID_GEN(this, "CkuvFtpDTP::socketConnectionClosed()"));
    CkuvConnection::connection(socket, "bytesWritten(int64)", this, [this](kint64 n) { socketBytesWritten(n); },
                               IID_GEN(this, "CkuvFtpDTP::socketBytesWritten(int64)"));
}

void CkuvFtpDTP::connectToHost(const CkuvString &host, unsigned short port)
{
    bytesFromSocket.clear();
    uploadRequested = false;
    // The member is cleared and the old socket silenced before the delete, so that a disconnect
    // raised while it goes down cannot run the handlers in the middle of the new transfer.
    if (socket) {
        CkuvTcp *old = socket;
        socket = nullptr;
        old->blockSignals(true);
        delete old;
    }
    socket = new CkuvTcp(this);
    socket->setName("CkuvFtpDTP Passive state socket");
    connectSocket();
    socket->connectToHost(host.toStdString(), port, KUV::ReadWrite);
}

int CkuvFtpDTP::setupListener(const CkuvAddress &address)
{
    // A listener left from a transfer the server never connected to is
    // closed first, so that the port announced is the one waiting.
    if (listener.isListening())
        listener.close();
    uploadRequested = false;
    // Port 0 lets the system choose a free port, so the caller needs the number returned below.
    if (!listener.listen(address, 0))
        return -1;
    return listener.serverPort();
}

int CkuvFtpDTP::state() const
{
    return socket ? socket->state() : CkuvAbstractSocket::Unconnected;
}

long long CkuvFtpDTP::bytesAvailable() const
{
    // While connected, the bytes are still in the socket; at the close, socketConnectionClosed
    // moves the unread rest to bytesFromSocket. read() and readAll() make the same choice.
    if (socket && socket->state() == CkuvAbstractSocket::Connected)
        return socket->bytesAvailable();
    return bytesFromSocket.size();
}

long long CkuvFtpDTP::read(char *out, long long maxlen)
{
    long long n;
    if (socket && socket->state() == CkuvAbstractSocket::Connected) {
        n = socket->read(out, static_cast<int>(maxlen));
    } else {
        n = std::min<long long>(maxlen, bytesFromSocket.size());
        std::memcpy(out, bytesFromSocket.constData(), static_cast<size_t>(n));
        bytesFromSocket.remove(0, static_cast<int>(n));
    }
    if (n > 0)
        bytesDone += n;
    return n;
}

CkuvByteArray CkuvFtpDTP::readAll()
{
    CkuvByteArray result;
    if (socket && socket->state() == CkuvAbstractSocket::Connected) {
        result = socket->readAll();
        bytesDone += result.size();
    } else {
        result = bytesFromSocket;
        bytesFromSocket.clear();
    }
    return result;
}

void CkuvFtpDTP::writeData()
{
    if (!socket || socket->state() != CkuvAbstractSocket::Connected) {
        // Active mode: the upload starts once the server has connected.
        uploadRequested = true;
        return;
    }
    uploadRequested = false;
    if (isByteArray) {
        CkuvByteArray *array = static_cast<CkuvByteArray *>(data);
        if (array && !array->isEmpty())
            socket->write(array->constData(), array->size());
        else
            progress(0);
    } else {
        CkuvDevice *device = static_cast<CkuvDevice *>(data);
        if (!device)
            return;
        // Cleared first, so that a bytesWritten signal raised inside the loop does not enter
        // writeData a second time.
        callWriteData = false;
        bool ended = device->atEnd();
        char block[16384];
        // A block is read only when the socket has nothing left to send, so a large file is never
        // loaded whole. In full blocks, 40000 bytes go out as 16384, 16384 and 7232.
        while (!ended && socket->bytesToWrite() == 0) {
            const kint64 got = device->read(block, sizeof block);
            if (got < 0)
                err = CkuvString("CkuvFtp: Reading the file to upload failed");
            // A source that gives nothing now is taken as ended rather than
            // polled in a loop.
            if (got <= 0) {
                ended = true;
                break;
            }
            socket->write(block, got);
            ended = device->atEnd();
        }
        if (!ended) {
            // The socket is still sending; this flag lets socketBytesWritten call writeData again
            // for the next block.
            callWriteData = true;
            return;
        }
        if (bytesDone == 0 && socket->bytesToWrite() == 0)
            progress(0);
    }
    socket->close();
    clearData();
}

void CkuvFtpDTP::abortConnection()
{
    // The flags and the target are reset before the socket is aborted, so that signals raised by
    // it neither resume an upload nor write to the device.
    callWriteData = false;
    uploadRequested = false;
    clearData();
    if (socket)
        socket->abort();
}

void CkuvFtpDTP::socketConnected()
{
    bytesDone = 0;
    transmit<void, int>(DtpConnected, "connectState(int)");
}

void CkuvFtpDTP::socketError(CkuvAbstractSocket::SocketError e)
{
    if (e == CkuvAbstractSocket::HostNotFound)
        transmit<void, int>(DtpHostNotFound, "connectState(int)");
    else if (e == CkuvAbstractSocket::ConnectionRefused)
        transmit<void, int>(DtpConnectionRefused, "connectState(int)");
}

bool CkuvFtpDTP::writeToDevice(const char *bytes, long long size)
{
    CkuvDevice *device = static_cast<CkuvDevice *>(data);
    // A short write counts as a failure. err stays set, and the isNull tests in the callers then
    // keep later data out of the file. Callers must have checked that data is a device.
    if (device->write(bytes, size) != size) {
        err = CkuvString("CkuvFtp: Writing the downloaded data failed");
        return false;
    }
    return true;
}

void CkuvFtpDTP::socketConnectionClosed()
{
    const bool download = pi->currentCmd.startsWith(CkuvString("RETR"));
    if (data && !isByteArray) {
        // Bytes that came with the end of the stream still belong to the file.
        if (download && socket->bytesAvailable() > 0) {
            const CkuvByteArray rest = socket->readAll();
            if (err.isNull() && writeToDevice(rest.constData(), rest.size()))
                bytesDone += rest.size();
        }
        data = nullptr;
    }
    bytesFromSocket = socket->readAll();
    // With 1000 bytes announced, 900 counted and 40 left unread, the text says 940 of 1000. A
    // total of 0 or -1 skips the test. err is set before DtpClosed is sent, so that the receiver
    // can already find it.
    if (download && err.isNull() && bytesTotal > 0 && bytesDone + bytesFromSocket.size() < bytesTotal)
        err = CkuvString("CkuvFtp: The transfer ended early: ") + CkuvString::number(bytesDone + bytesFromSocket.size()) +
              CkuvString(" of ") + CkuvString::number(bytesTotal) + CkuvString(" bytes");
    transmit<void, int>(DtpClosed, "connectState(int)");
}

void CkuvFtpDTP::socketBytesWritten(long long n)
{
    bytesDone += n;
    progress(bytesDone);
    if (callWriteData)
        writeData();
}

void CkuvFtpDTP::setupSocket()
{
    CkuvTcp *accepted = listener.nextPendingConnection();
    if (!accepted)
        return;
    // Only the server we talk to may open the data connection.
    if (!(accepted->peerAddress() == pi->commandSocket.peerAddress())) {
        // The listener stays open after a refusal, so the server's own connection can still
        // arrive.
        delete accepted;
        return;
    }
    socket = accepted;
    socket->setName("CkuvFtpDTP Active state socket");
    connectSocket();
    listener.close();
    // Makes up for what happened before the handlers were connected: writeData may have been
    // called too early, or bytes may have come in without readyRead reaching this object.
    if (uploadRequested && pi->currentCmd.startsWith(CkuvString("STOR ")))
        writeData();
    else if (socket->bytesAvailable() > 0)
        socketReadyRead();
}

void CkuvFtpDTP::socketReadyRead()
{
    if (!socket)
        return;
    if (pi->currentCmd.isEmpty()) {
        socket->close();
        transmit<void, int>(DtpClosed, "connectState(int)");
        return;
    }
    if (pi->abortState == CkuvFtpPI::AbortStarted) {
        socket->readAll();
        return;
    }
    if (pi->currentCmd.startsWith(CkuvString("LIST"))) {
        // Only whole lines are taken; the start of an unfinished one stays in the socket until the
        // rest arrives. isOpen() is asked on each round because a listInfo slot may end the
        // connection.
        while (socket->isOpen() && socket->canReadLine()) {
            const CkuvByteArray raw = socket->readLine();
            const CkuvString line = CkuvString::fromUtf8(raw.constData());
            CkuvUrlInfo entry;
            if (parseDir(line, CkuvString(""), &entry))
                transmit<void, const CkuvUrlInfo &>(entry, "listInfo(const CkuvUrlInfo&)");
            else if (line.endsWith(CkuvString("No such file or directory\r\n")))
                err = line;
        }
        // A line that never ends is dropped rather than buffered for ever.
        if (!socket->canReadLine() && socket->bytesAvailable() > maxLineLength)
            socket->readAll();
        return;
    }
    if (data && !isByteArray) {
        const long long avail = socket->bytesAvailable();
        CkuvByteArray buf;
        buf.resize(static_cast<int>(avail));
        const long long got = socket->read(buf.data(), static_cast<int>(avail));
        if (got >= 0) {
            buf.resize(static_cast<int>(got));
            bytesDone += got;
            progress(bytesDone);
            if (err.isNull() && !writeToDevice(buf.constData(), buf.size()))
                socket->abort();
        }
        return;
    }
    // Unread bytes count as received: with 300 already taken by read() and 200 waiting, progress
    // shows 500.
    progress(bytesDone + socket->bytesAvailable());
    transmit<void>("readyRead");
}

// Reads a line such as "drwxr-xr-x 2 demo staff 4096 Mar 5 12:30 docs", which has the nine fields
// required. A line with fewer, such as "total 12", or with another type letter returns false
// before info is touched.
bool CkuvFtpDTP::parseDir(const CkuvString &line, const CkuvString &userName, CkuvUrlInfo *info)
{
    const CkuvStringList fields = line.simplified().split(CkuvChar(' '));
    if (fields.size() < 9)
        return false;
    const CkuvString &mode = fields.at(0);
    const char kind = mode.isEmpty() ? 0 : static_cast<char>(mode.at(0).unicode());
    if (kind == 'd') {
        info->setDir(true);
        info->setFile(false);
        info->setSymLink(false);
    } else if (kind == '-') {
        info->setDir(false);
        info->setFile(true);
        info->setSymLink(false);
    } else if (kind == 'l') {
        info->setDir(true);
        info->setFile(false);
        info->setSymLink(true);
    } else {
        return false;
    }
    auto letter = [&](int i) { return i < mode.size() ? static_cast<char>(mode.at(i).unicode()) : 0; };
    static const char letters[] = "rwxrwxrwx";
    int bits = 0;
    // The leftmost letter is the highest bit: "rw-r--r--" sets 0x100, 0x80, 0x20 and 0x04, which
    // is 0644 in octal. Any letter but the expected one, such as s or t, leaves its bit clear.
    for (int i = 0; i < 9; ++i)
        if (letter(i + 1) == letters[i])
            bits |= 0x100 >> i;
    info->setOwner(fields.at(2));
    info->setGroup(fields.at(3));
    const bool owner = userName == fields.at(2);
    // After the type letter at 0, positions 1 to 3 belong to the owner and 7 to 9 to others. The
    // owner's letters count only when userName matches.
    info->setWritable((letter(2) == 'w' && owner) || letter(8) == 'w');
    info->setReadable((letter(1) == 'r' && owner) || letter(7) == 'r');
    info->setPermissions(bits);
    bool ok = false;
    const int size = fields.at(4).toInt(&ok);
    info->setSize(ok ? size : 0);

    const CkuvString &when = fields.at(7);
    CkuvTime time;
    int year;
    // This field holds either a time or a year. "12:30" means that the year is left out and the
    // current one is assumed; "2019" is the year itself.
    const bool hasTime = when.indexOf(CkuvChar(':')) >= 0;
    if (hasTime) {
        time = CkuvTime(when.left(2).toInt(), when.right(2).toInt(), 0, 0);
        year = CkuvDate::currentDate().year();
    } else {
        year = when.toInt();
    }
    int month = 0;
    for (int m = 1; m <= 12 && !month; ++m)
        if (fields.at(5).toLower() == CkuvString::fromStdString(CkuvDate::shortMonthName(m)).toLower())
            month = m;
    CkuvDate date(year, month, fields.at(6).toInt());
    info->setLastModified(CkuvDateTime(date, time, CkuvDateTime::LocalTime));
    // The assumed year is wrong if it puts the file more than 46800 seconds, or 13 hours, into the
    // future. Read in January, "Dec 28 12:30" first lands in the coming December and is then moved
    // back a year.
    if (hasTime && info->lastModified().secsTo(CkuvDateTime::currentDateTime()) < -46800)
        info->setLastModified(CkuvDateTime(CkuvDate(year - 1, month, date.day()), time, CkuvDateTime::LocalTime));

    CkuvString name;
    if (kind == 'l') {
        // A link's name is followed by "-> target"; taking field 8 alone leaves that out.
        name = fields.at(8).trimmed();
    } else {
        // A name with spaces was split along with the rest, so its pieces are joined again with
        // single spaces.
        for (int i = 8; i < fields.size(); ++i)
            name += fields.at(i) + CkuvString(" ");
        name = name.trimmed();
    }
    info->setName(name);
    return true;
}

} // namespace Zarvik
