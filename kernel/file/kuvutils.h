#pragma once
// Small text helpers shared by the kernel, and the LED bits of the
// shared-memory input fifo. kuvAllocMore and kuv_strcmp are in kuvglobal.h.

#include "kernel/kuvglobal.h"

#include <string>
#include <vector>

namespace Zarvik {

// A copy of s in a new[] array; null for null.
KUV_EXPORT char *kuv_strdup(const char *s);
// s without leading and trailing spaces (character 32 only).
KUV_EXPORT std::string kuv_simplifywhitespace(std::string s);
KUV_EXPORT bool kuv_is_upper(char c);
KUV_EXPORT bool kuv_is_digit(char c);
KUV_EXPORT char kuv_to_lower(char c);
// strtol/strtod; 0 and *ok false when nothing was parsed or out of range.
KUV_EXPORT int kuv_to_int(const std::string &s, bool *ok, int base = 10);
// strtod in the C locale, whatever LC_NUMERIC says: machine data is never
// read in the environment's locale (its forms per system:
// kernel/platform/kuvsystem_*.cpp).
KUV_EXPORT double kuv_strtod_c(const char *text, char **end);
// The shortest text that reads back as the same double, locale-free.
KUV_EXPORT std::string kuv_double_to_text(double value);
KUV_EXPORT double kuv_to_double(const std::string &s, bool *ok);
// The pieces between separators, empty ones included.
KUV_EXPORT std::vector<std::string> kuv_string_split(std::string s, char sep);

// LED bit index (0 to 63) of the input fifo's LED word.
KUV_EXPORT void writeLED(unsigned int index, bool on);
KUV_EXPORT bool testLED(unsigned int index);

} // namespace Zarvik
