// Numbers, arg and sprintf of CkuvString, through the locale records.

#include "kernel/text/kuvlocale_p.h"
#include "kernel/text/kuvstring.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>

namespace Zarvik {

namespace {

typedef CkuvLocalePrivate P;

inline const P *cLocale() { return P::c(); }

// Views the char16_t data as CkuvChar, so both must have the same 16-bit layout. The length is
// passed along, so a zero unit does not end the text.
inline CkuvString fromU16(const std::u16string &s)
{
    return CkuvString(reinterpret_cast<const CkuvChar *>(s.data()), int(s.size()));
}

// Common exit for failed conversions: the result is 0, and ok may be null when the caller does not
// want the status.
template <typename T>
T failed(bool *ok)
{
    if (ok)
        *ok = false;
    return T(0);
}

template <typename T>
T succeeded(T v, bool *ok)
{
    if (ok)
        *ok = true;
    return v;
}

} // namespace

// ------------------------------------------------------------------ numbers

CkuvString &CkuvString::setNum(long long n, int base)
{
    *this = fromU16(cLocale()->longLongToU16(n, -1, base, -1, 0));
    return *this;
}

CkuvString &CkuvString::setNum(unsigned long long n, int base)
{
    *this = fromU16(cLocale()->unsLongLongToU16(n, -1, base, -1, 0));
    return *this;
}

CkuvString &CkuvString::setNum(double n, char format, int precision)
{
    unsigned flags = 0;
    // Takes the flags by pointer, so it has to run before they are handed to doubleToString.
    P::DoubleForm form = P::formFromFormat(format, &flags);
    *this = cLocale()->doubleToString(n, precision, form, -1, flags);
    return *this;
}

CkuvString CkuvString::number(int n, int base) { return CkuvString().setNum(static_cast<long long>(n), base); }
// Widened as unsigned, so 4294967295 stays that number instead of becoming -1.
CkuvString CkuvString::number(unsigned int n, int base)
{
    return CkuvString().setNum(static_cast<unsigned long long>(n), base);
}
CkuvString CkuvString::number(long n, int base) { return CkuvString().setNum(static_cast<long long>(n), base); }
CkuvString CkuvString::number(unsigned long n, int base)
{
    return CkuvString().setNum(static_cast<unsigned long long>(n), base);
}
CkuvString CkuvString::number(long long n, int base) { return CkuvString().setNum(n, base); }
CkuvString CkuvString::number(unsigned long long n, int base) { return CkuvString().setNum(n, base); }
CkuvString CkuvString::number(double n, char format, int precision)
{
    return CkuvString().setNum(n, format, precision);
}

long long CkuvString::toLongLong(bool *ok, int base) const
{
    const CkuvLocale def;
    // A separate flag, because a failure of the first try is not yet the answer for the caller.
    bool good;
    long long v = def.d()->stringToLongLong(*this, base, &good, P::GroupsRefused);
    if (good)
        return succeeded(v, ok);
    // The default locale already was C, so a second try would only repeat the first.
    if (def.language() == CkuvLocale::C)
        return failed<long long>(ok);
    return cLocale()->stringToLongLong(*this, base, ok, P::GroupsRefused);
}

unsigned long long CkuvString::toULongLong(bool *ok, int base) const
{
    const CkuvLocale def;
    bool good;
    unsigned long long v = def.d()->stringToUnsLongLong(*this, base, &good, P::GroupsRefused);
    if (good)
        return succeeded(v, ok);
    if (def.language() == CkuvLocale::C)
        return failed<unsigned long long>(ok);
    return cLocale()->stringToUnsLongLong(*this, base, ok, P::GroupsRefused);
}

double CkuvString::toDouble(bool *ok) const
{
    const CkuvLocale def;
    bool good;
    double v = def.d()->stringToDouble(*this, &good, P::GroupsRefused);
    if (good)
        return succeeded(v, ok);
    // Without this second try, a text with a decimal point could fail under a default locale that
    // expects a comma.
    if (def.language() == CkuvLocale::C)
        return failed<double>(ok);
    return cLocale()->stringToDouble(*this, ok, P::GroupsRefused);
}

namespace {

// Compares in the wide type before narrowing, so a value out of range fails with 0 instead of
// wrapping. For toShort, 40000 is above 32767 and gives 0 with *ok false.
template <typename T>
T inRange(long long v, bool good, long long lo, long long hi, bool *ok)
{
    if (!good || v < lo || v > hi)
        return failed<T>(ok);
    return succeeded(T(v), ok);
}

// The unsigned counterpart needs no lower bound, since v cannot be below 0.
template <typename T>
T belowOrAt(unsigned long long v, bool good, unsigned long long hi, bool *ok)
{
    if (!good || v > hi)
        return failed<T>(ok);
    return succeeded(T(v), ok);
}

} // namespace

// long and unsigned long keep the 32-bit ranges of int and unsigned int.
long CkuvString::toLong(bool *ok, int base) const { return toInt(ok, base); }
unsigned long CkuvString::toULong(bool *ok, int base) const { return toUInt(ok, base); }

int CkuvString::toInt(bool *ok, int base) const
{
    bool good;
    long long v = toLongLong(&good, base);
    return inRange<int>(v, good, -2147483647LL - 1, 2147483647LL, ok);
}

unsigned int CkuvString::toUInt(bool *ok, int base) const
{
    bool good;
    unsigned long long v = toULongLong(&good, base);
    return belowOrAt<unsigned int>(v, good, 4294967295ULL, ok);
}

short CkuvString::toShort(bool *ok, int base) const
{
    bool good;
    long long v = toLongLong(&good, base);
    return inRange<short>(v, good, -32768, 32767, ok);
}

unsigned short CkuvString::toUShort(bool *ok, int base) const
{
    bool good;
    unsigned long long v = toULongLong(&good, base);
    return belowOrAt<unsigned short>(v, good, 65535, ok);
}

float CkuvString::toFloat(bool *ok) const
{
    bool good;
    double v = toDouble(&good);
    // The limit is the largest finite float written as a double; it is tested before the cast,
    // while the value still fits.
    if (!good || v > 3.4028234663852886e+38 || v < -3.4028234663852886e+38)
        return failed<float>(ok);
    return succeeded(float(v), ok);
}

// ---------------------------------------------------------------------- arg

namespace {

// What one scan learns about the lowest-numbered escape in a text. occurrences counts all its
// places, localeOccurrences those among them written with L, and escapeLength is the sum of their
// lengths in units.
struct ArgEscapeData {
    int minEscape;
    int occurrences;
    int localeOccurrences;
    int escapeLength;
};

// "%", an optional "L", then one or two digits; *len gets the escape's length.
int escapeAt(const CkuvChar *c, int i, int size, bool *localized, int *len)
{
    if (c[i].unicode() != '%')
        return -1;
    int j = i + 1;
    *localized = false;
    if (j < size && c[j].unicode() == 'L') {
        *localized = true;
        ++j;
    }
    // The text ends after "%" or "%L", so this is no escape. Callers may read *localized and *len
    // only when the result is not negative.
    if (j >= size)
        return -1;
    int d1 = c[j].digitValue();
    if (d1 == -1)
        return -1;
    ++j;
    int number = d1;
    // Takes a second digit whenever there is one: "%12" is escape 12 with length 3, and "%123" is
    // escape 12 followed by the text 3.
    if (j < size) {
        int d2 = c[j].digitValue();
        if (d2 != -1) {
            number = 10 * d1 + d2;
            ++j;
        }
    }
    *len = j - i;
    return number;
}

// Finds the lowest escape number in one pass, starting the counts again whenever a lower one turns
// up. In "%2 %1 %L1", %2 is counted first, %1 resets the record, and %L1 adds to it: minEscape 1,
// occurrences 2, localeOccurrences 1, escapeLength 5.
ArgEscapeData findArgEscapes(const CkuvString &s)
{
    // Higher than any two-digit escape, so the first one found always replaces it.
    ArgEscapeData d = {2147483647, 0, 0, 0};
    const CkuvChar *c = s.unicode();
    const int size = s.size();
    for (int i = 0; i < size; ++i) {
        bool localized;
        int len;
        int n = escapeAt(c, i, size, &localized, &len);
        // Higher numbers are left for later arg calls. Going on inside such an escape does no
        // harm, as the rest of it holds no further '%'.
        if (n < 0 || n > d.minEscape)
            continue;
        if (n < d.minEscape) {
            d = {n, 0, 0, 0};
        }
        ++d.occurrences;
        if (localized)
            ++d.localeOccurrences;
        d.escapeLength += len;
        // The loop adds the last 1 itself.
        i += len - 1;
    }
    return d;
}

// A positive width pads in front and a negative one behind: "7" with fill '0' becomes "007" for 3
// and "700" for -3. Text longer than the width is not cut.
void appendFilled(std::u16string &out, const CkuvString &text, int fieldWidth, CkuvChar fill)
{
    const int width = fieldWidth < 0 ? -fieldWidth : fieldWidth;
    const int pad = width - text.size();
    const char16_t f = char16_t(fill.unicode());
    if (pad > 0 && fieldWidth > 0)
        out.append(size_t(pad), f);
    out.append(reinterpret_cast<const char16_t *>(text.unicode()), size_t(text.size()));
    if (pad > 0 && fieldWidth < 0)
        out.append(size_t(pad), f);
}

// Puts plain or localized in place of each escape numbered d.minEscape and copies everything else.
// d must come from findArgEscapes on the same s, since its counts steer the loop.
CkuvString replaceArgEscapes(const CkuvString &s, const ArgEscapeData &d, int fieldWidth, const CkuvString &plain,
                             const CkuvString &localized, CkuvChar fill)
{
    const int width = fieldWidth < 0 ? -fieldWidth : fieldWidth;
    const int plainLen = plain.size() > width ? plain.size() : width;
    const int localLen = localized.size() > width ? localized.size() : width;
    std::u16string out;
    // Size of the result: the text without the replaced escapes plus the padded replacements. For
    // "%2 %1 %L1" with one-digit values and width 3 this is 9 - 5 + 3 + 3 = 10.
    out.reserve(size_t(s.size() - d.escapeLength + (d.occurrences - d.localeOccurrences) * plainLen
                       + d.localeOccurrences * localLen));
    const CkuvChar *c = s.unicode();
    const int size = s.size();
    int left = d.occurrences;
    int i = 0;
    while (i < size) {
        bool isLocal;
        int len;
        // Once all places are filled the rest is copied without parsing. n is then -1, so isLocal
        // and len, which were not set, are not read below.
        int n = left > 0 ? escapeAt(c, i, size, &isLocal, &len) : -1;
        if (n == d.minEscape) {
            appendFilled(out, isLocal ? localized : plain, fieldWidth, fill);
            i += len;
            --left;
        } else if (n >= 0) {
            // An escape with a higher number is copied whole, so the next arg call can still find
            // it.
            out.append(reinterpret_cast<const char16_t *>(c + i), size_t(len));
            i += len;
        } else {
            out += char16_t(c[i].unicode());
            ++i;
        }
    }
    return fromU16(out);
}

} // namespace

// Fills every place of the lowest escape, so chained calls work upwards: in "%1 of %2" the first
// call fills %1 and the second %2. The result of one call is scanned again by the next, so an
// escape inside inserted text counts there too. A string has no localized form, hence a is passed
// twice.
CkuvString CkuvString::arg(const CkuvString &a, int fieldWidth, const CkuvChar &fill) const
{
    ArgEscapeData d = findArgEscapes(*this);
    if (d.occurrences == 0)
        return *this;
    return replaceArgEscapes(*this, d, fieldWidth, a, a, fill);
}

CkuvString CkuvString::arg(long long a, int fieldWidth, int base, const CkuvChar &fill) const
{
    ArgEscapeData d = findArgEscapes(*this);
    if (d.occurrences == 0)
        return *this;
    // Only the forms the text asks for are built; one that stays empty has no place to go to.
    CkuvString plain, localized;
    if (d.occurrences > d.localeOccurrences)
        plain = number(a, base);
    // The %L form uses the default locale with grouped thousands, while the plain form comes from
    // number and so from the C locale.
    if (d.localeOccurrences > 0)
        localized = CkuvLocale().d()->longLongToString(a, -1, base, -1, P::GroupThousands);
    return replaceArgEscapes(*this, d, fieldWidth, plain, localized, fill);
}

CkuvString CkuvString::arg(unsigned long long a, int fieldWidth, int base, const CkuvChar &fill) const
{
    ArgEscapeData d = findArgEscapes(*this);
    if (d.occurrences == 0)
        return *this;
    // As in the signed overload, a form without any place in the text is not computed.
    CkuvString plain, localized;
    if (d.occurrences > d.localeOccurrences)
        plain = number(a, base);
    if (d.localeOccurrences > 0)
        localized = CkuvLocale().d()->unsLongLongToString(a, -1, base, -1, P::GroupThousands);
    return replaceArgEscapes(*this, d, fieldWidth, plain, localized, fill);
}

CkuvString CkuvString::arg(CkuvChar a, int fieldWidth, const CkuvChar &fill) const
{
    // Going through the string overload gives characters the same field width and fill rules.
    return arg(CkuvString(a), fieldWidth, fill);
}

CkuvString CkuvString::arg(char a, int fieldWidth, const CkuvChar &fill) const
{
    return arg(CkuvString(CkuvChar::fromLatin1(a)), fieldWidth, fill);
}

CkuvString CkuvString::arg(double a, int fieldWidth, char format, int precision, const CkuvChar &fill) const
{
    ArgEscapeData d = findArgEscapes(*this);
    if (d.occurrences == 0)
        return *this;
    CkuvString plain, localized;
    if (d.occurrences > d.localeOccurrences)
        plain = number(a, format, precision);
    if (d.localeOccurrences > 0) {
        // Grouping applies to the %L form only. The flags pass through formFromFormat before they
        // are used, as in setNum.
        unsigned flags = P::GroupThousands;
        P::DoubleForm form = P::formFromFormat(format, &flags);
        localized = CkuvLocale().d()->doubleToString(a, precision, form, -1, flags);
    }
    return replaceArgEscapes(*this, d, fieldWidth, plain, localized, fill);
}

// Places all arguments in a single pass, so unlike chained arg calls it does not scan inserted
// text for escapes. Arguments go to the digits that occur, in ascending order: with "%3 %1" and
// arguments a, b, the digit 1 gets a and 3 gets b, giving "b a". Escapes have one digit here, so
// "%12" is %1 followed by 2, and the L form is not known.
CkuvString CkuvString::multiArg(int n, const CkuvString **args) const
{
    const CkuvChar *c = unicode();
    const int size = this->size();
    int counts[10] = {0};
    // Stops one unit early because it looks at the unit after i.
    for (int i = 0; i + 1 < size; ++i) {
        kuint16 d = c[i + 1].unicode();
        if (c[i].unicode() == '%' && d >= '0' && d <= '9')
            ++counts[d - '0'];
    }
    const CkuvString *assigned[10] = {nullptr};
    int highest = -1;
    int digit = 0;
    for (int k = 0; k < n; ++k) {
        // Moves on to the next digit that the text uses; a digit used several times still takes
        // just one argument.
        while (digit < 10 && counts[digit] == 0)
            ++digit;
        // There are more arguments than different digits. The remaining ones are dropped after the
        // message, and those already assigned are still placed.
        if (digit == 10) {
            std::printf("CkuvString::arg(): Argument missing: %s, %s", toLocal8Bit().constData(),
                        args[k]->toLocal8Bit().constData());
            std::fflush(stdout);
            break;
        }
        assigned[digit] = args[k];
        highest = digit;
        ++digit;
    }
    std::u16string out;
    out.reserve(size_t(size));
    for (int i = 0; i < size; ++i) {
        if (c[i].unicode() == '%' && i + 1 < size) {
            kuint16 d = c[i + 1].unicode();
            // A digit that got no argument stays in the output as written: "%1 %2" with one
            // argument keeps its "%2".
            if (d >= '0' && d <= '9' && int(d - '0') <= highest && assigned[d - '0']) {
                const CkuvString &a = *assigned[d - '0'];
                out.append(reinterpret_cast<const char16_t *>(a.unicode()), size_t(a.size()));
                // Together with the step of the loop this passes both the '%' and the digit.
                ++i;
                continue;
            }
        }
        out += char16_t(c[i].unicode());
    }
    return fromU16(out);
}

// ------------------------------------------------------------------ sprintf

CkuvString &CkuvString::sprintf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    // vsprintf reads from a copy of ap, so ending ap remains the job of this function.
    vsprintf(format, ap);
    va_end(ap);
    return *this;
}

