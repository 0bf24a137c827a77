#include "kernel/messaging/kuvshmfifo_p.h"

#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"

#if defined(_WIN32)
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {

#if defined(_WIN32)
typedef kuvtest::ProgramId Pid;

// The Windows fifo's named objects: the mapping, "-lock" and "-key".
std::wstring objectName(int key, const char *suffix)
{
    const std::string name = "Local\\kuvfifo-" + std::to_string(key) + suffix;
    return std::wstring(name.begin(), name.end());
}

bool ipcExists(int key)
{
    HANDLE h[] = {OpenFileMappingW(FILE_MAP_READ, FALSE, objectName(key, "").c_str()),
                  OpenMutexW(SYNCHRONIZE, FALSE, objectName(key, "-lock").c_str()),
                  OpenSemaphoreW(SYNCHRONIZE, FALSE, objectName(key, "-key").c_str())};
    bool any = false;
    for (HANDLE one : h) {
        if (one) {
            any = true;
            CloseHandle(one);
        }
    }
    return any;
}

// The key semaphore ("-key") at 0, as it is made. (Windows shows a count
// only by taking from it.)
bool keySemaphoresAsMade(int key)
{
    HANDLE h = OpenSemaphoreW(SYNCHRONIZE, FALSE, objectName(key, "-key").c_str());
    const bool zero = h && WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    if (h)
        CloseHandle(h);
    return zero;
}

void *mapRaw(int key)
{
    HANDLE m = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, objectName(key, "").c_str());
    void *p = m ? MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
    if (m)
        CloseHandle(m);
    return p ? p : reinterpret_cast<void *>(-1);
}
void unmapRaw(void *p) { UnmapViewOfFile(p); }
int makePipe(int fds[2]) { return _pipe(fds, 4096, _O_BINARY | _O_NOINHERIT); }
long pidOf(Pid program) { return long(GetProcessId(reinterpret_cast<HANDLE>(program))); }
#else
typedef pid_t Pid;

int semValue(int key)
{
    const int id = ::semget(key, 1, 0);
    return id == -1 ? -1 : ::semctl(id, 0, GETVAL);
}

bool ipcExists(int key)
{
    return ::shmget(key, 0, 0) != -1 || ::semget(key, 1, 0) != -1 || ::semget(key + 1, 1, 0) != -1
        || ::semget(key + 2, 1, 0) != -1;
}

void *mapRaw(int key) { return ::shmat(::shmget(key, 0, 0), nullptr, 0); }
void unmapRaw(void *p) { ::shmdt(p); }
int makePipe(int fds[2]) { return ::pipe(fds); }
#endif

std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> pattern(unsigned char seed)
{
    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> b;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(seed + i * 7);
    return b;
}

// The writing side of ChildProcessWritesParentReads, in a process of its
// own: twenty records, retried while the slot is taken. The exit status.
int writeTwentyRecords(int key)
{
    kuv_shmfifo *w = kuv_shmfifo_init(key);
    int status = w ? 0 : 3;
    for (unsigned char i = 0; w && i < 20; ++i) {
        const auto block = pattern(i);
        while (!kuv_shmfifo_put(w, 100 + i, block.data()))
            ::usleep(200);
    }
    kuv_shmfifo_destroy(w);
    return status;
}

// The claiming side of ClaimsAndQuestionsMeetCleanly, in a process of its
// own: `rounds` claims, each let go at once. With a `rival` (the pid of the
// other process, which claims too) a claim may be refused, naming the rival;
// without one, nothing may refuse it. A claim made sees itself as the owner.
// The exit status: how many went wrong (at most 100).
int claimAndLetGo(int key, int rounds, long rival)
{
    const long self = long(::getpid());
    int wrong = 0;
    for (int i = 0; i < rounds; ++i) {
        kuv_shmfifo_owner owner;
        const int claim = kuv_shmfifo_claim(key, &owner);
        if (claim >= 0) {
            kuv_shmfifo_owner seen;
            if (!kuv_shmfifo_owned(key, &seen) || seen.pid != self) {
                if (!wrong++)
                    std::printf("claim %d: made, but the owner seen is pid %ld\n", i, seen.pid);
            }
            kuv_shmfifo_unclaim(key, claim);
        } else if (claim == -2 || rival == 0 || owner.pid != rival || owner.name[0] == '\0') {
            if (!wrong++)
                std::printf("claim %d: %d, owner pid %ld \"%s\" (rival %ld)\n", i, claim, owner.pid, owner.name, rival);
        }
    }
    std::fflush(stdout);
    return std::min(wrong, 100);
}

// Another claim of the fifo of `key`, caught between its steps: it holds
// the claim's byte of the lock file, and (name) the name's too, without
// having written its pid; or (question) only the name, shared, as a question
// under way does on Windows. Let go on release() or at its end.
class ClaimRival {
public:
    enum Hold { Claim, Name, Question };
    explicit ClaimRival(int key) : m_path(lockPath(key))
    {
#if defined(_WIN32)
        m_file = CreateFileW(kuvtest::wideText(m_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, 0, nullptr);
#else
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
#endif
    }
    ~ClaimRival() { release(); }
    // Takes one more hold: true when taken.
    bool hold(Hold what)
    {
        const int at = what == Claim ? KUV_SHMFIFO_CLAIM_BYTE : KUV_SHMFIFO_NAME_BYTE;
#if defined(_WIN32)
        OVERLAPPED where = {};
        where.Offset = DWORD(at);
        const DWORD how = LOCKFILE_FAIL_IMMEDIATELY | (what == Question ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
        return m_file != INVALID_HANDLE_VALUE && LockFileEx(m_file, how, 0, 1, 0, &where);
#else
        struct flock fl = {};
        fl.l_type = what == Question ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = at;
        fl.l_len = 1;
        return m_fd != -1 && ::fcntl(m_fd, F_OFD_SETLK, &fl) == 0;
#endif
    }
    void release()
    {
#if defined(_WIN32)
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        DeleteFileW(kuvtest::wideText(m_path).c_str());
#else
        if (m_fd != -1)
            ::close(m_fd);
        m_fd = -1;
        ::unlink(m_path.c_str());
#endif
    }

private:
    static std::string lockPath(int key)
    {
        char path[KUV_SHMFIFO_LOCK_PATH_BYTES];
        return kuv_shmfifo_lock_path(key, path, sizeof path);
    }
    std::string m_path;
#if defined(_WIN32)
    HANDLE m_file = INVALID_HANDLE_VALUE;
#else
    int m_fd = -1;
#endif
};

#if defined(_WIN32)
// Windows has no fork: the writer is this program again, started with
// KUV_SHMFIFO_WRITER=<key>; it writes before any test runs and ends. So is
// the claimer, with KUV_SHMFIFO_CLAIMER="<key> <rounds> <rival>".
struct FifoWriterChild {
    FifoWriterChild()
    {
        if (const char *key = std::getenv("KUV_SHMFIFO_WRITER"))
            ::_exit(writeTwentyRecords(std::atoi(key)));
        const char *claimer = std::getenv("KUV_SHMFIFO_CLAIMER");
        int key = 0, rounds = 0;
        long rival = 0;
        if (claimer && std::sscanf(claimer, "%d %d %ld", &key, &rounds, &rival) == 3)
            ::_exit(claimAndLetGo(key, rounds, rival));
    }
} fifoWriterChild;
#endif

int le32(const unsigned char *p) { return static_cast<int>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned>(p[3]) << 24); }

// Each test program gets keys of its own and removes the segment and the
// semaphores afterwards, whatever the outcome.
class ShmFifo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keys of this process alone (key .. key + 6 are free), so that
        // test programs running side by side never share or remove each
        // other's.
        key = kuvtest::claimKeyBlock(0x4b000000);
        ASSERT_NE(key, -1);
    }
    void TearDown() override { kuvtest::removeFifo(key); }

    // Raw view of the segment, as another process sees it.
    kuv_shmfifo_header *attachRaw()
    {
        void *p = mapRaw(key);
        EXPECT_NE(p, reinterpret_cast<void *>(-1));
        raw.push_back(p);
        return static_cast<kuv_shmfifo_header *>(p);
    }
    ~ShmFifo() override { detachRaw(); }
    void detachRaw()
    {
        for (void *p : raw)
            unmapRaw(p);
        raw.clear();
    }

    int key = 0;
    std::vector<void *> raw;
};

