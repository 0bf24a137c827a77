#pragma once
// Small pieces the panel's screens share: the connection id rule of their
// forms and pictures set from files under ./res/.

#include "kernel/kuvconnection.h"
#include "kernel/tools/kuvimage.h"
#include "window/kuvapplication.h"
#include "window/widgets/display/kuvlabel.h"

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

} // namespace Zarvik
