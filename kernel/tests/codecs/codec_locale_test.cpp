#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/tests/kuvprograms.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {

// In a child started by chosenCodec with its own environment, the program
// only reports the locale codec that a fresh registry chooses, before any test.
struct LocaleCodecChild {
    LocaleCodecChild()
    {
        if (std::getenv("KUV_CODEC_RACE_CHILD"))
            firstUseOnManyThreads();
        if (!std::getenv("KUV_LOCALE_CHILD"))
            return;
        const char *c = std::getenv("KUV_LOCALE_SETLOCALE");
        if (c && !std::setlocale(LC_CTYPE, c)) {
            std::printf("LOCALE-CODEC:<no such locale>\n");
        } else {
            CkuvTextCodec *codec = CkuvTextCodec::codecForLocale();
            std::printf("LOCALE-CODEC:%s\n", codec ? codec->name().constData() : "<none>");
        }
        std::fflush(stdout);
        _exit(0);
    }

    // Threads that meet the registry first all at once: each codec is made
    // once and every thread is given the same locale codec.
    static void firstUseOnManyThreads()
    {
        const int count = 8;
        std::atomic<int> waiting(count);
        std::vector<CkuvTextCodec *> seen(count, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&, i] {
                --waiting;
                while (waiting.load() > 0) {
                }
                seen[std::size_t(i)] = i % 2 ? CkuvTextCodec::codecForLocale() : CkuvTextCodec::codecForName("UTF-8");
            });
        }
        for (std::thread &t : threads)
            t.join();
        const CkuvList<int> mibs = CkuvTextCodec::availableMibs();
        const std::set<int> distinct(mibs.begin(), mibs.end());
        bool same = true;
        for (int i = 2; i < count; ++i)
            same = same && seen[std::size_t(i)] == seen[std::size_t(i % 2)];
        std::printf("CODEC-RACE:%d %d %s\n", int(mibs.size()), int(distinct.size()), same ? "same" : "different");
        std::fflush(stdout);
        _exit(0);
    }
} localeCodecChild;

// Reads the pipe fd to its end and closes it.
std::string readToEnd(int fd)
{
    std::string out;
    char buf[512];
    int n;
    while ((n = int(::read(fd, buf, sizeof buf))) > 0)
        out.append(buf, std::size_t(n));
    ::close(fd);
    return out;
}

