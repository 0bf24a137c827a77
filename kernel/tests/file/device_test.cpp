// The device base, seen through a scripted test device and the memory buffer.

#include "kernel/file/kuvbuffer.h"
#include "kernel/file/kuvdevice.h"
#include "kernel/kuvconnection.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// A device over a string that records how it is asked.
class ScriptDevice : public CkuvDevice {
public:
    explicit ScriptDevice(const std::string &content, bool sequential = false)
        : content(content), sequential(sequential)
    {
    }
    bool isSequential() const override { return sequential; }
    // A sequential device has no fixed size, so the base class answers for it.
    kint64 size() const override { return sequential ? CkuvDevice::size() : kint64(content.size()); }
    // Moves the medium's own position if it has one, then lets the base class update the device
    // position. Both must move together, or the next readData would deliver bytes from the wrong
    // place.
    bool seek(kint64 pos) override
    {
        if (!sequential)
            at = pos;
        ++seeks;
        return CkuvDevice::seek(pos);
    }

    std::string content;
    std::string written;
    bool sequential;
    // Position in the medium, which can run ahead of pos(): a 10-byte read may make readData move
    // this by 16384 while the caller has advanced by 10.
    kint64 at = 0;
    int seeks = 0;
    bool failReads = false;
    // Sizes asked of the medium, in order. Failed reads and reads at the end are recorded too, so
    // the length equals the number of readData calls.
    std::vector<kint64> readRequests;

protected:
    // Returns -1 for a failure, 0 at the end, otherwise the bytes copied. With six bytes of
    // content, at 4 and maxSize 8, it copies two.
    kint64 readData(char *data, kint64 maxSize) override
    {
        readRequests.push_back(maxSize);
        if (failReads)
            return -1;
        const kint64 n = std::min<kint64>(maxSize, kint64(content.size()) - at);
        if (n <= 0)
            return 0;
        std::memcpy(data, content.data() + at, size_t(n));
        at += n;
        return n;
    }
    // Collects the bytes apart from content, so reads never see them, but still advances the
    // position as a real medium would.
    kint64 writeData(const char *data, kint64 size) override
    {
        written.append(data, size_t(size));
        at += size;
        return size;
    }
};

// Builds the string from pointer and length, so zero bytes inside the array do not cut it short.
std::string str(const CkuvByteArray &a) { return std::string(a.constData(), size_t(a.size())); }

} // namespace

TEST(Device, ReadSizesAndClosedDevice)
{
    ScriptDevice dev("abcdef");
    char buf[8];
    EXPECT_EQ(dev.read(buf, 1), -1); // closed
    ASSERT_TRUE(dev.open(KUV::ReadOnly));
    // Asking for nothing succeeds with 0, while a negative size is an error.
    EXPECT_EQ(dev.read(buf, 0), 0);
    EXPECT_EQ(dev.read(buf, -1), -1);
    EXPECT_EQ(dev.write("x", 1), -1); // not writable
}

TEST(Device, SmallReadFillsReadAheadOnce)
{
    std::string content(40000, 'x');
    // The pattern repeats every 26 bytes, and 16384 is not a multiple of 26, so data taken from
    // the wrong block shows up as a mismatch.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char('a' + i % 26);
    ScriptDevice dev(content);
    ASSERT_TRUE(dev.open(KUV::ReadOnly));
    char buf[100];
    ASSERT_EQ(dev.read(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), content.substr(0, 10));
    ASSERT_EQ(dev.readRequests.size(), 1u);
    // Ten bytes were wanted, but the medium is asked for a whole read-ahead block.
    EXPECT_EQ(dev.readRequests[0], 16384);
    EXPECT_EQ(dev.pos(), 10);
    // Served from the buffer, no new medium read.
    ASSERT_EQ(dev.read(buf, 90), 90);
    EXPECT_EQ(std::string(buf, 90), content.substr(10, 90));
    EXPECT_EQ(dev.readRequests.size(), 1u);
    // A large read goes straight into the caller's memory after the buffer.
    std::vector<char> big(20000);
    // 16284 of these bytes are still buffered (16384 less the 100 read); the other 3716 must come
    // from the medium and join on without a gap.
    ASSERT_EQ(dev.read(big.data(), 20000), 20000);
    EXPECT_EQ(std::string(big.data(), 20000), content.substr(100, 20000));
    EXPECT_EQ(dev.pos(), 20100);
    EXPECT_EQ(dev.readAll().size(), 40000 - 20100);
}

