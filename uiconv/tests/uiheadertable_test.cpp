// The form compiler's class-to-header table against the framework's
// headers: every path the table gives for a class the framework has must be
// a header the build offers (in the tree or as a public forwarding header),
// and that header, with what it includes, must declare the class; and every
// widget class the framework has must have a row, so that a form holding it
// includes its header.

#include "uiconv/kuvwriteincludes.h"
#include "kernel/tests/kuvprograms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace Zarvik;

namespace {

std::string readFile(const fs::path &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// <build>/include, beside the folder of this test program.
fs::path publicIncludeDir()
{
    return fs::path(kuvtest::testProgramDir()).parent_path() / "include";
}

// The names a header declares (not merely forward-declares): classes,
// structures, the KUV scope, aliases.
std::set<std::string> declaredNames(const std::string &text)
{
    static const std::regex declaration(
        R"((?:class|struct)\s+(?:KUV_EXPORT\s+)?(Ckuv\w+)\b\s*(?:final\s*)?[:{<])"
        R"(|namespace\s+(KUV)\b|using\s+(Ckuv\w+)\s*=|typedef\s[^;]*\b(Ckuv\w+)\s*;)");
    std::set<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
        for (size_t i = 1; i < it->size(); ++i) {
            if ((*it)[i].matched)
                names.insert((*it)[i].str());
        }
    }
    return names;
}

class HeaderTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *root = getenv("KUV_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        m_root = root;
        m_public = publicIncludeDir();
        ASSERT_TRUE(fs::is_directory(m_public)) << m_public;
        // Every public header of the libraries (private parts and tests
        // left out) and what it declares.
        for (auto it = fs::recursive_directory_iterator(m_root); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            if (it->is_directory() && (name[0] == '.' || name.compare(0, 5, "build") == 0 || name == "tests")) {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || it->path().extension() != ".h" ||
                name.find("_p.h") != std::string::npos)
                continue;
            const std::string text = readFile(it->path());
            for (const std::string &declared : declaredNames(text))
                m_frameworkNames.insert(declared);
            static const std::regex derived(R"(class\s+(?:KUV_EXPORT\s+)?(Ckuv\w+)\s*(?:final\s*)?:([^{;]*)\{)");
            static const std::regex base(R"((?:public|protected|private)\s+(Ckuv\w+))");
            for (std::sregex_iterator d(text.begin(), text.end(), derived), end; d != end; ++d) {
                const std::string bases = (*d)[2].str();
                for (std::sregex_iterator b(bases.begin(), bases.end(), base); b != end; ++b)
                    m_bases[(*d)[1].str()].insert((*b)[1].str());
            }
        }
    }

    // True when path is a public path of a library this build leaves out
    // (the Windows build has fewer parts): its forwarding header is written
    // only where the library is built.
    bool ofLibraryLeftOut(const std::string &path) const
    {
        for (auto lib = fs::directory_iterator(m_root); lib != fs::directory_iterator(); ++lib) {
            std::ifstream list(lib->path() / "public-headers.txt");
            bool listed = false, built = false;
            for (std::string line; std::getline(list, line);) {
                const std::string publicPath = line.substr(0, line.find(' '));
                if (publicPath.empty() || publicPath[0] == '#')
                    continue;
                listed = listed || publicPath == path;
                built = built || fs::is_regular_file(m_public / publicPath);
            }
            if (listed)
                return !built;
        }
        return false;
    }

    // The file an include path names: in the tree, else a public forward.
    fs::path resolve(const std::string &path) const
    {
        if (fs::is_regular_file(m_root / path))
            return m_root / path;
        if (fs::is_regular_file(m_public / path))
            return m_public / path;
        return fs::path();
    }

    // The names declared by a header and everything it includes. Each file
    // is scanned once: most headers share the same includes.
    std::set<std::string> declaredThrough(const fs::path &header) const
    {
        static const std::regex include(R"(#\s*include\s*[<"]([^>"]+)[>"])");
        std::set<std::string> names;
        std::set<fs::path> seen;
        std::vector<fs::path> pending{header};
        while (!pending.empty()) {
            const fs::path file = pending.back();
            pending.pop_back();
            if (!seen.insert(file).second)
                continue;
            auto scan = m_scans.find(file);
            if (scan == m_scans.end()) {
                Scan fresh;
                const std::string text = readFile(file);
                fresh.names = declaredNames(text);
                for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
                    const fs::path next = resolve((*it)[1].str());
                    if (!next.empty())
                        fresh.includes.push_back(next);
                }
                scan = m_scans.emplace(file, std::move(fresh)).first;
            }
            names.insert(scan->second.names.begin(), scan->second.names.end());
            pending.insert(pending.end(), scan->second.includes.begin(), scan->second.includes.end());
        }
        return names;
    }

    bool isWidget(const std::string &className) const
    {
        if (className == "CkuvWidget")
            return true;
        auto it = m_bases.find(className);
        if (it == m_bases.end())
            return false;
        for (const std::string &b : it->second)
            if (isWidget(b))
                return true;
        return false;
    }

    struct Scan {
        std::set<std::string> names;
        std::vector<fs::path> includes;
    };
    mutable std::map<fs::path, Scan> m_scans;
    fs::path m_root;
    fs::path m_public;
    std::set<std::string> m_frameworkNames;
    std::map<std::string, std::set<std::string>> m_bases; // class -> its base classes
};

} // namespace

TEST_F(HeaderTable, EveryPathOfAClassTheFrameworkHasResolvesAndDeclaresIt)
{
    const CkuvMap<CkuvString, CkuvString> table = CkuvWriteIncludes::classHeaderPaths();
    ASSERT_FALSE(table.isEmpty());
    ASSERT_TRUE(m_frameworkNames.count("CkuvWidget")) << "the header scan found the framework";
    std::map<std::string, std::set<std::string>> byHeader;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const std::string className = it.key().toStdString();
        if (m_frameworkNames.count(className))
            byHeader[it.value().toStdString()].insert(className);
    }
    EXPECT_TRUE(byHeader.count("window/kuvenum.h")) << "the KUV scope has a header";
    for (const auto &entry : byHeader) {
        const fs::path header = resolve(entry.first);
        if (header.empty()) {
            if (ofLibraryLeftOut(entry.first))
                continue;
            ADD_FAILURE() << entry.first << " (for " << *entry.second.begin() << ") is no header of the build";
            continue;
        }
        const std::set<std::string> declared = declaredThrough(header);
        for (const std::string &className : entry.second)
            EXPECT_TRUE(declared.count(className)) << entry.first << " does not declare " << className;
    }
}

TEST_F(HeaderTable, EveryWidgetClassOfTheFrameworkHasARow)
{
    const CkuvMap<CkuvString, CkuvString> table = CkuvWriteIncludes::classHeaderPaths();
    int widgets = 0;
    for (const auto &entry : m_bases) {
        if (!isWidget(entry.first))
            continue;
        ++widgets;
        EXPECT_TRUE(table.contains(CkuvString::fromStdString(entry.first))) << entry.first << " has no header row";
    }
    EXPECT_GT(widgets, 20) << "the scan found the widget classes";
}
