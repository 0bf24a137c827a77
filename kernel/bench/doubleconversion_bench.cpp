// Double to text and back through the locale engine, beside std::to_chars /
// std::from_chars and snprintf / strtod on the same values.

#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvlocale_p.h"
#include "kernel/text/kuvstring.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Builds the 1,024 sample doubles on the first call and hands out the same table afterwards, so
// every benchmark converts identical inputs. The fixed seed makes the generator's sequence
// repeatable.
const std::vector<double> &values()
{
    static const std::vector<double> v = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> mant(1.0, 10.0);
        std::uniform_int_distribution<int> exp(-30, 30);
        std::vector<double> out;
        // The count is a power of two on purpose: the benchmarks pick their value with i++ & 1023,
        // which wraps from 1023 to 0. Changing the size means changing that mask in each of them.
        for (int i = 0; i < 1024; ++i)
            out.push_back(mant(rng) * std::pow(10.0, exp(rng)));
        return out;
    }();
    return v;
}

const std::vector<std::string> &texts()
{
    static const std::vector<std::string> t = [] {
        std::vector<std::string> out;
        char buf[64];
        for (double d : values()) {
            // 17 significant digits are enough for any double to survive the trip to text and
            // back. The longest result here, with its exponent, is far below 64 characters.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            out.push_back(buf);
        }
        return out;
    }();
    return t;
}

void BM_EngineToText(benchmark::State &state)
{
    // into a caller's buffer, as to_chars writes
    const CkuvLocalePrivate *c = CkuvLocalePrivate::c();
    size_t i = 0;
    char16_t buf[64];
    for (auto _ : state) {
        int n = c->doubleToUnits(buf, 64, values()[i++ & 1023], 17, CkuvLocalePrivate::SignificantNotation, -1, 0);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_EngineToText);

void BM_StringNumber(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state) {
        // Each pass also constructs and destroys a CkuvString, a cost that BM_EngineToText avoids
        // by writing into a caller's buffer.
        CkuvString s = CkuvString::number(values()[i++ & 1023], 'g', 17);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_StringNumber);

void BM_ToChars(benchmark::State &state)
{
    size_t i = 0;
    char buf[64];
    for (auto _ : state) {
        // General format with precision 17 is defined to match printf's %.17g, which keeps the
        // work equal to BM_Snprintf.
        auto r = std::to_chars(buf, buf + sizeof buf, values()[i++ & 1023], std::chars_format::general, 17);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ToChars);

void BM_Snprintf(benchmark::State &state)
{
    size_t i = 0;
    char buf[64];
    for (auto _ : state) {
        int n = std::snprintf(buf, sizeof buf, "%.17g", values()[i++ & 1023]);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_Snprintf);

void BM_BytearrayToDouble(benchmark::State &state)
{
    size_t i = 0;
    bool ok;
    for (auto _ : state) {
        double d = CkuvLocalePrivate::bytearrayToDouble(texts()[i++ & 1023].c_str(), &ok);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_BytearrayToDouble);

void BM_StringToDouble(benchmark::State &state)
{
    // The texts are turned into CkuvString before the loop, so only the parse is timed.
    std::vector<CkuvString> strings;
    for (const std::string &t : texts())
        strings.push_back(CkuvString(t.c_str()));
    // Nothing here puts the previous default locale back, so the setting outlasts this benchmark.
    CkuvLocale::setDefault(CkuvLocale(CkuvLocale::C));
    size_t i = 0;
    bool ok;
    for (auto _ : state) {
        double d = strings[i++ & 1023].toDouble(&ok);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_StringToDouble);

void BM_FromChars(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state) {
        const std::string &t = texts()[i++ & 1023];
        double d;
        // from_chars takes a pointer range and needs no terminator, unlike strtod below, which
        // reads up to the first character that cannot belong to a number.
        auto r = std::from_chars(t.data(), t.data() + t.size(), d);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_FromChars);

void BM_Strtod(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state) {
        double d = std::strtod(texts()[i++ & 1023].c_str(), nullptr);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_Strtod);

} // namespace
