// Property values, texts, icons, colours, brushes, palettes and size
// policies of the set-up code.
#include "uiconv/kuvwriteinitialization.h"

#include "uiconv/kuvui.h"
#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvuicodetext_p.h"

#include <cmath>
#include <cstdio>

namespace Zarvik {

using kuvform::text;
using kuvform::utf8;

// Turns the property values of a form into the source text of set-up code. writeProperties walks a
// widget's properties, builds one value expression for each, and sends the finished statement to
// out, or to translate when its text is translatable. Values that need a variable of their own,
// such as icons, palettes, brushes and size policies, are declared by helpers that return the
// variable's name, so a helper has to run before the statement using that name is written. Icons,
// solid brushes and size policies are remembered in member maps, so equal ones share one variable.
static const CkuvString L(const char *s) { return CkuvString::fromLatin1(s); }

// Appends the escaped form of one byte. A '?' after a '?' is escaped so
// that no trigraph can form.
static void escapeByte(unsigned char c, unsigned char previous, std::string *out)
{
    if (c == '?' && previous == '?') {
        *out += "\\?";
    } else if (c >= 0x80) {
        // A byte has at most three octal digits, so the text needs 5 of the 8 chars with its NUL.
        // It is padded to three because an octal escape ends there: byte 0xe9 followed by the
        // digit 1 gives \3511, and the 1 stays a character of its own.
        char buf[8];
        snprintf(buf, sizeof buf, "\\%03o", c);
        *out += buf;
    } else if (c == '\r') {
    } else if (c == '\n') {
        *out += "\\n\"\n\"";
    } else if (c == '"') {
        *out += "\\\"";
    } else if (c == '\\') {
        *out += "\\\\";
    } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
        // Other control bytes as octal: the generated file stays printable
        // (a NUL in a literal would also draw a compiler warning). A tab
        // goes as it is.
        char buf[8];
        snprintf(buf, sizeof buf, "\\%03o", c);
        *out += buf;
    } else {
        *out += char(c);
    }
}

// The result carries its own quotes, so callers add only a prefix or a call around it. A line feed
// ends the literal after its \n and opens another on the next source line, which the compiler
// joins; a carriage return is dropped, so CR LF counts as one line end. Empty input gives a bare
// pair of quotes.
CkuvString fixString(const CkuvString &s)
{
    const std::string bytes = utf8(s);
    std::string out = "\"";
    unsigned char previous = 0;
    for (char c : bytes) {
        escapeByte(static_cast<unsigned char>(c), previous, &out);
        previous = static_cast<unsigned char>(c);
    }
    out += '"';
    return text(out);
}

// A long literal in chunks of about 1 KiB, joined across lines. The
// framework's icon calls take standard strings, so the literal is one.
static std::string writeString(const CkuvString &s, const std::string &indent)
{
    const std::string bytes = utf8(s);
    std::string body = "\"";
    std::string chunk;
    bool first = true;
    unsigned char previous = 0;
    for (char c : bytes) {
        escapeByte(static_cast<unsigned char>(c), previous, &chunk);
        previous = static_cast<unsigned char>(c);
        // The size is tested after a whole byte has been escaped, so a chunk can run a little past
        // 1024 but an escape sequence is never split between two literals.
        if (chunk.size() > 1024) {
            if (!first)
                body += "\"\n" + indent + indent + "\"";
            body += chunk;
            chunk.clear();
            first = false;
        }
    }
    // Writes the rest. When the last flush fell exactly on the end of the text, nothing is left
    // and no empty literal is added.
    if (!chunk.empty()) {
        if (!first)
            body += "\"\n" + indent + indent + "\"";
        body += chunk;
    }
    body += '"';
    return "std::string(" + body + ")";
}

// Case is ignored, and whatever is not the word "true" counts as false, including "1" and the
// empty string.
bool toBool(const CkuvString &s) { return s.toLower() == L("true"); }

// The map holds the same pointers as the list and takes no ownership, so it must not outlive the
// properties.
CkuvHash<CkuvString, CkuvDomProperty *> propertyMap(const CkuvList<CkuvDomProperty *> &properties)
{
    CkuvHash<CkuvString, CkuvDomProperty *> map;
    for (CkuvDomProperty *p : properties)
        map.insert(p->attributeName(), p);
    return map;
}

CkuvString CkuvWriteInitialization::trCall(const CkuvString &str, const CkuvString &) const
{
    // Without a translate function the bare literal is the result. With one named tr, the text
    // Open becomes tr("Open").
    if (m_option->translateFunction.isEmpty())
        return fixString(str);
    return m_option->translateFunction + "(" + fixString(str) + ")";
}

