// The item delegate: layout, painting, size hints, editors and their keys.

#include "window/views/kuvitemdelegate.h"

#include "kernel/kuvobject_p.h"
#include "kernel/time/kuvtime.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvicon.h"
#include "window/kuvpixmapcache.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/views/kuvitemeditorfactory.h"
#include "window/widgets/core/kuvwidget.h"

#include <algorithm>
#include <cstdio>

namespace Zarvik {

// Holds the editor factory, which it does not own, and a scratch record that paint() leaves for
// drawDisplay(). Because that record is written during painting, one delegate must not paint on
// two threads at once.
class CkuvItemDelegatePrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvItemDelegate)
    CkuvItemEditorFactory *factory = nullptr;
    // The width paint() measured for the text it is handing to drawDisplay(),
    // so that drawDisplay() need not measure the same text in the same font again.
    struct Measured {
        // Both pointers are compared by address and never followed. They point at locals of
        // paint(), so they mean something only while its call to drawDisplay() runs.
        const CkuvStyleOptionViewItem *option = nullptr;
        const std::string *text = nullptr;
        int width = 0;
    };
    // Mutable because paint() is const.
    mutable Measured measured;

    // The delegate's own code asks here and not itemEditorFactory(), which returns null when no
    // factory was set; the shared default then steps in.
    const CkuvItemEditorFactory *editorFactory() const
    {
        return factory ? factory : CkuvItemEditorFactory::defaultFactory();
    }
};

namespace {

const int AlignLeftVCenter = 0x81;
const int AlignCenter = 0x84;
// Tested by drawDisplay(), which then outlines the text area.
const int StateEditing = 0x400000;

// Placed at the origin, since doLayout() needs the size and works out the place itself.
CkuvRect sizedRect(const CkuvSize &s)
{
    return CkuvRect(0, 0, s.width(), s.height());
}

// A colour from a colour or brush value.
bool colourOf(const CkuvVariant &v, CkuvRgba *out)
{
    if (v.type() == CkuvVariant::Color) {
        *out = v.toRgba();
        return true;
    }
    if (v.type() == CkuvVariant::Brush) {
        *out = v.toBrush().color();
        return true;
    }
    // On false, *out is left as it was, so paint() can use one variable for both the foreground
    // and the background as long as it tests the result.
    return false;
}

void fillRect(CkuvPainter *painter, const CkuvRect &r, const CkuvBrush &brush)
{
    // Saved and restored so that the pen and brush set here do not leak into what is drawn next.
    painter->save();
    painter->setPen(CkuvPen(KUV::NoLine));
    painter->setBrush(brush);
    painter->drawRect(CkuvRectF(r.x(), r.y(), r.width() - 2, r.height() - 2));
    painter->restore();
}

// Dates and times are edited as text: the text read back is parsed, and a
// text that is no date or time is refused (false).
bool textToTime(CkuvVariant::Type t, CkuvVariant *v)
{
    // Copied out first, because the cases below overwrite *v.
    const std::string text = v->toStdString();
    switch (t) {
    case CkuvVariant::Date: {
        const CkuvDate date = CkuvDate::fromString(text);
        *v = CkuvVariant(date);
        // On false, *v already holds the invalid date, so the caller must drop it, as
        // setModelData() does.
        return date.isValid();
    }
    case CkuvVariant::Time: {
        const CkuvTime time = CkuvTime::fromString(text);
        *v = CkuvVariant(time);
        return time.isValid();
    }
    case CkuvVariant::DateTime: {
        const CkuvDateTime dateTime = CkuvDateTime::fromString(text);
        *v = CkuvVariant(dateTime);
        return dateTime.isValid();
    }
    // Other types pass untouched; setModelData() converts them afterwards.
    default: return true;
    }
}

CkuvBaseStyle *style()
{
    return CkuvApplication::style();
}

} // namespace

CkuvItemDelegate::CkuvItemDelegate(CkuvObject *parent) : CkuvAbstractItemDelegate(new CkuvItemDelegatePrivate, parent)
{
    storeherits("CkuvItemDelegate");
    m_className = "CkuvItemDelegate";
}

CkuvItemDelegate::~CkuvItemDelegate() = default;

