// Includes public paths (forwarding headers and real places) of an installed
// copy; the label's header reaches cairo's through the image. The clock's
// interface carries a timespec: the program must see it at the library's
// size (64-bit seconds on a 32-bit panel too), or the seconds and
// nanoseconds it reads are not the ones the library wrote.
#include "kernel/kuvelapsedtimer.h"
#include "kernel/kuvstring.h"
#include "painting/kuvrect.h"
#include "window/widgets/kuvlabel.h"

#include <cstdio>
#include <ctime>

static_assert(sizeof(time_t) == 8, "the framework's headers need 64-bit time_t");

int main()
{
    using namespace Zarvik;
    const CkuvString s = CkuvString::fromUtf8("panel \xC3\xA9");
    const CkuvRect r = CkuvRect(0, 0, 800, 600).intersected(CkuvRect(700, 500, 200, 200));
    std::string (CkuvLabel::*text)() const = &CkuvLabel::text;
    // Seconds past 2020 and nanoseconds in range, not all zero in a few reads.
    bool clock = true;
    bool anyNanoseconds = false;
    for (int i = 0; i < 5 && clock; ++i) {
        const timespec t = kuv_gettime();
        clock = t.tv_sec > 1577836800 && t.tv_nsec >= 0 && t.tv_nsec < 1000000000;
        anyNanoseconds = anyNanoseconds || t.tv_nsec != 0;
        kuv_nanosleep(timespec{0, 1000});
    }
    std::printf("%s %dx%d %s %s\n", s.toUtf8().constData(), r.width(), r.height(), text ? "label" : "none",
                clock && anyNanoseconds ? "clock" : "bad clock");
    return 0;
}
