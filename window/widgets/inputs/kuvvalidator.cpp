/*
 * Judges text against an int range, a double range or a regular expression. The numeric checks
 * first run the text through localeCheck, which refuses characters the locale does not allow and
 * leaves a plain form in a buffer; the sign, parse and range tests then read that buffer. A number
 * out of range is Invalid only when the code concludes that further typing cannot bring it back.
 */
#include "window/widgets/inputs/kuvvalidator.h"

#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvlocale.h"
#include "kernel/text/kuvlocale_p.h"
#include "kernel/text/kuvstring.h"

#include <cmath>
#include <limits>

namespace Zarvik {

namespace {

// The locale's character check; buffer gets the plain ASCII form.
bool localeCheck(const std::string &input, CkuvLocale::NumberMode mode, int decimals, CkuvByteArray *buffer)
{
    // Made anew on each call, so a changed default locale counts from the next check on.
    const CkuvLocale locale;
    return locale.validateChars(CkuvString::fromStdString(input), mode, buffer, decimals, locale.numberOptions());
}

} // namespace

CkuvValidator::CkuvValidator(CkuvObject *parent) : CkuvObject(parent)
{
    // Constructors run base first and each overwrites this name, so the most derived class's name
    // is the one that stays.
    m_className = "CkuvValidator";
    storeherits("CkuvValidator");
}
CkuvValidator::~CkuvValidator() = default;
// Leaves the text alone; none of the three validators here overrides it.
void CkuvValidator::fixup(std::string &) const {}

// ------------------------------------------------------------ int validator

CkuvIntValidator::CkuvIntValidator(CkuvObject *parent)
    : CkuvIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), parent)
{
}

CkuvIntValidator::CkuvIntValidator(int bottom, int top, CkuvObject *parent)
    : CkuvValidator(parent), m_bottom(bottom), m_top(top)
{
    m_className = "CkuvIntValidator";
    storeherits("CkuvIntValidator");
}

CkuvIntValidator::~CkuvIntValidator() = default;

void CkuvIntValidator::setRange(int bottom, int top)
{
    m_bottom = bottom;
    m_top = top;
}

CkuvValidator::State CkuvIntValidator::validate(std::string &input, int &) const
{
    CkuvByteArray buffer;
    if (!localeCheck(input, CkuvLocale::IntegerNumber, -1, &buffer))
        return Invalid;
    if (buffer.isEmpty())
        return Intermediate;
    const char first = buffer.at(0);
    // Comes before the lone-sign test below: with a range of 0 to 99, "-" is Invalid at once and
    // not Intermediate. "-0" is refused as well.
    if (m_bottom >= 0 && first == '-')
        return Invalid;
    if (m_top < 0 && first == '+')
        return Invalid;
    if (buffer.size() == 1 && (first == '+' || first == '-'))
        return Intermediate;
    bool ok = false;
    const std::string plain(buffer.constData(), size_t(buffer.size()));
    // Parsing in 64 bits lets a number beyond int, such as 3000000000, reach the range test
    // instead of failing here.
    const long long value = CkuvLocalePrivate::bytearrayToLongLong(plain.c_str(), 10, &ok);
    if (!ok)
        return Invalid;
    if (value >= m_bottom && value <= m_top) {
        // The range test read the buffer, so the locale must still read the original text as an
        // int; if it cannot, the text stays Intermediate.
        CkuvLocale().toInt(CkuvString::fromStdString(input), &ok, 0);
        return ok ? Acceptable : Intermediate;
    }
    // With a range of 10 to 99, 5 is Intermediate since 50 may follow, and 100 is Invalid. With
    // -200 to 99, 100 stays Intermediate because -100 would fit. Negating a value that is not
    // negative cannot overflow.
    if (value >= 0)
        // A minus sign typed after the digits may still bring it in range.
        return value > m_top && -value < m_bottom ? Invalid : Intermediate;
    // More digits only move a negative number further down: with -99 to -10, -100 is Invalid,
    // while -5 may still become -50.
    return value < m_bottom ? Invalid : Intermediate;
}

// --------------------------------------------------------- double validator

