// UTF-8 <-> UTF-16 conversion beside glibc iconv and memcpy of the same bytes,
// and substring search beside the standard library's searchers.

#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/codecs/kuvutfcodec_p.h"
#include "kernel/text/kuvstring.h"

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// A UI-like text: mostly ASCII with accented Latin, a few CJK characters and emoji.
std::string mixedUtf8(std::size_t bytes)
{
    // Together the pieces hold UTF-8 sequences of one, two, three and four bytes; the four-byte
    // one becomes a surrogate pair in UTF-16. The modulus below must match the number of pieces,
    // 7.
    static const char *pieces[] = {"Einspritzdruck ", "Schlie\xc3\x9f" "kraft ", "D\xc3\xbc" "se ",
                                   "\xe6\xb8\xa9\xe5\xba\xa6 ", "Zyklus 42 ", "\xf0\x9f\x94\xa7 ", "temp\xc3\xa9rature "};
    std::string s;
    // Only whole pieces are added, so no character is cut and the result can exceed the request:
    // 64 bytes asked for gives 70, one full round of pieces. Callers therefore use size() of the
    // result.
    for (std::size_t i = 0; s.size() < bytes; ++i)
        s += pieces[i % 7];
    return s;
}

std::string asciiUtf8(std::size_t bytes)
{
    std::string s;
    // The sentence has 52 bytes, so a request for 64 yields two copies, 104 bytes.
    while (s.size() < bytes)
        s += "Mould clamp force 1234 kN, injection speed 56 mm/s. ";
    return s;
}

// range(0): 0 ASCII, 1 mixed; range(1): size in bytes.
const std::string &sample(const benchmark::State &state)
{
    // A returned reference holds only until another key is added, since growth of the vector moves
    // the strings. Each benchmark calls sample() once and keeps the reference just for its own
    // run.
    static std::vector<std::pair<long long, std::string>> cache;
    // Kind and size share one number: mixed text of 4096 bytes has the key 1000004096. Keys stay
    // distinct as long as sizes are below 1000000000.
    const long long key = state.range(0) * 1000000000LL + state.range(1);
    for (const auto &entry : cache) {
        if (entry.first == key)
            return entry.second;
    }
    const std::size_t bytes = std::size_t(state.range(1));
    cache.emplace_back(key, state.range(0) ? mixedUtf8(bytes) : asciiUtf8(bytes));
    return cache.back().second;
}

// Bytes are those of the UTF-8 form in both directions, so decoding and encoding rates share one
// scale. Only benchmarks whose range(0) is the kind of text can use this.
void setLabel(benchmark::State &state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(bytes));
    state.SetLabel(state.range(0) ? "mixed" : "ascii");
}

void sizes(benchmark::internal::Benchmark *b)
{
    // Two kinds and three sizes make six runs per benchmark, in the argument order sample()
    // expects.
    for (int kind : {0, 1}) {
        for (int bytes : {64, 4096, 65536})
            b->Args({kind, bytes});
    }
}

void BM_Utf8ToUtf16_Kuv(benchmark::State &state)
{
    const std::string &in = sample(state);
    for (auto _ : state) {
        // The result is created and destroyed in each iteration, so its memory management is part
        // of the time, whereas iconv below writes into one buffer that is reused.
        CkuvString s = CkuvString::fromUtf8(in.data(), int(in.size()));
        benchmark::DoNotOptimize(s.constData());
    }
    setLabel(state, in.size());
}

void BM_Utf8ToUtf16_KuvCodec(benchmark::State &state)
{
    const std::string &in = sample(state);
    CkuvTextCodec *codec = CkuvTextCodec::codecForName("UTF-8");
    for (auto _ : state) {
        CkuvString s = codec->toUnicode(CkuvByteArray::fromRawData(in.data(), int(in.size())));
        benchmark::DoNotOptimize(s.constData());
    }
    setLabel(state, in.size());
}

// The stream decoder of the UTF-8 codec: the path of the XML reader and of
// text streams; the whole text in one piece.
void BM_Utf8ToUtf16_KuvDecoder(benchmark::State &state)
{
    const std::string &in = sample(state);
    CkuvTextCodec *codec = CkuvTextCodec::codecForName("UTF-8");
    for (auto _ : state) {
        // A new decoder per iteration starts without leftover state, and its construction is timed
        // as well.
        CkuvTextDecoder decoder(codec);
        CkuvString s = decoder.toUnicode(in.data(), int(in.size()));
        benchmark::DoNotOptimize(s.constData());
    }
    setLabel(state, in.size());
}

