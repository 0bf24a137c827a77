// Metrics, hints, sizes, part rectangles and hit tests of the common style.
// The drawing lives in kuvcommonstyledraw.cpp.

#include "window/styles/kuvcommonstyle.h"
#include "window/styles/kuvcommonstyle_p.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/widgets/core/kuvwidget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Zarvik {

namespace {

// Lets the free functions below, which are not members, reach the enumerations and static helpers
// of the base class by a short name.
typedef CkuvBaseStyle S;

// The right and bottom edges are inclusive: an area of w by h at the origin is coords(0, 0, w - 1,
// h - 1). Most of the minus ones below come from this.
CkuvRect coords(int l, int t, int r, int b) { return CkuvRect::fromCoords(l, t, r, b); }

CkuvRect visual(const CkuvStyleOption *opt, const CkuvRect &r)
{
    // Mirrors within the option's rectangle. Applied to a rectangle that is already visual, it
    // gives the logical one back, which several functions below use before they do arithmetic on
    // left and right.
    return S::visualRect(opt->direction, opt->rect, r);
}

// Pixel metrics with a fixed value, by number; -2 marks a computed one.
const int fixedMetrics[] = {
    6,  0,  -2, 2,  2,  2,  -2, -2, -1, 16, // 0-9
    9,  16, 17, 11, -2, -2, 6,  8,  1,  3,  // 10-19
    24, 0,  -2, -2, 9,  0,  -2, 10, 0,  0,  // 20-29
    -2, 6,  0,  2,  0,  0,  0,  20, 20, 18, // 30-39
    18, 16, 16, 5,  70, 30, 4,  196, 4, 32, // 40-49
    4,  2,  2,  16, 1,  8,  4,  0,  6,  12, // 50-59
    2,  11, 9,  6,  -2, -2, -2, 16, 32, 2,  // 60-69
    2,  1,  16, 5,                          // 70-73
};

// Style hints by number, up to the last one the style answers.
const int fixedHints[] = {
    0, 0, 0,   0, 2, 1, 1, 0,   0, 0,  // 0-9
    132, 0, 0, 0, 0, 0, 0, 256, 1, 0,  // 10-19
    0, 0, 0,   0, 0, 0, 0, 0,   0, 0,  // 20-29
    1, 0, 0, 128, 0, 0, -2, 42, 1, 0,  // 30-39
    22, 0, 1,  0, 0, 1, 0, 75, 150, 1, // 40-49
    255, 0, 1, 11, 1, 0, 0, 600, 1, 0, // 50-59
    0, 1, 10, -2, 2,                   // 60-64
};

// Shapes 0 and 4 put the tab bar above the pane and shapes 1 and 5 below it. The remaining shapes
// run the bar down a side, where width and height swap roles.
bool isNorthOrSouth(int shape) { return shape == 0 || shape == 1 || shape == 4 || shape == 5; }

} // namespace

CkuvCommonStyle::CkuvCommonStyle()
{
    m_className = "CkuvCommonStyle";
    storeherits("CkuvCommonStyle");
}

CkuvCommonStyle::~CkuvCommonStyle() = default;

// Checks the range, then tries the computed metrics, then falls back to the table. The inner calls
// are virtual, so a derived style that changes the default frame width also changes the spin box,
// combo box and tab base metrics.
int CkuvCommonStyle::pixelMetric(PixelMetric metric, const CkuvStyleOption *opt, const CkuvWidget *widget) const
{
    const int m = int(metric);
    // The table has 74 entries, so 0 to 73 pass. Any int can arrive here, and without this test it
    // would read outside the table.
    if (m < 0 || m >= int(sizeof(fixedMetrics) / sizeof(fixedMetrics[0])))
        return 0;
    switch (metric) {
    case MetricMenuButtonIndicator:
        // A third of the height less 4, but at least 12: a height of 64 gives 20, while 23 would
        // give 6 and is raised to 12.
        return opt ? std::max(12, (opt->rect.height() - 4) / 3) : 12;
    case MetricSpinBoxFrameWidth:
    case MetricComboBoxFrameWidth:
    case MetricTabBarBaseHeight:
    case MetricTabBarBaseOverlap:
        // These follow the default frame width, which is 2 in this style.
        return pixelMetric(MetricDefaultFrameWidth, opt, widget);
    case MetricSliderTickmarkOffset:
        if (auto sl = kuvstyleoption_cast<const CkuvStyleOptionSlider *>(opt)) {
            // The space across the slider, not along it: the height for a horizontal slider
            // (orientation 1), the width for a vertical one.
            const int space = sl->orientation == 1 ? sl->rect.height() : sl->rect.width();
            const int t = pixelMetric(MetricSliderControlThickness, sl, widget);
            // Position 3 centres the control in the space and position 1 pushes it to the far
            // edge; otherwise the offset is 0. With 30 pixels of space and a thickness of 17, the
            // offsets are 6 and 13.
            if (sl->tickPosition == 3)
                return (space - t) / 2;
            if (sl->tickPosition == 1)
                return space - t;
        }
        return 0;
    case MetricSliderSpaceAvailable:
        // The handle's travel along the slider: a horizontal one 100 pixels wide with a handle of
        // 11 leaves 89. An option of another kind gives the fixed 6 below.
        if (auto sl = kuvstyleoption_cast<const CkuvStyleOptionSlider *>(opt))
            return (sl->orientation == 1 ? sl->rect.width() : sl->rect.height()) -
                   pixelMetric(MetricSliderLength, sl, widget);
        return 6;
    case MetricTitleBarHeight:
        // Only the low byte of the flags holds the window type, so the button and title bits are
        // masked off before the comparison.
        if (auto tb = kuvstyleoption_cast<const CkuvStyleOptionTitleBar *>(opt))
            return (tb->titleBarFlags & 0xff) == 11 ? 16 : 18;
        return 18;
    case MetricToolBarIconSize:
    case MetricListViewIconSize:
        // Asked without option or widget, so the answer is the same for every control: 16 here,
        // and 32 for the large size below.
        return pixelMetric(MetricSmallIconSize);
    case MetricIconViewIconSize:
        return pixelMetric(MetricLargeIconSize);
    default:
        break;
    }
    // Metric 30 has no named member, so it is tested by number once the switch has passed it over.
    // Its table entry is only the marker for a computed value.
    if (m == 30)
        return pixelMetric(MetricDefaultFrameWidth, opt, widget);
    // A -1 is a real answer, the one for the maximum drag distance, and must pass through. Other
    // negative entries are markers and become 0, so that a marker never reaches a layout as a
    // size.
    return fixedMetrics[m] < 0 && fixedMetrics[m] != -1 ? 0 : fixedMetrics[m];
}

int CkuvCommonStyle::styleHint(StyleHint hint, const CkuvStyleOption *opt, const CkuvWidget *widget,
                               CkuvStyleHintReturn *ret) const
{
    const int h = int(hint);
    // Valid hints are 0 to 64, the length of the table; anything else answers 0.
    if (h < 0 || h >= int(sizeof(fixedHints) / sizeof(fixedHints[0])))
        return 0;
    switch (hint) {
    case HintTableGridLineColor:
        // The grid line colour travels as packed rgba in the int result. Without an option there
        // is no palette to read, and -1 is returned.
        return opt ? int(opt->palette.brush(CkuvPalette::Current, CkuvPalette::Mid).color().rgba()) : -1;
    case Hint63:
        return opt ? opt->direction : 0;
    case HintFocusFrameMask:
        // The region is written only if there is a widget to measure and the return record has the
        // right type and a new enough version. These two tests are what make the static cast below
        // valid.
        if (widget && ret && ret->type == CkuvStyleHintReturnMask::Type &&
            ret->version >= int(CkuvStyleHintReturnMask::Version)) {
            // The focus frame is the ring between the widget's edge and its margins.
            const int v = pixelMetric(MetricFocusFrameVMargin);
            const int hm = pixelMetric(MetricFocusFrameHMargin);
            // A widget of 100 by 30 with both margins at 2 gives an outer area from 0,0 to 99,29
            // and an inner one from 2,2 to 97,27. Subtracting leaves a ring 2 pixels wide.
            const int w = widget->width();
            const int ht = widget->height();
            static_cast<CkuvStyleHintReturnMask *>(ret)->region =
                CkuvRegion(coords(0, 0, w - 1, ht - 1)).subtracted(CkuvRegion(coords(hm, v, w - 1 - hm, ht - 1 - v)));
        }
        // The answer is 1 whether or not the region was filled, so the return value alone does not
        // show that the mask was written.
        return fixedHints[h];
    default:
        // Both table entries marked -2, hints 36 and 63, are handled above, so the marker is never
        // returned.
        return fixedHints[h];
    }
}

// ---- sizes from contents: one function per kind of contents ----
// Each gives the size a control needs around contents of size cs; a wrong
// option leaves the size as it is.

namespace {

// One signature for all sizes lets them sit in a table. The type is passed along so that one
// function can serve several kinds of contents.
typedef CkuvSize (*ContentsSizeFn)(const CkuvCommonStyle *s, int type, const CkuvStyleOption *opt,
                                   const CkuvSize &cs, const CkuvWidget *widget);

CkuvSize pushButtonSize(const CkuvCommonStyle *s, int, const CkuvStyleOption *opt, const CkuvSize &cs,
                        const CkuvWidget *widget)
{
    auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt);
    if (!btn)
        return cs;
    // The margin counts once and the frame twice, so with the style's own metrics this is 6 + 2 *
    // 2 = 10.
    const int m = s->pixelMetric(S::MetricButtonMargin, opt, widget) +
                  2 * s->pixelMetric(S::MetricDefaultFrameWidth, opt, widget);
    // A narrow button without icon takes the minimum width.
    const int w = cs.width();
    // The two branches meet without a jump: a text width of 64 gives 74, not above the limit, and
    // so 89; 65 gives 65 + 10 + 14 = 89 and 66 gives 90. A button with an icon skips the minimum,
    // so 20 gives 44.
    const int width = w + m > 74 || !btn->icon.isNull() ? w + m + 14 : 89;
    // At least 23 high: contents of 13 or less give 23, and contents of 16 give 26.
    return CkuvSize(width, std::max(cs.height() + m, 23));
}

CkuvSize indicatorButtonSize(const CkuvCommonStyle *s, int type, const CkuvStyleOption *opt, const CkuvSize &cs,
                             const CkuvWidget *widget)
{
    auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt);
    if (!btn)
        return cs;
    const bool check = type == S::ContentsCheckBox;
    // The indicator in logical coordinates: mapping its visual rectangle
    // once more undoes the mirroring of right to left.
    const CkuvRect ir = visual(
        btn, s->subElementRect(check ? S::ElementCheckBoxIndicator : S::ElementRadioButtonIndicator, btn, widget));
    // An icon without text needs no extra room. Any other combination, including neither text nor
    // icon, gets 10 pixels.
    const int margins = !btn->icon.isNull() && btn->text.empty() ? 0 : 10;
    const int ih = s->pixelMetric(check ? S::MetricIndicatorHeight : S::MetricExclusiveIndicatorHeight, btn, widget);
    // The logical right edge of the indicator stands for its width. A check box indicator of 20
    // ends at 19, so contents of 50 by 12 need 50 + 19 + 10 = 79 by 20, the height coming from the
    // indicator because 12 + 4 is less.
    return CkuvSize(cs.width() + ir.right() + margins, std::max(cs.height() + 4, ih));
}

CkuvSize toolButtonSize(const CkuvCommonStyle *, int, const CkuvStyleOption *, const CkuvSize &cs,
                        const CkuvWidget *)
{
    // Reads no option, so unlike its neighbours it adds the padding whatever option is passed.
    return CkuvSize(cs.width() + 6, cs.height() + 5);
}

CkuvSize comboBoxSize(const CkuvCommonStyle *s, int, const CkuvStyleOption *opt, const CkuvSize &cs,
                      const CkuvWidget *widget)
{
    auto cb = kuvstyleoption_cast<const CkuvStyleOptionComboBox *>(opt);
    if (!cb)
        return cs;
    const int fw = cb->frame ? 2 * s->pixelMetric(S::MetricComboBoxFrameWidth, opt, widget) : 0;
    // With the frame on, fw is 4, so contents of 50 by 16 become 75 by 20. The 21 is added with or
    // without a frame.
    return CkuvSize(cs.width() + fw + 21, cs.height() + fw);
}

