// Reading a 1 MB INI file: splitting it into sections (what opening a
// settings file costs), parsing every section, and, as the reference, a plain
// split of the same bytes into lines.

#include "kernel/settings/kuvsettings_p.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace Zarvik;

namespace {

// Measures INI reading in two stages against two simpler passes over the same bytes. All four
// benchmarks share one generated text, built on first use and then only read. The splitting
// benchmark stops at a map of unparsed sections, while the parsing one goes on to feed each of
// them to readIniSection. Every rate is based on the input size, so the figures compare directly.
const CkuvByteArray &iniFile()
{
    static const CkuvByteArray data = [] {
        std::string text;
        // The size is tested only between sections, so the last one is complete and the text ends
        // a little above 1 MB.
        for (int s = 0; text.size() < 1024 * 1024; ++s) {
            text += "[section" + std::to_string(s) + "]\n";
            // Each section is 41 lines: a header and 40 entries. The numbers never repeat: key3 of
            // section2 gets 2 * 40 + 3 = 83.
            for (int k = 0; k < 40; ++k)
                text += "key" + std::to_string(k) + "=value number " + std::to_string(s * 40 + k) + ", item\n";
        }
        return CkuvByteArray(text.data(), int(text.size()));
    }();
    return data;
}

void BM_IniSplitIntoSections(benchmark::State &state)
{
    const CkuvByteArray &data = iniFile();
    for (auto _ : state) {
        UnparsedSettingsMap sections;
        benchmark::DoNotOptimize(CkuvConfFileSettingsPrivate::readIniFile(data, &sections));
        benchmark::DoNotOptimize(sections.count());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_IniSplitIntoSections)->Unit(benchmark::kMillisecond);

void BM_IniParseEverySection(benchmark::State &state)
{
    const CkuvByteArray &data = iniFile();
    for (auto _ : state) {
        // Both maps are new in each iteration, so no run starts with the entries of the one
        // before; building and destroying them is part of the time.
        UnparsedSettingsMap sections;
        CkuvConfFileSettingsPrivate::readIniFile(data, &sections);
        ParsedSettingsMap entries;
        // Every section is parsed into the same entries map, with its name passed along as the
        // key.
        for (UnparsedSettingsMap::const_iterator i = sections.constBegin(); i != sections.constEnd(); ++i)
            CkuvConfFileSettingsPrivate::readIniSection(i.key(), i.value(), &entries);
        benchmark::DoNotOptimize(entries.count());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_IniParseEverySection)->Unit(benchmark::kMillisecond);

// Reference: find every line end and every line's equals sign.
void BM_PlainLineScan(benchmark::State &state)
{
    const CkuvByteArray &data = iniFile();
    for (auto _ : state) {
        const char *p = data.constData();
        const char *end = p + data.size();
        int lines = 0, pairs = 0;
        while (p < end) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
            // Without a further newline the rest of the text counts as the last line.
            if (!nl)
                nl = end;
            // Adds 1 if the line has an equals sign, so section headers count as lines but not as
            // pairs.
            pairs += std::memchr(p, '=', std::size_t(nl - p)) != nullptr;
            ++lines;
            p = nl + 1;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(pairs);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_PlainLineScan)->Unit(benchmark::kMillisecond);

// Reference: the same bytes split into a list of line copies.
void BM_PlainLineSplit(benchmark::State &state)
{
    const CkuvByteArray &data = iniFile();
    for (auto _ : state) {
        CkuvList<CkuvByteArray> lines = data.split('\n');
        benchmark::DoNotOptimize(lines.count());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_PlainLineSplit)->Unit(benchmark::kMillisecond);

} // namespace