// Null when none was set, even though editors then come from the default factory.
CkuvItemEditorFactory *CkuvItemDelegate::itemEditorFactory() const
{
    return d_func()->factory;
}

// The pointer is only stored: the former factory is not deleted, and the new one must stay alive
// while the delegate uses it. Null goes back to the default factory.
void CkuvItemDelegate::setItemEditorFactory(CkuvItemEditorFactory *factory)
{
    d_func()->factory = factory;
}

// The three rectangles come in as sizes and go out as places; an invalid check or pixmap takes no
// room. With hint true the areas are built up from the contents for sizeHint(). Otherwise
// option.rect is shared out among them, and the check and the pixmap are aligned inside their
// areas.
void CkuvItemDelegate::doLayout(const CkuvStyleOptionViewItem &option, CkuvRect *checkRect, CkuvRect *pixmapRect,
                                CkuvRect *textRect, bool hint) const
{
    KUV_ASSERT(checkRect && pixmapRect && textRect);
    // One pixel of padding on each side, so a text 40 wide asks for 42. drawDisplay() counts on
    // it: it draws one pixel in and two narrower.
    textRect->adjust(-1, 0, 1, 0);
    const int x = option.rect.left();
    const int y = option.rect.top();
    // Two pixels of gap go with the check, so a box 13 wide takes 15, and a missing one takes 0
    // with no gap left behind.
    const int cw = checkRect->isValid() ? checkRect->width() + 2 : 0;
    // Taken from the option and not from the picture, so the texts of a column line up whatever
    // size each picture has: a decoration width of 16 takes 18.
    const int pw = pixmapRect->isValid() ? option.decorationSize.width() + 2 : 0;
    const int ph = pixmapRect->isValid() ? option.decorationSize.height() + 2 : 0;
    const int tw = textRect->width();
    const int th = textRect->height();
    const int pos = option.decorationPosition;
    int W = option.rect.width();
    int H = option.rect.height();
    // Beside the text the widths add up, above or below it the wider one counts. For a text of 42,
    // a decoration of 18 and a check of 15, the width is 75 beside and 57 above or below.
    if (hint) {
        H = std::max(ph, th);
        W = (pos == 0 || pos == 1) ? tw + pw : std::max(tw, pw);
        W += cw;
    }
    CkuvRect deco;
    CkuvRect display;
    switch (pos) {
    // Check, decoration, text. For an item 100 wide with a check of 15 and a decoration of 18, the
    // text starts at x + 33 and gets the remaining 67.
    case 0:
        deco = CkuvRect(x + cw, y, pw, H);
        display = CkuvRect(x + cw + pw, y, W - cw - pw, H);
        break;
    // Check, text, decoration. With the same numbers the text starts at x + 15 and the decoration
    // at x + 82.
    case 1:
        deco = CkuvRect(x + W - pw, y, pw, H);
        display = CkuvRect(x + cw, y, W - cw - pw, H);
        break;
    case 2: {
        // One more pixel parts the decoration from the text below it, but only when there is a
        // decoration. For a hint the text keeps its own height: a decoration of 18 and a text of
        // 20 end at 19 + 20 = 39.
        const int php = (pw > 0 && ph > 0) ? ph + 1 : ph;
        deco = CkuvRect(x + cw, y, W - cw, php);
        display = CkuvRect(x + cw, y + php, W - cw, hint ? th : H - php);
        break;
    }
    case 3: {
        // The text is on top here and the gap goes with it. For a hint H grows to the sum of both,
        // 18 + 21 = 39; otherwise the decoration gets what is left under the text.
        const int thp = textRect->isValid() ? th + 1 : th;
        if (hint)
            H = ph + thp;
        display = CkuvRect(x + cw, y, W - cw, thp);
        deco = CkuvRect(x + cw, y + thp, W - cw, H - thp);
        break;
    }
    default:
        // For an unknown position the decoration keeps the rectangle it came with, and the empty
        // text rectangle makes drawDisplay() return at once.
        deco = *pixmapRect;
        display = CkuvRect();
        std::printf("doLayout: decoration position is invalid\n");
        std::fflush(stdout);
        break;
    }
    // Built after the switch, because the case with the text on top may have raised H.
    CkuvRect checkArea(x, y, cw, H);
    if (option.direction == 1) {
        // Mirrored inside the item; the check stays at the right.
        auto mirror = [x, W](const CkuvRect &r) {
            // Reflects the rectangle within x to x + W - 1 and keeps its width. With x = 0 and W =
            // 100, a decoration from 15 to 32 moves to 67 to 84. An invalid rectangle passes
            // through, so it still reads as absent.
            return r.isValid() ? CkuvRect(x + (x + W - 1) - r.right(), r.top(), r.width(), r.height()) : r;
        };
        checkArea = mirror(checkArea);
        // For an unknown position deco is the caller's own rectangle and not a place in this item,
        // so it is not mirrored.
        if (pos >= 0 && pos <= 3)
            deco = mirror(deco);
        display = mirror(display);
    }
    // A hint returns the whole areas, gaps included, so that sizeHint() can unite them.
    if (hint) {
        *checkRect = checkArea;
        *pixmapRect = deco;
    } else {
        // An invalid rectangle is left invalid, which is how drawCheck() and drawDecoration() know
        // there is nothing to draw.
        if (checkRect->isValid())
            *checkRect = CkuvBaseStyle::alignedRect(option.direction, AlignCenter, checkRect->size(), checkArea);
        if (pixmapRect->isValid())
            *pixmapRect =
                CkuvBaseStyle::alignedRect(option.direction, option.decorationAlignment, pixmapRect->size(), deco);
    }
    *textRect = display;
}