CkuvString CkuvWriteInitialization::trCall(CkuvDomString *str, const CkuvString &) const
{
    // A null element is treated as an empty text, so the caller still gets a valid literal.
    return trCall(str ? str->text() : CkuvString());
}

// Enumeration values: unqualified ones get the class, then the form's
// prefixes become the framework's.
static std::string enumValue(const std::string &value, const std::string &className)
{
    // For class ZFrame, the value Box becomes ZFrame::Box and then CkuvFrame::Box, while
    // Zk::Vertical becomes KUV::Vertical. The Zk:: test has to come before the plain Z test, which
    // would otherwise turn it into Ckuvk::Vertical. The result is not checked here; the caller
    // does that before using it.
    std::string e = value;
    if (e.find("::") == std::string::npos)
        e = className + "::" + e;
    if (e.compare(0, 4, "Zk::") == 0)
        e = "KUV" + e.substr(2);
    else if (!e.empty() && e[0] == 'Z')
        e = "Ckuv" + e.substr(1);
    return e;
}

static void replaceAll(std::string *s, const std::string &from, const std::string &to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or the loop would not end.
    for (size_t pos = s->find(from); pos != std::string::npos; pos = s->find(from, pos + to.size()))
        s->replace(pos, from.size(), to);
}

static std::string setValue(const std::string &value)
{
    // The first name decides which prefix is replaced in the whole set: Zk::AlignLeft|Zk::AlignTop
    // becomes KUV::AlignLeft|KUV::AlignTop, and ZFrame::Box|ZFrame::Raised becomes
    // CkuvFrame::Box|CkuvFrame::Raised. Unlike enumValue, this adds no class to an unqualified
    // name.
    std::string s = value;
    if (s.compare(0, 4, "Zk::") == 0) {
        s = "KUV" + s.substr(2);
        replaceAll(&s, "|Zk::", "|KUV::");
    } else if (!s.empty() && s[0] == 'Z') {
        s = "Ckuv" + s.substr(1);
        replaceAll(&s, "|Z", "|Ckuv");
    }
    return s;
}

// A real number as code; a value that is no finite number is written as 0.
static std::string realNumber(double v)
{
    // The finite test comes first because inf or nan, printed as text, would not be a number in
    // the generated code.
    return std::isfinite(v) ? utf8(CkuvString::number(v, 'g', 6)) : std::string("0");
}

