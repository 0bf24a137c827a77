// The application's translator: tr with and without one, ownership, and the
// language change reaching every window.
#include "kernel/tests/kuvtempdir.h"
#include "translator/kuvtranslator.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvwidget.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

class LanguageProbe : public CkuvWidget {
public:
    int changes = 0;
    bool event(CkuvEvent *e) override
    {
        if (e->type() == CkuvEvent::LanguageChange)
            ++changes;
        return CkuvWidget::event(e);
    }
};

} // namespace

TEST(Translation, TrFollowsTheInstalledTranslatorAndWindowsHearOfTheLanguage)
{
    WindowSystem ws;
    EXPECT_EQ(tr("Start"), "Start"); // no translator: the text itself
    CkuvApplication::setCurrentLanguage("deu"); // nothing to set, nothing sent

    kuvtest::TempDir dir;
    std::ofstream(dir.file("lang.json")) << R"([{"Start": {"eng": "Start", "deu": "Starten"}}])";
    CkuvApplication::installTranslator(new CkuvTranslator(dir.file("lang.json")));
    ASSERT_NE(CkuvApplication::translator(), nullptr);

    LanguageProbe window, other;
    window.show();
    other.show();
    CkuvApplication::setCurrentLanguage("deu");
    EXPECT_EQ(tr("Start"), "Starten");
    EXPECT_EQ(tr("Unknown"), "Unknown");
    // Posted to each window; two changes before delivery merge into one.
    CkuvApplication::setCurrentLanguage("deu");
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(window.changes, 1);
    EXPECT_EQ(other.changes, 1);

    // Installing another deletes the first (the sanitizers would see a leak).
    CkuvApplication::installTranslator(new CkuvTranslator(dir.file("lang.json")));
    EXPECT_EQ(tr("Start"), "Start"); // a new translator starts with "eng"
}
