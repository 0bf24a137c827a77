/*
 * Decides whether text from a form can stand in C++ code as a name, and rewrites it as an
 * identifier, class name or comment text where it cannot; two helpers deal with messages. The
 * tests build on one another: isFlagSet splits at "|" and asks isQualifiedName, which splits at
 * "::" and asks isIdentifier, which refuses keywords. className applies the same test first and
 * repairs part by part only when it fails. All of it works on UTF-8 bytes and keeps no state
 * between calls.
 */
#include "uiconv/kuvuicodetext_p.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Zarvik {
namespace kuvform {

static const char *const keywords[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
    "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
    "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
    "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
    "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
    "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
    "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};

static bool isKeyword(const std::string &s)
{
    for (const char *k : keywords) {
        if (s == k)
            return true;
    }
    return false;
}

// Spelled-out ASCII ranges do not depend on the locale, and bytes from 0x80 up fail whether char
// is signed or not.
static bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string convertedClass(const std::string &name)
{
    // ZLabel becomes CkuvLabel; a name without the leading capital Z is returned as it is.
    if (!name.empty() && name[0] == 'Z')
        return "Ckuv" + name.substr(1);
    return name;
}

bool isIdentifier(const std::string &s)
{
    if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
        return false;
    for (char c : s) {
        if (!isWordChar(c))
            return false;
    }
    return !isKeyword(s);
}

// True when every part of s between separators passes the test.
static bool allParts(const std::string &s, const std::string &separator, bool (*test)(const std::string &))
{
    // "a::b" is tested as "a", then "b". A leading, trailing or doubled separator yields an empty
    // part, which isIdentifier refuses, and so does an empty text.
    size_t start = 0;
    for (;;) {
        const size_t sep = s.find(separator, start);
        if (!test(s.substr(start, sep == std::string::npos ? std::string::npos : sep - start)))
            return false;
        if (sep == std::string::npos)
            return true;
        start = sep + separator.size();
    }
}

bool isQualifiedName(const std::string &s) { return allParts(s, "::", isIdentifier); }

// "A::B|C" passes; spaces around the bar make it fail.
bool isFlagSet(const std::string &s) { return allParts(s, "|", isQualifiedName); }

std::string identifier(const std::string &s)
{
    std::string out;
    out.reserve(s.size() + 1);
    // One '_' per UTF-16 unit of the text, as the registry counts them.
    for (char ch : s) {
        // Continuation bytes add nothing and a lead byte adds one underscore, or two from 0xF0 up,
        // where UTF-16 needs a surrogate pair. So C3 A9 gives "_" and a four-byte character gives
        // "__".
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += isWordChar(ch) ? ch : '_';
        else if ((c & 0xC0) != 0x80)
            out += c >= 0xF0 ? "__" : "_";
    }
    // "2nd" becomes "_2nd".
    if (!out.empty() && out[0] >= '0' && out[0] <= '9')
        out.insert(out.begin(), '_');
    // "class" becomes "class_". This comes last because replacement must be finished before the
    // result can be compared.
    if (isKeyword(out))
        out += '_';
    return out;
}

std::string className(const std::string &s)
{
    if (s.empty() || isQualifiedName(s))
        return s;
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t sep = s.find("::", start);
        const std::string part = s.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        // "My Class::::int" becomes "My_Class::_::int_": the empty middle part gets an underscore
        // so that no two separators meet.
        out += part.empty() ? std::string("_") : identifier(part);
        if (sep == std::string::npos)
            return out;
        out += "::";
        start = sep + 2;
    }
}

std::string commentText(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\t')) {
            char buf[8];
            // Always three octal digits, so a digit that follows cannot be taken as part of the
            // escape: byte 0xE9 gives \351.
            snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else if (c == '*' && i + 1 < s.size() && s[i + 1] == '/') {
            out += "* ";
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            out += "/ ";
        } else {
            out += char(c);
        }
    }
    return out;
}

CkuvString reason(const std::string &message)
{
    std::string m = message;
    // The prefix goes only if it starts with "Ckuv" and its colon comes before the first space:
    // "CkuvFile::open: no access" becomes "no access", while "CkuvFile failed: no access" stays
    // whole.
    const size_t colon = m.find(": ");
    if (m.compare(0, 4, "Ckuv") == 0 && colon != std::string::npos && m.find(' ') == colon + 1)
        m.erase(0, colon + 2);
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r' || m.back() == ' '))
        m.pop_back();
    return text(m);
}

// Takes printf arguments and adds no newline, so the format must bring its own.
void warning(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
}

} // namespace kuvform
} // namespace Zarvik
