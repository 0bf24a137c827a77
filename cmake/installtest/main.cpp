// Includes public paths (forwarding headers and real places) of an installed
// copy; the label's header reaches cairo's through the image.
#include "kernel/kuvstring.h"
#include "painting/kuvrect.h"
#include "window/widgets/kuvlabel.h"

#include <cstdio>

int main()
{
    using namespace Zarvik;
    const CkuvString s = CkuvString::fromUtf8("panel \xC3\xA9");
    const CkuvRect r = CkuvRect(0, 0, 800, 600).intersected(CkuvRect(700, 500, 200, 200));
    std::string (CkuvLabel::*text)() const = &CkuvLabel::text;
    std::printf("%s %dx%d %s\n", s.toUtf8().constData(), r.width(), r.height(), text ? "label" : "none");
    return 0;
}
