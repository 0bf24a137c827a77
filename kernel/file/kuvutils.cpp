/*
 * Converts between text and numbers, trims, copies and splits strings, and reads or sets LED bits
 * through the shared-memory fifo. The number parsers clear errno first, then judge success by it
 * and by how far parsing got. Each LED function obtains the fifo by its key, does one operation
 * and destroys its handle, so no handle outlives a call.
 */
#include "kernel/file/kuvutils.h"
#include "kernel/messaging/kuvshmfifo.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace Zarvik {

namespace {
}

char *kuv_strdup(const char *s)
{
    if (!s)
        return nullptr;
    const size_t len = std::strlen(s) + 1;
    char *copy = new char[len];
    std::memcpy(copy, s, len);
    return copy;
}

std::string kuv_simplifywhitespace(std::string s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

bool kuv_is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool kuv_is_digit(char c) { return c >= '0' && c <= '9'; }
char kuv_to_lower(char c) { return kuv_is_upper(c) ? char(c + 32) : c; }

int kuv_to_int(const std::string &s, bool *ok, int base)
{
    const char *begin = s.c_str();
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, base);
    // Where long has 64 bits, strtol accepts 3000000000 without ERANGE, so the int limits are
    // tested as well. Text after the number is no error: "12px" gives 12.
    const bool good = end != begin && errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
    if (ok)
        *ok = good;
    return good ? int(value) : 0;
}

std::string kuv_double_to_text(double value)
{
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating NUL, so the length must come from r.ptr.
    return std::string(text, r.ptr);
}

// The parsed value itself: cut to an integer, every fractional setting (2.5)
// would come back changed.
double kuv_to_double(const std::string &s, bool *ok)
{
    const char *begin = s.c_str();
    char *end = nullptr;
    errno = 0;
    const double value = kuv_strtod_c(begin, &end);
    const bool good = end != begin && errno != ERANGE;
    if (ok)
        *ok = good;
    return good ? value : 0.0;
}

std::vector<std::string> kuv_string_split(std::string s, char sep)
{
    std::vector<std::string> pieces;
    // Works from the back: "a,,b" yields "b", then "", then "a", each put in front. Empty input
    // still gives one empty piece.
    for (;;) {
        const size_t at = s.rfind(sep);
        const size_t from = at == std::string::npos ? 0 : at + 1;
        // A piece ends at the first NUL after its separator.
        pieces.insert(pieces.begin(), std::string(s.c_str() + from));
        if (at == std::string::npos)
            break;
        s.erase(at);
    }
    return pieces;
}

void writeLED(unsigned int index, bool on)
{
    kuv_shmfifo *fifo = kuv_shmfifo_init(kuv_shmfifo_key());
    if (!fifo)
        return;
    kuv_shmfifo_leds_set(fifo, index, on);
    kuv_shmfifo_destroy(fifo);
}

bool testLED(unsigned int index)
{
    // Shifting a 64-bit word by 64 or more is undefined, so such an index reads as off.
    if (index > 63)
        return false;
    kuv_shmfifo *fifo = kuv_shmfifo_init(kuv_shmfifo_key());
    if (!fifo)
        return false;
    const kuint64 word = kuv_shmfifo_leds_get(fifo);
    kuv_shmfifo_destroy(fifo);
    return (word >> index) & 1u;
}

} // namespace Zarvik
