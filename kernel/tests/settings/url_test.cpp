/*
 * Checks the URL class from parsing and encoding through comparison, resolving and query editing
 * to conversion to local paths and variants. URLs enter either as plain text to be escaped or,
 * through fromEncoded, as text already encoded. Parsing keeps letter case and dot segments as
 * written; comparison and resolving are where they get normalized.
 */
#include "kernel/settings/kuvurl.h"
#include "kernel/variant/kuvvariant.h"

#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

std::string s(const CkuvString &t)
{
    return t.toStdString();
}

std::string b(const CkuvByteArray &t)
{
    return t.toStdString();
}

// Fills each component once, with a capital host and dot segments to show that parsing and
// encoding leave both alone.
const char *const full = "sx://u:pw@H:8080/a/./b/../c?x=1&y=2#frag";

} // namespace

TEST(Url, ComponentsOfAFullUrl)
{
    CkuvUrl u{CkuvString(full)};
    EXPECT_TRUE(u.isValid());
    EXPECT_EQ(s(u.scheme()), "sx");
    EXPECT_EQ(s(u.userName()), "u");
    EXPECT_EQ(s(u.password()), "pw");
    EXPECT_EQ(s(u.host()), "H");
    EXPECT_EQ(u.port(), 8080);
    EXPECT_EQ(s(u.path()), "/a/./b/../c");
    EXPECT_EQ(b(u.encodedQuery()), "x=1&y=2");
    EXPECT_EQ(s(u.fragment()), "frag");
    EXPECT_EQ(b(u.toEncoded()), full);

    EXPECT_EQ(s(u.toString(CkuvUrl::OmitPassword)), "sx://u@H:8080/a/./b/../c?x=1&y=2#frag");
    EXPECT_EQ(s(u.toString(CkuvUrl::OmitUserInfo)), "sx://H:8080/a/./b/../c?x=1&y=2#frag");
    EXPECT_EQ(s(u.toString(CkuvUrl::OmitAuthority | CkuvUrl::OmitQuery)), "sx:/a/./b/../c#frag");
    EXPECT_EQ(s(u.toString(CkuvUrl::OmitPort | CkuvUrl::OmitFragment)), "sx://u:pw@H/a/./b/../c?x=1&y=2");
    // A lone bit of a several-bit option does not count.
    EXPECT_EQ(s(u.toString(CkuvUrl::FormattingOptions(0x10))), s(u.toString()));
}

TEST(Url, ParseTable)
{
    // Invalid rows report an empty host and path and port -1, the same value as for no port. An
    // IPv6 address may use :: once and has at most eight groups. Port 99999 parses, but
    // 99999999999 does not fit a 32-bit int and makes the whole URL invalid. Paths come back
    // decoded, so %20 reads as a space.
    struct Row {
        const char *encoded;
        bool valid;
        const char *host;
        int port;
        const char *path;
    } rows[] = {
        {"sx://[::1]:80/", true, "[::1]", 80, "/"},
        {"sx://[1:2:3:4:5:6:7:8]/", true, "[1:2:3:4:5:6:7:8]", -1, "/"},
        {"sx://[1:2:3:4:5:6:7:8:9]/", false, "", -1, ""},
        {"sx://[::ffff:1.2.3.4]/", true, "[::ffff:1.2.3.4]", -1, "/"},
        {"sx://[v1.ab:c]/", true, "[v1.ab:c]", -1, "/"},
        {"sx://[1::2::3]/", false, "", -1, ""},
        {"sx://256.1.1.1/", true, "256.1.1.1", -1, "/"},
        {"sx://1.2.3.4x/", false, "", -1, ""},
        {"sx://h:/", true, "h", -1, "/"},
        {"sx://h:99999/", true, "h", 99999, "/"},
        {"sx://h:99999999999/", false, "", -1, ""},
        {"sx://a b/", false, "", -1, ""},
        {"sx:rel/x", true, "", -1, "rel/x"},
        {"sx://h/%zz", false, "", -1, ""},
        {"sx://h/a%20b", true, "h", -1, "/a b"},
        {":x", true, "", -1, "x"},
        {"sx://h:80abc", false, "", -1, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.encoded);
        CkuvUrl u = CkuvUrl::fromEncoded(CkuvByteArray(r.encoded));
        EXPECT_EQ(u.isValid(), r.valid);
        EXPECT_EQ(s(u.host()), r.host);
        EXPECT_EQ(u.port(), r.port);
        EXPECT_EQ(s(u.path()), r.path);
    }
}

