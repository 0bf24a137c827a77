#pragma once
// Boyer-Moore-Horspool search for one fixed byte pattern in many arrays.

#include "kernel/text/kuvbytearray.h"

namespace Zarvik {

class CkuvByteArrayMatcherPrivate;

class KUV_EXPORT CkuvByteArrayMatcher {
public:
    CkuvByteArrayMatcher();
    explicit CkuvByteArrayMatcher(const CkuvByteArray &pattern);
    CkuvByteArrayMatcher(const CkuvByteArrayMatcher &other);
    CkuvByteArrayMatcher &operator=(const CkuvByteArrayMatcher &other);
    ~CkuvByteArrayMatcher();

    void setPattern(const CkuvByteArray &pattern);
    int indexIn(const CkuvByteArray &data, int from = 0) const;
    int indexIn(const char *data, int length, int from = 0) const;
    CkuvByteArray pattern() const { return p; }

private:
    [[maybe_unused]] CkuvByteArrayMatcherPrivate *d_ptr; // kept for the layout of the class
    CkuvByteArray p;
    kuint32 skiptable[256];
};

} // namespace Zarvik