CkuvRect CkuvItemDelegate::check(const CkuvStyleOptionViewItem &option, const CkuvRect &rect,
                                 const CkuvVariant &value) const
{
    // An item without a check value gets an invalid rectangle, and so neither a box nor room for
    // one.
    if (!value.isValid())
        return CkuvRect();
    CkuvStyleOptionButton button;
    // Assigns only the common base part, since a button option and an item option share nothing
    // more.
    static_cast<CkuvStyleOption &>(button) = option;
    button.rect = rect;
    // The callers use the size of this rectangle; the place comes later from doLayout() or
    // alignedRect().
    return style()->subElementRect(CkuvBaseStyle::ElementViewItemCheckIndicator, &button, nullptr);
}

CkuvImage CkuvItemDelegate::decoration(const CkuvStyleOptionViewItem &option, const CkuvVariant &value) const
{
    switch (value.type()) {
    case CkuvVariant::Color: {
        // A fresh swatch per call: its own pixels and serial, so that two
        // colours never share a picture or a cache key.
        CkuvImage swatch(20, 20, KUV::ImageFormat(0));
        swatch.fill(value.toRgba());
        return swatch;
    }
    case CkuvVariant::Icon:
        // The icon is asked for at the decoration size; a disabled item gets its disabled look and
        // an open one its On picture.
        return value.toIcon().pixmap(option.decorationSize,
                                     (option.state & CkuvStyleOption::StateEnabled) ? CkuvIcon::Normal
                                                                                    : CkuvIcon::Disabled,
                                     (option.state & CkuvStyleOption::StateOpen) ? CkuvIcon::On : CkuvIcon::Off);
    default: return value.toImage();
    }
}

CkuvImage CkuvItemDelegate::selected(const CkuvImage &pixmap, const CkuvPalette &palette, bool enabled)
{
    char key[48];
    // One entry per picture and enabled state: serial 42 gives "42-1" when enabled and "42-0" when
    // disabled. Even the longest int fits the buffer.
    std::snprintf(key, sizeof key, "%d-%d", pixmap.serialNumber(), enabled ? 1 : 0);
    if (const CkuvImage *cached = CkuvPixmapCache::find(key))
        return *cached;
    // Tinted on a copy, because the caller's picture is also drawn unselected.
    CkuvImage tinted = pixmap.copy();
    {
        // The inner block ends the painter before the picture goes into the cache and back to the
        // caller.
        CkuvPainter painter(&tinted);
        CkuvRgba colour =
            palette.brush(enabled ? CkuvPalette::Active : CkuvPalette::Disabled, CkuvPalette::Highlight).color();
        colour.setAlpha(78);
        // Source-atop colours only where the picture already has pixels, so its transparent parts
        // do not turn into a tinted box.
        painter.setCompositionOperator(CkuvPainter::CompositionSourceAtop);
        painter.setPen(CkuvPen(KUV::NoLine));
        painter.setBrush(CkuvBrush(colour));
        painter.drawRect(0, 0, tinted.width(), tinted.height());
    }
    CkuvPixmapCache::insert(key, tinted);
    return tinted;
}

