// kuvuictool with file names outside ASCII: the form is read from, and the
// header written to, the names given (UTF-8), on Windows whatever its code
// page. The program is run as a separate process.

#include "kernel/platform/kuvfileio.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Through the kernel's file calls, which take the same bytes as the tool.
bool writeFile(const std::string &path, const std::string &text)
{
    std::FILE *f = kuv_fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string readFile(const std::string &path)
{
    std::string text;
    if (std::FILE *f = kuv_fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

std::vector<std::string> folderNames(const std::string &path)
{
    std::vector<CkuvByteArray> entries;
    std::vector<std::string> names;
    if (kuv_folder_entries(path.c_str(), &entries)) {
        for (const CkuvByteArray &e : entries) {
            const std::string name(e.constData(), std::size_t(e.size()));
            if (name != "." && name != "..")
                names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

int runTool(const std::vector<std::string> &arguments)
{
    std::vector<std::string> args{kuvtest::testProgramDir() + "/../bin/kuvuictool"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return kuvtest::waitProgram(kuvtest::startProgram(args));
}

} // namespace

TEST(UicToolNames, FormAndHeaderNamedInChinese)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string form = "\xe7\xaa\x97\xe4\xbd\x93.ui";          // 窗体.ui
    const std::string header = "ui_\xe7\x95\x8c\xe9\x9d\xa2\xe5\xa4\xb4.h"; // ui_界面头.h
    ASSERT_TRUE(writeFile(dir.file(form), "<ui version=\"4.0\"><class>Form</class>"
                                          "<widget class=\"ZWidget\" name=\"Form\"/></ui>"));
    // Twice: the second run replaces the header the first one wrote.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(runTool({"-o", dir.file(header), dir.file(form)}), 0) << "run " << run;
        const std::string text = readFile(dir.file(header));
        EXPECT_NE(text.find("class Ui_Form"), std::string::npos) << text;
        // No temporary file left, and no other spelling of either name.
        EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{header, form}));
    }
}