TEST(Url, SetUrlEscapesAndSetPortRejectsOutOfRange)
{
    CkuvUrl u;
    // The percent sign is not followed by two hex digits, so it is taken literally and becomes %25
    // instead of starting an escape.
    u.setUrl(CkuvString("a%b c"));
    EXPECT_EQ(b(u.toEncoded()), "a%25b%20c");
    EXPECT_EQ(s(u.path()), "a%b c");

    CkuvUrl h(CkuvString("sx://h:8/"));
    for (int bad : {99999, -1}) {
        // Made anew in each pass, so each rejected port is matched with its own message. Even -1
        // is refused, although port() returns it for no port.
        kuvtest::StdoutCapture cap;
        h.setPort(bad);
        EXPECT_EQ(cap.text(), "CkuvUrl::setPort() called with out of range port\n");
        EXPECT_EQ(h.port(), 8);
    }
}

TEST(Url, HostLabelsInPunycode)
{
    CkuvUrl u;
    u.setScheme(CkuvString("sx"));
    // The literal is split because c is a hex digit and would be swallowed by the \xBC escape.
    // Labels are converted one by one, so the ASCII label Example stays as it is.
    u.setHost(CkuvString::fromUtf8("b\xC3\xBC" "cher.Example"));
    u.setPath(CkuvString("/"));
    EXPECT_EQ(b(u.toEncoded()), "sx://xn--bcher-kva.Example/");
}

