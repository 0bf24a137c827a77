// The panel program. It is started in its run folder: the data dictionary,
// the PLC-link description and ./res/ are named by relative paths.

#include "moldhmi/hmipanel.h"

int main(int argc, char **argv)
{
    Zarvik::HmiPanel panel(argc, argv);
    return panel.exec();
}
