// Any XML document read as a form: reading must not crash, the model written
// into a DOM tree and read back from that tree must write the same tree, and
// the written text must parse. (The second read takes the tree itself, not
// its text: the parser drops whitespace-only text, which is not the model's.)
#include "kernel/xml/kuvdom.h"
#include "uiconv/kuvui.h"

#include <cstdio>
#include <cstdlib>

using namespace Zarvik;

static CkuvDomElement writtenForm(CkuvDomDocument &doc, const CkuvDomUI &ui)
{
    CkuvDomElement root = ui.write(doc, CkuvString());
    doc.appendChild(root);
    return root;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    CkuvDomDocument doc;
    if (!doc.setContent(CkuvString::fromUtf8(reinterpret_cast<const char *>(data), int(size)), false))
        return 0;
    CkuvDomUI first;
    first.read(doc.documentElement());
    CkuvDomDocument out;
    const CkuvDomElement root = writtenForm(out, first);
    const CkuvString written = out.toString(1);

    CkuvDomUI second;
    second.read(root);
    CkuvDomDocument out2;
    writtenForm(out2, second);
    const CkuvString rewritten = out2.toString(1);
    if (rewritten != written) {
        fprintf(stderr, "first:\n%s\nsecond:\n%s\n", written.toStdString().c_str(), rewritten.toStdString().c_str());
        abort();
    }

    CkuvDomDocument reparsed;
    CkuvString error;
    if (!reparsed.setContent(written, false, &error)) {
        fprintf(stderr, "written form does not parse: %s\n%s\n", error.toStdString().c_str(),
                written.toStdString().c_str());
        abort();
    }
    return 0;
}
