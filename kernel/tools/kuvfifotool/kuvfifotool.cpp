// Puts key and pointer records into the input fifo, reads records back and
// reads or sets LED bits: for tests and for driving the panel by hand.

#include "kernel/messaging/kuvshmfifo_p.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using namespace Zarvik;

namespace {

enum { KeyRecord = 8, PointerRecord = 9 };

const char usage[] =
    "usage: kuvfifotool [-k key] [-t timeout-ms] command\n"
    "  key CODE PRESS [MODIFIERS [AUTOREPEAT [CHAR]]]  put a key record (type 8)\n"
    "  pointer X Y STATE                               put a pointer record (type 9)\n"
    "  tap X Y                                         put a press (state 1) and a release\n"
    "  read                                            take one record and print it\n"
    "  led get [BIT]                                   print the LED mask, or one bit as 0 or 1\n"
    "  led set BIT on|off                              set or clear one LED bit\n"
    "The key defaults to $KUV_FIFO_KEY or else 123456, the time-out for a full or empty fifo to 1000 ms.\n"
    "Records and LED changes need a panel that owns the fifo; read takes the panel's place.\n";

void putLE32(unsigned char *p, long long v)
{
    const unsigned int u = static_cast<unsigned int>(v);
    p[0] = u & 0xff;
    p[1] = (u >> 8) & 0xff;
    p[2] = (u >> 16) & 0xff;
    p[3] = (u >> 24) & 0xff;
}

int getLE32(const unsigned char *p)
{
    return static_cast<int>(static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8
                            | static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24);
}

bool parseNumber(const char *text, long long min, long long max, long long *out)
{
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max) {
        std::fprintf(stderr, "kuvfifotool: bad number \"%s\" (expected %lld to %lld)\n", text, min, max);
        return false;
    }
    *out = v;
    return true;
}

// 32-bit fields take signed values and unsigned bit patterns alike.
bool parseInts(char **args, int count, long long *out, long long min = INT_MIN, long long max = UINT_MAX)
{
    for (int i = 0; i < count; ++i) {
        if (!parseNumber(args[i], min, max, &out[i]))
            return false;
    }
    return true;
}

long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void sleepMs(int ms)
{
    struct timespec ts = {0, ms * 1000L * 1000L};
    nanosleep(&ts, nullptr);
}

// The reader polls every 10 ms and the fifo holds one block: retry the put
// until the slot is free. Given up, it says why: the lock kept by another
// process (each try waits for it a limited time), the fifo full, or both by
// turns (a reader held up by the lock leaves the slot full).
bool putRecord(kuv_shmfifo *fifo, int key, int type, const unsigned char *block, int timeoutMs)
{
    const long long start = nowMs();
    bool full = false, kept = false;
    for (;;) {
        const KuvFifoPut put = kuvFifoPutBlock(fifo, type, block);
        if (put == KuvFifoPutDone)
            return true;
        if (put == KuvFifoPutFailed) {
            std::fprintf(stderr, "kuvfifotool: the lock of the fifo %d cannot be taken; nothing put\n", key);
            return false;
        }
        if (put == KuvFifoPutBusy)
            kept = true;
        else
            full = true;
        const long long waited = nowMs() - start;
        if (waited >= timeoutMs) {
            if (!kept)
                std::fprintf(stderr, "kuvfifotool: fifo still full after %d ms (no reader?)\n", timeoutMs);
            else
                std::fprintf(stderr, "kuvfifotool: the lock of the fifo %d was kept by another process%s; "
                                     "nothing put in %lld ms\n",
                             key, full ? " at times, the fifo full otherwise" : "", waited);
            return false;
        }
        sleepMs(2);
    }
}

void printRecord(int type, const unsigned char *b)
{
    switch (type) {
    case KeyRecord:
        std::printf("key code=%d press=%d modifiers=%d autorepeat=%d char=%d\n", getLE32(b), getLE32(b + 4),
                    getLE32(b + 8), b[12], static_cast<short>(b[14] | b[15] << 8));
        break;
    case PointerRecord:
        std::printf("pointer x=%d y=%d state=%d\n", getLE32(b), getLE32(b + 4), getLE32(b + 12));
        break;
    default:
        std::printf("record type=%d\n", type);
        break;
    }
}

struct Options {
    int key = 0;
    int timeoutMs = 1000;
};