TEST_F(ShmFifo, CreationWritesTheSharedLayout)
{
    kuv_shmfifo *f = kuv_shmfifo_init(key);
    ASSERT_NE(f, nullptr);
    const unsigned char *seg = reinterpret_cast<unsigned char *>(attachRaw());
    EXPECT_EQ(le32(seg + 0), 0);     // full flag
    EXPECT_EQ(le32(seg + 4), 0);     // attach count
    EXPECT_EQ(le32(seg + 8), 0);     // user value
    EXPECT_EQ(le32(seg + 12), 0);    // read index
    EXPECT_EQ(le32(seg + 16), 0);    // write index
    EXPECT_EQ(le32(seg + 20), 1);    // blocks
    EXPECT_EQ(le32(seg + 24), 1024); // block size
#if defined(_WIN32)
    EXPECT_TRUE(keySemaphoresAsMade(key));
#else
    EXPECT_EQ(semValue(key), 0);
    EXPECT_EQ(semValue(key + 1), 1);
    EXPECT_EQ(semValue(key + 2), 1);

    // System V modes (Windows' named objects have none).
    struct shmid_ds ds;
    ASSERT_EQ(::shmctl(::shmget(key, 0, 0), IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_segsz, 1064u);
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0660u);
    struct semid_ds sds;
    union { int val; struct semid_ds *buf; } arg;
    arg.buf = &sds;
    ASSERT_EQ(::semctl(::semget(key + 2, 1, 0), 0, IPC_STAT, arg), 0);
    EXPECT_EQ(sds.sem_perm.mode & 0777, 0660u);
#endif

    // A put lands at offset 40 with the record type at offset 8.
    const auto block = pattern(3);
    ASSERT_TRUE(kuv_shmfifo_put(f, 9, block.data()));
    EXPECT_EQ(le32(seg + 0), 1);
    EXPECT_EQ(le32(seg + 8), 9);
    EXPECT_EQ(std::memcmp(seg + 40, block.data(), block.size()), 0);
    kuv_shmfifo_destroy(f);
}

TEST_F(ShmFifo, MailboxHoldsOneBlock)
{
    kuv_shmfifo *f = kuv_shmfifo_init(key);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kuv_fifo_blksz_get(f), 1024);

    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> out;
    out.fill(0xee);
    int value = -1;
    EXPECT_EQ(kuv_shmfifo_get(f, &value, out.data()), 0); // empty: nothing changes
    EXPECT_EQ(value, -1);
    EXPECT_EQ(out[0], 0xee);

    const auto first = pattern(1), second = pattern(2);
    EXPECT_TRUE(kuv_shmfifo_put(f, 8, first.data()));
    EXPECT_FALSE(kuv_shmfifo_put(f, 9, second.data())); // full: refused, first kept
    EXPECT_TRUE(kuv_shmfifo_pending(f));
    EXPECT_EQ(kuv_shmfifo_get(f, &value, out.data()), 1);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(out, first);
    EXPECT_FALSE(kuv_shmfifo_pending(f));

    // Value 0 keeps the previous user value; a null value pointer is allowed.
    EXPECT_TRUE(kuv_shmfifo_put(f, 0, second.data()));
    EXPECT_EQ(kuv_shmfifo_get(f, &value, out.data()), 1);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(out, second);
    EXPECT_TRUE(kuv_shmfifo_put(f, 9, first.data()));
    EXPECT_EQ(kuv_shmfifo_get(f, nullptr, out.data()), 1);
    EXPECT_EQ(out, first);

    EXPECT_FALSE(kuv_shmfifo_put(nullptr, 8, first.data()));
    EXPECT_EQ(kuv_shmfifo_get(nullptr, &value, out.data()), 0);
    kuv_shmfifo_destroy(f);
}

TEST_F(ShmFifo, AttachDiscardsWaitingBlockAndCountsDestroys)
{
    kuv_shmfifo *creator = kuv_shmfifo_init(key);
    ASSERT_NE(creator, nullptr);
    const auto block = pattern(5);
    ASSERT_TRUE(kuv_shmfifo_put(creator, 9, block.data()));

    kuv_shmfifo *second = kuv_shmfifo_init(key);
    ASSERT_NE(second, nullptr);
    kuv_shmfifo *third = kuv_shmfifo_init(key);
    ASSERT_NE(third, nullptr);
    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> out;
    int value = 0;
    EXPECT_EQ(kuv_shmfifo_get(second, &value, out.data()), 0);
    EXPECT_EQ(attachRaw()->attach_count, 2);
    detachRaw();

    // One creator and two attaches: the third destroy removes everything.
    kuv_shmfifo_destroy(third);
    kuv_shmfifo_destroy(creator);
#if defined(_WIN32)
    EXPECT_TRUE(ipcExists(key));
#else
    EXPECT_NE(::shmget(key, 0, 0), -1);
    EXPECT_EQ(semValue(key + 2), 1);
#endif
    kuv_shmfifo_destroy(second);
    EXPECT_FALSE(ipcExists(key));
}

TEST_F(ShmFifo, LedBits)
{
    kuv_shmfifo *f = kuv_shmfifo_init(key);
    ASSERT_NE(f, nullptr);
    kuv_shmfifo_leds_set(f, 40, true);
    EXPECT_EQ(kuv_shmfifo_leds_get(f), 1ULL << 40);
    kuv_shmfifo_leds_set(f, 64, true);
    kuv_shmfifo_leds_set(f, 0xffffffffu, true);
    EXPECT_EQ(kuv_shmfifo_leds_get(f), 1ULL << 40);
    kuv_shmfifo_leds_set(f, 0, true);
    kuv_shmfifo_leds_set(f, 63, true);
    kuv_shmfifo_leds_set(f, 40, false);
    EXPECT_EQ(kuv_shmfifo_leds_get(f), (1ULL << 63) | 1ULL);
    EXPECT_EQ(attachRaw()->leds, (1ULL << 63) | 1ULL); // offset 32
    kuv_shmfifo_destroy(f);
}

