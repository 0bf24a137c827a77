/*
 * The constructor opens the listener and starts acceptLoop, which gives each accepted connection a
 * Session on its own thread. Session::run splits every line into a verb and an argument and, apart
 * from QUIT and the login check, hands them to command. A transfer takes two steps: PASV, EPSV,
 * PORT or EPRT leaves either dataListener or activePort set, and the next LIST, RETR or STOR uses
 * that up in openData. Client file names go through virtualPath and real to reach the served
 * folder. Waits for incoming connections and bytes go through readable, which watches m_stop, so
 * the destructor can join the threads.
 */
#pragma once
// A loopback FTP server inside the test process, serving one folder: user
// "kuv" (password "secret") and anonymous, both with full rights. It answers
// as the Python server of the tests does where the client tests look (the
// reply codes, SIZE refused in ASCII mode, Unix listings), so that the client
// tests run where no Python server can be started beside them (Windows).
// Threads: the listening thread and one thread per control connection; the
// object's owner only starts and ends them. Nothing is shared between the
// sessions but the folder and the stop flag.

#include "network/tests/kuvtestsockets.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kuvtest {

class FtpTestServer {
public:
    explicit FtpTestServer(const std::string &root) : m_root(root)
    {
        m_listener = listenOn("127.0.0.1", &m_port);
        // The thread starts in the body rather than in an initialiser, because acceptLoop uses
        // m_stop and m_sessions, which are declared after m_listener and must be constructed
        // first. After a failed listenOn no thread exists and m_acceptor stays unjoinable.
        if (m_listener != -1)
            m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~FtpTestServer()
    {
        // The order matters: the flag ends the loops, joining the acceptor guarantees that
        // m_sessions no longer grows, and only then can the list be walked and joined.
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread &t : m_sessions)
            t.join();
        // Closed last, since the accepting thread polls this descriptor until it has been joined.
        if (m_listener != -1)
            closeSocket(m_listener);
    }
    // The threads hold this and references to the server, so the object has to stay at one
    // address; deleting the copies also keeps moves from being generated.
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    // The port it listens on, 0 when it could not listen.
    unsigned short port() const { return m_listener == -1 ? 0 : m_port; }

private:
    // Waits in short steps for fd to become readable, so that the end of the
    // test stops every thread; false when stopped or failed.
    bool readable(int fd, int timeoutMs = -1) const
    {
        // A negative timeoutMs waits until data or the stop flag. Otherwise each step counts as 20
        // ms, so 10000 allows 500 polls, and 0 returns false without polling once.
        for (int waited = 0; !m_stop && (timeoutMs < 0 || waited < timeoutMs); waited += 20) {
            const int r = waitReadable(fd, 20);
            if (r != 0)
                return r > 0;
        }
        return false;
    }

    void acceptLoop()
    {
        // A finished session's thread stays in m_sessions until the destructor joins it.
        while (readable(m_listener)) {
            const int conn = acceptSocket(m_listener);
            // The Session is a temporary inside the thread's lambda, so its destructor closes the
            // control connection as soon as run returns.
            if (conn != -1)
                m_sessions.emplace_back([this, conn] { Session(*this, conn).run(); });
        }
    }

    // Each object is used by its own thread alone, so its fields need no lock. As a nested class
    // it may use the server's private m_root and readable, and its reference stays valid because
    // the server joins all sessions before it goes.
    class Session {
    public:
        Session(const FtpTestServer &server, int conn) : s(server), control(conn) {}
        ~Session()
        {
            // Frees a passive listener left over when the client leaves after PASV or EPSV without
            // starting a transfer.
            closeData();
            closeSocket(control);
        }

        void run()
        {
            reply("220 kuv test server ready.");
            std::string line;
            while (readLine(&line)) {
                const size_t space = line.find(' ');
                // Without a space, find gives npos and substr takes the whole line. Only the first
                // space splits, so "retr a b.txt" becomes the verb RETR and the argument "a
                // b.txt".
                std::string verb = line.substr(0, space);
                // The cast is needed because toupper is undefined for negative char values other
                // than EOF.
                for (char &c : verb)
                    c = char(std::toupper(static_cast<unsigned char>(c)));
                const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
                if (verb == "QUIT") {
                    reply("221 Goodbye.");
                    return;
                }
                if (!loggedIn && verb != "USER" && verb != "PASS")
                    reply("530 Log in with USER and PASS first.");
                else
                    command(verb, arg);
            }
        }

