// Puts key and pointer records into the input fifo, reads records back and
// reads or sets LED bits: for tests and for driving the panel by hand.

#include "kernel/messaging/kuvshmfifo_p.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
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
    "The key defaults to $KUV_FIFO_KEY or else 123456.\n"
    "The time-out (default 1000 ms) bounds each wait: the look for the panel that owns the fifo (the claim,\n"
    "for read), the open and the close while another process keeps the fifo's lock, and each put or read,\n"
    "for a full or empty fifo or a kept lock.\n"
    "Records and LED changes need a panel that owns the fifo; read takes the panel's place.\n"
    "Each run attaches to the fifo anew, and an attach empties the fifo of a record still waiting there:\n"
    "of two tools run at once, one can drop the other's record before the panel has read it.\n";

// The conversion to unsigned wraps modulo 2^32, so -1 and 4294967295 both become four bytes of
// 0xff.
void putLE32(unsigned char *p, long long v)
{
    const unsigned int u = static_cast<unsigned int>(v);
    p[0] = u & 0xff;
    p[1] = (u >> 8) & 0xff;
    p[2] = (u >> 16) & 0xff;
    p[3] = (u >> 24) & 0xff;
}

// Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more shifted by
// 24 would not fit a signed int.
int getLE32(const unsigned char *p)
{
    return static_cast<int>(static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8
                            | static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24);
}

bool parseNumber(const char *text, long long min, long long max, long long *out)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number. Base 0 also accepts prefixes: 0x10 is 16 and 010 is 8. Empty
    // text and trailing characters are caught through end.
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
    // Stops at the first bad argument, which parseNumber has already reported; entries of out
    // beyond it keep their values.
    for (int i = 0; i < count; ++i) {
        if (!parseNumber(args[i], min, max, &out[i]))
            return false;
    }
    return true;
}

// The monotonic clock keeps a change of the system time from stretching or cutting a time-out.
long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void sleepMs(long long ms)
{
    // The whole wait goes into tv_nsec, so ms must stay below 1000; retry passes 2 at most. A
    // signal may end the sleep early, which does no harm since retry measures the time again.
    struct timespec ts = {0, static_cast<long>(ms) * 1000L * 1000L};
    nanosleep(&ts, nullptr);
}

// What one try at the fifo came to: done, the fifo full (a put) or empty
// (a read), its lock kept by another process past the limit, or failed.
enum Try { Done, NotNow, Kept, Failed };

// Tries `once` every 2 ms until it is done or fails, for timeoutMs at most
// (the reader polls every 10 ms and the fifo holds one block). Each try is
// handed the time it may wait for the lock: the fifo's limit, or less when
// less is left. Given up, it says why: the lock kept by another process,
// the fifo full or empty (`notNow`; `otherwise` when both by turns), or a
// lock not to be had (`outcome`; nothing when the try said it already).
template <class F>
bool retry(F once, int key, int timeoutMs, const std::string &notNow, const char *otherwise, const char *outcome)
{
    const long long start = nowMs();
    bool waitedNotNow = false, kept = false;
    for (;;) {
        // Clamped at zero because a try may overrun the limit. With a time-out of 0 the loop still
        // makes one try, with no time to wait for the lock.
        const long long left = std::max(0LL, timeoutMs - (nowMs() - start));
        const Try t = once(static_cast<int>(std::min<long long>(left, KUV_SHMFIFO_LOCK_LIMIT_MS)));
        if (t == Done)
            return true;
        if (t == Failed) {
            if (outcome)
                std::fprintf(stderr, "kuvfifotool: the lock of the fifo %d cannot be taken; %s\n", key, outcome);
            return false;
        }
        (t == Kept ? kept : waitedNotNow) = true;
        const long long waited = nowMs() - start;
        // A single kept lock during the wait is enough to select the message about the lock, even
        // when other tries found the fifo full or empty.
        if (waited >= timeoutMs) {
            if (!kept)
                std::fprintf(stderr, "kuvfifotool: %s\n", notNow.c_str());
            else
                std::fprintf(stderr, "kuvfifotool: the lock of the fifo %d was kept by another process%s; %s in %lld ms\n",
                             key, waitedNotNow ? otherwise : "", outcome ? outcome : "not opened", waited);
            return false;
        }
        // Waited is below the limit here, so the sleep is at least 1 ms and does not pass the end:
        // after 999 of 1000 ms it is 1, not 2.
        sleepMs(std::min(2LL, timeoutMs - waited));
    }
}

kuv_shmfifo *openFifo(int key, int timeoutMs)
{
    kuv_shmfifo *fifo = nullptr;
    // The result of retry is not needed, since fifo stays null unless a try succeeded. These tries
    // never return NotNow, so the empty message is not printed.
    retry(
        [&](int lockLimitMs) {
            bool kept = false;
            fifo = kuvFifoAttach(key, &kept, lockLimitMs);
            return fifo ? Done : kept ? Kept : Failed;
        },
        key, timeoutMs, std::string(), "", nullptr);
    return fifo;
}

