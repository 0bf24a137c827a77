#include "kernel/kuvlibrary.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace Zarvik;

namespace {

typedef int (*IdFunction)();

std::string libDir()
{
    // The test programs and the libs folder sit side by side in <build>/tests.
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string("./x");
    return dir.substr(0, dir.rfind('/')) + "/libs";
}

int idOf(CkuvLibrary &lib)
{
    IdFunction f = reinterpret_cast<IdFunction>(lib.resolve("kuvTestLibraryId"));
    return f ? f() : -1;
}

TEST(LibraryTest, CandidateOrderPrefersBareNameWithSuffix)
{
    // dir/kuvplain: dir/kuvplain is missing, dir/kuvplain.so comes before dir/libkuvplain.so.
    const CkuvString request = CkuvString::fromStdString(libDir() + "/kuvplain");
    CkuvLibrary lib(request);
    EXPECT_EQ(lib.fileName(), request);
    ASSERT_TRUE(lib.load());
    EXPECT_EQ(lib.fileName(), CkuvString::fromStdString(libDir() + "/kuvplain.so"));
    EXPECT_EQ(idOf(lib), 2);
}

TEST(LibraryTest, LibPrefixTriedLast)
{
    const CkuvString request = CkuvString::fromStdString(libDir() + "/kuvonlylib");
    CkuvLibrary lib(request);
    ASSERT_TRUE(lib.load());
    EXPECT_EQ(lib.fileName(), CkuvString::fromStdString(libDir() + "/libkuvonlylib.so"));
    EXPECT_EQ(idOf(lib), 4);
}

TEST(LibraryTest, NameWithPrefixAndSuffixIsTriedAlone)
{
    CkuvLibrary lib(CkuvString::fromStdString(libDir() + "/libkuvplain.so"));
    ASSERT_TRUE(lib.load());
    EXPECT_EQ(idOf(lib), 4);
}

TEST(LibraryTest, SharedRecordUnloadsWithTheLastHolder)
{
    // Two objects for one file share one handle.
    CkuvLibrary a(CkuvString::fromStdString(libDir() + "/libkuvonlylib.so"));
    CkuvLibrary b(CkuvString::fromStdString(libDir() + "/libkuvonlylib.so"));
    ASSERT_TRUE(a.load());
    EXPECT_TRUE(b.isLoaded());
    ASSERT_TRUE(b.load());
    EXPECT_FALSE(a.unload());
    EXPECT_TRUE(b.isLoaded());
    EXPECT_TRUE(b.unload());
    EXPECT_FALSE(a.isLoaded());
    EXPECT_FALSE(a.unload()); // the flag is clear now
}

TEST(LibraryTest, ResolveLoadsFirstAndReportsMissingSymbols)
{
    CkuvLibrary lib(CkuvString::fromStdString(libDir() + "/kuvplain"));
    EXPECT_EQ(idOf(lib), 2);
    EXPECT_TRUE(lib.isLoaded());
    kuvtest::StdoutCapture out;
    EXPECT_EQ(lib.resolve("noSuchSymbol"), nullptr);
    EXPECT_NE(out.text().find("CkuvLibrary::resolve_sys: Symbol \"noSuchSymbol\" undefined in "), std::string::npos);
    EXPECT_NE(CkuvLibrary::resolve(CkuvString::fromStdString(libDir() + "/kuvonlylib"), "kuvTestLibraryId"), nullptr);
}

TEST(LibraryTest, AbsoluteExistingNonLibraryStopsAfterOneCandidate)
{
    char dir[] = "/tmp/kuvlibtestXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string bogus = std::string(dir) + "/bogus";
    // A real library under a later candidate name must not be reached.
    const std::string later = std::string(dir) + "/bogus.so";
    FILE *f = std::fopen(bogus.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a library\n", f);
    std::fclose(f);
    ASSERT_EQ(symlink((libDir() + "/kuvplain.so").c_str(), later.c_str()), 0);
    {
        CkuvLibrary lib(CkuvString::fromStdString(bogus));
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(lib.load());
        EXPECT_NE(out.text().find("CkuvLibrary::load_sys: Cannot load " + bogus + " ("), std::string::npos);
        // The flag stays set: no second attempt.
        EXPECT_FALSE(lib.load());
    }
    ::unlink(later.c_str());
    ::unlink(bogus.c_str());
    ::rmdir(dir);
}

TEST(LibraryTest, EmptyNameAndNoRecord)
{
    CkuvLibrary none;
    EXPECT_FALSE(none.load());
    EXPECT_TRUE(none.fileName().isEmpty());
    EXPECT_EQ(none.resolve("x"), nullptr);
    CkuvLibrary empty{CkuvString("")};
    kuvtest::StdoutCapture out;
    EXPECT_FALSE(empty.load());
    EXPECT_EQ(out.text(), "");
    EXPECT_FALSE(CkuvLibrary::isLibrary("libc.so"));
}

} // namespace
