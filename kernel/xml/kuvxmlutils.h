#pragma once
// Character classes and small productions of XML 1.0, tested on single
// UTF-16 units. The DOM checks and repairs the names and data it creates
// with them; the reader has its own, coarser name classes.

#include "kernel/text/kuvchar.h"
#include "kernel/kuvglobal.h"
#include "kernel/text/kuvstring.h"

namespace Zarvik {

// One range of codes, both ends inclusive.
struct CkuvXmlCharRange {
    kuint16 min;
    kuint16 max;
};

class KUV_EXPORT CkuvXmlUtils {
public:
    // Whether c lies in one of the sorted, disjoint ranges [begin, end).
    static bool rangeContains(const CkuvXmlCharRange *begin, const CkuvXmlCharRange *end, CkuvChar c);
    static bool isBaseChar(CkuvChar c);
    static bool isIdeographic(CkuvChar c);
    static bool isCombiningChar(CkuvChar c);
    static bool isDigit(CkuvChar c);
    static bool isExtender(CkuvChar c);
    static bool isLetter(CkuvChar c);
    static bool isNameChar(CkuvChar c);
    // A legal character of one unit; surrogates and the two end markers are not.
    static bool isChar(CkuvChar c);
    static bool isEncName(CkuvString encName);
    static bool isPublicID(CkuvString candidate);
    static bool isNCName(CkuvString ncName);
};

} // namespace Zarvik