CkuvSize menuItemSize(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, const CkuvSize &cs,
                      const CkuvWidget *)
{
    auto mi = kuvstyleoption_cast<const CkuvStyleOptionMenuItem *>(opt);
    if (!mi)
        return cs;
    int width = cs.width();
    int height;
    // Type 2 discards the contents size, but still gets the side space added below: without
    // checkable items it ends as 10 + 8 + 14 = 32 wide and 2 high.
    if (mi->menuItemType == 2) {
        width = 10;
        height = 2;
    } else {
        height = std::max(cs.height(), mi->font.fontSize() + 8);
    }
    if (mi->text.find('\t') != std::string::npos)
        width += 12;
    // The wider start is used when the menu has checkable items, even if this item is not one. An
    // ordinary item 80 wide with a tab in its text and no checkable items in its menu gives 80 +
    // 12 + 8 + 14 = 114.
    width += mi->menuHasCheckableItems ? 26 : 8;
    width += 14;
    return CkuvSize(width, height);
}

CkuvSize tabWidgetSize(const CkuvCommonStyle *, int, const CkuvStyleOption *, const CkuvSize &cs,
                       const CkuvWidget *)
{
    // Four pixels each way match the inset of 2 on every side that tabWidgetPaneRect takes off for
    // the contents. Change the two together, or the page no longer gets the size it asked for.
    return CkuvSize(cs.width() + 4, cs.height() + 4);
}

CkuvSize headerSectionSize(const CkuvCommonStyle *s, int, const CkuvStyleOption *opt, const CkuvSize &cs,
                           const CkuvWidget *)
{
    auto hd = kuvstyleoption_cast<const CkuvStyleOptionHeader *>(opt);
    if (!hd)
        return cs;
    const int m = s->pixelMetric(S::MetricHeaderMargin);
    const int fs = hd->font.fontSize();
    // The contents size is ignored. The width is an estimate of one font size per element of the
    // string, not a measurement: four letters at size 12 with a margin of 4 give 56 by 20.
    return CkuvSize(int(hd->text.size()) * fs + 2 * m, fs + 2 * m);
}

// Supporting another kind of contents takes a function and an entry here; sizeFromContents itself
// stays as it is.
const CkuvStyleEntry<ContentsSizeFn> contentsSizes[] = {
    {S::ContentsPushButton, pushButtonSize},     {S::ContentsCheckBox, indicatorButtonSize},
    {S::ContentsRadioButton, indicatorButtonSize}, {S::ContentsToolButton, toolButtonSize},
    {S::ContentsComboBox, comboBoxSize},         {S::ContentsMenuItem, menuItemSize},
    {S::ContentsTabWidget, tabWidgetSize},       {S::ContentsHeaderSection, headerSectionSize},
};

} // namespace

CkuvSize CkuvCommonStyle::sizeFromContents(ContentsType type, const CkuvStyleOption *opt, const CkuvSize &cs,
                                           const CkuvWidget *widget) const
{
    const ContentsSizeFn size = kuvStyleFunction(contentsSizes, int(type));
    // The size functions receive this style, so their metric calls go through the virtual
    // functions and pick up the changes of a derived style.
    return size ? size(this, int(type), opt, cs, widget) : cs;
}

// ---- sub-element rectangles: one function per element ----

namespace {

// The element is passed so that a function serving several elements can tell them apart. The
// option is never null here, because subElementRect has already tested it.
typedef CkuvRect (*ElementRectFn)(const CkuvCommonStyle *s, int element, const CkuvStyleOption *opt,
                                  const CkuvWidget *widget);

CkuvRect pushButtonRect(const CkuvCommonStyle *s, int element, const CkuvStyleOption *opt, const CkuvWidget *widget)
{
    auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt);
    if (!btn)
        return CkuvRect();
    int d = s->pixelMetric(S::MetricDefaultFrameWidth, btn, widget);
    // The indicator metric is 0 in this style, so feature bit 0x8 changes the result only if a
    // derived style gives it a width.
    if (btn->features & 0x8)
        d += s->pixelMetric(S::MetricButtonDefaultIndicator, btn, widget);
    if (element == S::ElementPushButtonFocusRect)
        d += 1;
    // With a frame of 2, a button of 100 by 30 at the origin has contents from 2,2 to 97,27. The
    // focus rectangle is one pixel further in, from 3,3 to 96,26.
    return visual(opt, opt->rect.adjusted(d, d, -d, -d));
}

CkuvRect indicatorRect(const CkuvCommonStyle *s, int element, const CkuvStyleOption *opt, const CkuvWidget *widget)
{
    // Everything but the radio button takes the check box metrics, and that includes the check
    // mark of a view item.
    const bool radio = element == S::ElementRadioButtonIndicator;
    const int iw = s->pixelMetric(radio ? S::MetricExclusiveIndicatorWidth : S::MetricIndicatorWidth, opt, widget);
    const int ih = s->pixelMetric(radio ? S::MetricExclusiveIndicatorHeight : S::MetricIndicatorHeight, opt, widget);
    // Centres the indicator vertically: a height of 30 with an indicator of 20 starts at 5 and
    // ends at 24.
    const int t = (opt->rect.height() - ih) / 2;
    return visual(opt, coords(0, t, iw - 1, t + ih - 1));
}

CkuvRect besideIndicatorRect(const CkuvCommonStyle *s, int element, const CkuvStyleOption *opt,
                             const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    // subElementRect returns a mirrored rectangle for right to left. Mapping it again gives the
    // logical one, where the indicator is on the left and adding to its right edge makes sense.
    const CkuvRect ir = visual(opt, s->subElementRect(element == S::ElementCheckBoxContents
                                                          ? S::ElementCheckBoxIndicator
                                                          : S::ElementRadioButtonIndicator,
                                                      opt, widget));
    // Leaves a gap after the indicator: a check box indicator that ends at 19 puts the contents at
    // 25.
    const int left = ir.right() + 6;
    return visual(opt, coords(left, r.top(), left + r.width() - ir.width() - 6 - 1, r.bottom()));
}

