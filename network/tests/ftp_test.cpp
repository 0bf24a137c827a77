/*
 * Drives the FTP client through whole sessions against a loopback server and checks the signals it
 * emits, the bytes it moves and the files left on disk. The parameterised fixture makes a
 * temporary folder, starts a server on it and keeps its port. A test then queues commands, runs
 * the event loop until the log has counted another "done", and looks at the log and the folder.
 * The log must be attached before the loop runs, or early signals are missed. The tests at the end
 * work without a server.
 */
#include "kernel/file/kuvbuffer.h"
#include "kernel/file/kuvfile.h"
#include "kernel/kuvconnection.h"
#include "kernel/tests/kuvtestsupport.h"
#include "network/kuvftp.h"
#include "network/kuvftpdtp_p.h"
#include "network/kuvsocketlayer.h"
#include "network/kuvtcpserver.h"
#include "network/kuvurlinfo.h"
#include "kernel/tests/kuvlooptest.h"
#include "kernel/tests/kuvtempdir.h"
#include "network/tests/kuvftptestserver.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::LoopTest;

namespace {

// Gives an empty string for a missing file as well as for an empty one, so a test that expects ""
// has to check for the file's existence too.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces existing content. The stream is a temporary, so the file is flushed and closed by the
// time the function returns and a server can read it at once.
void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Binding to port 0 lets the system pick an unused port. The socket never listens, so connecting
// to that port is refused.
unsigned short freePort()
{
    CkuvSocketLayer l;
    l.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol);
    l.bind(CkuvAddress(CkuvAddress::LoopbackIPv4), 0);
    return l.localPort();
}

// Everything a client reports, in order.
struct FtpLog {
    // Signals as text with the id or state appended: "started3", "finished3", "finished3!" for a
    // failure, "state4", and "done" or "done!" for a batch.
    std::vector<std::string> events;
    // Maps a command id to its error flag, so true means failed. A command that was dropped from
    // the queue gets no entry.
    std::map<int, bool> finished;
    std::vector<CkuvUrlInfo> entries;
    std::vector<std::pair<int, std::string>> rawReplies;
    std::vector<long long> totals;
    // Counts every "done" since the log was made and is never reset, so a test's second batch is
    // over when this reaches 2.
    int done = 0;
    bool doneError = false;
    CkuvByteArray received; // downloads kept by the client, read on "readyRead"
    // The slots capture this, so a log must stay where it was constructed: a copy or a move would
    // leave them writing to the old object.
    explicit FtpLog(CkuvFtp *f)
    {
        CkuvConnection::connection(f, "readyRead", nullptr, [this, f]() { received.append(f->readAll()); });
        CkuvConnection::connection(f, "commandStarted(int)", nullptr,
                                   [this](int id) { events.push_back("started" + std::to_string(id)); });
        // A download without a device can still hold unread bytes when it finishes. They are taken
        // here, while Get is still the current command. With a device the data goes there and must
        // not be read a second time.
        CkuvConnection::connection(f, "commandFinished(int, bool)", nullptr, [this, f](int id, bool e) {
            if (f->currentCommand() == CkuvFtp::Get && !f->currentDevice())
                received.append(f->readAll());
            finished[id] = e;
            events.push_back("finished" + std::to_string(id) + (e ? "!" : ""));
        });
        CkuvConnection::connection(f, "done(bool)", nullptr, [this](bool e) {
            ++done;
            doneError = e;
            events.push_back(e ? "done!" : "done");
        });
        CkuvConnection::connection(f, "stateChanged(int)", nullptr,
                                   [this](int s) { events.push_back("state" + std::to_string(s)); });
        CkuvConnection::connection(f, "listInfo(const CkuvUrlInfo&)", nullptr,
                                   [this](const CkuvUrlInfo &i) { entries.push_back(i); });
        CkuvConnection::connection(f, "rawCommandReply(int, const CkuvString&)", nullptr,
                                   [this](int c, const CkuvString &t) { rawReplies.push_back({c, t.toStdString()}); });
        CkuvConnection::connection(f, "dataTransferProgress(int64, int64)", nullptr,
                                   [this](long long, long long total) { totals.push_back(total); });
    }
    bool has(const std::string &e) const
    {
        for (const std::string &x : events)
            if (x == e)
                return true;
        return false;
    }
    // Returns the first match, or null. The pointer leads into the vector, so a later listing that
    // adds entries can invalidate it.
    const CkuvUrlInfo *entry(const char *name) const
    {
        for (const CkuvUrlInfo &i : entries)
            if (i.name() == CkuvString(name))
                return &i;
        return nullptr;
    }
};

