#pragma once
// What the panel's tests share: the source tree's files and the one window
// system of a test program.

#include "controldata/kuvcontroldatafactory.h"
#include "database/kuvdbfactory.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "datatransfer/kuvcommsourcefactory.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/text/kuvlocale.h"
#include "kernel/tools/kuvfont.h"
#include "moldhmi/hmifont.h"
#include "window/kuvapplication.h"
#include "window/tests/kuvwindowtest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace hmitest {

inline std::string sourceDir()
{
    const char *s = std::getenv("KUV_SOURCE_DIR");
    return s ? s : ".";
}

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file is there and holds something.
// The one window system of the program, taken down by the program's
// SharedWindowSystem environment after the threads that deliver through it.
inline kuvtest::WindowSystem &windowSystem()
{
    return kuvtest::SharedWindowSystem::get();
}

// The set-up of a test program that runs the panel's screens in process:
// the window system, the C locale, the panel's font, and one scratch run
// folder with the pictures and the dictionary, loaded into the process-wide
// storage (which keeps its mirror file where it first read).
inline void enterRunFolder(kuvtest::ScratchDir &scratch, const char *prefix)
{
    windowSystem();
    Zarvik::CkuvLocale::setDefault(Zarvik::CkuvLocale::c());
    Zarvik::CkuvApplication::setFont(Zarvik::CkuvFont(Zarvik::hmiFontFile()), nullptr);
    ASSERT_TRUE(scratch.enter(prefix));
    ASSERT_EQ(::symlink((kuvtest::testProgramDir() + "/../run/res").c_str(), "res"), 0);
    const std::string dictionary = readFile(sourceDir() + "/moldhmi/run/tojson_201910261049.json");
    ASSERT_FALSE(dictionary.empty());
    std::ofstream("tojson_201910261049.json") << dictionary;
    Zarvik::CkuvDBStorageFactory::instance()->get(2)->readConfigFile("tojson_201910261049.json", false);
}

// The environment of such a program: the run folder at the start; at the
// end the services that deliver through the application stop first, then
// the window system goes, then the folder with the files they wrote.
class PanelEnvironment : public testing::Environment {
public:
    explicit PanelEnvironment(const char *prefix) : m_prefix(prefix) {}
    void SetUp() override { enterRunFolder(m_scratch, m_prefix); }
    void TearDown() override
    {
        m_windowSystemOwner.TearDown();
        EXPECT_TRUE(m_scratch.leave());
    }

private:
    const char *m_prefix;
    kuvtest::ScratchDir m_scratch;
    kuvtest::SharedWindowSystem m_windowSystemOwner{[] {
        Zarvik::CkuvCommSourceFactory::shutdown();
        Zarvik::CkuvControlDataFactory::shutdown();
        Zarvik::CkuvDBStorageFactory::shutdown();
        Zarvik::CkuvDBFactory::shutdown();
    }};
};

} // namespace hmitest
