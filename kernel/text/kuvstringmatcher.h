#pragma once
// Boyer-Moore-Horspool search for one fixed pattern in many texts.

#include "kernel/text/kuvstring.h"

namespace Zarvik {

class CkuvStringMatcherPrivate;

class KUV_EXPORT CkuvStringMatcher {
public:
    CkuvStringMatcher();
    CkuvStringMatcher(const CkuvString &pattern, CkuvString::CaseSensitivity cs = CkuvString::CaseSensitive);
    CkuvStringMatcher(const CkuvStringMatcher &other);
    CkuvStringMatcher &operator=(const CkuvStringMatcher &other);
    ~CkuvStringMatcher();

    void setPattern(const CkuvString &pattern);
    void setCaseSensitivity(CkuvString::CaseSensitivity cs);
    int indexIn(const CkuvString &text, int from = 0) const;
    // The same over raw units, for callers that hold no string.
    int indexIn(const CkuvChar *text, int length, int from = 0) const;
    CkuvString pattern() const { return p; }
    CkuvString::CaseSensitivity caseSensitivity() const { return cs; }

private:
    [[maybe_unused]] CkuvStringMatcherPrivate *d_ptr; // kept for the layout of the class
    CkuvString p;
    CkuvString::CaseSensitivity cs;
    kuint32 skiptable[256];
};

} // namespace Zarvik
