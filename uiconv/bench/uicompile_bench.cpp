// Compiling large forms, beside the cost of only parsing the same text into
// a document (the floor any compilation pays), and embedding a large image,
// beside a plain hexadecimal dump of the same bytes.

#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvtextstream.h"
#include "kernel/xml/kuvdom.h"
#include "uiconv/kuvui.h"
#include "uiconv/kuvuidriver.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Zarvik;

// Half the widgets unnamed, so the registry numbers them.
static std::string manyWidgets(int count)
{
    std::string xml = "<ui version=\"4.0\"><class>Big</class><widget class=\"ZWidget\" name=\"Big\">";
    for (int i = 0; i < count; ++i) {
        // Odd indices go unnamed: a count of 4 names label0 and label2 and leaves 1 and 3 to the
        // registry.
        xml += i % 2 ? "<widget class=\"ZLabel\">" : "<widget class=\"ZLabel\" name=\"label" + std::to_string(i) + "\">";
        xml += "<property name=\"text\"><string>Text " + std::to_string(i) + "</string></property></widget>";
    }
    return xml + "</widget></ui>";
}

static std::string bigImage(int bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size_t(bytes) * 2);
    for (int i = 0; i < bytes; ++i) {
        // Two digits stand for one image byte. The mask keeps the index within the 16 digits, and
        // the odd factors make both digits run through all of them: i = 1 gives "7d", i = 2 gives
        // "ea".
        hex += digits[(i * 7) & 15];
        hex += digits[(i * 13) & 15];
    }
    // The length attribute counts image bytes, which is half the number of hex digits.
    return "<ui version=\"4.0\"><class>Img</class><widget class=\"ZWidget\" name=\"Img\"/><images><image name=\"big\">"
           "<data format=\"PNG\" length=\"" + std::to_string(bytes) + "\">" + hex + "</data></image></images></ui>";
}

// Runs the whole path from text to DOM tree to form model to generated code, and returns the
// output size so that callers have a result to use.
static size_t compileText(const std::string &xml)
{
    CkuvDomDocument doc;
    doc.setContent(CkuvString::fromStdString(xml), false);
    CkuvDomUI ui;
    ui.read(doc.documentElement());
    CkuvString out;
    {
        // The inner scope destroys the stream before out is measured, so the size cannot miss text
        // the stream still held.
        CkuvTextStream stream(&out, KUV::WriteOnly);
        CkuvUIDriver driver;
        driver.compile(CkuvString::fromLatin1("big.ui"), &ui, &stream);
    }
    return size_t(out.size());
}

static void BM_CompileWidgets(benchmark::State &state)
{
    // The final 1 overwrites an inherited value, so the run does not depend on the caller's
    // environment.
    setenv("KUV_DPI", "120", 1);
    // Built before the loop, so making the input is not timed.
    const std::string xml = manyWidgets(int(state.range(0)));
    size_t written = 0;
    for (auto _ : state)
        written = compileText(xml);
    state.counters["output_bytes"] = double(written);
}
BENCHMARK(BM_CompileWidgets)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_ParseOnlyReference(benchmark::State &state)
{
    const std::string xml = manyWidgets(int(state.range(0)));
    for (auto _ : state) {
        CkuvDomDocument doc;
        // The conversion from std::string is timed here too, as it is in compileText, which keeps
        // the two figures comparable.
        benchmark::DoNotOptimize(doc.setContent(CkuvString::fromStdString(xml), false));
    }
}
BENCHMARK(BM_ParseOnlyReference)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_CompileImage(benchmark::State &state)
{
    setenv("KUV_DPI", "120", 1);
    const std::string xml = bigImage(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(compileText(xml));
    // Throughput is per image byte; the hex text being read is twice as long.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CompileImage)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// A plain dump of the same bytes as "0xNN, " items, twelve a line.
static void BM_HexDumpReference(benchmark::State &state)
{
    std::string bytes(size_t(state.range(0)), '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    for (auto _ : state) {
        std::string out;
        // An item is five characters plus a space or newline, so six per byte; the rest is slack.
        // This keeps the reference from paying for reallocation.
        out.reserve(bytes.size() * 6 + bytes.size() / 12 + 16);
        char item[8];
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Without the cast a negative char would be sign-extended and print as more than two
            // digits.
            snprintf(item, sizeof item, "0x%02x,", static_cast<unsigned char>(bytes[i]));
            out += item;
            // The twelfth item of a line (i = 11, 23 and so on) ends in a newline instead of a
            // space.
            out += i % 12 == 11 ? '\n' : ' ';
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HexDumpReference)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