namespace {

// Widens each byte to one unit. The cast keeps bytes above 0x7f positive: 0xE9 becomes U+00E9 and
// not 0xFFE9 where char is signed.
void appendLatin1(std::u16string &out, const char *from, const char *to)
{
    for (; from < to; ++from)
        out += char16_t((unsigned char)*from);
}

// Pads with spaces up to width and never cuts. A width of -1, meaning none, gives a negative pad
// and so no padding.
void appendJustified(std::u16string &out, const std::u16string &text, int width, bool left)
{
    const int pad = width - int(text.size());
    if (pad > 0 && !left)
        out.append(size_t(pad), u' ');
    out += text;
    if (pad > 0 && left)
        out.append(size_t(pad), u' ');
}

enum Length { LenNone, LenHH, LenH, LenL, LenLL, LenBigL, LenJ, LenZ, LenT };

// A field width or precision: '*' takes the next argument (a negative one
// means none), digits are read (bounded against overflow), anything else is
// none (-1).
int formatNumber(const char *&p, va_list *args)
{
    if (*p == '*') {
        // The list comes by pointer, so an argument taken here is also consumed for the caller and
        // the next conversion reads the one after it.
        const int n = va_arg(*args, int);
        ++p;
        return n < 0 ? -1 : n;
    }
    if (*p < '0' || *p > '9')
        return -1;
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits are added only while n is below 100000000, so the result is at most 999999999 and
        // fits an int. The remaining digits are still skipped, or they would be read as the
        // conversion.
        if (n < 100000000)
            n = n * 10 + (*p - '0');
        ++p;
    }
    return n;
}

} // namespace