TEST(Device, NoBufferReadsDirectly)
{
    ScriptDevice dev("hello world");
    ASSERT_TRUE(dev.open(KUV::ReadOnly | KUV::NoBuffer));
    char buf[5];
    ASSERT_EQ(dev.read(buf, 5), 5);
    ASSERT_EQ(dev.readRequests.size(), 1u);
    // The medium sees the caller's own size, so nothing is read ahead.
    EXPECT_EQ(dev.readRequests[0], 5);
}

TEST(Device, FailingMediumReturnsMinusOne)
{
    ScriptDevice dev("abc");
    ASSERT_TRUE(dev.open(KUV::ReadOnly));
    dev.failReads = true;
    char buf[4];
    // With no byte delivered, the error must surface as -1 and not as 0, which would look like the
    // end of the data.
    EXPECT_EQ(dev.read(buf, 4), -1);
}

TEST(Device, TextModeDropsCarriageReturns)
{
    {
        ScriptDevice dev("a\r\nb");
        ASSERT_TRUE(dev.open(KUV::ReadOnly | KUV::TextMode));
        char buf[8];
        // Four bytes are stored but three returned, because the count covers what is left after
        // dropping the carriage return.
        ASSERT_EQ(dev.read(buf, 8), 3);
        EXPECT_EQ(std::string(buf, 3), "a\nb");
    }
    {
        // A single-byte read skips the CR and delivers the next byte.
        ScriptDevice dev("\rxy");
        ASSERT_TRUE(dev.open(KUV::ReadOnly | KUV::TextMode));
        char c = 0;
        // Returning 0 after dropping the only byte fetched would look like the end of the data.
        ASSERT_EQ(dev.read(&c, 1), 1);
        EXPECT_EQ(c, 'x');
    }
    {
        ScriptDevice dev("ab\r\nc\n");
        ASSERT_TRUE(dev.open(KUV::ReadOnly | KUV::TextMode));
        char line[16];
        ASSERT_EQ(dev.readLine(line, 16), 3);
        EXPECT_STREQ(line, "ab\n");
    }
}

TEST(Device, ReadLineLimits)
{
    ScriptDevice dev("abcdef\nxy");
    ASSERT_TRUE(dev.open(KUV::ReadOnly));
    char line[16];
    // The size includes the terminating zero, so 1 leaves no room for a character. Below, 5 gives
    // four characters and the next call picks up the rest of the same line.
    EXPECT_EQ(dev.readLine(line, 1), -1);
    ASSERT_EQ(dev.readLine(line, 5), 4);
    EXPECT_STREQ(line, "abcd");
    ASSERT_EQ(dev.readLine(line, 16), 3);
    EXPECT_STREQ(line, "ef\n");
    EXPECT_EQ(dev.pos(), 7);
    // The last line without a newline, then nothing.
    EXPECT_EQ(str(dev.readLine()), "xy");
    EXPECT_TRUE(dev.readLine().isEmpty());
}

TEST(Device, ReadLineLongerThanOneStep)
{
    const std::string longLine = std::string(10000, 'q') + "\nrest";
    // Sequential, so readLine cannot rely on a known size and has to gather the 10000 characters
    // piece by piece.
    ScriptDevice dev(longLine, true);
    ASSERT_TRUE(dev.open(KUV::ReadOnly));
    EXPECT_EQ(str(dev.readLine()), std::string(10000, 'q') + "\n");
    EXPECT_EQ(str(dev.readLine()), "rest");
}

TEST(Device, SeekMessagesAndErrors)
{
    ScriptDevice dev("abc");
    {
        kuvtest::StdoutCapture out;
        // The qualified call skips the override in ScriptDevice and tests the base class alone,
        // leaving the medium's position untouched.
        EXPECT_FALSE(dev.CkuvDevice::seek(0));
        EXPECT_EQ(out.text(), "CkuvDevice::seek: The device is not open\n");
    }
    ASSERT_TRUE(dev.open(KUV::ReadOnly));
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(dev.CkuvDevice::seek(-1));
        EXPECT_EQ(out.text(), "CkuvDevice::seek: Invalid pos: -1\n");
    }
}

