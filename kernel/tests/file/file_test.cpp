// Files, file engines and temporary files in temporary folders.

#include "kernel/file/kuvdir.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfileengine.h"
#include "kernel/file/kuvfileinfo.h"
#include "kernel/file/kuvtemporaryfile.h"
#include "kuvtempdir.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {

CkuvString S(const std::string &s) { return CkuvString::fromUtf8(s.c_str()); }
// Takes the length from the array, so zero bytes inside the data are kept; the test that mixes
// reads and seeks depends on this.
std::string str(const CkuvByteArray &a) { return std::string(a.constData(), size_t(a.size())); }
std::string str(const CkuvString &s) { return s.toStdString(); }

// The unnamed stream is closed at the end of the statement, so the file is complete when the
// function returns.
void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so an empty result alone does not tell a
// missing file from an empty one.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool fileExists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

// The only caller is in a branch that Windows builds leave out, where the function would otherwise
// raise an unused warning.
[[maybe_unused]] std::vector<std::string> names(const CkuvStringList &list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(str(list.at(i)));
    return out;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    kuvtest::TempDir tmp;
};

#if !defined(_WIN32)
// Lowers the file-size limit so that writes beyond it fail (root ignores
// permissions, not this limit).
class FileSizeLimit {
public:
    // Holds for the whole process, so the object should live only around the operation that has to
    // fail. Even test output sent to a file would be cut off by it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        // By default this signal ends the process when a write passes the limit; ignored, the
        // write fails with an error that the code under test can report.
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler, so no write in between can meet the low
        // limit with the fatal default action in place.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
    }

private:
    struct rlimit old;
    sighandler_t oldHandler;
};
#endif

} // namespace

TEST_F(FileTest, OpenModes)
{
    const std::string path = tmp.file("modes.txt");
    CkuvFile file(S(path));
    {
        kuvtest::StdoutCapture out;
        // Text mode says nothing about reading or writing, so the open is refused for want of an
        // access mode.
        EXPECT_FALSE(file.open(KUV::TextMode));
        EXPECT_EQ(out.text(), "CkuvDevice::open: File access not specified\n");
    }
    ASSERT_TRUE(file.open(KUV::WriteOnly));
    {
        kuvtest::StdoutCapture out;
        // The refused second open must not disturb the first: the write below still goes through
        // the handle opened before.
        EXPECT_FALSE(file.open(KUV::ReadOnly));
        EXPECT_EQ(out.text(), "CkuvFile::open: File already open\n");
    }
    EXPECT_EQ(file.write("hello world", 11), 11);
    file.close();
    EXPECT_EQ(readFile(path), "hello world");

    // ReadWrite keeps the contents, TruncateMode empties them.
    ASSERT_TRUE(file.open(KUV::ReadWrite));
    EXPECT_EQ(file.size(), 11);
    // ReadWrite starts at offset 0, so this one byte replaces the "h" and the rest stays.
    EXPECT_EQ(file.write("J", 1), 1);
    file.close();
    EXPECT_EQ(readFile(path), "Jello world");
    // AppendMode alone is enough to make the file writable, and its writes go to the end of what
    // is there.
    ASSERT_TRUE(file.open(KUV::AppendMode));
    EXPECT_TRUE(file.isWritable());
    file.write("!", 1);
    file.close();
    EXPECT_EQ(readFile(path), "Jello world!");
    // WriteOnly without any other mode empties the file at the open, before anything is written.
    ASSERT_TRUE(file.open(KUV::WriteOnly));
    file.close();
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(file.error(), CkuvFile::NoFileError);
}

