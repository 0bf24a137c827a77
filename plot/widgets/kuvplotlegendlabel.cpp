/*
 * Turns a text label into a legend entry with an icon that can act as a push button or a check
 * button. setData() feeds title, icon and mode through the single setters. Left mouse button and
 * space key events end in setDown(), which keeps the shared state flag, asks for a repaint and
 * sends the signals of the current mode. The indent of the text reserves the room at the left in
 * which paintEvent() draws the icon.
 */
#include "plot/widgets/kuvplotlegendlabel.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvdrawhelper.h"
#include "window/styles/kuvstyleoption.h"

#include <algorithm>

namespace Zarvik {

namespace {
const int LeftButton = 1;
const int SpaceKey = 0x20;
} // namespace

struct CkuvPlotLegendLabel::PrivateData {
    int itemMode = CkuvPlotLegendData::ReadOnly;
    CkuvPlotLegendData legendData;
    // Means "held down" in clickable mode and "checked" in checkable mode.
    bool isDown = false;
    CkuvImage icon;
    int spacing = 2;
};

CkuvPlotLegendLabel::CkuvPlotLegendLabel(CkuvWidget *parent) : CkuvPlotTextLabel(parent), d_data(new PrivateData)
{
    storeherits("CkuvPlotLegendLabel");
    setMargin(2);
    setIndent(2);
}

CkuvPlotLegendLabel::~CkuvPlotLegendLabel() { delete d_data; }

// Updates are held back while text, icon and mode change, so one update() at the end covers them
// all. If the caller had already switched updates off, they stay off. Data without a mode role
// leaves the current mode as it is.
void CkuvPlotLegendLabel::setData(const CkuvPlotLegendData &data)
{
    d_data->legendData = data;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    setText(data.title());
    setIcon(data.icon());
    if (data.hasRole(CkuvPlotLegendData::ModeRole))
        setItemMode(data.mode());
    if (updates) {
        setUpdatesEnabled(true);
        update();
    }
}

const CkuvPlotLegendData &CkuvPlotLegendLabel::data() const { return d_data->legendData; }

// Works on a copy and replaces whatever render flags the text came with, so titles from different
// items are laid out alike.
void CkuvPlotLegendLabel::setText(const CkuvPlotText &text)
{
    CkuvPlotText t = text;
    t.setRenderFlags(0x81);
    CkuvPlotTextLabel::setText(t);
}

void CkuvPlotLegendLabel::setItemMode(int mode)
{
    if (mode == d_data->itemMode)
        return;
    d_data->itemMode = mode;
    // Cleared directly and not through setDown(), so a mode change while pressed or checked sends
    // no signal.
    d_data->isDown = false;
    // The button modes need the focus for the space key to reach them.
    setFocusPolicy(mode != CkuvPlotLegendData::ReadOnly ? 1 : 0);
    setMargin(4);
    updateGeometry();
}

int CkuvPlotLegendLabel::itemMode() const { return d_data->itemMode; }

// Room left of the text: with margin 2, spacing 2 and an icon 8 wide it is 2 + 2 + 8 + 2 = 14;
// without an icon it is 2 + 2 = 4.
void CkuvPlotLegendLabel::updateIndent()
{
    int indent = margin() + d_data->spacing;
    if (d_data->icon.width() > 0)
        indent += d_data->icon.width() + d_data->spacing;
    setIndent(indent);
}

void CkuvPlotLegendLabel::setIcon(const CkuvImage &icon)
{
    d_data->icon = icon;
    updateIndent();
}

CkuvImage CkuvPlotLegendLabel::icon() const { return d_data->icon; }

void CkuvPlotLegendLabel::setSpacing(int spacing)
{
    spacing = std::max(spacing, 0);
    if (spacing != d_data->spacing) {
        d_data->spacing = spacing;
        updateIndent();
    }
}

int CkuvPlotLegendLabel::spacing() const { return d_data->spacing; }

// Sets the state from code without sending "checked(bool)", so a slot that syncs the legend does
// not trigger itself. The earlier blocking state is put back afterwards. Ignored outside checkable
// mode.
void CkuvPlotLegendLabel::setChecked(bool on)
{
    if (d_data->itemMode != CkuvPlotLegendData::Checkable)
        return;
    const bool blocked = blockSignals(true);
    setDown(on);
    blockSignals(blocked);
}

bool CkuvPlotLegendLabel::isChecked() const
{
    return d_data->itemMode == CkuvPlotLegendData::Checkable && d_data->isDown;
}

// The early return keeps signals to real changes: a second release sends no second "clicked()".
// The flag is stored before the signals go out, so slots that ask isDown() or isChecked() see the
// new state.
void CkuvPlotLegendLabel::setDown(bool down)
{
    if (down == d_data->isDown)
        return;
    d_data->isDown = down;
    update();
    if (d_data->itemMode == CkuvPlotLegendData::Clickable) {
        if (down) {
            transmit<void>("pressed()");
        } else {
            transmit<void>("released()");
            transmit<void>("clicked()");
        }
    } else if (d_data->itemMode == CkuvPlotLegendData::Checkable) {
        transmit<void, bool>(down, "checked(bool)");
    }
}

bool CkuvPlotLegendLabel::isDown() const { return d_data->isDown; }

CkuvSize CkuvPlotLegendLabel::buttonShift() const
{
    CkuvStyleOption option;
    option.init(this);
    const CkuvBaseStyle *s = style();
    if (!s)
        return CkuvSize(0, 0);
    return CkuvSize(s->pixelMetric(CkuvBaseStyle::MetricButtonShiftHorizontal, &option, this),
                    s->pixelMetric(CkuvBaseStyle::MetricButtonShiftVertical, &option, this));
}

CkuvSize CkuvPlotLegendLabel::sizeHint() const
{
    CkuvSize sz = CkuvPlotTextLabel::sizeHint();
    sz.setHeight(std::max(sz.height(), d_data->icon.height() + 4));
    // Buttons need spare room for the shift that paintEvent() gives the pressed contents.
    if (d_data->itemMode != CkuvPlotLegendData::ReadOnly) {
        sz += buttonShift();
        sz = sz.expandedTo(CkuvApplication::globalStrut());
    }
    return sz;
}

void CkuvPlotLegendLabel::paintEvent(CkuvPaintEvent *)
{
    CkuvPainter painter(this);
    const CkuvRect cr = contentsRect();
    // The frame covers the whole widget, so it is drawn before the painter is shifted and clipped
    // to the contents.
    if (d_data->isDown)
        kuvDrawWinButton(&painter, 0, 0, width(), height(), palette(), true, nullptr);
    painter.save();
    if (d_data->isDown) {
        const CkuvSize shift = buttonShift();
        painter.translate(shift.width(), shift.height());
    }
    painter.setClipRect(cr, KUV::IntersectClip);
    drawContents(&painter);
    if (!d_data->icon.isNull()) {
        CkuvRect iconRect = cr;
        iconRect.setX(iconRect.x() + margin());
        if (d_data->itemMode != CkuvPlotLegendData::ReadOnly)
            iconRect.setX(iconRect.x() + 2);
        iconRect.setSize(CkuvSize(d_data->icon.width(), d_data->icon.height()));
        // Integer centres: (top + bottom) / 2 of both, the odd pixel of a difference below.
        iconRect.moveTop(cr.center().y() - (d_data->icon.height() - 1) / 2);
        painter.drawImage(iconRect.x(), iconRect.y(), d_data->icon);
    }
    painter.restore();
}

void CkuvPlotLegendLabel::mousePressEvent(CkuvMouseEvent *e)
{
    if (e->button() == LeftButton) {
        if (d_data->itemMode == CkuvPlotLegendData::Clickable) {
            setDown(true);
            return;
        }
        // A check button toggles on the press, so mouseReleaseEvent() has nothing left to do for
        // it and just consumes the release.
        if (d_data->itemMode == CkuvPlotLegendData::Checkable) {
            setDown(!isDown());
            return;
        }
    }
    CkuvPlotTextLabel::mousePressEvent(e);
}

void CkuvPlotLegendLabel::mouseReleaseEvent(CkuvMouseEvent *e)
{
    if (e->button() == LeftButton) {
        if (d_data->itemMode == CkuvPlotLegendData::Clickable) {
            setDown(false);
            return;
        }
        if (d_data->itemMode == CkuvPlotLegendData::Checkable)
            return;
    }
    CkuvPlotTextLabel::mouseReleaseEvent(e);
}

void CkuvPlotLegendLabel::keyPressEvent(CkuvKeyEvent *e)
{
    if (e->key() == SpaceKey && d_data->itemMode != CkuvPlotLegendData::ReadOnly) {
        // Auto-repeat is consumed without effect; otherwise a held space key would keep toggling a
        // check button.
        if (!e->isAutoRepeat())
            setDown(d_data->itemMode == CkuvPlotLegendData::Clickable ? true : !isDown());
        return;
    }
    CkuvPlotTextLabel::keyPressEvent(e);
}

void CkuvPlotLegendLabel::keyReleaseEvent(CkuvKeyEvent *e)
{
    if (e->key() == SpaceKey && d_data->itemMode != CkuvPlotLegendData::ReadOnly) {
        // Repeated releases of a held key are skipped, so one long press gives a single click.
        if (d_data->itemMode == CkuvPlotLegendData::Clickable && !e->isAutoRepeat())
            setDown(false);
        return;
    }
    CkuvPlotTextLabel::keyReleaseEvent(e);
}

} // namespace Zarvik
