/*
 * Exercises CkuvTextStream against a string, a byte array, a stdio file, a scripted device and no
 * target. Formatting cases write into a string, compare it and clear it before the next, while
 * manipulators and field settings stay in force on the stream until changed or reset. Reading
 * cases check both the value and what is left unread, since the next extraction starts there.
 * Device cases show what depends on buffering: input split between reads, and write errors that
 * surface only at a flush.
 */
#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/file/kuvtextstream.h"
#include "kernel/file/kuvtextstream_p.h"
#include "kuvtestsupport.h"

#include <cstdio>
#include <deque>
#include <string>

using namespace Zarvik;

namespace {

// Converts to UTF-8 so that results compare with plain byte literals, and failures print readably.
std::string str(const CkuvString &s) { return s.toUtf8().toStdString(); }

// A device that hands out fixed chunks and records what is written.
class ChunkDevice : public CkuvTextStreamDevice {
public:
    std::deque<std::string> chunks;
    std::string written;
    bool textMode = false;
    bool failWrites = false;

    // Each call hands over one whole chunk, so the split between calls is exactly the one the test
    // wrote. Chunks must therefore fit in the size the stream asks for. An empty queue returns 0,
    // in step with atEnd().
    long long read(char *data, long long maxSize) override
    {
        if (chunks.empty())
            return 0;
        std::string c = chunks.front();
        chunks.pop_front();
        EXPECT_LE((long long)c.size(), maxSize);
        c.copy(data, c.size());
        return (long long)c.size();
    }
    long long write(const char *data, long long size) override
    {
        // Fails before appending, so written holds only what was accepted.
        if (failWrites)
            return -1;
        written.append(data, size_t(size));
        return size;
    }
    bool atEnd() const override { return chunks.empty(); }
    bool seek(long long) override { return true; }
    bool isTextModeEnabled() const override { return textMode; }
    void setTextModeEnabled(bool on) override { textMode = on; }
};

} // namespace

TEST(TextStream, WritingNumbers)
{
    struct Case {
        CkuvTextStream::Manipulator m1, m2, m3;
        const char *text;
    } cases[] = {
        {nullptr, nullptr, nullptr, "255"},
        {hex, showbase, nullptr, "0xff"},
        {hex, showbase, uppercasebase, "0XFF"},
        {bin, showbase, nullptr, "0b11111111"},
        {oct, showbase, nullptr, "0377"},
        {hex, nullptr, nullptr, "ff"},
    };
    for (const Case &k : cases) {
        CkuvString out;
        CkuvTextStream s(&out);
        // Unused slots are null and are skipped; 255 then comes out as 0377 in octal, since 3*64 +
        // 7*8 + 7 = 255.
        for (CkuvTextStream::Manipulator m : {k.m1, k.m2, k.m3})
            if (m)
                s << m;
        s << 255;
        EXPECT_EQ(str(out), k.text);
    }
    CkuvString out;
    CkuvTextStream s(&out);
    // The sign is forced on positive integers, even the largest unsigned one, but a zero real
    // stays a bare 0.
    s << forcesign << -5 << ' ' << 5 << ' ' << 0.0 << ' ' << (unsigned long long)18446744073709551615ULL;
    EXPECT_EQ(str(out), "-5 +5 0 +18446744073709551615");
    out.clear();
    // The smallest values have no positive counterpart in their own type. The last one is written
    // as a subtraction because 9223372036854775808 does not fit in a long long literal.
    s << reset << (short)-32768 << ' ' << (long long)(-9223372036854775807LL - 1);
    EXPECT_EQ(str(out), "-32768 -9223372036854775808");
    out.clear();
    // A pointer prints in hexadecimal with its prefix, and that base must not leak into the
    // integer after it.
    s << reinterpret_cast<const void *>(0x1f) << ' ' << 31;
    EXPECT_EQ(str(out), "0x1f 31");
}

