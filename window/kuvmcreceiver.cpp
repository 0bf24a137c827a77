#include "window/kuvmcreceiver.h"

#include "kernel/thread/kuvmutex.h"
#include "window/kuvwindowsystemserver.h"
#include "window/platform/kuvservicestop_p.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Zarvik {

CkuvPoint CkuvMCReceiver::mousePos;

namespace {
std::atomic<bool> running{false};
std::atomic<bool> stopRequested{false};
int fifoKey = KUV_SHMFIFO_DEFAULT_KEY;
kuv_shmfifo *fifo = nullptr;
int claim = -1;
int claimKey = 0;
std::atomic<bool> inputFailed{false};
// Records of other input sources reach the server only from the receiver's
// start to its stop, which waits for one being handed over.
CkuvMutex feedMutex;
bool feedOpen = false;

// The receiver thread, joined by the stop (valid while running).
pthread_t receiverThread;

volatile sig_atomic_t interruptFlag = 0;
volatile sig_atomic_t wakeFd = -1;
bool handlerInstalled = false;
kuv_signal_handler previousHandler = SIG_DFL;

// Only async-signal-safe work here: the GUI thread ends the program.
// A second interrupt or service stop before the program ended (a hang in
// start-up, say) ends the process the default way.
void onInterrupt(int signal)
{
    if (interruptFlag) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    interruptFlag = 1;
    // The GUI thread ends the program on its next pass: wake it.
    const int fd = wakeFd;
    if (fd >= 0)
        kuvservicestop::wake(fd);
}

kint32 le32(const unsigned char *p)
{
    return kint32(kuint32(p[0]) | kuint32(p[1]) << 8 | kuint32(p[2]) << 16 | kuint32(p[3]) << 24);
}
} // namespace

bool CkuvMCReceiver::interruptRequested() { return interruptFlag != 0; }
void CkuvMCReceiver::clearInterrupt() { interruptFlag = 0; }
void CkuvMCReceiver::setWakeFd(int fd) { wakeFd = fd; }
bool CkuvMCReceiver::isRunning() { return running; }
bool CkuvMCReceiver::inputFailure() { return inputFailed; }

bool CkuvMCReceiver::dispatchRecord(int type, const unsigned char *b, int length)
{
    if (type == KeyRecord && length >= 16) {
        const int character = kint16(kuint16(b[14] | b[15] << 8));
        if (kuvServer)
            kuvServer->processKeyEvent(character, le32(b), le32(b + 8), le32(b + 4) != 0, b[12] != 0);
        return true;
    }
    if (type == PointerRecord && length >= 16) {
        mousePos = CkuvPoint(le32(b), le32(b + 4));
        if (kuvServer)
            kuvServer->sendMouseEvent(mousePos, le32(b + 12), 0);
        return true;
    }
    return false;
}

bool CkuvMCReceiver::feedRecord(int type, const unsigned char *block, int length)
{
    CkuvMutexLocker<CkuvMutex> l(&feedMutex);
    return feedOpen && dispatchRecord(type, block, length);
}

static void setFeedOpen(bool open)
{
    CkuvMutexLocker<CkuvMutex> l(&feedMutex);
    feedOpen = open;
}

void *CkuvMCReceiver::processKuvmcReceiver(void *)
{
    // The stop joins the thread: it returns only once the thread's own
    // exit work (thread-local objects, key destructors, the runtime's) is
    // done. A detached thread could still be in it when the process exits,
    // which on Windows ends it wherever it is, perhaps holding a lock that
    // the exit needs. A cancel is taken only while it sleeps; anywhere else
    // it could leave the fifo's, the server's or the client queue's lock
    // taken.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
    // The interrupt belongs to the GUI thread's orderly shutdown.
    kuvservicestop::keepOffThisThread();
    unsigned char block[KUV_SHMFIFO_DATA_SIZE];
    // One record per poll, and a poll every 10 ms whether or not one was
    // there: a writer retries its put until the slot is free. The GUI thread
    // is not woken; it takes the records on its next pass, the application's
    // timer bringing one at the latest.
    enum { PollMs = 10, RecoverEveryMs = 1000 };
    int polls = 0;
    while (!stopRequested) {
        // The get says how much it took: a record taken is handed on whole
        // even when a peer keeps the lock right after. One not taken (the
        // lock kept) stays in the fifo for the next poll.
        int type = 0;
        int size = 0;
        if (kuv_shmfifo_get(fifo, &type, block, &size) == 1)
            dispatchRecord(type, block, size);
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
        timespec ts = {0, PollMs * 1000 * 1000};
        nanosleep(&ts, nullptr);
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        // Another program removed semaphores of the fifo (one on a key next
        // to ours, or by hand): this reader owns the fifo and makes them
        // again, or touch input would be dead from now on.
        if (++polls % (RecoverEveryMs / PollMs) == 0)
            inputFailed = !kuv_shmfifo_recover(fifo);
    }
    return nullptr;
}