// Each property either writes its statement here, is skipped with continue, or leaves the value
// text empty, which also means that no statement is written. Declarations a value depends on are
// written while the value is being built, and so come before the statement.
void CkuvWriteInitialization::writeProperties(const CkuvString &varName, const CkuvString &className,
                                              const CkuvList<CkuvDomProperty *> &properties)
{
    const std::string ind = indent();
    const std::string var = utf8(varName);
    const std::string cls = utf8(className);
    out(ind + var + "->setName(std::string(u8" + utf8(fixString(varName)) + "));\n");

    for (CkuvDomProperty *p : properties) {
        const std::string name = utf8(p->attributeName());
        // While only one widget is on the stack, the geometry gives a size and no position: a
        // rectangle at 10, 20 of 400 by 300 becomes resize(CkuvSize(400, 300)). With more widgets
        // on the stack it goes through the Rect case below and keeps its position.
        if (m_widgetStack.size() == 1 && name == "geometry" && p->kind() == CkuvDomProperty::Rect) {
            CkuvDomRect *r = p->elementRect();
            out(ind + var + "->resize(CkuvSize(" + std::to_string(r->elementWidth()) + ", " +
                std::to_string(r->elementHeight()) + "));\n");
            continue;
        }
        if (name == "database" && p->kind() == CkuvDomProperty::StringList)
            continue;
        if (name == "frameworkCode" && p->kind() == CkuvDomProperty::Bool)
            continue;
        if (name == "orientation" && extends(className, "Line")) {
            // Only the exact text Zk::Vertical gives a vertical line; any other value falls back
            // to a horizontal one.
            const char *shape = p->elementEnum() == L("Zk::Vertical") ? "CkuvFrame::VLine" : "CkuvFrame::HLine";
            out(ind + var + "->setFrameShape(" + shape + ");\n");
            continue;
        }
        if (p->kind() == CkuvDomProperty::Empty)
            continue;
        // The name becomes part of a member call: only identifiers.
        if (!kuvform::isIdentifier(name)) {
            kuvform::warning("kuvuic: property '%s' of '%s' is not a valid name; left out\n", name.c_str(), var.c_str());
            continue;
        }
        // The property's own attribute wins over the general setting, in both directions.
        const bool setter = p->hasAttributeStdSet() ? p->attributeStdSet() != 0 : m_useSetters;
        std::string call;
        if (setter) {
            call = "->set" + name;
            // Index 5 is the first letter of the name, right after the five characters of "->set":
            // text gives ->setText( here.
            call[5] = char(toupper(static_cast<unsigned char>(call[5])));
            call += "(";
        } else {
            // This form opens two parentheses, the setter form only one. The statement built after
            // the switch adds the missing one.
            call = "->setProperty(\"" + name + "\", CkuvVariant(";
        }

        // An empty value after the switch means "write nothing". A case that rejects its input or
        // has dealt with it in another way just leaves this untouched.
        std::string v;
        bool toTranslate = false;
        switch (p->kind()) {
        case CkuvDomProperty::Bool:
            v = toBool(p->elementBool()) ? "true" : "false";
            break;
        case CkuvDomProperty::Color: {
            CkuvDomColor *c = p->elementColor();
            v = "CkuvRgba(" + std::to_string(c->elementRed()) + ", " + std::to_string(c->elementGreen()) + ", " +
                std::to_string(c->elementBlue()) + ", " +
                std::to_string(c->hasAttributeAlpha() ? c->attributeAlpha() : 255) + ")";
            break;
        }
        case CkuvDomProperty::Cstring:
            // The buddy is only noted in the list, with the names of the label and its partner.
            // The value stays empty, so no setter call is written for it here.
            if (name == "buddy" && extends(className, "ZLabel")) {
                m_buddyList.append(Buddy{varName, p->elementCstring()});
                break;
            }
            v = utf8(fixString(p->elementCstring()));
            break;
        case CkuvDomProperty::Cursor:
            v = "CkuvCursor(static_cast<KUV::CursorShape>(" + std::to_string(p->elementCursor()) + "))";
            break;
        case CkuvDomProperty::CursorShape: {
            const std::string shape = utf8(p->elementCursorShape());
            // The shape is pasted into the code as a name, not as a quoted text, so anything but
            // an identifier would break the generated source.
            if (kuvform::isIdentifier(shape))
                v = "CkuvCursor(KUV::" + shape + ")";
            else
                kuvform::warning("kuvuic: cursor shape '%s' is not a name; left out\n", shape.c_str());
            break;
        }
        case CkuvDomProperty::Enum: {
            // The widget's class is passed along so that an unqualified value can be completed
            // with it.
            const std::string e = enumValue(utf8(p->elementEnum()), cls);
            if (kuvform::isQualifiedName(e))
                v = e;
            else
                kuvform::warning("kuvuic: value '%s' of '%s' is not a name; left out\n", e.c_str(), name.c_str());
            break;
        }
        case CkuvDomProperty::Font: {
            CkuvDomFont *f = p->elementFont();
            // point size x dpi / 72, in 64 bits: a 32-bit product would wrap
            // once it passes 4294967295 (at 200000 dpi, above 21474 points).
            // A size that does not fit an int is left out.
            const long long points = f->elementPointSize();
            // The division drops the fraction: 9 points at 96 dpi give 864 / 72 = 12, and 10
            // points give 960 / 72 = 13. A point size of zero or less is left out, together with
            // the font variable.
            const long long size = points * m_dpi / 72;
            if (points <= 0 || size > 0x7fffffff)
                break;
            const std::string font = utf8(m_driver->unique(L("font")));
            // The variable starts from the widget's current font, so that only the size changes
            // and the other font settings stay.
            out(ind + "CkuvFont " + font + "=" + var + "->font();\n");
            out(ind + font + ".setFontSize(" + std::to_string(size) + ");\n");
            v = font;
            break;
        }
        case CkuvDomProperty::IconSet:
            v = utf8(writeIconProperties(p->elementIconSet()));
            break;
        case CkuvDomProperty::Pixmap:
            v = utf8(pixCall(p));
            break;
        case CkuvDomProperty::Palette: {
            CkuvDomPalette *pal = p->elementPalette();
            // The variable is declared first because the three calls below write statements on it.
            // A group that is absent from the form adds none.
            const CkuvString palette = m_driver->unique(L("palette"));
            out(ind + "CkuvPalette " + utf8(palette) + ";\n");
            writeColorGroup(pal->elementActive(), L("CkuvPalette::Active"), palette);
            writeColorGroup(pal->elementInactive(), L("CkuvPalette::Inactive"), palette);
            writeColorGroup(pal->elementDisabled(), L("CkuvPalette::Disabled"), palette);
            v = utf8(palette);
            break;
        }
        case CkuvDomProperty::Point:
            v = "CkuvPoint(" + std::to_string(p->elementPoint()->elementX()) + ", " +
                std::to_string(p->elementPoint()->elementY()) + ")";
            break;
        case CkuvDomProperty::Rect: {
            CkuvDomRect *r = p->elementRect();
            v = "CkuvRect(" + std::to_string(r->elementX()) + ", " + std::to_string(r->elementY()) + ", " +
                std::to_string(r->elementWidth()) + ", " + std::to_string(r->elementHeight()) + ")";
            break;
        }
        case CkuvDomProperty::Set: {
            const std::string s = setValue(utf8(p->elementSet()));
            if (kuvform::isFlagSet(s))
                v = s;
            else
                kuvform::warning("kuvuic: value '%s' of '%s' is not a set of names; left out\n", s.c_str(),
                                name.c_str());
            break;
        }
        case CkuvDomProperty::SizePolicy: {
            const std::string s = utf8(writeSizePolicy(p->elementSizePolicy()));
            // The size policy variable may be shared with widgets handled earlier, so this line is
            // written again for each user. Without it, the variable would keep the
            // height-for-width flag of the widget before.
            out(ind + s + ".setHeightForWidth(" + var + "->sizePolicy().hasHeightForWidth());\n");
            v = s;
            break;
        }
        case CkuvDomProperty::Size:
            v = "CkuvSize(" + std::to_string(p->elementSize()->elementWidth()) + ", " +
                std::to_string(p->elementSize()->elementHeight()) + ")";
            break;
        case CkuvDomProperty::String: {
            CkuvDomString *s = p->elementString();
            // The name was already set by the first statement of this method, so repeating it is
            // needless. An objectName that differs from the variable name is still written.
            if (name == "objectName" && s->text() == varName)
                break;
            // A text marked as not translatable skips trCall and stays in the set-up code, since
            // toTranslate remains false.
            if (s->hasAttributeNotr() && toBool(s->attributeNotr())) {
                v = "std::string(u8" + utf8(fixString(s->text())) + ")";
            } else {
                // With a translate function the call is the value; a UTF-8
                // literal has nothing to prefix then.
                v = m_option->translateFunction.isEmpty() ? "std::string(u8" + utf8(trCall(s, className)) + ")"
                                                          : "std::string(" + utf8(trCall(s, className)) + ")";
                // This holds even without a translate function: the statement goes to translate
                // with a plain literal as its value.
                toTranslate = true;
            }
            break;
        }
        case CkuvDomProperty::StringList:
            // The list is built as one expression, such as CkuvStringList() << "a" << "b". An
            // empty list still gives a value, so its setter is called. The items do not go through
            // trCall.
            v = "CkuvStringList()";
            for (const CkuvString &s : p->elementStringList()->elementString())
                v += " << " + utf8(fixString(s));
            break;
        case CkuvDomProperty::Number:
            v = std::to_string(p->elementNumber());
            break;
        case CkuvDomProperty::Float:
        case CkuvDomProperty::Double: {
            const double d = p->kind() == CkuvDomProperty::Float ? double(p->elementFloat()) : p->elementDouble();
            // realNumber would turn a non-finite value into 0. A property is dropped with a
            // warning instead, so that the widget is not given a value the form never named.
            if (std::isfinite(d))
                v = realNumber(d);
            else
                kuvform::warning("kuvuic: value of '%s' is not a finite number; left out\n", name.c_str());
            break;
        }
        case CkuvDomProperty::Date: {
            CkuvDomDate *d = p->elementDate();
            v = "CkuvDate(" + std::to_string(d->elementYear()) + ", " + std::to_string(d->elementMonth()) + ", " +
                std::to_string(d->elementDay()) + ")";
            break;
        }
        case CkuvDomProperty::Time: {
            CkuvDomTime *t = p->elementTime();
            v = "CkuvTime(" + std::to_string(t->elementHour()) + ", " + std::to_string(t->elementMinute()) + ", " +
                std::to_string(t->elementSecond()) + ")";
            break;
        }
        case CkuvDomProperty::DateTime: {
            CkuvDomDateTime *t = p->elementDateTime();
            v = "CkuvDateTime(CkuvDate(" + std::to_string(t->elementYear()) + ", " +
                std::to_string(t->elementMonth()) + ", " + std::to_string(t->elementDay()) + "), CkuvTime(" +
                std::to_string(t->elementHour()) + ", " + std::to_string(t->elementMinute()) + ", " +
                std::to_string(t->elementSecond()) + "))";
            break;
        }
        default:
            break;
        }
        if (v.empty())
            continue;
        // Adds the second closing parenthesis for the setProperty form: w->setText(v); against
        // w->setProperty("text", CkuvVariant(v));
        const std::string statement = ind + var + call + v + (setter ? "" : ")") + ");\n";
        if (toTranslate)
            translate(statement);
        else
            out(statement);
    }
}

