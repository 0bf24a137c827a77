// Reading a 10 MB document (elements, attributes, text, entity references)
// with the event reader beside expat on the same bytes, building the DOM
// beside libxml2's tree parser, and the DOM's memory per input byte.
// Goals: the reader at least half expat's speed, the DOM at least half
// libxml2's.

#include "tools/xml/kuvdom.h"
#include "tools/xml/kuvxml.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#ifdef KUV_HAVE_XMLREF
#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

using namespace Zarvik;

// mib: size in MiB (10 unless a benchmark's argument says otherwise).
static const std::string &document(int mib = 10)
{
    // One cached document for each size, built on the first request and kept until exit, so the
    // returned reference stays valid. The slot is the size modulo 64: sizes must stay below 64,
    // since 74 would share slot 10. Benchmarks ask for the document before their timed loop, which
    // keeps the building out of the results.
    static std::string docs[64];
    std::string &doc = docs[mib & 63];
    if (!doc.empty())
        return doc;
    // The two entities declared here are used in the body, so the parsers have to expand
    // references. The literal is split after \xa4 because a hex escape takes all hex digits that
    // follow, and the c of "chines" is one.
    doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!DOCTYPE machine [\n<!ENTITY unit \"mm/s\">\n<!ENTITY vendor \"Zarvik m\xc3\xa4" "chines\">\n]>\n"
          "<machine vendor=\"&vendor;\">\n";
    char line[512];
    // The size is tested before a record is added, so the document ends past the requested size by
    // less than one record plus the closing tag.
    for (int i = 0; doc.size() < size_t(mib) * 1024u * 1024u; ++i) {
        // Each record has three elements below the root's level or deeper (param, group and its
        // children flag and note add up to four), with &unit; in an attribute and in text,
        // predefined entities, and one non-ASCII dash.
        std::snprintf(line, sizeof line,
                      "  <param id=\"%d\" name=\"injection_speed_%d\" min=\"0\" max=\"%d\" unit=\"&unit;\">"
                      "Speed of stage %d &amp; pressure &lt;%d bar&gt; in &unit; \xe2\x80\x94 %s</param>\n"
                      "  <group n=\"%d\"><flag on=\"true\"/><note>t%d</note></group>\n",
                      i, i, 100 + i % 900, i % 10, i % 250, (i % 3) ? "ok" : "check", i % 7, i);
        doc += line;
    }
    doc += "</machine>\n";
    return doc;
}

// Tallies what the reader reports. Each callback returns true, because false would tell the reader
// to stop. The element count is the one compared with expat's; text is in CkuvString units.
class CountingHandler : public CkuvXmlDefaultHandler {
public:
    long long elements = 0;
    long long attributes = 0;
    long long text = 0;
    bool startElement(const CkuvString &, const CkuvString &, const CkuvString &,
                      const CkuvXmlAttributes &atts) override
    {
        ++elements;
        attributes += atts.length();
        return true;
    }
    bool characters(const CkuvString &ch) override
    {
        text += ch.size();
        return true;
    }
};

// One pass of the reader over bytes; the elements it reported, or -1.
static long long readerPass(const CkuvByteArray &bytes)
{
    // Reader, handler and source are new for each pass, so their setup is part of the time, just
    // as expatPass creates its parser each time.
    CkuvXmlSimpleReader reader;
    CountingHandler handler;
    reader.setContentHandler(&handler);
    CkuvXmlInputSource source;
    source.setData(bytes);
    if (!reader.parse(source))
        return -1;
    // Nothing else reads the text count, so this keeps the compiler from dropping the work behind
    // it.
    benchmark::DoNotOptimize(handler.text);
    return handler.elements;
}

static void BM_ReaderEvents(benchmark::State &state)
{
    const std::string &doc = document(int(state.range(0)));
    // The bytes are copied into the reader's own type before the loop, so that copy is not timed.
    const CkuvByteArray bytes(doc.data(), int(doc.size()));
    long long elements = 0;
    for (auto _ : state) {
        elements = readerPass(bytes);
        if (elements < 0)
            state.SkipWithError("parse failed");
    }
    state.counters["elements"] = double(elements);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_ReaderEvents)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

static void BM_DomBuild(benchmark::State &state)
{
    const std::string &doc = document();
    const CkuvByteArray bytes(doc.data(), int(doc.size()));
    for (auto _ : state) {
        // The document lives inside the loop, so tearing the tree down is timed as well, as
        // xmlFreeDoc is in BM_Libxml2Tree.
        CkuvDomDocument dom;
        if (!dom.setContent(bytes))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(dom.documentElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_DomBuild)->Unit(benchmark::kMillisecond);

// Heap taken by the tree, per byte of input.
static void BM_DomMemoryPerInputByte(benchmark::State &state)
{
    const std::string &doc = document();
    const CkuvByteArray bytes(doc.data(), int(doc.size()));
    double perByte = 0;
    for (auto _ : state) {
        malloc_trim(0);
        // uordblks is the number of bytes malloc has handed out. The second reading has to come
        // while dom is still alive; the difference is then what the tree holds. If 50 MB were
        // added for a 10 MB input, the counter would show 5.
        const size_t before = mallinfo2().uordblks;
        CkuvDomDocument dom;
        dom.setContent(bytes);
        const size_t after = mallinfo2().uordblks;
        perByte = double(after - before) / double(doc.size());
    }
    state.counters["heap_bytes_per_input_byte"] = perByte;
}
// The result is the counter and not the time, and each iteration overwrites perByte, so one
// iteration is enough.
BENCHMARK(BM_DomMemoryPerInputByte)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_DomToString(benchmark::State &state)
{
    const std::string &doc = document();
    CkuvDomDocument dom;
    // The tree is built once before the loop, so only writing it out is timed. The throughput
    // below is per byte of the input document, not of the text produced.
    dom.setContent(CkuvByteArray(doc.data(), int(doc.size())));
    for (auto _ : state)
        benchmark::DoNotOptimize(dom.toString(1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_DomToString)->Unit(benchmark::kMillisecond);

#ifdef KUV_HAVE_XMLREF
// Expat's counterpart of the counts in CountingHandler, handed to the callbacks as user data. The
// unit of text depends on the handler: expatText adds UTF-8 bytes, expatText16 adds UTF-16 units.
struct ExpatCounts {
    long long elements = 0;
    long long attributes = 0;
    long long text = 0;
};

// atts alternates names and values and ends with a null pointer, so a step of two is one
// attribute: id, 5, name, x, null counts as 2.
static void XMLCALL expatStart(void *data, const XML_Char *, const XML_Char **atts)
{
    ExpatCounts *c = static_cast<ExpatCounts *>(data);
    ++c->elements;
    for (; *atts; atts += 2)
        ++c->attributes;
}

// Does nothing, but being registered it makes expat deliver the end events, so their call cost is
// included.
static void XMLCALL expatEnd(void *, const XML_Char *) {}

// Expat passes text with a length and no terminator, and may split one run of text over several
// calls; the sum is unaffected.
static void XMLCALL expatText(void *data, const XML_Char *, int len)
{
    static_cast<ExpatCounts *>(data)->text += len;
}

// One expat pass over doc with the given handlers; the elements, or -1.
static long long expatPass(const std::string &doc, XML_StartElementHandler start, XML_EndElementHandler end,
                           XML_CharacterDataHandler text)
{
    // A null encoding lets expat take it from the document's own declaration.
    XML_Parser parser = XML_ParserCreate(nullptr);
    ExpatCounts counts;
    // The parser keeps this pointer, so counts has to outlive the parse; both end within this
    // function.
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, start, end);
    XML_SetCharacterDataHandler(parser, text);
    // The final 1 marks this as the last buffer, so expat also reports a document that ends too
    // early.
    const bool ok = XML_Parse(parser, doc.data(), int(doc.size()), 1) == XML_STATUS_OK;
    benchmark::DoNotOptimize(counts.text);
    XML_ParserFree(parser);
    return ok ? counts.elements : -1;
}

// One expat pass per iteration over the document of state.range(0) MiB
// with the given handlers.
static void runExpat(benchmark::State &state, XML_StartElementHandler start, XML_EndElementHandler end,
                     XML_CharacterDataHandler text)
{
    const std::string &doc = document(int(state.range(0)));
    long long elements = 0;
    for (auto _ : state) {
        elements = expatPass(doc, start, end, text);
        if (elements < 0)
            state.SkipWithError("expat failed");
    }
    state.counters["elements"] = double(elements);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(doc.size()));
}

static void BM_ExpatEvents(benchmark::State &state)
{
    runExpat(state, expatStart, expatEnd, expatText);
}
BENCHMARK(BM_ExpatEvents)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

// The fair reference for the reader: expat handing every name, attribute
// name and value and every piece of text on as a fresh UTF-16 string, as the
// reader's handlers receive them.
static std::u16string utf16Of(const char *s, size_t n)
{
    std::u16string out;
    // One unit per input byte is always enough: sequences of one to three bytes give one unit and
    // four bytes give two. The string is cut to the real length at the end. The input must be
    // well-formed UTF-8, as expat delivers it, since continuation bytes are not checked.
    out.resize(n);
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t v;
        if (c < 0x80) {
            v = c;
            i += 1;
        } else if (c < 0xe0) {
            // For example C3 A4 gives (3 << 6) | 0x24 = 0xE4.
            v = (char32_t(c & 0x1f) << 6) | (s[i + 1] & 0x3f);
            i += 2;
        } else if (c < 0xf0) {
            // For example E2 80 94 gives 0x2000 | 0 | 0x14 = 0x2014, the dash used in the
            // document.
            v = (char32_t(c & 0x0f) << 12) | (char32_t(s[i + 1] & 0x3f) << 6) | (s[i + 2] & 0x3f);
            i += 3;
        } else {
            v = (char32_t(c & 0x07) << 18) | (char32_t(s[i + 1] & 0x3f) << 12) | (char32_t(s[i + 2] & 0x3f) << 6)
                | (s[i + 3] & 0x3f);
            i += 4;
        }
        if (v >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
            out[o++] = char16_t(0xd800 + ((v - 0x10000) >> 10));
            out[o++] = char16_t(0xdc00 + ((v - 0x10000) & 0x3ff));
        } else {
            out[o++] = char16_t(v);
        }
    }
    out.resize(o);
    return out;
}

static void XMLCALL expatStart16(void *data, const XML_Char *name, const XML_Char **atts)
{
    ExpatCounts *c = static_cast<ExpatCounts *>(data);
    ++c->elements;
    const std::u16string n = utf16Of(name, std::strlen(name));
    benchmark::DoNotOptimize(n.data());
    std::vector<std::pair<std::u16string, std::u16string>> list;
    for (; *atts; atts += 2) {
        ++c->attributes;
        // Names and values become separate owned strings, so each attribute costs two conversions
        // in addition to the list's growth.
        list.emplace_back(utf16Of(atts[0], std::strlen(atts[0])), utf16Of(atts[1], std::strlen(atts[1])));
    }
    benchmark::DoNotOptimize(list.data());
}

static void XMLCALL expatEnd16(void *, const XML_Char *name)
{
    const std::u16string n = utf16Of(name, std::strlen(name));
    benchmark::DoNotOptimize(n.data());
}

static void XMLCALL expatText16(void *data, const XML_Char *s, int len)
{
    const std::u16string t = utf16Of(s, size_t(len));
    static_cast<ExpatCounts *>(data)->text += int(t.size());
}

static void BM_ExpatUtf16Events(benchmark::State &state)
{
    runExpat(state, expatStart16, expatEnd16, expatText16);
}
BENCHMARK(BM_ExpatUtf16Events)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

// The reader and its fair reference in turn on the same document, so that a
// busy machine slows both alike. The time is the reader's;
// throughput_vs_reference is the reference's time over the reader's (at
// least 0.5 is the goal); ns_per_byte shows whether the reader grows
// linearly with the document.
static void BM_ReaderVsExpatUtf16(benchmark::State &state)
{
    const std::string &doc = document(int(state.range(0)));
    const CkuvByteArray bytes(doc.data(), int(doc.size()));
    double readerSeconds = 0, referenceSeconds = 0;
    // Both passes run in every iteration, and t1 closes the reader's interval as it opens the
    // reference's, so nothing falls between them.
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const long long ours = readerPass(bytes);
        const auto t1 = std::chrono::steady_clock::now();
        const long long theirs = expatPass(doc, expatStart16, expatEnd16, expatText16);
        const auto t2 = std::chrono::steady_clock::now();
        // A failed expat pass returns -1, which differs from any count the reader can have here,
        // so this test catches both failures as well as differing counts.
        if (ours < 0 || ours != theirs) {
            state.SkipWithError("the readers disagree");
            break;
        }
        const double reader = std::chrono::duration<double>(t1 - t0).count();
        readerSeconds += reader;
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
        // With manual time only the reader's share is reported, and the framework also derives the
        // bytes per second from it; the expat pass shows up only in the ratio.
        state.SetIterationTime(reader);
    }
    // A ratio of sums, so longer iterations weigh more. With 0.30 s for the reader and 0.18 s for
    // the reference it is 0.6, above the goal.
    state.counters["throughput_vs_reference"] = readerSeconds > 0 ? referenceSeconds / readerSeconds : 0;
    state.counters["ns_per_byte"] =
        state.iterations() ? readerSeconds * 1e9 / double(state.iterations()) / double(doc.size()) : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_ReaderVsExpatUtf16)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_Libxml2Tree(benchmark::State &state)
{
    const std::string &doc = document();
    for (auto _ : state) {
        // NOENT makes libxml2 replace entity references with their text in the tree. The file name
        // serves only as the document's base name; the bytes come from memory.
        xmlDocPtr tree = xmlReadMemory(doc.data(), int(doc.size()), "bench.xml", nullptr, XML_PARSE_NOENT);
        if (!tree)
            state.SkipWithError("libxml2 failed");
        benchmark::DoNotOptimize(tree);
        xmlFreeDoc(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_Libxml2Tree)->Unit(benchmark::kMillisecond);

static void BM_Libxml2MemoryPerInputByte(benchmark::State &state)
{
    const std::string &doc = document();
    double perByte = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        xmlDocPtr tree = xmlReadMemory(doc.data(), int(doc.size()), "bench.xml", nullptr, XML_PARSE_NOENT);
        // Read before xmlFreeDoc, while the tree still holds its memory.
        const size_t after = mallinfo2().uordblks;
        perByte = double(after - before) / double(doc.size());
        xmlFreeDoc(tree);
    }
    state.counters["heap_bytes_per_input_byte"] = perByte;
}
BENCHMARK(BM_Libxml2MemoryPerInputByte)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif
