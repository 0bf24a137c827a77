#pragma once
// Registry internals and the factories of the built-in codecs.
//
// Hook for codecs kept in their own units: each unit defines its factory
// declared below, and kuvtextcodec.cpp names it in kuvBuiltinFactories (one
// line each, replacing the nullptr there). A null factory is skipped, so the
// registry keeps its order and names whether or not a unit has landed.

#include "kernel/codecs/kuvtextcodec.h"

namespace Zarvik {

// Codecs of the Latin and 8-bit tables (own units).
CkuvTextCodec *kuvCreateLaoCodec();
CkuvTextCodec *kuvCreateTsciiCodec();
CkuvTextCodec *kuvCreateIsciiCodec(int script);      // 0..8
CkuvTextCodec *kuvCreateSimpleTextCodec(int table);  // 0..29
CkuvTextCodec *kuvCreateLatin15Codec();
CkuvTextCodec *kuvCreateLatin1Codec();

// UTF codecs (kuvutfcodec.cpp).
CkuvTextCodec *kuvCreateUtf16Codec();
CkuvTextCodec *kuvCreateUtf16BECodec();
CkuvTextCodec *kuvCreateUtf16LECodec();
CkuvTextCodec *kuvCreateUtf8Codec();

// Factories of the built-in codecs, in the order of creation. An indexed
// factory is called for 0..count-1.
struct CkuvBuiltinCodecFactories {
    CkuvTextCodec *(*lao)();
    CkuvTextCodec *(*tscii)();
    CkuvTextCodec *(*iscii)(int);
    CkuvTextCodec *(*simple)(int);
    CkuvTextCodec *(*latin15)();
    CkuvTextCodec *(*latin1)();
};

// Name matching of codecForName: equal ignoring ASCII case, or equal letters
// and digits ignoring case with everything else skipped.
KUV_EXPORT bool kuvCodecNameMatch(const CkuvByteArray &stored, const CkuvByteArray &requested);

// Test hook: the locale codec chosen from the C locale name and L (the value
// of LC_ALL, LC_CTYPE or LANG); the Russian probe switches LC_CTYPE for a moment.
KUV_EXPORT CkuvTextCodec *kuvChooseLocaleCodec(const char *cLocale, const char *lValue);

} // namespace Zarvik
