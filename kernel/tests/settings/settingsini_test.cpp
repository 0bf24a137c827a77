/*
 * Checks the text form of INI settings by calling the static readers and writers on memory, with
 * no file on disk. Reading has two stages: the data is cut into raw sections, then each section is
 * decoded into one map with case-insensitive keys. Writing turns such a map back into text.
 * Several tests compare the exact text too, so a change in quoting, escaping or order fails even
 * when values still survive the round trip.
 */
#include "kernel/settings/kuvsettings_p.h"
#include "kernel/tools/kuvrect.h"

#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

typedef CkuvConfFileSettingsPrivate Ini;

// The flags are separate because the stages fail separately: for "[broken" followed by v=1 the
// file stage fails, yet the section stage succeeds and broken/v can be read.
struct Parsed {
    bool fileOk = true;
    bool sectionsOk = true;
    ParsedSettingsMap map;

    CkuvVariant value(const char *key) const { return map.value(CkuvSettingsKey(CkuvString(key), CkuvString::CaseInsensitive)); }
    bool contains(const char *key) const { return map.contains(CkuvSettingsKey(CkuvString(key), CkuvString::CaseInsensitive)); }
    std::string text(const char *key) const { return value(key).toString().toStdString(); }
};

// A failed section is recorded but does not stop the loop, so the map still holds the entries that
// could be read.
Parsed parse(const CkuvByteArray &data)
{
    Parsed p;
    UnparsedSettingsMap sections;
    p.fileOk = Ini::readIniFile(data, &sections);
    for (UnparsedSettingsMap::const_iterator i = sections.constBegin(); i != sections.constEnd(); ++i)
        if (!Ini::readIniSection(i.key(), i.value(), &p.map))
            p.sectionsOk = false;
    return p;
}

// Entries in the order given, as the store numbers them.
class MapBuilder {
public:
    // Each key takes the next position, which keeps ip before dhcp in the worked example, where
    // alphabetical order would swap them.
    MapBuilder &add(const char *key, const CkuvVariant &value)
    {
        map.insert(CkuvSettingsKey(CkuvString(key), CkuvString::CaseInsensitive, position++), value);
        return *this;
    }
    ParsedSettingsMap map;
    int position = 0x40000000;
};

std::string write(const ParsedSettingsMap &map)
{
    return Ini::iniText(map).toStdString();
}

CkuvStringList list(std::initializer_list<const char *> items)
{
    CkuvStringList l;
    for (const char *s : items)
        l.append(CkuvString(s));
    return l;
}

// [General] holds the keys without a section, while a section really called general is written as
// [%General] to keep the two apart. The title needs quotes because a bare comma would split it
// into a list, as in names.
const char workedExample[] = "[General]\n"
                             "title=\"Mould 1, left\"\n"
                             "count=3\n"
                             "names=ab, c d\n"
                             "area=@Rect(10 20 30 40)\n"
                             "\n"
                             "[net]\n"
                             "ip=10.0.0.5\n"
                             "dhcp=false\n"
                             "\n"
                             "[%General]\n"
                             "a=x\n";

} // namespace

TEST(SettingsIni, WorkedExampleIsWrittenByteForByte)
{
    // names and area are added last but belong in the first block, so the writer must gather
    // entries by section and keep the order of adding inside each.
    MapBuilder b;
    b.add("title", CkuvVariant(CkuvString("Mould 1, left")))
        .add("count", CkuvVariant(3))
        .add("net/ip", CkuvVariant(CkuvString("10.0.0.5")))
        .add("net/dhcp", CkuvVariant(false))
        .add("general/a", CkuvVariant(CkuvString("x")))
        .add("names", CkuvVariant(list({"ab", "c d"})))
        .add("area", CkuvVariant(CkuvRect(10, 20, 30, 40)));
    EXPECT_EQ(write(b.map), workedExample);

    const Parsed p = parse(CkuvByteArray(workedExample));
    EXPECT_TRUE(p.fileOk && p.sectionsOk);
    EXPECT_EQ(p.text("title"), "Mould 1, left");
    EXPECT_EQ(p.text("count"), "3");
    EXPECT_EQ(p.text("net/ip"), "10.0.0.5");
    EXPECT_EQ(p.text("net/dhcp"), "false");
    EXPECT_EQ(p.text("General/a"), "x");
    EXPECT_EQ(p.value("names").userType(), CkuvVariant::StringList);
    EXPECT_TRUE(p.value("names").toStringList() == list({"ab", "c d"}));
    EXPECT_EQ(p.value("area").toRect(), CkuvRect(10, 20, 30, 40));
    // Read back and written again: the same text.
    EXPECT_EQ(write(p.map), workedExample);
}

