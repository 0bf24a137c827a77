/*
 * Declares the record that holds one locale's number symbols, together with the conversions that
 * use them and the tables it is looked up in. findLocale picks a record from locale_data through
 * locale_index; CkuvLocale then keeps the pointer and calls the conversions on it. Output goes
 * from a value to UTF-16 units and then to a CkuvString, while input goes from local text to C
 * text and then to the bytearray parsers.
 */
#pragma once
// The constant record behind CkuvLocale and every number conversion of the
// system. The engine works on UTF-16 buffers; the CkuvString members wrap it.

#include "kernel/text/kuvlocale.h"

#include <string>

namespace Zarvik {

struct KUV_EXPORT CkuvLocalePrivate {
    enum DoubleForm { ExponentNotation = 0, FixedNotation = 1, SignificantNotation = 2 };
    enum GroupSeparatorMode { GroupsRefused = 0, GroupsAccepted = 1 };
    enum PrecisionMode { PrecisionDecimals = 1, PrecisionSignificant = 2, PrecisionTrimmed = 3 };
    // Each flag is a separate bit, so they are combined with | and passed as a plain unsigned.
    enum Flags {
        NoFlags = 0,
        AlternateForm = 0x01,
        PadWithZeros = 0x02,
        AlignLeft = 0x04,
        SpaceForPlus = 0x08,
        ShowPlus = 0x10,
        GroupThousands = 0x20,
        UpperCase = 0x40
    };

    // The rows of locale_data fill these fields by position. Moving or inserting a field without
    // changing the table would put symbols in the wrong places, often with no compile error.
    kuint32 languageId;
    kuint32 countryId;
    kuint16 decimal;
    kuint16 group;
    kuint16 list;
    kuint16 percent;
    // The locale's digit zero as a UTF-16 unit: 0x0030 for ASCII digits, 0x0660 for Arabic-Indic
    // ones.
    kuint16 zero;
    kuint16 minus;
    kuint16 exponential;

    CkuvString longLongToString(long long value, int precision, int base, int width, unsigned flags) const;
    CkuvString unsLongLongToString(unsigned long long value, int precision, int base, int width,
                                   unsigned flags) const;
    CkuvString doubleToString(double value, int precision, DoubleForm form, int width, unsigned flags) const;

    char digitToCLocale(CkuvChar c) const;
    bool numberToCLocale(const CkuvString &text, GroupSeparatorMode mode, std::string *out) const;
    long long stringToLongLong(const CkuvString &text, int base, bool *ok, GroupSeparatorMode mode) const;
    unsigned long long stringToUnsLongLong(const CkuvString &text, int base, bool *ok,
                                           GroupSeparatorMode mode) const;
    double stringToDouble(const CkuvString &text, bool *ok, GroupSeparatorMode mode) const;

    // C text (machine data): never the environment's locale.
    static long long bytearrayToLongLong(const char *text, int base, bool *ok);
    static unsigned long long bytearrayToUnsLongLong(const char *text, int base, bool *ok);
    static double bytearrayToDouble(const char *text, bool *ok);

    CkuvString infinity() const;
    CkuvString nan() const;

    // The engine, on UTF-16 units.
    std::u16string longLongToU16(long long value, int precision, int base, int width, unsigned flags) const;
    std::u16string unsLongLongToU16(unsigned long long value, int precision, int base, int width,
                                    unsigned flags) const;
    std::u16string doubleToU16(double value, int precision, DoubleForm form, int width, unsigned flags) const;
    // Writes into dest (cap units); the length, or minus the length needed
    // when cap is too small.
    int doubleToUnits(char16_t *dest, int cap, double value, int precision, DoubleForm form, int width,
                      unsigned flags) const;
    bool numberToCLocale(const char16_t *text, int length, GroupSeparatorMode mode, std::string *out) const;
    bool validateChars(const char16_t *text, int length, CkuvLocale::NumberMode mode, std::string *out,
                       int decimals, int options) const;

    // The form of a printf-style format letter; an upper-case letter adds UpperCase.
    static DoubleForm formFromFormat(char format, unsigned *flags)
    {
        // flags is written only for an upper-case letter and must not be null then. 'E' is 69, and
        // 69 + 32 gives 'e', 101. Letters other than e and g, in either case, mean fixed notation.
        if (format >= 'A' && format <= 'Z') {
            *flags |= UpperCase;
            format = char(format + 32);
        }
        return format == 'e' ? ExponentNotation : format == 'g' ? SignificantNotation : FixedNotation;
    }

    static const CkuvLocalePrivate *c();
    // Never returns null: an unknown country gives the language's first record, an unknown
    // language the C record.
    static const CkuvLocalePrivate *findLocale(CkuvLocale::Language language, CkuvLocale::Country country);
};

// The tables (kuvlocaledata.cpp).
extern KUV_EXPORT const CkuvLocalePrivate locale_data[];
// The array sizes are not visible here, so users rely on LastLanguage, LastCountry or an end mark
// to stay within them.
extern const kuint32 locale_index[];
extern const char language_code_list[];
extern const char country_code_list[];
extern const char language_name_list[];
extern const kuint32 language_name_index[];
extern const char country_name_list[];
extern const kuint32 country_name_index[];

} // namespace Zarvik
