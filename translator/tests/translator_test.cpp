/*
 * Exercises two classes that load JSON translation files: CkuvTranslator, which answers a source
 * text with its translation in the current language or hands the text back, and
 * CkuvParseTranslator, which exposes the entries and tells whether reading ended well. Each test
 * writes its input into the fixture's directory and constructs the object from that path; loading
 * happens in the constructor. Progress and error lines go to standard output, so a capture must be
 * in place before construction. The language key is set afterwards and governs the lookups that
 * follow it.
 */
#include "translator/kuvparsetranslator.h"
#include "translator/kuvtranslator.h"

#include "kernel/codecs/kuvencode.h"
#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// googletest builds a new fixture object for each test, so tests can reuse the default file name
// without meeting each other's files.
class TranslatorTest : public testing::Test {
protected:
    std::string write(const std::string &content, const std::string &name = "lang.json")
    {
        const std::string path = dir.file(name);
        // Binary mode keeps line ends, NULs and broken UTF-8 byte for byte. The temporary stream
        // closes at the end of this statement, so the file is complete before its path is
        // returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    kuvtest::TempDir dir;
};

// "Start" is repeated across elements and "deu" inside one entry, so this one input covers both
// kinds of duplicate, next to an empty translation and a numeric one.
const char *const kTwoElements = R"([
  {"Start": {"eng": "Start", "deu": "Starten", "chs": ""},
   "Stop": {"eng": "Stop", "deu": "Anhalten", "deu": "Halt"}},
  {"Start": {"deu": "Los"},
   "Mould": {"deu": 7, "fra": "Moule"}}
])";

} // namespace

TEST_F(TranslatorTest, LooksUpByExactTextAndCurrentKey)
{
    kuvtest::StdoutCapture out;
    CkuvTranslator tr(write(kTwoElements));
    const std::string printed = out.text();
    EXPECT_NE(printed.find("file.open\nParse\n"), std::string::npos);
    // The file names three distinct texts (Start, Stop, Mould) in two array elements, so the 2 is
    // not a count of texts.
    EXPECT_NE(printed.find("translator: 2\n"), std::string::npos);
    EXPECT_NE(printed.find("string: Starten\n"), std::string::npos);
    EXPECT_EQ(printed.find("string: 7"), std::string::npos);

    // "eng" is the key in force before any call to setCurrentLanKey.
    EXPECT_EQ(tr.currentLanKey(), "eng");
    EXPECT_FALSE(tr.isArabics());
    tr.setCurrentLanKey("deu");
    EXPECT_EQ(tr.currentLanKey(), "deu");
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"Start", "Starten"},   // first element wins over the later "Los"
        {"Stop", "Anhalten"},   // first of a repeated key wins
        {"Mould", "Mould"},     // translation that is not a string is skipped
        {"start", "start"},     // case-sensitive
        {"Start ", "Start "},   // no trimming
        {"Unknown", "Unknown"}, // no entry
    };
    for (const Case &c : cases)
        EXPECT_EQ(tr.value(c.text), c.expected) << c.text;
    tr.setCurrentLanKey("chs");
    EXPECT_EQ(tr.value("Start"), "Start"); // empty translation
    tr.setCurrentLanKey("fra");
    EXPECT_EQ(tr.value("Mould"), "Moule");
    EXPECT_EQ(tr.value("Stop"), "Stop"); // key missing in the entry
}

TEST_F(TranslatorTest, ParserEntriesAndValidity)
{
    kuvtest::StdoutCapture out;
    CkuvParseTranslator parser(write(kTwoElements));
    EXPECT_TRUE(parser.isValid());
    // An unknown text gives a null entry, so the ASSERT ends the test here instead of letting the
    // next lines dereference it.
    ASSERT_NE(parser.value("Stop"), nullptr);
    EXPECT_TRUE(parser.value("Stop")->isValid());
    EXPECT_EQ(parser.value("Stop")->value("deu"), "Anhalten");
    // An entry reports a missing language as an empty string; falling back to the source text is
    // the translator's doing, not the entry's.
    EXPECT_EQ(parser.value("Stop")->value("xx"), "");
    EXPECT_EQ(parser.value("Nothing"), nullptr);

    // Default-constructed objects have loaded nothing, yet they can be queried and give the same
    // null and empty answers as a failed lookup.
    CkuvParseTranslator empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.value("Stop"), nullptr);
    CkuvParseLanString noEntry;
    EXPECT_FALSE(noEntry.isValid());
    EXPECT_EQ(noEntry.value("eng"), "");
}

TEST_F(TranslatorTest, ReadingStopsAtAnElementThatIsNotAnObject)
{
    // The {} in the second file is an object, yet it ends the reading just as the number 5 does:
    // an element needs at least one member.
    const std::string files[] = {
        R"([{"A": {"eng": "a"}}, 5, {"B": {"eng": "b"}}])",
        R"([{"A": {"eng": "a"}}, {}, {"B": {"eng": "b"}}])",
    };
    for (const std::string &content : files) {
        kuvtest::StdoutCapture out;
        CkuvTranslator tr(write(content));
        CkuvParseTranslator parser(write(content));
        // Stopping early makes the parser invalid but keeps what came before the stop, so "A" is
        // found and "B" is not.
        EXPECT_FALSE(parser.isValid()) << content;
        EXPECT_NE(parser.value("A"), nullptr);
        EXPECT_EQ(parser.value("B"), nullptr);
        tr.setCurrentLanKey("eng");
        EXPECT_EQ(tr.value("A"), "a");
        EXPECT_EQ(tr.value("B"), "B");
    }
}

