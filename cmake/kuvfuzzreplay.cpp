// Runs one fuzz entry point without libFuzzer: every file of the seed folder,
// then a fixed number of inputs made from a fixed random seed (pure noise and
// mutations of the seeds), so each run of the test suite feeds the same bytes.
//
//   <program> <seed folder> [count]
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// The declaration is weak, so an entry point without an initializer still links; the symbol's
// address is then null, which main tests before the call.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

static std::vector<std::vector<uint8_t>> readSeeds(const char *folder)
{
    std::vector<std::vector<uint8_t>> seeds;
    DIR *dir = opendir(folder);
    if (!dir)
        return seeds;
    std::vector<std::string> names;
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    }
    closedir(dir);
    // readdir gives names in no set order. Sorting fixes which seed each random index picks, so a
    // run can be repeated.
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        std::string path = std::string(folder) + "/" + n;
        FILE *f = fopen(path.c_str(), "rb");
        if (!f)
            continue;
        std::vector<uint8_t> bytes;
        uint8_t buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + got);
        fclose(f);
        seeds.push_back(std::move(bytes));
    }
    return seeds;
}

static void mutate(std::vector<uint8_t> &in, std::mt19937 &rng)
{
    int edits = 1 + int(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        switch (rng() % 5) {
        case 0: // flip a byte
            // The size is a divisor here and in the cases below, so an empty input has to be kept
            // away from the modulo.
            if (!in.empty())
                in[rng() % in.size()] = uint8_t(rng());
            break;
        case 1: // insert bytes
            // Inserts 1 to 16 copies of a single random byte; the position may equal the size,
            // which appends.
            in.insert(in.begin() + (in.empty() ? 0 : rng() % (in.size() + 1)), 1 + rng() % 16, uint8_t(rng()));
            break;
        case 2: // erase a run
            if (!in.empty()) {
                size_t at = rng() % in.size();
                // The run is clipped at the end: with 10 bytes and a start of 8, at most 2 are
                // erased.
                size_t n = std::min<size_t>(in.size() - at, 1 + rng() % 32);
                in.erase(in.begin() + at, in.begin() + at + n);
            }
            break;
        case 3: // truncate
            if (!in.empty())
                in.resize(rng() % in.size());
            break;
        default: // duplicate a run
            if (!in.empty() && in.size() < 65536) {
                size_t at = rng() % in.size();
                size_t n = std::min<size_t>(in.size() - at, 1 + rng() % 64);
                // The run is copied out first, because a vector cannot insert a range of its own
                // elements into itself.
                std::vector<uint8_t> run(in.begin() + at, in.begin() + at + n);
                in.insert(in.begin() + rng() % (in.size() + 1), run.begin(), run.end());
            }
            break;
        }
    }
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s <seed folder> [count]\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    // Text that is not a number gives 0, so only the seeds are replayed.
    long count = argc > 2 ? strtol(argv[2], nullptr, 10) : 2000;
    std::vector<std::vector<uint8_t>> seeds = readSeeds(argv[1]);
    for (const std::vector<uint8_t> &s : seeds)
        LLVMFuzzerTestOneInput(s.data(), s.size());

    std::mt19937 rng(20261213);
    for (long i = 0; i < count; ++i) {
        std::vector<uint8_t> in;
        // Inputs 0, 4, 8 and so on are pure noise, the rest mutated seeds; without seeds every
        // input is noise of 0 to 511 bytes.
        if (!seeds.empty() && (i % 4) != 0) {
            in = seeds[rng() % seeds.size()];
            mutate(in, rng);
        } else {
            in.resize(rng() % 512);
            for (uint8_t &b : in)
                b = uint8_t(rng());
        }
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    // A crash in the entry point ends the process, so reaching this line is the proof of success.
    printf("fuzz replay: %zu seeds, %ld generated inputs, no crash\n", seeds.size(), count);
    return 0;
}