// Puts one block, waiting while the fifo is full or its lock is kept. The caller's block is reused
// unchanged for each try, and false means that retry has reported why.
bool putRecord(kuv_shmfifo *fifo, int key, int type, const unsigned char *block, int timeoutMs)
{
    return retry(
        [&](int lockLimitMs) {
            const KuvFifoPut put = kuvFifoPutBlock(fifo, type, block, lockLimitMs);
            return put == KuvFifoPutDone ? Done : put == KuvFifoPutFull ? NotNow : put == KuvFifoPutBusy ? Kept : Failed;
        },
        key, timeoutMs, "fifo still full after " + std::to_string(timeoutMs) + " ms (no reader?)",
        " at times, the fifo full otherwise", "nothing put");
}

bool takeRecord(kuv_shmfifo *fifo, int key, int *type, unsigned char *block, int timeoutMs)
{
    return retry(
        [&](int lockLimitMs) {
            const KuvFifoGet got = kuvFifoGetBlock(fifo, type, block, nullptr, lockLimitMs);
            return got == KuvFifoGetDone ? Done : got == KuvFifoGetEmpty ? NotNow : got == KuvFifoGetBusy ? Kept : Failed;
        },
        key, timeoutMs, "no record within " + std::to_string(timeoutMs) + " ms", " at times, the fifo empty otherwise",
        "no record taken");
}

// Reads the layout that run writes. A key record has its code, press and modifiers at 0, 4 and 8,
// autorepeat in byte 12 and the character in bytes 14 and 15; a pointer record has its state at
// 12. The character is narrowed to a signed short, so 0xffff prints as -1.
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

// Carries out one command, with argv[0] as its name. Arguments are checked before the fifo is
// touched; then come the owner check or claim, the attach, the work, the detach and the release of
// the claim. Returns 0 on success, 1 when the fifo could not be used and 2 for a bad command line.
int run(const Options &opt, int argc, char **argv)
{
    const std::string cmd = argv[0];
    unsigned char block[KUV_SHMFIFO_DATA_SIZE];
    // Bytes that a record does not set, such as 8 to 11 of a pointer record, go out as zero.
    std::memset(block, 0, sizeof block);
    // Optional arguments left out keep these zeros: "key 30 1" sends modifiers, autorepeat and
    // character as 0.
    long long v[5] = {0, 0, 0, 0, 0};

    enum Kind { Key, Pointer, Tap, Read, LedGet, LedSet } kind;
    // The count is tested before parsing, so parseInts neither reads past the arguments nor writes
    // more than the five entries of v.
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
    // Stays -1 for every command but read, and is handed to the unclaim calls below in either
    // case.
    int claim = -1;
    if (kind != Read && !kuvFifoOwned(opt.key, &owner, CkuvFifoDeadline(opt.timeoutMs))) {
        std::fprintf(stderr, "kuvfifotool: no panel owns the input fifo %d\n", opt.key);
        return 1;
    }
    if (kind == Read && (claim = kuvFifoClaim(opt.key, &owner, CkuvFifoDeadline(opt.timeoutMs))) == -1) {
        std::fprintf(stderr, "kuvfifotool: the input fifo %d is read by a panel (pid %ld %s)\n", opt.key, owner.pid,
                     owner.name);
        return 1;
    }

    kuv_shmfifo *fifo = openFifo(opt.key, opt.timeoutMs);
    if (!fifo) {
        // A claim taken for read must be given back on this early return too.
        kuv_shmfifo_unclaim(opt.key, claim);
        return 1;
    }
    bool ok = true;
    switch (kind) {
    case Key:
        putLE32(block, v[0]);
        putLE32(block + 4, v[1]);
        putLE32(block + 8, v[2]);
        // Autorepeat keeps its low byte and the character its low 16 bits, low byte first: 8364
        // (0x20ac) is stored as 0xac, 0x20.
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
        // The release is put only after the press went in. As the fifo holds one block, it has to
        // wait until the press is read, and it gets a full time-out of its own, so a tap may take
        // up to about twice the limit.
        if (ok && kind == Tap) {
            putLE32(block + 12, 0);
            ok = putRecord(fifo, opt.key, PointerRecord, block, opt.timeoutMs);
        }
        break;
    case Read: {
        int type = 0;
        ok = takeRecord(fifo, opt.key, &type, block, opt.timeoutMs);
        if (ok)
            printRecord(type, block);
        break;
    }
    case LedGet: {
        // The bit number was limited to 0 to 63 during parsing, which keeps the shift below within
        // the 64-bit mask.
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
    // The detach may wait for the lock as well, so it gets the smaller of the user's time-out and
    // the fifo's limit. The claim is released after it, so that read holds the panel's place for
    // as long as it is attached.
    kuvFifoDetach(fifo, std::min(opt.timeoutMs, int(KUV_SHMFIFO_LOCK_LIMIT_MS)));
    kuv_shmfifo_unclaim(opt.key, claim);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    Options opt;
    // The default is fetched first so that a later -k overrides it.
    opt.key = kuv_shmfifo_key();
    int i = 1;
    // Each option takes the word behind it.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; i += 2) {
        const std::string flag = argv[i];
        long long n = 0;
        // Help is tested before the check for a following word, since it is the one option that
        // takes none.
        if (flag == "-h" || flag == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fputs(usage, stderr);
            return 2;
        }
        // A number out of range makes the condition false and so ends in the usage text, after
        // parseNumber's own message.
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
    // Shifts the arguments so that the command word becomes argv[0] and is included in the count.
    return run(opt, argc - i, argv + i);
}