TEST(Device, PeekKeepsPositionAndBytes)
{
    ScriptDevice dev("peekaboo");
    ASSERT_TRUE(dev.open(KUV::ReadOnly));
    char buf[4];
    ASSERT_EQ(dev.peek(buf, 4), 4);
    EXPECT_EQ(dev.pos(), 0);
    // A second peek sees the same bytes as the first, and the full read after it still starts at
    // the first one.
    EXPECT_EQ(str(dev.peek(4)), "peek");
    EXPECT_EQ(str(dev.read(8)), "peekaboo");
    EXPECT_EQ(dev.pos(), 8);
}

TEST(Device, GetCharPutCharUngetChar)
{
    ScriptDevice dev("ab");
    {
        kuvtest::StdoutCapture out;
        // Null is enough here, since the call is refused before a character could be stored.
        EXPECT_FALSE(dev.getChar(nullptr));
        EXPECT_EQ(out.text(), "CkuvDevice::getChar: Closed device\n");
    }
    ASSERT_TRUE(dev.open(KUV::WriteOnly));
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(dev.getChar(nullptr));
        EXPECT_EQ(out.text(), "CkuvDevice::getChar: WriteOnly device\n");
    }
    EXPECT_TRUE(dev.putChar('z'));
    EXPECT_EQ(dev.written, "z");
    dev.close();
    // putChar moved the medium's position to 1; without this reset the next read would miss the
    // 'a'.
    dev.at = 0;
    ASSERT_TRUE(dev.open(KUV::ReadOnly));
    char c;
    ASSERT_TRUE(dev.getChar(&c));
    EXPECT_EQ(c, 'a');
    // Pushes back a byte other than the one read, so "Qb" proves that the pushed byte is delivered
    // in place of the medium's 'a'.
    dev.ungetChar('Q');
    EXPECT_EQ(dev.pos(), 0);
    EXPECT_EQ(str(dev.readAll()), "Qb");
}

TEST(Device, CloseEmitsAboutToCloseOnce)
{
    ScriptDevice dev("x");
    int closes = 0;
    // Connected before the first close, so that a signal from closing an unopened device would be
    // counted.
    CkuvConnection::connection(&dev, "aboutToClose()", nullptr, [&]() { ++closes; });
    dev.close();
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(dev.open(KUV::ReadOnly));
    // An open device without a recorded error reports this text; closing clears it to an empty
    // string.
    EXPECT_EQ(dev.errorString(), "Unknown error");
    dev.close();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(dev.errorString(), "");
    EXPECT_FALSE(dev.isOpen());
}

TEST(Device, WriteOverlaysReadAhead)
{
    std::string content;
    for (int i = 0; i < 100; ++i)
        content += char('A' + i % 50);
    ScriptDevice dev(content);
    ASSERT_TRUE(dev.open(KUV::ReadWrite));
    char c;
    ASSERT_TRUE(dev.getChar(&c));
    dev.ungetChar(c); // 100 bytes read ahead at position 0
    EXPECT_EQ(dev.write("0123456789", 10), 10);
    EXPECT_EQ(dev.pos(), 10);
    EXPECT_EQ(dev.written, "0123456789");
    // The 90 buffered bytes after the written ones are still served.
    EXPECT_EQ(str(dev.read(90)), content.substr(10));
    // Still the single request made by getChar: the write must not throw the read-ahead away.
    EXPECT_EQ(dev.readRequests.size(), 1u);
}

TEST(Device, SequentialDeviceKeepsNoPositions)
{
    ScriptDevice dev("line1\nline2\n", true);
    ASSERT_TRUE(dev.open(KUV::ReadOnly));
    EXPECT_EQ(str(dev.readLine()), "line1\n");
    // Six bytes have been read, yet a sequential device stays at position 0.
    EXPECT_EQ(dev.pos(), 0);
    EXPECT_TRUE(dev.canReadLine());
    // These are the six bytes of "line2\n", still waiting after the first line.
    EXPECT_EQ(dev.bytesAvailable(), 6);
    EXPECT_EQ(str(dev.readAll()), "line2\n");
    EXPECT_TRUE(dev.atEnd());
}

// ---------------------------------------------------------------------------
// Memory buffer

