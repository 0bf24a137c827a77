#pragma once
// Small pieces the panel's form records share: the connection id of a
// handler and picture labels made from files under ./res/.

#include "kernel/kuvconnection.h"
#include "kernel/tools/kuvimage.h"
#include "window/kuvapplication.h"
#include "window/widgets/kuvlabel.h"

#include <string>

namespace Zarvik {

// Connections of the forms carry as their id a number made from the
// handler's signature text, so connecting the same handler to the same
// signal again replaces the earlier connection instead of adding a second.
inline long long hmiConnectionId(const char *text)
{
    unsigned long long h = 1469598103934665603ull;
    for (const char *p = text; *p; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ull;
    }
    return static_cast<long long>(h >> 1); // ids stay positive; -1 means "new"
}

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