// Check-box and radio-button focus rectangle (elements 4 and 8).
CkuvRect indicatorFocusRect(const CkuvCommonStyle *s, int element, const CkuvStyleOption *opt,
                            const CkuvWidget *widget)
{
    auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt);
    if (!btn)
        return CkuvRect();
    const bool check = element == S::ElementCheckBoxFocusRect;
    // With nothing beside the indicator, the focus goes inside it, one pixel in from its edges.
    // That rectangle is already visual, so it is returned without another mapping.
    if (btn->text.empty() && btn->icon.isNull()) {
        const CkuvRect ir =
            s->subElementRect(check ? S::ElementCheckBoxIndicator : S::ElementRadioButtonIndicator, opt, widget);
        return ir.adjusted(1, 1, -1, -1);
    }
    // Laid out in logical coordinates, mirrored once at the end.
    const CkuvRect cr = visual(
        opt, s->subElementRect(check ? S::ElementCheckBoxContents : S::ElementRadioButtonContents, opt, widget));
    CkuvRect tr, ir;
    // Text and icon are placed with the same alignment inside the same contents rectangle, so both
    // start at the same edge until the text is moved below.
    if (!btn->text.empty())
        tr = s->itemTextRect(btn->font, cr, 0x91, btn->state & CkuvStyleOption::StateEnabled, btn->text);
    if (!btn->icon.isNull()) {
        ir = s->itemPixmapRect(cr, 0x91, btn->icon.pixmap(btn->iconSize));
        // The text moves right by the icon's width and a gap of 4. Without text there is nothing
        // to move, and the icon alone decides the result.
        if (tr.isValid())
            tr.translate(ir.width() + 4, 0);
    }
    // The union grows by 3 at the sides and 2 above and below, and is then cut to the control so
    // the focus frame cannot be drawn outside it. The mirroring comes last, on the finished
    // rectangle.
    return visual(opt, (tr | ir).adjusted(-3, -2, 3, 2) & opt->rect);
}

// Check-box and radio-button click rectangle (elements 5 and 9).
CkuvRect indicatorClickRect(const CkuvCommonStyle *s, int element, const CkuvStyleOption *opt,
                            const CkuvWidget *widget)
{
    const bool check = element == S::ElementCheckBoxClickRect;
    // Joins the focus rectangle with the indicator, so a click on either counts. Both come back
    // already mirrored, and another mapping here would undo that.
    return s->subElementRect(S::SubElement(check ? S::ElementCheckBoxFocusRect : 8), opt, widget) |
           s->subElementRect(check ? S::ElementCheckBoxIndicator : S::ElementRadioButtonIndicator, opt, widget);
}

CkuvRect comboBoxFocusRect(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, const CkuvWidget *)
{
    auto cb = kuvstyleoption_cast<const CkuvStyleOptionComboBox *>(opt);
    if (!cb)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    // A box of 100 by 24 with a frame gets a focus rectangle from 3,3 to 80,20, which stops short
    // of the arrow part.
    const int m = cb->frame ? 3 : 0;
    return visual(opt, coords(m, m, r.right() - r.left() - 16 - m, r.bottom() - r.top() - m));
}

CkuvRect sliderFocusRect(const CkuvCommonStyle *s, int, const CkuvStyleOption *opt, const CkuvWidget *widget)
{
    auto sl = kuvstyleoption_cast<const CkuvStyleOptionSlider *>(opt);
    if (!sl)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    const int o = s->pixelMetric(S::MetricSliderTickmarkOffset, sl, widget);
    const int t = s->pixelMetric(S::MetricSliderControlThickness, sl, widget);
    // The band reaches one pixel past the control thickness on each side. If the slider is exactly
    // as thick as the control, those extra pixels fall outside, which is why the result is cut to
    // r.
    const CkuvRect fr = sl->orientation == 1 ? coords(0, o - 1, r.right() - r.left(), o + t)
                                              : coords(o - 1, 0, o + t, r.bottom() - r.top());
    return visual(opt, fr & r);
}

CkuvRect progressBarRect(const CkuvCommonStyle *, int element, const CkuvStyleOption *opt, const CkuvWidget *)
{
    auto pb = kuvstyleoption_cast<const CkuvStyleOptionProgressBar *>(opt);
    if (!pb)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    int textw = 0;
    if (pb->textVisible)
        textw = std::max(CkuvPainter::textWidth(pb->font, pb->text), CkuvPainter::textWidth(pb->font, "100%")) + 6;
    // The groove and the contents get the whole rectangle in every case. Only a label without the
    // 0x84 alignment bits is confined to the strip at the right.
    if ((pb->textAlignment & 0x84) || element != S::ElementProgressBarLabel)
        return visual(opt, r);
    return visual(opt, coords(r.right() - textw, r.top(), r.right(), r.bottom()));
}

CkuvRect toolBoxTabContentsRect(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, const CkuvWidget *)
{
    const CkuvRect &r = opt->rect;
    // Keeps 30 pixels free at the right. There is no mapping here, so they stay at the right for
    // both layout directions.
    return coords(r.left(), r.top(), r.right() - 30, r.bottom());
}

CkuvRect headerRect(const CkuvCommonStyle *s, int element, const CkuvStyleOption *opt, const CkuvWidget *widget)
{
    const CkuvRect &r = opt->rect;
    const int H = r.height();
    const int m = s->pixelMetric(S::MetricHeaderMargin, opt, widget);
    if (element == S::ElementHeaderLabel)
        return visual(opt, r.adjusted(m, m, -m, -m));
    // The arrow is half the header's height in width. A header from 0 to 99, 24 high with a margin
    // of 4, gets an arrow from 80 to 91, starting at 5 and 16 high.
    if (opt->state & CkuvStyleOption::StateHorizontal)
        return visual(opt, CkuvRect(r.right() + 1 - 2 * m - H / 2, r.top() + 5, H / 2, H - 2 * m));
    return visual(opt, CkuvRect(r.left() + 5, r.top(), H / 2, r.bottom() - 2 * m - r.top() + 1));
}