// The XML reader's own decoding step: strict UTF-8 with a carried state.
void BM_Utf8ToUtf16_KuvStrict(benchmark::State &state)
{
    const std::string &in = sample(state);
    for (auto _ : state) {
        // The state would carry an incomplete sequence to the next piece; each iteration converts
        // a whole text, so it begins with a fresh one.
        CkuvTextCodec::ConverterState st(CkuvTextCodec::InvalidToNull);
        CkuvString s = CkuvUtf8::convertToUnicode(in.data(), int(in.size()), &st);
        benchmark::DoNotOptimize(s.constData());
    }
    setLabel(state, in.size());
}

void BM_Utf8ToUtf16_Iconv(benchmark::State &state)
{
    const std::string &in = sample(state);
    // Naming the byte order keeps iconv from putting a byte order mark in front of the output.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    // UTF-16 needs at most two bytes for each byte of UTF-8, the ASCII case, so the buffer cannot
    // run out.
    std::vector<char> out(in.size() * 2 + 16);
    for (auto _ : state) {
        // iconv moves the pointers and lowers the counts as it converts, so all four are set again
        // for each call. The cast only satisfies its signature; the input is not written.
        char *src = const_cast<char *>(in.data());
        std::size_t srcLeft = in.size();
        char *dst = out.data();
        std::size_t dstLeft = out.size();
        // A call without input puts the descriptor back into its initial state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    setLabel(state, in.size());
}

void BM_Utf16ToUtf8_Kuv(benchmark::State &state)
{
    const std::string &in = sample(state);
    // The UTF-16 source is made before the loop, so only the way back to UTF-8 is timed.
    const CkuvString s = CkuvString::fromUtf8(in.data(), int(in.size()));
    for (auto _ : state) {
        CkuvByteArray b = s.toUtf8();
        benchmark::DoNotOptimize(b.constData());
    }
    setLabel(state, in.size());
}

void BM_Utf16ToUtf8_KuvCodec(benchmark::State &state)
{
    const std::string &in = sample(state);
    const CkuvString s = CkuvString::fromUtf8(in.data(), int(in.size()));
    CkuvTextCodec *codec = CkuvTextCodec::codecForName("UTF-8");
    for (auto _ : state) {
        CkuvByteArray b = codec->fromUnicode(s);
        benchmark::DoNotOptimize(b.constData());
    }
    setLabel(state, in.size());
}

void BM_Utf16ToUtf8_KuvEncoder(benchmark::State &state)
{
    const std::string &in = sample(state);
    const CkuvString s = CkuvString::fromUtf8(in.data(), int(in.size()));
    CkuvTextCodec *codec = CkuvTextCodec::codecForName("UTF-8");
    for (auto _ : state) {
        CkuvTextEncoder encoder(codec);
        CkuvByteArray b = encoder.fromUnicode(s);
        benchmark::DoNotOptimize(b.constData());
    }
    setLabel(state, in.size());
}

void BM_Utf16ToUtf8_Iconv(benchmark::State &state)
{
    const std::string &in = sample(state);
    const CkuvString s = CkuvString::fromUtf8(in.data(), int(in.size()));
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    // One UTF-16 unit becomes at most three bytes of UTF-8, and a surrogate pair, two units,
    // becomes four.
    std::vector<char> out(std::size_t(s.size()) * 3 + 16);
    for (auto _ : state) {
        char *src = reinterpret_cast<char *>(const_cast<CkuvChar *>(s.constData()));
        // size() counts 16-bit units, while iconv wants bytes.
        std::size_t srcLeft = std::size_t(s.size()) * 2;
        char *dst = out.data();
        std::size_t dstLeft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    setLabel(state, in.size());
}

// Every public conversion entry point beside iconv on the same text, the two
// run in turn in each iteration so that a busy machine slows both alike.
// range(0): the entry point (0 fromUtf8, 1 codec toUnicode, 2 decoder, 3
// strict with a state, 4 toUtf8, 5 codec fromUnicode, 6 encoder); range(1):
// 0 ASCII, 1 mixed; range(2): bytes. The time is ours; times_iconv is how
// many times faster than iconv it is (at least 5 is the goal).
const char *const entryNames[] = {"fromUtf8", "codec_toUnicode",   "decoder", "strict_state",
                                  "toUtf8",   "codec_fromUnicode", "encoder"};

void BM_EntryVsIconv(benchmark::State &state)
{
    const int entry = int(state.range(0));
    const std::string text = state.range(1) ? mixedUtf8(std::size_t(state.range(2))) : asciiUtf8(std::size_t(state.range(2)));
    // Entries from 4 on start from UTF-16. This flag sets iconv's direction and source to match,
    // so the order of the cases and of entryNames must keep decoders before encoders.
    const bool encoding = entry >= 4;
    const CkuvString wide = CkuvString::fromUtf8(text.data(), int(text.size()));
    // The codec's input as its callers hold it (as the encoders get theirs).
    const CkuvByteArray bytes(text.data(), int(text.size()));
    CkuvTextCodec *codec = CkuvTextCodec::codecForName("UTF-8");
    iconv_t cd = encoding ? iconv_open("UTF-8", "UTF-16LE") : iconv_open("UTF-16LE", "UTF-8");
    std::vector<char> out(text.size() * 3 + 16);
    // enough calls a batch for a clock to measure them
    const int batch = int(std::max<std::size_t>(1, (1u << 20) / text.size()));
    // Sums over the timed rounds, in seconds per conversion.
    double ours = 0, theirs = 0;
    // One untimed round first warms both up (the allocator settles on the sizes).
    auto round = [&](bool timed) {
        const auto t0 = std::chrono::steady_clock::now();
        // A batch converts about 1 MB: the 104-byte ASCII text runs 10082 times, the 65572-byte
        // one 15 times. Both sides run the same number of calls.
        for (int k = 0; k < batch; ++k) {
            switch (entry) {
            // The temporary string lives until the end of the full expression, so the pointer is
            // still valid inside DoNotOptimize.
            case 0: benchmark::DoNotOptimize(CkuvString::fromUtf8(text.data(), int(text.size())).constData()); break;
            case 1: benchmark::DoNotOptimize(codec->toUnicode(bytes).constData()); break;
            case 2: {
                CkuvTextDecoder decoder(codec);
                benchmark::DoNotOptimize(decoder.toUnicode(text.data(), int(text.size())).constData());
                break;
            }
            case 3: {
                CkuvTextCodec::ConverterState st(CkuvTextCodec::InvalidToNull);
                benchmark::DoNotOptimize(CkuvUtf8::convertToUnicode(text.data(), int(text.size()), &st).constData());
                break;
            }
            case 4: benchmark::DoNotOptimize(wide.toUtf8().constData()); break;
            case 5: benchmark::DoNotOptimize(codec->fromUnicode(wide).constData()); break;
            default: {
                CkuvTextEncoder encoder(codec);
                benchmark::DoNotOptimize(encoder.fromUnicode(wide).constData());
                break;
            }
            }
        }
        // This one reading ends our share and starts that of iconv.
        const auto t1 = std::chrono::steady_clock::now();
        for (int k = 0; k < batch; ++k) {
            char *src = encoding ? reinterpret_cast<char *>(const_cast<CkuvChar *>(wide.constData()))
                                 : const_cast<char *>(text.data());
            std::size_t srcLeft = encoding ? std::size_t(wide.size()) * 2 : text.size();
            char *dst = out.data();
            std::size_t dstLeft = out.size();
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            benchmark::DoNotOptimize(out.data());
        }
        const auto t2 = std::chrono::steady_clock::now();
        // The warm-up round leaves before it touches the sums or reports a time.
        if (!timed)
            return;
        // Dividing by the batch makes one iteration stand for one conversion, which is why the
        // byte count at the end uses text.size() without the batch.
        const double mine = std::chrono::duration<double>(t1 - t0).count() / batch;
        ours += mine;
        theirs += std::chrono::duration<double>(t2 - t1).count() / batch;
        state.SetIterationTime(mine);
    };
    round(false);
    for (auto _ : state)
        round(true);
    iconv_close(cd);
    // The ratio of the sums: 2 ms for iconv against 0.4 ms here gives 5. The test avoids a
    // division by zero.
    state.counters["times_iconv"] = ours > 0 ? theirs / ours : 0;
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(text.size()));
    state.SetLabel(std::string(entryNames[entry]) + (state.range(1) ? "_mixed" : "_ascii"));
}

void entryArgs(benchmark::internal::Benchmark *b)
{
    // Seven entries, two kinds and three sizes make 42 runs. The limit must match the cases of the
    // switch and entryNames.
    for (int entry = 0; entry < 7; ++entry) {
        for (int kind : {0, 1}) {
            for (int bytes : {64, 4096, 65536})
                b->Args({entry, kind, bytes});
        }
    }
}

// The floor: copying the UTF-8 bytes without converting them.
void BM_Memcpy(benchmark::State &state)
{
    const std::string &in = sample(state);
    std::vector<char> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    setLabel(state, in.size());
}

// The same conversions of 64 KB of mixed text in a fresh process, where the
// allocator has not yet adapted to anything (a program's first conversions
// of large texts, or a benchmark run alone). The program runs itself with
// KUV_TEXT_BENCH_FRESH set to the conversion (0 UTF-8 to UTF-16 here, 1 by
// iconv, 2 UTF-16 to UTF-8 here, 3 by iconv); the child times 100
// conversions from its start and prints the mean in nanoseconds.
double freshConversions(int which)
{
    const std::string in = mixedUtf8(65536);
    const CkuvString text = CkuvString::fromUtf8(in.data(), int(in.size()));
    // Only 1 decodes with iconv; 0 and 2 open a descriptor too but do not use it. All of this
    // setup happens before the clock starts.
    iconv_t cd = iconv_open(which == 1 ? "UTF-16LE" : "UTF-8", which == 1 ? "UTF-8" : "UTF-16LE");
    std::vector<char> out(in.size() * 3 + 16);
    const int runs = 100;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        if (which == 0) {
            CkuvString s = CkuvString::fromUtf8(in.data(), int(in.size()));
            benchmark::DoNotOptimize(s.constData());
        } else if (which == 2) {
            CkuvByteArray b = text.toUtf8();
            benchmark::DoNotOptimize(b.constData());
        } else {
            char *src = which == 1 ? const_cast<char *>(in.data())
                                   : reinterpret_cast<char *>(const_cast<CkuvChar *>(text.constData()));
            std::size_t srcLeft = which == 1 ? in.size() : std::size_t(text.size()) * 2;
            char *dst = out.data();
            std::size_t dstLeft = out.size();
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            benchmark::DoNotOptimize(out.data());
        }
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    iconv_close(cd);
    return ns / runs;
}

// In the child this runs before the benchmark library starts, and ends it.
const struct FreshChild {
    FreshChild()
    {
        // This constructor runs during static initialization, before main. Leaving here also keeps
        // the child from running the benchmarks and starting children of its own.
        if (const char *which = getenv("KUV_TEXT_BENCH_FRESH")) {
            std::printf("%.1f\n", freshConversions(std::atoi(which)));
            // _Exit does not flush stdio, and output to a pipe is buffered, so without this the
            // parent would read nothing.
            std::fflush(stdout);
            std::_Exit(0);
        }
    }
} freshChild;

void BM_FreshProcess(benchmark::State &state)
{
    static const char *const labels[] = {"utf8->utf16 kuv", "utf8->utf16 iconv", "utf16->utf8 kuv", "utf16->utf8 iconv"};
    char self[4096];
    // The link is resolved here because in the shell started by popen it would name the shell.
    // readlink adds no terminating zero, so one byte is kept free for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("no path of this program");
        return;
    }
    self[n] = 0;
    // The assignment in front of the command sets the variable for the child alone; the quotes
    // allow spaces in the path.
    const std::string command = "KUV_TEXT_BENCH_FRESH=" + std::to_string(state.range(0)) + " '" + self + "'";
    for (auto _ : state) {
        FILE *child = popen(command.c_str(), "r");
        double ns = 0;
        // Reading blocks until the child has printed its figure; anything but one number counts as
        // failure.
        if (!child || std::fscanf(child, "%lf", &ns) != 1) {
            if (child)
                pclose(child);
            state.SkipWithError("the child gave no figure");
            break;
        }
        pclose(child);
        // The child reports nanoseconds, the library expects seconds.
        state.SetIterationTime(ns * 1e-9);
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * 65536);
    state.SetLabel(labels[state.range(0)]);
}

