#pragma once
// The one way JSON from outside is read: a file or datagram that nests too
// deep is refused before it can exhaust the stack, and text after the root
// value (an embedded NUL, a second value) is an error rather than ignored.

#include "kernel/kuvglobal.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace Zarvik {

// Deepest nesting of objects and arrays any input may have.
enum { KuvJsonMaxDepth = 32 };

// Options of kuvReadJson.
enum : unsigned {
    KuvJsonValidateUtf8 = 1, // malformed UTF-8 in strings is a syntax error
};

struct KUV_EXPORT tagJsonReadError {
    enum Kind { None = 0, TooDeep, Syntax, TrailingData };
    Kind kind = None;
    std::size_t offset = 0;
    int maxDepth = KuvJsonMaxDepth;
    std::string reason; // the reader's words for a syntax error
    // "nested deeper than N levels", "offset N: <reason>" or "offset N: unexpected data".
    std::string text() const;
};

// Parses the whole of text into doc; false with the reason in *error on failure.
KUV_EXPORT bool kuvReadJson(rapidjson::Document &doc, const std::string &text, tagJsonReadError *error = nullptr,
                            int maxDepth = KuvJsonMaxDepth, unsigned options = 0);

// The same over a buffer it may change, without copying the strings: they
// are unescaped within it and doc's strings point into it, NUL-terminated,
// so the buffer must outlive doc's use.
KUV_EXPORT bool kuvReadJsonInPlace(rapidjson::Document &doc, char *text, std::size_t size,
                                   tagJsonReadError *error = nullptr, int maxDepth = KuvJsonMaxDepth,
                                   unsigned options = 0);

// The members of an object value, for a range loop. Written out instead of
// the value's own object view, whose name the Windows headers redefine as a
// macro in any unit compiled after them.
struct tagJsonMembers {
    rapidjson::Value::ConstMemberIterator first;
    rapidjson::Value::ConstMemberIterator last;
    rapidjson::Value::ConstMemberIterator begin() const { return first; }
    rapidjson::Value::ConstMemberIterator end() const { return last; }
};
inline tagJsonMembers kuvJsonMembers(const rapidjson::Value &object)
{
    return {object.MemberBegin(), object.MemberEnd()};
}

} // namespace Zarvik
