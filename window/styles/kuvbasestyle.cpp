/*
 * Gives styles their shared geometry and default drawing: placing text and images in rectangles,
 * mirroring for the layout direction, a grey palette, and the mapping between slider values and
 * pixels. drawItemPixmap places its image with alignedRect, which first settles the alignment
 * through visualAlignment. Direction 1 swaps left and right. Rectangle edges are inclusive, so a
 * width is right - left + 1.
 */
#include "window/styles/kuvbasestyle.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"

#include <cmath>
#include <string>

namespace Zarvik {

CkuvBaseStyle::CkuvBaseStyle() : CkuvObject(nullptr)
{
    m_className = "CkuvBaseStyle";
    storeherits("CkuvBaseStyle");
}

CkuvBaseStyle::~CkuvBaseStyle() = default;

void CkuvBaseStyle::polish(CkuvWidget *) {}
void CkuvBaseStyle::unpolish(CkuvWidget *) {}
void CkuvBaseStyle::polish(CkuvPalette &) {}
void CkuvBaseStyle::polish(CkuvApplication *) {}
void CkuvBaseStyle::unpolish(CkuvApplication *) {}

CkuvRect CkuvBaseStyle::itemTextRect(const CkuvFont &font, const CkuvRect &rect, int alignment, bool enabled,
                                     const std::string &text) const
{
    if (text.empty())
        return rect;
    CkuvRect result;
    if (rect.width() == 1 && rect.height() == 1) {
        // A 1x1 rectangle asks for the text's own size.
        const int w = CkuvPainter::textWidth(font, text);
        result = CkuvRect(rect.left(), rect.top(), w, font.fontSize());
    } else {
        const CkuvRectF br = CkuvPainter::textBounds(
            font, CkuvRectF(rect.left(), rect.top(), rect.width(), rect.height()), text, alignment);
        // Rounds to the nearest pixel, with halves going up for negative values too: -2.5 becomes
        // -2 and -2.6 becomes -3.
        const int l = int(std::floor(br.x() + 0.5));
        const int t = int(std::floor(br.y() + 0.5));
        const int w = int(std::floor(br.width() + 0.5));
        const int h = int(std::floor(br.height() + 0.5));
        result = CkuvRect::fromCoords(l, t, l + w - 1, t + h - 1);
    }
    // Makes room for the etched text, which drawItemText shifts one pixel right and down.
    if (!enabled && styleHint(HintEtchDisabledText)) {
        result.setRight(result.right() + 1);
        result.setBottom(result.bottom() + 1);
    }
    return result;
}

CkuvRect CkuvBaseStyle::itemPixmapRect(const CkuvRect &rect, int alignment, const CkuvImage &image) const
{
    int x = rect.left();
    int y = rect.top();
    const int w = image.width();
    const int h = image.height();
    // The half is cut off only at the end: an image 7 high in a rectangle from 10 to 29 gives
    // 16.5, so y is 16, where alignedRect gives 17.
    if (alignment & 0x80)
        y = int((rect.bottom() - y + 1) * 0.5 - h * 0.5 + y);
    else if (alignment & 0x40)
        y = rect.bottom() - h + 1;
    if (alignment & 2)
        x = rect.right() - w + 1;
    else if (alignment & 4)
        x = int((rect.right() - x + 1) * 0.5 - w * 0.5 + x);
    else if (!(alignment & 1))
        x = rect.right() - w + 1;
    return CkuvRect::fromCoords(x, y, x + w - 1, y + h - 1);
}

void CkuvBaseStyle::drawItemText(CkuvPainter *painter, const CkuvRect &rect, int alignment,
                                 const CkuvPalette &palette, bool enabled, const std::string &text, int textRole,
                                 bool rotate) const
{
    if (text.empty() || !painter)
        return;
    // A role outside this range keeps the painter's own colour. The changed font stays set on the
    // painter after the call.
    if (textRole >= 0 && textRole < NoRole) {
        CkuvFont f = painter->font();
        f.setColor(palette.brush(CkuvPalette::Current, textRole).color());
        painter->setFont(f);
    }
    if (!enabled && !styleHint(HintDitherDisabledText) && styleHint(HintEtchDisabledText)) {
        CkuvFont f = painter->font();
        f.setColor(palette.brush(CkuvPalette::Current, CkuvPalette::Light).color());
        painter->setFont(f);
        painter->drawText(CkuvRectF(rect.left() + 1, rect.top() + 1, rect.width(), rect.height()), text, alignment);
        return;
    }
    const CkuvRectF r(rect.left(), rect.top(), rect.width(), rect.height());
    if (rotate)
        painter->drawRotateText(r, text, alignment);
    else
        painter->drawText(r, text, alignment, nullptr);
}

void CkuvBaseStyle::drawItemPixmap(CkuvPainter *painter, const CkuvRect &rect, int alignment,
                                   const CkuvImage &image) const
{
    if (!painter || !image.isValid())
        return;
    // Cut to rect, so the target never reaches beyond it; with no overlap nothing is drawn.
    const CkuvRect ar = alignedRect(CkuvApplication::layoutDirection(), alignment, image.size(), rect) & rect;
    if (!ar.isValid())
        return;
    painter->drawImage(CkuvRectF(ar.left(), ar.top(), ar.width(), ar.height()), image, CkuvPainter::FillNone);
}

CkuvPalette CkuvBaseStyle::standardPalette() const
{
    const CkuvRgba button(240, 240, 240);
    const CkuvRgba dark = button.dark(200);
    CkuvPalette pal(CkuvRgba(0, 0, 0), button, button.light(150), dark, CkuvRgba(105, 105, 105), CkuvRgba(0, 0, 0),
                    CkuvRgba(255, 255, 255));
    // Only these four disabled roles are replaced; the disabled base takes the button's grey.
    pal.setBrush(CkuvPalette::Disabled, CkuvPalette::WindowText, CkuvBrush(dark));
    pal.setBrush(CkuvPalette::Disabled, CkuvPalette::Text, CkuvBrush(dark));
    pal.setBrush(CkuvPalette::Disabled, CkuvPalette::ButtonText, CkuvBrush(dark));
    pal.setBrush(CkuvPalette::Disabled, CkuvPalette::Base, CkuvBrush(CkuvRgba(240, 240, 240)));
    return pal;
}

CkuvRect CkuvBaseStyle::visualRect(int direction, const CkuvRect &bounding, const CkuvRect &logical)
{
    if (direction != 1)
        return logical;
    // The edges change places, which keeps the width: within 0 to 99, 10 to 29 becomes 70 to 89.
    return CkuvRect::fromCoords(bounding.left() + bounding.right() - logical.right(), logical.top(),
                                bounding.left() + bounding.right() - logical.left(), logical.bottom());
}

CkuvPoint CkuvBaseStyle::visualPos(int direction, const CkuvRect &bounding, const CkuvPoint &pos)
{
    if (direction != 1)
        return pos;
    return CkuvPoint(bounding.right() - pos.x(), pos.y());
}

int CkuvBaseStyle::visualAlignment(int direction, int alignment)
{
    if (!(alignment & 0x1f))
        alignment |= 1;
    // Bit 0x10 marks the side as settled, so a second call does not swap it back. With direction
    // 1, 0x81 becomes 0x92; centring (4) stays.
    if (!(alignment & 0x10) && (alignment & 3)) {
        alignment |= 0x10;
        if (direction == 1)
            alignment ^= 3;
    }
    return alignment;
}

CkuvRect CkuvBaseStyle::alignedRect(int direction, int alignment, const CkuvSize &size, const CkuvRect &rect)
{
    const int a = visualAlignment(direction, alignment);
    int x = rect.left();
    int y = rect.top();
    const int w = size.width();
    const int h = size.height();
    if (a & 0x80)
        y += (rect.bottom() - y + 1) / 2 - h / 2;
    else if (a & 0x40)
        y = rect.bottom() - h + 1;
    if (a & 2)
        x = rect.right() - w + 1;
    else if (a & 4)
        x += (rect.right() - x + 1) / 2 - w / 2;
    return CkuvRect::fromCoords(x, y, x + w - 1, y + h - 1);
}

int CkuvBaseStyle::sliderPositionFromValue(int min, int max, int value, int span, bool upsideDown)
{
    if (min >= max || value < min || span <= 0)
        return 0;
    // Beyond the maximum the handle rests at the maximum's end of the span.
    if (value > max)
        return upsideDown ? 0 : span;
    // Unsigned subtraction holds ranges wider than int: -2000000000 to 2000000000 gives
    // 4000000000.
    const unsigned int range = unsigned(max) - unsigned(min);
    const unsigned int p = upsideDown ? unsigned(max) - unsigned(value) : unsigned(value) - unsigned(min);
    // Large ranges drop 13 low bits and cut the fraction off: range 2097152, p 1048576 and span
    // 200 give 200 * 128 / 256 = 100. Smaller ranges are worked out in 32 bits below, so near
    // 1048576 the span must stay under 2048.
    if (range > 0x100000u)
        return int((long long)span * (p >> 13) / (range >> 13));
    const unsigned int s = unsigned(span);
    // Splitting off whole multiples of the range keeps the products small. Adding half the divisor
    // rounds: value 33 of 0 to 100 with span 250 gives 66 + 3400 / 200 = 83.
    if (s >= range)
        return int(p * (s / range) + (range + 2 * p * (s % range)) / (2 * range));
    return int((range + 2 * p * s) / (2 * range));
}

// Inverts sliderPositionFromValue, but a span shorter than the range loses values: 33 of 0 to 100
// goes to position 17 of 50, and 17 comes back as 34.
int CkuvBaseStyle::sliderValueFromPosition(int min, int max, int pos, int span, bool upsideDown)
{
    if (span <= 0 || pos <= 0)
        return upsideDown ? max : min;
    if (pos >= span)
        return upsideDown ? min : max;
    const unsigned int range = unsigned(max) - unsigned(min);
    const unsigned int s = unsigned(span);
    const unsigned int p = unsigned(pos);
    unsigned int t;
    if (range >= s)
        t = p * (range / s) + (s + 2 * p * (range % s)) / (2 * s);
    else
        t = (s + 2 * p * range) / (2 * s);
    // The unsigned sum wraps round to negative results: min -50 and t 34 give -16.
    return upsideDown ? int(unsigned(max) - t) : int(unsigned(min) + t);
}

} // namespace Zarvik
