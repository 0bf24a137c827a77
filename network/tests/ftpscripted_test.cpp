// FTP client against a scripted server, for reply sequences a real server
// does not produce.
#include "kernel/kuvconnection.h"
#include "network/kuvftp.h"
#include "network/kuvurlinfo.h"
#include "kernel/tests/kuvlooptest.h"
#include "network/tests/kuvtestsockets.h"

#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;
using kuvtest::LoopTest;

namespace {

using kuvtest::closeSocket;
using kuvtest::sock;

using kuvtest::connectFrom;
using kuvtest::listenOn;
using kuvtest::sendAll;

// One control connection, answered line by line by a handler on a thread.
class FakeServer {
public:
    // Called on the server's thread with one complete line, its CR LF included.
    typedef std::function<void(FakeServer &, const std::string &)> Handler;

    // The listener is open and port is set before the constructor returns, so a client may connect
    // at once, even if the thread has not reached its accept yet.
    FakeServer(const std::string &greeting, Handler h) : handler(std::move(h))
    {
        listener = listenOn("127.0.0.1", &port);
        // Started in the body and not in the initialiser list, because mutex and received are
        // declared after worker and must exist before the thread uses them. The greeting is
        // copied, since the caller's string may be gone by then.
        worker = std::thread([this, greeting] { run(greeting); });
    }
    ~FakeServer()
    {
        // The order matters: the thread is stopped and joined first, so the sockets are closed
        // only when nothing uses them any more. The join also means that whatever a handler
        // captures by reference must be declared before the server.
        stop = true;
        worker.join();
        closeSocket(listener);
        if (conn >= 0)
            closeSocket(conn);
    }
    // Sends the text exactly as given, so the handler supplies the CR LF and can also send half a
    // line or several replies at once.
    void reply(const std::string &s) { sendAll(conn, s); }
    // Shuts the connection down without closing it. The descriptor stays valid for the thread,
    // which may be waiting on it, and for the destructor, which closes it.
    void hangUp() { kuvtest::shutdownSocket(conn); }
    // Returns a copy made under the lock, because the thread may append while the test is looking.
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    unsigned short port = 0;

private:
    // Waits in short steps, so that the end of the test stops the thread on
    // every system (a blocked accept or recv wakes differently on each).
    bool readable(int fd)
    {
        while (!stop) {
            // 0 means the step passed with nothing to read, so stop is checked again. A negative
            // value is an error and ends the wait with false.
            const int r = kuvtest::waitReadable(fd, 20);
            if (r != 0)
                return r > 0;
        }
        return false;
    }

    void run(const std::string &greeting)
    {
        if (!readable(listener))
            return;
        conn = kuvtest::acceptSocket(listener);
        if (conn < 0)
            return;
        // The greeting arrives in two pieces, split inside a line.
        const size_t half = greeting.size() / 2;
        // "220 hi\r\n" has 8 bytes and goes out as "220 " and "hi\r\n". The pause keeps the pieces
        // apart, so the client has to hold on to an unfinished line until the rest comes.
        sendAll(conn, greeting.substr(0, half));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sendAll(conn, greeting.substr(half));
        std::string buffer;
        char c;
        // Ends when the client closes, on an error, or when the test sets stop. An unfinished last
        // line is not recorded.
        while (readable(conn) && ::recv(sock(conn), &c, 1, 0) == 1) {
            buffer += c;
            if (c != '\n')
                continue;
            {
                // The line is recorded before the handler answers it, so once a client has acted
                // on a reply, lines() already contains the command. The lock is released first,
                // which lets a handler take its time or call lines() itself.
                std::lock_guard<std::mutex> lock(mutex);
                received.push_back(buffer);
            }
            handler(*this, buffer);
            buffer.clear();
        }
    }