CkuvRect tabWidgetTabBarRect(const CkuvCommonStyle *s, int, const CkuvStyleOption *opt, const CkuvWidget *widget)
{
    auto tw = kuvstyleoption_cast<const CkuvStyleOptionTabWidgetFrame *>(opt);
    if (!tw)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    const int W = r.width();
    const int H = r.height();
    const CkuvSize ts = tw->tabBarSize;
    const CkuvSize lc = tw->leftCornerWidgetSize;
    const CkuvSize rc = tw->rightCornerWidgetSize;
    // This style's own hint is 1, which takes the last branch and puts the tabs after the first
    // corner. The values 2 (far end) and 132 (centre) arise only when a derived style answers the
    // hint differently.
    const int align = s->styleHint(S::HintTabBarAlignment, opt, widget);
    if (isNorthOrSouth(tw->shape)) {
        int x;
        if (align == 2)
            x = W - ts.width() - rc.width();
        else if (align == 132)
            x = (r.left() + r.right()) / 2 - ts.width() / 2;
        else
            x = lc.width();
        // The tabs never take the corners' room: 300 pixels of tabs in a width of 200 with two
        // corners of 20 are cut to 160.
        const int width = std::min(ts.width(), W - lc.width() - rc.width());
        // Shapes 1 and 5 put the bar at the bottom edge, the other horizontal shapes at the top.
        const int y = (tw->shape == 1 || tw->shape == 5) ? H - ts.height() : 0;
        return visual(opt, CkuvRect(x, y, width, ts.height()));
    }
    int y;
    if (align == 2)
        y = H - ts.height() - rc.height();
    else if (align == 132)
        y = (r.top() + r.bottom()) / 2 - ts.height() / 2;
    else
        y = lc.height();
    const int height = std::min(ts.height(), H - lc.height() - rc.height());
    const int x = (tw->shape == 2 || tw->shape == 6) ? 0 : W - ts.width();
    // Not mirrored, so a bar on the left or right stays on its side in both layout directions.
    return CkuvRect(x, y, ts.width(), height);
}

CkuvRect tabWidgetPaneRect(const CkuvCommonStyle *s, int element, const CkuvStyleOption *opt,
                           const CkuvWidget *widget)
{
    auto tw = kuvstyleoption_cast<const CkuvStyleOptionTabWidgetFrame *>(opt);
    if (!tw)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    // The overlap is asked for with a tab option that carries the shape, so a derived style can
    // make its answer depend on where the tabs are.
    CkuvStyleOptionTab tab;
    tab.shape = tw->shape;
    const int o = s->pixelMetric(S::MetricTabBarBaseOverlap, &tab, widget);
    const int tabW = tw->tabBarSize.width();
    const int tabH = tw->tabBarSize.height();
    const int rw = r.right() - r.left();
    const int rh = r.bottom() - r.top();
    CkuvRect pane;
    // The pane takes what the tab bar leaves, plus the overlap, so the two share a strip as wide
    // as the frame. With tabs 24 high above the pane and an overlap of 2, the pane starts at 22.
    switch (tw->shape) {
    case 1:
    case 5:
        pane = coords(0, 0, rw, rh - tabH + o);
        break;
    case 2:
    case 6:
        pane = coords(tabW - o, 0, rw, rh);
        break;
    case 3:
    case 7:
        pane = coords(0, 0, rw - tabW + o, rh);
        break;
    default:
        pane = coords(0, tabH - o, rw, rh);
        break;
    }
    // The contents lie 2 pixels inside the pane on each side, the room that tabWidgetSize adds.
    return element == S::ElementTabWidgetTabPane ? pane : pane.adjusted(2, 2, -2, -2);
}

CkuvRect tabWidgetCornerRect(const CkuvCommonStyle *s, int element, const CkuvStyleOption *opt,
                             const CkuvWidget *widget)
{
    auto tw = kuvstyleoption_cast<const CkuvStyleOptionTabWidgetFrame *>(opt);
    if (!tw)
        return CkuvRect();
    // The corners hang on the pane, so this asks for it through the virtual function and follows a
    // derived style that moves it.
    const CkuvRect p = s->subElementRect(S::ElementTabWidgetTabPane, opt, widget);
    const bool left = element == S::ElementTabWidgetLeftCorner;
    const CkuvSize cs = left ? tw->leftCornerWidgetSize : tw->rightCornerWidgetSize;
    // Below the pane for shapes 1 and 5, otherwise directly above it: a corner 20 high over a pane
    // that starts at 22 covers rows 2 to 21.
    const int top = (tw->shape == 1 || tw->shape == 5) ? p.bottom() + 1 : p.top() - cs.height();
    // With the tabs at a side there are no corner rectangles.
    if (!isNorthOrSouth(tw->shape))
        return CkuvRect();
    const CkuvRect c = left ? CkuvRect(p.left(), top, cs.width(), cs.height())
                            : coords(p.right() - cs.width() + 1, top, p.right(), top + cs.height() - 1);
    return visual(opt, c);
}

CkuvRect tabBarTearIndicatorRect(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, const CkuvWidget *)
{
    auto tab = kuvstyleoption_cast<const CkuvStyleOptionTab *>(opt);
    if (!tab)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    // A strip of 4 pixels at the start of the bar: the leading edge for horizontal tabs, mirrored
    // for right to left, and the top for vertical ones.
    if (isNorthOrSouth(tab->shape))
        return visual(opt, coords(r.left(), r.top(), r.left() + 3, r.bottom()));
    return visual(opt, coords(r.left(), r.top(), r.right(), r.top() + 3));
}

CkuvRect lineEditContentsRect(const CkuvCommonStyle *, int, const CkuvStyleOption *opt, const CkuvWidget *)
{
    // No frame or margin is taken off; the contents are the whole rectangle.
    return opt->rect;
}