// The LEDs take no lock: a peer keeping it neither delays nor drops a LED
// change, and changes of different bits made at once are all kept.
TEST_F(ShmFifo, LedsChangeWithoutTheLockAndLoseNoBit)
{
    kuv_shmfifo *f = kuv_shmfifo_init(key);
    ASSERT_NE(f, nullptr);
    {
        kuvtest::FifoLockHolder holder(key); // another process holds the lock
        ASSERT_TRUE(holder.held());
        kuvtest::StdoutCapture said;
        kuv_shmfifo_leds_set(f, 3, true);
        kuv_shmfifo_leds_set(f, 35, true);
        EXPECT_EQ(kuv_shmfifo_leds_get(f), (1ULL << 3) | (1ULL << 35));
        EXPECT_EQ(said.text(), "");
    }
    // Each thread turns its own bits on and off many times; every change of
    // one bit is a read-modify-write that must not undo another's.
    const unsigned int bits[] = {0, 31, 32, 63};
    std::vector<std::thread> setters;
    for (unsigned int bit : bits)
        setters.emplace_back([f, bit] {
            for (int i = 0; i < 20000; ++i)
                kuv_shmfifo_leds_set(f, bit, i % 2 == 0);
            kuv_shmfifo_leds_set(f, bit, true);
        });
    for (auto &t : setters)
        t.join();
    EXPECT_EQ(kuv_shmfifo_leds_get(f), (1ULL << 0) | (1ULL << 3) | (1ULL << 31) | (1ULL << 32) | (1ULL << 35) | (1ULL << 63));
    EXPECT_EQ(attachRaw()->leds, kuv_shmfifo_leds_get(f)); // offset 32, as other peers read it
    kuv_shmfifo_destroy(f);
}

