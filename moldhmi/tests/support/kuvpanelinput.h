#pragma once
// The operator's side of the panel for tests: pointer and key records put
// into the panel's input fifo the way the input process puts them. A put
// waits (bounded) for the fifo's one slot; `idle` runs while it waits, so a
// test whose own event loop reads the fifo keeps it turning.

#include "kernel/messaging/kuvshmfifo.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace kuvpanel {

class FifoInput {
public:
    enum { KeyRecord = 8, PointerRecord = 9 };

    explicit FifoInput(int key, std::function<void()> idle = nullptr)
        : m_fifo(Zarvik::kuv_shmfifo_init(key)), m_idle(std::move(idle))
    {
    }
    ~FifoInput() { Zarvik::kuv_shmfifo_destroy(m_fifo); }
    FifoInput(const FifoInput &) = delete;
    FifoInput &operator=(const FifoInput &) = delete;

    bool isOpen() const { return m_fifo != nullptr; }

    bool pointer(int x, int y, int state)
    {
        unsigned char block[Zarvik::KUV_SHMFIFO_DATA_SIZE] = {};
        putLE32(block, x);
        putLE32(block + 4, y);
        putLE32(block + 12, state);
        return put(PointerRecord, block);
    }
    // A press and a release at one point.
    bool tap(int x, int y) { return pointer(x, y, 1) && pointer(x, y, 0); }
    bool key(int code, bool press, int character = 0)
    {
        unsigned char block[Zarvik::KUV_SHMFIFO_DATA_SIZE] = {};
        putLE32(block, code);
        putLE32(block + 4, press ? 1 : 0);
        block[14] = character & 0xff;
        block[15] = (character >> 8) & 0xff;
        return put(KeyRecord, block);
    }

private:
    static void putLE32(unsigned char *p, int v)
    {
        const unsigned u = static_cast<unsigned>(v);
        for (int i = 0; i < 4; ++i)
            p[i] = (u >> (8 * i)) & 0xff;
    }
    bool put(int type, const unsigned char *block)
    {
        if (!m_fifo)
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Zarvik::kuv_shmfifo_put(m_fifo, type, block)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (m_idle)
                m_idle();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    Zarvik::kuv_shmfifo *m_fifo;
    std::function<void()> m_idle;
};

} // namespace kuvpanel