TEST(TextStream, FieldsAndReals)
{
    CkuvString out;
    CkuvTextStream s(&out);
    s.setFieldWidth(6);
    s.setPadChar(CkuvChar('='));
    s << center << "ab";
    EXPECT_EQ(str(out), "==ab==");
    out.clear();
    // Width 5 leaves three pad characters for "ab"; the odd one goes to the right.
    s.setFieldWidth(5);
    s << "ab";
    EXPECT_EQ(str(out), "=ab==");
    out.clear();
    // Width and pad character still hold, so each word gets its own field: "ab===" and then
    // "===cd".
    s << left << "ab" << right << "cd";
    EXPECT_EQ(str(out), "ab======cd");

    out.clear();
    // Without this the width of 5 would also pad the numbers and the single spaces below.
    s.reset();
    s.setRealNumberPrecision(3);
    s << fixed << 3.14159 << ' ' << scientific << uppercasebase << 3.14159;
    EXPECT_EQ(str(out), "3.142 3.142E+00");
    out.clear();
    s.reset();
    // The defaults give six significant digits, so 1234567 rounds to 1.23457e+06.
    s << 0.1 << ' ' << 1e20 << ' ' << 1234567.0;
    EXPECT_EQ(str(out), "0.1 1e+20 1.23457e+06");
    out.clear();
    s.setRealNumberPrecision(150);
    s << fixed << 0.5;
    EXPECT_EQ(out.size(), 101); // capped at 99 decimals
}

TEST(TextStream, ReadingWordsAndNumbers)
{
    CkuvString in("  42 abc");
    CkuvTextStream s(&in);
    int i = 0;
    CkuvString w;
    s >> i >> w;
    EXPECT_EQ(i, 42);
    EXPECT_EQ(str(w), "abc");
    EXPECT_TRUE(s.atEnd());

    // The prefix picks the base: 017 is 8 + 7 = 15. A bare 0x yields 0 and is consumed, while
    // "abc" yields 0 and stays unread. Twenty nines wrap modulo 2^64: subtracting 5 *
    // 18446744073709551616 leaves 7766279631452241919.
    struct Case {
        const char *text;
        long long value;
        const char *rest;
    } cases[] = {
        {"0x1F", 31, ""}, {"017", 15, ""},   {"0b101", 5, ""}, {"-12", -12, ""}, {"+7", 7, ""},
        {"abc", 0, "abc"}, {"0", 0, ""},     {"12,5", 12, ",5"}, {"0x", 0, ""}, {"99999999999999999999", 7766279631452241919LL, ""},
    };
    for (const Case &k : cases) {
        CkuvString t(k.text);
        CkuvTextStream r(&t);
        long long v = -1;
        r >> v;
        EXPECT_EQ(v, k.value) << k.text;
        EXPECT_EQ(str(r.readAll()), k.rest) << k.text;
    }
    CkuvString h("ff 0x10");
    CkuvTextStream hs(&h);
    hs.setIntegerBase(16);
    int a = -1, b = -1;
    hs >> a >> b;
    EXPECT_EQ(a, 0); // hexadecimal input needs its prefix
    // An exponent without digits is consumed and ignored: were the e of "1e" left behind, d4 would
    // still be 1 but d5 could not read 7. The x after 7 ends that number and stays for tail.
    CkuvString reals("1.5 -2e3 .25 1e 7x");
    CkuvTextStream rs(&reals);
    double d1, d2, d3, d4, d5;
    CkuvString tail;
    rs >> d1 >> d2 >> d3 >> d4 >> d5 >> tail;
    EXPECT_EQ(d1, 1.5);
    EXPECT_EQ(d2, -2000.0);
    EXPECT_EQ(d3, 0.25);
    EXPECT_EQ(d4, 1.0);
    EXPECT_EQ(d5, 7.0);
    EXPECT_EQ(str(tail), "x");

    // The last two bytes are UTF-8 for U+0100, the first character that does not fit in one byte.
    CkuvString chars("ab\xC4\x80");
    CkuvTextStream cs(&chars);
    char c1, c2, c3, c4;
    cs >> c1 >> c2 >> c3 >> c4;
    EXPECT_EQ(c1, 'a');
    EXPECT_EQ(c2, 'b');
    EXPECT_EQ(c3, '\0'); // above U+00FF
    EXPECT_EQ(c4, '\0'); // end of input
}

