#pragma once
// The thread that reads the input fifo of the input process and hands key
// and pointer records to the window-system server: one record per poll, a
// poll every 10 ms. The GUI thread is not woken for a record; it takes it on
// its next pass.

#include "kernel/kuvglobal.h"
#include "kernel/messaging/kuvshmfifo.h"
#include "kernel/tools/kuvpoint.h"

namespace Zarvik {

class KUV_EXPORT CkuvMCReceiver {
public:
    enum RecordType { KeyRecord = 8, PointerRecord = 9 };

    // Starts the thread on the fifo of `key`; returns the thread-creation
    // result (0 on success).
    static int createKuvmcReceiver(int key = kuv_shmfifo_key());
    // Makes this process the one reader of the fifo of `key`
    // (kuv_shmfifo_claim); false when another process owns it, described in
    // *owner. Without a usable lock file the receiver runs unclaimed. The
    // claim is kept until stopKuvmcReceiver.
    static bool claimFifo(int key, kuv_shmfifo_owner *owner = nullptr);
    // Ends the thread, returning once it has ended, and lets go of the
    // fifo; the application calls it before the server goes away.
    static void stopKuvmcReceiver();
    static bool isRunning();

    // Hands one record to the server; false for a type that is ignored or a
    // block too short for its type.
    static bool dispatchRecord(int type, const unsigned char *block, int length);
    // The same from another input source of this process (the desktop
    // window a display shows the screen in); as for a record from the fifo,
    // the GUI thread takes it on its next pass.
    static bool feedRecord(int type, const unsigned char *block, int length);

    // The fifo could not be opened at the application's start: the program
    // runs without touch and key input (and should say so on its screen).
    static bool inputFailure();

    // Set when an interrupt (SIGINT) or a service stop (SIGTERM) asked the
    // program to end; the receiver handles both from the application's start
    // to its end.
    static bool interruptRequested();
    static void clearInterrupt();
    // The fd written on an interrupt to wake the GUI thread (-1 for none).
    static void setWakeFd(int fd);

    // The thread body that createKuvmcReceiver starts: polls until
    // stopKuvmcReceiver, so that the server it calls outlives it.
    static void *processKuvmcReceiver(void *);

    static CkuvPoint mousePos;
};

} // namespace Zarvik