// Opening for reading and writing makes a missing file but never empties
// one: a file another program puts in place while the open looks for it
// keeps its bytes. Each round the name is free when the open starts, and a
// file with bytes is renamed into place a little later each time.
TEST_F(FileTest, ReadWriteOpenNeverEmptiesAFileMadeMeanwhile)
{
    const std::string path = tmp.file("meanwhile.txt");
    const std::string ready = tmp.file("ready.txt");
    const int rounds = 400;
    // The two counters lead the threads through each round: started lets the other thread go once
    // the name is free, and placed tells that its rename has been tried.
    std::atomic<int> started{0}, placed{0};
    // Each entry is written before placed is raised and read only after placed has been seen,
    // which is what makes the access from two threads well defined. Elements of type char keep
    // neighbouring rounds in separate memory, unlike packed bools.
    std::vector<char> renamed(size_t(rounds), 0);
    std::thread other([&] {
        for (int i = 0; i < rounds; ++i) {
            writeFile(ready, "keep");
            // The file is written before this wait, so that only the quick rename falls into the
            // time of the open.
            while (started.load() <= i)
                std::this_thread::yield();
            // The delay grows from 0 to 1260 steps and starts again every 64 rounds, which moves
            // the rename across the whole length of the open. The volatile counter stops the
            // compiler from dropping the empty loop.
            for (volatile int spin = 0; spin < (i % 64) * 20; spin = spin + 1) {
            }
            renamed[size_t(i)] = ::rename(ready.c_str(), path.c_str()) == 0;
            placed.store(i + 1);
        }
    });
    // Failures are counted and checked after the join. A fatal check inside the loop would return
    // while the thread is still joinable, and its destructor would then end the program.
    int emptied = 0, refused = 0;
    for (int i = 0; i < rounds; ++i) {
        ::unlink(path.c_str());
        started.store(i + 1);
        CkuvFile file(S(path));
        if (!file.open(KUV::ReadWrite))
            ++refused;
        file.close();
        // The rename must be over before the file is read, and before the next round removes the
        // name again.
        while (placed.load() <= i)
            std::this_thread::yield();
        // Where the rename lost to the open (Windows keeps an open file's
        // name), the file is the one the open made.
        if (renamed[size_t(i)] && readFile(path) != "keep")
            ++emptied;
    }
    other.join();
    EXPECT_EQ(emptied, 0);
    // Windows refuses an open while a rename replaces the name (the open
    // then fails and loses nothing); elsewhere every open succeeds.
#if defined(_WIN32)
    EXPECT_LT(refused, rounds);
#else
    EXPECT_EQ(refused, 0);
#endif
}

TEST_F(FileTest, MissingFile)
{
    CkuvFile file(S(tmp.file("missing")));
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(file.open(KUV::ReadOnly));
    EXPECT_EQ(file.error(), CkuvFile::OpenFailure);
    // The text is the device's prefix followed by the system's message for the error.
    EXPECT_EQ(file.errorString(), "CkuvDevice: No such file or directory");
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(CkuvFile::remove(S(tmp.file("missing"))));
}

TEST_F(FileTest, ReadLinesSeekAndTextMode)
{
    const std::string path = tmp.file("lines.txt");
    writeFile(path, "first\r\nsecond\nthird");
    CkuvFile file(S(path));
    ASSERT_TRUE(file.open(KUV::ReadOnly | KUV::TextMode));
    EXPECT_EQ(str(file.readLine()), "first\n");
    // Positions count the bytes in the file, not those handed out: "first" with its carriage
    // return and line feed is 7 bytes, although text mode returned only 6.
    EXPECT_EQ(file.pos(), 7);
    EXPECT_EQ(str(file.readLine()), "second\n");
    EXPECT_EQ(str(file.readLine()), "third");
    EXPECT_TRUE(file.atEnd());
    ASSERT_TRUE(file.seek(7));
    EXPECT_EQ(str(file.read(6)), "second");
    ASSERT_TRUE(file.seek(0));
    // The mode can be switched while the file is open, and the carriage return then shows up
    // again.
    file.setTextModeEnable(false);
    EXPECT_EQ(str(file.readAll()), "first\r\nsecond\nthird");
    file.close();
    kuvtest::StdoutCapture out;
    EXPECT_FALSE(file.seek(0));
    EXPECT_EQ(out.text(), "CkuvFile::seek: IODevice is not open\n");
}

