// Number engine of the locale records: integers and doubles to locale text,
// locale text to C text, and C text to numbers. Independent of the process
// locale: machine data reads the same under any environment.

#include "kernel/text/kuvlocale_p.h"

#include <cerrno>
#include <charconv>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstring>

namespace Zarvik {

namespace {

// Short name through which the free helpers below reach the flag constants and symbol fields of
// the private class; the member functions further down are defined through it too.
typedef CkuvLocalePrivate P;

// Changes a to z only, so an exponent symbol outside that range gains no second accepted form in
// the readers.
inline kuint16 upperAscii(kuint16 c) { return c >= 'a' && c <= 'z' ? kuint16(c - 32) : c; }

// Compares codes directly, where std::isspace would follow the C locale; tab to carriage return is
// the range 9 to 13.
inline bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// White space of UTF-16 text (Unicode White_Space).
inline bool isSpace16(char16_t c)
{
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r');
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
        || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Digits of value, most significant first; 0 gives nothing.
void qulltoa(char16_t *&p, unsigned long long value, int base, char16_t zero)
{
    // p points one past the end of the buffer and moves backwards
    while (value != 0) {
        // Remainders come out lowest digit first, hence the backward writing. A 64-bit value in
        // base 2 takes 64 units, which the 65-unit buffers of the callers hold.
        int c = int(value % unsigned(base));
        value /= unsigned(base);
        // Locale digits apply to base 10 alone; the other bases stay ASCII.
        if (base == 10 && zero != u'0')
            *--p = char16_t(zero + c);
        else
            *--p = char16_t(c < 10 ? u'0' + c : u'a' + c - 10);
    }
}

void toUpperAscii(std::u16string &s)
{
    for (char16_t &c : s)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
}

void insertGroups(std::u16string &s, int end, char16_t group)
{
    // Goes from right to left so that an insertion does not shift a position still to be visited:
    // 1234567 with end 7 gets separators at 4 and then at 1, giving 1,234,567. The test i > 0
    // keeps a separator from standing before the first digit.
    for (int i = end - 3; i > 0; i -= 3)
        s.insert(size_t(i), 1, group);
}

// Common tail of the integer writers, from the digit text on.
std::u16string finishInteger(const P *d, std::u16string num, bool negative, bool precisionGiven, int precision,
                             int base, int width, unsigned flags, bool nonZero)
{
    const char16_t zeroChar = base == 10 ? char16_t(d->zero) : u'0';
    // qulltoa writes nothing for 0, so this padding supplies its digit: the callers turn precision
    // -1 into 1 and get "0", while an explicit 0 leaves the text empty. Separators already
    // inserted count towards the length.
    if (int(num.size()) < precision)
        num.insert(0, size_t(precision - int(num.size())), zeroChar);
    // Comes after the precision padding, because a zero added there already serves as the octal
    // mark. An empty text gets the mark too, so zero with precision 0 still prints a 0.
    if (base == 8 && (flags & P::AlternateForm) && (num.empty() || num[0] != u'0'))
        num.insert(0, 1, u'0');
    const bool hexPrefix = base == 16 && (flags & P::AlternateForm) && nonZero;
    // An explicit precision or left alignment switches zero padding off. Width has no other use
    // here: no blanks are added, and a text shorter than width is returned as it is.
    if ((flags & P::PadWithZeros) && !(flags & P::AlignLeft) && !precisionGiven) {
        int pad = width - int(num.size());
        // The sign and prefix are inserted later but count towards width, so their room is
        // reserved now. With width 8, -42 gets 8 - 2 - 1 = 5 zeros and ends as -0000042.
        if (negative || (flags & (P::ShowPlus | P::SpaceForPlus)))
            --pad;
        if (hexPrefix)
            pad -= 2;
        if (pad > 0)
            num.insert(0, size_t(pad), zeroChar);
    }
    // The prefix goes in after the zeros and before the sign, which gives the order sign, 0x,
    // zeros, digits.
    if (hexPrefix)
        num.insert(0, u"0x");
    if (negative)
        num.insert(0, 1, char16_t(d->minus));
    else if (flags & P::ShowPlus)
        num.insert(0, 1, u'+');
    else if (flags & P::SpaceForPlus)
        num.insert(0, 1, u' ');
    // Runs after the prefix is in place, so 0x becomes 0X along with the hex digits.
    if (flags & P::UpperCase)
        toUpperAscii(num);
    return num;
}

// An unsupported base falls back to 10 here, whereas parseInteger refuses it.
inline int validBase(int base) { return base >= 2 && base <= 36 ? base : 10; }

// Correctly rounded decimal digits of v >= 0 (no trailing zeros) and the
// point position. mode 2: ndigits significant digits; mode 3: ndigits after
// the point. The digits are left in buf; the result points at the first.
const char *doubleDigits(double v, int mode, int ndigits, char *buf, size_t cap, int &length, int &point)
{
    // Zero has no leading nonzero digit to locate. Digit 0 with the point after it makes
    // exponentForm print exponent 0.
    if (v == 0) {
        buf[0] = '0';
        length = 1;
        point = 1;
        return buf;
    }
    char *first;
    char *end;
    if (mode == 2) {
        // d.ddde+xx: the leading digit moves next to the others
        std::to_chars_result r = std::to_chars(buf, buf + cap, v, std::chars_format::scientific, ndigits - 1);
        char *e = buf;
        while (e < r.ptr && *e != 'e')
            ++e;
        // Reading starts at e + 2 to step over the letter and the sign, which to_chars writes for
        // positive exponents too.
        int exp = 0;
        for (const char *q = e + 2; q < r.ptr; ++q)
            exp = exp * 10 + (*q - '0');
        if (e[1] == '-')
            exp = -exp;
        // The digits stand for 0.DIGITS times ten to the power of point. 1234.5 with three digits
        // is written 1.23e+03, so the exponent is 3, point is 4 and the digits are 123.
        point = exp + 1;
        // Copying the leading digit over the point makes the digits contiguous from buf + 1. A
        // text such as 5e+00 has no point and needs no move.
        if (e - buf > 1) {
            buf[1] = buf[0];
            first = buf + 1;
        } else {
            first = buf;
        }
        end = e;
    } else {
        // iii.fff: the integer part moves right over the point
        std::to_chars_result r = std::to_chars(buf, buf + cap, v, std::chars_format::fixed, ndigits);
        char *dot = buf;
        while (dot < r.ptr && *dot != '.')
            ++dot;
        point = int(dot - buf);
        if (dot < r.ptr) {
            std::memmove(buf + 1, buf, size_t(dot - buf));
            first = buf + 1;
        } else {
            first = buf;
        }
        end = r.ptr;
        // Each leading zero dropped moves the point one place left. 0.05 with three decimals is
        // written 0.050: the digits 0050 with point 1 become 50 with point -1, and the trailing
        // zero goes below.
        while (first < end && *first == '0') {
            ++first;
            --point;
        }
        // Everything was rounded away, as with 0.001 at two decimals. The result takes the same
        // shape as for v == 0, so the forms need no separate case.
        if (first == end) {
            buf[0] = '0';
            length = 1;
            point = 1;
            return buf;
        }
    }
    // At least one digit is kept. Zeros dropped here are not lost, since digitAt supplies zeros
    // past length: 100 is held as digit 1 with point 3.
    while (end - first > 1 && end[-1] == '0')
        --end;
    length = int(end - first);
    return first;
}

// The body of a double (digits, point, grouping, exponent) written left to
// right into out, which holds at least bodyCapacity() units; returns the length.
struct DoubleBody {
    const P *d;
    // Borrowed from the buffer that doubleDigits filled, which must outlive this object.
    const char *digits; // ASCII digits, no trailing zeros
    int length;
    // Place of the decimal point counted from the first digit; 0.05 has -1, 0.5 has 0 and 5 has 1.
    int point;

    char16_t digitAt(int k, int lead) const
    {
        // The first lead positions are zeros in front of the digits. Positions before the first
        // digit or past the last give the locale's zero, so the forms can run on to any precision.
        k -= lead;
        return char16_t(d->zero + (k >= 0 && k < length ? digits[k] - '0' : 0));
    }

    // Units the decimal form needs at most (digits, padding, separators, point).
    static int capacity(int length, int point, int precision)
    {
        const int lead = point < 0 ? -point : 0;
        const int intDigits = point > 0 ? point : 0;
        // The constant leaves room for the point, a zero before it, and the exponent symbol, sign
        // and digits. Both forms write without checking bounds, so this must remain an upper limit
        // for each of them.
        return lead + length + intDigits + precision + intDigits / 3 + 32;
    }

    int decimalForm(char16_t *out, int precision, int mode, bool showPoint, bool grouping) const
    {
        // a negative point means leading zeros after the decimal point
        const int lead = point < 0 ? -point : 0;
        const int pos = point > 0 ? point : 0;
        // total counts the digit positions on both sides of the point, pos those to its left. For
        // 0.05 with three decimals, lead is 1 and total grows from 2 to 3, which prints 0.050.
        int total = lead + length;
        // Brings back integer zeros that doubleDigits stripped: digit 1 with point 3 needs three
        // positions to print 100.
        if (pos > total)
            total = pos;
        if (mode == P::PrecisionDecimals && total - pos < precision)
            total = pos + precision;
        else if (mode == P::PrecisionSignificant && total < precision)
            total = precision;
        char16_t *o = out;
        if (pos == 0)
            *o++ = char16_t(d->zero);
        for (int k = 0; k < pos; ++k) {
            // Counts from the point, not from the left: with seven integer digits the separators
            // go before k = 1 and k = 4.
            if (grouping && k > 0 && (pos - k) % 3 == 0)
                *o++ = char16_t(d->group);
            *o++ = digitAt(k, lead);
        }
        // Without showPoint the point appears only if a digit follows it.
        if (showPoint || pos < total)
            *o++ = char16_t(d->decimal);
        for (int k = pos; k < total; ++k)
            *o++ = digitAt(k, lead);
        return int(o - out);
    }

    int exponentForm(char16_t *out, int precision, int mode, bool showPoint) const
    {
        int total = length;
        // One digit stands before the point, so precision decimals take precision + 1 digits.
        // PrecisionTrimmed matches neither branch and keeps just the digits there are.
        if (mode == P::PrecisionDecimals && total < precision + 1)
            total = precision + 1;
        else if (mode == P::PrecisionSignificant && total < precision)
            total = precision;
        char16_t *o = out;
        *o++ = digitAt(0, 0);
        if (showPoint || total > 1)
            *o++ = char16_t(d->decimal);
        for (int k = 1; k < total; ++k)
            *o++ = digitAt(k, 0);
        // sign and at least two digits, as longLongToString(point - 1, 2, 10, -1, ShowPlus)
        *o++ = char16_t(d->exponential);
        // One digit stands left of the point in this form, hence the 1: digits 123 with point 4
        // print as 1.23e+03.
        const int exp = point - 1;
        *o++ = exp < 0 ? char16_t(d->minus) : u'+';
        unsigned a = unsigned(exp < 0 ? -exp : exp);
        char16_t tmp[12];
        int n = 0;
        // The body runs at least once so that exponent 0 yields a digit. The digits gather in tmp
        // lowest first and the last loop writes them out in reverse.
        do {
            tmp[n++] = char16_t(d->zero + a % 10);
            a /= 10;
        } while (a);
        if (n < 2)
            tmp[n++] = char16_t(d->zero);
        while (n)
            *o++ = tmp[--n];
        return int(o - out);
    }
};

// strtoull-style digits of text from p; sets *end past them.
bool parseDigits(const char *&p, int base, unsigned long long &value, bool &overflow)
{
    const char *start = p;
    value = 0;
    overflow = false;
    for (;; ++p) {
        int c = (unsigned char)*p, v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            v = c - 'A' + 10;
        else
            break;
        if (v >= base)
            break;
        // Tests before multiplying, as the product itself would wrap. In base 10,
        // 1844674407370955161 may still take a 5 but not a 6. After an overflow the scan goes on,
        // so p ends past the whole digit run.
        if (value > (ULLONG_MAX - unsigned(v)) / unsigned(base))
            overflow = true;
        else
            value = value * unsigned(base) + unsigned(v);
    }
    // Tells a missing number from a written 0, which both leave value at 0.
    return p != start;
}

// Shared front of the integer parsers: white space, sign, base prefix, digits,
// and nothing after them. An empty or digitless text fails.
bool parseInteger(const char *text, int base, bool allowMinus, unsigned long long &magnitude, bool &negative)
{
    magnitude = 0;
    negative = false;
    // Base 0 asks for detection from the prefix; 1, negative bases and those above 36 fail.
    if (!text || (base != 0 && (base < 2 || base > 36)))
        return false;
    const char *p = text;
    while (isAsciiSpace(*p))
        ++p;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        if (negative && !allowMinus)
            return false;
        ++p;
    }
    auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    // The prefix counts only if a hex digit follows. A bare "0x" therefore reads as the digit 0
    // with x left over, and fails at the end check.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isHex(p[2])) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        // A leading 0 selects octal, so "010" gives 8 and "08" fails on the 8 left over.
        base = p[0] == '0' ? 8 : 10;
    }
    bool overflow;
    if (!parseDigits(p, base, magnitude, overflow))
        return false;
    // Trailing white space fails as well, although leading white space was skipped.
    if (*p != '\0' || overflow)
        return false;
    return true;
}

} // namespace

