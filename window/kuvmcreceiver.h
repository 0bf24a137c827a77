#pragma once
// The thread that polls the input fifo of the input process every 10 ms and
// hands key and pointer records to the window-system server.

#include "kernel/kuvglobal.h"
#include "kernel/messaging/kuvshmfifo.h"
#include "kernel/tools/kuvpoint.h"

namespace Zarvik {

class KUV_EXPORT CkuvMCReceiver {
public:
    enum RecordType { KeyRecord = 8, PointerRecord = 9 };

    // Starts the thread on the fifo of `key`; returns the thread-creation
    // result (0 on success).
    static int createKuvmcReceiver(int key = KUV_SHMFIFO_DEFAULT_KEY);
    // Ends the thread and lets go of the fifo; the application calls it
    // before the server goes away.
    static void stopKuvmcReceiver();
    static bool isRunning();

    // Hands one record to the server; false for a type that is ignored or a
    // block too short for its type.
    static bool dispatchRecord(int type, const unsigned char *block, int length);

    // Set when an interrupt signal asked the program to end.
    static bool interruptRequested();
    static void clearInterrupt();
    // The fd written on an interrupt to wake the GUI thread (-1 for none).
    static void setWakeFd(int fd);

    static CkuvPoint mousePos;

private:
    static void *processKuvmcReceiver(void *);
};

} // namespace Zarvik
