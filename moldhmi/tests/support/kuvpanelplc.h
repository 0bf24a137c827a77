#pragma once
// The panel's machine side for tests: a loopback PLC that answers the
// panel's line-status requests with "online" and keeps the write-parameter
// frames it receives, a link description pointing at it, and rows counted
// in the panel's database.db.

#include "kernel/thread/kuvmutex.h"
#include "plccommon/tests/support/kuvplcpeer.h"

#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kuvpanel {

using kuvplctest::Bytes;
using kuvplctest::PlcPeer;
using Zarvik::CkuvMutex;
using Zarvik::CkuvMutexLocker;

// The PLC's side: answers every line-status request with "online" and
// keeps the write-parameter frames it receives.
class PlcResponder {
public:
    explicit PlcResponder(unsigned short panelPort)
        : m_panelPort(panelPort), m_thread([this] { run(); })
    {
    }
    ~PlcResponder()
    {
        m_stop = true;
        m_thread.join();
    }
    unsigned short port() const { return m_peer.port(); }
    unsigned short panelPort() const { return m_panelPort; }
    void send(const Bytes &frame) { m_peer.send(frame, m_panelPort); }
    std::vector<Bytes> writes()
    {
        CkuvMutexLocker l(&m_mutex);
        return m_writes;
    }

private:
    void run()
    {
        while (!m_stop) {
            const Bytes f = m_peer.receive(50);
            if (f.size() < 10)
                continue;
            const unsigned short type = PlcPeer::get16(f, 4);
            if (type == 7)
                m_peer.send(PlcPeer::lineStatus(3), m_panelPort);
            else if (type == 3) {
                CkuvMutexLocker l(&m_mutex);
                m_writes.push_back(f);
            }
        }
    }

    PlcPeer m_peer;
    unsigned short m_panelPort;
    std::atomic<bool> m_stop{false};
    CkuvMutex m_mutex;
    std::vector<Bytes> m_writes;
    std::thread m_thread;
};

// The link description for a panel whose PLC is `plc`: the line-status
// request and the two overview values the panel reads.
inline std::string panelLinkDescription(const PlcResponder &plc)
{
    return kuvplctest::description(plc.port(), plc.panelPort(),
                                   ", {\"Type\": {\"ID\": 7, \"CycleTime\": 900}}"
                                   ", {\"Type\": {\"ID\": 1, \"CycleTime\": 100, \"DataIDList\": [1107296654, 536871063]}}");
}

// A port free a moment ago, for the panel's end of the link.
inline unsigned short freePanelPort()
{
    PlcPeer probe;
    return probe.port();
}

inline int countRows(const std::string &sql)
{
    sqlite3 *db = nullptr;
    int n = -1;
    if (sqlite3_open_v2("database.db", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

} // namespace kuvpanel
