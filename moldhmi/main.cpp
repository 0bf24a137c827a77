// The panel program. It is started in its run folder: the data dictionary,
// the PLC-link description and ./res/ are named by relative paths.

#include "datastorage/kuvabstractdatastorage.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "datatransfer/kuvcommsourcefactory.h"
#include "kernel/tools/kuvfont.h"
#include "moldhmi/hmifont.h"
#include "moldhmi/mainwindow.h"
#include "window/kuvapplication.h"

using namespace Zarvik;

int main(int argc, char **argv)
{
    CkuvApplication app(argc, argv);
    CkuvApplication::setApplicationWindowSize(CkuvSize(800, 600));
    CkuvFont font(hmiFontFile());
    CkuvApplication::setFont(font, nullptr);

    CkuvDBStorageFactory::instance()->get(2)->readConfigFile("tojson_201910261049.json", false);
    CkuvCommSourceFactory::instance()->get(1)->setCommonFile("plccommon.json");
    CkuvCommSourceFactory::instance()->get(1)->start(CkuvThread::InheritPriority);

    MainWindow window(nullptr);
    window.resize(800, 600);
    window.show();
    return CkuvApplication::exec();
}