// Pixmap and icon texts naming a file, or an image embedded in the form.
CkuvString CkuvWriteInitialization::pixCall(CkuvDomProperty *p) const
{
    std::string type;
    CkuvString s;
    if (p->kind() == CkuvDomProperty::IconSet) {
        type = "CkuvIcon";
        s = p->elementIconSet()->text();
    } else if (p->kind() == CkuvDomProperty::Pixmap) {
        type = "CkuvImage";
        s = p->elementPixmap()->text();
    } else {
        // Only icons and pixmaps are pictures; anything else is none.
        return L("CkuvImage()");
    }
    // A leading colon becomes a dot, so :/img/a.png turns into ./img/a.png. This happens before
    // the image lookup, which therefore sees the changed text.
    if (s.startsWith(CkuvChar(':')))
        s.replace(0, 1, CkuvChar('.'));
    if (s.isEmpty())
        return text(type + "()");
    // A text that findImage knows is written as an identifier and not as a file name: image0 gives
    // icon(image0_ID), for icons and pixmaps alike.
    if (findImage(s))
        return L("icon(") + s + L("_ID)");
    // The configured function is pasted in as code, so it is used only if it is a qualified name.
    // Otherwise the file name is wrapped in a standard string, as in
    // CkuvImage(std::string(u8"a.png")).
    std::string function = utf8(m_compiler->pixmapFunction());
    if (function.empty() || !kuvform::isQualifiedName(function))
        function = "std::string";
    return text(type + "(" + function + "(u8" + utf8(fixString(s)) + "))");
}