    private:
        void reply(const std::string &text) { sendAll(control, text + "\r\n"); }

        // Reads one byte at a time, so nothing past the line feed is taken and no buffer has to
        // survive between calls. A last line without a line feed is dropped when the connection
        // ends.
        bool readLine(std::string *line)
        {
            line->clear();
            char c;
            while (s.readable(control) && ::recv(sock(control), &c, 1, 0) == 1) {
                if (c == '\n') {
                    if (!line->empty() && line->back() == '\r')
                        line->pop_back();
                    return true;
                }
                *line += c;
            }
            return false;
        }

        // The absolute name of arg in the served tree ("/a/b"), ".." kept
        // inside it.
        std::string virtualPath(const std::string &arg) const
        {
            // With cwd "/a/b", the argument "../c" gives "/a/b/../c", the parts a and c, and so
            // "/a/c". In the root the join yields a double slash, whose empty piece is skipped
            // below.
            const std::string whole = !arg.empty() && arg[0] == '/' ? arg : cwd + "/" + arg;
            std::vector<std::string> parts;
            std::stringstream in(whole);
            for (std::string part; std::getline(in, part, '/');) {
                if (part == "..") {
                    // At the root there is nothing to pop, so "/../x" becomes "/x".
                    if (!parts.empty())
                        parts.pop_back();
                } else if (!part.empty() && part != ".") {
                    parts.push_back(part);
                }
            }
            std::string out;
            for (const std::string &p : parts)
                out += "/" + p;
            return out.empty() ? "/" : out;
        }
        std::filesystem::path real(const std::string &arg) const
        {
            // Joined as strings on purpose: virtualPath starts with a slash, and path's operator/
            // would let an absolute right side replace the root.
            return std::filesystem::path(s.m_root + virtualPath(arg));
        }

        // Listens for the client's data connection (passive modes).
        bool listenForData()
        {
            // A new passive command replaces the previous setting, whichever mode it was, without
            // leaking its listener.
            closeData();
            dataListener = listenOn("127.0.0.1", &dataPort);
            return dataListener != -1;
        }
        // Resets both modes, which keeps the rule that at most one of dataListener and activePort
        // is set.
        void closeData()
        {
            if (dataListener != -1)
                closeSocket(dataListener);
            dataListener = -1;
            activePort = 0;
        }
        // The data connection the last PASV/EPSV/PORT/EPRT set up; -1 with
        // the reply sent when there is none.
        int openData()
        {
            int fd = -1;
            if (dataListener != -1) {
                // A passive client gets ten seconds to connect before the 425 reply.
                if (s.readable(dataListener, 10000))
                    fd = acceptSocket(dataListener);
            } else if (activePort != 0) {
                fd = connectFrom("127.0.0.1", activePort);
            }
            // The setting is spent whether or not the connection came up, so a second transfer
            // without a new PASV or PORT gets 425. An accepted fd is independent of the listener
            // and stays open.
            closeData();
            if (fd == -1)
                reply("425 Can't open data connection.");
            return fd;
        }
        // Sends bytes on a new data connection and closes it.
        void sendData(const std::string &bytes)
        {
            // Opened before the 150 reply, so a client sees either 425 or 150 with a final reply,
            // never both openings.
            const int fd = openData();
            if (fd == -1)
                return;
            reply("150 File status okay. About to open data connection.");
            const bool sent = sendAll(fd, bytes);
            // The transfer carries no length; closing the connection is what tells the client that
            // the data is complete.
            closeSocket(fd);
            reply(sent ? "226 Transfer complete." : "426 Transfer aborted.");
        }

        static std::string readAll(const std::filesystem::path &file)
        {
            std::ifstream in(file, std::ios::binary);
            std::stringstream data;
            data << in.rdbuf();
            return data.str();
        }

