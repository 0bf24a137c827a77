/*
 * Offers calls that queue work, calls that stop it, and calls that tell what the front command is
 * doing or fetch what it received. A returned id only says that the command was queued; its
 * outcome comes with commandFinished(int, bool), where true means failure. After a failure,
 * error() and errorString() hold the details until the next command starts.
 */
#pragma once
// Queued FTP client. Every operation queues one command and returns its id;
// the commands run one after another on the event loop of the client's
// thread and report through signals.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvobject.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"

namespace Zarvik {

class CkuvDevice;
class CkuvFtpPrivate;

class KUV_EXPORT CkuvFtp : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvFtp)

    enum Command {
        None = 0,
        SetTransferMode = 1,
        SetProxy = 2,
        ConnectToHost = 3,
        Login = 4,
        Close = 5,
        List = 6,
        Cd = 7,
        Get = 8,
        Put = 9,
        Remove = 10,
        Mkdir = 11,
        Rmdir = 12,
        Rename = 13,
        RawCommand = 14
    };
    enum TransferMode { Active = 0, Passive = 1 };
    enum TransferType { Binary = 0, Ascii = 1 };
    // Values received through connectState(int) are stored and sent on as stateChanged(int)
    // without translation, so the numbers must stay as they are.
    enum State { Unconnected = 0, HostLookup = 1, Connecting = 2, Connected = 3, LoggedIn = 4, Closing = 5 };
    enum Error { NoError = 0, UnknownError = 1, HostNotFound = 2, ConnectionRefused = 3, NotConnected = 4 };

    explicit CkuvFtp(CkuvObject *parent = nullptr);
    ~CkuvFtp() override;

    int connectToHost(const CkuvString &host, unsigned short port = 21);
    int login(const CkuvString &user = CkuvString(), const CkuvString &password = CkuvString());
    int close();
    int setTransferMode(TransferMode mode);
    int setProxy(const CkuvString &host, unsigned short port);
    int list(const CkuvString &dir = CkuvString());
    int cd(const CkuvString &dir);
    // With a null dev the data is fetched by read() or readAll() after readyRead. A given device
    // is not taken over and must outlive the command.
    int get(const CkuvString &file, CkuvDevice *dev = nullptr, TransferType type = Binary);
    int put(const CkuvByteArray &data, const CkuvString &file, TransferType type = Binary);
    int put(CkuvDevice *dev, const CkuvString &file, TransferType type = Binary);
    int remove(const CkuvString &file);
    int mkdir(const CkuvString &dir);
    int rmdir(const CkuvString &dir);
    int rename(const CkuvString &oldname, const CkuvString &newname);
    int rawCommand(const CkuvString &command);

    void abort();
    // Spares the front command, whether or not it has started.
    void clearPendingCommands();
    bool hasPendingCommands() const;
    int currentId() const;
    Command currentCommand() const;
    CkuvDevice *currentDevice() const;

    long long bytesAvailable() const;
    long long read(char *data, long long maxlen);
    CkuvByteArray readAll();

    int state() const;
    int error() const;
    CkuvString errorString() const;
};

} // namespace Zarvik
