#pragma once
// Helpers shared by the code writers: everything a form says reaches the
// generated source through these, either escaped as a literal or checked as
// a name, so no text of a form can change what the generated code does.

#include "kernel/text/kuvstring.h"

#include <string>

namespace Zarvik {
namespace kuvform {

// The text as UTF-8 bytes.
inline std::string utf8(const CkuvString &s) { return s.toStdString(); }
inline CkuvString text(const std::string &s) { return CkuvString::fromUtf8(s.data(), int(s.size())); }

// A form class name as written in code: a leading 'Z' becomes "Ckuv".
std::string convertedClass(const std::string &className);

// True for [A-Za-z_][A-Za-z0-9_]* that is no C++ keyword.
bool isIdentifier(const std::string &s);
// True for identifiers joined by "::" (a leading "::" is refused).
bool isQualifiedName(const std::string &s);
// True for qualified names joined by '|'.
bool isFlagSet(const std::string &s);

// Any text made into an identifier: characters outside [A-Za-z0-9_] become
// '_', a leading digit gets a '_' in front, a keyword gets one appended.
std::string identifier(const std::string &s);
// A class name that stays a class name: parts that are not identifiers are
// made into identifiers part by part; empty text stays empty.
std::string className(const std::string &s);

// Text safe inside a /* */ comment: plain ASCII, "*/" broken apart.
std::string commentText(const std::string &s);

// A lower layer's error text as the reason part of a message: without the
// reporting class's "CkuvXxx: " prefix and the line end.
CkuvString reason(const std::string &message);

// One diagnostic line on standard error.
void warning(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace kuvform
} // namespace Zarvik
