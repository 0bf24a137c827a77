#include "kernel/kuvlibrary.h"
#include "kuvprograms.h"
#include "kuvtempdir.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace Zarvik;

namespace {

typedef int (*IdFunction)();

#if defined(_WIN32)
const std::string suffix = ".dll";
#else
const std::string suffix = ".so";
#endif

std::string libDir()
{
    // The test programs and the libs folder sit side by side in <build>/tests.
    std::string dir = kuvtest::testProgramDir() + "/libs";
    std::replace(dir.begin(), dir.end(), '\\', '/');
    return dir;
}

int idOf(CkuvLibrary &lib)
{
    IdFunction f = reinterpret_cast<IdFunction>(lib.resolve("kuvTestLibraryId"));
    return f ? f() : -1;
}

TEST(LibraryTest, CandidateOrderPrefersBareNameWithSuffix)
{
    // dir/kuvplain: dir/kuvplain is missing, dir/kuvplain.so comes before dir/libkuvplain.so
    // (.dll for .so on Windows, whose loader must not add the suffix itself).
    const CkuvString request = CkuvString::fromStdString(libDir() + "/kuvplain");
    CkuvLibrary lib(request);
    EXPECT_EQ(lib.fileName(), request);
    ASSERT_TRUE(lib.load());
    EXPECT_EQ(lib.fileName(), CkuvString::fromStdString(libDir() + "/kuvplain" + suffix));
    EXPECT_EQ(idOf(lib), 2);
}

TEST(LibraryTest, LibPrefixTriedLast)
{
    const CkuvString request = CkuvString::fromStdString(libDir() + "/kuvonlylib");
    CkuvLibrary lib(request);
    ASSERT_TRUE(lib.load());
    EXPECT_EQ(lib.fileName(), CkuvString::fromStdString(libDir() + "/libkuvonlylib" + suffix));
    EXPECT_EQ(idOf(lib), 4);
}

TEST(LibraryTest, NameWithPrefixAndSuffixIsTriedAlone)
{
    CkuvLibrary lib(CkuvString::fromStdString(libDir() + "/libkuvplain" + suffix));
    ASSERT_TRUE(lib.load());
    EXPECT_EQ(idOf(lib), 4);
}

TEST(LibraryTest, SharedRecordUnloadsWithTheLastHolder)
{
    // Two objects for one file share one handle.
    CkuvLibrary a(CkuvString::fromStdString(libDir() + "/libkuvonlylib" + suffix));
    CkuvLibrary b(CkuvString::fromStdString(libDir() + "/libkuvonlylib" + suffix));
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
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string bogus = dir.file("bogus");
    // A real library under a later candidate name must not be reached.
    const std::string later = dir.file("bogus" + suffix);
    FILE *f = std::fopen(bogus.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a library\n", f);
    std::fclose(f);
#if defined(_WIN32)
    // No links for everyone on Windows: a copy stands in.
    ASSERT_TRUE(std::filesystem::copy_file(libDir() + "/kuvplain" + suffix, later));
#else
    ASSERT_EQ(symlink((libDir() + "/kuvplain.so").c_str(), later.c_str()), 0);
#endif
    {
        CkuvLibrary lib(CkuvString::fromStdString(bogus));
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(lib.load());
        EXPECT_NE(out.text().find("CkuvLibrary::load_sys: Cannot load " + bogus + " ("), std::string::npos);
        // The flag stays set: no second attempt.
        EXPECT_FALSE(lib.load());
    }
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