TEST(Buffer, AppendWriteEmitsSignals)
{
    CkuvByteArray bytes("hello");
    // The buffer works on the caller's array, so writes appear in bytes itself, which has to
    // outlive it.
    CkuvBuffer buf(&bytes);
    std::vector<std::string> events;
    CkuvConnection::connection(&buf, "bytesWritten(int64)", nullptr,
                               [&](kint64 n) { events.push_back("written " + std::to_string(n)); });
    CkuvConnection::connection(&buf, "readyRead()", nullptr, [&]() { events.push_back("ready"); });
    ASSERT_TRUE(buf.open(KUV::AppendMode));
    // Append mode starts at the end, after the five bytes of "hello".
    EXPECT_EQ(buf.pos(), 5);
    EXPECT_EQ(buf.write("abc", 3), 3);
    EXPECT_EQ(str(bytes), "helloabc");
    EXPECT_EQ(events, (std::vector<std::string>{"written 3", "ready"}));
}

TEST(Buffer, SlotWritingDuringEmissionDoesNotReemit)
{
    CkuvBuffer buf;
    int ready = 0;
    std::vector<kint64> counts;
    CkuvConnection::connection(&buf, "bytesWritten(int64)", nullptr, [&](kint64 n) { counts.push_back(n); });
    CkuvConnection::connection(&buf, "readyRead()", nullptr, [&]() {
        // Writes from inside the signal, the first time only, so a later readyRead does not add
        // more bytes.
        if (++ready == 1)
            buf.write("xy", 2);
    });
    ASSERT_TRUE(buf.open(KUV::WriteOnly));
    buf.write("a", 1);
    // The nested write stores its bytes at once but emits nothing, so the handler is not entered
    // again.
    EXPECT_EQ(ready, 1);
    buf.write("b", 1);
    // The slot's two bytes are reported with the next write.
    EXPECT_EQ(counts, (std::vector<kint64>{1, 3}));
    EXPECT_EQ(str(buf.data()), "axyb");
}

TEST(Buffer, OpenModesAndMisuse)
{
    CkuvBuffer buf;
    buf.setData(CkuvByteArray("content"));
    {
        kuvtest::StdoutCapture out;
        // Text mode alone names neither reading nor writing, so the open is refused and the buffer
        // stays closed.
        EXPECT_FALSE(buf.open(KUV::TextMode));
        EXPECT_EQ(out.text(), "CkuvFile::open: File access not specified\n");
        EXPECT_FALSE(buf.isOpen());
    }
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(buf.seek(0));
        EXPECT_FALSE(buf.atEnd());
        EXPECT_EQ(out.text(), "CkuvBuffer::seek: Device is not open\nCkuvBuffer::atEnd: Device is not open\n");
    }
    ASSERT_TRUE(buf.open(KUV::ReadOnly));
    {
        kuvtest::StdoutCapture out;
        // Refused while open; the data is still "content" when checked after closing.
        buf.setData(CkuvByteArray("other"));
        // The data has seven bytes, so 7 is the end position and allowed, while 8 lies beyond it.
        EXPECT_TRUE(buf.seek(7));
        EXPECT_FALSE(buf.seek(8));
        EXPECT_EQ(out.text(), "CkuvBuffer::setData: Buffer is open\nCkuvBuffer::seek: Index 8 out of range\n");
    }
    char c;
    EXPECT_EQ(buf.read(&c, 1), 0);
    EXPECT_TRUE(buf.atEnd());
    buf.close();
    // Closing rewinds the position but keeps the data; opening with truncation is what empties it.
    EXPECT_EQ(buf.pos(), 0);
    EXPECT_EQ(str(buf.data()), "content");
    ASSERT_TRUE(buf.open(KUV::ReadWrite | KUV::TruncateMode));
    EXPECT_EQ(buf.size(), 0);
}

TEST(Buffer, LinesAndTextMode)
{
    CkuvBuffer buf;
    buf.setData(CkuvByteArray("one\r\ntwo\nthree"));
    ASSERT_TRUE(buf.open(KUV::ReadOnly | KUV::TextMode));
    EXPECT_TRUE(buf.canReadLine());
    EXPECT_EQ(str(buf.readLine()), "one\n");
    EXPECT_EQ(str(buf.readLine()), "two\n");
    // The rest, "three", has no newline, so no complete line is available, yet readLine still
    // returns it as the last line.
    EXPECT_FALSE(buf.canReadLine());
    EXPECT_EQ(str(buf.readLine()), "three");
    EXPECT_TRUE(buf.atEnd());
}
