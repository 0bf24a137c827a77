// Variant copies and number/text conversions beside std::variant and the
// standard character conversions.

#include "kernel/text/kuvstring.h"
#include "kernel/variant/kuvvariant.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <variant>

using namespace Zarvik;

namespace {

// Holds the same kinds of payload as the CkuvVariant tests. An int argument selects the int
// alternative, since that match is exact.
typedef std::variant<std::monostate, int, double, std::string> StdVariant;

void BM_VariantCopyInt(benchmark::State &state)
{
    // The source is built once outside the loop, so an iteration times only the copy constructor
    // and the destructor.
    const CkuvVariant v(12345);
    for (auto _ : state) {
        CkuvVariant copy(v);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_VariantCopyInt);

void BM_StdVariantCopyInt(benchmark::State &state)
{
    const StdVariant v(12345);
    for (auto _ : state) {
        StdVariant copy(v);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_StdVariantCopyInt);

void BM_VariantCopyStdString(benchmark::State &state)
{
    // The text is long enough that a std::string copy has to allocate, so the heap is part of what
    // both string tests measure.
    const CkuvVariant v(std::string("a standard string longer than the small buffer"));
    for (auto _ : state) {
        CkuvVariant copy(v);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_VariantCopyStdString);

void BM_StdVariantCopyStdString(benchmark::State &state)
{
    const StdVariant v(std::string("a standard string longer than the small buffer"));
    for (auto _ : state) {
        StdVariant copy(v);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_StdVariantCopyStdString);

void BM_VariantCopyText(benchmark::State &state)
{
    const CkuvVariant v(CkuvString("implicitly shared text"));
    for (auto _ : state) {
        CkuvVariant copy(v);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_VariantCopyText);

void BM_VariantIntToText(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        // The changing number keeps the conversion from being reduced to a constant. Building the
        // temporary variant is part of the time.
        CkuvString s = CkuvVariant(++i).toString();
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_VariantIntToText);

void BM_ToCharsInt(benchmark::State &state)
{
    int i = 0;
    // A 32-bit int needs at most 11 characters, as in -2147483648, and to_chars writes no
    // terminator.
    char buf[16];
    for (auto _ : state) {
        auto r = std::to_chars(buf, buf + sizeof buf, ++i);
        benchmark::DoNotOptimize(r);
        // r holds just an end pointer and an error code; the clobber makes the compiler treat the
        // characters in buf as used too.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToCharsInt);

void BM_VariantDoubleToText(benchmark::State &state)
{
    double d = 0.5;
    for (auto _ : state) {
        // Both 0.5 and 1.25 are exact in binary, so the values run 1.75, 3, 4.25 without rounding
        // noise in the text.
        d += 1.25;
        CkuvString s = CkuvVariant(d).toString();
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_VariantDoubleToText);

void BM_ToCharsDouble(benchmark::State &state)
{
    double d = 0.5;
    char buf[32];
    for (auto _ : state) {
        d += 1.25;
        // General format with precision 6 keeps six significant digits, as %g does: 1234567.5
        // becomes 1.23457e+06. The longest such text is far below 32 characters.
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 6);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToCharsDouble);

void BM_VariantTextToInt(benchmark::State &state)
{
    const CkuvVariant v(CkuvString("1234567"));
    for (auto _ : state) {
        bool ok = false;
        int i = v.toInt(&ok);
        benchmark::DoNotOptimize(i);
    }
}
BENCHMARK(BM_VariantTextToInt);

void BM_FromCharsInt(benchmark::State &state)
{
    const std::string s("1234567");
    for (auto _ : state) {
        int i = 0;
        // from_chars takes the end of the range as a pointer and needs no terminator.
        auto r = std::from_chars(s.data(), s.data() + s.size(), i);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(i);
    }
}
BENCHMARK(BM_FromCharsInt);

void BM_VariantIntToDouble(benchmark::State &state)
{
    const CkuvVariant v(1234567);
    for (auto _ : state) {
        double d = v.toDouble();
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_VariantIntToDouble);

void BM_StdVariantIntToDouble(benchmark::State &state)
{
    const StdVariant v(1234567);
    for (auto _ : state) {
        double d = std::visit(
            [](const auto &x) -> double {
                // The visitor is compiled once for each alternative. decltype(x) is a reference to
                // const, which is_arithmetic rejects, so it is decayed first; monostate and string
                // then take the 0.0 branch.
                if constexpr (std::is_arithmetic<std::decay_t<decltype(x)>>::value)
                    return double(x);
                else
                    return 0.0;
            },
            v);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_StdVariantIntToDouble);

} // namespace