TEST(SettingsIni, SingleValueForms)
{
    // A leading @ is doubled because a single one opens a typed form. After a hex escape, a
    // following hex digit must be escaped too: U+00E9 and 1 become \xe9\x31, since \xe91 would
    // read as one character. Likewise a bare 7 after \0 would extend the octal number.
    struct Row {
        CkuvVariant value;
        const char *line;
    } rows[] = {
        {CkuvVariant(CkuvString("@home")), "k=@@home\n"},
        {CkuvVariant(CkuvString("a\tb")), "k=a\\tb\n"},
        {CkuvVariant(CkuvString(" lead")), "k=\" lead\"\n"},
        {CkuvVariant(CkuvStringList()), "k=@Invalid()\n"},
        {CkuvVariant(CkuvByteArray("AB\x01", 3)), "k=@ByteArray(AB\\x1)\n"},
        {CkuvVariant(), "k=@Invalid()\n"},
        {CkuvVariant(CkuvSize(3, 4)), "k=@Size(3 4)\n"},
        {CkuvVariant(CkuvPoint(-1, 2)), "k=@Point(-1 2)\n"},
        {CkuvVariant(CkuvString::fromUtf8("\xC3\xA9" "1\xE4\xB8\xAD")), "k=\\xe9\\x31\\x4e2d\n"},
        {CkuvVariant(CkuvString(CkuvChar(0)) + CkuvString("7")), "k=\\0\\x37\n"},
        {CkuvVariant(CkuvString("q\"\\;")), "k=\"q\\\"\\\\;\"\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.line);
        const std::string text = write(MapBuilder().add("k", r.value).map);
        EXPECT_EQ(text, std::string("[General]\n") + r.line);
        // Building from a zero-terminated string loses nothing here, because the writer spells
        // U+0000 as the two characters \0.
        const Parsed p = parse(CkuvByteArray(text.c_str()));
        EXPECT_TRUE(p.sectionsOk);
        if (r.value.userType() == CkuvVariant::StringList)
            EXPECT_FALSE(p.value("k").isValid()); // the empty list reads as invalid
        else if (r.value.userType() == CkuvVariant::ByteArray || r.value.userType() == CkuvVariant::Size ||
                 r.value.userType() == CkuvVariant::Point || !r.value.isValid())
            EXPECT_TRUE(p.value("k").cmp(r.value));
        else
            EXPECT_TRUE(p.value("k").toString() == r.value.toString());
    }
}

TEST(SettingsIni, DoublesKeepEveryDigit)
{
    // The text must be short and still lead back to the same double: 0.1 stays 0.1, and
    // 123456789.125 keeps all twelve digits, which a six-digit format would round away.
    struct Row {
        double value;
        const char *line;
    } rows[] = {
        {3.14159265, "k=3.14159265\n"},
        {0.1, "k=0.1\n"},
        {1.0, "k=1\n"},
        {-2.5e-300, "k=-2.5e-300\n"},
        {123456789.125, "k=123456789.125\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.line);
        const std::string text = write(MapBuilder().add("k", CkuvVariant(r.value)).map);
        EXPECT_EQ(text, std::string("[General]\n") + r.line);
        bool ok = false;
        EXPECT_EQ(parse(CkuvByteArray(text.c_str())).value("k").toDouble(&ok), r.value);
        EXPECT_TRUE(ok);
    }
}

TEST(SettingsIni, KeysAndSectionNamesAreEscaped)
{
    // Only the first slash parts section from key; later ones become backslashes, so a/b/c is
    // written as b\c under [a]. A real backslash in a key therefore has to become %5C, and = must
    // become %3D or the line would split too early.
    const std::string text = write(MapBuilder()
                                       .add("my key", CkuvVariant(1))
                                       .add("a/b/c", CkuvVariant(2))
                                       .add("s p/k=%\\", CkuvVariant(3))
                                       .add(CkuvString::fromUtf8("\xE4\xB8\xAD/x").toUtf8().constData(), CkuvVariant(4))
                                       .map);
    EXPECT_EQ(text, "[General]\nmy%20key=1\n\n[a]\nb\\c=2\n\n[s%20p]\nk%3D%25%5C=3\n\n[%U4E2D]\nx=4\n");
    const Parsed p = parse(CkuvByteArray(text.c_str()));
    EXPECT_EQ(p.text("my key"), "1");
    EXPECT_EQ(p.text("a/b/c"), "2");
    EXPECT_EQ(p.text("s p/k=%\\"), "3");
    EXPECT_TRUE(p.map.contains(CkuvSettingsKey(CkuvString::fromUtf8("\xE4\xB8\xAD/x"), CkuvString::CaseInsensitive)));
}

TEST(SettingsIni, ReaderToleratesHandWrittenFiles)
{
    // An unquoted semicolon starts a comment; inside quotes it is text. A backslash at a line end
    // joins the lines but keeps the spaces on both sides, hence the two spaces between one and
    // two. In \101\x41g the octal and the hex number are both 65, and g ends the second. A section
    // that appears twice is merged, with the later value winning.
    struct Row {
        const char *file;
        const char *key;
        const char *value; // null: absent
        bool ok;
    } rows[] = {
        {"[net]\r\nip=1\r\nmask=2\r\n", "net/mask", "2", true},
        {"ip = 10.0.0.5 ; office\n", "ip", "10.0.0.5", true},
        {"v=\"a; b, c \"\n", "v", "a; b, c ", true},
        {"v=one \\\r\n two\n", "v", "one  two", true},
        {"v=1\r; note\rw=2\rx=3\r", "w", nullptr, true},
        {"; note\n   \nv=1\n", "v", "1", false},
        {"v=1\n   \nw=2\n", "w", "2", true},
        {"[%General]\nv=1\n", "General/v", "1", true},
        {"[general]\nv=1\n", "v", "1", true},
        {"[GENERAL]\nv=1\n", "v", "1", true},
        {"[s]\nv=1\n[t]\nw=2\n[s]\nv=3\n", "s/v", "3", true},
        {"[a b]\nv=1\n", "a b/v", "1", true},
        {"v=@@x\n", "v", "@x", true},
        {"v=\\q\\x\\", "v", "", true},
        {"v=\\101\\x41g\n", "v", "AAg", true},
        {"noequals\nv=1\n", "v", "1", false},
        {"[broken\nv=1\n", "broken/v", "1", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.file);
        const Parsed p = parse(CkuvByteArray(r.file));
        if (r.value) {
            EXPECT_TRUE(p.contains(r.key));
            EXPECT_EQ(p.text(r.key), r.value);
        } else {
            EXPECT_FALSE(p.contains(r.key));
        }
        EXPECT_EQ(p.sectionsOk, r.ok);
    }
    EXPECT_FALSE(parse(CkuvByteArray("[broken\nv=1\n")).fileOk);
}

TEST(SettingsIni, ListsAndTypedForms)
{
    // A typed form with the wrong number of arguments is no error: c has three instead of four and
    // stays literal text. In e the items are decoded one by one, so a point and the unescaped @z
    // share a list.
    Parsed p = parse(CkuvByteArray("a=x, y\nb=, \nc=@Rect(1 2 3)\nd=@Invalid()\n"
                                   "e=@Point(1 2), @@z\nf=@Size(5  6)\ng=\"x, y\"\n"));
    EXPECT_TRUE(p.value("a").toStringList() == list({"x", "y"}));
    EXPECT_TRUE(p.value("b").toStringList() == list({"", ""}));
    EXPECT_EQ(p.text("c"), "@Rect(1 2 3)");
    EXPECT_FALSE(p.value("d").isValid());
    const CkuvVariantList e = p.value("e").toList();
    // Stops the test if the count is wrong, because at(0) and at(1) below need both items.
    ASSERT_EQ(e.count(), 2);
    EXPECT_EQ(e.at(0).toPoint(), CkuvPoint(1, 2));
    EXPECT_EQ(e.at(1).toString().toStdString(), "@z");
    EXPECT_EQ(p.value("f").userType(), CkuvVariant::String); // an empty argument makes three
    EXPECT_EQ(p.text("g"), "x, y");

    // One item written alone reads back as a plain string; two empty items stay two.
    EXPECT_EQ(write(MapBuilder().add("s", CkuvVariant(list({"one"}))).map), "[General]\ns=one\n");
    EXPECT_EQ(write(MapBuilder().add("s", CkuvVariant(list({"", ""}))).map), "[General]\ns=, \n");

    // Must exist before the parse, since the message goes to standard output while the value is
    // decoded.
    kuvtest::StdoutCapture out;
    p = parse(CkuvByteArray("v=@Variant(abc)\n"));
    EXPECT_EQ(out.text(), "not support\n");
    EXPECT_FALSE(p.value("v").isValid());
}

TEST(SettingsIni, RoundTripTable)
{
    CkuvVariantList mixed;
    mixed.append(CkuvVariant(CkuvRect(-5, -6, 7, 8)));
    mixed.append(CkuvVariant(CkuvString("@lit")));
    mixed.append(CkuvVariant(CkuvString("t")));
    // The byte array passes its length because it starts with a zero byte, and its own parentheses
    // must not end the typed form early.
    const CkuvVariant values[] = {
        CkuvVariant(CkuvString("plain")),
        CkuvVariant(CkuvString("  both ends  ")),
        CkuvVariant(CkuvString("semi;colon=and,comma")),
        CkuvVariant(CkuvString("line\nbreak\r\x7f")),
        CkuvVariant(CkuvString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD" "abc")),
        CkuvVariant(CkuvString("")),
        CkuvVariant(list({"@at", " sp ", "q\"", "a,b"})),
        CkuvVariant(CkuvByteArray("\x00\xff()", 4)),
        CkuvVariant(CkuvRect(-5, -6, 7, 8)),
        CkuvVariant(CkuvRect()),
        CkuvVariant(CkuvSize()),
        CkuvVariant(mixed),
    };
    MapBuilder b;
    // A writable array: replacing its last character gives the values the keys g/ka to g/kl.
    // Upper-case letters would clash with these, as keys ignore case.
    char key[] = "g/k0";
    for (int i = 0; i < int(sizeof values / sizeof *values); ++i) {
        key[3] = char('a' + i);
        b.add(key, values[i]);
    }
    const std::string text = write(b.map);
    // Newlines aside, the output must be printable ASCII, so 0x7f, carriage returns and non-ASCII
    // letters have to appear as escapes.
    for (char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7e)) << int(c);
    const Parsed p = parse(CkuvByteArray(text.c_str()));
    EXPECT_TRUE(p.sectionsOk);
    for (int i = 0; i < int(sizeof values / sizeof *values); ++i) {
        key[3] = char('a' + i);
        SCOPED_TRACE(key);
        const CkuvVariant got = p.value(key);
        if (values[i].userType() == CkuvVariant::String)
            EXPECT_TRUE(got.toString() == values[i].toString()) << got.toString().toStdString();
        else
            EXPECT_TRUE(got.cmp(values[i]));
    }
}

TEST(SettingsIni, AFailedWriteOfAnyLineFailsTheFile)
{
    // Two sections with one entry each make four callback calls, headers included. The map is
    // copied because the builder is a temporary; a reference into it would dangle.
    const ParsedSettingsMap map = MapBuilder().add("a", CkuvVariant(1)).add("s/b", CkuvVariant(2)).map;
    for (int failAt = 0; failAt < 4; ++failAt) {
        int line = 0;
        // Compares the old count, then raises it: with failAt 2 two calls succeed, the third fails
        // and line ends at 3. A higher count would mean writing went on after the failure.
        const bool ok = Ini::writeIniFile([&](const CkuvByteArray &) { return line++ != failAt; }, map);
        EXPECT_FALSE(ok) << "line " << failAt; // headers count as much as entries
        EXPECT_EQ(line, failAt + 1);
    }
    int lines = 0;
    EXPECT_TRUE(Ini::writeIniFile([&](const CkuvByteArray &) { return ++lines > 0; }, map));
    EXPECT_EQ(lines, 4);
    // An empty map writes nothing, not even a header, so a callback that always fails still leaves
    // the result true.
    EXPECT_TRUE(Ini::writeIniFile([](const CkuvByteArray &) { return false; }, ParsedSettingsMap()));
}
