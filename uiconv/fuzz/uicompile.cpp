// Any XML document compiled as a form: the compiler must not crash, and
// whatever it writes must be plain printable ASCII (the generated header
// holds form texts only as escaped literals).
#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvtextstream.h"
#include "kernel/xml/kuvdom.h"
#include "uiconv/kuvui.h"
#include "uiconv/kuvuidriver.h"

#include <cstdio>
#include <cstdlib>

using namespace Zarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = setenv("KUV_DPI", "120", 1) == 0;
    (void)quiet;
    if (size > 100000)
        return 0;
    CkuvDomDocument doc;
    if (!doc.setContent(CkuvString::fromUtf8(reinterpret_cast<const char *>(data), int(size)), false))
        return 0;
    CkuvDomUI ui;
    ui.read(doc.documentElement());

    CkuvString text;
    {
        CkuvTextStream stream(&text, KUV::WriteOnly);
        CkuvUIDriver driver;
        driver.compile(CkuvString::fromLatin1("fuzz.ui"), &ui, &stream);
    }
    const std::string out = text.toStdString();
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c >= 0x7f) {
            fprintf(stderr, "byte 0x%02x at %zu of the output:\n%s\n", c, i, out.c_str());
            abort();
        }
    }
    return 0;
}