// A peer that keeps the lock (stopped in a debugger, say) holds no call for
// ever: each call that needs the lock gives up after a limited wait and
// changes nothing; attach and destroy, which nobody retries, say so in one
// line. The LEDs take no lock and change as asked.
TEST_F(ShmFifo, AKeptLockHoldsNoCallForEver)
{
    kuv_shmfifo *f = kuv_shmfifo_init(key);
    kuv_shmfifo *leaving = kuv_shmfifo_init(key);
    ASSERT_TRUE(f && leaving);
    const auto waiting = pattern(4), other = pattern(5);
    ASSERT_TRUE(kuv_shmfifo_put(f, 8, waiting.data()));
    kuv_shmfifo_leds_set(f, 1, true);

    kuvtest::FifoLockHolder holder(key);
    ASSERT_TRUE(holder.held());
    struct {
        bool put = true;
        int got = -1, size = -1;
        kuint64 leds = ~0ULL;
        kuv_shmfifo *attached = nullptr;
    } r;
    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> out;
    kuvtest::StdoutCapture said;
    const bool ended = kuvtest::endsWhileLockKept(holder, [&] {
        r.put = kuv_shmfifo_put(f, 9, other.data());
        r.got = kuv_shmfifo_get(f, nullptr, out.data());
        r.size = kuv_fifo_blksz_get(f);
        r.leds = kuv_shmfifo_leds_get(f);
        kuv_shmfifo_leds_set(f, 2, true); // the LEDs take no lock
        r.attached = kuv_shmfifo_init(key);
        kuv_shmfifo_destroy(leaving);
    });
    const std::string text = said.text();
    ASSERT_TRUE(ended) << "the calls waited until the lock was let go";
    EXPECT_FALSE(r.put);
    EXPECT_EQ(r.got, 0);
    EXPECT_EQ(r.size, 0);
    EXPECT_EQ(r.leds, 1ULL << 1);
    EXPECT_EQ(r.attached, nullptr);
    const std::string kept = ": the lock of the fifo " + std::to_string(key) + " was kept by another process for ";
    for (const char *line : {"kuv_shmfifo_init", "kuv_shmfifo_destroy"})
        EXPECT_NE(text.find(line + kept), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

    // The fifo is as it was but for the LED: the waiting block, the attach count.
    int value = 0;
    EXPECT_EQ(kuv_shmfifo_get(f, &value, out.data()), 1);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(out, waiting);
    EXPECT_EQ(kuv_shmfifo_leds_get(f), (1ULL << 1) | (1ULL << 2));
    EXPECT_EQ(attachRaw()->attach_count, 1);
    kuv_shmfifo_destroy(f);
}

TEST_F(ShmFifo, UntrustedHeaderIsClampedToTheSegment)
{
    kuv_shmfifo *f = kuv_shmfifo_init(key);
    ASSERT_NE(f, nullptr);
    kuv_shmfifo_header *h = attachRaw();
    struct Case {
        int readIndex, writeIndex, blocks, blockSize, expectedSize;
    };
    const Case cases[] = {
        {0, 0, 1, 1024, 1024},
        {-5, 1000000, 1, 1024, 1024},       // indices outside the blocks
        {0x7fffffff, -1, 0x7fffffff, 1024, 1024},
        {3, 3, 4, 4096, 1024},              // block size beyond the data area
        {0, 0, 1, 0, 1024},
        {0, 0, 1, -8, 1024},
        {7, 7, 8, 128, 128},                // a smaller geometry that fits is honoured
        {3, 3, 100, 256, 256},              // too many blocks for the size
        {1, 1, -3, 512, 512},
    };
    for (const Case &c : cases) {
        h->full = 0;
        h->read_index = c.readIndex;
        h->write_index = c.writeIndex;
        h->blocks = c.blocks;
        h->block_size = c.blockSize;
        EXPECT_EQ(kuv_fifo_blksz_get(f), c.expectedSize) << c.blockSize;
        const auto in = pattern(static_cast<unsigned char>(c.blockSize));
        std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> out;
        out.fill(0);
        ASSERT_TRUE(kuv_shmfifo_put(f, 8, in.data()));
        int taken = -1;
        ASSERT_EQ(kuv_shmfifo_get(f, nullptr, out.data(), &taken), 1);
        EXPECT_EQ(taken, c.expectedSize) << c.blockSize; // what was copied, as a reader hands it on
        EXPECT_EQ(std::memcmp(out.data(), in.data(), c.expectedSize), 0) << c.blockSize;
        EXPECT_GE(h->read_index, 0);
        EXPECT_GE(h->write_index, 0);
    }
    // A full flag other than 0 or 1 still means full.
    h->full = 7;
    h->blocks = 1;
    h->block_size = 1024;
    const auto in = pattern(9);
    EXPECT_FALSE(kuv_shmfifo_put(f, 8, in.data()));
    kuv_shmfifo_destroy(f);
}

TEST_F(ShmFifo, FailedCreationReturnsAnError)
{
    // A foreign segment of the wrong size under our key.
#if defined(_WIN32)
    // (An object of another kind: Wine maps a smaller mapping whole.)
    HANDLE foreign = CreateEventW(nullptr, FALSE, FALSE, objectName(key, "").c_str());
    ASSERT_NE(foreign, nullptr);
    kuvtest::StdoutCapture out;
    EXPECT_EQ(kuv_shmfifo_init(key), nullptr);
    EXPECT_EQ(out.text().rfind("kuv_shmfifo_init: CreateFileMapping " + std::to_string(key) + ": ", 0), 0u)
        << out.text();
    EXPECT_FALSE(ipcExists(key)); // nothing half-made left behind
    CloseHandle(foreign);
#else
    const int foreign = ::shmget(key, 16, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_NE(foreign, -1);
    testing::internal::CaptureStderr();
    kuvtest::StdoutCapture out;
    EXPECT_EQ(kuv_shmfifo_init(key), nullptr);
    EXPECT_EQ(out.text().rfind("kuv_shmfifo_init: shmget " + std::to_string(key) + ": ", 0), 0u) << out.text();
    // The system's own report comes first, on standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shmget: " + std::string(std::strerror(EINVAL)) + "\n");
    EXPECT_EQ(::semget(key + 2, 1, 0), -1); // nothing half-made left behind
#endif
}

TEST_F(ShmFifo, RemovedByPeerFailsQuietly)
{
#if defined(_WIN32)
    GTEST_SKIP() << "removes the System V segment under its users; Windows' named objects go only with their last handle";
#endif
    kuv_shmfifo *a = kuv_shmfifo_init(key);
    kuv_shmfifo *b = kuv_shmfifo_init(key);
    ASSERT_TRUE(a && b);
    kuvtest::removeFifo(key); // the other side tore everything down
    const auto in = pattern(1);
    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> out;
    EXPECT_FALSE(kuv_shmfifo_put(a, 8, in.data()));
    EXPECT_EQ(kuv_shmfifo_get(a, nullptr, out.data()), 0);
    kuv_shmfifo_destroy(a);
    kuv_shmfifo_destroy(b);
}

// A fifo takes its key and the two after it. A fifo asked for on one of
// those keys is refused with a line naming the fifo that has them, and
// takes nothing down: the first fifo goes on working.
TEST_F(ShmFifo, AFifoOnANeighbouringKeyIsRefused)
{
#if defined(_WIN32)
    GTEST_SKIP() << "System V semaphore keys shared by neighbouring fifos; Windows' named objects carry their own key";
#else
    kuv_shmfifo *panel = kuv_shmfifo_init_reader(key);
    ASSERT_NE(panel, nullptr);
    for (int near : {key + 1, key + 2}) {
        kuvtest::StdoutCapture out;
        kuv_shmfifo *other = kuv_shmfifo_init(near);
        EXPECT_EQ(other, nullptr) << near;
        kuv_shmfifo_destroy(other); // what a second program does as it ends
        EXPECT_NE(out.text().find("the semaphore key " + std::to_string(near) + " of the fifo " +
                                  std::to_string(near) + " belongs to the fifo " + std::to_string(key)),
                  std::string::npos)
            << out.text();
        EXPECT_EQ(::shmget(near, 0, 0), -1) << near; // nothing half-made left behind
    }
    EXPECT_EQ(semValue(key + 1), 1);
    EXPECT_EQ(semValue(key + 2), 1);
    kuv_shmfifo *writer = kuv_shmfifo_init(key);
    ASSERT_NE(writer, nullptr);
    const auto in = pattern(5);
    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> out;
    EXPECT_TRUE(kuv_shmfifo_put(writer, 9, in.data()));
    EXPECT_EQ(kuv_shmfifo_get(panel, nullptr, out.data()), 1);
    EXPECT_EQ(out, in);
    kuv_shmfifo_destroy(writer);
    kuv_shmfifo_destroy(panel);
#endif
}

// The reader owns its fifo: semaphores another program removed are made
// again, while it runs and when it starts on the segment left behind; a
// writer still only waits for them.
TEST_F(ShmFifo, TheReaderMakesRemovedSemaphoresAgain)
{
#if defined(_WIN32)
    GTEST_SKIP() << "removes System V semaphores under the reader; Windows' named objects go only with their last handle";
#else
    auto removeTwo = [&] {
        for (int k : {key + 1, key + 2})
            ::semctl(::semget(k, 1, 0), 0, IPC_RMID);
    };
    kuv_shmfifo *reader = kuv_shmfifo_init_reader(key);
    ASSERT_NE(reader, nullptr);
    const auto in = pattern(7);
    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> out;
    {
        kuvtest::StdoutCapture quiet;
        EXPECT_TRUE(kuv_shmfifo_recover(reader)); // nothing to do, nothing said
        EXPECT_EQ(quiet.text(), "");
    }
    removeTwo();
    EXPECT_EQ(kuv_shmfifo_get(reader, nullptr, out.data()), 0); // dead until made again
    {
        kuvtest::StdoutCapture said;
        EXPECT_TRUE(kuv_shmfifo_recover(reader));
        EXPECT_NE(said.text().find("2 semaphores of the fifo " + std::to_string(key)), std::string::npos)
            << said.text();
    }
    EXPECT_EQ(semValue(key + 1), 1);
    EXPECT_EQ(semValue(key + 2), 1);
    kuv_shmfifo *writer = kuv_shmfifo_init(key);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(kuv_shmfifo_put(writer, 8, in.data()));
    EXPECT_EQ(kuv_shmfifo_get(reader, nullptr, out.data()), 1);
    EXPECT_EQ(out, in);
    kuv_shmfifo_destroy(writer);

    // The reader ended without taking the fifo down (killed), and the
    // semaphores went: a writer finds none, the next reader makes them.
    ::shmdt(reader->shm);
    std::free(reader);
    removeTwo();
    {
        kuvtest::StdoutCapture said;
        EXPECT_EQ(kuv_shmfifo_init(key), nullptr);
        kuv_shmfifo *again = kuv_shmfifo_init_reader(key);
        ASSERT_NE(again, nullptr) << said.text();
        EXPECT_NE(said.text().find("had lost 2 of its semaphores"), std::string::npos) << said.text();
        writer = kuv_shmfifo_init(key);
        ASSERT_NE(writer, nullptr);
        EXPECT_TRUE(kuv_shmfifo_put(writer, 8, in.data()));
        EXPECT_EQ(kuv_shmfifo_get(again, nullptr, out.data()), 1);
        kuv_shmfifo_destroy(writer);
        kuv_shmfifo_destroy(again);
    }
#endif
}

TEST_F(ShmFifo, ChildProcessWritesParentReads)
{
    kuv_shmfifo *reader = kuv_shmfifo_init(key);
    ASSERT_NE(reader, nullptr);
#if defined(_WIN32)
    ::setenv("KUV_SHMFIFO_WRITER", std::to_string(key).c_str(), 1);
    const Pid child = kuvtest::startProgram({_pgmptr});
    ::unsetenv("KUV_SHMFIFO_WRITER");
#else
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(writeTwentyRecords(key));
#endif
    ASSERT_NE(child, -1);
    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> out;
    int received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received < 20 && std::chrono::steady_clock::now() < deadline) {
        int value = 0;
        if (kuv_shmfifo_get(reader, &value, out.data())) {
            EXPECT_EQ(value, 100 + received);
            EXPECT_EQ(out, pattern(static_cast<unsigned char>(received)));
            ++received;
        } else {
            ::usleep(200);
        }
    }
#if defined(_WIN32)
    EXPECT_EQ(kuvtest::waitProgram(child), 0);
#else
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
    EXPECT_EQ(received, 20);
    EXPECT_EQ(attachRaw()->attach_count, 0); // the child's destroy undid its attach
    kuv_shmfifo_destroy(reader);
    EXPECT_FALSE(ipcExists(key));
}

// One owner at a time, in this process or another; the system drops a
// claim with its process, also a killed one.
TEST_F(ShmFifo, OneOwnerAtATime)
{
    kuv_shmfifo_owner owner;
    EXPECT_FALSE(kuv_shmfifo_owned(key, &owner));
    const int claim = kuv_shmfifo_claim(key, nullptr);
    ASSERT_GE(claim, 0);
    EXPECT_EQ(kuv_shmfifo_claim(key, &owner), -1);
    EXPECT_EQ(owner.pid, long(::getpid()));
    EXPECT_STRNE(owner.name, "");
    ASSERT_TRUE(kuv_shmfifo_owned(key, &owner));
    EXPECT_EQ(owner.pid, long(::getpid()));
#if !defined(_WIN32)
    // A forked child shares the descriptor, not the claim: letting go of it
    // there leaves the file and the lock to this process.
    const pid_t forked = ::fork();
    ASSERT_NE(forked, -1);
    if (forked == 0) {
        kuv_shmfifo_unclaim(key, claim);
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(forked, nullptr, 0), forked);
    ASSERT_TRUE(kuv_shmfifo_owned(key, &owner));
    EXPECT_EQ(owner.pid, long(::getpid()));
#endif
    EXPECT_EQ(kuv_shmfifo_claim(key, nullptr), -1);
    kuv_shmfifo_unclaim(key, claim);
    EXPECT_FALSE(kuv_shmfifo_owned(key, &owner));
    char path[512];
    EXPECT_NE(::access(kuv_shmfifo_lock_path(key, path, sizeof path), F_OK), 0); // nothing left behind

#if defined(_WIN32)
    // Another program claims the fifo (the tool, reading in the panel's
    // place) and is ended from outside.
    const Pid child = kuvtest::startProgram({kuvtest::fifoToolPath(), "-k", std::to_string(key), "-t", "60000", "read"});
    ASSERT_NE(child, -1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!kuv_shmfifo_owned(key, &owner) && std::chrono::steady_clock::now() < deadline)
        ::usleep(1000);
    ASSERT_TRUE(kuv_shmfifo_owned(key, &owner));
    EXPECT_EQ(owner.pid, pidOf(child));
    EXPECT_STREQ(owner.name, "kuvfifotool.exe");
    EXPECT_EQ(kuv_shmfifo_claim(key, nullptr), -1);
    kuvtest::endProgram(child);
    EXPECT_EQ(kuvtest::waitProgram(child), 1);
#else
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const char c = kuv_shmfifo_claim(key, nullptr) >= 0 ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(c, 'y');
    ASSERT_TRUE(kuv_shmfifo_owned(key, &owner));
    EXPECT_EQ(owner.pid, long(child));
    EXPECT_EQ(kuv_shmfifo_claim(key, nullptr), -1);
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
#endif
    EXPECT_FALSE(kuv_shmfifo_owned(key, &owner));
    const int again = kuv_shmfifo_claim(key, nullptr);
    EXPECT_GE(again, 0);
    kuv_shmfifo_unclaim(key, again);
}

// Asking who owns the fifo never makes a claim fail, and an owner, seen by
// an asker or by a refused claimer, is always named with its pid and name:
// another process claims and lets go again and again while this one asks,
// then while this one asks and claims too.
TEST_F(ShmFifo, ClaimsAndQuestionsMeetCleanly)
{
    enum { Rounds = 300 };
    for (bool rivalClaims : {false, true}) {
        const long self = long(::getpid());
#if defined(_WIN32)
        ::setenv("KUV_SHMFIFO_CLAIMER",
                 (std::to_string(key) + " " + std::to_string(Rounds) + " " + std::to_string(rivalClaims ? self : 0))
                     .c_str(),
                 1);
        const Pid child = kuvtest::startProgram({_pgmptr});
        ::unsetenv("KUV_SHMFIFO_CLAIMER");
        ASSERT_NE(child, -1);
        const long childPid = pidOf(child);
#else
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0)
            ::_exit(claimAndLetGo(key, Rounds, rivalClaims ? self : 0));
        const long childPid = long(child);
#endif
        std::atomic<bool> done{false};
        int wrong = 0, named = 0;
        std::string first;
        std::thread asker([&] {
            auto check = [&](const char *what, const kuv_shmfifo_owner &owner) {
                ++named;
                if (owner.pid != childPid || owner.name[0] == '\0') {
                    if (!wrong++)
                        first = std::string(what) + ": pid " + std::to_string(owner.pid) + " \"" + owner.name + "\"";
                }
            };
            while (!done) {
                kuv_shmfifo_owner owner;
                if (kuv_shmfifo_owned(key, &owner))
                    check("asked", owner);
                if (!rivalClaims)
                    continue;
                const int claim = kuv_shmfifo_claim(key, &owner);
                if (claim >= 0)
                    kuv_shmfifo_unclaim(key, claim);
                else if (claim == -1)
                    check("refused", owner);
                else if (!wrong++)
                    first = "a claim failed";
            }
        });
        // The questions end before the other process is reaped: one that
        // sees it as it ends still finds its name.
#if defined(_WIN32)
        WaitForSingleObject(reinterpret_cast<HANDLE>(child), INFINITE);
#else
        siginfo_t ended;
        ::waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT);
#endif
        done = true;
        asker.join();
#if defined(_WIN32)
        const int status = kuvtest::waitProgram(child);
#else
        int waited = 0;
        const int status = ::waitpid(child, &waited, 0) == child && WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
#endif
        EXPECT_EQ(status, 0) << "the claims of the other process that went wrong, rival " << rivalClaims;
        EXPECT_EQ(wrong, 0) << first << " (of " << named << " owners named), rival " << rivalClaims;
    }
}

