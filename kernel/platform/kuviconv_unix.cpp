/*
 * Forwards each call to the C library's iconv with just the handle type cast, so results, errno
 * and the advancing buffer pointers are iconv's own.
 */
#include "kernel/platform/kuviconv_p.h"

#include <iconv.h>

namespace Zarvik {
namespace KuvIconv {

libiconv_t libiconv_open(const char *tocode, const char *fromcode)
{
    return reinterpret_cast<libiconv_t>(iconv_open(tocode, fromcode));
}

size_t libiconv(libiconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    return iconv(reinterpret_cast<iconv_t>(cd), inbuf, inbytesleft, outbuf, outbytesleft);
}

int libiconv_close(libiconv_t cd)
{
    return iconv_close(reinterpret_cast<iconv_t>(cd));
}

} // namespace KuvIconv
} // namespace Zarvik