// Walks the format once: plain bytes are copied, and each escape is read as flags, width,
// precision, length and conversion letter, in that order. The letter and the length decide which
// type is taken from the arguments, so they must match what the caller passed.
CkuvString &CkuvString::vsprintf(const char *format, va_list ap)
{
    if (!format || !*format) {
        *this = fromLatin1("");
        return *this;
    }
    va_list args;
    // Working on a copy leaves the position in the caller's list alone, and a local va_list can be
    // passed by address to formatNumber.
    va_copy(args, ap);
    const P *cl = cLocale();
    // The output is collected apart, so the string keeps its old contents until the end and
    // arguments may point into them.
    std::u16string out;
    const char *p = format;
    while (*p) {
        if (*p != '%') {
            // Format bytes become units one by one, as Latin-1, whereas the text of a %s argument
            // is decoded as UTF-8.
            out += char16_t((unsigned char)*p++);
            continue;
        }
        // Remembers where the '%' stands, so an escape that cannot be converted can be copied as
        // written.
        const char *escape = p;
        ++p;
        if (*p == '\0') {
            out += u'%';
            break;
        }
        if (*p == '%') {
            out += u'%';
            ++p;
            continue;
        }
        unsigned flags = 0;
        // Flags may come in any order and repeat. A leading 0 is taken here, so "%05d" means zero
        // padding with width 5.
        for (;; ++p) {
            if (*p == '#')
                flags |= P::AlternateForm;
            else if (*p == '0')
                flags |= P::PadWithZeros;
            else if (*p == '-')
                flags |= P::AlignLeft;
            else if (*p == ' ')
                flags |= P::SpaceForPlus;
            else if (*p == '+')
                flags |= P::ShowPlus;
            else if (*p == '\'')
                flags |= P::GroupThousands;
            else
                break;
        }
        const int width = formatNumber(p, &args);
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = formatNumber(p, &args);
        }
        Length len = LenNone;
        switch (*p) {
        case 'h':
            ++p;
            len = LenH;
            if (*p == 'h') {
                ++p;
                len = LenHH;
            }
            break;
        case 'l':
            ++p;
            len = LenL;
            if (*p == 'l') {
                ++p;
                len = LenLL;
            }
            break;
        case 'L': ++p; len = LenBigL; break;
        case 'j': ++p; len = LenJ; break;
        case 'z':
        case 'Z': ++p; len = LenZ; break;
        case 't': ++p; len = LenT; break;
        default: break;
        }
        // The format ends inside an escape, which is then copied as it stands: "%5" gives "%5".
        if (*p == '\0') {
            appendLatin1(out, escape, p);
            break;
        }
        const char conv = *p++;
        std::u16string text;
        switch (conv) {
        case 'd':
        case 'i': {
            long long v;
            switch (len) {
            // Types smaller than int arrive promoted to int, so they are read as int and narrowed
            // afterwards: 300 with %hhd prints 44.
            case LenHH: v = static_cast<signed char>(va_arg(args, int)); break;
            case LenH: v = static_cast<short>(va_arg(args, int)); break;
            case LenL: v = va_arg(args, long); break;
            case LenLL:
            case LenBigL: v = va_arg(args, long long); break;
            case LenJ: v = static_cast<long long>(va_arg(args, intmax_t)); break;
            case LenZ: v = static_cast<long long>(va_arg(args, ssize_t)); break;
            case LenT: v = static_cast<long long>(va_arg(args, ptrdiff_t)); break;
            default: v = va_arg(args, int); break;
            }
            text = cl->longLongToU16(v, precision, 10, width, flags);
            break;
        }
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            unsigned long long v;
            switch (len) {
            // Narrowed after promotion as in the signed case: -1 passed to %hx prints ffff.
            case LenHH: v = static_cast<unsigned char>(va_arg(args, unsigned int)); break;
            case LenH: v = static_cast<unsigned short>(va_arg(args, unsigned int)); break;
            case LenL: v = va_arg(args, unsigned long); break;
            case LenLL:
            case LenBigL: v = va_arg(args, unsigned long long); break;
            case LenJ: v = static_cast<unsigned long long>(va_arg(args, uintmax_t)); break;
            case LenZ: v = va_arg(args, size_t); break;
            case LenT: v = static_cast<unsigned long long>(va_arg(args, ptrdiff_t)); break;
            default: v = va_arg(args, unsigned int); break;
            }
            // Octal for o, decimal for u, and hexadecimal for both x and X, which differ only in
            // the upper case flag.
            const int base = conv == 'o' ? 8 : conv == 'u' ? 10 : 16;
            text = cl->unsLongLongToU16(v, precision, base, width, flags | (conv == 'X' ? unsigned(P::UpperCase) : 0u));
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            // A float is promoted to double when passed, so it needs no case of its own. A long
            // double must be read with its own type and is then reduced to double.
            double v = len == LenBigL ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
            // Capital letters come 32 before the small ones: 'E' is 69 and 69 + 32 = 101 is 'e'.
            // The form is chosen by the small letter, and the capital only adds the upper case
            // flag.
            const char lower = conv >= 'a' ? conv : char(conv + 32);
            P::DoubleForm form = lower == 'e' ? P::ExponentNotation
                                 : lower == 'g' ? P::SignificantNotation
                                                : P::FixedNotation;
            text = cl->doubleToU16(v, precision, form, width, flags | (conv < 'a' ? unsigned(P::UpperCase) : 0u));
            break;
        }
        case 'c':
            // With l the argument is one 16-bit unit, otherwise one byte taken as Latin-1.
            text = char16_t(len == LenL ? kuint16(va_arg(args, unsigned int))
                                        : kuint16((unsigned char)va_arg(args, int)));
            break;
        case 's': {
            if (len == LenL) {
                // %ls expects 16-bit units ending in zero, not wchar_t, whose size depends on the
                // platform. A null pointer leaves the text empty.
                const kuint16 *s = va_arg(args, const kuint16 *);
                int n = 0;
                while (s && s[n] && (precision < 0 || n < precision))
                    ++n;
                if (s)
                    text.assign(reinterpret_cast<const char16_t *>(s), size_t(n));
            } else {
                const char *s = va_arg(args, const char *);
                // The argument is decoded whole before it is cut, so it must end in zero even if a
                // precision is given. The precision counts 16-bit units, not bytes: an é takes two
                // bytes in UTF-8 but counts as 1.
                CkuvString t = fromUtf8(s);
                int n = t.size();
                if (precision >= 0 && precision < n)
                    n = precision;
                text.assign(reinterpret_cast<const char16_t *>(t.unicode()), size_t(n));
            }
            break;
        }
        case 'p': {
            const void *ptr = va_arg(args, const void *);
            // Printed as a hexadecimal number with the alternate form always on, whatever flags
            // the format gives.
            text = cl->unsLongLongToU16(reinterpret_cast<uintptr_t>(ptr), precision, 16, width,
                                        flags | P::AlternateForm);
            break;
        }
        case 'n':
            // never written through: a format must not store into memory
            (void)va_arg(args, void *);
            // The argument has been taken all the same, so the conversions after it still get
            // theirs. Nothing is added to the output.
            continue;
        default:
            // Copies the escape without its last letter and steps back, so that letter is read
            // again as ordinary format text: "%5y" comes out unchanged, and in "%5%d" the second
            // '%' starts a proper %d.
            appendLatin1(out, escape, p - 1);
            --p;
            continue;
        }
        // Characters and strings get their width only here; the number conversions have also
        // passed it to the locale record.
        appendJustified(out, text, width, flags & P::AlignLeft);
    }
    va_end(args);
    *this = fromU16(out);
    return *this;
}

} // namespace Zarvik