// Several functions test for one element and treat every other as the alternative, as
// indicatorRect does with the radio button. Before adding an entry for such a function, check
// which branch the new element would take.
const CkuvStyleEntry<ElementRectFn> elementRects[] = {
    {S::ElementPushButtonContents, pushButtonRect},
    {S::ElementPushButtonFocusRect, pushButtonRect},
    {S::ElementCheckBoxIndicator, indicatorRect},
    {S::ElementCheckBoxContents, besideIndicatorRect},
    {S::ElementCheckBoxFocusRect, indicatorFocusRect},
    {S::ElementCheckBoxClickRect, indicatorClickRect},
    {S::ElementRadioButtonIndicator, indicatorRect},
    {S::ElementRadioButtonContents, besideIndicatorRect},
    {8, indicatorFocusRect}, // radio-button focus rectangle
    {9, indicatorClickRect}, // radio-button click rectangle
    {S::ElementComboBoxFocusRect, comboBoxFocusRect},
    {S::ElementSliderFocusRect, sliderFocusRect},
    {S::ElementProgressBarGroove, progressBarRect},
    {S::ElementProgressBarContents, progressBarRect},
    {S::ElementProgressBarLabel, progressBarRect},
    {S::ElementToolBoxTabContents, toolBoxTabContentsRect},
    {S::ElementHeaderLabel, headerRect},
    {S::ElementHeaderArrow, headerRect},
    {S::ElementTabWidgetTabBar, tabWidgetTabBarRect},
    {S::ElementTabWidgetTabPane, tabWidgetPaneRect},
    {S::ElementTabWidgetTabContents, tabWidgetPaneRect},
    {S::ElementTabWidgetLeftCorner, tabWidgetCornerRect},
    {S::ElementTabWidgetRightCorner, tabWidgetCornerRect},
    {S::ElementViewItemCheckIndicator, indicatorRect},
    {S::ElementTabBarTearIndicator, tabBarTearIndicatorRect},
    {S::ElementLineEditContents, lineEditContentsRect},
};

} // namespace

CkuvRect CkuvCommonStyle::subElementRect(SubElement element, const CkuvStyleOption *opt,
                                         const CkuvWidget *widget) const
{
    // Tested here for all elements, because functions such as indicatorRect and headerRect read
    // the option without a test of their own.
    if (!opt)
        return CkuvRect();
    const ElementRectFn rect = kuvStyleFunction(elementRects, int(element));
    return rect ? rect(this, int(element), opt, widget) : CkuvRect();
}

// ---- sub-control rectangles: one function per complex control ----
// Each gives the part's rectangle before the visual mapping; a wrong option
// gives the null rectangle.