// Lays the item's own font, alignment and colour over a copy of the option, measures the parts,
// places them with doLayout() and then draws from back to front: background, check, decoration,
// text, focus.
void CkuvItemDelegate::paint(CkuvPainter *painter, const CkuvStyleOptionViewItem &option,
                             const CkuvModelIndex &index) const
{
    KUV_ASSERT(index.isValid());
    CkuvStyleOptionViewItem opt = option;
    // Must come before the text is measured, as the width depends on the font.
    const CkuvVariant font = index.data(KUV::FontRole);
    if (font.isValid())
        opt.font = font.toFont();
    const CkuvVariant alignment = index.data(KUV::TextAlignmentRole);
    if (alignment.isValid())
        opt.displayAlignment = alignment.toInt();
    CkuvRgba colour;
    // Set for all colour groups, so a disabled item keeps its colour too. A selected item does not
    // show it, because drawDisplay() then takes HighlightedText.
    if (colourOf(index.data(KUV::ForegroundRole), &colour))
        opt.palette.setBrush(CkuvPalette::All, CkuvPalette::Text, CkuvBrush(colour));

    const CkuvVariant decorationValue = index.data(KUV::DecorationRole);
    const CkuvImage pixmap = decorationValue.isValid() ? decoration(opt, decorationValue) : CkuvImage();
    // A null picture becomes an invalid rectangle, so doLayout() keeps no room for it.
    CkuvRect pixmapRect = pixmap.isNull() ? CkuvRect() : CkuvRect(0, 0, pixmap.width(), pixmap.height());
    const std::string text = index.data(KUV::DisplayRole).toStdString();
    const int textWidth = CkuvPainter::textWidth(opt.font, text);
    CkuvRect textRect(0, 0, textWidth, opt.font.fontSize());
    const CkuvVariant checkValue = index.data(KUV::CheckStateRole);
    CkuvRect checkRect = check(opt, opt.rect, checkValue);
    const int checkState = checkValue.toInt();
    doLayout(opt, &checkRect, &pixmapRect, &textRect, false);

    const bool isSelected = opt.state & CkuvStyleOption::StateSelected;
    const int group = (opt.state & CkuvStyleOption::StateEnabled) ? CkuvPalette::Active : CkuvPalette::Disabled;
    // The highlight fills the whole item only with showDecorationSelected. Without it a selected
    // item still gets its own background here, and drawDisplay() puts the highlight behind the
    // text alone.
    if (opt.showDecorationSelected && isSelected)
        fillRect(painter, opt.rect, opt.palette.brush(group, CkuvPalette::Highlight));
    else if (colourOf(index.data(KUV::BackgroundRole), &colour))
        fillRect(painter, opt.rect, CkuvBrush(colour));

    drawCheck(painter, opt, checkRect, checkState);
    drawDecoration(painter, opt, pixmapRect, pixmap);
    // The width was measured with opt.font; drawDisplay() changes only the colour of that font, so
    // the width still holds.
    d_func()->measured = {&opt, &text, textWidth};
    drawDisplay(painter, opt, textRect, text);
    // Cleared because opt and text end with this call, and later objects at the same addresses
    // would otherwise match a stale width.
    d_func()->measured = {};
    drawFocus(painter, opt, textRect);
}

void CkuvItemDelegate::drawCheck(CkuvPainter *painter, const CkuvStyleOptionViewItem &option, const CkuvRect &rect,
                                 int state) const
{
    if (!rect.isValid())
        return;
    CkuvStyleOptionViewItem opt = option;
    opt.rect = rect;
    // Without focus in the state, the style has no reason to mark the check box as focused.
    opt.state &= ~CkuvStyleOption::StateHasFocus;
    // 0 is off, 1 is partly checked, and other values count as on.
    opt.state |= state == 0   ? CkuvStyleOption::StateOff
                 : state == 1 ? CkuvStyleOption::StateNoChange
                              : CkuvStyleOption::StateOn;
    style()->drawPrimitive(CkuvBaseStyle::PrimitiveIndicatorViewItemCheck, &opt, painter, nullptr);
}

