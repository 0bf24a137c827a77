// Threads: printHello from any thread (printMutex guards the counter and
// the print); run() on the started thread posts to the process-wide data
// sensor, which has its own lock.
#include "kuvdemo/kuvthreadtest.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor.h"

#include <cstdio>

namespace Zarvik {

CkuvMutex printMutex;

// The counter starts at 0: it is read by the first print.
CkuvThreadTest::CkuvThreadTest(CkuvObject *parent) : CkuvThread(parent), count(0) {}

CkuvThreadTest::~CkuvThreadTest() = default;

void CkuvThreadTest::printHello(int)
{
    CkuvMutexLocker lock(&printMutex);
    const int value = count;
    count = value + 1;
    std::printf("print Hello count: %d\n", value);
    std::fflush(stdout);
}

void CkuvThreadTest::run()
{
    CkuvApplicationPlus::dataSensor()->post(new CkuvIntDataSensorEvent(1005, 1006, CkuvDataSensorEvent::Merge));
    exec();
}

} // namespace Zarvik
