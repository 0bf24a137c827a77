/*
 * Runs the control connection of an FTP session: commands are queued, sent one at a time, and the
 * reply to one decides what goes out next. sendCommands fills the queue, startNextCmd sends its
 * head and sets state to Waiting, readyRead gathers a whole reply into replyCode and replyText,
 * and processReply acts on it and calls startNextCmd again. The data connection in dtp steers this
 * loop through two flags: waitForDtpToConnect holds back the next command, and waitForDtpToClose
 * holds back a 226 reply until the data connection has ended. An empty queue ends the round with
 * the finished signal.
 */
#include "network/kuvftppi_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/text/kuvregexp.h"
#include "network/kuvftp.h"

#include <cstdio>

namespace Zarvik {

CkuvFtpPI::CkuvFtpPI(CkuvObject *parent)
    : CkuvObject(parent),
      rawCommand(false),
      transferConnectionExtended(true),
      dtp(this),
      commandSocket(nullptr),
      replyCode{0, 0, 0},
      state(Begin),
      abortState(AbortNone),
      waitForDtpToConnect(false),
      waitForDtpToClose(false)
{
    m_className = "CkuvFtpPI";
    storeherits("CkuvFtpPI");
    commandSocket.setName("CkuvFtpPI_socket");
    // A reply line without its end is not buffered beyond this.
    commandSocket.setReadBufferSize(maxReplyLength);
    CkuvConnection::connection(&commandSocket, "hostFound()", this, [this]() { hostFound(); },
                               IID_GEN(this, "CkuvFtpPI::hostFound()"));
    CkuvConnection::connection(&commandSocket, "connected()", this, [this]() { connected(); },
                               IID_GEN(this, "CkuvFtpPI::connected()"));
    CkuvConnection::connection(&commandSocket, "disconnected()", this, [this]() { connectionClosed(); },
                               IID_GEN(this, "CkuvFtpPI::connectionClosed()"));
    CkuvConnection::connection(&commandSocket, "readyRead()", this, [this]() { readyRead(); },
                               IID_GEN(this, "CkuvFtpPI::readyRead()"));
    CkuvConnection::connection(&commandSocket, "error(CkuvAbstractSocket::SocketError)", this,
                               [this](CkuvAbstractSocket::SocketError e) { error(e); },
                               IID_GEN(this, "CkuvFtpPI::error(CkuvAbstractSocket::SocketError)"));
    CkuvConnection::connection(&dtp, "connectState(int)", this, [this](int s) { dtpConnectState(s); },
                               IID_GEN(this, "CkuvFtpPI::dtpConnectState(int)"));
}

CkuvFtpPI::~CkuvFtpPI()
{
    // The lambdas connected in the constructor capture this, so a signal sent while the socket is
    // being destroyed would run on a half-destroyed object.
    commandSocket.blockSignals(true);
}

void CkuvFtpPI::emitError(int code, const CkuvString &text)
{
    transmit<void, int, const CkuvString &>(code, text, "error(int, const CkuvString&)");
}

void CkuvFtpPI::connectToHost(const CkuvString &host, unsigned short port)
{
    transmit<void, int>(CkuvFtp::HostLookup, "connectState(int)");
    commandSocket.connectToHost(host.toStdString(), port, KUV::ReadWrite);
}

void CkuvFtpPI::hostFound()
{
    transmit<void, int>(CkuvFtp::Connecting, "connectState(int)");
}

void CkuvFtpPI::connected()
{
    // The server speaks first: until a 2yz greeting moves state on to Idle, sendCommands refuses
    // to send.
    state = Begin;
    transmit<void, int>(CkuvFtp::Connected, "connectState(int)");
}

void CkuvFtpPI::connectionClosed()
{
    commandSocket.close();
    // A reply cut off by the hang-up must not prefix the next connection's.
    const CkuvString cutOff = replyText;
    replyText = CkuvString();
    transmit<void, int>(CkuvFtp::Unconnected, "connectState(int)");
    if (state != Waiting || currentCmd.isNull())
        return;
    // The server went away in the middle of a command: end it instead of
    // waiting for a reply that cannot come.
    const bool quitting = currentCmd.startsWith(CkuvString("QUIT"));
    pendingCommands.clear();
    dtp.abortConnection();
    currentCmd = CkuvString();
    state = Idle;
    // A hang-up is the normal outcome of QUIT, so it counts as finished, with whatever part of the
    // reply had come.
    if (quitting)
        transmit<void, const CkuvString &>(cutOff, "finished(const CkuvString&)");
    else
        emitError(CkuvFtp::NotConnected, CkuvString("Connection closed"));
}

void CkuvFtpPI::delayedCloseFinished()
{
    transmit<void, int>(CkuvFtp::Unconnected, "connectState(int)");
}

void CkuvFtpPI::error(CkuvAbstractSocket::SocketError e)
{
    const CkuvString host = CkuvString::fromStdString(commandSocket.peerName());
    if (e == CkuvAbstractSocket::HostNotFound) {
        transmit<void, int>(CkuvFtp::Unconnected, "connectState(int)");
        emitError(CkuvFtp::HostNotFound, CkuvString("Host %1 not found").arg(host));
    } else if (e == CkuvAbstractSocket::ConnectionRefused) {
        transmit<void, int>(CkuvFtp::Unconnected, "connectState(int)");
        emitError(CkuvFtp::ConnectionRefused, CkuvString("Connection refused to host %1").arg(host));
    }
}

// Returns false only while earlier commands are still queued, and then changes nothing. True does
// not mean that the commands were sent: without a connected, idle session they are dropped and the
// error signal tells of it.
bool CkuvFtpPI::sendCommands(const CkuvStringList &cmds)
{
    if (!pendingCommands.isEmpty())
        return false;
    if (commandSocket.state() == CkuvAbstractSocket::Connected && state == Idle) {
        pendingCommands = cmds;
        startNextCmd();
        return true;
    }
    emitError(CkuvFtp::NotConnected, CkuvString("Not connected"));
    return true;
}

// Sends nothing to the server. A reply that still arrives for the dropped command finds state Idle
// and is ignored by processReply.
void CkuvFtpPI::clearPendingCommands()
{
    pendingCommands.clear();
    dtp.abortConnection();
    currentCmd = CkuvString();
    state = Idle;
}

void CkuvFtpPI::abort()
{
    pendingCommands.clear();
    // While an abort is running, a second call only empties the queue; another ABOR would bring a
    // reply that processReply does not count on.
    if (abortState != AbortNone)
        return;
    abortState = AbortStarted;
    const CkuvByteArray line("ABOR\r\n");
    commandSocket.write(line.constData(), line.size());
    // In an upload this side is the sender, so closing the data connection here is what stops the
    // data.
    if (currentCmd.startsWith(CkuvString("STOR ")))
        dtp.abortConnection();
}

// Returns true only if a command was sent. While waitForDtpToConnect is set the queue stays
// untouched, and dtpConnectState calls again once the data connection is up or has failed.
bool CkuvFtpPI::startNextCmd()
{
    if (waitForDtpToConnect)
        return false;
    if (pendingCommands.isEmpty()) {
        currentCmd = CkuvString();
        transmit<void, const CkuvString &>(replyText, "finished(const CkuvString&)");
        return false;
    }
    currentCmd = pendingCommands.first();
    // A queued PORT is only a placeholder: its arguments are known once the listener is open, so
    // the command line is built here.
    if (currentCmd.startsWith(CkuvString("PORT"))) {
        const CkuvAddress local = commandSocket.localAddress();
        if (!transferConnectionExtended) {
            if (local.protocol() != CkuvAbstractSocket::IPv4Protocol) {
                // PORT carries IPv4 only: fail the command instead of waiting.
                pendingCommands.clear();
                currentCmd = CkuvString();
                emitError(CkuvFtp::UnknownError, CkuvString("Active mode needs an IPv4 control connection"));
                return false;
            }
            const int port = dtp.setupListener(local);
            const unsigned ip = local.toIPv4Address();
            char buf[64];
            // PORT carries address and port as decimal bytes, high byte first: port 50000 is sent
            // as 195,80, since 195 * 256 + 80 = 50000.
            std::snprintf(buf, sizeof buf, "PORT %u,%u,%u,%u,%d,%d", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
                          ip & 0xFF, (port >> 8) & 0xFF, port & 0xFF);
            currentCmd = CkuvString(buf);
        } else {
            const int port = dtp.setupListener(local);
            currentCmd = CkuvString("EPRT |") +
                         CkuvString(local.protocol() == CkuvAbstractSocket::IPv4Protocol ? "1" : "2") +
                         CkuvString("|") + CkuvString::fromStdString(local.toString()) + CkuvString("|") +
                         CkuvString::number(port) + CkuvString("|");
        }
        currentCmd += CkuvString("\r\n");
    } else if (currentCmd.startsWith(CkuvString("PASV")) && transferConnectionExtended) {
        currentCmd = CkuvString("EPSV\r\n");
    }
    pendingCommands.removeFirst();
    // Set before the write, so that the reply is not met in Idle, where processReply would drop
    // it.
    state = Waiting;
    const CkuvByteArray bytes = currentCmd.toLatin1();
    commandSocket.write(bytes.constData(), bytes.size());
    return true;
}

// Keeps the first maxReplyLength characters of a reply and silently drops the rest. With 65530
// characters held, room is 6, so a line of 20 adds its first 6.
void CkuvFtpPI::appendReply(const CkuvString &text)
{
    const int room = maxReplyLength - replyText.size();
    if (room > 0)
        replyText += text.size() > room ? text.left(room) : text;
}

// A reply can span several calls: an unfinished one stays in replyText, its code in replyCode, and
// the next call carries on from there. A full receive buffer without a line end is emptied at the
// end, because the buffer limit set in the constructor would keep the missing line end from ever
// arriving.
void CkuvFtpPI::readyRead()
{
    // The held 226 still occupies replyText and replyCode, so new lines stay in the socket until
    // dtpConnectState has dealt with it.
    if (waitForDtpToClose)
        return;
    // Once the socket is closed its lines can no longer be read, though the
    // socket may still report one: asking again would never end.
    while (commandSocket.isOpen() && commandSocket.canReadLine()) {
        CkuvString line = CkuvString::fromUtf8(commandSocket.readLine().constData());
        std::printf("line=%s\n", line.toUtf8().constData());
        if (replyText.isEmpty()) {
            if (line.size() < 3)
                continue; // malformed: dropped, the next lines are still read
            // Checked as ints: char may be unsigned, where a non-digit's -1 would pass as 255.
            int v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = line.at(i).digitValue();
            // The bound on the first digit also keeps the index into the state table of
            // processReply in range.
            if (v[0] < 1 || v[0] > 5 || v[1] < 0 || v[1] > 5 || v[2] < 0 || v[2] > 9)
                continue;
            for (int i = 0; i < 3; ++i)
                replyCode[i] = static_cast<char>(v[i]);
        }
        CkuvString code;
        for (int i = 0; i < 3; ++i)
            code += CkuvString(CkuvChar('0' + replyCode[i]));
        const CkuvString endMark = code + CkuvString(" ");
        const CkuvString contMark = code + CkuvString("-");
        bool complete = true;
        while (line.left(4) != endMark) {
            appendReply(line.left(4) == contMark ? line.mid(4) : line);
            if (!commandSocket.isOpen() || !commandSocket.canReadLine()) {
                complete = false;
                break;
            }
            line = CkuvString::fromUtf8(commandSocket.readLine().constData());
            std::printf("line=%s\n", line.toUtf8().constData());
        }
        if (!complete)
            break;
        // The code of a multi-line reply comes from its first line.
        appendReply(line.mid(4));
        if (replyText.endsWith(CkuvString("\r\n")))
            replyText.chop(2);
        // False means that the reply is held back for the data connection, so its text must
        // survive until dtpConnectState processes it again.
        if (processReply())
            replyText = CkuvString();
        else
            return;
    }
    // A line longer than any reply may be is thrown away.
    if (commandSocket.isOpen() && !commandSocket.canReadLine() && commandSocket.bytesAvailable() >= maxReplyLength)
        commandSocket.readAll();
    std::fflush(stdout);
}

// Returns false only for a 226 that has to wait, and true once the reply is used up, even if it
// was ignored. The first digit moves the state, the full code is acted on, and the new state then
// decides about the next command.
bool CkuvFtpPI::processReply()
{
    const int code = 100 * replyCode[0] + 10 * replyCode[1] + replyCode[2];
    // The server can report the end of a transfer before the data connection has closed here.
    // Standing ahead of the abort steps, this check keeps a held 226 from advancing them twice.
    if (code == 226 && dtp.state() != CkuvAbstractSocket::Unconnected) {
        waitForDtpToClose = true;
        return false;
    }
    // Two replies are expected after ABOR: the first, for the interrupted command, is processed as
    // usual, and the second, for ABOR itself, is swallowed.
    if (abortState == AbortStarted) {
        abortState = WaitForAbortToFinish;
    } else if (abortState == WaitForAbortToFinish) {
        abortState = AbortNone;
        return true;
    }
    switch (state) {
    case Begin:
        if (replyCode[0] != 2)
            return true;
        state = Idle;
        transmit<void, const CkuvString &>(
            CkuvString("Connected to host %1").arg(CkuvString::fromStdString(commandSocket.peerName())),
            "finished(const CkuvString&)");
        break;
    case Waiting: {
        // Indexed by the first digit: 1yz keeps waiting for the final reply, 3yz goes to Idle so
        // that the next queued command, such as PASS after USER, can follow.
        static const int next[6] = {Waiting, Waiting, Success, Idle, Failure, Failure};
        state = next[static_cast<int>(replyCode[0])];
        break;
    }
    default:
        return true;
    }

    transmit<void, int, const CkuvString &>(code, replyText, "rawFtpReply(int, const CkuvString&)");

    if (rawCommand) {
        rawCommand = false;
    } else if (code == 227) {
        CkuvRegExp rx(CkuvString("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
        if (rx.indexIn(replyText) >= 0) {
            const CkuvStringList caps = rx.capturedTexts();
            // Entry 0 is the whole match, so the port bytes are entries 5 and 6: 195 and 80 give
            // 49920 + 80 = 50000.
            const int port = ((caps.at(5).toInt() << 8) + caps.at(6).toInt()) & 0xFFFF;
            // The data connection goes only to the server of the control
            // connection, whatever address the reply names.
            waitForDtpToConnect = true;
            dtp.connectToHost(CkuvString::fromStdString(commandSocket.peerAddress().toString()),
                              static_cast<unsigned short>(port));
        }
    } else if (code == 229) {
        const int paren = replyText.indexOf(CkuvChar('('));
        if (paren >= 0 && paren + 1 < replyText.size()) {
            const CkuvString rest = replyText.mid(paren + 1);
            // The character after the parenthesis is the separator. In |||50000| three empty
            // fields come first, so the port is field 3.
            const CkuvStringList fields = rest.split(rest.at(0));
            if (fields.size() >= 4) {
                waitForDtpToConnect = true;
                dtp.connectToHost(CkuvString::fromStdString(commandSocket.peerAddress().toString()),
                                  static_cast<unsigned short>(fields.at(3).toInt() & 0xFFFF));
            }
        }
    } else if (code == 230) {
        // A 230 straight after USER means that no password is wanted, so the queued PASS is not
        // sent.
        if (currentCmd.startsWith(CkuvString("USER ")) && !pendingCommands.isEmpty() &&
            pendingCommands.first().startsWith(CkuvString("PASS ")))
            pendingCommands.removeFirst();
        transmit<void, int>(CkuvFtp::LoggedIn, "connectState(int)");
    } else if (code == 213) {
        if (currentCmd.startsWith(CkuvString("SIZE ")))
            dtp.setBytesTotal(replyText.simplified().toInt());
    } else if (replyCode[0] == 1) {
        if (currentCmd.startsWith(CkuvString("STOR ")))
            dtp.writeData();
    }

    switch (state) {
    case Success:
        state = Idle;
        // fall through
    case Idle:
        // A transfer can fail on this side although the server reports success. The text is
        // cleared so that it is not reported again with the next reply.
        if (!dtp.errorText().isNull()) {
            const CkuvString text = dtp.errorText();
            dtp.clearError();
            emitError(CkuvFtp::UnknownError, text);
        }
        startNextCmd();
        return true;
    case Failure:
        // A refused extended command is not reported as an error: its older form goes to the front
        // of the queue, ahead of the transfer command that needs it.
        if (currentCmd.startsWith(CkuvString("EPSV"))) {
            transferConnectionExtended = false;
            pendingCommands.prepend(CkuvString("PASV\r\n"));
        } else if (currentCmd.startsWith(CkuvString("EPRT"))) {
            transferConnectionExtended = false;
            pendingCommands.prepend(CkuvString("PORT\r\n"));
        } else {
            emitError(CkuvFtp::UnknownError, replyText);
        }
        state = Idle;
        startNextCmd();
        return true;
    default:
        return true;
    }
}

void CkuvFtpPI::dtpConnectState(int s)
{
    switch (s) {
    case CkuvFtpDTP::DtpConnected:
        waitForDtpToConnect = false;
        startNextCmd();
        return;
    case CkuvFtpDTP::DtpClosed:
        if (waitForDtpToClose) {
            // If the data connection is still not unconnected, the reply is held back again and
            // the flag stays set.
            if (!processReply())
                return;
            replyText = CkuvString();
        }
        // Cleared before readyRead, which returns at once while it is set. The call picks up lines
        // that came in during the wait.
        waitForDtpToClose = false;
        readyRead();
        return;
    case CkuvFtpDTP::DtpHostNotFound:
    case CkuvFtpDTP::DtpConnectionRefused:
        waitForDtpToConnect = false;
        emitError(CkuvFtp::ConnectionRefused, CkuvString("Connection refused for data connection"));
        // In Waiting a reply is still due; sending another command would replace currentCmd and
        // tie that reply to the wrong one.
        if (state != Waiting)
            startNextCmd();
        return;
    default:
        return;
    }
}

} // namespace Zarvik