BENCHMARK(BM_Utf8ToUtf16_Kuv)->Apply(sizes);
BENCHMARK(BM_Utf8ToUtf16_KuvCodec)->Apply(sizes);
BENCHMARK(BM_Utf8ToUtf16_KuvDecoder)->Apply(sizes);
BENCHMARK(BM_Utf8ToUtf16_KuvStrict)->Apply(sizes);
BENCHMARK(BM_Utf8ToUtf16_Iconv)->Apply(sizes);
BENCHMARK(BM_Utf16ToUtf8_Kuv)->Apply(sizes);
BENCHMARK(BM_Utf16ToUtf8_KuvCodec)->Apply(sizes);
BENCHMARK(BM_Utf16ToUtf8_KuvEncoder)->Apply(sizes);
BENCHMARK(BM_Utf16ToUtf8_Iconv)->Apply(sizes);
BENCHMARK(BM_Memcpy)->Apply(sizes);
// The reported time is that of one conversion, though an iteration runs two whole batches. With a
// free count the library would repeat until those tiny times added up, so the count is fixed.
BENCHMARK(BM_EntryVsIconv)->Apply(entryArgs)->UseManualTime()->Iterations(20);
// Each iteration starts a process, so three are enough.
BENCHMARK(BM_FreshProcess)->DenseRange(0, 3)->UseManualTime()->Iterations(3);

