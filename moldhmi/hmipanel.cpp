#include "moldhmi/hmipanel.h"

#include "controldata/kuvcontroldatafactory.h"
#include "database/kuvdbfactory.h"
#include "datastorage/kuvabstractdatastorage.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "datastorage/kuvmemorydatastorage.h"
#include "datastorage/kuvsafememorystorage.h"
#include "datatransfer/kuvcommsourcefactory.h"
#include "kernel/platform/kuvplatform.h"
#include "moldhmi/hmifont.h"
#include "moldhmi/mainwindow.h"
#include "plccommon/kuvplccommon.h"

namespace Zarvik {

// Start-up makes and drops blocks of up to a few megabytes (the
// dictionary's file and document, its list of entries, the screen's
// frame). By default the C library maps such blocks apart and hands them,
// and freed memory at the top of the heap, back to the system at once, so
// the next ones are faulted in page by page again (about 750 of the 4,300
// page faults before the first frame). The panel keeps freed memory for
// reuse instead: at most 8 MB more held; the resident size at the first
// frame is the same.
HmiPanel::HeapPolicy::HeapPolicy()
{
    kuv_keep_freed_memory(4 * 1024 * 1024, 8 * 1024 * 1024);
}

namespace {

// The font's hinting tables, computed with its first glyph, on a thread of
// their own while the dictionary is read.
class HintingThread : public CkuvThread {
public:
    explicit HintingThread(const CkuvFont &font) : m_font(font) {}

protected:
    void run() override { m_font.prepareHinting(); }

private:
    const CkuvFont m_font;
};

} // namespace

// Failures of the dictionary and the link description are reported by the
// storage and the link themselves; start-up goes on without them, and the
// status bar says they could not be read.
HmiPanel::HmiPanel(int argc, char **argv) : m_app(argc, argv)
{
    CkuvApplication::setApplicationWindowSize(CkuvSize(800, 600));
    m_font = CkuvFont(hmiFontFile());
    CkuvApplication::setFont(m_font, nullptr);
    m_hinting.reset(new HintingThread(m_font));
    m_hinting->start(CkuvThread::InheritPriority);
    CkuvAbstractDataStorage *storage = CkuvDBStorageFactory::instance()->get(2);
    storage->readConfigFile("tojson_201910261049.json", false);
    CkuvAbstractCommSource *link = CkuvCommSourceFactory::instance()->get(1);
    link->setCommonFile("plccommon.json");
    link->start(CkuvThread::InheritPriority);
    // The main window measures text as it is made.
    m_hinting->wait();
    m_window.reset(new MainWindow(nullptr));
    const CkuvSafeMemoryStorage *safe = dynamic_cast<CkuvSafeMemoryStorage *>(storage);
    const CkuvPlcCommon *plc = dynamic_cast<CkuvPlcCommon *>(link);
    m_window->showConfigurationFailure(safe && !safe->memoryStorage()->configFailure().empty(),
                                       plc && !plc->descriptionFailure().empty());
    m_window->resize(800, 600);
    m_window->show();
}

// The link and the storage mirror run threads with their own event loops,
// which deliver through the application: they are stopped and joined before
// the application goes. The link first, as it writes into the storage and
// the control data; the storages hand their last changes to the mirror,
// which writes them before its thread ends; the connections close last.
HmiPanel::~HmiPanel()
{
    m_window.reset();
    CkuvCommSourceFactory::shutdown();
    CkuvControlDataFactory::shutdown();
    CkuvDBStorageFactory::shutdown();
    CkuvDBFactory::shutdown();
}

int HmiPanel::exec()
{
    return CkuvApplication::exec();
}

} // namespace Zarvik