// Lines read ahead of the caller must not show: positions, single reads,
// seeks and writes in between see the file exactly as it is.
TEST_F(FileTest, LinesMixedWithReadsSeeksAndWrites)
{
    std::string content;
    for (int i = 0; i < 3000; ++i) {
        // Line lengths run from 0 to 299 in a scattered order, so line ends fall at many different
        // places within whatever is read ahead.
        content += std::string(size_t(i * 37 % 300), char('a' + i % 26));
        if (i % 500 == 7)
            content += std::string(20000, 'L'); // longer than any read-ahead
        if (i % 97 == 3)
            content += std::string("nul\0byte", 8);
        content += '\n';
    }
    content += "last line without end";
    const std::string path = tmp.file("mixed.txt");
    writeFile(path, content);

    CkuvFile file(S(path));
    ASSERT_TRUE(file.open(KUV::ReadWrite));
    size_t at = 0; // where the file must be
    int step = 0;
    while (at < content.size()) {
        // The position is compared before every step, so a difference shows up right after the
        // operation that caused it.
        ASSERT_EQ(file.pos(), kint64(at));
        // The end is one past the next line feed. On the last line none is found, and the smaller
        // value, the last index, makes the end equal to the size.
        const size_t end = std::min(content.find('\n', at), content.size() - 1) + 1;
        switch (step++ % 6) {
        case 0: { // a whole line
            ASSERT_EQ(str(file.readLine()), content.substr(at, end - at));
            at = end;
            break;
        }
        case 1: { // a line cut by the caller's room
            char line[64];
            const kint64 n = file.readLine(line, sizeof line);
            // One byte of the buffer is kept for the closing zero, so at most 63 bytes of a line
            // arrive and the rest of it is left for the next read.
            const size_t want = std::min(end - at, sizeof line - 1);
            ASSERT_EQ(n, kint64(want));
            ASSERT_EQ(std::string(line, size_t(n)), content.substr(at, want));
            at += want;
            break;
        }
        case 2: { // single bytes
            char c = 0;
            ASSERT_TRUE(file.getChar(&c));
            ASSERT_EQ(c, content[at]);
            ++at;
            break;
        }
        case 3: { // a plain read across line ends
            const std::string got = str(file.read(100));
            ASSERT_EQ(got, content.substr(at, 100));
            at += got.size();
            break;
        }
        case 4: { // a write over the bytes read ahead
            // Never more bytes than are left, so the file keeps its size. The write may cover a
            // line feed, which joins two lines; the expected content is changed in the same way
            // and the next line end is searched for anew.
            const size_t n = std::min<size_t>(3, content.size() - at);
            ASSERT_EQ(file.write("###", kint64(n)), kint64(n));
            content.replace(at, n, std::string(n, '#'));
            at += n;
            break;
        }
        default: { // a seek forward into what was read ahead, or back
            at = step % 4 == 1 && at > 500 ? at - 500 : std::min(at + 50, content.size());
            ASSERT_TRUE(file.seek(kint64(at)));
            break;
        }
        }
    }
    EXPECT_TRUE(file.atEnd());
    EXPECT_TRUE(file.readLine().isEmpty());
    file.close();
    // Reads the file by other means once it is closed, to show that the writes landed at the right
    // offsets on disk and not only in the object's view.
    EXPECT_EQ(readFile(path), content);
}

TEST_F(FileTest, ReadAfterWriteSeesTheBytes)
{
    CkuvFile file(S(tmp.file("rw.bin")));
    ASSERT_TRUE(file.open(KUV::ReadWrite));
    file.write("abcdef", 6);
    ASSERT_TRUE(file.seek(2));
    char buf[3];
    ASSERT_EQ(file.read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "cde");
    // The read ended at offset 5, so this replaces the "f" and the size stays 6. No seek stands
    // between the read and the write, which a C stream would ask for, so the file class has to
    // handle the switch itself.
    file.write("Z", 1);
    EXPECT_EQ(file.size(), 6);
    ASSERT_TRUE(file.seek(0));
    EXPECT_EQ(str(file.readAll()), "abcdeZ");
}

