#pragma once
// Measurements of one font: ascent, descent, widths of characters and
// strings, bounding rectangles and the size of a text formatted into a
// rectangle. Measured with the painters' face and measurement cache, so a
// width here is the width the painter draws. GUI thread.

#include "kernel/kuvshareddata.h"
#include "kernel/text/kuvstring.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"

#include <vector>

namespace Zarvik {

class CkuvPainter;
class CkuvFontMetricsPrivate;

class KUV_EXPORT CkuvFontMetrics {
public:
    explicit CkuvFontMetrics(const CkuvFont &font);
    CkuvFontMetrics(const CkuvFontMetrics &other);
    CkuvFontMetrics &operator=(const CkuvFontMetrics &other);
    ~CkuvFontMetrics();

    bool operator==(const CkuvFontMetrics &other) const;
    bool operator!=(const CkuvFontMetrics &other) const { return !(*this == other); }

    const CkuvFont &font() const;

    int ascent() const;
    int descent() const;
    // ascent + descent - 1.
    int height() const;
    int leading() const;
    int lineSpacing() const;
    int maxWidth() const;
    int minLeftBearing() const { return 0; }
    int minRightBearing() const { return 0; }
    int leftBearing(CkuvChar c) const;
    int rightBearing(CkuvChar c) const;

    // The first len characters (all when len < 0) measured as one string.
    int width(const CkuvString &text, int len = -1) const;
    // 0 for a non-spacing mark.
    int width(CkuvChar c) const;
    // 0 outside the text and for a non-spacing mark.
    int charWidth(const CkuvString &text, int index) const;
    // The advance of each of count characters from `from`, the run turned
    // into glyphs once: the second half of a surrogate pair and a
    // non-spacing mark get 0, the pair's first half the pair's advance.
    void advances(const CkuvString &text, int from, int count, double *out) const;

    CkuvRect boundingRect(const CkuvString &text) const;
    CkuvRect boundingRect(CkuvChar c) const;
    // Where text lies when formatted into r by the alignment and text flags
    // (0x100 single line, 0x400 expand tabs, 0x800 show mnemonic, 0x1000
    // word wrap, 0x8000 hide mnemonic). Tab stops are not used.
    CkuvRect boundingRect(const CkuvRect &r, int flags, const CkuvString &text, int tabStops = 0,
                          int *tabArray = nullptr) const;
    CkuvSize size(int flags, const CkuvString &text, int tabStops = 0, int *tabArray = nullptr) const;

private:
    CkuvSharedDataPointer<CkuvFontMetricsPrivate> d;
};

// Lays text out in r by flags and gives its rectangle in brect; draws
// nothing (the painter argument is kept for callers that pass one).
KUV_EXPORT void kuv_format_text(const CkuvFont &font, const CkuvRectF &r, int flags, const CkuvString &text,
                                CkuvRectF *brect, int tabStops, int *tabArray, int tabArrayLength,
                                CkuvPainter *painter);

} // namespace Zarvik