// A claim or a question ends by its one deadline, whatever the other claim
// it meets does meanwhile: a claim met unnamed that names itself just before
// the deadline (its pid still unwritten) starts no second wait, nor does a
// question seen to hold the name shared on Windows while the claim names
// itself; nor does any step wait on a clock of its own. The time is counted
// in the calls' own pauses (1 ms each), with a watchdog: past four limits
// the rival lets go.
TEST_F(ShmFifo, AClaimWaitsByItsOneDeadline)
{
    enum { LimitMs = 40 };
    struct Case {
        const char *what;
        std::vector<ClaimRival::Hold> holds;
        int nameAt; // the pause at which the rival names itself; 0: never
        bool claim; // a claim, else a question
        int result; // the claim's, or the question's (1: owned)
    };
    std::vector<Case> cases = {
        {"a claim met unnamed, named late", {ClaimRival::Claim}, LimitMs - 2, true, -1},
        {"a question met named, its pid unwritten", {ClaimRival::Claim, ClaimRival::Name}, 0, false, 1},
    };
#if defined(_WIN32)
    cases.push_back({"a claim kept from naming itself by a question", {ClaimRival::Question}, 0, true, -2});
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClaimRival rival(key);
        for (ClaimRival::Hold h : c.holds)
            ASSERT_TRUE(rival.hold(h));
        struct Count {
            ClaimRival *rival;
            int nameAt, pauses;
            bool named;
        } count = {&rival, c.nameAt, 0, false};
        const CkuvFifoDeadline deadline = CkuvFifoDeadline::stepped(
            LimitMs,
            [](void *context) {
                Count *n = static_cast<Count *>(context);
                ++n->pauses;
                if (n->pauses == n->nameAt)
                    n->named = n->rival->hold(ClaimRival::Name);
                if (n->pauses == 4 * LimitMs)
                    n->rival->release();
            },
            &count);
        kuv_shmfifo_owner owner;
        owner.pid = -1;
        kuvtest::StdoutCapture said;
        const int result = c.claim ? kuvFifoClaim(key, &owner, deadline) : kuvFifoOwned(key, &owner, deadline) ? 1 : 0;
        const std::string text = said.text();
        if (result >= 0 && c.claim)
            kuv_shmfifo_unclaim(key, result);
        EXPECT_EQ(result, c.result) << text;
        EXPECT_EQ(count.pauses, int(LimitMs)) << "pauses of 1 ms, for a limit of " << LimitMs << " ms";
        EXPECT_EQ(count.named, c.nameAt != 0);
        if (c.result != -2)
            EXPECT_EQ(owner.pid, 0) << "an owner whose pid cannot be read is described as none";
        else
            EXPECT_NE(text.find("kuv_shmfifo_claim: "), std::string::npos) << text;
    }
}