// ---- search: a needle at the end of a long ASCII text ----

struct SearchData {
    // The same texts in both string types, so that each search works on its own type without
    // conversion.
    CkuvString hay, needle;
    std::u16string stdHay, stdNeedle;
};

const SearchData &searchData(int needleLength)
{
    // Indexed by needle length, which must be 2 to 63. The vector never grows and the entries are
    // never freed, so returned references stay valid.
    static std::vector<SearchData *> cache(64, nullptr);
    SearchData *&d = cache[std::size_t(needleLength)];
    if (!d) {
        d = new SearchData;
        const std::string hay = asciiUtf8(256 * 1024);
        // Length 4 gives "Zqxx". The sentence in the haystack has no z, q or x in either case, so
        // even the search that ignores case finds nothing before the end.
        std::string needle = std::string("Zq") + std::string(std::size_t(needleLength - 2), 'x');
        // The haystack is 5042 sentences, so the needle is found at index 262184, after a scan of
        // everything before it.
        d->hay = CkuvString::fromUtf8(hay.data(), int(hay.size())) + CkuvString::fromUtf8(needle.c_str());
        d->needle = CkuvString::fromUtf8(needle.c_str());
        d->stdHay.assign(reinterpret_cast<const char16_t *>(d->hay.constData()), std::size_t(d->hay.size()));
        d->stdNeedle.assign(reinterpret_cast<const char16_t *>(d->needle.constData()), std::size_t(d->needle.size()));
    }
    return *d;
}