#if defined(_WIN32)
// What the program writes to its standard output, started with the
// environment env: on Windows the process's own environment without its
// locale variables (Wine's PATH finds the DLLs through it), and env.
std::string childOutput(const std::vector<std::string> &env)
{
    std::vector<std::string> vars;
    for (char **e = _environ; e && *e; ++e) {
        static const char *const dropped[] = {"LC_", "LANG=", "KUV_LOCALE_"};
        bool keep = true;
        for (const char *d : dropped)
            keep = keep && std::strncmp(*e, d, std::strlen(d)) != 0;
        if (keep)
            vars.push_back(*e);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<const char *> envp;
    for (const std::string &v : vars)
        envp.push_back(v.c_str());
    envp.push_back(nullptr);
    const std::string exe = std::string("\"") + _pgmptr + "\"";
    const char *argv[] = {exe.c_str(), nullptr};

    int fds[2];
    if (_pipe(fds, 4096, _O_BINARY | _O_NOINHERIT) != 0)
        return "pipe failed";
    // The child inherits descriptor 1 as it is when it starts.
    std::fflush(stdout);
    const int savedOut = _dup(1);
    _dup2(fds[1], 1);
    const std::intptr_t child = _spawnve(_P_NOWAIT, _pgmptr, argv, envp.data());
    _dup2(savedOut, 1);
    _close(savedOut);
    _close(fds[1]);
    if (child == -1) {
        _close(fds[0]);
        return "spawn failed";
    }
    const std::string out = readToEnd(fds[0]);
    int status = 0;
    _cwait(&status, child, 0);
    return out;
}
#else
// What the program writes to its standard output, started with the
// environment env only.
std::string childOutput(const std::vector<std::string> &env)
{
    std::vector<std::string> vars = env;
    std::vector<char *> envp;
    for (std::string &v : vars)
        envp.push_back(&v[0]);
    envp.push_back(nullptr);
    // This program again (through the emulator when the tests run under one).
    std::vector<std::string> args = kuvtest::emulatedCommand({kuvtest::testProgramPath()});
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return "spawn failed";
    }
    const std::string out = readToEnd(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}
#endif

std::string chosenCodec(const std::vector<std::string> &env)
{
    std::vector<std::string> vars = env;
    vars.push_back("KUV_LOCALE_CHILD=1");
    const std::string out = childOutput(vars);
    const std::size_t at = out.find("LOCALE-CODEC:");
    if (at == std::string::npos)
        return "no report: " + out;
    return out.substr(at + 13, out.find_first_of("\r\n", at) - at - 13);
}

// The name expected when the codec exists; otherwise the Latin-1 fallback, or
// none while the Latin codecs are not built in.
std::string expect(const char *name)
{
    if (CkuvTextCodec *c = CkuvTextCodec::codecForName(name))
        return c->name().toStdString();
    if (CkuvTextCodec *c = CkuvTextCodec::codecForName("ISO-8859-1"))
        return c->name().toStdString();
    return "<none>";
}

TEST(LocaleCodec, ChosenFromTheEnvironment)
{
    struct Case {
        std::vector<std::string> env;
        const char *expected;
    };
    const Case cases[] = {
        {{"LC_CTYPE=C", "LANG=de_DE.UTF-8"}, "UTF-8"},
        {{"LC_ALL=C", "LC_CTYPE=C", "LANG=xx.UTF-8"}, "UTF-8"},
        {{"LC_ALL=en_US.UTF-8", "LANG=pl_PL"}, "UTF-8"},
        {{"LC_CTYPE=fr_FR.utf8"}, "UTF-8"},
        {{"LANG=de_DE@euro"}, "ISO-8859-15"},
        {{"LANG=pl_PL.ISO-8859-2@euro"}, "ISO-8859-15"},
        {{"LANG=pl_PL"}, "ISO-8859-2"},
        {{"LANG=el_GR"}, "ISO-8859-7"},
        {{"LANG=kk_KZ"}, "ISO-8859-1"},
        {{}, "ISO-8859-1"},
        {{"LANG="}, "ISO-8859-1"},
        {{"KUV_LOCALE_SETLOCALE=C.UTF-8"}, "UTF-8"},
        {{"KUV_LOCALE_SETLOCALE=C.UTF-8", "LANG=de_DE@euro"}, "ISO-8859-15"},
    };
    for (const Case &c : cases) {
        std::string label;
        for (const std::string &v : c.env)
            label += v + " ";
        const std::string chosen = chosenCodec(c.env);
        if (chosen == "<no such locale>")
            continue; // the system lacks the C locale the case sets
        EXPECT_EQ(chosen, expect(c.expected)) << label;
    }
}

TEST(LocaleCodec, FirstUseOnManyThreadsBuildsOneRegistry)
{
    for (int round = 0; round < 5; ++round) {
        const std::string out = childOutput({"KUV_CODEC_RACE_CHILD=1"});
        const std::size_t at = out.find("CODEC-RACE:");
        ASSERT_NE(at, std::string::npos) << out;
        int all = 0, distinct = 0;
        char same[16] = "";
        ASSERT_EQ(std::sscanf(out.c_str() + at, "CODEC-RACE:%d %d %15s", &all, &distinct, same), 3) << out;
        EXPECT_EQ(all, distinct) << "a codec made twice, round " << round;
        EXPECT_STREQ(same, "same") << round;
    }
}

TEST(LocaleCodec, ClearedLocaleCodecFallsBackToLatin1)
{
    CkuvTextCodec *saved = CkuvTextCodec::codecForLocale();
    CkuvTextCodec::setCodecForLocale(nullptr);
    EXPECT_EQ(CkuvTextCodec::codecForLocale(), nullptr);
    const CkuvChar units[] = {0xe9, 0x20ac};
    EXPECT_EQ(CkuvString(units, 2).toLocal8Bit(), CkuvByteArray("\xe9?"));
    CkuvTextCodec::setCodecForLocale(CkuvTextCodec::codecForName("UTF-8"));
    EXPECT_EQ(CkuvString(units, 2).toLocal8Bit(), CkuvByteArray("\xc3\xa9\xe2\x82\xac"));
    CkuvTextCodec::setCodecForLocale(saved);
}

} // namespace
