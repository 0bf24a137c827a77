/*
 * Checks that the mime container keeps text as UTF-8 bytes under text/plain, that storing a format
 * again moves it to the end of the list, and that a mime source compares format names without
 * regard to case. The first two tests drive the container directly. The last goes through a small
 * source subclass, whose format list provides() has to search.
 */
#include "kernel/text/kuvmimedata.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

TEST(MimeDataTest, TextRoundTripsThroughBytes)
{
    CkuvMimeData mime;
    EXPECT_TRUE(mime.text().isEmpty());
    EXPECT_FALSE(mime.imageData().isValid());
    const CkuvString text = CkuvString::fromUtf8("gr\xC3\xBC\xC3\x9F");
    mime.setText(text);
    EXPECT_TRUE(mime.hasText());
    EXPECT_EQ(mime.text(), text);
    EXPECT_EQ(mime.data("text/plain"), CkuvByteArray("gr\xC3\xBC\xC3\x9F"));
    // The container compares format names exactly, unlike provides() of a source below.
    EXPECT_FALSE(mime.hasFormat("TEXT/PLAIN"));

    CkuvMimeData bytes;
    bytes.setData("text/plain", CkuvByteArray("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(bytes.text(), CkuvString::fromUtf8("\xC3\xA9t\xC3\xA9"));
}

TEST(MimeDataTest, StoringAgainMovesTheFormatToTheEnd)
{
    CkuvMimeData mime;
    mime.setData("a", CkuvByteArray("1"));
    mime.setData("b", CkuvByteArray("2"));
    mime.setData("a", CkuvByteArray("3"));
    EXPECT_EQ(mime.formats(), (CkuvStringList() << "b" << "a"));
    EXPECT_EQ(mime.data("a"), CkuvByteArray("3"));
    mime.setColorData(CkuvVariant(7));
    EXPECT_TRUE(mime.hasColor());
    EXPECT_FALSE(mime.hasImage());
    mime.clear();
    EXPECT_TRUE(mime.formats().isEmpty());
}

class Source : public CkuvMimeSource {
public:
    const char *formatAt(int i) const override
    {
        static const char *const names[] = {"Text/Plain", "image/png", nullptr};
        // The third entry is the null that ends the list; larger indexes give null too, so the
        // array is not read past its end.
        return i < 3 ? names[i] : nullptr;
    }
    CkuvByteArray dataFor(const char *) const override { return CkuvByteArray(); }
};

TEST(MimeDataTest, SourceProvidesIgnoringCase)
{
    Source s;
    EXPECT_TRUE(s.provides("text/PLAIN"));
    EXPECT_TRUE(s.provides("image/png"));
    EXPECT_FALSE(s.provides("image/gif"));
    EXPECT_FALSE(s.provides(nullptr));
}

} // namespace