// The servers the client is tried against: the Python one (a real server,
// started as a separate process where Python can be), and the one inside the
// test process.
enum class Server { Python, InProcess };

// Runs a loopback FTP server on a temporary folder for one test.
class FtpTest : public LoopTest, public ::testing::WithParamInterface<Server> {
protected:
    // A failed ASSERT only leaves this function, but googletest then skips the test body and still
    // calls TearDown, which therefore has to cope with a half-finished setup.
    void SetUp() override
    {
        LoopTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        root = dir.file("root");
        ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
        if (GetParam() == Server::InProcess) {
            inProcess = std::make_unique<kuvtest::FtpTestServer>(root);
            port = inProcess->port();
            ASSERT_NE(port, 0) << "the in-process FTP server could not listen";
            return;
        }
#if !defined(_WIN32)
        // The port file lies beside the served folder, not inside it, so it does not turn up in
        // listings.
        const std::string portFile = dir.file("port");
        const std::string script = std::string(std::getenv("KUV_SOURCE_DIR") ? std::getenv("KUV_SOURCE_DIR") : ".") +
                                   "/network/tests/ftpserver.py";
        server = fork();
        ASSERT_GE(server, 0);
        if (server == 0) {
            // execl returns only when it fails. The child then leaves through _exit, which skips
            // the exit handlers and stream buffers it inherited from the test process.
            execl("/usr/bin/python3", "python3", script.c_str(), portFile.c_str(), root.c_str(), (char *)nullptr);
            _exit(127);
        }
        // The server writes the port it listens on once it listens.
        bool up = kuvtest::pumpUntil([&] {
            // While the file is missing or empty the extraction fails and polling goes on. The
            // range check keeps the cast to unsigned short from cutting a number down to a wrong
            // port.
            std::ifstream in(portFile);
            int p = 0;
            if (!(in >> p) || p <= 0 || p > 65535)
                return false;
            port = static_cast<unsigned short>(p);
            return true;
        }, 20000);
        if (up) {
            // A port in the file is not enough, so one connection is tried. It may still be in
            // progress after the first call; in that case the probe waits until the socket is
            // writable and asks again for the outcome.
            CkuvSocketLayer probe;
            probe.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol);
            up = probe.connectedToHost(CkuvAddress(CkuvAddress::LoopbackIPv4), port);
            if (!up && probe.state() == CkuvSocketEnums::Connecting && probe.waitForWrite(5000))
                up = probe.connectedToHost(CkuvAddress(CkuvAddress::LoopbackIPv4), port);
        }
        ASSERT_TRUE(up) << "the FTP server did not start (python3-pyftpdlib installed?)";
#endif
    }
    void TearDown() override
    {
#if !defined(_WIN32)
        // The check matters because server stays -1 for the in-process server, and kill with -1
        // would signal every process the user may signal. waitpid reaps the child, so no zombie is
        // left after each test.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
#endif
        inProcess.reset();
        LoopTest::TearDown();
    }
    // The count is a total since the log was made, not a number of further batches. False means
    // the time ran out.
    bool waitDone(FtpLog &log, int count = 1) { return spinUntil([&] { return log.done >= count; }, 20000); }

    kuvtest::TempDir dir;
    std::string root;
    unsigned short port = 0;
    std::unique_ptr<kuvtest::FtpTestServer> inProcess;