// An icon set gets a declared variable, and its name is returned; anything else comes back as an
// expression written in place. Only the first case writes code, so only there does inTranslate
// matter.
CkuvString CkuvWriteInitialization::iconCall(CkuvDomProperty *p, bool inTranslate)
{
    if (p->kind() == CkuvDomProperty::IconSet)
        return writeIconProperties(p->elementIconSet(), inTranslate);
    return pixCall(p);
}

// Gives the eight states a fixed order, which the table in writeResourceIcon repeats; the two must
// be changed together. The result is null for a state the icon does not have.
static CkuvDomResourcePixmap *statePixmap(const CkuvDomResourceIcon *icon, int state)
{
    switch (state) {
    case 0: return icon->elementNormalOff();
    case 1: return icon->elementNormalOn();
    case 2: return icon->elementDisabledOff();
    case 3: return icon->elementDisabledOn();
    case 4: return icon->elementActiveOff();
    case 5: return icon->elementActiveOn();
    case 6: return icon->elementSelectedOff();
    default: return icon->elementSelectedOn();
    }
}

// Orders icons by content and not by address, so two separate elements with the same theme, files
// and text count as equal. A state without a pixmap compares like one with an empty text.
bool CkuvWriteInitialization::IconLess::operator()(const CkuvDomResourceIcon *a, const CkuvDomResourceIcon *b) const
{
    int c = a->attributeTheme().compare(b->attributeTheme());
    for (int state = 0; c == 0 && state < 8; ++state) {
        CkuvDomResourcePixmap *pa = statePixmap(a, state);
        CkuvDomResourcePixmap *pb = statePixmap(b, state);
        c = (pa ? pa->text() : CkuvString()).compare(pb ? pb->text() : CkuvString());
    }
    if (c == 0)
        c = a->text().compare(b->text());
    return c < 0;
}

static void writeResourceIcon(std::string *out, const std::string &iconName, const std::string &indent,
                              const CkuvDomResourceIcon *icon)
{
    // Indexed by the state numbers of statePixmap: entry 3, for example, belongs to the disabled
    // pixmap in the On state.
    static const char *const tails[8] = {
        ", CkuvSize(), CkuvIcon::Normal, CkuvIcon::Off);\n",   ", CkuvSize(), CkuvIcon::Normal, CkuvIcon::On);\n",
        ", CkuvSize(), CkuvIcon::Disabled, CkuvIcon::Off);\n", ", CkuvSize(), CkuvIcon::Disabled, CkuvIcon::On);\n",
        ", CkuvSize(), CkuvIcon::Active, CkuvIcon::Off);\n",   ", CkuvSize(), CkuvIcon::Active, CkuvIcon::On);\n",
        ", CkuvSize(), CkuvIcon::Selected, CkuvIcon::Off);\n", ", CkuvSize(), CkuvIcon::Selected, CkuvIcon::On);\n"};
    for (int state = 0; state < 8; ++state) {
        if (CkuvDomResourcePixmap *pixmap = statePixmap(icon, state))
            *out += indent + iconName + ".addFile(" + writeString(pixmap->text(), indent) + tails[state];
    }
}