int run(const Options &opt, int argc, char **argv)
{
    const std::string cmd = argv[0];
    unsigned char block[KUV_SHMFIFO_DATA_SIZE];
    std::memset(block, 0, sizeof block);
    long long v[5] = {0, 0, 0, 0, 0};

    enum Kind { Key, Pointer, Tap, Read, LedGet, LedSet } kind;
    if (cmd == "key" && argc >= 3 && argc <= 6 && parseInts(argv + 1, argc - 1, v)) {
        kind = Key;
    } else if (cmd == "pointer" && argc == 4 && parseInts(argv + 1, 3, v)) {
        kind = Pointer;
    } else if (cmd == "tap" && argc == 3 && parseInts(argv + 1, 2, v)) {
        kind = Tap;
    } else if (cmd == "read" && argc == 1) {
        kind = Read;
    } else if (cmd == "led" && argc >= 2 && std::string(argv[1]) == "get"
               && (argc == 2 || (argc == 3 && parseInts(argv + 2, 1, v, 0, 63)))) {
        kind = LedGet;
    } else if (cmd == "led" && argc == 4 && std::string(argv[1]) == "set" && parseInts(argv + 2, 1, v, 0, 63)
               && (std::string(argv[3]) == "on" || std::string(argv[3]) == "off")) {
        kind = LedSet;
    } else {
        std::fputs(usage, stderr);
        return 2;
    }

    // Records and LED changes only make sense on a fifo a panel reads: a
    // segment left by a panel that is gone would swallow them. read takes
    // the panel's place and so must not meet one.
    kuv_shmfifo_owner owner;
    int claim = -1;
    if (kind != Read && !kuv_shmfifo_owned(opt.key, &owner)) {
        std::fprintf(stderr, "kuvfifotool: no panel owns the input fifo %d\n", opt.key);
        return 1;
    }
    if (kind == Read && (claim = kuv_shmfifo_claim(opt.key, &owner)) == -1) {
        std::fprintf(stderr, "kuvfifotool: the input fifo %d is read by a panel (pid %ld %s)\n", opt.key, owner.pid,
                     owner.name);
        return 1;
    }

    kuv_shmfifo *fifo = kuv_shmfifo_init(opt.key);
    if (!fifo) {
        kuv_shmfifo_unclaim(opt.key, claim);
        return 1;
    }
    bool ok = true;
    switch (kind) {
    case Key:
        putLE32(block, v[0]);
        putLE32(block + 4, v[1]);
        putLE32(block + 8, v[2]);
        block[12] = v[3] & 0xff;
        block[14] = v[4] & 0xff;
        block[15] = (v[4] >> 8) & 0xff;
        ok = putRecord(fifo, opt.key, KeyRecord, block, opt.timeoutMs);
        break;
    case Pointer:
    case Tap:
        putLE32(block, v[0]);
        putLE32(block + 4, v[1]);
        putLE32(block + 12, kind == Tap ? 1 : v[2]);
        ok = putRecord(fifo, opt.key, PointerRecord, block, opt.timeoutMs);
        if (ok && kind == Tap) {
            putLE32(block + 12, 0);
            ok = putRecord(fifo, opt.key, PointerRecord, block, opt.timeoutMs);
        }
        break;
    case Read: {
        int type = 0;
        const long long deadline = nowMs() + opt.timeoutMs;
        while (!kuv_shmfifo_get(fifo, &type, block)) {
            if (nowMs() >= deadline) {
                std::fprintf(stderr, "kuvfifotool: no record within %d ms\n", opt.timeoutMs);
                ok = false;
                break;
            }
            sleepMs(2);
        }
        if (ok)
            printRecord(type, block);
        break;
    }
    case LedGet: {
        const kuint64 leds = kuv_shmfifo_leds_get(fifo);
        if (argc == 3)
            std::printf("%d\n", static_cast<int>((leds >> v[0]) & 1));
        else
            std::printf("0x%016llx\n", static_cast<unsigned long long>(leds));
        break;
    }
    case LedSet:
        kuv_shmfifo_leds_set(fifo, static_cast<unsigned int>(v[0]), std::string(argv[3]) == "on");
        break;
    }
    kuv_shmfifo_destroy(fifo);
    kuv_shmfifo_unclaim(opt.key, claim);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    Options opt;
    opt.key = kuv_shmfifo_key();
    int i = 1;
    // Each option takes the word behind it.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; i += 2) {
        const std::string flag = argv[i];
        long long n = 0;
        if (flag == "-h" || flag == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fputs(usage, stderr);
            return 2;
        }
        if (flag == "-k" && parseNumber(argv[i + 1], 1, INT_MAX - 2, &n)) {
            opt.key = static_cast<int>(n);
        } else if (flag == "-t" && parseNumber(argv[i + 1], 0, 3600 * 1000, &n)) {
            opt.timeoutMs = static_cast<int>(n);
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (i >= argc) {
        std::fputs(usage, stderr);
        return 2;
    }
    return run(opt, argc - i, argv + i);
}