TEST(TextStream, LinesSeekAndBoundedWords)
{
    CkuvString in("one\r\ntwo\nthree");
    CkuvTextStream s(&in);
    EXPECT_EQ(str(s.readLine()), "one");
    EXPECT_EQ(str(s.readLine()), "two");
    EXPECT_EQ(str(s.readLine()), "three");
    EXPECT_TRUE(s.readLine().isEmpty());
    // A position equal to the length is refused, while 0 rewinds even after the end was reached.
    EXPECT_FALSE(s.seek(in.size()));
    EXPECT_TRUE(s.seek(0));
    EXPECT_EQ(str(s.readLine(3)), "one");

    CkuvString in2("abcdef\n");
    CkuvTextStream s2(&in2);
    // The limit cuts the line without dropping the rest, which the next call returns.
    EXPECT_EQ(str(s2.readLine(3)), "abc");
    EXPECT_EQ(str(s2.readLine()), "def");

    CkuvString words("  verylongword x");
    CkuvTextStream ws2(&words);
    // Five bytes hold four characters and the terminator. A longer word is continued by the next
    // read, so "verylongword" arrives as "very", "long" and, in the two-byte array, "w".
    char buf[5];
    ws2 >> buf;
    EXPECT_STREQ(buf, "very");
    ws2 >> buf;
    EXPECT_STREQ(buf, "long");
    char small[2];
    ws2.readWord(small, sizeof small);
    EXPECT_STREQ(small, "w");
}

TEST(TextStream, NoTarget)
{
    CkuvTextStream s;
    kuvtest::StdoutCapture out;
    s << 5;
    int i = 3;
    s >> i;
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(i, 3);
    EXPECT_EQ(out.text(), "CkuvTextStream: No device\nCkuvTextStream: No device\nCkuvTextStream: No device\n");
}

// flush() is an operation like any other: without a target it says so, and
// endl says so twice (its write and its flush).
TEST(TextStream, NoTargetFlush)
{
    const struct {
        const char *what;
        void (*op)(CkuvTextStream &);
        int messages;
    } cases[] = {
        {"flush()", [](CkuvTextStream &s) { s.flush(); }, 1},
        {"<< flush", [](CkuvTextStream &s) { s << flush; }, 1},
        {"<< endl", [](CkuvTextStream &s) { s << endl; }, 2},
    };
    for (const auto &c : cases) {
        CkuvTextStream s;
        kuvtest::StdoutCapture out;
        c.op(s);
        std::string want;
        for (int i = 0; i < c.messages; ++i)
            want += "CkuvTextStream: No device\n";
        EXPECT_EQ(out.text(), want) << c.what;
    }
}

TEST(TextStream, ByteArraysAndCodecs)
{
    CkuvByteArray bytes;
    {
        CkuvTextStream s(&bytes, CkuvTextStream::WriteOnly);
        s.setCodec("UTF-8");
        s << CkuvString("\xC3\xA9") << ' ' << 12;
    } // flushed on destruction
    EXPECT_EQ(bytes.toStdString(), "\xC3\xA9 12");

    CkuvTextStream r(bytes);
    r.setCodec("UTF-8");
    CkuvString w;
    int n;
    r >> w >> n;
    EXPECT_EQ(str(w), "\xC3\xA9");
    EXPECT_EQ(n, 12);

    CkuvTextStream keep(bytes);
    CkuvTextCodec *before = keep.codec();
    // An unknown name leaves the current codec in place.
    keep.setCodec("no-such-codec");
    EXPECT_EQ(keep.codec(), before);

    CkuvByteArray latin;
    CkuvTextStream l(&latin, CkuvTextStream::WriteOnly);
    l.setCodec("ISO-8859-15");
    // The euro sign is the single byte A4 in ISO-8859-15. endl flushes, so the array can be
    // checked while the stream still lives.
    l << CkuvString("\xE2\x82\xAC") << endl;
    EXPECT_EQ(latin.toStdString(), "\xA4\n");

    CkuvByteArray marked;
    CkuvTextStream m(&marked, CkuvTextStream::WriteOnly);
    m.setCodec("UTF-8");
    // The mark is off until bom asks for it, and then goes out ahead of the text.
    EXPECT_FALSE(m.generateByteOrderMark());
    m << bom << "x";
    m.flush();
    EXPECT_EQ(marked.toStdString(), "\xEF\xBB\xBFx");
}