        // The port of an active data connection the client asks for; 0 when
        // it names another address than the client's own (127.0.0.1) or is
        // malformed.
        static unsigned activeTarget(const std::string &verb, const std::string &arg)
        {
            if (verb == "PORT") {
                unsigned a[6] = {};
                const bool ok = std::sscanf(arg.c_str(), "%u,%u,%u,%u,%u,%u", a, a + 1, a + 2, a + 3, a + 4, a + 5) == 6;
                // The shift binds tighter than the or: "127,0,0,1,195,80" gives 195 * 256 + 80 =
                // 50000. Both port bytes must be below 256 to keep the two halves apart.
                return ok && a[0] == 127 && a[1] == 0 && a[2] == 0 && a[3] == 1 && a[4] < 256 && a[5] < 256
                           ? a[4] << 8 | a[5]
                           : 0;
            }
            // EPRT |1|127.0.0.1|port|, any delimiter
            std::vector<std::string> fields;
            if (!arg.empty()) {
                std::stringstream in(arg.substr(1));
                for (std::string f; std::getline(in, f, arg[0]);)
                    fields.push_back(f);
            }
            unsigned port = 0;
            if (fields.size() < 3 || fields[0] != "1" || fields[1] != "127.0.0.1" ||
                std::sscanf(fields[2].c_str(), "%u", &port) != 1)
                return 0;
            return port;
        }

        std::string listing(const std::filesystem::path &dir) const
        {
            std::string out;
            std::error_code ec;
            // If the folder cannot be opened, ec makes this the end iterator and the listing is
            // empty.
            for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
                const bool folder = entry.is_directory(ec);
                char line[512];
                // Only the type, size and name vary; the link count, owner and date are constants,
                // and folders show size 0.
                std::snprintf(line, sizeof line, "%s   1 kuv      kuv      %10llu Jan 01  2020 %s\r\n",
                              folder ? "drwxr-xr-x" : "-rw-r--r--",
                              folder ? 0ULL : static_cast<unsigned long long>(entry.file_size(ec)),
                              entry.path().filename().string().c_str());
                out += line;
            }
            return out;
        }