    Handler handler;
    int listener = -1;
    // Stays -1 until a client is accepted, which tells the destructor whether there is anything to
    // close.
    int conn = -1;
    // Atomic because the test's thread sets it while the server's thread polls it.
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex mutex;
    std::vector<std::string> received;
};

bool startsWith(const std::string &s, const char *p)
{
    // A line shorter than the prefix simply compares unequal.
    return s.compare(0, std::strlen(p), p) == 0;
}

struct Outcome {
    int done = 0;
    // Holds the result of the latest batch only, whereas names gathers the entries of all
    // listings.
    bool error = false;
    std::vector<std::string> names;
    explicit Outcome(CkuvFtp *f)
    {
        CkuvConnection::connection(f, "done(bool)", nullptr, [this](bool e) {
            ++done;
            error = e;
        });
        CkuvConnection::connection(f, "listInfo(const CkuvUrlInfo&)", nullptr,
                                   [this](const CkuvUrlInfo &i) { names.push_back(i.name().toStdString()); });
    }
};

// Logs in with any USER/PASS.
bool loginLines(FakeServer &s, const std::string &line)
{
    // Returns true when it has answered the line. Handlers call it as their first condition with
    // an empty branch, so only the remaining commands reach their own cases.
    if (startsWith(line, "USER ")) {
        s.reply("331 password please\r\n");
        return true;
    }
    if (startsWith(line, "PASS ")) {
        s.reply("230 in\r\n");
        return true;
    }
    // Not part of logging in, but the client sends TYPE before a listing or a download, so the
    // transfer tests need it answered too.
    if (startsWith(line, "TYPE ")) {
        s.reply("200 type set\r\n");
        return true;
    }
    return false;
}

// A client connected to the scripted server and logged in anonymously.
struct LoggedInClient {
    CkuvFtp ftp;
    // Must come after ftp, because members are initialised in this order and the slots are
    // connected to a finished client.
    Outcome out{&ftp};
    explicit LoggedInClient(unsigned short port)
    {
        // Both calls only queue. The login takes place when the test runs the loop, together with
        // the command the test adds, so all of it ends in a single "done".
        ftp.connectToHost(CkuvString("127.0.0.1"), port);
        ftp.login();
    }
};

class ScriptedFtpTest : public LoopTest {};

} // namespace

TEST_F(ScriptedFtpTest, GreetingRepliesAndPassiveFallback)
{
    // Shared by the handler's calls: PASV opens the listener and LIST uses it. Declared before the
    // server, so they outlive its thread.
    unsigned short dataPort = 0;
    int dataListener = -1;
    FakeServer server("220-Welcome\r\n220-second line\r\n220 ready\r\n", [&](FakeServer &s, const std::string &line) {
        if (startsWith(line, "USER ")) {
            s.reply("6xx not a reply\r\n"); // dropped
            s.reply("331 password please\r\n");
        } else if (startsWith(line, "PASS ")) {
            // A reply opened with "230-" ends only at a line starting with "230 ", so the 999 in
            // between is plain text.
            s.reply("230-Hello\r\n999 inner line\r\n230 logged in\r\n");
        } else if (loginLines(s, line)) {
        } else if (startsWith(line, "EPSV")) {
            // Refused once, after which the client goes on to PASV. It remembers this: the second
            // listing does not try EPSV again.
            s.reply("500 no EPSV here\r\n");
        } else if (startsWith(line, "PASV")) {
            // Listening before the reply goes out, because the client connects as soon as it knows
            // the port. The reply carries the port as two numbers: 50000 becomes 195 and 80, since
            // 195 * 256 + 80 = 50000.
            dataListener = listenOn("127.0.0.1", &dataPort);
            // Names a foreign address: the client must still use this server.
            s.reply("227 Entering Passive Mode (192,168,1,2," + std::to_string(dataPort / 256) + "," +
                    std::to_string(dataPort % 256) + ")\r\n");
        } else if (startsWith(line, "LIST")) {
            s.reply("150 here it comes\r\n");
            const int d = kuvtest::acceptSocket(dataListener);
            // The "total" line must not yield an entry. The name is sent with two spaces and
            // reported with one, as the expected "a b" shows.
            sendAll(d, "total 8\r\n-rw-r--r-- 1 root root 10 Jan 5 2020 a  b\r\n");
            closeSocket(d);
            closeSocket(dataListener);
            s.reply("226 done\r\n");
        } else {
            s.reply("502 what\r\n");
        }
    });
    CkuvFtp ftp;
    Outcome out(&ftp);
    std::vector<int> states;
    CkuvConnection::connection(&ftp, "stateChanged(int)", nullptr, [&](int st) { states.push_back(st); });
    ftp.connectToHost(CkuvString("127.0.0.1"), server.port);
    ftp.login(CkuvString("u"), CkuvString("p"));
    ftp.list();
    ftp.list();
    ASSERT_TRUE(spinUntil([&] { return out.done == 1; }, 20000));
    EXPECT_FALSE(out.error) << ftp.errorString().toStdString();
    EXPECT_EQ(out.names, (std::vector<std::string>{"a b", "a b"}));
    EXPECT_EQ(states.back(), CkuvFtp::LoggedIn);
    const std::vector<std::string> lines = server.lines();
    // Each listing sends its own TYPE and PASV, while EPSV appears only in the first.
    const std::vector<std::string> expected = {"USER u\r\n", "PASS p\r\n", "TYPE A\r\n", "EPSV\r\n", "PASV\r\n",
                                               "LIST\r\n",   "TYPE A\r\n", "PASV\r\n", "LIST\r\n"};
    EXPECT_EQ(lines, expected);
}