// The key semaphores (keys key and key + 1) are made and removed with the
// fifo and nothing else: records and LEDs leave them as they were made, so
// no count grows until the system refuses it.
TEST_F(ShmFifo, RecordsLeaveTheKeySemaphoresAsMade)
{
    kuv_shmfifo *reader = kuv_shmfifo_init(key);
    kuv_shmfifo *writer = kuv_shmfifo_init(key);
    ASSERT_TRUE(reader && writer);
    const auto block = pattern(3);
    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> out;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(kuv_shmfifo_put(writer, 9, block.data()));
        ASSERT_EQ(kuv_shmfifo_get(reader, nullptr, out.data()), 1);
    }
    kuv_shmfifo_leds_set(writer, 2, true);
    EXPECT_EQ(kuv_shmfifo_leds_get(reader), 1ULL << 2);
    EXPECT_EQ(kuv_fifo_blksz_get(reader), 1024);
#if defined(_WIN32)
    EXPECT_TRUE(keySemaphoresAsMade(key));
#else
    EXPECT_EQ(semValue(key), 0);
    EXPECT_EQ(semValue(key + 1), 1);
#endif
    kuv_shmfifo_destroy(writer);
    kuv_shmfifo_destroy(reader);
}

TEST_F(ShmFifo, ExitInterruptReturnsThePreviousHandler)
{
    struct Handlers {
        static void first(int) {}
        static void second(int) {}
    };
    const kuv_signal_handler original = kuv_exit_interrupt(Handlers::first);
    EXPECT_EQ(kuv_exit_interrupt(Handlers::second), &Handlers::first);
    EXPECT_EQ(kuv_exit_interrupt(original), &Handlers::second);
}

// kuvfifotool, run as the writing process.
class FifoTool : public ShmFifo {
protected:
    // Starts the tool with its arguments; returns its pid.
    Pid start(std::vector<std::string> args, int outFd = -1)
    {
        return kuvtest::startProgram(withKey(std::move(args)), outFd);
    }
    std::vector<std::string> withKey(std::vector<std::string> args)
    {
        args.insert(args.begin(), {kuvtest::fifoToolPath(), "-k", std::to_string(key)});
        return args;
    }

    int wait(Pid pid) { return kuvtest::waitProgram(pid); }

    // Reads a pipe to its end and closes it.
    static std::string readAll(int fd)
    {
        std::string text;
        char buf[256];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            text.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
#if defined(_WIN32)
        // The programs' text output ends its lines with CR LF there.
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.erase(at, 1);
#endif
        return text;
    }

    // Runs the tool to its end and returns its exit status and output
    // (standard error included when `errors`).
    int run(const std::vector<std::string> &args, std::string *output = nullptr, bool errors = false)
    {
        int fds[2];
        if (makePipe(fds) != 0)
            return -1;
        const Pid pid = errors ? kuvtest::startProgram(withKey(args), fds[1], fds[1]) : start(args, fds[1]);
        ::close(fds[1]);
        const std::string text = readAll(fds[0]);
        if (output)
            *output = text;
        return wait(pid);
    }

    // Takes the next record, waiting up to a few seconds for the tool.
    int take(kuv_shmfifo *f, std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> &out)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int type = 0;
        while (!kuv_shmfifo_get(f, &type, out.data())) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            ::usleep(500);
        }
        return type;
    }
};

TEST_F(FifoTool, WritesKeyAndPointerRecords)
{
    const int claim = kuv_shmfifo_claim(key, nullptr);
    ASSERT_GE(claim, 0);
    kuv_shmfifo *panel = kuv_shmfifo_init(key);
    ASSERT_NE(panel, nullptr);
    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> b;

    ASSERT_EQ(run({"key", "0x1000004", "5", "0x2000000", "1", "0xffff"}), 0);
    ASSERT_EQ(take(panel, b), 8);
    EXPECT_EQ(le32(&b[0]), 0x1000004);
    EXPECT_EQ(le32(&b[4]), 5);
    EXPECT_EQ(le32(&b[8]), 0x2000000);
    EXPECT_EQ(b[12], 1);
    EXPECT_EQ(static_cast<short>(b[14] | b[15] << 8), -1);

    ASSERT_EQ(run({"pointer", "-3", "600", "0x80000001"}), 0);
    ASSERT_EQ(take(panel, b), 9);
    EXPECT_EQ(le32(&b[0]), -3);
    EXPECT_EQ(le32(&b[4]), 600);
    EXPECT_EQ(le32(&b[12]), static_cast<int>(0x80000001u));

    // A tap is two records: the second waits until the first was taken.
    const Pid tap = start({"tap", "120", "45"});
    ASSERT_EQ(take(panel, b), 9);
    EXPECT_EQ(le32(&b[12]), 1);
    ASSERT_EQ(take(panel, b), 9);
    EXPECT_EQ(le32(&b[0]), 120);
    EXPECT_EQ(le32(&b[4]), 45);
    EXPECT_EQ(le32(&b[12]), 0);
    EXPECT_EQ(wait(tap), 0);
    kuv_shmfifo_destroy(panel);
    kuv_shmfifo_unclaim(key, claim);
}