        void command(const std::string &verb, const std::string &arg)
        {
            namespace fs = std::filesystem;
            // The filesystem calls below take ec, so a failure turns into an FTP reply instead of
            // an exception that would end the process from a session thread.
            std::error_code ec;
            if (verb == "USER") {
                user = arg;
                // A new USER logs the session out until PASS succeeds. Anonymous then gets in with
                // any password.
                loggedIn = false;
                reply("331 Username ok, send password.");
            } else if (verb == "PASS") {
                loggedIn = user == "anonymous" || (user == "kuv" && arg == "secret");
                reply(loggedIn ? "230 Login successful." : "530 Authentication failed.");
            } else if (verb == "TYPE") {
                const bool a = arg == "A" || arg == "a", i = arg == "I" || arg == "i";
                // "A" sets the flag, "I" clears it, and an unsupported type leaves it as it was.
                // Only SIZE reads it; transfers send the bytes unchanged in either mode.
                ascii = a || (!i && ascii);
                reply(a || i ? "200 Type set to: " + std::string(a ? "ASCII." : "Binary.") : "504 Unsupported type.");
            } else if (verb == "PASV" || verb == "EPSV") {
                // Port 50000 is announced as 50000 by EPSV and as 195,80 by PASV, high byte first.
                if (!listenForData())
                    reply("425 Can't open data connection.");
                else if (verb == "EPSV")
                    reply("229 Entering extended passive mode (|||" + std::to_string(dataPort) + "|).");
                else
                    reply("227 Entering passive mode (127,0,0,1," + std::to_string(dataPort >> 8) + "," +
                          std::to_string(dataPort & 0xFF) + ").");
            } else if (verb == "PORT" || verb == "EPRT") {
                const unsigned p = activeTarget(verb, arg);
                closeData();
                // Zero is activeTarget's refusal, and the upper bound keeps the cast from
                // wrapping, as 65557 would become 21. Since closeData ran before, a refused
                // command also cancels the earlier setting.
                if (p > 0 && p < 65536) {
                    activePort = static_cast<unsigned short>(p);
                    reply("200 Active data connection established.");
                } else {
                    reply("501 Rejected data connection to a foreign address.");
                }
            } else if (verb == "LIST") {
                // An argument such as "-la" is taken as options for a listing of the current
                // folder, which the empty string resolves to.
                const fs::path dir = real(arg.empty() || arg[0] == '-' ? std::string() : arg);
                if (fs::is_directory(dir, ec))
                    sendData(listing(dir));
                else
                    reply("550 No such file or directory.");
            } else if (verb == "CWD") {
                if (fs::is_directory(real(arg), ec)) {
                    // Storing the normalised form keeps cwd absolute and free of ".." for later
                    // joins.
                    cwd = virtualPath(arg);
                    reply("250 \"" + cwd + "\" is the current directory.");
                } else {
                    reply("550 No such file or directory.");
                }
            } else if (verb == "PWD") {
                reply("257 \"" + cwd + "\" is the current directory.");
            } else if (verb == "SIZE") {
                if (ascii)
                    reply("550 SIZE not allowed in ASCII mode.");
                else if (fs::is_regular_file(real(arg), ec))
                    reply("213 " + std::to_string(fs::file_size(real(arg), ec)));
                else
                    reply("550 No such file or directory.");
            } else if (verb == "RETR") {
                if (fs::is_regular_file(real(arg), ec))
                    sendData(readAll(real(arg)));
                else
                    reply("550 No such file or directory.");
            } else if (verb == "ALLO") {
                reply("202 No storage allocation necessary.");
            } else if (verb == "STOR") {
                // The file is created or emptied before the data connection opens, so a 425 leaves
                // an empty file behind.
                std::ofstream out(real(arg), std::ios::binary | std::ios::trunc);
                if (!out) {
                    reply("550 Cannot create the file.");
                    return;
                }
                const int fd = openData();
                if (fd == -1)
                    return;
                reply("150 File status okay. About to open data connection.");
                char buf[65536];
                int n;
                // The client ends an upload by closing its side, which makes recv return 0.
                while (s.readable(fd) && (n = int(::recv(sock(fd), buf, sizeof buf, 0))) > 0)
                    out.write(buf, n);
                closeSocket(fd);
                // Closing flushes the stream's buffer, so a write error that shows up only then
                // still reaches the test of out below.
                out.close();
                reply(out ? "226 Transfer complete." : "451 Writing the file failed.");
            } else if (verb == "DELE") {
                // The type check matters because fs::remove would also delete an empty folder.
                const bool ok = fs::is_regular_file(real(arg), ec) && fs::remove(real(arg), ec);
                reply(ok ? "250 File removed." : "550 No such file or directory.");
            } else if (verb == "MKD") {
                // Returns false for a folder that already exists, and does not create missing
                // parents; both cases get 550.
                if (fs::create_directory(real(arg), ec))
                    reply("257 \"" + virtualPath(arg) + "\" directory created.");
                else
                    reply("550 Cannot create the directory.");
            } else if (verb == "RMD") {
                // remove is not recursive, so a folder with contents stays and gets 550.
                const bool ok = fs::is_directory(real(arg), ec) && fs::remove(real(arg), ec);
                reply(ok ? "250 Directory removed." : "550 Cannot remove the directory.");
            } else if (verb == "RNFR") {
                // Kept as an absolute name, so a CWD between RNFR and RNTO does not change what is
                // renamed.
                renameFrom = fs::exists(real(arg), ec) ? virtualPath(arg) : std::string();
                reply(renameFrom.empty() ? "550 No such file or directory." : "350 Ready for destination name.");
            } else if (verb == "RNTO") {
                if (renameFrom.empty()) {
                    reply("503 Bad sequence of commands: use RNFR first.");
                    return;
                }
                fs::rename(real(renameFrom), real(arg), ec);
                // Cleared after success and failure alike; each RNTO needs its own RNFR.
                renameFrom.clear();
                reply(ec ? "550 Renaming failed." : "250 Renaming ok.");
            } else if (verb == "NOOP") {
                reply("200 I successfully done nothin'.");
            } else if (verb == "ABOR") {
                // Commands run one after another on this thread, so a transfer is already over
                // when ABOR is read; what remains to drop is a pending data setting.
                closeData();
                reply("225 ABOR command successful.");
            } else {
                reply("500 Command \"" + verb + "\" not understood.");
            }
        }

        const FtpTestServer &s;
        const int control;
        std::string user;
        bool loggedIn = false;
        bool ascii = true;
        std::string cwd = "/";
        std::string renameFrom;
        int dataListener = -1;
        unsigned short dataPort = 0;
        unsigned short activePort = 0;
    };

    const std::string m_root;
    int m_listener = -1;
    unsigned short m_port = 0;
    // Atomic because the destructor writes it while the accepting and session threads poll it.
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::list<std::thread> m_sessions; // touched by the accepting thread, then by the destructor after its join
};

} // namespace kuvtest
