// Any XML document compiled as a form: the compiler must not crash, and
// whatever it writes must be plain printable ASCII whose literals close on
// their own line and whose brackets balance outside literals and comments,
// so no text of the form can reach the code as anything but a literal.
#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvtextstream.h"
#include "kernel/xml/kuvdom.h"
#include "uiconv/kuvui.h"
#include "uiconv/kuvuidriver.h"
#include "kernel/tests/kuvtestposix.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Zarvik;

// Aborting is what makes the fuzzer record the input as a failure. It does not return, and the
// callers rely on that when they go on to use the position they tested.
static void fail(const char *why, size_t at, const std::string &out)
{
    fprintf(stderr, "%s at %zu of the output:\n%s\n", why, at, out.c_str());
    abort();
}

// Steps over comments and literals whole, so that only brackets in real code are counted.
static void checkTokens(const std::string &out)
{
    // Open counts for round, curly and square brackets, in that order, each kind counted by
    // itself.
    int depth[3] = {0, 0, 0};
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            const size_t end = out.find("*/", i + 2);
            if (end == std::string::npos)
                fail("open comment", i, out);
            // This is the closing slash; the loop's own increment then moves past it.
            i = end + 1;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            i = out.find('\n', i);
            if (i == std::string::npos)
                return;
        } else if (c == '"') {
            for (++i; i < out.size() && out[i] != '"'; ++i) {
                if (out[i] == '\n')
                    fail("literal across a line", i, out);
                // Skips the escaped character, so \" does not end the literal.
                if (out[i] == '\\')
                    ++i;
            }
            if (i >= out.size())
                fail("open literal", i, out);
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth[c == '(' ? 0 : c == '{' ? 1 : 2];
        } else if (c == ')' || c == '}' || c == ']') {
            // Going below zero fails at once, so ")(" is caught although its total is zero.
            if (--depth[c == ')' ? 0 : c == '}' ? 1 : 2] < 0)
                fail("unbalanced bracket", i, out);
        }
    }
    if (depth[0] || depth[1] || depth[2])
        fail("unbalanced brackets", out.size(), out);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A static initialiser, so the variable is set once per process, before the first compilation.
    static const bool quiet = setenv("KUV_DPI", "120", 1) == 0;
    (void)quiet;
    // Bounds the time one input can take; 0 is the normal return, not an error.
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
        // Allows 0x20 to 0x7e, newline and tab; a carriage return fails.
        if ((c < 0x20 && c != '\n' && c != '\t') || c >= 0x7f) {
            fail("byte outside printable ASCII", i, out);
        }
    }
    checkTokens(out);
    return 0;
}