#if !defined(_WIN32)
    pid_t server = -1;
#endif
};

// googletest finds this through the namespace of Server. Without it failure messages and test
// names would show the enum's raw value.
void PrintTo(Server server, std::ostream *os)
{
    *os << (server == Server::Python ? "Python" : "InProcess");
}

// Becomes the last part of the test name, as in "SessionOfEveryOperation/Python". googletest
// accepts only letters, digits and underscores there, and no name twice.
std::string serverName(const ::testing::TestParamInfo<Server> &info)
{
    return ::testing::PrintToString(info.param);
}

} // namespace

// Four batches on one connection, each ending in one "done", hence the counts 1 to 4. Later
// batches build on earlier ones: the directory entered in the second is still current in the
// third.
TEST_P(FtpTest, SessionOfEveryOperation)
{
    writeFile(root + "/hello.txt", "hello from the server\n");
    mkdir((root + "/sub").c_str(), 0755);
    // The pattern repeats only every 251 bytes, so a lost or doubled block shows up: dropping 4096
    // bytes shifts the rest by 80 places within the pattern. It also contains CR, LF and NUL,
    // which a text conversion would damage.
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 31) % 251);
    writeFile(root + "/sub/big.bin", big);

    CkuvFtp ftp;
    FtpLog log(&ftp);
    const int c1 = ftp.connectToHost(CkuvString("127.0.0.1"), port);
    const int c2 = ftp.login(CkuvString("kuv"), CkuvString("secret"));
    const int c3 = ftp.list();
    EXPECT_EQ(c2, c1 + 1);
    EXPECT_EQ(c3, c2 + 1);
    EXPECT_TRUE(log.events.empty()); // nothing starts inside the queueing call
    // The head of the queue already counts as current, though its "started" signal is yet to come.
    EXPECT_EQ(ftp.currentId(), c1);
    ASSERT_TRUE(waitDone(log));
    EXPECT_FALSE(log.doneError) << ftp.errorString().toStdString();
    EXPECT_EQ(log.events.front(), "started" + std::to_string(c1));
    EXPECT_TRUE(log.has("state1"));
    EXPECT_TRUE(log.has("state3"));
    EXPECT_TRUE(log.has("state4"));
    EXPECT_EQ(ftp.state(), CkuvFtp::LoggedIn);
    EXPECT_EQ(log.events.back(), "done");
    const CkuvUrlInfo *hello = log.entry("hello.txt");
    ASSERT_NE(hello, nullptr);
    EXPECT_TRUE(hello->isFile());
    // 21 characters plus the line feed.
    EXPECT_EQ(hello->size(), 22);
    const CkuvUrlInfo *sub = log.entry("sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isDir());

    // cd, get into a device, get kept for reading, put from bytes and from a device.
    CkuvBuffer sink;
    // The queue keeps pointers to the sink and the source, so both must live until the batch is
    // done. The sink is opened here, while the source is left closed for put to open.
    sink.open(KUV::ReadWrite);
    CkuvByteArray upload("uploaded bytes");
    CkuvBuffer source;
    source.setData(CkuvByteArray("from a device"));
    ftp.cd(CkuvString("sub"));
    ftp.get(CkuvString("big.bin"), &sink);
    // The path is absolute because the preceding cd has moved the session into /sub, while this
    // file lies in the root. The two uploads below use relative names and so land in /sub.
    ftp.get(CkuvString("/hello.txt"));
    ftp.put(upload, CkuvString("up.txt"));
    ftp.put(&source, CkuvString("dev.txt"));
    ASSERT_TRUE(waitDone(log, 2));
    EXPECT_FALSE(log.doneError) << ftp.errorString().toStdString();
    EXPECT_EQ(sink.data().size(), static_cast<int>(big.size()));
    // Compared as a bool, so that a mismatch does not print 300000 bytes of binary data.
    EXPECT_TRUE(std::string(sink.data().constData(), sink.data().size()) == big);
    // Only the download without a device ends up here; big.bin went to the sink.
    EXPECT_EQ(log.received, CkuvByteArray("hello from the server\n"));
    EXPECT_EQ(readFile(root + "/sub/up.txt"), "uploaded bytes");
    EXPECT_EQ(readFile(root + "/sub/dev.txt"), "from a device");
    // The server refuses SIZE in ASCII mode: the total becomes unknown and
    // the download still completes.
    bool sawUnknown = false;
    for (long long t : log.totals)
        sawUnknown = sawUnknown || t == -1;
    EXPECT_TRUE(sawUnknown);

    // mkdir, rename, remove, rmdir, raw command.
    ftp.mkdir(CkuvString("made"));
    // Relies on the queue's order: the folder "made" has to exist before a file can be moved into
    // it.
    ftp.rename(CkuvString("up.txt"), CkuvString("made/moved.txt"));
    ftp.remove(CkuvString("dev.txt"));
    ftp.mkdir(CkuvString("gone"));
    ftp.rmdir(CkuvString("gone"));
    // The spaces around the command must not keep the server from understanding it.
    ftp.rawCommand(CkuvString("  PWD  "));
    ASSERT_TRUE(waitDone(log, 3));
    EXPECT_FALSE(log.doneError) << ftp.errorString().toStdString();
    EXPECT_EQ(readFile(root + "/sub/made/moved.txt"), "uploaded bytes");
    EXPECT_FALSE(kuvtest::exists(root + "/sub/dev.txt"));
    EXPECT_FALSE(kuvtest::exists(root + "/sub/gone"));
    ASSERT_FALSE(log.rawReplies.empty());
    // 257 is the standard reply to PWD and quotes the current directory.
    EXPECT_EQ(log.rawReplies.back().first, 257);
    EXPECT_NE(log.rawReplies.back().second.find("/sub"), std::string::npos);

    const int closeId = ftp.close();
    ASSERT_TRUE(waitDone(log, 4));
    EXPECT_FALSE(log.finished[closeId]);
    EXPECT_TRUE(log.has("state5"));
    EXPECT_EQ(ftp.state(), CkuvFtp::Unconnected);
}