// Each icon is declared once per generated function, in the function that
// uses it.
CkuvString CkuvWriteInitialization::writeIconProperties(const CkuvDomResourceIcon *icon, bool inTranslate)
{
    // Set-up and translate code keep separate scopes, because a variable declared in one generated
    // function is not visible in the other.
    IconScope &scope = inTranslate ? m_translateIcons : m_setupIcons;
    auto found = scope.names.find(icon);
    // An icon already known in this scope writes nothing. Its declaration stands earlier in the
    // same generated function, so the name alone is enough.
    if (found != scope.names.end())
        return found->second;
    const CkuvString name = m_driver->unique(L("icon"));
    scope.names.insert(std::make_pair(icon, name));
    const std::string n = utf8(name);
    const std::string ind = indent();
    bool states = false;
    for (int state = 0; state < 8; ++state)
        states = states || statePixmap(icon, state);
    const CkuvString theme = icon->attributeTheme();
    std::string s;
    if (theme.isEmpty() && states) {
        s += ind + "CkuvIcon " + n + ";\n";
        writeResourceIcon(&s, n, ind, icon);
    } else if (!theme.isEmpty()) {
        const std::string q = writeString(theme, ind);
        if (states) {
            s += ind + "CkuvIcon " + n + ";\n";
            // The helper variable iconThemeName is declared by the first themed icon of the scope
            // and only assigned by later ones. Declaring it twice in one function would not
            // compile.
            s += ind + (scope.firstIconTheme ? "std::string " : "") + "iconThemeName = " + q + ";\n";
            scope.firstIconTheme = false;
            s += ind + "if (CkuvIcon::hasThemeIcon(iconThemeName)) {\n";
            s += ind + n + " = CkuvIcon::fromTheme(iconThemeName);\n";
            s += ind + "} else {\n";
            // The files of the form go into the else branch, as a fallback for a system whose icon
            // theme lacks the name.
            writeResourceIcon(&s, n, ind, icon);
            s += ind + "}\n";
        } else {
            // With a theme but no files there is nothing to fall back on, so the icon is taken
            // from the theme without a test.
            s += ind + "CkuvIcon " + n + "(CkuvIcon::fromTheme(" + q + "));\n";
        }
    } else {
        // Only a file name in the icon itself: the variable still has to exist.
        s += ind + "CkuvIcon " + n + ";\n";
        if (!icon->text().isEmpty())
            s += ind + n + ".addFile(" + writeString(icon->text(), ind) + ", CkuvSize(), CkuvIcon::Normal, CkuvIcon::Off);\n";
    }
    // Declaration and file calls go out in one piece, to the same function as the statement that
    // will use the name.
    if (inTranslate)
        translate(s);
    else
        out(s);
    return name;
}

CkuvString CkuvWriteInitialization::domColor2String(CkuvDomColor *c)
{
    // A missing colour is written as opaque black, so the expression is always valid code. A
    // colour without an alpha is opaque too.
    if (!c)
        return L("CkuvRgba(0, 0, 0,255)");
    return text("CkuvRgba(" + std::to_string(c->elementRed()) + ", " + std::to_string(c->elementGreen()) + ", " +
                std::to_string(c->elementBlue()) + "," +
                std::to_string(c->hasAttributeAlpha() ? c->attributeAlpha() : 255) + ")");
}

void CkuvWriteInitialization::writeColorGroup(CkuvDomColorGroup *group, const CkuvString &groupName,
                                              const CkuvString &paletteName)
{
    if (!group)
        return;
    const std::string ind = indent();
    const std::string p = utf8(paletteName);
    const std::string g = utf8(groupName);
    // In the plain colour list the position is the role: the first colour is written with role 0,
    // the second with role 1. The order of the list must therefore be kept.
    int i = 0;
    for (CkuvDomColor *c : group->elementColor()) {
        out(ind + p + ".setColor(" + g + ", static_cast<CkuvPalette::ColorRole>(" + std::to_string(i) + "), " +
            utf8(domColor2String(c)) + ");\n");
        ++i;
    }
    for (CkuvDomColorRole *role : group->elementColorRole()) {
        // An entry needs both a role and a brush; the brush is dereferenced further down, so a
        // missing one has to be skipped here.
        if (!role->hasAttributeRole() || !role->elementBrush())
            continue;
        const std::string r = utf8(role->attributeRole());
        // Tested before the brush is written, so that a rejected role leaves no unused brush
        // variable in the generated code.
        if (!kuvform::isIdentifier(r)) {
            kuvform::warning("kuvuic: colour role '%s' is not a name; left out\n", r.c_str());
            continue;
        }
        // This may write the brush's declaration, so it has to run before the setBrush line that
        // names it.
        const std::string b = utf8(writeBrushInitialization(role->elementBrush()));
        out(ind + p + ".setBrush(" + g + ", CkuvPalette::" + r + ", " + b + ");\n");
    }
}