TEST(Url, PunycodeTable)
{
    // In xn--bcher-kva the ASCII letters come first and kva says what to insert where: U+00FC lies
    // 124 above 128, there are six possible places and it goes to index 1, so kva encodes 124 * 6
    // + 1 = 745.
    struct Row {
        const char *utf8;
        const char *puny;
    } rows[] = {
        {"abc-Def", "abc-Def"},
        {"b\xC3\xBC" "cher", "xn--bcher-kva"},
        {"\xE4\xBE\x8B\xE5\xAD\x90", "xn--fsqu00a"},
        {"\xC3\xBC", "xn--tda"},
        {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80", "xn--e1afmkfd"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.puny);
        const CkuvString label = CkuvString::fromUtf8(r.utf8);
        EXPECT_EQ(b(CkuvUrl::toPunycode(label)), r.puny);
        if (label.toLatin1() != CkuvByteArray(r.puny)) { // the prefixed forms decode back
            EXPECT_TRUE(CkuvUrl::fromPunycode(CkuvByteArray(r.puny)) == label);
        }
    }
    EXPECT_TRUE(CkuvUrl::fromPunycode(CkuvByteArray("xn--bcher-k!a")).isEmpty());
    // Ends inside a number: that number ends, nothing fails.
    EXPECT_FALSE(CkuvUrl::fromPunycode(CkuvByteArray("xn--bcher-kv")).isEmpty());
}

TEST(Url, PercentEncodingTable)
{
    EXPECT_EQ(b(CkuvUrl::toPercentEncoding(CkuvString("a b/c"), "/")), "a%20b/c");
    // The second argument lists characters to leave alone, the third characters to encode as well;
    // the third wins when both name the same one.
    EXPECT_EQ(b(CkuvUrl::toPercentEncoding(CkuvString("a=b"), "=", "=")), "a%3Db");
    EXPECT_EQ(b(CkuvUrl::toPercentEncoding(CkuvString::fromUtf8("\xC3\xA9~"))), "%C3%A9~");
    EXPECT_EQ(s(CkuvUrl::fromPercentEncoding("%41%c3%a9")), "A\xC3\xA9");
    // Non-hex digits count by their own code: %zz is the single byte 0xFA.
    EXPECT_EQ(CkuvUrl::fromPercentEncoding("%zz").size(), 1);
    EXPECT_EQ(s(CkuvUrl::fromPercentEncoding("a%4")), "a%4");
    EXPECT_EQ(s(CkuvUrl::fromPercentEncoding("a%")), "a%");
    EXPECT_EQ(s(CkuvUrl::fromPercentEncoding("a%00b")), "a");
}

TEST(Url, ComparisonUsesTheNormalizedForm)
{
    // Scheme, host and the hex digits of escapes are compared without regard to case, but the path
    // is not: /B and /b differ.
    EXPECT_TRUE(CkuvUrl::fromEncoded("SX://HOST/p?a=%4A") == CkuvUrl::fromEncoded("sx://host/p?a=%4a"));
    EXPECT_TRUE(CkuvUrl(CkuvString("sx://a/b/../c")) == CkuvUrl(CkuvString("sx://a/c")));
    EXPECT_FALSE(CkuvUrl(CkuvString("sx://a/B")) == CkuvUrl(CkuvString("sx://a/b")));
    EXPECT_TRUE(CkuvUrl(CkuvString("sx://a/a")) < CkuvUrl(CkuvString("sx://a/b")));

    CkuvUrl u(CkuvString("sx://a/p"));
    CkuvUrl same(u);
    EXPECT_TRUE(u == same);
    u.addQueryItem(CkuvString("k"), CkuvString("v"));
    EXPECT_FALSE(u == same);
    EXPECT_EQ(b(u.encodedQuery()), "k=v");
    // Must drop the query added above and anything kept from the earlier comparison, or the two
    // would still differ.
    u.setUrl(CkuvString("sx://a/p"));
    EXPECT_TRUE(u == same);
}

TEST(Url, ResolveTable)
{
    // The base has host a and path /b/c/d;p, whose last segment is dropped before a relative path
    // is joined: ../g gives /b/c/../g and so /b/g. Surplus .. at the root is discarded. A
    // reference without a path keeps the base path, and the base query too unless it brings its
    // own. sx:g counts as relative because the scheme is the same.
    const CkuvUrl base(CkuvString("sx://a/b/c/d;p?q"));
    struct Row {
        const char *ref;
        const char *result;
    } rows[] = {
        {"g", "sx://a/b/c/g"},
        {"./g", "sx://a/b/c/g"},
        {"g/", "sx://a/b/c/g/"},
        {"/g", "sx://a/g"},
        {"//g", "sx://g"},
        {"../g", "sx://a/b/g"},
        {"../..", "sx://a/"},
        {"?y", "sx://a/b/c/d;p?y"},
        {"#s", "sx://a/b/c/d;p?q#s"},
        {"", "sx://a/b/c/d;p?q"},
        {"sx:g", "sx://a/b/c/g"},
        {"other:/x/../y", "other:/y"},
        {"../../../g", "sx://a/g"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.ref);
        EXPECT_EQ(b(base.resolved(CkuvUrl::fromEncoded(CkuvByteArray(r.ref))).toEncoded()), r.result);
    }
    EXPECT_EQ(s(CkuvUrl::removeDotsFromPath(CkuvString("/a/b/c/./../../g"))), "/a/g");
    EXPECT_EQ(s(CkuvUrl::removeDotsFromPath(CkuvString("a/../b"))), "a/b");
}

TEST(Url, AuthorityAndParents)
{
    CkuvUrl u(CkuvString("sx://x:y@old/"));
    // Parts missing from a new authority are not treated alike: the user name stays, but the port
    // goes back to -1. Giving a user name without a password clears the old password.
    u.setAuthority(CkuvString("h:8"));
    EXPECT_EQ(s(u.host()), "h");
    EXPECT_EQ(u.port(), 8);
    EXPECT_EQ(s(u.userName()), "x");
    u.setAuthority(CkuvString("server01"));
    EXPECT_EQ(s(u.host()), "server01");
    EXPECT_EQ(u.port(), -1);
    u.setAuthority(CkuvString("u@h"));
    EXPECT_EQ(s(u.userName()), "u");
    EXPECT_EQ(s(u.password()), "");
    u.setAuthority(CkuvString("h2"));
    EXPECT_EQ(s(u.userName()), "u");
    EXPECT_EQ(s(u.authority()), "u@h2");

    EXPECT_TRUE(CkuvUrl(CkuvString("sx://a/b")).isParentOf(CkuvUrl(CkuvString("sx://a/b/c"))));
    // Matching goes by whole segments, so /b is no parent of /bc although the text begins alike.
    EXPECT_FALSE(CkuvUrl(CkuvString("sx://a/b")).isParentOf(CkuvUrl(CkuvString("sx://a/bc"))));
    EXPECT_TRUE(CkuvUrl(CkuvString("sx://a/b/")).isParentOf(CkuvUrl(CkuvString("sx://a/b/c"))));
    EXPECT_FALSE(CkuvUrl(CkuvString("sx://a/b")).isParentOf(CkuvUrl(CkuvString("sy://a/b/c"))));
}

TEST(Url, LocalFiles)
{
    // A drive path gains a leading slash in the URL and loses it on the way back; for a //server
    // path the server name becomes the host.
    CkuvUrl drive = CkuvUrl::fromLocalFile(CkuvString("c:\\dir\\f"));
    EXPECT_EQ(s(drive.path()), "/c:/dir/f");
    EXPECT_EQ(s(drive.toLocalFile()), "c:/dir/f");
    CkuvUrl share = CkuvUrl::fromLocalFile(CkuvString("//server/share/f"));
    EXPECT_EQ(s(share.host()), "server");
    EXPECT_EQ(s(share.path()), "/share/f");
    EXPECT_EQ(s(share.toLocalFile()), "//server/share/f");
    EXPECT_EQ(b(CkuvUrl::fromLocalFile(CkuvString("/tmp/x y")).toEncoded()), "file:/tmp/x%20y");
    EXPECT_EQ(s(CkuvUrl(CkuvString("http://h/x")).toLocalFile()), "");
}

TEST(Url, QueryItems)
{
    CkuvUrl u(CkuvString("sx://h/"));
    EXPECT_TRUE(u.queryItems().isEmpty());
    // The = and & inside the value are escaped so they cannot be read as delimiters when the query
    // is split again.
    u.addQueryItem(CkuvString("a b"), CkuvString("1=2&3"));
    u.addQueryItem(CkuvString("k"), CkuvString("x"));
    u.addQueryItem(CkuvString("k"), CkuvString("y"));
    EXPECT_EQ(b(u.encodedQuery()), "a%20b=1%3D2%263&k=x&k=y");
    EXPECT_EQ(s(u.queryItemValue(CkuvString("a b"))), "1=2&3");
    EXPECT_EQ(u.allQueryItemValues(CkuvString("k")).count(), 2);
    // Takes out only the first match, the x entry, and leaves k=y in place.
    u.removeQueryItem(CkuvString("k"));
    EXPECT_EQ(b(u.encodedQuery()), "a%20b=1%3D2%263&k=y");
    u.removeAllQueryItems(CkuvString("k"));
    EXPECT_FALSE(u.hasQueryItem(CkuvString("k")));

    CkuvUrl bare = CkuvUrl::fromEncoded("sx://h/?flag&x=1");
    EXPECT_TRUE(bare.hasQueryItem(CkuvString("flag")));
    EXPECT_EQ(s(bare.queryItemValue(CkuvString("flag"))), "");

    CkuvUrl semi(CkuvString("sx://h/"));
    // Comes before adding, because the delimiters in force decide what is written and escaped:
    // here the semicolon becomes %3B.
    semi.setQueryDelimiters(':', ';');
    semi.addQueryItem(CkuvString("a"), CkuvString("1;2"));
    EXPECT_EQ(b(semi.encodedQuery()), "a:1%3B2");
}

TEST(Url, CopiesShareUntilChanged)
{
    CkuvUrl a(CkuvString("sx://h/p"));
    CkuvUrl c(a);
    EXPECT_FALSE(a.isDetached());
    // The change gives c its own data, which leaves a as sole owner; that is why a reports
    // detached though only c was written.
    c.setPath(CkuvString("/q"));
    EXPECT_TRUE(a.isDetached());
    EXPECT_EQ(s(a.path()), "/p");
    EXPECT_EQ(s(c.path()), "/q");
    EXPECT_TRUE(CkuvUrl().isEmpty());
    EXPECT_FALSE(CkuvUrl().isValid());
}

TEST(Url, InAVariant)
{
    const CkuvUrl u(CkuvString("sx://h/p"));
    CkuvVariant v(u);
    EXPECT_EQ(v.userType(), 18);
    EXPECT_FALSE(v.isNull());
    EXPECT_TRUE(v.toUrl() == u);
    CkuvVariant copy(v);
    EXPECT_TRUE(copy.cmp(v));
    EXPECT_FALSE(CkuvVariant(CkuvUrl(CkuvString("sx://h/q"))).cmp(v));
    // An empty URL makes a null variant, and a variant of another type yields an empty URL.
    EXPECT_TRUE(CkuvVariant(CkuvUrl()).isNull());
    EXPECT_TRUE(CkuvVariant(3).toUrl().isEmpty());
}

TEST(Url, ValidityFollowsComponentChanges)
{
    CkuvUrl u(CkuvString("sx://h/p"));
    EXPECT_TRUE(u.isValid());
    u.setHost(CkuvString("a b")); // hosts are not escaped: the encoded form no longer parses
    EXPECT_FALSE(u.isValid());
    // Spaces around a host are trimmed, unlike the one in the middle above, and validity must be
    // worked out again after each change.
    u.setHost(CkuvString(" ok "));
    EXPECT_TRUE(u.isValid());
    EXPECT_EQ(s(u.host()), "ok");
    u.setPath(CkuvString("/with space"));
    EXPECT_TRUE(u.isValid());
    EXPECT_EQ(b(u.toEncoded()), "sx://ok/with%20space");
}