TEST_F(FifoTool, LedsAndErrors)
{
    // Without a fifo the tool refuses and creates nothing.
    std::string out;
    EXPECT_EQ(run({"led", "set", "5", "on"}), 1);
    EXPECT_FALSE(ipcExists(key));

    const int claim = kuv_shmfifo_claim(key, nullptr);
    ASSERT_GE(claim, 0);
    kuv_shmfifo *panel = kuv_shmfifo_init(key);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(run({"led", "set", "5", "on"}), 0);
    EXPECT_EQ(run({"led", "set", "63", "on"}), 0);
    EXPECT_EQ(kuv_shmfifo_leds_get(panel), (1ULL << 63) | (1ULL << 5));
    EXPECT_EQ(run({"led", "get"}, &out), 0);
    EXPECT_EQ(out, "0x8000000000000020\n");
    EXPECT_EQ(run({"led", "get", "5"}, &out), 0);
    EXPECT_EQ(out, "1\n");

    const std::vector<std::vector<std::string>> bad = {
        {"led", "set", "64", "on"}, {"led", "set", "1", "maybe"}, {"key"}, {"pointer", "1", "x", "0"},
        {"pointer", "1", "2"},      {"frobnicate"},
    };
    for (const auto &args : bad)
        EXPECT_EQ(run(args), 2) << args[0];

    // Attaching drops a waiting block, so a single put succeeds; the second
    // record of a tap finds the slot taken and gives up after the time-out.
    const auto block = pattern(0);
    ASSERT_TRUE(kuv_shmfifo_put(panel, 8, block.data()));
    EXPECT_EQ(run({"-t", "50", "pointer", "1", "2", "1"}), 0);
    EXPECT_EQ(run({"-t", "50", "tap", "1", "2"}, &out, true), 1);
    EXPECT_EQ(out, "kuvfifotool: fifo still full after 50 ms (no reader?)\n");
    kuv_shmfifo_destroy(panel);
    kuv_shmfifo_unclaim(key, claim);
}

// A put, a read or an open given up because another process kept the
// fifo's lock says so: neither the reader nor the writer is to blame. For a
// put or a read the lock is taken once the tool has attached (before or
// after its first try; the second record of a tap never fits), for an open
// before the tool starts.
TEST_F(FifoTool, SaysWhenAnotherProcessKeptTheLock)
{
    struct Case {
        std::vector<std::string> args;
        bool panel;      // this process owns and reads the fifo
        bool keptAtOpen; // the lock is kept from before the tool starts
        const char *gaveUp, *notToBlame;
    };
    const Case cases[] = {
        {{"-t", "2000", "tap", "1", "2"}, true, false, "; nothing put in ", "no reader"},
        {{"-t", "2000", "read"}, false, false, "; no record taken in ", "no record within"},
        {{"-t", "600", "pointer", "1", "2", "1"}, true, true, "; not opened in ", "kuv_shmfifo_init"},
    };
    for (const Case &c : cases) {
        const int claim = c.panel ? kuv_shmfifo_claim(key, nullptr) : -1;
        ASSERT_TRUE(!c.panel || claim >= 0);
        kuv_shmfifo *input = kuv_shmfifo_init(key);
        ASSERT_NE(input, nullptr);
        const kuv_shmfifo_header *h = attachRaw();
        std::unique_ptr<kuvtest::FifoLockHolder> holder;
        if (c.keptAtOpen)
            holder.reset(new kuvtest::FifoLockHolder(key));
        int fds[2];
        ASSERT_EQ(makePipe(fds), 0);
        const Pid tool = kuvtest::startProgram(withKey(c.args), fds[1], fds[1]);
        ::close(fds[1]);
        std::string out;
        std::thread reader([&] { out = readAll(fds[0]); });
        if (!holder) {
            EXPECT_TRUE(kuvtest::waitFor([&] { return kuvFifoReadOnce(h->attach_count) == 1; }));
            holder.reset(new kuvtest::FifoLockHolder(key));
        }
        EXPECT_TRUE(holder->held());
        const int status = wait(tool); // every wait of the tool's is limited
        holder.reset();
        reader.join();
        EXPECT_EQ(status, 1) << out;
        const std::string kept = "kuvfifotool: the lock of the fifo " + std::to_string(key) + " was kept by another process";
        EXPECT_NE(out.find(kept), std::string::npos) << out;
        EXPECT_NE(out.find(c.gaveUp), std::string::npos) << out;
        EXPECT_EQ(out.find(c.notToBlame), std::string::npos) << out;
        kuv_shmfifo_destroy(input);
        kuv_shmfifo_unclaim(key, claim);
        detachRaw();
        kuvtest::removeFifo(key); // what the tool's destroy, refused the lock, left
    }
}

// The time given with -t bounds the open as it bounds a put: a peer that
// keeps the fifo's lock longer than one wait for it (250 to 400 ms at a
// time, letting go for 20 to 50 ms) holds each run of the tool up, but none
// gives up, and each record arrives.
TEST_F(FifoTool, TheTimeGivenCoversTheOpen)
{
    const int claim = kuv_shmfifo_claim(key, nullptr);
    ASSERT_GE(claim, 0);
    kuv_shmfifo *panel = kuv_shmfifo_init(key);
    ASSERT_NE(panel, nullptr);
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        auto pause = [&](int ms) {
            for (int i = 0; i < ms && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        for (int round = 0; !stop; ++round) {
            {
                kuvtest::FifoLockHolder hold(key);
                if (!hold.held())
                    return;
                pause(250 + round * 67 % 151);
            }
            pause(20 + round * 13 % 31);
        }
    });
    std::array<unsigned char, KUV_SHMFIFO_DATA_SIZE> b;
    int gaveUp = 0;
    for (int i = 0; i < 10; ++i) {
        std::string out;
        const int status = run({"-t", "5000", "pointer", std::to_string(i), "1", "1"}, &out, true);
        if (status != 0) {
            if (!gaveUp++)
                ADD_FAILURE() << "run " << i << " ended with " << status << ": " << out;
            continue;
        }
        EXPECT_EQ(take(panel, b), 9) << i;
        EXPECT_EQ(le32(&b[0]), i);
    }
    EXPECT_EQ(gaveUp, 0) << "of 10 runs";
    stop = true;
    peer.join();
    kuv_shmfifo_destroy(panel);
    kuv_shmfifo_unclaim(key, claim);
}