// The sharing key of a solid colour; an absent alpha is opaque, as in the
// colour expression, so brushes that differ in colour never share.
static std::uint32_t colorKey(CkuvDomColor *c)
{
    if (!c)
        return 0;
    const int alpha = c->hasAttributeAlpha() ? c->attributeAlpha() : 255;
    // Packs red, green, blue and alpha from the top byte down: 255, 128, 0 without an alpha gives
    // 0xff8000ff. The casts come before the shifts because 255 << 24 does not fit a signed 32-bit
    // int.
    return (std::uint32_t(c->elementRed() & 0xff) << 24) | (std::uint32_t(c->elementGreen() & 0xff) << 16) |
           (std::uint32_t(c->elementBlue() & 0xff) << 8) | std::uint32_t(alpha & 0xff);
}

static bool isSolid(CkuvDomBrush *brush)
{
    // A brush without a style counts as solid. writeBrush uses the same default, and the two must
    // agree, or a brush could be shared under the wrong key.
    return !brush->hasAttributeBrushStyle() || brush->attributeBrushStyle() == L("SolidPattern");
}

CkuvString CkuvWriteInitialization::writeBrushInitialization(CkuvDomBrush *brush)
{
    const bool solid = isSolid(brush);
    const std::uint32_t key = colorKey(brush->elementColor());
    // Only solid brushes are shared, since the colour alone decides what is written for them. A
    // gradient or texture brush gets a new variable at each call, as the key says nothing about
    // its other data.
    if (solid) {
        auto found = m_solidBrushNames.find(key);
        if (found != m_solidBrushNames.end())
            return found->second;
    }
    const CkuvString name = m_driver->unique(L("brush"));
    writeBrush(brush, name);
    if (solid)
        m_solidBrushNames[key] = name;
    return name;
}

// Writes the declaration of exactly one variable with the given name on every path, because the
// caller hands that name on whatever the brush contains.
void CkuvWriteInitialization::writeBrush(CkuvDomBrush *brush, const CkuvString &brushName)
{
    const std::string ind = indent();
    const std::string b = utf8(brushName);
    const CkuvString style = brush->hasAttributeBrushStyle() ? brush->attributeBrushStyle() : L("SolidPattern");
    CkuvDomGradient *gradient = brush->elementGradient();
    // The style only says that a gradient is wanted; the class is chosen by the gradient's own
    // type attribute.
    if (gradient && (style == L("LinearGradientPattern") || style == L("RadialGradientPattern") ||
                     style == L("ConicalGradientPattern"))) {
        const CkuvString type = gradient->attributeType();
        std::string declaration;
        const std::string g = utf8(m_driver->unique(L("gradient")));
        if (type == L("LinearGradient")) {
            declaration = "CkuvLinearGradient " + g + "(" + realNumber(gradient->attributeStartX()) + ", " +
                          realNumber(gradient->attributeStartY()) + ", " + realNumber(gradient->attributeEndX()) +
                          ", " + realNumber(gradient->attributeEndY()) + ");\n";
        } else if (type == L("RadialGradient")) {
            declaration = "CkuvRadialGradient " + g + "(" + realNumber(gradient->attributeCentralX()) + ", " +
                          realNumber(gradient->attributeCentralY()) + ", " + realNumber(gradient->attributeRadius()) +
                          ", " + realNumber(gradient->attributeFocalX()) + ", " +
                          realNumber(gradient->attributeFocalY()) + ");\n";
        } else if (type == L("ConicalGradient")) {
            declaration = "CkuvConicalGradient " + g + "(" + realNumber(gradient->attributeCentralX()) + ", " +
                          realNumber(gradient->attributeCentralY()) + ", " + realNumber(gradient->attributeAngle()) +
                          ");\n";
        }
        if (declaration.empty()) {
            // No gradient to name: a plain brush keeps the code whole.
            kuvform::warning("kuvuic: gradient type '%s' is not known; plain brush used\n", utf8(type).c_str());
            out(ind + "CkuvBrush " + b + ";\n");
            return;
        }
        out(ind + declaration);
        // Spread and coordinate mode are optional. If one is absent or is no identifier, its line
        // is left out and the gradient keeps its default.
        const std::string spread = utf8(gradient->attributeSpread());
        if (gradient->hasAttributeSpread() && kuvform::isIdentifier(spread))
            out(ind + g + ".setSpread(CkuvGradient::" + spread + ");\n");
        const std::string mode = utf8(gradient->attributeCoordinateMode());
        if (gradient->hasAttributeCoordinateMode() && kuvform::isIdentifier(mode))
            out(ind + g + ".setCoordinateMode(CkuvGradient::" + mode + ");\n");
        for (CkuvDomGradientStop *stop : gradient->elementGradientStop()) {
            out(ind + g + ".setColorAt(" + realNumber(stop->attributePosition()) + ", " +
                utf8(domColor2String(stop->elementColor())) + ");\n");
        }
        // Written last, when the gradient already has its spread, mode and colour stops, since the
        // brush is built from it as it stands at that point.
        out(ind + "CkuvBrush " + b + "(" + g + ");\n");
    } else if (style == L("TexturePattern") && brush->elementTexture()) {
        out(ind + "CkuvBrush " + b + " = CkuvBrush(" + utf8(pixCall(brush->elementTexture())) + ");\n");
    } else {
        // Solid brushes end here, and so do a gradient style without a gradient element and a
        // texture style without a texture.
        out(ind + "CkuvBrush " + b + "(" + utf8(domColor2String(brush->elementColor())) + ");\n");
    }
}