void CkuvItemDelegate::drawDecoration(CkuvPainter *painter, const CkuvStyleOptionViewItem &option, const CkuvRect &rect,
                                      const CkuvImage &pixmap) const
{
    if (pixmap.isNull() || !rect.isValid())
        return;
    // Only the picture is tinted here; the area around it is paint()'s concern.
    if (option.state & CkuvStyleOption::StateSelected)
        painter->drawImage(rect.x(), rect.y(),
                           selected(pixmap, option.palette, option.state & CkuvStyleOption::StateEnabled));
    else
        painter->drawImage(rect.x(), rect.y(), pixmap);
}

// Draws nothing, though paint() calls it last, on top of the text.
void CkuvItemDelegate::drawFocus(CkuvPainter *, const CkuvStyleOptionViewItem &, const CkuvRect &) const {}

void CkuvItemDelegate::drawDisplay(CkuvPainter *painter, const CkuvStyleOptionViewItem &option, const CkuvRect &rect,
                                   const std::string &text) const
{
    if (!rect.isValid())
        return;
    const int group = (option.state & CkuvStyleOption::StateEnabled) ? CkuvPalette::Active : CkuvPalette::Disabled;
    CkuvRgba textColour;
    // Also paints the highlight behind the text, so it must come before the text and the outline.
    if (option.state & CkuvStyleOption::StateSelected) {
        fillRect(painter, rect, option.palette.brush(group, CkuvPalette::Highlight));
        textColour = option.palette.brush(group, CkuvPalette::HighlightedText).color();
    } else {
        textColour = option.palette.brush(group, CkuvPalette::Text).color();
    }
    CkuvFont font = option.font;
    // The text takes its colour from the font, not from the pen.
    font.setColor(textColour);
    if (option.state & StateEditing) {
        painter->save();
        painter->setPen(CkuvPen(textColour, 1, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin));
        // An empty brush, so the outline does not cover the background just painted.
        painter->setBrush(CkuvBrush());
        painter->drawRect(CkuvRectF(rect.x(), rect.y(), rect.width(), rect.height()));
        painter->restore();
    }
    // Only the font changes for the text: put back alone, it costs far less than a whole
    // painter state per cell.
    const CkuvFont before = painter->font();
    painter->setFont(font);
    std::string shown = text;
    const CkuvItemDelegatePrivate::Measured &m = d_func()->measured;
    // The stored width counts only when both the option and the text are the very objects paint()
    // recorded. A caller passing a changed copy of either gets a fresh measurement.
    const int width = m.option == &option && m.text == &text ? m.width : CkuvPainter::textWidth(font, text);
    // The two pixels are the padding doLayout() added: in a rectangle 42 wide, a text of 40 is
    // drawn whole and one of 41 is shortened.
    if (width > rect.width() - 2)
        shown = elidedText(font, rect.width() - 2, option.textElideMode, text);
    painter->drawText(CkuvRectF(rect.x() + 1, rect.y(), rect.width() - 2, rect.height()), shown,
                      option.displayAlignment);
    painter->setFont(before);
}

// Measures the parts and lets doLayout() place them as paint() does, so the item asks for the room
// its drawing will take. A text 40 wide in a font of size 12, with a decoration of 16 by 16 at
// position 0 and a check 13 wide, gives 75 by 20.
CkuvSize CkuvItemDelegate::sizeHint(const CkuvStyleOptionViewItem &option, const CkuvModelIndex &index) const
{
    KUV_ASSERT(index.isValid());
    const CkuvVariant fontValue = index.data(KUV::FontRole);
    const CkuvFont font = fontValue.isValid() ? fontValue.toFont() : option.font;
    const std::string text = index.data(KUV::DisplayRole).toStdString();
    // Only the presence of a decoration matters, since its room comes from decorationSize; no
    // picture has to be made for a hint.
    CkuvRect pixmapRect = index.data(KUV::DecorationRole).isValid() ? sizedRect(option.decorationSize) : CkuvRect();
    CkuvRect textRect(0, 0, CkuvPainter::textWidth(font, text), font.fontSize() + 8);
    CkuvRect checkRect = check(option, textRect, index.data(KUV::CheckStateRole));
    doLayout(option, &checkRect, &pixmapRect, &textRect, true);
    // The text area is the starting point, even for an empty text; the others join only when
    // present.
    CkuvRect all = textRect;
    if (pixmapRect.isValid())
        all |= pixmapRect;
    if (checkRect.isValid())
        all |= checkRect;
    return all.size();
}

