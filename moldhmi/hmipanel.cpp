#include "moldhmi/hmipanel.h"

#include "datastorage/kuvabstractdatastorage.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "datatransfer/kuvcommsourcefactory.h"
#include "moldhmi/hmifont.h"
#include "moldhmi/mainwindow.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Zarvik {

namespace {

// The input fifo's key: KUV_FIFO_KEY when set (a test run or a second panel
// keeps its own fifo), else the key the input process uses.
int inputFifoKey()
{
    const char *text = std::getenv("KUV_FIFO_KEY");
    if (!text || !*text)
        return KUV_SHMFIFO_DEFAULT_KEY;
    char *end = nullptr;
    errno = 0;
    const long key = std::strtol(text, &end, 0);
    if (errno != 0 || *end != '\0' || key <= 0 || key > INT_MAX - 2) {
        kuvDebug("HmiPanel: KUV_FIFO_KEY \"%s\" is no fifo key; using %d", text, int(KUV_SHMFIFO_DEFAULT_KEY));
        return KUV_SHMFIFO_DEFAULT_KEY;
    }
    return int(key);
}

} // namespace

// Failures of the dictionary and the link description are reported by the
// storage and the link themselves; start-up goes on without them.
HmiPanel::HmiPanel(int argc, char **argv) : m_app(argc, argv, inputFifoKey())
{
    CkuvApplication::setApplicationWindowSize(CkuvSize(800, 600));
    m_font = CkuvFont(hmiFontFile());
    CkuvApplication::setFont(m_font, nullptr);
    CkuvDBStorageFactory::instance()->get(2)->readConfigFile("tojson_201910261049.json", false);
    CkuvCommSourceFactory::instance()->get(1)->setCommonFile("plccommon.json");
    CkuvCommSourceFactory::instance()->get(1)->start(CkuvThread::InheritPriority);
    m_window.reset(new MainWindow(nullptr));
    m_window->resize(800, 600);
    m_window->show();
}

// The link and the storage run threads with their own event loops, which
// deliver through the application: they are stopped (the link first, as it
// writes into the storage; the storage flushes its mirror) before the
// application goes, so no thread dispatches through a destroyed one.
HmiPanel::~HmiPanel()
{
    m_window.reset();
    CkuvCommSourceFactory::ruinInstance();
    CkuvDBStorageFactory::ruinInstance();
}

int HmiPanel::exec()
{
    return CkuvApplication::exec();
}

} // namespace Zarvik