// In active mode the client listens and the server connects back, once for each of the four
// transfers. login without arguments logs in as anonymous.
TEST_P(FtpTest, ActiveModeAndAnonymousLogin)
{
    writeFile(root + "/a.txt", "active data");
    CkuvFtp ftp;
    FtpLog log(&ftp);
    ftp.setTransferMode(CkuvFtp::Active);
    ftp.connectToHost(CkuvString("127.0.0.1"), port);
    ftp.login();
    ftp.list();
    ftp.get(CkuvString("a.txt"));
    ftp.put(CkuvByteArray("active upload"), CkuvString("b.txt"));
    // An upload of no bytes must still go through a data connection and leave a file behind.
    ftp.put(CkuvByteArray(), CkuvString("empty.txt"));
    ASSERT_TRUE(waitDone(log));
    EXPECT_FALSE(log.doneError) << ftp.errorString().toStdString();
    EXPECT_NE(log.entry("a.txt"), nullptr);
    EXPECT_EQ(log.received, CkuvByteArray("active data"));
    EXPECT_EQ(readFile(root + "/b.txt"), "active upload");
    EXPECT_TRUE(kuvtest::exists(root + "/empty.txt"));
    EXPECT_EQ(readFile(root + "/empty.txt"), "");
}

// The first failure ends the whole batch: three commands are queued, yet only one "done" follows,
// and the two behind the failed one never start although they were given ids.
TEST_P(FtpTest, FailingCommandDropsTheQueue)
{
    CkuvFtp ftp;
    FtpLog log(&ftp);
    ftp.connectToHost(CkuvString("127.0.0.1"), port);
    ftp.login(CkuvString("kuv"), CkuvString("secret"));
    ASSERT_TRUE(waitDone(log));
    const int bad = ftp.cd(CkuvString("missing"));
    const int next1 = ftp.mkdir(CkuvString("x"));
    const int next2 = ftp.list();
    ASSERT_TRUE(waitDone(log, 2));
    EXPECT_TRUE(log.doneError);
    EXPECT_TRUE(log.finished[bad]);
    EXPECT_FALSE(log.has("started" + std::to_string(next1)));
    EXPECT_FALSE(log.has("started" + std::to_string(next2)));
    EXPECT_EQ(ftp.error(), CkuvFtp::UnknownError);
    const std::string text = ftp.errorString().toStdString();
    // rfind with position 0 is a test for a prefix. What follows is the server's own wording,
    // which differs between the two servers.
    EXPECT_EQ(text.rfind("CkuvFtp:Changing directory failed:\n", 0), 0u) << text;
    EXPECT_FALSE(kuvtest::exists(root + "/x"));

    // A wrong password fails the login; a download of a missing file fails.
    const int get = ftp.get(CkuvString("nothere.bin"));
    ASSERT_TRUE(waitDone(log, 3));
    EXPECT_TRUE(log.finished[get]);
    EXPECT_EQ(ftp.errorString().toStdString().rfind("CkuvFtp:Downloading file failed:\n", 0), 0u);
}

