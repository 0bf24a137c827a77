// Items made on one thread and deleted on another: their blocks go back to
// the pools they came from, so a worker that fills batches for the GUI thread
// reuses its blocks round after round instead of taking new ones while the
// GUI thread's pools grow. Runs where the pools are off too (AddressSanitizer
// builds), where every item is freed (LeakSanitizer checks).

#include "kernel/thread/kuvblockpool_p.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvwaitcondition.h"
#include "window/views/kuvcommonitemmodel.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {

// One batch at a time: the worker makes it, the main thread checks and
// deletes it, then the worker makes the next.
class Rounds {
public:
    void hand(std::vector<CkuvCommonItem *> batch)
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        m_batch = std::move(batch);
        m_full = true;
        m_changed.wakeAll();
        while (m_full)
            m_changed.wait(&m_lock);
    }
    std::vector<CkuvCommonItem *> take()
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        while (!m_full)
            m_changed.wait(&m_lock);
        return std::move(m_batch);
    }
    void done()
    {
        CkuvMutexLocker<CkuvMutex> locker(&m_lock);
        m_full = false;
        m_changed.wakeAll();
    }

private:
    CkuvMutex m_lock;
    CkuvWaitCondition m_changed;
    std::vector<CkuvCommonItem *> m_batch;
    bool m_full = false;
};

std::string textOf(int round, int i)
{
    return std::to_string(round) + "/" + std::to_string(i);
}

} // namespace

TEST(ItemBlocks, ItemsDeletedOnAnotherThreadGoBackToTheirPools)
{
    const int Count = 30, Batch = 20000;
    Rounds rounds;
    std::size_t afterFirst = 0;
    const std::size_t before = CkuvBlockPool::bytesCarved();
    std::thread worker([&] {
        for (int round = 0; round < Count; ++round) {
            std::vector<CkuvCommonItem *> batch;
            for (int i = 0; i < Batch; ++i) {
                batch.push_back(new CkuvCommonItem(textOf(round, i)));
                batch.back()->setData(CkuvVariant(i), KUV::UserRole);
            }
            rounds.hand(std::move(batch));
            if (round == 0)
                afterFirst = CkuvBlockPool::bytesCarved();
        }
    });
    int wrong = 0;
    for (int round = 0; round < Count; ++round) {
        const std::vector<CkuvCommonItem *> batch = rounds.take();
        for (int i = 0; i < int(batch.size()); ++i) {
            wrong += batch[size_t(i)]->text() != textOf(round, i) || batch[size_t(i)]->data(KUV::UserRole).toInt() != i;
            delete batch[size_t(i)];
        }
        rounds.done();
    }
    worker.join();
    EXPECT_EQ(wrong, 0);
    // Every round after the first finds the blocks of the one before back in
    // the worker's pools (none are carved when the pools are off).
    const std::size_t first = afterFirst - before, later = CkuvBlockPool::bytesCarved() - afterFirst;
    EXPECT_LE(later, first / 2) << first << " bytes carved in the first round";
}
