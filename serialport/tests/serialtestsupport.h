#pragma once
// A pseudo-terminal pair stands in for a serial line: the port opens the
// subsidiary side by its path, the test talks through the controlling side.

#include "kernel/tests/kuvlooptest.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace kuvserialtest {

class PtyPair {
public:
    PtyPair()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const char *name = ::ptsname(m_master);
        if (name)
            m_path = name;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0 && !m_path.empty(); }
    const std::string &path() const { return m_path; }
    int master() const { return m_master; }
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    // Writes everything, waiting for room where the line is full.
    bool send(const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += size_t(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                pollfd p{m_master, POLLOUT, 0};
                if (::poll(&p, 1, 5000) <= 0)
                    return false;
            }
        }
        return true;
    }
    // What the port has sent so far, without waiting.
    std::string drain()
    {
        std::string out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, size_t(n));
        }
        return out;
    }
    // Reads until size bytes came or nothing more arrives within a while.
    std::string receive(size_t size)
    {
        std::string out;
        while (out.size() < size) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            const std::string more = drain();
            if (more.empty())
                break;
            out += more;
        }
        return out;
    }
    bool hasPendingOutput()
    {
        pollfd p{m_master, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    }

private:
    int m_master = -1;
    std::string m_path;
};

// The network tests' event-loop fixture with a pair ready.
class SerialPortLoop : public kuvtest::LoopTest {
protected:
    void SetUp() override
    {
        kuvtest::LoopTest::SetUp();
        ASSERT_TRUE(pty.isValid());
    }
    PtyPair pty;
};

} // namespace kuvserialtest
