// The text stream over the framework's devices.

#include "kernel/file/kuvbuffer.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvtextstream.h"
#include "kuvtempdir.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace Zarvik;

namespace {
std::string str(const CkuvString &s) { return s.toStdString(); }
std::string str(const CkuvByteArray &a) { return std::string(a.constData(), size_t(a.size())); }
} // namespace

TEST(TextStreamDevice, ReadsAndWritesABuffer)
{
    CkuvBuffer buf;
    ASSERT_TRUE(buf.open(KUV::ReadWrite));
    {
        CkuvTextStream out(&buf);
        EXPECT_EQ(out.device(), &buf);
        out << "value " << 42 << " " << 2.5 << "\n" << CkuvString::fromLatin1("line two\n");
    }
    EXPECT_EQ(str(buf.data()), "value 42 2.5\nline two\n");
    ASSERT_TRUE(buf.seek(0));
    CkuvTextStream in(&buf);
    CkuvString word;
    int number = 0;
    double real = 0;
    in >> word >> number >> real;
    EXPECT_EQ(str(word), "value");
    EXPECT_EQ(number, 42);
    EXPECT_DOUBLE_EQ(real, 2.5);
    in.readLine();
    EXPECT_EQ(str(in.readLine()), "line two");
    EXPECT_TRUE(in.atEnd());
}

TEST(TextStreamDevice, FileClosingFlushesTheStream)
{
    kuvtest::TempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string path = tmp.file("stream.txt");
    CkuvFile file(CkuvString::fromUtf8(path.c_str()));
    ASSERT_TRUE(file.open(KUV::WriteOnly));
    CkuvTextStream out(&file);
    out << "written before close";
    file.close(); // "aboutToClose()" flushes the stream's buffer
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "written before close");

    ASSERT_TRUE(file.open(KUV::ReadOnly | KUV::TextMode));
    CkuvTextStream back(&file);
    EXPECT_EQ(str(back.readAll()), "written before close");
}

TEST(TextStreamDevice, StreamGoneBeforeDeviceCloses)
{
    CkuvBuffer buf;
    ASSERT_TRUE(buf.open(KUV::WriteOnly));
    {
        CkuvTextStream out(&buf);
        out << "x";
    }
    buf.close(); // no stream left to flush
    EXPECT_EQ(str(buf.data()), "x");
    CkuvTextStream none;
    none.setDevice(&buf);
    none.setDevice(nullptr);
    EXPECT_EQ(none.device(), nullptr);
}

// A device the stream was given before keeps its connection: closing it
// flushes the stream, whose output now goes to the device it has now.
TEST(TextStreamDevice, EarlierDeviceClosingFlushesToTheCurrentOne)
{
    CkuvBuffer b1, b2;
    ASSERT_TRUE(b1.open(KUV::WriteOnly));
    ASSERT_TRUE(b2.open(KUV::WriteOnly));
    CkuvTextStream out(&b1);
    out.setDevice(&b2);
    out << "x";
    EXPECT_EQ(str(b2.data()), "");
    b1.close();
    EXPECT_EQ(str(b2.data()), "x");
    EXPECT_EQ(str(b1.data()), "");
}

// A device given earlier that closes while the stream has no target at all
// flushes nothing and reports nothing.
TEST(TextStreamDevice, EarlierDeviceClosingWithoutTargetIsQuiet)
{
    CkuvBuffer b1;
    ASSERT_TRUE(b1.open(KUV::WriteOnly));
    CkuvTextStream out(&b1);
    out << "x";
    out.setDevice(nullptr); // flushes "x" to b1 first
    EXPECT_EQ(str(b1.data()), "x");
    kuvtest::StdoutCapture captured;
    b1.close();
    EXPECT_EQ(captured.text(), "");
}

// The streams over a byte array or a stdio stream read and write through a
// buffer or file of their own, connected like a caller's device.
TEST(TextStreamDevice, ByteArrayAndStdioStreamsHaveTheirOwnDevice)
{
    CkuvByteArray bytes("old");
    CkuvTextStream out(&bytes, CkuvTextStream::WriteOnly | CkuvTextStream::Truncate);
    CkuvBuffer *buffer = dynamic_cast<CkuvBuffer *>(out.device());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(&buffer->buffer(), &bytes);
    out << "kept";
    EXPECT_EQ(str(bytes), "");
    buffer->close(); // "aboutToClose()" flushes the stream
    EXPECT_EQ(str(bytes), "kept");

    CkuvTextStream in(CkuvByteArray("a b"));
    ASSERT_NE(dynamic_cast<CkuvBuffer *>(in.device()), nullptr);
    EXPECT_EQ(in.device()->openMode(), KUVOpenMode(KUV::ReadOnly));
    CkuvString word;
    in >> word;
    EXPECT_EQ(str(word), "a");

    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        CkuvTextStream s(f, CkuvTextStream::WriteOnly);
        CkuvFile *file = dynamic_cast<CkuvFile *>(s.device());
        ASSERT_NE(file, nullptr);
        s << "through the file";
        file->close();
        std::rewind(f);
        char line[32] = {};
        EXPECT_EQ(std::fread(line, 1, sizeof line - 1, f), 16u);
        EXPECT_STREQ(line, "through the file");
    }
    std::fclose(f); // the stream's file left the stdio stream open
}