// The time given with -t bounds the look for the panel and the claim of
// read too: a claim caught between its steps (named, its pid not yet
// written) holds no run longer than that, and -t 0 none at all. A watchdog
// lets that claim go when the runs do not end.
TEST_F(FifoTool, TheTimeGivenCoversTheLookForThePanel)
{
    ClaimRival rival(key);
    ASSERT_TRUE(rival.hold(ClaimRival::Claim) && rival.hold(ClaimRival::Name));
    const std::vector<std::string> read = {"-t", "0", "read"}, ledGet = {"-t", "0", "led", "get"};
    struct Run {
        int status;
        std::string out;
    };
    std::vector<Run> runs;
    std::atomic<bool> done{false};
    std::thread tool([&] {
        for (int round = 0; round < 3; ++round) {
            for (const auto *args : {&read, &ledGet}) {
                Run r;
                r.status = run(*args, &r.out, true);
                runs.push_back(r);
            }
        }
        done = true;
    });
    const bool ended = kuvtest::waitFor([&] { return done.load(); }, kuvtest::scaledWaitMs(20000) / 1000);
    rival.release();
    tool.join();
    ASSERT_TRUE(ended) << "the runs waited for the claim past the time given";
    const std::string readBy = "kuvfifotool: the input fifo " + std::to_string(key) + " is read by a panel (pid 0 )\n";
    for (std::size_t i = 0; i < runs.size(); i += 2) {
        EXPECT_EQ(runs[i].status, 1) << runs[i].out;
        EXPECT_EQ(runs[i].out, readBy);
        EXPECT_EQ(runs[i + 1].status, 0) << runs[i + 1].out;
        EXPECT_EQ(runs[i + 1].out, "0x0000000000000000\n");
    }
}

// A segment left behind by a panel that is gone takes no records: the tool
// says so in one line. read takes the panel's place and refuses to meet one.
TEST_F(FifoTool, NeedsAPanelThatOwnsTheFifo)
{
    kuv_shmfifo *leftover = kuv_shmfifo_init(key);
    ASSERT_NE(leftover, nullptr);
    const std::string none = "kuvfifotool: no panel owns the input fifo " + std::to_string(key) + "\n";
    std::string out;
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"led", "set", "5", "on"}, {"led", "get"}, {"tap", "1", "2"},
                                               {"key", "1", "1"}}) {
        EXPECT_EQ(run(args, &out, true), 1) << args[0];
        EXPECT_EQ(out, none) << args[0];
    }
    EXPECT_FALSE(kuv_shmfifo_pending(leftover));

    const int claim = kuv_shmfifo_claim(key, nullptr);
    ASSERT_GE(claim, 0);
    EXPECT_EQ(run({"led", "set", "5", "on"}, &out, true), 0) << out;
    EXPECT_EQ(run({"-t", "0", "read"}, &out, true), 1);
    EXPECT_EQ(out.rfind("kuvfifotool: the input fifo " + std::to_string(key) + " is read by a panel (pid "
                            + std::to_string(::getpid()) + " ",
                        0),
              0u)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    kuv_shmfifo_unclaim(key, claim);
    EXPECT_EQ(run({"led", "get"}, &out, true), 1);
    kuv_shmfifo_destroy(leftover);
}

// Without -k the tool takes the key from KUV_FIFO_KEY; a bad value is named.
TEST_F(FifoTool, KeyFromTheEnvironment)
{
    const int claim = kuv_shmfifo_claim(key, nullptr);
    ASSERT_GE(claim, 0);
    kuv_shmfifo *panel = kuv_shmfifo_init(key);
    ASSERT_NE(panel, nullptr);
    int fds[2];
    ASSERT_EQ(makePipe(fds), 0);
    ::setenv("KUV_FIFO_KEY", std::to_string(key).c_str(), 1);
    Pid pid = kuvtest::startProgram({kuvtest::fifoToolPath(), "led", "set", "7", "on"}, fds[1], fds[1]);
    ::setenv("KUV_FIFO_KEY", "0x7ffffffe", 1);
    const Pid bad = kuvtest::startProgram({kuvtest::fifoToolPath(), "-k", std::to_string(key), "led", "set", "9", "on"},
                                            fds[1], fds[1]);
    ::unsetenv("KUV_FIFO_KEY");
    ::close(fds[1]);
    const std::string out = readAll(fds[0]);
    EXPECT_EQ(wait(pid), 0) << out;
    EXPECT_EQ(wait(bad), 0) << out;
    EXPECT_EQ(kuv_shmfifo_leds_get(panel), (1ULL << 7) | (1ULL << 9));
    EXPECT_EQ(out, "KUV_FIFO_KEY: \"0x7ffffffe\" is not a key from 1 to 2147483645; using 123456\n");
    kuv_shmfifo_destroy(panel);
    kuv_shmfifo_unclaim(key, claim);
}

TEST_F(FifoTool, ReadsRecords)
{
    kuv_shmfifo *input = kuv_shmfifo_init(key);
    ASSERT_NE(input, nullptr);
    int fds[2];
    ASSERT_EQ(makePipe(fds), 0);
    const Pid reader = start({"-t", "10000", "read"}, fds[1]);
    ::close(fds[1]);
    // Let the tool attach (which clears the slot) before writing.
    const kuv_shmfifo_header *h = attachRaw();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (h->attach_count == 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(500);
    unsigned char block[KUV_SHMFIFO_DATA_SIZE] = {};
    block[0] = 10;
    block[4] = 20;
    block[12] = 4;
    ASSERT_TRUE(kuv_shmfifo_put(input, 9, block));
    const std::string text = readAll(fds[0]);
    EXPECT_EQ(wait(reader), 0);
    EXPECT_EQ(text, "pointer x=10 y=20 state=4\n");
    kuv_shmfifo_destroy(input);
}

} // namespace

// The keys tests hand to the programs they start are claimed, not derived
// from the process id alone: two living processes never get one block, and
// the block of a process that died is taken over.
TEST(TestKeys, ClaimedBlocksNeverMeet)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the System V claims of the POSIX test keys; Windows picks keys by process id and fifo owners";
#else
    const int base = 0x4b400000;
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const int key = kuvtest::claimKeyBlock(base, 2);
        char go = 0;
        if (::write(fromChild[1], &key, sizeof key) != sizeof key || ::read(toChild[0], &go, 1) != 1)
            ::_exit(1);
        ::_exit(0); // without its exit handlers: the claim is left as a crash leaves it
    }
    int childKey = -1;
    ASSERT_EQ(::read(fromChild[0], &childKey, sizeof childKey), ssize_t(sizeof childKey));
    ASSERT_NE(childKey, -1);
    const int mine = kuvtest::claimKeyBlock(base, 2);
    EXPECT_NE(mine, -1);
    EXPECT_NE(mine, childKey);
    EXPECT_EQ(kuvtest::claimKeyBlock(base, 2), -1); // both blocks are held
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(kuvtest::claimKeyBlock(base, 2), childKey); // its process is gone
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(fd);
#endif
}
