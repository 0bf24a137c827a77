// Numbers of CkuvByteArray: C text only, whatever the environment's locale.

#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvlocale_p.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace Zarvik {

namespace {

typedef CkuvLocalePrivate P;

template <typename T>
T checked(bool inRange, T v, bool *ok)
{
    if (ok)
        *ok = inRange;
    return inRange ? v : T(0);
}

CkuvByteArray fromAsciiU16(const std::u16string &s)
{
    CkuvByteArray out(int(s.size()), '\0');
    char *p = out.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = s[i] < 0x100 ? char(s[i]) : '?';
    return out;
}

} // namespace

long long CkuvByteArray::toLongLong(bool *ok, int base) const
{
    return P::bytearrayToLongLong(constData(), base, ok);
}

unsigned long long CkuvByteArray::toULongLong(bool *ok, int base) const
{
    return P::bytearrayToUnsLongLong(constData(), base, ok);
}

// The narrower forms check their range on the full 64-bit value, as the string
// forms do: a value cut to its low bits (4294967297 read as 1) is not reported
// as a good read, and a double beyond the float range has no float value.
int CkuvByteArray::toInt(bool *ok, int base) const
{
    bool good;
    long long v = toLongLong(&good, base);
    return checked(good && v >= -2147483647LL - 1 && v <= 2147483647LL, int(v), ok);
}

unsigned int CkuvByteArray::toUInt(bool *ok, int base) const
{
    bool good;
    unsigned long long v = toULongLong(&good, base);
    return checked(good && v <= 4294967295ULL, static_cast<unsigned int>(v), ok);
}

short CkuvByteArray::toShort(bool *ok, int base) const
{
    bool good;
    long long v = toLongLong(&good, base);
    return checked(good && v >= -32768 && v <= 32767, short(v), ok);
}

unsigned short CkuvByteArray::toUShort(bool *ok, int base) const
{
    bool good;
    unsigned long long v = toULongLong(&good, base);
    return checked(good && v <= 65535, static_cast<unsigned short>(v), ok);
}

double CkuvByteArray::toDouble(bool *ok) const { return P::bytearrayToDouble(constData(), ok); }

// No range test: a value beyond the float range rounds as the hardware
// would, to the largest float below the midpoint to 2^128 and to infinity
// from it on; spelled out because the plain cast is undefined there.
float CkuvByteArray::toFloat(bool *ok) const
{
    const double v = toDouble(ok);
    if (std::isnan(v) || std::fabs(v) <= double(FLT_MAX))
        return float(v);
    const float big = std::fabs(v) < 0x1.ffffffp127 ? FLT_MAX : std::numeric_limits<float>::infinity();
    return v > 0 ? big : -big;
}

CkuvByteArray &CkuvByteArray::setNum(long long n, int base)
{
    *this = fromAsciiU16(P::c()->longLongToU16(n, -1, base, -1, 0));
    return *this;
}

CkuvByteArray &CkuvByteArray::setNum(unsigned long long n, int base)
{
    *this = fromAsciiU16(P::c()->unsLongLongToU16(n, -1, base, -1, 0));
    return *this;
}

CkuvByteArray &CkuvByteArray::setNum(double n, char format, int precision)
{
    unsigned flags = 0;
    P::DoubleForm form = P::formFromFormat(format, &flags);
    *this = fromAsciiU16(P::c()->doubleToU16(n, precision, form, -1, flags));
    return *this;
}

CkuvByteArray CkuvByteArray::number(int n, int base) { return CkuvByteArray().setNum(static_cast<long long>(n), base); }
CkuvByteArray CkuvByteArray::number(unsigned int n, int base)
{
    return CkuvByteArray().setNum(static_cast<unsigned long long>(n), base);
}
CkuvByteArray CkuvByteArray::number(long long n, int base) { return CkuvByteArray().setNum(n, base); }
CkuvByteArray CkuvByteArray::number(unsigned long long n, int base) { return CkuvByteArray().setNum(n, base); }
CkuvByteArray CkuvByteArray::number(double n, char format, int precision)
{
    return CkuvByteArray().setNum(n, format, precision);
}

} // namespace Zarvik