TEST_F(FileTest, ResizeMovesPositionToNewEnd)
{
    CkuvFile file(S(tmp.file("resize.bin")));
    ASSERT_TRUE(file.open(KUV::ReadWrite));
    file.write("0123456789", 10);
    ASSERT_TRUE(file.resize(4));
    // The position was 10, beyond the new end, and is pulled back to 4 so that the next write
    // leaves no gap.
    EXPECT_EQ(file.pos(), 4);
    EXPECT_EQ(file.size(), 4);
    ASSERT_TRUE(file.resize(20));
    EXPECT_EQ(file.size(), 20);
    file.close();
    EXPECT_FALSE(CkuvFile::resize(S(tmp.file("nodir/x")), 3));
}

// Offsets and sizes are 64 bits on every target (the panel's long is 32):
// a sparse file of 5 GiB is written, sought and read at its end.
TEST_F(FileTest, OffsetsPastFourGigabytes)
{
    const kint64 big = 5LL << 30;
    CkuvFile file(S(tmp.file("huge.bin")));
    ASSERT_TRUE(file.open(KUV::ReadWrite));
    if (!file.resize(big))
        GTEST_SKIP() << "no sparse files of 5 GiB here";
    EXPECT_EQ(file.size(), big);
    // Two bytes beyond the end are skipped, and the file system fills the gap with zeros once "xy"
    // is written: the size becomes the 5 GiB plus 2 plus 2.
    ASSERT_TRUE(file.seek(big + 2));
    EXPECT_EQ(file.write("xy", 2), 2);
    EXPECT_EQ(file.pos(), big + 4);
    EXPECT_EQ(file.size(), big + 4);
    // Starts on the second byte of the gap, so the three bytes read are one zero and then "xy".
    ASSERT_TRUE(file.seek(big + 1));
    char back[3] = {};
    EXPECT_EQ(file.read(back, 3), 3);
    EXPECT_EQ(std::string(back, 3), std::string("\0xy", 3));
    file.close();
    EXPECT_EQ(CkuvFileInfo(S(tmp.file("huge.bin"))).size(), big + 4);
}