TEST(TextStream, DevicePathChunksAndDetection)
{
    // a CR at the end of a chunk waits for the LF of the next one
    ChunkDevice *dev = new ChunkDevice;
    // Set beforehand so that the last check shows that reading leaves the device's text mode on.
    dev->textMode = true;
    dev->chunks = {"a\r", "\nb"};
    CkuvTextStream s;
    kuvTextStreamSetDevice(s, dev, true);
    s.setCodec("ISO-8859-1");
    EXPECT_EQ(str(s.readLine()), "a");
    EXPECT_EQ(str(s.readLine()), "b");
    EXPECT_TRUE(s.atEnd());
    EXPECT_TRUE(dev->textMode);

    ChunkDevice *utf16 = new ChunkDevice;
    // The length is given because the text contains zero bytes. The literal is split since A would
    // otherwise be taken as part of the hex escape. FF FE marks little-endian UTF-16, which wins
    // over the UTF-8 codec set below.
    utf16->chunks = {std::string("\xFF\xFE" "A\0B\0", 6)};
    CkuvTextStream u;
    kuvTextStreamSetDevice(u, utf16, true);
    u.setCodec("UTF-8");
    EXPECT_EQ(str(u.readAll()), "AB");

    // a number split over two chunks
    ChunkDevice *split = new ChunkDevice;
    // The end of a chunk must not end the number: 12 and 34 join into 1234, and only the space
    // stops it.
    split->chunks = {"12", "34 5"};
    CkuvTextStream n;
    kuvTextStreamSetDevice(n, split, true);
    n.setCodec("ISO-8859-1");
    int a, b;
    n >> a >> b;
    EXPECT_EQ(a, 1234);
    EXPECT_EQ(b, 5);
}

TEST(TextStream, WriteErrorsAreReported)
{
    ChunkDevice *dev = new ChunkDevice;
    dev->failWrites = true;
    CkuvTextStream s;
    kuvTextStreamSetDevice(s, dev, true);
    s.setCodec("UTF-8");
    s << "lost";
    EXPECT_EQ(s.status(), CkuvTextStream::Ok); // still buffered
    s.flush();
    EXPECT_EQ(s.status(), CkuvTextStream::WriteFailed);
    s.resetStatus();
    dev->failWrites = false;
    // Only "kept" may arrive: text from the failed flush is not sent again.
    s << "kept" << flush;
    EXPECT_EQ(s.status(), CkuvTextStream::Ok);
    EXPECT_EQ(dev->written, "kept");

    // a large write goes out before the explicit flush
    ChunkDevice *big = new ChunkDevice;
    CkuvTextStream b;
    kuvTextStreamSetDevice(b, big, true);
    b.setCodec("UTF-8");
    b << CkuvString(20000, CkuvChar('x'));
    EXPECT_EQ(big->written.size(), 20000u);
}

TEST(TextStream, StdioStream)
{
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        CkuvTextStream s(f, CkuvTextStream::ReadWrite);
        s.setCodec("UTF-8");
        s << "line one\n" << 42 << endl;
    }
    std::rewind(f);
    CkuvTextStream r(f, CkuvTextStream::ReadOnly);
    r.setCodec("UTF-8");
    EXPECT_EQ(str(r.readLine()), "line one");
    int v = 0;
    r >> v;
    EXPECT_EQ(v, 42);
    std::fclose(f);
}
