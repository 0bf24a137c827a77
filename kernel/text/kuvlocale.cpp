/*
 * Turns locale names and language/country pairs into pointers to constant locale records, and
 * formats and parses numbers through them. A CkuvLocale holds such a pointer, and its toString and
 * toXxx methods pass their work to the record, whose CkuvString methods here wrap the UTF-16
 * engine. Parsing first rewrites the text as C number text and then reads it as 64-bit or double;
 * the narrower types are range-checked from that result. The shared default_d is filled from the
 * environment on first need unless setDefault has set it earlier.
 */
#include "kernel/text/kuvlocale.h"
#include "kernel/text/kuvlocale_p.h"

#include "kernel/text/kuvbytearray.h"

#include <cstdlib>

namespace Zarvik {

// Null means not chosen yet; defaultLocale() fills it in on first use, so no environment lookup
// happens during static initialization.
const CkuvLocalePrivate *CkuvLocale::default_d = nullptr;

namespace {

inline CkuvString fromU16(const std::u16string &s)
{
    return CkuvString(reinterpret_cast<const CkuvChar *>(s.data()), int(s.size()));
}

// The pointer carries no length, so callers pass size() beside it.
inline const char16_t *u16(const CkuvString &s) { return reinterpret_cast<const char16_t *>(s.unicode()); }

// Value of the first two-letter code equal to the two units, or -1.
int codeLookup(const char *list, kuint16 a, kuint16 b)
{
    // The scan ends at the NUL closing the list, so the list must hold whole pairs. The comparison
    // is exact, case included.
    for (int i = 0; list[2 * i]; ++i)
        if (kuint16((unsigned char)list[2 * i]) == a && kuint16((unsigned char)list[2 * i + 1]) == b)
            return i;
    return -1;
}

const CkuvLocalePrivate *defaultLocale()
{
    // system() builds its locale by name, and that constructor starts from the C record rather
    // than from here, so this cannot call itself again. The result is kept: later changes to the
    // environment do not alter the default.
    if (!CkuvLocale::default_d)
        CkuvLocale::default_d = CkuvLocale::system().d();
    return CkuvLocale::default_d;
}

} // namespace

// -------------------------------------------------------- CkuvLocalePrivate

CkuvString CkuvLocalePrivate::longLongToString(long long value, int precision, int base, int width,
                                               unsigned flags) const
{
    return fromU16(longLongToU16(value, precision, base, width, flags));
}

CkuvString CkuvLocalePrivate::unsLongLongToString(unsigned long long value, int precision, int base, int width,
                                                  unsigned flags) const
{
    return fromU16(unsLongLongToU16(value, precision, base, width, flags));
}

CkuvString CkuvLocalePrivate::doubleToString(double value, int precision, DoubleForm form, int width,
                                             unsigned flags) const
{
    // Short results are made on the stack. A negative n means they did not fit, as with 1e300 in
    // fixed notation, which has 301 digits before the decimal point; the string-returning engine
    // call then does the work again.
    char16_t buf[256];
    const int n = doubleToUnits(buf, 256, value, precision, form, width, flags);
    if (n >= 0)
        return CkuvString(reinterpret_cast<const CkuvChar *>(buf), n);
    return fromU16(doubleToU16(value, precision, form, width, flags));
}

bool CkuvLocalePrivate::numberToCLocale(const CkuvString &text, GroupSeparatorMode mode, std::string *out) const
{
    return numberToCLocale(u16(text), text.size(), mode, out);
}

long long CkuvLocalePrivate::stringToLongLong(const CkuvString &text, int base, bool *ok,
                                              GroupSeparatorMode mode) const
{
    std::string c;
    // Text that is no number in this locale stops here with 0 and ok false; ok may be null.
    if (!numberToCLocale(text, mode, &c)) {
        if (ok)
            *ok = false;
        return 0;
    }
    return bytearrayToLongLong(c.c_str(), base, ok);
}

unsigned long long CkuvLocalePrivate::stringToUnsLongLong(const CkuvString &text, int base, bool *ok,
                                                          GroupSeparatorMode mode) const
{
    std::string c;
    if (!numberToCLocale(text, mode, &c)) {
        if (ok)
            *ok = false;
        return 0;
    }
    return bytearrayToUnsLongLong(c.c_str(), base, ok);
}

double CkuvLocalePrivate::stringToDouble(const CkuvString &text, bool *ok, GroupSeparatorMode mode) const
{
    std::string c;
    if (!numberToCLocale(text, mode, &c)) {
        if (ok)
            *ok = false;
        return 0.0;
    }
    return bytearrayToDouble(c.c_str(), ok);
}

CkuvString CkuvLocalePrivate::infinity() const { return CkuvString::fromLatin1("inf"); }
CkuvString CkuvLocalePrivate::nan() const { return CkuvString::fromLatin1("nan"); }

// --------------------------------------------------------------- CkuvLocale

CkuvLocale::CkuvLocale() : localeData(defaultLocale()), options(0) {}

// Accepts names such as "de_CH.UTF-8": "de" gives the language, "CH" the country, and the rest is
// ignored. A name whose language cannot be read leaves the C record set here, not the default
// locale.
CkuvLocale::CkuvLocale(const CkuvString &name) : localeData(&locale_data[0]), options(0)
{
    const int len = name.size();
    const CkuvChar *u = name.unicode();
    if (len < 2)
        return;
    // A third character must be a separator, so "german" is not taken for "de" or any other
    // two-letter code.
    if (len != 2) {
        const kuint16 third = u[2].unicode();
        if (third != '.' && third != '_' && third != '@')
            return;
    }
    const int lang = codeLookup(language_code_list, u[0].unicode(), u[1].unicode());
    if (lang < 0)
        return;
    int cntry = 0;
    // The country counts only if it is exactly two letters long. "de_CHE" and "de_XX" both keep
    // country 0 and so get the first German record.
    if (len >= 5 && u[2].unicode() == '_') {
        if (len == 5 || u[5].unicode() == '.' || u[5].unicode() == '@') {
            cntry = codeLookup(country_code_list, u[3].unicode(), u[4].unicode());
            if (cntry < 0)
                cntry = 0;
        }
    }
    localeData = CkuvLocalePrivate::findLocale(Language(lang), Country(cntry));
}

CkuvLocale::CkuvLocale(Language language, Country country) : options(0)
{
    localeData = CkuvLocalePrivate::findLocale(language, country);
    // A language without records falls back to the default locale, unlike the name constructor,
    // which falls back to C. Asking for C itself must still give C, hence the second test.
    if (localeData == &locale_data[0] && language != C)
        localeData = defaultLocale();
}

// Affects locales built afterwards; existing ones keep the record they point to.
void CkuvLocale::setDefault(const CkuvLocale &locale) { default_d = locale.localeData; }

CkuvLocale CkuvLocale::system()
{
    // The first variable that is set decides, in the order LC_ALL, LC_NUMERIC, LANG.
    const char *name = std::getenv("LC_ALL");
    if (!name)
        name = std::getenv("LC_NUMERIC");
    if (!name)
        name = std::getenv("LANG");
    if (!name)
        name = "C";
    return CkuvLocale(CkuvString::fromLocal8Bit(name));
}

CkuvLocale::Language CkuvLocale::language() const { return Language(localeData->languageId); }
CkuvLocale::Country CkuvLocale::country() const { return Country(localeData->countryId); }

CkuvString CkuvLocale::name() const
{
    const Language l = language();
    if (l == C)
        return CkuvString::fromLatin1("C");
    // Both code lists hold two characters per entry, so German, 42, is read at offset 84. A locale
    // made from "de" is named "de_DE", since its record carries a country.
    CkuvString result = CkuvString::fromLatin1(language_code_list + 2 * l, 2);
    const Country c = country();
    if (c != DefaultCountry) {
        result += CkuvChar('_');
        result += CkuvString::fromLatin1(country_code_list + 2 * c, 2);
    }
    return result;
}

CkuvString CkuvLocale::languageToString(Language language)
{
    // The unsigned cast also catches negative values before they index the table.
    if (unsigned(language) > unsigned(LastLanguage))
        return CkuvString::fromLatin1("Unknown");
    return CkuvString::fromLatin1(language_name_list + language_name_index[language]);
}

CkuvString CkuvLocale::countryToString(Country country)
{
    if (unsigned(country) > unsigned(LastCountry))
        return CkuvString::fromLatin1("Unknown");
    return CkuvString::fromLatin1(country_name_list + country_name_index[country]);
}

CkuvString CkuvLocale::toString(long long value) const
{
    return localeData->longLongToString(value, -1, 10, -1, CkuvLocalePrivate::GroupThousands);
}

CkuvString CkuvLocale::toString(unsigned long long value) const
{
    return localeData->unsLongLongToString(value, -1, 10, -1, CkuvLocalePrivate::GroupThousands);
}

CkuvString CkuvLocale::toString(double value, char format, int precision) const
{
    unsigned flags = CkuvLocalePrivate::GroupThousands;
    // This must come before the conversion, as it may add UpperCase to flags: 'G' gives
    // significant notation with upper-case letters.
    CkuvLocalePrivate::DoubleForm form = CkuvLocalePrivate::formFromFormat(format, &flags);
    return localeData->doubleToString(value, precision, form, -1, flags);
}

namespace {

// A 64-bit parse narrowed to [lo, hi]; 0 and ok false outside.
template <typename T>
T narrowed(long long v, bool good, long long lo, long long hi, bool *ok)
{
    // Out-of-range values are refused, not wrapped: toShort on "40000" gives 0 with ok false, not
    // -25536.
    if (!good || v < lo || v > hi) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    return T(v);
}

template <typename T>
T narrowedU(unsigned long long v, bool good, unsigned long long hi, bool *ok)
{
    if (!good || v > hi) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    return T(v);
}

} // namespace

short CkuvLocale::toShort(const CkuvString &text, bool *ok, int base) const
{
    // good has no starting value, so the 64-bit parse has to set it on every path.
    bool good;
    long long v = toLongLong(text, &good, base);
    return narrowed<short>(v, good, -32768, 32767, ok);
}

unsigned short CkuvLocale::toUShort(const CkuvString &text, bool *ok, int base) const
{
    bool good;
    unsigned long long v = toULongLong(text, &good, base);
    return narrowedU<unsigned short>(v, good, 65535, ok);
}

int CkuvLocale::toInt(const CkuvString &text, bool *ok, int base) const
{
    bool good;
    long long v = toLongLong(text, &good, base);
    return narrowed<int>(v, good, -2147483647LL - 1, 2147483647LL, ok);
}

unsigned int CkuvLocale::toUInt(const CkuvString &text, bool *ok, int base) const
{
    bool good;
    unsigned long long v = toULongLong(text, &good, base);
    return narrowedU<unsigned int>(v, good, 4294967295ULL, ok);
}

long long CkuvLocale::toLongLong(const CkuvString &text, bool *ok, int base) const
{
    return localeData->stringToLongLong(text, base, ok, CkuvLocalePrivate::GroupsAccepted);
}

unsigned long long CkuvLocale::toULongLong(const CkuvString &text, bool *ok, int base) const
{
    return localeData->stringToUnsLongLong(text, base, ok, CkuvLocalePrivate::GroupsAccepted);
}

double CkuvLocale::toDouble(const CkuvString &text, bool *ok) const
{
    return localeData->stringToDouble(text, ok, CkuvLocalePrivate::GroupsAccepted);
}

float CkuvLocale::toFloat(const CkuvString &text, bool *ok) const
{
    bool good;
    double v = toDouble(text, &good);
    // The bounds are the largest finite float, so 1e39 and infinities are refused. A NaN fails
    // both comparisons and would pass through. Values too small for a float are not refused.
    if (!good || v > 3.4028234663852886e+38 || v < -3.4028234663852886e+38) {
        if (ok)
            *ok = false;
        return 0.0f;
    }
    if (ok)
        *ok = true;
    return float(v);
}

bool CkuvLocale::validateChars(const CkuvString &text, NumberMode mode, CkuvByteArray *out, int decimals,
                               NumberOptions opts) const
{
    std::string c;
    bool good = localeData->validateChars(u16(text), text.size(), mode, &c, decimals, int(opts));
    // out is replaced even when the check fails, so the return value alone tells whether the text
    // was accepted.
    if (out) {
        out->clear();
        out->append(c.data(), int(c.size()));
    }
    return good;
}

} // namespace Zarvik