// File times past January 2038 (a 32-bit time would have wrapped or refused).
TEST_F(FileTest, FileTimesPast2038)
{
    const std::string path = tmp.file("later.txt");
    writeFile(path, "x");
    const time_t later = 2224751400; // 2040-07-01 10:30:00 UTC
    // Access and modification time are both set, because the last read is checked below as well.
    const struct timespec times[2] = {{later, 0}, {later, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << strerror(errno);
    const CkuvFileInfo info(S(path));
    // The value lies beyond 2147483647, the largest signed 32-bit number, but still fits an
    // unsigned one.
    EXPECT_EQ(info.lastModified().toTime_t(), 2224751400u);
    EXPECT_EQ(info.lastModified().toUTC().toString(), "2040-07-01 10:30:00:0000");
    EXPECT_EQ(info.lastRead().toTime_t(), 2224751400u);
}

TEST_F(FileTest, CopyKeepsPermissionsAndLeavesNoTemporary)
{
    const std::string src = tmp.file("src.txt");
    writeFile(src, std::string(10000, 'c'));
    ::chmod(src.c_str(), 0640);
    ASSERT_TRUE(CkuvFile::copy(S(src), S(tmp.file("dst.txt"))));
    EXPECT_EQ(readFile(tmp.file("dst.txt")), std::string(10000, 'c'));
#if !defined(_WIN32) // Windows files have no modes
    struct stat st;
    ASSERT_EQ(::stat(tmp.file("dst.txt").c_str(), &st), 0);
    // Under the common umask 022 a newly made file would get 0644, so 0640 shows that the source's
    // mode was carried over. The mask takes off the bits for the file type.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
    CkuvDir dir(S(tmp.path()));
    // Exactly the source and the target: a third file would be a temporary that the copy left
    // behind.
    EXPECT_EQ(dir.entryList(CkuvDir::Filters(CkuvDir::ListFiles)).count(), 2);

    CkuvFile again(S(src));
    // An existing target is never overwritten; the copy is refused and the reason given.
    EXPECT_FALSE(again.copy(S(tmp.file("dst.txt"))));
    EXPECT_EQ(again.error(), CkuvFile::CopyFailure);
    EXPECT_EQ(again.errorString(), "Destination file exists");
}

TEST_F(FileTest, CopyFailures)
{
    CkuvFile missing(S(tmp.file("absent")));
    EXPECT_FALSE(missing.copy(S(tmp.file("copy"))));
    EXPECT_EQ(missing.error(), CkuvFile::CopyFailure);
    // The message names the source, which tells this failure apart from one on the target's side.
    EXPECT_EQ(missing.errorString(), "Cannot open " + tmp.file("absent") + " for input");
}

// A copy that cannot be written leaves neither target nor temporary.
TEST_F(FileTest, CopyThatCannotBeWrittenLeavesNothing)
{
#if defined(_WIN32)
    GTEST_SKIP() << "needs the POSIX file-size limit (RLIMIT_FSIZE) to make writes fail";
#else
    const std::string src = tmp.file("large");
    writeFile(src, std::string(100000, 'L'));
    CkuvFile file(S(src));
    bool copied;
    {
        // The source has 100000 bytes and the limit is 8192, so the copy starts and then fails
        // part of the way. The block ends the limit before the checks, which may write output
        // themselves.
        FileSizeLimit limit(8192);
        copied = file.copy(S(tmp.file("target")));
    }
    EXPECT_FALSE(copied);
    EXPECT_EQ(file.error(), CkuvFile::CopyFailure);
    EXPECT_EQ(file.errorString(), "Failure to write block");
    file.close();
    CkuvDir dir(S(tmp.path()));
    EXPECT_EQ(names(dir.entryList(CkuvDir::Filters(CkuvDir::ListFiles))), std::vector<std::string>{"large"});
#endif
}

TEST_F(FileTest, PipeIsSequential)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Eight bytes fit into the pipe's buffer, so the write returns although nobody is reading yet.
    ASSERT_EQ(::write(fds[1], "one\ntwo\n", 8), 8);
    ::close(fds[1]);
    CkuvFile in;
    ASSERT_TRUE(in.open(fds[0], KUV::ReadOnly));
    EXPECT_TRUE(in.isSequential());
    EXPECT_EQ(str(in.readLine()), "one\n");
    // A pipe has no offsets, so the position stays 0 even after a line has been read.
    EXPECT_EQ(in.pos(), 0);
    // Reading everything comes to an end only because the write end was closed above; with it open
    // the call would wait for more.
    EXPECT_EQ(str(in.readAll()), "two\n");
    in.close();
    ::close(fds[0]);
}

TEST_F(FileTest, Rename)
{
    const std::string a = tmp.file("a"), b = tmp.file("b");
    writeFile(a, "data");
    CkuvFile file(S(a));
    // The name moves and the bytes stay the same, so the old path must be gone and the new one
    // must hold the data.
    ASSERT_TRUE(file.rename(S(b)));
    EXPECT_FALSE(fileExists(a));
    EXPECT_EQ(readFile(b), "data");
}

TEST_F(FileTest, Link)
{
#if defined(_WIN32)
    GTEST_SKIP() << "makes symbolic links, which Windows gives only to privileged users";
#endif
    const std::string b = tmp.file("b"), l = tmp.file("l");
    writeFile(b, "data");
    CkuvFile fb(S(b));
    ASSERT_TRUE(fb.link(S(l)));
    EXPECT_EQ(str(CkuvFile::readLink(S(l))), b);
    EXPECT_TRUE(CkuvFileInfo(S(l)).isSymLink());
    EXPECT_FALSE(fb.link(S(l))); // exists already
    // A link that cannot be made is reported under the rename error, so callers cannot tell the
    // two apart by the code alone.
    EXPECT_EQ(fb.error(), CkuvFile::RenameFailure);
}

TEST_F(FileTest, RenameAcrossFileSystemsCopies)
{
    // On Linux this is a file system in memory of its own. The system's rename does not work
    // between two file systems, so the file has to be copied and its source removed.
    if (!fileExists("/dev/shm"))
        GTEST_SKIP() << "no second file system";
    const std::string src = tmp.file("moving.txt");
    // The process id keeps test runs at the same time from using the same name. The file lies
    // outside the temporary folder and has to be removed by hand.
    const std::string dst = "/dev/shm/kuvtest_moved_" + std::to_string(::getpid());
    writeFile(src, std::string(5000, 'm'));
    ASSERT_TRUE(CkuvFile::rename(S(src), S(dst)));
    EXPECT_FALSE(fileExists(src));
    EXPECT_EQ(readFile(dst), std::string(5000, 'm'));
    ::unlink(dst.c_str());
}

TEST_F(FileTest, FailedRenameCopyKeepsSourceAndRemovesPartialCopy)
{
#if defined(_WIN32)
    GTEST_SKIP() << "needs the POSIX file-size limit (RLIMIT_FSIZE) to make writes fail";
#else
    if (!fileExists("/dev/shm"))
        GTEST_SKIP() << "no second file system";
    const std::string src = tmp.file("big.txt");
    const std::string dst = "/dev/shm/kuvtest_partial_" + std::to_string(::getpid());
    writeFile(src, std::string(200000, 'p'));
    bool renamed;
    CkuvFile file(S(src));
    {
        // With 200000 bytes against a limit of 4096, the copy breaks off after a part has been
        // written.
        FileSizeLimit limit(4096);
        renamed = file.rename(S(dst));
    }
    EXPECT_FALSE(renamed);
    EXPECT_EQ(file.error(), CkuvFile::CopyFailure);
    // The source may be removed only after a complete copy, so here it must still hold every byte.
    EXPECT_EQ(readFile(src), std::string(200000, 'p'));
    EXPECT_FALSE(fileExists(dst));
    ::unlink(dst.c_str());
#endif
}

TEST_F(FileTest, FlushFailureIsReported)
{
#if defined(_WIN32)
    GTEST_SKIP() << "writes to /dev/full, which Windows lacks";
#else
    // The stdio engine buffers: the failure shows at flush and at close.
    CkuvFile full(S("/dev/full"));
    ASSERT_TRUE(full.open(KUV::WriteOnly));
    // The device refuses every byte with "no space left", but the write only fills a buffer and so
    // reports all 3 as taken. Callers learn of the loss at the flush.
    EXPECT_EQ(full.write("abc", 3), 3);
    EXPECT_FALSE(full.flush());
    EXPECT_EQ(full.error(), CkuvFile::ResourceFailure);
    EXPECT_EQ(full.errorString(), "CkuvDevice: No space left on device");
    // New bytes are put in the buffer so that the close has something to push out, and its failure
    // must be kept in the error as well.
    full.write("more", 4);
    full.close();
    EXPECT_EQ(full.error(), CkuvFile::ResourceFailure);

    // A file opened on a descriptor collects writes and fails on flush.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_NE(fd, -1);
    CkuvFile onFd;
    ASSERT_TRUE(onFd.open(fd, KUV::WriteOnly));
    EXPECT_EQ(onFd.write("xyz", 3), 3);
    EXPECT_FALSE(onFd.flush());
    EXPECT_EQ(onFd.error(), CkuvFile::ResourceFailure);
    // Closing the file object leaves a descriptor that was handed in open; the test closes it
    // itself.
    onFd.close();
    ::close(fd);
#endif
}

TEST_F(FileTest, EmptyNameOperations)
{
    // One nameless object serves for all rows, so a refused operation must also leave it fit for
    // the next one.
    CkuvFile file;
    const struct {
        const char *message;
        bool (*call)(CkuvFile &);
    } cases[] = {
        {"CkuvFile::remove: Empty or null file name\n", [](CkuvFile &f) { return f.remove(); }},
        {"CkuvFile::rename: Empty or null file name\n", [](CkuvFile &f) { return f.rename(CkuvString::fromLatin1("x")); }},
        {"CkuvFile::link: Empty or null file name\n", [](CkuvFile &f) { return f.link(CkuvString::fromLatin1("x")); }},
        {"CkuvFile::copy: Empty or null file name\n", [](CkuvFile &f) { return f.copy(CkuvString::fromLatin1("x")); }},
    };
    for (const auto &c : cases) {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(c.call(file));
        EXPECT_EQ(out.text(), c.message);
    }
}

TEST_F(FileTest, Permissions)
{
#if defined(_WIN32)
    GTEST_SKIP() << "checks POSIX file modes, which Windows files lack";
#endif
    const std::string path = tmp.file("perm");
    writeFile(path, "x");
    ASSERT_TRUE(CkuvFile::setPermissions(S(path), CkuvFile::ReadOwner | CkuvFile::WriteOwner | CkuvFile::ReadOther));
    struct stat st;
    ::stat(path.c_str(), &st);
    // Read and write for the owner make 6, nothing for the group makes 0 and read for others makes
    // 4.
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    // Reading back gives the user flags beside the owner's, although only owner flags were set, so
    // what is read is not always equal to what was written.
    EXPECT_EQ(int(CkuvFile::permissions(S(path))),
              CkuvFile::ReadOwner | CkuvFile::ReadUser | CkuvFile::WriteOwner | CkuvFile::WriteUser | CkuvFile::ReadOther);
    EXPECT_FALSE(CkuvFile::setPermissions(S(tmp.file("nothing")), CkuvFile::ReadOwner));
}

// A stream handed in stays the caller's; the position follows it.
TEST_F(FileTest, Streams)
{
    const std::string path = tmp.file("stream");
    writeFile(path, "x");
    FILE *f = std::fopen(path.c_str(), "r+");
    ASSERT_NE(f, nullptr);
    // One byte is read before the stream is handed over, so the file must start at position 1 and
    // the two bytes land behind the "x".
    std::fgetc(f);
    CkuvFile onStream;
    ASSERT_TRUE(onStream.open(f, KUV::ReadWrite));
    EXPECT_EQ(onStream.pos(), 1);
    EXPECT_GE(onStream.handle(), 0);
    EXPECT_TRUE(onStream.write("yz", 2) == 2);
    onStream.close();
    std::fclose(f);
    EXPECT_EQ(readFile(path), "xyz");
}

TEST_F(FileTest, DescriptorProbeOfEmptySizedFile)
{
#if defined(_WIN32)
    GTEST_SKIP() << "reads /proc/self/status, which Windows lacks";
#else
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_NE(fd, -1);
    CkuvFSFileEngine engine;
    ASSERT_TRUE(engine.open(KUV::ReadOnly, fd));
    // The system reports a size of 0 for this file although it has contents. The engine must not
    // take it for empty and treats it as a sequential source instead.
    EXPECT_TRUE(engine.isSequential());
    char buf[5];
    ASSERT_EQ(engine.read(buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), "Name:");
    engine.close();
    ::close(fd);
#endif
}

TEST_F(FileTest, EngineBasics)
{
    // An empty name still gives an engine, and the caller owns it. The message below shows that it
    // is the buffered kind; the plain engine further down reports under its own name.
    std::unique_ptr<CkuvFileEngine> engine(CkuvFileEngine::createFileEngine(CkuvString()));
    EXPECT_EQ(engine->type(), 2);
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(engine->open(KUV::ReadOnly));
        EXPECT_EQ(out.text(), "CkuvBufferedFSFileEngine::open: No file name specified\n");
        EXPECT_EQ(engine->error(), 5);
    }
    CkuvFSFileEngine plain;
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(plain.open(KUV::ReadOnly));
        EXPECT_EQ(out.text(), "CkuvFSFileEngine::open: No file name specified\n");
        EXPECT_EQ(plain.error(), 5);
    }
    CkuvFSFileEngine missing(S(tmp.file("none")));
    // Even when asked for every flag, a file that does not exist has none.
    EXPECT_EQ(missing.fileFlags(0xFFFFFFFF), 0u);
    EXPECT_EQ(missing.ownerId(CkuvFileEngine::UserOwner), unsigned(-2));

    // The folder part is what stands before the last separator, with two special cases: a bare
    // name gives "." and a file directly in the root keeps the "/".
    const struct {
        const char *name;
        const char *dir;
    } parts[] = {{"file", "."}, {"/file", "/"}, {"a/b/c", "a/b"}, {"/a/b", "/a"}};
    for (const auto &p : parts)
        EXPECT_EQ(str(CkuvFSFileEngine(S(p.name)).fileName(CkuvFileEngine::DirectoryPart)), p.dir) << p.name;
}