CkuvDoubleValidator::CkuvDoubleValidator(CkuvObject *parent)
    : CkuvDoubleValidator(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 1000,
                          parent)
{
}

// Notation starts as scientific, so until setNotation changes it, an out-of-range number that
// passes the sign tests is Intermediate.
CkuvDoubleValidator::CkuvDoubleValidator(double bottom, double top, int decimals, CkuvObject *parent)
    : CkuvValidator(parent), m_bottom(bottom), m_top(top), m_decimals(decimals), m_notation(ScientificNotation)
{
    m_className = "CkuvDoubleValidator";
    storeherits("CkuvDoubleValidator");
}

CkuvDoubleValidator::~CkuvDoubleValidator() = default;

void CkuvDoubleValidator::setRange(double bottom, double top, int decimals)
{
    m_bottom = bottom;
    m_top = top;
    m_decimals = decimals;
}

CkuvValidator::State CkuvDoubleValidator::validate(std::string &input, int &) const
{
    CkuvByteArray buffer;
    const CkuvLocale::NumberMode mode =
        m_notation == ScientificNotation ? CkuvLocale::ScientificNumber : CkuvLocale::FixedNumber;
    if (!localeCheck(input, mode, m_decimals, &buffer))
        return Invalid;
    if (buffer.isEmpty())
        return Intermediate;
    if (m_bottom >= 0 && buffer.at(0) == '-')
        return Invalid;
    if (m_top < 0 && buffer.at(0) == '+')
        return Invalid;
    bool ok = false;
    const double value = buffer.toDouble(&ok);
    // Covers a lone sign too, which has no test of its own here as it has in the int validator.
    if (!ok)
        return Intermediate;
    if (value >= m_bottom && value <= m_top)
        return Acceptable;
    // An exponent can still shrink the number: with a top of 10, 500 may become 500e-2, which is
    // 5.
    if (m_notation == ScientificNotation)
        return Intermediate;
    // Standard notation: more integer digits than the wider bound has can
    // never come back into range.
    const double widest = std::max(std::fabs(m_bottom), std::fabs(m_top));
    // The cast below is defined only under this limit, 2 to the power 63. Writing the test negated
    // sends infinity and NaN this way too.
    if (!(widest < 9.223372036854776e18))
        return Intermediate;
    const long long n = static_cast<long long>(widest);
    // Bounds of 0 and 150.5 give n = 150, 3 digits and a limit of 999, so 200 is Intermediate and
    // 1000 is Invalid. Zero is set apart because its logarithm is not finite.
    const int digits = n == 0 ? 1 : int(std::log10(double(n))) + 1;
    const double limit = std::pow(10.0, digits) - 1;
    return std::fabs(value) > limit ? Invalid : Intermediate;
}

// ---------------------------------------------------------- regexp validator

CkuvRegExpValidator::CkuvRegExpValidator(CkuvObject *parent)
    : CkuvRegExpValidator(CkuvRegExp(CkuvString::fromLatin1(".*"), CkuvString::CaseSensitive,
                                     CkuvRegExp::RegularExpression),
                          parent)
{
}

CkuvRegExpValidator::CkuvRegExpValidator(const CkuvRegExp &rx, CkuvObject *parent) : CkuvValidator(parent), m_rx(rx)
{
    m_className = "CkuvRegExpValidator";
    storeherits("CkuvRegExpValidator");
}

CkuvRegExpValidator::~CkuvRegExpValidator() = default;

CkuvValidator::State CkuvRegExpValidator::validate(std::string &input, int &pos) const
{
    const CkuvString text = CkuvString::fromStdString(input);
    // Matching on a copy keeps the stored expression's match state alone.
    const CkuvRegExp rx(m_rx);
    if (rx.exactMatch(text))
        return Acceptable;
    // A failed match that still used up the whole text may be completed: for three digits, "12" is
    // Intermediate and "1x" is Invalid.
    if (rx.matchedLength() == text.size())
        return Intermediate;
    // Counted in units of the converted string, not in bytes of input.
    pos = text.size();
    return Invalid;
}

} // namespace Zarvik
