#pragma once
// Small pieces the panel's form records share: the connection id of a
// handler and picture labels made from files under ./res/.

#include "kernel/kuvconnection.h"
#include "kernel/tools/kuvimage.h"
#include "window/kuvapplication.h"
#include "window/widgets/kuvlabel.h"

#include <string>

namespace Zarvik {

// Connections of the forms carry as their id kuvConnectionId(receiver,
// handler signature text), so connecting the same handler again replaces
// the earlier connection.

// A picture from a file; a missing file gives an empty picture (the label
// then shows nothing), as the panel must come up without its images too.
inline void hmiSetPicture(CkuvLabel *label, const std::string &path)
{
    label->setPixmap(CkuvImage(path));
}

inline CkuvLabel *hmiPictureLabel(CkuvWidget *parent, const char *name, int x, int y, int w, int h,
                                  const std::string &path, bool scaled)
{
    CkuvLabel *label = new CkuvLabel(parent);
    label->setName(name);
    label->setGeometry(x, y, w, h);
    label->setScaledContents(scaled);
    hmiSetPicture(label, path);
    return label;
}

} // namespace Zarvik
