// The fair reference of the panel's start-up (moldhmi_startup_bench): a
// program linked against the same shared libraries as the panel, started
// the same way in the same run folder, which does the start-up's work with
// the libraries underneath the framework only. It parses the dictionary
// with RapidJSON into the mirror's table of a fresh sqlite file (one
// prepared statement, one transaction, as the storage rebuilds its mirror),
// then decodes the pictures of the panel's first page with cairo and
// paints them at their places onto one 800 x 600 frame. It prints the
// monotonic time when the frame is done ("composed <ns>"), as the panel
// child of the benchmark does, and leaves.

#include "moldhmi/bench/reference/startup_reference.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

int main()
{
    const bool dictionary = rawstartup::loadDictionary("tojson_201910261049.json", "kuvmem.db");
    cairo_surface_t *frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
    const bool pictures = rawstartup::drawFirstPage(frame);
    const long long ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    cairo_surface_destroy(frame);
    if (!dictionary || !pictures) {
        std::fprintf(stderr, "moldhmi_startup_reference: %s\n", dictionary ? "a picture is missing" : "no dictionary");
        return 1;
    }
    std::printf("composed %lld\n", ns);
    std::fflush(stdout);
    ::_exit(0);
}