TEST_F(FileTest, EngineMakesAndRemovesDirectoryChains)
{
    const CkuvString old = CkuvDir::currentPath();
    // The relative chains below are made in the temporary folder. The old folder is set back only
    // by the last line, so the checks in between must not be fatal ones that return early.
    ASSERT_TRUE(CkuvDir::setCurrent(S(tmp.path())));
    CkuvFSFileEngine engine;
    EXPECT_TRUE(engine.mkdir(S("one/two/three"), true));
    EXPECT_TRUE(CkuvFileInfo(S("one/two/three")).isDir());
    // This file keeps "one" from being empty, which is what stops the removal below at that
    // folder.
    writeFile(tmp.file("one/keep"), "k");
    // Removes three and two, then stops at the non-empty one.
    EXPECT_TRUE(engine.rmdir(S("one/two/three"), true));
    EXPECT_FALSE(fileExists(tmp.file("one/two")));
    EXPECT_TRUE(fileExists(tmp.file("one")));
    writeFile(tmp.file("one/plain"), "p");
    // A plain file in the middle of the chain cannot hold a folder, so the whole call fails.
    EXPECT_FALSE(engine.mkdir(S("one/plain/x"), true));
    // Without the flag for parents the call makes only the last folder, and "one/a" is not there
    // to hold it.
    EXPECT_FALSE(engine.mkdir(S("one/a/b"), false));
    CkuvDir::setCurrent(old);
}

