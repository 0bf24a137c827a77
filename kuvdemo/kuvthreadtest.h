#pragma once
// A thread whose body posts one data-sensor event and then runs its own
// event loop, and a counted print serialised across all such threads.

#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvthread.h"

namespace Zarvik {

// Serialises printHello of every CkuvThreadTest.
extern CkuvMutex printMutex;

class KUV_EXPORT CkuvThreadTest : public CkuvThread {
public:
    explicit CkuvThreadTest(CkuvObject *parent = nullptr);
    ~CkuvThreadTest() override;

    void printHello(int);

protected:
    void run() override;

private:
    int count;
};

} // namespace Zarvik
