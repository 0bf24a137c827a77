/*
 * Stores a text with its font, colour, border and background, and leaves measuring and painting of
 * the string to a text engine looked up by text and format. Setters for font, colour, pen and
 * brush also switch on the paint attribute that makes them count; otherwise the caller's defaults
 * or the painter's state apply. textSize() caches the engine's result, and heightForWidth(),
 * textSize() and draw() all correct for the engine's margins under MinimumLayout.
 */
#include "plot/scales/kuvplottext.h"
#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/scales/kuvplottextengine.h"

namespace Zarvik {

struct CkuvPlotText::PrivateData {
    int renderFlags = 0x84; // centred both ways
    CkuvString text;
    CkuvFont font;
    CkuvRgba color;
    double borderRadius = 0.0;
    CkuvPen borderPen = CkuvPen(KUV::NoLine);
    CkuvBrush backgroundBrush = CkuvBrush(KUV::NoBrush);
    int paintAttributes = 0;
    int layoutAttributes = 0;
    // Not owned: the destructor leaves it alone, and copies of a text share the same pointer.
    const CkuvPlotTextEngine *textEngine = nullptr;
};

// Remembers the last measured size and the font it was measured with. A negative size marks it as
// empty, so a text measuring 0 x 0 still counts as cached.
struct CkuvPlotText::LayoutCache {
    CkuvFont font;
    CkuvSizeF textSize = CkuvSizeF(-1, -1);
    void invalidate() { textSize = CkuvSizeF(-1, -1); }
    bool isValid() const { return textSize.width() >= 0 && textSize.height() >= 0; }
};

CkuvPlotText::CkuvPlotText(const CkuvString &text, int format)
    : d_data(new PrivateData), d_layoutCache(new LayoutCache)
{
    d_data->text = text;
    d_data->textEngine = textEngine(text, format);
}

// Copies the cache as well, so the new text need not be measured again for the same font.
CkuvPlotText::CkuvPlotText(const CkuvPlotText &other)
    : d_data(new PrivateData(*other.d_data)), d_layoutCache(new LayoutCache(*other.d_layoutCache))
{
}

CkuvPlotText::~CkuvPlotText()
{
    delete d_data;
    delete d_layoutCache;
}

// Assigns into the existing objects instead of replacing the pointers, so nothing is freed and
// self-assignment needs no test.
CkuvPlotText &CkuvPlotText::operator=(const CkuvPlotText &other)
{
    *d_data = *other.d_data;
    *d_layoutCache = *other.d_layoutCache;
    return *this;
}

bool CkuvPlotText::operator==(const CkuvPlotText &o) const
{
    const PrivateData &a = *d_data, &b = *o.d_data;
    // Engines are compared by address, so equal strings resolved to different engines are unequal.
    return a.renderFlags == b.renderFlags && a.text == b.text && a.font == b.font && a.color == b.color &&
           a.borderRadius == b.borderRadius && a.borderPen == b.borderPen &&
           a.backgroundBrush == b.backgroundBrush && a.paintAttributes == b.paintAttributes &&
           a.textEngine == b.textEngine;
}

void CkuvPlotText::setText(const CkuvString &text, int format)
{
    d_data->text = text;
    // The engine depends on the text as well as the format, so it is looked up again on each
    // change.
    d_data->textEngine = textEngine(text, format);
    d_layoutCache->invalidate();
}

CkuvString CkuvPlotText::text() const { return d_data->text; }

void CkuvPlotText::setRenderFlags(int flags)
{
    if (flags != d_data->renderFlags) {
        d_data->renderFlags = flags;
        // The flags are an input to the engine's measurement, so a size cached under the old ones
        // is no longer valid.
        d_layoutCache->invalidate();
    }
}

int CkuvPlotText::renderFlags() const { return d_data->renderFlags; }

// The cache needs no invalidation here, because textSize() compares the cached font with the one
// in use.
void CkuvPlotText::setFont(const CkuvFont &font)
{
    d_data->font = font;
    setPaintAttribute(PaintUsingTextFont);
}

CkuvFont CkuvPlotText::font() const { return d_data->font; }

CkuvFont CkuvPlotText::usedFont(const CkuvFont &defaultFont) const
{
    return testPaintAttribute(PaintUsingTextFont) ? d_data->font : defaultFont;
}

void CkuvPlotText::setColor(const CkuvRgba &color)
{
    d_data->color = color;
    setPaintAttribute(PaintUsingTextColor);
}

CkuvRgba CkuvPlotText::color() const { return d_data->color; }

CkuvRgba CkuvPlotText::usedColor(const CkuvRgba &defaultColor) const
{
    return testPaintAttribute(PaintUsingTextColor) ? d_data->color : defaultColor;
}

// Negative radii and NaN both fail the comparison and become exactly 0.0, the value draw() tests
// for to choose a plain rectangle.
void CkuvPlotText::setBorderRadius(double radius) { d_data->borderRadius = radius > 0.0 ? radius : 0.0; }
double CkuvPlotText::borderRadius() const { return d_data->borderRadius; }

void CkuvPlotText::setBorderPen(const CkuvPen &pen)
{
    d_data->borderPen = pen;
    // Enables the background step in draw(), which still paints nothing while the pen is NoLine
    // and the brush NoBrush.
    setPaintAttribute(PaintBackground);
}

CkuvPen CkuvPlotText::borderPen() const { return d_data->borderPen; }

void CkuvPlotText::setBackgroundBrush(const CkuvBrush &brush)
{
    d_data->backgroundBrush = brush;
    setPaintAttribute(PaintBackground);
}

CkuvBrush CkuvPlotText::backgroundBrush() const { return d_data->backgroundBrush; }

// The attribute is used as a bit mask, so several can be set or cleared in one call.
// testPaintAttribute() is true if at least one of the given bits is set.
void CkuvPlotText::setPaintAttribute(int attribute, bool on)
{
    if (on)
        d_data->paintAttributes |= attribute;
    else
        d_data->paintAttributes &= ~attribute;
}

bool CkuvPlotText::testPaintAttribute(int attribute) const { return (d_data->paintAttributes & attribute) != 0; }

// Switching MinimumLayout leaves the cache valid, since the cached size includes the margins and
// textSize() subtracts them afterwards.
void CkuvPlotText::setLayoutAttribute(int attribute, bool on)
{
    if (on)
        d_data->layoutAttributes |= attribute;
    else
        d_data->layoutAttributes &= ~attribute;
}

bool CkuvPlotText::testLayoutAttribute(int attribute) const { return (d_data->layoutAttributes & attribute) != 0; }

double CkuvPlotText::heightForWidth(double width, const CkuvFont &defaultFont) const
{
    const CkuvFont font = usedFont(defaultFont);
    const CkuvPlotTextEngine *engine = d_data->textEngine;
    if (!testLayoutAttribute(MinimumLayout))
        return engine->heightForWidth(font, d_data->renderFlags, d_data->text, width);
    double left, right, top, bottom;
    engine->textMargins(font, d_data->text, left, right, top, bottom);
    // The engine counts its margins as part of the width, so they are added before asking and the
    // vertical ones removed from the answer. With margins of 2 left and right, a width of 100 is
    // queried as 104.
    return engine->heightForWidth(font, d_data->renderFlags, d_data->text, width + left + right) - (top + bottom);
}

CkuvSizeF CkuvPlotText::textSize(const CkuvFont &defaultFont) const
{
    const CkuvFont font = usedFont(defaultFont);
    const CkuvPlotTextEngine *engine = d_data->textEngine;
    // Measures only if the cache is empty or holds another font. Although the method is const, it
    // updates the cache through the pointer, so concurrent calls on one text need outside locking.
    if (!d_layoutCache->isValid() || d_layoutCache->font != font) {
        d_layoutCache->textSize = engine->textSize(font, d_data->renderFlags, d_data->text);
        d_layoutCache->font = font;
    }
    // Works on a copy so the cache keeps the full size. A cached 50 x 20 with margins of 2 left
    // and right and 3 above and below returns 46 x 14.
    CkuvSizeF sz = d_layoutCache->textSize;
    if (testLayoutAttribute(MinimumLayout)) {
        double left, right, top, bottom;
        engine->textMargins(font, d_data->text, left, right, top, bottom);
        sz = CkuvSizeF(sz.width() - (left + right), sz.height() - (top + bottom));
    }
    return sz;
}

void CkuvPlotText::draw(CkuvPainter *painter, const CkuvRectF &rect, bool rotated) const
{
    if (testPaintAttribute(PaintBackground) &&
        (d_data->borderPen.penType() != KUV::NoLine || d_data->backgroundBrush.brushType() != KUV::NoBrush)) {
        // The background has its own save and restore, so its pen, brush and antialiasing do not
        // carry over to the text.
        painter->save();
        painter->setPen(d_data->borderPen);
        painter->setBrush(d_data->backgroundBrush);
        if (d_data->borderRadius == 0.0) {
            CkuvPlotPainter::drawRect(painter, rect);
        } else {
            painter->setAntialiased(CkuvPainter::AntialiasFast);
            painter->drawRoundedRect(rect, d_data->borderRadius, d_data->borderRadius, KUV::RelativeSize);
        }
        painter->restore();
    }

    painter->save();
    // Without this attribute the font already set on the painter stays in effect.
    if (testPaintAttribute(PaintUsingTextFont))
        painter->setFont(d_data->font);
    if (testPaintAttribute(PaintUsingTextColor)) {
        // The text colour is a property of the font in this system.
        CkuvFont f = usedFont(CkuvFont());
        f.setColor(d_data->color);
        painter->setFont(f);
    }
    CkuvRectF r = rect;
    const CkuvPlotTextEngine *engine = d_data->textEngine;
    if (testLayoutAttribute(MinimumLayout)) {
        double left, right, top, bottom;
        engine->textMargins(usedFont(CkuvFont()), d_data->text, left, right, top, bottom);
        // Grows the rectangle by the margins that textSize() took off, so the engine's blank
        // border falls outside the caller's rectangle. With the margins above, (10, 10, 46, 14)
        // becomes (8, 7, 50, 20).
        r = CkuvRectF(r.x() - left, r.y() - top, r.width() + left + right, r.height() + top + bottom);
    }
    engine->draw(painter, r, d_data->renderFlags, d_data->text, rotated);
    painter->restore();
}

const CkuvPlotTextEngine *CkuvPlotText::textEngine(const CkuvString &text, int format)
{
    return CkuvPlotTextEngineDict::dict().textEngine(text, format);
}

// Changes the dictionary shared by all texts, not one object. Existing texts keep the engine they
// looked up earlier; only construction from a string and setText() query the dictionary for a
// text's own engine.
void CkuvPlotText::setTextEngine(int format, CkuvPlotTextEngine *engine)
{
    CkuvPlotTextEngineDict::dict().setTextEngine(format, engine);
}

const CkuvPlotTextEngine *CkuvPlotText::textEngine(int format)
{
    return CkuvPlotTextEngineDict::dict().textEngine(format);
}

} // namespace Zarvik