// The four numbers of a size policy in comparison order; absent ones are -1.
static void sizePolicyNumbers(const CkuvDomSizePolicy *p, int v[4])
{
    // The -1 keeps an absent number apart from a given 0, so two policies that differ only in this
    // do not compare as equal.
    v[0] = p->hasElementHSizeType() ? p->elementHSizeType() : -1;
    v[1] = p->hasElementVSizeType() ? p->elementVSizeType() : -1;
    v[2] = p->hasElementHorStretch() ? p->elementHorStretch() : -1;
    v[3] = p->hasElementVerStretch() ? p->elementVerStretch() : -1;
}

static int compareSizePolicies(const CkuvDomSizePolicy *a, const CkuvDomSizePolicy *b)
{
    int av[4];
    int bv[4];
    sizePolicyNumbers(a, av);
    sizePolicyNumbers(b, bv);
    // The first differing number decides. If both policies have types 5 and 5, but one has no
    // horizontal stretch and the other has 0, the third step compares -1 with 0 and the first
    // sorts lower. The type names count only when all four numbers agree.
    for (int i = 0; i < 4; ++i) {
        if (av[i] != bv[i])
            return av[i] < bv[i] ? -1 : 1;
    }
    const int c = a->attributeHSizeType().compare(b->attributeHSizeType());
    return c ? c : a->attributeVSizeType().compare(b->attributeVSizeType());
}

// Compares by content, so separate elements with the same settings are equivalent and can share a
// variable.
bool CkuvWriteInitialization::SizePolicyLess::operator()(const CkuvDomSizePolicy *a, const CkuvDomSizePolicy *b) const
{
    return compareSizePolicies(a, b) < 0;
}

CkuvString CkuvWriteInitialization::writeSizePolicy(CkuvDomSizePolicy *sp)
{
    // A policy with equal settings has been declared before, so only its name is returned. The
    // height-for-width flag is not part of the comparison; writeProperties sets it for each
    // widget.
    auto found = m_sizePolicyNames.find(sp);
    if (found != m_sizePolicyNames.end())
        return found->second;
    const CkuvString name = m_driver->unique(L("sizePolicy"));
    m_sizePolicyNames.insert(std::make_pair(sp, name));
    const std::string ind = indent();
    const std::string s = utf8(name);
    const std::string h = utf8(sp->attributeHSizeType());
    const std::string v = utf8(sp->attributeVSizeType());
    std::string line = ind + "CkuvSizePolicy " + s;
    // Numeric types are preferred and are cast to the enumeration. Names are used only if both are
    // given and both are identifiers. With half a pair in either form, the variable is
    // default-constructed, so that it still exists for the stretch lines below.
    if (sp->hasElementHSizeType() && sp->hasElementVSizeType()) {
        line += "(static_cast<CkuvSizePolicy::Policy>(" + std::to_string(sp->elementHSizeType()) +
                "), static_cast<CkuvSizePolicy::Policy>(" + std::to_string(sp->elementVSizeType()) + "));\n";
    } else if (sp->hasAttributeHSizeType() && sp->hasAttributeVSizeType() && kuvform::isIdentifier(h) &&
               kuvform::isIdentifier(v)) {
        line += "(CkuvSizePolicy::" + h + ", CkuvSizePolicy::" + v + ");\n";
    } else {
        line += ";\n";
    }
    out(line);
    out(ind + s + ".setHorizontalStretch(" + std::to_string(sp->elementHorStretch()) + ");\n");
    out(ind + s + ".setVerticalStretch(" + std::to_string(sp->elementVerStretch()) + ");\n");
    return name;
}

} // namespace Zarvik
