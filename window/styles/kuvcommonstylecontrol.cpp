// Drawing of the control elements of the common style: whole simple
// controls built from primitives, part rectangles and item text.

#include "window/styles/kuvcommonstyle.h"

#include "painting/kuvpainter.h"
#include "window/styles/kuvcommonstyle_p.h"
#include "window/styles/kuvdrawhelper.h"

#include <algorithm>
#include <climits>

namespace Zarvik {

namespace {

typedef CkuvStyleOption O;

bool enabled(const CkuvStyleOption *opt) { return opt->state & O::StateEnabled; }

// Icons are drawn as they are: a solid brush left on the painter would
// otherwise recolour them.
void drawIcon(const CkuvCommonStyle *style, CkuvPainter *p, const CkuvRect &r, int alignment, const CkuvImage &pm)
{
    if (!pm.isValid())
        return;
    const CkuvBrush old = p->brush();
    p->setBrush(CkuvBrush());
    style->drawItemPixmap(p, r, alignment, pm);
    p->setBrush(old);
}

void drawProgressContents(const CkuvStyleOptionProgressBar *pb, CkuvPainter *p, const CkuvCommonStyle *style)
{
    const CkuvRect &r = pb->rect;
    const int x1 = r.left(), y1 = r.top(), x2 = r.right();
    const int W = r.width(), H = r.height();
    CkuvPalette pal2 = pb->palette;
    if (pal2.brush(CkuvPalette::Current, CkuvPalette::Highlight) ==
        pal2.brush(CkuvPalette::Current, CkuvPalette::Window))
        pal2.setBrush(CkuvPalette::All, CkuvPalette::Highlight,
                      CkuvBrush(pal2.brush(CkuvPalette::Active, CkuvPalette::Highlight).color()));
    const int w = x2 - x1 - 3;
    const bool reverse = pb->direction == 1;
    if (pb->minimum == 0 && pb->maximum == 0) {
        // A busy bar runs back and forth; a bar too narrow to run in draws nothing.
        if (w <= 0)
            return;
        int s = pb->progress % (2 * w);
        if (s > w)
            s = 2 * w - s;
        const int x = reverse ? x2 - s : x1 + s;
        p->setPen(CkuvPen(pal2.brush(CkuvPalette::Current, CkuvPalette::Highlight).color(), 4, KUV::SolidLine,
                          KUV::ButtCap, KUV::MiterJoin));
        p->drawLine(x, y1 + 1, x, H - 2);
        return;
    }
    const int uw = style->pixelMetric(CkuvBaseStyle::MetricProgressBarChunkWidth, pb);
    if (uw <= 0)
        return;
    const int u = uw > 1 ? (uw / 3 + W) / uw : w / uw;
    long long pv = pb->progress;
    long long ts = pb->maximum ? pb->maximum : 1;
    if (u > 0 && u <= ts && INT_MAX / u <= pv) {
        pv /= u;
        ts /= u;
    }
    if (ts == 0)
        return;
    const int tnu = int(pv * u / ts);
    int nu = tnu;
    if (w < tnu * uw)
        --nu;
    const int x0 = reverse ? (uw < 2 ? x2 - 2 : x2 - uw) : x1 + 2;
    CkuvStyleOptionProgressBar chunk;
    static_cast<CkuvStyleOption &>(chunk) = *pb;
    chunk.palette = pal2;
    int i = 0;
    for (; i < nu; ++i) {
        chunk.rect = CkuvRect(reverse ? x0 - i * uw : x0 + i * uw, y1, uw, H);
        style->drawPrimitive(CkuvBaseStyle::PrimitiveIndicatorProgressChunk, &chunk, p);
    }
    if (nu < tnu) {
        const int last = w - nu * uw;
        if (last > 0) {
            const int x = reverse ? x0 - i * uw + uw - last : x0 + i * uw;
            chunk.rect = CkuvRect(x, y1, last, H);
            style->drawPrimitive(CkuvBaseStyle::PrimitiveIndicatorProgressChunk, &chunk, p);
        }
    }
}

void drawTabShape(const CkuvStyleOptionTab *tab, CkuvPainter *p)
{
    const CkuvRect &r = tab->rect;
    const CkuvPen oldPen = p->pen();
    const CkuvBrush oldBrush = p->brush();
    p->setBrush(tab->palette.brush(CkuvPalette::Current,
                                   (tab->state & O::StateSelected) ? CkuvPalette::Base : CkuvPalette::Window));
    p->setPen(CkuvPen(kuvRoleColor(tab, CkuvPalette::WindowText), 0));
    if (tab->shape < 4) {
        p->drawRoundedRect(CkuvRectF(r.left(), r.top(), r.width(), r.height()), 20, 20, KUV::RelativeSize);
    } else {
        const bool vertical = tab->shape == 6 || tab->shape == 7;
        const bool flipped = tab->shape == 5 || tab->shape == 7;
        const int len = vertical ? r.bottom() - r.top() : r.right() - r.left();
        const int depth = vertical ? r.right() - r.left() : r.bottom() - r.top();
        const int t = (depth - 1) / 3;
        const int half[5][2] = {{0, -1}, {0, 0}, {t, depth - 2}, {t + 2, depth - 1}, {t + 3, depth}};
        CkuvPointF pts[10];
        for (int i = 0; i < 5; ++i) {
            pts[i] = CkuvPointF(half[i][0], half[i][1]);
            pts[9 - i] = CkuvPointF(len - half[i][0], half[i][1]);
        }
        for (CkuvPointF &pt : pts) {
            // Tab coordinates: along the tab, then across it; south and east flip across.
            const double along = pt.x();
            const double across = flipped ? depth - pt.y() : pt.y();
            pt = vertical ? CkuvPointF(r.left() + across, r.top() + along)
                          : CkuvPointF(r.left() + along, r.top() + across);
        }
        p->drawPolygon(pts, 10);
    }
    p->setPen(oldPen);
    p->setBrush(oldBrush);
}

void drawSizeGrip(const CkuvStyleOption *opt, CkuvPainter *p)
{
    const CkuvRect &r = opt->rect;
    const int W = r.width(), H = r.height();
    p->save();
    const int s = std::min(W, H);
    p->translate(W - s, H - s);
    const int step = s / 3;
    const CkuvPen light(kuvRoleColor(opt, CkuvPalette::Light));
    const CkuvPen dark(kuvRoleColor(opt, CkuvPalette::Dark));
    int y = r.top();
    if (opt->direction != 1) {
        int x = r.left();
        for (int i = 0; i < 4; ++i, x += step, y += step) {
            p->setPen(light);
            p->drawLine(x - 1, s, s, y - 1);
            p->setPen(dark);
            p->drawLine(x, s, s, y);
            p->drawLine(x + 1, s, s, y + 1);
        }
    } else {
        int rr = r.left() + s;
        for (int i = 0; i < 4; ++i, rr -= step, y += step) {
            p->setPen(light);
            p->drawLine(r.left(), y - 1, rr + 1, s);
            p->setPen(dark);
            p->drawLine(r.left(), y, rr, s);
            p->drawLine(r.left(), y + 1, rr - 1, s);
        }
    }
    p->restore();
}

} // namespace

void CkuvCommonStyle::drawControl(ControlElement element, const CkuvStyleOption *opt, CkuvPainter *p,
                                  const CkuvWidget *widget) const
{
    if (!opt || !p)
        return;
    const CkuvRect &r = opt->rect;
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    const int W = r.width(), H = r.height();
    const CkuvPalette &pal = opt->palette;
    switch (int(element)) {
    case ControlPushButton:
        if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt)) {
            drawControl(ControlPushButtonBevel, btn, p, widget);
            CkuvStyleOptionButton label(*btn);
            label.rect = subElementRect(ElementPushButtonContents, btn, widget);
            drawControl(ControlPushButtonLabel, &label, p, widget);
        }
        break;
    case ControlPushButtonBevel:
        if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt)) {
            CkuvRect b = r;
            const int d = pixelMetric(MetricButtonDefaultIndicator, btn, widget);
            if (btn->features & 0x8)
                b = b.adjusted(d, d, -d, -d);
            CkuvStyleOptionButton copy(*btn);
            if (!(btn->features & 0x1) || (btn->state & (O::StateSunken | O::StateOn))) {
                copy.rect = b;
                drawPrimitive(PrimitivePanelButtonCommand, &copy, p, widget);
            }
            if (btn->features & 0x2) {
                const int mbi = pixelMetric(MetricMenuButtonIndicator, btn, widget);
                copy.rect = CkuvRect::fromCoords(x2 - mbi, H - 20, x2 - 1, 2 * H - 25);
                drawPrimitive(PrimitiveIndicatorArrowDown, &copy, p, widget);
            }
        }
        break;
    case ControlPushButtonLabel:
        if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt)) {
            CkuvRect ir = r;
            if (btn->state & (O::StateSunken | O::StateOn))
                ir.translate(pixelMetric(MetricButtonShiftHorizontal, btn, widget),
                             pixelMetric(MetricButtonShiftVertical, btn, widget));
            if (btn->icon.isNull()) {
                drawItemText(p, ir, 0x84, pal, enabled(btn), btn->text, CkuvPalette::ButtonText);
                break;
            }
            const CkuvIcon::Mode mode = !enabled(btn)                       ? CkuvIcon::Disabled
                                        : (btn->state & O::StateHasFocus) ? CkuvIcon::Active
                                                                            : CkuvIcon::Normal;
            const CkuvImage pm = btn->icon.pixmap(btn->iconSize, mode);
            int labelWidth = pm.width();
            if (!btn->text.empty())
                labelWidth += 4 + int(p->boundingRect(CkuvRectF(ir.left(), ir.top(), ir.width(), ir.height()),
                                                      btn->text, 0)
                                          .width());
            // Icon and text centred together; the text follows the icon.
            CkuvRect iconRect(ir.left() + (ir.width() - labelWidth) / 2, ir.top() + (ir.height() - pm.height()) / 2,
                              pm.width(), pm.height());
            iconRect = visualRect(btn->direction, ir, iconRect);
            if (btn->direction == 1)
                ir.setRight(iconRect.left() - 4);
            else
                ir.setLeft(iconRect.right() + 5);
            drawIcon(this, p, iconRect, 0x84, pm);
            drawItemText(p, ir, 0x81, pal, enabled(btn), btn->text, CkuvPalette::ButtonText);
        }
        break;
    case ControlCheckBox:
    case ControlRadioButton:
        if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt)) {
            const bool check = element == ControlCheckBox;
            CkuvStyleOptionButton copy(*btn);
            copy.rect = subElementRect(check ? ElementCheckBoxIndicator : ElementRadioButtonIndicator, btn, widget);
            drawPrimitive(check ? PrimitiveIndicatorCheckBox : PrimitiveIndicatorRadioButton, &copy, p, widget);
            copy.rect = subElementRect(check ? ElementCheckBoxContents : ElementRadioButtonContents, btn, widget);
            drawControl(check ? ControlCheckBoxLabel : ControlRadioButtonLabel, &copy, p, widget);
        }
        break;
    case ControlCheckBoxLabel:
    case ControlRadioButtonLabel:
        if (auto btn = kuvstyleoption_cast<const CkuvStyleOptionButton *>(opt)) {
            const int alignment = visualAlignment(btn->direction, 0x81);
            CkuvRect textRect = r;
            if (!btn->icon.isNull()) {
                const CkuvImage pm =
                    btn->icon.pixmap(btn->iconSize, enabled(btn) ? CkuvIcon::Normal : CkuvIcon::Disabled);
                drawIcon(this, p, textRect, alignment, pm);
                if (btn->direction == 1)
                    textRect.setRight(textRect.right() - btn->iconSize.width() - 4);
                else
                    textRect.setLeft(textRect.left() + btn->iconSize.width() + 4);
            }
            if (!btn->text.empty())
                drawItemText(p, textRect, alignment, pal, enabled(btn), btn->text, CkuvPalette::ButtonText);
        }
        break;
    case ControlProgressBar:
        if (auto pb = kuvstyleoption_cast<const CkuvStyleOptionProgressBar *>(opt)) {
            CkuvStyleOptionProgressBar copy;
            static_cast<CkuvStyleOption &>(copy) = *pb;
            copy.minimum = pb->minimum, copy.maximum = pb->maximum, copy.progress = pb->progress;
            copy.text = pb->text, copy.textAlignment = pb->textAlignment, copy.textVisible = pb->textVisible;
            copy.rect = subElementRect(ElementProgressBarGroove, pb, widget);
            drawControl(ControlProgressBarGroove, &copy, p, widget);
            copy.rect = subElementRect(ElementProgressBarContents, pb, widget);
            drawControl(ControlProgressBarContents, &copy, p, widget);
            if (pb->textVisible) {
                copy.rect = subElementRect(ElementProgressBarLabel, pb, widget);
                drawControl(ControlProgressBarLabel, &copy, p, widget);
            }
        }
        break;
    case ControlProgressBarGroove:
        kuvDrawPlainRect(p, r, kuvRoleColor(opt, CkuvPalette::Mid), 1, nullptr);
        break;
    case ControlProgressBarContents:
        if (auto pb = kuvstyleoption_cast<const CkuvStyleOptionProgressBar *>(opt))
            drawProgressContents(pb, p, this);
        break;
    case ControlProgressBarLabel:
        if (auto pb = kuvstyleoption_cast<const CkuvStyleOptionProgressBar *>(opt))
            drawItemText(p, r, 0x84, pal, enabled(pb), pb->text, CkuvPalette::HighlightedText);
        break;
    case ControlTabBarTab:
        if (kuvstyleoption_cast<const CkuvStyleOptionTab *>(opt)) {
            drawControl(ControlTabBarTabShape, opt, p, widget);
            drawControl(ControlTabBarTabLabel, opt, p, widget);
        }
        break;
    case ControlTabBarTabShape:
        if (auto tab = kuvstyleoption_cast<const CkuvStyleOptionTab *>(opt))
            drawTabShape(tab, p);
        break;
    case ControlTabBarTabLabel:
        if (auto tab = kuvstyleoption_cast<const CkuvStyleOptionTab *>(opt)) {
            const bool west = tab->shape == 2 || tab->shape == 6;
            const bool east = tab->shape == 3 || tab->shape == 7;
            CkuvRect area = r;
            p->save();
            if (west || east) {
                // Rotate about the tab's centre; the text area takes the turned size.
                const double cx = x1 + W / 2.0, cy = y1 + H / 2.0;
                p->translate(cx, cy);
                p->rotate(west ? 90 : -90);
                p->translate(-cx, -cy);
                area = CkuvRect(int(cx - H / 2.0), int(cy - W / 2.0), H, W);
            }
            if (tab->state & O::StateSelected)
                area.translate(pixelMetric(MetricTabBarTabShiftHorizontal, tab, widget),
                               pixelMetric(MetricTabBarTabShiftVertical, tab, widget));
            if (!tab->icon.isNull()) {
                const int size = pixelMetric(MetricSmallIconSize, tab, widget);
                const CkuvImage pm =
                    tab->icon.pixmap(CkuvSize(size, size), enabled(tab) ? CkuvIcon::Normal : CkuvIcon::Disabled);
                drawIcon(this, p,
                         CkuvRect(area.left() + 6, area.top() + (area.height() - pm.height()) / 2, pm.width(),
                                  pm.height()),
                         0x84, pm);
                area.setLeft(area.left() + size + 4);
            }
            drawItemText(p, area, 0x84, pal, enabled(tab), tab->text, CkuvPalette::WindowText);
            p->restore();
        }
        break;
    case ControlMenuScroller: {
        p->save();
        p->setPen(CkuvPen());
        p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Window));
        p->drawRect(x1, y1, W, H);
        p->restore();
        CkuvStyleOption copy;
        copy = *opt;
        copy.state |= O::StateEnabled;
        drawPrimitive((opt->state & O::StateDownArrow) ? PrimitiveIndicatorArrowDown : PrimitiveIndicatorArrowUp,
                      &copy, p, widget);
        break;
    }
    case ControlMenuTearoff: {
        p->save();
        p->setPen(CkuvPen());
        if (!(opt->state & O::StateSelected))
            p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Button));
        p->drawRect(x1, y1, W, H);
        p->restore();
        const CkuvPen old = p->pen();
        const int y = y1 + H / 2 - 1;
        p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Dark), 1, KUV::DashLine));
        p->drawLine(x1 + 2, y, x2 - 3, y);
        p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Light), 1, KUV::DashLine));
        p->drawLine(x1 + 2, y + 1, x2 - 3, y + 1);
        p->setPen(old);
        break;
    }
    case ControlMenuBarItem:
        if (auto mi = kuvstyleoption_cast<const CkuvStyleOptionMenuItem *>(opt))
            drawItemText(p, r, 0x84, pal, enabled(mi), mi->text, CkuvPalette::ButtonText);
        break;
    case ControlToolButtonLabel:
        if (auto tb = kuvstyleoption_cast<const CkuvStyleOptionToolButton *>(opt)) {
            int shift = 0;
            if (tb->state & (O::StateSunken | O::StateOn))
                shift = pixelMetric(MetricButtonShiftHorizontal, tb, widget);
            const bool hasArrow = tb->features & 0x1;
            const CkuvRect shifted = r.translated(shift, shift);
            if ((!hasArrow && tb->icon.isNull() && !tb->text.empty()) || tb->toolButtonStyle == 1) {
                drawItemText(p, shifted, 0x84, pal, enabled(tb), tb->text, CkuvPalette::ButtonText);
                break;
            }
            CkuvImage pm;
            if (!tb->icon.isNull()) {
                const CkuvIcon::Mode mode =
                    !enabled(tb) ? CkuvIcon::Disabled
                    : ((tb->state & O::StateAutoRaise) && (tb->state & O::StateMouseOver)) ? CkuvIcon::Active
                                                                                            : CkuvIcon::Normal;
                pm = tb->icon.pixmap(
                    CkuvSize(std::min(tb->iconSize.width(), W), std::min(tb->iconSize.height(), H)), mode);
            }
            // The arrow, else the icon, centred in its area.
            auto drawIconPart = [&](const CkuvRect &area) {
                if (hasArrow)
                    kuvDrawToolButtonArrow(tb, area, p, this, widget);
                else
                    drawIcon(this, p, area, 0x84, pm);
            };
            // Without an icon the arrow takes the icon size.
            const int fallback = 16;
            if (tb->toolButtonStyle == 0) {
                drawIconPart(shifted);
            } else if (tb->toolButtonStyle == 3) {
                const int ih = pm.isValid() ? pm.height()
                                            : std::min(tb->iconSize.height() > 0 ? tb->iconSize.height() : fallback, H);
                drawIconPart(CkuvRect(x1 + shift, y1 + shift, W, ih + 6));
                drawItemText(p, CkuvRect::fromCoords(x1 + shift, y1 + ih + 6 + shift, x2 + shift, y2 - 1 + shift), 0x84,
                             pal, enabled(tb), tb->text, CkuvPalette::ButtonText);
            } else {
                const int iw = pm.isValid() ? pm.width()
                                            : std::min(tb->iconSize.width() > 0 ? tb->iconSize.width() : fallback, W);
                drawIconPart(CkuvRect(x1 + shift, y1 + shift, iw + 8, H));
                drawItemText(p, CkuvRect::fromCoords(x1 + iw + 8 + shift, y1 + shift, x2 + shift, y2 + shift), 0x85,
                             pal, enabled(tb), tb->text, CkuvPalette::ButtonText);
            }
        }
        break;
    case ControlHeader:
        if (auto hd = kuvstyleoption_cast<const CkuvStyleOptionHeader *>(opt)) {
            drawControl(ControlHeaderSection, hd, p, widget);
            CkuvStyleOptionHeader copy(*hd);
            copy.rect = subElementRect(ElementHeaderLabel, hd, widget);
            drawControl(ControlHeaderLabel, &copy, p, widget);
            if (hd->sortIndicator) {
                copy.rect = subElementRect(ElementHeaderArrow, hd, widget);
                drawPrimitive(PrimitiveIndicatorHeaderArrow, &copy, p, widget);
            }
        }
        break;
    case ControlHeaderSection: {
        const CkuvBrush fill = pal.brush(CkuvPalette::Current, CkuvPalette::Button);
        kuvDrawShadePanel(p, r, pal, opt->state & O::StateSunken, 1, &fill);
        break;
    }
    case ControlHeaderLabel:
        if (auto hd = kuvstyleoption_cast<const CkuvStyleOptionHeader *>(opt))
            drawItemText(p, r, hd->textAlignment, pal, enabled(hd), hd->text, CkuvPalette::ButtonText);
        break;
    case ControlToolBoxTab:
        if (kuvstyleoption_cast<const CkuvStyleOptionToolBox *>(opt)) {
            const int h = y2 - y1;
            const int d = h + 18;
            p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Mid).dark(150)));
            const CkuvPointF pts[7] = {CkuvPointF(-1, h + 2), CkuvPointF(-1, 1),         CkuvPointF(W - d, 1),
                                       CkuvPointF(W - 20, h - 1), CkuvPointF(W - 1, h - 1), CkuvPointF(W - 1, h + 2),
                                       CkuvPointF(-1, h + 2)};
            p->drawPolygon(pts, 7);
            p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Light)));
            p->drawLine(0, 2, W - d, 2);
            p->drawLine(W - 1 - d, 2, W - 21, h);
            p->drawLine(W - 20, h, W, h);
            p->setBrush(CkuvBrush());
        }
        break;
    case ControlSizeGrip:
        drawSizeGrip(opt, p);
        break;
    case ControlDockWidgetTitle:
        if (auto dw = kuvstyleoption_cast<const CkuvStyleOptionDockWidget *>(opt)) {
            if (dw->movable) {
                p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Dark)));
                p->drawRect(x1, y1, x2 - x1, y2 - y1);
            }
            if (!dw->title.empty())
                drawItemText(p, CkuvRect::fromCoords(x1 + 1, y1 + 1, x2 - 2, y2 - 2), 0x81, pal, enabled(dw),
                             dw->title, CkuvPalette::WindowText);
        }
        break;
    case ControlFocusFrame:
        p->setBrush(CkuvBrush());
        p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Window), 4, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin));
        p->drawRect(x1, y1, W, H);
        break;
    case ControlComboBoxLabel:
        if (auto cb = kuvstyleoption_cast<const CkuvStyleOptionComboBox *>(opt)) {
            if (!cb->currentText.empty() && !cb->editable) {
                const CkuvRect edit = subControlRect(ComplexComboBox, cb, SubComboBoxEditField, widget);
                // The clip and font last for this element only.
                p->save();
                p->setClipRect(edit, KUV::ReplaceClip);
                p->setFont(cb->font);
                p->drawText(CkuvRectF(edit.left() + 1, edit.top(), edit.right() - edit.left() - 1, edit.height()),
                            cb->currentText, visualAlignment(cb->direction, 0x81));
                p->restore();
            }
        }
        break;
    case ControlScrollBarSubLine:
    case ControlScrollBarAddLine: {
        if (opt->state & O::StateSunken) {
            p->save();
            p->setPen(CkuvPen(kuvRoleColor(opt, CkuvPalette::Dark)));
            p->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Button));
            p->drawRect(x1, y1, W - 1, H - 1);
            p->restore();
        } else {
            CkuvStyleOption copy;
            copy = *opt;
            copy.state |= O::StateRaised;
            drawPrimitive(PrimitivePanelButtonBevel, &copy, p, widget);
        }
        const bool sub = element == ControlScrollBarSubLine;
        PrimitiveElement arrow;
        if (opt->state & O::StateHorizontal) {
            const bool left = sub != (opt->direction == 1);
            arrow = left ? PrimitiveIndicatorArrowLeft : PrimitiveIndicatorArrowRight;
        } else {
            arrow = sub ? PrimitiveIndicatorArrowUp : PrimitiveIndicatorArrowDown;
        }
        drawPrimitive(arrow, opt, p, widget);
        break;
    }
    case ControlScrollBarSubPage:
    case ControlScrollBarAddPage:
        p->setPen(CkuvPen());
        p->setBrush(CkuvBrush(kuvRoleColor(opt, (opt->state & O::StateSunken) ? CkuvPalette::Shadow
                                                                              : CkuvPalette::Light)));
        p->drawRect(x1, y1, W, H);
        break;
    case ControlScrollBarSlider:
        if (opt->state & O::StateEnabled) {
            CkuvStyleOptionButton copy;
            static_cast<CkuvStyleOption &>(copy) = *opt;
            copy.state = O::StateEnabled | O::StateRaised;
            drawPrimitive(PrimitivePanelButtonBevel, &copy, p, widget);
        } else {
            p->setPen(CkuvPen());
            const CkuvBrush &light = pal.brush(CkuvPalette::Current, CkuvPalette::Light);
            if (light.image().isValid())
                p->setBrush(CkuvBrush(light.image()));
            else
                p->setBrush(CkuvBrush(light.color()));
            p->drawRect(x1, y1, W, H);
        }
        break;
    default:
        break;
    }
}

} // namespace Zarvik