TEST_F(TranslatorTest, EntryThatIsNotANonEmptyObjectTranslatesNothing)
{
    kuvtest::StdoutCapture out;
    // The array element itself is a non-empty object, so the parser stays valid; only the entries
    // for "A" and "B" are invalid, and they are still present.
    CkuvParseTranslator parser(write(R"([{"A": "plain", "B": {}, "C": {"eng": 1}}])"));
    EXPECT_TRUE(parser.isValid());
    ASSERT_NE(parser.value("A"), nullptr);
    EXPECT_FALSE(parser.value("A")->isValid());
    EXPECT_FALSE(parser.value("B")->isValid());
    EXPECT_TRUE(parser.value("C")->isValid()); // read whole, nothing usable
    EXPECT_EQ(parser.value("C")->value("eng"), "");
}

// Every unusable file leaves a translator that returns texts unchanged.
TEST_F(TranslatorTest, UnusableFilesTranslateNothing)
{
    struct Case {
        const char *name;
        // A std::string, since the NUL case must keep its tail: 21 bytes of JSON, the NUL and the
        // 4 bytes of "junk" make the 26 passed there. Without that length the text would end at
        // the NUL and be a usable file.
        std::string content;
        bool parsed; // reached the "Parse" line
    } cases[] = {
        {"empty array", "[]", true},
        {"empty file", "", true},
        {"root object", R"({"A": {"eng": "a"}})", true},
        {"comment", "[{\"A\": {\"eng\": \"a\"}} /* x */]", true},
        {"trailing comma", R"([{"A": {"eng": "a"}},])", true},
        {"truncated", R"([{"A": {"eng": "a")", true},
        {"bad utf-8", "[{\"A\": {\"eng\": \"\xC3\x28\"}}]", true},
        {"text after a NUL", std::string("[{\"A\": {\"eng\": \"a\"}}]\0junk", 26), true},
        {"too deep", std::string(40, '[') + std::string(40, ']'), true},
    };
    for (const Case &c : cases) {
        kuvtest::StdoutCapture out;
        CkuvTranslator tr(write(c.content));
        CkuvParseTranslator parser(write(c.content));
        const std::string printed = out.text();
        EXPECT_FALSE(parser.isValid()) << c.name;
        EXPECT_EQ(parser.value("A"), nullptr) << c.name;
        EXPECT_EQ(printed.find("translator: "), std::string::npos) << c.name;
        EXPECT_EQ(printed.find("Parse\n") != std::string::npos, c.parsed) << c.name;
        EXPECT_EQ(tr.value("A"), "A") << c.name;
    }
    // A file that does not exist gets no further than the "file.open" line, so "Parse" must not
    // appear.
    kuvtest::StdoutCapture out;
    CkuvTranslator missing(dir.file("absent.json"));
    EXPECT_EQ(out.text(), "file.open\n");
    EXPECT_EQ(missing.value("A"), "A");
}

// A device, a pipe with no writer and a file past the size limit are not
// read at all: one line names each, and nothing blocks.
TEST_F(TranslatorTest, DevicesPipesAndHugeFilesAreRefused)
{
    const std::string huge = write("[");
    // Grows the one-byte file to a single byte past the limit, the smallest size that must be
    // refused, without writing the content out.
    std::filesystem::resize_file(huge, CkuvParseTranslator::MaxFileBytes + 1);
    const std::string limit = std::to_string(int(CkuvParseTranslator::MaxFileBytes));
    struct Case {
        std::string path, reason;
    };
    std::vector<Case> cases = {{huge, "larger than " + limit + " bytes"}};
#if !defined(_WIN32) // Windows has no devices or pipes among its files
    // Opening a pipe for reading normally waits for a writer, so a loader that did so before
    // looking at the file type would hang here.
    const std::string pipe = dir.file("pipe.json");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    cases.push_back({"/dev/zero", "not a regular file"});
    cases.push_back({pipe, "not a regular file"});
#endif
    for (const auto &c : cases) {
        kuvtest::StdoutCapture out;
        CkuvTranslator tr(c.path);
        // The whole output is compared, which also proves that no "Parse" line was printed.
        EXPECT_EQ(out.text(), "file.open\nCkuvParseTranslator::parse: cannot read " + c.path + ": " + c.reason + "\n");
        EXPECT_EQ(tr.value("A"), "A");
    }
}

TEST_F(TranslatorTest, ArabicShapingAppliesToTranslationsOnly)
{
    // BEH, then the isolated form of BEH: a lone letter takes its isolated form.
    const std::string beh = "\xD8\xA8";
    // U+0628 is D8 A8 in UTF-8 and its isolated form U+FE8F is EF BA 8F.
    const std::string behIsolated = "\xEF\xBA\x8F";
    kuvtest::StdoutCapture out;
    // BEH serves twice: as the "ara" translation of "Ok", and as a source text that has only an
    // "eng" translation.
    CkuvTranslator tr(write("[{\"Ok\": {\"ara\": \"" + beh + "\"}, \"" + beh + "\": {\"eng\": \"b\"}}]"));
    tr.setCurrentLanKey("ara");
    EXPECT_EQ(tr.value("Ok"), beh);
    // Shaping is switched on after the file was loaded, and the next lookup of the same text must
    // already show it.
    tr.setArabics(true);
    EXPECT_TRUE(tr.isArabics());
    EXPECT_EQ(tr.value("Ok"), behIsolated);
    EXPECT_EQ(tr.value("Ok"), CkuvEncode::toArabic(beh));
    EXPECT_EQ(tr.value(beh), beh); // no "ara" translation: the source text, unshaped
    EXPECT_EQ(tr.value("Missing"), "Missing");
}
