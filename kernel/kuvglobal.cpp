#include "kernel/kuvglobal.h"
#include "kernel/kuvglobal_p.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Zarvik {

namespace {
// The source unit without its folders: assertion texts name the unit.
const char *unitName(const char *file)
{
    const char *slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}
} // namespace

void kuv_assert_at(const char *assertion, const char *file, int line)
{
    std::printf("ASSERT: \"%s\" in file %s, line %d\n", assertion, file, line);
    std::fflush(stdout);
    std::abort();
}

void kuv_assert(const char *assertion, const char *file, int line)
{
    kuv_assert_at(assertion, unitName(file), line);
}

void kuv_assert_x(const char *where, const char *what, const char *file, int line)
{
    std::printf("ASSERT failure in %s: \"%s\", file %s, line %d\n", where, what, unitName(file), line);
    std::fflush(stdout);
    std::abort();
}

void kuvDebug(const char *format, ...)
{
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    std::size_t len = std::strlen(buf);
    std::fwrite(buf, 1, len, stdout);
    if (len == 0 || buf[len - 1] != '\n')
        std::fputc('\n', stdout);
    std::fflush(stdout);
}

int kuvAllocMore(int alloc, int extra)
{
    // Callers ask for at most 2^30 bytes; guard the arithmetic anyway so a huge
    // request cannot wrap into a small block.
    const long long total = static_cast<long long>(alloc) + extra;
    if (total < 0)
        return 0;
    long long block;
    if (total < 64) {
        block = (total / 8 + 1) * 8; // smallest multiple of 8 greater than total
    } else {
        block = 64;
        while (block < total)
            block <<= 1;
    }
    long long result = block - extra;
    if (result > 0x7fffffffLL)
        result = 0x7fffffffLL - extra;
    return static_cast<int>(result);
}

int kuv_strcmp(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

} // namespace Zarvik