TEST_P(FtpTest, WrongPasswordAndRefusedHost)
{
    CkuvFtp ftp;
    FtpLog log(&ftp);
    ftp.connectToHost(CkuvString("127.0.0.1"), port);
    const int login = ftp.login(CkuvString("kuv"), CkuvString("wrong"));
    ASSERT_TRUE(waitDone(log));
    EXPECT_TRUE(log.finished[login]);
    EXPECT_EQ(ftp.errorString().toStdString().rfind("CkuvFtp:Login failed:\n", 0), 0u);

    CkuvFtp other;
    FtpLog otherLog(&other);
    const unsigned short closed = freePort();
    const int c = other.connectToHost(CkuvString("127.0.0.1"), closed);
    ASSERT_TRUE(waitDone(otherLog));
    EXPECT_TRUE(otherLog.finished[c]);
    EXPECT_EQ(other.error(), CkuvFtp::ConnectionRefused);
    // This text can be compared in full, because no server reply is part of it.
    EXPECT_EQ(other.errorString(),
              CkuvString("CkuvFtp:Connecting to host failed:\nConnection refused to host 127.0.0.1\n"));
    EXPECT_EQ(other.state(), CkuvFtp::Unconnected);
}

TEST_P(FtpTest, NamesWithLineBreaksAreRefused)
{
    CkuvFtp ftp;
    FtpLog log(&ftp);
    ftp.connectToHost(CkuvString("127.0.0.1"), port);
    ftp.login(CkuvString("kuv"), CkuvString("secret"));
    ASSERT_TRUE(waitDone(log));
    // CR LF, LF alone and CR alone. Sent unchecked, the first would end the MKD line early and
    // make the server read "DELE victim" as a command of its own.
    const char *bad[] = {"a\r\nDELE victim", "b\nx", "c\rx"};
    writeFile(root + "/victim", "keep");
    for (const char *name : bad) {
        const int id = ftp.mkdir(CkuvString(name));
        // Reading log.done before the wait cannot miss the signal, since a queued command starts
        // only once the loop runs.
        ASSERT_TRUE(waitDone(log, log.done + 1));
        EXPECT_TRUE(log.finished[id]) << name;
    }
    // Built from a CkuvChar, because a string literal would end at the NUL.
    CkuvString withNul = CkuvString("d") + CkuvString(CkuvChar(kuint16(0))) + CkuvString("x");
    const int id = ftp.remove(withNul);
    ASSERT_TRUE(waitDone(log, log.done + 1));
    EXPECT_TRUE(log.finished[id]);
    // Raw commands go through the same refusal, although their text is otherwise the caller's own.
    const int raw = ftp.rawCommand(CkuvString("NOOP\r\nDELE victim"));
    ASSERT_TRUE(waitDone(log, log.done + 1));
    EXPECT_TRUE(log.finished[raw]);
    EXPECT_EQ(readFile(root + "/victim"), "keep");
    // The connection is still usable.
    ftp.mkdir(CkuvString("fine"));
    ASSERT_TRUE(waitDone(log, log.done + 1));
    EXPECT_FALSE(log.doneError);
    EXPECT_TRUE(kuvtest::exists(root + "/fine"));
}