// ------------------------------------------------------------------ writers

std::u16string P::longLongToU16(long long value, int precision, int base, int width, unsigned flags) const
{
    base = validBase(base);
    bool precisionGiven = true;
    // Notes whether a precision was given before replacing -1, because finishInteger zero-pads to
    // width only without one.
    if (precision == -1) {
        precision = 1;
        precisionGiven = false;
    }
    bool negative = false;
    unsigned long long magnitude;
    if (base == 10) {
        negative = value < 0;
        // Negating in unsigned arithmetic also covers the smallest long long, whose magnitude has
        // no signed counterpart.
        magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    } else {
        // Other bases show the two's complement bits without any sign: -1 in base 16 gives sixteen
        // f digits.
        flags &= ~unsigned(ShowPlus | SpaceForPlus);
        magnitude = static_cast<unsigned long long>(value);
    }
    char16_t buf[65];
    char16_t *p = buf + 65;
    qulltoa(p, magnitude, base, char16_t(zero));
    std::u16string num(p, size_t(buf + 65 - p));
    if (base == 10 && (flags & GroupThousands) && num.size() >= 4)
        insertGroups(num, int(num.size()), char16_t(group));
    return finishInteger(this, std::move(num), negative, precisionGiven, precision, base, width, flags, value != 0);
}

