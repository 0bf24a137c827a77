#pragma once
// The Unicode 4.0 character database compiled into the kernel: properties,
// simple case mappings, decompositions, compositions, scripts and normalisation.

#include "kernel/text/kuvchar.h"
#include "kernel/text/kuvstring.h"

namespace Zarvik {

class KUV_EXPORT CkuvTextUnicodeTables {
public:
    // Shaping scripts of the text layout (BMP only).
    enum Script {
        Common = 0, Hebrew, Arabic, Syriac, Thaana, Devanagari, Bengali, Gurmukhi, Gujarati,
        Oriya, Tamil, Telugu, Kannada, Malayalam, Sinhala, Thai, Lao, Tibetan, Myanmar,
        Hangul, Khmer, Inherited
    };

    // Every lookup takes a code point 0..U+10FFFF; larger values behave as
    // unassigned code points.
    static CkuvChar::Category category(kuint32 ucs4);
    static unsigned char combiningClass(kuint32 ucs4);
    static CkuvChar::Direction direction(kuint32 ucs4);
    static CkuvChar::Joining joining(kuint32 ucs4);
    static CkuvChar::UnicodeVersion unicodeVersion(kuint32 ucs4);
    static CkuvChar::LineBreakClass lineBreakClass(kuint32 ucs4);
    static int digitValue(kuint32 ucs4);
    static bool mirrored(kuint32 ucs4);
    static kuint32 mirroredChar(kuint32 ucs4);
    static kuint32 lower(kuint32 ucs4);
    static kuint32 upper(kuint32 ucs4);

    static CkuvString decomposition(kuint32 ucs4);
    static CkuvChar::Decomposition decompositionTag(kuint32 ucs4);
    // Canonical composition of a pair, or 0.
    static kuint16 ligature(kuint16 u1, kuint16 u2);

    static CkuvString normalize(const CkuvString &s, CkuvString::NormalizationForm form,
                                CkuvChar::UnicodeVersion version);
    static CkuvString normalize(const CkuvString &s, CkuvString::NormalizationForm form);

    static Script script(const CkuvChar &c);
};

} // namespace Zarvik