TEST_F(ScriptedFtpTest, UserAnsweredWith230SkipsPassword)
{
    FakeServer server("220 hi\r\n", [&](FakeServer &s, const std::string &line) {
        // A 230 straight after USER means the login is complete. A PASS sent anyway would get the
        // 500 and show up in the recorded lines.
        if (startsWith(line, "USER "))
            s.reply("230 no password needed\r\n");
        else
            s.reply("500 unexpected\r\n");
    });
    CkuvFtp ftp;
    Outcome out(&ftp);
    ftp.connectToHost(CkuvString("127.0.0.1"), server.port);
    ftp.login();
    ASSERT_TRUE(spinUntil([&] { return out.done == 1; }, 20000));
    EXPECT_FALSE(out.error);
    EXPECT_EQ(server.lines(), std::vector<std::string>{"USER anonymous\r\n"});
    EXPECT_EQ(ftp.state(), CkuvFtp::LoggedIn);
}

TEST_F(ScriptedFtpTest, ProxyLogin)
{
    FakeServer server("220 proxy\r\n", [&](FakeServer &s, const std::string &line) { loginLines(s, line); });
    CkuvFtp ftp;
    Outcome out(&ftp);
    ftp.setProxy(CkuvString("127.0.0.1"), server.port);
    ftp.connectToHost(CkuvString("ftp.example"), 2100);
    ftp.login(CkuvString("U"), CkuvString("pw"));
    ASSERT_TRUE(spinUntil([&] { return out.done == 1; }, 20000));
    EXPECT_FALSE(out.error) << ftp.errorString().toStdString();
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"USER U@ftp.example:2100\r\n", "PASS pw\r\n"}));
}

TEST_F(ScriptedFtpTest, TruncatedDownloadFails)
{
    int dataListener = -1;
    FakeServer server("220 hi\r\n", [&](FakeServer &s, const std::string &line) {
        if (loginLines(s, line)) {
        } else if (startsWith(line, "SIZE ")) {
            // Announces 100 bytes, of which only 50 follow. The server still reports success with
            // 226, so the client can notice the loss only by comparing the counts.
            s.reply("213 100\r\n");
        } else if (startsWith(line, "EPSV")) {
            unsigned short p = 0;
            dataListener = listenOn("127.0.0.1", &p);
            // An EPSV reply names just the port, between the third and the fourth bar; the host is
            // that of the control connection.
            s.reply("229 Extended (|||" + std::to_string(p) + "|)\r\n");
        } else if (startsWith(line, "RETR ")) {
            s.reply("150 sending\r\n");
            const int d = kuvtest::acceptSocket(dataListener);
            sendAll(d, std::string(50, 'z'));
            closeSocket(d);
            closeSocket(dataListener);
            s.reply("226 done\r\n");
        } else {
            s.reply("500 unexpected\r\n");
        }
    });
    LoggedInClient client(server.port);
    client.ftp.get(CkuvString("file.bin"));
    ASSERT_TRUE(spinUntil([&] { return client.out.done == 1; }, 20000));
    EXPECT_TRUE(client.out.error);
    const std::string error = client.ftp.errorString().toStdString();
    EXPECT_NE(error.find("ended early"), std::string::npos) << error;
}