std::u16string P::unsLongLongToU16(unsigned long long value, int precision, int base, int width,
                                   unsigned flags) const
{
    base = validBase(base);
    bool precisionGiven = true;
    if (precision == -1) {
        precision = 1;
        precisionGiven = false;
    }
    // Unsigned values take neither a plus nor a blank, in base 10 too, unlike longLongToU16.
    flags &= ~unsigned(ShowPlus | SpaceForPlus);
    char16_t buf[65];
    char16_t *p = buf + 65;
    qulltoa(p, value, base, char16_t(zero));
    std::u16string num(p, size_t(buf + 65 - p));
    if (base == 10 && (flags & GroupThousands) && num.size() >= 4)
        insertGroups(num, int(num.size()), char16_t(group));
    return finishInteger(this, std::move(num), false, precisionGiven, precision, base, width, flags, value != 0);
}

// Writes the text to dest and returns its length, or writes nothing there and returns minus the
// length needed if cap is too small. Sign, zero padding and body are sized first and copied last;
// the body is built in a separate buffer. Width matters only for zero padding.
int P::doubleToUnits(char16_t *dest, int cap, double value, int precision, DoubleForm form, int width,
                     unsigned flags) const
{
    if (precision < 0)
        precision = 6;
    if (width < 0)
        width = 0;
    char16_t stackOut[512];
    std::u16string heapOut;
    char16_t *out = stackOut;
    int n = 0;
    char16_t sign = 0;
    int pad = 0;
    if (std::isinf(value) || std::isnan(value)) {
        const char16_t *text = std::isnan(value) ? u"nan" : u"inf";
        for (n = 0; n < 3; ++n)
            out[n] = text[n];
        // a negative infinity takes the minus and no other sign; neither is zero-padded
        if (std::isinf(value) && value < 0)
            sign = char16_t(minus);
        else if (flags & ShowPlus)
            sign = u'+';
        else if (flags & SpaceForPlus)
            sign = u' ';
    } else {
        // The digits come from integer arithmetic on the bits of the value
        // (to_chars), so the caller's floating-point flags and traps stay
        // untouched without saving the environment around the call.
        const double mag = std::fabs(value);
        // Exponent form needs one digit more than its decimals, for the one before the point. The
        // significant form has precision digits in all, raised to 1 below if precision is 0.
        int ndigits = form == FixedNotation ? precision : form == ExponentNotation ? precision + 1 : precision;
        if (form != FixedNotation) {
            if (ndigits < 1)
                ndigits = 1;
            if (ndigits > 800) // a double has fewer significant decimal digits
                ndigits = 800;
        } else if (ndigits > 1100) { // the exact expansion ends before this
            // The limits bound what buf must hold: at most 309 integer digits, a point and 1100
            // decimals make 1410 characters. The forms still receive the full precision and fill
            // the rest with zeros.
            ndigits = 1100;
        }
        char buf[1500];
        int length, point;
        const char *digits = doubleDigits(mag, form == FixedNotation ? 3 : 2, ndigits, buf, sizeof buf, length, point);

        const DoubleBody body = {this, digits, length, point};
        // The largest double with six decimals needs 309 + 309 + 6 + 103 + 32 = 759 units, more
        // than stackOut has, and so goes to the heap.
        const int bodyCap = DoubleBody::capacity(length, point, precision);
        if (bodyCap > int(sizeof stackOut / sizeof stackOut[0])) {
            heapOut.resize(size_t(bodyCap));
            out = &heapOut[0];
        }
        const bool showPoint = flags & AlternateForm;
        switch (form) {
        case FixedNotation:
            n = body.decimalForm(out, precision, PrecisionDecimals, showPoint, flags & GroupThousands);
            break;
        case ExponentNotation:
            n = body.exponentForm(out, precision, PrecisionDecimals, showPoint);
            break;
        case SignificantNotation: {
            // Trailing zeros stay stripped unless the alternate form asks for them.
            const int mode = showPoint ? PrecisionSignificant : PrecisionTrimmed;
            // With precision 6, 0.0001 has point -3 and stays decimal, while 0.00001 has point -4
            // and prints as 1e-05. 1000000 has one digit and point 7, above the precision, and
            // prints as 1e+06.
            if (length != point && (point < -3 || point > precision))
                n = body.exponentForm(out, precision, mode, showPoint);
            else
                n = body.decimalForm(out, precision, mode, showPoint, flags & GroupThousands);
            break;
        }
        }
        if (std::signbit(value) && value != 0) // no -0
            sign = char16_t(minus);
        else if (flags & ShowPlus)
            sign = u'+';
        else if (flags & SpaceForPlus)
            sign = u' ';
        // The zeros go between sign and body, so the sign takes its share of width. They carry no
        // separators, even with grouping on.
        if ((flags & PadWithZeros) && !(flags & AlignLeft))
            pad = width - n - (sign ? 1 : 0);
        if (pad < 0)
            pad = 0;
    }
    const int total = (sign ? 1 : 0) + pad + n;
    // The body has at least one unit, so the negative answer cannot be mistaken for a length of 0.
    if (total > cap)
        return -total;
    char16_t *o = dest;
    if (sign)
        *o++ = sign;
    for (int i = 0; i < pad; ++i)
        *o++ = char16_t(zero);
    const bool upper = flags & UpperCase;
    // Only the body is raised to upper case, which covers inf, nan and an ASCII exponent letter.
    for (int i = 0; i < n; ++i)
        *o++ = upper && out[i] >= u'a' && out[i] <= u'z' ? char16_t(out[i] - 32) : out[i];
    return total;
}