TEST_P(FtpTest, FailedLocalWriteFailsTheDownload)
{
    writeFile(root + "/f.txt", "some content");
    CkuvFtp ftp;
    FtpLog log(&ftp);
    ftp.connectToHost(CkuvString("127.0.0.1"), port);
    ftp.login();
    ASSERT_TRUE(waitDone(log));
    CkuvBuffer readOnly;
    // The transfer itself succeeds on the server's side, so the failure has to come from the local
    // device.
    readOnly.open(KUV::ReadOnly); // every write fails
    const int get = ftp.get(CkuvString("f.txt"), &readOnly);
    ASSERT_TRUE(waitDone(log, 2));
    EXPECT_TRUE(log.finished[get]);
    EXPECT_NE(ftp.errorString().toStdString().find("Writing the downloaded data failed"), std::string::npos);
}

// Windows cannot start the Python server as a process of its own.
#if defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(Servers, FtpTest, ::testing::Values(Server::InProcess), serverName);
#else
INSTANTIATE_TEST_SUITE_P(Servers, FtpTest, ::testing::Values(Server::Python, Server::InProcess), serverName);
#endif

// The event loop is never run here, so the commands stay queued and the accessors can be checked
// without any network activity.
TEST(FtpIdleTest, QueueAccessorsAndIds)
{
    CkuvApplicationPlus app;
    CkuvFtp ftp;
    EXPECT_EQ(ftp.currentId(), 0);
    EXPECT_EQ(ftp.currentCommand(), CkuvFtp::None);
    EXPECT_EQ(ftp.currentDevice(), nullptr);
    EXPECT_EQ(ftp.errorString(), CkuvString("Unknown error"));
    EXPECT_FALSE(ftp.hasPendingCommands());
    const int a = ftp.list();
    const int b = ftp.cd(CkuvString("x"));
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(ftp.currentCommand(), CkuvFtp::List);
    EXPECT_TRUE(ftp.hasPendingCommands());
    ftp.clearPendingCommands();
    EXPECT_FALSE(ftp.hasPendingCommands());
}

namespace {
class FtpOfflineTest : public LoopTest {};
} // namespace

TEST_F(FtpOfflineTest, CommandsWithoutConnectionOrSource)
{
    CkuvFtp ftp;
    FtpLog log(&ftp);
    const int closeId = ftp.close();
    ASSERT_TRUE(spinUntil([&] { return log.done == 1; }));
    EXPECT_TRUE(log.finished[closeId]);
    EXPECT_EQ(ftp.error(), CkuvFtp::NotConnected);
    EXPECT_EQ(ftp.errorString(), CkuvString("Not connected"));
    // A close that fails for want of a connection leaves the client in Closing, and the upload
    // below is still accepted from that state.
    EXPECT_EQ(ftp.state(), CkuvFtp::Closing);

    // An upload whose file cannot be opened fails at once.
    CkuvFile missing(CkuvString("/nonexistent/kuv/upload.bin"));
    // The error names the file and not the missing connection, so the source is opened before the
    // connection matters.
    const int put = ftp.put(&missing, CkuvString("x"));
    ASSERT_TRUE(spinUntil([&] { return log.done == 2; }));
    EXPECT_TRUE(log.finished[put]);
    EXPECT_EQ(ftp.errorString(), CkuvString("CkuvFtp: Cannot open the file to upload"));
}
