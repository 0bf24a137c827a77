/*
 * Runs FTP operations as a queue in which only the front command is active. A public call builds
 * the protocol lines, wraps them in a CkuvFtpCommand and gives it to addCommand; startNextCommand
 * then settles it locally or passes it to pi. Signals from pi lead to piFinished, which removes
 * the front command and starts the next, or through piError to failCurrent, which drops the
 * waiting commands as well. The front entry stays in the list until its commandFinished signal has
 * been sent.
 */
#include "network/kuvftp.h"

#include "kernel/file/kuvdevice.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvtimer.h"
#include "network/kuvftp_p.h"

namespace Zarvik {

// Ids start at 1, which leaves 0 for currentId to say that nothing is queued. All clients share
// this counter.
std::atomic<int> CkuvFtpCommand::idCounter(1);

int CkuvFtpCommand::nextId()
{
    return idCounter.fetch_add(1);
}

CkuvFtpCommand::CkuvFtpCommand(CkuvFtp::Command cmd, const CkuvStringList &raw, CkuvDevice *dev)
    : id(nextId()), command(cmd), rawCmds(raw), data(dev), isByteArray(false)
{
}

// The array is copied, so the caller's own may go away before the command runs. isByteArray
// records both how to cast data and that the command owns it.
CkuvFtpCommand::CkuvFtpCommand(CkuvFtp::Command cmd, const CkuvStringList &raw, const CkuvByteArray &array)
    : id(nextId()), command(cmd), rawCmds(raw), data(new CkuvByteArray(array)), isByteArray(true)
{
}

CkuvFtpCommand::~CkuvFtpCommand()
{
    // A device belongs to the caller; only its pointer is kept, so it must stay alive until the
    // command has finished.
    if (isByteArray)
        delete static_cast<CkuvByteArray *>(data);
}

namespace {
const CkuvString kCrLf("\r\n");

// A line break or NUL inside a name would end the command line early and
// let the rest pass as a command of its own.
bool unsafe(const CkuvString &s)
{
    for (int i = 0; i < s.size(); ++i) {
        const kuint16 c = s.at(i).unicode();
        if (c == '\r' || c == '\n' || c == 0)
            return true;
    }
    return false;
}

// Returns the command it was given, so that it can wrap the argument of addCommand. A bad name
// does not stop the queueing: the caller gets an id, and the failure arrives in its turn through
// commandFinished.
CkuvFtpCommand *checked(CkuvFtpCommand *c, std::initializer_list<CkuvString> names)
{
    for (const CkuvString &n : names)
        if (unsafe(n))
            c->refusal = CkuvString("CkuvFtp: A name or path contains a line break or NUL character");
    return c;
}
} // namespace

CkuvFtpPrivate::CkuvFtpPrivate()
    : closeWaitForStateChange(false),
      state(CkuvFtp::Unconnected),
      transferMode(CkuvFtp::Passive),
      error(CkuvFtp::NoError),
      errorString("Unknown error"),
      port(0),
      proxyPort(0)
{
}

CkuvFtpPrivate::~CkuvFtpPrivate()
{
    for (CkuvFtpCommand *c : pending)
        delete c;
}

int CkuvFtpPrivate::addCommand(CkuvFtpCommand *c)
{
    pending.push_back(c);
    // A size of 1 means the queue was empty. Otherwise a command is already running or scheduled,
    // and piFinished or failCurrent will start this one; a second timer would start the front
    // command twice.
    if (pending.size() == 1) {
        // The first command starts on the next pass of the loop, never inside
        // the call that queued it.
        CkuvSingleShotTimer *t = new CkuvSingleShotTimer;
        CkuvConnection::connection(t, "timeOut()", mm_func(), [this]() { startNextCommand(); },
                                   IID_GEN(mm_func(), "CkuvSingleShotTimer::std::move(F&&)"));
        t->setTimerId(t->startTimer(0));
    }
    return c->id;
}

void CkuvFtpPrivate::startNextCommand()
{
    CkuvFtp *m = mm_func();
    if (pending.empty())
        return;
    // The pointer is only borrowed: piFinished and failCurrent delete the command, so nothing here
    // may use it after calling either.
    CkuvFtpCommand *c = pending.front();
    error = CkuvFtp::NoError;
    errorString = CkuvString("CkuvFtp: Unknown error");
    if (pi.dtp.bytesAvailable() != 0)
        pi.dtp.readAll();
    m->transmit<void, int>(c->id, "commandStarted(int)");

    if (!c->refusal.isNull()) {
        failCurrent(CkuvFtp::UnknownError, c->refusal);
        return;
    }
    switch (c->command) {
    case CkuvFtp::Login:
        // Through a proxy the real target travels in the user name. With host "files" and port
        // 2121, "USER demo" becomes "USER demo@files:2121"; port 21 or 0 adds no suffix. trimmed()
        // removes the old line break so that a new one can end the line.
        if (!proxyHost.isEmpty()) {
            CkuvString first = c->rawCmds.at(0).trimmed() + CkuvString("@") + host;
            if (port && port != 21)
                first += CkuvString(":") + CkuvString::number(port);
            c->rawCmds[0] = first + kCrLf;
        }
        break;
    case CkuvFtp::SetTransferMode:
        // The mode was stored when the call was made; the queued command only delivers its signals
        // in order, without any network traffic.
        piFinished(CkuvString("Transfer mode set"));
        return;
    case CkuvFtp::SetProxy:
        // The proxy changes when the command runs, so connections queued before it keep the
        // earlier setting.
        proxyHost = c->rawCmds.at(0);
        proxyPort = static_cast<unsigned short>(c->rawCmds.at(1).toUInt());
        c->rawCmds.clear();
        piFinished(CkuvString("Proxy set to ") + proxyHost + CkuvString(":") + CkuvString::number(proxyPort));
        return;
    case CkuvFtp::ConnectToHost:
        // With a proxy, the target is kept for Login and the connection goes to the proxy. The two
        // strings are arguments, not protocol lines, hence the return before sendCommands.
        if (!proxyHost.isEmpty()) {
            host = c->rawCmds.at(0);
            port = static_cast<unsigned short>(c->rawCmds.at(1).toUInt());
            pi.connectToHost(proxyHost, proxyPort);
        } else {
            pi.connectToHost(c->rawCmds.at(0), static_cast<unsigned short>(c->rawCmds.at(1).toUInt()));
        }
        return;
    case CkuvFtp::Put:
        if (c->isByteArray) {
            CkuvByteArray *array = static_cast<CkuvByteArray *>(c->data);
            pi.dtp.setData(array);
            pi.dtp.setBytesTotal(array->size());
        } else {
            CkuvDevice *dev = static_cast<CkuvDevice *>(c->data);
            if (dev && !dev->isOpen() && !dev->open(KUV::ReadOnly)) {
                // Nothing to send: fail now rather than let the server wait.
                failCurrent(CkuvFtp::UnknownError, CkuvString("CkuvFtp: Cannot open the file to upload"));
                return;
            }
            if (!dev) {
                failCurrent(CkuvFtp::UnknownError, CkuvString("CkuvFtp: No file to upload"));
                return;
            }
            pi.dtp.setDevice(dev);
            pi.dtp.setBytesTotal(dev->isSequential() ? 0 : dev->size());
        }
        break;
    case CkuvFtp::Get:
        // Without a device the target of an earlier command must be cleared, or this download
        // would go into it. The bytes then wait for read() or readAll().
        if (c->data)
            pi.dtp.setDevice(static_cast<CkuvDevice *>(c->data));
        else
            pi.dtp.clearData();
        break;
    case CkuvFtp::Close:
        state = CkuvFtp::Closing;
        m->transmit<void, int>(CkuvFtp::Closing, "stateChanged(int)");
        break;
    default:
        break;
    }
    pi.sendCommands(c->rawCmds);
}

void CkuvFtpPrivate::piFinished(const CkuvString &)
{
    CkuvFtp *m = mm_func();
    if (pending.empty())
        return;
    CkuvFtpCommand *c = pending.front();
    // The reply to QUIT may come before the connection is down. The command then stays at the
    // front until piConnectState calls again on the next state change; if that state is still not
    // Unconnected, the flag is simply set once more.
    if (c->command == CkuvFtp::Close && state != CkuvFtp::Unconnected) {
        closeWaitForStateChange = true;
        return;
    }
    // Sent while the command is still at the front, so currentId answers for it inside a slot
    // called directly. A command queued by such a slot finds the list non-empty and gets no timer;
    // the startNextCommand call below picks it up.
    m->transmit<void, int, bool>(c->id, false, "commandFinished(int, bool)");
    pending.pop_front();
    delete c;
    if (pending.empty())
        m->transmit<void, bool>(false, "done(bool)");
    else
        startNextCommand();
}

// Ends the front command with an error; the queue must not be empty. Commands behind it are
// deleted without a commandFinished of their own, so a caller must not wait for each id it was
// given.
void CkuvFtpPrivate::failCurrent(int code, const CkuvString &text)
{
    CkuvFtp *m = mm_func();
    CkuvFtpCommand *c = pending.front();
    error = code;
    errorString = text;
    pi.clearPendingCommands();
    m->clearPendingCommands();
    m->transmit<void, int, bool>(c->id, true, "commandFinished(int, bool)");
    // A slot may have queued new work during the signal. Those commands are started now, and done
    // waits until the list is empty.
    pending.remove(c);
    delete c;
    if (pending.empty())
        m->transmit<void, bool>(true, "done(bool)");
    else
        startNextCommand();
}

void CkuvFtpPrivate::piError(int code, const CkuvString &text)
{
    if (pending.empty())
        return;
    CkuvFtpCommand *c = pending.front();
    // A failed SIZE does not end the download. The total becomes -1, which also turns off the
    // early-end check in the data connection, as that needs a total above 0. A failed ALLO is
    // likewise passed over below.
    if (c->command == CkuvFtp::Get && pi.currentCmd.startsWith(CkuvString("SIZE "))) {
        pi.dtp.setBytesTotal(-1);
        return;
    }
    if (c->command == CkuvFtp::Put && pi.currentCmd.startsWith(CkuvString("ALLO ")))
        return;
    const char *format = nullptr;
    switch (c->command) {
    case CkuvFtp::ConnectToHost:
        format = "CkuvFtp:Connecting to host failed:\n%1\n";
        break;
    case CkuvFtp::Login:
        format = "CkuvFtp:Login failed:\n%1\n";
        break;
    case CkuvFtp::List:
        format = "CkuvFtp:Listing directory failed:\n%1\n";
        break;
    case CkuvFtp::Cd:
        format = "CkuvFtp:Changing directory failed:\n%1\n";
        break;
    case CkuvFtp::Get:
        format = "CkuvFtp:Downloading file failed:\n%1\n";
        break;
    case CkuvFtp::Put:
        format = "CkuvFtp:Uploading file failed:\n%1\n";
        break;
    case CkuvFtp::Remove:
        format = "CkuvFtp:Removing file failed:\n%1\n";
        break;
    case CkuvFtp::Mkdir:
        format = "CkuvFtp:Creating directory failed:\n%1\n";
        break;
    case CkuvFtp::Rmdir:
        format = "CkuvFtp:Removing directory failed:\n%1\n";
        break;
    default:
        break;
    }
    failCurrent(code, format ? CkuvString(format).arg(text, 0, CkuvChar(' ')) : text);
}

void CkuvFtpPrivate::piConnectState(int s)
{
    state = s;
    mm_func()->transmit<void, int>(s, "stateChanged(int)");
    // The new state must be stored before this call, because piFinished tests it. The flag is
    // cleared first, since piFinished may set it again.
    if (closeWaitForStateChange) {
        closeWaitForStateChange = false;
        piFinished(CkuvString("CkuvFtp:Connection closed"));
    }
}

void CkuvFtpPrivate::piFtpReply(int code, const CkuvString &text)
{
    if (!pending.empty() && pending.front()->command == CkuvFtp::RawCommand) {
        pi.rawCommand = true;
        mm_func()->transmit<void, int, const CkuvString &>(code, text, "rawCommandReply(int, const CkuvString&)");
    }
}

CkuvFtp::CkuvFtp(CkuvObject *parent) : CkuvObject(new CkuvFtpPrivate, parent)
{
    m_className = "CkuvFtp";
    storeherits("CkuvFtp");
    KUV_D(CkuvFtp);
    // Signals of pi go to the private object, which drives the queue; those of the data connection
    // are passed on to the user.
    CkuvConnection::connection(&d->pi, "connectState(int)", this, [d](int s) { d->piConnectState(s); },
                               IID_GEN(this, "CkuvFtpPrivate::piConnectState(int)"));
    CkuvConnection::connection(&d->pi, "finished(const CkuvString&)", this,
                               [d](const CkuvString &t) { d->piFinished(t); },
                               IID_GEN(this, "CkuvFtpPrivate::piFinished(const CkuvString&)"));
    CkuvConnection::connection(&d->pi, "error(int,const CkuvString&)", this,
                               [d](int c, const CkuvString &t) { d->piError(c, t); },
                               IID_GEN(this, "CkuvFtpPrivate::piError(int,const CkuvString&)"));
    CkuvConnection::connection(&d->pi, "rawFtpReply(int,const CkuvString&)", this,
                               [d](int c, const CkuvString &t) { d->piFtpReply(c, t); },
                               IID_GEN(this, "CkuvFtpPrivate::piFtpReply(int,const CkuvString&)"));
    CkuvConnection::connection(&d->pi.dtp, "readyRead()", this, [this]() { transmit<void>("readyRead"); },
                               IID_GEN(this, "CkuvFtp::readyRead()"));
    CkuvConnection::connection(&d->pi.dtp, "dataTransferProgress(int64,int64)", this, [this](kint64 a, kint64 b) {
        transmit<void, kint64, kint64>(a, b, "dataTransferProgress(int64, int64)");
    }, IID_GEN(this, "CkuvFtp::dataTransferProgress(int64,int64)"));
    CkuvConnection::connection(&d->pi.dtp, "listInfo(const CkuvUrlInfo&)", this, [this](const CkuvUrlInfo &i) {
        transmit<void, const CkuvUrlInfo &>(i, "listInfo(const CkuvUrlInfo&)");
    }, IID_GEN(this, "CkuvFtp::listInfo(const CkuvUrlInfo&)"));
}

CkuvFtp::~CkuvFtp()
{
    KUV_D(CkuvFtp);
    if (!d->pending.empty()) {
        clearPendingCommands();
        d->pi.abort();
    }
    // Keeps late signals from reaching the lambdas made in the constructor, which hold raw
    // pointers. It follows abort(), so signals raised there are still handled.
    d->pi.blockSignals(true);
    d->pi.dtp.blockSignals(true);
}

int CkuvFtp::connectToHost(const CkuvString &host, unsigned short port)
{
    KUV_D(CkuvFtp);
    CkuvStringList raw;
    raw.append(host);
    raw.append(CkuvString::number(port));
    d->pi.transferConnectionExtended = true;
    return d->addCommand(checked(new CkuvFtpCommand(ConnectToHost, raw), {host}));
}

int CkuvFtp::login(const CkuvString &user, const CkuvString &password)
{
    const CkuvString u = user.isNull() ? CkuvString("anonymous") : user;
    const CkuvString p = password.isNull() ? CkuvString("guestuser@") : password;
    CkuvStringList raw;
    raw.append(CkuvString("USER ") + u + kCrLf);
    raw.append(CkuvString("PASS ") + p + kCrLf);
    return d_func()->addCommand(checked(new CkuvFtpCommand(Login, raw), {u, p}));
}

int CkuvFtp::close()
{
    CkuvStringList raw;
    raw.append(CkuvString("QUIT\r\n"));
    return d_func()->addCommand(new CkuvFtpCommand(Close, raw));
}

int CkuvFtp::setTransferMode(TransferMode mode)
{
    KUV_D(CkuvFtp);
    // Works at once for later list, get and put calls, which build their mode line when queued.
    // Commands already waiting keep the line they were built with.
    d->transferMode = mode;
    d->pi.transferConnectionExtended = true;
    return d->addCommand(new CkuvFtpCommand(SetTransferMode, CkuvStringList()));
}

int CkuvFtp::setProxy(const CkuvString &host, unsigned short port)
{
    CkuvStringList raw;
    raw.append(host);
    raw.append(CkuvString::number(port));
    return d_func()->addCommand(checked(new CkuvFtpCommand(SetProxy, raw), {host}));
}

namespace {
// PORT is written without the address argument the protocol requires: no listener has been opened
// at queueing, and the port is known only after setupListener has run.
CkuvString modeLine(CkuvFtp::TransferMode mode)
{
    return CkuvString(mode == CkuvFtp::Passive ? "PASV\r\n" : "PORT\r\n");
}

CkuvString typeLine(CkuvFtp::TransferType type)
{
    return CkuvString(type == CkuvFtp::Binary ? "TYPE I\r\n" : "TYPE A\r\n");
}
} // namespace

int CkuvFtp::list(const CkuvString &dir)
{
    KUV_D(CkuvFtp);
    CkuvStringList raw;
    raw.append(CkuvString("TYPE A\r\n"));
    raw.append(modeLine(d->transferMode));
    raw.append(dir.isEmpty() ? CkuvString("LIST\r\n") : CkuvString("LIST ") + dir + kCrLf);
    return d->addCommand(checked(new CkuvFtpCommand(List, raw), {dir}));
}

int CkuvFtp::cd(const CkuvString &dir)
{
    CkuvStringList raw;
    raw.append(CkuvString("CWD ") + dir + kCrLf);
    return d_func()->addCommand(checked(new CkuvFtpCommand(Cd, raw), {dir}));
}

int CkuvFtp::get(const CkuvString &file, CkuvDevice *dev, TransferType type)
{
    KUV_D(CkuvFtp);
    CkuvStringList raw;
    // Other code recognises these lines by how they begin: piError looks for "SIZE " and "ALLO ",
    // the data connection for "RETR", "STOR " and "LIST". A changed spelling has to be changed
    // there too.
    raw.append(CkuvString("SIZE ") + file + kCrLf);
    raw.append(typeLine(type));
    raw.append(modeLine(d->transferMode));
    raw.append(CkuvString("RETR ") + file + kCrLf);
    return d->addCommand(checked(new CkuvFtpCommand(Get, raw, dev), {file}));
}

int CkuvFtp::put(const CkuvByteArray &data, const CkuvString &file, TransferType type)
{
    KUV_D(CkuvFtp);
    CkuvStringList raw;
    raw.append(typeLine(type));
    raw.append(modeLine(d->transferMode));
    raw.append(CkuvString("ALLO ") + CkuvString::number(data.size()) + kCrLf);
    raw.append(CkuvString("STOR ") + file + kCrLf);
    return d->addCommand(checked(new CkuvFtpCommand(Put, raw, data), {file}));
}

int CkuvFtp::put(CkuvDevice *dev, const CkuvString &file, TransferType type)
{
    KUV_D(CkuvFtp);
    CkuvStringList raw;
    raw.append(typeLine(type));
    raw.append(modeLine(d->transferMode));
    if (dev && !dev->isSequential())
        raw.append(CkuvString("ALLO ") + CkuvString::number(dev->size()) + kCrLf);
    raw.append(CkuvString("STOR ") + file + kCrLf);
    return d->addCommand(checked(new CkuvFtpCommand(Put, raw, dev), {file}));
}

namespace {
int oneLine(CkuvFtpPrivate *d, CkuvFtp::Command cmd, const char *verb, const CkuvString &arg)
{
    CkuvStringList raw;
    raw.append(CkuvString(verb) + arg + CkuvString("\r\n"));
    return d->addCommand(checked(new CkuvFtpCommand(cmd, raw), {arg}));
}
} // namespace

int CkuvFtp::remove(const CkuvString &file)
{
    return oneLine(d_func(), Remove, "DELE ", file);
}

int CkuvFtp::mkdir(const CkuvString &dir)
{
    return oneLine(d_func(), Mkdir, "MKD ", dir);
}

int CkuvFtp::rmdir(const CkuvString &dir)
{
    return oneLine(d_func(), Rmdir, "RMD ", dir);
}

int CkuvFtp::rename(const CkuvString &oldname, const CkuvString &newname)
{
    CkuvStringList raw;
    // Both lines share one command because RNTO must directly follow RNFR; as two commands,
    // another could be queued between them.
    raw.append(CkuvString("RNFR ") + oldname + kCrLf);
    raw.append(CkuvString("RNTO ") + newname + kCrLf);
    return d_func()->addCommand(checked(new CkuvFtpCommand(Rename, raw), {oldname, newname}));
}

int CkuvFtp::rawCommand(const CkuvString &command)
{
    // Trimming first accepts a line that already ends in a line break, such as "NOOP\r\n"; a break
    // in the middle is still refused.
    const CkuvString trimmed = command.trimmed();
    CkuvStringList raw;
    raw.append(trimmed + kCrLf);
    return d_func()->addCommand(checked(new CkuvFtpCommand(RawCommand, raw), {trimmed}));
}

void CkuvFtp::abort()
{
    KUV_D(CkuvFtp);
    if (d->pending.empty())
        return;
    // The waiting commands go first, so that none of them starts when the running one ends. The
    // running command is not removed here but when pi reports its end.
    clearPendingCommands();
    d->pi.abort();
}

void CkuvFtp::clearPendingCommands()
{
    KUV_D(CkuvFtp);
    while (d->pending.size() > 1) {
        delete d->pending.back();
        d->pending.pop_back();
    }
}

bool CkuvFtp::hasPendingCommands() const
{
    // The front command does not count: a single queued command gives false even before it has
    // started.
    return d_func()->pending.size() > 1;
}

int CkuvFtp::currentId() const
{
    return d_func()->pending.empty() ? 0 : d_func()->pending.front()->id;
}

CkuvFtp::Command CkuvFtp::currentCommand() const
{
    return d_func()->pending.empty() ? None : d_func()->pending.front()->command;
}

CkuvDevice *CkuvFtp::currentDevice() const
{
    const CkuvFtpPrivate *d = d_func();
    // For a byte array, data does not point to a device, so the cast below would be invalid.
    if (d->pending.empty() || d->pending.front()->isByteArray)
        return nullptr;
    return static_cast<CkuvDevice *>(d->pending.front()->data);
}

long long CkuvFtp::bytesAvailable() const
{
    return const_cast<CkuvFtpPrivate *>(d_func())->pi.dtp.bytesAvailable();
}

long long CkuvFtp::read(char *data, long long maxlen)
{
    return d_func()->pi.dtp.read(data, maxlen);
}

CkuvByteArray CkuvFtp::readAll()
{
    return d_func()->pi.dtp.readAll();
}

int CkuvFtp::state() const
{
    return d_func()->state;
}

int CkuvFtp::error() const
{
    // Keeps the last failure only until another command starts, as startNextCommand resets both
    // code and text.
    return d_func()->error;
}

CkuvString CkuvFtp::errorString() const
{
    return d_func()->errorString;
}

} // namespace Zarvik