// Lays the item out as for painting and puts the editor over the text area alone, so the check and
// the decoration stay visible beside it.
void CkuvItemDelegate::updateEditorGeometry(CkuvWidget *editor, const CkuvStyleOptionViewItem &option,
                                            const CkuvModelIndex &index) const
{
    if (!editor)
        return;
    KUV_ASSERT(index.isValid());
    const CkuvVariant decorationValue = index.data(KUV::DecorationRole);
    const CkuvImage pixmap = decorationValue.isValid() ? decoration(option, decorationValue) : CkuvImage();
    CkuvRect pixmapRect = pixmap.isNull() ? CkuvRect() : CkuvRect(0, 0, pixmap.width(), pixmap.height());
    const std::string text = index.data(KUV::EditRole).toStdString();
    CkuvRect textRect(0, 0, CkuvPainter::textWidth(option.font, text), option.font.fontSize() + 8);
    CkuvRect checkRect = check(option, textRect, index.data(KUV::CheckStateRole));
    doLayout(option, &checkRect, &pixmapRect, &textRect, false);
    // Two pixels less each way, the same extent fillRect() paints: a text area of 67 by 20 gives
    // an editor of 65 by 18.
    editor->setGeometry(textRect.adjusted(0, 0, -2, -2));
}

CkuvWidget *CkuvItemDelegate::createEditor(CkuvWidget *parent, const CkuvStyleOptionViewItem &,
                                           const CkuvModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    // The type of the edit value picks the editor, and setEditorData() and setModelData() use the
    // same type to find its property.
    const CkuvVariant::Type type = index.data(KUV::EditRole).type();
    CkuvWidget *editor = d_func()->editorFactory()->createEditor(type, parent);
    // Without the filter, eventFilter() would see neither the keys nor the loss of focus that end
    // an edit. The cast is needed because this method is const.
    if (editor)
        editor->installEventFilter(const_cast<CkuvItemDelegate *>(this));
    return editor;
}

void CkuvItemDelegate::setEditorData(CkuvWidget *editor, const CkuvModelIndex &index) const
{
    if (!editor)
        return;
    CkuvVariant v = index.data(KUV::EditRole);
    const std::string name = d_func()->editorFactory()->valuePropertyName(v.type()).toStdString();
    // With no property name for this type there is nothing to fill, and the editor stays as it was
    // made.
    if (name.empty())
        return;
    // Strings are handed over as std::string, the form setModelData() also expects to read back.
    if (v.type() == CkuvVariant::String)
        v = CkuvVariant(v.toStdString());
    // The property converts the value to its own type; a value it cannot
    // take is offered as text before it is given up.
    if (!editor->setProperty(name, v) && v.canConvert(CkuvVariant::String))
        editor->setProperty(name, CkuvVariant(v.toStdString()));
}

void CkuvItemDelegate::setModelData(CkuvWidget *editor, CkuvAbstractItemModel *model, const CkuvModelIndex &index) const
{
    KUV_ASSERT(model);
    if (!editor)
        return;
    // The item's present value sets the type to write. An empty item has the type Invalid and
    // takes what the editor gives.
    const CkuvVariant::Type t = index.data(KUV::EditRole).type();
    const std::string name = d_func()->editorFactory()->valuePropertyName(t).toStdString();
    if (name.empty())
        return;
    // Read as the property's own type, then converted to the item's; a
    // value that does not convert is not written.
    CkuvVariant v = editor->property(name);
    if (!v.isValid())
        return;
    // Only text is parsed here; an editor that already returns a date or time goes straight to the
    // conversion below.
    if (v.type() == CkuvVariant::StdString && !textToTime(t, &v))
        return;
    if (t != CkuvVariant::Invalid && v.type() != t) {
        // Turned into the library's own string first. For a string item that already matches and
        // no conversion follows; for a number, the conversion starts from it.
        if (v.type() == CkuvVariant::StdString)
            v = CkuvVariant(CkuvString::fromStdString(v.toStdString()));
        if (v.type() != t && (!v.canConvert(t) || !v.convert(t)))
            return;
    }
    model->setData(index, v, KUV::EditRole);
}