// A program that ends without taking its application down still removes
// its lock file (the lock itself goes with the process anyway).
static void unclaimAtExit()
{
    kuv_shmfifo_unclaim(claimKey, claim);
    claim = -1;
}

// From the claim on, an interrupt or a service stop ends the program in
// order: the flag waits for the event loop, however long start-up takes.
static void installInterruptHandler()
{
    if (handlerInstalled)
        return;
    previousHandler = kuv_exit_interrupt(&onInterrupt);
    handlerInstalled = true;
    // A service stop ends every program as an interrupt does.
    kuvservicestop::hook(&onInterrupt);
}

bool CkuvMCReceiver::claimFifo(int key, kuv_shmfifo_owner *owner)
{
    if (claim >= 0 && claimKey == key)
        return true;
    kuv_shmfifo_unclaim(claimKey, claim);
    claim = kuv_shmfifo_claim(key, owner);
    claimKey = key;
    static const bool hooked = std::atexit(&unclaimAtExit) == 0;
    (void)hooked;
    if (claim == -1)
        return false;
    installInterruptHandler();
    return true;
}

int CkuvMCReceiver::createKuvmcReceiver(int key)
{
    if (running)
        return 0;
    setFeedOpen(true);
    kuv_shmfifo_owner owner;
    if (!claimFifo(key, &owner)) {
        kuvDebug("CkuvMCReceiver::createKuvmcReceiver: the input fifo %d is read by pid %ld %s, running without input",
                 key, owner.pid, owner.name);
        inputFailed = true;
        return -1;
    }
    installInterruptHandler();
    fifoKey = key;
    fifo = kuv_shmfifo_init_reader(fifoKey);
    if (!fifo) {
        kuvDebug("CkuvMCReceiver::createKuvmcReceiver: no input fifo with key %d (keys %d to %d), running without "
                 "input",
                 key, key, key + 2);
        inputFailed = true;
        return -1;
    }
    inputFailed = false;
    stopRequested = false;
    const int r = pthread_create(&receiverThread, nullptr, &processKuvmcReceiver, nullptr);
    if (r != 0) {
        kuvDebug("CkuvMCReceiver::createKuvmcReceiver: thread creation error: %d", r);
        kuv_shmfifo_destroy(fifo);
        fifo = nullptr;
        return r;
    }
    // Said by the starting thread, so that it comes before anything the
    // application prints afterwards.
    std::printf("detach a thread ...\n");
    std::fflush(stdout);
    running = true;
    return 0;
}

void CkuvMCReceiver::stopKuvmcReceiver()
{
    setFeedOpen(false);
    if (handlerInstalled) {
        kuv_exit_interrupt(previousHandler == SIG_ERR ? SIG_DFL : previousHandler);
        handlerInstalled = false;
        kuvservicestop::unhook();
    }
    if (running) {
        // The fifo's calls wait for its lock a limited time: a writer that
        // keeps the lock holds the join and the destroy only that long.
        stopRequested = true;
        pthread_join(receiverThread, nullptr);
        running = false;
        kuv_shmfifo_destroy(fifo);
        fifo = nullptr;
    }
    kuv_shmfifo_unclaim(claimKey, claim);
    claim = -1;
}

} // namespace Zarvik
