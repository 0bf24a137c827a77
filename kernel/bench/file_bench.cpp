// Reading a 100 MB file through CkuvFile beside std::ifstream, fgets and a
// plain memcpy of the same amount.

#include "kernel/file/kuvfile.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Must stay a multiple of 80, the line length: 104,857,600 / 80 = 1,310,720 lines exactly. The
// line benchmarks compare their count with this quotient.
const long long FILE_BYTES = 100LL * 1024 * 1024;

// One 100 MB file of 80-byte lines in a temporary folder, removed at exit.
class BenchFile {
public:
    BenchFile()
    {
        const char *base = getenv("TMPDIR");
        // An empty TMPDIR counts as unset and falls back to /tmp.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kuvbench.XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and the folder's
        // name can be copied to dir only after the call.
        if (!mkdtemp(&pattern[0]))
            std::abort();
        dir = pattern;
        path = dir + "/data.txt";
        // 79 characters plus the newline make the 80 bytes that the loop below counts per write.
        std::string line(79, 'x');
        line += '\n';
        FILE *f = std::fopen(path.c_str(), "wb");
        for (long long written = 0; written < FILE_BYTES; written += 80)
            std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
    // The file has to go first, because rmdir removes only an empty folder.
    ~BenchFile()
    {
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
    }
    std::string dir;
    std::string path;
};

// The file is written on the first call and removed by the static's destructor at normal exit. A
// run that selects only the memcpy benchmark does not create it.
BenchFile &benchFile()
{
    static BenchFile file;
    return file;
}

void BM_CkuvFileReadAll(benchmark::State &state)
{
    // Asking for the path here, ahead of the loop, also keeps the writing of the file out of the
    // timing.
    const CkuvString name = CkuvString::fromUtf8(benchFile().path.c_str());
    for (auto _ : state) {
        CkuvFile file(name);
        file.open(KUV::ReadOnly);
        CkuvByteArray all = file.readAll();
        benchmark::DoNotOptimize(all.constData());
        // A wrong size is reported as an error, since the byte rate below assumes that the full
        // file was read in each iteration.
        if (all.size() != FILE_BYTES)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}
BENCHMARK(BM_CkuvFileReadAll)->Unit(benchmark::kMillisecond);

void BM_IfstreamReadAll(benchmark::State &state)
{
    for (auto _ : state) {
        std::ifstream in(benchFile().path, std::ios::binary);
        // Allocating and zero-filling the string is part of the measured time, as a fresh buffer
        // is needed per pass.
        std::string all(size_t(FILE_BYTES), '\0');
        in.read(&all[0], FILE_BYTES);
        benchmark::DoNotOptimize(all.data());
        if (in.gcount() != FILE_BYTES)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}
BENCHMARK(BM_IfstreamReadAll)->Unit(benchmark::kMillisecond);

void BM_CkuvFileReadLine(benchmark::State &state)
{
    const CkuvString name = CkuvString::fromUtf8(benchFile().path.c_str());
    for (auto _ : state) {
        CkuvFile file(name);
        file.open(KUV::ReadOnly);
        // Must hold a whole line and its terminator, 81 bytes here. A smaller buffer would return
        // lines in pieces and make the count wrong.
        char line[256];
        long long lines = 0;
        while (file.readLine(line, sizeof line) > 0)
            ++lines;
        if (lines != FILE_BYTES / 80)
            state.SkipWithError("wrong line count");
    }
    state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}
// The iteration count is fixed at two instead of being chosen by the library from the running
// time.
BENCHMARK(BM_CkuvFileReadLine)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CkuvFileReadLineByteArray(benchmark::State &state)
{
    const CkuvString name = CkuvString::fromUtf8(benchFile().path.c_str());
    for (auto _ : state) {
        CkuvFile file(name);
        file.open(KUV::ReadOnly);
        long long lines = 0;
        while (!file.atEnd()) {
            // Returns each line as its own byte array, in contrast to the reused stack buffer of
            // BM_CkuvFileReadLine.
            CkuvByteArray line = file.readLine();
            benchmark::DoNotOptimize(line.constData());
            ++lines;
        }
        if (lines != FILE_BYTES / 80)
            state.SkipWithError("wrong line count");
    }
    state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}
BENCHMARK(BM_CkuvFileReadLineByteArray)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_IfstreamGetline(benchmark::State &state)
{
    for (auto _ : state) {
        std::ifstream in(benchFile().path, std::ios::binary);
        std::string line;
        long long lines = 0;
        // getline drops the newline, and the one that ends the file does not yield an extra empty
        // line, so the count still comes to 1,310,720.
        while (std::getline(in, line))
            ++lines;
        if (lines != FILE_BYTES / 80)
            state.SkipWithError("wrong line count");
    }
    state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}
BENCHMARK(BM_IfstreamGetline)->Unit(benchmark::kMillisecond);

void BM_Fgets(benchmark::State &state)
{
    for (auto _ : state) {
        FILE *f = std::fopen(benchFile().path.c_str(), "rb");
        char line[256];
        long long lines = 0;
        while (std::fgets(line, sizeof line, f))
            ++lines;
        std::fclose(f);
        if (lines != FILE_BYTES / 80)
            state.SkipWithError("wrong line count");
    }
    state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}
BENCHMARK(BM_Fgets)->Unit(benchmark::kMillisecond);

void BM_MemcpyBandwidth(benchmark::State &state)
{
    // Both buffers are filled up front, so their pages are already touched when the timing starts.
    std::vector<char> from(size_t(FILE_BYTES), 'x');
    std::vector<char> to(size_t(FILE_BYTES), '\0');
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size_t(FILE_BYTES));
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler assume that the copied bytes are read, so the memcpy cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}
BENCHMARK(BM_MemcpyBandwidth)->Unit(benchmark::kMillisecond);

} // namespace
