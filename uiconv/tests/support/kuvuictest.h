#pragma once
// Compiling forms written by the tests, with the generated text and the
// diagnostics the run wrote to standard error.

#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvtextstream.h"
#include "kernel/xml/kuvdom.h"
#include "uiconv/kuvui.h"
#include "uiconv/kuvuidriver.h"
#include "kernel/tests/kuvtestposix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace kuvuitest {

struct Compiled {
    bool ok = false;
    std::string code;
    std::string errors;
};

// A form of class Form whose top-level plain widget Form holds body;
// extra follows the widget inside the ui element.
inline std::string form(const std::string &body, const std::string &extra = std::string(),
                        const std::string &uiAttributes = std::string())
{
    return "<ui version=\"4.0\"" + uiAttributes + "><class>Form</class><widget class=\"ZWidget\" name=\"Form\">" +
           body + "</widget>" + extra + "</ui>";
}

// A property element, and a widget element of a class and name.
inline std::string P(const char *name, const std::string &value, const char *attributes = "")
{
    return std::string("<property name=\"") + name + "\"" + attributes + ">" + value + "</property>";
}

inline std::string W(const char *cls, const char *name, const std::string &body = std::string())
{
    return std::string("<widget class=\"") + cls + "\" name=\"" + name + "\">" + body + "</widget>";
}

// Compiles without banner and guard unless setup says otherwise.
inline Compiled compile(const std::string &xml, const std::function<void(Zarvik::CkuvOption &)> &setup = {})
{
    using namespace Zarvik;
    setenv("KUV_DPI", "120", 1);
    CkuvDomDocument doc;
    CkuvString error;
    EXPECT_TRUE(doc.setContent(CkuvString::fromStdString(xml), false, &error)) << error.toStdString();
    CkuvDomUI ui;
    ui.read(doc.documentElement());
    CkuvUIDriver driver;
    driver.option().copyrightHeader = 0;
    driver.option().headerProtection = 0;
    if (setup)
        setup(driver.option());
    Compiled result;
    CkuvString text;
    testing::internal::CaptureStderr();
    {
        CkuvTextStream stream(&text, KUV::WriteOnly);
        result.ok = driver.compile(CkuvString::fromLatin1("form.ui"), &ui, &stream);
    }
    result.errors = testing::internal::GetCapturedStderr();
    result.code = text.toStdString();
    return result;
}

// The text between two markers, both excluded; empty when either is missing.
inline std::string between(const std::string &text, const std::string &from, const std::string &to)
{
    const size_t a = text.find(from);
    if (a == std::string::npos)
        return std::string();
    const size_t b = text.find(to, a + from.size());
    return b == std::string::npos ? std::string() : text.substr(a + from.size(), b - a - from.size());
}

// The statements of setupUi after the form's own object name, and of
// translateUi after its parameter line.
inline std::string setupBody(const Compiled &c)
{
    return between(c.code, "    Form->setName(std::string(u8\"Form\"));\n", "    translateUi(Form);\n");
}
inline std::string translateBody(const Compiled &c)
{
    return between(c.code, "    (void)Form;\n", "    } // translateUi\n");
}

} // namespace kuvuitest