TEST_F(FileTest, TemporaryFiles)
{
    std::string created;
    {
        CkuvTemporaryFile temp;
        EXPECT_TRUE(temp.fileName().isEmpty());
        ASSERT_TRUE(temp.open());
        // The name is saved while the file is open, because closing clears it in the object.
        created = str(temp.fileName());
        std::string dir = str(CkuvDir::tempPath());
        // The temporary path may come with or without a separator at its end, depending on the
        // environment.
        if (dir.back() != '/')
            dir += '/';
        EXPECT_EQ(created.substr(0, dir.size() + 9), dir + "kuv_temp.");
        // The prefix "kuv_temp." has 9 characters and 6 generated ones follow, so in "/tmp/" the
        // whole name is 20 characters long.
        EXPECT_EQ(created.size(), dir.size() + 9 + 6);
        temp.write("t", 1);
        temp.close();
        EXPECT_TRUE(temp.fileName().isEmpty());
        // Closing does not delete the file; that happens when the object goes away, as the check
        // after the block shows.
        EXPECT_TRUE(fileExists(created));
    }
    EXPECT_FALSE(fileExists(created));

    {
        CkuvTemporaryFile kept(S(tmp.file("mine")));
        // With automatic removal off, the file outlives its object, and whoever made it has to
        // clean it up.
        kept.setAutoRemove(false);
        ASSERT_TRUE(kept.open());
        created = str(kept.fileName());
        EXPECT_EQ(created.substr(0, tmp.file("mine.").size()), tmp.file("mine."));
    }
    EXPECT_TRUE(fileExists(created));

    CkuvFile local(S(created));
    // The file is already on the local file system, so no temporary copy is made and null comes
    // back.
    EXPECT_EQ(CkuvTemporaryFile::createLocalFile(local), nullptr);
}