namespace {

typedef CkuvRect (*PartRectFn)(const CkuvCommonStyle *s, const CkuvStyleOptionComplex *opt, int sc,
                               const CkuvWidget *widget);

CkuvRect spinBoxPartRect(const CkuvCommonStyle *s, const CkuvStyleOptionComplex *opt, int sc, const CkuvWidget *widget)
{
    auto sb = kuvstyleoption_cast<const CkuvStyleOptionSpinBox *>(opt);
    if (!sb)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    const int W = r.width();
    const int H = r.height();
    CkuvRect ret;
    // Without a frame the width is 0, and the buttons and the edit field move out to the edge.
    const int fw = sb->frame ? s->pixelMetric(S::MetricSpinBoxFrameWidth, sb, widget) : 0;
    int bw = fw;
    int bh = fw;
    if (sb->buttonSymbols != 0) {
        // A box of 100 by 24 with a frame of 2 gets buttons 10 high and min(25, 10 * 8 / 5) = 16
        // wide. The up button is then 14 by 8 at 84,4, the down button the same size at 84,14, and
        // the edit field runs from 2,2 to 81,21. A larger global strut widens or heightens the
        // buttons.
        const int bh0 = std::max(8, H / 2 - fw);
        const int bw0 = std::min(W / 4, bh0 * 8 / 5);
        const CkuvSize strut = CkuvApplication::globalStrut();
        bw = std::max(std::max(16, strut.width()), bw0);
        bh = std::max(bh0, strut.height());
    }
    const int x = W - fw - bw;
    switch (sc) {
    case S::SubSpinBoxUp:
        ret = CkuvRect(x + 2, fw + 2, bw - 2, bh - 2);
        break;
    case S::SubSpinBoxDown:
        ret = CkuvRect(x + 2, fw + bh + 2, bw - 2, bh - 2);
        break;
    case S::SubSpinBoxFrame:
        ret = r;
        break;
    case S::SubSpinBoxEditField:
        ret = coords(fw, fw, x - 1, r.bottom() - r.top() - fw);
        break;
    default:
        break;
    }
    // With buttonSymbols 0 and a frame of 2, the buttons come out 0 wide. Turning such rectangles
    // into the null one keeps them from being drawn or hit.
    if (!ret.isValid())
        ret = CkuvRect();
    return ret;
}

CkuvRect comboBoxPartRect(const CkuvCommonStyle *, const CkuvStyleOptionComplex *opt, int sc, const CkuvWidget *)
{
    auto cb = kuvstyleoption_cast<const CkuvStyleOptionComboBox *>(opt);
    if (!cb)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    const int W = r.width();
    CkuvRect ret;
    const int bottom = r.bottom() - r.top();
    switch (sc) {
    case S::SubComboBoxFrame:
        ret = r;
        break;
    case S::SubComboBoxEditField: {
        const int m = cb->frame ? 3 : 0;
        // In a box of 100 by 24 with a frame, the edit field ends at 72 and the arrow covers 74 to
        // 97, which leaves one column between them.
        ret = coords(m, m, W - m - 25, bottom - m);
        break;
    }
    case S::SubComboBoxArrow: {
        const int m = cb->frame ? 2 : 0;
        ret = coords(W - m - 24, m, W - m - 1, bottom - m);
        break;
    }
    case S::SubComboBoxListBoxPopup:
        // The popup's place is taken from the option, not computed, but it goes through the same
        // mapping as the other parts.
        ret = cb->popupRect;
        break;
    default:
        break;
    }
    return ret;
}

CkuvRect scrollBarPartRect(const CkuvCommonStyle *s, const CkuvStyleOptionComplex *opt,
                           int sc, const CkuvWidget *widget)
{
    auto sl = kuvstyleoption_cast<const CkuvStyleOptionSlider *>(opt);
    if (!sl)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    const int W = r.width();
    const int H = r.height();
    CkuvRect ret;
    const bool horizontal = sl->orientation == 1;
    // The parts are laid out along a horizontal bar, whatever the orientation: a line button of
    // length e at each end, and the slider in the maxlen pixels between.
    const int e = s->pixelMetric(S::MetricScrollBarExtent, sl, widget);
    const int length = horizontal ? W : H;
    const int maxlen = length - 2 * e;
    int len;
    int span;
    if (sl->maximum != sl->minimum) {
        // Widened before subtracting, because the difference of two ints can exceed an int. The
        // product with maxlen below is 64 bits wide for the same reason.
        const long long range = (long long)sl->maximum - sl->minimum;
        const long long denom = range + sl->pageStep;
        // The slider's share is the page step over range plus page step. A bar of 232 has maxlen
        // 200; with a range of 100 and a page of 25 the slider is 25 * 200 / 125 = 40 long and has
        // 160 to travel. A denominator of 0 fills the groove.
        long long l = denom != 0 ? (long long)sl->pageStep * maxlen / denom : maxlen;
        const int sliderMin = s->pixelMetric(S::MetricScrollBarSliderMin, sl, widget);
        // A very large range takes the minimum length whatever the page step is.
        if (range > 0x3fffffff || l < sliderMin)
            l = sliderMin;
        // The cap comes after the minimum, so on a short bar the minimum cannot push the slider
        // past the groove.
        len = int(std::min<long long>(l, maxlen));
        span = maxlen - len;
    } else {
        // With nothing to scroll, the slider fills the groove and has no travel.
        len = maxlen;
        span = 0;
    }
    const int start =
        e + S::sliderPositionFromValue(sl->minimum, sl->maximum, sl->sliderPosition, span, sl->upsideDown);
    switch (sc) {
    case S::SubScrollBarSubLine:
        // On a bar shorter than two line buttons, each gets half: a length of 20 gives 0 to 9 here
        // and 10 to 19 for the other button.
        ret = coords(0, 0, std::min(e, length / 2) - 1, e - 1);
        break;
    case S::SubScrollBarAddLine:
        ret = coords(e < length / 2 ? length - e : length - length / 2, 0, length - 1, e - 1);
        break;
    case S::SubScrollBarSubPage:
        ret = coords(e, 0, start - 1, e - 1);
        break;
    case S::SubScrollBarAddPage:
        // The pages fill the gaps around the slider. With the slider of 40 starting at 96, the
        // page before it covers 16 to 95 and this one 136 to 215 on a bar of 232.
        ret = coords(start + len, 0, length - e - 1, e - 1);
        break;
    case S::SubScrollBarSlider:
        ret = coords(start, 0, start + len - 1, e - 1);
        break;
    case S::SubScrollBarGroove:
        ret = coords(e, 0, length - 1 - e, (horizontal ? H : W) - 1);
        break;
    default:
        break;
    }
    // Swapping the axes turns the horizontal layout into the vertical one. The null rectangle is
    // left out, since swapping its edges should not make a part of it.
    if (!horizontal && !ret.isNull())
        ret = coords(ret.top(), ret.left(), ret.bottom(), ret.right());
    return ret;
}

CkuvRect sliderPartRect(const CkuvCommonStyle *s, const CkuvStyleOptionComplex *opt, int sc, const CkuvWidget *widget)
{
    auto sl = kuvstyleoption_cast<const CkuvStyleOptionSlider *>(opt);
    if (!sl)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    const int W = r.width();
    const int H = r.height();
    CkuvRect ret;
    const bool horizontal = sl->orientation == 1;
    const int o = s->pixelMetric(S::MetricSliderTickmarkOffset, sl, widget);
    const int t = s->pixelMetric(S::MetricSliderControlThickness, sl, widget);
    // The groove runs the whole length; tick marks have no branch and give the null rectangle.
    if (sc == S::SubSliderGroove) {
        ret = horizontal ? coords(0, o, W - 1, o + t - 1) : coords(o, 0, o + t - 1, H - 1);
    } else if (sc == S::SubSliderHandle) {
        const int len = s->pixelMetric(S::MetricSliderLength, sl, widget);
        // The travel is the length less the handle, so the handle ends flush: 100 pixels with a
        // handle of 11 leave 89, and at the far end it covers 89 to 99.
        const int p = S::sliderPositionFromValue(sl->minimum, sl->maximum, sl->sliderPosition,
                                              (horizontal ? W : H) - len, sl->upsideDown);
        ret = horizontal ? coords(p, o, p + len - 1, o + t - 1) : coords(o, p, o + t - 1, p + len - 1);
    }
    return ret;
}

CkuvRect toolButtonPartRect(const CkuvCommonStyle *s, const CkuvStyleOptionComplex *opt,
                            int sc, const CkuvWidget *widget)
{
    auto tb = kuvstyleoption_cast<const CkuvStyleOptionToolButton *>(opt);
    if (!tb)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    CkuvRect ret;
    const int mbi = s->pixelMetric(S::MetricMenuButtonIndicator, tb, widget);
    if (sc == S::SubToolButton || sc == S::SubToolButtonMenu) {
        ret = r;
        // The button is split only if bit 4 is set and bit 8 clear. Otherwise both parts are the
        // whole rectangle. With a right edge of 99 and an indicator of 12, the button ends at 87
        // and the menu part starts at 88.
        if ((tb->features & 0xc) == 4) {
            if (sc == S::SubToolButton)
                ret.setRight(r.right() - mbi);
            else
                ret.setLeft(r.right() - mbi + 1);
        }
    }
    return ret;
}

CkuvRect titleBarPartRect(const CkuvCommonStyle *, const CkuvStyleOptionComplex *opt, int sc, const CkuvWidget *)
{
    auto tb = kuvstyleoption_cast<const CkuvStyleOptionTitleBar *>(opt);
    if (!tb)
        return CkuvRect();
    const CkuvRect &r = opt->rect;
    CkuvRect ret;
    const int c = r.bottom() - r.top() - 1;
    const int flags = tb->titleBarFlags;
    // The button at the given step from the right edge (1 right-most).
    auto button = [&](int step) {
        // Steps are c apart and the buttons c - 2 wide, which leaves a gap of 2. For a bar 18 high
        // c is 16, so with a right edge of 99 step 1 covers 84 to 97 and step 2 covers 68 to 81.
        return coords(r.right() - step * c + 1, r.top() + 2, r.right() - (step - 1) * c - 2, r.bottom() - 2);
    };
    // Switched as an int because the parts 2 and 4 have no title bar member of their own.
    switch (int(sc)) {
    case S::SubTitleBarSysMenu:
        if (flags & 0x2000)
            ret = coords(r.left() + 2, r.top() + 2, r.left() + c - 1, r.bottom() - 2);
        break;
    case S::SubTitleBarCloseButton:
        ret = button(1);
        break;
    case 4: // maximise
        if (flags & 0x8000)
            ret = button(2);
        break;
    case 2: // minimise
        // Step 3 belongs to the shade button when its flag 0x20000 is set, so this button moves on
        // to step 4.
        if (flags & 0x4000)
            ret = button((flags & 0x20000) ? 4 : 3);
        break;
    case S::SubTitleBarShadeButton:
        if (flags & 0x20000)
            ret = button(3);
        break;
    case S::SubTitleBarLabel:
        // The label needs one of two flags. It then gives up c pixels on the left for the system
        // menu and c on the right for each button flag that is set.
        if (flags & 0x3000) {
            ret = r;
            if (flags & 0x2000)
                ret.setLeft(ret.left() + c);
            for (int f : {0x4000, 0x8000, 0x20000, 0x10000})
                if (flags & f)
                    ret.setRight(ret.right() - c);
        }
        break;
    default:
        break;
    }
    return ret;
}

// The dial has no entry, so it ends in the message of subControlRect.
const CkuvStyleEntry<PartRectFn> partRects[] = {
    {S::ComplexSpinBox, spinBoxPartRect},
    {S::ComplexComboBox, comboBoxPartRect},
    {S::ComplexScrollBar, scrollBarPartRect},
    {S::ComplexSlider, sliderPartRect},
    {S::ComplexToolButton, toolButtonPartRect},
    {S::ComplexTitleBar, titleBarPartRect},
};

} // namespace