// Tries a stack buffer first. A negative result gives the exact size, so the second call, with the
// same arguments, fits.
std::u16string P::doubleToU16(double value, int precision, DoubleForm form, int width, unsigned flags) const
{
    char16_t buf[256];
    int n = doubleToUnits(buf, 256, value, precision, form, width, flags);
    if (n >= 0)
        return std::u16string(buf, size_t(n));
    std::u16string big(size_t(-n), u'\0');
    doubleToUnits(&big[0], -n, value, precision, form, width, flags);
    return big;
}

// ------------------------------------------------------------------ readers

bool P::numberToCLocale(const char16_t *text, int length, GroupSeparatorMode mode, std::string *out) const
{
    // Cleared at the start; a later failure can leave partial text in out, so callers must go by
    // the return value.
    out->clear();
    int i = 0;
    while (i < length && isSpace16(text[i]))
        ++i;
    // Empty or blank text is no number.
    if (i == length)
        return false;
    const bool nbspGroup = group == 0xA0;
    for (; i < length; ++i) {
        const char16_t c = text[i];
        char ch = 0;
        // Symbols are compared in a fixed order and the first match wins, so the locale's own
        // symbols come before the plain letters. Letters are lowered, which lets INF or NaN reach
        // bytearrayToDouble in the spelling it knows.
        if (c >= zero && c <= zero + 9)
            ch = char('0' + (c - zero));
        else if (c == u'+')
            ch = '+';
        else if (c == minus)
            ch = '-';
        else if (c == decimal)
            ch = '.';
        else if (c == group || (nbspGroup && c == u' '))
            ch = ',';
        else if (c == exponential || c == upperAscii(exponential))
            ch = 'e';
        else if (c == list)
            ch = ';';
        else if (c == percent)
            ch = '%';
        else if (c >= u'A' && c <= u'Z')
            ch = char(c + 32);
        else if (c >= u'a' && c <= u'z')
            ch = char(c);
        // The first character that cannot be translated ends the number; the loop below allows
        // nothing but white space from there on.
        if (!ch)
            break;
        *out += ch;
    }
    for (; i < length; ++i)
        if (!isSpace16(text[i]))
            return false;

    // In the other modes separators stay in out as commas, which the number parsers then refuse.
    // Text without separators needs no position check, so 1234 passes in every mode.
    if (mode != GroupsAccepted || out->find(',') == std::string::npos)
        return true;

    // Separators must stand between digits, every third digit left of the point.
    std::string &s = *out;
    const int l = int(s.size());
    int point = -1, expPos = -1;
    for (int k = 0; k < l; ++k) {
        const char c = s[k];
        if (c == ',') {
            if (k == 0 || k == l - 1 || s[k - 1] < '0' || s[k - 1] > '9' || s[k + 1] < '0' || s[k + 1] > '9')
                return false;
        } else if (c == '.') {
            if (point != -1 || expPos != -1)
                return false;
            point = k;
        } else if ((c == 'e' || c == 'E') && expPos == -1) {
            expPos = k;
        }
    }
    // Without a point, the integer part ends at the exponent or at the end of the text.
    if (point == -1)
        point = expPos != -1 ? expPos : l;
    std::string result;
    result.reserve(size_t(l));
    for (int k = 0; k < l; ++k) {
        const char c = s[k];
        // Three digits and a separator make a step of four. In 1,234.5 the point is at 5 and the
        // comma at 1, a distance of 4. In 1,2345 the comma is at distance 5 and fails.
        const int distance = point - k;
        if (c == ',') {
            if (distance < 0 || distance % 4 != 0)
                return false;
            continue;
        }
        // a leading sign is no missing separator
        const bool sign = k == 0 && (c == '-' || c == '+');
        // A digit where a separator belongs means one was left out: in 1234,567 the 1 is at
        // distance 8. In -123,456 the minus stands there, hence the exception.
        if (distance > 0 && distance % 4 == 0 && !sign)
            return false;
        result += c;
    }
    s.swap(result);
    return true;
}