bool CkuvItemDelegate::editorEvent(CkuvEvent *event, CkuvAbstractItemModel *model,
                                   const CkuvStyleOptionViewItem &option, const CkuvModelIndex &index)
{
    KUV_ASSERT(event && model);
    // The double click counts as well: the second press of a quick pair arrives as one, and
    // without it two fast clicks would toggle only once.
    if (event->type() != CkuvEvent::MouseButtonPress && event->type() != CkuvEvent::MouseButtonDblClick)
        return false;
    if (!(int(model->flags(index)) & KUV::ItemIsUserCheckable))
        return false;
    const CkuvVariant value = index.data(KUV::CheckStateRole);
    const CkuvRect box = check(option, option.rect, value);
    // No check value means no box, so the click is left to others.
    if (!box.isValid())
        return false;
    const CkuvRect at = CkuvBaseStyle::alignedRect(option.direction, AlignLeftVCenter, box.size(), option.rect);
    // The cast rests on the type test above, which lets only mouse events through.
    const CkuvMouseEvent *mouse = static_cast<const CkuvMouseEvent *>(event);
    if (!at.contains(mouse->pos()))
        return false;
    // 0 goes to 2, while 1 and 2 both go to 0, so a click on a partly checked item clears it.
    const int next = value.toInt() == 0 ? 2 : 0;
    // The event counts as handled only when the model accepted the new state.
    return model->setData(index, CkuvVariant(next), KUV::CheckStateRole);
}

// Turns keys and loss of focus in an editor into the commitData and closeEditor signals. Returning
// true keeps the event from the editor.
bool CkuvItemDelegate::eventFilter(CkuvObject *object, CkuvEvent *event)
{
    if (!object || !event || !(object->isWidget() || object->inherits("CkuvWidget")))
        return false;
    CkuvWidget *editor = static_cast<CkuvWidget *>(object);
    typedef CkuvAbstractItemDelegate::EndEditHint Hint;
    auto close = [this, editor](Hint hint) {
        // The signal is found by this text, so it must stay the same, letter for letter, as the
        // one receivers connect to.
        transmit<void, CkuvWidget *, Hint>(editor, hint,
                                           "closeEditor(CkuvWidget*,CkuvAbstractItemDelegate::EndEditHint)");
    };
    auto commit = [this, editor] { transmit<void, CkuvWidget *>(editor, "commitData(CkuvWidget*)"); };
    if (event->type() == CkuvEvent::KeyPress) {
        switch (static_cast<CkuvKeyEvent *>(event)->key()) {
        // Closes without a commit, so what was typed is dropped.
        case KUV::KeyEscape: close(RevertModelCache); return true;
        case KUV::KeyTab:
            // The commit comes before the close, because the value is still read from the editor
            // and the close may release it.
            commit();
            close(EditNextItem);
            return true;
        case KUV::KeyBacktab:
            commit();
            close(EditPreviousItem);
            return true;
        case KUV::KeyReturn:
        case KUV::KeyEnter:
            commit();
            close(SubmitModelCache);
            return true;
        // Other keys belong to the editor itself.
        default: return false;
        }
    }
    if (event->type() == CkuvEvent::FocusOut) {
        // Any focus change that leaves the editor keeps what was typed:
        // to another widget of the window as much as to another window.
        // The editor's own pop-ups (windows it parents) are part of it.
        for (CkuvWidget *w = CkuvApplication::focusWidget(); w; w = w->parentWidget())
            if (w == editor)
                return false;
        // Lost to another window, the focus-out is the delegate's alone; within
        // the window the editor still has its own. Read before closing: the
        // view may let go of the editor on the close.
        const bool taken = !editor->isActiveWindow();
        commit();
        // No hint to move on: unlike Tab, losing the focus does not open a neighbouring item.
        close(NoHint);
        return taken;
    }
    return false;
}

} // namespace Zarvik
