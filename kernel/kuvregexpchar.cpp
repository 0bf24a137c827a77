// Temporary Latin-1 character properties for the engine (until the Unicode
// tables land).
#include "kernel/kuvregexp_p.h"

namespace Zarvik {
namespace KuvRegExpChar {

// The tests run from special to general: 26 is left for ASCII not matched above, 19 for 0xD7, 0xF7
// and what remains from 0xA0 up.
int category(kuint16 c)
{
    if (c >= '0' && c <= '9')
        return 4;
    if (c >= 'A' && c <= 'Z')
        return 15;
    if (c >= 'a' && c <= 'z')
        return 16;
    if (c == ' ')
        return 7;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return 10;
    if (c == '_')
        return 20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return 15;
    if (c >= 0xDF && c <= 0xFF && c != 0xF7)
        return 16;
    if (c < 0x80)
        return 26;
    return 19;
}

kuint16 toLower(kuint16 c)
{
    return category(c) == 15 ? kuint16(c + 32) : c;
}

kuint16 toUpper(kuint16 c)
{
    // 0xDF and 0xFF stay as they are: 0xFF - 32 would give 0xDF, itself in category 16.
    return (category(c) == 16 && c != 0xDF && c != 0xFF) ? kuint16(c - 32) : c;
}

bool isWordChar(kuint16 c)
{
    int k = category(c);
    // '_' has category 20, outside both ranges, so it is tested by itself.
    return (k >= 4 && k <= 6) || (k >= 15 && k <= 19) || c == '_';
}

} // namespace KuvRegExpChar
} // namespace Zarvik