// Checks one character at a time and copies the C form to out without separators. It accepts the
// beginnings of numbers too: empty text, a lone sign or a trailing e pass, so true does not mean
// that out can be converted.
bool P::validateChars(const char16_t *text, int length, CkuvLocale::NumberMode mode, std::string *out,
                      int decimals, int options) const
{
    out->clear();
    bool seenPoint = false, seenExp = false, lastWasDigit = false, lastWasExp = false, expSign = false;
    int decimalDigits = 0;
    for (int i = 0; i < length; ++i) {
        const char c = digitToCLocale(CkuvChar(kuint16(text[i])));
        if (c >= '0' && c <= '9') {
            if (mode != CkuvLocale::IntegerNumber && seenPoint && !seenExp) {
                // Counts mantissa digits after the point only; -1 sets no limit.
                if (decimals != -1 && decimalDigits >= decimals)
                    return false;
                ++decimalDigits;
            }
            // Applies to the first exponent digit, with or without a sign before it, so 1e05 and
            // 1e+05 are refused and 1e10 passes.
            if ((options & CkuvLocale::RefuseExponentLeadingZero) && c == '0' && seenExp && !lastWasDigit)
                return false;
            *out += c;
            lastWasDigit = true;
            lastWasExp = false;
            continue;
        }
        // The flags describe the previous character. They are saved and cleared here, so each case
        // below sees what came just before it.
        const bool wasDigit = lastWasDigit;
        const bool wasExp = lastWasExp;
        lastWasDigit = false;
        lastWasExp = false;
        switch (c) {
        case '+':
        case '-':
            if (mode == CkuvLocale::ScientificNumber) {
                // A sign may open the text or directly follow the e; the other modes allow only
                // the first place.
                if (i != 0 && !(wasExp && !expSign))
                    return false;
                if (wasExp)
                    expSign = true;
            } else if (i != 0) {
                return false;
            }
            *out += c;
            break;
        case '.':
            if (mode == CkuvLocale::IntegerNumber || seenPoint)
                return false;
            seenPoint = true;
            *out += c;
            break;
        case 'e':
            if (mode != CkuvLocale::ScientificNumber || seenExp)
                return false;
            seenExp = true;
            lastWasExp = true;
            *out += c;
            break;
        case ',':
            // A separator must follow a digit, which refuses doubled ones, and cannot come after
            // the point. The spacing by threes is not checked here, as it is in numberToCLocale.
            if ((options & CkuvLocale::RefuseGroupSeparator) || !wasDigit || seenPoint)
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

// Accepts more than numberToCLocale: ASCII digits, the ASCII hyphen and U+2212 are understood
// whatever the locale's symbols. A result of 0 means no number character, and validateChars
// refuses it.
char P::digitToCLocale(CkuvChar ch) const
{
    const kuint16 c = ch.unicode();
    if (c >= zero && c <= zero + 9)
        return char('0' + (c - zero));
    if (c >= '0' && c <= '9')
        return char(c);
    if (c == '+')
        return '+';
    if (c == '-' || c == minus || c == 0x2212)
        return '-';
    if (c == decimal)
        return '.';
    if (c == group)
        return ',';
    if (c == exponential || c == upperAscii(exponential))
        return 'e';
    // A locale grouping with a no-break space also takes the ordinary blank.
    if (c == ' ' && group == 0xA0)
        return ',';
    return 0;
}

long long P::bytearrayToLongLong(const char *text, int base, bool *ok)
{
    unsigned long long magnitude;
    bool negative;
    bool good = parseInteger(text, base, true, magnitude, negative);
    // The negative side reaches one further: a magnitude of 2 to the 63rd is valid only with a
    // minus.
    if (good)
        good = negative ? magnitude <= 0x8000000000000000ULL : magnitude <= 0x7fffffffffffffffULL;
    if (ok)
        *ok = good;
    if (!good)
        return 0;
    // Negated while still unsigned, so that the smallest value causes no signed overflow.
    return negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
}

unsigned long long P::bytearrayToUnsLongLong(const char *text, int base, bool *ok)
{
    unsigned long long magnitude;
    bool negative;
    // Any minus is refused, even in "-0".
    bool good = parseInteger(text, base, false, magnitude, negative);
    if (ok)
        *ok = good;
    return good ? magnitude : 0;
}

double P::bytearrayToDouble(const char *text, bool *ok)
{
    if (ok)
        *ok = false;
    if (!text)
        return 0.0;
    // The words must match exactly, in lower case and without white space around them, since they
    // are compared before any is skipped.
    if (std::strcmp(text, "nan") == 0) {
        if (ok)
            *ok = true;
        return std::nan("");
    }
    if (std::strcmp(text, "+inf") == 0 || std::strcmp(text, "inf") == 0) {
        if (ok)
            *ok = true;
        return HUGE_VAL;
    }
    if (std::strcmp(text, "-inf") == 0) {
        if (ok)
            *ok = true;
        return -HUGE_VAL;
    }
    const char *p = text;
    while (isAsciiSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes neither a sign nor white space, and reads inf and nan
    // by itself; only digits and a point may start the number here
    if (!((*p >= '0' && *p <= '9') || *p == '.'))
        return 0.0;
    const char *end = p + std::strlen(p);
    double value = 0;
    std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
    // Fails on a malformed or out-of-range number and on text left after it, trailing blanks
    // included.
    if (r.ec != std::errc() || r.ptr != end || std::isinf(value))
        return 0.0;
    // Looks at the mantissa alone, so 0e5 is accepted as zero while a nonzero digit before the
    // exponent reveals an underflow.
    if (value == 0) {
        // an underflow to zero fails; a written zero does not
        for (const char *q = p; q < end && *q != 'e' && *q != 'E'; ++q)
            if (*q >= '1' && *q <= '9')
                return 0.0;
    }
    if (ok)
        *ok = true;
    // The sign is applied last, so "-0" gives negative zero.
    return negative ? -value : value;
}

} // namespace Zarvik
