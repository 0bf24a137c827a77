// Validator patterns and a search over 1 MB of text, beside std::regex
// (ECMAScript) on the same inputs.

#include "kernel/text/kuvregexp.h"

#include <benchmark/benchmark.h>

#include <regex>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Times one matcher against std::regex on three validator patterns and three searches. A
// benchmark's range argument is an index into a static table, so the registrations at the end must
// stay within those tables. Each benchmark builds its expression before the timed loop, and the
// Kuv side also converts its inputs to CkuvString there, so construction and conversion stay out
// of the figures. Hits or capture lengths are summed and handed to DoNotOptimize, which keeps the
// matching from being optimized away.
CkuvString u(const std::string &s) { return CkuvString::fromLatin1(s.data(), int(s.size())); }

struct Pattern {
    const char *name;
    const char *pattern;
    std::vector<std::string> inputs;
};

// The index is not checked and must be 0 to 2. The table is static, so callers can hold the
// returned reference for the whole run.
const Pattern &validator(int i)
{
    // Each input list mixes matches with failures, so rejection is timed too. For ipv4, three of
    // five match: "256.1.1" fails because it has three number fields, not because of the 256,
    // which \d{1,3} accepts.
    static const Pattern patterns[] = {
        {"number", "[+-]?\\d+(\\.\\d+)?", {"-12345.678", "42", "+0.5", "12a", "3.14159265", "-", "1000000"}},
        {"identifier", "[A-Za-z_][A-Za-z0-9_]*", {"motor_speed_42", "x", "_tmp", "9lives", "injectionPressureMax"}},
        {"ipv4", "(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})",
         {"192.168.100.254", "10.0.0.1", "256.1.1", "127.0.0.1", "a.b.c.d"}},
    };
    return patterns[i];
}

// About 1 MB of log-like text with a few alarm codes in it.
const std::string &bigText()
{
    static std::string text;
    // The text is filled on the first call only; later calls return the same string.
    if (text.empty()) {
        const char *words[] = {"clamp ", "pressure ", "mould ", "heater ", "zone ", "temperature ", "ok ",
                               "cycle ", "screw ", "nozzle ", "speed ", "12.5 ", "300 ", "\n"};
        // A fixed seed gives the same text on every run, which keeps results comparable.
        unsigned seed = 12345;
        int n = 0;
        while (text.size() < (1u << 20)) {
            seed = seed * 1103515245u + 12345u;
            // The modulus must equal the number of words, 14. The shift drops the low bits of the
            // generator, which repeat with short periods when the arithmetic wraps at a power of
            // two.
            text += words[(seed >> 16) % 14];
            // Words average about 5.9 characters, so 1 MB takes about 177,000 of them and holds
            // about 35 alarms.
            if (++n % 5000 == 0)
                text += "ALARM E4711 ";
        }
    }
    return text;
}

void BM_Kuv_Validator(benchmark::State &state)
{
    const Pattern &p = validator(int(state.range(0)));
    CkuvRegExp rx(u(p.pattern));
    std::vector<CkuvString> inputs;
    for (const std::string &s : p.inputs)
        inputs.push_back(u(s));
    int hits = 0;
    for (auto _ : state) {
        for (const CkuvString &s : inputs)
            hits += rx.exactMatch(s);
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(p.name);
    state.SetItemsProcessed(state.iterations() * int64_t(inputs.size()));
}

void BM_Std_Validator(benchmark::State &state)
{
    const Pattern &p = validator(int(state.range(0)));
    std::regex rx(p.pattern, std::regex::ECMAScript);
    int hits = 0;
    for (auto _ : state) {
        for (const std::string &s : p.inputs)
            hits += std::regex_match(s, rx);
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(p.name);
    state.SetItemsProcessed(state.iterations() * int64_t(p.inputs.size()));
}

// The same patterns with every group read after a match: the capture zones
// are then worked out by the state simulation.
void BM_Kuv_ValidatorCaptures(benchmark::State &state)
{
    const Pattern &p = validator(int(state.range(0)));
    CkuvRegExp rx(u(p.pattern));
    std::vector<CkuvString> inputs;
    for (const std::string &s : p.inputs)
        inputs.push_back(u(s));
    int total = 0;
    for (auto _ : state) {
        for (const CkuvString &s : inputs) {
            if (rx.exactMatch(s)) {
                // Group 0 is the whole match, so reading starts at 1. In the number pattern
                // "-12345.678" adds 4 for ".678", and "42" adds nothing.
                for (int g = 1; g <= rx.numCaptures(); ++g)
                    total += rx.cap(g).size();
            }
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetLabel(p.name);
    state.SetItemsProcessed(state.iterations() * int64_t(inputs.size()));
}

void BM_Std_ValidatorCaptures(benchmark::State &state)
{
    const Pattern &p = validator(int(state.range(0)));
    std::regex rx(p.pattern, std::regex::ECMAScript);
    int total = 0;
    std::smatch m;
    for (auto _ : state) {
        for (const std::string &s : p.inputs) {
            if (std::regex_match(s, m, rx)) {
                // Here size() counts group 0 as well, hence < where the other loop has <=.
                for (size_t g = 1; g < m.size(); ++g)
                    total += int(m[g].str().size());
            }
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetLabel(p.name);
    state.SetItemsProcessed(state.iterations() * int64_t(p.inputs.size()));
}

const char *searchPattern(int i)
{
    // The first two patterns match only in the rare alarm entries; the third needs "zone" followed
    // by "12.5", the one word with a decimal point.
    static const char *patterns[] = {"E\\d{4}", "ALARM", "\\bzone\\s+\\d+\\.\\d+"};
    return patterns[i];
}

void BM_Kuv_Search(benchmark::State &state)
{
    CkuvRegExp rx(u(searchPattern(int(state.range(0)))));
    CkuvString text = u(bigText());
    int hits = 0;
    for (auto _ : state) {
        int from = 0;
        int at;
        while ((at = rx.indexIn(text, from)) != -1) {
            ++hits;
            // Continue behind the match, but by at least one character: an empty match would
            // otherwise be found at the same place forever.
            from = at + (rx.matchedLength() > 0 ? rx.matchedLength() : 1);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(searchPattern(int(state.range(0))));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void BM_Std_Search(benchmark::State &state)
{
    std::regex rx(searchPattern(int(state.range(0))), std::regex::ECMAScript);
    const std::string &text = bigText();
    int hits = 0;
    for (auto _ : state) {
        // The iterator refers to both rx and text, which outlive it, and steps past empty matches
        // by itself.
        for (std::sregex_iterator it(text.begin(), text.end(), rx), end; it != end; ++it)
            ++hits;
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(searchPattern(int(state.range(0))));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

} // namespace

BENCHMARK(BM_Kuv_Validator)->DenseRange(0, 2);
BENCHMARK(BM_Std_Validator)->DenseRange(0, 2);
// Pattern 1, the identifier, has no groups to read and is left out.
BENCHMARK(BM_Kuv_ValidatorCaptures)->Arg(0)->Arg(2);
BENCHMARK(BM_Std_ValidatorCaptures)->Arg(0)->Arg(2);
BENCHMARK(BM_Kuv_Search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Std_Search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
