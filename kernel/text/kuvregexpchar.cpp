// Character properties the engine needs, from the Unicode tables.
#include "kernel/text/kuvchar.h"
#include "kernel/text/kuvregexp_p.h"

namespace Zarvik {
namespace KuvRegExpChar {

int category(kuint16 c)
{
    return CkuvChar(c).category();
}

kuint16 toLower(kuint16 c)
{
    if (c < 128)
        return (c >= 'A' && c <= 'Z') ? kuint16(c + 32) : c;
    return CkuvChar(c).toLower().unicode();
}

kuint16 toUpper(kuint16 c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') ? kuint16(c - 32) : c;
    return CkuvChar(c).toUpper().unicode();
}

bool isWordChar(kuint16 c)
{
    return c == '_' || CkuvChar(c).isLetterOrNumber();
}

} // namespace KuvRegExpChar
} // namespace Zarvik