TEST_F(ScriptedFtpTest, ActiveModeAcceptsOnlyTheServer)
{
    FakeServer server("220 hi\r\n", [&](FakeServer &s, const std::string &line) {
        // Static so that the port read from EPRT is still there when LIST arrives in a later call
        // of the handler.
        static unsigned short clientPort = 0;
        if (loginLines(s, line)) {
        } else if (startsWith(line, "EPRT ")) {
            // EPRT |1|127.0.0.1|port|
            const size_t end = line.rfind('|');
            const size_t start = line.rfind('|', end - 1);
            clientPort = static_cast<unsigned short>(std::stoi(line.substr(start + 1, end - start - 1)));
            s.reply("200 ok\r\n");
        } else if (startsWith(line, "LIST")) {
            s.reply("150 here\r\n");
            const int intruder = connectFrom("127.0.0.2", clientPort);
            if (intruder >= 0) {
                sendAll(intruder, "-rw-r--r-- 1 evil evil 1 Jan 1 2020 evil\r\n");
                // Gives the client time to deal with the first connection before the genuine one
                // arrives. It must go on listening after turning the first away.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                closeSocket(intruder);
            }
            const int d = connectFrom("127.0.0.1", clientPort);
            sendAll(d, "-rw-r--r-- 1 ok ok 1 Jan 1 2020 good\r\n");
            closeSocket(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            s.reply("226 done\r\n");
        } else {
            s.reply("500 unexpected\r\n");
        }
    });
    CkuvFtp ftp;
    Outcome out(&ftp);
    ftp.setTransferMode(CkuvFtp::Active);
    ftp.connectToHost(CkuvString("127.0.0.1"), server.port);
    ftp.login();
    ftp.list();
    ASSERT_TRUE(spinUntil([&] { return out.done == 1; }, 20000));
    EXPECT_FALSE(out.error) << ftp.errorString().toStdString();
    EXPECT_EQ(out.names, std::vector<std::string>{"good"});
}

TEST_F(ScriptedFtpTest, ServerHangingUpFailsTheRunningCommand)
{
    FakeServer *raw = nullptr;
    FakeServer server("220 hi\r\n", [&](FakeServer &s, const std::string &line) {
        if (loginLines(s, line)) {
        } else if (startsWith(line, "MKD ")) {
            raw = &s; // no reply: the test hangs up instead
        }
    });
    CkuvFtp ftp;
    Outcome out(&ftp);
    ftp.connectToHost(CkuvString("127.0.0.1"), server.port);
    ftp.login();
    const int mk = ftp.mkdir(CkuvString("d"));
    std::map<int, bool> finished;
    // Connecting after the commands were queued is early enough, since nothing runs before the
    // loop does.
    CkuvConnection::connection(&ftp, "commandFinished(int, bool)", nullptr,
                               [&](int id, bool e) { finished[id] = e; });
    // USER, PASS and MKD. Waiting for the third line makes sure the hang-up hits mkdir and not the
    // login.
    ASSERT_TRUE(spinUntil([&] { return server.lines().size() == 3; }, 20000));
    server.hangUp();
    ASSERT_TRUE(spinUntil([&] { return out.done == 1; }, 20000));
    EXPECT_TRUE(out.error);
    EXPECT_TRUE(finished[mk]);
    EXPECT_EQ(ftp.error(), CkuvFtp::NotConnected);
    EXPECT_EQ(ftp.state(), CkuvFtp::Unconnected);
    (void)raw;
}

namespace {
// Ends the program when a test hangs, so that a spinning loop fails the run.
class Watchdog {
public:
    // The thread starts in the initialiser list, which works only because worker is the last
    // member: mutex, cond and done are ready before it runs.
    explicit Watchdog(int seconds)
        : worker([this, seconds] {
              std::unique_lock<std::mutex> lock(mutex);
              // False only if the time has passed and done is still unset. The condition is
              // checked before the first wait too, so a test that ends before the thread gets
              // going is not missed.
              if (!cond.wait_for(lock, std::chrono::seconds(seconds), [this] { return done; })) {
                  std::fprintf(stderr, "watchdog: the test hung\n");
                  // A client spinning inside a slot never returns to the loop, so the time limit
                  // of spinUntil cannot fire. Only another thread can end the run then.
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the lock, so it cannot fall between the thread's check and its going to
            // sleep, where the notification would be lost and the join would last the full time.
            done = true;
        }
        cond.notify_all();
        worker.join();
    }

private:
    std::mutex mutex;
    std::condition_variable cond;
    bool done = false;
    std::thread worker;
};
} // namespace

TEST_F(ScriptedFtpTest, ServerHangingUpInsideAReplyEndsTheCommand)
{
    // None of these is a complete reply: two leave a "257-" block open, one of them with an empty
    // line in it, one stops inside a later line, and one has no line end at all. The command can
    // end only through the lost connection.
    for (const char *partial : {"257-made\r\n", "257-made\r\n257-more\r\nhalf a li", "257", "257-made\r\n\r\n"}) {
        SCOPED_TRACE(partial);
        // Declared before the server, so it is destroyed after it and also covers the joining of
        // the server's thread. Its 60 seconds leave room for the wait below to fail by itself
        // first.
        Watchdog watchdog(60);
        FakeServer server("220 hi\r\n", [&](FakeServer &s, const std::string &line) {
            if (loginLines(s, line)) {
            } else if (startsWith(line, "MKD ")) {
                s.reply(partial);
                // Lets the client read the partial reply before the hang-up, so the two reach it
                // as separate events.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                s.hangUp();
            }
        });
        LoggedInClient client(server.port);
        client.ftp.mkdir(CkuvString("d"));
        ASSERT_TRUE(spinUntil([&] { return client.out.done == 1; }, 20000));
        EXPECT_TRUE(client.out.error);
        EXPECT_EQ(client.ftp.error(), CkuvFtp::NotConnected);
        EXPECT_EQ(client.ftp.state(), CkuvFtp::Unconnected);
    }
}

TEST_F(ScriptedFtpTest, ServerHangingUpWithRepliesBufferedEndsTheCommand)
{
    Watchdog watchdog(60);
    int dataListener = -1, data = -1;
    FakeServer server("220 hi\r\n", [&](FakeServer &s, const std::string &line) {
        if (loginLines(s, line)) {
        } else if (startsWith(line, "EPSV")) {
            unsigned short p = 0;
            dataListener = listenOn("127.0.0.1", &p);
            s.reply("229 Extended (|||" + std::to_string(p) + "|)\r\n");
        } else if (startsWith(line, "LIST")) {
            // Returns once the client has connected for data, which it does on the EPSV reply, so
            // the listing is on its way before the 150. The connection is then kept open on
            // purpose.
            data = kuvtest::acceptSocket(dataListener);
            sendAll(data, "-rw-r--r-- 1 ok ok 1 Jan 1 2020 good\r\n");
            // the end of the transfer and more, while the data connection
            // is still open; then the control connection goes
            s.reply("150 here\r\n226 done\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Replies that belong to no command any more, left for the client to hold when the
            // connection goes.
            s.reply("226-more\r\n226 again\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            s.hangUp();
        } else {
            s.reply("500 unexpected\r\n");
        }
    });
    LoggedInClient client(server.port);
    client.ftp.list();
    // the transfer was reported complete before the hang-up: the listing ends
    // as it is, and the lines after it are given up with the connection
    ASSERT_TRUE(spinUntil([&] { return client.out.done == 1 && client.ftp.state() == CkuvFtp::Unconnected; }, 20000));
    // The handler leaves both sockets open, so they are closed here; -1 means it never got as far
    // as opening them.
    if (data >= 0)
        closeSocket(data);
    if (dataListener >= 0)
        closeSocket(dataListener);
}
