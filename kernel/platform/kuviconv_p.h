#pragma once
// The three charset-conversion calls the encoder uses, over the C library's
// converter (kuviconv_unix.cpp) or the system's code pages (kuviconv_win.cpp).
// A failed open gives (libiconv_t)-1, a failed conversion (size_t)-1.

#include <cstddef>

namespace Zarvik {
namespace KuvIconv {

typedef void *libiconv_t;

libiconv_t libiconv_open(const char *tocode, const char *fromcode);
size_t libiconv(libiconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
int libiconv_close(libiconv_t cd);

} // namespace KuvIconv
} // namespace Zarvik