void BM_IndexOf_Kuv(benchmark::State &state)
{
    const SearchData &d = searchData(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.hay.indexOf(d.needle));
    // Two bytes per UTF-16 unit.
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * d.hay.size() * 2);
}

void BM_IndexOf_KuvCaseInsensitive(benchmark::State &state)
{
    const SearchData &d = searchData(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.hay.indexOf(d.needle, 0, CkuvString::CaseInsensitive));
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * d.hay.size() * 2);
}

void BM_IndexOf_StdFind(benchmark::State &state)
{
    const SearchData &d = searchData(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.stdHay.find(d.stdNeedle));
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * d.hay.size() * 2);
}

void BM_IndexOf_StdBoyerMooreHorspool(benchmark::State &state)
{
    const SearchData &d = searchData(int(state.range(0)));
    for (auto _ : state) {
        // The searcher is built inside the loop, so preparing its skip table counts, as any
        // preparation inside indexOf does.
        std::boyer_moore_horspool_searcher<std::u16string::const_iterator> searcher(d.stdNeedle.begin(),
                                                                                     d.stdNeedle.end());
        benchmark::DoNotOptimize(std::search(d.stdHay.begin(), d.stdHay.end(), searcher));
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * d.hay.size() * 2);
}

BENCHMARK(BM_IndexOf_Kuv)->Arg(4)->Arg(16)->Arg(48);
BENCHMARK(BM_IndexOf_KuvCaseInsensitive)->Arg(4)->Arg(16)->Arg(48);
BENCHMARK(BM_IndexOf_StdFind)->Arg(4)->Arg(16)->Arg(48);
BENCHMARK(BM_IndexOf_StdBoyerMooreHorspool)->Arg(4)->Arg(16)->Arg(48);

} // namespace