CkuvRect CkuvCommonStyle::subControlRect(ComplexControl control, const CkuvStyleOptionComplex *opt, SubControl sc,
                                         const CkuvWidget *widget) const
{
    if (!opt)
        return CkuvRect();
    // The mapping is applied once here for all controls. A part function that mapped its own
    // result would cancel the mirroring for right to left.
    if (PartRectFn rect = kuvStyleFunction(partRects, int(control)))
        return visual(opt, rect(this, opt, int(sc), widget));
    // This one message ends without a line end.
    std::printf("CkuvCommonStyle::subControlRect case not handled %d", int(control));
    // Without a line end, a line-buffered stdout would hold the text back, so it is flushed by
    // hand.
    std::fflush(stdout);
    return CkuvRect();
}

CkuvBaseStyle::SubControl CkuvCommonStyle::hitTestComplexControl(ComplexControl control,
                                                                 const CkuvStyleOptionComplex *opt,
                                                                 const CkuvPoint &pt,
                                                                 const CkuvWidget *widget) const
{
    static const int spinOrder[] = {1, 2, 4, 8};
    // The first part that contains the point wins, so the order matters: the combo box frame
    // covers the whole control and has to come last, or the arrow and edit field would never be
    // found.
    static const int comboOrder[] = {4, 2, 1};
    static const int scrollOrder[] = {1, 2, 4, 8, 16, 32, 64, 128};
    // The handle lies on the groove and must be tried first.
    static const int sliderOrder[] = {2, 1};
    // The label comes last, so a button wins wherever the two overlap.
    static const int titleOrder[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
    const int *order = nullptr;
    int count = 0;
    switch (control) {
    case ComplexSpinBox:
        order = spinOrder, count = 4;
        break;
    case ComplexComboBox:
        order = comboOrder, count = 3;
        break;
    case ComplexScrollBar:
        order = scrollOrder, count = 8;
        break;
    case ComplexSlider:
        order = sliderOrder, count = 2;
        break;
    case ComplexTitleBar:
        order = titleOrder, count = 9;
        break;
    default:
        // Tool buttons end here as well as dials, although subControlRect can answer for tool
        // buttons.
        kuvDebug("CkuvCommonStyle::hitTestComplexControl case not handled %d", int(control));
        return SubNone;
    }
    // Tested after the switch, so a control that is not handled is reported even when there is no
    // option.
    if (!opt)
        return SubNone;
    for (int i = 0; i < count; ++i) {
        // Goes through the virtual call and gets visual rectangles, so the point needs no
        // mirroring and a derived style's layout is hit where it is drawn.
        const CkuvRect r = subControlRect(control, opt, SubControl(order[i]), widget);
        if (r.isValid() && r.contains(pt))
            return SubControl(order[i]);
    }
    return SubNone;
}

CkuvImage CkuvCommonStyle::standardPixmap(StandardPixmap, const CkuvStyleOption *, const CkuvWidget *) const
{
    // There are no built-in images; a caller has to cope with an empty one.
    return CkuvImage();
}

CkuvImage CkuvCommonStyle::generatedIconPixmap(CkuvIcon::Mode iconMode, const CkuvImage &image,
                                               const CkuvStyleOption *opt) const
{
    int group;
    int role;
    switch (iconMode) {
    case IconDisabled:
        group = CkuvPalette::Disabled, role = CkuvPalette::Window;
        break;
    case IconActive:
        group = CkuvPalette::Active, role = CkuvPalette::Light;
        break;
    case IconSelected:
        group = CkuvPalette::Active, role = CkuvPalette::Highlight;
        break;
    default:
        // The normal mode and any unknown mode hand the image back untinted.
        return image;
    }
    // Tinting reads the option's palette; without one the image stays as it is.
    if (!opt || !image.isValid())
        return image;
    // The tint is laid on a copy, so the caller's image keeps its own colours.
    CkuvImage tinted = image.copy();
    // The source-in rule fills with the palette colour but keeps the image's alpha, so the icon's
    // shape survives and transparent pixels stay transparent.
    tinted.setColor(opt->palette.brush(group, role).color(), KUV::FillSourceIn);
    return tinted;
}

} // namespace Zarvik
